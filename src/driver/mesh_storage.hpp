#pragma once
// Storage of the mesh generator: the control words the loader reads (`mmc`),
// the radial and rectilinear working data, the name table of the structured
// printouts and the MINC geometry, which persist between sub-blocks of a run.
#include <array>
#include <string>

#include "common/array.hpp"

namespace kx::driver {

// Mesh-generation control.
struct Mmc {
    i64 matrix_flow = 0;   // 0 none, 1 vertical only ("MMVER"), 2 all directions ("MMALL")
    i64 minc_count = 0;    // MINC sub-blocks processed; non-zero: the loader reads MINC
};

// R-Z geometry per metre of height; ring i lies between radius(i) and radius(i+1).
struct W1 {
    Arr<double> ring_volume;
    Arr<double> ring_area;
    Arr<double> half_width;
    Arr<double> radius;
    Arr<double> layer_thickness;
};

struct W2 {
    i64 nr = 0;
    i64 nlay = 0;
    static constexpr double pi = 3.14159265;
};

// Rectilinear increment counts; they start at 0 for each XYZ sub-block.
struct XyzCounts {
    i64 nx = 0, ny = 0, nz = 0;
};

inline constexpr i64 MINC_MAX_CONTINUA = 200;

struct Mincd {
    i64 continua = 0;          // J
    i64 given_fractions = 0;   // NV
    std::array<double, MINC_MAX_CONTINUA + 1> volume_fraction{};   // VOL(1..200)
    std::array<double, MINC_MAX_CONTINUA + 1> interface_area{};    // AREA(1..200)
    std::array<double, MINC_MAX_CONTINUA + 1> nodal_distance{};    // DIST(1..200)
    std::array<double, MINC_MAX_CONTINUA + 1> interface_x{};       // X(0..200): interface distance from the fractures
};

struct Proxi {
    i64 shape = 0;                       // 1..6
    std::array<double, 8> parameter{};   // PAR(1..7)
};

struct Ch {
    std::string fraction_order = "    ";
};

struct Np {
    i64 primary_elements = 0;
    i64 primary_active = 0;
    i64 primary_connections = 0;
};

struct MeshGen {
    Mmc mmc;
    W1 w1;
    W2 w2;
    XyzCounts xyzc;
    Arr<std::string> secpar2;   // generated element names in file order (printouts only)
    Mincd mincd;
    Proxi proxi;
    Ch ch;
    Np np;
};

}  // namespace kx::driver
