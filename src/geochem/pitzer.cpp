// Pitzer activity coefficients and water activity of one solution.
#include <cmath>
#include <cstdio>
#include <string>

#include "chem_input/db_common.hpp"
#include "common/parallel.hpp"
#include "fluid/water.hpp"
#include "geochem/pitzer.hpp"

namespace kx::geochem {

namespace {

constexpr double WATER_MOL = 55.50929781;   // mol of water per kg
constexpr double LN10 = 2.302585092994046;
constexpr double B_DH = 1.2;                 // Debye-Hueckel b of the Pitzer model

// Harvie's Chebyshev coefficients of J, a_0 .. a_20, for x <= 1 and x > 1.
constexpr double CHEB_LOW[21] = {
    1.925154014814667,   -0.060076477753119,  -0.029779077456514,  -0.007299499690937,  0.000388260636404,
    0.000636874599598,   0.000036583601823,   -0.000045036975204,  -0.000004537895710,  0.000002937706971,
    0.000000396566462,   -0.000000202099617,  -0.000000025267769,  0.000000013522610,   0.000000001229405,
    -0.000000000821969,  -0.000000000050847,  0.000000000046333,   0.000000000001943,   -0.000000000002563,
    -0.000000000010991};
constexpr double CHEB_HIGH[21] = {
    0.628023320520852,   0.462762985338493,   0.150044637187895,   -0.028796057604906,  -0.036552745910311,
    -0.001668087945272,  0.006519840398744,   0.001130378079086,   -0.000887171310131,  -0.000242107641309,
    0.000087294451594,   0.000034682122751,   -0.000004583768938,  -0.000003548684306,  -0.000000250453880,
    0.000000216991779,   0.000000080779570,   0.000000004558555,   -0.000000006944757,  -0.000000002849257,
    0.000000000237816};

// Below this x the closed forms of g and g' lose digits to cancellation
// (relative error about 1e-16 / x^2); the series is exact to round-off there.
constexpr double G_SERIES_X = 0.1;

// Free-format line of a text and one real, as a list-directed write gives it
// for the small values this guard reports.
std::string list_line(const std::string& text, double v) {
    if (v == 0.0) return " " + text + "   0.0000000000000000     ";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.16E", v);
    // Three exponent digits: d.dddE-21 -> d.dddE-021.
    std::string s(buf);
    const auto p = s.find('E');
    std::string digits = s.substr(p + 2);
    while (digits.size() < 3) digits.insert(0, "0");
    s = s.substr(0, p + 2) + digits;
    return " " + text + std::string(s.size() < 26 ? 26 - s.size() : 0, ' ') + s;
}

// g(x), g'(x) with e = e^-x.
double g_of(double x, double e) {
    if (x < G_SERIES_X) {
        // g(x) = sum_k 2 (k + 1) (-x)^k / (k + 2)!
        double t = 0.5, sum = 1.0;
        for (int k = 1; k <= 14; ++k) {
            t *= -x / (k + 2);
            sum += 2.0 * (k + 1) * t;
        }
        return sum;
    }
    return 2.0 * (1.0 - (1.0 + x) * e) / (x * x);
}

double gp_of(double x, double e) {
    if (x < G_SERIES_X) {
        // g'(x) = sum_{n>=3} (n - 1)(n - 2) (-1)^n x^(n - 2) / n!
        double u = -x / 6.0, sum = 2.0 * u;
        for (int n = 4; n <= 17; ++n) {
            u *= -x / n;
            sum += static_cast<double>((n - 1) * (n - 2)) * u;
        }
        return sum;
    }
    return ((2.0 + 2.0 * x + x * x) * e - 2.0) / (x * x);
}

// A few recent values of a function of one or two keys: most pairs share
// their alpha and most mixing entries their two charges. A hit returns the
// value the function itself gives, so results do not depend on the cache.
template <class V, int N = 8>
struct Recent {
    double k1[N], k2[N];
    V v[N];
    int n = 0, next = 0;
    template <class F>
    const V& get(double a, double b, F&& f) {
        for (int i = 0; i < n; ++i)
            if (k1[i] == a && k2[i] == b) return v[i];
        const int i = n < N ? n++ : (next++ % N);
        k1[i] = a;
        k2[i] = b;
        v[i] = f();
        return v[i];
    }
};

}  // namespace

double pitz_g(double x) { return g_of(x, std::exp(-x)); }

double pitz_gp(double x) { return gp_of(x, std::exp(-x)); }

void pitz_j(double x, double& j, double& jp) {
    if (x <= 0.0) {
        j = 0.0;
        jp = 0.0;
        return;
    }
    const double* a;
    double z, dz;
    if (x <= 1.0) {
        z = 4.0 * std::pow(x, 0.2) - 2.0;
        dz = 0.8 * std::pow(x, -0.8);
        a = CHEB_LOW;
    } else {
        z = 4.444444444444 * std::pow(x, -0.1) - 2.4444444444444446;
        dz = -0.4444444444444 * std::pow(x, -1.1);
        a = CHEB_HIGH;
    }
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, d0 = 0.0, d1 = 0.0, d2 = 0.0;
    for (int k = 20; k >= 0; --k) {
        b2 = b1;
        b1 = b0;
        d2 = d1;
        d1 = d0;
        b0 = z * b1 - b2 + a[k];
        d0 = b1 + z * d1 - d2;
    }
    j = x / 4.0 - 1.0 + 0.5 * (b0 - b2);
    jp = 0.25 + 0.5 * dz * (d0 - d2);
}

void pitz_mix(const PitzerState& s, double zi, double zj, double ionic, double sqrt_i, double& etheta,
              double& ethetap) {
    if (ionic <= 0.0) {
        etheta = 0.0;
        ethetap = 0.0;
        return;
    }
    const double base = 6.0 * s.aphi * sqrt_i;
    const double xij = base * zi * zj, xii = base * zi * zi, xjj = base * zj * zj;
    double jij, jpij, jii, jpii, jjj, jpjj;
    pitz_j(xij, jij, jpij);
    pitz_j(xii, jii, jpii);
    pitz_j(xjj, jjj, jpjj);
    const double zz = zi * zj;
    etheta = zz / (4.0 * ionic) * (jij - 0.5 * jii - 0.5 * jjj);
    ethetap = zz / (8.0 * ionic * ionic) * (xij * jpij - 0.5 * xii * jpii - 0.5 * xjj * jpjj) - etheta / ionic;
}

void pitz(Run& r, PitzerState& s, double summ, double ionic, double sqrt_i, const Arr<double>& conc,
          Arr<double>& gamp, Arr<double>& gamc, Arr<double>& glogp, Arr<double>& glogc) {
    const auto& d = r.chin;
    const auto& x = d.ptzindex1;
    const auto& e = d.ptzidex2;
    const i64 npri = d.solute11(1);
    const i64 naq = npri + d.ichemcons.naqx();
    const i64 nc = x.ncat, na = x.nani, nn = x.nneu;
    const bool mixing = r.drv.mop_react.mopr[23] == 0;

    // A solution without ions (the ionic strength at its floor): the
    // ion-interaction terms vanish with the molalities; B' and the mixing
    // terms are left out where they would divide by a zero ionic strength.
    const bool pure = ionic <= 1e-20;
    if (pure) {
        const std::string line = list_line("Too pure water, ionic strength= ", ionic);
        critical([&] { chem_input::to_log(r, line); });
    }

    // The electron and surface sites carry no molality in the solution: the
    // ionic strength leaves them out, and so do Z and every interaction sum
    // (the electron's entry holds an activity that can be far above 1).
    const i64 ne = d.ichemcons.ne();
    const auto& aqkin16 = r.chs.aqkin16;
    auto molality = [&](i64 j) {
        if (j == ne || (j <= npri && aqkin16(j) >= 2)) return 0.0;
        return conc(j);
    };

    // 1. Z = sum of m |z| over all aqueous species.
    double zsum = 0.0;
    for (i64 j = 1; j <= naq; ++j) zsum += molality(j) * std::fabs(d.chemcons.z(j));
    s.zsum = zsum;
    for (i64 c = 1; c <= nc; ++c) {
        s.mc(c) = molality(x.cat(c));
        s.zc(c) = d.chemcons.z(x.cat(c));
    }
    for (i64 a = 1; a <= na; ++a) {
        s.ma(a) = molality(x.ani(a));
        s.za(a) = d.chemcons.z(x.ani(a));
    }
    for (i64 n = 1; n <= nn; ++n) s.mn(n) = molality(x.neu(n));

    // 2. Second virial terms of every cation-anion pair; a term whose alpha
    // is 0 is no term of the pair and is skipped.
    struct AlphaTerms {
        double e, g, gp;
    };
    Recent<AlphaTerms> by_alpha;
    for (i64 p = 1; p <= x.nca; ++p) {
        double bphi = s.beta0(p), b = s.beta0(p), bp = 0.0;
        const double al[2] = {s.alpha1(p), s.alpha2(p)};
        const double be[2] = {s.beta1(p), s.beta2(p)};
        for (int k = 0; k < 2; ++k) {
            if (al[k] == 0.0 || be[k] == 0.0) continue;
            const AlphaTerms& t = by_alpha.get(al[k], 0.0, [&] {
                const double xk = al[k] * sqrt_i, ex = std::exp(-xk);
                return AlphaTerms{ex, g_of(xk, ex), gp_of(xk, ex)};
            });
            bphi += be[k] * t.e;
            b += be[k] * t.g;
            if (!pure) bp += be[k] * t.gp / ionic;
        }
        s.bphi(p) = bphi;
        s.b(p) = b;
        s.bprime(p) = bp;
    }

    // 3. Mixing terms of like-charged pairs.
    struct Mix {
        double et, etp;
    };
    Recent<Mix> by_charges;
    auto mix = [&](double zi, double zj, double theta, double& phi, double& phip, double& phiphi) {
        double et = 0.0, etp = 0.0;
        if (!pure && mixing && std::fabs(zi - zj) > 0.1) {
            const Mix& m = by_charges.get(zi, zj, [&] {
                Mix v{};
                pitz_mix(s, zi, zj, ionic, sqrt_i, v.et, v.etp);
                return v;
            });
            et = m.et;
            etp = m.etp;
        }
        phi = theta + et;
        phip = etp;
        phiphi = theta + et + ionic * etp;
    };
    for (i64 k = 1; k <= e.ncc; ++k)
        mix(s.zc(e.cc(k, 1)), s.zc(e.cc(k, 2)), s.theta_cc(k), s.phi_cc(k), s.phip_cc(k), s.phiphi_cc(k));
    for (i64 k = 1; k <= e.naa; ++k)
        mix(s.za(e.aa(k, 1)), s.za(e.aa(k, 2)), s.theta_aa(k), s.phi_aa(k), s.phip_aa(k), s.phiphi_aa(k));

    // 4. F, and the sum of m_c m_a C over all pairs.
    const double den = 1.0 + B_DH * sqrt_i;
    double f = -s.aphi * (sqrt_i / den + (2.0 / B_DH) * std::log(den));
    double cc = 0.0;
    for (i64 c = 1; c <= nc; ++c)
        for (i64 a = 1; a <= na; ++a) {
            const i64 p = x.pair_ca(c, a);
            const double mm = s.mc(c) * s.ma(a);
            f += mm * s.bprime(p);
            cc += mm * s.c(p);
        }
    for (i64 k = 1; k <= e.ncc; ++k) f += s.mc(e.cc(k, 1)) * s.mc(e.cc(k, 2)) * s.phip_cc(k);
    for (i64 k = 1; k <= e.naa; ++k) f += s.ma(e.aa(k, 1)) * s.ma(e.aa(k, 2)) * s.phip_aa(k);

    // 5. ln gamma by list position.
    for (i64 c = 1; c <= nc; ++c) {
        double v = s.zc(c) * s.zc(c) * f + std::fabs(s.zc(c)) * cc;
        for (i64 a = 1; a <= na; ++a) {
            const i64 p = x.pair_ca(c, a);
            v += s.ma(a) * (2.0 * s.b(p) + zsum * s.c(p));
        }
        for (i64 n = 1; n <= nn; ++n) v += s.mn(n) * s.lam_nc(x.pair_nc(n, c) - x.nca);
        s.lnc(c) = v;
    }
    for (i64 a = 1; a <= na; ++a) {
        double v = s.za(a) * s.za(a) * f + std::fabs(s.za(a)) * cc;
        for (i64 c = 1; c <= nc; ++c) {
            const i64 p = x.pair_ca(c, a);
            v += s.mc(c) * (2.0 * s.b(p) + zsum * s.c(p));
        }
        for (i64 n = 1; n <= nn; ++n) v += s.mn(n) * s.lam_na(x.pair_na(n, a) - x.nca - x.nnc);
        s.lna(a) = v;
    }
    for (i64 n = 1; n <= nn; ++n) {
        double v = 0.0;
        for (i64 c = 1; c <= nc; ++c) v += s.mc(c) * s.lam_nc(x.pair_nc(n, c) - x.nca);
        for (i64 a = 1; a <= na; ++a) v += s.ma(a) * s.lam_na(x.pair_na(n, a) - x.nca - x.nnc);
        s.lnn(n) = v;
    }
    for (i64 k = 1; k <= e.ncc; ++k) {
        const i64 i = e.cc(k, 1), j = e.cc(k, 2);
        s.lnc(i) += 2.0 * s.mc(j) * s.phi_cc(k);
        s.lnc(j) += 2.0 * s.mc(i) * s.phi_cc(k);
    }
    for (i64 k = 1; k <= e.naa; ++k) {
        const i64 i = e.aa(k, 1), j = e.aa(k, 2);
        s.lna(i) += 2.0 * s.ma(j) * s.phi_aa(k);
        s.lna(j) += 2.0 * s.ma(i) * s.phi_aa(k);
    }
    for (i64 k = 1; k <= e.ncca; ++k) {
        const i64 i = e.cca(k, 1), j = e.cca(k, 2), a = e.cca(k, 3);
        const double psi = s.psi_cca(k);
        s.lnc(i) += s.mc(j) * s.ma(a) * psi;
        s.lnc(j) += s.mc(i) * s.ma(a) * psi;
        s.lna(a) += s.mc(i) * s.mc(j) * psi;
    }
    for (i64 k = 1; k <= e.ncaa; ++k) {
        const i64 c = e.caa(k, 1), i = e.caa(k, 2), j = e.caa(k, 3);
        const double psi = s.psi_caa(k);
        s.lna(i) += s.ma(j) * s.mc(c) * psi;
        s.lna(j) += s.ma(i) * s.mc(c) * psi;
        s.lnc(c) += s.ma(i) * s.ma(j) * psi;
    }
    // The neutral-cation-anion term enters the neutral and both ions, as the
    // derivatives of one excess free-energy term (the water activity has it too).
    for (i64 k = 1; k <= e.nnca; ++k) {
        const i64 n = e.nca(k, 1), c = e.nca(k, 2), a = e.nca(k, 3);
        const double z = s.zeta(k);
        s.lnn(n) += s.mc(c) * s.ma(a) * z;
        s.lnc(c) += s.mn(n) * s.ma(a) * z;
        s.lna(a) += s.mn(n) * s.mc(c) * z;
    }

    // 6. Coefficients by aqueous-species index.
    auto put = [&](i64 j, double ln) {
        if (j <= npri) {
            gamp(j) = std::exp(ln);
            glogp(j) = ln / LN10;
        } else {
            gamc(j - npri) = std::exp(ln);
            glogc(j - npri) = ln / LN10;
        }
    };
    for (i64 c = 1; c <= nc; ++c) put(x.cat(c), s.lnc(c));
    for (i64 a = 1; a <= na; ++a) put(x.ani(a), s.lna(a));
    for (i64 n = 1; n <= nn; ++n) put(x.neu(n), s.lnn(n));

    // 7. Water activity from the osmotic sum.
    double sum = 0.0;
    for (i64 c = 1; c <= nc; ++c)
        for (i64 a = 1; a <= na; ++a) {
            const i64 p = x.pair_ca(c, a);
            sum += s.mc(c) * s.ma(a) * (s.bphi(p) + zsum * s.c(p));
        }
    for (i64 k = 1; k <= e.ncc; ++k) sum += s.mc(e.cc(k, 1)) * s.mc(e.cc(k, 2)) * s.phiphi_cc(k);
    for (i64 k = 1; k <= e.naa; ++k) sum += s.ma(e.aa(k, 1)) * s.ma(e.aa(k, 2)) * s.phiphi_aa(k);
    for (i64 k = 1; k <= e.ncca; ++k)
        sum += s.mc(e.cca(k, 1)) * s.mc(e.cca(k, 2)) * s.ma(e.cca(k, 3)) * s.psi_cca(k);
    for (i64 k = 1; k <= e.ncaa; ++k)
        sum += s.mc(e.caa(k, 1)) * s.ma(e.caa(k, 2)) * s.ma(e.caa(k, 3)) * s.psi_caa(k);
    for (i64 n = 1; n <= nn; ++n) {
        // lam_* hold 2 lambda.
        for (i64 c = 1; c <= nc; ++c) sum += 0.5 * s.mn(n) * s.mc(c) * s.lam_nc(x.pair_nc(n, c) - x.nca);
        for (i64 a = 1; a <= na; ++a) sum += 0.5 * s.mn(n) * s.ma(a) * s.lam_na(x.pair_na(n, a) - x.nca - x.nnc);
    }
    for (i64 k = 1; k <= e.nnca; ++k)
        sum += s.mn(e.nca(k, 1)) * s.mc(e.nca(k, 2)) * s.ma(e.nca(k, 3)) * s.zeta(k);
    const double lnaw = -(summ + 2.0 * (sum - s.aphi * ionic * sqrt_i / den)) / WATER_MOL;
    const double aw = std::exp(lnaw);
    const i64 nh2o = d.ichemcons.nh2o();
    if (nh2o > 0 && nh2o <= npri) {
        gamp(nh2o) = aw;
        glogp(nh2o) = lnaw / LN10;
    }
    gamp(npri + 1) = aw * (WATER_MOL + summ) / WATER_MOL;
    s.ptzh2o[1] = aw;
}

void pitz(Run& r, Workspace& w) {
    pitz(r, w.pitzer, w.summ, w.ionstr, w.sqrti, w.call, w.gamp, w.gamc, w.glogp, w.glogc);
}

double ps_lower(const Run& r, double ps, i64 n) {
    const i64 mopr24 = r.drv.mop_react.mopr[24];
    const auto& wa = r.chs.water_activity;
    // Before the chemical state exists no block has a water activity.
    if (mopr24 == 0 || n < 1 || n > wa.t.blocks()) return ps;
    return fluid::ps_lower(ps, mopr24, wa.aw(n), r.chin.constraints(4));
}

}  // namespace kx::geochem
