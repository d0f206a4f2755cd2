/*
 * Checks ci::pitz_data, which reads Pitzer interaction parameters from a text file and fills
 * ptzpara_ft, ptzidex2 and aphi0 in the run's storage. pitzer_system first lays down species,
 * charges and pair numbers by hand; read() then sets two options, writes the text to pitz.dat and
 * calls the reader. The tests look at the stored coefficients, evaluate them over temperature with
 * ft, or search the log. The error cases repeat these steps without read(), because they need the
 * captured screen text after the reader has thrown.
 */
#include "chem_input/db_pitzer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "chem_input/db_logk.hpp"
#include "common/messages.hpp"
#include "db_test_util.hpp"

namespace ci = kx::chem_input;
using kx::i64;

namespace {

// Aqueous species 1..7: h2o, na+, ca+2, al+3, cl-, so4-2, co2(aq); cations
// 2, 3, 4; anions 5, 6; neutral 7. Pair numbers: cation-anion (c-1)*2 + a,
// neutral-cation 6 + c, neutral-anion 9 + a.
void pitzer_system(dbtest::TestRun& t) {
    auto& d = t.r->chin;
    const std::vector<std::string> aq = {"h2o", "na+", "ca+2", "al+3", "cl-", "so4-2", "co2(aq)"};
    const std::vector<double> z = {0, 1, 2, 3, -1, -2, 0};
    for (i64 j = 1; j <= 7; ++j) {
        d.names(ci::NAMES_AQ + j) = aq[static_cast<std::size_t>(j - 1)];
        d.chemcons.z(j) = z[static_cast<std::size_t>(j - 1)];
    }
    auto& x = d.ptzindex1;
    x.ncat = 3;
    x.nani = 2;
    x.nneu = 1;
    x.cat.resize(3);
    x.ani.resize(2);
    x.neu.resize(1);
    // Cation c is aqueous species 1 + c, since h2o holds species 1: cation 3 is species 4, al+3.
    for (i64 c = 1; c <= 3; ++c) x.cat(c) = 1 + c;
    x.ani(1) = 5;
    x.ani(2) = 6;
    x.neu(1) = 7;
    x.pair_ca.resize(3, 2);
    x.pair_nc.resize(1, 3);
    x.pair_na.resize(1, 2);
    for (i64 c = 1; c <= 3; ++c)
        for (i64 a = 1; a <= 2; ++a) x.pair_ca(c, a) = (c - 1) * 2 + a;
    for (i64 c = 1; c <= 3; ++c) x.pair_nc(1, c) = 6 + c;
    for (i64 a = 1; a <= 2; ++a) x.pair_na(1, a) = 9 + a;
    // Three cations by two anions give pairs 1 to 6, so al+3 with so4-2 is (3 - 1) * 2 + 2 = 6.
    // The neutral-cation pairs follow as 7 to 9.
    x.nca = 6;
    x.nnc = 3;
}

// The temperature function the Pitzer model evaluates, T in kelvin.
double ft(const ci::DbStorage& d, i64 row, i64 slot, double tk) {
    const double tr = 298.15;
    // The six coefficients lie in consecutive columns from slot on, so a(1) reads slot itself. At
    // tk = tr each difference and the logarithm vanish, and the function returns a(1), the value
    // at 25 C.
    auto a = [&](i64 k) { return d.ptzpara_ft(row, slot + k - 1); };
    return a(1) + a(2) * (1 / tk - 1 / tr) + a(3) * std::log(tk / tr) + a(4) * (tk - tr) + a(5) * (tk * tk - tr * tr) +
           a(6) * (1 / (tk * tk) - 1 / (tr * tr));
}

std::unique_ptr<dbtest::TestRun> read(const std::string& text, i64 mopr22 = 0, i64 mopr23 = 0) {
    auto t = std::make_unique<dbtest::TestRun>();
    pitzer_system(*t);
    // Both options must be set before pitz_data runs, since they decide which terms it installs
    // and reports.
    t->r->drv.mop_react.mopr[22] = mopr22;
    t->r->drv.mop_react.mopr[23] = mopr23;
    t->write("pitz.dat", text);
    ci::pitz_data(*t->r, "pitz.dat");
    // The caller owns the run and must keep it alive while it holds references into chin.
    return t;
}

}  // namespace

