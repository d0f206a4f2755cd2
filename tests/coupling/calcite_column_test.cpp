// A calcite column run through the time loop with the chemistry solved in
// every block (MOPR(1) = 0): CO2-charged brine flows in and dissolves calcite.
// The calcium the calcite gave equals the calcium that left the column plus
// the calcium gained by the pore water, and with the feedback on every block's
// porosity and permeability are those of the porosity law on its own
// mineral amounts.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>

#include "common/parallel.hpp"
#include "calcite_system.hpp"
#include "chem_output/mass_balance.hpp"
#include "common/fixed_format.hpp"
#include "coupling/chemloop.hpp"
#include "reactive_run_fixture.hpp"

namespace kx::test {
namespace {

constexpr i64 NCOL = 20;
constexpr double Q = 2.5e-4;   // withdrawal at the last block, kg/s

struct CalciteColumn {
    Column c;
    int feedback = 0;   // the porosity and permeability option
    std::unique_ptr<ColumnRun> run;
    // calcium leaving through the withdrawal: per step, the step's transported
    // total of the last block times the liquid volume withdrawn
    bool record = false;
    double ca_out = 0.0;
    double ca_start = 0.0;   // calcium of the pore water at the start, mol

    CalciteColumn() {
        c.n = NCOL;
        c.dx = 0.01;
        c.por = 0.25;
        c.perm = 1e-12;
        c.t0 = c.tb = 25.0;
        c.timax = 2.0e4;
        c.delten = c.deltmx = 500.0;
        c.mcyc = 1000;
        c.gener = "A  20PRO 1" + std::string(25, ' ') + "MASS " + kx::fmt::E(-Q, 10, 4) + kx::fmt::E(1.0e5, 10, 4) + "\n";
    }
    kx::Run& r() { return run->r(); }

