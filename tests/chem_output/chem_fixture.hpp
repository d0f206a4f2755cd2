/*
 * Sets up a Run in its own temporary directory for writer tests, with counts taken from a ChemSys,
 * and loads its state arrays with values computed from their indices. Constructing a ChemRun
 * records the counts and sizes the arrays; fill() is a separate step that writes inside those
 * sizes, so a test may set values by hand instead. Once a writer has run and its files are
 * flushed, slurp_file and lines_of turn its output into lines to compare.
 */
#pragma once
// A hand-filled three-block chemical system for the output writers: every
// count above zero (eight primaries so the six-per-line records wrap), and
// state values of both signs and of wide exponent range.
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/run.hpp"

namespace kx::test {

// Binary mode keeps the bytes as written; a file that cannot be opened gives an empty string, not
// an error.
inline std::string slurp_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A final newline adds no empty last line, and empty text gives no lines at all.
inline std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

struct ChemSys {
    i64 nblocks = 3, npri = 8, naqx = 2, nmequ = 1, nmkin = 1, ngas = 1, nsites = 3, nexc = 2;
    i64 eos = 14;
};

struct ChemRun {
    std::filesystem::path dir;
    std::unique_ptr<Run> r;
    std::ostringstream screen;
    ChemSys sys;

    explicit ChemRun(const std::string& tag, const ChemSys& s = {}) : sys(s) {
        // Process id and object address keep the directories of parallel test processes, and of
        // several ChemRuns alive in one test, apart.
        dir = std::filesystem::temp_directory_path() /
              ("kx_cho_" + tag + "_" + std::to_string(::getpid()) + "_" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        r = std::make_unique<Run>(dir.string());
        // The Run holds the address of a member, which stays valid because ChemRun can be neither
        // copied nor moved.
        r->screen = &screen;
        auto& ci = r->chin;
        chem_input::size_db_tables(ci);
        // The counts have to be in place before size_chem_state below; a test that changes them
        // afterwards must size again.
        ci.solute11(1) = s.npri;
        ci.solute11(2) = s.npri;
        ci.ichemcons.naqx() = s.naqx;
        ci.ichemcons.nmequ() = s.nmequ;
        ci.ichemcons.nmin() = s.nmequ + s.nmkin;
        ci.ichemcons.ngas() = s.ngas;
        ci.ichemcons.nexc() = s.nexc;
        ci.ichemcons.nh2o() = 1;
        ci.kincons1 = s.nmkin;
        r->chs.multixsite1 = s.nsites;
        r->drv.eos_indicator = s.eos;
        chem_setup::size_chem_state(*r, s.nblocks);
        r->flw.phirct.resize(s.nblocks, 2, 0.0);
        r->drv.nel_cap = s.nblocks;
        r->drv.permrct.resize(9 * s.nblocks, 0.0);
        // Complex k = 1: 2 x primary 2 + 1 x primary 3; k = 2: -1 x primary 1 (h2o) + 1 x primary 4.
        if (s.naqx >= 1) {
            // Column 1 holds the number of terms and the primaries start in column 2, while
            // coefficients start in column 1: the primary in column i + 1 goes with coefficient i.
            ci.ichemnode.aq(1, 1) = 2;
            ci.ichemnode.aq(1, 2) = 2;
            ci.ichemnode.aq(1, 3) = 3;
            ci.chemnode.aq_stq(1, 1) = 2.0;
            ci.chemnode.aq_stq(1, 2) = 1.0;
        }
        if (s.naqx >= 2) {
            ci.ichemnode.aq(2, 1) = 2;
            ci.ichemnode.aq(2, 2) = 1;
            ci.ichemnode.aq(2, 3) = 4;
            ci.chemnode.aq_stq(2, 1) = -1.0;
            ci.chemnode.aq_stq(2, 2) = 1.0;
        }
    }
    ~ChemRun() { std::filesystem::remove_all(dir); }

    // A value with all digits significant, sign and exponent varied by index.
    static double val(i64 n, i64 j, i64 tag) {
        // The mantissa runs from 1 to about 1.988 and the exponent from -6 to 4. For val(1, 1, 6)
        // the remainders are 7 and 9, and 1 + 1 + 6 divides by 4, giving about -1864.1975.
        const double m = 1.0 + 0.123456789012345 * static_cast<double>((n * 7 + j * 3 + tag) % 9);
        const int e = static_cast<int>((n + 2 * j + tag) % 11) - 6;
        return ((n + j + tag) % 4 == 0 ? -1.0 : 1.0) * m * std::pow(10.0, e);
    }

    void fill() {
        auto& c = r->chs;
        const ChemSys& s = sys;
        const i64 nmin = s.nmequ + s.nmkin;
        r->drv.cyc.sumtim = 3.15576e7;
        for (i64 n = 1; n <= s.nblocks; ++n) {
            // Primaries take the first npri columns and complexes follow, so complex 1 is in
            // column 9 by default. Each array filled through val has its own tag, which shifts the
            // pattern between arrays.
            for (i64 k = 1; k <= s.npri + s.naqx; ++k) c.chemgrid.conc(n, k) = std::fabs(val(n, k, 1));
            c.chemgrid.ph(n) = 6.5 + 0.25 * static_cast<double>(n);
            c.water_activity.aw(n) = 0.99 - 0.001 * static_cast<double>(n);
            for (i64 g = 1; g <= nmin; ++g) {
                c.vmineral.initial_amount(n, g) = std::fabs(val(n, g, 2));
                c.vmineral.amount(n, g) = std::fabs(val(n, g, 3));
            }
            c.vmineral.unreactive_fraction(n) = 0.25;
            for (i64 i = 1; i <= s.ngas; ++i) c.trangas3(n, i) = std::fabs(val(n, i, 4));
            for (i64 t = 1; t <= s.nsites; ++t) {
                c.multixsite6(n, t) = 10.0 * static_cast<double>(n) + static_cast<double>(t);
                // 10 * t + x folds site and exchange index into one number: site 2, index 1 gives
                // 21.
                for (i64 x = 1; x <= s.nexc; ++x) c.multixsite7(n, t, x) = val(n, 10 * t + x, 5);
            }
            for (i64 j = 1; j <= s.npri; ++j) {
                c.dryout1.cum(n, j) = val(n, j, 6);
                c.chemgrid.ut(n, j) = val(n, j, 7);
            }
            c.solidco2(n) = val(n, 1, 8);
            for (i64 m = 1; m <= s.nmkin; ++m) c.kincons2.grain_count(n, m) = 1.0e12 * static_cast<double>(n + m);
            r->flw.phirct(n, 2) = 0.1 + 0.01 * static_cast<double>(n);
            for (i64 d = 1; d <= 3; ++d) r->drv.perm(d, n, 3) = 1.0e-13 * static_cast<double>(d + n);
        }
    }
};

}  // namespace kx::test
