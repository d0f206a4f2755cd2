// Single-phase radial flow from a well injecting water at a constant rate into
// an infinite confined aquifer, against the line-source (Theis) solution
// dp = q mu / (4 pi k H rho) E1(phi mu c_t r^2 / (4 k t)).
#include <cmath>

#include "run_support.hpp"

using namespace kxrun;

namespace {

constexpr double kK = 1e-13, kPhi = 0.2, kH = 10.0, kQ = 0.5, kCr = 1e-8, kP0 = 1.0e7;

std::string theis_input(double timax) {
    std::string s = "Constant-rate water injection into a confined aquifer\n";
    s += "ROCKS\n" + lj("AQUIF", 5) + ri(1, 5) + rr(2600) + rr(kPhi) + rr(kK) + rr(kK) + rr(kK) + rr(2.5) + rr(1000) +
         "\n" + rr(kCr) + "\n\n";
    s += "MULTI\n    3    3    3    6\n";
    Param p;
    p.mop[15] = '4';
    p.timax = timax;
    p.delten = 1.0;
    p.deltmx = 5e3;
    p.re1 = 1e-8;
    p.dep = {kP0, 0.0, 0.0, 20.0};
    s += p.text();
    s += times_block({1e5, timax});
    s += "MESHM\nRZ2D \nRADII\n    1\n" + rr(0.1) + "\nLOGAR\n" + ri(100, 5) + std::string(5, ' ') + rr(1e3) + rr(0.02) +
         "\nLOGAR\n" + ri(40, 5) + std::string(5, ' ') + rr(1e5) + "\nLAYER\n    1\n" + rr(kH) + "\n\n\n";
    s += "GENER\nA1  1inj 1" + std::string(20, ' ') + std::string(5, ' ') + "COM1 " + rr(kQ) + rr(1e5) + "\n\n";
    s += "START\nENDCY\n";
    return s;
}

}  // namespace

TEST(LineSource, PressureRiseFollowsTheExponentialIntegral) {
    const auto dir = scratch();
    const double tend = 1e6;
    write_file(dir / "flow.inp", theis_input(tend));
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const auto mesh = read_mesh(dir / "MESH");
    ASSERT_EQ(mesh.size(), 140u);
    // Water at 20 C and 10 MPa (steam tables): density 1002.7 kg/m3, viscosity
    // 1.001e-3 Pa s, compressibility 4.55e-10 1/Pa. The brine density correlation
    // of the property module gives 3.5e-10 at these conditions, so the rock
    // compressibility is chosen to dominate the storage (the difference moves the
    // pressure by less than 0.2 %).
    const double rho = 1002.7, mu = 1.001e-3, ct = kCr + 4.0e-10;
    auto ref = [&](double r, double t) {
        return kQ * mu / (4 * M_PI * kK * kH * rho) * expint_e1(kPhi * mu * ct * r * r / (4 * kK * t));
    };
    const Saved sv = read_save(dir / "SAVE", 4);
    ASSERT_EQ(sv.el.size(), mesh.size());
    const auto tables = element_tables(dir / "flow.out");
    ASSERT_TRUE(tables.count(1e5));
    const auto& early = tables.at(1e5);
    ASSERT_EQ(early.size(), mesh.size());
    int checked = 0;
    for (std::size_t i = 0; i < mesh.size(); ++i) {
        const double r = mesh[i].x;
        if (r < 1.0 || r > 300.0) continue;
        const double dp_end = sv.el[i].x[0] - kP0, dp_early = early[i].p - kP0;
        EXPECT_NEAR(dp_end, ref(r, tend), 0.02 * ref(r, tend)) << "r=" << r;
        if (ref(r, 1e5) > 2e4) {
            EXPECT_NEAR(dp_early, ref(r, 1e5), 0.02 * ref(r, 1e5) + 1e3) << "r=" << r;
        }
        ++checked;
    }
    EXPECT_GT(checked, 40);
    // far field untouched
    EXPECT_NEAR(sv.el.back().x[0], kP0, 1.0);
}
