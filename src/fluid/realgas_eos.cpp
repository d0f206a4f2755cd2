// Cubic equations of state of the real-gas facility: component data,
// interaction tables, mixture parameters, roots, fugacity coefficients,
// departures and ideal-gas changes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/messages.hpp"
#include "fluid/realgas.hpp"

namespace kx::fluid {

namespace {

// M (kg/mol), Tc (K), Pc (Pa), Zc, Vc (m3/kmol), omega, dipole (debye), Cp/R coefficients.
const std::array<RgComponentData, RG_NCOMP + 1> kComponents = {{
    {"", 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
    {"CH4", 0.016043, 190.56, 4600155.0, 0.288, 0.099, 0.011, 0.0,
     {4.568, -0.008975, 3.631e-05, -3.407e-08, 1.091e-11}},
    {"C2H6", 0.03007, 305.32, 4883865.0, 0.285, 0.148, 0.099, 0.0,
     {4.178, -0.004427, 5.66e-05, -6.651e-08, 2.487e-11}},
    {"C3H8", 0.044097, 369.83, 4245517.5, 0.281, 0.203, 0.152, 0.0,
     {3.847, 0.005131, 6.011e-05, -7.893e-08, 3.079e-11}},
    {"H2S", 0.034082, 373.4, 8936865.0, 0.284, 0.0985, 0.09, 0.9,
     {4.266, -0.003438, 1.319e-05, -1.331e-08, 4.88e-12}},
    {"CO2", 0.04401, 304.12, 7376460.0, 0.274, 0.094, 0.225, 0.0,
     {3.259, 0.001356, 1.502e-05, -2.374e-08, 1.056e-11}},
    {"N2", 0.028014, 126.2, 3394387.5, 0.29, 0.0895, 0.037, 0.0,
     {3.539, -0.000261, 7e-08, 1.57e-09, -9.9e-13}},
    {"O2", 0.031999, 154.58, 5045985.0, 0.288, 0.0734, 0.021, 0.0,
     {3.63, -0.001794, 6.58e-06, -6.01e-09, 1.79e-12}},
    {"H2O", 0.018015, 647.14, 22048320.0, 0.229, 0.056, 0.344, 1.8,
     {4.395, -0.004186, 1.405e-05, -1.564e-08, 6.32e-12}},
    {"CH3OH", 0.032042, 512.64, 6383475.0, 0.248, 0.167, 0.565, 1.7,
     {4.714, -0.006986, 4.211e-05, -4.443e-08, 1.535e-11}},
}};

using Rows9 = std::array<std::array<double, 9>, 9>;

// Symmetric, with row and column equal to the component number minus one. H2O-CO2 (8, 5) is
// therefore kSrk[7][4] = 0.14.
const Rows9 kSrk = {{
    {0, 0, 0, 0.085, 0.0973, 0.0319, 0.0319, 0.34, 0.13},
    {0, 0, 0, 0.0829, 0.1346, 0.0388, 0.0388, 0.37, 0.12},
    {0, 0, 0, 0.0831, 0.1018, 0.0807, 0.0807, 0.4, 0.12},
    {0.085, 0.0829, 0.0831, 0, 0.1018, 0.14, 0.14, 0.15, 0.1},
    {0.0973, 0.1346, 0.1018, 0.1018, 0, -0.022, -0.022, 0.14, 0.01},
    {0.0319, 0.0388, 0.0807, 0.14, -0.022, 0, 0, 0.3, 0.05},
    {0.0319, 0.0388, 0.0807, 0.14, -0.022, 0, 0, 0.3, 0.05},
    {0.34, 0.37, 0.4, 0.15, 0.14, 0.3, 0.3, 0, 0.15},
    {0.13, 0.12, 0.12, 0.1, 0.01, 0.05, 0.05, 0.15, 0},
}};

// Same layout as kSrk; H2O-CO2 is kPr[7][4] = 0.1896.
const Rows9 kPr = {{
    {0, 0, 0, 0.085, 0.15, 0.12, 0.12, 0.485, 0.1},
    {0, 0, 0.01, 0.0829, 0.15, 0.12, 0.12, 0.492, 0.1},
    {0, 0.01, 0, 0.0831, 0.15, 0.12, 0.12, 0.5525, 0.1},
    {0.085, 0.0829, 0.0831, 0, 0.102, 0.14, 0.14, 0.19031, 0.15},
    {0.15, 0.15, 0.15, 0.102, 0, 0, 0, 0.1896, 0},
    {0.12, 0.12, 0.12, 0.14, 0, 0, 0, 0.4778, 0},
    {0.12, 0.12, 0.12, 0.14, 0, 0, 0, 0.4778, 0},
    {0.485, 0.492, 0.5525, 0.19031, 0.1896, 0.4778, 0.4778, 0, 0.15},
    {0.1, 0.1, 0.1, 0.15, 0, 0, 0, 0.15, 0},
}};

const Rows9 kRk = {{
    {0, 0.01, 0.02, 0.05, 0.05, 0.03, 0.03, 0.34, 0.13},
    {0.01, 0, 0, 0.06, 0.08, 0.05, 0.05, 0.37, 0.12},
    {0.02, 0, 0, 0.08, 0.11, 0.09, 0.09, 0.4, 0.12},
    {0.05, 0.06, 0.08, 0, 0.08, 0.14, 0.14, 0.15, 0.1},
    {0.05, 0.08, 0.11, 0.08, 0, 0, 0, 0.14, 0.01},
    {0.03, 0.05, 0.09, 0.14, 0, 0, 0, 0.3, 0.05},
    {0.03, 0.05, 0.09, 0.14, 0, 0, 0, 0.3, 0.05},
    {0.34, 0.37, 0.4, 0.15, 0.14, 0.3, 0.3, 0, 0.15},
    {0.13, 0.12, 0.12, 0.1, 0.01, 0.05, 0.05, 0.15, 0},
}};

// The storage tables count from 1 and the constant rows from 0, so t[8][5] takes rows[7][4].
void fill_table(RgTab9& t, const Rows9& rows) {
    for (i64 i = 1; i <= RG_NCOMP; ++i)
        for (i64 j = 1; j <= RG_NCOMP; ++j) t[i][j] = rows[i - 1][j - 1];
}

// The returned table is indexed by position in the selection (1..n), not by component number.
RgTab3& selected_k(RealgasStorage& g, RgEos eos) {
    switch (eos) {
        case RgEos::srk: return g.ra02.srk;
        case RgEos::pr: return g.ra02.pr;
        default: return g.ra02.rk;
    }
}

// Sum over j of y_j (1 - k_ij) sqrt(a_i a_j) / a for the attraction mixing rule
// (no interaction parameters for RK).
double attraction_share(const RealgasStorage& g, const RgTab3& k, RgEos eos, i64 i) {
    const i64 nc = g.ip01[1];
    double s = 0.0;
    for (i64 j = 1; j <= nc; ++j) {
        const double kij = eos == RgEos::rk ? 0.0 : k[i][j];
        s += g.ra09.y[j] * (1.0 - kij) * std::sqrt(g.ra10.a[i] * g.ra10.a[j]);
    }
    // rp01.a is the mixture attraction of the last zcomp call. With the same k and mole fractions,
    // the shares weighted by y add up to 1.
    return s / g.rp01.a;
}

// Coefficient of the attraction logarithm and the logarithm itself.
void attraction_log(RgEos eos, double A, double B, double Z, double& coef, double& L) {
    // The Peng-Robinson constants are rounded values of 2 sqrt(2), 1 + sqrt(2) and sqrt(2) - 1. B
    // must be nonzero in both forms, since it divides A.
    if (eos == RgEos::pr) {
        coef = A / (2.828 * B);
        L = std::log((Z + 2.414 * B) / (Z - 0.414 * B));
    } else {
        coef = A / B;
        L = std::log(1.0 + B / Z);
    }
}

// Takes A, B and the component a and b from storage, so zcomp must have run at the same P and T. Z
// has to exceed B, or the logarithm of Z - B is undefined.
double ln_phi(RealgasStorage& g, double P, double T, double Z, i64 i) {
    const RgEos eos = rg_eos(g);
    const i64 nc = g.ip01[1];
    const double A = g.rp01.A, B = g.rp01.B;
    // The mixture formula reduces to this for one component: Bi / B is 1 and share2 is 2, which
    // leaves minus the attraction term.
    if (nc == 1) {
        const double base = Z - 1.0 - std::log(Z - B);
        if (eos == RgEos::pr)
            return base - A / (2.8284271247461903 * B) * std::log((Z + 2.414 * B) / (Z - 0.414 * B));
        return base - (A / B) * std::log(1.0 + B / Z);
    }
    const double Bi = g.ra10.b[i] * P / (RG_R * T);
    double coef = 0.0, L = 0.0;
    attraction_log(eos, A, B, Z, coef, L);
    double share2 = 0.0;
    // Without interaction parameters the mixture a is the square of the sum of y sqrt(a), so the
    // share of component i collapses to sqrt(a_i / a) and no sum over j is needed.
    if (eos == RgEos::rk) {
        const double Ai = g.ra10.a[i] * P / (RG_R2 * std::pow(T, 2.5));
        share2 = 2.0 * std::sqrt(Ai / A);
    } else {
        share2 = 2.0 * attraction_share(g, selected_k(g, eos), eos, i);
    }
    // Bi / B scales the co-volume part, while share2 carries twice the component's share of the
    // attraction; the difference of the two multiplies the logarithm.
    return (Bi / B) * (Z - 1.0) - std::log(Z - B) + coef * (Bi / B - share2) * L;
}

}  // namespace

// Entry 0 of the table is an empty placeholder, which lets the component number serve directly as
// the index.
const RgComponentData& rg_component(i64 id) {
    if (id < 1 || id > RG_NCOMP) stop("real-gas facility: component number out of range 1..9");
    return kComponents[static_cast<std::size_t>(id)];
}

// The names are compared with their padding to three characters. Any other text, including the
// blanks that the driver stores for ideal gases, gives SRK.
RgEos rg_eos(const RealgasStorage& g) {
    if (g.cp01 == "PR ") return RgEos::pr;
    if (g.cp01 == "RK ") return RgEos::rk;
    return RgEos::srk;
}

void k_srk(RealgasStorage& g) {
    fill_table(g.ra01.srk, kSrk);
    // The loop below sets only the pairs with water, so all other entries depend on this reset.
    for (auto* t : {&g.ra11.a, &g.ra11.b, &g.ra11.c})
        for (auto& row : *t) row.fill(0.0);
    // The suffix gives the index order: cw is [gas][water] and wc is [water][gas]. The a and b
    // terms differ between the two orders, for CO2 3932 against -4127, while c is the same in
    // both.
    struct Pair { i64 id; double a_cw, a_wc, b_cw, b_wc, c; };
    const Pair pairs[] = {
        {RG_CH4, 4559.0, -570.5, -6.54, 3.46, 0.15},   {RG_C2H6, 3640.0, -504.3, -2.14, 0.8, 0.09},
        {RG_C3H8, 3517.0, -1584.0, -0.097, -0.442, 0.07}, {RG_CO2, 3932.0, -4127.0, -0.0589, 8.9, 0.03},
        {RG_N2, 4643.0, -64.5, -2.1, -1.05, 0.08},     {RG_O2, 4643.0, -64.5, -2.1, -1.05, 0.08},
    };
    for (const Pair& p : pairs) {
        g.ra11.a[p.id][RG_H2O] = p.a_cw;
        g.ra11.a[RG_H2O][p.id] = p.a_wc;
        g.ra11.b[p.id][RG_H2O] = p.b_cw;
        g.ra11.b[RG_H2O][p.id] = p.b_wc;
        g.ra11.c[p.id][RG_H2O] = p.c;
        g.ra11.c[RG_H2O][p.id] = p.c;
    }
}

void k_pr(RealgasStorage& g) { fill_table(g.ra01.pr, kPr); }
void k_rk(RealgasStorage& g) { fill_table(g.ra01.rk, kRk); }

// ids counts from 0 while the storage blocks count from 1, so ids[0] becomes selected component 1.
// That position is also the slot of its mole fraction in ra09.
void rg_select(RealgasStorage& g, RgEos eos, const i64* ids, i64 n) {
    if (n < 1 || n > RG_MAXSEL) stop("real-gas facility: 1 to 3 components can be selected");
    // Only the table of the chosen equation is refilled in ra01. The copies of the other two made
    // below hold whatever ra01 contained before.
    switch (eos) {
        case RgEos::pr: g.cp01 = "PR "; k_pr(g); break;
        case RgEos::rk: g.cp01 = "RK "; k_rk(g); break;
        case RgEos::srk: g.cp01 = "SRK"; k_srk(g); break;
    }
    // Clearing the whole block removes options left by an earlier selection; ia01 is cleared below
    // for the same reason, so positions above n hold 0.
    g.ip01 = {};
    g.ip01[1] = n;
    g.ip01[2] = 1;
    g.ip01[4] = 0;
    g.ip01[5] = 0;
    g.rp01.salinity = 0.0;
    g.ia01 = {};
    for (i64 i = 1; i <= n; ++i) {
        const RgComponentData& c = rg_component(ids[i - 1]);
        g.ia01[i] = ids[i - 1];
        g.ra05.tc[i] = c.tc;
        g.ra05.pc[i] = c.pc;
        g.ra05.zc[i] = c.zc;
        g.ra05.vc[i] = c.vc;
        g.ra05.omega[i] = c.omega;
        g.ra06[i] = c.cp;
        g.ra07.mw[i] = c.mw;
        g.ra07.dipole[i] = c.dipole;
    }
    for (i64 i = 1; i <= n; ++i)
        for (i64 j = 1; j <= n; ++j) {
            // Translates positions to component numbers. With the selection 8, 5, 1 the entry
            // ra02.pr[1][2] comes from ra01.pr[8][5], which is 0.1896.
            g.ra02.srk[i][j] = g.ra01.srk[g.ia01[i]][g.ia01[j]];
            g.ra02.pr[i][j] = g.ra01.pr[g.ia01[i]][g.ia01[j]];
            g.ra02.rk[i][j] = g.ra01.rk[g.ia01[i]][g.ia01[j]];
        }
}

// Returns alpha, the factor by which zcomp scales the critical attraction. What is stored as m
// differs between water and the other components, and hs_dep relies on that difference.
double a_pr(RealgasStorage& g, double theta, double cs, double omega, i64 i) {
    if (g.ia01[i] == RG_H2O) {
        const double c = 1.0 - 0.0103 * std::pow(cs, 1.1);
        const double th3 = 1.0 / (theta * theta * theta);
        const double sa = 1.0 + 0.453 * (1.0 - c * theta) + 0.0034 * (th3 - 1.0);
        // This is -T times the temperature derivative of sa, doubled; 0.0102 is 3 times 0.0034
        // from the cubic term. At theta = 1 without salt, sa is 1 and the stored value is 2 (0.453
        // + 0.0102) = 0.9264.
        g.ra08_m[i] = 2.0 * (0.453 * c * theta + 0.0102 * th3);
        return sa * sa;
    }
    // For CO2 with omega 0.225 this gives m of about 0.708. Alpha is 1 at the critical temperature
    // whatever m is.
    const double m = 0.37464 + 1.54226 * omega - 0.26992 * omega * omega;
    g.ra08_m[i] = m;
    const double sa = 1.0 + m * (1.0 - std::sqrt(theta));
    return sa * sa;
}

// With A = B = 0 both forms become Z^3 - Z^2 = 0, whose largest root is the ideal-gas value Z = 1.
void cubic_coefficients(RgEos eos, double A, double B, double& c2, double& c1, double& c0) {
    if (eos == RgEos::pr) {
        c2 = -(1.0 - B);
        c1 = A - 3.0 * B * B - 2.0 * B;
        c0 = -(A * B - B * B - B * B * B);
    } else {
        // RK and SRK share one cubic; they differ only in how zcomp forms A.
        c2 = -1.0;
        c1 = A - B - B * B;
        c0 = -A * B;
    }
}

void croot(double c2, double c1, double c0, double& zmax, double& zmin, i64& nroot) {
    // Shifting Z by c2 / 3 removes the quadratic term and leaves x^3 + p x + q = 0. The sign of D
    // then tells one real root (positive) from three.
    const double p = c1 - c2 * c2 / 3.0;
    const double q = (2.0 * c2 * c2 * c2 - 9.0 * c2 * c1 + 27.0 * c0) / 27.0;
    const double D = p * p * p / 27.0 + q * q / 4.0;
    if (D > 0.0) {
        const double sd = std::sqrt(D);
        // Cardano's formula. The single root goes to both outputs, so zcomp then reports the same
        // Z and density for liquid and gas.
        const double z = std::cbrt(-q / 2.0 + sd) + std::cbrt(-q / 2.0 - sd) - c2 / 3.0;
        zmax = zmin = z;
        nroot = 1;
        return;
    }
    nroot = 3;
    if (p >= 0.0) {   // D <= 0 with p >= 0 only for p = q = 0: a triple root
        zmax = zmin = -c2 / 3.0;
        return;
    }
    // Trigonometric solution for three real roots. For roots 1, 2 and 3 (c2 = -6, c1 = 11, c0 =
    // -6), p is -1, q is 0 and th is pi / 2; the loop yields 3, 1 and 2, hence zmax = 3 and zmin =
    // 1.
    const double r = 2.0 * std::sqrt(-p / 3.0);
    // Rounding near D = 0 can push the ratio slightly past 1 or -1, where acos would return NaN.
    const double arg = std::clamp(-(q / 2.0) / std::sqrt(-p * p * p / 27.0), -1.0, 1.0);
    const double th = std::acos(arg);
    zmax = -1e300;
    zmin = 1e10;
    for (int k = 0; k < 3; ++k) {
        const double z = r * std::cos(th / 3.0 + 2.0 * std::numbers::pi * k / 3.0) - c2 / 3.0;
        zmax = std::max(zmax, z);
        // Negative roots have no physical meaning as a liquid Z. If none qualifies, 1e10 remains
        // and the liquid density in zcomp comes out close to zero.
        if (z >= 0.0) zmin = std::min(zmin, z);
    }
}

// omega must be positive because of the negative power. Every salinity factor becomes 1 at cs = 0.
double pr_kw1(double theta, double omega, double cs) {
    const double w4 = omega * omega * omega * omega;
    return (1.112 - 1.736 * std::pow(omega, -0.1)) * (1.0 + 4.7863e-13 * w4 * cs) +
           (1.1001 + 0.836 * omega) * (1.0 + 0.01438 * cs) * theta +
           (-0.15742 - 1.0988 * omega) * (1.0 + 0.0021547 * cs) * theta * theta;
}

double pr_kw2(double theta) { return 0.23426 * theta - 0.20441; }

double pr_kw3(double theta, double cs) {
    return -0.31092 * (1.0 + 0.15587 * std::pow(cs, 0.7505)) +
           0.2358 * (1.0 + 0.17837 * std::pow(cs, 0.979)) * theta - 21.2566 * std::exp(-6.7222 * theta - cs);
}

// As in pr_kw3, a negative cs would give NaN.
double pr_kw4(double theta, double cs) {
    return -1.70235 * (1.0 + 0.025587 * std::pow(cs, 0.75)) +
           0.44338 * (1.0 + 0.08126 * std::pow(cs, 0.75)) * theta;
}

// Each call replaces the stored component and mixture parameters, so fugac, xphi and hs_dep refer
// to the state of the latest call. Both roots are returned for either phase; the phase letter
// affects only the interaction parameters.
void zcomp(RealgasStorage& g, double P, double T, char phase, double& zliq, double& zgas, double& rhog,
           double& rhol, i64& nroot) {
    const RgEos eos = rg_eos(g);
    const i64 nc = g.ip01[1];
    const double cs = g.rp01.salinity;
    for (i64 i = 1; i <= nc; ++i) {
        const double tc = g.ra05.tc[i], pc = g.ra05.pc[i], w = g.ra05.omega[i];
        const double th = T / tc;
        g.ra09.theta[i] = th;
        switch (eos) {
            case RgEos::srk: {
                const double m = 0.48508 + 1.55171 * w - 0.15613 * w * w;
                const double sa = 1.0 + m * (1.0 - std::sqrt(th));
                g.ra08_m[i] = m;
                g.ra10.alpha[i] = sa * sa;
                // The leading constant is 0.42747 R^2, and 720.3535512 in the next line is 0.08664
                // R, both with RG_R.
                g.ra10.a[i] = 29550181.789154284 * tc * tc / pc * g.ra10.alpha[i];
                g.ra10.b[i] = 720.3535512 * tc / pc;
                break;
            }
            case RgEos::rk:
                // Alpha stays 1 because the temperature dependence of RK sits in the T^2.5 of A
                // below. No m is stored either; hs_dep has a separate RK branch that does not read
                // it.
                g.ra10.alpha[i] = 1.0;
                g.ra10.a[i] = 29550873.06998777 * std::pow(tc, 2.5) / pc;
                g.ra10.b[i] = 720.3535512 * tc / pc;
                break;
            case RgEos::pr:
                g.ra10.alpha[i] = a_pr(g, th, cs, w, i);
                // 31608124.83 is 0.45724 R^2 and 646.854874 is 0.0778 R.
                g.ra10.a[i] = 31608124.830451034 * tc * tc / pc * g.ra10.alpha[i];
                g.ra10.b[i] = 646.854874 * tc / pc;
                break;
        }
    }

    // Salinity-dependent water interaction parameters of the aqueous phase and
    // the H2S-water parameter of the gas phase, kept in the component table.
    if (eos == RgEos::pr) {
        for (i64 i = 1; i <= nc; ++i) {
            const i64 id = g.ia01[i];
            const double th = g.ra09.theta[i];
            double k = 0.0;
            bool set = false;
            if (phase == 'L' && g.ip01[2] == 1) {
                set = true;
                if (id == RG_CH4 || id == RG_C2H6 || id == RG_C3H8) k = pr_kw1(th, g.ra05.omega[i], cs);
                else if (id == RG_H2S) k = pr_kw2(th);
                else if (id == RG_CO2) k = pr_kw3(th, cs);
                else if (id == RG_N2 || id == RG_O2) k = pr_kw4(th, cs);
                else set = false;
            } else if (phase == 'G' && g.ip01[4] != 0 && id == RG_H2S) {
                set = true;
                k = 0.19031 - 0.05965 * th;
            }
            if (set) g.ra01.pr[id][RG_H2O] = g.ra01.pr[RG_H2O][id] = k;
        }
    }

    double bm = 0.0, am = 0.0;
    // A single component uses its own a and b without its mole fraction, although the densities at
    // the end still multiply by y.
    if (nc == 1) {
        am = g.ra10.a[1];
        bm = g.ra10.b[1];
    } else {
        const RgTab3& k = selected_k(g, eos);
        for (i64 i = 1; i <= nc; ++i) {
            bm += g.ra09.y[i] * g.ra10.b[i];
            // Runs over ordered pairs, so an unlike pair counts twice, as the quadratic mixing
            // rule requires, while b mixes linearly.
            for (i64 j = 1; j <= nc; ++j) {
                const double kij = eos == RgEos::rk ? 0.0 : k[i][j];
                am += g.ra09.y[i] * g.ra09.y[j] * (1.0 - kij) * std::sqrt(g.ra10.a[i] * g.ra10.a[j]);
            }
        }
    }
    const double B = bm * P / (RG_R * T);
    // The power of T must match the a in use: RK's a is built with tc^2.5 and needs T^2.5, the
    // other two need T^2.
    const double A = eos == RgEos::rk ? am * P / (RG_R2 * std::pow(T, 2.5)) : am * P / (RG_R2 * T * T);
    g.rp01.A = A;
    g.rp01.B = B;
    g.rp01.a = am;

    double c2 = 0.0, c1 = 0.0, c0 = 0.0;
    cubic_coefficients(eos, A, B, c2, c1, c0);
    // croot returns the largest root first, so the gas argument precedes the liquid one here.
    croot(c2, c1, c0, zgas, zliq, nroot);

    double mw = 0.0;
    for (i64 i = 1; i <= nc; ++i) mw += g.ra09.y[i] * g.ra07.mw[i];
    // The factor 1000 turns kg/mol into kg/kmol to match R. Pure CO2 at 1e5 Pa, 300 K and Z = 1
    // gives 1e5 * 44.01 / (8314.33 * 300), about 1.76 kg/m3.
    rhog = 1000.0 * P * mw / (zgas * RG_R * T);
    rhol = 1000.0 * P * mw / (zliq * RG_R * T);
}

void fugac(RealgasStorage& g, double P, double T, double Z) {
    for (i64 i = 1; i <= g.ip01[1]; ++i) g.ra09.phi[i] = std::exp(ln_phi(g, P, T, Z, i));
}

// Overwrites the coefficients of all selected components, not just K, and still needs a preceding
// zcomp at the same P and T.
double xphi(RealgasStorage& g, double P, double T, double Z, i64 K, double X, double F) {
    fugac(g, P, T, Z);
    return g.ra09.phi[K] * X - F;
}

void hs_dep(RealgasStorage& g, double T, double Z) {
    const RgEos eos = rg_eos(g);
    const i64 nc = g.ip01[1];
    const double A = g.rp01.A, B = g.rp01.B, a = g.rp01.a;
    double H = 0.0, S = 0.0;
    if (eos == RgEos::rk) {
        const double L = std::log(1.0 + B / Z);
        // This is the general form below with D / a = 1/2, since RK's attraction varies as 1 /
        // sqrt(T): 1 + 1/2 gives the 1.5, and the entropy keeps the 0.5.
        H = RG_R * T * ((1.0 - Z) + 1.5 * (A / B) * L);
        S = RG_R * (0.5 * (A / B) * L - std::log(Z - B));
    } else {
        // D = -T da/dT of the mixture attraction.
        const RgTab3& k = selected_k(g, eos);
        // Each ordered pair carries the temperature derivative of component i only. The swapped
        // pair supplies that of j, so term is not symmetric and the sum must cover both orders.
        auto term = [&](i64 i, i64 j) {
            const double aij = g.ra10.a[i] * g.ra10.a[j];
            // The Peng-Robinson water function has its own temperature
            // derivative: -T dalpha/dT = sqrt(alpha) * m for the stored m.
            if (eos == RgEos::pr && g.ia01[i] == RG_H2O)
                return g.ra08_m[i] * std::sqrt(aij / g.ra10.alpha[i]);
            return g.ra08_m[i] * std::sqrt(aij * g.ra09.theta[i] / g.ra10.alpha[i]);
        };
        double D = 0.0;
        if (nc == 1) {
            D = term(1, 1);
        } else {
            for (i64 i = 1; i <= nc; ++i)
                for (i64 j = 1; j <= nc; ++j)
                    D += g.ra09.y[i] * g.ra09.y[j] * (1.0 - k[i][j]) * term(i, j);
        }
        double coef = 0.0, L = 0.0;
        attraction_log(eos, A, B, Z, coef, L);
        H = RG_R * T * ((1.0 - Z) + coef * (1.0 + D / a) * L);
        S = RG_R * (coef * (D / a) * L - std::log(Z - B));
    }
    g.rp02[3] = H;
    g.rp02[4] = S;
}

void hs_ide(RealgasStorage& g, double Tx, double Ty, double Px, double Py) {
    double h = 0.0, s = 0.0;
    for (i64 i = 1; i <= g.ip01[1]; ++i) {
        const auto& c = g.ra06[i];
        // The constant term of Cp/R integrates to a logarithm in the entropy, hence both
        // temperatures must be positive.
        double hi = 0.0, si = c[0] * std::log(Ty / Tx);
        double py = Ty, px = Tx;   // T^(k+1) at step k
        for (std::size_t k = 0; k < 5; ++k) {
            hi += c[k] * (py - px) / static_cast<double>(k + 1);
            // Entropy integrates Cp / T, one power lower, so the next coefficient pairs with the
            // same power of T. The first step adds c[0] (Ty - Tx) to hi and c[1] (Ty - Tx) to si;
            // the last step has no further coefficient.
            if (k < 4) si += c[k + 1] * (py - px) / static_cast<double>(k + 1);
            py *= Ty;
            px *= Tx;
        }
        h += g.ra09.y[i] * hi;
        s += g.ra09.y[i] * si;
    }
    g.rp02[1] = RG_R * h;
    // The pressure term is taken once for the whole mixture, which presumes mole fractions that
    // add up to 1.
    g.rp02[2] = RG_R * (s - std::log(Py / Px));
    g.gaseos2.h_ideal = g.rp02[1];
}

}  // namespace kx::fluid
