// Fugacity coefficients: the virial law against values worked by hand and
// the example of its source, and where a block takes its coefficients from.
#include <gtest/gtest.h>

#include <cmath>

#include "calcite_system.hpp"
#include "common/messages.hpp"
#include "coupling/fugacity.hpp"

using namespace kx;
using namespace kx::coupling;

TEST(Fugacity, VirialLawByGas) {
    calcite::System s(2);
    auto& cs = s.r.chs;
    s.r.chin.ichemcons.ngas() = 5;
    cs.co2_gene1 = 1;
    cs.othergases_ix.ch4 = 2;
    cs.othergases_ix.h2s = 3;
    cs.othergases_ix.so2 = 4;
    cs.h2_gene1 = 5;
    struct Case {
        i64 g;
        double p, tk, lnphi;
    };
    // ln phi worked by hand from each gas's set
    const double t = 373.15, t2 = t * t;
    const Case cases[] = {
        {1, 100.0, t, (3.598 / t - 0.00227376 - 1430.87 / t2) * 100 + (-0.0104247 / t + 8.46271e-06 + 3.47644 / t2) * 5000},
        {2, 50.0, 320.0,
         (1.54946 / 320 - 0.000927827 - 537.779 / 102400.0) * 50 +
             (-0.00370814 / 320 + 3.33804e-06 + 1.20861 / 102400.0) * 1250},
        {3, 100.0, t, (3.598 / t - 0.00227376 - 1430.87 / t2) * 100 + (-0.0104247 / t + 8.46271e-06 + 3.47644 / t2) * 5000},
        {4, 100.0, t, 0.0},
        {5, 200.0, 300.0,
         (0.259789 / 300 - 7.2473e-05 - 12.5908 / 90000.0) * 200 +
             (-2.69962e-05 / 300 + 2.15622e-08 + 0.00471947 / 90000.0) * 20000},
        {1, 0.0, t, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(std::log(gas_fuga_coe(s.r, c.p, c.tk, c.g)), c.lnphi, 1e-12) << c.g << " " << c.p;
    // the law's own example: CO2 at 100 C and 100 bar
    EXPECT_NEAR(std::log(gas_fuga_coe(s.r, 100.0, 373.15, 1)), -0.2633, 5e-5);
    EXPECT_NEAR(gas_fuga_coe(s.r, 100.0, 373.15, 1), 0.7685, 5e-5);

    // waters use the law, blocks the flow's CO2 coefficient and ideal other gases
    Arr<double> phi(5);
    fugacomp(s.r, 0, 373.15, 100.0, phi);
    EXPECT_NEAR(phi(1), 0.7685, 5e-5);
    EXPECT_LT(phi(2), 1.0);
    s.r.fl.fuga_coe.resize(2, 0.0);
    s.r.fl.fuga_coe(2) = 0.61;
    fugacomp(s.r, 2, 373.15, 100.0, phi);
    EXPECT_EQ(phi(1), 0.61);
    for (i64 g = 2; g <= 5; ++g) EXPECT_EQ(phi(g), 1.0);
    fugacomp(s.r, -1, 373.15, 100.0, phi);
    for (i64 g = 1; g <= 5; ++g) EXPECT_EQ(phi(g), 1.0);
    // a non-positive coefficient stops the run
    s.r.fl.fuga_coe(1) = 0.0;
    EXPECT_THROW(fugacomp(s.r, 1, 373.15, 100.0, phi), RunStop);
}