TEST(PitzData, FixtureGivesParameterSlotsAndAlphas) {
    auto tp = read(dbtest::fixture("pitzer.dat"));
    const auto& d = tp->r->chin;
    // Na-Cl (pair 1): beta0, beta1, C-phi coefficients in their slots.
    const double b0[6] = {0.0765, -777.03, -4.4706, 0.008946, -3.3158E-6, 0};
    for (i64 k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(d.ptzpara_ft(1, ci::PTZ_BETA0 + k), b0[k]);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(1, ci::PTZ_BETA1 + 3), 6.1608E-5);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(1, ci::PTZ_CPHI + 1), 33.317);
    // Alphas by charge type: Na-Cl, Ca-SO4, Al-SO4, Ca-Cl.
    const std::vector<std::tuple<i64, double, double>> alphas = {
        {1, 2.0, 12.0}, {4, 1.4, 12.0}, {6, 2.0, 50.0}, {3, 2.0, 12.0}, {5, 2.0, 12.0}};
    // The alphas depend on the charges of the pair. Ca-SO4, pair (2 - 1) * 2 + 2 = 4, is the 2-2
    // case with alpha1 1.4; Al-SO4, pair 6, is the one with alpha2 50; the pairs with chloride
    // have 2 and 12.
    for (const auto& [p, a1, a2] : alphas) {
        EXPECT_DOUBLE_EQ(d.ptzpara_ft(p, ci::PTZ_ALPHA1), a1) << p;
        EXPECT_DOUBLE_EQ(d.ptzpara_ft(p, ci::PTZ_ALPHA2), a2) << p;
    }
    // Anion written first: passed over, Ca-SO4 keeps zero parameters; Ca-Cl given twice: the later wins.
    for (i64 s = 1; s <= 26; ++s)
        if (s != ci::PTZ_ALPHA1 && s != ci::PTZ_ALPHA2) {
            // The two alpha slots are left out of this check because pair 4 has its alphas even
            // though no entry gave it parameters.
            EXPECT_EQ(d.ptzpara_ft(4, s), 0.0) << s;
        }
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(3, ci::PTZ_BETA0), 0.3163);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(3, ci::PTZ_BETA1), 1.614);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(3, ci::PTZ_CPHI), -0.00034);
    // Mixing and neutral terms.
    const auto& x = d.ptzidex2;
    ASSERT_EQ(x.ncc, 1);
    // The index tables hold positions within the cation or anion list, not species numbers: 1 and
    // 2 here are na+ and ca+2, which are species 2 and 3.
    EXPECT_EQ(x.cc(1, 1), 1);
    EXPECT_EQ(x.cc(1, 2), 2);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(1, ci::PTZ_THETA_CC), 0.07);
    ASSERT_EQ(x.naa, 1);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(1, ci::PTZ_THETA_AA), 0.02);
    // Rows restart at 1 for each kind of pair. Pair 7 less the 6 cation-anion pairs is row 1, and
    // pair 10 below less 6 and 3 is row 1 again; the slot keeps the kinds apart within a row.
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(7 - 6, ci::PTZ_LAMBDA_NC), 0.1);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(10 - 6 - 3, ci::PTZ_LAMBDA_NA), -0.005);
    ASSERT_EQ(x.ncca, 1);
    EXPECT_EQ(x.cca(1, 3), 1);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(1, ci::PTZ_PSI_CCA), -0.007);
    ASSERT_EQ(x.ncaa, 1);
    EXPECT_EQ(x.caa(1, 2), 1);
    EXPECT_EQ(x.caa(1, 3), 2);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(1, ci::PTZ_PSI_CAA), 0.0014);
    ASSERT_EQ(x.nnca, 1);
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(1, ci::PTZ_ZETA_NCA), -0.0016);
    EXPECT_TRUE(tp->log_has("    >>Full Harvie-Moller-Weare formulation installed"));
    EXPECT_TRUE(tp->log_has(" >>>> Finished reading Pitzer interaction parameters"));
}

TEST(PitzData, SixTermFunctionReproducesPublishedNaCl) {
    auto tp = read(dbtest::fixture("pitzer.dat"));
    const auto& d = tp->r->chin;
    // 25 C values of Pitzer and Mayorga (1973) and 25 C temperature
    // derivatives of Silvester and Pitzer (1977): dbeta0/dT 7.159e-4,
    // dbeta1/dT 7.00e-4, dCphi/dT -10.54e-5 per kelvin.
    const double t25 = 298.15, h = 0.01;
    EXPECT_NEAR(ft(d, 1, ci::PTZ_BETA0, t25), 0.0765, 1e-12);
    EXPECT_NEAR(ft(d, 1, ci::PTZ_BETA1, t25), 0.2664, 1e-12);
    EXPECT_NEAR(ft(d, 1, ci::PTZ_CPHI, t25), 0.00127, 1e-12);
    // A central difference over 0.02 K; its error shrinks with h squared, so it is far below the 2
    // percent allowed on the published derivatives.
    auto slope = [&](i64 slot) { return (ft(d, 1, slot, t25 + h) - ft(d, 1, slot, t25 - h)) / (2 * h); };
    EXPECT_NEAR(slope(ci::PTZ_BETA0), 7.159e-4, 0.02 * 7.159e-4);
    EXPECT_NEAR(slope(ci::PTZ_BETA1), 7.00e-4, 0.02 * 7.00e-4);
    EXPECT_NEAR(slope(ci::PTZ_CPHI), -10.54e-5, 0.02 * 10.54e-5);
    // Over 25 to 200 C beta0 and beta1 of NaCl stay positive and C-phi stays small.
    for (double t = 25.0; t <= 200.0; t += 25.0) {
        EXPECT_GT(ft(d, 1, ci::PTZ_BETA0, t + 273.15), 0.05) << t;
        EXPECT_GT(ft(d, 1, ci::PTZ_BETA1, t + 273.15), 0.25) << t;
        EXPECT_LT(std::fabs(ft(d, 1, ci::PTZ_CPHI, t + 273.15)), 0.01) << t;
    }
}

