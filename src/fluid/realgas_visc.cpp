// Gas-mixture viscosity of the real-gas facility by a corresponding-states
// method for dense polar and associating fluids: a dilute-gas term with a
// collision integral and a polarity/association correction, and a density
// correction from ten functions of the acentric factor, the reduced dipole
// moment and the association factor.
#include <cmath>

#include "fluid/realgas.hpp"

namespace kx::fluid {

namespace {

// Ei = a + b omega + c mur^4 + d kappa.
constexpr double kE[10][4] = {
    {6.324, 50.412, -51.68, 1189.0},     {0.00121, -0.001154, -0.006257, 0.03728},
    {5.283, 254.209, -168.48, 3898.0},   {6.623, 38.096, -8.464, 31.42},
    {19.745, 7.63, -14.354, 31.53},      {-1.9, -12.537, 4.985, -18.15},
    {24.275, 3.45, -11.291, 69.35},      {0.7972, 1.117, 0.01235, -4.117},
    {-0.2382, 0.0677, -0.8163, 4.025},   {0.06863, 0.3479, 0.5926, -0.727},
};

double association(i64 id) {
    if (id == RG_H2O) return 0.076;
    if (id == RG_CH3OH) return 0.215;
    return 0.0;
}

}  // namespace

void ei_com(std::array<double, 11>& E, double omega, double mur4, double kappa) {
    E[0] = 0.0;
    for (std::size_t i = 0; i < 10; ++i)
        E[i + 1] = kE[i][0] + kE[i][1] * omega + kE[i][2] * mur4 + kE[i][3] * kappa;
}

double gasvis(const RealgasStorage& g, double P, double T, double Z) {
    const i64 nc = g.ip01[1];
    const auto& y = g.ra09.y;
    // Pair parameters (lengths in angstrom, Vc in cm3/mol, M in g/mol).
    RgTab3 sig{}, eps{}, om{}, mij{}, kap{};
    for (i64 i = 1; i <= nc; ++i)
        for (i64 j = 1; j <= nc; ++j) {
            const double vi = 1000.0 * g.ra05.vc[i], vj = 1000.0 * g.ra05.vc[j];
            const double mi = 1000.0 * g.ra07.mw[i], mj = 1000.0 * g.ra07.mw[j];
            sig[i][j] = 0.809 * std::sqrt(std::cbrt(vi) * std::cbrt(vj));
            eps[i][j] = std::sqrt(g.ra05.tc[i] * g.ra05.tc[j]) / 1.2593;
            om[i][j] = 0.5 * (g.ra05.omega[i] + g.ra05.omega[j]);
            mij[i][j] = i == j ? mi : 2.0 * mi * mj / (mi + mj);
            const i64 a = g.ia01[i], b = g.ia01[j];
            if (i == j) kap[i][j] = association(a);
            else if ((a == RG_H2O && b == RG_CH3OH) || (a == RG_CH3OH && b == RG_H2O)) kap[i][j] = 0.127828;
            else kap[i][j] = 0.0;
        }

    // Mixture parameters.
    double s3 = 0.0;
    for (i64 i = 1; i <= nc; ++i)
        for (i64 j = 1; j <= nc; ++j) s3 += y[i] * y[j] * std::pow(sig[i][j], 3);
    double em = 0.0, wm = 0.0, km = 0.0, mu4 = 0.0;
    for (i64 i = 1; i <= nc; ++i)
        for (i64 j = 1; j <= nc; ++j) {
            const double w = y[i] * y[j];
            const double sij3 = std::pow(sig[i][j], 3);
            em += w * eps[i][j] * sij3;
            wm += w * om[i][j] * sij3;
            km += w * kap[i][j];
            const double di = g.ra07.dipole[i], dj = g.ra07.dipole[j];
            mu4 += w * di * di * dj * dj / sij3;
        }
    em /= s3;
    wm /= s3;
    mu4 *= s3;
    const double s2 = std::cbrt(s3 * s3);   // sigma_m^2
    double msum = 0.0;
    for (i64 i = 1; i <= nc; ++i)
        for (i64 j = 1; j <= nc; ++j)
            msum += y[i] * y[j] * eps[i][j] * sig[i][j] * sig[i][j] * std::sqrt(mij[i][j]);
    const double mroot = msum / (em * s2);
    const double mm = mroot * mroot;

    // Pseudo-critical values and the reduced dipole moment.
    const double vcm = s3 / 0.529475129;
    const double tcm = 1.2593 * em;
    const double mur4 = 297206911.29610014 * mu4 / ((vcm * tcm) * (vcm * tcm));

    const double fc = 1.0 - 0.2756 * wm + 0.059035 * mur4 + km;
    const double ts = T / em;
    const double omv =
        1.16145 * std::pow(ts, -0.14874) + 0.52487 * std::exp(-0.7732 * ts) + 2.16178 * std::exp(-2.43787 * ts);

    std::array<double, 11> E{};
    ei_com(E, wm, mur4, km);

    // Density correction.
    const double rho = 0.001 * P / (RG_R * Z * T);   // mol/cm3
    const double yy = rho * vcm / 6.0;
    const double g1 = (1.0 - 0.5 * yy) / std::pow(1.0 - yy, 3);
    // (1 - exp(-E4 y))/y tends to E4 as y -> 0.
    const double lead = yy > 0.0 ? E[1] * (-std::expm1(-E[4] * yy)) / yy : E[1] * E[4];
    const double g2 = (lead + E[2] * g1 * std::exp(E[5] * yy) + E[3] * g1) / (E[1] * E[4] + E[2] + E[3]);
    const double eta2 = E[7] * yy * yy * g2 * std::exp(E[8] + E[9] / ts + E[10] / (ts * ts));
    const double eta1 = std::sqrt(ts) * fc * (1.0 / g2 + E[6] * yy) / omv + eta2;
    return 23.7865 * std::sqrt(mm * tcm) * eta1 / s2;
}

}  // namespace kx::fluid
