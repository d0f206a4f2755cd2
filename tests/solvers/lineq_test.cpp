/*
 * Tests the linear-solve stage of a flow run: sinsub settles the solver options, lineq solves one
 * Newton step and updates the unknowns, and the band routines cover the direct LU path. A flow
 * test puts a BlockSystem into a kx::Run with load_mesh, writes options with solvr, lets sinsub
 * settle them, then calls assemble and lineq once per Newton iteration. The Run carries all shared
 * state: drv the options and mesh, flw the matrix, right-hand side, unknowns and failure flag, and
 * out() and files the text that is compared. Values that override what sinsub settles are written
 * after it. Reference solutions mostly come from a dense LU solve.
 */
#include "solvers/sinsub.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "solvers/band.hpp"
#include "solvers/iterative.hpp"
#include "systems.hpp"

using namespace kx::solvers;
using kx::i64;
using kxtest::BlockSystem;
using kxtest::Triplets;

namespace {

// The warning banner as one output line: a leading blank and fifteen repeats. Tests look for the
// whole line, so its presence or absence shows whether a warning was printed.
const std::string W15 = " " + [] {
    std::string s;
    for (int k = 0; k < 15; ++k) s += "WARNING-";
    return s;
}();

// A file that can't be opened gives an empty vector, not an error, so a missing fixture shows up
// as a mismatch in the comparison that uses it.
std::vector<std::string> fixture(const std::string& name) {
    std::ifstream in(std::string(KX_TEST_DATA) + "/solvers/" + name);
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

// Mesh, dimensions and work lengths of a flow problem holding system s.
void load_mesh(kx::Run& r, const BlockSystem& s, i64 nk1) {
    auto& d = r.drv;
    d.nn.neq = s.neq;
    d.nn.nk1 = nk1;
    d.nn.nel = s.nel;
    d.bc = s.nel;
    d.nn.ncon = static_cast<i64>(s.c1.size());
    d.c1.resize(d.nn.ncon);
    d.c2.resize(d.nn.ncon);
    // The Run's arrays count from 1 and the test system's vectors from 0, hence the k - 1 here and
    // in assemble. Element numbers stored in c1 and c2 are themselves 1-based and are copied
    // unchanged.
    for (i64 k = 1; k <= d.nn.ncon; ++k) {
        d.c1(k) = s.c1[static_cast<std::size_t>(k - 1)];
        d.c2(k) = s.c2[static_cast<std::size_t>(k - 1)];
    }
    d.e1.resize(s.nel);
    // Element 1 becomes A1001, the name expected in the element solution lines. Four digits are
    // kept, which holds the full number up to element 8999.
    for (i64 i = 1; i <= s.nel; ++i) d.e1(i) = "A" + std::to_string(1000 + i).substr(0, 4);
    // Ample work lengths for the small systems here. Tests of a short work array lower lrwork
    // after this call, since it would overwrite an earlier value.
    d.soll.lrwork = 105601000;
    d.soll.liwork = 52800032;
    d.dg.wnr = 1.0;
    d.cyc.kcyc = 1;
    d.cyc.iter = 1;
    // Each element owns nk1 consecutive words, so unknown k of element e is word (e - 1) * nk1 +
    // k. All start at 0.5, which makes an untouched word easy to recognise and has to be
    // subtracted to get at the solution.
    r.flw.p2.resize(nk1 * s.nel, 0.5);
}

// What the assembly hands over on every Newton iteration.
void assemble(kx::Run& r, const BlockSystem& s) {
    const i64 nz = s.t.nz();
    r.flw.l1.resize(nz + 1);
    r.flw.l2.resize(nz + 1);
    r.flw.l3.resize(nz + 1);
    // The triplets go in as row, column and value, in positions 1 to nz. Refilling them together
    // with the right-hand side before every lineq call means no test depends on what the previous
    // solve left in these arrays.
    for (i64 k = 1; k <= nz; ++k) {
        r.flw.l1(k) = s.t.irn[static_cast<std::size_t>(k - 1)];
        r.flw.l2(k) = s.t.icn[static_cast<std::size_t>(k - 1)];
        r.flw.l3(k) = s.t.co[static_cast<std::size_t>(k - 1)];
    }
    r.flw.p4.resize(s.t.n + 1);
    for (i64 i = 1; i <= s.t.n; ++i) r.flw.p4(i) = s.b[static_cast<std::size_t>(i - 1)];
    r.drv.ammis.nz = nz;
}

void solvr(kx::Run& r, i64 matslv, const std::string& z, const std::string& o, double closur = 1e-12) {
    r.drv.solvr1.have_solvr = 1;
    r.drv.solvr1.matslv = matslv;
    // The option string is positional: two blanks, then the O code at offset 2 and the Z code at
    // offset 4. Both codes must be two characters long, or oprocs and zprocs below would read the
    // wrong part.
    r.drv.solvr3 = "  " + o + z + "     ";
    r.drv.solvr2.ritmax = 1.0;
    r.drv.solvr2.closur = closur;
}

// Treats a plain matrix as a mesh with one equation per element, so nel equals the matrix order.
// No connections are filled in; a caller whose system needs them adds c1 and c2 itself.
BlockSystem as_block(const Triplets& t, std::vector<double> b) {
    BlockSystem s;
    s.t = t;
    s.neq = 1;
    s.nel = t.n;
    s.b = std::move(b);
    return s;
}

// These read the codes back from the Run, so after sinsub or lineq they show the settled option,
// which may differ from the one requested.
std::string oprocs(const kx::Run& r) { return r.drv.solvr3.substr(2, 2); }
std::string zprocs(const kx::Run& r) { return r.drv.solvr3.substr(4, 2); }

}  // namespace

// Compares the complete printed page line by line, so an extra, missing or shifted line fails as
// well as a wrong value. The first case leaves have_solvr unset and covers the page printed from
// the defaults.
TEST(Sinsub, OptionPagesMatchTheLayout) {
    struct Case {
        const char* file;
        bool solvr;
        i64 matslv, nela;
        const char *z, *o;
        double ritmax, closur;
    };
    const Case cases[] = {{"sinsub_default.txt", false, 0, 5, "", "", 0.0, 0.0},
                          {"sinsub_band.txt", true, 6, 5, "Z2", "O3", 0.0, 0.0},
                          {"sinsub_resets.txt", true, 9, 1000, "Z7", "Q1", 0.5, 1e-15}};
    for (const Case& c : cases) {
        kx::Run r("/nonexistent-dir");
        r.drv.nn.neq = 4;
        r.drv.bc = c.nela;
        r.drv.svz.mop[21] = 5;
        if (c.solvr) {
            solvr(r, c.matslv, c.z, c.o);
            // The solvr helper writes its own ritmax and closur, so the values of the case have to
            // be stored after it and before sinsub reads them.
            r.drv.solvr2.ritmax = c.ritmax;
            r.drv.solvr2.closur = c.closur;
        }
        sinsub(r);
        EXPECT_EQ(r.out().lines(), fixture(c.file)) << c.file;
    }
}

// Each row gives the input and the options that must stand after sinsub. The iteration limit
// follows ritmax times the number of equations, 0.5 * 4 * 1000 = 2000, but doesn't fall below 20:
// 0.5 * 4 * 5 = 10 gives 20. A ritmax of 1.5 gives 400, a tenth of 4000. Solver numbers 0 and 7
// both end as 3, a closure of 1e-3 as 1e-6, and -1e-8 as 1e-8.
TEST(Sinsub, SettledOptions) {
    struct Case {
        bool solvr;
        i64 mop21, matslv, neq, nela;
        const char *z, *o;
        double ritmax, closur;
        i64 want_matslv, want_nmaxit;
        const char *want_z, *want_o;
        double want_closur;
    };
    const Case cases[] = {
        {false, 5, 0, 4, 5, "", "", 0, 0, 5, 20, "Z1", "O0", 1e-6},
        {false, 6, 0, 4, 5, "", "", 0, 0, 6, 0, "Z0", "O0", 1e-6},
        {true, 5, 0, 4, 5, "Z1", "O1", 0.5, 1e-8, 3, 20, "Z1", "O1", 1e-8},
        {true, 5, 7, 4, 1000, "Z2", "O0", 0.5, 1e-3, 3, 2000, "Z2", "O0", 1e-6},
        {true, 5, 2, 4, 1000, "Z1", "O0", 1.5, -1e-8, 2, 400, "Z1", "O0", 1e-8},
        {true, 5, 4, 1, 100, "Z3", "O2", 0.3, 1e-7, 4, 30, "Z0", "O0", 1e-7},
    };
    for (const Case& c : cases) {
        kx::Run r("/nonexistent-dir");
        r.drv.nn.neq = c.neq;
        r.drv.bc = c.nela;
        r.drv.svz.mop[21] = c.mop21;
        if (c.solvr) {
            solvr(r, c.matslv, c.z, c.o);
            r.drv.solvr2.ritmax = c.ritmax;
            r.drv.solvr2.closur = c.closur;
        }
        sinsub(r);
        EXPECT_EQ(r.drv.solvr1.matslv, c.want_matslv);
        // Solver 6 is the direct band solver, so the iteration limit is not compared for it.
        if (c.want_matslv != 6) {
            EXPECT_EQ(r.drv.solvr1.nmaxit, c.want_nmaxit);
        }
        EXPECT_EQ(zprocs(r), c.want_z);
        EXPECT_EQ(oprocs(r), c.want_o);
        EXPECT_EQ(r.drv.solvr2.closur, c.want_closur);
        const auto& lines = r.out().lines();
        const bool neq1_line =
            std::find(lines.begin(), lines.end(), " !!!!! NEQ=1; do not perform any matrix preprocessing") != lines.end();
        // With one equation per element both preprocessors are switched off, as the Z3 and O2 row
        // shows, and the notice must appear in that case and in no other.
        EXPECT_EQ(neq1_line, c.neq == 1);
    }
}

TEST(Lineq, EverySolverAndPreprocessingGivesTheDenseSolution) {
    // 4 % of the diagonal entries are planted zeros
    const BlockSystem s = kxtest::block_system(3, 3, 2, 4, 6);
    std::vector<double> ref;
    // The reference is solved once from the unscaled matrix. Every combination of solver and
    // preprocessing must reproduce it, so a preprocessor that changes the equations without
    // keeping their solution fails here.
    ASSERT_TRUE(kxtest::dgesv_solve(s.t, s.b, ref));
    const std::pair<const char*, const char*> options[] = {{"Z0", "O0"}, {"Z1", "O0"}, {"Z2", "O0"}, {"Z3", "O0"},
                                                           {"Z4", "O0"}, {"Z1", "O1"}, {"Z1", "O2"}, {"Z1", "O3"},
                                                           {"Z1", "O4"}, {"Z3", "O3"}};
    for (i64 matslv = 1; matslv <= 6; ++matslv)
        for (const auto& [z, o] : options) {
            // The direct solver is run with the plain Z0, O0 pair only; the other pairs are for
            // the iterative solvers.
            if (matslv == 6 && std::string(z) != "Z0") continue;
            kx::Run r("/nonexistent-dir");
            // Five words per element for four equations: the gap checks that the update strides by
            // nk1 and not by neq.
            load_mesh(r, s, 5);
            r.drv.dg.wnr = 0.75;
            solvr(r, matslv, z, o);
            sinsub(r);
            // two Newton iterations on the same matrix: the maps of the first
            // call serve the second
            for (int it = 0; it < 2; ++it) {
                assemble(r, s);
                lineq(r);
                ASSERT_EQ(r.flw.konit.fail, 0) << matslv << z << o;
            }
            double worst = 0.0;
            for (i64 e = 1; e <= s.nel; ++e) {
                for (i64 k = 1; k <= 4; ++k) {
                    // Matrix and right-hand side are the same in both iterations, so each adds wnr
                    // times the same solution to the start value: 0.5 + 2 * 0.75 * x. A solution
                    // of 1 would end at 2.0.
                    const double want = 0.5 + 2 * 0.75 * ref[static_cast<std::size_t>((e - 1) * 4 + k - 1)];
                    worst = std::max(worst, std::abs(r.flw.p2((e - 1) * 5 + k) - want));
                }
                EXPECT_EQ(r.flw.p2((e - 1) * 5 + 5), 0.5);   // the fifth word is no unknown
            }
            EXPECT_LT(worst, 1e-8) << "MATSLV " << matslv << " " << z << " " << o;
        }
}

TEST(Lineq, ZeroDiagonalRecordsAndOprocsReset) {
    // two elements of two equations, each with a zero on its last diagonal:
    // 50 % zeros, too many for O-preprocessing after Z1
    const BlockSystem s = kxtest::block_system(2, 1, 1, 2, 1);
    kx::Run r("/nonexistent-dir");
    load_mesh(r, s, 3);
    r.drv.svz.mop[6] = 1;
    solvr(r, 5, "Z1", "O2");
    sinsub(r);
    // Remembers where the sinsub page ends, so that the lines written by lineq can be addressed by
    // offset from here.
    const std::size_t page = r.out().lines().size();
    assemble(r, s);
    lineq(r);
    const auto& out = r.out().lines();
    ASSERT_GE(out.size(), page + 8);
    const std::vector<std::string> warn(out.begin() + static_cast<long>(page), out.begin() + static_cast<long>(page) + 7);
    EXPECT_EQ(warn, (std::vector<std::string>{
                        "", "", W15, "",
                        std::string(13, ' ') + "50.00% of the elements on the main diagonal of the Jacobian matrix are zeros",
                        std::string(13, ' ') + "The matrix preprocessor OPROCS = O2 cannot be used",
                        std::string(13, ' ') + "Action taken: reset OPROCS to *O0* (no O-preprocessing); continue execution."}));
    // Two elements of two equations give N = 4. Two diagonal and two coupling blocks of 2 x 2 give
    // NZ = 16, and two zeros among four diagonal entries give 50 %.
    EXPECT_EQ(out[page + 7], " !!!!! L I N E Q !!!!!  at [KCYC, ITER] = [      1,  1]   ICALL =    1   N =     4"
                             "   NZ =      16   IZEROD =      2   or 50.00 % zeros");
    EXPECT_EQ(oprocs(r), "O0");
    ASSERT_GE(out.size(), page + 9);
    EXPECT_EQ(out[page + 8].substr(0, 23), "LINEQ  SOLUTION TIME = ");
    // The time itself varies from run to run, so only the layout is checked: a 23-character label,
    // a 12-character number and the 9-character unit.
    EXPECT_EQ(out[page + 8].size(), 23u + 12 + 9);
    EXPECT_EQ(out[page + 8].substr(35), "  SECONDS");
    const auto& lq = r.files.get("LINEQ").lines();
    ASSERT_EQ(lq.size(), 2u);
    // The record still names O2 although the option now reads O0: it shows the option in force
    // when the zeros were counted, before the reset.
    EXPECT_EQ(lq[0], " At KCYC=      1 and ITER=    1, IZEROD=    2, ZPROCS = Z1 and OPROCS = O2");
    // the solve record: the fixed fields, then ERR (1PE12.6), IT (I5) and ITC (I10)
    const std::string head = "     At [   1,  1] DELT=0.000000E+00 IERR=0& ERR=";
    ASSERT_EQ(lq[1].size(), head.size() + 12 + 4 + 5 + 5 + 10) << lq[1];
    EXPECT_EQ(lq[1].substr(0, head.size()), head);
    const double err = std::stod(lq[1].substr(head.size(), 12));
    EXPECT_LE(err, 1e-12);
    EXPECT_EQ(lq[1].substr(head.size() + 12, 4), " IT=");
    EXPECT_EQ(lq[1].substr(head.size() + 21, 5), " ITC=");
    // After the first solve the iteration count of this solve and the running total must agree.
    // The offsets skip ERR (12), the IT label (4), IT (5) and the ITC label (5), so the total
    // starts at 26.
    EXPECT_EQ(std::stol(lq[1].substr(head.size() + 16, 5)), std::stol(lq[1].substr(head.size() + 26)));
    // the same count again: no zero-diagonal record and no second warning
    const std::size_t before = r.out().lines().size();
    r.drv.cyc.iter = 2;
    assemble(r, s);
    lineq(r);
    // Two records from the first call plus one solve record. A zero-diagonal record would make it
    // four.
    EXPECT_EQ(r.files.get("LINEQ").lines().size(), 3u);
    for (std::size_t k = before; k < r.out().lines().size(); ++k) EXPECT_NE(r.out().lines()[k], W15);
    // the zeros gone: one record with the count 0
    BlockSystem full = s;
    for (std::size_t k = 0; k < full.t.co.size(); ++k)
        if (full.t.irn[k] == full.t.icn[k] && full.t.co[k] == 0.0) full.t.co[k] = 3.0;
    r.drv.cyc.iter = 3;
    assemble(r, full);
    lineq(r);
    // The count changed from 2 to 0, so a record is written again, at index 3 after the three
    // earlier lines. It shows O0: the reset of the first call lasts for later iterations even
    // though the zeros are gone.
    EXPECT_EQ(r.files.get("LINEQ").lines()[3], " At KCYC=      1 and ITER=    3, IZEROD=    0, ZPROCS = Z1 and OPROCS = O0");
}

// A failed iterative solve does not throw. It sets the failure flag, prints the warning banner,
// records the error code and leaves every unknown at its old value, so that the step can be
// repeated.
TEST(Lineq, SolverFailureRejectsTheNewtonStep) {
    struct Case {
        const char* what;
        i64 matslv, lrwork;
        bool zero_rhs;
        i64 ierr;
    };
    const Case cases[] = {{"work array too short", 5, 50, false, 1},
                          {"BiCG breakdown on a zero right-hand side", 2, 105601000, true, 6}};
    const BlockSystem s0 = kxtest::block_system(2, 2, 1, 2, 0);
    for (const Case& c : cases) {
        BlockSystem s = s0;
        if (c.zero_rhs) std::fill(s.b.begin(), s.b.end(), 0.0);
        kx::Run r("/nonexistent-dir");
        load_mesh(r, s, 2);
        r.drv.svz.mop[6] = 1;
        solvr(r, c.matslv, "Z1", "O0");
        sinsub(r);
        r.drv.soll.lrwork = c.lrwork;
        assemble(r, s);
        lineq(r);
        EXPECT_EQ(r.flw.konit.fail, LINEQ_FAILURE) << c.what;
        for (i64 k = 1; k <= r.flw.p2.size(); ++k) EXPECT_EQ(r.flw.p2(k), 0.5) << c.what;
        const auto& out = r.out().lines();
        EXPECT_NE(std::find(out.begin(), out.end(), W15), out.end()) << c.what;
        EXPECT_NE(r.files.get("LINEQ").lines().back().find("IERR=" + std::to_string(c.ierr)), std::string::npos);
        // the next Newton iteration starts with a clear flag
        s = s0;
        r.drv.soll.lrwork = 105601000;
        assemble(r, s);
        lineq(r);
        EXPECT_EQ(r.flw.konit.fail, 0) << c.what;
    }
}

TEST(Lineq, NonFiniteJacobianEndsTheSolveAtOnceAndRejectsTheStep) {
    // a NaN that a property routine left in one Jacobian entry: every
    // iterative solver, in block storage (2 equations per element) and in
    // the column drivers (6, more than a block holds), stops at its first
    // non-finite value with its breakdown code, and the step is cut
    struct Case {
        i64 matslv, neq, ierr;
    };
    for (const Case c : {Case{2, 2, 6}, Case{3, 2, 6}, Case{5, 2, 6}, Case{4, 2, 2}, Case{2, 6, 6}, Case{3, 6, 6},
                         Case{5, 6, 6}, Case{4, 6, 2}}) {
        SCOPED_TRACE("MATSLV " + std::to_string(c.matslv) + ", NEQ " + std::to_string(c.neq));
        BlockSystem s = kxtest::block_system(3, 3, 2, c.neq, 0);
        s.t.co[s.t.co.size() / 2] = std::nan("");
        kx::Run r("/nonexistent-dir");
        // With nk1 equal to neq every word of p2 is an unknown, so the loop at the end proves that
        // no NaN reached any of them.
        load_mesh(r, s, c.neq);
        r.drv.svz.mop[6] = 1;
        solvr(r, c.matslv, "Z0", "O0");
        sinsub(r);
        // Set after sinsub, which settles its own limit. With 500 iterations allowed, a count of
        // at most 1 can only mean that the solver noticed the NaN, not that it ran out of
        // iterations.
        r.drv.solvr1.nmaxit = 500;
        assemble(r, s);
        lineq(r);
        EXPECT_EQ(r.flw.konit.fail, LINEQ_FAILURE);
        EXPECT_LE(r.sol.iteruc, 1) << "iterations spent on the NaN";
        for (i64 k = 1; k <= r.flw.p2.size(); ++k) EXPECT_EQ(r.flw.p2(k), 0.5);
        const auto& out = r.out().lines();
        const std::string msg = std::string(13, ' ') +
                                "The linear equation solver failed at [KCYC, ITER] = [      1,  1]: IERR =" +
                                kx::fmt::I(c.ierr, 2) + " (breakdown of the iteration)";
        EXPECT_NE(std::find(out.begin(), out.end(), msg), out.end()) << out.back();
    }
}

// A closed nx x ny box of one equation per element with almost no storage
// (a nearly incompressible fluid at a long step): a source in the first and a
// sink in the last element, no flow yet.
BlockSystem closed_box_with_corner_sources(i64 nx, i64 ny, double storage) {
    Triplets t;
    t.n = nx * ny;
    auto id = [&](i64 i, i64 j) { return (i - 1) * ny + j; };
    for (i64 i = 1; i <= nx; ++i)
        for (i64 j = 1; j <= ny; ++j) {
            const double links = (i > 1) + (i < nx) + (j > 1) + (j < ny);
            t.add(id(i, j), id(i, j), -(storage + links));
        }
    BlockSystem s = as_block(t, std::vector<double>(static_cast<std::size_t>(t.n), 0.0));
    for (i64 i = 1; i <= nx; ++i)
        for (i64 j = 1; j <= ny; ++j) {
            if (i < nx) s.c1.push_back(id(i, j)), s.c2.push_back(id(i + 1, j));
            if (j < ny) s.c1.push_back(id(i, j)), s.c2.push_back(id(i, j + 1));
        }
    // Each connection couples both of its elements, so it gives two entries. They are added to
    // s.t, the copy made by as_block, which already holds the diagonal.
    for (std::size_t k = 0; k < s.c1.size(); ++k) {
        s.t.add(s.c1[k], s.c2[k], 1.0);
        s.t.add(s.c2[k], s.c1[k], 1.0);
    }
    s.b.front() = -1.0;
    s.b.back() = 1.0;
    return s;
}

TEST(Lineq, LanczosSolversRecoverFromABreakdownOfTheirShadowResidual) {
    // Under ILU(0) the rows of A M^-1 of the first and the last element are
    // identity rows, so a shadow residual that lives only there is orthogonal
    // to every later residual: the kernels break down on their own ...
    const BlockSystem s = closed_box_with_corner_sources(12, 15, 1e-4);
    std::vector<double> ref;
    ASSERT_TRUE(kxtest::dgesv_solve(s.t, s.b, ref));
    {
        const i64 n = s.t.n, nz = s.t.nz();
        // The kernel gets its own copies of the matrix arrays, so s is unchanged for the flow
        // solves below.
        std::vector<i64> irn = s.t.irn, icn = s.t.icn_padded(), iw(static_cast<std::size_t>(nz + 4 * n + 13));
        std::vector<double> co = s.t.co, rw(static_cast<std::size_t>(nz + 8 * n + 1)), x(static_cast<std::size_t>(n));
        double tol = 1e-8, err = 0.0;
        i64 it = 0, ierr = 0;
        dlustb(n, s.b.data(), x.data(), nz, irn.data(), icn.data(), co.data(), tol, n, it, err, ierr, nullptr,
               rw.data(), static_cast<i64>(rw.size()), iw.data(), static_cast<i64>(iw.size()));
        // The bare kernel must fail here. If it converged, the flow solves below would no longer
        // show any recovery.
        EXPECT_TRUE(ierr == 5 || ierr == 6) << ierr;
    }
    // ... and the flow solve goes on from the iterate reached
    for (i64 matslv : {2, 5}) {
        kx::Run r("/nonexistent-dir");
        load_mesh(r, s, 1);
        r.drv.svz.mop[6] = 1;
        solvr(r, matslv, "Z0", "O0", 1e-8);
        sinsub(r);
        assemble(r, s);
        lineq(r);
        EXPECT_EQ(r.flw.konit.fail, 0) << matslv;
        const std::string rec = r.files.get("LINEQ").lines().back();
        EXPECT_NE(rec.find("IERR=0"), std::string::npos) << rec;
        double worst = 0.0, scale = 0.0;
        for (i64 e = 1; e <= s.nel; ++e) {
            const double want = ref[static_cast<std::size_t>(e - 1)];
            // One Newton step with wnr = 1 and one word per element: taking off the start value
            // 0.5 leaves the solution itself. The error is judged relative to the largest
            // reference value.
            worst = std::max(worst, std::abs(r.flw.p2(e) - 0.5 - want));
            scale = std::max(scale, std::abs(want));
        }
        EXPECT_LT(worst, 1e-5 * scale) << matslv;
    }
}

TEST(Band, TridiagonalAndTriangularBands) {
    const Triplets t = kxtest::poisson1d(30);
    Band bd = band_of(30, t.nz(), t.irn.data(), t.icn.data());
    EXPECT_EQ(bd.ml, 1);
    EXPECT_EQ(bd.mu, 1);
    // LAPACK's band LU needs ml extra rows for the fill from row swaps, so lda = 2 * ml + mu + 1:
    // here 2 + 1 + 1 = 4, and 0 + 2 + 1 = 3 for the upper triangular matrix below.
    EXPECT_EQ(bd.lda, 4);
    std::vector<double> ab(4 * 30), b(30, 1.0);
    std::vector<int> ipiv(30);
    i64 info = -1;
    luband(30, t.nz(), t.irn.data(), t.icn.data(), t.co.data(), 1, 1, 4, ab.data(), 30, b.data(), ipiv.data(), info);
    EXPECT_EQ(info, 0);
    // Closed-form solution for 2 on the diagonal, -1 beside it and a right-hand side of ones: x(i)
    // = i * (31 - i) / 2. The first row confirms it: x(1) = 15, x(2) = 29 and 2 * 15 - 29 = 1.
    for (i64 i = 1; i <= 30; ++i) EXPECT_NEAR(b[static_cast<std::size_t>(i - 1)], 0.5 * static_cast<double>(i * (31 - i)), 1e-10);
    Triplets up;
    up.n = 3;
    up.add(1, 1, 1.0);
    up.add(1, 3, 2.0);
    up.add(2, 2, 1.0);
    up.add(3, 3, 1.0);
    bd = band_of(3, up.nz(), up.irn.data(), up.icn.data());
    EXPECT_EQ(bd.ml, 0);
    EXPECT_EQ(bd.mu, 2);
    EXPECT_EQ(bd.lda, 3);
}

TEST(Band, FlowBandWidensForAWiderMatrix) {
    // first matrix tridiagonal; a later one couples the ends
    const Triplets t1 = kxtest::poisson1d(10);
    Triplets t2 = t1;
    t2.add(1, 10, -0.5);
    t2.add(10, 1, -0.25);
    const std::vector<double> b(10, 1.0);
    kx::Run r("/nonexistent-dir");
    load_mesh(r, as_block(t1, b), 1);
    r.flw.p2.fill(0.0);
    solvr(r, 6, "Z0", "O0");
    sinsub(r);
    r.drv.svz.mop[6] = 1;
    for (const Triplets* t : std::initializer_list<const Triplets*>{&t1, &t2}) {
        assemble(r, as_block(*t, b));
        // Starting each solve from zero with wnr = 1 makes p2 equal to the solution, so it can be
        // compared with the reference directly.
        r.flw.p2.fill(0.0);
        lineq(r);
        std::vector<double> ref;
        ASSERT_TRUE(kxtest::dgesv_solve(*t, b, ref));
        for (i64 i = 1; i <= 10; ++i) EXPECT_NEAR(r.flw.p2(i), ref[static_cast<std::size_t>(i - 1)], 1e-12);
    }
    // The entries (10, 1) and (1, 10) lie nine diagonals from the main one, so both
    // half-bandwidths must have grown from 1 to 9. Keeping the band of the first matrix would
    // leave these entries no room.
    EXPECT_EQ(r.sol.lub4[2], 9);
    EXPECT_EQ(r.sol.lub4[3], 9);
    // the timing lines of the last solve
    const auto& out = r.out().lines();
    ASSERT_GE(out.size(), 2u);
    const std::string& lu = out[out.size() - 2];
    EXPECT_EQ(lu.substr(0, 25), " LU DECOMPOSITION TIME = ");
    EXPECT_EQ(lu.substr(37), "  SECONDS   **********  INFO =   0");
    EXPECT_EQ(out.back().substr(0, 22), "      SOLUTION TIME = ");
    EXPECT_EQ(out.back().substr(34), "  SECONDS");
}

TEST(Band, StopsOnTooWideABandAndOnAZeroPivot) {
    const std::vector<double> b(10, 1.0);
    {
        kx::Run r("/nonexistent-dir");
        load_mesh(r, as_block(kxtest::poisson1d(10), b), 1);
        solvr(r, 6, "Z0", "O0");
        sinsub(r);
        // Four rows of ten words need 40, the length the message must ask for. One word less
        // leaves room for only three whole rows.
        r.drv.soll.lrwork = 39;   // 3 rows of 10 words, 4 needed
        assemble(r, as_block(kxtest::poisson1d(10), b));
        const std::size_t page = r.out().lines().size();
        // Unlike a failed iterative solve, which only rejects the step, a band solve that can't go
        // on ends the run with an exception.
        EXPECT_THROW(lineq(r), kx::RunStop);
        const auto& out = r.out().lines();
        ASSERT_EQ(out.size(), page + 14);
        EXPECT_EQ(out[page + 6], std::string(39, ' ') + "DECLARED BANDWIDTH SMALLER THAN NEEDED");
        EXPECT_EQ(out[page + 9], std::string(19, ' ') + "THE NUMBER OF NEEDED DIAGONALS IS   4 WHILE THE AVAILABLE NUMBER IS    3");
        EXPECT_EQ(out[page + 11], std::string(26, ' ') + "THE PARAMETER nrwork MUST BE INCREASED TO AT LEAST         40");
    }
    {
        // row 3 of the tridiagonal matrix is zero: the pivot LAPACK names is
        // the one dense LU finds
        Triplets t = kxtest::poisson1d(6);
        for (std::size_t k = 0; k < t.co.size(); ++k)
            if (t.irn[k] == 3) t.co[k] = 0.0;
        std::vector<double> a = kxtest::dense(t), x(6, 1.0);
        int n = 6, nrhs = 1, dinfo = 0;
        std::vector<int> ipiv(6);
        // Row swaps can carry the zero row downwards, so the zero pivot need not turn up at 3. The
        // index is therefore taken from dgesv, whose positive info names the first U(i,i) that is
        // exactly zero.
        dgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), x.data(), &n, &dinfo);
        ASSERT_GT(dinfo, 0);
        kx::Run r("/nonexistent-dir");
        const std::vector<double> b6(6, 1.0);
        load_mesh(r, as_block(t, b6), 1);
        solvr(r, 6, "Z0", "O0");
        sinsub(r);
        assemble(r, as_block(t, b6));
        const std::size_t page = r.out().lines().size();
        EXPECT_THROW(lineq(r), kx::RunStop);
        const auto& out = r.out().lines();
        ASSERT_GE(out.size(), page + 7);
        EXPECT_EQ(out[page + 6], std::string(23, ' ') + "THE UPPER TRIANGULAR MATRIX ELEMENT U(I,I) IS EXACTLY ZERO AT I = " +
                                     std::string(4, ' ') + std::to_string(dinfo));
    }
}

