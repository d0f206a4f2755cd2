// The implicit transport system against closed-form references: Ogata-Banks
// for continuous injection (with the numerical dispersion of implicit
// upstream weighting), linear sorption as retardation, first-order decay, and
// the conservation of the dissolved amount in a closed system.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "common/parallel.hpp"
#include "column_fixture.hpp"

namespace kx::test {
namespace {

// Largest deviation from Ogata-Banks over the column blocks, for pore velocity
// v and physical dispersion D at time t, adding the numerical dispersion of
// implicit upwinding v dx / 2 + v^2 dt / 2.
double ob_deviation(const TransportColumn& col, double v, double D, double t) {
    const double dnum = v * col.dx / 2.0 + v * v * col.dt / 2.0;
    double worst = 0.0;
    for (i64 n = 2; n <= col.ncol + 1; ++n)
        worst = std::max(worst, std::fabs(col.utold(n, 1) - ogata_banks(col.x(n), t, v, D + dnum)));

    return worst;
}

TEST(TransportColumn, TracerMatchesOgataBanksForEverySolver) {
    for (i64 solver : {2, 3, 4, 5, 6}) {
        TransportColumn col;
        col.D = 1e-7;
        col.dt = 250.0;   // Courant number 0.25
        col.solver = solver;
        col.build();
        for (int k = 0; k < 200; ++k) ASSERT_TRUE(col.step());
        const double v = col.q / col.phi;
        EXPECT_LT(ob_deviation(col, v, col.D, 200 * col.dt), 0.02) << "solver " << solver;
    }
}

TEST(TransportColumn, LinearSorptionRetardsTheFrontByR) {
    // Kd chosen for R = 1 + rho_s Kd (1 - phi) / phi = 2; the same R given
    // directly as a retardation factor (solid density 0) must agree.
    const double rhos = 2.65, phi = 0.25;
    const double kdv = (2.0 - 1.0) * phi / ((1.0 - phi) * rhos);
    const double R = 1.0 + rhos * kdv * (1.0 - phi) / phi;
    struct Case {
        double kd, rho;
    } cases[] = {{kdv, rhos}, {R, 0.0}};
    for (const auto& c : cases) {
        TransportColumn col;
        col.D = 1e-7;
        col.dt = 250.0;
        col.build();
        for (i64 n = 1; n <= col.nel(); ++n) col.run->chin.transport(n, 8) = 1;
        const coupling::KdDecay kd{0.0, 0.0, 0.0, &c.kd, &c.rho, 1};
        for (int k = 0; k < 400; ++k) ASSERT_TRUE(col.step(&kd));
        // at R t the front has gone as far as an unretarded one at t
        const double v = col.q / col.phi / R;
        EXPECT_LT(ob_deviation(col, v, col.D / R, 400 * col.dt), 0.02) << "rho_s " << c.rho;
    }
}

TEST(TransportColumn, FirstOrderDecayFollowsTheImplicitFactor) {
    const double lam = 2e-5, dt = 500.0;
    const double a = 3.0, b = 2000.0;   // temperature law exp(a - b / T_K) / 86400
    const double lam_t = std::exp(a - b / (25.0 + 273.15)) / 86400.0;
    struct Case {
        i64 zone;
        double lambda, expected;   // per-step factor
    } cases[] = {
        {0, lam, 1.0 / (1.0 + lam * dt)},        // zone 0: decay without sorption
        {0, -1.0, 1.0 / (1.0 + lam_t * dt)},     // negative constant: temperature law
        {-1, lam, 1.0},                          // zone -1: no decay
    };
    for (const auto& c : cases) {
        TransportColumn col;
        col.q = 0.0;
        col.dt = dt;
        col.build();
        for (i64 n = 1; n <= col.nel(); ++n) {
            col.utold(n, 1) = 0.3;
            col.run->chin.transport(n, 8) = c.zone;
        }
        const double none = 0.0;
        const coupling::KdDecay kd{c.lambda, a, b, &none, &none, 0};
        for (int k = 0; k < 10; ++k) ASSERT_TRUE(col.step(&kd));
        for (i64 n = 2; n <= col.ncol + 1; ++n)
            ASSERT_NEAR(col.utold(n, 1), 0.3 * std::pow(c.expected, 10), 1e-12) << "zone " << c.zone;
    }
}

TEST(TransportColumn, ClosedSystemConservesTheDissolvedAmount) {
    for (i64 solver : {5, 6}) {
        TransportColumn col;
        col.D = 3e-7;
        col.solver = solver;
        col.build();
        kx::Run& r = *col.run;
        auto& cp = r.cpl;
        // no reservoirs: every block an ordinary block of its own size and
        // saturation, which changes over the step
        for (i64 n = 1; n <= col.nel(); ++n) {
            r.drv.e3(n) = col.dx * (1.0 + 0.5 * std::sin(0.3 * static_cast<double>(n)));
            cp.dtv(n) = col.dt / r.drv.e3(n);
            cp.phisatold(n, 1) = col.phi * (0.6 + 0.3 * std::cos(0.2 * static_cast<double>(n)));
            cp.phisat(n, 1) = col.phi * (0.7 + 0.2 * std::sin(0.1 * static_cast<double>(n)));
            col.utold(n, 1) = 1.0 + std::sin(0.05 * static_cast<double>(n * n));
        }
        auto mass = [&](bool old) {
            double s = 0.0;
            for (i64 n = 1; n <= col.nel(); ++n)
                s += r.drv.e3(n) * (old ? cp.phisatold(n, 1) : cp.phisat(n, 1)) * col.utold(n, 1);
            return s;
        };
        const double m0 = mass(true);
        ASSERT_TRUE(col.step());
        EXPECT_NEAR(mass(false) / m0, 1.0, 1e-10) << "solver " << solver;
    }
}

TEST(TransportColumn, ParallelLoopsGiveTheSerialResult) {
    auto run = [](int threads) {
        TransportColumn col;
        col.threads = threads;
        col.D = 1e-7;
        col.build();
        for (int k = 0; k < 20; ++k) col.step();
        std::vector<double> c;
        for (i64 n = 1; n <= col.nel(); ++n) c.push_back(col.utold(n, 1));
        return c;
    };
    const auto one = run(1), eight = run(8);
    omp_set_num_threads(1);
    kx::fork_always() = false;
    EXPECT_EQ(one, eight);
}

}  // namespace
}  // namespace kx::test
