// Driver of the real-gas facility: option words, set-up on the first call,
// what each call stores, the ideal-gas mode and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/realgas.hpp"

using namespace kx::fluid;
using kx::i64;

namespace {

void set_state(kx::Run& r, double P, double T, double y1, double y2, double y3) {
    r.fl.gaseos1.p = P;
    r.fl.gaseos1.t = T;
    r.fl.gaseos2.y = {0.0, y1, y2, y3};
}

}  // namespace

// Peng-Robinson with H2O, CO2, CH4: every output word is the facility's
// kernel result at the same state (the kernels are checked against
// published data in their own tests).
TEST(RealgasDriver, StoresEveryOutputOfOneEvaluation) {
    kx::Run r;
    kx::RecordFile& vers = r.files.get("VERS");
    r.vers.attach(&vers);
    vers.open_new();
    r.drv.eosel.ie[15] = 1;
    r.drv.eosel.ie[16] = 0;
    const double P = 1e7, T = 350.0;
    set_state(r, P, T, 0.05, 0.9, 0.05);
    zevsreal(r);
    zevsreal(r);

    EXPECT_EQ(r.fl.cp01, "PR ");
    EXPECT_EQ(r.fl.ia01[1], RG_H2O);
    EXPECT_EQ(r.fl.ia01[2], RG_CO2);
    EXPECT_EQ(r.fl.ia01[3], RG_CH4);
    EXPECT_EQ(r.fl.ip01[1], 3);
    EXPECT_EQ(r.fl.ip01[2], 1);

    RealgasStorage g;
    const i64 ids[3] = {RG_H2O, RG_CO2, RG_CH4};
    rg_select(g, RgEos::pr, ids, 3);
    g.ra09.y = {0.0, 0.05, 0.9, 0.05};
    double zl, zg, rg, rl;
    i64 nr;
    zcomp(g, P, T, 'G', zl, zg, rg, rl, nr);
    fugac(g, P, T, zg);
    hs_dep(g, T, zg);
    hs_ide(g, 273.15, T, 611.73, P);
    RgVec3 x{}, mo{};
    solub(g, P, T, x, mo, 3);

    EXPECT_DOUBLE_EQ(r.fl.gaseos2.z, zg);
    EXPECT_LT(zg, 0.9);   // a compressed gas
    EXPECT_DOUBLE_EQ(r.fl.gaseos2.h_ideal, g.rp02[1]);
    EXPECT_DOUBLE_EQ(r.fl.rp02[2], g.rp02[2]);
    EXPECT_DOUBLE_EQ(r.fl.gaseos2.h_dep, g.rp02[3]);
    EXPECT_NEAR(r.fl.gaseos2.visc, 1e-7 * gasvis(g, P, T, zg), 1e-18);
    EXPECT_GT(r.fl.gaseos2.visc, 1e-5);   // Pa s: tens of micropascal seconds
    EXPECT_LT(r.fl.gaseos2.visc, 1e-4);
    for (i64 i = 1; i <= 3; ++i) {
        EXPECT_DOUBLE_EQ(r.fl.gaseos3[i], x[i]);
        EXPECT_DOUBLE_EQ(r.fl.ra09.phi[i], g.ra09.phi[i]);
    }

    // One version record for two calls.
    EXPECT_EQ(r.vers.count("ZEVSREAL"), 2);
    ASSERT_GE(vers.lines().size(), 1u);
    EXPECT_EQ(vers.lines()[0].rfind("      ZEVSREAL 0.2 C", 0), 0u);
    std::size_t n = 0;
    for (const auto& l : vers.lines()) n += l.find("ZEVSREAL") != std::string::npos;
    EXPECT_EQ(n, 1u);
}

