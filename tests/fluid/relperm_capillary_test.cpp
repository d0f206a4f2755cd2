// Relative permeability and capillary pressure: each type against its closed
// form, continuity at junctions and tails, monotonic in saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/capillary.hpp"
#include "fluid/relperm.hpp"

using namespace kx::fluid;
using kx::i64;

namespace {

struct Rel {
    i64 irp;
    Params7 rp, c;
    Derived12 rd{};
    Rel(i64 t, Params7 p, Params7 cc = {}) : irp(t), rp(p), c(cc) { relpsec(irp, rp, c, rd); }
    std::pair<double, double> at(double sg) const {
        double s = sg, krl = -1, krg = -1;
        EXPECT_TRUE(relp(s, krl, krg, irp, rp, c, rd, 0, nullptr, 0.0));
        return {krl, krg};
    }
};

struct Cap {
    i64 type;
    Params7 c;
    double rp1;
    Derived6 pd{};
    double jv = 0, jg = 0;
    Cap(i64 t, Params7 cc, double r1 = 0) : type(t), c(cc), rp1(r1) {
        pcapsec(type, c, rp1, pd);
        if (type == 10) pcap_junction(c, jv, jg);
    }
    double at(double sl, double T = 20.0) const { return pcap(sl, T, type, c, pd, rp1, jv, jg); }
};

// van Genuchten-Mualem liquid relative permeability and capillary pressure.
double vg_krl(double S, double m) {
    const double t = 1.0 - std::pow(1.0 - std::pow(S, 1.0 / m), m);
    return std::sqrt(S) * t * t;
}

}  // namespace

TEST(RelativePermeability, ClosedForms) {
    const double tol = 1e-14;
    // Linear: RP = (Slr 0.2, Sgr 0.05, Sls 0.9, Sgs 0.8).
    Rel lin(1, {0, 0.2, 0.05, 0.9, 0.8});
    EXPECT_NEAR(lin.at(0.5).first, 0.3 / 0.7, tol);
    EXPECT_NEAR(lin.at(0.5).second, 0.45 / 0.75, tol);
    EXPECT_EQ(lin.at(0.85).first, 0.0);
    EXPECT_EQ(lin.at(0.05).second, 0.0);
    EXPECT_EQ(lin.at(0.9).second, 1.0);
    // Types outside 1..11 and type 10 use the linear functions.
    for (i64 t : {12, -3, 10}) {
        Rel o(t, {0, 0.2, 0.05, 0.9, 0.8});
        EXPECT_EQ(o.at(0.5), lin.at(0.5)) << t;
    }
    // RP(3) <= RP(1): a step from 0 to 1 at RP(1).
    Rel step(1, {0, 0.3, 0.0, 0.2, 1.0});
    EXPECT_EQ(step.at(0.75).first, 0.0);
    EXPECT_EQ(step.at(0.69).first, 1.0);
    // Power law and the Corey pair: S = (SL - 0.3)/(1 - 0.3 - 0.05).
    Rel pw(2, {0, 3.0});
    EXPECT_NEAR(pw.at(0.4).first, 0.216, tol);
    EXPECT_EQ(pw.at(0.4).second, 1.0);
    Rel corey(3, {0, 0.3, 0.05});
    const double S = (0.6 - 0.3) / 0.65;
    EXPECT_NEAR(corey.at(0.4).first, std::pow(S, 4), tol);
    EXPECT_NEAR(corey.at(0.4).second, (1 - S * S) * (1 - S) * (1 - S), tol);
    const double S5 = (0.95 - 0.3) / 0.65;
    EXPECT_NEAR(corey.at(0.05).first, std::pow(S5, 4), tol);  // SG = RP(2): the formulas
    EXPECT_EQ(corey.at(0.7), std::make_pair(0.0, 1.0));       // SG = 1 - RP(1)
    EXPECT_EQ(corey.at(0.01), std::make_pair(1.0, 0.0));
    Rel corey4(4, {0, 0.3, 0.05});
    EXPECT_NEAR(corey4.at(0.4).second, 1.0 - std::pow(S, 4), tol);
    EXPECT_EQ(Rel(5, {}).at(0.3), std::make_pair(1.0, 1.0));
    Rel cubic(6, {0, 0.2});
    EXPECT_NEAR(cubic.at(0.4).first, std::pow(0.4 / 0.8, 3), tol);
    EXPECT_NEAR(cubic.at(0.4).second, std::pow(0.5, 3), tol);
    EXPECT_DOUBLE_EQ(Rel(9, {}).at(0.3).first, 0.7);
    EXPECT_DOUBLE_EQ(Rel(9, {}).at(0.3).second, 1.0 - 0.7);
}

