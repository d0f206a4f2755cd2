// The reference solutions of the reactive end-to-end cases, each checked on
// its own: the column solutions against values of the error function (Python's
// math.erfc) and against their differential equation and inlet condition, the
// calcite equilibrium against published solubility data, the exchange front
// against its mass balance.
#include <gtest/gtest.h>

#include "reactive_refs.hpp"

using namespace kxref;

TEST(ReactiveReferences, ColumnSolutionsMatchTabulatedValuesAndTheirEquation) {
    // values from 0.5 (erfc(a) + e^b erfc(c)) evaluated with Python's math.erfc
    EXPECT_NEAR(ogata_banks(0.1, 5000, 1e-5, 1e-7), 0.08006675260587146, 1e-12);
    EXPECT_NEAR(ogata_banks(0.05, 5000, 1e-5, 1e-7), 0.6161631471882326, 1e-12);
    EXPECT_NEAR(ogata_banks(0.2, 1e4, 1e-5, 1e-7, 2.0), 1.697066304552496e-06, 1e-15);
    EXPECT_NEAR(exp_erfc(30.0, 6.0), 0.00022997011937921777, 1e-12 * 0.00022997011937921777);
    // beyond the range of exp and erfc: e^(900) erfc(30) = (1 / (30 sqrt(pi))) (1 - 1/1800 + 3/1800^2 - ...)
    EXPECT_NEAR(exp_erfc(900.0, 30.0), 0.01880631945159188 * (1 - 1 / 1800.0 + 3 / (1800.0 * 1800.0)), 1e-9);

    // both solve R dC/dt + v dC/dx = D d2C/dx2; the flux form meets v = v C - D dC/dx at the inlet
    const double v = 3e-5, D = 4e-7, R = 1.7, t = 6000, h = 1e-4, ht = 1.0;
    for (auto f : {&ogata_banks, &flux_inlet}) {
        for (double x : {0.02, 0.08, 0.12}) {
            const double c = f(x, t, v, D, R);
            const double ct = (f(x, t + ht, v, D, R) - f(x, t - ht, v, D, R)) / (2 * ht);
            const double cx = (f(x + h, t, v, D, R) - f(x - h, t, v, D, R)) / (2 * h);
            const double cxx = (f(x + h, t, v, D, R) - 2 * c + f(x - h, t, v, D, R)) / (h * h);
            EXPECT_NEAR(R * ct + v * cx - D * cxx, 0.0, 1e-3 * std::fabs(v * cx) + 1e-12) << "x=" << x;
        }
    }
    EXPECT_NEAR(ogata_banks(0.0, t, v, D, R), 1.0, 1e-12);
    const double c0 = flux_inlet(0.0, t, v, D, R);
    const double dc = (flux_inlet(h, t, v, D, R) - flux_inlet(0.0, t, v, D, R)) / h;
    EXPECT_NEAR(v * c0 - D * dc, v, 2e-3 * v);
}

TEST(ReactiveReferences, DatabaseFitReproducesTheLogKGrid) {
    const Database db(std::string(KX_SOURCE_DIR) + "/data/thermok.dat");
    const auto& row = db.row("calcite");
    ASSERT_EQ(row.t.size(), 8u);
    for (std::size_t k = 0; k < row.t.size(); ++k) EXPECT_NEAR(db.logk("calcite", row.t[k]), row.v[k], 0.03) << row.t[k];
    EXPECT_NEAR(db.logk("co2(aq)", 25.0), -6.3447, 0.01);
    EXPECT_NEAR(db.logk("co2(g)", 25.0), -7.8136, 0.01);
}

TEST(ReactiveReferences, CalciteSolubilityMatchesPublishedData) {
    const Database db(std::string(KX_SOURCE_DIR) + "/data/thermok.dat");
    // calcite in water open to air (pCO2 = 10^-3.5 atm) at 25 C: pH 8.26 to 8.3
    // and 0.49 to 0.52 mmol/kg dissolved calcium (Plummer and Busenberg 1982;
    // Stumm and Morgan, Aquatic Chemistry, 3rd ed., example 4.9)
    const CalciteSystem s25(db, 25.0);
    const auto air = s25.open(std::pow(10.0, -3.5) * 1.01325);
    EXPECT_NEAR(air.ph, 8.27, 0.06);
    EXPECT_NEAR(air.tot_ca, 0.505e-3, 0.03e-3);
    EXPECT_NEAR(air.tot_h + 2 * air.tot_ca - air.tot_c, 0.0, 1e-12);
    // at 1 bar CO2 about 10 mmol/kg (Plummer and Busenberg: 10.1 at 25 C)
    EXPECT_NEAR(s25.open(1.0).tot_ca, 9.5e-3, 1.5e-3);
    // the solubility falls with temperature (retrograde)
    EXPECT_LT(CalciteSystem(db, 60.0).open(1.0).tot_ca, s25.open(1.0).tot_ca);

    // the closed solver conserves its invariants and agrees with the open one
    // at the CO2 pressure it ends at
    for (double t : {25.0, 60.0, 100.0}) {
        const CalciteSystem s(db, t);
        const auto c = s.closed(1e-2, 1e-6, 1e-2 + 2e-6);
        const double x = c.tot_ca - 1e-6;
        EXPECT_GT(x, 1e-4) << t;
        EXPECT_NEAR(c.tot_c, 1e-2 + 2e-6 + x, 1e-14);
        EXPECT_NEAR(c.tot_h, 1e-2 - x, 1e-14);
        const auto o = s.open(c.pco2);
        EXPECT_NEAR(o.ph, c.ph, 1e-9) << t;
        EXPECT_NEAR(o.tot_ca, c.tot_ca, 1e-9 * c.tot_ca) << t;
    }
}

TEST(ReactiveReferences, ExchangeFrontObeysItsMassBalance) {
    Exchange ex;
    ex.k_ca = 0.4;
    // isotherm: beta_ca / beta_na^2 = a_ca / (K^2 a_na^2)
    for (double ca : {1e-6, 1e-4, 1e-3}) {
        const double na = 1e-3, b = ex.beta_ca(na, ca, 0.96, 0.86);
        EXPECT_NEAR(b / ((1 - b) * (1 - b)), 0.86 * ca / (0.16 * 0.96 * na * 0.96 * na), 1e-9 * b / ((1 - b) * (1 - b)));
    }
    // A column of length L initially at (x0, b0) fed with (x1, b1): the Ca held
    // behind a shock at s = vs t plus the Ca ahead of it equals the initial Ca
    // plus what entered, v t N x1, less what left (none before breakthrough).
    const double v = 2e-5, N = 2e-3, Q = 0.05, L = 1.0, t = 3e4;
    const double x0 = 1e-6, x1 = 0.999, b0 = ex.beta_ca(N * (1 - x0), N * x0 / 2, 1, 1),
                 b1 = ex.beta_ca(N * (1 - x1), N * x1 / 2, 1, 1);
    EXPECT_GT(b1, x1);
    EXPECT_LT(b0, 0.05);
    const double vs = Exchange::shock_velocity(v, Q, N, b1 - b0, x1 - x0), s = vs * t;
    ASSERT_LT(s, L);
    const double held = (N * x1 + Q * b1) * s + (N * x0 + Q * b0) * (L - s);
    const double initial = (N * x0 + Q * b0) * L;
    EXPECT_NEAR(held, initial + v * t * N * x1 - v * t * N * x0, 1e-12 * held);
}
