#include "solvers/block_matrix.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <random>

#include "systems.hpp"

using namespace kx::solvers;
using kx::i64;
using kxtest::BlockSystem;
using kxtest::Triplets;

namespace {

struct Built {
    BlockCsr a;
    TripletMap map;
    BlockIlu m;
};

void build(const BlockSystem& s, Built& b) {
    ASSERT_TRUE(build_block_pattern(static_cast<int>(s.neq), s.t.n, s.t.nz(), s.t.irn.data(), s.t.icn.data(), b.a, b.map));
    fill_values(b.map, s.t.co.data(), b.a);
    ilu_symbolic(b.a, b.m);
    ilu_numeric(b.a, b.m);
}

// Transpose of a triplet list.
Triplets transposed(const Triplets& t) {
    Triplets u;
    u.n = t.n;
    for (std::size_t k = 0; k < t.co.size(); ++k) u.add(t.icn[k], t.irn[k], t.co[k]);
    return u;
}

}  // namespace

TEST(BlockMatrix, ProductsMatchTheTriplets) {
    for (i64 neq : {1, 2, 3, 4, 5}) {
        const BlockSystem s = kxtest::block_system(3, 2, 2, neq, 4);
        Built b;
        build(s, b);
        const std::vector<double> want = kxtest::matvec(s.t, s.b);
        const std::vector<double> want_t = kxtest::matvec(transposed(s.t), s.b);
        std::vector<double> y(s.b.size()), yt(s.b.size());
        block_mv(b.a, s.b.data(), y.data());
        block_mtv(b.a, s.b.data(), yt.data());
        EXPECT_LT(kxtest::rel_diff(y, want), 1e-14) << neq;
        EXPECT_LT(kxtest::rel_diff(yt, want_t), 1e-14) << neq;
    }
}

TEST(BlockMatrix, IluOfABlockTridiagonalChainIsTheExactInverse) {
    // a chain of elements: ILU(0) drops no fill, so M = A
    for (i64 neq : {1, 3, 4}) {
        const BlockSystem s = kxtest::block_system(9, 1, 1, neq, 3);
        Built b;
        build(s, b);
        std::vector<double> ref, x(s.b.size());
        ASSERT_TRUE(kxtest::dgesv_solve(s.t, s.b, ref));
        block_solve(b.a, b.m, s.b.data(), x.data());
        EXPECT_LT(kxtest::rel_diff(x, ref), 1e-12) << neq;
        ASSERT_TRUE(kxtest::dgesv_solve(transposed(s.t), s.b, ref));
        block_solve_t(b.a, b.m, s.b.data(), x.data());
        EXPECT_LT(kxtest::rel_diff(x, ref), 1e-12) << neq;
    }
}

TEST(BlockMatrix, BlockIluEqualsScalarIluOnTheSamePattern) {
    // every block dense: the block factorisation is the scalar ILU(0) of the
    // same pattern, up to rounding
    const BlockSystem s = kxtest::block_system(4, 3, 3, 3, 5);
    Built b;
    build(s, b);
    std::vector<i64> irn = s.t.irn, icn = s.t.icn_padded();
    std::vector<double> co = s.t.co;
    const i64 n = s.t.n, nz = s.t.nz();
    std::vector<double> rwork(static_cast<std::size_t>(nz + 8 * n + 1));
    std::vector<i64> iwork(static_cast<std::size_t>(nz + 4 * n + 13));
    FrameResult fr;
    i64 iter = 0, ierr = 0;
    double err = 0.0;
    ASSERT_TRUE(driver_frame(n, nz, irn.data(), icn.data(), co.data(), 11, 7 * n, rwork.data(),
                             static_cast<i64>(rwork.size()), iwork.data(), static_cast<i64>(iwork.size()), iter, err,
                             ierr, nullptr, fr));
    std::vector<double> xs(s.b.size()), xb(s.b.size());
    dslui(n, s.b.data(), xs.data(), rwork.data(), iwork.data());
    block_solve(b.a, b.m, s.b.data(), xb.data());
    EXPECT_LT(kxtest::rel_diff(xb, xs), 1e-12);
    EXPECT_EQ(b.map.nl, fr.nl);
    EXPECT_EQ(b.map.nu, fr.nu);
}