TEST(RelativePermeability, VanGenuchtenFamilies) {
    const double m = 0.457, slr = 0.15, sls = 1.0;
    Rel vg(7, {0, m, slr, sls, 0.0, 0.0});
    for (double sg : {0.1, 0.4, 0.8}) {
        const double S = (1 - sg - slr) / (sls - slr);
        EXPECT_NEAR(vg.at(sg).first, vg_krl(S, m), 1e-14) << sg;
        EXPECT_NEAR(vg.at(sg).second, 1.0 - vg_krl(S, m), 1e-14) << sg;
    }
    EXPECT_EQ(vg.at(0.9).first, 0.0);  // below residual
    // Corey gas with Sgr = 0.05; Brooks-Corey gas.
    Rel vgc(7, {0, m, slr, sls, 0.05, 0.0});
    const double sh = (0.6 - slr) / (1 - slr - 0.05);
    EXPECT_NEAR(vgc.at(0.4).second, (1 - sh) * (1 - sh) * (1 - sh * sh), 1e-14);
    EXPECT_EQ(vgc.at(0.04).second, 0.0);
    Rel vgb(7, {0, m, slr, sls, 0.0, 1.0});
    const double S = (0.6 - slr) / (1 - slr);
    EXPECT_NEAR(vgb.at(0.4).second, (1 - S) * (1 - S) * (1 - std::pow(S, (2 + m / (1 - m)) / (m / (1 - m)))), 1e-14);
    EXPECT_EQ(vgb.at(0.9).second, 1.0);
    // SL at RP(3): krl 1, krg 0 even with a gas function selected.
    Rel vgs(7, {0, m, slr, 0.95, 0.05, 0.0});
    EXPECT_EQ(vgs.at(0.05), std::make_pair(1.0, 0.0));
    // Exponent modifier c(6) = 1 reduces the liquid function to S.
    Rel vg1(7, {0, m, slr, sls, 0.0, 0.0}, {0, 0, 0, 0, 0, 0, 1.0});
    EXPECT_NEAR(vg1.at(0.4).first, (0.6 - slr) / (1 - slr), 1e-14);
    // Both gas functions at once: stop.
    kx::Run r;
    r.drv.rpcap.irp[1] = 7;
    for (int k = 1; k <= 5; ++k) r.drv.rpcap.rp[k][1] = std::array<double, 6>{0, m, slr, sls, 0.05, 1.0}[k];
    relpsec(r, 1);
    double sg = 0.4, krl, krg;
    EXPECT_THROW(relp(r, sg, krl, krg, 1, 0, 0, 0.0), kx::RunStop);
}

TEST(RelativePermeability, TabulatedGasPolynomialAndExtendedVanGenuchten) {
    Rel p8(8, {0, 0.1, 0.9, 1.2, -1.5, 0.4});
    EXPECT_EQ(p8.at(0.95).second, 1.0);            // S = 0: 1.2 limited to 1
    EXPECT_NEAR(p8.at(0.1).second, 0.1, 1e-14);    // S = 1
    EXPECT_EQ(Rel(8, {0, 0.1, 0.9, -0.2, 0, 0}).at(0.5).second, 0.0);
    // Type 11, RP(5) = 0.05: curve and tail meet at S = 0.95; the tail reaches 1 at S = 1.
    const Params7 c{0, 1.8, 0, 0, 0, 0, 0.5, 0};
    Rel e(11, {0, 0.1, 0.0, 0.0, 0.0, 0.05}, c);
    const double sg_at = [](double S) { return 1.0 - (0.1 + S * 0.9); }(0.95);
    const double left = e.at(sg_at + 1e-12).first, right = e.at(sg_at - 1e-12).first;
    EXPECT_NEAR(left, right, 1e-9);
    EXPECT_NEAR(e.at(0.0).first, 1.0, 1e-14);
    // Negative residuals apply to one curve only.
    Rel neg(11, {0, -0.1, 0.05, 0.0, 0.0, 0.0}, c);
    EXPECT_DOUBLE_EQ(neg.rd[2], 0.1);
    EXPECT_DOUBLE_EQ(neg.rd[3], 0.05);
    EXPECT_DOUBLE_EQ(neg.rd[10], 0.0);
    EXPECT_DOUBLE_EQ(neg.rd[11], 0.05);
    // RP(3) 1e-12 uses the gas curve, 1e-9 the complement.
    Rel g1(11, {0, 0.1, 0.05, 1e-12, 0, 0}, c), g2(11, {0, 0.1, 0.05, 1e-9, 0, 0}, c);
    EXPECT_NE(g1.at(0.4).second, 1.0 - g1.at(0.4).first);
    EXPECT_DOUBLE_EQ(g2.at(0.4).second, 1.0 - g2.at(0.4).first);
}

