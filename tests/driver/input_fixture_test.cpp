// One flow input holding every block the reader copies or stores, read to
// its end: the blocks do not disturb one another.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "input_test_helper.hpp"

using kxtest::InputRun;

namespace {

std::vector<std::string> fixture_records(std::string& title) {
    std::ifstream f(std::string(KX_TEST_DATA) + "/input/all_blocks.inp");
    std::vector<std::string> recs;
    std::string line;
    std::getline(f, title);
    while (std::getline(f, line)) recs.push_back(line);
    return recs;
}

}  // namespace

TEST(InputFixture, AllBlocksReadToTheEnd) {
    std::string title;
    auto recs = fixture_records(title);
    ASSERT_FALSE(recs.empty());
    InputRun t(recs, title);
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.solid.nm, 2);
    EXPECT_DOUBLE_EQ(d.ref_tc, 25.0);
    EXPECT_EQ(d.rpcap.irp[1], 7);
    EXPECT_DOUBLE_EQ(d.soin[1][1], 1.0e5);
    EXPECT_EQ(d.eosel.ie[1], 1);
    EXPECT_EQ(d.solvr1.matslv, 5);
    EXPECT_EQ(d.mop_react.mopr[2], 1);
    EXPECT_EQ(d.plotting.nx, 10);
    EXPECT_DOUBLE_EQ(d.dipa_at(2, 3), 2.0e-9);
    EXPECT_EQ(d.tim.n_print, 5);
    EXPECT_DOUBLE_EQ(d.tim.t[5], 3.1e5);
    EXPECT_EQ(d.tdlt.nrec, 2);
    EXPECT_DOUBLE_EQ(d.dtdm.delten, 1.0);
    EXPECT_EQ(d.steprk2[201], 2);
    EXPECT_EQ(d.poiseu.nlines, 1);
    EXPECT_EQ(d.inp.elem_records, 3);
    EXPECT_EQ(d.nn.ncon, 9);
    EXPECT_EQ(d.nn.nogn, 5);
    EXPECT_EQ(d.fgt1.nfoft, 1);
    EXPECT_EQ(d.fgt1.ngoft, -1);
    EXPECT_EQ(d.fgt3.ncoft, 1);
    EXPECT_EQ(d.dx.start, 1);
    EXPECT_EQ(d.v.vers_switch, 0);
    EXPECT_EQ(d.inp.comment_count, 0);
    // ten elements of the series and one with a material number (B 1 is dropped), nine connections
    const auto& mesh = t.lines("MESH");
    EXPECT_EQ(mesh.size(), 1u + 10u + 1u + 1u + 1u + 9u + 1u);
    EXPECT_EQ(mesh[10], "A1110" + std::string(10, ' ') + "    1" + "0.1500E+01" + "0.0000E+00" + "0.0000E+00" +
                            "0.1000E+03" + "-.2500E-02" + "0.0000E+00" + std::string(9, ' ') + "0");
    EXPECT_EQ(t.lines("INCON").size(), 1u + 4u + 2u);
}