TEST(PitzData, AphiFitIsTheLeastSquaresSolution) {
    auto tp = read(dbtest::fixture("pitzer.dat"));
    const auto& d = tp->r->chin;
    const double ts[8] = {0, 25, 50, 75, 100, 150, 200, 250};
    const double ap[8] = {0.3767, 0.3915, 0.4103, 0.4327, 0.4581, 0.5168, 0.5872, 0.6748};
    // The A-phi curve is fitted with five terms, so the sixth place has to stay zero.
    EXPECT_EQ(d.aphi0(6), 0.0);
    const std::vector<double> c = {d.aphi0(1), d.aphi0(2), d.aphi0(3), d.aphi0(4), d.aphi0(5)};
    // The residual of a least-squares fit is orthogonal to every basis function.
    double scale[5] = {0, 0, 0, 0, 0}, dot[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const double tk = ts[k] + 273.15;
        const double res = ap[k] - ci::logk5(c, tk);
        const double b[5] = {std::log(tk), 1.0, tk, 1 / tk, 1 / (tk * tk)};
        for (int j = 0; j < 5; ++j) {
            // The basis functions differ by many orders of magnitude, from T near 500 to 1/T^2
            // near 1e-5, so each dot product is judged against its own scale, the sum it would
            // reach with residuals of 0.001. For the constant term that is 8 * 0.001 = 0.008, and
            // the bound is 8e-9.
            dot[j] += b[j] * res;
            scale[j] += std::fabs(b[j]) * 0.001;
        }
        EXPECT_NEAR(res, 0.0, 0.002) << ts[k];
    }
    for (int j = 0; j < 5; ++j) EXPECT_LT(std::fabs(dot[j]), 1e-6 * scale[j]) << j;
}

TEST(PitzData, FormulationOptions) {
    const std::string text = dbtest::fixture("pitzer.dat");
    {
        auto tp = read(text, 3, 1);
        const auto& x = tp->r->chin.ptzidex2;
        EXPECT_EQ(x.ncc + x.naa + x.ncca + x.ncaa + x.nnca, 0);
        EXPECT_TRUE(tp->log_has("    >>Neutral-cation-anion terms are ignored"));
        EXPECT_TRUE(tp->log_has("    >>All other ternary terms are ignored"));
        EXPECT_TRUE(tp->log_has("    >>Cation-cation and anion-anion terms are ignored"));
        EXPECT_FALSE(tp->log_has("Ionic strength dependence"));
    }
    {
        auto tp = read(text, 0, 2);
        EXPECT_TRUE(tp->log_has("    >>Ionic strength dependence of the mixing terms ignored"));
        EXPECT_FALSE(tp->log_has("Harvie"));
        // These options drop the ionic strength dependence but keep the mixing terms themselves,
        // so the Na-Ca entry is still installed.
        EXPECT_EQ(tp->r->chin.ptzidex2.ncc, 1);
    }
}

TEST(PitzData, ErrorsNameTheirCause) {
    const std::string base = dbtest::fixture("pitzer.dat");
    struct Case {
        const char* what;
        std::string text;
        std::string screen;
    };
    // Each case damages the good fixture in one place, so the message can be tied to that change.
    // The last one cuts the text off before its first 'null' record.
    const std::vector<Case> cases = {
        {"no start keyword", dbtest::replaced(base, "StartPitzerParams", "StartPitzer"),
         " Cannot find keyword \"StartPitzerParams\" at end of thermo DB"},
        {"no miscellaneous heading", dbtest::replaced(base, "MISCELLANEOUS", "MISC"),
         " Cannot find \"Miscellaneous\" heading in the Pitzer"},
        {"A-phi not a number", dbtest::replaced(base, "0.3767 0.3915", "0.3767 x"),
         " Error reading Miscellaneous section: stop pitz.dat"},
        {"CA value not a number", dbtest::replaced(base, " a2 = -777.03", " a2 = abc"),
         " Error reading CA combinations: stop pitz.dat"},
        {"blank record where a CC entry begins", dbtest::replaced(base, "'Na+' 'Ca+2'", ""),
         " Error reading CC and AA combinations: stop pitz.dat"},
        {"no end record", base.substr(0, base.find("'null'")), " Error reading NNN combinations: stop pitz.dat"},
    };
    for (const auto& c : cases) {
        dbtest::TestRun t;
        // read() would destroy the run while the exception passes through it, and the screen text
        // with it, so the setup is written out here.
        pitzer_system(t);
        t.write("pitz.dat", c.text);
        EXPECT_THROW(ci::pitz_data(*t.r, "pitz.dat"), kx::RunStop) << c.what;
        // RunStop is common to all the cases; the screen text is what tells one cause from
        // another.
        EXPECT_NE(t.screen.str().find(c.screen), std::string::npos) << c.what << "\n" << t.screen.str();
    }
}
