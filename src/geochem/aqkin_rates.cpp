/*
 * Evaluates the kinetic reactions among aqueous species and the Jacobian of their source terms.
 * For each reaction aq_rates multiplies an affinity factor by the sum of its mechanism rates,
 * limits the result so that the first species survives the time step, and spreads it over the
 * primaries by stoichiometry. dcr_dcp_rx repeats that evaluation with each primary shifted in
 * turn, so it needs aq_src already filled by cr_cp_rx at the same state. Both work in place on the
 * Workspace, including the array call that the rate terms read.
 */
#include "geochem/aqkin_rates.hpp"

#include <algorithm>
#include <cmath>

#include "common/run.hpp"
#include "geochem/mass_action.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

double aqkin_affinity(i64 code, double l, double theta) {
    switch (code) {
    case 0:
        return 1.0;
    case 1:
        return 1.0 - std::pow(10.0, theta * l);
    case 2:
        // Above equilibrium the magnitude stays below 1 for positive theta, while form 1 grows
        // without limit: with theta = 1 and l = 1 this gives -0.9 against -9.
        return l > 0.0 ? -std::pow(1.0 - std::pow(10.0, -theta * l), theta) : 1.0 - std::pow(10.0, theta * l);
    case 3:
        // At equilibrium with theta = 0 both forms are 0/0; the factor is 0 there.
        if (l == 0.0) return 0.0;
        return l > 0.0 ? l / (theta + l) : l / (theta - l);
    case 4:
        // Form 4 stops the reaction at and above equilibrium, so it never runs backwards.
        return l > 0.0 ? 0.0 : 1.0 - std::pow(10.0, theta * l);
    default:
        return 1.0;
    }
}

double cardinal_k(double kopt, double tmax, double tmin, double topt, double t) {
    if (t < tmin || t > tmax) return 0.0;
    const double num = (t - tmax) * (t - tmin) * (t - tmin);
    // At t = topt the quotient is exactly 1. With tmin 0, topt 40 and tmax 50, t = 20 gives -12000
    // / -32000, or 0.375 of kopt.
    const double den = (topt - tmin) * ((topt - tmin) * (t - topt) - (topt - tmax) * (topt + tmin - 2.0 * t));
    return den != 0.0 ? kopt * num / den : 0.0;
}

