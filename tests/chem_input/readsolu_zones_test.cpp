// Chemical zones: the zone records over a grid and column 11, whose one-pass
// form must equal the direct scan.
#include <gtest/gtest.h>

#include <random>

#include "chem_input/readsolu.hpp"
#include "chem_input/zones.hpp"
#include "readsolu_fixture.hpp"

namespace kx::test {
namespace {

using chem_input::readsolu;

// A valid input up to the default zone record, then `zones`.
std::string with_zones(const std::string& zones) {
    // `zones` has to begin with the ten-number default record, since nothing before it supplies
    // one; the block records follow. In the default record, the second number goes to column 2 of
    // transport (IZBW) and the tenth to column 10 (IZBOUT).
    return "zones\nskipped\n0 0 5 1 0 0 0 0 0\n1e-4 0 6 0\nthermok.dat\ni.out\na.tec\nm.tec\ng.tec\nt.tec\n"
           "1 1 1e-9 1e-5\n1 1e-4 300 1e-6 1e-10 0 0\n1 0 0 0 0 0 0 0 0 0\n" +
           zones;
}

TEST(ReadsoluZones, DefaultOnlyGivesEveryBlockTheDefault) {
    struct Case {
        const char* def;
        i64 row3;   // column 11 at the default IZBW 3
    };
    // IZBW is 3 in both cases, IZBOUT is 3 and then 2. In the first, the last block with IZBOUT 3
    // is block 40, so row 3 holds 40. In the second no block has IZBOUT 3, and row 2 stays 0 as
    // well because no block has IZBW 2.
    for (const Case c : {Case{"1 3 1 1 0 0 1 0 0 3", 40}, Case{"1 3 1 1 0 0 1 0 0 2", 0}}) {
        SoluRun s("default", with_zones(std::string(c.def) + "\nend\n"), 40);
        readsolu(*s.r);
        const auto& t = s.r->chin.transport;
        for (i64 n = 1; n <= 40; ++n) EXPECT_EQ(t(n, 2), 3);
        EXPECT_EQ(t(3, 11), c.row3) << c.def;
        for (i64 w = 1; w <= 40; ++w) {
            if (w != 3) {
                EXPECT_EQ(t(w, 11), 0);
            }
        }
    }
}

TEST(ReadsoluZones, SequencesOrderAndEndRecords) {
    SoluRun s("seq",
              with_zones("0 0 0 0 0 0 0 0 0 0\n"
                         "AA  5  3 10  1\n"          // blocks 5, 15, 25, 35
                         "AA  8  2 0  2\n"           // block 8 three times over
                         "AA 15  0 0  3\n"           // later record wins
                         "AA 20  1 1  4\n"           // blocks 20, 21
                         "AA 21  0 0  5\n"
                         "ENDxx trailing text\n"
                         "AA  1  0 0  9\n"),
              40);
    readsolu(*s.r);
    const auto& t = s.r->chin.transport;
    // Index 0 is unused, so blocks keep their numbers from 1. After the name a record gives the
    // count of further blocks and the step: 3 and 10 from block 5 reach 15, 25 and 35. Block 15 is
    // left out of the loop because a later record sets it to 3, and block 1 stays 0 because its
    // record stands after the end record.
    std::vector<i64> want(41, 0);
    for (i64 n : {5, 25, 35}) want[static_cast<std::size_t>(n)] = 1;
    want[8] = 2;
    want[15] = 3;
    want[20] = 4;
    want[21] = 5;
    for (i64 n = 1; n <= 40; ++n) EXPECT_EQ(t(n, 1), want[static_cast<std::size_t>(n)]) << "block " << n;
}

TEST(ReadsoluZones, ConvpIsANameUnlessStepControlIsOn) {
    const std::string zones = "0 0 0 0 0 0 0 0 0 0\nCONVP\nskip\nskip\n5 6 7 8\nskip\n1 2 3 4 5 6\nend\n";
    SoluRun plain("convp0", with_zones(zones), 5);
    // With MOPR(10) = 0, "CONVP" is a zone record and the numbers after it
    // are zone records too, for names that are not in the mesh.
    readsolu(*plain.r);
    EXPECT_EQ(plain.r->chin.mchemconv(1), 30);
    EXPECT_NE(plain.log().find("!!! Warning: grid block  CONVP in solute.inp zone is not found in the MESH"),
              std::string::npos);

    SoluRun on("convp2", with_zones(zones), 5);
    // Now CONVP opens the step-control values: 5 6 7 8 fill mchemconv, so entry 4 is 8, and 1 to 6
    // fill fchemconv, so entry 6 is 6.0. No warning may appear, since these lines are no longer
    // looked up as block names.
    on.r->drv.mop_react.mopr[10] = 2;
    readsolu(*on.r);
    EXPECT_EQ(on.r->chin.mchemconv(4), 8);
    EXPECT_DOUBLE_EQ(on.r->chin.fchemconv(6), 6.0);
    EXPECT_EQ(on.log().find("Warning"), std::string::npos);
}

TEST(ReadsoluZones, BlankNameEndsTheSectionWithoutStepControl) {
    // Five blanks in the place of the block name close the section, so the record for block 2
    // after it is not applied and that block keeps the default 0.
    SoluRun s("blankname", with_zones("0 0 0 0 0 0 0 0 0 0\nAA  1  0 0  4\n     text\nAA  2  0 0  5\n"), 5);
    readsolu(*s.r);
    EXPECT_EQ(s.r->chin.transport(1, 1), 4);
    EXPECT_EQ(s.r->chin.transport(2, 1), 0);
    EXPECT_EQ(s.r->chin.mchemconv(1), 30);
}

TEST(ReadsoluZones, OnePassColumnEqualsScanOnRandomMeshes) {
    std::mt19937_64 rng(12345);
    for (int trial = 0; trial < 200; ++trial) {
        std::uniform_int_distribution<i64> nbd(1, 300);
        const i64 nb = nbd(rng);
        // At least 20 rows, because IZBW can reach 20 even in a mesh of one block.
        const i64 rows = std::max<i64>(nb, 20);
        // Every third trial draws IZBW from 0 to 3 only, so many blocks share a number and the
        // choice of the last one matters.
        const i64 wmax = trial % 3 == 0 ? 3 : 20;
        std::uniform_int_distribution<i64> wd(0, wmax);
        // Goes past both ends on purpose: negative values and values above wmax match no IZBW, and
        // with 20 rows a value of 25 has no row at all.
        std::uniform_int_distribution<i64> outd(-2, wmax + 5);
        Arr2<i64> a(rows, 11, 0);
        for (i64 n = 1; n <= nb; ++n) {
            a(n, 2) = wd(rng);
            a(n, 10) = outd(rng);
        }
        a(rows, 11) = 77;   // stale content of column 11 is cleared by both
        Arr2<i64> b = a;
        chem_input::izbout_column(a, nb);
        chem_input::izbout_column_scan(b, nb);
        for (i64 w = 1; w <= rows; ++w) ASSERT_EQ(a(w, 11), b(w, 11)) << "trial " << trial << " row " << w;
    }
}

TEST(ReadsoluZones, ScanFollowsTheLastBlockOfEachIzbout) {
    // blocks: IZBW 2 2 0 1 0, IZBOUT 1 2 2 0 1 -> water 1 follows block 5,
    // water 2 follows block 3
    Arr2<i64> t(20, 11, 0);
    const i64 izbw[5] = {2, 2, 0, 1, 0}, izbout[5] = {1, 2, 2, 0, 1};
    for (i64 n = 1; n <= 5; ++n) {
        t(n, 2) = izbw[n - 1];
        t(n, 10) = izbout[n - 1];
    }
    // Both functions share one signature, so a single loop can run them. Each gets a fresh copy,
    // so the second cannot pass on results left by the first.
    for (auto f : {chem_input::izbout_column, chem_input::izbout_column_scan}) {
        Arr2<i64> u = t;
        f(u, 5);
        EXPECT_EQ(u(1, 11), 5);
        EXPECT_EQ(u(2, 11), 3);
        for (i64 w = 3; w <= 20; ++w) EXPECT_EQ(u(w, 11), 0);
    }
}

}  // namespace
}  // namespace kx::test
