/*
 * Checks how the solvers prepare a block matrix before solving: neighbour lists and block maps are
 * built from the element connections, then row operations are applied to the triplets and the
 * right-hand side together. The lists from elindx come first, because the map step counts blocks
 * from them, and the kernels then need the finished maps. Small blocks are compared with values
 * worked by hand. Larger systems are solved densely before and after, since a valid row operation
 * leaves the solution unchanged. Equation and element numbers start at 1, while the vectors
 * holding them start at 0.
 */
#include "solvers/preprocess.hpp"

#include <gtest/gtest.h>

#include "common/messages.hpp"
#include "systems.hpp"

using namespace kx::solvers;
using kx::i64;
using kxtest::BlockSystem;
using kxtest::Triplets;

namespace {

BlockMaps maps_of(const BlockSystem& s) {
    BlockMaps m;
    // Passing nel twice makes every element active, so each one gets its full neighbour list.
    elindx(m, s.nel, s.nel, static_cast<i64>(s.c1.size()), s.c1.data(), s.c2.data());
    i64 total = 0;
    // EXPECT_EQ is used because ASSERT_EQ can only return from a void function, and this one
    // returns the maps.
    EXPECT_EQ(reassn_maps(m, s.neq, s.nel, s.t.nz(), s.t.irn.data(), s.t.icn.data(), total), "");
    return m;
}

struct Transformed {
    Triplets t;
    std::vector<double> b;
};

// Applies Z level (kind 'Z') or O option (kind 'O') to a copy of the system.
Transformed apply(const BlockSystem& s, const BlockMaps& m, char kind, i64 level) {
    // The kernels write through raw pointers, so they get a copy; the caller's system stays intact
    // for comparison and for the next case.
    Transformed out{s.t, s.b};
    TripletSystem ts{out.t.nz(), out.t.irn.data(), out.t.icn.data(), out.t.co.data(), out.b.data()};
    if (kind == 'Z') EXPECT_TRUE(mtrxin_kernel(m, level, ts));
    else mtrxpr_kernel(m, level, ts);
    return out;
}

// Returns the first triplet at (i, j) without summing duplicates. An absent position reads as 0,
// so a test for zero accepts both a stored zero and no triplet at all.
double entry(const Transformed& x, i64 i, i64 j) {
    for (std::size_t k = 0; k < x.t.co.size(); ++k)
        if (x.t.irn[k] == i && x.t.icn[k] == j) return x.t.co[k];
    return 0.0;
}

// A two-equation single element without connections.
BlockSystem one_block(double a11, double a12, double a21, double a22, double r1, double r2) {
    BlockSystem s;
    s.neq = 2;
    s.nel = 1;
    s.t.n = 2;
    s.t.add(1, 1, a11);
    s.t.add(1, 2, a12);
    s.t.add(2, 1, a21);
    s.t.add(2, 2, a22);
    s.b = {r1, r2};
    return s;
}

}  // namespace

TEST(Preprocess, ShellSort) {
    std::vector<i64> a = {5, 1, 4, 2, 3};
    sort(a.data(), 5);
    EXPECT_EQ(a, (std::vector<i64>{1, 2, 3, 4, 5}));
    std::vector<i64> one = {9};
    sort(one.data(), 1);
    // A count of 0 must leave the array untouched, just as a count of 1 does.
    sort(one.data(), 0);
    EXPECT_EQ(one, (std::vector<i64>{9}));
}

TEST(Preprocess, NeighbourListsAndSplits) {
    // chain 1-2-3-4 plus 1-3, and inactive element 5 joined to 4
    const std::vector<i64> c1 = {1, 2, 3, 1, 4}, c2 = {2, 3, 4, 3, 5};
    BlockMaps m;
    elindx(m, 5, 4, 5, c1.data(), c2.data());
    auto list = [&](i64 i) {
        // The starts in d4com1 are 1-based, hence the -1, and a list ends where the next begins:
        // starts 1 and 4 cover offsets 0 to 2. Reading the last list needs a start for element nel
        // + 1.
        return std::vector<i64>(m.d4com2.begin() + (m.d4com1(i) - 1), m.d4com2.begin() + (m.d4com1(i + 1) - 1));
    };
    EXPECT_EQ(list(1), (std::vector<i64>{1, 2, 3}));
    EXPECT_EQ(list(3), (std::vector<i64>{3, 2, 1, 4}));   // own first, lower part, then upper
    EXPECT_EQ(list(4), (std::vector<i64>{4, 3, 5}));
    EXPECT_EQ(list(5), (std::vector<i64>{5}));            // inactive: only itself
    i64 total = 0;
    // With no triplets the null arrays must not be read; the neighbour counts come from the lists
    // alone.
    EXPECT_EQ(reassn_maps(m, 1, 4, 0, nullptr, nullptr, total), "");
    EXPECT_EQ(m.d4com3(1), 0);   // only upper neighbours
    EXPECT_EQ(m.d4com4(1), 2);
    // Element 3 has lower neighbours 2 and 1, counted in d4com3, and upper neighbour 4, counted in
    // d4com4.
    EXPECT_EQ(m.d4com3(3), 2);
    EXPECT_EQ(m.d4com4(3), 1);
    EXPECT_EQ(m.d4com7(4), 3);   // lower blocks of elements 1 to 3: 0 + 1 + 2
}

