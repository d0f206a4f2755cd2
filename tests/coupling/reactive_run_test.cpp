// Reactive runs through the time loop: a tracer carried by the flow of a
// 100-block column (MOPR(1) = 3) against Ogata-Banks, a sorbing tracer, the
// conservation of a closed column, the coupling modes' accept and reject
// paths with a stand-in chemistry, and the time bookkeeping of transport-only
// steps (MOPR(1) = 4 and 5).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <map>
#include <utility>

#include "column_fixture.hpp"
#include "common/parallel.hpp"
#include "reactive_run_fixture.hpp"

namespace kx::test {
namespace {

constexpr double C_IN = 1e-3;   // tracer of the inlet reservoir (mol/L)

// 100 blocks of 1 cm with a withdrawal of 2.5e-3 kg/s at the last one; the
// boundary element is a reservoir of huge volume that holds the inlet tracer.
struct TracerRun {
    Column c;
    int mopr1 = 3, mode = 2, solver = 5, itmax = 1;
    double difun = 1e-7, tol = 1e-4;
    TracerSystem sys;
    std::unique_ptr<ColumnRun> run;

    TracerRun() {
        c.n = 100;
        c.dx = 0.01;
        c.por = 0.25;
        c.perm = 1e-12;
        c.t0 = c.tb = 20.0;
        c.timax = 5.0e4;
        c.delten = c.deltmx = 250.0;
        c.mcyc = 1000;
        c.gener = "A 100PRO 1" + std::string(25, ' ') + "MASS " + kx::fmt::E(-2.5e-3, 10, 4) + kx::fmt::E(8.4e4, 10, 4) + "\n";
    }
    kx::Run& r() { return run->r(); }
    void go(const std::string& tag) {
        c.extra = "REACT----1\n" + std::to_string(mopr1) + "001\n";
        run = std::make_unique<ColumnRun>(c, tag);
        std::string t = c.text();
        if (c.boundary) {
            const std::string b = "B   1          ROCK1" + kx::fmt::E(0.0, 10, 4);
            t.replace(t.find(b), b.size(), "B   1          ROCK1" + kx::fmt::E(1e50, 10, 4));
        }
        std::ofstream(run->dir / "flow.inp") << t;
        std::ofstream(run->dir / "solute.inp") << solute_inp(mode, solver, difun, itmax, tol);
        const TracerSystem s = sys;
        const bool reservoir = c.boundary;
        run->r().cpl.chemical_init = [s, reservoir](kx::Run& rr) {
            s(rr);
            const i64 b = rr.drv.nn.nel;   // the boundary element comes last
            if (reservoir) rr.chs.chemgrid.utold(b, 2) = rr.chs.chemgrid.ut(b, 2) = C_IN;
        };
    }
    void finish() {
        run->go();
        ASSERT_EQ(run->status, 0) << run->stop_text;
    }
    double conc(i64 n) { return r().chs.chemgrid.ut(n, 2); }
    // largest deviation of C / C_IN from Ogata-Banks at the block centres,
    // with the numerical dispersion of implicit upwinding
    double ob_deviation(double R) {
        const double v = 2.5e-3 / (r().cpl.wdensity(50, 1) * 1000.0) / c.por / R;
        const double D = difun * r().cpl.tortmp(50, 1) / R;
        const double dt = c.delten, t = r().drv.cyc.sumtim;
        const double dl = D + v * c.dx / 2.0 + v * v * dt / 2.0;
        double worst = 0.0;
        for (i64 n = 1; n <= c.n; ++n)
            worst = std::max(worst, std::fabs(conc(n) / C_IN - ogata_banks((n - 0.5) * c.dx, t, v, dl)));
        return worst;
    }
};

TEST(ReactiveRun, TracerMatchesOgataBanksWithTheNumericalDispersion) {
    omp_set_num_threads(1);
    TracerRun t;
    t.go("ob");
    t.finish();
    EXPECT_NEAR(t.r().drv.cyc.sumtim, 5.0e4, 1e-6);
    EXPECT_NEAR(t.r().chin.kk1(6), 5.0e4, 1e-6);
    EXPECT_LT(t.ob_deviation(1.0), 0.02);
    EXPECT_NEAR(t.r().chin.kk1(6), t.r().drv.cyc.sumtim, 0.0);
    // the tortuosity of full saturation and no material factor: phi^(1/3)
    EXPECT_NEAR(t.r().cpl.tortmp(50, 1), std::pow(0.25, 0.333333), 1e-12);
}

TEST(ReactiveRun, SorbingTracerArrivesAtRTimesTheTime) {
    omp_set_num_threads(1);
    TracerRun t;
    const double rhos = 2.65;
    t.sys.kd = 0.25 / (0.75 * rhos);   // R = 1 + rho_s Kd (1 - phi) / phi = 2
    t.sys.rhos = rhos;
    t.c.timax = 1.0e5;
    t.go("kd");
    t.finish();
    EXPECT_LT(t.ob_deviation(2.0), 0.02);
}

TEST(ReactiveRun, ClosedColumnConservesTheDissolvedAmount) {
    omp_set_num_threads(1);
    TracerRun t;
    t.c.boundary = false;
    t.c.gener.clear();
    t.c.n = 40;
    t.c.timax = 2.0e4;
    t.difun = 1e-6;
    t.solver = 6;
    t.sys.closed = true;
    t.go("closed");
    t.finish();
    kx::Run& r = t.r();
    double m = 0.0;
    for (i64 n = 1; n <= t.c.n; ++n) m += r.drv.e3(n) * r.cpl.phisat(n, 1) * t.conc(n);
    const double m0 = 20 * t.c.dx * t.c.area * t.c.por * t.sys.c0;
    EXPECT_NEAR(m / m0, 1.0, 1e-10);
    EXPECT_GT(t.conc(40), 1e-6 * t.sys.c0);   // the tracer has spread over the column
}

TEST(ReactiveRun, ParallelRunOnEightThreadsGivesTheSerialColumn) {
    std::vector<double> c[2];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        kx::fork_always() = threads[k] > 1;   // a small column runs every loop on the team
        TracerRun t;
        t.c.timax = 5.0e3;
        t.go("threads" + std::to_string(threads[k]));
        t.finish();
        for (i64 n = 1; n <= t.c.n; ++n) c[k].push_back(t.conc(n));
    }
    omp_set_num_threads(1);
    kx::fork_always() = false;
    EXPECT_EQ(c[0], c[1]);
}

// A stand-in chemistry whose tracer concentration is the transported total
// times a factor that changes from step to step on the first pass of a step
// and stays on its later passes: each step's first pass then shows a large
// change and the second none.
struct StepChemistry {
    std::map<std::pair<i64, i64>, i64>* calls;   // (step, pass) -> blocks solved
    i64 operator()(kx::Run& r, i64 n, bool& failed) const {
        auto& cg = r.chs.chemgrid;
        const i64 k = r.drv.cyc.kcyc, pass = r.flw.iteration[2];
        kx::critical([&] { ++(*calls)[{k, pass}]; });
        cg.conc(n, 2) = cg.ut(n, 2) * (2.0 + static_cast<double>(k % 2));
        failed = false;
        return 3;
    }
};

// Halves its change at every pass: converges after about log2(1/tol) passes.
struct RelaxingChemistry {
    std::map<std::pair<i64, i64>, i64>* calls;
    i64 operator()(kx::Run& r, i64 n, bool& failed) const {
        auto& cg = r.chs.chemgrid;
        const i64 k = r.drv.cyc.kcyc, pass = r.flw.iteration[2];
        kx::critical([&] { ++(*calls)[{k, pass}]; });
        cg.conc(n, 2) = (1e-3 + cg.ut(n, 2)) * (1.0 + std::ldexp(1.0, -static_cast<int>(pass)) * (n % 2 ? 1.0 : 0.0));
        failed = false;
        return 2;
    }
};

TEST(ReactiveRun, RejectedModeThreeStepRepeatsTheFlowStepOnceWithoutDoubleTime) {
    omp_set_num_threads(1);
    TracerRun t;
    t.mopr1 = 0;
    t.mode = 3;
    t.itmax = 10;
    t.tol = 1e-3;
    t.c.n = 20;
    t.c.gener = "A  20PRO 1" + std::string(25, ' ') + "MASS " + kx::fmt::E(-2.5e-3, 10, 4) + kx::fmt::E(8.4e4, 10, 4) + "\n";
    t.c.timax = 2500.0;   // ten steps of 250 s
    std::map<std::pair<i64, i64>, i64> calls;
    t.go("mode3");
    t.r().cpl.block_chemistry = StepChemistry{&calls};
    t.finish();
    kx::Run& r = t.r();
    EXPECT_NEAR(r.drv.cyc.sumtim, 2500.0, 1e-9);   // no step advanced the time twice
    EXPECT_EQ(r.drv.cyc.kcyc, 10);
    EXPECT_EQ(r.cpl.couple_calls, 20);                // one rejection and one repeat per step
    for (i64 k = 1; k <= 10; ++k) {
        EXPECT_EQ(calls[std::make_pair(k, i64{1})], 20) << k;   // the column; the reservoir (volume 1e50) is not solved
        EXPECT_EQ(calls[std::make_pair(k, i64{2})], 20) << k;
        EXPECT_EQ(calls.count(std::make_pair(k, i64{3})), 0u) << k;
    }
    // every step kept its size: the iteration record shows 250 s throughout
    EXPECT_EQ(t.run->count("iter.out", " 2.50000E+02 "), 10);
}

TEST(ReactiveRun, IterativeModesPassUntilConvergedOrTheLimit) {
    struct Case {
        int mode, itmax;
        i64 passes;              // passes of every step
        bool partly;             // mode 1: later passes solve only the unconverged blocks
    } cases[] = {
        {0, 20, 10, false},      // 2^-k / (1 + 2^-k) <= 1e-3 first at k = 10
        {1, 20, 10, true},
        {0, 4, 4, false},        // the iteration limit accepts the fourth pass
        {0, 1, 1, false},        // one pass only
        {2, 20, 1, false},       // non-iterative: always one pass
    };
    for (const auto& cs : cases) {
        omp_set_num_threads(1);
        TracerRun t;
        t.mopr1 = 0;
        t.mode = cs.mode;
        t.itmax = cs.itmax;
        t.tol = 1e-3;
        t.c.n = 20;
        t.c.gener = "A  20PRO 1" + std::string(25, ' ') + "MASS " + kx::fmt::E(-2.5e-3, 10, 4) + kx::fmt::E(8.4e4, 10, 4) + "\n";
        t.c.timax = 750.0;
        std::map<std::pair<i64, i64>, i64> calls;
        t.go("modes" + std::to_string(cs.mode) + "_" + std::to_string(cs.itmax));
        t.r().cpl.block_chemistry = RelaxingChemistry{&calls};
        t.finish();
        EXPECT_EQ(t.r().cpl.couple_calls, 3) << cs.mode;
        for (i64 k = 1; k <= 3; ++k) {
            EXPECT_EQ(calls.count(std::make_pair(k, cs.passes)), 1u) << cs.mode << " " << cs.itmax << " step " << k;
            EXPECT_EQ(calls.count(std::make_pair(k, cs.passes + 1)), 0u) << cs.mode << " " << cs.itmax;
            // the first pass solves the 20 column blocks (not the reservoir); mode 1
            // later only the changing (odd) ones
            EXPECT_EQ(calls[std::make_pair(k, i64{1})], 20);
            if (cs.passes > 2) {
                EXPECT_EQ(calls[std::make_pair(k, i64{3})], cs.partly ? 10 : 20) << cs.mode;
            }
        }
        EXPECT_NEAR(t.r().drv.cyc.sumtim, 750.0, 1e-9);
    }
}

TEST(ReactiveRun, ParallelChemistryLoopGivesTheSerialPassesAndTotals) {
    std::vector<double> c[2];
    std::map<std::pair<i64, i64>, i64> calls[2];
    const int threads[2] = {1, 4};
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        kx::fork_always() = threads[k] > 1;
        TracerRun t;
        t.mopr1 = 0;
        t.mode = 1;
        t.itmax = 20;
        t.tol = 1e-3;
        t.c.n = 60;
        t.c.gener = "A  60PRO 1" + std::string(25, ' ') + "MASS " + kx::fmt::E(-2.5e-3, 10, 4) + kx::fmt::E(8.4e4, 10, 4) + "\n";
        t.c.timax = 750.0;
        t.go("parchem" + std::to_string(threads[k]));
        t.r().cpl.block_chemistry = RelaxingChemistry{&calls[k]};
        t.finish();
        for (i64 n = 1; n <= t.c.n; ++n) c[k].push_back(t.conc(n));
        c[k].push_back(static_cast<double>(t.r().cpl.args.iter_total));
    }
    omp_set_num_threads(1);
    kx::fork_always() = false;
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(calls[0], calls[1]);
}