TEST(BlockMatrix, PatternMapSumsDuplicatesAndRejectsStrayTriplets) {
    Triplets t;
    t.n = 4;
    t.add(1, 1, 2.0);
    t.add(3, 4, 1.5);
    t.add(1, 1, 0.25);   // the same entry twice
    t.add(4, 4, 3.0);
    BlockCsr a;
    TripletMap map;
    ASSERT_TRUE(build_block_pattern(2, 4, t.nz(), t.irn.data(), t.icn.data(), a, map));
    EXPECT_FALSE(map.one_to_one);
    fill_values(map, t.co.data(), a);
    // block rows: {0} and {1}; entries never given read as zero
    ASSERT_EQ(a.col, (std::vector<i32>{0, 1}));
    EXPECT_EQ(a.val, (std::vector<double>{2.25, 0.0, 0.0, 0.0, 0.0, 1.5, 0.0, 3.0}));
    EXPECT_TRUE(same_pattern(map, t.nz(), t.irn.data(), t.icn.data()));
    Triplets moved = t;
    moved.icn[1] = 3;
    EXPECT_FALSE(same_pattern(map, moved.nz(), moved.irn.data(), moved.icn.data()));
    EXPECT_FALSE(same_pattern(map, t.nz() - 1, t.irn.data(), t.icn.data()));
    // outside the system, or a size that is no multiple of the block
    Triplets stray = t;
    stray.irn[2] = 5;
    EXPECT_FALSE(build_block_pattern(2, 4, stray.nz(), stray.irn.data(), stray.icn.data(), a, map));
    EXPECT_FALSE(build_block_pattern(3, 4, t.nz(), t.irn.data(), t.icn.data(), a, map));
}

TEST(BlockMatrix, ResultsDoNotDependOnTheThreadCount) {
    // large enough for every loop, the level sweeps included, to fork on 4 threads
    const BlockSystem s = kxtest::block_system(40, 40, 20, 3, 7);
    auto run = [&](int threads, std::vector<double>& mv, std::vector<double>& sol, double& dot) {
        omp_set_num_threads(threads);
        Built b;
        build(s, b);
        mv.assign(s.b.size(), 0.0);
        sol.assign(s.b.size(), 0.0);
        block_mv(b.a, s.b.data(), mv.data());
        block_solve(b.a, b.m, mv.data(), sol.data());
        dot = chunked_dot(static_cast<i64>(sol.size()), sol.data(), mv.data());
    };
    const int saved = omp_get_max_threads();
    const i64 saved_rows = sweep_rows_per_thread;
    sweep_rows_per_thread = 48;   // this mesh's levels are narrower than the default
    std::vector<double> mv1, s1;
    double d1 = 0;
    run(1, mv1, s1, d1);
    for (int threads : {3, 4, 8}) {
        std::vector<double> mvt, st;
        double dt = 0;
        run(threads, mvt, st, dt);
        EXPECT_EQ(mv1, mvt) << threads;
        EXPECT_EQ(s1, st) << threads;
        EXPECT_EQ(d1, dt) << threads;
    }
    omp_set_num_threads(saved);
    sweep_rows_per_thread = saved_rows;
}

TEST(BlockMatrix, EveryLoopForkedGivesTheSerialResults) {
    // Forced forks with low thresholds: the refill, the factorisation, both
    // products, both sweeps and the inner product on a team must reproduce
    // the one-thread values bit for bit.
    const BlockSystem s = kxtest::block_system(16, 12, 10, 3, 7);
    struct Out {
        std::vector<double> lval, uval, mv, mtv, sol, solt;
        double dot = 0;
    };
    auto run = [&](int threads) {
        omp_set_num_threads(threads);
        Built b;
        build(s, b);
        Out o;
        o.lval = b.m.lval;
        o.uval = b.m.uval;
        const std::size_t n = s.b.size();
        o.mv.assign(n, 0.0);
        o.mtv.assign(n, 0.0);
        o.sol.assign(n, 0.0);
        o.solt.assign(n, 0.0);
        block_mv(b.a, s.b.data(), o.mv.data());
        block_mtv(b.a, s.b.data(), o.mtv.data());
        block_solve(b.a, b.m, o.mv.data(), o.sol.data());
        block_solve_t(b.a, b.m, o.mtv.data(), o.solt.data());
        o.dot = chunked_dot(static_cast<i64>(n), o.sol.data(), o.mv.data());
        return o;
    };
    const int saved = omp_get_max_threads();
    const i64 saved_rows = sweep_rows_per_thread, saved_fr = fork_rows, saved_fw = fork_words;
    const ForkPolicy saved_policy = fork_policy;
    sweep_rows_per_thread = 1;
    fork_rows = 1;
    fork_words = 1;
    fork_policy = ForkPolicy::always;
    const Out one = run(1);
    for (int threads : {2, 3, 8}) {
        const Out t = run(threads);
        EXPECT_EQ(one.lval, t.lval) << threads;
        EXPECT_EQ(one.uval, t.uval) << threads;
        EXPECT_EQ(one.mv, t.mv) << threads;
        EXPECT_EQ(one.mtv, t.mtv) << threads;
        EXPECT_EQ(one.sol, t.sol) << threads;
        EXPECT_EQ(one.solt, t.solt) << threads;
        EXPECT_EQ(one.dot, t.dot) << threads;
    }
    omp_set_num_threads(saved);
    sweep_rows_per_thread = saved_rows;
    fork_rows = saved_fr;
    fork_words = saved_fw;
    fork_policy = saved_policy;
}

