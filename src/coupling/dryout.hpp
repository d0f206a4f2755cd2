#pragma once
// Dry-out: residues of blocks that lose their liquid, and the salts
// precipitated from them.
#include <vector>

#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::coupling {

// One component slot of a salt mineral: primary component and coefficient.
struct SaltSlot {
    i64 comp = 0;
    double nu = 0.0;
};
struct Salt {
    i64 mineral = 0;               // mineral number
    std::vector<SaltSlot> slots;   // all slots; the water and H+ slots are ignored
};

// Residue of a block that dries during the step: U_i (S_l,old - S_l) phi.
// Returns 1 (flag) when the block crossed the threshold, else 0.
i64 dry_block_residue(double sl_old, double sl, double threshold, double phi, const double* u, i64 npri,
                      double* residue);

// One block of the salt precipitation: cum = cum_old + residue, then each salt
// in list order takes the most its components allow from the working residue.
// `salts` receives the amount of each mineral (1..size) precipitated; the
// precipitated part is taken out of `cum`, so cum + sum(salts nu) is conserved.
void dry_min_block(bool flagged, const double* residue, const double* cum_old, double* cum, i64 npri,
                   const std::vector<Salt>& order, i64 iw, i64 ih, Arr<double>& salts);

// Marks the blocks that are dry in this step and collects their residues
// into `dryout`: what a block held when it dried, and what liquid from a wet
// neighbour carries into a dry block during the step.
void dry_map(Run& r);

// Adds the step's residues to the cumulative residue (dryout1.cum) and
// precipitates the salts of the dry-salt list, in list order, in the blocks
// marked dry; the precipitated amounts are added to the mineral amounts.
void dry_min(Run& r);

}  // namespace kx::coupling
