#pragma once
// Storage of the water-NaCl-CO2 property module: the secondary parameters of
// every element and state, the derivative increments and the fugacity
// coefficients handed to the flow and the chemistry.
#include <array>

#include "common/array.hpp"

namespace kx::fluid {

// Word positions inside one phase block of a state.
enum SecWord : i64 { SW_SAT = 1, SW_KREL = 2, SW_VIS = 3, SW_DEN = 4, SW_ENT = 5, SW_PCAP = 6 };
// Phase numbers.
inline constexpr i64 PH_GAS = 1, PH_AQ = 2, PH_SOLID = 3;

// The bounds of the property correlations that a primary variable can be held at.
enum PropertyLimit : i64 { LIMIT_NONE = 0, LIMIT_P_HIGH = 1, LIMIT_P_LOW = 2, LIMIT_T_HIGH = 3, LIMIT_T_LOW = 4 };
inline constexpr double P_LOWEST = 1000.0, P_HIGHEST = 8.0e7;   // Pa
inline constexpr double T_LOWEST = 3.5;                        // deg C; the highest is maxtvalue

struct EosStorage {
    Arr<double> secpar;        // ((n-1)(NEQ+1) + (m-1)) NSEC + j
    i64 sec_nsec = 0;          // NSEC and NEQ+1 the array was laid out with
    i64 sec_nstates = 0;
    Arr<double> p3;            // derivative increments, layout of p1
    Arr<double> fuga_coe;      // CO2 fugacity coefficient per element
    std::array<i64, 3> parnp{0, 2, 1};  // [1] liquid phase number, [2] gas phase number
    // Elements whose Newton iterate was held at a bound of the property
    // correlations during the current time step (a PropertyLimit), and the
    // value the iteration asked for; written by the element's own evaluation.
    Arr<i64> at_limit;
    Arr<double> limit_asked;

    double& sec(i64 n, i64 m, i64 j) { return secpar(((n - 1) * sec_nstates + (m - 1)) * sec_nsec + j); }
    // Word w of phase p in state m of element n (NB + NK words per phase).
    double& phase(i64 n, i64 m, i64 p, i64 w, i64 phase_words) { return sec(n, m, (p - 1) * phase_words + w); }
};

}  // namespace kx::fluid
