/*
 * Turns the primary concentrations of one solution into complexes, component totals with
 * derivatives, pH, mineral saturation and gas amounts. The reactions go through log_iap, the log10
 * activity product, from which the matching log K is subtracted. Activity coefficients and log K
 * must be set beforehand, and the water entry of cp must be 1, the water amount being carried in
 * Xh2o.
 */
#include "geochem/mass_action.hpp"

#include <algorithm>
#include <cmath>

namespace kx::geochem {

namespace {
constexpr double LN10 = 2.302585092994046;
constexpr double WATER_MOL = 55.50929781;
}  // namespace

double log_iap(const Arr2<double>& nu, const Arr2<i64>& slots, i64 k, const Workspace& w) {
    double s = 0.0;
    for (i64 l = 1; l <= slots(k, 1); ++l) {
        // Slot 1 holds the number of components and the following slots their indices; cp must be
        // positive here.
        const i64 j = slots(k, 1 + l);
        s += nu(k, l) * (std::log10(w.cp(j)) + w.glogp(j));
    }
    return s;
}

void cs_cp(Run& r, Workspace& w) {
    r.vers.call("cs_cp", "cs_cp    2.2      15 September 2014", "Calculate total concentrations and partial derivatives");
    const auto& ci = r.chin;
    const auto& nu = ci.chemnode.aq_stq;
    const auto& slots = ci.ichemnode.aq;
    const i64 npri = w.n.npri, naqx = w.n.naqx;
    const i64 nh2o = ci.ichemcons.nh2o();
    const double logcap = ci.constraints(3);
    const double x = w.Xh2o;

    for (i64 k = 1; k <= naqx; ++k) {
        const double lc = std::min(log_iap(nu, slots, k, w) - w.logk_aq(k) - w.glogc(k), logcap);
        // Without the floor a tiny complex would underflow to 0 and make the pH logarithm below
        // infinite.
        w.cs(k) = lc < -300.0 ? 1e-300 : std::pow(10.0, lc);
    }

    w.D.fill(0.0);
    for (i64 j = 1; j <= npri; ++j) {
        w.U2(j) = x * w.cp(j);
        w.D(j, j) = x * w.cp(j);
    }
    if (nh2o >= 1 && nh2o <= npri) w.U2(nh2o) = w.D(nh2o, nh2o) = WATER_MOL * x;

    for (i64 k = 1; k <= naqx; ++k) {
        const i64 ns = slots(k, 1);
        for (i64 l = 1; l <= ns; ++l) {
            const i64 pl = slots(k, 1 + l);
            const double o = x * w.cs(k) * nu(k, l);
            w.U2(pl) += o;
            for (i64 m = 1; m <= ns; ++m) {
                const i64 pm = slots(k, 1 + m);
                // With x cs = 0.1 and coefficients 2 and 1, U2 gains 0.2 and 0.1, and the first
                // component's row of D gains 0.4 and 0.2. The water column takes o itself because
                // the total is proportional to x.
                w.D(pl, pm) += pm == nh2o ? o : nu(k, m) * o;
            }
        }
    }

    const i64 nh = ci.ichemcons.nh();
    if (nh >= 1 && nh <= npri)
        w.ph = -std::log10(w.gamp(nh) * w.cp(nh));
    else if (nh > npri && nh <= npri + naqx)
        w.ph = -std::log10(w.gamc(nh - npri) * w.cs(nh - npri));
}

void cmq_cp(Run& r, Workspace& w) {
    r.vers.call("cmq_cp", "cmq_cp   4.0     05 April  2016", "Calculate saturation indexes of minerals and gases");
    const auto& ci = r.chin;
    const auto& cn = ci.chemnode;
    const auto& in = ci.ichemnode;
    const i64 nmequ = w.n.nmequ, ngas = w.n.ngas, npri = w.n.npri;
    const i64 nh2o = ci.ichemcons.nh2o();

    for (i64 m = 1; m <= nmequ; ++m) {
        // Saved before the overwrite, since newtoneq compares the two signs to count switching
        // minerals.
        w.si_prev(m) = w.si(m);
        w.si(m) = log_iap(cn.min_stq, in.min, m, w) - w.logk_min(m);
    }
    if (ngas == 0) return;

    // Gas per kg water and bar; no gas phase holds no gas.
    const double den = w.sl * w.CG;
    const double g = (w.sg2 > 0.0 && den > 0.0) ? w.sg2 / den : 0.0;
    const auto& fixed = r.chs.gasfix.flag;
    for (i64 i = 1; i <= ngas; ++i) {
        for (i64 j = 1; j <= npri; ++j) w.dcmg(i, j) = 0.0;
        const double lq = log_iap(cn.gas_stq, in.gas, i, w);
        // This nu/LN10 times the later LN10 p g gives nu p g, the derivative of cmg with respect
        // to ln c.
        for (i64 l = 1; l <= in.gas(i, 1); ++l) w.dcmg(i, in.gas(i, 1 + l)) += cn.gas_stq(i, l) / LN10;
        double scale;
        if (fixed(i) == 0) {
            const double p = std::pow(10.0, lq - w.logk_gas(i)) / w.fugac(i);
            w.pgas(i) = p;
            w.cmg(i) = p * g;
            w.gas_res(i) = 0.0;
            scale = LN10 * p * g;
        } else {
            w.gas_res(i) = (lq - w.logk_gas(i)) - std::log10(w.pgas(i) * w.fugac(i));
            // The amount of a fixed gas is an unknown of its own and does not follow the
            // concentrations.
            scale = 0.0;
        }
        for (i64 j = 1; j <= npri; ++j) w.dcmg(i, j) *= scale;
        if (nh2o >= 1 && nh2o <= npri) w.dcmg(i, nh2o) = 0.0;
    }
}

}  // namespace kx::geochem
