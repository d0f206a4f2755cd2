#include <unistd.h>
#include "geochem/pitzer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <omp.h>

#include "chem_input/db_common.hpp"
#include "chem_input/db_pitzer.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "geochem/workspace.hpp"

namespace ci = kx::chem_input;
namespace gc = kx::geochem;
using kx::Arr;
using kx::i64;

namespace {

constexpr double WATER_MOL = 55.50929781;

// A hand-built chemical system: primaries then complexes, their charges, and
// Pitzer parameters given as 25 C values (plus optional temperature terms).
struct System {
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    std::filesystem::path dir;
    std::unique_ptr<kx::Run> r;
    std::ostringstream screen;
    std::vector<std::string> names;
    std::vector<double> z;
    i64 npri = 0;

    System(const std::vector<std::string>& nm, const std::vector<double>& charge, i64 nprimary) : names(nm), z(charge) {
        static int serial = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / (std::string("kx_pitz_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
                                                        info->name() + "_" + std::to_string(++serial));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        r = std::make_unique<kx::Run>(dir.string());
        r->screen = &screen;
        auto& d = r->chin;
        ci::size_db_tables(d);
        npri = nprimary;
        const i64 naq = static_cast<i64>(nm.size());
        d.solute11(1) = npri;
        d.solute11(2) = npri;
        d.ichemcons(1) = naq - npri;
        for (i64 j = 1; j <= naq; ++j) {
            d.names(ci::NAMES_AQ + j) = nm[static_cast<std::size_t>(j - 1)];
            d.chemcons.z(j) = charge[static_cast<std::size_t>(j - 1)];
            if (nm[static_cast<std::size_t>(j - 1)] == "h2o") d.ichemcons(6) = j;
        }
    }
    // The lists and the empty parameter tables, as the set-up leaves them for the reader.
    void index() {
        gc::pitz_index(*r);
        auto& d = r->chin;
        d.ptzpara_ft.resize(ci::MAX_PITZ, 68);
        d.aphi0.resize(6);
        auto& x = d.ptzidex2;
        x.cc.resize(ci::MAX_PITZ, 2);
        x.aa.resize(ci::MAX_PITZ, 2);
        x.cca.resize(ci::MAX_PITZ, 3);
        x.caa.resize(ci::MAX_PITZ, 3);
        x.nca.resize(ci::MAX_PITZ, 3);
    }
    i64 species(const std::string& n) const {
        for (std::size_t j = 0; j < names.size(); ++j)
            if (names[j] == n) return static_cast<i64>(j + 1);
        ADD_FAILURE() << "no species " << n;
        return 0;
    }
    i64 pos(const Arr<i64>& list, i64 count, const std::string& n) const {
        const i64 j = species(n);
        for (i64 k = 1; k <= count; ++k)
            if (list(k) == j) return k;
        ADD_FAILURE() << n << " not in the list";
        return 0;
    }
    i64 cat(const std::string& n) const { return pos(r->chin.ptzindex1.cat, r->chin.ptzindex1.ncat, n); }
    i64 ani(const std::string& n) const { return pos(r->chin.ptzindex1.ani, r->chin.ptzindex1.nani, n); }
    i64 neu(const std::string& n) const { return pos(r->chin.ptzindex1.neu, r->chin.ptzindex1.nneu, n); }
    void set(i64 row, i64 slot, double a0, double a3 = 0.0) {
        r->chin.ptzpara_ft(row, slot) = a0;
        r->chin.ptzpara_ft(row, slot + 3) = a3;   // the (T - Tr) term
    }
    void pair(const std::string& c, const std::string& a, double b0, double b1, double b2, double cphi, double a1,
              double a2, double db0 = 0.0) {
        const i64 p = r->chin.ptzindex1.pair_ca(cat(c), ani(a));
        set(p, ci::PTZ_BETA0, b0, db0);
        set(p, ci::PTZ_BETA1, b1);
        set(p, ci::PTZ_BETA2, b2);
        set(p, ci::PTZ_CPHI, cphi);
        r->chin.ptzpara_ft(p, ci::PTZ_ALPHA1) = a1;
        r->chin.ptzpara_ft(p, ci::PTZ_ALPHA2) = a2;
    }
    void theta_cc(const std::string& i, const std::string& j, double th) {
        auto& x = r->chin.ptzidex2;
        const i64 e = ++x.ncc;
        x.cc(e, 1) = cat(i);
        x.cc(e, 2) = cat(j);
        set(e, ci::PTZ_THETA_CC, th);
    }
    void theta_aa(const std::string& i, const std::string& j, double th) {
        auto& x = r->chin.ptzidex2;
        const i64 e = ++x.naa;
        x.aa(e, 1) = ani(i);
        x.aa(e, 2) = ani(j);
        set(e, ci::PTZ_THETA_AA, th);
    }
    void psi_cca(const std::string& i, const std::string& j, const std::string& a, double v) {
        auto& x = r->chin.ptzidex2;
        const i64 e = ++x.ncca;
        x.cca(e, 1) = cat(i);
        x.cca(e, 2) = cat(j);
        x.cca(e, 3) = ani(a);
        set(e, ci::PTZ_PSI_CCA, v);
    }
    void psi_caa(const std::string& c, const std::string& i, const std::string& j, double v) {
        auto& x = r->chin.ptzidex2;
        const i64 e = ++x.ncaa;
        x.caa(e, 1) = cat(c);
        x.caa(e, 2) = ani(i);
        x.caa(e, 3) = ani(j);
        set(e, ci::PTZ_PSI_CAA, v);
    }
    void lambda_c(const std::string& n, const std::string& c, double v) {
        const auto& x = r->chin.ptzindex1;
        set(x.pair_nc(neu(n), cat(c)) - x.nca, ci::PTZ_LAMBDA_NC, v);
    }
    void lambda_a(const std::string& n, const std::string& a, double v) {
        const auto& x = r->chin.ptzindex1;
        set(x.pair_na(neu(n), ani(a)) - x.nca - x.nnc, ci::PTZ_LAMBDA_NA, v);
    }
    void zeta(const std::string& n, const std::string& c, const std::string& a, double v) {
        auto& x = r->chin.ptzidex2;
        const i64 e = ++x.nnca;
        x.nca(e, 1) = neu(n);
        x.nca(e, 2) = cat(c);
        x.nca(e, 3) = ani(a);
        set(e, ci::PTZ_ZETA_NCA, v);
    }
    // A-phi constant in temperature (the c2 word of the log K form).
    void aphi(double v) { r->chin.aphi0(2) = v; }

    // One evaluation at molalities m (by aqueous index, H2O entry ignored):
    // ln gamma by aqueous index, the H2O entry the ln of the water activity.
    struct Result {
        std::vector<double> lng;   // from the log10 outputs
        double aw = 0.0, lnaw = 0.0, aw_x = 0.0;
        std::vector<double> gam, glog;
    };
    Result eval(gc::PitzerState& s, std::vector<double> m) const {
        const i64 naq = static_cast<i64>(names.size());
        Arr<double> conc(naq), gamp(npri + 1, 1.0), gamc(std::max<i64>(naq - npri, 1), 1.0),
            glogp(npri + 1, 0.0), glogc(std::max<i64>(naq - npri, 1), 0.0);
        double ionic = 0.0, summ = 0.0;
        for (i64 j = 1; j <= naq; ++j) {
            const std::size_t k = static_cast<std::size_t>(j - 1);
            if (names[k] == "h2o") m[k] = 1.0;
            conc(j) = m[k];
            if (names[k] == "h2o") continue;
            summ += m[k];
            ionic += 0.5 * z[k] * z[k] * m[k];
        }
        if (ionic <= 0.0) ionic = 1e-20;
        gc::pitz(*r, s, summ, ionic, std::sqrt(ionic), conc, gamp, gamc, glogp, glogc);
        Result out;
        for (i64 j = 1; j <= naq; ++j) {
            const double g = j <= npri ? gamp(j) : gamc(j - npri);
            const double gl = j <= npri ? glogp(j) : glogc(j - npri);
            out.lng.push_back(gl * std::log(10.0));
            out.gam.push_back(g);
            out.glog.push_back(gl);
        }
        out.aw = gamp(r->chin.ichemcons(6));
        out.lnaw = glogp(r->chin.ichemcons(6)) * std::log(10.0);
        out.aw_x = gamp(npri + 1);
        return out;
    }
    std::vector<std::string> log() { return ci::runlog(*r).lines(); }
};

// The J integral of the unsymmetrical mixing terms by direct quadrature of
// its definition: J(x) = (1/x) int_0^inf (1 + q + q^2/2 - e^q) y^2 dy,
// J'(x) = (1/x^2) int_0^inf (1 + q - e^q) q y^2 dy - J/x, q = -(x/y) e^-y.
// Composite Simpson in t = ln y; the brackets by their Taylor series for small q.
void j_quadrature(double x, double& j, double& jp) {
    auto br1 = [](double q) {
        if (std::fabs(q) < 0.05) {
            double t = q * q * q / 6.0, s = 0.0;
            for (int n = 3; n < 14; ++n) {
                s -= t;
                t *= q / (n + 1);
            }
            return s;
        }
        return 1.0 + q + 0.5 * q * q - std::exp(q);
    };
    auto br2 = [](double q) {
        if (std::fabs(q) < 0.05) {
            double t = q * q / 2.0, s = 0.0;
            for (int n = 2; n < 14; ++n) {
                s -= t;
                t *= q / (n + 1);
            }
            return s * q;
        }
        return (1.0 + q - std::exp(q)) * q;
    };
    const double t0 = -50.0, t1 = 6.0;
    const int n = 200000;
    const double h = (t1 - t0) / n;
    double s1 = 0.0, s2 = 0.0;
    for (int k = 0; k <= n; ++k) {
        const double y = std::exp(t0 + k * h);
        const double q = -(x / y) * std::exp(-y);
        const double w = (k == 0 || k == n) ? 1.0 : (k % 2 ? 4.0 : 2.0);
        s1 += w * br1(q) * y * y * y;
        s2 += w * br2(q) * y * y * y;
    }
    s1 *= h / 3.0;
    s2 *= h / 3.0;
    j = s1 / x;
    jp = s2 / (x * x) - j / x;
}

}  // namespace

TEST(PitzerJ, ChebyshevAgainstQuadratureOfTheDefinition) {
    // Quadrature here, and the 40-digit quadrature values of the shared J table
    // (its section 4.1).
    struct Case {
        double x, j, jp, tol;
    };
    const std::vector<Case> cases = {
        {0.01, 7.057943096958e-5, 1.251517449608e-2, 1e-5},  {0.1, 3.602732728594e-3, 5.859587332885e-2, 1e-6},
        {0.5, 4.350813778959e-2, 1.271497774134e-1, 1e-6},   {1.0, 1.164372170645e-1, 1.605269530749e-1, 1e-6},
        {2.0, 2.941607828045e-1, 1.906055181962e-1, 1e-6},   {10.0, 2.063284228772, 2.342068268313e-1, 1e-6},
        {100.0, 2.423861515329e+1, 2.489059836912e-1, 1e-6}, {1000.0, 2.490710070661e+2, 2.499583952685e-1, 1e-6},
    };
    for (const auto& c : cases) {
        double j, jp, qj, qjp;
        gc::pitz_j(c.x, j, jp);
        j_quadrature(c.x, qj, qjp);
        EXPECT_NEAR(qj / c.j, 1.0, 1e-9) << "quadrature of the test itself at x = " << c.x;
        EXPECT_NEAR(j / qj, 1.0, c.tol) << c.x;
        EXPECT_NEAR(jp / qjp, 1.0, c.tol) << c.x;
        EXPECT_NEAR(jp / c.jp, 1.0, c.tol) << c.x;
    }
    // Both tables meet at x = 1.
    double jl, jpl, jh, jph;
    gc::pitz_j(1.0, jl, jpl);
    gc::pitz_j(std::nextafter(1.0, 2.0), jh, jph);
    EXPECT_NEAR(jl, jh, 1e-12);
    EXPECT_NEAR(jpl, jph, 1e-9);
}

TEST(PitzerG, SeriesAndClosedFormsAgreeWithExtendedPrecision) {
    // (below x = 0.01 the closed forms lose too many digits even in extended precision)
    for (double x : {0.01, 0.05, 0.0999, 0.1, 0.3, 2.0, 8.0}) {
        const long double X = x, E = std::exp(-X);
        const long double g = 2.0L * (1.0L - (1.0L + X) * E) / (X * X);
        const long double gp = ((2.0L + 2.0L * X + X * X) * E - 2.0L) / (X * X);
        EXPECT_NEAR(gc::pitz_g(x) / static_cast<double>(g), 1.0, 1e-11) << x;
        EXPECT_NEAR(gc::pitz_gp(x) / static_cast<double>(gp), 1.0, 1e-10) << x;
    }
    // Taylor series of the closed forms: g = 1 - 2x/3 + x^2/4 - x^3/15 + x^4/72,
    // g' = -x/3 + x^2/4 - x^3/10 + x^4/36.
    for (double x : {1e-12, 1e-7, 1e-3}) {
        EXPECT_NEAR(gc::pitz_g(x), 1.0 - 2.0 * x / 3.0 + x * x / 4.0 - x * x * x / 15.0 + x * x * x * x / 72.0, 1e-15)
            << x;
        EXPECT_NEAR(gc::pitz_gp(x) / (-x / 3.0 + x * x / 4.0 - x * x * x / 10.0 + x * x * x * x / 36.0), 1.0, 1e-13)
            << x;
    }
    EXPECT_EQ(gc::pitz_g(0.0), 1.0);
    EXPECT_EQ(gc::pitz_gp(0.0), 0.0);
}

TEST(PitzIndex, ListsAndPairNumbersWithMoreNeutralsThanAnions) {
    // Two anions, five neutral species (H2O among them), three cations.
    System sys({"h2o", "na+", "cl-", "co2(aq)", "ca+2", "sio2(aq)", "o2(aq)", "so4-2", "h2s(aq)", "k+", "mg+2"},
               {0, 1, -1, 0, 2, 0, 0, -2, 0, 1, 2}, 9);
    sys.index();
    const auto& x = sys.r->chin.ptzindex1;
    ASSERT_EQ(x.ncat, 4);
    ASSERT_EQ(x.nani, 2);
    ASSERT_EQ(x.nneu, 5);
    const std::vector<i64> cat = {2, 5, 10, 11}, ani = {3, 8}, neu = {1, 4, 6, 7, 9};
    for (i64 k = 1; k <= 4; ++k) EXPECT_EQ(x.cat(k), cat[static_cast<std::size_t>(k - 1)]);
    for (i64 k = 1; k <= 2; ++k) EXPECT_EQ(x.ani(k), ani[static_cast<std::size_t>(k - 1)]);
    for (i64 k = 1; k <= 5; ++k) EXPECT_EQ(x.neu(k), neu[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(x.nca, 8);
    EXPECT_EQ(x.nnc, 20);
    // Every pair number from 1 to the total appears once, in the documented order.
    std::vector<int> seen(8 + 20 + 10 + 1, 0);
    for (i64 c = 1; c <= 4; ++c)
        for (i64 a = 1; a <= 2; ++a) {
            EXPECT_EQ(x.pair_ca(c, a), (c - 1) * 2 + a);
            ++seen[static_cast<std::size_t>(x.pair_ca(c, a))];
        }
    for (i64 n = 1; n <= 5; ++n) {
        for (i64 c = 1; c <= 4; ++c) {
            EXPECT_EQ(x.pair_nc(n, c), 8 + (n - 1) * 4 + c);
            ++seen[static_cast<std::size_t>(x.pair_nc(n, c))];
        }
        for (i64 a = 1; a <= 2; ++a) {
            EXPECT_EQ(x.pair_na(n, a), 8 + 20 + (n - 1) * 2 + a);
            ++seen[static_cast<std::size_t>(x.pair_na(n, a))];
        }
    }
    for (std::size_t p = 1; p < seen.size(); ++p) EXPECT_EQ(seen[p], 1) << p;

    // The whole model runs on this system with every neutral-anion slot in use.
    for (const auto& n : {"h2o", "co2(aq)", "sio2(aq)", "o2(aq)", "h2s(aq)"})
        for (const auto& a : {"cl-", "so4-2"}) sys.lambda_a(n, a, 0.01);
    sys.pair("na+", "cl-", 0.0765, 0.2664, 0.0, 0.00127, 2.0, 12.0);
    gc::PitzerState s;
    gc::pitz_tran(*sys.r, s, 25.0);
    EXPECT_DOUBLE_EQ(s.lam_na(x.pair_na(5, 2) - x.nca - x.nnc), 0.02);
    const auto res = sys.eval(s, {0, 1.0, 1.0, 0.1, 0.01, 0.1, 0.1, 0.05, 0.1, 0.01, 0.02});
    for (double v : res.lng) EXPECT_TRUE(std::isfinite(v));
}

TEST(PitzIndex, PairLimit) {
    // 50 cations, 50 anions and n neutral species give 2500 + 100 n pairs.
    auto build = [](int nneu) {
        std::vector<std::string> nm;
        std::vector<double> z;
        for (int k = 0; k < 50; ++k) {
            nm.push_back("c" + std::to_string(k));
            z.push_back(1);
            nm.push_back("a" + std::to_string(k));
            z.push_back(-1);
        }
        for (int k = 0; k < nneu; ++k) {
            nm.push_back("n" + std::to_string(k));
            z.push_back(0);
        }
        return std::make_pair(nm, z);
    };
    {
        auto [nm, z] = build(25);
        System sys(nm, z, static_cast<i64>(nm.size()));
        EXPECT_NO_THROW(gc::pitz_index(*sys.r));
        const auto& x = sys.r->chin.ptzindex1;
        EXPECT_EQ(x.pair_na(25, 50), 5000);
    }
    {
        auto [nm, z] = build(26);
        System sys(nm, z, 45);
        EXPECT_THROW(gc::pitz_index(*sys.r), kx::RunStop);
        const std::string line = "  Possible number of ion pairs,  5100, exceeds maximum of:  5000";
        const auto log = sys.log();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], "");
        EXPECT_EQ(log[1], line);
        EXPECT_EQ(log[2], "  Increase mpair in chempar file");
        EXPECT_NE(sys.screen.str().find(line + "\n  Increase mpair in chempar file"), std::string::npos);
    }
}

TEST(PitzTran, ReferenceValuesAndCByChargeType) {
    System sys({"h2o", "na+", "ca+2", "cl-", "so4-2", "co2(aq)"}, {0, 1, 2, -1, -2, 0}, 6);
    sys.index();
    auto& ft = sys.r->chin.ptzpara_ft;
    // Every coefficient of every table non-zero: at 25 C only a0 remains.
    for (i64 row = 1; row <= 20; ++row)
        for (i64 slot = 1; slot <= 68; ++slot)
            if (slot != ci::PTZ_ALPHA1 && slot != ci::PTZ_ALPHA2) ft(row, slot) = 0.001 * slot + 0.1 * row;
    auto& e = sys.r->chin.ptzidex2;
    e.ncc = e.naa = e.ncca = e.ncaa = e.nnca = 1;
    gc::PitzerState s;
    gc::pitz_tran(*sys.r, s, 25.0);
    const auto& x = sys.r->chin.ptzindex1;
    auto a0 = [&](i64 row, i64 slot) { return ft(row, slot); };
    struct Case {
        std::string c, a;
        double factor;   // C / C-phi = 1 / (2 sqrt|zc za|)
    };
    const std::vector<Case> cases = {{"na+", "cl-", 0.5},
                                     {"ca+2", "cl-", 1.0 / (2.0 * std::sqrt(2.0))},
                                     {"na+", "so4-2", 1.0 / (2.0 * std::sqrt(2.0))},
                                     {"ca+2", "so4-2", 0.25}};
    for (const auto& c : cases) {
        const i64 p = x.pair_ca(sys.cat(c.c), sys.ani(c.a));
        EXPECT_DOUBLE_EQ(s.beta0(p), a0(p, ci::PTZ_BETA0)) << c.c;
        EXPECT_DOUBLE_EQ(s.beta1(p), a0(p, ci::PTZ_BETA1)) << c.c;
        EXPECT_DOUBLE_EQ(s.beta2(p), a0(p, ci::PTZ_BETA2)) << c.c;
        EXPECT_DOUBLE_EQ(s.c(p), a0(p, ci::PTZ_CPHI) * c.factor) << c.c << " " << c.a;
    }
    EXPECT_DOUBLE_EQ(s.theta_cc(1), a0(1, ci::PTZ_THETA_CC));
    EXPECT_DOUBLE_EQ(s.theta_aa(1), a0(1, ci::PTZ_THETA_AA));
    EXPECT_DOUBLE_EQ(s.psi_cca(1), a0(1, ci::PTZ_PSI_CCA));
    EXPECT_DOUBLE_EQ(s.psi_caa(1), a0(1, ci::PTZ_PSI_CAA));
    EXPECT_DOUBLE_EQ(s.zeta(1), a0(1, ci::PTZ_ZETA_NCA));
    for (i64 row = 1; row <= x.nnc; ++row) EXPECT_DOUBLE_EQ(s.lam_nc(row), 2.0 * a0(row, ci::PTZ_LAMBDA_NC));
    for (i64 row = 1; row <= x.nneu * x.nani; ++row)
        EXPECT_DOUBLE_EQ(s.lam_na(row), 2.0 * a0(row, ci::PTZ_LAMBDA_NA));

    // Away from 25 C each term of the temperature function is present once.
    const i64 p = x.pair_ca(sys.cat("na+"), sys.ani("cl-"));
    for (i64 k = 0; k < 6; ++k) ft(p, ci::PTZ_BETA0 + k) = 0.0;
    const double t = 373.15, tr = 298.15;
    const std::vector<double> u = {1.0, 1 / t - 1 / tr, std::log(t / tr), t - tr, t * t - tr * tr,
                                   1 / (t * t) - 1 / (tr * tr)};
    for (i64 k = 0; k < 6; ++k) {
        ft(p, ci::PTZ_BETA0 + k) = 1.0;
        gc::pitz_tran(*sys.r, s, 100.0);
        EXPECT_NEAR(s.beta0(p), u[static_cast<std::size_t>(k)], 1e-12 * std::fabs(u[static_cast<std::size_t>(k)]))
            << k;
        ft(p, ci::PTZ_BETA0 + k) = 0.0;
    }
    // A-phi in the log K form c1 ln T + c2 + c3 T + c4/T + c5/T^2 + c6 T^2.
    auto& ap = sys.r->chin.aphi0;
    for (i64 k = 1; k <= 6; ++k) ap(k) = 0.0;
    const std::vector<double> basis = {std::log(t), 1.0, t, 1 / t, 1 / (t * t), t * t};
    for (i64 k = 1; k <= 6; ++k) {
        ap(k) = 1.0;
        gc::pitz_tran(*sys.r, s, 100.0);
        EXPECT_NEAR(s.aphi, basis[static_cast<std::size_t>(k - 1)], 1e-12 * basis[static_cast<std::size_t>(k - 1)]);
        ap(k) = 0.0;
    }
}

TEST(Pitz, NaClAgainstRobinsonAndStokes) {
    // Na-Cl at 25 C: beta0 = 0.0765, beta1 = 0.2664, C-phi = 0.00127, alpha1 = 2
    // (Pitzer and Mayorga, J. Phys. Chem. 77, 2300 (1973)); A-phi = 0.3915
    // (Pitzer, Activity Coefficients in Electrolyte Solutions, 2nd ed. (1991)).
    // Reference: Robinson and Stokes, Electrolyte Solutions, 2nd ed. (1959),
    // Appendix 8.10: mean activity and osmotic coefficients of NaCl at 25 C.
    System sys({"h2o", "na+", "cl-"}, {0, 1, -1}, 3);
    sys.index();
    sys.pair("na+", "cl-", 0.0765, 0.2664, 0.0, 0.00127, 2.0, 12.0);
    sys.aphi(0.3915);
    gc::PitzerState s;
    gc::pitz_tran(*sys.r, s, 25.0);
    struct Case {
        double m, gamma, phi;
    };
    const std::vector<Case> cases = {{0.1, 0.778, 0.9324}, {1.0, 0.657, 0.9355}, {3.0, 0.714, 1.0453}, {6.0, 0.986, 1.2706}};
    for (const auto& c : cases) {
        const auto res = sys.eval(s, {0, c.m, c.m});
        const double gpm = std::sqrt(res.gam[1] * res.gam[2]);
        const double phi = -WATER_MOL * std::log(res.aw) / (2.0 * c.m);
        EXPECT_NEAR(gpm / c.gamma, 1.0, 0.01) << c.m;
        EXPECT_NEAR(phi / c.phi, 1.0, 0.01) << c.m;
        // log10 outputs and the mole-fraction water coefficient.
        EXPECT_NEAR(res.glog[1], std::log10(res.gam[1]), 1e-14);
        EXPECT_NEAR(res.glog[0], std::log10(res.aw), 1e-14);
        EXPECT_NEAR(res.aw_x, res.aw * (WATER_MOL + 2 * c.m) / WATER_MOL, 1e-15);
        EXPECT_DOUBLE_EQ(s.ptzh2o[1], res.aw);
    }
    EXPECT_TRUE(sys.log().empty());
}

namespace {

// A mixed brine with every kind of term: 1-1, 2-1, 1-2 and 2-2 pairs (the
// 2-2 pair with beta2), a pair with beta2 but alpha2 = 0, mixing terms of
// unlike charges, both triplet kinds, neutral lambdas and a zeta term; one
// cation and one anion are complexes.
std::unique_ptr<System> brine() {
    auto p = std::make_unique<System>(std::vector<std::string>{"h2o", "na+", "ca+2", "cl-", "so4-2", "co2(aq)", "k+", "caoh+", "hso4-"},
                                      std::vector<double>{0, 1, 2, -1, -2, 0, 1, 1, -1}, 7);
    System& sys = *p;
    sys.index();
    sys.aphi(0.3915);
    sys.pair("na+", "cl-", 0.0765, 0.2664, 0.0, 0.00127, 2.0, 12.0, 7e-4);
    sys.pair("ca+2", "cl-", 0.3159, 1.614, -0.5, -0.00034, 2.0, 0.0);
    sys.pair("na+", "so4-2", 0.01958, 1.113, 0.0, 0.00497, 2.0, 12.0);
    sys.pair("ca+2", "so4-2", 0.2, 3.1973, -54.24, 0.0, 1.4, 12.0);
    sys.pair("k+", "cl-", 0.04835, 0.2122, 0.0, -0.00084, 2.0, 12.0);
    sys.pair("caoh+", "cl-", -0.1747, -0.2303, 0.0, 0.0, 2.0, 12.0);
    sys.pair("na+", "hso4-", 0.0454, 0.398, 0.0, 0.0, 2.0, 12.0);
    sys.pair("ca+2", "hso4-", 0.2145, 2.53, 0.0, 0.0, 2.0, 12.0);
    sys.theta_cc("na+", "ca+2", 0.07);
    sys.theta_cc("na+", "k+", -0.012);
    sys.theta_aa("cl-", "so4-2", 0.02);
    sys.theta_aa("cl-", "hso4-", -0.006);
    sys.psi_cca("na+", "ca+2", "cl-", -0.007);
    sys.psi_cca("na+", "k+", "so4-2", -0.01);
    sys.psi_caa("na+", "cl-", "so4-2", 0.0014);
    sys.psi_caa("ca+2", "cl-", "so4-2", -0.018);
    sys.lambda_c("co2(aq)", "na+", 0.1);
    sys.lambda_c("co2(aq)", "ca+2", 0.183);
    sys.lambda_a("co2(aq)", "cl-", -0.005);
    sys.lambda_a("co2(aq)", "so4-2", 0.097);
    sys.zeta("co2(aq)", "na+", "cl-", -0.0016);
    sys.zeta("co2(aq)", "ca+2", "so4-2", 0.05);
    return p;
}

// Gibbs-Duhem: 55.51 d ln a_w/dm_k + 1 + sum_i m_i d ln gamma_i/dm_k = 0, and
// the cross derivatives d ln gamma_i/dm_k = d ln gamma_k/dm_i of one excess
// free energy, by central differences in every solute molality.
void check_consistency(System& sys, gc::PitzerState& s, const std::vector<double>& m, double tol) {
    const std::size_t n = m.size();
    std::vector<std::vector<double>> dln(n, std::vector<double>(n, 0.0));
    std::vector<double> dlnaw(n, 0.0);
    for (std::size_t k = 1; k < n; ++k) {
        const double h = 1e-5 * m[k];
        auto mp = m, mm = m;
        mp[k] += h;
        mm[k] -= h;
        const auto rp = sys.eval(s, mp), rm = sys.eval(s, mm);
        for (std::size_t i = 1; i < n; ++i) dln[i][k] = (rp.lng[i] - rm.lng[i]) / (2 * h);
        dlnaw[k] = (rp.lnaw - rm.lnaw) / (2 * h);
    }
    for (std::size_t k = 1; k < n; ++k) {
        double gd = WATER_MOL * dlnaw[k] + 1.0;
        for (std::size_t i = 1; i < n; ++i) gd += m[i] * dln[i][k];
        EXPECT_NEAR(gd, 0.0, tol) << "Gibbs-Duhem, species " << sys.names[k];
        for (std::size_t i = 1; i < k; ++i)
            EXPECT_NEAR(dln[i][k], dln[k][i], tol * (1.0 + std::fabs(dln[i][k])))
                << sys.names[i] << " / " << sys.names[k];
    }
}

}  // namespace

TEST(Pitz, MixedBrineIsThermodynamicallyConsistent) {
    auto p = brine();
    System& sys = *p;
    gc::PitzerState s;
    const std::vector<double> strong = {0, 2.0, 0.8, 3.0, 0.3, 0.2, 0.3, 0.05, 0.02};
    const std::vector<double> dilute = {0, 1e-3, 2e-4, 1.2e-3, 1e-4, 1e-3, 3e-4, 1e-5, 2e-5};
    for (int mopr23 : {0, 1}) {
        sys.r->drv.mop_react.mopr[23] = mopr23;
        for (double tc : {25.0, 90.0}) {
            gc::pitz_tran(*sys.r, s, tc);
            check_consistency(sys, s, strong, 2e-6);
            check_consistency(sys, s, dilute, 2e-6);
        }
    }
    EXPECT_TRUE(sys.log().empty());
}

TEST(Pitz, MixingTermsOnlyForUnlikeCharges) {
    auto p = brine();
    System& sys = *p;
    gc::PitzerState s0, s1;
    gc::pitz_tran(*sys.r, s0, 25.0);
    gc::pitz_tran(*sys.r, s1, 25.0);
    // Na-K-Cl alone: ions of equal charge, no E-theta either way.
    const std::vector<double> nak = {0, 1.0, 0.0, 1.5, 0.0, 0.0, 0.5, 0.0, 0.0};
    sys.r->drv.mop_react.mopr[23] = 0;
    const auto a0 = sys.eval(s0, nak);
    sys.r->drv.mop_react.mopr[23] = 1;
    const auto a1 = sys.eval(s1, nak);
    // (species of zero molality still see the Na-Ca and Cl-SO4 entries)
    for (std::size_t i : {1, 3, 5, 6}) EXPECT_EQ(a0.lng[i], a1.lng[i]) << sys.names[i];
    EXPECT_EQ(a0.aw, a1.aw);
    // Na-Ca-Cl: the 1-2 pair gets E-theta unless MOPR(23) is set.
    const std::vector<double> naca = {0, 1.0, 0.5, 2.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    sys.r->drv.mop_react.mopr[23] = 0;
    const auto b0 = sys.eval(s0, naca);
    sys.r->drv.mop_react.mopr[23] = 1;
    const auto b1 = sys.eval(s1, naca);
    EXPECT_GT(std::fabs(b0.lng[1] - b1.lng[1]), 1e-3);
    EXPECT_GT(std::fabs(b0.lng[2] - b1.lng[2]), 1e-3);
}

TEST(Pitz, AlphaZeroAndDiluteSolutionsStayFinite) {
    // A pair whose alphas are both 0 carries no beta1 or beta2 terms: the same
    // coefficients as with those betas zero, finite at any ionic strength, and
    // no message.
    auto make = [](double b1, double b2) {
        auto p = std::make_unique<System>(std::vector<std::string>{"h2o", "na+", "cl-", "ca+2"},
                                          std::vector<double>{0, 1, -1, 2}, 4);
        System& sys = *p;
        sys.index();
        sys.aphi(0.3915);
        sys.pair("na+", "cl-", 0.0765, b1, b2, 0.00127, 0.0, 0.0);
        sys.pair("ca+2", "cl-", 0.3159, 1.614, 0.0, -0.00034, 2.0, 0.0);
        return p;
    };
    auto pw = make(0.2664, -3.0), po = make(0.0, 0.0);
    System &with = *pw, &without = *po;
    gc::PitzerState sw, so;
    gc::pitz_tran(*with.r, sw, 25.0);
    gc::pitz_tran(*without.r, so, 25.0);
    for (double m : {1e-12, 1e-8, 1e-4, 0.5, 4.0}) {
        const std::vector<double> mol = {0, m, 3 * m, m};
        const auto a = with.eval(sw, mol), b = without.eval(so, mol);
        for (std::size_t i = 0; i < a.lng.size(); ++i) {
            EXPECT_TRUE(std::isfinite(a.lng[i])) << m << " " << i;
            EXPECT_EQ(a.lng[i], b.lng[i]) << m << " " << i;
        }
        EXPECT_TRUE(std::isfinite(a.aw));
        EXPECT_EQ(a.aw, b.aw);
    }
    EXPECT_TRUE(with.log().empty());
}

TEST(Pitz, ElectronAndSurfaceSitesStayOutOfTheSums) {
    // The electron's entry holds an activity (1e5 at pe -5) and a surface site
    // its sites: neither changes the coefficients of the solution's ions.
    auto make = [](bool extra) {
        std::vector<std::string> nm = {"h2o", "na+", "ca+2", "cl-"};
        std::vector<double> z = {0, 1, 2, -1};
        if (extra) {
            nm.insert(nm.begin() + 4, {"e-", "xoh-"});
            z.insert(z.begin() + 4, {-1, -1});
        }
        auto p = std::make_unique<System>(nm, z, static_cast<i64>(nm.size()));
        System& sys = *p;
        if (extra) {
            sys.r->chin.ichemcons.ne() = 5;
            sys.r->chs.aqkin16(6) = 2;
        }
        sys.index();
        sys.aphi(0.3915);
        sys.pair("na+", "cl-", 0.0765, 0.2664, 0.0, 0.00127, 2.0, 12.0);
        sys.pair("ca+2", "cl-", 0.3159, 1.614, 0.0, -0.00034, 2.0, 12.0);
        sys.theta_cc("na+", "ca+2", 0.07);
        return p;
    };
    auto pa = make(false), pb = make(true);
    gc::PitzerState sa, sb;
    gc::pitz_tran(*pa->r, sa, 25.0);
    gc::pitz_tran(*pb->r, sb, 25.0);
    const auto a = pa->eval(sa, {0, 1.0, 0.5, 2.0});
    // eval's ionic strength and summ would count them: give them through conc only.
    Arr<double> conc(6), gamp(7, 1.0), gamc(1, 1.0), glogp(7, 0.0), glogc(1, 0.0);
    const double m[6] = {1.0, 1.0, 0.5, 2.0, 1e5, 3.0};
    for (i64 j = 1; j <= 6; ++j) conc(j) = m[j - 1];
    const double ionic = 0.5 * (1.0 + 4 * 0.5 + 2.0);
    gc::pitz(*pb->r, sb, 3.5, ionic, std::sqrt(ionic), conc, gamp, gamc, glogp, glogc);
    for (i64 j = 2; j <= 4; ++j) EXPECT_DOUBLE_EQ(glogp(j) * std::log(10.0), a.lng[static_cast<std::size_t>(j - 1)]) << j;
    EXPECT_DOUBLE_EQ(gamp(1), a.aw);
}

TEST(Pitz, SolutionWithoutIonsReportsTooPureWater) {
    // Only neutral species: the ionic strength is at its floor 1e-20; every
    // ion-interaction term vanishes and a_w = exp(-summ/55.51).
    System sys({"h2o", "na+", "cl-", "co2(aq)", "sio2(aq)"}, {0, 1, -1, 0, 0}, 5);
    sys.index();
    sys.aphi(0.3915);
    sys.pair("na+", "cl-", 0.0765, 0.2664, 0.0, 0.00127, 2.0, 12.0);
    sys.lambda_c("co2(aq)", "na+", 0.1);
    gc::PitzerState s;
    gc::pitz_tran(*sys.r, s, 25.0);
    const auto res = sys.eval(s, {0, 0.0, 0.0, 0.5, 0.3});
    for (double v : res.lng) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(res.lng[3], 0.0, 1e-15);
    EXPECT_NEAR(res.aw, std::exp(-0.8 / WATER_MOL), 1e-15);
    // Na+: the Debye-Hueckel part of F and 2 lambda m of CO2(aq).
    EXPECT_NEAR(res.lng[1], -0.3915 * (1e-10 / (1 + 1.2e-10) + std::log(1 + 1.2e-10) / 0.6) + 0.2 * 0.5, 1e-15);
    const auto log = sys.log();
    ASSERT_EQ(log.size(), 1u);
    // The same line as a list-directed write of the ionic strength.
    EXPECT_EQ(log[0], " Too pure water, ionic strength=    9.9999999999999995E-021");
}

TEST(Pitz, FromTheDatabaseSectionToActivityCoefficients) {
    // The reader's lists, pair rows and entry members as the model reads them:
    // the fixture section holds Na-Cl and Ca-Cl of Pitzer and Mayorga (1973)
    // and an A-phi table, mixing, triplet, lambda and zeta entries.
    // References: Robinson and Stokes (1959), Appendix 8.10: gamma+- of NaCl
    // 0.657 (1 m), 0.986 (6 m); of CaCl2 0.518 (0.1 m), 0.448 (0.5 m), 0.500 (1 m).
    System sys({"h2o", "na+", "ca+2", "al+3", "cl-", "so4-2", "co2(aq)"}, {0, 1, 2, 3, -1, -2, 0}, 7);
    gc::pitz_index(*sys.r);
    {
        std::ifstream in(std::string(KX_TEST_DATA) + "/thermodb/pitzer.dat");
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(sys.dir / "pitz.dat") << text.str();
    }
    ci::pitz_data(*sys.r, "pitz.dat");
    gc::PitzerState s;
    gc::pitz_tran(*sys.r, s, 25.0);
    struct Case {
        double mna, mca, gamma;
        int cation;
    };
    for (const auto& c : std::vector<Case>{{1.0, 0, 0.657, 1}, {6.0, 0, 0.986, 1}, {0, 0.1, 0.518, 2},
                                           {0, 0.5, 0.448, 2}, {0, 1.0, 0.500, 2}}) {
        const auto res = sys.eval(s, {0, c.mna, c.mca, 0, c.mna + 2 * c.mca, 0, 0});
        const double gpm = c.cation == 1 ? std::sqrt(res.gam[1] * res.gam[4])
                                         : std::cbrt(res.gam[2] * res.gam[4] * res.gam[4]);
        EXPECT_NEAR(gpm / c.gamma, 1.0, 0.01) << c.mna << " " << c.mca;
    }
    check_consistency(sys, s, {0, 1.5, 0.4, 0.01, 2.4, 0.2, 0.3}, 2e-6);
    gc::pitz_tran(*sys.r, s, 150.0);
    check_consistency(sys, s, {0, 1.5, 0.4, 0.01, 2.4, 0.2, 0.3}, 2e-6);
}

TEST(Pitz, ShippedPitzerDatabaseGivesPublishedCoefficients) {
    // The shipped Pitzer database read by the database reader: NaCl at 25 C
    // against Robinson and Stokes (1959), Appendix 8.10.
    System sys({"h2o", "na+", "ca+2", "cl-"}, {0, 1, 2, -1}, 4);
    gc::pitz_index(*sys.r);
    std::filesystem::copy_file(std::string(KX_SOURCE_DIR) + "/data/thermok_pitzer.dat", sys.dir / "thermok_pitzer.dat");
    ci::pitz_data(*sys.r, "thermok_pitzer.dat");
    gc::PitzerState s;
    gc::pitz_tran(*sys.r, s, 25.0);
    struct Case {
        double m, gamma, phi;
    };
    for (const auto& c : std::vector<Case>{{0.1, 0.778, 0.9324}, {1.0, 0.657, 0.9355}, {3.0, 0.714, 1.0453},
                                           {6.0, 0.986, 1.2706}}) {
        const auto res = sys.eval(s, {0, c.m, 0, c.m});
        EXPECT_NEAR(std::sqrt(res.gam[1] * res.gam[3]) / c.gamma, 1.0, 0.01) << c.m;
        EXPECT_NEAR(-WATER_MOL * res.lnaw / (2 * c.m) / c.phi, 1.0, 0.01) << c.m;
    }
    // Mixed Na-Ca-Cl at 150 C with all the database's entries for these ions.
    gc::pitz_tran(*sys.r, s, 150.0);
    check_consistency(sys, s, {0, 2.0, 0.5, 3.0}, 2e-6);
}

TEST(Pitz, ParallelBlocksGiveTheSerialResults) {
    auto p = brine();
    System& sys = *p;
    const int nblocks = 1000;
    const std::size_t naq = sys.names.size();
    auto block_m = [&](int b) {
        std::vector<double> m(naq, 0.0);
        for (std::size_t i = 1; i < naq; ++i) m[i] = 0.01 + 0.5 * std::fabs(std::sin(0.37 * b + 1.3 * i));
        return m;
    };
    auto block_t = [](int b) { return 10.0 + 0.19 * b; };
    // One workspace per thread, as the chemistry loop keeps them.
    auto run = [&](bool parallel) {
        std::vector<double> out(static_cast<std::size_t>(nblocks) * (naq + 1), 0.0);
        std::vector<gc::Workspace> ws(static_cast<std::size_t>(std::max(4, omp_get_max_threads())));
        for (auto& w : ws) gc::size_workspace(w, *sys.r);
        auto one = [&](i64 b) {
            auto& w = ws[static_cast<std::size_t>(omp_get_thread_num())];
            gc::pitz_tran(*sys.r, w.pitzer, block_t(static_cast<int>(b)));
            const auto m = block_m(static_cast<int>(b));
            w.summ = w.ionstr = 0.0;
            for (std::size_t i = 0; i < naq; ++i) {
                w.call(static_cast<i64>(i + 1)) = i == 0 ? 1.0 : m[i];
                if (i == 0) continue;
                w.summ += m[i];
                w.ionstr += 0.5 * sys.z[i] * sys.z[i] * m[i];
            }
            w.sqrti = std::sqrt(w.ionstr);
            gc::pitz(*sys.r, w);
            const std::size_t base = static_cast<std::size_t>(b - 1) * (naq + 1);
            for (i64 j = 1; j <= static_cast<i64>(naq); ++j)
                out[base + static_cast<std::size_t>(j - 1)] = j <= sys.npri ? w.glogp(j) : w.glogc(j - sys.npri);
            out[base + naq] = w.gamp(sys.npri + 1);
        };
        if (parallel) {
            // Each block is published with release semantics and read back with
            // acquire semantics, so that a race detector sees the hand-over to
            // the main thread that the loop's closing barrier provides.
            std::atomic<i64> done{0};
            const int saved = omp_get_max_threads();
            omp_set_num_threads(static_cast<int>(ws.size()));
            kx::parallel_for(1, nblocks, 2, kx::Schedule::guided1, [&](i64 b) {
                one(b);
                done.fetch_add(1, std::memory_order_release);
            });
            omp_set_num_threads(saved);
            EXPECT_EQ(done.load(std::memory_order_acquire), nblocks);
        } else {
            for (i64 b = 1; b <= nblocks; ++b) one(b);
        }
        return out;
    };
    const auto serial = run(false);
    const auto par = run(true);
    ASSERT_EQ(serial.size(), par.size());
    EXPECT_EQ(std::memcmp(serial.data(), par.data(), serial.size() * sizeof(double)), 0);
    for (double v : serial) EXPECT_TRUE(std::isfinite(v));
}

TEST(PsLower, VapourPressureLoweredByTheBlockWaterActivity) {
    System sys({"h2o", "na+", "cl-"}, {0, 1, -1}, 3);
    auto& r = *sys.r;
    r.chin.constraints(4) = 0.5;
    r.drv.mop_react.mopr[24] = 1;
    // Before the chemical state is sized: unchanged.
    EXPECT_EQ(gc::ps_lower(r, 2.0e5, 1), 2.0e5);
    r.chs.water_activity.t.resize(3, 3);
    r.chs.water_activity.aw(1) = 0.3;   // below the floor: the floor
    r.chs.water_activity.aw(2) = 0.8;
    r.chs.water_activity.aw(3) = 1.2;   // not an activity: unchanged
    EXPECT_DOUBLE_EQ(gc::ps_lower(r, 2.0e5, 1), 1.0e5);
    EXPECT_DOUBLE_EQ(gc::ps_lower(r, 2.0e5, 2), 1.6e5);
    EXPECT_EQ(gc::ps_lower(r, 2.0e5, 3), 2.0e5);
    r.drv.mop_react.mopr[24] = 0;
    EXPECT_EQ(gc::ps_lower(r, 2.0e5, 2), 2.0e5);
}