TEST(RelativePermeability, MonotonicAndBoundedForEveryType) {
    const Params7 c11{0, 1.8, 0, 0, 0, 0, 0.3, 0};
    const std::vector<Rel> all = {Rel(1, {0, 0.2, 0.05, 0.9, 0.8}), Rel(2, {0, 3.0}), Rel(3, {0, 0.3, 0.05}),
                                  Rel(4, {0, 0.3, 0.05}),           Rel(5, {}),       Rel(6, {0, 0.2}),
                                  Rel(7, {0, 0.457, 0.15, 1.0}),    Rel(7, {0, 0.457, 0.15, 1.0, 0.05}),
                                  Rel(7, {0, 0.457, 0.15, 1.0, 0, 1}), Rel(8, {0, 0.1, 0.9, 1.0, -1.0, 0.0}),
                                  Rel(9, {}), Rel(10, {0, 0.2, 0.05, 0.9, 0.8}),
                                  Rel(11, {0, 0.1, 0.05, 0, 0, 0.05}, c11)};
    for (std::size_t k = 0; k < all.size(); ++k) {
        double pl = -1, pg = 2;
        for (int i = 1000; i >= 0; --i) {  // SL rising, SG falling
            const auto [krl, krg] = all[k].at(i / 1000.0);
            EXPECT_GE(krl, pl - 1e-15) << k << " " << i;
            EXPECT_LE(krg, pg + 1e-15) << k << " " << i;
            EXPECT_GE(krl, 0.0);
            EXPECT_LE(krl, 1.0 + 1e-12);
            EXPECT_GE(krg, 0.0);
            EXPECT_LE(krg, 1.0 + 1e-12);
            pl = krl;
            pg = krg;
        }
    }
}

TEST(RelativePermeability, PerturbationCaseOfTheLinearType) {
    // Perturbed and unperturbed liquid saturations on opposite sides of RP(1):
    // the increment is negated and the saturation moved to the other side.
    Rel lin(1, {0, 0.2, 0.0, 1.0, 1.0});
    double p3 = 0.02, sg = 0.81, krl, krg;  // SG0 = 0.79 (SL0 0.21), perturbed SL 0.19
    relp(sg, krl, krg, 1, lin.rp, lin.c, lin.rd, 3, &p3, 0.79);
    EXPECT_DOUBLE_EQ(p3, -0.02);
    EXPECT_DOUBLE_EQ(sg, 0.77);
    EXPECT_NEAR(krl, 0.03 / 0.8, 1e-14);
}

