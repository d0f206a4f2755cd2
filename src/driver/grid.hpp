#pragma once
// Grid storage: elements, connections, primary variables, sinks and sources,
// fixed-state elements. Arrays are one-based and sized to the problem when the
// mesh is loaded, never to the build limits.
#include <array>
#include <string>
#include <vector>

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
    Arr<double> xyz1, xyz2, xyz3;   // node coordinates (not scaled)
    Arr<double> ahtran;             // heat-exchange area with confining beds
    Arr<double> tem_flml;           // fixed temperature (saturated/unsaturated module)
    i64 bc = 0;                     // NELA, number of active elements
    i64 elem_records = 0;           // element records read from the mesh file, dropped ones included
    // The first element whose permeability modifier column was blank, and the
    // first one given as zero (element index, line of the mesh file; 0: none),
    // and the count of zeros: a domain SEED taking the modifiers as given checks them.
    struct ModifierGaps {
        std::string file;
        i64 blank_element = 0, blank_line = 0;
        i64 zero_element = 0, zero_line = 0, zeros = 0;
    } pmx_gaps;

    // primary variables, NK1 words per element
    Arr<double> p1;

    // permeabilities permrct(d, n, part), parts 1 current, 2 reference, 3 initial
    Arr<double> permrct;
    i64 nel_cap = 0;                // element capacity permrct was sized to
    double& perm(i64 d, i64 n, i64 part) { return permrct(d + 3 * (n - 1) + 3 * nel_cap * (part - 1)); }
    double perm(i64 d, i64 n, i64 part) const { return permrct(d + 3 * (n - 1) + 3 * nel_cap * (part - 1)); }
    Arr<double> permwbore7;         // wellbore permeability per element

    // connections
    Arr<std::string> c9, c10;       // element names as read
    Arr<i64> c1, c2;                // element indices
    Arr<double> c3, c4, c5, c6;     // D1, D2, AREAX, BETAX
    Arr<i64> c7;                    // ISOT
    Arr<double> c12;                // SIGX

    // direction vectors dvec(k, i, part): part 1 half the unit vector from the
    // second to the first node, part 2 that divided by the area
    Arr<double> dvector;
    i64 ncon_cap = 0;               // connection capacity dvector was sized to
    double& dvec(i64 k, i64 i, i64 part) { return dvector(k + 3 * (i - 1) + 3 * ncon_cap * (part - 1)); }

    // element-to-connection lists
    static constexpr i64 NVSLOT = 12;       // connections kept in each element's own slots
    static constexpr i64 NXTRAMX = 40000;   // capacity of the shared overflow list
    Arr<i64> conn_list;             // 12 slots per element: conn_list(12(n-1)+k)
    Arr<i64> conn_count;            // connections held in the slots (<= 12)
    Arr<i64> extra_list;            // overflow list shared by all elements
    Arr<i64> extra_count;           // connections beyond the 12th
    Arr<i64> extra_start;           // 0-based start of the element's overflow entries

    // sinks and sources
    Arr<std::string> g4, g5, source_type;
    Arr<i64> g9;                    // element index; 0 = element unknown, source ignored
    std::vector<std::string> ignored_sources;   // their notices, for runlog.out when it opens
    Arr<i64> g12;                   // type index
    Arr<i64> g6;                    // LTAB as read
    Arr<i64> g11;                   // 0-based table start in g1, g2, g3
    Arr<i64> g28;                   // wellbore table number
    Arr<i64> kthtable;              // KT, conductivity-factor table length
    Arr<double> g7, g8, g8save, g15, g13, g14;
    Arr<double> g1, g2, g3;         // rate tables: times, rates, enthalpies
    Arr<double> g3a;                // wellbore tables: rates, enthalpies, pressures
    Arr<i64> g29, g30, g31;         // per wellbore table: ng, nh, 0-based start in g3a
    Arr<std::string> g27;           // wellbore table file names
    std::array<double, 21> efkth{}; // [1..10] times, [11..20] factors

    // fixed-state elements
    i64 fixpelem = 0;
    Arr<std::string> fptcom3;       // element names
    Arr2<i64> fptcom2;              // (item, 1) count as read, (item, 2) 0-based start, (item, 3) element
    Arr2<double> fptcom1;           // (entry, 1) time, (entry, 2) pressure, (entry, 3) second value
    Arr<i64> fpthold;               // 1 while this item holds its element's volume multiplied by 1.0E55

    i64 ste1 = 0;
    i64 ran2 = 0;
};

}  // namespace kx::driver
