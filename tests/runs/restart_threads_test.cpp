// A two-phase CO2 injection run restarted from its SAVE half way ends in the
// state of the uninterrupted run, and a run on 1 thread ends in the same state
// as one on 8 threads.
#include <cmath>

#include "run_support.hpp"

using namespace kxrun;

namespace {

// Constant steps of 100 s (MOP(16) = 0: no growth), so that both halves take
// the steps of the whole run.
std::string injection_input(double timax, bool start) {
    std::string s = "CO2 injection into brine near a well\n";
    s += "ROCKS\n" + lj("aquif", 5) + ri(2, 5) + rr(2600) + rr(0.12) + rr(1e-13) + rr(1e-13) + rr(1e-13) + rr(2.51) +
         rr(920) + "\n" + rr(4.5e-10) + rr(0) + rr(2.51) + "\n";
    s += ri(7, 5) + std::string(5, ' ') + rr(0.457) + rr(0.30) + rr(1.0) + rr(0.05) + "\n";
    s += ri(7, 5) + std::string(5, ' ') + rr(0.457) + rr(0.0) + rr(5.1e-5) + rr(1e7) + rr(0.999) + "\n\n";
    s += "MULTI\n    3    4    3    6\n";
    Param p;
    p.timax = timax;
    p.noite = 20;   // no step reduction, so that every step is 100 s
    p.delten = 100;
    p.re1 = 1e-9;
    p.dep = {12.0e6, 0.15, 0.0, 45.0};
    s += p.text();
    s += times_block({timax});
    s += "MESHM\nRZ2D \nRADII\n    1\n" + rr(0.3) + "\nLOGAR\n" + ri(40, 5) + std::string(5, ' ') + rr(30.0) + rr(0.1) +
         "\nLOGAR\n" + ri(15, 5) + std::string(5, ' ') + rr(1e4) + "\nLAYER\n    1\n" + rr(20) + "\n\n\n";
    // CO2 at the enthalpy of the gas near 45 C and 12 MPa
    s += "GENER\nA1  1inj 1" + std::string(25, ' ') + "COM3 " + rr(2.0) + rr(3.0e5) + "\n\n";
    if (start) s += "START\n";
    s += "ENDCY\n";
    return s;
}

void expect_same_state(const Saved& a, const Saved& b, double rel) {
    ASSERT_EQ(a.el.size(), b.el.size());
    EXPECT_EQ(a.time, b.time);
    for (std::size_t i = 0; i < a.el.size(); ++i) {
        ASSERT_EQ(a.el[i].name, b.el[i].name);
        // the porosity is written to 9 digits: one unit of the last one apart at most
        EXPECT_NEAR(a.el[i].por, b.el[i].por, rel == 0 ? 0.0 : 1.5e-9) << a.el[i].name;
        for (std::size_t k = 0; k < a.el[i].x.size(); ++k)
            EXPECT_NEAR(a.el[i].x[k], b.el[i].x[k], rel * std::max(1.0, std::fabs(a.el[i].x[k])))
                << a.el[i].name << " variable " << k + 1;
    }
}

}  // namespace

TEST(Restart, RunContinuedFromItsSaveEndsInTheUninterruptedState) {
    const auto whole = scratch("_whole"), first = scratch("_first"), second = scratch("_second");
    write_file(whole / "flow.inp", injection_input(2e4, true));
    write_file(first / "flow.inp", injection_input(1e4, true));
    ASSERT_EQ(run_binary(whole), 0) << read_file(whole / "screen.txt");
    ASSERT_EQ(run_binary(first), 0) << read_file(first / "screen.txt");
    const Saved half = read_save(first / "SAVE");
    EXPECT_EQ(half.time, 1e4);
    EXPECT_EQ(half.kcyc, 100);
    // the second half reads every element from the restart file, without START
    fs::copy_file(first / "SAVE", second / "INCON");
    write_file(second / "flow.inp", injection_input(2e4, false));
    ASSERT_EQ(run_binary(second), 0) << read_file(second / "screen.txt");
    const Saved a = read_save(whole / "SAVE"), b = read_save(second / "SAVE");
    EXPECT_EQ(b.kcyc, 200);
    // gas near the well, brine far out
    ASSERT_FALSE(a.el.empty());
    EXPECT_GT(a.el[5].x[2], 10.0);
    EXPECT_LT(a.el.back().x[2], 1.0);
    // SAVE keeps the primary variables to 14 digits but the porosity, which the
    // rock compressibility changes, to 9: the continued run starts from that
    // rounded state and stays within 1e-9 of the uninterrupted one.
    expect_same_state(a, b, 1e-9);
}

TEST(Threads, OneThreadAndEightThreadsGiveTheSameRun) {
    const auto one = scratch("_1"), eight = scratch("_8");
    write_file(one / "flow.inp", injection_input(1e4, true));
    write_file(eight / "flow.inp", injection_input(1e4, true));
    ASSERT_EQ(run_binary(one, 1), 0) << read_file(one / "screen.txt");
    ASSERT_EQ(run_binary(eight, 8), 0) << read_file(eight / "screen.txt");
    EXPECT_EQ(read_file(one / "SAVE"), read_file(eight / "SAVE"));
    expect_same_state(read_save(one / "SAVE"), read_save(eight / "SAVE"), 0.0);
    // the iteration record (steps, iterations, step sizes) is the same too
    EXPECT_EQ(read_file(one / "iterflow.out"), read_file(eight / "iterflow.out"));
}
