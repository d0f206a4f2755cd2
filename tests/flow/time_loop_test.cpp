// Whole flow runs of a small rock column: end time, print times, step limits,
// step reduction and the stop after 25 reductions, mass balance with a source.
#include <gtest/gtest.h>

#include <cmath>
#include <omp.h>

#include "column_input.hpp"
#include "flow/cycit_parts.hpp"

using kx::test::Column;
using kx::test::ColumnRun;

TEST(TimeLoop, EndsExactlyAtTheEndTimeAndLandsOnPrintTimes) {
    Column c;
    c.timax = 1.0e5;
    c.delten = 3.0e3;    // doubling from 3000 never lands on the end time by itself
    c.deltmx = 3.3e4;
    c.times = {1.0e4, 3.7e4};
    ColumnRun run(c, "timax");
    run.go();
    ASSERT_EQ(run.status, 0) << run.stop_text;
    EXPECT_EQ(run.r().drv.cyc.sumtim, 1.0e5);
    // the step lines report the time at the end of each step
    EXPECT_EQ(run.count("flow.out", " ST =  1.00000E+04 "), 1);
    EXPECT_EQ(run.count("flow.out", " ST =  3.70000E+04 "), 1);
    EXPECT_EQ(run.count("flow.out", " ST =  1.00000E+05 "), 1);
    // printed output at both print times and at the end
    EXPECT_EQ(run.count("flow.out", "OUTPUT DATA AFTER ("), 4);   // the first step prints too
    const auto save = run.lines("SAVE");
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(save[0].substr(save[0].size() - 12), "1.000000E+05");
}

TEST(TimeLoop, StepLimitEndsTheRun) {
    Column c;
    c.mcyc = 3;
    ColumnRun run(c, "mcyc");
    run.go();
    ASSERT_EQ(run.status, 0) << run.stop_text;
    EXPECT_EQ(run.r().drv.cyc.kcyc, 3);
    EXPECT_LT(run.r().drv.cyc.sumtim, c.timax);
}

TEST(TimeLoop, FailingStepsAreReducedThenTheRunStopsWithItsRestartFile) {
    Column c;
    c.noite = 1;      // every step needs two Newton passes: each attempt fails
    c.re1 = 1.0e-14;
    c.delten = 1.0e3;
    c.dt_min = 2.0;   // the reductions stop at 2 s
    ColumnRun run(c, "reduce");
    run.go();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.stop_text, "Stopping in main due to flow nonconvergence");
    const auto out = run.lines("flow.out");
    std::vector<double> deltas;
    for (const auto& l : out)
        if (l.rfind("+++++++++ REDUCE TIME STEP AT ", 0) == 0) deltas.push_back(std::stod(l.substr(l.find("NEW DELT =") + 10)));
    ASSERT_EQ(deltas.size(), 26u);
    EXPECT_DOUBLE_EQ(deltas[0], 250.0);   // 1000 / REDLT
    EXPECT_DOUBLE_EQ(deltas[1], 62.5);
    EXPECT_DOUBLE_EQ(deltas.back(), 2.0);  // never below the smallest step
    bool found = false;
    for (const auto& l : out) found = found || l == " NO CONVERGENCE AFTER 25 REDUCTIONS OF TIME STEP SIZE";
    EXPECT_TRUE(found);
    EXPECT_FALSE(run.lines("SAVE").empty());
}

