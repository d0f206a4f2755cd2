#pragma once
// Row operations on a block-structured system held as triplets: the block
// maps that address every block entry, the Z-preprocessing (zero diagonals)
// and the O-preprocessing (elimination inside the diagonal blocks).
#include <string>

#include "common/run.hpp"
#include "solvers/storage.hpp"

namespace kx::solvers {

// The system the preprocessing transforms in place.
struct TripletSystem {
    i64 nz = 0;
    const i64* irn = nullptr;   // row indices (1-based values)
    const i64* icn = nullptr;   // column indices
    double* co = nullptr;       // values
    double* rhs = nullptr;      // right-hand side
};

// Shell sort of a[0..n) ascending.
void sort(i64* a, i64 n);

// Neighbour lists from the connections (c1, c2 of ncon connections).
void elindx(BlockMaps& m, i64 nel, i64 nela, i64 ncon, const i64* c1, const i64* c2);
// Neighbour lists from the pattern of the triplets themselves (systems
// without a connection list, such as the transport matrices).
void elindx_from_triplets(BlockMaps& m, i64 neq, i64 nela, i64 nz, const i64* irn, const i64* icn);

// Position maps. Returns an empty string on success, else the name of the
// direction whose block count exceeds the limit ("nconup" or "ncondn"), with
// the count in `total`.
inline constexpr i64 MAP_BLOCK_LIMIT = 1320000;
std::string reassn_maps(BlockMaps& m, i64 neq, i64 nela, i64 nz, const i64* irn, const i64* icn,
                        i64& total);

// Kernels (no version record, no printing).
void mtrxpr_kernel(const BlockMaps& m, i64 option, TripletSystem& s);
// Returns false when level 5 finds a singular diagonal block.
bool mtrxin_kernel(const BlockMaps& m, i64 level, TripletSystem& s);

// Run-level routines for the flow Jacobian (l1, l2, l3, p4, maps in r.sol).
void elindx(Run& r);
void reassn(Run& r);
void mtrxpr(Run& r, i64 option);
void mtrxin(Run& r, i64 level);
// Z-preprocessing of any system of n single-equation blocks (the transport):
// levels 2 and above use maps built from this system's own triplets.
void mtrxin(Run& r, i64 level, i64 n, i64 nz, const i64* irn, const i64* icn, double* co, double* b);

}  // namespace kx::solvers
