#pragma once
// Relative permeability of the liquid and gas phases as functions of the gas
// saturation, one function type IRP and seven parameters RP(1..7) per material,
// with derived constants RD(1..12) computed once per material.
#include <array>

#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

using Params7 = std::array<double, 8>;   // [1..7]
using Derived12 = std::array<double, 13>;  // [1..12]

// Kernels. c are the material's capillary parameters (types 7 and 11 read them).
void relpsec(i64 irp, const Params7& rp, const Params7& c, Derived12& rd);
// The perturbation case of type 1 (K = 3) negates *p3_second (when given) and
// moves sg accordingly. Returns false when type 7 has both RP(4) and RP(5) > 0.
bool relp(double& sg, double& krl, double& krg, i64 irp, const Params7& rp, const Params7& c, const Derived12& rd,
          i64 k, double* p3_second, double sg0);

// Run forms: material nmat of r.drv.rpcap, derived constants in r.fl.rpcap2.
void relpsec(Run& r, i64 nmat);
// p3_second: word NLOC + 2 of the derivative increments, needed only in the
// perturbation case of type 1 (K = 3); the property module passes K = 0.
void relp(Run& r, double& sg, double& krl, double& krg, i64 nmat, i64 k, i64 nloc, double sg0,
          double* p3_second = nullptr);

}  // namespace kx::fluid
