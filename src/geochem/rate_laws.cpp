/*
 * Computes the rates at which kinetic minerals dissolve (positive) or precipitate (negative) and
 * adds them up as sources of the primary species, with derivatives for the solver. For each block
 * cr_cp first finds the saturation of all kinetic minerals, then lets solid solutions override the
 * direction, and only then evaluates mineral by mineral. Each evaluation gathers the parameters
 * with kin_law, adds species-dependent mechanisms through rate_species, and passes both to
 * mineral_rate. The KinRate it returns carries the intermediate terms U, B and F, which
 * omega_factor needs for the slope, so the two must be given the same Omega.
 */
#include "geochem/rate_laws.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/run.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

namespace {

// x^e, the power left out when e is 1.
double pw(double x, double e) { return e == 1.0 ? x : std::pow(x, e); }

// Rate constant k25 exp(-Ea f) 10^(a + b T + c/T); each factor only where switched on.
double constant_at(double k25, double ea, double a, double b, double c, double tk, double f) {
    // The switch of the last factor is a alone: with a = 0, b and c have no effect.
    double k = k25;
    if (ea != 0.0) k *= std::exp(-ea * f);
    if (a != 0.0) k *= std::pow(10.0, a + b * tk + c / tk);
    return k;
}

// pH factor (a_H/a_H1)^s1 above the first bound, (a_H/a_H2)^-s2 below the second.
void ph_factor(double ah, double ah1, double ah2, double s1, double s2, KinRate& q) {
    // dph is the derivative of fph with respect to ln a_H. With ah = 1e-3, ah1 = 1e-5 and s1 =
    // 0.5, fph is 100^0.5 = 10 and dph is 5. Between the two bounds q keeps the values it came
    // with.
    if (ah >= ah1) {
        q.fph = std::pow(ah / ah1, s1);
        q.dph = s1 * q.fph;
    } else if (ah < ah2) {
        q.fph = std::pow(ah / ah2, -s2);
        q.dph = -s2 * q.fph;
    }
}

// eta F/B theta U of the power law, taking its limit where the base is 0.
double power_factor(double eta, double theta, const KinRate& q) {
    // This is the size of dF/d ln Omega for F = B^eta, with F/B standing for B^(eta-1). For Omega
    // = 0.25, theta = 0.5 and eta = 2, U and B are 0.5, F is 0.25 and the result is 0.25.
    if (q.B > 0.0) return eta * (q.F / q.B) * theta * q.U;
    return eta == 1.0 ? theta * q.U : 0.0;
}

}  // namespace

double dissolution_k(const KinLaw& p, double tk, double f) {
    return constant_at(p.k25, p.ea, p.a, p.b, p.c, tk, f);
}