TEST(Preprocess, SmallBlockExamples) {
    // level 2: row 1 of [[0, 3], [2, 5]] gains 1.75 times row 2
    BlockSystem s = one_block(0.0, 3.0, 2.0, 5.0, 1.0, 2.0);
    Transformed x = apply(s, maps_of(s), 'Z', 2);
    EXPECT_EQ(entry(x, 1, 1), 3.5);
    EXPECT_EQ(entry(x, 1, 2), 11.75);
    EXPECT_EQ(x.b[0], 1.0 + 1.75 * 2.0);
    EXPECT_EQ(entry(x, 2, 1), 2.0);
    // level 3: the row [-4, 2] is divided by its largest entry, sign kept
    s = one_block(-4.0, 2.0, 1.0, 8.0, 2.0, 4.0);
    x = apply(s, maps_of(s), 'Z', 3);
    EXPECT_EQ(entry(x, 1, 1), 1.0);
    EXPECT_EQ(entry(x, 1, 2), -0.5);
    EXPECT_EQ(x.b[0], -0.5);
    // Row 2 is [1, 8], so its divisor is 8 and the diagonal becomes 1.
    EXPECT_EQ(entry(x, 2, 2), 1.0);
    // level 1 only touches zero diagonal triplets
    s = one_block(0.0, 3.0, 2.0, 5.0, 1.0, 2.0);
    x = apply(s, maps_of(s), 'Z', 1);
    EXPECT_EQ(entry(x, 1, 1), 1.0e-25);
    EXPECT_EQ(entry(x, 2, 2), 5.0);
    // a system without zero diagonals is left alone by level 2
    s = one_block(4.0, 3.0, 2.0, 5.0, 1.0, 2.0);
    x = apply(s, maps_of(s), 'Z', 2);
    EXPECT_EQ(x.t.co, s.t.co);
    EXPECT_EQ(x.b, s.b);
}

TEST(Preprocess, EveryOptionKeepsTheSolution) {
    // 18 elements, 4 equations, zero diagonals planted in every third element
    const BlockSystem s = kxtest::block_system(3, 3, 2, 4, 3);
    // A three-equation system is needed as well, because the level 5 check below applies only to
    // NEQ 3.
    const BlockSystem s3 = kxtest::block_system(2, 2, 2, 3, 2);
    std::vector<double> ref, ref3;
    ASSERT_TRUE(kxtest::dgesv_solve(s.t, s.b, ref));
    ASSERT_TRUE(kxtest::dgesv_solve(s3.t, s3.b, ref3));
    const BlockMaps m = maps_of(s), m3 = maps_of(s3);
    struct Case {
        char kind;
        i64 level;
    };
    const Case cases[] = {{'Z', 1}, {'Z', 2}, {'Z', 3}, {'Z', 4}, {'Z', 5}, {'O', 1}, {'O', 2}, {'O', 3}};
    for (const Case c : cases)
        for (int which = 0; which < 2; ++which) {
            const BlockSystem& sys = which == 0 ? s : s3;
            // The maps must belong to the same system as the triplets, so both are picked by the
            // same index.
            const Transformed x = apply(sys, which == 0 ? m : m3, c.kind, c.level);
            std::vector<double> sol;
            ASSERT_TRUE(kxtest::dgesv_solve(x.t, x.b, sol));
            EXPECT_LT(kxtest::rel_diff(sol, which == 0 ? ref : ref3), 1e-12)
                << c.kind << c.level << " NEQ " << sys.neq;
            // what each option promises about the diagonal blocks
            const i64 neq = sys.neq;
            for (i64 e = 1; e <= sys.nel; ++e)
                for (i64 r = 1; r <= neq; ++r)
                    for (i64 col = 1; col <= neq; ++col) {
                        // Block e starts after (e - 1) * neq rows: element 3, equation 4 of the
                        // four-equation system is row 12, one of the planted zeros.
                        const double v = entry(x, (e - 1) * neq + r, (e - 1) * neq + col);
                        if (c.kind == 'Z' && c.level >= 2 && c.level <= 4 && r == col) {
                            EXPECT_NE(v, 0.0);
                        }
                        // Every O option leaves exact zeros below the diagonal, so no tolerance is
                        // given.
                        if (c.kind == 'O' && col < r) {
                            EXPECT_EQ(v, 0.0);
                        }
                        if (c.kind == 'O' && c.level >= 2 && col != r) {
                            EXPECT_EQ(v, 0.0);
                        }
                        if (c.kind == 'O' && c.level == 3 && col == r) {
                            EXPECT_EQ(v, -1.0);
                        }
                        // Level 5 turns a three-equation block into minus the identity, but only
                        // to rounding.
                        if (c.kind == 'Z' && c.level == 5 && neq == 3) {
                            EXPECT_NEAR(v, r == col ? -1.0 : 0.0, 1e-12);
                        }
                    }
        }
}

