// Sinks and sources and fixed-state elements: tables, type indices, dropped
// records, index sections, GOFT names and the fixed-state hold.
#include "common/messages.hpp"
#include "driver/mesh_loader.hpp"
#include "grid_fixture.hpp"

namespace kx::test {
namespace {

using driver::load_fixed_states;
using driver::load_mesh;
using driver::load_sources;

void load_basic(GridRun& g) {
    ASSERT_TRUE(load_mesh(g.r()));
    ASSERT_TRUE(load_sources(g.r()));
}

TEST(GridSources, TypesTablesAndDroppedRecords) {
    GridRun g("basic");
    load_basic(g);
    auto& d = g.r().drv;
    // src06 (unknown type, with a two-entry table) and fw003 (missing table file) are dropped
    ASSERT_EQ(d.nn.nogn, 9);
    const std::vector<std::string> src = {"src01", "src02", "src03", "src04", "src05",
                                          "well1", "fw001", "fw002", "src10"};
    // MASS 1, WATR the water 1, NACL the salt 2, COM3, HEAT = NK1, DELV = NK1+1, F-type = NK1+2, MASS
    const std::vector<i64> type = {1, 1, 2, 3, 4, 5, 6, 6, 1};
    const std::vector<i64> elem = {1, 2, 3, 3, 4, 1, 2, 5, 0};
    for (i64 m = 1; m <= 9; ++m) {
        const auto k = static_cast<std::size_t>(m - 1);
        EXPECT_EQ(d.g5(m), src[k]);
        EXPECT_EQ(d.g12(m), type[k]) << m;
        EXPECT_EQ(d.g9(m), elem[k]) << m;
    }
    EXPECT_DOUBLE_EQ(d.g7(1), 1.5);
    EXPECT_DOUBLE_EQ(d.g8(1), 1.0e5);
    EXPECT_DOUBLE_EQ(d.g8save(1), 1.0e5);
    EXPECT_DOUBLE_EQ(d.g7(2), -0.5);
    // rate table of src04 (LTAB -3, enthalpy flag E)
    EXPECT_EQ(d.g6(4), -3);
    EXPECT_EQ(d.g11(4), 0);
    EXPECT_EQ(d.g11(5), 3);   // running offset, no entries of its own
    EXPECT_EQ(d.g11(9), 3);
    const double t[] = {0.0, 1.0e3, 2.0e3}, q[] = {0.1, 0.2, 0.3}, h[] = {1.0e5, 2.0e5, 3.0e5};
    for (i64 k = 1; k <= 3; ++k) {
        EXPECT_DOUBLE_EQ(d.g1(k), t[k - 1]);
        EXPECT_DOUBLE_EQ(d.g2(k), q[k - 1]);
        EXPECT_DOUBLE_EQ(d.g3(k), h[k - 1]);
    }
    // conductivity-factor table of src05
    EXPECT_EQ(d.kthtable(5), 2);
    EXPECT_DOUBLE_EQ(d.efkth[1], 0.0);
    EXPECT_DOUBLE_EQ(d.efkth[2], 1.0e6);
    EXPECT_DOUBLE_EQ(d.efkth[11], 1.0);
    EXPECT_DOUBLE_EQ(d.efkth[12], 2.0);
    EXPECT_DOUBLE_EQ(d.efkth[3], 0.0);
    // deliverability well: no table, LTAB kept as the layer count
    EXPECT_EQ(d.g6(6), 3);
    EXPECT_DOUBLE_EQ(d.g13(6), 2.0e-12);
    EXPECT_DOUBLE_EQ(d.g14(6), 5.0e5);
    EXPECT_DOUBLE_EQ(d.g15(6), 10.0);
    // two F-type sources share one wellbore table read once
    EXPECT_EQ(d.g28(7), 1);
    EXPECT_EQ(d.g28(8), 1);
    EXPECT_DOUBLE_EQ(d.g13(7), 3.0);
    EXPECT_DOUBLE_EQ(d.g13(8), 4.0);
    EXPECT_EQ(d.g27(1), "Fwell");
    EXPECT_EQ(d.g29(1), 2);
    EXPECT_EQ(d.g30(1), 3);
    EXPECT_EQ(d.g31(1), 0);
    const double w[] = {1.0, 2.0, 1e5, 2e5, 3e5, 1e6, 1.1e6, 1.2e6, 2e6, 2.1e6, 2.2e6};
    ASSERT_EQ(d.g3a.size(), 11);
    for (i64 k = 1; k <= 11; ++k) EXPECT_DOUBLE_EQ(d.g3a(k), w[k - 1]) << k;

    EXPECT_TRUE(g.out_has(" IGNORE UNKNOWN GENERATION OPTION *XXXX * AT ELEMENT *A1  2* SOURCE *src06*"));
    EXPECT_TRUE(g.out_has(" Invalid F-type GENER item;  file *Fnone* is not available"));
    EXPECT_TRUE(g.out_has(" IGNORE UNKNOWN GENERATION OPTION *Fnone* AT ELEMENT *A1  1* SOURCE *fw003*"));
    EXPECT_TRUE(g.out_has(" REFERENCE TO UNKNOWN ELEMENT *ZZZ99* AT SOURCE #      9 --- WILL IGNORE SOURCE"));

    const auto f = g.file_lines("GENER");
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[f.size() - 2], "+++  ");
    EXPECT_EQ(f.back(), "    1    2    3    3    4    1    2    5    0");
}

TEST(GridSources, SecondRunReadsTheIndexSection) {
    GridRun g("basic");
    load_basic(g);
    const auto g9 = g.r().drv.g9.vec();
    const auto g12 = g.r().drv.g12.vec();
    const auto lines = g.file_lines("GENER");
    g.reset();
    load_basic(g);
    auto& d = g.r().drv;
    EXPECT_EQ(d.nn.nogn, 9);
    EXPECT_EQ(std::vector<i64>(d.g9.vec().begin(), d.g9.vec().begin() + 9),
              std::vector<i64>(g9.begin(), g9.begin() + 9));
    EXPECT_EQ(std::vector<i64>(d.g12.vec().begin(), d.g12.vec().begin() + 9),
              std::vector<i64>(g12.begin(), g12.begin() + 9));
    EXPECT_EQ(g.out_count(" REFERENCE TO UNKNOWN ELEMENT"), 0);   // names are not matched again
    EXPECT_EQ(g.file_lines("GENER"), lines);
}

TEST(GridSources, GoftNamesNeedASourceWithAnElement) {
    GridRun g("basic");
    auto& d = g.r().drv;
    d.fgt1.ngoft = 3, d.fgt1.ngoft_found = 3;
    d.fgt2.goft[1] = "src03";   // a source name
    d.fgt2.goft[2] = "A1  2";   // an element name: first source there
    d.fgt2.goft[3] = "src10";   // its element is unknown
    load_basic(g);
    EXPECT_EQ(d.fgt1.goft_index[1], 3);
    EXPECT_EQ(d.fgt1.goft_index[2], 2);
    EXPECT_EQ(d.fgt1.goft_index[3], 0);
    EXPECT_EQ(d.fgt1.ngoft_found, 2);
    EXPECT_TRUE(g.out_has(" element *src10* in data block \"GOFT\" does not have a valid \"GENER\" item - ignore "
                          "this and proceed"));
}

TEST(GridSources, EmptyFileHoldsNoSources) {
    GridRun g("basic");
    g.write("GENER", {});
    g.reset();
    auto& d = g.r().drv;
    d.fgt1.ngoft = 1, d.fgt1.ngoft_found = 1;
    d.fgt2.goft[1] = "src01";
    load_basic(g);
    EXPECT_EQ(d.nn.nogn, 0);
    EXPECT_EQ(d.fgt1.ngoft_found, 0);
    EXPECT_TRUE(g.file_lines("GENER").empty());
}

TEST(GridSources, TableLengthsAndWellboreNames) {
    // |LTAB| > 1 reads a table; 1, 0 and -1 do not; a wellbore file outside the run directory is refused
    GridRun g("basic");
    g.write("GENER", {"GENER",
                      "A1  1s0001                  -2     MASS        1.0",
                      "           1.0           2.0", "           3.0           4.0",
                      "A1  1s0002                   1     MASS        1.0",
                      "A1  1s0003                  -1     MASS        1.0",
                      "A1  1s0004                         F../x       1.0",
                      ""});
    g.reset();
    load_basic(g);
    auto& d = g.r().drv;
    EXPECT_EQ(d.nn.nogn, 3);
    EXPECT_DOUBLE_EQ(d.g1(2), 2.0);
    EXPECT_DOUBLE_EQ(d.g2(2), 4.0);
    EXPECT_EQ(d.g11(2), 2);
    EXPECT_EQ(d.g11(3), 2);
    EXPECT_TRUE(g.out_has(" Invalid F-type GENER item;  file *F../x* is not available"));
}

TEST(GridSources, TruncatedTableNamesFileAndLine) {
    GridRun g("basic");
    g.write("GENER", {"GENER", "A1  1s0001                  -5     MASS        1.0", "           1.0"});
    g.reset();
    ASSERT_TRUE(load_mesh(g.r()));
    try {
        load_sources(g.r());
        ADD_FAILURE();
    } catch (const RunStop& e) {
        EXPECT_NE(std::string(e.what()).find("GENER, line 4"), std::string::npos) << e.what();
    }
}

TEST(GridFixedStates, TablesIndicesAndMessages) {
    GridRun g("basic");
    load_basic(g);
    ASSERT_TRUE(load_fixed_states(g.r()));
    auto& d = g.r().drv;
    ASSERT_EQ(d.fixpelem, 4);
    // count as read, 0-based start, element
    const i64 c2[4][3] = {{-3, 0, 1}, {1, 3, 2}, {2, 3, 3}, {0, 5, 0}};
    for (i64 i = 1; i <= 4; ++i)
        for (i64 k = 1; k <= 3; ++k) EXPECT_EQ(d.fptcom2(i, k), c2[i - 1][k - 1]) << i << "," << k;
    // V = 2.0E5 fills the third column of the first item; the third item reads its own
    const double t[] = {0.0, 10.0, 20.0, 5.0, 50.0}, p[] = {1e6, 1.5e6, 2e6, 3e6, 3.5e6}, x[] = {2e5, 2e5, 2e5, 0.25, 0.75};
    ASSERT_EQ(d.fptcom1.dim1(), 5);
    for (i64 e = 1; e <= 5; ++e) {
        EXPECT_DOUBLE_EQ(d.fptcom1(e, 1), t[e - 1]);
        EXPECT_DOUBLE_EQ(d.fptcom1(e, 2), p[e - 1]);
        EXPECT_DOUBLE_EQ(d.fptcom1(e, 3), x[e - 1]);
    }
    EXPECT_TRUE(g.out_has(" REFERENCE TO UNKNOWN ELEMENT *QQQ11* AT FIXGB #      4 --- WILL IGNORE FIX P"));
    const auto f = g.file_lines("FIXPT");
    EXPECT_EQ(f[f.size() - 2], "+++  ");
    EXPECT_EQ(f.back(), "     1     2     3     0");

    g.reset();
    load_basic(g);
    ASSERT_TRUE(load_fixed_states(g.r()));
    EXPECT_EQ(g.r().drv.fptcom2(3, 3), 3);
    EXPECT_EQ(g.out_count(" REFERENCE TO UNKNOWN ELEMENT *QQQ11*"), 0);
}

TEST(GridFixedStates, HoldMultipliesOnceAndUndoesOnlyItsOwnFactor) {
    GridRun g("");
    g.write("MESH", {"ELEME", "A1  1          ROCK1       2.0", "A1  2          ROCK1    1.0E51", ""});
    // two items: A1  1 (normal volume) and A1  2, already above 1.0E50 from the start
    g.write("FIXPT", {"FIXPT", "A1  1                        2     5.0E4", "           0.0          10.0",
                      "         1.0E6         2.0E6", "A1  2                        2     6.0E4",
                      "           0.0          10.0", "         3.0E6         4.0E6", ""});
    g.reset();
    auto& d = g.r().drv;
    ASSERT_TRUE(load_mesh(g.r()));
    ASSERT_TRUE(load_sources(g.r()));
    ASSERT_TRUE(load_fixed_states(g.r()));
    d.p1.resize(8);
    g.r().flw.p2.resize(8, 9.0);
    d.e6.resize(2, 25.0);
    driver::fixed_states(g.r(), 5.0);
    EXPECT_DOUBLE_EQ(d.e3(1), 2.0e55);
    EXPECT_DOUBLE_EQ(d.e3(2), 1.0e51);
    EXPECT_DOUBLE_EQ(d.e5(1), 1.0e6);
    EXPECT_DOUBLE_EQ(d.e6(1), 25.0);   // the temperature is not overwritten by the salt variable
    EXPECT_DOUBLE_EQ(d.p1(1), 1.0e6);
    EXPECT_DOUBLE_EQ(d.p1(2), 5.0e4);
    EXPECT_DOUBLE_EQ(d.p1(5), 3.0e6);
    EXPECT_DOUBLE_EQ(g.r().flw.p2(1), 0.0);
    EXPECT_DOUBLE_EQ(g.r().flw.p2(3), 9.0);
    driver::fixed_states(g.r(), 6.0);   // still inside: not multiplied again
    EXPECT_DOUBLE_EQ(d.e3(1), 2.0e55);
    driver::fixed_states(g.r(), 10.0);  // past the last time
    EXPECT_DOUBLE_EQ(d.e3(1), 2.0);
    EXPECT_DOUBLE_EQ(d.e3(2), 1.0e51);  // never multiplied, never divided
    driver::fixed_states(g.r(), 11.0);
    EXPECT_DOUBLE_EQ(d.e3(1), 2.0);
}

}  // namespace
}  // namespace kx::test
