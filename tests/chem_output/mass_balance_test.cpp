// The chemical mass balance against conservation: the moles the transport
// moves through a column, with and without an injector-producer pair, and
// the inventories of solids, sorption, exchange and gases on a hand-checked block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstdlib>

#include "../coupling/column_fixture.hpp"
#include "chem_fixture.hpp"
#include "chem_output/mass_balance.hpp"
#include "chem_setup/storage.hpp"
#include "coupling/state.hpp"

namespace kx {
namespace {

// Relative imbalance of component i: (Output+Current - Input+Initial) / Input+Initial.
double imbalance(const Run& r, i64 i) {
    const auto& a = r.cho.balan1.a;
    const double in = a(i, 1) + a(i, 7) + a(i, 3) + a(i, 5) + a(i, 8);
    const double out = a(i, 2) + a(i, 9) + a(i, 10) + a(i, 4) + a(i, 6);
    return (out - in) / in;
}

// A column of 8 blocks (no reservoirs) carrying one component by advection
// and diffusion in compressible rock, its state mirrored into the chemical
// state the balance reads.
struct BalancedColumn {
    test::TransportColumn col;
    std::filesystem::path dir;   // the run's directory: mbalance.out goes there
    explicit BalancedColumn(bool wells) {
        dir = std::filesystem::temp_directory_path() /
              ("kx_mbal_" + std::to_string(::getpid()) + (wells ? "_wells" : "_closed"));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        col.run = std::make_unique<kx::Run>(dir.string());
        col.ncol = 6;
        col.q = 1e-6;
        col.D = 1e-8;
        col.build();
        Run& r = *col.run;
        const i64 nel = col.nel();
        auto& ci = r.chin;
        ci.solute11(1) = ci.solute11(2) = 1;
        ci.names(1) = "tracer";
        chem_setup::size_chem_state(r, nel);
        r.flw.transpor1 = nel;
        auto& cp = r.cpl;
        for (i64 n = 1; n <= nel; ++n) {
            const double x = static_cast<double>(n);
            r.drv.e3(n) = col.dx * (1.0 + 0.3 * std::sin(x));
            cp.dtv(n) = col.dt / r.drv.e3(n);
            cp.phisatold(n, 1) = col.phi * (0.6 + 0.3 * std::cos(0.7 * x));
            cp.phisat(n, 1) = col.phi * (0.7 + 0.2 * std::sin(0.4 * x));
            // compressible rock: the porosity of the step's end differs from
            // the copy taken at its start, and the transport's pore volumes
            // are of the new one
            r.drv.e4(n) = r.flw.solute10(n) * (1.0 + 2e-3 * std::cos(1.3 * x));
            cp.solute8(n) = cp.phisat(n, 1) / r.drv.e4(n);
            cp.wdensity(n, 1) = 0.98;   // not 1: the source terms convert kg to litres
            col.utold(n, 1) = 0.1 + 0.05 * std::sin(0.5 * x * x);
        }
        if (wells) {
            auto& d = r.drv;
            d.nn.nogn = 2;
            d.nn.nk1 = 4;
            d.g9.resize(2);
            d.g12.resize(2, 1);
            d.g7.resize(2);
            d.g8.resize(2, 1.0e5);
            d.g9(1) = 2;
            d.g7(1) = 2e-5;   // injector
            d.g9(2) = nel - 1;
            d.g7(2) = -2e-5;  // producer
            r.flw.g26.resize(3, 2, 0.0);
            ci.transport(2, 2) = 1;
            col.inject(1, 1) = 0.3;
            r.chs.chemgrid.inject(1, 1) = 0.3;
        }
    }
    ~BalancedColumn() { std::filesystem::remove_all(dir); }
    BalancedColumn(const BalancedColumn&) = delete;
    BalancedColumn& operator=(const BalancedColumn&) = delete;
    // Steps of the transport, each closed by the mass balance.
    void run(i64 steps) {
        Run& r = *col.run;
        auto& cg = r.chs.chemgrid;
        for (i64 k = 1; k <= steps; ++k) {
            for (i64 n = 1; n <= col.nel(); ++n) cg.utold(n, 1) = col.utold(n, 1);
            ASSERT_TRUE(col.step());
            for (i64 n = 1; n <= col.nel(); ++n) cg.ut(n, 1) = col.utold(n, 1);
            chem_output::compute_mass(r, k, col.dt);
            for (i64 n = 1; n <= col.nel(); ++n) r.cpl.phisatold(n, 1) = r.cpl.phisat(n, 1);
        }
    }
};

TEST(MassBalance, ClosedColumnAndInjectorProducerPairClose) {
    for (const bool wells : {false, true}) {
        BalancedColumn b(wells);
        b.run(6);
        kx::Run& r = *b.col.run;
        const auto& a = r.cho.balan1.a;
        if (wells) {
            EXPECT_GT(a(1, 1), 0.0);
            EXPECT_GT(a(1, 2), 0.0);
        }
        r.drv.mop_react.mopr[8] = 4;
        chem_output::write_mass(r);
        EXPECT_LT(std::fabs(imbalance(r, 1)), 1e-8) << (wells ? "wells" : "closed");
        // the file's RelDiff% column says the same
        r.files.flush_all();
        std::ifstream in(r.files.path("mbalance.out"));
        std::string line, row;
        while (std::getline(in, line))
            if (line.rfind(" tracer", 0) == 0) row = line;
        ASSERT_FALSE(row.empty());
        EXPECT_LT(std::fabs(std::stod(row.substr(54, 13))), 1e-6) << row;
    }
}

// One block of 2 m3 holding every phase, and a boundary block that no
// inventory counts; each inventory part against its hand-computed moles.
TEST(MassBalance, InventoriesOfEveryPhaseAndGasAtSinks) {
    test::ChemSys sys;
    sys.nblocks = 2;
    sys.npri = 3;
    sys.naqx = 0;
    sys.nmequ = 1;
    sys.nmkin = 0;
    sys.ngas = 1;
    sys.nsites = 1;
    sys.nexc = 1;
    test::ChemRun c("mbal", sys);
    kx::Run& r = *c.r;
    auto& ci = r.chin;
    ci.ichemcons.nads() = 1;
    chem_setup::size_chem_state(r, 2);
    ci.names(1) = "h2o";
    ci.names(2) = "ca+2";
    ci.names(3) = "hco3-";
    ci.ichemnode.min(1, 1) = 2;   // mineral: 1 x ca+2 + 2 x hco3-
    ci.ichemnode.min(1, 2) = 2;
    ci.ichemnode.min(1, 3) = 3;
    ci.chemnode.min_stq(1, 1) = 1.0;
    ci.chemnode.min_stq(1, 2) = 2.0;
    ci.ichemnode.gas(1, 1) = 1;   // gas: 1 x hco3-
    ci.ichemnode.gas(1, 2) = 3;
    ci.chemnode.gas_stq(1, 1) = 1.0;
    ci.iadsnode(1, 1) = 1;        // surface complex: 1 x hco3-
    ci.iadsnode(1, 2) = 3;
    ci.adsnode.stq(1, 1) = 1.0;
    auto& s = r.chs;
    s.exchnode(1, 2) = 1.0;
    s.kddca.of_species(2) = 1;    // ca+2 sorbs linearly in zone 1
    s.kddca.kd.resize(1, 1, 0.5);
    s.kddca.rhos.resize(1, 1, 2.65);
    ci.transport.resize(2, 11, 0);
    ci.transport(1, 8) = 1;

    auto& d = r.drv;
    d.nn.nel = 2;
    r.flw.transpor1 = 2;
    d.e3.resize(2);
    d.e3(1) = 2.0;
    d.e3(2) = 1e20;
    d.e4.resize(2, 0.25);
    r.flw.solute10.resize(2, 0.25);
    coupling::size_coupling(r, 3, 1);
    auto& cp = r.cpl;
    auto& cg = s.chemgrid;
    for (i64 n = 1; n <= 2; ++n) {
        cp.phisatold(n, 1) = 0.2;
        cp.phisat(n, 1) = 0.25 * 0.6;
        cp.wdensity(n, 1) = 1.0;
        cp.xw(n) = 1.0;
        cp.solute8(n) = 0.6;
        cp.solute9(n) = 0.4;
        cg.utold(n, 2) = 0.01;
        cg.utold(n, 3) = 0.02;
        s.vmineral.step_amount(n, 1) = 0.5;
        s.multixsite7(n, 1, 1) = 0.003;
        cg.surfc(n, 1) = 0.004;
        cg.gas(n, 1) = 0.001;
        s.dryout1.cum(n, 2) = 0.002;
    }
    // a sink withdrawing gas with its fluid: 0.1 kg/s for 100 s
    ci.trangas9 = 1;
    d.nn.nogn = 1;
    d.g9.resize(1, 1);
    d.g12.resize(1, 1);
    d.g7.resize(1, -0.1);
    d.g8.resize(1, 1e5);
    d.nn.phase_words = 8;
    r.fl.sec_nstates = 1;
    r.fl.sec_nsec = 24;
    r.fl.secpar.resize(2 * 24, 0.0);
    r.fl.phase(1, 1, r.fl.parnp[1], 4, 8) = 980.0;   // liquid density, kg/m3
    r.fl.phase(1, 1, r.fl.parnp[2], 4, 8) = 50.0;    // gas density
    cp.gasfac(1) = 20.0;                              // bar L/mol
    s.trangas3(1, 1) = 5.0;                           // bar
    r.flw.g26.resize(3, 1, 0.0);

    chem_output::compute_mass(r, 1, 100.0);
    const auto& a = r.cho.balan1.a;
    const double L = 0.2 * 2.0 * 1000.0;
    EXPECT_NEAR(a(2, 3), L * 0.01, 1e-12);
    EXPECT_NEAR(a(3, 3), L * 0.02, 1e-12);
    const double ratio = (1.0 - 0.25) * 2.65 * 0.5 / 0.2;
    EXPECT_NEAR(a(2, 5), 2000.0 * 0.5 + L * 0.01 * ratio + L * 0.003, 1e-9);
    EXPECT_NEAR(a(3, 5), 2.0 * 2000.0 * 0.5 + L * 0.004, 1e-9);
    EXPECT_NEAR(a(3, 8), 2000.0 * 0.001, 1e-12);
    // withdrawn gas: the gas share of the produced mass, as litres of gas
    // (mass / density) times the moles per litre of the gas, P / G
    const double mg = 0.4 * 0.05 / (0.6 * 0.98 + 0.4 * 0.05);
    EXPECT_NEAR(a(3, 9), 0.1 * 100.0 * mg / 0.05 * 5.0 / 20.0, 1e-12);

    r.flw.solute10(1) = 0.25;
    chem_output::write_mass(r);
    r.files.flush_all();
    // the report's layout, reviewed once
    const auto golden = std::filesystem::path(KX_TEST_DATA) / "chem_output" / "mbalance_1block.out";
    if (std::getenv("KX_UPDATE_GOLDEN"))
        std::filesystem::copy_file(c.dir / "mbalance.out", golden, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(test::slurp_file(c.dir / "mbalance.out"), test::slurp_file(golden));
    const auto v = test::lines_of(test::slurp_file(c.dir / "mbalance.out"));
    std::string ca;
    for (const auto& l : v)
        if (l.rfind("  ca+2", 0) == 0) ca = l;
    ASSERT_FALSE(ca.empty());
    // dry-out residue of block 1 only: Total 2 x 1000 x 0.002, Max 2 mol/m3
    EXPECT_EQ(ca.substr(112, 20), " 4.000E+00 2.000E+00");
    for (const auto& l : v) EXPECT_NE(l.rfind("  h2o", 0), 0u) << "the water species has no row";
}

// Surface complexes are held per kg of the block's water: a litre of liquid
// of 1.02 kg/L and water fraction 0.95 holds 0.969 times the stored value.
// The first step's chemistry has moved the surface from 0.004 to 0.005; the
// initial inventory is the surface as it stood at the start of the step, the
// current one is of the transport's pore volume of the step's end.
TEST(MassBalance, SurfaceInventoriesPerKgOfWaterFromTheStartOfTheStep) {
    test::ChemSys sys;
    sys.nblocks = 1;
    sys.npri = 3;
    sys.naqx = sys.nmequ = sys.nmkin = sys.ngas = sys.nsites = sys.nexc = 0;
    test::ChemRun c("mbal_surf", sys);
    kx::Run& r = *c.r;
    auto& ci = r.chin;
    ci.ichemcons.nads() = 1;
    chem_setup::size_chem_state(r, 1);
    ci.names(1) = "h2o";
    ci.names(2) = "xoh";
    ci.names(3) = "hco3-";
    ci.iadsnode(1, 1) = 2;   // surface complex: 1 x xoh + 1 x hco3-
    ci.iadsnode(1, 2) = 2;
    ci.iadsnode(1, 3) = 3;
    ci.adsnode.stq(1, 1) = 1.0;
    ci.adsnode.stq(1, 2) = 1.0;
    auto& d = r.drv;
    d.nn.nel = 1;
    r.flw.transpor1 = 1;
    d.e3.resize(1, 2.0);
    d.e4.resize(1, 0.3015);
    r.flw.solute10.resize(1, 0.3);
    coupling::size_coupling(r, 3, 0);
    auto& cp = r.cpl;
    auto& cg = r.chs.chemgrid;
    cp.phisatold(1, 1) = 0.3 * 0.6;
    cp.phisat(1, 1) = 0.3015 * 0.6;
    cp.solute8(1) = 0.6;
    cp.wdensity(1, 1) = 1.02;
    cp.xw(1) = 0.95;
    cp.surf_step.resize(1, 1, 0.004);
    cg.surfc(1, 1) = 0.005;
    cg.utold(1, 3) = 0.01;
    cg.ut(1, 3) = 0.009;
    chem_output::compute_mass(r, 1, 100.0);
    chem_output::write_mass(r);
    const auto& a = r.cho.balan1.a;
    const double kgl = 1.02 * 0.95;
    EXPECT_NEAR(a(3, 3), 0.18 * 2000.0 * 0.01, 1e-12);
    EXPECT_NEAR(a(3, 5), 0.18 * 2000.0 * kgl * 0.004, 1e-12);
    EXPECT_NEAR(a(3, 4), 0.1809 * 2000.0 * 0.009, 1e-12);
    EXPECT_NEAR(a(3, 6), 0.1809 * 2000.0 * kgl * 0.005, 1e-12);
    EXPECT_NEAR(a(2, 6), 0.1809 * 2000.0 * kgl * 0.005, 1e-12);   // the sites it occupies
}

}  // namespace
}  // namespace kx