TEST(TimeLoop, MassOfInjectedWaterIsConservedStepByStep) {
    Column c;
    c.boundary = false;   // a closed column
    c.por = 0.2;
    c.compr = 1.0e-9;     // a compressible rock, so that the porosity changes each step
    c.re1 = 1.0e-12;
    c.timax = 2.0e4;
    c.delten = 1.0e3;
    c.deltmx = 5.0e3;
    c.t0 = 30.0;
    // water injected into the first element at 1e-4 kg/s with enthalpy 1e5 J/kg
    c.gener = "A   1INJ 1" + std::string(25, ' ') + "COM1 " + kx::fmt::E(1.0e-4, 10, 4) + kx::fmt::E(1.0e5, 10, 4) + "\n";
    Column c0 = c;
    c0.mcyc = 0;   // stops after the set-up: the initial inventory
    ColumnRun start(c0, "mass0");
    start.go();
    ASSERT_EQ(start.status, 0) << start.stop_text;
    const auto m0 = kx::flow::balance_totals(start.r());
    ColumnRun run(c, "mass1");
    run.go();
    ASSERT_EQ(run.status, 0) << run.stop_text;
    const auto m1 = kx::flow::balance_totals(run.r());
    const double injected = 1.0e-4 * 2.0e4;
    EXPECT_NEAR(m1.tab[5][1] - m0.tab[5][1], injected, 1e-10 * m0.tab[5][1]);
    EXPECT_GT(run.r().drv.p1(1), c.p0);   // the closed column is pressurised
}

TEST(TimeLoop, CO2ReachingBrineElementsConvergesWithSaturationDependentMobility) {
    // CO2 injected at the far end of a brine column open at its other end: the gas reaches
    // element after element of single-phase brine, each appearing with a vanishing
    // saturation; with Corey mobilities every step converges without a reduction.
    Column c;
    c.n = 10;
    c.dx = 1.0;
    c.por = 0.2;
    c.neq = 3;           // isothermal
    c.p0 = 1.0e7;
    c.x2 = 0.05;
    c.t0 = c.tb = 40.0;
    c.timax = 1.0e7;
    c.delten = 1.0e3;
    c.deltmx = 1.0e5;
    c.gener = "A  10INJ 1" + std::string(25, ' ') + "COM3 " + kx::fmt::E(1.0e-3, 10, 4) + kx::fmt::E(0.0, 10, 4) + "\n";
    c.extra = "RPCAP\n    3           0.3      0.05\n    1           0.0       0.0       1.0\n";
    ColumnRun run(c, "co2front");
    run.go();
    ASSERT_EQ(run.status, 0) << run.stop_text;
    EXPECT_EQ(run.r().drv.cyc.sumtim, c.timax);
    EXPECT_EQ(run.count("flow.out", "REDUCE TIME STEP"), 0);
    int two_phase = 0;
    for (kx::i64 n = 1; n <= c.n; ++n) two_phase += run.r().drv.p1(4 * (n - 1) + 3) > 5.0 ? 1 : 0;
    EXPECT_GE(two_phase, 3);   // the gas has spread over several elements that started as brine
}

// Steps that would pass the end time are cut to land on it, and the run ends there.
namespace {

std::vector<double> step_sizes(ColumnRun& run) {
    std::vector<double> dt;
    for (const auto& l : run.lines("flow.out"))
        if (l.find(" ST = ") != std::string::npos && l.find(" DT = ") != std::string::npos)
            dt.push_back(std::stod(l.substr(l.find(" DT = ") + 6, 12)));
    return dt;
}

}  // namespace

TEST(TimeLoopEndTime, FirstStepLongerThanTheEndTimeIsCut) {
    Column c;
    c.timax = 1.0;
    c.delten = 10.0;
    c.mcyc = 50;   // a run that passed the end time would stop here
    ColumnRun run(c, "first_cut");
    run.go();
    ASSERT_EQ(run.status, 0) << run.stop_text;
    EXPECT_EQ(run.r().drv.cyc.sumtim, 1.0);
    EXPECT_EQ(run.r().drv.cyc.kcyc, 1);
    EXPECT_EQ(step_sizes(run), std::vector<double>{1.0});
    EXPECT_EQ(run.count("flow.out", "OUTPUT DATA AFTER ("), 1);

    // A start time already past the end time ends the run before its first step.
    c.tstart = 2.0;
    ColumnRun late(c, "start_past");
    late.go();
    ASSERT_EQ(late.status, 0) << late.stop_text;
    EXPECT_EQ(late.r().drv.cyc.kcyc, 0);
    EXPECT_EQ(late.r().drv.cyc.sumtim, 2.0);
}

