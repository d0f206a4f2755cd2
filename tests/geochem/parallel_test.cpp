// The block kernels evaluated for 1,000 grid blocks in the parallel block loop,
// one workspace per thread, give bit for bit the results of the serial loop.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "chem_system.hpp"
#include "common/parallel.hpp"
#include "geochem/activity.hpp"
#include "geochem/logk.hpp"
#include "geochem/mass_action.hpp"

namespace kx {
namespace {

using namespace testsys;

constexpr i64 NB = 1000;

// Conditions and composition of block n, varied over the blocks.
void load_block(geochem::Workspace& w, i64 n) {
    const double s = static_cast<double>(n) / NB;
    w.tc = 5.0 + 240.0 * s;
    w.tk = w.tc + 273.15;
    w.p = 1.0 + 300.0 * s;
    w.cp(H2O) = 1.0;
    w.cp(NA) = 0.01 + 3.0 * s;
    w.cp(CL) = 0.012 + 2.9 * s;
    w.cp(H) = std::pow(10.0, -4.0 - 4.0 * s);
    w.cp(HCO3) = 1e-3 * (1.0 + std::sin(static_cast<double>(n)));
    for (i64 k = 1; k <= w.n.naqx; ++k) w.cs(k) = 0.0;
    for (i64 i = 1; i <= w.n.npri; ++i) w.U2(i) = w.cp(i);
    w.Xh2o = 1.0;
    w.sg2 = 0.1 * s;
    w.sl = 1.0 - w.sg2;
    w.CG = 25.0;
}

// One evaluation of block n as the block solver does it: constants at the
// block's conditions, three activity passes with the complexes, saturation.
void solve_block(Run& r, geochem::Workspace& w, i64 n) {
    load_block(w, n);
    geochem::assign(r, w, w.tc > 100.0 ? 1.0 + w.tc / 50.0 : 1.0);
    for (int pass = 0; pass < 3; ++pass) {
        geochem::dh_hkf81(r, w);
        geochem::cs_cp(r, w);
    }
    geochem::cmq_cp(r, w);
    auto& c = r.chs;
    c.ion_str2(n) = w.ionstr;
    c.water_activity.aw(n) = w.gamp(H2O);
    c.water_activity.solver_gamma(n) = w.gamp(w.n.npri + 1);
    c.min_si(n, 1) = w.si(1);
    c.chemgrid.ph(n) = w.ph;
    for (i64 i = 1; i <= w.n.npri; ++i) c.chemgrid.conc(n, i) = w.cp(i);
    for (i64 k = 1; k <= w.n.naqx; ++k) c.chemgrid.conc(n, w.n.npri + k) = w.cs(k);
    for (i64 i = 1; i <= w.n.npri; ++i) c.chemgrid.ttot(n, i) = w.U2(i);
    c.trangas3(n, 1) = w.pgas(1);
}

struct Results {
    std::vector<double> v;
    explicit Results(const Run& r) {
        const auto& c = r.chs;
        for (i64 n = 1; n <= NB; ++n) {
            v.push_back(c.ion_str2(n));
            v.push_back(c.water_activity.aw(n));
            v.push_back(c.min_si(n, 1));
            v.push_back(c.chemgrid.ph(n));
            v.push_back(c.trangas3(n, 1));
            for (i64 k = 1; k <= c.chemgrid.g_conc.len; ++k) v.push_back(c.chemgrid.conc(n, k));
            for (i64 i = 1; i <= c.chemgrid.g_ttot.len; ++i) v.push_back(c.chemgrid.ttot(n, i));
        }
    }
};

void prepare(Run& r) {
    build(r);
    auto& cn = r.chin.chemnode;
    for (i64 k = 1; k <= 4; ++k) cn.aq_logk(k, 4) = 150.0 * static_cast<double>(k);   // temperature dependence
    cn.min_logk(1, 3) = -0.004;
    cn.gas_vol(1, 1) = -30.0;
    r.drv.mop_react.mopr[12] = 2;
    chem_setup::size_chem_state(r, NB);
}

TEST(ParallelBlocks, ThousandBlocksMatchTheSerialLoopBitForBit) {
    kx::Run serial;
    prepare(serial);
    {
        geochem::Workspace w;
        geochem::size_workspace(w, serial);
        for (i64 n = 1; n <= NB; ++n) solve_block(serial, w, n);
    }

    kx::Run par;
    prepare(par);
    const int nthreads = std::max(4, omp_get_max_threads());
    std::vector<geochem::Workspace> ws(static_cast<std::size_t>(nthreads));
    for (auto& w : ws) geochem::size_workspace(w, par);
    // Each finished block is published with release semantics and read back
    // with acquire semantics, so that a race detector sees the hand-over to
    // the main thread that the loop's closing barrier provides.
    std::atomic<i64> done{0};
    const int saved = omp_get_max_threads();
    omp_set_num_threads(nthreads);
    parallel_for(1, NB, 1, Schedule::guided1, [&](i64 n) {
        solve_block(par, ws[static_cast<std::size_t>(omp_get_thread_num())], n);
        done.fetch_add(1, std::memory_order_release);
    });
    omp_set_num_threads(saved);
    ASSERT_EQ(done.load(std::memory_order_acquire), NB);

    const Results a(serial), b(par);
    ASSERT_EQ(a.v.size(), b.v.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.v.size(); ++i)
        if (!(a.v[i] == b.v[i]) && !(std::isnan(a.v[i]) && std::isnan(b.v[i]))) ++differ;
    EXPECT_EQ(differ, 0u);
    for (const double x : b.v) ASSERT_TRUE(std::isfinite(x));
    EXPECT_EQ(par.vers.count("dh_hkf81"), 3 * NB);
}

}  // namespace
}  // namespace kx