TEST(Band, TransportSolveTakesEachMatrixsOwnBand) {
    kx::Run r("/nonexistent-dir");
    // load_mesh is not used here, so the work length has to be set by hand.
    r.drv.soll.lrwork = 105601000;
    for (i64 n : {8, 20}) {
        Triplets t = kxtest::convdiff2d(n / 4, 4, 1.5);
        std::vector<double> b(static_cast<std::size_t>(t.n), 1.0), ref;
        // The reference must be computed first, because luband overwrites b with the solution. One
        // Run serves both sizes, 8 and then 20 equations.
        ASSERT_TRUE(kxtest::dgesv_solve(t, b, ref));
        luband(r, t.n, t.nz(), t.irn.data(), t.icn.data(), t.co.data(), b.data());
        EXPECT_LT(kxtest::rel_diff(b, ref), 1e-13);
    }
    Triplets z = kxtest::poisson1d(4);
    // Row operations leave a zero column zero, so elimination meets its zero pivot exactly at
    // column 2, the INFO value expected below.
    for (std::size_t k = 0; k < z.co.size(); ++k)
        if (z.icn[k] == 2) z.co[k] = 0.0;   // a zero column
    std::vector<double> b(4, 1.0);
    EXPECT_THROW(luband(r, 4, z.nz(), z.irn.data(), z.icn.data(), z.co.data(), b.data()), kx::RunStop);
    const auto& out = r.out().lines();
    ASSERT_FALSE(out.empty());
    EXPECT_NE(std::find_if(out.begin(), out.end(),
                           [](const std::string& l) { return l.find("   **********  INFO =   2") != std::string::npos; }),
              out.end());
}

