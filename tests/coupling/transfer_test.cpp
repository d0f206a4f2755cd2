// The flow-to-chemistry transfer: the copy loop and the CO2 exchange of
// gas-free and two-phase blocks, on hand-made secondary parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "common/run.hpp"
#include "coupling/state.hpp"
#include "coupling/transfer.hpp"

namespace kx::test {
namespace {

// Three blocks of the water-NaCl-CO2 layout (NB = 6, NK = 3).
struct TransferFixture {
    std::unique_ptr<Run> run = std::make_unique<Run>();
    Arr2<double> utold, ut, rhand, inject, pco2;
    coupling::ComponentState cs;

    TransferFixture() {
        Run& r = *run;
        auto& nn = r.drv.nn;
        nn.nel = 3;
        nn.nk = 3;
        nn.neq = 4;
        nn.nph = 3;
        nn.nb = 6;
        nn.phase_words = nn.nb + nn.nk;
        nn.nsec = nn.nph * nn.phase_words + 2;
        r.fl.sec_nsec = nn.nsec;
        r.fl.sec_nstates = nn.neq + 1;
        r.fl.secpar.resize(nn.nel * (nn.neq + 1) * nn.nsec, 0.0);
        r.drv.e4.resize(3, 0.3);
        r.drv.e5.resize(3, 1e7);
        r.drv.e6.resize(3, 60.0);
        r.flw.heattran.resize(3, 2, 0.0);
        r.chin.constraints(1) = 1e-4;
        coupling::size_coupling(r, 3, 1);
        utold.resize(3, 3, 0.0);
        ut.resize(3, 3, 0.0);
        rhand.resize(3, 3, 0.0);
        inject.resize(20, 3, 0.0);
        pco2.resize(3, 1, 0.0);
        cs = {coupling::Cols::of(utold), coupling::Cols::of(rhand), coupling::Cols::of(ut), coupling::Cols::of(inject), 3, 1};
    }
    double& liq(i64 n, i64 w) { return run->fl.phase(n, 1, run->fl.parnp[1], w, run->drv.nn.phase_words); }
    double& gas(i64 n, i64 w) { return run->fl.phase(n, 1, run->fl.parnp[2], w, run->drv.nn.phase_words); }
};

TEST(Transfer, CopyLoopTakesDensitySaturationAndTemperature) {
    TransferFixture f;
    kx::Run& r = *f.run;
    for (i64 n = 1; n <= 3; ++n) {
        f.liq(n, 1) = 0.2 * static_cast<double>(n);
        f.liq(n, 4) = n == 3 ? 2500.0 : 1010.0;   // block 3: a density beyond 2 kg/L
    }
    coupling::transfer_copy(r);
    for (i64 n = 1; n <= 3; ++n) {
        EXPECT_EQ(r.flw.heattran(n, 1), 60.0);
        EXPECT_NEAR(r.flw.heattran(n, 2), 333.15, 1e-12);
        EXPECT_NEAR(r.cpl.solute8(n), 0.2 * static_cast<double>(n), 1e-15);
        EXPECT_NEAR(r.cpl.solute9(n), 1.0 - 0.2 * static_cast<double>(n), 1e-15);
        EXPECT_EQ(r.cpl.wdensity(n, 2), 1.0);   // first call: no previous value
    }
    EXPECT_NEAR(r.cpl.wdensity(1, 1), 1.010, 1e-15);
    EXPECT_NEAR(r.cpl.wdensity(3, 1), 2.5, 1e-15);   // stored unclamped
    coupling::transfer_copy(r);
    EXPECT_NEAR(r.cpl.wdensity(1, 2), 1.010, 1e-15);
    EXPECT_EQ(r.cpl.wdensity(3, 2), 1.0);            // out of (0, 2]: 1.0 on moving into column 2
}

TEST(Transfer, Co2ExchangeFollowsTheFlowsDissolvedCo2) {
    // CO2(g) = co2(aq) (primary 2) with one H2O in the reaction, h2o primary 1:
    // slots (2, +1) and (1, -0.5) as a stand-in stoichiometry.
    const i64 species[2] = {2, 1};
    const double nu[2] = {1.0, -0.5};
    struct Case {
        const char* what;
        double sl, xco2, c_tot, entries, p_stored;
        double c_new, p_new;
    };
    const double rho = 1.0, xg_c = 0.9, xg_w = 0.1;
    const double y = (xg_c / 44.0098) / (xg_w / 18.015 + xg_c / 44.0098);
    const double p_gas = y * 1e7 / 1e5;
    const double c_flow = rho * 1000.0 * 0.02 / 44.0098;
    const Case cases[] = {
        {"saturated, flow holds more", 1.0, 0.02, 0.1, 2, 5.0, c_flow, 5.0},
        {"saturated, flow holds less", 1.0, 0.02, 1.0, 2, 5.0, 1.0, 5.0},
        {"two-phase, flow holds less", 0.5, 0.02, 1.0, 2, 500.0, c_flow, p_gas},
        {"two-phase, one zone entry never lowers", 0.5, 0.02, 1.0, 1, 500.0, c_flow, 500.0},
        {"two-phase, one zone entry raises", 0.5, 0.02, 1.0, 1, 5.0, c_flow, p_gas},
    };
    for (const auto& c : cases) {
        TransferFixture f;
        kx::Run& r = *f.run;
        f.liq(1, 1) = c.sl;
        f.liq(1, 4) = 1000.0 * rho;
        f.liq(1, 6 + 3) = c.xco2;
        f.gas(1, 6 + 1) = xg_w;
        f.gas(1, 6 + 3) = xg_c;
        coupling::transfer_copy(r);
        f.utold(1, 2) = c.c_tot;
        f.utold(1, 1) = 55.5;
        f.pco2(1, 1) = c.p_stored;
        coupling::Co2System co2{2, 1, static_cast<i64>(c.entries), 2, species, nu, 1};
        coupling::co2_exchange(r, f.cs, coupling::Cols::of(f.pco2), co2);
        EXPECT_NEAR(f.utold(1, 2), c.c_new, 1e-12) << c.what;
        const double dc = c.c_new - c.c_tot;
        EXPECT_EQ(f.ut(1, 2), dc != 0.0 ? f.utold(1, 2) : 0.0) << c.what;   // set only with the addition
        EXPECT_NEAR(f.pco2(1, 1), c.p_new, 1e-9) << c.what;
        EXPECT_NEAR(f.utold(1, 1), 55.5 - 0.5 * dc, 1e-12) << c.what;
        // the chemistry's water total follows the reaction's water slot; the
        // flow's dissolved CO2 already holds its water, so none goes to the flow
        EXPECT_EQ(r.cpl.reacth2o(1), 0.0) << c.what;
    }
}

TEST(Transfer, ExchangeWithoutCo2CarrierOrGasChangesNothing) {
    TransferFixture f;
    kx::Run& r = *f.run;
    f.liq(1, 1) = 0.5;
    f.liq(1, 4) = 1000.0;
    f.liq(1, 9) = 0.02;
    coupling::transfer_copy(r);
    f.utold(1, 2) = 0.3;
    const i64 species[1] = {2};
    const double nu[1] = {1.0};
    for (const auto& co2 : {coupling::Co2System{0, 1, 2, 1, species, nu, 1}, coupling::Co2System{2, 0, 2, 1, species, nu, 1}}) {
        coupling::co2_exchange(r, f.cs, coupling::Cols::of(f.pco2), co2);
        EXPECT_EQ(f.utold(1, 2), 0.3);
        EXPECT_EQ(r.cpl.reacth2o(1), 0.0);
    }
}

TEST(Transfer, GasFactorUsesOneWaterMolarMass) {
    TransferFixture f;
    kx::Run& r = *f.run;
    // no gases in the chemical system: the factor of water vapour alone
    EXPECT_NEAR(coupling::gas_factor(r, 1, false), 1e7 * 1e-5 * 0.018015 / 0.001, 1e-9);
    f.gas(1, 4) = 200.0;
    f.gas(1, 7) = 0.25;   // water mass fraction of the gas
    const double M = 1.0 / (0.25 / 0.018015 + 0.75 / 0.0440098);
    EXPECT_NEAR(coupling::gas_factor(r, 1, true), 1e7 * 1e-5 * M / 0.2, 1e-9);
}

}  // namespace
}  // namespace kx::test
