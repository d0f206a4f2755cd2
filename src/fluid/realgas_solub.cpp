// Solubility of the facility's gases in liquid water: Henry-type constants as
// polynomials in temperature with a Poynting correction, the gas fugacity from
// the cubic equation of state and a short fixed-point iteration on the water
// mole fraction. Beside it the alternative constants from pure-water
// properties, salting-out activity coefficients and the water vapour pressure.
#include <cmath>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "fluid/realgas.hpp"
#include "fluid/report.hpp"
#include "fluid/water.hpp"

namespace kx::fluid {

namespace {

constexpr double kWaterPerKg = 55.50868;   // mol of water per kg in the mole fractions
constexpr double kWaterHenry = 55.508;     // the same in the Henry terms

struct HenryRow {
    double c[5];
    double v;   // partial molar volume, cm3/mol
};

// log10 K = c1 + c2 t + c3 t^2 + c4 t^3 + c5 t^4 - v D, by component number.
const HenryRow kHenry[RG_NCOMP + 1] = {
    {{0, 0, 0, 0, 0}, 0},
    {{-2.5855, -0.013458, 0.00012942, -5.0427e-07, 8.4645e-10}, 38.7},    // CH4
    {{0, 0, 0, 0, 0}, 0},                                                 // C2H6
    {{0, 0, 0, 0, 0}, 0},                                                 // C3H8
    {{-0.66224, -0.015352, 0.00010267, -3.5934e-07, 5.6789e-10}, 35.4},   // H2S
    {{-1.0965, -0.017867, 0.00013304, -4.955e-07, 8.0775e-10}, 34.8},     // CO2
    {{-2.9734, -0.010896, 0.00010732, -4.1052e-07, 6.8368e-10}, 39.4},    // N2
    {{-2.6575, -0.012068, 0.00011022, -4.1244e-07, 6.7995e-10}, 32.2},    // O2
    {{0, 0, 0, 0, 0}, 0},                                                 // H2O
    {{0, 0, 0, 0, 0}, 0},                                                 // CH3OH
};

bool has_water(const RealgasStorage& g, i64 nc) {
    for (i64 i = 1; i <= nc; ++i)
        if (g.ia01[i] == RG_H2O) return true;
    return false;
}

}  // namespace

void calc_k2(RealgasStorage& g, RgVec3& lk, double P, double T, i64 nc) {
    const double t = T - 273.15;
    const double pbar = P * 1e-5;
    // Reference pressure in bar for the Poynting correction. The polynomial gives about 1.014 at
    // 100 C, so it nearly joins the constant 1 used below.
    const double ps = t <= 100.0 ? 1.0
                                 : -0.13188 + 0.0004074 * t + 0.00011578 * t * t - 1.4759e-06 * t * t * t +
                                       1.4237e-08 * t * t * t * t;
    // 83.143242 is the gas constant in cm3 bar/(mol K), matching volumes in cm3/mol, and 2.303
    // converts to log10. At 25 C and 101 bar D is about 0.00175, which lowers log10 K of CO2 by
    // 0.057.
    const double D = (pbar - ps) / (83.143242 * T * 2.303);
    for (i64 i = 1; i <= nc; ++i) {
        const i64 id = g.ia01[i];
        const HenryRow& h = kHenry[id];
        double v = h.c[0] + t * (h.c[1] + t * (h.c[2] + t * (h.c[3] + t * h.c[4]))) - h.v * D;
        // Up to 100 C these fits replace the table value for CO2. The first one applies only to a
        // two-component mixture with water below 31 C; the three-component selection of zevsreal
        // takes the second.
        if (id == RG_CO2 && t <= 100.0) {
            if (t < 31.0 && nc == 2 && has_water(g, nc))
                v = -1.169 - 0.01368 * t + 5.38e-05 * t * t - 32.6 * D;
            else
                v = -1.189 - 0.01304 * t + 5.446e-05 * t * t - 32.6 * D;
        }
        lk[i] = v;
        // Converts 1/K from bar to Pa and divides by the fugacity coefficient, so ra09.phi must be
        // filled beforehand.
        g.ra12[i] = kWaterHenry * 1e5 * std::pow(10.0, -v) / g.ra09.phi[i];
    }
}

void solub(RealgasStorage& g, double P, double T, RgVec3& X, RgVec3& Mo, i64 nc) {
    RgVec3 gam{};
    // All activity coefficients are 1, so the stored salinity does not enter this solubility.
    for (i64 i = 1; i <= nc; ++i) gam[i] = 1.0;
    if (T < 285.15) stop("Stop execution. T < 12 C, check data range");
    RgVec3 lk{};
    calc_k2(g, lk, P, T, nc);
    const double pbar = P * 1e-5;
    double xw = 1.0;
    double msum = 0.0;
    // Three fixed passes without a convergence test. Starting from xw = 1, a total molality of 1
    // gives xw = 55.50868 / 56.50868 = 0.9823, and the next pass raises the molalities by that
    // divisor to about 1.018.
    for (int pass = 0; pass < 3; ++pass) {
        msum = 0.0;
        for (i64 i = 1; i <= nc; ++i) {
            if (g.ia01[i] == RG_H2O) continue;
            Mo[i] = std::pow(10.0, lk[i]) * g.ra09.y[i] * pbar * g.ra09.phi[i] / (gam[i] * xw);
            msum += Mo[i];
        }
        xw = 1.0 / (1.0 + msum / kWaterPerKg);
    }
    double others = 0.0;
    for (i64 i = 1; i <= nc; ++i) {
        if (g.ia01[i] == RG_H2O) continue;
        X[i] = Mo[i] / (kWaterPerKg + msum);
        others += X[i];
    }
    // Needs a separate loop because water can stand first in the selection, before the gas
    // fractions are summed.
    for (i64 i = 1; i <= nc; ++i)
        if (g.ia01[i] == RG_H2O) {
            X[i] = 1.0 - others;
            Mo[i] = kWaterPerKg;
        }
}

// Water must be among the selected components; otherwise all mole fractions are zero and the
// mixture parameters vanish.
void calc_k1(RealgasStorage& g, RgVec3& lk, double P, double T, i64 nc, double rho_w) {
    struct Row { double eps, a, b; };
    static const Row rows[RG_NCOMP + 1] = {
        {0, 0, 0},
        {-0.1131, -11.8462, 14.8615}, {-0.6091, -16.3482, 20.0628}, {-1.1471, -25.3879, 28.2616},
        {-0.2102, -11.2303, 12.6104}, {-0.088, -9.3134, 11.5477},   {-0.032, -11.538, 14.6278},
        {0.026, -9.754, 12.9411},     {0, 0, 0},                    {0, 0, 0},
    };
    // Fugacity coefficient of pure water on the liquid root.
    const RgVec3 ysave = g.ra09.y;
    double phiw = 1.0;
    for (i64 i = 1; i <= nc; ++i) g.ra09.y[i] = g.ia01[i] == RG_H2O ? 1.0 : 0.0;
    double zl = 0.0, zg = 0.0, rg = 0.0, rl = 0.0;
    i64 nr = 0;
    zcomp(g, P, T, 'L', zl, zg, rg, rl, nr);
    fugac(g, P, T, zl);
    for (i64 i = 1; i <= nc; ++i)
        if (g.ia01[i] == RG_H2O) phiw = g.ra09.phi[i];
    // Only the mole fractions are restored. The fugacity coefficients and mixture parameters stay
    // those of pure liquid water, so zcomp and fugac must run again before the gas values are
    // used.
    g.ra09.y = ysave;

    const double fw = P * 1e-5 * phiw;
    const double r = rho_w / 1000.0;
    for (i64 i = 1; i <= nc; ++i) {
        const i64 id = g.ia01[i];
        if (id == RG_H2O) continue;
        const Row& c = rows[id];
        // eps divides the weight between the water fugacity and the density term. 1.74436 is log10
        // of 55.508, the moles of water per kg, and 2.302585 is ln 10. The entry for water is left
        // unchanged.
        lk[i] = 1.74436 - ((1.0 - c.eps) * std::log(fw) + c.eps * std::log(83.1433 * T * r / 18.0152) +
                           r * (c.a + c.b * std::sqrt(1000.0 / T))) /
                              2.302585;
    }
}

void gamcal1(const RealgasStorage& g, double cs, RgVec3& G, double T, i64 nc) {
    for (i64 i = 1; i <= nc; ++i) {
        double s = 0.0;
        switch (g.ia01[i]) {
            case RG_CH4: s = 0.129; break;
            case RG_H2S: s = 0.02; break;
            case RG_CO2: s = 0.1; break;
            case RG_N2: s = 0.0869; break;
            case RG_O2: s = 0.132; break;
            case RG_CH3OH: s = 0.094; break;
            default: s = 0.0; break;
        }
        // Components without a listed coefficient get 1, as does every component at cs = 0. CH4 at
        // cs = 2 gives 10^0.258, about 1.81.
        G[i] = std::pow(10.0, s * cs);
        // CO2 takes a temperature-dependent form instead; at 298.15 K and cs = 1 it gives about
        // 1.25.
        if (g.ia01[i] == RG_CO2)
            G[i] = std::exp((-1.0312 + 0.0012806 * T + 255.9 / T) * cs - (cs / (1.0 + cs)) * (0.4445 - 0.001606 * T));
    }
}

void xcowat(Run& r, double t, double P, double& rho, double& u) {
    if (!cowat_uncapped(t, P, rho, u)) listing(r, " TEMPERATURE = " + fmt::ES(t, 12, 5) + "  OUT OF RANGE IN COWAT");
}

void pvap(double theta, double& pr, double& dpr) {
    static const double a[6] = {-7.85951783, 1.84408259, -11.7866497, 22.6807411, -15.9618719, 1.80122502};
    static const double e[6] = {1.0, 1.5, 3.0, 3.5, 4.0, 7.5};
    // theta must not exceed 1, since fractional powers of a negative tau are NaN. At theta = 1 the
    // sum vanishes and pr is exactly 1.
    const double tau = 1.0 - theta;
    double sum = 0.0, dsum = 0.0;
    for (int k = 0; k < 6; ++k) {
        sum += a[k] * std::pow(tau, e[k]);
        dsum += e[k] * a[k] * std::pow(tau, e[k] - 1.0);
    }
    const double lnp = sum / theta;
    pr = std::exp(lnp);
    // dsum is the derivative with respect to tau, which falls as theta rises; that and the
    // division by theta give the common minus sign. At theta = 1 the slope is 7.8595.
    dpr = -pr * (lnp + dsum) / theta;
}

}  // namespace kx::fluid
