// The waters block of chemical.inp on a hand-built brine system: what a
// small grid holds after two initial waters (one by rock name) and one
// injection water, and the read and consistency errors of the block.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "../geochem/block_system.hpp"
#include "chem_input/db_common.hpp"
#include "chem_setup/chem_inp.hpp"
#include "lower_part_fixture.hpp"
#include "chem_setup/waters.hpp"
#include "common/messages.hpp"

namespace kx::chem_setup {
namespace {

using geochem::test::ChemSystem;

// Water, H+, Na+, Cl- with OH- and the mineral halite; four grid blocks:
// 1 ROCK1 index 1, 2 ROCK2 index 0, 3 ROCK1 index 2, 4 ROCK1 index 0.
struct BrineGrid : ChemSystem {
    BrineGrid() {
        primary("h2o", 0.0, 0.0);
        primary("h+", 1.0, 3.08);
        primary("na+", 1.0, 1.91);
        primary("cl-", -1.0, 1.81);
        complex("oh-", -1.0, 1.40, {{"h2o", 1.0}, {"h+", -1.0}}, 13.9951);
        mineral("halite", {{"na+", 1.0}, {"cl-", 1.0}}, 1.5855);
        finish();
        logk_in_tables();
        auto& ci = r.chin;
        ci.molweight(p("na+")) = 22.99;
        size_chem_state(r, 4);
        r.flw.transpor1 = 4;
        ci.transport.resize(4, 11);
        auto& g = r.drv;
        g.soch[1] = "ROCK1";
        g.soch[2] = "ROCK2";
        g.e2.resize(4);
        const i64 mat[] = {1, 2, 1, 1}, idx[] = {1, 0, 2, 0};
        for (i64 n = 1; n <= 4; ++n) {
            g.e2(n) = mat[n - 1];
            ci.transport(n, 1) = idx[n - 1];
        }
    }
    WaterTallies tallies;
    void read(const std::string& text) {
        test::read_text(r, text, [&](ChemInp& rd) { tallies = read_waters(rd); });
    }
    bool listed(const std::string& file, const std::string& s) { return test::listed(r, file, s); }
};

const char* const WATERS =
    "# initial and injection waters\n"
    "2 1\n"
    "1 25.0 1.0\n"
    "'h2o' 1 1.0 1.0 ' ' 0\n"
    "'h+' 0 7.0 7.0 ' ' 0\n"
    "'na+' 0 229.9 229.9 ' ' 0\n"          // 229.9 mg/kg: 0.01 mol/kg
    "'cl-' 4 1e-2 1e-2 ' ' 0\n"
    "*\n"
    "-1 150.0 1.0 ROCK2\n"
    "'h2o' 1 1.0 1.0 ' ' 0\n"
    "'h+' 3 1e-6 1e-6 ' ' 0\n"
    "'cl-' 1 1e-1 1e-1 ' ' 0\n"
    "'na+' 4 1e-1 1e-1 ' ' 0\n"
    "*\n"
    "# the injection water\n"
    "7\n"
    "'h2o' 1 1.0 2.0 ' ' 0\n"             // totals per 2 kg of water
    "'h+' 3 1e-7 1e-7 ' ' 0\n"
    "'na+' 1 0.4 0.4 ' ' 0\n"
    "'cl-' 4 0.2 0.2 ' ' 0\n"
    "*\n";

TEST(ReadWaters, TwoInitialWatersOneByRockNameAndAnInjectionWater) {
    BrineGrid s;
    s.read(WATERS);
    const auto& cg = s.r.chs.chemgrid;
    const i64 na = s.p("na+"), cl = s.p("cl-"), h = s.p("h+");
    struct Row {
        i64 water;   // the water the block holds
        double na;   // its sodium total
        i64 zone;    // its initial-water index afterwards
    } rows[] = {{1, 0.01, 1}, {2, 0.1, 2}, {2, 0.1, 2}, {0, 0.0, 0}};
    for (i64 n = 1; n <= 4; ++n) {
        const Row& w = rows[n - 1];
        EXPECT_NEAR(cg.ttot(n, cl), w.na, 2e-6) << n;   // chloride and sodium balance near neutral pH
        EXPECT_EQ(s.r.chin.transport(n, 1), w.zone) << n;
        if (w.water == 0) {
            EXPECT_EQ(cg.ph(n), 0.0);
            EXPECT_EQ(cg.conc(n, na), 0.0);
            continue;
        }
        EXPECT_NEAR(cg.ttot(n, na), w.na, 2e-6) << n;
        EXPECT_EQ(cg.conc(n, s.p("h2o")), 55.50929781) << n;
        EXPECT_EQ(s.r.chs.tot_solid_aq.type(n, h), 3) << n;   // pH given as type 0 becomes a fixed activity
    }
    EXPECT_NEAR(cg.ph(1), 7.0, 1e-9);
    EXPECT_NEAR(cg.ph(2), 6.0, 1e-9);
    // the injection water fills row 1 whatever its number; totals per kg of water
    EXPECT_NEAR(cg.inject(1, na), 0.2, 1e-12);
    EXPECT_NEAR(cg.inject(1, cl), 0.2, 1e-6);
    EXPECT_EQ(s.tallies.nwater(1), 4);
    EXPECT_GE(s.tallies.max_iter, 1);
    EXPECT_EQ(s.tallies.icon(h), 3);   // the last water's types
    EXPECT_TRUE(s.listed("chemical.out", " Initial Water Type and Rock Name=   2  ROCK2"));
    EXPECT_TRUE(s.listed("chemical.out", " Injection Water Type =   7"));
    EXPECT_TRUE(s.listed("chemical.out", " water pressure (bar) =    4.76"));   // saturation pressure at 150 C
    EXPECT_TRUE(s.listed("chemical.out", "     Number of injection waters:   1"));
}

TEST(ReadWaters, NoWatersWhenTheCountRecordIsAQuotedStar) {
    BrineGrid s;
    s.read("'*'\n");
    EXPECT_TRUE(s.listed("chemical.out", "     Number of initial waters:      0"));
    EXPECT_EQ(s.r.chs.chemgrid.ph(1), 0.0);
}

TEST(ReadWaters, ErrorsOfTheBlock) {
    const std::string w1 = "1 25.0 1.0\n";
    const std::string h2o = "'h2o' 1 1.0 1.0 ' ' 0\n", hp = "'h+' 3 1e-7 1e-7 ' ' 0\n",
                      na = "'na+' 1 1e-2 1e-2 ' ' 0\n", cl = "'cl-' 4 1e-2 1e-2 ' ' 0\n";
    struct Case {
        const char* what;
        std::string text;
        const char* file;
        const char* line;
    } cases[] = {
        {"too many injection waters", "0 21\n", "chemical.out", "should be greater than____  21"},
        {"short count record", "1\n", "runlog.out", "error reading initial water zone in chemical.inp"},
        {"repeated species, one missing", "1 0\n" + w1 + h2o + hp + na + na + "*\n", "chemical.out", "is given twice"},
        {"missing species", "1 0\n" + w1 + h2o + hp + na + "*\n", "chemical.out",
         "error in number of primary species in zone="},
        {"short species record", "1 0\n" + w1 + h2o + hp + "'na+' 1 1e-2 1e-2\n" + cl + "*\n", "chemical.out",
         "error reading initial water zone="},
        {"unknown fixing mineral", "1 0\n" + w1 + h2o + hp + "'na+' 2 1e-2 0 'gypsum' 0\n" + cl + "*\n",
         "chemical.out", "cannot find mineral or gas specified to fix this species"},
        {"mineral without the species", "1 0\n" + w1 + h2o + "'h+' 2 1e-7 0 'halite' 0\n" + na + cl + "*\n",
         "chemical.out", "the mineral or gas specified does not contain"},
        {"type 0 without molecular weight", "1 0\n" + w1 + h2o + hp + na + "'cl-' 0 350 350 ' ' 0\n*\n",
         "chemical.out", "has no molecular weight"},
        {"over-saline water", "1 0\n" + w1 + h2o + hp + "'na+' 1 20.0 20.0 ' ' 0\n" + cl + "*\n", "runlog.out",
         "Maximum ionic strength (stimax) exceeded"},
    };
    for (const auto& c : cases) {
        BrineGrid s;
        EXPECT_THROW(s.read(c.text), RunStop) << c.what;
        EXPECT_TRUE(s.listed(c.file, c.line)) << c.what;
    }
}

}  // namespace
}  // namespace kx::chem_setup