namespace {

// Activity of member k of the aqueous list.
double activity(const Workspace& w, i64 npri, i64 k) {
    return k <= npri ? w.cp(k) * w.gamp(k) : w.cs(k - npri) * w.gamc(k - npri);
}

// Rates of all reactions into src (npri entries).
void aq_rates(const Run& r, Workspace& w, Arr<double>& src) {
    const auto& c = r.chs;
    const i64 npri = r.chin.solute11(1), naqx = r.chin.ichemcons.naqx();
    const double dt = r.drv.dtdm.deltex;
    for (i64 i = 1; i <= npri; ++i) {
        w.call(i) = w.cp(i);
        src(i) = 0.0;
    }
    for (i64 k = 1; k <= naqx; ++k) w.call(npri + k) = w.cs(k);
    // value of one term: type 2 molality, 3 total of a primary, otherwise activity
    auto term = [&](i64 k, i64 type) {
        if (type == 2) return w.call(k);
        // U2 is indexed by primary, so a term of type 3 must name a primary and not a complex.
        if (type == 3) return w.U2(k);
        return activity(w, npri, k);
    };
    for (i64 p = 1; p <= c.aqkin2; ++p) {
        double f = 1.0;
        if (c.aqkin3.affinity_form(p) != 0) {
            // Builds log10(Q/K) from the activities: logk = -5 and one species with nu = 1 and
            // activity 1e-3 give 5 - 3 = 2. Primaries marked 1 in aqkin16 do not contribute.
            double l = -c.aqkin3.logk(p);
            for (i64 i = 1; i <= c.aqkin5.ncomp(p); ++i) {
                const i64 j = c.aqkin6.primary(p, i);
                if (c.aqkin16(j) != 1) l += c.aqkin6.nu(p, i) * std::log10(w.cp(j) * w.gamp(j));
            }
            f = aqkin_affinity(c.aqkin3.affinity_form(p), l, c.aqkin3.theta(p));
        }
        double sum = 0.0;
        for (i64 m = 1; m <= c.aqkin22(p); ++m) {
            double k = c.aqkin3.k(p, m);
            // -1 and -2 are markers that select a temperature law, with its coefficients in
            // aqkin4; other values are used as the rate constant itself.
            if (k == -1.0) k = c.aqkin4(p, m, 1) * std::exp(-c.aqkin4(p, m, 2) * w.f_t);
            else if (k == -2.0) k = cardinal_k(c.aqkin4(p, m, 1), c.aqkin4(p, m, 2), c.aqkin4(p, m, 3), c.aqkin4(p, m, 4), w.tc);
            double rate = k;
            for (i64 t = 1; t <= c.aqkin13.n(p, m); ++t)
                rate *= std::pow(term(c.aqkin33(p, m, t, 1), c.aqkin13.type(p, m, t)), c.aqkin13.constant(p, m, t));
            // With aqkin21 = 3 the saturation and inhibition factors apply only while f is
            // positive; otherwise the rate is just the constant times the power terms.
            if (!(c.aqkin21(p) == 3 && f <= 0.0)) {
                for (i64 t = 1; t <= c.aqkin14.n(p, m); ++t) {
                    const double x = term(c.aqkin33(p, m, t, 2), c.aqkin14.type(p, m, t));
                    rate *= x / (c.aqkin14.constant(p, m, t) + x);
                }
                for (i64 t = 1; t <= c.aqkin15.n(p, m); ++t) {
                    const double x = term(c.aqkin33(p, m, t, 3), c.aqkin15.type(p, m, t));
                    const double kk = c.aqkin15.constant(p, m, t);
                    rate *= kk / (kk + x);
                }
                // A count of -1 makes the plain saturation loop run zero times and selects the two
                // competitive lists instead. The first entry is the substrate and the others only
                // enlarge the denominator: x/K values of 2 and 1 give 2 / (1 + 2 + 1) = 0.5.
                if (c.aqkin14.n(p, m) == -1) {
                    for (i64 l = 4; l <= 5; ++l) {
                        const auto& list = l == 4 ? c.aqkin35 : c.aqkin37;
                        const i64 n = list.n(p, m);
                        if (n <= 0) continue;
                        double den = 1.0, first = 0.0;
                        for (i64 t = 1; t <= n; ++t) {
                            const i64 k2 = c.aqkin33(p, m, t, l), type = list.type(p, m, t);
                            const double x = type == 2 ? w.call(k2) : type == 3 ? w.U2(k2) : activity(w, npri, k2);
                            const double xk = x / list.constant(p, m, t);
                            den += xk;
                            if (t == 1) first = xk;
                        }
                        rate *= first / den;
                    }
                }
            }
            sum += rate;
        }
        double rr = f * sum;
        double mu = 1.0;
        for (i64 i = 1; i <= c.aqkin5.ncomp(p); ++i) {
            if (c.aqkin5.name(p, i) == "fe(ads)") mu = w.sl;
            const i64 j = c.aqkin6.primary(p, i);
            const double nu = c.aqkin6.nu(p, i);
            const double before = src(j);
            double add = nu * w.Xh2o * rr * mu;
            if (i == 1 && add < 0.0 && dt > 0.0) {
                // The first species may not be used up within the step: the
                // total of all reactions so far leaves it a positive remainder.
                const double floor = 1e-30 - w.cp(j) / dt;
                // Scaling rr here, before the other species are added, keeps the reaction
                // stoichiometric. With cp = 1e-6, dt = 10 and nothing consumed before, the floor
                // is about -1e-7, so add = -4e-7 is cut to a quarter. If earlier reactions already
                // reached the floor, this one is stopped.
                if (before + add < floor) {
                    const double bounded = std::min(0.0, floor - before);
                    rr *= bounded / add;
                    add = bounded;
                }
            }
            src(j) = before + add;
        }
        w.aq_rate(p) = rr;
    }
}

}  // namespace

void cr_cp_rx(Run& r, Workspace& w) {
    r.vers.call("cr_cp_rx", "cr_cp_rx   2.2    10 March  2015", "Calculates aqueous kinetic rates");
    aq_rates(r, w, w.aq_src);
}

void dcr_dcp_rx(Run& r, Workspace& w) {
    r.vers.call("dcr_dcp_rx", "dcr_dcp_rx 2.2    10 March  2015", "Calculates derivatives of aqueous kinetic rates");
    const i64 npri = w.n.npri;
    for (i64 i = 1; i <= npri; ++i) w.aq_src0(i) = w.aq_src(i);
    for (i64 j = 1; j <= npri; ++j) {
        const double c0 = w.cp(j);
        // The step is relative, so a primary at zero concentration has no step and gets a zero
        // column.
        const double d = 1e-7 * c0;
        w.cp(j) = c0 + d;
        cs_cp(r, w);   // activity coefficients are held
        r.vers.call("cr_cp_rx", "cr_cp_rx   2.2    10 March  2015", "Calculates aqueous kinetic rates");
        aq_rates(r, w, w.aq_src);
        for (i64 i = 1; i <= npri; ++i) w.daq_src(i, j) = d != 0.0 ? (w.aq_src(i) - w.aq_src0(i)) / d : 0.0;
        w.cp(j) = c0;
    }
    for (i64 i = 1; i <= npri; ++i) w.aq_src(i) = w.aq_src0(i);
    // the speciation back at the unperturbed state
    cs_cp(r, w);
    // aq_rates left perturbed values in call; this copy must follow cs_cp, which brings w.cs back
    // first.
    for (i64 i = 1; i <= npri; ++i) w.call(i) = w.cp(i);
    for (i64 k = 1; k <= w.n.naqx; ++k) w.call(npri + k) = w.cs(k);
}

}  // namespace kx::geochem