KinRate mineral_rate(const KinLaw& p, double omega, double omega_d, double omega_c, double tk, double f, double ah,
                     double area, double logk, double mech_d, double mech_p) {
    KinRate q;
    const double kd = dissolution_k(p, tk, f);
    // omega_d chooses between dissolution and precipitation, while omega sets the size of the
    // affinity term. The two differ for members of solid solutions and for damped minerals.
    if (omega_d < 1.0) {
        if (p.dispre != 2) {
            q.k = kd;
            if (p.dflag >= 2) {
                q.mech_d = mech_d;
                q.k += mech_d;
            }
        }
        if (p.law == 1) {
            q.U = pw(omega, p.theta);
            // A damped Omega may lie above 1 while the direction says dissolve:
            // the base is held at 0 rather than taking a power of a negative number.
            q.B = std::max(1.0 - q.U, 0.0);
            q.F = pw(q.B, p.eta);
        } else if (p.law == 2) {
            // F rises from 0 at saturation towards 1 far from it, so this law levels off at the
            // full rate constant times area.
            q.U = std::abs(std::log(omega));
            q.B = std::exp(-p.eta * pw(q.U, p.theta));
            q.F = 1.0 - q.B;
        }
        q.rate = q.k * area * q.F;
        if (p.dflag == 1) {
            ph_factor(ah, p.ah1, p.ah2, p.s1, p.s2, q);
            q.rate *= q.fph;
        }
    } else if (omega_d > omega_c) {
        if (p.twin || p.dispre == 1) {
            q.k = 0.0;
            q.rate = 0.0;
            q.B = 1.0;
        } else {
            // Here the precipitation constant follows from the dissolution constant and the
            // equilibrium constant: kd = 1e-10 with logk = -8 gives 1e-2. The separate
            // precipitation parameters and the mechanism sum are not used.
            if (p.pflag == 5) {
                q.k = kd / std::pow(10.0, logk);
            } else {
                q.k = constant_at(p.k25p, p.eap, p.pa, p.pb, p.pc, tk, f);
                if (p.pflag >= 2) {
                    q.mech_p = mech_p;
                    q.k += mech_p;
                }
            }
            if (p.irtlaw == 0) {
                if (p.law == 1) {
                    q.U = pw(omega, p.thetap);
                    // Below the window after damping: no precipitation, not a NaN.
                    q.B = std::max(q.U - omega_c, 0.0);
                    q.F = pw(q.B, p.etap);
                } else if (p.law == 2) {
                    q.U = std::log(omega);
                    q.B = std::exp(-p.etap * pw(q.U, p.thetap));
                    q.F = 1.0 - q.B;
                }
                q.rate = -q.k * area * q.F;
            } else if (p.irtlaw == 1) {
                // In this law B and F hold Omega^thetap itself, not an affinity that vanishes at
                // saturation; the difference B - 1/B^2 does that, being 0 at B = 1.
                q.B = q.F = pw(omega, p.thetap);
                q.rate = -q.k * area * (q.B - 1.0 / (q.B * q.B));
            }
        }
        if (p.pflag == 1) {
            ph_factor(ah, p.ah1p, p.ah2p, p.s1p, p.s2p, q);
            q.rate *= q.fph;
        }
    }
    // This test uses omega, not omega_d, and comes last so that it overrides either branch. Both
    // ends of the window belong to it.
    if (omega >= 1.0 && omega <= omega_c) {
        q.k = 0.0;
        q.rate = 0.0;
    }
    return q;
}

// Returns the magnitude of the affinity slope with respect to ln Omega; the caller supplies the
// common minus sign. The branch depends on omega, not on the direction used by mineral_rate, and
// inside the window or for a forbidden direction the result is 0.
double omega_factor(const KinLaw& p, const KinRate& q, double omega, double omega_c) {
    if (omega > omega_c && p.dispre != 1) {
        if (p.irtlaw == 1) return q.B > 0.0 ? p.thetap * (q.B + 2.0 / (q.B * q.B)) : 0.0;
        if (p.law == 1) return power_factor(p.etap, p.thetap, q);
        // At U = 0 a thetap below 1 would raise 0 to a negative power, so 0 is returned instead of
        // infinity.
        if (p.law == 2) return q.U > 0.0 || p.thetap >= 1.0 ? q.B * p.etap * p.thetap * pw(q.U, p.thetap - 1.0) : 0.0;
        return 1.0;
    }
    if (omega < 1.0 && p.dispre != 2) {
        if (p.law == 1) return power_factor(p.eta, p.theta, q);
        if (p.law == 2) return q.U > 0.0 || p.theta >= 1.0 ? q.B * p.eta * p.theta * pw(q.U, p.theta - 1.0) : 0.0;
        return 1.0;
    }
    return 0.0;
}

// ---------------------------------------------------------------- block rates