TEST(Lineq, MatrixDumpAndElementSolutionLines) {
    // one element, diagonal block diag(2, 4): the solve is exact
    BlockSystem s;
    s.neq = 2;
    s.nel = 1;
    s.t.n = 2;
    s.t.add(1, 1, 2.0);
    // The zeros are stored as entries of their own, so the dump must list all four positions of
    // the block and not just the two nonzero ones.
    s.t.add(1, 2, 0.0);
    s.t.add(2, 1, 0.0);
    s.t.add(2, 2, 4.0);
    s.b = {1.0, 1.0};
    kx::Run r("/nonexistent-dir");
    load_mesh(r, s, 2);
    r.drv.svz.mop[6] = 7;
    solvr(r, 5, "Z1", "O0");
    sinsub(r);
    const std::size_t page = r.out().lines().size();
    assemble(r, s);
    lineq(r);
    const auto& out = r.out().lines();
    ASSERT_EQ(out.size(), page + 7);
    EXPECT_EQ(out[page + 1], "");
    EXPECT_EQ(out[page + 2], " MATRIX OF COEFFICIENTS");
    EXPECT_EQ(out[page + 3], "");
    EXPECT_EQ(out[page + 4], "     1    1  0.200000E+01     1    2  0.000000E+00     2    1  0.000000E+00"
                             "     2    2  0.400000E+01");
    EXPECT_EQ(out[page + 5].substr(0, 23), "LINEQ  SOLUTION TIME = ");
    // element lines come with MOP(6) >= 5, after the timing line
    EXPECT_EQ(out[page + 6], "       AT ELEMENT *A1001*    0.500000E+00 0.250000E+00");
    EXPECT_EQ(r.flw.p2(1), 0.5 + 0.5);
    EXPECT_EQ(r.flw.p2(2), 0.5 + 0.25);
}
