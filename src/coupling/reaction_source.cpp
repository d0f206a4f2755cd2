#include "coupling/reaction_source.hpp"

namespace kx::coupling {

namespace {
constexpr double kMwWater = 18.015;

// moles of species `s` gained by the solution per kg of water in the step
double gained(double dt, i64 nmequ, i64 nmkin, const MineralTables& t, i64 s, const Arr<double>& dmin,
              const Arr<double>& rate) {
    double x = 0.0;
    if (s <= 0) return x;
    const auto& sl = *t.slots;
    const auto& nu = *t.nu;
    for (i64 m = 1; m <= nmequ; ++m)
        for (i64 j = 1; j <= sl(m, 1); ++j)
            if (sl(m, 1 + j) == s) x -= nu(m, j) * dmin(m);
    for (i64 m = 1; m <= nmkin; ++m) {
        const i64 g = nmequ + m;
        for (i64 j = 1; j <= sl(g, 1); ++j)
            if (sl(g, 1 + j) == s) x += nu(g, j) * rate(m) * dt;
    }
    return x;
}
}  // namespace

void gash2o_reactionsource(double dt, double q, i64 nmequ, i64 nmkin, const MineralTables& t, i64 igas, i64 iw,
                           const Arr<double>& dmin, const Arr<double>& rate, double mgas, double& g, double& w) {
    g = gained(dt, nmequ, nmkin, t, igas, dmin, rate) * q * mgas;
    w = gained(dt, nmequ, nmkin, t, iw, dmin, rate) * q * kMwWater;
}

void h2o_reactionsource(double dt, double q, i64 nmequ, i64 nmkin, const MineralTables& t, i64 iw,
                        const Arr<double>& dmin, const Arr<double>& rate, double& w) {
    w = gained(dt, nmequ, nmkin, t, iw, dmin, rate) * q * kMwWater;
}

}  // namespace kx::coupling
