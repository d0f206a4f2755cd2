#pragma once
// Capillary-pressure variant for a three-phase (gas, aqueous, non-aqueous
// liquid) property module: the standard two-phase family of function types
// 1..8, 10 and 11, a power function as type 9 and a three-phase van Genuchten
// type 12 with a linear extension below an effective saturation of 0.1.
// Capillary pressures are in Pa, liquid pressure minus gas pressure (<= 0).
#include <array>
#include <functional>

#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

// The standard two-phase capillary functions the variant shares.
struct PcapStandardFamily {
    // Capillary pressure of material nmat at liquid saturation sl and
    // temperature t (deg C), by the material's standard function type.
    std::function<double(Run& r, double sl, double t, i64 nmat)> pc;
    // Computes the type-10 junction values of every material.
    std::function<void(Run& r)> junctions;
};

// Type 9: -c1 (1 - sl)^c2.
double pcap_variant_power(double c1, double c2, double sl);

// Van Genuchten head function of type 12 at effective saturation s with its
// linear extension below s = 0.1: f(s) = (s^(-n/(n-1)) - 1)^(1/n).
double pcap_variant_vg_head(double n, double s);

// Type 12, two-phase: c = parameters c(1..4) (c[0] unused), gf the gravitational
// acceleration.
double pcap_variant_type12(const std::array<double, 8>& c, double gf, double sl);

// Type 12, three-phase: s2 aqueous and s3 non-aqueous saturations, rho a liquid
// density (kg/m3); pcs[1], pcs[2] as returned by pcap_flmj.
void pcap_variant_type12_3ph(const std::array<double, 8>& c, double gf, double rho, double s2, double s3,
                             std::array<double, 3>& pcs);

// Two-phase capillary pressure pc of material nmat at liquid saturation sl.
void pcapflmj(Run& r, double sl, double t, double& pc, i64 nmat, const PcapStandardFamily& fam);

// Three-phase entry: s[1..3] phase saturations (gas, aqueous, non-aqueous);
// pcs[1..2] the result.
void pcap_flmj(Run& r, const std::array<double, 4>& s, double t, double rho, std::array<double, 3>& pcs,
               i64 nmat, const PcapStandardFamily& fam);

}  // namespace kx::fluid