TEST(Preprocess, MapOverflowStops) {
    // a chain of 1,320,002 elements has 1,320,001 upper blocks
    kx::Run r("/nonexistent-dir");
    const i64 nel = 1320002;
    r.drv.nn.nel = nel;
    r.drv.nn.ncon = nel - 1;
    r.drv.nn.neq = 1;
    r.drv.bc = nel;
    r.drv.c1.resize(nel - 1);
    r.drv.c2.resize(nel - 1);
    for (i64 k = 1; k < nel; ++k) {
        r.drv.c1(k) = k;
        r.drv.c2(k) = k + 1;
    }
    // Without triplets, the number of upper blocks is what stops the run.
    r.drv.ammis.nz = 0;
    elindx(r);
    EXPECT_THROW(reassn(r), kx::RunStop);
    const auto& lines = r.out().lines();
    // Must stop the test on failure, since the lines below are read by index.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[5], std::string(32, ' ') + "       S I M U L A T I O N   A B O R T E D");
    EXPECT_EQ(lines[6], std::string(23, ' ') + "THE FIRST DIMENSION OF THE isumpp ARRAY IS INSUFFICIENT FOR THIS PROBLEM");
    EXPECT_EQ(lines[7], std::string(11, ' ') + "THE PARAMETER nconup MUST BE AT LEAST    1320001");
}

TEST(Preprocess, TransportSystemsUseTheirOwnMaps) {
    // The run holds maps of a two-equation flow Jacobian; a one-equation
    // transport matrix with a zero diagonal must be preprocessed on its own pattern.
    kx::Run r("/nonexistent-dir");
    const BlockSystem flow = kxtest::block_system(2, 2, 1, 2, 0);
    r.sol.maps = maps_of(flow);
    const BlockMaps before = r.sol.maps;
    Triplets t = kxtest::convdiff2d(5, 4, 1.0);
    // Row 7 is grid point (2, 2), as (2 - 1) * 5 + 2 = 7; its diagonal was 4 + 1 = 5.
    for (std::size_t k = 0; k < t.co.size(); ++k)
        if (t.irn[k] == 7 && t.icn[k] == 7) t.co[k] = 0.0;
    std::vector<double> b(20);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 1.0 + 0.1 * static_cast<double>(i);
    std::vector<double> ref;
    ASSERT_TRUE(kxtest::dgesv_solve(t, b, ref));
    for (i64 level : {2, 3, 4}) {
        // Each level starts from fresh copies because mtrxin changes the values and right-hand
        // side in place.
        Triplets x = t;
        std::vector<double> bx = b, sol;
        mtrxin(r, level, 20, x.nz(), x.irn.data(), x.icn.data(), x.co.data(), bx.data());
        // With one equation per element, row 7's diagonal block is just the zero, so dividing by
        // it would give infinities or NaN.
        for (double v : x.co) EXPECT_TRUE(std::isfinite(v)) << "level " << level;
        ASSERT_TRUE(kxtest::dgesv_solve(x, bx, sol));
        EXPECT_LT(kxtest::rel_diff(sol, ref), 1e-12) << "level " << level;
        if (level == 4)   // the row with the zero diagonal is scaled by its largest entry
            for (std::size_t k = 0; k < x.co.size(); ++k)
                if (x.irn[k] == 7 && x.icn[k] == 6) {
                    // Row 7 holds -1 - 1 = -2 in column 6 and -1 for its other neighbours, so
                    // dividing by -2 gives exactly 1 here.
                    EXPECT_EQ(x.co[k], 1.0);
                }
    }
    // The flow maps held by the run must survive the transport calls unchanged.
    EXPECT_EQ(r.sol.maps.d4aray4.vec(), before.d4aray4.vec());
    EXPECT_EQ(r.sol.maps.d4aray6.vec(), before.d4aray6.vec());
}
