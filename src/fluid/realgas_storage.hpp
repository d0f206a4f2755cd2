#pragma once
// Storage blocks of the real-gas mixture facility: a cubic equation of state
// (Peng-Robinson, Redlich-Kwong or Soave-Redlich-Kwong) for a mixture of up
// to three selected gases, with fugacity, departures, viscosity and the
// aqueous solubility of the gases. Positions 1..3 of the working arrays hold
// the selected components; 9x9 tables are indexed by component number.
#include <array>
#include <string>

#include "common/array.hpp"

namespace kx::fluid {

inline constexpr i64 RG_NCOMP = 9;   // components known to the facility
inline constexpr i64 RG_MAXSEL = 3;  // components selected at once

using RgTab9 = std::array<std::array<double, RG_NCOMP + 1>, RG_NCOMP + 1>;   // [i][j], 1-based
using RgTab3 = std::array<std::array<double, RG_MAXSEL + 1>, RG_MAXSEL + 1>; // [i][j], 1-based
using RgVec3 = std::array<double, RG_MAXSEL + 1>;                            // [i], 1-based

// One interaction table per equation of state.
template <class Tab>
struct RgKTables {
    Tab srk{}, pr{}, rk{};
};

struct Gaseos1 {           // input state
    double p = 0.0;        // Pa
    double t = 0.0;        // K
};

struct Gaseos2 {
    RgVec3 y{};            // words 1..3: gas mole fractions (input)
    double z = 0.0;        // word 4: Z of the gas root (1.0 for ideal gases)
    double h_ideal = 0.0;  // word 5: ideal-gas enthalpy change from 273.15 K, J/kmol
    double h_dep = 0.0;    // word 6: enthalpy departure (ideal minus real), J/kmol
    double visc = 0.0;     // word 7: gas viscosity, Pa s
};

struct Ra05 {
    RgVec3 tc{}, pc{}, zc{}, vc{}, omega{};   // K, Pa, -, m3/kmol, -
};

struct Ra07 {
    RgVec3 mw{}, dipole{};   // kg/mol, debye
};

struct Ra09 {
    RgVec3 y{}, theta{}, phi{};
};

struct Ra10 {
    RgVec3 a{}, b{}, alpha{};
};

struct Ra11 {
    RgTab9 a{}, b{}, c{};    // tau = A/T + B, non-randomness C; pairs with water only
};

struct Rp01 {
    double A = 0.0, B = 0.0, a = 0.0, salinity = 0.0;
};

struct RealgasStorage {
    Gaseos1 gaseos1;
    Gaseos2 gaseos2;
    RgVec3 gaseos3{};               // aqueous mole fractions of the selected components
    std::string cp01 = "   ";       // "PR ", "RK " or "SRK"
    bool rg_ideal = false;          // ideal-gas mode: Z = 1, nothing else computed
    bool rg_ready = false;          // set-up done
    std::array<i64, RG_MAXSEL + 1> ia01{};   // component numbers of the selection
    std::array<i64, 6> ip01{};      // 1 count, 2 liquid-phase interaction option,
                                    // 4 gas-phase H2S option, 5 mixing-rule selector
    RgKTables<RgTab9> ra01;         // interaction parameters by component number
    RgKTables<RgTab3> ra02;         // the same for the selection
    Ra05 ra05;                      // critical data, Vc and acentric factor of the selection
    std::array<std::array<double, 5>, RG_MAXSEL + 1> ra06{};  // Cp/R = a0 + a1 T + ... + a4 T^4
    Ra07 ra07;                      // molar masses and dipole moments of the selection
    RgVec3 ra08_m{};                // temperature factor m of the attraction term
    Ra09 ra09;                      // mole fractions, reduced temperatures, fugacity coefficients
    Ra10 ra10;                      // attraction a, co-volume b, temperature function alpha
    Ra11 ra11;                      // excess-energy mixing-rule tables
    RgVec3 ra12{};                  // Henry terms of the solubility
    Rp01 rp01;                      // mixture A, B, a and the salinity
    // rp02: 1 ideal-gas enthalpy change, 2 ideal-gas entropy change,
    //       3 enthalpy departure, 4 entropy departure (ideal minus real)
    std::array<double, 5> rp02{};
};

}  // namespace kx::fluid
