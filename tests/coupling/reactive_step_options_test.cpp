// The options of the reactive step through `couple` on hand-built grids:
// gas-species transport (uniform state, pulse, decay, sources), dry-out of a
// brine column, the membrane's osmotic flux and its files, and sedimentation.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "common/parallel.hpp"
#include "common/messages.hpp"
#include "step_fixture.hpp"

namespace kx::test {
namespace {

std::unique_ptr<Run> run_in(const std::string& tag) {
    const auto dir = std::filesystem::temp_directory_path() / ("kx_step_" + tag);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return std::make_unique<Run>(dir.string());
}

// ---------------------------------------------------------------- gases

// Two gas-filled blocks of 1 and 3 m3: gas 1 CH4(g) is transported by gas
// diffusion; gas 2 CO2(g) is carried by the flow and must stay as it is.
struct GasPair {
    StepGrid g;
    explicit GasPair(const std::string& tag, double dgas = 2e-5) {
        g.run = run_in(tag);
        g.gases = {"ch4(g)", "co2(g)"};
        g.dt = 86400.0;
        g.build();
        kx::Run& r = g.r();
        r.drv.e3(2) = 3.0;
        r.chin.trangas9 = 1;
        r.chin.trangas8.last = dgas;
        r.chs.co2_gene1 = 2;
        for (i64 n = 1; n <= 2; ++n) g.sat(n, 0.2);
        g.start();
    }
    double& p(i64 n, i64 j) { return g.r().chs.trangas3(n, j); }
    // Moles of gas j in the medium: phi Sg P / G per litre.
    double moles(i64 j) {
        kx::Run& r = g.r();
        return g.moles([&](i64 n) { return r.cpl.phisat(n, 2) * p(n, j) / r.cpl.gasfac(n); });
    }
};

TEST(ReactiveStepGas, UniformStaysUniformAndAPulseEquilibratesConservingMoles) {
    omp_set_num_threads(1);
    {
        GasPair t("gas_uniform");
        t.p(1, 1) = t.p(2, 1) = 0.7;
        for (int k = 0; k < 3; ++k) t.g.step();
        EXPECT_NEAR(t.p(1, 1), 0.7, 1e-12);
        EXPECT_NEAR(t.p(2, 1), 0.7, 1e-12);
    }
    GasPair t("gas_pulse");
    t.p(1, 1) = 1.0;
    t.p(2, 1) = 0.0;
    t.p(1, 2) = 0.5;
    t.p(2, 2) = 0.1;
    t.g.step();
    const double m0 = 1000.0 * 1.0 * 0.3 * 0.8 * 1.0 / t.g.r().cpl.gasfac(1);
    EXPECT_NEAR(t.moles(1), m0, 1e-10 * m0);
    EXPECT_GT(t.p(2, 1), 1e-3);   // the pulse has moved
    for (int k = 0; k < 300; ++k) {
        t.g.step();
        ASSERT_NEAR(t.moles(1), m0, 1e-10 * m0) << "step " << k;
    }
    // the volume-weighted mean of 1 bar in 1 m3 and 0 in 3 m3
    EXPECT_NEAR(t.p(1, 1), 0.25, 1e-6);
    EXPECT_NEAR(t.p(2, 1), 0.25, 1e-6);
    // CO2(g) is left to the flow although it is not the first gas
    EXPECT_EQ(t.p(1, 2), 0.5);
    EXPECT_EQ(t.p(2, 2), 0.1);
}

TEST(ReactiveStepGas, DecayMatchesTheImplicitFactor) {
    omp_set_num_threads(1);
    struct Case {
        double lambda, a, b;   // decay constant (1/s), or < 0: exp(a - b/T)/86400
        double expected;       // lambda of the block at 25 C
    };
    const double b = 3000.0;
    for (const Case& c : {Case{2e-6, 0.0, 0.0, 2e-6}, Case{-1.0, std::log(0.1) + b / 298.15, b, 0.1 / 86400.0}}) {
        GasPair t("gas_decay", 0.0);   // no diffusion: each block decays on its own
        kx::Run& r = t.g.r();
        r.chs.kddca.nkdd = 1;
        r.chs.kddca.of_species(45 + 1) = 1;
        r.chs.kddca.decay(1) = c.lambda;
        r.chs.kddca.decay_t(1, 1) = c.a;
        r.chs.kddca.decay_t(1, 2) = c.b;
        r.chin.transport(2, 8) = -1;   // Kd zone -1: no decay in block 2
        t.p(1, 1) = t.p(2, 1) = 2.0;
        t.g.step();
        EXPECT_NEAR(t.p(1, 1), 2.0 / (1.0 + c.expected * t.g.dt), 1e-12) << c.lambda;
        EXPECT_NEAR(t.p(2, 1), 2.0, 1e-12) << c.lambda;
    }
}

TEST(ReactiveStepGas, SourcesInjectTheZoneGasByTheirType) {
    omp_set_num_threads(1);
    struct Case {
        i64 type;
        double h, rate;
        double mol_per_kg;   // moles of the injected fluid per kg, 0: no gas
    } cases[] = {
        {3, 0.0, 1e-3, 1.0 / 0.0440098},          // CO2 source
        {1, 2.0e6, 1e-3, 1.0 / 0.018015},     // hot water (steam) source
        {1, 1.8e6, 1e-3, 0.0},                // at the enthalpy limit: no gas
        {2, 0.0, 1e-3, 0.0},                  // salt source: no gas
    };
    for (const Case& c : cases) {
        GasPair t("gas_source", 0.0);
        kx::Run& r = t.g.r();
        auto& d = r.drv;
        d.nn.nogn = 1;
        d.g9 = Arr<i64>(1, 1);
        d.g12 = Arr<i64>(1, c.type);
        d.g7 = Arr<double>(1, 0.0);
        d.g8 = Arr<double>(1, c.h);
        coupling::size_coupling(r, 1, 2);
        r.chin.transport(1, 9) = 1;          // injection gas zone 1
        r.chs.injectgas(1, 1) = 0.05;
        t.p(1, 1) = t.p(2, 1) = 0.1;
        t.g.step();   // a step without the source sets up the gas factors
        const double before = t.moles(1);
        d.g7(1) = c.rate;
        t.g.step();
        const double q = 0.05 * c.rate * t.g.dt * c.mol_per_kg;
        EXPECT_NEAR(r.cpl.gasinj(1, 1), q, 1e-12 * std::max(q, 1.0)) << c.type << " " << c.h;
        EXPECT_NEAR(t.moles(1) - before, q, 1e-9 * before) << c.type << " " << c.h;
    }
}

TEST(ReactiveStepGas, ProductionTakesTheGasShareOfTheProducedFluid) {
    omp_set_num_threads(1);
    GasPair t("gas_sink", 0.0);
    kx::Run& r = t.g.r();
    auto& d = r.drv;
    d.nn.nogn = 1;
    d.g9 = Arr<i64>(1, 1);
    d.g12 = Arr<i64>(1, 1);
    d.g7 = Arr<double>(1, 0.0);
    d.g8 = Arr<double>(1, 1e5);
    coupling::size_coupling(r, 1, 2);
    t.p(1, 1) = t.p(2, 1) = 0.4;
    t.g.step();
    const double R = -2e-4;   // kg/s of produced fluid
    d.g7(1) = R;
    t.g.step();
    // implicit: (phi Sg + |R| dt m_g / (V' rho_g)) P = phi Sg P_old, with the gas
    // mass share m_g = Sg rho_g / (Sl rho_l + Sg rho_g) (densities in kg/L, V' in L)
    const double rg = 1.8e-3, rl = 1.0, sg = 0.8, sl = 0.2, phisg = 0.3 * sg;
    const double mg = sg * rg / (sl * rl + sg * rg);
    const double expect = 0.4 * phisg / (phisg - R * t.g.dt * mg / (1000.0 * rg));
    EXPECT_NEAR(t.p(1, 1), expect, 1e-12);
    EXPECT_LT(t.p(1, 1), 0.39);
    EXPECT_NEAR(t.p(2, 1), 0.4, 1e-14);
    EXPECT_EQ(r.cpl.gasinj(1, 1), 0.0);
}

// ---------------------------------------------------------------- dry-out

// Components 1 H2O, 2 H+, 3 Na+, 4 Cl-, 5 SO4--; salts thenardite (Na2SO4)
// then halite (NaCl).
TEST(ReactiveStepDryOut, DryingColumnKeepsResiduesAndPrecipitatesSaltsInOrder) {
    omp_set_num_threads(1);
    StepGrid g;
    g.run = run_in("dryout");
    g.nel = 3;
    g.pri = {"h2o", "h+", "na+", "cl-", "so4--"};
    g.minerals = {"thenardite", "halite"};
    g.build();
    kx::Run& r = g.r();
    auto& ci = r.chin;
    ci.ichemnode.min(1, 1) = 3;   // thenardite: 2 Na+, 1 SO4--, and a water slot that is ignored
    ci.ichemnode.min(1, 2) = 3;
    ci.chemnode.min_stq(1, 1) = 2.0;
    ci.ichemnode.min(1, 3) = 5;
    ci.chemnode.min_stq(1, 2) = 1.0;
    ci.ichemnode.min(1, 4) = 1;
    ci.chemnode.min_stq(1, 3) = 10.0;
    ci.ichemnode.min(2, 1) = 2;   // halite: Na+ Cl-
    ci.ichemnode.min(2, 2) = 3;
    ci.chemnode.min_stq(2, 1) = 1.0;
    ci.ichemnode.min(2, 3) = 4;
    ci.chemnode.min_stq(2, 2) = 1.0;
    r.chs.dry_salt.nsalt = 2;
    r.chs.dry_salt.mineral(1) = 1;
    r.chs.dry_salt.mineral(2) = 2;
    auto& cg = r.chs.chemgrid;
    const double u[5] = {55.50929781, 1e-7, 2.0, 2.1, 0.1};
    for (i64 n = 1; n <= 3; ++n) {
        g.sat(n, 0.5);
        for (i64 i = 1; i <= 5; ++i) cg.utold(n, i) = cg.ut(n, i) = u[i - 1];
    }
    g.start();
    auto& vm = r.chs.vmineral;
    auto& dry = r.chs.dryout1;
    // dissolved + residue + precipitated, in moles: Na (nu 2 in thenardite) and Cl
    auto na = [&] {
        return g.moles([&](i64 n) {
            return r.cpl.phisat(n, 1) * cg.ut(n, 3) + dry.cum(n, 3) + 2.0 * vm.amount(n, 1) + vm.amount(n, 2);
        });
    };
    auto cl = [&] { return g.moles([&](i64 n) { return r.cpl.phisat(n, 1) * cg.ut(n, 4) + dry.cum(n, 4) + vm.amount(n, 2); }); };
    g.step();   // all wet
    const double na0 = na(), cl0 = cl();
    EXPECT_NEAR(na0, 3 * 1000.0 * 0.15 * 2.0, 1e-9);
    EXPECT_EQ(r.cpl.dryout(1, 1), 0.0);

    g.sat(1, 0.0);   // block 1 dries out during step 2
    g.step();
    EXPECT_EQ(r.cpl.dryout(1, 1), 1.0);
    EXPECT_EQ(r.cpl.dryout(2, 1), 0.0);   // its wet neighbour is not
    EXPECT_NEAR(na(), na0, 1e-8 * na0);
    EXPECT_NEAR(cl(), cl0, 1e-8 * cl0);
    // residue 0.15 x U: Na 0.3, Cl 0.315, SO4 0.015 mol/L of medium;
    // thenardite takes all the sulphate, halite the sodium left
    EXPECT_NEAR(vm.amount(1, 1), 0.015, 1e-14);
    EXPECT_NEAR(vm.amount(1, 2), 0.3 - 2 * 0.015, 1e-14);
    EXPECT_NEAR(dry.cum(1, 3), 0.0, 1e-14);
    EXPECT_NEAR(dry.cum(1, 4), 0.315 - 0.27, 1e-14);
    EXPECT_EQ(vm.amount(2, 2), 0.0);

    // liquid flows from block 2 into the dry block 1 and leaves its salt there
    g.velocity(1, 1e-6);
    g.step();
    EXPECT_EQ(r.cpl.dryout(1, 1), 1.0);   // already dry: flagged by its wet neighbour
    // implicit upstream outflow of block 2: 0.15 C2 = 0.15 U - (q dt A / V) C2; all of it
    // arrives in block 1 (A = V = 1), whose salts take it in list order
    const double f = 1e-6 * g.dt, c2 = 0.15 / (0.15 + f);
    EXPECT_NEAR(cg.ut(2, 3), 2.0 * c2, 1e-12);
    EXPECT_NEAR(vm.amount(1, 1), 0.015 + 0.1 * c2 * f, 1e-14);
    EXPECT_NEAR(vm.amount(1, 2), 0.27 + (2.0 - 2 * 0.1) * c2 * f, 1e-14);
    EXPECT_NEAR(dry.cum(1, 4), 0.045 + (2.1 - 1.8) * c2 * f, 1e-14);
    EXPECT_NEAR(na(), na0, 1e-8 * na0);
    EXPECT_NEAR(cl(), cl0, 1e-8 * cl0);
}

// ---------------------------------------------------------------- membrane

// A stand-in chemistry that changes the solute at every pass, so that each
// step makes the three passes of its iteration limit.
struct PassingChemistry {
    i64 operator()(kx::Run& r, i64 n, bool& failed) const {
        auto& cg = r.chs.chemgrid;
        cg.conc(n, 2) = cg.ut(n, 2) * (1.0 + 0.1 * static_cast<double>(r.flw.iteration[2]));
        failed = false;
        return 1;
    }
};

// Two blocks across a membrane connection (ISOT = 10): pure water in block 1,
// a solution of water activity 0.98 in block 2, which is of the permeate rock.
struct MembranePair {
    StepGrid g;
    static constexpr double W = 1e-3;   // first real of the weighting record
    explicit MembranePair(const std::string& tag) {
        g.run = run_in(tag);
        g.pri = {"h2o", "na+"};
        g.mopr1 = 0;
        g.build();
        kx::Run& r = g.r();
        r.drv.mop_react.mopr[25] = 1;
        r.drv.c7(1) = 10;
        r.drv.solid.nm = 2;
        r.drv.soch[2] = "perm1";
        r.drv.e2(2) = 2;
        r.chin.aqdiffus_last(1) = W;
        r.chs.water_activity.aw(2) = 0.98;
        for (i64 n = 1; n <= 2; ++n) r.chs.chemgrid.utold(n, 2) = r.chs.chemgrid.ut(n, 2) = n == 2 ? 0.6 : 0.0;
        r.cpl.block_chemistry = PassingChemistry{};
        r.chin.control2(1) = 0;
        r.chin.iconvergence(2) = 3;
        r.chin.convergence(2) = 1e-12;
        r.chin.wricon(1) = 1;
        g.start();
    }
};

TEST(ReactiveStepMembrane, OsmoticFluxHasTheSignAndSizeOfTheOsmoticPressure) {
    omp_set_num_threads(1);
    // pi = -(R T / V_w) ln a_w, R = 0.083144 L bar/(mol K), V_w = 0.018 L/mol: 27.8 bar at 25 C
    const double pi = -(0.083144 * 298.15 / 0.018) * std::log(0.98);
    ASSERT_NEAR(pi, 27.82, 0.01);
    const double L = 55.50929781 * MembranePair::W;
    struct Case {
        double dp_bar;   // pressure of block 2 over block 1
        double flux;     // water flux into block 2 (kg/s): 18.015e-3 A L (pi - dp)
    };
    for (const Case& c : {Case{0.0, 18.015e-3 * L * pi}, Case{pi, 0.0}, Case{2.0 * pi, -18.015e-3 * L * pi}}) {
        MembranePair t("membrane_flux");
        kx::Run& r = t.g.r();
        r.drv.e5(2) = r.drv.e5(1) + c.dp_bar * 1e5;
        t.g.step();
        const double tol = 1e-9 * 18.015e-3 * L * pi;
        EXPECT_NEAR(r.cpl.h2o_flux(2), c.flux, tol) << c.dp_bar;
        EXPECT_NEAR(r.cpl.h2o_flux(1), -c.flux, tol) << c.dp_bar;
        // the water mass source of the flow: kg per m3 of medium gained in the step
        EXPECT_NEAR(r.cpl.reacth2o(2) * r.drv.e3(2), c.flux * t.g.dt, tol * t.g.dt) << c.dp_bar;
        EXPECT_NEAR(r.cpl.permeate_total, c.flux, tol);
        EXPECT_NEAR(r.cpl.permeate_lday, c.flux / 1.0 * 86400.0, tol * 86400.0);
    }
}

TEST(ReactiveStepMembrane, OneRecordPerAcceptedStepAndOneIncrementPerStep) {
    omp_set_num_threads(1);
    MembranePair t("membrane_files");
    kx::Run& r = t.g.r();
    const double flux = 18.015e-3 * 55.50929781 * MembranePair::W * (-(0.083144 * 298.15 / 0.018) * std::log(0.98));
    for (int k = 1; k <= 3; ++k) {
        r.flw.printc = k == 3 ? 1 : 0;
        t.g.step();
        EXPECT_EQ(r.flw.iteration[2], 3);   // three passes in every step
    }
    // the cumulative water grows by the step's increment once per step, not per pass
    EXPECT_NEAR(r.cpl.h2o_cumul(2), 3 * flux * t.g.dt, 1e-9 * flux * t.g.dt);
    const auto& perm = r.files.get("permeate.out").lines();
    ASSERT_EQ(perm.size(), 4u);
    EXPECT_EQ(perm[0], "   Time(s)     Total H2O (kg/s)     L/day  ");
    for (std::size_t k = 1; k <= 3; ++k) {
        std::istringstream in(perm[k]);
        double time = 0, total = 0, lday = 0;
        in >> time >> total >> lday;
        EXPECT_EQ(perm[k].size(), 42u);
        EXPECT_NEAR(time, 3600.0 * static_cast<double>(k), 1e-3);
        EXPECT_NEAR(total, flux, 1e-6 * flux);
        EXPECT_NEAR(lday, flux * 86400.0, 1e-6 * flux * 86400.0);
    }
    // the print time of step 3: the time record and one record per block
    const auto& osmo = r.files.get("osmo-flux.dat").lines();
    ASSERT_EQ(osmo.size(), 4u);
    EXPECT_EQ(osmo[0], "    X(m)           Y(m)         Z(m)       H2O_cumul(kg) H2O_flux(kg/s)    aw(n)       aterm(n)    ");
    EXPECT_EQ(osmo[1], "  TIMETOT(s) =    10800.000000000000     ");   // gfortran list-directed output
    EXPECT_EQ(osmo[2].substr(0, 14), "  0.500000E+00");
    EXPECT_EQ(osmo[3].size(), 7u * 14u);
    EXPECT_EQ(osmo[3].substr(70, 14), "  0.980000E+00");
}

TEST(ReactiveStepMembrane, ARejectedStepAndItsRepeatAddTheWaterOnce) {
    omp_set_num_threads(1);
    MembranePair t("membrane_repeat");
    kx::Run& r = t.g.r();
    r.chin.control2(1) = 3;        // the flow is repeated while the pass has not converged
    r.chin.iconvergence(2) = 2;    // the second pass is accepted at the limit
    const double flux = 18.015e-3 * 55.50929781 * MembranePair::W * (-(0.083144 * 298.15 / 0.018) * std::log(0.98));
    t.g.step();
    ASSERT_EQ(r.cpl.args.status, 0);
    EXPECT_EQ(r.files.get("permeate.out").lines().size(), 1u);   // nothing written for a rejected pass
    coupling::couple(r, r.cpl.args);   // the repeat of the step
    ASSERT_EQ(r.cpl.args.status, 1);
    EXPECT_NEAR(r.cpl.h2o_cumul(2), flux * t.g.dt, 1e-9 * flux * t.g.dt);
    EXPECT_EQ(r.files.get("permeate.out").lines().size(), 2u);
}

// ---------------------------------------------------------------- sedimentation

// A column 1 -> 2 -> 3 of 1, 2 and 4 m3 with one mineral (molar volume
// 0.04 L/mol), one solute and one gas.
TEST(ReactiveStepSedimentation, NoVelocityChangesNothingAndAFullStepMovesTheWholeAmount) {
    omp_set_num_threads(1);
    struct Case {
        double f;         // v(1) dt / (d1 + d2) of the first connection
        bool porosity;    // porosity coupling on
    };
    for (const Case& c : {Case{0.0, true}, Case{1.0, true}, Case{1.0, false}, Case{3.0, true}}) {
        StepGrid g;
        g.run = run_in("sedim");
        g.nel = 3;
        g.pri = {"h2o", "ca++"};
        g.gases = {"ch4(g)"};
        g.minerals = {"calcite"};
        g.build();
        kx::Run& r = g.r();
        r.drv.e3(2) = 2.0;
        r.drv.e3(3) = 4.0;
        r.drv.mop_react.mopr[11] = 1;
        r.chin.control2(3) = c.porosity ? 1 : 0;
        r.chin.sedim_default() = 1e-9;
        r.chin.sedim(1) = c.f * 1.0 / g.dt;   // d1 + d2 = 1 m
        r.chin.sedim(2) = 0.0;
        auto& vm = r.chs.vmineral;
        auto& cg = r.chs.chemgrid;
        const double S[3] = {0.6, 0.2, 0.1}, U[3] = {1e-3, 2e-3, 3e-3}, P[3] = {0.3, 0.2, 0.1};
        for (i64 n = 1; n <= 3; ++n) {
            g.sat(n, 0.8);
            vm.amount(n, 1) = S[n - 1];
            cg.utold(n, 2) = cg.ut(n, 2) = U[n - 1];
            r.chs.trangas3(n, 1) = P[n - 1];
            r.chin.minprop.molar_volume(n, 1) = 0.04;
        }
        g.start();
        g.step();
        const double m = std::min(c.f, 1.0);   // the share of block 1 that moves, at most all of it
        const double V[3] = {1.0, 2.0, 4.0};
        const double S1 = S[0] * (1 - m), S2 = S[1] + m * S[0] * V[0] / V[1];
        EXPECT_NEAR(vm.amount(1, 1), S1, 1e-15) << c.f;
        EXPECT_NEAR(vm.amount(2, 1), S2, 1e-15) << c.f;
        EXPECT_EQ(vm.amount(3, 1), S[2]);   // the second connection has velocity 0
        EXPECT_NEAR(cg.ut(2, 2), U[1] + m * U[0] * V[0] / V[1], 1e-15);
        EXPECT_NEAR(r.chs.trangas3(2, 1), P[1] + m * P[0] * V[0] / V[1], 1e-15);
        EXPECT_GE(vm.amount(1, 1), 0.0);
        double tot = 0, tot0 = 0;
        for (i64 n = 1; n <= 3; ++n) {
            tot += V[n - 1] * vm.amount(n, 1);
            tot0 += V[n - 1] * S[n - 1];
        }
        EXPECT_NEAR(tot, tot0, 1e-15);
        // the porosity follows the mineral volume that left or arrived
        const double dphi1 = c.porosity ? (S[0] - S1) * 0.04 : 0.0, dphi2 = c.porosity ? (S[1] - S2) * 0.04 : 0.0;
        EXPECT_NEAR(r.drv.e4(1), 0.3 + dphi1, 1e-15) << c.f;
        EXPECT_NEAR(r.drv.e4(2), 0.3 + dphi2, 1e-15) << c.f;
        EXPECT_EQ(r.drv.e4(3), 0.3);
    }
}

TEST(ReactiveStepSedimentation, ZeroDistanceSumStopsNamingTheConnection) {
    StepGrid g;
    g.run = run_in("sedim_zero");
    g.minerals = {"calcite"};
    g.build();
    kx::Run& r = g.r();
    r.drv.mop_react.mopr[11] = 1;
    r.chin.sedim_default() = 1e-9;
    r.chin.sedim(1) = 1e-6;
    r.drv.c3(1) = r.drv.c4(1) = 0.0;
    g.start();
    try {
        g.step();
        FAIL() << "no stop";
    } catch (const RunStop& e) {
        EXPECT_NE(std::string(e.what()).find("connection 1"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------- threads

// A 60-block column (above the loops' fork threshold) with gas diffusion, a
// drying head and the membrane terms gives the same numbers on 1 and 4 threads.
TEST(ReactiveStepOptions, ParallelLoopsGiveTheSerialResult) {
    std::vector<double> out[2];
    const int threads[2] = {1, 4};
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        kx::fork_always() = threads[k] > 1;   // 60 blocks run every loop on the team
        StepGrid g;
        g.run = run_in("options_threads" + std::to_string(threads[k]));
        g.nel = 60;
        g.pri = {"h2o", "na+"};
        g.gases = {"ch4(g)"};
        g.minerals = {"halite"};
        g.build();
        kx::Run& r = g.r();
        r.chin.trangas9 = 1;
        r.chin.trangas8.last = 2e-5;
        r.drv.mop_react.mopr[25] = 1;
        r.chin.aqdiffus_last(1) = 1e-3;
        r.chin.ichemnode.min(1, 1) = 1;
        r.chin.ichemnode.min(1, 2) = 2;
        r.chin.chemnode.min_stq(1, 1) = 1.0;
        r.chs.dry_salt.nsalt = 1;
        r.chs.dry_salt.mineral(1) = 1;
        for (i64 n = 1; n <= g.nel; ++n) {
            g.sat(n, 0.3 + 0.005 * static_cast<double>(n));
            r.chs.trangas3(n, 1) = n <= 10 ? 1.0 : 0.01;
            r.chs.chemgrid.utold(n, 2) = r.chs.chemgrid.ut(n, 2) = 0.5;
            r.chs.water_activity.aw(n) = 1.0 - 0.0005 * static_cast<double>(n);
        }
        for (i64 c = 1; c < g.nel; ++c) r.drv.c7(c) = 10;
        g.start();
        g.step();
        for (i64 n = 1; n <= 5; ++n) g.sat(n, 0.0);   // the head dries out
        g.velocity(5, 1e-7);                          // and draws liquid from block 6
        g.step();
        g.step();
        for (i64 n = 1; n <= g.nel; ++n) {
            out[k].push_back(r.chs.trangas3(n, 1));
            out[k].push_back(r.chs.dryout1.cum(n, 2));
            out[k].push_back(r.chs.vmineral.amount(n, 1));
            out[k].push_back(r.chs.chemgrid.ut(n, 1));
            out[k].push_back(r.cpl.h2o_cumul(n));
        }
    }
    omp_set_num_threads(1);
    kx::fork_always() = false;
    EXPECT_EQ(out[0], out[1]);
    EXPECT_GT(out[0][2 + 5 * 4], 0.0);   // block 5 holds halite
}

}  // namespace
}  // namespace kx::test
