/*
 * Reads one record of mineral volume fractions per block, echoes it, and derives the block's
 * mineral amounts, grain counts, surface areas and unreactive fraction. The work runs in two
 * passes: the whole file goes into a local table first, and the run's chemical state is written
 * only after both files are closed. Porosities, molar volumes and the kinetic input must already
 * be in place, because the second pass scales and divides by them.
 */
#include "coupling/het_vol_frac.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/fixed_format.hpp"
#include "common/list_input.hpp"
#include "common/messages.hpp"
#include "common/record_file.hpp"
#include "common/run.hpp"

namespace kx::coupling {

void get_het_vol_frac(Run& r, const Arr<double>& area, const Arr<double>& radius) {
    r.vers.call("get_het_vol_frac", "get_het_vol_frac 1.0  27 December 2026", "Reads heterogeneous volume fractions of minerals");
    r.say(" --> reading heterogeneous mineral volume fractions");
    const char* kIn = "min_volf.inp";
    const auto cnt = chem_setup::chem_counts(r);
    auto& cs = r.chs;
    const i64 nb = cs.nblocks, nmin = cnt.nmin, nmeq = cnt.nmequ, nkin = cnt.nmkin;
    if (!RecordFile::exists(r.files.path(kIn))) stop("The file min_volf.inp does not exist in the run directory");
    RecordFile& in = r.files.get(kIn);
    RecordFile& out = r.files.get("min_volf.out");
    in.open_old();
    out.open_new();
    std::string line;
    if (!in.read(line)) input_error(kIn, 1, "header", "the file is empty");
    out.write(line.substr(0, std::min<std::size_t>(line.size(), 200)));
    // One flat table, block after block: mineral j of block n sits at (n - 1) * nmin + j - 1, so
    // with nmin = 4 the second mineral of block 3 is at index 9.
    std::vector<double> vf(static_cast<std::size_t>(nb * nmin));
    std::vector<double> row(static_cast<std::size_t>(nmin));
    for (i64 n = 1; n <= nb; ++n) {
        if (!in.read(line))
            input_error(kIn, in.position() + 1, "block record", "end of file before the record of block " + std::to_string(n) +
                                                           " of " + std::to_string(nb));
        const std::string name = line.substr(0, std::min<std::size_t>(line.size(), 5));
        // Column 6 is skipped and the fractions must lie in columns 7 to 200; text further right
        // is cut off. The name in columns 1 to 5 is only echoed: records are matched to blocks by
        // their order.
        const std::string text = line.size() > 6 ? line.substr(6, 194) : std::string();
        std::vector<ListTarget> t;
        for (auto& v : row) t.emplace_back(&v);
        const ListResult res = list_read(text, t);
        if (res.status == ListStatus::bad_token)
            input_error(kIn, in.position(), "volume fraction " + std::to_string(res.filled + 1), "not a number: " + res.bad);
        if (res.filled < nmin)
            input_error(kIn, in.position(), "volume fraction " + std::to_string(res.filled + 1),
                        "the record holds " + std::to_string(res.filled) + " of " + std::to_string(nmin) + " fractions");
        std::string o = fmt::A(name, 5);
        for (i64 j = 1; j <= nmin; ++j) {
            // The echo wraps after 45 fractions, so fraction 46 begins a new line without a block
            // name.
            if (j > 1 && (j - 1) % 45 == 0) {
                out.write(o);
                o.clear();
            }
            o += std::string(7, ' ') + fmt::F(row[static_cast<std::size_t>(j - 1)], 6, 4);
        }
        out.write(o);
        std::copy(row.begin(), row.end(), vf.begin() + (n - 1) * nmin);
    }
    in.close();
    out.close();

    const auto& ci = r.chin;
    for (i64 n = 1; n <= nb; ++n) {
        // The fractions are shares of the solid volume, hence the factor 1 - phic: f = 0.3 at phic
        // = 0.1 with a molar volume of 0.027 gives 0.3 * 0.9 / 0.027 = 10.
        const double phic = r.flw.phirct(n, 1);
        double sum = 0.0;
        for (i64 j = 1; j <= nmin; ++j) {
            const double f = vf[static_cast<std::size_t>((n - 1) * nmin + j - 1)];
            sum += f;
            const double vm = ci.minprop.molar_volume(n, j);
            // a mineral without a molar volume holds no amount
            const double amount = vm > 0.0 ? f * (1.0 - phic) / vm : 0.0;
            cs.vmineral.amount(n, j) = cs.vmineral.step_amount(n, j) = cs.vmineral.initial_amount(n, j) = amount;
        }
        for (i64 k = 1; k <= nkin; ++k) {
            const i64 g = nmeq + k;
            const i64 i = ci.ichemnode.eqtwin(k);
            if (i > 0) cs.vmineral.amount(n, i) = cs.vmineral.initial_amount(n, i) = 0.0;
            const double vm = ci.minprop.molar_volume(n, g);
            const double a = ci.preckin(k, 8) * (1.0 - r.drv.e4(n));
            const double v = std::max(1e-15, cs.vmineral.amount(n, g) * vm);
            // The 1e-15 floor in v keeps d above zero for the divisions below, even when the
            // mineral is absent.
            const double d = std::max(a, v);
            const double ap = std::max(a, 1e-15);
            const double rk = radius(k);
            // 0.125 / rk^3 is one over the volume of a cube of side 2 rk, so the first factor
            // counts the grains in ap, at least one. With ap = 0.001, rk = 0.001 and d = 0.002 the
            // result is 125000 * 0.5 = 62500.
            cs.kincons2.grain_count(n, k) = rk == 0.0 ? 1.0 : std::max(1.0, 0.125 * ap / (rk * rk * rk)) * ap / d;
            switch (cs.isarea.block(n, k)) {
            case 0:
                if (vm > 0.0) cs.kincons2.area(n, k) = area(k) * 0.1 * ci.minprop(g, 1) / vm;
                break;
            case 1:
            case 3: cs.kincons2.area(n, k) = area(k); break;
            case 2: cs.kincons2.area(n, k) = area(k) / d; break;
            default: break;
            }
        }
        // The solid left over by the listed fractions, per block volume: a sum of 0.95 at phic =
        // 0.2 gives 0.05 * 0.8 = 0.04.
        cs.vmineral.unreactive_fraction(n) = (1.0 - sum) * (1.0 - phic);
    }
}

}  // namespace kx::coupling