KinLaw kin_law(const Run& r, i64 m) {
    const auto& c = r.chs;
    const auto& pk = r.chin.preckin;
    // Minerals are numbered with the equilibrium ones first, so g addresses arrays over all
    // minerals and m those over kinetic minerals only.
    const i64 g = r.chin.ichemcons.nmequ() + m;
    KinLaw p;
    p.law = c.kincons.kinetic_flag(g);
    p.dispre = c.dispre(g);
    p.twin = r.chin.ichemnode.eqtwin(m) != 0;
    p.dflag = c.kincons.dependence_flag(m);
    p.eta = c.kincons.eta(m);
    p.theta = c.kincons.theta(m);
    p.k25 = c.kincons.k25(m);
    p.ea = c.kincons.activation_energy(m);
    p.a = c.disskin.a(m);
    p.b = c.disskin.b(m);
    p.c = c.disskin.c(m);
    // pH dependence: columns 1-4 the bounds (diss, diss, prec, prec), 5-8 the slopes
    const Arr2<double>& ph = c.phdep;
    p.ah1 = ph(m, 1);
    p.ah2 = ph(m, 2);
    // Unlike the bounds, the slopes alternate: columns 5 and 7 belong to dissolution, 6 and 8 to
    // precipitation.
    p.s1 = ph(m, 5);
    p.s2 = ph(m, 7);
    p.pflag = c.iprkin(m);
    p.irtlaw = c.irtlaw(m);
    p.etap = pk.eta(m);
    p.thetap = pk.theta(m);
    p.k25p = pk.k25(m);
    p.eap = pk.activation_energy(m);
    p.pa = pk.a(m);
    p.pb = pk.b(m);
    p.pc = pk.c(m);
    p.ah1p = ph(m, 3);
    p.ah2p = ph(m, 4);
    p.s1p = ph(m, 6);
    p.s2p = ph(m, 8);
    return p;
}

// Sums k exp(-Ea f) times a product over species for each mechanism, and leaves the sum in
// diss_sum (dir 0) or prec_sum (dir 1), which mineral_rate adds to its rate constant.
void rate_species(Run& r, double f, i64 m, i64 dir, Workspace& w) {
    if (dir != 0 && dir != 1) return;
    r.vers.call("rate_species", "rate_species 2.1  17 September  2013",
                "Calculate part of rate constant contributed from dependent species");
    const auto& mech = dir == 0 ? r.chs.rksd : r.chs.rksdp;
    const i64 flag = dir == 0 ? r.chs.kincons.dependence_flag(m) : r.chs.iprkin(m);
    const i64 npri = r.chin.solute11(1);
    double sum = 0.0;
    for (i64 i = 1; i <= mech.count(m); ++i) {
        double prod = 1.0;
        for (i64 j = 1; j <= mech.nspecies(m, i); ++j) {
            const i64 s = mech.species(m, i, j);
            const double c = s <= npri ? w.cp(s) : w.cs(s - npri);
            const double a = s <= npri ? w.gamp(s) * c : w.gamc(s - npri) * c;
            const double v = mech.value(m, i, j);
            // Flag 2 multiplies by activity to the power v: a = 1e-4 with v = 0.5 gives 0.01. Flag
            // 3 is an inhibition term in concentration, which falls to one half when c equals v.
            // With other flags the product stays 1.
            if (flag == 2) prod *= std::pow(a, v);
            else if (flag == 3) prod *= v / (v + c);
        }
        sum += mech.k(m, i) * std::exp(-mech.ea(m, i) * f) * prod;
    }
    (dir == 0 ? w.diss_sum : w.prec_sum)(m) = sum;
}

