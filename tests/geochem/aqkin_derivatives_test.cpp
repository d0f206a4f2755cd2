// Derivatives of the aqueous kinetic sources with respect to the primary
// concentrations, complexes re-speciated, against central differences; the
// sources are given back at the unperturbed state.
#include <gtest/gtest.h>

#include <cmath>

#include "block_system.hpp"
#include "geochem/aqkin_rates.hpp"
#include "geochem/mass_action.hpp"

using namespace kx;
using namespace kx::geochem;
using namespace kx::geochem::test;

TEST(AqkinDerivatives, MatchCentralDifferencesWithSpeciation) {
    ChemSystem s;
    s.primary("h2o", 0.0, 0.0);
    s.primary("h+", 1.0, 9.0);
    s.primary("fe+2", 2.0, 6.0);
    s.primary("o2(aq)", 0.0, 0.0);
    s.complex("oh-", -1.0, 3.5, {{"h2o", 1.0}, {"h+", -1.0}}, 14.0);
    s.complex("feoh+", 1.0, 4.0, {{"fe+2", 1.0}, {"h2o", 1.0}, {"h+", -1.0}}, 9.5);
    auto& c = s.r.chs;
    // 4 Fe+2 + O2 + 4 H+ -> 4 Fe+3 (written on the primaries as a consumption)
    c.aqkin2 = 1;
    c.aqkin5.ncomp(1) = 3;
    const std::pair<const char*, double> sp[] = {{"fe+2", -4.0}, {"o2(aq)", -1.0}, {"h+", -4.0}};
    for (i64 i = 1; i <= 3; ++i) {
        c.aqkin6.primary(1, i) = s.p(sp[i - 1].first);
        c.aqkin6.nu(1, i) = sp[i - 1].second;
    }
    c.aqkin3.affinity_form(1) = 3;
    c.aqkin3.logk(1) = -8.0;
    c.aqkin3.theta(1) = 0.5;
    c.aqkin22(1) = 1;
    c.aqkin3.k(1, 1) = 3e-8;   // slow enough that nothing runs out within the step
    auto term = [&](i64 l, const char* name, i64 type, double constant) {
        auto& list = c.aqkin_list(l);
        const i64 t = ++list.n(1, 1);
        list.type(1, 1, t) = type;
        list.constant(1, 1, t) = constant;
        c.aqkin33(1, 1, t, l) = s.p(name);
    };
    term(1, "fe+2", 3, 1.0);    // total Fe(II): moves with the complex
    term(1, "h+", 1, -0.5);     // activity of H+
    term(2, "o2(aq)", 2, 1e-5);
    s.finish();
    s.r.drv.dtdm.deltex = 1.0;
    auto& w = s.w;
    w.cp(2) = 1e-6; w.cp(3) = 1e-4; w.cp(4) = 2e-5;
    w.Xh2o = 0.95;
    w.cp(1) = 1.0;
    for (i64 i = 1; i <= 5; ++i) w.gamp(i) = i == 3 ? 0.6 : 0.9;
    for (i64 i = 1; i <= 5; ++i) w.glogp(i) = std::log10(w.gamp(i));
    cs_cp(s.r, w);
    cr_cp_rx(s.r, w);
    const Arr<double> r0 = w.aq_src;
    dcr_dcp_rx(s.r, w);
    const Arr2<double> dr = w.daq_src;
    for (i64 i = 1; i <= 4; ++i) EXPECT_EQ(w.aq_src(i), r0(i));
    for (i64 j = 2; j <= 4; ++j) {
        auto at = [&](double f) {
            const double c0 = w.cp(j);
            w.cp(j) = c0 * f;
            cs_cp(s.r, w);
            cr_cp_rx(s.r, w);
            w.cp(j) = c0;
            return w.aq_src;
        };
        const double h = 1e-5;
        const Arr<double> up = at(1.0 + h), dn = at(1.0 - h);
        for (i64 i = 2; i <= 4; ++i) {
            const double fd = (up(i) - dn(i)) / (2.0 * h * w.cp(j));
            EXPECT_NEAR(dr(i, j), fd, 1e-5 * std::abs(fd) + 1e-30) << i << "," << j;
        }
    }
}
