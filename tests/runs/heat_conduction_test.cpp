// Transient heat conduction in a water-saturated rock column held at a fixed
// temperature at one end, against T = T0 + dT erfc(x / (2 sqrt(D t))) with
// D = lambda / ((1 - phi) rho_R c_R + phi rho_w c_w).
#include <cmath>

#include "run_support.hpp"

using namespace kxrun;

namespace {

constexpr int kN = 80;
constexpr double kDx = 0.025, kPhi = 0.1, kLam = 2.5, kRhoR = 2600.0, kCR = 1000.0;

std::string column_input(const std::vector<double>& print_times, double timax) {
    std::string s = "Heat conduction in a water-saturated column\n";
    s += "ROCKS\n" + lj("ROCK1", 5) + ri(0, 5) + rr(kRhoR) + rr(kPhi) + rr(1e-15) + rr(1e-15) + rr(1e-15) + rr(kLam) +
         rr(kCR) + "\n\n";
    s += "MULTI\n    3    4    3    6\n";
    Param p;
    p.mop[15] = '4';   // MOP(16): double the step after convergence within 4 iterations
    p.timax = timax;
    p.delten = 2e2;
    p.deltmx = 1e3;
    p.dep = {1.0e6, 0.0, 0.0, 20.0};
    s += p.text();
    s += times_block(print_times);
    s += "ELEME\n";
    for (int i = 0; i < kN; ++i)
        s += "A" + ri(i + 1, 4) + std::string(10, ' ') + "ROCK1" + rr(kDx) + std::string(20, ' ') + rr((i + 0.5) * kDx) +
             rr(0) + rr(0) + "\n";
    s += "B   1          ROCK1" + rr(0) + std::string(20, ' ') + rr(0) + rr(0) + rr(0) + "\n\n";
    s += "CONNE\n";
    s += "B   1A   1" + std::string(15, ' ') + ri(1, 5) + rr(0) + rr(kDx / 2) + rr(1) + rr(0) + "\n";
    for (int i = 1; i < kN; ++i)
        s += "A" + ri(i, 4) + "A" + ri(i + 1, 4) + std::string(15, ' ') + ri(1, 5) + rr(kDx / 2) + rr(kDx / 2) + rr(1) + rr(0) +
             "\n";
    s += "\nINCON\nB   1\n" + rr(1.0e6, 20) + rr(0, 20) + rr(0, 20) + rr(80.0, 20) + "\n\nSTART\nENDCY\n";
    return s;
}

}  // namespace

TEST(HeatConduction, WaterSaturatedColumnFollowsTheErfcProfile) {
    const auto dir = scratch();
    write_file(dir / "flow.inp", column_input({5e4, 2e5}, 2e5));
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    // Water between 20 and 80 C at 1 MPa: density 990 kg/m3 and heat capacity
    // 4183 J/(kg K) on average (steam tables), within 1 %.
    const double D = kLam / ((1 - kPhi) * kRhoR * kCR + kPhi * 990.0 * 4183.0);
    const auto tables = element_tables(dir / "flow.out");
    int checked = 0;
    for (double t : {5e4, 2e5}) {
        ASSERT_TRUE(tables.count(t)) << t;
        const auto& rows = tables.at(t);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(kN + 1));
        for (int i = 0; i < kN; ++i) {
            const double x = (i + 0.5) * kDx;
            const double ref = 20.0 + 60.0 * std::erfc(x / (2 * std::sqrt(D * t)));
            EXPECT_NEAR(rows[static_cast<std::size_t>(i)].t, ref, 0.3) << "t=" << t << " x=" << x;
            // water stays liquid; the pressure barely moves from 1 MPa
            EXPECT_EQ(rows[static_cast<std::size_t>(i)].sg, 0.0);
            EXPECT_NEAR(rows[static_cast<std::size_t>(i)].p, 1.0e6, 2e4);
            ++checked;
        }
        // the fixed-temperature end keeps 80 C
        EXPECT_NEAR(rows.back().t, 80.0, 1e-9);
    }
    // the final state in SAVE matches the profile too (more digits than the listing)
    const Saved sv = read_save(dir / "SAVE");
    ASSERT_EQ(sv.el.size(), static_cast<std::size_t>(kN + 1));
    EXPECT_DOUBLE_EQ(sv.time, 2e5);
    for (int i = 0; i < kN; ++i) {
        const double x = (i + 0.5) * kDx;
        EXPECT_NEAR(sv.el[static_cast<std::size_t>(i)].x[3], 20.0 + 60.0 * std::erfc(x / (2 * std::sqrt(D * 2e5))), 0.3);
    }
}
