#pragma once
// Storage blocks of the fluid correlations: the CO2 property table and its
// lookup flags, module constants, and the per-material derived constants of
// the relative-permeability, capillary-pressure and conductivity functions.
#include <array>
#include <string>

#include "common/array.hpp"

namespace kx::fluid {

inline constexpr i64 kMaxNPK = 200;   // grid pressures
inline constexpr i64 kMaxNTK = 100;   // grid temperatures
inline constexpr i64 kMaxNSA = 50;    // saturation-line points

// co2t1, co2t, co2sa: the CO2 table (arrays sized to the file's counts).
struct Co2Table {
    std::string title;          // co2t1
    i64 npk = 0, ntk = 0;
    Arr<double> pkv, tkv;       // grid pressures (Pa), temperatures (C)
    Arr2<double> den, vis, ent; // (pressure index, temperature index)
    i64 isa = 0, nsa = 0, third = 0;
    Arr<double> tsa, psa, dsa, vsa, hsa;
};

struct Incre {
    i64 w1 = 0;   // set to 1 by the gas-mixture routine
    i64 w2 = 0;   // 2: last ncg point inside the grid, 1 outside
};

struct Crida {
    double tc = 0.0, pc = 0.0, w3 = 0.0;
};

// Derived constants of the relative-permeability (12 words) and capillary
// (6 words) functions per material, and the type-10 junction values.
struct Rpcap2 {
    std::array<std::array<double, 7>, 102> pcap_derived{};   // [mat][1..6]
    std::array<std::array<double, 13>, 102> relp_derived{};  // [mat][1..12]
};

struct Pcapslop {
    std::array<double, 102> junction_pc{};
    std::array<double, 102> junction_slope{};
};

// Per-material constants of the CO2-brine-rock conductivity.
struct Thcond {
    std::array<i64, 102> im{};
    std::array<double, 102> rm{};
};

struct PropsStorage {
    Co2Table co2;
    Incre incre;
    Crida crida;
    double maxtvalue = 0.0;
    std::array<double, 5> gaslaw{0.0, 8314.56, 18.015268, 44.0098, 0.0};  // words 1..4
    double eosg = 58.448;
    double viswat = 0.0;      // pure-water density of the last cobri call
    double fuga_coe2 = 0.0;   // CO2 fugacity coefficient of the last solubility evaluation
    Rpcap2 rpcap2;
    Pcapslop pcapslop;
    Thcond thc;
};

}  // namespace kx::fluid