TEST(BlockMatrix, SharedSweepsOfAShuffledMeshGiveTheSerialResults) {
    // Elements numbered at random: a row's neighbours fall in any thread's
    // part of earlier levels, so every wait of the shared sweeps is needed.
    const BlockSystem g = kxtest::block_system(14, 11, 9, 3, 5);
    std::vector<i64> perm(static_cast<std::size_t>(g.nel));
    for (i64 e = 0; e < g.nel; ++e) perm[static_cast<std::size_t>(e)] = e;
    std::mt19937 gen(11);
    std::shuffle(perm.begin(), perm.end(), gen);
    BlockSystem s = g;
    auto relabel = [&](i64 k) {
        const i64 e = (k - 1) / g.neq, r = (k - 1) % g.neq;
        return perm[static_cast<std::size_t>(e)] * g.neq + r + 1;
    };
    for (std::size_t k = 0; k < s.t.co.size(); ++k) {
        s.t.irn[k] = relabel(g.t.irn[k]);
        s.t.icn[k] = relabel(g.t.icn[k]);
    }
    struct Out {
        std::vector<double> lval, uval, sol;
    };
    auto run = [&](int threads) {
        omp_set_num_threads(threads);
        Built b;
        build(s, b);
        Out o{b.m.lval, b.m.uval, std::vector<double>(s.b.size())};
        block_solve(b.a, b.m, s.b.data(), o.sol.data());
        return o;
    };
    const int saved = omp_get_max_threads();
    const i64 saved_rows = sweep_rows_per_thread, saved_fr = fork_rows;
    const ForkPolicy saved_policy = fork_policy;
    sweep_rows_per_thread = 1;
    fork_rows = 1;
    fork_policy = ForkPolicy::always;
    const Out one = run(1);
    for (int threads : {2, 5, 8})
        for (int rep = 0; rep < 5; ++rep) {
            const Out t = run(threads);
            EXPECT_EQ(one.lval, t.lval) << threads;
            EXPECT_EQ(one.uval, t.uval) << threads;
            EXPECT_EQ(one.sol, t.sol) << threads;
        }
    omp_set_num_threads(saved);
    sweep_rows_per_thread = saved_rows;
    fork_rows = saved_fr;
    fork_policy = saved_policy;
}

TEST(ForkTuner, TakesTheFasterWayAndIsNotMisledByOneSlowCall) {
    // Calls of a loop whose true cost per call is given for each way; the
    // tuner sees those times. Returns the time spent each way.
    struct Spent {
        double way[2] = {0.0, 0.0};
        int last = -1;
    };
    auto run = [](ForkTuner& t, int calls, double serial, double team, Spent& s) {
        for (int c = 0; c < calls; ++c) {
            const int w = t.choose(1000);
            const double dt = w == 1 ? team : serial;
            t.record(w, 1000, dt);
            s.way[w] += dt;
            s.last = w;
        }
    };
    struct Case {
        double serial, team;
        int faster;
    };
    for (const Case c : {Case{10.0, 3.0, 1}, Case{10.0, 30.0, 0}}) {
        ForkTuner t;
        Spent s;
        run(t, 5000, c.serial, c.team, s);
        EXPECT_EQ(s.last, c.faster) << c.serial << " " << c.team;
        // the slower way is timed again now and then, at a few per cent
        EXPECT_LT(s.way[1 - c.faster], 0.03 * (s.way[0] + s.way[1])) << c.serial << " " << c.team;
        EXPECT_GT(s.way[1 - c.faster], 0.0);
    }
    // the first team call waking its threads, then one team call slowed by
    // the host: the team stays chosen
    ForkTuner t;
    t.record(t.choose(1000), 1000, 10.0);
    for (const double team : {50.0, 3.0, 3.0, 40.0, 3.0}) {
        ASSERT_EQ(t.choose(1000), 1) << team;
        t.record(1, 1000, team);
    }
    EXPECT_EQ(t.choose(1000), 1);
    // the host stays busy: the loop goes back to one thread, and to the team
    // once the host is quiet again
    for (int k = 0; k < 2; ++k) t.record(1, 1000, 40.0);
    EXPECT_EQ(t.choose(1000), 0);
    Spent s;
    run(t, 1000, 10.0, 3.0, s);
    EXPECT_EQ(s.last, 1);
    // two team calls in a row that lost a time slice of the host (a thousand
    // times their cost): back on the team after a few dozen calls
    for (int k = 0; k < 2; ++k) t.record(1, 1000, 3000.0);
    EXPECT_EQ(t.choose(1000), 0);
    Spent after;
    run(t, 100, 10.0, 3.0, after);
    EXPECT_EQ(after.last, 1);
    EXPECT_GT(after.way[1], 3.0 * 10);
}
