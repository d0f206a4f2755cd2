#pragma once
// Storage blocks owned by the solvers subsystem: the work arrays of the
// solvers, the band description, the block maps of the flow Jacobian and the
// values the flow interface keeps from call to call.
#include <array>

#include <vector>

#include "common/array.hpp"
#include "solvers/block_matrix.hpp"

namespace kx::solvers {

// Block structure of a matrix whose unknowns come NEQ per element: for every
// active element the neighbour list and the triplet position of every entry of
// its diagonal block and of its blocks with lower and upper neighbours.
// Positions that no triplet claims hold 0: such an entry reads as zero and
// takes no writes, so a row operation never changes anything outside the matrix.
struct BlockMaps {
    i64 neq = 0, nela = 0, nel = 0;
    Arr<i64> d4com1;    // start of each element's neighbour list (nel+1 words)
    Arr<i64> d4com2;    // the neighbour lists
    Arr<i64> d4aray3;   // (r, i): equation number, at r + neq (i-1)
    Arr<i64> d4aray4;   // (c, r, i): diagonal-block positions, at c + neq (r-1) + neq^2 (i-1)
    Arr<i64> d4com3;    // number of lower neighbours of element i
    Arr<i64> d4com4;    // number of upper neighbours
    Arr<i64> d4com7;    // offset of element i's lower blocks (nela+1 words)
    Arr<i64> d4com5;    // offset of element i's upper blocks
    Arr<i64> d4aray5;   // (blk, c, r): lower-block positions, at c + neq (r-1) + neq^2 (blk-1)
    Arr<i64> d4aray6;   // the same for upper blocks
    bool built = false;

    i64 rhs(i64 r, i64 i) const { return d4aray3(r + neq * (i - 1)); }
    i64 diag(i64 c, i64 r, i64 i) const { return d4aray4(c + neq * (r - 1) + neq * neq * (i - 1)); }
    i64 lower(i64 blk, i64 c, i64 r) const { return d4aray5(c + neq * (r - 1) + neq * neq * (blk - 1)); }
    i64 upper(i64 blk, i64 c, i64 r) const { return d4aray6(c + neq * (r - 1) + neq * neq * (blk - 1)); }
};

struct Storage {
    Arr<double> lub1;            // real work array of the solvers
    Arr<i64> l7;                 // integer work array of the solvers
    std::array<i64, 5> lub4{};   // band description: [1] N, [2] ML, [3] MU, [4] LDA
    BlockMaps maps;              // block maps of the flow Jacobian

    // The flow Jacobian in NEQ x NEQ blocks: pattern and triplet map built once
    // for the mesh, values refilled and refactorised on every solve.
    BlockCsr jac;
    TripletMap jac_map;
    BlockIlu jac_ilu;
    bool jac_ready = false;
    std::vector<double> krylov;  // vectors of the iteration kernels, sized once

    // values the flow interface keeps between calls
    i64 icall = 0;
    i64 n = 0;                   // unknowns NEQ x NELA, fixed on the first call
    i64 iprpro = 0;              // Z-preprocessing level of the current call
    i64 izero0 = 0;              // zero-diagonal count of the previous call
    i64 iteruc = 0;              // running total of solver iterations
    i64 co_spare = 0;            // position of the spare word of l3
    i64 r_spare = 0;             // position of the spare word of p4
};

}  // namespace kx::solvers
