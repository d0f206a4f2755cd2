#pragma once
// A chain of grid blocks built directly in a Run for calls of the reactive
// step: hand-made secondary parameters of the water-NaCl-CO2 layout (liquid
// and gas saturation, densities, gas-phase composition), a chemical system of
// named primary species, gases and minerals, and a transport solver. The flow
// state of each step (saturations, Darcy velocities) is set by the test.
#include <memory>
#include <string>
#include <vector>

#include "chem_setup/storage.hpp"
#include "common/run.hpp"
#include "coupling/couple.hpp"
#include "coupling/state.hpp"

namespace kx::test {

struct StepGrid {
    i64 nel = 2;
    double dx = 1.0, area = 1.0, phi = 0.3, dt = 3600.0;
    double p = 101325.0, t = 25.0;
    double rho_l = 1000.0, rho_g = 1.8;
    std::vector<std::string> pri{"h2o"}, gases, minerals;
    i64 mopr1 = 3;   // transport without chemistry unless a test plugs one in
    std::unique_ptr<Run> run = std::make_unique<Run>();

    Run& r() { return *run; }
    double& liq(i64 n, i64 w) { return run->fl.phase(n, 1, run->fl.parnp[1], w, run->drv.nn.phase_words); }
    double& gas(i64 n, i64 w) { return run->fl.phase(n, 1, run->fl.parnp[2], w, run->drv.nn.phase_words); }
    // Liquid saturation of block n in the flow state of the next step.
    void sat(i64 n, double sl) {
        liq(n, 1) = sl;
        gas(n, 1) = 1.0 - sl;
    }
    // Darcy velocity of the liquid (phase 1) or gas (phase 2) across
    // connection c, positive from the second element into the first.
    void velocity(i64 c, double q, int phase = 1) {
        Run& rr = *run;
        rr.flw.solute1((c - 1) * rr.drv.nn.nph + rr.fl.parnp[static_cast<std::size_t>(phase)]) = q;
    }