// IE(15) chooses the equation, IE(16) = 2 the nitrogen mixture; pure N2 at
// 300 K and 10 MPa has 111.9 kg/m3 (virial equation, see the density test).
TEST(RealgasDriver, OptionWordsChooseEquationAndComponents) {
    struct Case {
        i64 ie15;
        const char* cp01;
    };
    for (Case c : {Case{1, "PR "}, Case{2, "RK "}, Case{3, "SRK"}}) {
        kx::Run r;
        r.drv.eosel.ie[15] = c.ie15;
        r.drv.eosel.ie[16] = 2;
        set_state(r, 1e7, 300.0, 0.0, 1.0, 0.0);
        zevsreal(r);
        EXPECT_EQ(r.fl.cp01, c.cp01);
        EXPECT_EQ(r.fl.ia01[2], RG_N2);
        const double rho = 1000.0 * 1e7 * rg_component(RG_N2).mw / (r.fl.gaseos2.z * RG_R * 300.0);
        EXPECT_NEAR(rho / 111.9, 1.0, 0.03) << c.cp01;
        // The options are read once: changing them later changes nothing.
        r.drv.eosel.ie[15] = 0;
        r.drv.eosel.ie[16] = 7;
        EXPECT_NO_THROW(zevsreal(r));
        EXPECT_EQ(r.fl.cp01, c.cp01);
    }
}

TEST(RealgasDriver, BadSecondComponentStops) {
    for (i64 bad : {-1, 3, 9}) {
        kx::Run r;
        r.drv.eosel.ie[15] = 1;
        r.drv.eosel.ie[16] = bad;
        set_state(r, 1e6, 350.0, 0.1, 0.8, 0.1);
        try {
            zevsreal(r);
            FAIL() << "IE(16) = " << bad << " accepted";
        } catch (const kx::RunStop& s) {
            EXPECT_NE(std::string(s.what()).find("INPUT ERROR.  SPECIFY IE(16) EQUAL TO 1 FOR CO2 (DEFAULT)"),
                      std::string::npos);
        }
    }
}

// Any other IE(15): ideal gases, a message on the first call only, Z = 1 and
// nothing else touched.
TEST(RealgasDriver, IdealGasMode) {
    kx::Run r;
    r.drv.eosel.ie[15] = 0;
    r.drv.eosel.ie[16] = 1;
    set_state(r, 1e7, 350.0, 0.1, 0.8, 0.1);
    r.fl.gaseos2.h_ideal = r.fl.gaseos2.h_dep = r.fl.gaseos2.visc = -7.0;
    r.fl.gaseos3 = {-7.0, -7.0, -7.0, -7.0};
    zevsreal(r);
    r.fl.gaseos2.z = 0.0;
    zevsreal(r);
    EXPECT_EQ(r.fl.gaseos2.z, 1.0);
    EXPECT_EQ(r.fl.gaseos2.h_ideal, -7.0);
    EXPECT_EQ(r.fl.gaseos2.h_dep, -7.0);
    EXPECT_EQ(r.fl.gaseos2.visc, -7.0);
    for (i64 i = 1; i <= 3; ++i) EXPECT_EQ(r.fl.gaseos3[i], -7.0);
    std::size_t n = 0;
    for (const auto& l : r.out().lines())
        n += l == "WWWWWWW  IDEAL GASES ARE ASSUMED.  COMPRESSIBILITY (Z) IS BEING SET TO 1.0  WWWWWWW";
    EXPECT_EQ(n, 1u);
}

// Below 12 C the gas properties are stored before the solubility step stops.
TEST(RealgasDriver, LowTemperatureStopsAfterGasProperties) {
    kx::Run r;
    r.drv.eosel.ie[15] = 1;
    r.drv.eosel.ie[16] = 0;
    set_state(r, 1e6, 280.0, 0.01, 0.9, 0.09);
    EXPECT_THROW(zevsreal(r), kx::RunStop);
    EXPECT_GT(r.fl.gaseos2.z, 0.9);
    EXPECT_LT(r.fl.gaseos2.z, 1.0);
    EXPECT_GT(r.fl.gaseos2.visc, 0.0);
    EXPECT_NE(r.fl.gaseos2.h_ideal, 0.0);
    EXPECT_GT(r.fl.gaseos2.h_dep, 0.0);
    EXPECT_GT(r.fl.ra09.phi[2], 0.0);
}
