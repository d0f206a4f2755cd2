// Semi-analytical heat loss, its TABLE file, and the rock thermal laws.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <omp.h>

#include "flow/cycit_parts.hpp"
#include "flow/multi.hpp"

namespace {

using kx::i64;
namespace fs = std::filesystem;

// One active element losing heat through its area A to confining beds at T0.
struct LossCell {
    fs::path dir;
    std::unique_ptr<kx::Run> run;
    double A = 50.0, V = 10.0, k = 2.0, rho = 2600.0, c = 1000.0, T0 = 20.0, dT = 60.0;
    kx::Run& r() { return *run; }
    explicit LossCell(const std::string& tag = "") {
        // Process, test name and tag make up the directory name. The round-trip test gives its
        // second cell the tag _b, because the constructor wipes an existing directory of the same
        // name and both TABLE files are needed there.
        dir = fs::temp_directory_path() / ("kx_qloss_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + tag);
        fs::remove_all(dir);
        fs::create_directories(dir);
        run = std::make_unique<kx::Run>(dir.string());
        auto& d = r().drv;
        r().out().open_new();
        r().files.get("TABLE").open_new();
        auto& nn = d.nn;
        nn.nk = 3; nn.neq = 4; nn.nk1 = 4; nn.nph = 3; nn.nb = 6; nn.phase_words = 9; nn.nsec = 29;
        nn.nel = 2;
        d.bc = 1;
        d.e2.resize(2);
        d.e2(1) = 1;
        d.e2(2) = 2;
        d.e3.resize(2, V);
        d.e6.resize(2);
        d.e6(1) = T0 + dT;
        d.e6(2) = T0;
        d.ahtran.resize(2, 0.0);
        d.ahtran(1) = A;
        d.e1.resize(2, "A   1");
        // The analytic loss in the test is computed from these same three values, which give a
        // diffusivity of 2 / (2600 * 1000) = 7.7e-7 m2/s.
        d.solid.cwet[2] = k;
        d.solid.drok[2] = rho;
        d.solid.spht[2] = c;
        r().fl.sec_nsec = 29;
        r().fl.sec_nstates = 5;
        // The size is elements times states times words per state, so it has to change together
        // with sec_nstates and sec_nsec above.
        r().fl.secpar.resize(2 * 5 * 29, 0.0);
        // march() never writes this temperature, so the cell stays at 80 degrees, the constant
        // surface temperature that the analytic solution assumes.
        r().fl.sec(1, 1, 28) = T0 + dT;
        r().flw.p4.resize(4, 0.0);
        r().flw.l3.resize(16, 0.0);
        d.svz.mop[15] = 1;
    }
    // Cumulative heat lost per unit area over nsteps steps of dt.
    double march(int nsteps, double dt) {
        auto& d = r().drv;
        double Q = 0.0;
        d.cyc.sumtim = 0.0;
        for (int s = 1; s <= nsteps; ++s) {
            d.cyc.kcyc = s;
            d.dtdm.deltex = dt;
            r().flw.konit.kon = 1;
            // Clearing the entry first makes the value read after the call belong to this step
            // alone.
            r().flw.p4(4) = 0.0;
            kx::flow::qloss(r());
            // The entry is heat per unit volume of the element; times V and divided by A it
            // becomes heat per unit area, a factor of 10 / 50 = 0.2 here.
            Q += r().flw.p4(4) * V / A;
            r().flw.konit.kon = 2;
            kx::flow::qloss(r());
            // Time advances only after both calls, so qloss sees the time at the start of the
            // step: 0 in the first one.
            d.cyc.sumtim += dt;
        }
        return Q;
    }
};

}  // namespace

TEST(HeatLoss, MatchesTheSemiInfiniteConductionLoss) {
    LossCell cell;
    const double dt = 1.0e5;
    const double D = cell.k / (cell.rho * cell.c);
    for (int steps : {20, 100}) {
        // Each step count gets a fresh cell, so the march of 100 steps does not inherit the heat
        // profile of the 20 before it.
        LossCell run;
        const double Q = run.march(steps, dt);
        const double t = steps * dt;
        // This is the surface flux k dT / sqrt(pi D t) integrated from 0 to t. For 20 steps t is
        // 2e6 s and the loss is about 2.18e8 J/m2.
        const double exact = 2.0 * cell.k * cell.dT * std::sqrt(t / (std::numbers::pi * D));
        // the trial-function method is good to a few percent (3.5 % low at 100 steps here)
        EXPECT_NEAR(Q / exact, 1.0, 0.05) << steps << " steps";
    }
}

TEST(HeatLoss, ProfileParametersRoundTripThroughTable) {
    LossCell a;
    a.march(10, 1.0e5);
    const double ai = a.r().flw.heatloss_hist(1);
    // With a zero value the comparison at the end would also pass for a cell that had read
    // nothing.
    ASSERT_NE(ai, 0.0);
    kx::flow::write_heatloss_table(a.r());
    // The copy below reads the file from disk, so buffered records must be written out first.
    a.r().files.flush_all();
    LossCell b("_b");
    // The constructor opened an empty TABLE for this cell. It is closed before being overwritten,
    // then reopened as an existing file.
    b.r().files.get("TABLE").close();
    fs::copy_file(a.dir / "TABLE", b.dir / "TABLE", fs::copy_options::overwrite_existing);
    b.r().files.get("TABLE").open_old();
    // The second cell continues where the first stopped: ten steps of 1e5 s are done, so this is
    // step 11 at 1e6 s. It never marched itself, so the history value has to come from the file.
    b.r().drv.cyc.kcyc = 11;
    b.r().drv.cyc.sumtim = 1.0e6;
    b.r().drv.dtdm.deltex = 1.0e5;
    b.r().flw.konit.kon = 1;
    kx::flow::qloss(b.r());
    EXPECT_NEAR(b.r().flw.heatloss_hist(1), ai, std::fabs(ai) * 1e-12);
}

TEST(HeatLoss, WithoutAnEnergyEquationTheOptionIsSwitchedOff) {
    LossCell cell;
    // Three equations for three components leave none for energy; the constructor sets four.
    cell.r().drv.nn.neq = 3;
    cell.r().flw.konit.kon = 1;
    kx::flow::qloss(cell.r());
    EXPECT_EQ(cell.r().drv.svz.mop[15], 0);
}

namespace {

// A mesh of n elements with one material of each conductivity and heat-capacity law.
std::unique_ptr<kx::Run> thermal_run(i64 n) {
    auto rp = std::make_unique<kx::Run>("/tmp");
    kx::Run& r = *rp;
    auto& d = r.drv;
    d.nn.nel = n;
    d.e2.resize(n);
    d.e4.resize(n);
    r.flw.phirct.resize(n, 2);
    r.flw.heattran.resize(n, 2);
    // These presets differ from what the laws give, so an element that no law touches is
    // recognised by 7 or 900.
    d.thermcon_elem.resize(n, 7.0);
    d.coefcprk_elem.resize(n, 900.0);
    for (i64 m = 1; m <= 4; ++m) {
        const auto s = static_cast<std::size_t>(m);
        d.thermflag_cond[s] = m - 1;   // 0: no law, 1, 2, 3
        d.thermflag_cap[s] = m == 4 ? 0 : m;
        d.solid.cwet[s] = 3.0;
        d.thermcon[1][s] = 400.0;
        d.thermcon[2][s] = 0.002;
        d.thermcon[3][s] = 0.5;
        d.coefcprk[1][s] = 800.0;
        d.coefcprk[2][s] = 0.5;
        d.coefcprk[3][s] = -1.0e6;
        d.coefcprk[4][s] = 100.0;
    }
    for (i64 k = 1; k <= n; ++k) {
        // Materials repeat in the order 1, 2, 3, 4, so the first four elements cover every law and
        // element 5 is back at material 1.
        d.e2(k) = 1 + (k - 1) % 4;
        d.e4(k) = 0.1 + 0.001 * static_cast<double>(k % 7);
        // The reference porosity stays at 0.1 while the current one runs from 0.100 to 0.106, so
        // the porosity correction has an effect except where k is a multiple of 7.
        r.flw.phirct(k, 2) = 0.1;
        r.flw.heattran(k, 1) = 20.0 + static_cast<double>(k % 50);
        // Column 1 is in degrees Celsius and column 2 the same temperature in kelvin; both must be
        // set consistently.
        r.flw.heattran(k, 2) = r.flw.heattran(k, 1) + 273.15;
    }
    return rp;
}

}  // namespace

TEST(RockThermalLaws, ConductivityAndHeatCapacityFormulas) {
    auto rp = thermal_run(8);
    kx::Run& r = *rp;
    kx::flow::rkthcond(r);
    kx::flow::rkheatcap(r);
    const auto& d = r.drv;
    for (i64 n = 1; n <= 4; ++n) {
        const double T = r.flw.heattran(n, 1), TK = T + 273.15, phi = d.e4(n), phi0 = 0.1;
        double k = 1.0;
        if (n == 2) k = 400.0 / (T + 350.0) + 0.002;
        if (n == 3) k = 3.0 / (T * 0.002 * (1.0 - 0.5 / 3.0) + 400.0);
        if (n == 4) k = 3.0 / ((0.002 - 0.5 / 3.0) * T + 400.0);
        // The porosity factor reduces to k to the power 1 + phi0 - phi. Element 2 has T = 22 and
        // phi = 0.102: k = 400 / 372 + 0.002 = 1.0773, and the corrected value is about 1.0771.
        const double want = n == 1 ? 7.0 : k * std::pow(k, 1.0 - phi) / std::pow(k, 1.0 - phi0);
        EXPECT_NEAR(d.thermcon_elem(n), want, 1e-12 * std::fabs(want)) << n;
        double c = 900.0;   // law 3 of the heat capacity is no law: the value stays
        if (n == 1) c = 800.0 + 0.5 * TK - 1.0e6 / (TK * TK) + 100.0 / std::sqrt(TK);
        // The logarithm takes the Celsius temperature, so it needs T above 0; at 22 degrees the
        // result is about 2473.
        if (n == 2) c = 0.5 + 800.0 * std::log(TK - 273.15);
        EXPECT_NEAR(d.coefcprk_elem(n), c, 1e-9 * c) << n;
    }
}

TEST(RockThermalLaws, OneAndEightThreadsGiveIdenticalResults) {
    auto ap = thermal_run(3000), bp = thermal_run(3000);
    kx::Run &a = *ap, &b = *bp;
    // The thread count applies beyond this test, so it is put back before the assertions, which
    // may return early.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    kx::flow::rkthcond(a);
    omp_set_num_threads(8);
    kx::flow::rkthcond(b);
    omp_set_num_threads(saved);
    // Exact equality is intended: an element's result must not depend on which thread computes it.
    for (i64 n = 1; n <= 3000; ++n) ASSERT_EQ(a.drv.thermcon_elem(n), b.drv.thermcon_elem(n)) << n;
}

TEST(MineralThermalLaws, QuartzHeatCapacityAndConductivity) {
    // alpha-quartz, Maier-Kelley: Cp = 46.94 + 34.31e-3 T - 11.30e5 / T^2 J/(mol K);
    // the published value at 298.15 K is 44.6 J/(mol K), 742 J/(kg K) with M = 60.08 g/mol.
    const double x[1] = {10.0}, mw[1] = {60.08}, A[1] = {46.94}, B[1] = {34.31e-3}, C[1] = {-11.30e5}, D[1] = {0.0};
    double c = -1.0, coef[4];
    ASSERT_TRUE(kx::flow::minheatcap_block(1, x, mw, A, B, C, D, 298.15, c, coef));
    // The formula gives 46.94 + 10.23 - 12.71 = 44.46 J/(mol K), and dividing by 0.06008 kg/mol
    // gives 740, inside the 1 % band around 742.
    EXPECT_NEAR(c, 742.0, 742.0 * 0.01);
    // the coefficients reproduce the same value through the law-1 form
    EXPECT_NEAR(coef[0] + coef[1] * 298.15 + coef[2] / (298.15 * 298.15), c, 1e-9 * c);
    // no minerals: nothing changes
    const double none[1] = {0.0};
    double c2 = 5.0;
    EXPECT_FALSE(kx::flow::minheatcap_block(1, none, mw, A, B, C, D, 298.15, c2, coef));
    EXPECT_EQ(c2, 5.0);
    // conductivity: two minerals by volume fraction, geometric mean of 1/(a + b T)
    const double xs[2] = {1.0, 3.0}, vm[2] = {0.0227, 0.0227}, a[2] = {0.1, 0.5}, b[2] = {0.0, 0.0};
    // Equal molar volumes turn the amounts 1 and 3 into fractions 0.25 and 0.75. With b = 0 the
    // conductivities are 1 / 0.1 = 10 and 1 / 0.5 = 2, so the mean is about 2.99.
    const double k = kx::flow::minthcond_block(2, xs, vm, a, b, 300.0, 0.1, 0.1, 2.0);
    EXPECT_NEAR(k, std::pow(10.0, 0.25) * std::pow(2.0, 0.75), 1e-12);
}