void cr_cp(Run& r, i64 node, i64 iter, Workspace& w) {
    r.vers.call("cr_cp", "cr_cp    2.5      19 January  2019", "Calculate mineral reaction rates and their derivatives");
    const auto& ci = r.chin;
    const auto& cs = r.chs;
    const i64 npri = ci.solute11(1), nmequ = ci.ichemcons.nmequ(), nkin = ci.kincons1;
    const i64 ih2o = ci.ichemcons.nh2o(), ih = ci.ichemcons.nh();
    const double wat = w.Xh2o, tk = w.tk, f = w.f_t;
    // The crossing history belongs to one iteration sequence, so it restarts with the first
    // iteration and must survive the later ones.
    if (iter <= 1)
        for (i64 m = 1; m <= nkin; ++m) {
            w.omega_cross(m) = 0;
            w.omega_last(m) = 1.0;
        }
    const double avail = r.drv.dtdm.deltex * w.phisl * wat;

    // saturation of every kinetic mineral
    for (i64 m = 1; m <= nkin; ++m) {
        const i64 g = nmequ + m;
        double liap = 0.0;
        // Column 1 of min holds the number of species in the reaction and the species follow from
        // column 2, hence the 1 + q. Concentrations must be positive for the logarithm.
        for (i64 q = 1; q <= ci.ichemnode.min(g, 1); ++q) {
            const i64 s = ci.ichemnode.min(g, 1 + q);
            liap += ci.chemnode.min_stq(g, q) * (std::log10(w.cp(s)) + w.glogp(s));
        }
        const double si = liap - w.logk_kin(m);
        r.chs.min_si(node, g) = si;
        w.omega(m) = w.omega_dir(m) = std::pow(10.0, si);
    }

    // solid solutions: the direction follows the solid solution's saturation
    std::array<double, chem_setup::MAX_SS + 1> ss_total{};
    const auto& ss = cs.solsol;
    for (i64 k = 1; k <= ss.nss; ++k) {
        double sum_omega = 0.0, total = 0.0, log_ss = 0.0;
        for (i64 e = 1; e <= ss.nmembers(k); ++e) {
            const i64 g = ss.member(k, e), m = g - nmequ;
            sum_omega += w.omega(m);
            total = std::max(total, w.kin_start(m));
            const double x = w.ss_frac(g);
            // With two members at x = 0.5 and each at SI = 0, the sum is 0.301 and omega_ss is 2:
            // mixing makes the solid solution supersaturated while its pure members are just
            // saturated. Members with x = 0 are skipped to avoid log10(0).
            if (x > 0.0) log_ss += x * (r.chs.min_si(node, g) - std::log10(x));
        }
        ss_total[static_cast<std::size_t>(k)] = total;
        const double omega_ss = std::pow(10.0, log_ss);
        for (i64 e = 1; e <= ss.nmembers(k); ++e) {
            const i64 m = ss.member(k, e) - nmequ;
            // If some member was present at the start, the direction comes from the mixture;
            // otherwise the sum of the members' Omegas decides whether the solid solution can
            // form.
            if (total > 0.0) {
                w.omega_dir(m) = omega_ss;
                if (omega_ss < 1.0) w.omega(m) = omega_ss;
            } else {
                w.omega_dir(m) = sum_omega;
            }
        }
    }

    for (i64 i = 1; i <= npri; ++i) {
        w.kin_src(i) = 0.0;
        for (i64 j = 1; j <= npri; ++j) w.dkin_src(i, j) = 0.0;
    }
    const double ah = ih > 0 ? w.cp(ih) * w.gamp(ih) : 0.0;

    for (i64 m = 1; m <= nkin; ++m) {
        const i64 g = nmequ + m;
        const KinLaw p = kin_law(r, m);
        const i64 ssid = ss.ssid(g);
        const double omega_c = std::pow(10.0, w.siwin_kin(m));
        // damping of a rate that keeps crossing saturation
        if (p.dispre == 1 || (w.siwin_kin(m) != 0.0 && ssid == 0)) {
            double om = w.omega(m);
            const double last = w.omega_last(m);
            if (om >= 1.0 && last < 1.0) ++w.omega_cross(m);
            if (w.omega_cross(m) > 5) {
                // After more than five upward crossings, Omega moves only 10/11 of the way from
                // its last value to 1: from 0.45 it goes to 0.95. It therefore stays on its side
                // of saturation.
                om = last + (1.0 - last) / 1.1;
                w.omega(m) = om;
            }
            w.omega_last(m) = om;
        }
        const double om = w.omega(m), od = w.omega_dir(m);
        w.diss_sum(m) = w.prec_sum(m) = 0.0;
        // The conditions match those under which mineral_rate uses the sums; otherwise they stay
        // at the zeros just set, not at values from an earlier call.
        if (od < 1.0 && p.dispre != 2 && p.dflag >= 2) rate_species(r, f, m, 0, w);
        if (od > omega_c && !p.twin && p.dispre != 1 && p.pflag >= 2 && p.pflag != 5) rate_species(r, f, m, 1, w);
        KinRate q = mineral_rate(p, om, od, omega_c, tk, f, ah, w.area_kin(m), w.logk_kin(m), w.diss_sum(m),
                                 w.prec_sum(m));
        // solid-solution corrections (0 where the affinity factor is 0)
        const double xg = w.ss_frac(g);
        if (ssid > 0) {
            // For law 1 with irtlaw 0, unit exponents and no window, this turns -kA(om - 1) into
            // -kA (om/od)(od - 1), the member's share of the solution's rate. With kA = 1, om = 2
            // and od = 4, -1 becomes -1.5.
            if (od >= 1.0 && p.dispre >= 2 && q.F != 0.0) q.rate += (om / od - 1.0) * std::abs(q.rate / q.F);
            if (od < 1.0 && ss_total[static_cast<std::size_t>(ssid)] > 0.0 && p.dispre != 2) q.rate *= xg;
        }
        if (od >= 1.0 && od <= omega_c) {
            q.k = 0.0;
            q.rate = 0.0;
            q.B = 1.0;
        }
        // a mineral cannot dissolve more than is there
        const double rmax = avail > 0.0 ? w.kin_start(m) * xg / avail : (w.kin_start(m) > 0.0 ? HUGE_VAL : 0.0);
        if (q.rate > rmax) {
            // k shrinks by the same ratio as the rate, so the derivatives built from it below
            // match the limited rate. It must be scaled before the rate is overwritten.
            q.k = q.rate > 0.0 ? q.k * rmax / q.rate : 0.0;
            q.rate = rmax;
        }
        if (q.rate == 0.0) q.k = 0.0;
        if (std::abs(q.F) < 1e-100) q.rate = 0.0;
        w.rate(m) = q.rate;

        // sources and their derivatives with respect to ln c
        const double rr = q.rate * wat;
        // One sign serves both directions: a rising Omega slows dissolution and makes the negative
        // precipitation rate more negative.
        double d = -q.k * wat * w.area_kin(m);
        if (d == 0.0) d = -1e-20;
        const bool prec = om > omega_c && p.dispre != 1;
        const bool regime = prec || (om < 1.0 && p.dispre != 2);
        // the pH factor scales the whole rate, so every column carries it
        d *= omega_factor(p, q, om, omega_c) * q.fph;
        // Relative slope of the pH factor, so rph times a source is that source's change per unit
        // ln a_H.
        const double rph = q.dph / q.fph;
        const i64 ns = ci.ichemnode.min(g, 1);
        for (i64 a = 1; a <= ns; ++a) {
            const i64 si = ci.ichemnode.min(g, 1 + a);
            const double nui = ci.chemnode.min_stq(g, a);
            w.kin_src(si) += nui * rr;
            // the source is proportional to the water amount: its relative
            // change moves every reacting row by the row's source, whether or
            // not water takes part in the reaction
            if (ih2o > 0) w.dkin_src(si, ih2o) += nui * rr;
            bool h_done = false;
            for (i64 b = 1; b <= ns; ++b) {
                const i64 sj = ci.ichemnode.min(g, 1 + b);
                const double nuj = ci.chemnode.min_stq(g, b);
                if (sj == ih2o) continue;
                if (regime) {
                    // A species enters ln Omega with its stoichiometric coefficient, which gives
                    // the factor nuj; nui turns the rate into the source of species si.
                    double dd = nui * nuj * d;
                    if (sj == ih) {
                        dd += rph * nui * rr;
                        h_done = true;
                    }
                    w.dkin_src(si, sj) += dd;
                }
            }
            // The pH factor acts even when H+ is not in the reaction or Omega lies outside both
            // regimes. h_done keeps the term from being added twice.
            if (!h_done && ih > 0 && ih <= npri) w.dkin_src(si, ih) += rph * nui * rr;
        }
    }
}

}  // namespace kx::geochem
