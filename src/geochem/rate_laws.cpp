#include "geochem/rate_laws.hpp"

#include <algorithm>
#include <cmath>

namespace kx::geochem {

namespace {

// x^e, the power left out when e is 1.
double pw(double x, double e) { return e == 1.0 ? x : std::pow(x, e); }

// Rate constant k25 exp(-Ea f) 10^(a + b T + c/T); each factor only where switched on.
double constant_at(double k25, double ea, double a, double b, double c, double tk, double f) {
    double k = k25;
    if (ea != 0.0) k *= std::exp(-ea * f);
    if (a != 0.0) k *= std::pow(10.0, a + b * tk + c / tk);
    return k;
}

// pH factor (a_H/a_H1)^s1 above the first bound, (a_H/a_H2)^-s2 below the second.
void ph_factor(double ah, double ah1, double ah2, double s1, double s2, KinRate& q) {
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
                q.B = q.F = pw(omega, p.thetap);
                q.rate = -q.k * area * (q.B - 1.0 / (q.B * q.B));
            }
        }
        if (p.pflag == 1) {
            ph_factor(ah, p.ah1p, p.ah2p, p.s1p, p.s2p, q);
            q.rate *= q.fph;
        }
    }
    if (omega >= 1.0 && omega <= omega_c) {
        q.k = 0.0;
        q.rate = 0.0;
    }
    return q;
}

double omega_factor(const KinLaw& p, const KinRate& q, double omega, double omega_c) {
    if (omega > omega_c && p.dispre != 1) {
        if (p.irtlaw == 1) return q.B > 0.0 ? p.thetap * (q.B + 2.0 / (q.B * q.B)) : 0.0;
        if (p.law == 1) return power_factor(p.etap, p.thetap, q);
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

}  // namespace kx::geochem
