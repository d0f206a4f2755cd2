#pragma once
// Block compressed-row storage of a matrix whose unknowns come B per element
// (B x B blocks, row-major inside a block, 32-bit indices), the map from a
// fixed triplet list to its values, the block ILU(0) factorisation with its
// symbolic part kept between refactorisations, and the products and
// preconditioner solves on them. Every operation gives the same bits on any
// number of threads: rows are independent in the product, the triangular
// sweeps run level by level with each row's arithmetic unchanged, and the
// inner products sum fixed chunks in a fixed order.
#include <cstdint>
#include <vector>

#include "common/array.hpp"
#include "solvers/column_storage.hpp"

namespace kx::solvers {

using i32 = std::int32_t;

// Average rows per level and thread below which a triangular sweep (and the
// numeric factorisation) stays serial: a level costs a barrier, and on a
// host with more busy threads than cores a barrier waits for descheduled
// threads, so the level-parallel sweeps pay only on very wide levels.
inline i64 sweep_rows_per_thread = 32;
// Loops over fewer block rows (products, factorisation, sweeps) or vector words
// (vector operations, inner products, refill) stay on the calling thread.
inline i64 fork_rows = 2048;
inline i64 fork_words = 16384;

// How a loop above its threshold chooses between the calling thread and a
// team: `timed` by the time it took each way (below), `always` forks (for
// tests that must cover the parallel paths).
enum class ForkPolicy { timed, always };
inline ForkPolicy fork_policy = ForkPolicy::timed;

// Chooses, call by call, whether one loop site forks. Both ways give the same
// arithmetic, so only the time differs: a site times both ways on its first
// calls, then takes the faster per item and times the other way again after
// a while (the longer, the slower that way was), so that a host whose other
// load makes every barrier wait (more busy threads than cores) keeps the loop
// on one thread, and a quiet one gets the team. One tuner per site and
// calling thread.
class ForkTuner {
public:
    // Whether this call forks; a loop of `count` items below `threshold`, on
    // one thread or inside a parallel region never does and is not timed.
    // `barriers`: the team's barriers in one call of the loop.
    bool start(i64 count, i64 threshold, i64 barriers = 1);
    // Ends the timing of the call that start() began.
    void stop();

private:
    double rate_[2] = {0.0, 0.0};   // seconds per item on one thread and on the team (0: not yet timed)
    double spent_ = 0.0;            // seconds spent since the other way was last timed
    double t0_ = 0.0;
    i64 count_ = 0;
    int mode_ = -1;                 // the way the current call runs, -1 when untimed
};

// Largest block size the block kernels are built for.
inline constexpr int MAX_BLOCK = 5;

struct BlockCsr {
    int b = 0;                   // block size
    i32 nb = 0;                  // block rows (elements)
    std::vector<i32> rowptr;     // nb + 1 block positions
    std::vector<i32> col;        // block column of each block (0-based, ascending per row)
    std::vector<i32> diag;       // position of the diagonal block of each row
    std::vector<double> val;     // blocks, b*b values each
    i64 nnzb() const { return static_cast<i64>(col.size()); }
};

// Pattern of a triplet list (1-based scalar rows and columns) and, for every
// value of the block matrix, the triplets that add into it in triplet order.
struct TripletMap {
    i64 nz = 0;
    i64 nl = 0, nu = 0;          // strictly lower and upper triplets, as the column drivers count them
    std::vector<i32> irn, icn;   // the triplet pattern the map was built for
    std::vector<i32> slot_ptr;   // per value: first entry in `src` (size nvals + 1)
    std::vector<i32> src;        // triplet indices (0-based)
    bool one_to_one = false;     // every value has exactly one triplet: src alone indexes them
};

// Builds the block pattern of an n = b * nb system from its triplets and the
// map that refills its values. Returns false when a triplet lies outside the
// system or the counts do not fit 32-bit indices.
bool build_block_pattern(int b, i64 n, i64 nz, const i64* irn, const i64* icn, BlockCsr& a, TripletMap& map);
// True when the triplets have the pattern the map was built for.
bool same_pattern(const TripletMap& map, i64 nz, const i64* irn, const i64* icn);
// Values of `a` from the triplet values co (summing duplicates in triplet order).
void fill_values(const TripletMap& map, const double* co, BlockCsr& a);

// Block ILU(0) on the pattern of A: L scaled by the pivot-block inverses,
// row by row; the pivot-block inverse and the eliminated upper blocks of each
// row, stored last row first so that the backward sweep reads them forwards;
// and the level sets of both sweeps.
struct BlockIlu {
    int b = 0;
    i32 nb = 0;
    std::vector<i32> lptr, lcol;      // lower blocks of row i at lptr[i] .. lptr[i+1]
    std::vector<double> lval;
    std::vector<i32> uptr, ucol;      // row i at uptr[nb-1-i]: its pivot inverse, then its upper blocks
    std::vector<double> uval;
    std::vector<i32> lo_ptr, lo_rows; // rows of each level of the forward sweep
    std::vector<i32> up_ptr, up_rows; // rows of each level of the backward sweep
    bool symbolic = false;
};

// Levels of both sweeps from A's pattern (once per pattern).
void ilu_symbolic(const BlockCsr& a, BlockIlu& m);
// Numeric factorisation on the kept pattern.
void ilu_numeric(const BlockCsr& a, BlockIlu& m);

// y = A x, y = A^T x; x = M^-1 b, x = M^-T b (b and x distinct).
void block_mv(const BlockCsr& a, const double* x, double* y);
void block_mtv(const BlockCsr& a, const double* x, double* y);
void block_solve(const BlockCsr& a, const BlockIlu& m, const double* b, double* x);
void block_solve_t(const BlockCsr& a, const BlockIlu& m, const double* b, double* x);

// Inner product over fixed chunks summed in chunk order (thread-count independent).
double chunked_dot(i64 n, const double* a, const double* b);

struct BlockOperator final : Operator {
    const BlockCsr* a = nullptr;
    const BlockIlu* m = nullptr;
    void mv(const double* x, double* y) const override { block_mv(*a, x, y); }
    void mtv(const double* x, double* y) const override { block_mtv(*a, x, y); }
    void solve(const double* b, double* x) const override { block_solve(*a, *m, b, x); }
    void solve_t(const double* b, double* x) const override { block_solve_t(*a, *m, b, x); }
};

}  // namespace kx::solvers
