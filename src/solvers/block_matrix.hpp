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
// numeric factorisation) stays serial: each level of a shared sweep costs
// its threads a wait for their neighbours' rows.
inline i64 sweep_rows_per_thread = 8;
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
// arithmetic, so only the time differs: a site times one call on one thread
// and two on the team after a first team call that is not counted (it may
// wake the team's threads), then takes the way whose recent calls were
// faster per item (the median of its last three, so that one call slowed by
// the host never flips the choice; the lower of two while there are two), and
// times the other way again once the chosen one has cost many times what the
// other cost at its best of late (at most a few per cent spent on the slower
// way, less each time the choice stands). A host whose other load makes the team wait for descheduled threads
// keeps the loop on one thread; a quiet one gets the team. One tuner per site
// and calling thread.
class ForkTuner {
public:
    // Whether this call forks; a loop of `count` items below `threshold`, on
    // one thread or inside a parallel region never does and is not timed.
    bool start(i64 count, i64 threshold);
    // Ends the timing of the call that start() began.
    void stop();

    // The decision without the clock: the way (0: one thread, 1: the team) a
    // call of `count` items takes, and the time a call took that way.
    int choose(i64 count);
    void record(int way, i64 count, double seconds);

private:
    double rate(int way) const;
    double best(int way) const;
    double per_item_[2][3] = {};    // seconds per item of the last three calls each way
    i64 calls_[2] = {0, 0};
    bool warm_ = false;             // the team's first call has been made (and not counted)
    double spent_ = 0.0;            // seconds spent since the other way was last timed
    double backoff_ = 1.0;          // factor of the wait before the other way is timed again
    int chosen_ = -1;               // the way the medians chose last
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

// How a team shares a level sweep: thread t takes the t-th of `team` equal
// parts of every level and, before a level, waits only until the threads
// whose rows its part needs have finished the levels holding them (their
// counters), instead of the whole team meeting at a barrier per level.
struct SweepPlan {
    int team = 0;                // 0: no plan (the sweep runs on one thread)
    std::vector<i32> wptr;       // waits of thread t before level l: wptr[t*nlev + l] ..
    std::vector<i32> wthread;    // the thread waited for
    std::vector<i32> wlevels;    // the levels it must have finished
};

// Longest run of consecutive rows a level sweep takes as one unit, so that
// it reads and writes its vectors a run at a time.
inline constexpr int SWEEP_RUN = 8;

// Block ILU(0) on the pattern of A: L scaled by the pivot-block inverses,
// and the pivot-block inverse and the eliminated upper blocks of each row,
// each factor stored in the order one thread sweeps it (L row by row, U
// last row first), so that the sweeps read it forwards. A team sweeps by
// levels of runs of consecutive rows, each run a stretch of the factor.
struct BlockIlu {
    int b = 0;
    i32 nb = 0;
    std::vector<i32> lo_ptr, lo_runs, lo_rows; // forward sweep: first run of each level, first row of each run, the rows
    std::vector<i32> up_ptr, up_runs, up_rows; // the same for the backward sweep
    std::vector<i32> lrow, urow;      // row stored at each position of L and of U
    std::vector<i32> lslot, uslot;    // position of each row in L and in U
    std::vector<i32> lptr, lcol;      // lower blocks of row lrow[q] at lptr[q] .. lptr[q+1]
    std::vector<double> lval;
    std::vector<i32> uptr, ucol;      // row urow[q] at uptr[q]: its pivot inverse, then its upper blocks
    std::vector<double> uval;
    SweepPlan lo_plan, up_plan;       // both sweeps on a team of plan_team threads
    int plan_team = 0;
    bool symbolic = false;
};

// Levels of both sweeps from A's pattern (once per pattern).
void ilu_symbolic(const BlockCsr& a, BlockIlu& m);
// Numeric factorisation on the kept pattern (and the sweep plans again when
// the team size has changed).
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
