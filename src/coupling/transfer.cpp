/*
 * Carries the converged flow state over to the chemistry and answers questions about phase
 * saturations and the gas factor. transfer_copy has to run before co2_exchange, which uses the
 * fresh liquid density and solute9 to compare the flow's dissolved CO2 with the chemistry's total.
 * Both loops write only entries of their own block n, so blocks can be handled in parallel and in
 * any order.
 */
#include "coupling/transfer.hpp"

#include "common/parallel.hpp"
#include "fluid/eos_storage.hpp"

namespace kx::coupling {

namespace {

double phase_word(Run& r, i64 n, i64 p, i64 w) { return r.fl.phase(n, 1, p, w, r.drv.nn.phase_words); }

}  // namespace

void transfer_copy(Run& r) {
    auto& d = r.drv;
    auto& cp = r.cpl;
    auto& ht = r.flw.heattran;
    const i64 liq = r.fl.parnp[1];
    parallel_for(1, d.nn.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        // Read before the new density overwrites it; a stored value outside (0, 2] kg/L, such as
        // the initial zero, is replaced by 1 as the previous density.
        const double old = cp.wdensity(n, 1);
        const double T = d.e6(n);
        ht(n, 1) = T;
        ht(n, 2) = T + 273.15;
        cp.reacth2o(n) = 0.0;
        cp.wdensity(n, 1) = 0.001 * phase_word(r, n, liq, 4);
        cp.wdensity(n, 2) = old > 0.0 && old <= 2.0 ? old : 1.0;
        const double sl = phase_word(r, n, liq, 1);
        cp.solute8(n) = sl;
        cp.solute9(n) = 1.0 - sl;
    });
}

void co2_exchange(Run& r, const ComponentState& cs, Cols pco2, const Co2System& co2) {
    if (co2.carrier <= 0 || co2.gas <= 0) return;
    auto& d = r.drv;
    auto& cp = r.cpl;
    const i64 liq = r.fl.parnp[1], gas = r.fl.parnp[2], nb = d.nn.nb;
    const double smin = r.chin.constraints(1);
    const bool record = cp.co2_handed.size() >= d.nn.nel;
    parallel_for(1, d.nn.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        const double xco2 = d.nn.nk >= 3 ? phase_word(r, n, liq, nb + 3) : 0.0;
        // Dissolved CO2 in mol per litre of liquid minus the carrier's total. Density 1 kg/L and
        // mass fraction 0.0044 give 0.1 mol/L, so a total of 0.06 leaves dc = 0.04.
        const double dc = cp.wdensity(n, 1) * 1000.0 * xco2 / 44.0 - cs.utold(n, co2.carrier);
        double P = pco2(n, co2.gas);
        bool add = false;
        // Without gas the chemistry can only gain CO2 and its pressure stays; with gas the
        // exchange goes both ways.
        if (cp.solute9(n) <= smin) {
            add = dc > 0.0;
        } else {
            add = true;
            const double xg_c = d.nn.nk >= 3 ? phase_word(r, n, gas, nb + 3) : 0.0;
            const double xg_w = phase_word(r, n, gas, nb + 1);
            const double mc = xg_c / 44.0, mw = xg_w / 18.015;
            // Mole fraction of CO2 from the mass fractions, guarded against an empty gas phase;
            // the pressure then goes from Pa to bar.
            const double y = mc + mw > 0.0 ? mc / (mw + mc) : 0.0;
            P = y * d.e5(n) / 1e5;
        }
        // The water slot of the CO2(g) reaction changes the chemistry's water
        // total only: the flow's dissolved CO2 already holds its water, so
        // the flow's water source (reacth2o) stays as the copy loop left it.
        if (add)
            for (i64 j = 0; j < co2.nslots; ++j) {
                const i64 s = co2.species[j * co2.stride];
                const double nu = co2.nu[j * co2.stride];
                if (s <= 0) continue;
                cs.utold(n, s) += nu * dc;
                cs.ut(n, s) = cs.utold(n, s);
            }
        if (record) cp.co2_handed(n) = add ? dc : 0.0;
        double& stored = pco2(n, co2.gas);
        // With exactly one gas-zone entry the stored pressure can rise but never fall; otherwise
        // it follows P.
        if (P > stored || co2.zone_entries != 1) stored = P;
    });
}

FlowSaturations flow_saturations(Run& r, i64 n) {
    const auto& nn = r.drv.nn;
    FlowSaturations s;
    if (r.fl.secpar.size() == 0 || n < 1 || n > nn.nel) {
        // no flow state: the chemistry's own view of the pore space
        const auto& cp = r.cpl;
        s.liquid = cp.solute8.size() >= n ? cp.solute8(n) : 1.0;
        s.gas = cp.solute9.size() >= n ? cp.solute9(n) : 1.0 - s.liquid;
        s.salt = 1.0 - s.gas - s.liquid;
        return s;
    }
    s.gas = phase_word(r, n, r.fl.parnp[2], fluid::SW_SAT);
    s.liquid = phase_word(r, n, r.fl.parnp[1], fluid::SW_SAT);
    s.salt = nn.nph >= fluid::PH_SOLID ? phase_word(r, n, fluid::PH_SOLID, fluid::SW_SAT) : 0.0;
    return s;
}

double gas_factor(Run& r, i64 n, bool have_gases) {
    const double P = r.drv.e5(n);
    if (!have_gases) return P * 1e-5 * WATER_KG_PER_MOL / 0.001;
    const i64 gas = r.fl.parnp[2];
    const double xg = phase_word(r, n, gas, r.drv.nn.nb + 1);
    // Mean molar mass from mass fractions, with everything but water counted at 0.044 kg/mol. For
    // pure vapour at 1e5 Pa and 0.6 kg/m3, M = 0.018015 and rho = 0.0006 give a factor of about
    // 30.
    const double M = 1.0 / (xg / WATER_KG_PER_MOL + (1.0 - xg) / 0.044);
    const double den = phase_word(r, n, gas, 4);
    const double rho = den == 0.0 ? 0.001 : den / 1000.0;
    return P * 1e-5 * M / rho;
}

}  // namespace kx::coupling
