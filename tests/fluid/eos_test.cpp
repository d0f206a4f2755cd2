// The property module on small meshes: start-up conversions, the secondary
// parameters of single- and two-phase states against reference properties,
// and the switching of primary variables when phases appear and disappear.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "common/messages.hpp"
#include "fluid/eos.hpp"

namespace {

namespace fs = std::filesystem;
using kx::i64;

struct Cell {
    double p, xsm, x3, t;
};

struct EosRun {
    fs::path dir;
    std::unique_ptr<kx::Run> run;
    std::ostringstream screen;
    kx::Run& r() { return *run; }

    explicit EosRun(const std::vector<Cell>& cells, double phi = 0.2) {
        dir = fs::temp_directory_path() /
              ("kx_eos_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "CO2TAB", dir / "CO2TAB");
        run = std::make_unique<kx::Run>(dir.string());
        auto& d = r().drv;
        r().screen = &screen;
        r().out().open_new();
        const i64 n = static_cast<i64>(cells.size());
        auto& nn = d.nn;
        nn.nk = 3; nn.neq = 4; nn.nph = 3; nn.nb = 6;
        nn.nk1 = 4; nn.n_states = 5; nn.phase_words = 9; nn.nsec = 29; nn.neq_x2_plus1 = 9;
        nn.nel = n;
        d.bc = n;
        d.solid.nm = 1;
        d.soch[1] = "ROCK1";
        d.solid.drok[1] = 2600.0;
        d.solid.por[1] = phi;
        d.solid.cwet[1] = 2.5;
        d.solid.spht[1] = 1000.0;
        // van Genuchten-type defaults of the relative permeability and capillary functions
        d.rpcap.def_irp = 1;
        d.rpcap.def_rp = {0, 0.1, 0.0, 1.0, 1.0, 0, 0, 0};
        d.rpcap.def_pcap_type = 1;
        d.rpcap.def_pcap = {0, 0.0, 0.0, 1.0, 0, 0, 0, 0};
        d.contst.dfac = std::pow(2.0, -26);
        d.contst.re1 = 1e-5;
        d.contst.re2 = 1.0;
        d.e1.resize(n);
        d.e2.resize(n, 1);
        d.e4.resize(n, phi);
        d.p1.resize(4 * n);
        r().flw.p2.resize(4 * n, 0.0);
        r().flw.pcfactor.resize(n, 1.0);
        for (i64 k = 1; k <= n; ++k) {
            d.e1(k) = "E" + std::string(k < 10 ? "   " : "  ") + std::to_string(k);
            const Cell& c = cells[static_cast<std::size_t>(k - 1)];
            d.p1(4 * k - 3) = c.p;
            d.p1(4 * k - 2) = c.xsm;
            d.p1(4 * k - 1) = c.x3;
            d.p1(4 * k) = c.t;
        }
    }
    void startup() {
        r().flw.kc = 0;
        r().drv.cyc.iter = 0;
        kx::fluid::eos(r());
    }
    double x(i64 n, i64 k) { return r().drv.p1(4 * (n - 1) + k); }
    double& dx(i64 n, i64 k) { return r().flw.p2(4 * (n - 1) + k); }
    double ph(i64 n, i64 m, i64 p, i64 w) { return r().fl.phase(n, m, p, w, 9); }
    bool listing_has(const std::string& s) {
        for (const auto& l : r().out().lines())
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(EosStartup, EncodingsAreNormalised) {
    EosRun e({{1e6, -1.0, 0.0, 30.0}, {1e6, 0.0, 10.0, 30.0}, {1e6, 0.0, 11.0, 30.0}});
    // the third cell is all gas (SG = 1): the liquid is absent and CO2 must be pure
    e.startup();
    EXPECT_NEAR(e.x(1, 2), 58.448 / (1000.0 + 58.448), 1e-15);   // 1 mol/kg NaCl
    EXPECT_EQ(e.x(2, 3), 10.00000000001);
    EXPECT_EQ(e.x(3, 3), 10.99999999999);
    // e5 / e6 take the initial pressure and temperature
    EXPECT_EQ(e.r().drv.e5(1), 1e6);
    EXPECT_EQ(e.r().drv.e6(2), 30.0);
}

TEST(EosStartup, InconsistentSaturationsStopAfterTheListing) {
    EosRun e({{1e6, 10.5, 10.6, 30.0}});   // SS 0.5 + SG 0.6 > 1
    EXPECT_THROW(e.startup(), kx::RunStop);
    EXPECT_TRUE(e.listing_has(" THE SUM OF SOLID AND GAS SATURATION = "));
    EXPECT_TRUE(e.listing_has(" CHECK PRIMARY VARIABLE GIVEN IN INPUT"));
}

TEST(EosStartup, CO2BeyondTheSolubilityBecomesTwoPhase) {
    EosRun e({{1e7, 0.0, 0.2, 50.0}});
    e.startup();
    const double sg = e.x(1, 3) - 10.0;
    ASSERT_GT(sg, 0.0);
    ASSERT_LT(sg, 1.0);
    EXPECT_DOUBLE_EQ(e.ph(1, 1, 1, 1), sg);
    EXPECT_NEAR(e.ph(1, 1, 2, 1), 1.0 - sg, 1e-15);
    // mass of CO2 is conserved by the conversion: phi (Sg rho_g Xg + Sl rho_l Xl) = phi rho_mix X3
    const double rg = e.ph(1, 1, 1, 4), rl = e.ph(1, 1, 2, 4);
    const double xg = e.ph(1, 1, 1, 9), xl = e.ph(1, 1, 2, 9);
    const double co2 = sg * rg * xg + (1 - sg) * rl * xl;
    const double total = sg * rg + (1 - sg) * rl;
    EXPECT_NEAR(co2 / total, 0.2, 0.01);
}

TEST(EosStates, AqueousSecondaryParametersOfPureWater) {
    EosRun e({{1e6, 0.0, 0.0, 20.0}});
    e.startup();
    // state 1: one liquid phase, no gas, no solid
    EXPECT_EQ(e.ph(1, 1, 1, 1), 0.0);
    EXPECT_EQ(e.ph(1, 1, 2, 1), 1.0);
    EXPECT_EQ(e.ph(1, 1, 2, 2), 1.0);
    // water at 20 C and 1 MPa: 998.6 kg/m3, 1.002e-3 Pa s, 84.9 kJ/kg (IAPWS-95 reference values)
    EXPECT_NEAR(e.ph(1, 1, 2, 4), 998.6, 0.6);
    EXPECT_NEAR(e.ph(1, 1, 2, 3), 1.002e-3, 0.01e-3);
    EXPECT_NEAR(e.ph(1, 1, 2, 5), 84.9e3, 0.6e3);
    // mass fractions of the phase sum to 1
    EXPECT_NEAR(e.ph(1, 1, 2, 7) + e.ph(1, 1, 2, 8) + e.ph(1, 1, 2, 9), 1.0, 1e-15);
    // temperature and gas pressure words
    EXPECT_EQ(e.r().fl.sec(1, 1, 28), 20.0);
    EXPECT_EQ(e.r().fl.sec(1, 1, 29), 1e6);
    // perturbed states: state 2 carries P + p3(1); p3(1) = P DFAC + 1e-10
    EXPECT_NEAR(e.r().fl.p3(1), 1e6 * std::pow(2.0, -26) + 1e-10, 1e-15);
    EXPECT_GT(e.ph(1, 2, 2, 4), e.ph(1, 1, 2, 4));   // compressed water is denser
    EXPECT_LT(e.ph(1, 5, 2, 4), e.ph(1, 1, 2, 4));   // warmer water is lighter
}

TEST(EosStates, TwoPhaseCO2AndWater) {
    // 50 C, 10 MPa: CO2 density 384 kg/m3 (reference equation of state); aqueous CO2 mass
    // fraction about 0.045 (mole fraction 0.019 in published solubility data)
    EosRun e({{1e7, 0.0, 10.5, 50.0}});
    e.startup();
    EXPECT_DOUBLE_EQ(e.ph(1, 1, 1, 1), 0.5);
    EXPECT_NEAR(e.ph(1, 1, 1, 4), 384.3, 384.3 * 0.02);
    EXPECT_NEAR(e.ph(1, 1, 2, 9), 0.045, 0.004);
    EXPECT_GT(e.ph(1, 1, 1, 9), 0.99);                  // the CO2-rich phase holds little water
    EXPECT_GT(e.ph(1, 1, 2, 4), 988.0);                  // CO2-loaded water is denser than pure water
    EXPECT_NEAR(e.ph(1, 1, 1, 7) + e.ph(1, 1, 1, 9), 1.0, 1e-12);
    EXPECT_GT(e.r().fl.fuga_coe(1), 0.3);
    EXPECT_LT(e.r().fl.fuga_coe(1), 1.0);
}

TEST(EosSwitching, GasEvolvesWhenDissolvedCO2ExceedsTheSolubility) {
    EosRun e({{1e7, 0.0, 0.01, 50.0}});
    e.startup();
    ASSERT_EQ(e.ph(1, 1, 1, 1), 0.0);
    e.r().flw.kc = 1;
    e.r().drv.cyc.iter = 1;
    e.r().drv.svz.mop[5] = 3;
    e.dx(1, 3) = 0.1;   // X3 + DX3 well above the solubility
    kx::fluid::eos(e.r());
    EXPECT_TRUE(e.listing_has(" $$$$$$$$$$$ GAS PHASE EVOLVES AT ELEMENT *E   1*"));
    EXPECT_DOUBLE_EQ(e.x(1, 3) + e.dx(1, 3), 10.000001);
    EXPECT_NEAR(e.ph(1, 1, 1, 1), 1e-6, 1e-12);
}

TEST(EosSwitching, GasDisappearsAndTheElementBecomesAqueous) {
    EosRun e({{1e7, 0.0, 10.3, 50.0}});
    e.startup();
    const double xl = e.ph(1, 1, 2, 9);
    e.r().flw.kc = 1;
    e.r().drv.cyc.iter = 1;
    e.dx(1, 3) = -0.4;   // SG = -0.1
    kx::fluid::eos(e.r());
    EXPECT_NEAR(e.x(1, 3) + e.dx(1, 3), xl, 1e-15);
    EXPECT_DOUBLE_EQ(e.x(1, 1) + e.dx(1, 1), 1.000001e7);
    EXPECT_EQ(e.ph(1, 1, 1, 1), 0.0);
    EXPECT_EQ(e.ph(1, 1, 2, 1), 1.0);
}

TEST(EosSwitching, PhaseChangeDuringStartUpStops) {
    // gas saturation driven below zero at the start-up pass: the initial state is inconsistent
    EosRun e({{1e7, 0.0, 10.5, 50.0}});
    e.startup();
    e.dx(1, 3) = -0.6;
    e.r().drv.cyc.iter = 1;
    e.r().flw.kc = 0;
    EXPECT_THROW(kx::fluid::eos(e.r()), kx::RunStop);
    EXPECT_TRUE(e.listing_has("ERRONEOUS DATA INITIALIZATION"));
}

TEST(EosSwitching, SaltPrecipitatesAboveTheHaliteSolubility) {
    EosRun e({{1e6, 0.2, 0.0, 25.0}});
    e.startup();
    e.r().flw.kc = 1;
    e.r().drv.cyc.iter = 1;
    e.dx(1, 2) = 0.2;   // 0.4 is above the halite solubility (about 0.265 at 25 C)
    kx::fluid::eos(e.r());
    EXPECT_DOUBLE_EQ(e.x(1, 2) + e.dx(1, 2), 10.000001);
    EXPECT_NEAR(e.ph(1, 1, 3, 1), 1e-6, 1e-12);
    EXPECT_NEAR(e.ph(1, 1, 2, 8), 0.265, 0.005);   // the liquid holds the saturated salt fraction
}

TEST(EosStates, ResultsDoNotDependOnTheOrderOfTheElements) {
    const std::vector<Cell> cells = {
        {1e7, 0.0, 10.5, 50.0},     // two-phase
        {2e6, 0.05, 0.01, 35.0},    // aqueous brine with dissolved CO2
        {5e6, 0.0, 0.999, 40.0},    // gas
        {8e6, 10.1, 10.3, 31.5},    // two-phase with halite, just above the CO2 critical temperature
    };
    std::vector<Cell> reversed(cells.rbegin(), cells.rend());
    EosRun a(cells), b(reversed);
    a.startup();
    b.startup();
    const i64 n = 4;
    for (i64 k = 1; k <= n; ++k) {
        const i64 kb = n + 1 - k;
        for (i64 m = 1; m <= 5; ++m)
            for (i64 j = 1; j <= 29; ++j)
                ASSERT_EQ(a.r().fl.sec(k, m, j), b.r().fl.sec(kb, m, j)) << "element " << k << " state " << m << " word " << j;
        EXPECT_EQ(a.r().fl.fuga_coe(k), b.r().fl.fuga_coe(kb));
    }
}

TEST(EosStates, SaturationsAndMassFractionsSumToOneAndStatesDifferOnlyThroughTheirVariable) {
    EosRun e({{1e7, 0.0, 10.5, 50.0}, {2e6, 0.05, 0.01, 35.0}, {5e6, 0.0, 0.999, 40.0}, {8e6, 10.1, 10.3, 60.0}});
    e.startup();
    for (i64 n = 1; n <= 4; ++n) {
        for (i64 m = 1; m <= 5; ++m) {
            double s = 0.0;
            for (i64 p = 1; p <= 3; ++p) {
                s += e.ph(n, m, p, 1);
                if (e.ph(n, m, p, 1) > 0.0) {
                    EXPECT_NEAR(e.ph(n, m, p, 7) + e.ph(n, m, p, 8) + e.ph(n, m, p, 9), 1.0, 1e-12)
                        << n << " " << m << " " << p;
                }
            }
            EXPECT_NEAR(s, 1.0, 1e-12) << n << " " << m;
        }
        // state k+1 carries primary variable k moved by p3(k): the pressure word of
        // state 2 and the temperature word of state 5 move, the others keep state 1's
        const double p3p = e.r().fl.p3(4 * (n - 1) + 1), p3t = e.r().fl.p3(4 * (n - 1) + 4);
        EXPECT_NEAR(e.r().fl.sec(n, 2, 28), e.r().fl.sec(n, 1, 28), 0.0);
        EXPECT_NEAR(e.r().fl.sec(n, 5, 28) - e.r().fl.sec(n, 1, 28), p3t, 1e-12);
        if (e.r().fl.sec(n, 1, 29) != 0.0) {
            EXPECT_NEAR(e.r().fl.sec(n, 2, 29) - e.r().fl.sec(n, 1, 29), p3p, 1e-6);
        }
        EXPECT_EQ(e.r().fl.sec(n, 3, 29), e.r().fl.sec(n, 1, 29));
        EXPECT_EQ(e.r().fl.sec(n, 3, 28), e.r().fl.sec(n, 1, 28));
    }
}

TEST(EosStartup, ConversionTable) {
    struct Case {
        Cell in;
        double xsm, x3;   // expected primary variables after the conversion (negative: not checked)
        bool two_phase;
    };
    const double m1 = 58.448 / 1058.448;
    const Case cases[] = {
        {{1e6, -1.0, 0.0, 30.0}, m1, 0.0, false},          // molality input
        {{1e6, 0.3, 0.0, 30.0}, -1, 0.0, false},           // salt beyond the solubility: solid appears
        {{1e6, 0.1, 0.5, 30.0}, -1, -1, true},             // CO2 beyond the solubility: gas appears
        {{1e6, 0.0, 10.0, 30.0}, 0.0, 10.00000000001, true},
    };
    for (const auto& c : cases) {
        EosRun e({c.in});
        e.startup();
        if (c.xsm >= 0) {
            EXPECT_NEAR(e.x(1, 2), c.xsm, 1e-14);
        }
        if (c.x3 >= 0) {
            EXPECT_EQ(e.x(1, 3), c.x3);
        }
        EXPECT_EQ(e.ph(1, 1, 1, 1) > 0.0, c.two_phase);
        if (c.in.xsm == 0.3) {
            EXPECT_GT(e.x(1, 2), 10.0);                      // solid saturation + 10
            EXPECT_NEAR(e.ph(1, 1, 3, 1), e.x(1, 2) - 10.0, 1e-14);
        }
    }
}

TEST(EosStartup, Rejections) {
    // dissolved salt in a gas element, and an initial temperature out of range
    for (const Cell& c : {Cell{5e6, 0.01, 0.9999, 40.0}, Cell{1e6, 0.0, 0.0, 450.0}}) {
        EosRun e({c});
        EXPECT_THROW(e.startup(), kx::RunStop);
        EXPECT_TRUE(e.listing_has(" CHECK PRIMARY VARIABLE GIVEN IN INPUT"));
    }
}

TEST(EosDump, SecondaryParameterDumpLayout) {
    EosRun e({{1e6, 0.0, 0.0, 20.0}});
    e.r().drv.svz.mop[5] = 8;
    e.startup();
    const auto& l = e.r().out().lines();
    std::size_t k = 0;
    while (k < l.size() && l[k] != " SECONDARY PARAMETERS") ++k;
    ASSERT_LT(k, l.size());
    EXPECT_EQ(l[k + 1], "");
    const std::string head = l[k + 2];
    EXPECT_EQ(head.rfind(" ELEMENT *E   1* ... MASS FRACTIONS: salt in two-component system water-salt is", 0), 0u);
    // state 1 in lines of ten words, each a blank and ES12.5 (29 words: 10, 10, 9)
    EXPECT_EQ(l[k + 3].size(), 130u);
    EXPECT_EQ(l[k + 4].size(), 130u);
    EXPECT_EQ(l[k + 5].size(), 117u);
    EXPECT_EQ(l[k + 3].substr(0, 13), "  0.00000E+00");
    // MOP(5) = 8: the four perturbed states follow, each after an empty line
    EXPECT_EQ(l[k + 6], "");
    EXPECT_EQ(l[k + 7].size(), 130u);
    // the primary variables of the element were listed before the dump
    EXPECT_TRUE(e.listing_has(" AT ELEMENT *E   1* ---    1.00000E+06   0.00000E+00"));
}

#include <omp.h>

TEST(EosParallel, ALargePassGivesTheSameResultsOnOneAndManyThreads) {
    std::vector<Cell> cells;
    for (int k = 0; k < 2500; ++k) {
        const double f = (k % 97) / 97.0;
        if (k % 3 == 0) cells.push_back({5e6 + 1e7 * f, 0.05, 10.2 + 0.6 * f, 35.0 + 40.0 * f});
        else if (k % 3 == 1) cells.push_back({2e6 + 5e6 * f, 0.1 * f, 0.005, 20.0 + 60.0 * f});
        else cells.push_back({4e6 + 2e6 * f, 0.0, 0.999, 40.0 + 20.0 * f});
    }
    EosRun a(cells), b(cells);
    a.startup();
    b.startup();
    for (EosRun* e : {&a, &b}) {
        e->r().flw.kc = 1;
        e->r().drv.cyc.iter = 1;
        e->r().drv.svz.mop[5] = 3;
        // push some elements across phase boundaries so that messages are written
        for (i64 n = 2; n <= 2500; n += 300) e->dx(n, 3) = 0.2;
    }
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    kx::fluid::eos(a.r());
    omp_set_num_threads(8);
    kx::fluid::eos(b.r());
    omp_set_num_threads(saved);
    EXPECT_EQ(a.r().flw.konit.fail, 0);
    EXPECT_EQ(b.r().flw.konit.fail, 0);
    for (i64 j = 1; j <= a.r().fl.secpar.size(); ++j) ASSERT_EQ(a.r().fl.secpar(j), b.r().fl.secpar(j)) << j;
    for (i64 j = 1; j <= a.r().flw.p2.size(); ++j) ASSERT_EQ(a.r().flw.p2(j), b.r().flw.p2(j)) << j;
    EXPECT_EQ(a.r().out().lines(), b.r().out().lines());
    EXPECT_TRUE(b.listing_has(" $$$$$$$$$$$ GAS PHASE EVOLVES AT ELEMENT *E   2*"));
}

TEST(EosParallel, AFailureEndsTheListingAtTheFirstFailingElementOnOneAndManyThreads) {
    std::vector<Cell> cells;
    for (int k = 0; k < 2500; ++k) cells.push_back({2e6 + 1e3 * (k % 50), 0.05, 0.005, 30.0 + 0.01 * k});
    EosRun a(cells), b(cells);
    a.startup();
    b.startup();
    for (EosRun* e : {&a, &b}) {
        e->r().flw.kc = 1;
        e->r().drv.cyc.iter = 1;
        e->r().drv.svz.mop[5] = 3;
        for (i64 n = 2; n <= 2500; n += 300) e->dx(n, 3) = 0.2;   // messages before and after the failures
        e->dx(1201, 1) = std::nan("");
        e->dx(1801, 1) = std::nan("");
    }
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    kx::fluid::eos(a.r());
    omp_set_num_threads(8);
    kx::fluid::eos(b.r());
    omp_set_num_threads(saved);
    EXPECT_NE(a.r().flw.konit.fail, 0);
    EXPECT_EQ(a.r().flw.konit.fail, b.r().flw.konit.fail);
    EXPECT_EQ(a.r().out().lines(), b.r().out().lines());
    EXPECT_TRUE(b.listing_has("CANNOT FIND PARAMETERS AT ELEMENT *E  12*"));
    EXPECT_FALSE(b.listing_has("CANNOT FIND PARAMETERS AT ELEMENT *E  18*"));
    EXPECT_TRUE(b.listing_has(" $$$$$$$$$$$ GAS PHASE EVOLVES AT ELEMENT *E  90*"));
    EXPECT_FALSE(b.listing_has(" $$$$$$$$$$$ GAS PHASE EVOLVES AT ELEMENT *E  15*"));
}
