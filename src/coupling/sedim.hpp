#pragma once
// Sedimentation: an explicit burial shift of the chemical content along the
// connections, from the first element of each connection into the second.
#include <vector>

#include "common/array.hpp"
#include "common/block_table.hpp"

namespace kx::coupling {

struct SedimLink {
    i64 a = 0, b = 0;          // first and second element
    double da = 0.0, db = 0.0; // distances from the interface to a and b, m
};

// Fraction of a's content that moves into b in one step: v(a) dt / (da + db),
// clamped to [0, 1]. Throws naming the connection when a moving connection
// has no positive distance sum.
std::vector<double> sedim_fractions(const std::vector<SedimLink>& links, const Arr<double>& velocity, double dt);

// Moves content (per unit block volume) conservatively: the moles f*S_a*V_a
// leave a and arrive in b. All moves use the start-of-step values `start`;
// when a block's outgoing fractions add up to more than 1 they are scaled so
// the block empties and never goes negative. Value j = 1..ncol sits at column
// start_off + j of `start` and cur_off + j of `cur` (the two may be one table
// with disjoint columns); blocks touched by no connection take `start`.
void sedim_shift(const std::vector<SedimLink>& links, const std::vector<double>& f, const Arr<double>& volume,
                 const BlockTable<double>& start, i64 start_off, BlockTable<double>& cur, i64 cur_off, i64 ncol);

}  // namespace kx::coupling
