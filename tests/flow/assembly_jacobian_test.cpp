// Every assembled Jacobian entry against finite differences of the assembled
// residual, over single-phase aqueous, two-phase, gas and halite-bearing
// states, the weighting options and every kind of source.
//
// Two references per case: forward differences over the assembly's own
// increments, which the assembled one-sided entries must reproduce to
// rounding (1e-6), and central differences with independent steps, which
// also carry the truncation and evaluation noise of the fluid properties over
// the assembly's increments (1e-4).
#include <gtest/gtest.h>

#include "assembly_fixture.hpp"

namespace {

using kx::i64;
using kx::test::Mini;

struct St {
    double p, x2, x3, t;
};

struct Case {
    const char* name;
    std::vector<St> states;   // four elements
    i64 nb = 6, neq = 4;
    std::function<void(Mini&)> setup;
};

// Elements 1-3 in a vertical column (connections 1 and 2, downward order),
// element 4 beside element 3 (horizontal connection 3).
void build(Mini& m, const Case& c) {
    const char* names[] = {"A1  1", "A1  2", "A1  3", "B1  1"};
    for (std::size_t k = 0; k < c.states.size(); ++k) {
        const St& s = c.states[k];
        m.element(static_cast<i64>(k + 1), names[k], 1, 10.0 + static_cast<double>(k), 0.1 + 0.02 * static_cast<double>(k),
                  s.p, s.x2, s.x3, s.t);
    }
    m.connection(1, 1, 2, 0.5, 0.5, 2.0, 1.0, 3);
    m.connection(2, 2, 3, 0.5, 0.7, 2.0, 1.0, 3);
    m.connection(3, 3, 4, 0.4, 0.6, 1.5, 0.0, 1);
}

const std::vector<St> kAqueous = {{1.013e7, 0.05, 0.01, 41.3}, {1.0237e7, 0.06, 0.012, 46.7},
                                  {1.0561e7, 0.04, 0.008, 52.1}, {1.0343e7, 0.05, 0.011, 58.9}};
const std::vector<St> kTwoPhase = {{1.013e7, 0.05, 10.42, 41.3}, {1.0237e7, 0.06, 10.35, 46.7},
                                   {1.0561e7, 0.04, 10.28, 52.1}, {1.0343e7, 0.05, 10.47, 58.9}};
const std::vector<St> kGas = {{1.013e7, 0.0, 0.9991, 61.3}, {1.0237e7, 0.0, 0.9993, 66.7},
                              {1.0561e7, 0.0, 0.9992, 72.1}, {1.0343e7, 0.0, 0.9994, 68.9}};
const std::vector<St> kHalite = {{1.013e7, 10.05, 0.01, 41.3}, {1.0237e7, 10.08, 10.33, 46.7},
                                 {1.0561e7, 10.04, 0.008, 52.1}, {1.0343e7, 10.06, 10.41, 58.9}};

void mop(Mini& m, int k, i64 v) { m.r().drv.svz.mop[static_cast<std::size_t>(k)] = v; }

std::vector<Case> cases() {
    std::vector<Case> v;
    v.push_back({"aqueous_upstream", kAqueous, 6, 4, [](Mini&) {}});
    v.push_back({"aqueous_isothermal", kAqueous, 6, 3, [](Mini&) {}});
    v.push_back({"two_phase_upstream_pcap", kTwoPhase, 6, 4, [](Mini& m) { m.linear_pcap(1, 2.0e4); }});
    for (i64 w = 1; w <= 4; ++w)
        v.push_back({"two_phase_mop11", kTwoPhase, 6, 4, [w](Mini& m) {
                         mop(m, 11, w);
                         m.linear_pcap(1, 1.0e4);
                     }});
    v.push_back({"two_phase_interface_density", kTwoPhase, 6, 4, [](Mini& m) { mop(m, 18, 1); }});
    v.push_back({"two_phase_partial_upstream", kTwoPhase, 6, 4, [](Mini& m) { m.r().drv.dg.wup = 0.7; }});
    v.push_back({"gas_klinkenberg", kGas, 6, 4, [](Mini& m) { m.r().drv.soli.klinkenberg[1] = 3.0e5; }});
    v.push_back({"halite_bearing", kHalite, 6, 4, [](Mini&) {}});
    v.push_back({"two_phase_diffusion_liquid_pass", kTwoPhase, 8, 4, [](Mini& m) {
                     auto& d = m.r().drv;
                     for (i64 k = 1; k <= 3; ++k) {
                         d.dipa_at(1, k) = 1e-5;
                         d.dipa_at(2, k) = 1e-9;
                     }
                     d.bind.be = 1.5;
                 }});
    v.push_back({"two_phase_diffusion_each_phase", kTwoPhase, 8, 4, [](Mini& m) {
                     auto& d = m.r().drv;
                     mop(m, 24, 1);
                     for (i64 k = 1; k <= 3; ++k) {
                         d.dipa_at(1, k) = 2e-5;
                         d.dipa_at(2, k) = -1e-9;
                     }
                     d.bind.be = 1.0;
                 }});
    v.push_back({"radiation_and_area_factor", kTwoPhase, 6, 4, [](Mini& m) {
                     m.r().drv.c12(3) = 0.8;
                     m.r().drv.c12(1) = -0.5;
                     m.r().drv.c7(2) = -2;   // advective area from the upstream saturation
                 }});
    v.push_back({"rock_expansion_and_compressibility", kAqueous, 6, 4, [](Mini& m) {
                     m.r().drv.soli.compr[1] = 4.5e-10;
                     m.r().drv.soli.expan[1] = 1.0e-5;
                 }});
    return v;
}

TEST(AssemblyJacobian, FlowTermsMatchDifferencesOfTheResidual) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Mini m(4, 3, 0, c.neq, c.nb);
        build(m, c);
        c.setup(m);
        m.start();
        std::string w;
        const double fwd = m.check_jacobian(1e-6, &w, true);
        EXPECT_LE(fwd, 1.0) << w;
        const double cen = m.check_jacobian(1e-4, &w, false);
        EXPECT_LE(cen, 1.0) << w;
    }
}

}  // namespace
