#include "geochem/aqkin_rates.hpp"

#include <cmath>

namespace kx::geochem {

double aqkin_affinity(i64 code, double l, double theta) {
    switch (code) {
    case 0:
        return 1.0;
    case 1:
        return 1.0 - std::pow(10.0, theta * l);
    case 2:
        return l > 0.0 ? -std::pow(1.0 - std::pow(10.0, -theta * l), theta) : 1.0 - std::pow(10.0, theta * l);
    case 3:
        // At equilibrium with theta = 0 both forms are 0/0; the factor is 0 there.
        if (l == 0.0) return 0.0;
        return l > 0.0 ? l / (theta + l) : l / (theta - l);
    case 4:
        return l > 0.0 ? 0.0 : 1.0 - std::pow(10.0, theta * l);
    default:
        return 1.0;
    }
}

double cardinal_k(double kopt, double tmax, double tmin, double topt, double t) {
    if (t < tmin || t > tmax) return 0.0;
    const double num = (t - tmax) * (t - tmin) * (t - tmin);
    const double den = (topt - tmin) * ((topt - tmin) * (t - topt) - (topt - tmax) * (topt + tmin - 2.0 * t));
    return den != 0.0 ? kopt * num / den : 0.0;
}

}  // namespace kx::geochem