    void build() {
        Run& rr = *run;
        auto& d = rr.drv;
        auto& nn = d.nn;
        const i64 nc = nel - 1;
        nn.nel = nel;
        nn.ncon = nc;
        nn.nk = 3;
        nn.neq = 4;
        nn.nph = 3;
        nn.nb = 6;
        nn.nk1 = 4;
        nn.phase_words = nn.nb + nn.nk;
        nn.nsec = nn.nph * nn.phase_words + 2;
        rr.fl.sec_nsec = nn.nsec;
        rr.fl.sec_nstates = nn.neq + 1;
        rr.fl.secpar.resize(nel * (nn.neq + 1) * nn.nsec, 0.0);
        d.bc = nel;
        d.e1.resize(nel, "");
        for (i64 n = 1; n <= nel; ++n) d.e1(n) = "B" + std::string(4 - std::to_string(n).size(), ' ') + std::to_string(n);
        d.e2.resize(nel, 1);
        d.e3.resize(nel, dx * area);
        d.e4.resize(nel, phi);
        d.nel_cap = nel;
        d.permrct.resize(9 * nel, 1e-13);   // current, reference and initial permeabilities
        d.e5.resize(nel, p);
        d.e6.resize(nel, t);
        d.xyz1.resize(nel, 0.0);
        d.xyz2.resize(nel, 0.0);
        d.xyz3.resize(nel, 0.0);
        for (i64 n = 1; n <= nel; ++n) d.xyz1(n) = (static_cast<double>(n) - 0.5) * dx;
        d.c1.resize(nc);
        d.c2.resize(nc);
        d.c3.resize(nc, dx / 2);
        d.c4.resize(nc, dx / 2);
        d.c5.resize(nc, area);
        d.c7.resize(nc, 1);
        for (i64 c = 1; c <= nc; ++c) {
            d.c1(c) = c;
            d.c2(c) = c + 1;
        }
        d.solid.nm = 1;
        d.soch[1] = "ROCK1";
        d.mop_react.mopr[1] = mopr1;
        d.dtdm.deltex = dt;
        d.solvr2.closur = 1e-14;
        d.solvr1.nmaxit = 1000;
        d.solvr3 = "STO0Z1     ";
        d.soll.lrwork = d.soll.liwork = i64{1} << 20;
        rr.flw.solute1.resize(nn.nph * std::max<i64>(nc, 1), 0.0);
        rr.flw.solute10.resize(nel, phi);
        rr.flw.phirct.resize(nel, 2, phi);
        rr.flw.heattran.resize(nel, 2, 0.0);
        rr.flw.ammisc2 = 5;
        for (i64 n = 1; n <= nel; ++n) {
            sat(n, 1.0);
            liq(n, 4) = rho_l;
            gas(n, 4) = rho_g;
            gas(n, nn.nb + 3) = 1.0;   // the gas phase holds no water vapour
        }

        auto& ci = rr.chin;
        const i64 npri = static_cast<i64>(pri.size());
        ci.solute11 = Arr<i64>(3, 0);
        ci.solute11(1) = ci.solute11(2) = npri;
        ci.names = Arr<std::string>(chem_input::N_NAMES, "");
        static_cast<Arr<i64>&>(ci.ichemcons) = Arr<i64>(16, 0);
        for (i64 i = 1; i <= npri; ++i) {
            ci.names(i) = pri[static_cast<std::size_t>(i - 1)];
            if (pri[static_cast<std::size_t>(i - 1)] == "h2o") ci.ichemcons.nh2o() = i;
            if (pri[static_cast<std::size_t>(i - 1)] == "h+") ci.ichemcons.nh() = i;
        }
        const i64 ng = static_cast<i64>(gases.size()), nm = static_cast<i64>(minerals.size());
        for (i64 j = 1; j <= ng; ++j) ci.names(chem_input::NAMES_GAS + j) = gases[static_cast<std::size_t>(j - 1)];
        for (i64 m = 1; m <= nm; ++m) ci.names(chem_input::NAMES_MIN + m) = minerals[static_cast<std::size_t>(m - 1)];
        ci.ichemcons.ngas() = ng;
        ci.ichemcons.nmin() = nm;
        ci.ichemnode.min.resize(std::max<i64>(nm, 1), 46, 0);
        ci.chemnode.min_stq.resize(std::max<i64>(nm, 1), 45, 0.0);
        ci.gasprop = Arr<double>(20, 0.0);
        static_cast<Arr<double>&>(ci.aqdiffus) = Arr<double>(90, 0.0);
        ci.constraints(1) = 1e-4;
        ci.kk1(3) = 1.0;   // fully upstream
        ci.iconvergence(2) = 1;
        ci.convergence(2) = 1e-4;
        ci.control2(1) = 2;
        ci.transport.resize(nel, 11, 0);
        // the output files a solute.inp names: iteration, aqueous, time series, mineral, gas
        {
            const char* names[] = {"iter.out", "aqu.tec", "time.tec", "min.tec", "gas.tec"};
            for (std::size_t k = 0; k < 5; ++k) {
                std::string f = names[k];
                f.resize(20, ' ');
                ci.chfiles.replace(20 * k, 20, f);
            }
        }
        ci.sedim = Arr<double>(nel + 1, 0.0);
        chem_setup::size_chem_state(rr, nel);
        for (i64 n = 1; n <= nel; ++n) {
            const i64 w = ci.ichemcons.nh2o();
            if (w > 0) {
                rr.chs.chemgrid.utold(n, w) = rr.chs.chemgrid.ut(n, w) = 55.50929781;
                rr.chs.chemgrid.conc(n, w) = 55.50929781;
            }
            rr.chs.water_activity.aw(n) = 1.0;
        }
        coupling::size_coupling(rr, npri, ng);
    }

    // The previous step's saturations are those of the flow state now (the
    // time loop sets them so before the first reactive step).
    void start() {
        Run& rr = *run;
        for (i64 n = 1; n <= nel; ++n) {
            rr.cpl.solute6(n) = liq(n, 1);
            rr.cpl.solute7(n) = 1.0 - liq(n, 1);
        }
    }

    // One accepted reactive step on the current flow state.
    void step() {
        Run& rr = *run;
        ++rr.drv.cyc.kcyc;
        rr.drv.cyc.sumtim += dt;
        rr.cpl.args.status = 1;
        coupling::couple(rr, rr.cpl.args);
    }

    // Moles in the medium of a per-litre-of-medium value v(n) summed over the blocks.
    template <class F>
    double moles(F&& v) {
        double m = 0.0;
        for (i64 n = 1; n <= nel; ++n) m += 1000.0 * run->drv.e3(n) * v(n);
        return m;
    }
};

}  // namespace kx::test