    void go(const std::string& tag) {
        c.extra = "REACT----1\n0001\n";
        run = std::make_unique<ColumnRun>(c, tag);
        std::string t = c.text();
        const std::string b = "B   1          ROCK1" + kx::fmt::E(0.0, 10, 4);
        t.replace(t.find(b), b.size(), "B   1          ROCK1" + kx::fmt::E(1e50, 10, 4));
        std::ofstream(run->dir / "flow.inp") << t;
        std::string s = solute_inp(2, 5, 0.0, 1, 1e-4);
        const std::string opts = "2  0  5  1  0  0  0  0  0";
        s.replace(s.find(opts), opts.size(), "2  0  5  1  0  0  " + std::to_string(feedback) + "  0  0");
        std::ofstream(run->dir / "solute.inp") << s;
        run->r().cpl.chemical_init = [this](kx::Run& rr) {
            const i64 nel = rr.drv.nn.nel;   // the inlet reservoir comes last
            calcite::build(rr, nel);
            auto& ci = rr.chin;
            ci.convergence(3) = 1e-11;
            ci.convergence(5) = 1e-13;
            auto& cs = rr.chs;
            auto& g = cs.chemgrid;
            for (i64 n = 1; n <= nel; ++n) {
                // the same brine everywhere; the inflow is free of calcium
                const double ca = n == nel ? 0.0 : 1e-4;
                g.ut(n, calcite::CA) = ca;
                g.ut(n, calcite::NA) = g.ut(n, calcite::CL) = 0.1;
                g.ut(n, calcite::H) = 0.02 - 2 * ca;
                cs.ipplaw(n) = 1;   // Kozeny-Carman
            }
            cs.vmineral.amount(nel, 1) = cs.vmineral.step_amount(nel, 1) = 0.0;
            // speciate the waters: a solve of a zero-length step
            const double dt = rr.drv.dtdm.deltex;
            rr.drv.dtdm.deltex = 0.0;
            coupling::ChemWorkspaces ws;
            coupling::chemistry_loop(rr, nel, ws, calcite::System::conditions);
            rr.drv.dtdm.deltex = dt;
            for (i64 n = 1; n <= nel; ++n) {
                for (i64 i = 1; i <= 6; ++i) g.utold(n, i) = g.ut(n, i);
                cs.vmineral.initial_amount(n, 1) = cs.vmineral.amount(n, 1);
            }
            ca_start = 0.0;
            for (i64 n = 1; n <= NCOL; ++n) ca_start += rr.drv.e3(n) * 1000.0 * rr.drv.e4(n) * g.ut(n, calcite::CA);
        };
    }
    void finish() {
        if (record) {
            // observe the last block's transported total before its chemistry
            // (one thread: the workspace is sized once the chemical system exists)
            r().cpl.block_chemistry = [this](kx::Run& rr, i64 n, bool& failed) {
                ws.ensure(rr);
                if (n == NCOL)
                    ca_out += rr.drv.dtdm.deltex * Q / rr.cpl.wdensity(n, 1) * rr.chs.chemgrid.ut(n, calcite::CA);
                coupling::BlockConditions bc;
                coupling::block_conditions(rr, n, bc);
                const auto o = coupling::solve_block(rr, n, bc, ws.ws[static_cast<std::size_t>(omp_get_thread_num())]);
                failed = o.status != 0;
                return o.iter;
            };
        }
        run->go();
        ASSERT_EQ(run->status, 0) << run->stop_text;
    }
    coupling::ChemWorkspaces ws;
};

TEST(CalciteColumn, DissolvedCalciumLeavesOrStaysInThePoreWater) {
    omp_set_num_threads(1);
    CalciteColumn t;
    t.record = true;
    t.go("balance");
    t.finish();
    kx::Run& r = t.r();
    EXPECT_NEAR(r.drv.cyc.sumtim, 2.0e4, 1e-6);
    const auto& cs = r.chs;
    double dissolved = 0.0, gained = 0.0;
    for (i64 n = 1; n <= NCOL; ++n) {
        const double v = r.drv.e3(n) * 1000.0;   // litres
        dissolved += v * (cs.vmineral.initial_amount(n, 1) - cs.vmineral.amount(n, 1));
        gained += v * r.cpl.phisat(n, 1) * cs.chemgrid.ut(n, calcite::CA);
    }
    ASSERT_GT(dissolved, 0.0);
    ASSERT_GT(t.ca_out, 0.0);
    EXPECT_NEAR(t.ca_out + gained - t.ca_start, dissolved, 1e-8 * dissolved);

    // the reactive step's own chemistry, on eight threads, is the observed one
    omp_set_num_threads(8);
    kx::fork_always() = true;   // 20 blocks run every loop on the team
    CalciteColumn p;
    p.go("plain8");
    p.finish();
    omp_set_num_threads(1);
    kx::fork_always() = false;
    for (i64 n = 1; n <= NCOL + 1; ++n) {
        EXPECT_EQ(p.r().chs.vmineral.amount(n, 1), cs.vmineral.amount(n, 1)) << n;
        for (i64 i = 1; i <= 6; ++i) EXPECT_EQ(p.r().chs.chemgrid.ut(n, i), cs.chemgrid.ut(n, i)) << n << " " << i;
    }
}

// The run's own mass account of calcium (initial water and calcite, what the
// sink withdrew, the water and calcite now) closes, and its withdrawal is the
// observed one. (Sodium and chloride enter from the inlet reservoir, a
// boundary block outside every inventory.)
TEST(CalciteColumn, MassBalanceOfCalciumCloses) {
    omp_set_num_threads(1);
    CalciteColumn t;
    t.record = true;
    t.go("mass_balance");
    t.finish();
    kx::Run& r = t.r();
    chem_output::write_mass(r);
    const auto& a = r.cho.balan1.a;
    const i64 ca = calcite::CA;
    const double in = a(ca, 1) + a(ca, 7) + a(ca, 3) + a(ca, 5) + a(ca, 8);
    const double out = a(ca, 2) + a(ca, 9) + a(ca, 10) + a(ca, 4) + a(ca, 6);
    EXPECT_LT(std::fabs(out - in), 1e-8 * in);
    EXPECT_NEAR(a(ca, 2), t.ca_out, 1e-10 * t.ca_out);
}

TEST(CalciteColumn, PorosityAndPermeabilityFollowTheLawInEveryBlock) {
    omp_set_num_threads(1);
    CalciteColumn t;
    t.feedback = 1;
    t.go("feedback");
    t.finish();
    kx::Run& r = t.r();
    const auto& d = r.drv;
    const auto& cs = r.chs;
    for (i64 n = 1; n <= NCOL; ++n) {
        const double lost = cs.vmineral.initial_amount(n, 1) - cs.vmineral.amount(n, 1);
        ASSERT_GT(lost, 0.0) << n;
        const double phi0 = r.flw.phirct(n, 2);
        EXPECT_EQ(phi0, 0.25);
        const double phi = phi0 + lost * calcite::kVmCalcite;
        EXPECT_NEAR(d.e4(n), phi, 1e-14) << n;
        const double f = std::pow(phi / phi0, 3) * (1 - phi0) * (1 - phi0) / ((1 - phi) * (1 - phi));
        for (i64 k = 1; k <= 3; ++k) EXPECT_NEAR(d.perm(k, n, 1), 1e-12 * f, 1e-12 * 1e-12 * f) << n << " " << k;
    }
    EXPECT_GT(d.e4(1), d.e4(NCOL));   // the inflow dissolves most near the inlet
}

}  // namespace
}  // namespace kx::test
