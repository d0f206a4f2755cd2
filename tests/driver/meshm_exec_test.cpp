/*
 * Runs the mesh generation block on small inputs and checks which labels it accepts, how many
 * records of flow.inp it consumes, what it lists and which mesh files it leaves. The cases hand
 * their records to MeshRun, which writes flow.inp, and after the run they look mainly at the
 * records each file object holds. A blank label ends the block, so inputs meant to run to
 * completion finish with one.
 */
#include <fstream>

#include "meshm_fixture.hpp"

using namespace meshm_test;

namespace {

// Two unit cells in a row. The closing blank ends the XYZ data but not the whole block, so callers
// append another one.
const std::vector<std::string> small_xyz = {"XYZ", "       0.0", "NX       2       1.0", "NY       1       1.0",
                                            "NZ       1       1.0", ""};
// Two continua, one given fraction of 0.05 and a block width of 1.0 in columns 11-20. The two
// cells of small_xyz thus become 2 x 2 = 4 elements.
const std::vector<std::string> small_minc = {"MINC", "PART ONE-D", "  2  1OUT        1.0", "      0.05"};

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(MeshmExec, BlankLabelEndsTheBlockAndChangesNoFile) {
    MeshRun t;
    t.r.files.get("MESH").write("ELEME keep");
    t.input({"", "ENDCY"});
    kx::driver::meshm(t.r);
    EXPECT_EQ(t.file("MESH"), std::vector<std::string>{"ELEME keep"});
    EXPECT_FALSE(t.r.files.get("MINC").is_open());
    EXPECT_EQ(t.r.drv.mmc.minc_count, 0);
    // the reader goes on with the record after the blank label
    EXPECT_EQ(t.r.files.get("flow.inp").position(), 1);
    const std::vector<std::string> want = {"", std::string(" ") + std::string(131, '*'), "",
                                           " MESH GENERATION COMPLETE --- EXIT FROM MODULE *GRIDSMITH*", ""};
    EXPECT_EQ(t.listing(), want);
}

TEST(MeshmExec, UnknownLabelsStop) {
    // All five columns of a label count, and so does case: MINCX differs from MINC in column 5
    // alone, and "rz2d " from RZ2D in its letters.
    for (const std::string label : {"RZ2D1", "rz2d ", "XYZ1", "XYZ 1", "MINCX", "PATT", "MESHM"}) {
        MeshRun t;
        EXPECT_EQ(t.stop_message({label, ""}),
                  "GRIDSMITH HAS READ UNKNOWN BLOCK LABEL " + pad(label, 5) + "  ---  STOP EXECUTION")
            << label;
    }
    MeshRun t;
    const std::string msg = t.stop_message({"PATTY"});
    EXPECT_NE(msg.find("Error in file flow.inp, line 2"), std::string::npos) << msg;
}

TEST(MeshmExec, PattyConsumesOnlyItsRecord) {
    MeshRun t;
    t.run({"PATTY", "", "NEXT"});
    EXPECT_EQ(t.r.files.get("flow.inp").position(), 2);
}

TEST(MeshmExec, BannersAndPageControl) {
    MeshRun t;
    t.run(join({small_xyz, small_minc, {""}}));
    const auto& out = t.listing();
    const std::string stars = std::string(" ") + std::string(131, '*');
    const std::string banners[] = {
        std::string(" *") + std::string(20, ' ') + "GRIDSMITH - XYZ: GENERATE 1, 2, OR 3-D CARTESIAN MESH" + std::string(56, ' ') + "*",
        std::string(" *") + std::string(18, ' ') + "GRIDSMITH - MINC: GENERATE MULTIPLE INTERACTING CONTINUA MESH FOR FRACTURED MEDIUM" +
            std::string(29, ' ') + "*"};
    for (const auto& b : banners) {
        EXPECT_EQ(b.size(), 132u);
        bool seen = false;
        // Starts at 2 and stops one short of the end because a match looks at the two records
        // before it and the one after.
        for (std::size_t k = 2; k + 1 < out.size(); ++k)
            if (out[k] == b) {
                seen = true;
                EXPECT_EQ(out[k - 2], "\f");
                EXPECT_EQ(out[k - 1], stars);
                EXPECT_EQ(out[k + 1], stars);
            }
        EXPECT_TRUE(seen) << b;
    }
    EXPECT_EQ(t.r.drv.ff, '\f');

    MeshRun u;
    u.run({"RZ2D", "RADII", "    2", "       1.0       2.0", "LAYER", "    1", "       1.0", ""});
    EXPECT_TRUE(u.listed(std::string(" *") + std::string(20, ' ') + "GRIDSMITH - RZ2D: GENERATE 2-D R-Z MESH" + std::string(70, ' ') + "*"));
}

TEST(MeshmExec, MincFileAndCountAcrossSubBlocks) {
    {
        MeshRun t;
        t.run(join({small_xyz, small_minc, small_minc, {""}}));
        EXPECT_EQ(t.r.drv.mmc.minc_count, 2);
        EXPECT_TRUE(t.listed(" FILE *MINC* DOES NOT EXIST --- OPEN AS A NEW FILE"));
        EXPECT_TRUE(t.listed(" FILE *MINC* EXISTS --- OPEN AS AN OLD FILE"));
        // the second partitioning rewrote MINC: one mesh of 2 x 2 elements
        EXPECT_EQ(parse(t.file("MINC")).el.size(), 4u);
    }
    {
        // an XYZ mesh after the partitioning replaces MESH; the count stays
        MeshRun t;
        t.run(join({small_xyz, small_minc, {"XYZ", "       0.0", "NX       5       1.0", "NY       1       1.0",
                                            "NZ       1       1.0", ""},
                    {""}}));
        EXPECT_EQ(t.r.drv.mmc.minc_count, 1);
        EXPECT_EQ(parse(t.file("MESH")).el.size(), 5u);
        EXPECT_EQ(parse(t.file("MINC")).el.size(), 4u);
    }
    {
        // a MINC file left by an earlier run is opened and replaced
        MeshRun t;
        {
            // The stream closes at the end of this scope, so the old records are on disk before
            // the run opens the file.
            std::ofstream old(t.dir / "MINC");
            old << "ELEME\nOLD 1\n";
        }
        t.run(join({small_xyz, small_minc, {""}}));
        EXPECT_TRUE(t.listed(" FILE *MINC* EXISTS --- OPEN AS AN OLD FILE"));
        EXPECT_EQ(t.file("MINC").front(), "ELEME");
        EXPECT_EQ(parse(t.file("MINC")).el.size(), 4u);
        // The file is read back through a separate stream below, so the records must be written
        // out first.
        t.r.files.flush_all();
        std::ifstream back(t.dir / "MINC");
        std::string first, second;
        std::getline(back, first);
        std::getline(back, second);
        // The fracture part of primary element "A11 1" has its first character replaced by a
        // blank; the old "OLD 1" is gone.
        EXPECT_EQ(second.substr(0, 5), " 11 1");
    }
}
