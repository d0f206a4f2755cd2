#pragma once
// Grid storage: elements, connections, primary variables, sinks and sources,
// fixed-state elements. Arrays are one-based and sized to the problem when the
// mesh is loaded, never to the build limits.
#include <string>

#include "common/array.hpp"

namespace kx::driver {

struct Grid {
    // elements
    Arr<std::string> e1;            // names (5 characters)
    Arr<i64> e2;                    // material index
    Arr<double> e3;                 // volume; <= 0 marks an inactive element
    Arr<double> e4;                 // porosity
    Arr<double> e5;                 // last converged pressure
    Arr<double> e6;                 // last converged temperature (second state value)
    Arr<double> e7;                 // permeability modifier
    Arr<double> xyz1, xyz2, xyz3;   // node coordinates
    Arr<double> ahtran;             // heat-exchange area with confining beds
    Arr<double> tem_flml;           // fixed temperature (saturated/unsaturated module)
    i64 bc = 0;                     // NELA, number of active elements

    // primary variables, NK1 words per element
    Arr<double> p1;

    // permeabilities permrct(d, n, part), parts 1 current, 2 reference, 3 initial
    Arr<double> permrct;
    double& perm(i64 d, i64 n, i64 part) { return permrct(d + 3 * (n - 1) + 3 * nel_cap * (part - 1)); }
    Arr<double> permwbore7;         // wellbore permeability per element
    i64 nel_cap = 0;                // element capacity the arrays were sized to

    // connections
    Arr<std::string> c9, c10;       // element names as read
    Arr<i64> c1, c2;                // element indices
    Arr<double> c3, c4, c5, c6;     // D1, D2, AREAX, BETAX
    Arr<i64> c7;                    // ISOT
    Arr<double> c12;                // SIGX

    // sinks and sources
    Arr<std::string> g4, g5, source_type;
    Arr<i64> g9, g12, g6, g11, g28, kthtable;
    Arr<double> g7, g8, g8save, g15, g13, g14;
    Arr<double> g1, g2, g3, g3a;    // tables
    Arr<i64> g29, g30, g31;         // wellbore tables
    Arr<std::string> g27;
    std::array<double, 21> efkth{}; // thermal-conductivity factor tables

    // fixed-state elements
    i64 fixpelem = 0;
    Arr<std::string> fptcom3;
    Arr2<i64> fptcom2;
    Arr2<double> fptcom1;

    i64 ste1 = 0;
    i64 ran2 = 0;
};

}  // namespace kx::driver
