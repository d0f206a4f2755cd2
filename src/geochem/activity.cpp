/*
 * Turns the concentrations of one solution into activity coefficients and a water activity, with
 * parameters taken from polynomials in temperature. dh_hkf81 resets the coefficients to 1, sums
 * molalities and charges into an ionic strength, then either hands over to pitz or evaluates the
 * Debye-Hueckel form species by species. Results and inputs share the Workspace, whose A, B, bnacl
 * and bnacl_ion must already match the temperature in w.tk. Order matters, since later steps
 * overwrite earlier ones: water, the listed gases and finally the electron and XOH replace what
 * the general loop gave them.
 */
#include "geochem/activity.hpp"

#include <algorithm>
#include <cmath>

#include "geochem/pitzer.hpp"

namespace kx::geochem {

namespace {
constexpr double LN10 = 2.302585092994046;
constexpr double WATER_MOL = 55.50929781;   // mol of water per kg
constexpr double MW_WATER = 0.018015;       // kg/mol
}  // namespace

void hkfpar(Run& r, double tc, double tk, double& A, double& B, double& bnacl, double& bnacl_ion) {
    r.vers.call("hkfpar", "hkfpar     2.1    12 September  2013",
                "Assigns data for calculation of Debye-Huckel parameters");
    const double t = tc, t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    A = 0.49276542 + 0.00031857945 * t + 1.1628933e-5 * t2 - 5.2038832e-8 * t3 + 1.2633045e-10 * t4;
    B = 0.32476341 + 0.00012018502 * t + 7.9530646e-7 * t2 - 3.0410531e-9 * t3 + 5.6931304e-12 * t4;
    bnacl = (2.6538636 - 0.0052889569 * t - 0.00011009615 * t2 + 4.6820513e-7 * t3 - 1.1104895e-9 * t4) * 0.001 /
            (4.57061 * tk);
    bnacl_ion = (-14.769091 + 0.22563951 * t - 0.0010225385 * t2 + 3.034965e-6 * t3 - 3.5468531e-9 * t4) * 0.01;
}

double dh_water_term(double eps) {
    if (eps < 0.1) {
        // sum over n >= 3 of (-1)^(n+1) (n - 2)/n eps^(n-3); 20 terms reach 1e-20 at eps = 0.1
        double s = 0.0, pw = 1.0;
        // Odd n adds and even n subtracts: at eps = 0.1 the sum runs 0.3333 - 0.05 + 0.006 - ...,
        // about 0.2887. The direct form would get this from a difference of only about 0.00029
        // between terms near 1.
        for (int n = 3; n < 23; ++n) {
            const double term = static_cast<double>(n - 2) / n * pw;
            s += (n % 2 == 1) ? term : -term;
            pw *= eps;
        }
        return s;
    }
    const double lam = 1.0 + eps;
    return (lam - 2.0 * std::log(lam) - 1.0 / lam) / (eps * eps * eps);
}

void dh_hkf81(Run& r, Workspace& w) {
    r.vers.call("dh_hkf81", "dh_hkf81 2.3     5 Apr 2016", "Calculate activity coefficient of aqueous species");
    const auto& ci = r.chin;
    const auto& cc = ci.chemcons;
    const auto& c2 = ci.chemcons2;
    const auto& aqkin16 = r.chs.aqkin16;
    const i64 npri = w.n.npri, npaq = w.n.npaq, naqx = w.n.naqx;
    const i64 nh2o = ci.ichemcons.nh2o(), ne = ci.ichemcons.ne();
    const double imax = ci.constraints(2);

    for (i64 i = 1; i <= npri + 1; ++i) {
        w.gamp(i) = 1.0;
        w.glogp(i) = 0.0;
    }
    for (i64 k = 1; k <= naqx; ++k) {
        w.gamc(k) = 1.0;
        w.glogc(k) = 0.0;
    }

    // Sums over the aqueous primaries (not water, the electron or sites) and all complexes.
    auto counted = [&](i64 i) { return i != nh2o && i != ne && aqkin16(i) < 2; };
    double summ = 0.0, s2 = 0.0, st = 0.0;
    for (i64 i = 1; i <= npri; ++i) {
        w.call(i) = i <= npaq ? w.cp(i) : 0.0;
        w.mstar(i) = 0.0;
        if (i > npaq || !counted(i)) continue;
        const double c = w.cp(i), z2 = c2(i, 1);
        summ += c;
        s2 += z2 * c;
        // st uses the total U2 per kg of water, so it counts ions bound in complexes as if they
        // were free; s2 uses the free concentrations.
        st += z2 * w.U2(i) / w.Xh2o;
        w.mstar(i) = c;
    }
    const auto& slots = ci.ichemnode.aq;
    const auto& nu = ci.chemnode.aq_stq;
    for (i64 k = 1; k <= naqx; ++k) {
        const i64 j = npri + k;
        const double c = w.cs(k);
        w.call(j) = c;
        summ += c;
        s2 += c2(j, 1) * c;
        if (cc.z(j) != 0.0) {
            // Charged complexes are credited back to their primaries, because the water activity
            // below sums over primaries alone. Neutral complexes are left out.
            for (i64 l = 1; l <= slots(k, 1); ++l) w.mstar(slots(k, 1 + l)) += nu(k, l) * c;
        }
    }
    double ionic = std::min(0.5 * std::max(0.0, s2), imax);
    // A tiny positive value keeps the square root and later quotients defined for a solution
    // without ions.
    if (ionic <= 0.0) ionic = 1e-20;
    const double sqrti = std::sqrt(ionic);
    const double is = st > 0.0 ? std::min(0.5 * st, imax) : ionic;
    const double x = MW_WATER * summ;
    // Converts from the mole-fraction to the molal scale: summ = 1 gives -log10(1.018015), about
    // -0.0078.
    const double gam = -std::log1p(x) / LN10;
    w.ionstr = ionic;
    w.sqrti = sqrti;
    w.summ = summ;

    // The electron and the surface site XOH are ideal in either model.
    auto ideal_species = [&] {
        for (const i64 j : {ne, ci.ichemcons.nxoh()}) {
            if (j < 1 || j > npri + naqx) continue;
            if (j <= npri) {
                w.gamp(j) = 1.0;
                w.glogp(j) = 0.0;
            } else {
                w.gamc(j - npri) = 1.0;
                w.glogc(j - npri) = 0.0;
            }
        }
    };
    // ionstr, sqrti and summ are stored before this branch, so they are set under both models.
    if (r.drv.mop_react.mopr[21] >= 1) {
        pitz(r, w);
        ideal_species();
        return;
    }

    const double A = w.A, B = w.B, bn = w.bnacl, bi = w.bnacl_ion;
    auto log_gamma = [&](i64 j) {
        if (cc.z(j) != 0.0)
            return gam + c2(j, 4) * bn * ionic + (bi - c2(j, 5)) * ionic -
                   A * c2(j, 1) * sqrti / (1.0 + cc.re(j) * B * sqrti);
        // For a neutral species, a0 above 100 carries a linear coefficient offset by 100: a0 =
        // 100.1 at ionic strength 2 gives log gamma 0.2.
        if (cc.a0(j) > 100.0 && j != nh2o) return (cc.a0(j) - 100.0) * ionic;
        return 0.0;
    };
    for (i64 i = 1; i <= npaq; ++i) {
        w.glogp(i) = log_gamma(i);
        w.gamp(i) = std::pow(10.0, w.glogp(i));
    }
    for (i64 k = 1; k <= naqx; ++k) {
        w.glogc(k) = log_gamma(npri + k);
        w.gamc(k) = std::pow(10.0, w.glogc(k));
    }

    // Water activity from the osmotic coefficient of the charged primaries,
    // the Gibbs-Duhem partner of the activity coefficients above: both b terms
    // are taken at the stoichiometric ionic strength, as in log gamma.
    // Gamma/(0.018015 summ) tends to -1/ln10 as summ -> 0.
    const double gam_per_m = x > 0.0 ? -std::log1p(x) / (x * LN10) : -1.0 / LN10;
    const double sqis = std::sqrt(is);
    double h = 0.0;
    for (i64 i = 1; i <= npaq; ++i) {
        if (!counted(i) || cc.z(i) == 0.0) continue;
        const double eps = cc.re(i) * B * sqis;
        h += w.mstar(i) * (gam_per_m - 0.5 * (c2(i, 4) * bn * is + (bi - c2(i, 5)) * is) +
                           A * c2(i, 1) * sqis * dh_water_term(eps));
    }
    // h is in log10 units, hence the 2.303. With no charged primaries h is 0 and the activity is
    // 1; h = -0.4 gives about 0.9835.
    const double aw = std::exp(2.303 * h / WATER_MOL);
    if (nh2o > 0) {
        w.gamp(nh2o) = aw;
        w.glogp(nh2o) = std::log10(aw);
    }

    // Dissolved CO2-like gases.
    const auto& iso = ci.iso_ind;
    const double T = w.tk;
    const double lng_per_i = -1.0312 + 0.0012806 * T + 255.9 / T;
    const double lng_sat = 0.4445 - 0.001606 * T;
    // Entry 9 of iso holds the count, so at most the 8 entries before it are read as species
    // indices. At 298.15 K and ionic strength 1 the formula gives gamma of about 1.25.
    for (i64 q = 1; q <= std::min<i64>(iso(9), 8); ++q) {
        const i64 j = iso(q);
        if (j < 1 || j > npri + naqx) continue;
        const double lg = (lng_per_i * ionic - lng_sat * ionic / (ionic + 1.0)) / LN10;
        if (j <= npri) {
            w.glogp(j) = lg;
            w.gamp(j) = std::pow(10.0, lg);
        } else {
            w.glogc(j - npri) = lg;
            w.gamc(j - npri) = std::pow(10.0, lg);
        }
    }

    // Must come last, as the loop over primaries may have given a charged electron a Debye-Hueckel
    // value.
    ideal_species();
}

}  // namespace kx::geochem
