/*
 * Distributes the exchange capacity of a site among the competing cations and differentiates the
 * result. exchange_ct gives the total site concentration, site_fractions solves the balance that
 * makes the occupied fractions sum to one, and site_eval scales those fractions into
 * concentrations. Three conventions, chosen by nexconv, differ in the fraction formula or in the
 * scaling. dcx_dcp reuses site_eval on shifted concentrations, so x must first hold the cx_ct
 * result for the same state. Bad charges, a bad reference species or an unusable balance end the
 * run by throwing RunStop.
 */
#include "geochem/exchange.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"

namespace kx::geochem {

namespace {

// Newton iteration on the cubic from x; stops when the step is below 1e-4 of x
// (the last step is not applied). A stalled or runaway iteration gives NaN.
double cubic_root(double a2, double a1, double a0, double x) {
    for (int it = 0; it < 500; ++it) {
        const double f = ((x + a2) * x + a1) * x + a0;
        const double fp = (3.0 * x + 2.0 * a2) * x + a1;
        if (fp == 0.0 || !std::isfinite(fp)) break;
        const double d = f / fp;
        if (std::abs(d) <= 1e-4 * std::abs(x)) return x;
        x -= d;
        if (!std::isfinite(x)) break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

[[noreturn]] void ambiguity(Run& r, const CubicRoots& x) {
    r.say("");
    r.say("");
    r.say("");
    // A root that failed to converge is NaN and prints as asterisks; balances solved without the
    // cubic print the initial zeros.
    auto e = [](double v) { return std::isfinite(v) ? fmt::E(v, 14, 3) : std::string(14, '*'); };
    throw RunStop(e(x.x1) + e(x.x2) + e(x.x3) + "error or ambiguity in ion exchange calc.", 1, false);
}

[[noreturn]] void exchange_stop(Run& r, const char* text) {
    r.say("");
    r.say("");
    r.say("");
    throw RunStop(std::string("  ") + text, 1, false);
}

// Comparisons with NaN are false, so a failed root never counts as inside.
bool inside(double x) { return x > 0.0 && x < 1.0; }

// The site fractions beta(k) of every species; returns nothing, stops on an
// ambiguous or out-of-range balance.
void site_fractions(Run& r, const Arr<double>& gam, const Arr<double>& conc, i64 site, Arr<double>& beta) {
    const auto& cs = r.chs;
    const auto& z = r.chin.chemcons.z;
    const auto& v = r.chin.chemcons.valence_ratio;
    const i64 nex = r.chin.ichemcons.nexc(), ref = r.chin.ichemcons.nexref(), conv = r.chin.ichemcons.nexconv();
    auto sel = [&](i64 k) { return cs.multixsite3(site, k); };
    auto zk = [&](i64 k) { return z(cs.iexchnode(k)); };
    for (i64 k = 1; k <= nex; ++k)
        if (zk(k) <= 0.0) exchange_stop(r, "error: check charge of exchangeable cations");
    // The other species are expressed relative to the reference cation, whose own selectivity must
    // therefore be exactly 1.
    if (ref < 1 || ref > nex || sel(ref) != 1.0) exchange_stop(r, "error:check exchange coef.for primary ads.");
    const i64 jr = cs.iexchnode(ref);
    const double ar = gam(jr) * conc(jr);
    CubicRoots roots;
    double x = 0.0;
    // Here each fraction is linear in the reference fraction x, so no polynomial is needed: ratios
    // 1 and 3 sum to 4, giving x = 0.25 and fractions 0.25 and 0.75.
    if (conv == 3) {
        double s = 0.0;
        for (i64 k = 1; k <= nex; ++k) {
            const i64 j = cs.iexchnode(k);
            beta(k) = std::pow(gam(j) * conc(j), 1.0 / zk(k)) * std::pow(ar, -1.0 / zk(ref)) / sel(k);
            s += beta(k);
        }
        x = 1.0 / s;
        if (!(x >= 0.0 && x <= 1.0)) ambiguity(r, roots);
        for (i64 k = 1; k <= nex; ++k) beta(k) *= x;
        return;
    }
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (i64 k = 1; k <= nex; ++k) {
        const i64 j = cs.iexchnode(k);
        beta(k) = k == ref ? 1.0 : std::pow(sel(k), -zk(k)) * gam(j) * conc(j) * std::pow(ar, -v(k));
        // Terms are grouped by power of x, the reference fraction, so the balance reads s1 x + s2
        // x^2 + s3 x^3 = 1. Its highest power present picks the solver below.
        if (v(k) == 1.0) s1 += beta(k);
        else if (v(k) == 2.0) s2 += beta(k);
        else if (v(k) == 3.0) s3 += beta(k);
    }
    if (s3 != 0.0) {
        roots = cubic(r, s2 / s3, s1 / s3, -1.0 / s3);
        const double tol = 0.001;
        auto apart = [&](double a, double b) {
            return inside(a) && inside(b) && std::abs(a - b) > tol * std::abs(a);
        };
        // Two distinct roots between 0 and 1 would leave the choice open; roots within 0.1 percent
        // of each other count as the same one.
        if (apart(roots.x1, roots.x2) || apart(roots.x1, roots.x3) || apart(roots.x3, roots.x2)) ambiguity(r, roots);
        // Both Newton starts may reach the same root. With s1 = 1, s2 = 1, s3 = 2 they give about
        // 0.5 each, so x3 comes out near -1.5, is rejected here, and x2 is taken.
        if (inside(roots.x3)) x = roots.x3;
        else if (inside(roots.x2)) x = roots.x2;
        else x = roots.x1;
    } else if (s2 != 0.0) {
        // The positive root of the quadratic: s1 = 1 and s2 = 2 give (3 - 1) * 0.5 / 2 = 0.5.
        x = (std::sqrt(s1 * s1 + 4.0 * s2) - s1) * 0.5 / s2;
    } else {
        x = 1.0 / s1;
    }
    // Written as a negated range test so that a NaN left by the fallback to x1 also stops the run.
    if (!(x >= 0.0 && x <= 1.0)) ambiguity(r, roots);
    for (i64 k = 1; k <= nex; ++k) beta(k) *= std::pow(x, v(k));
}

// The site evaluation shared by cx_ct and the differences of dcx_dcp.
void site_eval(Run& r, Arr<double>& x, const Arr<double>& gam, const Arr<double>& conc, const ExchangeBlock& b,
               i64 site, double& ct) {
    ct = exchange_ct(r, b);
    site_fractions(r, gam, conc, site, x);
    const i64 nex = r.chin.ichemcons.nexc();
    auto zk = [&](i64 k) { return r.chin.chemcons.z(r.chs.iexchnode(k)); };
    if (r.chin.ichemcons.nexconv() == 2) {
        // Mole fractions: the site holds C_T equivalents, so the moles of
        // species k are C_T beta_k / sum_j z_j beta_j.
        double zbeta = 0.0;
        // With ct = 3 and fractions 0.5 and 0.5 for charges 1 and 2, zbeta is 1.5 and each species
        // gets 1 mol, which together carry the 3 equivalents.
        for (i64 k = 1; k <= nex; ++k) zbeta += zk(k) * x(k);
        for (i64 k = 1; k <= nex; ++k) x(k) = zbeta > 0.0 ? x(k) * ct / zbeta : 0.0;
        return;
    }
    for (i64 k = 1; k <= nex; ++k) {
        x(k) *= ct;
        // In the other conventions the fractions are of equivalents, so dividing by the charge
        // turns them into moles.
        x(k) /= zk(k);
    }
}

}  // namespace

CubicRoots cubic(Run& r, double a2, double a1, double a0) {
    r.vers.call("cubic", "cubic      2.0    20 December  2011", "Solves for roots of cubic equation");
    CubicRoots x;
    x.x1 = cubic_root(a2, a1, a0, 1.0);
    x.x2 = cubic_root(a2, a1, a0, 0.01);
    // The roots sum to -a2; a NaN in x1 or x2 carries over to x3.
    x.x3 = -(a2 + x.x1 + x.x2);
    return x;
}

double exchange_ct(const Run& r, const ExchangeBlock& b) {
    const double e = b.cap * b.solid;
    const i64 model = r.chs.exchange_sl;
    // Less water means more sites per kg: with e = 2, phi = 0.2 and phisl = 0.1 this gives 20,
    // against 10 from the fallback, which ignores saturation.
    if (model == 1 && b.phisl > 0.0) return e / b.phisl;
    if (model == 2 && b.sl > b.se && b.sl > 0.0 && b.se > 0.0) return e * b.se / b.phisl;
    return e / b.phi;
}

void cx_ct(Run& r, Arr<double>& x, const Arr<double>& gam, const Arr<double>& conc, const ExchangeBlock& b,
           i64 site, double& ct) {
    r.vers.call("cx_ct", "cx_ct    2.1      17 September  2013", "Calculate concentrations of exchanged cations");
    site_eval(r, x, gam, conc, b, site, ct);
}

void dcx_dcp(Run& r, Arr2<double>& dx, Arr<double>& x, Arr<double>& conc, const Arr<double>& gam, Arr<double>& cp,
             const ExchangeBlock& b, i64 site, double& ct, Arr<double>& xwork) {
    const i64 npri = r.chin.solute11(1), nex = r.chin.ichemcons.nexc();
    r.vers.call("dcx_dcp", "dcx_dcp  2.1      17 September 2013", "Evaluate derivatives for cation exchange");
    for (i64 j = 1; j <= npri; ++j) {
        const double c0 = cp(j), a0 = conc(j);
        const double d = 1e-7 * c0;
        cp(j) = c0 + d;
        // conc(j) takes the shifted value of cp(j), so both arrays describe the same state, while
        // gam stays fixed during the differences.
        conc(j) = c0 + d;
        site_eval(r, xwork, gam, conc, b, site, ct);
        for (i64 k = 1; k <= nex; ++k) dx(k, j) = d != 0.0 ? (xwork(k) - x(k)) / d : 0.0;
        cp(j) = c0;
        conc(j) = a0;
    }
}

}  // namespace kx::geochem
