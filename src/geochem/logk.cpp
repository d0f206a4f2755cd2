/*
 * Evaluates temperature polynomials at one block's conditions and stores log K, reaction
 * enthalpies and supersaturation windows in the workspace. assign computes the powers of T and the
 * pressure factor once, then copies table rows into a local buffer read by fak, pkcor and dgdt. An
 * enthalpy uses the row that the preceding log K left there, so that order must hold.
 */
#include "geochem/logk.hpp"

#include <algorithm>
#include <cmath>

#include "geochem/activity.hpp"
#include "geochem/pitzer.hpp"

namespace kx::geochem {

namespace {
constexpr double R_LN10 = 19.14461349718969;   // R ln 10, J/mol/K
}  // namespace

double fak(const double* c, double x1, double x2, double x3, double x4) {
    double v = c[2] * x1 + c[1] + c[0] * x2 + c[3] * x3 + c[4] * x4;
    if (c[5] != 0.0) v += c[5] / x4;   // no 0/0 when the sixth term is unused
    return v;
}

double pkcor(const double* w, double x1, double x2, double x3, double x4, double f) {
    return -(w[0] + w[1] * x1 + w[2] * x2 + w[3] * x3 + w[4] * x4) * f;
}

double dgdt(const double* c, double x1, double x2, double x3, double x4, double f) {
    return f * x2 * (c[0] * x1 + c[2] - c[3] * x3 - 2.0 * c[4] * x4);
}

double supersat_window(double w0, double ta, double tb, double t) {
    // ln 0.01 is about -4.61. With ta = 100, tb = 200 and t = 150 the factor is exp(-2.305), about
    // 0.1; past tb the window keeps shrinking. A bound of 0 counts as unset.
    if (t > ta && ta != 0.0 && tb != 0.0) return w0 * std::exp(-4.61 * (t - ta) / (tb - ta));
    return w0;
}

void assign(Run& r, Workspace& w, double ps) {
    r.vers.call("assign", "assign    3.0     12 September  2013", "Assigns logK values to each reaction");
    const auto& ci = r.chin;
    const auto& cn = ci.chemnode;
    const i64 mopr12 = r.drv.mop_react.mopr[12];
    hkfpar(r, w.tc, w.tk, w.A, w.B, w.bnacl, w.bnacl_ion);
    if (r.drv.mop_react.mopr[21] >= 1) pitz_tran(r, w.pitzer, w.tc);

    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. The windows at the end use the unclamped w.tc.
    const double tc = std::clamp(w.tc, ci.tempvars(1), std::max(ci.tempvars(1), ci.tempvars(2)));
    const double T = tc + 273.15;
    const double lnT = std::log(T), rT = 1.0 / T, rT2 = rT * rT;
    // With volumes in cm3/mol, 100 bar above ps at 298.15 K gives f of about 0.00175, so 20
    // cm3/mol lowers log K by 0.035.
    const double f = (w.p - ps) / 0.083144 / 1000.0 / T / 2.302585;

    // One row of a coefficient table as six (or five) contiguous values.
    double c[6], v[5];
    auto row6 = [&](const Arr2<double>& a, i64 k) {
        for (i64 j = 1; j <= 6; ++j) c[j - 1] = a(k, j);
    };
    auto row5 = [&](const Arr2<double>& a, i64 k) {
        for (i64 j = 1; j <= 5; ++j) v[j - 1] = a(k, j);
    };
    auto logk_at = [&](const Arr2<double>& lk, const Arr2<double>& vol, i64 k) {
        row6(lk, k);
        double x = fak(c, T, lnT, rT, rT2);
        row5(vol, k);
        // A zero first coefficient switches off the whole correction, whatever the other four
        // hold.
        if (v[0] != 0.0) x += pkcor(v, T, T * T, rT, rT2, f);
        return x;
    };
    auto enthalpy = [&]() {   // of the row in c
        // dgdt stops at five terms; c6 T^2 has the derivative 2 c6 T, and R ln10 T^2 times that is
        // the added part.
        return dgdt(c, rT, T * T, rT2, rT2 * rT, R_LN10) + R_LN10 * 2.0 * c[5] * T * T * T;
    };

    const i64 naqx = w.n.naqx, nmequ = w.n.nmequ, nmkin = w.n.nmkin, ngas = w.n.ngas, nads = w.n.nads;
    for (i64 k = 1; k <= naqx; ++k) {
        w.logk_aq(k) = logk_at(cn.aq_logk, cn.aq_vol, k);
        w.dh_aq(k) = mopr12 >= 2 ? enthalpy() : 0.0;
    }
    for (i64 m = 1; m <= nmequ; ++m) {
        w.logk_min(m) = logk_at(cn.min_logk, cn.min_vol, m);
        w.dh_min(m) = mopr12 >= 1 ? enthalpy() : 0.0;
    }
    for (i64 m = 1; m <= nmkin; ++m) {
        w.logk_kin(m) = logk_at(cn.min_logk, cn.min_vol, nmequ + m);
        w.dh_kin(m) = mopr12 >= 1 ? enthalpy() : 0.0;
    }
    for (i64 i = 1; i <= ngas; ++i) {
        w.logk_gas(i) = logk_at(cn.gas_logk, cn.gas_vol, i);
        w.dh_gas(i) = 0.0;   // no gas reaction heat with the water-NaCl-CO2 module
    }
    for (i64 s = 1; s <= nads; ++s) {
        row6(ci.adsnode.logk, s);
        w.logk_ads(s) = fak(c, T, lnT, rT, rT2);
    }

    const auto& pk = ci.preckin;
    for (i64 m = 1; m <= nmequ; ++m) w.siwin(m) = supersat_window(pk.logomega_eq(m), pk.sst1(m), pk.sst2(m), w.tc);
    for (i64 m = 1; m <= nmkin; ++m)
        w.siwin_kin(m) = supersat_window(pk.logomega(m), pk.sstk1(m), pk.sstk2(m), w.tc);
}

}  // namespace kx::geochem
