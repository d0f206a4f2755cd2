// Mesh loading: elements, materials, active elements, connections, the index
// section written back and read again, and the KDATA-4 lists.
#include <algorithm>
#include <cmath>

#include "common/messages.hpp"
#include "driver/mesh_loader.hpp"
#include "grid_fixture.hpp"

namespace kx::test {
namespace {

using driver::load_mesh;

// Element record: name, material, VOLX and X, Y, Z in their columns.
std::string erec(const std::string& name, const std::string& mat, const char* vol, const char* x = "",
                 const char* y = "", const char* z = "") {
    char b[96];
    std::snprintf(b, sizeof b, "%-5s%10s%5s%10s%10s%10s%10s%10s%10s", name.c_str(), "", mat.c_str(), vol, "", "", x, y, z);
    return b;
}
// Connection record: names, ISOT, D1, D2, AREAX.
std::string crec(const std::string& a, const std::string& b, const char* d1 = "", const char* d2 = "",
                 const char* area = "") {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%-5s%-5s%15s%5s%10s%10s%10s", a.c_str(), b.c_str(), "", "1", d1, d2, area);
    return buf;
}

// Five-character element name of number n (base 36).
std::string name36(i64 n) {
    const char* dig = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(5, '0');
    for (int k = 4; k >= 0 && n > 0; --k, n /= 36) s[static_cast<std::size_t>(k)] = dig[n % 36];
    return s;
}

TEST(GridMesh, ElementsMaterialsAndActiveCount) {
    GridRun g("basic");
    auto& d = g.r().drv;
    ASSERT_TRUE(load_mesh(g.r()));
    // A1  3 has an unknown material and is dropped; its slot goes to A1  4
    const std::vector<std::string> names = {"A1  1", "A1  2", "A1  4", "B1  1", "B1  2", "B1  3"};
    ASSERT_EQ(d.nn.nel, 6);
    for (i64 n = 1; n <= 6; ++n) EXPECT_EQ(d.e1(n), names[static_cast<std::size_t>(n - 1)]);
    // by name, by number " 2", by name, by name, "00" -> 1 with warning, by name
    const std::vector<i64> mats = {1, 2, 1, 2, 1, 2};
    for (i64 n = 1; n <= 6; ++n) EXPECT_EQ(d.e2(n), mats[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(d.bc, 3);   // the first zero volume is element 4; later positive volumes do not count
    EXPECT_EQ(d.elem_records, 7);
    EXPECT_DOUBLE_EQ(d.e3(3), 3.0);
    EXPECT_DOUBLE_EQ(d.ahtran(1), 0.5);
    EXPECT_DOUBLE_EQ(d.e7(2), 0.8);
    EXPECT_DOUBLE_EQ(d.xyz2(2), 4.0);
    EXPECT_DOUBLE_EQ(d.xyz3(3), -10.0);
    EXPECT_TRUE(g.out_has(" WWWWW WARNING WWWWW: ELEMENT *B1  2* HAS NO DOMAIN ASSIGNMENT; ASSIGN TO DOMAIN # 1, *ROCK1*"));
    // the unknown-material message is printed only with MOP(7)
    EXPECT_EQ(g.out_count(" REFERENCE TO UNKNOWN MATERIAL"), 0);
}

TEST(GridMesh, ConnectionsResolvedCompactedAndIndexWritten) {
    GridRun g("basic");
    auto& d = g.r().drv;
    d.svz.mop[7] = 1;
    ASSERT_TRUE(load_mesh(g.r()));
    EXPECT_TRUE(g.out_has(" REFERENCE TO UNKNOWN MATERIAL ROCKX AT ELEMENT *A1  3* --- WILL IGNORE ELEMENT"));
    EXPECT_TRUE(g.out_has(" REFERENCE TO UNKNOWN ELEMENT A1  3 AT CONNECTION       3 --- WILL IGNORE CONNECTION"));
    EXPECT_TRUE(g.out_has(" REFERENCE TO UNKNOWN ELEMENT ZZZ99 AT CONNECTION       5 --- WILL IGNORE CONNECTION"));
    EXPECT_TRUE(g.out_has(" of      6 connections read from file *MESH*, NDUM =      2 connections make reference "
                          "to unknown elements and will be ignored"));
    EXPECT_TRUE(g.out_has(" initialize a total of NCON =      4 connections to the data arrays"));
    std::string box = "*        The numbers of connections in the X-, Y- and Z-directions are       3,       1 and"
                      "       2 respectively";
    box.resize(129, ' ');
    EXPECT_TRUE(g.out_has(box + "*"));
    EXPECT_TRUE(g.out_has(std::string(130, '*')));

    ASSERT_EQ(d.nn.ncon, 4);
    const i64 c1[] = {1, 2, 3, 4}, c2[] = {2, 3, 4, 5}, isot[] = {1, 2, 3, 1};
    const double area[] = {1.0, 2.5, 4.0, 3.0};
    for (i64 i = 1; i <= 4; ++i) {
        EXPECT_EQ(d.c1(i), c1[i - 1]);
        EXPECT_EQ(d.c2(i), c2[i - 1]);
        EXPECT_EQ(d.c7(i), isot[i - 1]);
        EXPECT_DOUBLE_EQ(d.c5(i), area[i - 1]);
    }
    EXPECT_EQ(d.c9(4), "B1  1");
    EXPECT_EQ(d.c10(4), "B1  2");
    EXPECT_DOUBLE_EQ(d.c3(4), 0.25);
    EXPECT_DOUBLE_EQ(d.c4(4), 0.75);
    EXPECT_DOUBLE_EQ(d.c6(3), -1.0);
    EXPECT_DOUBLE_EQ(d.c12(4), 0.7);
    EXPECT_EQ(g.r().flw.c11.size(), 4);

    // the blank record after the connections became "+++  " and the index list follows
    const auto m = g.file_lines("MESH");
    ASSERT_EQ(m.size(), 18u);
    EXPECT_EQ(m[16], "+++  ");
    EXPECT_EQ(m[17], "    1    2    2    3    0    3    3    4    4    0    4    5");
}

TEST(GridMesh, SecondRunTakesIndicesFromTheIndexSection) {
    GridRun g("basic");
    ASSERT_TRUE(load_mesh(g.r()));
    auto first = g.r().drv;   // copy of the loaded blocks
    g.reset();
    // a second run names elements differently in memory; the index section must be used, not names
    ASSERT_TRUE(load_mesh(g.r()));
    auto& d = g.r().drv;
    EXPECT_EQ(d.nn.ncon, first.nn.ncon);
    EXPECT_EQ(d.c1.vec(), first.c1.vec());
    EXPECT_EQ(d.c2.vec(), first.c2.vec());
    EXPECT_EQ(d.c7.vec(), first.c7.vec());
    EXPECT_EQ(d.c3.vec(), first.c3.vec());
    EXPECT_EQ(d.c9.vec(), first.c9.vec());
    EXPECT_EQ(d.e1.vec(), first.e1.vec());
    EXPECT_EQ(d.e3.vec(), first.e3.vec());
    EXPECT_EQ(g.out_count("*        The numbers of connections"), 0);   // no counts box
    EXPECT_TRUE(g.out_has(" of      6 connections read from file *MESH*, NDUM =      2 connections make reference "
                          "to unknown elements and will be ignored"));
    // the file is not rewritten
    EXPECT_EQ(g.file_lines("MESH").size(), 18u);
}

TEST(GridMesh, IndexListWidthFollowsTheElementRecordCount) {
    // 100,000 element records switch the list to 15 fields of 6 columns
    for (i64 nel : {99999, 100000}) {
        GridRun g("", std::to_string(nel));
        std::vector<std::string> mesh = {"ELEME"};
        for (i64 n = 1; n <= nel; ++n) mesh.push_back(name36(n) + "          ROCK1       1.0");
        mesh.push_back("");
        mesh.push_back("CONNE");
        mesh.push_back(name36(1) + name36(nel) + "                   1");
        mesh.push_back("");
        g.write("MESH", mesh);
        g.reset();
        ASSERT_TRUE(load_mesh(g.r()));
        const auto m = g.file_lines("MESH");
        const std::string expect = nel < 100000 ? "    1" + std::to_string(nel) : "     1" + std::to_string(nel);
        EXPECT_EQ(m.back(), expect) << nel;
        g.reset();
        ASSERT_TRUE(load_mesh(g.r()));
        EXPECT_EQ(g.r().drv.c2(1), nel);
    }
}

TEST(GridMesh, IndexSectionOfTheOtherWidthIsReadInItsOwnLayout) {
    // a small mesh whose index section was written 15 I6 per record (by a run of 100,000 or
    // more element records): read as 16 I5 it would give wrong indices
    GridRun g("");
    g.write("MESH", {"ELEME", "A1  1          ROCK1       1.0", "A1  2          ROCK1       1.0",
                     "A1  3          ROCK1       1.0", "", "CONNE", "A1  1A1  2                   1",
                     "A1  2A1  3                   1", "+++  ", "     2     1     3     2"});
    g.reset();
    ASSERT_TRUE(load_mesh(g.r()));
    auto& d = g.r().drv;
    EXPECT_EQ(d.c1(1), 2);
    EXPECT_EQ(d.c2(1), 1);
    EXPECT_EQ(d.c1(2), 3);
    EXPECT_EQ(d.c2(2), 2);
}

TEST(GridMesh, ScaleAppliesToVolumesAreasAndDistancesOnly) {
    GridRun g("basic");
    auto& d = g.r().drv;
    d.dx.scale = 2.0;
    ASSERT_TRUE(load_mesh(g.r()));
    EXPECT_DOUBLE_EQ(d.e3(1), 8.0);       // 1.0 * 2^3
    EXPECT_DOUBLE_EQ(d.ahtran(1), 2.0);   // 0.5 * 2^2
    EXPECT_DOUBLE_EQ(d.c3(1), 1.0);       // 0.5 * 2
    EXPECT_DOUBLE_EQ(d.c5(2), 10.0);      // 2.5 * 2^2
    EXPECT_DOUBLE_EQ(d.xyz1(2), 3.0);     // coordinates unchanged
    EXPECT_DOUBLE_EQ(d.c6(3), -1.0);
}

TEST(GridMesh, ActiveCountEdgeCases) {
    struct Case {
        std::vector<const char*> vols;
        i64 nela;
    };
    const Case cases[] = {
        {{"1.0", "1.0", "1.0"}, 3},          // all active
        {{"0.0", "1.0", "1.0"}, 3},          // a first zero volume sets nothing; NELA is NEL
        {{"0.0", "1.0", "-1.0", "1.0"}, 2},  // then the next non-positive volume counts
        {{"1.0", "-2.0", "0.0"}, 1},
    };
    int k = 0;
    for (const auto& c : cases) {
        GridRun g("", std::to_string(k++));
        std::vector<std::string> mesh = {"ELEME"};
        i64 n = 0;
        for (const char* v : c.vols) mesh.push_back(erec(name36(++n), "ROCK1", v));
        mesh.push_back("");
        g.write("MESH", mesh);
        g.reset();
        ASSERT_TRUE(load_mesh(g.r()));
        EXPECT_EQ(g.r().drv.bc, c.nela) << k;
        EXPECT_EQ(g.r().drv.nn.ncon, 0);
    }
}

TEST(GridMesh, BadElementRecordsNameFileLineAndField) {
    struct Case {
        std::string rec;
        std::string what;
    };
    const Case cases[] = {
        {"A1  1          ROCK1       abc", "line 2, field VOLX"},
        {"A1  1             99       1.0", "line 2, field material number"},
        {"A1  1             x1       1.0", "line 2, field material number"},
    };
    int k = 0;
    for (const auto& c : cases) {
        GridRun g("", std::to_string(k++));
        g.write("MESH", {"ELEME", c.rec, ""});
        g.reset();
        try {
            load_mesh(g.r());
            ADD_FAILURE() << c.rec;
        } catch (const RunStop& e) {
            EXPECT_NE(std::string(e.what()).find("MESH, " + c.what), std::string::npos) << e.what();
        }
    }
    GridRun g("", "trunc");
    g.write("MESH", {"ELEME", "A1  1          ROCK1       1.0"});
    g.reset();
    EXPECT_THROW(load_mesh(g.r()), RunStop);   // ends without its blank record
}

TEST(GridMesh, MembraneConnectionsAreClosed) {
    GridRun g("");
    g.write("MESH", {"ELEME", erec("F1  1", "feed1", "1.0"), erec("P1  1", "perm1", "1.0"),
                     erec("P1  2", "perm1", "1.0"), "", "CONNE", crec("P1  1", "F1  1"), crec("P1  1", "P1  2"), ""});
    g.reset();
    auto& d = g.r().drv;
    d.soch[1] = "feed1";
    d.soch[2] = "perm1";
    ASSERT_TRUE(load_mesh(g.r()));
    EXPECT_EQ(d.c7(1), 10);
    EXPECT_EQ(d.c7(2), 1);
}

TEST(GridMesh, ElementListsDirectionVectorsAndPlotOrder) {
    // element 1 has 13 connections: 12 in its slots, one in the overflow list
    GridRun g("");
    std::vector<std::string> mesh = {"ELEME", erec("C0  1", "ROCK1", "1.0", "0.0", "0.0", "0.0")};
    for (i64 n = 1; n <= 13; ++n) mesh.push_back(erec(name36(n), "ROCK1", "1.0", "3.0", "4.0", "12.0"));
    mesh.push_back("");
    mesh.push_back("CONNE");
    for (i64 n = 1; n <= 13; ++n) mesh.push_back(crec("C0  1", name36(n), "1.0", "1.0", "2.0"));
    mesh.push_back("");
    g.write("MESH", mesh);
    g.reset();
    auto& d = g.r().drv;
    d.dop.kdata = 4;
    d.plotting.format = 1;
    d.plotting.nx = 7, d.plotting.ny = 2, d.plotting.nz = 1;
    ASSERT_TRUE(load_mesh(g.r()));
    EXPECT_EQ(d.conn_count(1), 12);
    EXPECT_EQ(d.extra_count(1), 1);
    EXPECT_EQ(d.extra_start(1), 0);
    EXPECT_EQ(d.extra_start(2), 1);
    for (i64 k = 1; k <= 12; ++k) EXPECT_EQ(d.conn_list(k), k);
    EXPECT_EQ(d.extra_list(1), 13);
    EXPECT_EQ(d.conn_count(14), 1);
    EXPECT_EQ(d.conn_list(12 * 13 + 1), 13);
    // node 1 minus node 2 = (-3, -4, -12), distance 13: part 1 = d / 26, part 2 = part 1 / 2
    EXPECT_DOUBLE_EQ(d.dvec(1, 5, 1), -3.0 / 26.0);
    EXPECT_DOUBLE_EQ(d.dvec(2, 5, 1), -4.0 / 26.0);
    EXPECT_DOUBLE_EQ(d.dvec(3, 5, 1), -12.0 / 26.0);
    EXPECT_DOUBLE_EQ(d.dvec(3, 5, 2), -6.0 / 26.0);
    // row p = 1 + i + NX j holds element 1 + i + NX NZ j (NZ = 1: the identity here) ...
    for (i64 p = 1; p <= 14; ++p) EXPECT_EQ(d.plotting.row(p), p);
}

// A mesh of eight elements without connections, loaded at print level 4 with a plot grid.
void eight_elements(GridRun& g, i64 nx, i64 ny, i64 nz) {
    std::vector<std::string> mesh = {"ELEME"};
    for (i64 n = 1; n <= 8; ++n) mesh.push_back(erec(name36(n), "ROCK1", "1.0"));
    mesh.push_back("");
    g.write("MESH", mesh);
    g.reset();
    auto& d = g.r().drv;
    d.dop.kdata = 4;
    d.plotting.format = 1;
    d.plotting.nx = nx, d.plotting.ny = ny, d.plotting.nz = nz;
}

TEST(GridMesh, PlotOrderSwapsTheSecondAndThirdAxes) {
    GridRun g("");
    eight_elements(g, 2, 2, 2);
    auto& d = g.r().drv;
    ASSERT_TRUE(load_mesh(g.r()));
    // (i, j, k) -> row 1 + i + 2j + 4k holds element 1 + i + 2k + 4j
    const i64 expect[] = {1, 2, 5, 6, 3, 4, 7, 8};
    for (i64 p = 1; p <= 8; ++p) EXPECT_EQ(d.plotting.row(p), expect[p - 1]) << p;
}

TEST(GridMesh, PlotOrderTableAtEveryPrintLevel) {
    // the chemistry's snapshot files and the flow's plot files at a level
    // ending in 4 or more take the structured rows from the table too; the
    // connection lists stay a level-4 matter
    for (const i64 kdata : {1, 3, 14}) {
        GridRun g("");
        eight_elements(g, 2, 2, 2);
        auto& d = g.r().drv;
        d.dop.kdata = kdata;
        ASSERT_TRUE(load_mesh(g.r())) << kdata;
        const i64 expect[] = {1, 2, 5, 6, 3, 4, 7, 8};
        ASSERT_GE(d.plotting.row.size(), 8) << kdata;
        for (i64 p = 1; p <= 8; ++p) EXPECT_EQ(d.plotting.row(p), expect[p - 1]) << kdata << " " << p;
        EXPECT_TRUE(d.conn_count.empty()) << kdata;
    }
}

TEST(GridMesh, PlotGridMayNotExceedTheMesh) {
    struct Case {
        i64 nx, ny, nz;
        bool ok;
    };
    // 8 elements: a grid of fewer points plots the first elements, one of more is refused
    for (const Case c : {Case{7, 1, 1, true}, Case{2, 2, 2, true}, Case{3, 3, 1, false}, Case{1, 9, 1, false}}) {
        GridRun g("");
        eight_elements(g, c.nx, c.ny, c.nz);
        auto& d = g.r().drv;
        EXPECT_EQ(load_mesh(g.r()), c.ok) << c.nx << " " << c.ny << " " << c.nz;
        EXPECT_EQ(d.v.skip, c.ok ? 0 : 1);
        const std::string msg = " PLOT GRID OF RECORD *OUTPT*: NX*NY*NZ =      9 EXCEEDS THE NUMBER OF ELEMENTS NEL =      8";
        const auto& out = g.out();
        EXPECT_EQ(std::find(out.begin(), out.end(), msg) != out.end(), !c.ok);
    }
}

TEST(GridMesh, WithoutPrintLevelFourNoListsAreBuilt) {
    GridRun g("basic");
    auto& d = g.r().drv;
    d.dop.kdata = 14;
    ASSERT_TRUE(load_mesh(g.r()));
    EXPECT_TRUE(d.conn_count.empty());
    EXPECT_TRUE(d.dvector.empty());
}

TEST(GridMesh, TimeSeriesAndObservationNamesResolved) {
    GridRun g("basic");
    auto& d = g.r().drv;
    d.fgt1.nfoft = 2, d.fgt1.nfoft_found = 2;
    d.fgt2.foft[1] = "B1  1";
    d.fgt2.foft[2] = "NONE1";
    d.fgt3.ncoft = 2, d.fgt3.ncoft_found = 2;
    d.fgt2.coft[1] = "B1  1B1  2";
    d.fgt2.coft[2] = "A1  2A1  1";   // order matters
    d.step = "wdata";
    d.steprk2[201] = 2;
    d.steprk1[1] = "A1  4";
    d.steprk1[2] = "QQQQQ";
    d.steprk2[2] = 77;
    ASSERT_TRUE(load_mesh(g.r()));
    EXPECT_EQ(d.fgt1.foft_index[1], 4);
    EXPECT_EQ(d.fgt1.foft_index[2], 0);
    EXPECT_EQ(d.fgt1.nfoft_found, 1);
    EXPECT_TRUE(g.out_has(" have encountered unknown element *NONE1* in data block \"FOFT\" - will ignore unknown element"));
    EXPECT_EQ(d.fgt3.coft_index[1], 4);
    EXPECT_EQ(d.fgt3.coft_index[2], 0);
    EXPECT_EQ(d.fgt3.ncoft_found, 1);
    EXPECT_TRUE(g.out_has(" have encountered unknown connection (A1  2)-(A1  1) in data block \"COFT\" - will ignore "
                          "unknown connection"));
    EXPECT_EQ(d.steprk2[1], 3);
    EXPECT_EQ(d.steprk2[2], 77);   // unmatched names keep their value
    EXPECT_EQ(d.step, "     ");
    EXPECT_EQ(d.ste1, 0);
}

TEST(GridMesh, PoiseuilleWeightsFollowTheChannelProfile) {
    // wall y1 = y2 = 0, width 2: y = 1 -> 1.5, y = 0.5 -> 1.125, y = 0 -> 1e-20
    GridRun g("");
    g.write("MESH", {"ELEME", erec("P1  1", "ROCK1", "1.0", "0.0", "1.0") + "         1",
                     erec("P1  2", "ROCK1", "1.0", "0.0", "0.5") + "         1",
                     erec("P1  3", "ROCK1", "1.0", "0.0", "0.0") + "         1",
                     erec("P1  4", "ROCK1", "1.0", "0.0", "1.0") + "         0", ""});
    g.reset();
    auto& d = g.r().drv;
    d.poiseu.nlines = 1;
    d.poiseu.par[17] = 2.0;   // W of channel 1 (word 4*4+1)
    ASSERT_TRUE(load_mesh(g.r()));
    EXPECT_DOUBLE_EQ(d.poiseu.weight(1), 1.5);
    EXPECT_DOUBLE_EQ(d.poiseu.weight(2), 1.125);
    EXPECT_DOUBLE_EQ(d.poiseu.weight(3), 1.0e-20);
    EXPECT_DOUBLE_EQ(d.poiseu.weight(4), 1.0);
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST(GridMesh, SecondaryMeshIsReadFromMincWhenGenerated) {
    GridRun g("basic");
    g.write("MINC", {"ELEME", "M1  1          ROCK2       5.0", "M1  2          ROCK2       6.0", "", "CONNE",
                     "M1  1M1  2                   1       1.0       1.0       1.0", ""});
    g.reset();
    g.r().drv.mmc.minc_count = 1;
    ASSERT_TRUE(driver::load_mesh(g.r()));
    EXPECT_EQ(g.r().drv.nn.nel, 2);
    EXPECT_EQ(g.r().drv.e1(2), "M1  2");
    EXPECT_EQ(g.file_lines("MINC").back(), "    1    2");
    EXPECT_EQ(g.file_lines("MESH").size(), 17u);   // MESH untouched
}

}  // namespace
}  // namespace kx::test
