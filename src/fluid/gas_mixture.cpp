#include "fluid/gas_mixture.hpp"

#include <cmath>

#include "common/run.hpp"
#include "fluid/report.hpp"

namespace kx::fluid {

namespace {
constexpr const char* kDate = "21 December 2026";
}

double visgas_kernel(double T, double P) {
    static constexpr double pv[6] = {0, 0.0, 100.0, 150.0, 200.0, 300.0};
    static constexpr double a[5][6] = {{0, 1357.8, 3918.9, 9660.7, 13156.6, 14796.8},
                                       {0, 4.9227, -35.984, -135.479, -179.352, -160.731},
                                       {0, -0.0029661, 0.25825, 0.90087, 1.12474, 0.850257},
                                       {0, 2.8529e-6, -7.1178e-4, -2.4727e-3, -2.98864e-3, -1.99076e-3},
                                       {0, -2.1829e-9, 6.9578e-7, 2.4156e-6, 2.85911e-6, 1.73423e-6}};
    const double p = P / 1e5;
    int i = 5;
    for (int k = 2; k <= 5; ++k)
        if (p <= pv[k]) {
            i = k;
            break;
        }
    const double w = (p - pv[i - 1]) / (pv[i] - pv[i - 1]);
    double c[5];
    for (int k = 0; k < 5; ++k) c[k] = a[k][i - 1] + w * (a[k][i] - a[k][i - 1]);
    return 1e-8 * (c[0] + T * (c[1] + T * (c[2] + T * (c[3] + T * c[4]))));
}

void gasmixvisc(double x1, double x2, double m1, double m2, double mu1, double mu2, double& mu) {
    if (mu1 <= 0.0 || mu2 <= 0.0) {
        mu = mu2;
        return;
    }
    const double s1 = x1 * std::sqrt(m1), s2 = x2 * std::sqrt(m2);
    const double z1 = s1 / (s1 + s2), z2 = 1.0 - z1;
    const double e = std::pow(2.0 * std::sqrt(m1 * m2) / (m1 + m2), 0.375);
    mu = 1.0 / (z1 * z1 / mu1 + z2 * z2 / mu2 + 2.0 * z1 * z2 * e / std::sqrt(mu1 * mu2));
}

void visgas(Run& r, double T, double P, double& mu) {
    version(r, "VISGAS", "1.0", kDate, "VISCOSITY OF CO2 AS FUNCTION OF TEMPERATURE AND PRESSURE");
    mu = visgas_kernel(T, P);
}

void gasmixvisc(Run& r, double x1, double x2, double m1, double m2, double mu1, double mu2, double& mu) {
    version(r, "GASMIXVISC", "1.0", kDate, "VISCOSITY OF A TWO-COMPONENT GAS MIXTURE");
    gasmixvisc(x1, x2, m1, m2, mu1, mu2, mu);
}

}  // namespace kx::fluid
