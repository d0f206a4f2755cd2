// The whole block Jacobian against central differences of the residual on a
// system with every kind of term: complexes, an active equilibrium mineral, a
// fixed-pressure gas, an exchange site, a surface (each electrostatic model),
// a kinetic mineral with pH dependence and an aqueous kinetic reaction.
// The exchange site is tried in the Gaines-Thomas and Vanselow conventions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "block_system.hpp"
#include "geochem/aqkin_rates.hpp"
#include "geochem/exchange.hpp"
#include "geochem/mass_action.hpp"
#include "geochem/surface.hpp"

using namespace kx;
using namespace kx::geochem;
using namespace kx::geochem::test;

namespace {

void mixed(ChemSystem& s, i64 model, i64 conv) {
    s.primary("h2o", 0.0, 0.0);
    s.primary("h+", 1.0, 9.0);
    s.primary("ca+2", 2.0, 6.0);
    s.primary("na+", 1.0, 4.0);
    s.primary("hco3-", -1.0, 4.0);
    s.primary("cl-", -1.0, 3.0);
    s.primary("xoh", 0.0, 0.0, 3);
    s.complex("oh-", -1.0, 3.5, {{"h2o", 1.0}, {"h+", -1.0}}, 14.0);
    s.complex("co2(aq)", 0.0, 0.0, {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, -6.35);
    s.complex("co3-2", -2.0, 4.5, {{"hco3-", 1.0}, {"h+", -1.0}}, 10.33);
    s.complex("cahco3+", 1.0, 4.0, {{"ca+2", 1.0}, {"hco3-", 1.0}}, -1.1);
    const Slots calcite = {{"ca+2", 1.0}, {"hco3-", 1.0}, {"h+", -1.0}};
    s.mineral("calcite", calcite, 1.85);
    const i64 m = s.kinetic("aragonite", calcite, 2.0, 2e-6, 20.0);
    auto& c = s.r.chs;
    c.kincons.dependence_flag(m) = 1;
    c.phdep.ah1_diss(m) = 1e-9;
    c.phdep.ah2_diss(m) = 1e-12;
    c.phdep.slope1_diss(m) = 0.6;
    s.gas("co2(g)", {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, -7.82, true);
    // exchange: Na+ the reference, Ca+2 with selectivity 0.7
    auto& ci = s.r.chin;
    ci.ichemcons.nexc() = 2;
    ci.ichemcons.nexref() = 1;
    ci.ichemcons.nexconv() = conv;
    c.multixsite1 = 1;
    c.exchange_sl = 1;
    c.iexchnode(1) = s.p("na+");
    c.iexchnode(2) = s.p("ca+2");
    c.exchnode(1, s.p("na+")) = 1.0;
    c.exchnode(2, s.p("ca+2")) = 1.0;
    ci.chemcons.valence_ratio(1) = 1.0;
    ci.chemcons.valence_ratio(2) = 2.0;
    c.multixsite3(1, 1) = 1.0;
    c.multixsite3(1, 2) = 0.7;
    // one surface
    s.surface_complex("xoh2+", 1.0, {{"xoh", 1.0}, {"h+", 1.0}}, -7.29);
    s.surface_complex("xo-", -1.0, {{"xoh", 1.0}, {"h+", -1.0}}, 8.93);
    s.surface_complex("xoca+", 1.0, {{"xoh", 1.0}, {"ca+2", 1.0}, {"h+", -1.0}}, 5.0);
    c.iadpoint.nsurf = 1;
    c.iadpoint.surf_of_psurf(1) = 1;
    c.iadpoint.model(1) = model;
    ci.adsnode.capacitance(1) = 1.5;
    // aqueous kinetics: Ca+2 -> 2 Na+, affinity form 1, Monod in Na+
    c.aqkin2 = 1;
    c.aqkin5.ncomp(1) = 2;
    c.aqkin6.primary(1, 1) = s.p("ca+2");
    c.aqkin6.nu(1, 1) = -1.0;
    c.aqkin6.primary(1, 2) = s.p("na+");
    c.aqkin6.nu(1, 2) = 2.0;
    c.aqkin3.affinity_form(1) = 1;
    c.aqkin3.logk(1) = 0.5;
    c.aqkin3.theta(1) = 1.0;
    c.aqkin22(1) = 1;
    c.aqkin3.k(1, 1) = 1e-7;
    c.aqkin13.n(1, 1) = 1;
    c.aqkin13.type(1, 1, 1) = 1;
    c.aqkin13.constant(1, 1, 1) = 1.0;
    c.aqkin33(1, 1, 1, 1) = s.p("ca+2");
    c.aqkin14.n(1, 1) = 1;
    c.aqkin14.type(1, 1, 1) = 2;
    c.aqkin14.constant(1, 1, 1) = 1e-2;
    c.aqkin33(1, 1, 1, 2) = s.p("na+");

    s.finish();
    auto& w = s.w;
    s.r.drv.dtdm.deltex = 50.0;
    const double cp[] = {1.0, 3e-8, 2e-3, 1e-2, 4e-3, 1.6e-2, 5e-4};
    for (i64 i = 1; i <= 7; ++i) w.cp(i) = cp[i - 1];
    w.Xh2o = 0.97;
    w.cp(1) = w.Xh2o;
    for (i64 i = 2; i <= 7; ++i) w.tt(i) = 1.5 * cp[i - 1];
    w.dmin(1) = -2e-5;
    w.cmg(1) = -1e-3;
    w.pgas(1) = 0.05;
    w.sg2 = 0.3;
    w.sl = 0.7;
    w.phisl = 0.21;
    w.CG = 2.0;
    w.cec(1) = 6.0;
    w.solid = 0.02;
    w.se = 0.65;
    w.area_kin(1) = 3.0;
    w.kin_start(1) = 1.0;
    w.nsurf = 1;
    w.surf_list(1) = 1;
    for (i64 j = 1; j <= 3; ++j) w.complex_pos(j) = 1;
    w.area(1) = 40.0;
    w.psi(1) = -0.6;
    // the state of the activity passes, then the activity coefficients held
    for (i64 k = 1; k <= w.n.naqx; ++k) w.cs(k) = 1e-6;
}

// Residual F = -rhs at the workspace's values with the activity
// coefficients held, as the Jacobian is their derivative at fixed activities.
std::vector<double> residual(ChemSystem& s, i64 nmtc) {
    auto& w = s.w;
    auto& r = s.r;
    const i64 ih2o = 1;
    w.Xh2o = w.cp(ih2o);
    w.cp(ih2o) = 1.0;
    cs_cp(r, w);
    cr_cp_rx(r, w);
    cmq_cp(r, w);
    ExchangeBlock b;
    b.phi = w.phi; b.sl = w.sl; b.phisl = w.phisl; b.se = w.se; b.solid = w.solid; b.cap = w.cec(1);
    cx_ct(r, w.cex_site, w.gamp, w.call, b, 1, w.ct(1));
    for (i64 x = 1; x <= 2; ++x) w.cex(1, x) = w.cex_site(x);
    SurfaceEval e;
    e.tk = w.tk; e.ionic = w.ionstr; e.w = w.Xh2o; e.gamp = &w.gamp; e.cp = &w.cp; e.logk = &w.logk_ads;
    e.area = &w.area; e.x = &w.psi; e.nact = w.nsurf; e.active = &w.surf_list; e.pos = &w.complex_pos;
    e.cd = &w.cads; e.dr_dx = &w.dR_dX; e.du_dx = &w.dT_dX; e.dr_dc = &w.dR_dlnc; e.wdc = &w.W; e.res = &w.surf_res;
    admodel(r, e);
    cr_cp(r, 1, 1, w);
    i64 n = w.n.npri + 1;
    jacobeq(r, w, 1, n);
    EXPECT_EQ(n, nmtc);
    w.cp(ih2o) = w.Xh2o;
    std::vector<double> f(static_cast<std::size_t>(nmtc));
    for (i64 i = 1; i <= nmtc; ++i) f[static_cast<std::size_t>(i - 1)] = -w.rhs(i);
    return f;
}

}  // namespace

TEST(BlockJacobian, AgreesWithCentralDifferencesOfTheResidual) {
    // each electrostatic model with Gaines-Thomas exchange, and a Vanselow site
    const std::pair<i64, i64> cases[] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}};
    for (const auto& [model, conv] : cases) {
        SCOPED_TRACE(testing::Message() << "surface model " << model << ", exchange convention " << conv);
        ChemSystem s;
        mixed(s, model, conv);
        auto& w = s.w;
        s.r.chs.vmineral.amount(1, 1) = 1.0;
        // analytic Jacobian after one evaluation (activity coefficients included)
        w.Xh2o = w.cp(1);
        w.cp(1) = 1.0;
        chemeq(s.r, 1, 1, w);
        cr_cp(s.r, 1, 1, w);
        w.active(1) = 1;
        i64 nmtc = w.n.npri + 1;
        jacobeq(s.r, w, 1, nmtc);
        w.cp(1) = w.Xh2o;
        ASSERT_EQ(nmtc, 7 + 1 + 1 + 1);
        const Arr2<double> jac = w.jac;
        // every primary is an unknown of the system, each with its own row
        for (i64 i = 1; i <= 7; ++i) EXPECT_NE(jac(i, i), 0.0) << i;

        const double h = 1e-6;
        for (i64 col = 1; col <= nmtc; ++col) {
            auto at = [&](double sign) {
                ChemSystem t;
                mixed(t, model, conv);
                t.r.chs.vmineral.amount(1, 1) = 1.0;
                for (i64 k = 1; k <= w.n.npri + 1; ++k) {
                    t.w.gamp(k) = w.gamp(k);
                    t.w.glogp(k) = w.glogp(k);
                }
                for (i64 k = 1; k <= w.n.naqx; ++k) {
                    t.w.gamc(k) = w.gamc(k);
                    t.w.glogc(k) = w.glogc(k);
                }
                t.w.ionstr = w.ionstr;
                t.w.active(1) = 1;
                if (col <= 7) t.w.cp(col) *= std::exp(sign * h);   // relative change (water: its amount)
                else if (col == 8) t.w.dmin(1) += sign * h * 1e-3;
                else if (col == 9) t.w.cmg(1) += sign * h * 1e-3;
                else t.w.psi(1) += sign * h;
                return residual(t, nmtc);
            };
            const double step = col <= 7 ? h : col <= 9 ? h * 1e-3 : h;
            const std::vector<double> up = at(1.0), dn = at(-1.0);
            double scale = 0.0;
            for (i64 i = 1; i <= nmtc; ++i) scale = std::max(scale, std::abs(jac(i, col)));
            for (i64 i = 1; i <= nmtc; ++i) {
                const double fd = (up[static_cast<std::size_t>(i - 1)] - dn[static_cast<std::size_t>(i - 1)]) / (2 * step);
                EXPECT_NEAR(jac(i, col), fd, 1e-5 * scale + 1e-14) << "row " << i << " column " << col;
            }
        }
    }
}
