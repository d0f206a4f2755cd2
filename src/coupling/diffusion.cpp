#include "coupling/diffusion.hpp"

#include <cmath>

#include "common/parallel.hpp"

namespace kx::coupling {

void dcfaqtemp(double T, double D0, double Ea, double& D) { D = D0 * std::exp(-Ea / (8.3144 * T)); }

void gasdiffus(Run& r, double T, double P, double M, double sig2, double& D) {
    r.vers.call("gasdiffus", "gasdiffus 2.0     20 December  2011", "Calculate gaseous species diffusion coefficient");
    // k_B / (3 sqrt(2) pi) with k_B = 1.380658e-23 J/K; 8 R / pi with R = 8314.51 J/(kmol K).
    constexpr double c1 = 1.03585728603761e-24, c2 = 21172.7258541919;
    D = c1 * T / (P * sig2) * std::sqrt(c2 * T / M);
}

namespace {

// Molar conductivity of one ion with coefficients k[0..6] at T and sqrt(I) = s.
double ion_term(double T, double s, const double* k) {
    return k[0] * T * T + k[1] * T + k[2] - (k[3] * T * T + k[4] * T + k[5]) * s / (1.0 + k[6] * s);
}

}  // namespace

double electric_cond_value(double T, double I, i64 nion, const double* c, const double* m) {
    const double s = std::sqrt(I);
    double ec = 0.0;
    for (i64 i = 0; i < nion; ++i) ec += ion_term(T, s, c + 7 * i) * m[i];
    return ec;
}

void electric_cond(Run& r, i64 n, double T) {
    const auto& ion = r.chs.ionmolcon;
    const double s = std::sqrt(r.chs.ion_str2(n));
    double ec = 0.0;
    for (i64 i = 1; i <= ion.nion; ++i) {
        const i64 k = ion.species(i);
        if (k <= 0) continue;
        double c[7];
        for (i64 j = 1; j <= 7; ++j) c[j - 1] = ion.coef(i, j);
        ec += ion_term(T, s, c) * r.chs.chemgrid.conc(n, k);
    }
    r.cpl.electcond(n) = ec;
}

double tortuosity(double S, double tau_mat, double phi, double phi_ref, double nt, double phic) {
    if (S <= 0.0 || S > 1.0) return 0.0;
    if (tau_mat > 0.0) return tau_mat;
    const double sfac = S == 1.0 ? 1.0 : std::pow(S, 2.333333);
    if (tau_mat == 0.0) return std::pow(phi, 0.333333) * sfac;
    // Percolation law: below the critical porosity the medium no longer
    // connects, so the tortuosity factor is 0 (the power of a negative base
    // has no real value).
    const double base = (phi - phic) / (phi_ref - phic);
    if (!(base > 0.0)) return 0.0;
    return -tau_mat * sfac * std::pow(base, nt);
}

void tortcalc(Run& r, const Arr<double>& S, i64 col) {
    auto& d = r.drv;
    auto& tau = r.cpl.tortmp;
    const auto& phirct = r.flw.phirct;
    parallel_for(1, d.nn.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        const auto m = static_cast<std::size_t>(d.e2(n));
        const double phi_ref = phirct(n, 2) > 0.0 ? phirct(n, 2) : phirct(n, 1);
        tau(n, col) = tortuosity(S(n), d.soli.tortuosity[m], d.e4(n), phi_ref, d.torpar_exponent[m], d.torpar_phic[m]);
    });
}

}  // namespace kx::coupling
