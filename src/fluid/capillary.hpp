#pragma once
// Capillary pressure (liquid minus gas pressure, Pa, zero or negative) as a
// function of the liquid saturation and temperature: one type and seven
// parameters per material, derived constants PD(1..6) computed once per
// material, and the surface tension of water.
#include <array>

#include "common/array.hpp"
#include "fluid/relperm.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

using Derived6 = std::array<double, 7>;  // [1..6]

// Kernels.
double sigma(double T);   // surface tension of water (N/m)
void pcapsec(i64 type, const Params7& c, double rp1, Derived6& pd);
// Junction value and slope of type 10 (magnitude of Pc and its derivative in SL).
void pcap_junction(const Params7& c, double& v, double& g);
// Pc of a material; `used_sigma` is set when the surface tension was evaluated.
double pcap(double sl, double T, i64 type, const Params7& c, const Derived6& pd, double rp1, double junction_pc,
            double junction_slope, bool* used_sigma = nullptr);

// Run forms.
void sigma(Run& r, double T, double& st);
void pcapsec(Run& r, i64 nmat);
void pcap(Run& r, double sl, double T, double& pc, i64 nmat);

}  // namespace kx::fluid
