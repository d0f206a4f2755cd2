#pragma once
// Mesh generator GRIDSMITH: radial (R-Z), rectilinear (XYZ) and multiple
// interacting continua (MINC) meshes, written to MESH and MINC in the layout
// the mesh loader reads.
#include <string>

#include "common/run.hpp"

namespace kx::driver {

// Executive: reads the records of the MESHM block from flow.inp (positioned
// after the MESHM keyword record) up to its blank record and writes MESH / MINC.
void meshm(Run& r);

// ---- radial meshes --------------------------------------------------------
void rz2d(Run& r);                       // reads radii and layers, fills w1/w2, starts MESH
void wrz2d(Run& r, i64 ordering);        // 1: radius by radius (RZ2D), 2: layer by layer (RZ2DL)
void prz2d(Run& r, i64 ordering, i64 first, i64 nr, i64 nlay);

// ---- rectilinear meshes ---------------------------------------------------
void gxyz(Run& r);
void pcar(Run& r, i64 nx, i64 ny, i64 nz);
void ncar(Run& r, i64 nx, i64 ny, i64 nz);
// Orientation case (1..6) of the structured printout for the three counts.
int pcar_case(i64 nx, i64 ny, i64 nz);

// ---- MINC partitioning ------------------------------------------------------
void minc(Run& r);     // part, geom, mincme
void part(Run& r);
void geom(Run& r);
void mincme(Run& r);
void mm(Run& r);       // does nothing
double prox(Run& r, double x);
void inver(Run& r, double target, double& x, double& lower, double& upper);

// Proximity function F(x) of shape 1..6 (ONE-D, TWO-D, THRED, STANA, STANB,
// STANT) with the block dimensions a, b, c (used by shapes 1 to 3).
double proximity(i64 shape, double a, double b, double c, double x);
// Inverse of the proximity function by doubling the upper bound of [lower, upper]
// until it brackets `target`, then bisection; x gets F(x) ~ target. Stops the
// run with a message when no bracket or no convergence is reached within a
// bounded number of steps (a target of 1 or more, a zero bracket, NaN).
void invert_proximity(i64 shape, double a, double b, double c, double target, double& x,
                      double& lower, double& upper);

// ---- names -----------------------------------------------------------------
// k-th character (1..35) of the identifier alphabet; stops the run outside it.
char ident(i64 k);
std::string rz_element_name(i64 ring, i64 layer);
std::string xyz_element_name(i64 i, i64 j, i64 k, i64 ny, i64 nz);

}  // namespace kx::driver
