/*
 * Closes time steps and proposes the next step size, which is passed along in flw.konit.deln.
 * conver3 and conver1 scale the step just taken by a factor chosen from the chemistry's iteration
 * count, while tstept1 and max_delt tighten a proposal that is already there, so they have to run
 * after it is set. A second value, deln_open, follows the same limits except the cuts to TIMAX and
 * to print times. flw.dtlim names the limit that decided. steadyc stands apart: it moves time and
 * mineral amounts directly.
 */
#include "coupling/step_control.hpp"

#include <algorithm>
#include <cmath>

#include "common/fixed_format.hpp"
#include "flow/cycit_parts.hpp"

namespace kx::coupling {

namespace {

void label(Run& r, const std::string& s) { r.flw.dtlim = fmt::A(s, 16); }

// The prescribed step of step KC + 1, when one applies.
bool prescribed(const Run& r, double& e) {
    const auto& t = r.drv.tdlt;
    const i64 kc = r.flw.kc;
    // A record covers eight steps, and the table is used up to step 100. With nrec = 2, kc = 15
    // reads dlt[16], while kc = 16 finds nothing prescribed. A zero entry also means that no step
    // is prescribed.
    if (t.nrec == 0 || kc >= 8 * t.nrec || kc + 1 > 100) return false;
    e = t.dlt[static_cast<std::size_t>(kc + 1)];
    return e != 0.0;
}

// Factor and label of the band of the chemistry iteration count t.
double band_factor(const Run& r, i64 t, std::string* name) {
    static const char* const labels[6] = {"Chem_iter0_dtinc", "Chem_iter1_dtinc", "Chem_iter2_dtinc",
                                          "Chem_iter3_dtcut", "Chem_iter4_dtcut", "Chem_maxit_dtcut"};
    const auto& m = r.chin.mchemconv;
    const i64 lim[5] = {m(1), m(2), m(3), m(4), r.chin.iconvergence(3)};
    i64 b = 5;
    // The first limit above t decides, so the limits have to ascend and a count equal to a limit
    // falls into the next band. With limits 3, 5, 8, ... a count of 5 gives b = 2, that is
    // fchemconv(3); a count that reaches all five limits takes the sixth factor.
    for (i64 k = 0; k < 5; ++k)
        if (t < lim[k]) {
            b = k;
            break;
        }
    if (name) *name = labels[b];
    return r.chin.fchemconv(b + 1);
}

// TIMAX and DELTMX limits, and never below the smallest step.
double closing_limits(const Run& r, double e) {
    const auto& d = r.drv;
    if (d.dfm.timax != 0.0) e = std::min(e, d.dfm.timax - d.cyc.sumtim);
    if (d.tim.deltmx != 0.0) e = std::min(e, d.tim.deltmx);
    // The lower limit comes last and therefore wins: with 0.5 s left to TIMAX and dt_min = 1 the
    // result is 1.
    return std::max(e, d.tim.dt_min);
}

}  // namespace

void conver2(Run& r) {
    r.vers.call("CONVER2", "CONVER2  2.1      28 August  2014", "UPDATE PRIMARY VARIABLES AFTER CONVERGENCE IS ACHIEVED",
                "   /(Used when coupled with reactive geochemistry)");
    flow::conver_update(r);
    const auto& d = r.drv;
    const double dt = d.dtdm.deltex;
    // Exact comparison works because a limited step is assigned the limit's own value. Later
    // labels overwrite earlier ones, so reaching TIMAX takes precedence over both size limits.
    if (d.tim.deltmx != 0.0 && dt == d.tim.deltmx) label(r, "Max_Delta_t");
    if (dt == d.tim.dt_min) label(r, "Min_Delta_t");
    if (d.dfm.timax != 0.0 && d.dfm.timax - d.cyc.sumtim <= 1e-6) label(r, "Tot_time_Dt");
}

void conver3(Run& r, i64 itmax) {
    r.vers.call("CONVER3", "CONVER3  2.2      11 May    2017", "Adjust timestep for reactive transport");
    auto& d = r.drv;
    auto& f = r.flw;
    const i64 mopr1 = d.mop_react.mopr[1];
    double o = f.konit.deln;
    label(r, mopr1 == 4 ? "Chem_dt" : "Flow_dt");
    double x = o;
    // When the flow needed more than mop[16] iterations, the next step may not exceed the one just
    // taken, whatever the chemistry's count says.
    if (d.cyc.iter > d.svz.mop[16]) {
        x = std::max(d.dtdm.deltex, d.tim.dt_min);
        label(r, "Flow_dtcut");
    } else if (mopr1 != 4 && d.mop_react.mopr[10] != 1) {
        std::string name;
        x = std::max(band_factor(r, itmax, &name) * d.dtdm.deltex, d.tim.dt_min);
        label(r, name);
    }
    // Taken before the TIMAX cut so that the unshortened proposal survives. With deln = 200,
    // deln_open = 300, x = 50 and 30 s left to TIMAX, deln becomes 30 and deln_open 50.
    double open = std::min(f.konit.deln_open, x);
    if (d.dfm.timax != 0.0) x = std::min(x, d.dfm.timax - d.cyc.sumtim);
    o = std::min(o, x);
    if (d.tim.deltmx != 0.0) {
        o = std::min(o, d.tim.deltmx);
        open = std::min(open, d.tim.deltmx);
    }
    f.konit.deln = std::max(o, d.tim.dt_min);
    f.konit.deln_open = std::max(open, d.tim.dt_min);
}

void conver1(Run& r, i64 itmax) {
    r.vers.call("CONVER1", "CONVER1  2.0      20 December  2011", "UPDATE PRIMARY VARIABLES AFTER CONVERGENCE IS ACHIEVED",
                "   /(Used after steady-state flow is reached)");
    auto& d = r.drv;
    // Time has to advance first, because closing_limits measures the time left to TIMAX from the
    // new sumtim.
    d.cyc.sumtim += d.dtdm.deltex;
    if (d.dfm.timax != 0.0 && d.cyc.sumtim == d.dfm.timax) d.tim.at_print = 1;
    double e = 0.0;
    // A prescribed step replaces the chemistry's factor altogether but still passes through the
    // closing limits.
    if (!prescribed(r, e))
        e = d.mop_react.mopr[10] == 1 ? d.dtdm.deltex
                                      : std::max(band_factor(r, itmax, nullptr) * d.dtdm.deltex, d.tim.dt_min);
    r.flw.konit.deln = closing_limits(r, e);
    r.flw.konit.deln_open = std::max(d.tim.deltmx != 0.0 ? std::min(e, d.tim.deltmx) : e, d.tim.dt_min);
}

void tstept1(Run& r) {
    r.vers.call("TSTEPT1", "TSTEPT   1.0       4 MARCH     1991", "ADJUST TIME STEPS TO COINCIDE WITH USER-DEFINED TARGET",
                " TIMES");
    auto& d = r.drv;
    auto& tm = d.tim;
    double& p = r.flw.konit.deln;
    const i64 nt = tm.n_print;
    const double S = d.cyc.sumtim, dmin = tm.dt_min;
    auto T = [&](i64 i) { return tm.t[static_cast<std::size_t>(i)]; };
    if (nt <= 0) return;
    // Past the last print time there is nothing left to aim at. This return also guarantees S <
    // T(nt) below, so the search always ends on a time not before S.
    if (S >= T(nt)) {
        tm.next_print = nt;
        p = std::max(p, dmin);
        return;
    }
    i64 i = 1;
    while (i < nt && T(i) < S) ++i;
    // The step starts exactly on print time i, which here is never the last one, so T(i + 1)
    // exists. The first step after a print may be held to dt_after_print: at S = 10 with p = 15, a
    // limit of 4 and the next time 20, p becomes 4.
    if (S == T(i)) {
        tm.next_print = i;
        double q = tm.dt_after_print > 0.0 ? std::min(p, tm.dt_after_print) : p;
        q = std::max(q, dmin);
        if (T(i + 1) > T(i) + q) {
            p = q;
        } else {
            tm.at_print = 1;
            p = std::max(std::min(q, T(i + 1) - T(i)), dmin);
        }
        return;
    }
    // Shorten the step to land on the target. With a print time of 10, S = 8 and p = 5 the step
    // becomes 2 and at_print is set.
    if (T(i) <= S + p) {
        tm.at_print = 1;
        p = std::max(T(i) - S, dmin);
    }
    // next_print holds the index of the last print time already reached, 0 before the first.
    tm.next_print = i - 1;
    p = std::max(p, dmin);
}

void max_delt(Run& r) {
    r.vers.call("MAX_DELT", "MAX_DELT    2.1     12 Sept    2013", "CALCULATE MAXIMUM TIME STEP BASED ON COURANT NUMBER");
    auto& d = r.drv;
    auto& f = r.flw;
    const double rc = d.rcontrol, smin = r.chin.constraints(1);
    const i64 nph = d.nn.nph, liq = r.fl.parnp[1], gas = r.fl.parnp[2];
    const auto& s8 = r.cpl.solute8;
    const auto& s9 = r.cpl.solute9;
    double a = f.konit.deln, open = f.konit.deln_open;
    for (i64 c = 1; c <= d.nn.ncon; ++c) {
        const i64 A = d.c1(c), B = d.c2(c);
        double d1 = d.c3(c), d2 = d.c4(c);
        // A block without volume borrows the other side's distance, so L does not collapse to half
        // a connection.
        if (d.e3(A) == 0.0) d1 = d2;
        if (d.e3(B) == 0.0) d2 = d1;
        const double L = d1 + d2;
        auto vel = [&](i64 p) { const i64 k = (c - 1) * nph + p; return f.porvel.size() >= k ? f.porvel(k) : 0.0; };
        const double v = vel(liq);
        if (s8(A) > smin && s8(B) > smin && std::fabs(v) > 1e-15) {
            // The time in which the liquid covers |rc| of the distance between the nodes: L = 2,
            // rc = 0.5 and v = 1e-4 give 1e4 s. Connections with a nearly dry block or almost no
            // flow set no limit.
            const double t = L * std::fabs(rc) / std::fabs(v);
            open = std::min(open, t);
            if (t < a) {
                a = t;
                label(r, "Vliq " + fmt::A(d.e1(A), 5) + fmt::A(d.e1(B), 5));
            }
        }
        // The sign of rc is a switch: a negative value applies the Courant limit to the liquid
        // only.
        if (rc > 0.0 && r.chin.trangas9 > 0) {
            const double vg = vel(gas);
            if (s9(A) > smin && s9(B) > smin && std::fabs(vg) > 1e-15) {
                const double t = L * rc / std::fabs(vg);
                open = std::min(open, t);
                if (t < a) {
                    a = t;
                    label(r, "Vgas " + fmt::A(d.e1(A), 5) + fmt::A(d.e1(B), 5));
                }
            }
        }
    }
    if (d.tim.deltmx > 0.0) {
        a = std::min(a, d.tim.deltmx);
        open = std::min(open, d.tim.deltmx);
    }
    f.konit.deln = std::max(a, d.tim.dt_min);
    f.konit.deln_open = std::max(open, d.tim.dt_min);
    if (d.tim.deltmx > 0.0 && f.konit.deln == d.tim.deltmx)
        label(r, "Max_Delta_t");
    else if (f.konit.deln == d.tim.dt_min)
        label(r, "Min_Delta_t");
}

void steadyc(Run& r, i64 nblk, i64 nfirst, i64 nsecond, double& t) {
    r.vers.call("STEADYC", "STEADYC  2.0      20 December  2011",
                "Update minerals when chemical quasi-steady state is reached");
    auto& cp = r.cpl;
    auto& vm = r.chs.vmineral;
    const double smin = r.chin.constraints(1);
    const i64 nm = nfirst + nsecond;
    auto takes_part = [&](i64 i) { return cp.solute8(i) > smin && r.drv.e3(i) > 1e-15; };
    constexpr double none = 1e20;
    double tau = none;
    for (i64 i = 1; i <= nblk; ++i) {
        if (!takes_part(i)) continue;
        for (i64 m = 1; m <= nm; ++m) {
            const double rate = cp.disrate(i, m), amount = vm.amount(i, m);
            // Only positive rates dissolve. The strict comparison keeps the first block and
            // mineral among equal times, and bmno stays as it was when nothing dissolves.
            if (rate > 1e-20 && amount > 0.0 && amount / rate < tau) {
                tau = amount / rate;
                cp.bmno[1] = i;
                cp.bmno[2] = m;
            }
        }
    }
    // The jump is limited by the time left to TIMAX; without an end time
    // (TIMAX 0) and without a dissolving mineral there is nothing to jump to.
    // Time never runs backwards.
    const double timax = r.drv.dfm.timax;
    // With 2 units of a mineral dissolving at 1e-6 per second tau is 2e6 s; if only 5e5 s remain
    // to TIMAX, that is the jump and 1.5 units are left.
    double jump = timax != 0.0 ? std::min(timax - t, tau) : (tau < none ? tau : 0.0);
    jump = std::max(jump, 0.0);
    cp.timestea = jump;
    t += jump;
    // A dissolving mineral ends at zero: the mineral that set the jump
    // exactly, one that was absent stays absent.
    for (i64 i = 1; i <= nblk; ++i) {
        if (!takes_part(i)) continue;
        for (i64 m = 1; m <= nm; ++m) {
            const double rate = cp.disrate(i, m);
            double& a = vm.amount(i, m);
            // A negative rate means precipitation, so the amount grows.
            a -= rate * jump;
            if (rate > 0.0 && a < 0.0) a = 0.0;
        }
    }
}

}  // namespace kx::coupling
