// Initial conditions with and without START, the restart record, and the
// SAVE -> INCON round trip.
#include <cmath>
#include <filesystem>

#include "common/messages.hpp"
#include "driver/mesh_loader.hpp"
#include "grid_fixture.hpp"

namespace kx::test {
namespace {

using driver::load_initial_conditions;
using driver::load_mesh;

// A failed ASSERT_TRUE returns from this helper only, so the calling test carries on after it.
void mesh_only(GridRun& g) { ASSERT_TRUE(load_mesh(g.r())); }

TEST(GridIncon, WithoutStartTakesRecordsInElementOrderAndTheRestartRecord) {
    GridRun g("basic");
    auto& d = g.r().drv;
    // Set to 1 so that the reset to 0 by the restart record can be seen below.
    d.svz.mop[19] = 1;
    // Zero puts no limit on the restart time, so the 1.0e6 in the file is kept as tstart.
    d.dfm.timax = 0.0;
    mesh_only(g);
    ASSERT_TRUE(load_initial_conditions(g.r()));
    EXPECT_DOUBLE_EQ(d.e4(1), 0.15);
    EXPECT_DOUBLE_EQ(d.perm(2, 1, 1), 2.0e-13);
    EXPECT_DOUBLE_EQ(d.permwbore7(2), 6.0e-14);
    // zeros in the file become the element's values
    EXPECT_DOUBLE_EQ(d.e4(3), 0.0);
    EXPECT_DOUBLE_EQ(d.perm(1, 3, 1), 0.0);
    // the sixth record (named XXXXX) goes to the sixth element, B1  3
    EXPECT_DOUBLE_EQ(d.e4(6), 0.55);
    // p1 holds four values per element, value i of element n at 4 * (n - 1) + i: 21 and 24 are the
    // first and fourth of element 6, 5 and 8 those of element 2.
    EXPECT_DOUBLE_EQ(d.p1(21), 6.0e5);
    EXPECT_DOUBLE_EQ(d.p1(24), 50.0);
    EXPECT_DOUBLE_EQ(d.p1(5), 2.0e5);
    EXPECT_DOUBLE_EQ(d.p1(8), 30.0);
    EXPECT_DOUBLE_EQ(d.tem_flml(2), 0.03);
    EXPECT_EQ(d.cyc.kcyc, 12);
    EXPECT_EQ(d.cyc.iterc, 345);
    EXPECT_DOUBLE_EQ(d.cyc.tstart, 1.0e6);
    EXPECT_DOUBLE_EQ(d.pov6, 0.0);
    EXPECT_EQ(d.svz.mop[19], 0);
    EXPECT_TRUE(g.out_has(" WWWWW WARNING WWWWW: number of domains read from file *INCON* is  3"));
    EXPECT_TRUE(g.out_has("                      this is different from NM =  2 provided through input data"));
    EXPECT_TRUE(g.out_has(" the latter value NM =  2 will be used"));
    EXPECT_TRUE(g.out_has(" SUBROUTINE RFILE: HAVE ENCOUNTERED '+++' ON FILE *INCON* --- RESET MOP(19) = 1 TO DEFAULT "
                          "VALUE ZERO."));
}

TEST(GridIncon, RestartTimeAtOrBeyondTimaxStartsAtZero) {
    // Pairs of timax and expected tstart for a file time of 1.0e6: 5.0e5 lies below it and 1.0e6
    // equals it, so both give 0; 2.0e6 lies above it and keeps it; 0.0 means no limit and keeps it
    // too.
    const std::pair<double, double> cases[] = {{5.0e5, 0.0}, {1.0e6, 0.0}, {2.0e6, 1.0e6}, {0.0, 1.0e6}};
    int k = 0;
    for (auto [timax, start] : cases) {
        GridRun g("basic", std::to_string(k++));
        g.r().drv.dfm.timax = timax;
        mesh_only(g);
        ASSERT_TRUE(load_initial_conditions(g.r()));
        EXPECT_DOUBLE_EQ(g.r().drv.cyc.tstart, start) << timax;
    }
}

TEST(GridIncon, ImproperFilesRaiseTheSkipFlag) {
    struct Case {
        std::vector<std::string> lines;
        std::string id;
    };
    auto incon = GridRun::read_fixture("basic", "INCON");
    // One header line and two lines per element: 1 + 2 * 4 = 9.
    std::vector<std::string> short_file(incon.begin(), incon.begin() + 9);   // four elements of six
    // The message quotes the first five characters of the header, so the wrong header shows as
    // INCOX, the file that ends early still as INCON, and the empty file as five blanks.
    const Case cases[] = {
        {{"INCOX -- wrong header", ""}, "INCOX"},
        {short_file, "INCON"},
        {{}, "     "},
    };
    int k = 0;
    for (const auto& c : cases) {
        GridRun g("basic", std::to_string(k++));
        g.write("INCON", c.lines);
        // The Run is rebuilt after the write so that it opens the new INCON.
        g.reset();
        mesh_only(g);
        EXPECT_FALSE(load_initial_conditions(g.r()));
        EXPECT_EQ(g.r().drv.v.skip, 1);
        EXPECT_TRUE(g.out_has(" IMPROPER FORMAT ON FILE INCON --- IDENTIFIER \"" + c.id + "\""));
        EXPECT_TRUE(g.out_has(" ----------------- SKIP FLOW SIMULATION -----------------"));
    }
}

TEST(GridIncon, StartUsesMaterialAndDefaultValuesAndNamedRecords) {
    GridRun g("basic");
    // names out of order, an unknown name, zeros that keep the material values
    g.write("INCON", {"anything",
                      "B1  2                     0.33        7.0E-14            0.0            0.0",
                      "               8.0E5                0.11                0.22                33.0",
                      "NOPE1                     0.99",
                      "                 1.0                 2.0                 3.0                 4.0",
                      "A1  4                      0.0            0.0        9.0E-14        8.0E-15",
                      "               9.0E5                 0.0                0.33                44.0",
                      ""});
    g.reset();
    auto& e = g.r().drv;
    // Selects the reading by element name. It is set after reset() because that replaces drv with
    // the rest of the Run.
    e.dx.start = 1;
    // Only ROCK2 gets values here, so elements of ROCK1 fall back on defini.
    e.soin[2][1] = 7.0e5;   // INDOM of ROCK2
    e.soin[2][2] = 0.5;
    e.soin[2][3] = 0.6;
    e.soin[2][4] = 70.0;
    // Index 0 is a filler: the four default values sit at 1 to 4, as p1(1) and p1(4) show below.
    e.defini = {0, 1.0e5, 0.0, 0.0, 20.0};
    e.ref_tc = 15.0;
    mesh_only(g);
    ASSERT_TRUE(load_initial_conditions(g.r()));
    // A1  1 (ROCK1, no INDOM): material rock values and the default initial values
    EXPECT_DOUBLE_EQ(e.e4(1), 0.1);
    EXPECT_DOUBLE_EQ(e.perm(3, 1, 1), 3.0e-14);
    EXPECT_DOUBLE_EQ(e.p1(1), 1.0e5);
    EXPECT_DOUBLE_EQ(e.p1(4), 20.0);
    EXPECT_DOUBLE_EQ(e.tem_flml(1), 15.0);   // second default is 0: the reference temperature
    // B1  1 (ROCK2): its INDOM values
    EXPECT_DOUBLE_EQ(e.p1(13), 7.0e5);
    EXPECT_DOUBLE_EQ(e.p1(16), 70.0);
    EXPECT_DOUBLE_EQ(e.e4(4), 0.2);
    // B1  2 (material 1 by "00"): file porosity and k1, material k2 and k3
    EXPECT_DOUBLE_EQ(e.e4(5), 0.33);
    EXPECT_DOUBLE_EQ(e.perm(1, 5, 1), 7.0e-14);
    EXPECT_DOUBLE_EQ(e.perm(2, 5, 1), 2.0e-13);
    EXPECT_DOUBLE_EQ(e.permwbore7(5), 3.0e-14);
    EXPECT_DOUBLE_EQ(e.p1(17), 8.0e5);
    EXPECT_DOUBLE_EQ(e.tem_flml(5), 0.11);
    // A1  4: zero porosity keeps the material value; k3 also replaces the wellbore value
    EXPECT_DOUBLE_EQ(e.e4(3), 0.1);
    // A1  4 is element 3, because A1  3 is dropped while the mesh is loaded.
    EXPECT_DOUBLE_EQ(e.perm(2, 3, 1), 9.0e-14);
    EXPECT_DOUBLE_EQ(e.permwbore7(3), 8.0e-15);
    EXPECT_DOUBLE_EQ(e.tem_flml(3), 15.0);
    EXPECT_TRUE(g.out_has(" WILL IGNORE INITIAL CONDITION AT UNKNOWN ELEMENT   NOPE1"));
    EXPECT_TRUE(g.out_has(" WWWWW WARNING WWWWW: INCON data at       1 unknown elements have been ignored"));
    EXPECT_EQ(e.cyc.kcyc, 0);
}

TEST(GridIncon, StartReportsOnlyTheFirstFiftyUnknownNames) {
    GridRun g("basic");
    std::vector<std::string> lines = {"INCON"};
    // Ten names more than the loader reports one by one, so the cap and the full count in the
    // summary differ.
    for (int k = 0; k < 60; ++k) {
        lines.push_back(std::string("U").append(std::to_string(1000 + k)));
        lines.push_back("                 1.0                 2.0                 3.0                 4.0");
    }
    lines.push_back("");
    g.write("INCON", lines);
    g.reset();
    g.r().drv.dx.start = 1;
    mesh_only(g);
    ASSERT_TRUE(load_initial_conditions(g.r()));
    EXPECT_EQ(g.out_count(" WILL IGNORE INITIAL CONDITION AT UNKNOWN ELEMENT"), 50);
    EXPECT_TRUE(g.out_has(" WWWWW WARNING WWWWW: INCON data at      60 unknown elements have been ignored"));
}

// With START an empty INCON is accepted; without it the same file raises the skip flag, as
// ImproperFilesRaiseTheSkipFlag shows.
TEST(GridIncon, StartWithAnEmptyFileKeepsTheDefaults) {
    GridRun g("basic");
    g.write("INCON", {});
    g.reset();
    g.r().drv.dx.start = 1;
    mesh_only(g);
    ASSERT_TRUE(load_initial_conditions(g.r()));
    EXPECT_DOUBLE_EQ(g.r().drv.e4(4), 0.2);
    EXPECT_EQ(g.r().drv.v.skip, 0);
}

// State of a run: porosities, permeabilities, primary variables with 14 significant digits.
void set_state(Run& r) {
    auto& d = r.drv;
    for (i64 n = 1; n <= d.nn.nel; ++n) {
        d.e4(n) = 0.1 + 0.01234567 * static_cast<double>(n);
        for (i64 i = 1; i <= 3; ++i) d.perm(i, n, 1) = 1.2345678e-13 * static_cast<double>(i * n);
        d.p1(4 * n - 3) = 1.2345678901234e5 * static_cast<double>(n);
        d.p1(4 * n - 2) = -3.0e-3 / static_cast<double>(n);
        // 10.000000000001 needs all 14 digits; with fewer the last 1 would be lost in SAVE.
        d.p1(4 * n - 1) = 10.0 + 1.0e-12;
        d.p1(4 * n) = 25.987654321 + static_cast<double>(n);
    }
    d.cyc.kcyc = 77;
    d.cyc.iterc = 1234;
    d.cyc.sumtim = 3.15576e7;
    d.pov6 = 100.0;
}

TEST(GridIncon, SaveReadBackAsInconRestoresTheState) {
    GridRun g("basic");
    mesh_only(g);
    ASSERT_TRUE(load_initial_conditions(g.r()));
    set_state(g.r());
    driver::wrifi(g.r());
    {
        const auto save = g.file_lines("SAVE");
        EXPECT_EQ(save[0], "INCON -- INITIAL CONDITIONS FOR      6 ELEMENTS AT TIME  3.155760E+07");
        // Porosity 0.1 + 0.01234567 and, for n = 1, permeabilities of 1, 2 and 3 times
        // 1.2345678e-13.
        EXPECT_EQ(save[1], "A1  1           1.12345670E-01 1.23456780E-13 2.46913560E-13 3.70370340E-13");
        EXPECT_EQ(save[2], " 1.2345678901234E+05-3.0000000000000E-03 1.0000000000001E+01 2.6987654321000E+01");
        EXPECT_EQ(save[13], "+++  ");
        EXPECT_EQ(save[14], "    77  1234  2 0.10000000E+03 0.31557600E+08");
        // A header, two lines for each of six elements, the +++ line and the restart record: 1 +
        // 12 + 1 + 1 = 15.
        EXPECT_EQ(save.size(), 15u);
        EXPECT_TRUE(g.out_has(" WRITE FILE *SAVE* AFTER     77 TIME STEPS  ---  THE TIME IS 3.155760E+07 SECONDS"));
    }
    auto& a = g.r().drv;
    // Copied by value, since reset() destroys the Run that a refers to.
    const auto e4 = a.e4.vec(), p1 = a.p1.vec(), perm = a.permrct.vec();
    // file_lines() has already flushed SAVE, so the copy is complete; it must be in place before
    // reset() opens INCON.
    std::filesystem::copy_file(g.dir / "SAVE", g.dir / "INCON", std::filesystem::copy_options::overwrite_existing);
    g.reset();
    mesh_only(g);
    ASSERT_TRUE(load_initial_conditions(g.r()));
    auto& b = g.r().drv;
    // The porosities and permeabilities of set_state fit in the nine digits SAVE holds, so
    // rounding in the file adds no error worth allowing for.
    for (std::size_t k = 0; k < e4.size(); ++k) EXPECT_NEAR(b.e4.vec()[k], e4[k], 1e-9 * e4[k]);
    for (std::size_t k = 0; k < p1.size(); ++k) EXPECT_NEAR(b.p1.vec()[k], p1[k], 1e-13 * std::fabs(p1[k])) << k;
    // Three directions for six elements; entries past these 18 are not compared.
    for (std::size_t k = 0; k < 18; ++k) EXPECT_NEAR(b.permrct.vec()[k], perm[k], 1e-9 * perm[k]);
    EXPECT_EQ(b.cyc.kcyc, 77);
    EXPECT_EQ(b.cyc.iterc, 1234);
    EXPECT_DOUBLE_EQ(b.cyc.tstart, 3.15576e7);
    EXPECT_DOUBLE_EQ(b.pov6, 100.0);
}

TEST(GridIncon, SaveWithoutRockValuesKeepsMaterialValuesWhenReadBack) {
    GridRun g("basic");
    mesh_only(g);
    ASSERT_TRUE(load_initial_conditions(g.r()));
    set_state(g.r());
    // With this value wrifi leaves the porosity and permeabilities off the element lines.
    g.r().drv.mop_react.mopr[5] = 2;
    driver::wrifi(g.r());
    // Besides the check, this call flushes SAVE to disk for the copy that follows.
    EXPECT_EQ(g.file_lines("SAVE")[1], "A1  1");
    std::filesystem::copy_file(g.dir / "SAVE", g.dir / "INCON", std::filesystem::copy_options::overwrite_existing);
    // Blank rock fields must act alike in both ways of reading. Without START a written zero would
    // replace the material value, as the first test shows, but a blank does not.
    for (int start : {0, 1}) {
        g.reset();
        g.r().drv.dx.start = start;
        mesh_only(g);
        ASSERT_TRUE(load_initial_conditions(g.r()));
        auto& b = g.r().drv;
        EXPECT_DOUBLE_EQ(b.e4(4), 0.2) << start;             // ROCK2
        EXPECT_DOUBLE_EQ(b.perm(2, 4, 1), 5.0e-13) << start;
        EXPECT_DOUBLE_EQ(b.permwbore7(1), 3.0e-14) << start;
        EXPECT_NEAR(b.p1(1), 1.2345678901234e5, 1e-8);
    }
}

}  // namespace
}  // namespace kx::test
