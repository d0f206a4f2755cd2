#pragma once
#include "common/run.hpp"

namespace kx::fluid {
// Thermal conductivity of rock filled with brine and CO2; may replace K1, K2.
void thcond(Run& r, i64 off1, i64 off2, i64 mat1, i64 mat2, i64 nk, i64 nph, double p1, double p2, double& k1,
            double& k2);
}  // namespace kx::fluid

namespace kx::flow {
// Minimum liquid saturation of the chemistry (first word of the constraints record).
double constraints_smin(Run& r);
}  // namespace kx::flow
