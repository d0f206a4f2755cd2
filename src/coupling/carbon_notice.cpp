/*
 * Compares the carbon the chemistry holds and diffuses with the flow's dissolved CO2 and reports
 * where they differ. The notices run only if carbon_coupled finds an exchange; they check the
 * zones' initial waters, then the diffusion coefficients. Each mismatch goes through note to three
 * outputs, and no chemical or flow value is changed.
 */
#include "coupling/carbon_notice.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "common/fixed_format.hpp"
#include "coupling/transfer.hpp"

namespace kx::coupling {

namespace {

void note(Run& r, const std::vector<std::string>& lines) {
    RecordFile& log = chem_input::runlog(r);
    for (const std::string& l : lines) {
        r.out().write(l);
        log.write(l);
        r.say(l);
    }
}

// Relative margin below which two carbon figures count as the same: the
// brine's CO2 mass fraction is given to a few digits.
constexpr double kSame = 1e-3;

}  // namespace

bool carbon_coupled(const Run& r) {
    const i64 ident = r.drv.eos_indicator;
    if (r.drv.mop_react.mopr[1] != 0 || !(ident == 2 || (ident >= 12 && ident <= 14))) return false;
    // An empty ico2 counts as option 0, leaving the gas exchange as the only way to be coupled.
    const i64 opt = r.chin.ico2.size() >= 1 ? r.chin.ico2(1) : 0;
    const bool exchange = r.chs.co2_gene > 0 && r.chs.co2_gene1 > 0;
    return opt == 1 || opt == 2 || exchange;
}

void carbon_coupling_notices(Run& r) {
    // Options 1 and 2 couple a run even without co2_gene, but it is the column read from ttot
    // below.
    if (!carbon_coupled(r) || r.chs.co2_gene <= 0) return;
    auto& d = r.drv;
    const i64 nel = std::min(d.nn.nel, r.chs.nblocks), carrier = r.chs.co2_gene;
    const i64 liq = r.fl.parnp[1], nb = d.nn.nb, pw = d.nn.phase_words;
    const double mco2 = co2_g_per_mol(r);
    using fmt::ES;
    using fmt::I;

    // (a) the waters of a fresh run against the flow's brine of their zones
    const auto& zone = r.chin.transport;
    if (d.cyc.kcyc == 0 && d.nn.nk >= 3 && zone.dim1() >= nel) {
        // One zone's tally: elements counts those with liquid, and at = 0 means none exceeded the
        // flow's carbon.
        struct Worst {
            i64 elements = 0, at = 0;
            double chem = 0.0, flow = 0.0, excess = 0.0;
        };
        std::vector<Worst> w;
        for (i64 n = 1; n <= nel; ++n) {
            const i64 z = zone(n, 1);
            if (z < 1 || r.fl.phase(n, 1, liq, 1, pw) <= 0.0) continue;
            // Zones index w directly, so z = 3 needs four slots; growing comes first because a
            // resize could invalidate k.
            if (static_cast<i64>(w.size()) < z + 1) w.resize(static_cast<std::size_t>(z + 1));
            Worst& k = w[static_cast<std::size_t>(z)];
            ++k.elements;
            const double chem = r.chs.chemgrid.ttot(n, carrier);
            const double xw = r.fl.phase(n, 1, liq, nb + 1, pw), xc = r.fl.phase(n, 1, liq, nb + 3, pw);
            // Mass fractions become mol per kg of water: xc = 0.044, xw = 0.956 and mco2 = 44 give
            // 44 / 42.064 = 1.046.
            const double flow = xw > 0.0 ? 1000.0 * xc / (mco2 * xw) : 0.0;
            const double excess = chem - flow * (1.0 + kSame);
            // The running element count is carried into the replaced record, and on equal excess
            // the earlier element stays.
            if (excess > 1e-12 && (k.at == 0 || excess > k.excess)) k = {k.elements, n, chem, flow, excess};
        }
        for (std::size_t z = 1; z < w.size(); ++z) {
            const Worst& k = w[z];
            if (k.at == 0) continue;
            note(r, {"", " NOTE: initial water " + I(static_cast<i64>(z), 3) + " (zone " + I(static_cast<i64>(z), 3) + ", " +
                         std::to_string(k.elements) + " elements) holds " + ES(k.chem, 11, 4) +
                         " mol/kg of dissolved carbon; the flow's brine holds " + ES(k.flow, 11, 4) +
                         " mol/kg of dissolved CO2 at element " + fmt::A(d.e1(k.at), 5),
                     "       minerals that take this water's carbon will not draw it from the flow: the CO2 sinks the "
                     "flow could not take are reported with its balances",
                     "       (give the flow's brine that carbon as dissolved CO2 to couple it)"});
        }
    }

    // (b) the chemistry's diffusion against the flow's diffusion of dissolved CO2
    const double dchem = r.chin.kk1(4);
    if (dchem > 0.0) {
        // Without NB = 8 and a third component the flow's coefficient counts as 0, so a positive
        // dchem is then reported.
        const double dflow = nb == 8 && d.nn.nk >= 3 ? d.dipa_at(liq, 3) : 0.0;
        if (std::fabs(dflow - dchem) > kSame * dchem)
            note(r, {"", " NOTE: the chemistry diffuses its solutes with " + ES(dchem, 11, 4) +
                         " m2/s, the flow its dissolved CO2 with " + ES(dflow, 11, 4) + " m2/s (MULTI NB =" + I(nb, 2) + ")",
                     "       the carbon the chemistry diffuses is not the flow's: give MULTI NB = 8 and a DIFFU record "
                     "for CO2 with " + ES(dchem, 11, 4) + " in the aqueous phase"});
    }
}

}  // namespace kx::coupling
