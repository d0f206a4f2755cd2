// One grid block's chemistry solved by the block solver: a brine of 10
// primary species with 30 complexes, 4 equilibrium minerals and a kinetic
// mineral, from a start perturbed away from its solution. Reports the time
// per block solve and per Newton iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "../tests/geochem/block_system.hpp"
#include "geochem/mass_action.hpp"
#include "geochem/newtoneq.hpp"

namespace {

using kx::i64;
using kx::geochem::test::ChemSystem;

// Fills the system in a fixed order: primaries, complexes and minerals first, then finish, then
// the run settings and the block's own values. The position of a primary in the list is its index
// later on, so h2o is 1, h+ is 2 and sio2(aq) is 10.
void brine(ChemSystem& s) {
    for (auto [n, z, a0] : {std::tuple{"h2o", 0.0, 0.0}, {"h+", 1.0, 9.0}, {"na+", 1.0, 4.0}, {"k+", 1.0, 3.0},
                            {"ca+2", 2.0, 6.0}, {"mg+2", 2.0, 8.0}, {"cl-", -1.0, 3.0}, {"hco3-", -1.0, 4.0},
                            {"so4-2", -2.0, 4.0}, {"sio2(aq)", 0.0, 0.0}})
        s.primary(n, z, a0);
    // One row of the table below, with the members in the order in which complex() takes them.
    struct Cx {
        const char* name;
        double z, a0;
        kx::geochem::test::Slots slots;
        double logk;
    };
    // Each row writes the complex as a sum of primaries, a negative number meaning one that is
    // given off: oh- is h2o minus h+. logk belongs to the reaction from the complex to the
    // primaries, so 14.0 for oh- is that of oh- + h+ = h2o.
    const Cx cx[] = {
        {"oh-", -1, 3.5, {{"h2o", 1}, {"h+", -1}}, 14.0},
        {"co2(aq)", 0, 0, {{"h+", 1}, {"hco3-", 1}, {"h2o", -1}}, -6.35},
        {"co3-2", -2, 4.5, {{"hco3-", 1}, {"h+", -1}}, 10.33},
        {"cahco3+", 1, 4, {{"ca+2", 1}, {"hco3-", 1}}, -1.1},
        {"caco3(aq)", 0, 0, {{"ca+2", 1}, {"hco3-", 1}, {"h+", -1}}, 7.0},
        {"caso4(aq)", 0, 0, {{"ca+2", 1}, {"so4-2", 1}}, -2.3},
        {"cacl+", 1, 4, {{"ca+2", 1}, {"cl-", 1}}, 0.7},
        {"caoh+", 1, 4, {{"ca+2", 1}, {"h2o", 1}, {"h+", -1}}, 12.8},
        {"mghco3+", 1, 4, {{"mg+2", 1}, {"hco3-", 1}}, -1.07},
        {"mgco3(aq)", 0, 0, {{"mg+2", 1}, {"hco3-", 1}, {"h+", -1}}, 7.35},
        {"mgso4(aq)", 0, 0, {{"mg+2", 1}, {"so4-2", 1}}, -2.37},
        {"mgcl+", 1, 4, {{"mg+2", 1}, {"cl-", 1}}, 0.14},
        {"mgoh+", 1, 4, {{"mg+2", 1}, {"h2o", 1}, {"h+", -1}}, 11.4},
        {"nahco3(aq)", 0, 0, {{"na+", 1}, {"hco3-", 1}}, 0.25},
        {"naco3-", -1, 4, {{"na+", 1}, {"hco3-", 1}, {"h+", -1}}, 9.1},
        {"naso4-", -1, 4, {{"na+", 1}, {"so4-2", 1}}, -0.7},
        {"nacl(aq)", 0, 0, {{"na+", 1}, {"cl-", 1}}, 0.5},
        {"naoh(aq)", 0, 0, {{"na+", 1}, {"h2o", 1}, {"h+", -1}}, 14.2},
        {"kso4-", -1, 4, {{"k+", 1}, {"so4-2", 1}}, -0.85},
        {"kcl(aq)", 0, 0, {{"k+", 1}, {"cl-", 1}}, 0.5},
        {"koh(aq)", 0, 0, {{"k+", 1}, {"h2o", 1}, {"h+", -1}}, 14.5},
        {"hso4-", -1, 4, {{"h+", 1}, {"so4-2", 1}}, -1.99},
        {"h3sio4-", -1, 4, {{"sio2(aq)", 1}, {"h2o", 2}, {"h+", -1}}, 9.8},
        {"h2sio4-2", -2, 4, {{"sio2(aq)", 1}, {"h2o", 2}, {"h+", -2}}, 22.9},
        {"hcl(aq)", 0, 0, {{"h+", 1}, {"cl-", 1}}, 0.67},
        {"mgh3sio4+", 1, 4, {{"mg+2", 1}, {"sio2(aq)", 1}, {"h2o", 2}, {"h+", -1}}, 8.6},
        {"cah3sio4+", 1, 4, {{"ca+2", 1}, {"sio2(aq)", 1}, {"h2o", 2}, {"h+", -1}}, 8.8},
        {"nah3sio4(aq)", 0, 0, {{"na+", 1}, {"sio2(aq)", 1}, {"h2o", 2}, {"h+", -1}}, 8.3},
        {"kco3-", -1, 4, {{"k+", 1}, {"hco3-", 1}, {"h+", -1}}, 10.0},
        {"cacl2(aq)", 0, 0, {{"ca+2", 1}, {"cl-", 2}}, 0.6},
    };
    for (const Cx& c : cx) s.complex(c.name, c.z, c.a0, c.slots, c.logk);
    s.mineral("calcite", {{"ca+2", 1}, {"hco3-", 1}, {"h+", -1}}, 1.85);
    s.mineral("gypsum", {{"ca+2", 1}, {"so4-2", 1}, {"h2o", 2}}, -4.58);
    s.mineral("chalcedony", {{"sio2(aq)", 1}}, -3.55);
    s.mineral("magnesite", {{"mg+2", 1}, {"hco3-", 1}, {"h+", -1}}, 2.3);
    // The kinetic mineral is registered apart from the four equilibrium ones and is addressed from
    // 1 in its own tables, as in area_kin(1).
    s.kinetic("dolomite", {{"ca+2", 1}, {"mg+2", 1}, {"hco3-", 2}, {"h+", -2}}, 2.5, 1e-9, 52.2);
    s.finish(40.0);
    s.r.drv.dtdm.deltex = 3.15e6;
    s.r.chin.convergence(3) = 1e-6;
    s.r.chin.convergence(5) = 1e-8;
    auto& w = s.w;
    w.area_kin(1) = 1e-2;
    w.kin_start(1) = 1.0;
    // Gives all four equilibrium minerals the same amount, in the current and the step table
    // alike.
    for (i64 m = 1; m <= 4; ++m) s.r.chs.vmineral.amount(1, m) = s.r.chs.vmineral.step_amount(1, m) = 1.0;
    // totals of a guessed composition: its speciation at pH 7.5
    const double c[] = {1.0, 3e-8, 0.05, 2e-3, 1e-2, 5e-3, 6e-2, 1e-2, 1e-2, 1e-4};
    // The values are listed in the order of the primaries; the list counts from 0 and the table
    // from 1. The second, 3e-8 for h+, is the one that stands for pH 7.5.
    for (i64 i = 1; i <= 10; ++i) w.cp(i) = c[i - 1];
    w.Xh2o = 1.0;
    w.cp(1) = 1.0;
    // The two calls alternate on the same workspace, so each later pass works from the composition
    // left by the one before. The totals are read only after the third.
    for (int pass = 0; pass < 3; ++pass) {
        kx::geochem::dh_hkf81(s.r, w);
        kx::geochem::cs_cp(s.r, w);
    }
    // Starts at 2: the water entry is left out of the totals.
    for (i64 i = 2; i <= 10; ++i) w.tt(i) = w.U2(i);
}

// Solves the brine once, keeps that solution, disturbs it and then times the way back. Every pass
// begins from the same disturbed start, so the iteration counts of the passes can be compared.
void BM_BlockSolve(benchmark::State& st) {
    ChemSystem s;
    brine(s);
    auto& w = s.w;
    // the solution, then a start perturbed from it by factors of 0.5 and 2
    if (s.solve() != 0) {
        st.SkipWithError("the brine did not converge");
        return;
    }
    // These copies have to be taken after the solve above, since they are meant to hold the
    // solution.
    kx::Arr<double> cp0 = w.cp, dmin0 = w.dmin;
    // Odd entries are doubled and even ones halved, so h+ (2) drops to half and na+ (3) rises to
    // twice its value. Water, entry 1, is left as solved.
    for (i64 i = 2; i <= 10; ++i) cp0(i) *= i % 2 ? 2.0 : 0.5;
    for (i64 m = 1; m <= 4; ++m) dmin0(m) = 0.0;
    i64 iters = 0, solves = 0;
    for (auto _ : st) {
        // newtoneq works in w itself, so the start is put back before each solve; otherwise the
        // next pass would begin at the solution. This short copy is part of the measured time.
        for (i64 i = 1; i <= 10; ++i) w.cp(i) = cp0(i);
        for (i64 m = 1; m <= 4; ++m) w.dmin(m) = dmin0(m);
        i64 it = 0, status = 0;
        kx::geochem::newtoneq(s.r, it, 1, status, w.tc, w.tk, 1.0, w);
        if (status != 0) st.SkipWithError("a perturbed start did not converge");
        iters += it;
        ++solves;
    }
    st.counters["newton_iterations"] = static_cast<double>(iters) / static_cast<double>(solves);
    // iters is already the total over all passes, so a plain inverted rate is enough: 8000
    // iterations in 0.4 s would give 5e-5 s each.
    st.counters["per_iteration"] =
        benchmark::Counter(static_cast<double>(iters), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlockSolve)->Unit(benchmark::kMicrosecond);

}  // namespace