TEST(CapillaryPressure, ClosedFormsOfTheTypes) {
    EXPECT_EQ(Cap(1, {0, 0, 0, 1.0}).at(0.3), 0.0);  // default material
    Cap lin(1, {0, 1e4, 0.2, 0.8});
    EXPECT_EQ(lin.at(0.2), -1e4);
    EXPECT_NEAR(lin.at(0.5), -5000.0, 1e-9);
    EXPECT_EQ(lin.at(0.9), 0.0);
    EXPECT_EQ(Cap(42, {0, 1e4, 0.2, 0.8}).at(0.5), lin.at(0.5));  // unknown type: linear
    // TRUST: ramp to zero above 0.999.
    Cap tr(3, {0, 1e4, 0.1, 2.0, 100.0, 0.0});
    const double unr = -100.0 - 1e4 * std::pow((1 - 0.9995) / (0.9995 - 0.1), 0.5);
    EXPECT_NEAR(tr.at(0.9995), 0.5 * unr, 1e-9);
    EXPECT_EQ(tr.at(1.0), 0.0);
    // Milly at the breakpoint: the curve's limit.
    Cap mi(4, {0, 0.1});
    EXPECT_EQ(mi.at(0.471), -97.783);
    EXPECT_LT(std::fabs(mi.at(0.471 - 1e-12) + 97.783), std::fabs(mi.at(0.471 - 1e-6) + 97.783));
    EXPECT_NEAR(mi.at(0.3), -9778.3 * std::pow(10.0, 2.26 * std::pow(0.371 / 0.2 - 1, 0.25) - 2), 1e-9);
    // Pickens by hand: SL = 0.5, residual 0.1, saturated 0.99, x = 2.
    Cap pk(2, {0, 1e4, 0.1, 0.99, 2.0});
    {
        const double y = 0.5 / 0.99, A = (1 + y) * 0.89 / 1.09, B = 1 - y;
        EXPECT_NEAR(pk.at(0.5), -1e4 * std::pow(std::log(A * (1 + std::sqrt(1 - B * B / (A * A))) / B), 0.5), 1e-9);
    }
    // Leverett: no surface tension at and above 374.15 C; types 5 and 6 agree.
    Cap lv5(5, {0, 1e5, 0.1}), lv6(6, {0, 1e5, 0.1});
    EXPECT_EQ(lv5.at(0.5, 374.15), 0.0);
    EXPECT_EQ(lv5.at(0.5, 50.0), lv6.at(0.5, 50.0));
    const double x = 1 - 0.4 / 0.9;
    EXPECT_NEAR(lv5.at(0.5, 25.0), -1e5 * sigma(25.0) * (1.417 * x - 2.12 * x * x + 1.263 * x * x * x), 1e-9);
    // van Genuchten: Pc = -(1/alpha)(S^(-1/m) - 1)^(1-m).
    const double m = 0.457, a = 1.0 / 1.96e4;
    Cap vg(7, {0, m, 0.15, a, 0.0, 1.0});
    const double S = (0.6 - 0.15) / 0.85;
    EXPECT_NEAR(vg.at(0.6), -(1 / a) * std::pow(std::pow(S, -1 / m) - 1, 1 - m), 1e-6);
    EXPECT_NEAR(vg.at(0.1), vg.at(0.15 * 1.001), 1e-9);  // below residual: the clamp
    EXPECT_TRUE(std::isfinite(vg.at(0.1)));
    Cap vgm(7, {0, m, 0.15, a, 5e5, 1.0});
    EXPECT_GE(vgm.at(0.1500001), -5e5);
    EXPECT_EQ(vg.at(1.0), 0.0);
    EXPECT_EQ(Cap(7, {0, m, 0.15, a, 0.0, 0.95}).at(0.95), 0.0);
    EXPECT_NEAR(vg.at(0.9995), 0.5 * -(1 / a) * std::pow(std::pow((0.9995 - 0.15) / 0.85, -1 / m) - 1, 1 - m), 1e-6);
    EXPECT_EQ(Cap(8, {0, 1e4}).at(0.3), 0.0);
    // Type 9 gives the power function of the three-phase variant instead of nothing.
    EXPECT_NEAR(Cap(9, {0, 2e4, 2.0}).at(0.7), -2e4 * 0.09, 1e-9);
    // Surface tension of water (IAPWS 1994): 71.97 mN/m at 25 C, 58.91 at 100 C.
    EXPECT_NEAR(sigma(25.0), 0.07197, 2e-4);
    EXPECT_NEAR(sigma(100.0), 0.05891, 2e-4);
}

TEST(CapillaryPressure, JunctionsAndExtensionsAreContinuous) {
    // Type 10: curve and linear extension meet at SJ = c(2) + c(4), with matching slope.
    for (double c6 : {0.0, 0.5}) {
        Cap t10(10, {0, 0.457, 0.15, 1.0 / 1.96e4, 0.05, 1.0, c6});
        const double sj = 0.2;
        EXPECT_NEAR(t10.at(sj + 1e-9), t10.at(sj - 1e-9), 1e-3 * std::fabs(t10.at(sj))) << c6;
        const double h = 1e-6;
        const double slope_curve = (t10.at(sj + 2 * h) - t10.at(sj + h)) / h;
        const double slope_ext = (t10.at(sj - h) - t10.at(sj - 2 * h)) / h;
        EXPECT_NEAR(slope_curve, slope_ext, 1e-3 * std::fabs(slope_ext)) << c6;
        // At SL = 0 the lower bound, the extension's value there.
        EXPECT_NEAR(t10.at(0.0), -std::fabs(sj * t10.jg - t10.jv), 1e-9);
        EXPECT_EQ(t10.at(1.0), 0.0);
    }
    // Type 11: n = 1.8, P0 = 1e4, Sr from RP(1) = 0.1.
    const double sr = 0.1;
    Cap none(11, {0, 1.8, 1e4, 2e6, 0, 0, 0, 0}, sr);
    EXPECT_EQ(none.at(0.05), -2e6);  // no extension: the limit
    EXPECT_EQ(none.at(sr), -2e6);
    Cap lin(11, {0, 1.8, 1e4, 0.05, 0, 0, 0, 0}, sr);
    const double sj = sr + 0.05;
    EXPECT_NEAR(lin.at(sj + 1e-10), lin.at(sj), 1e-4 * std::fabs(lin.at(sj)));
    const double h = 1e-6;
    EXPECT_NEAR((lin.at(sj + 2 * h) - lin.at(sj + h)) / h, (lin.at(sj - h) - lin.at(sj - 2 * h)) / h,
                1e-3 * std::fabs((lin.at(sj - h) - lin.at(sj - 2 * h)) / h));
    Cap ex(11, {0, 1.8, 1e4, -0.05, 0, 0, 0, 0}, sr);
    EXPECT_NEAR(ex.at(sj + 1e-10), ex.at(sj), 1e-4 * std::fabs(ex.at(sj)));
    // The exponential extension: log10 of the magnitude is linear below SJ.
    const double l1 = std::log10(-ex.at(0.12)), l2 = std::log10(-ex.at(0.10)), l3 = std::log10(-ex.at(0.08));
    EXPECT_NEAR(l1 - l2, l2 - l3, 1e-9);
    // Temperature scaling: c(5) = -20 at 20 C changes nothing; c(5) = -1 never scales.
    Cap ts(11, {0, 1.8, 1e4, 0.05, 0, -20.0, 0, 0}, sr), t0(11, {0, 1.8, 1e4, 0.05, 0, 0, 0, 0}, sr);
    EXPECT_NEAR(ts.at(0.5, 20.0), t0.at(0.5, 20.0), 1e-9);
    EXPECT_NEAR(ts.at(0.5, 80.0), t0.at(0.5, 80.0) * (sigma(80.0) / sigma(20.0) - 0.0017 * 60.0), 1e-9);
    Cap t1(11, {0, 1.8, 1e4, 0.05, 0, -1.0, 0, 0}, sr);
    EXPECT_EQ(t1.at(0.5, 80.0), t0.at(0.5, 80.0));
}