TEST(TimeLoopEndTime, RestartCloseToTheEndTimeTakesOneShortStep) {
    Column c;
    c.boundary = false;
    c.timax = 9998.0;   // four digits: the input field is E10.4
    c.delten = 1.0e3;
    c.mcyc = 50;
    ColumnRun first(c, "restart_a");
    first.go();
    ASSERT_EQ(first.status, 0) << first.stop_text;
    ASSERT_EQ(first.r().drv.cyc.sumtim, 9998.0);
    const kx::i64 steps = first.r().drv.cyc.kcyc;
    // The continued run starts 2 s before its end time with a proposed step of 1000 s.
    Column c2 = c;
    c2.timax = 1.0e4;
    ColumnRun second(c2, "restart_b");
    std::filesystem::copy_file(first.dir / "SAVE", second.dir / "INCON");
    second.go();
    ASSERT_EQ(second.status, 0) << second.stop_text;
    EXPECT_EQ(second.r().drv.cyc.sumtim, 1.0e4);
    EXPECT_EQ(second.r().drv.cyc.kcyc, steps + 1);
    EXPECT_EQ(step_sizes(second), std::vector<double>{2.0});
}

TEST(TimeLoopEndTime, EndTimeBetweenTwoPrintTimes) {
    Column c;
    c.timax = 2.5e4;
    c.delten = 1.0e4;   // lands on the first print time, then doubles towards 3e4
    c.deltmx = 0.0;
    c.times = {1.0e4, 5.0e4};
    c.mcyc = 50;
    ColumnRun run(c, "between_prints");
    run.go();
    ASSERT_EQ(run.status, 0) << run.stop_text;
    EXPECT_EQ(run.r().drv.cyc.sumtim, 2.5e4);
    EXPECT_EQ(step_sizes(run), (std::vector<double>{1.0e4, 1.5e4}));
    // printed at the first print time and at the end time, never at 5e4
    EXPECT_EQ(run.count("flow.out", "OUTPUT DATA AFTER ("), 2);
    EXPECT_EQ(run.count("flow.out", " ST =  5.00000E+04 "), 0);
}

// Two quiet steps converge on the first iteration, then a source switched on
// by its table makes the next step fail: the run stops after the step that
// follows and reports the stop as a failure, after its usual end.
TEST(TimeLoop, ConvergenceFailureAfterQuietStepsEndsTheRunAsAFailure) {
    using kx::fmt::E;
    Column c;
    c.boundary = false;
    c.por = 0.2;
    c.compr = 1.0e-9;
    c.noite = 1;          // a step that needs a second Newton pass fails
    c.delten = 1.0e3;
    c.deltmx = 1.0e3;
    c.timax = 1.0e5;
    c.t0 = 30.0;
    auto e14 = [](double v) { return E(v, 14, 7); };
    c.gener = "A   1INJ 1" + std::string(12, ' ') + "       4" + std::string(5, ' ') + "COM1 " + E(0.0, 10, 4) +
              E(1.0e5, 10, 4) + "\n" + e14(0.0) + e14(4.5e3) + e14(4.6e3) + e14(1.0e9) + "\n" + e14(0.0) + e14(0.0) +
              e14(1.0e-2) + e14(1.0e-2) + "\n";
    ColumnRun run(c, "convfail");
    run.go();
    EXPECT_EQ(run.stop_text, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.count("flow.out", " +++++++++ CONVERGENCE FAILURE ON TIME STEP #      5 WITH DT ="), 1);
    EXPECT_EQ(run.count("flow.out", "           STOP EXECUTION AFTER NEXT TIME STEP"), 1);
    EXPECT_EQ(run.count("flow.out", "    END OF KALVENTRIX "), 1);   // the usual end of the run
    EXPECT_LT(run.r().drv.cyc.sumtim, c.timax);
    EXPECT_FALSE(run.lines("SAVE").empty());
}
