#pragma once
// Sedimentation: an explicit burial shift of the chemical content along the
// connections, from the first element of each connection into the second.
#include <vector>

#include "common/array.hpp"
#include "common/block_table.hpp"
#include "coupling/storage.hpp"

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
// leave a and arrive in b. All moves use the start-of-step values start(n, j);
// when a block's outgoing fractions add up to more than 1 they are scaled so
// the block empties and never goes negative. Every block's cur(n, j) starts
// from start(n, j) (blocks touched by no connection keep it); connections
// with a block of no volume move nothing.
template <class Start, class Cur>
void sedim_shift_fn(const std::vector<SedimLink>& links, const std::vector<double>& f, const Arr<double>& volume,
                    i64 nb, i64 ncol, Start&& start, Cur&& cur) {
    for (i64 n = 1; n <= nb; ++n)
        for (i64 j = 1; j <= ncol; ++j) cur(n, j) = start(n, j);
    if (ncol == 0) return;
    Arr<double> out(nb, 0.0);
    for (std::size_t c = 0; c < links.size(); ++c) out(links[c].a) += f[c];
    for (std::size_t c = 0; c < links.size(); ++c) {
        const SedimLink& l = links[c];
        const double va = volume(l.a), vb = volume(l.b);
        if (f[c] <= 0.0 || !(va > 0.0) || !(vb > 0.0)) continue;
        const double frac = out(l.a) > 1.0 ? f[c] / out(l.a) : f[c];
        for (i64 j = 1; j <= ncol; ++j) {
            const double moles = frac * start(l.a, j) * va;
            cur(l.a, j) -= moles / va;
            cur(l.b, j) += moles / vb;
        }
    }
}

// The same on a block table: value j = 1..ncol sits at column start_off + j
// of `start` and cur_off + j of `cur` (the two may be one table with disjoint
// columns).
void sedim_shift(const std::vector<SedimLink>& links, const std::vector<double>& f, const Arr<double>& volume,
                 const BlockTable<double>& start, i64 start_off, BlockTable<double>& cur, i64 cur_off, i64 ncol);

// One sedimentation step of the grid at the start of a new reactive step:
// mineral amounts, component totals, gas partial pressures and gas
// concentrations move from the first element of each connection into the
// second at the first element's sedimentation velocity; the porosity follows
// the mineral change when the porosity coupling is on; the shifted values
// become the start-of-step values.
void sedim_1d(Run& r, CoupleArgs& a);

}  // namespace kx::coupling