TEST(CapillaryPressure, MonotonicInSaturation) {
    const std::vector<Cap> all = {Cap(1, {0, 1e4, 0.2, 0.8}),
                                  Cap(3, {0, 1e4, 0.1, 2.0, 100.0, 0.0}),
                                  Cap(4, {0, 0.1}),
                                  Cap(5, {0, 1e5, 0.1}),
                                  Cap(7, {0, 0.457, 0.15, 1.0 / 1.96e4, 0.0, 1.0}),
                                  Cap(7, {0, 0.457, 0.15, 1.0 / 1.96e4, 5e5, 1.0}),
                                  Cap(9, {0, 2e4, 2.0}),
                                  Cap(10, {0, 0.457, 0.15, 1.0 / 1.96e4, 0.05, 1.0, 0.0}),
                                  Cap(11, {0, 1.8, 1e4, 0.05, 0, 0, 0, 0}, 0.1),
                                  Cap(11, {0, 1.8, 1e4, -0.05, 0, 0, 0, 0}, 0.1),
                                  Cap(11, {0, 1.8, 1e4, 2e6, 0, 0, 0, 0}, 0.1)};
    for (std::size_t k = 0; k < all.size(); ++k) {
        double prev = -1e300;
        for (int i = 0; i <= 1000; ++i) {
            const double pc = all[k].at(i / 1000.0);
            EXPECT_TRUE(std::isfinite(pc)) << k << " " << i;
            EXPECT_LE(pc, 1e-12) << k << " " << i;
            EXPECT_GE(pc, prev - 1e-9 * std::fabs(prev)) << k << " " << i;
            prev = pc;
        }
    }
}

TEST(CapillaryPressure, RunFormComputesJunctionsOnFirstCall) {
    kx::Run r;
    r.drv.solid.nm = 2;
    auto& m = r.drv.rpcap;
    m.pcap_type[1] = 1;
    m.pcap_type[2] = 10;
    const double c[8] = {0, 0.457, 0.15, 1.0 / 1.96e4, 0.05, 1.0, 0.0, 0};
    for (int k = 1; k <= 7; ++k) m.pcap_params[k][2] = c[k];
    m.pcap_params[3][1] = 1.0;
    pcapsec(r, 1);
    pcapsec(r, 2);
    double pc = 0;
    pcap(r, 0.1, 20.0, pc, 2);
    EXPECT_GT(r.fl.pcapslop.junction_pc[2], 0.0);
    EXPECT_LT(r.fl.pcapslop.junction_slope[2], 0.0);
    EXPECT_EQ(r.fl.pcapslop.junction_pc[1], 0.0);
    EXPECT_EQ(r.vers.count("SIGMA"), 0);
    m.pcap_type[1] = 5;
    m.pcap_params[1][1] = 1e5;
    pcapsec(r, 1);
    pcap(r, 0.5, 20.0, pc, 1);
    EXPECT_EQ(r.vers.count("SIGMA"), 1);
}