TEST(ReactiveRun, TransportOnlyStepsAdvanceTheTimeByTheirStep) {
    for (int mopr1 : {4, 5}) {
        omp_set_num_threads(1);
        TracerRun t;
        t.mopr1 = mopr1;
        t.difun = 0.0;   // no diffusion: the tortuosity keeps the 1.0 of the first reactive step
        t.c.n = 20;
        t.c.gener = "A  20PRO 1" + std::string(25, ' ') + "MASS " + kx::fmt::E(-2.5e-3, 10, 4) + kx::fmt::E(8.4e4, 10, 4) + "\n";
        t.c.timax = 2500.0;
        std::map<std::pair<i64, i64>, i64> calls;
        t.go("frozen" + std::to_string(mopr1));
        if (mopr1 == 4) t.r().cpl.block_chemistry = RelaxingChemistry{&calls};
        t.finish();
        kx::Run& r = t.r();
        // one flow step, then transport-only steps of 250 s each until the
        // chemistry's time reaches TIMAX; the chemistry's clock starts with
        // the first transport-only step
        EXPECT_EQ(r.cpl.steady[1], 1);
        EXPECT_NEAR(r.chin.kk1(6), 2500.0, 1e-9) << mopr1;
        EXPECT_NEAR(r.drv.cyc.sumtim, r.chin.kk1(6), 0.0) << mopr1;
        EXPECT_EQ(r.cpl.couple_calls, 10) << mopr1;
        EXPECT_EQ(t.run->count("flow.out", "MOPR(1)= " + std::to_string(mopr1) + " Flow calcs are skipped"), 1);
        EXPECT_EQ(r.drv.cyc.kcyc, 11) << mopr1;
        EXPECT_EQ(!calls.empty(), mopr1 == 4);
        EXPECT_EQ(r.cpl.tortmp(7, 1), 1.0);
    }
}

}  // namespace
}  // namespace kx::test
