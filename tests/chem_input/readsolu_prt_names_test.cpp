// Resolution of the print names against the chemical system's name table.
#include <gtest/gtest.h>

#include <filesystem>

#include "chem_input/prt_names.hpp"
#include "common/messages.hpp"
#include "readsolu_fixture.hpp"

namespace kx::test {
namespace {

using chem_input::get_prt_dat;
using chem_input::getind;

std::string n20(const std::string& s) {
    std::string t = s;
    t.resize(20, ' ');
    return t;
}

// primary h2o, h+, ca+2, hco3-; complexes oh-, co3-2, caco3(aq), ca+2 (a
// duplicate); minerals calcite, dolomite; exchanged na+, ca+2; surface hfo_oh2+
struct System {
    SoluRun s{"prt", "", 3};
    System() {
        auto& c = s.r->chin;
        const char* pri[] = {"h2o", "h+", "ca+2", "hco3-"};
        const char* aqx[] = {"oh-", "co3-2", "caco3(aq)", "ca+2"};
        c.solute11(1) = 4;
        c.ichemcons(1) = 4;
        c.ichemcons(3) = 2;
        c.ichemcons(11) = 1;
        c.ichemcons(12) = 2;
        for (int k = 0; k < 4; ++k) {
            c.names(1 + k) = pri[k];
            c.names(46 + k) = aqx[k];
            c.names(271 + k) = pri[k];
            c.names(275 + k) = aqx[k];
        }
        c.names(541) = "calcite";
        c.names(542) = "dolomite";
        c.names(611) = "na+";
        c.names(612) = "ca+2";
        c.names(626) = "hfo_oh2+";
        s.r->files.get("runlog.out").open_new();
    }
};

TEST(PrtNames, ResolvesNormalisedNamesPerList) {
    System sys;
    auto& c = sys.s.r->chin;
    c.wricon(3) = 2;
    c.wricon2(1) = n20("Ca++");
    c.wricon2(2) = n20("  HCO3-");
    c.wricon(4) = 1;
    c.wricon2(46) = n20("Dolomite");
    c.wricon(5) = 3;   // aqueous list: primaries first, so h+ is 2
    c.wricon2(106) = n20("CO3--");
    c.wricon2(107) = n20("H+");
    c.wricon2(108) = n20("CA++");   // the primary ca+2, before the complex of that name
    c.wricon(6) = 1;
    c.wricon2(331) = n20("Hfo_OH2+");
    c.wricon(7) = 1;
    c.wricon2(376) = n20("Ca++");
    get_prt_dat(*sys.s.r);
    EXPECT_EQ(c.wricon(209), 3);
    EXPECT_EQ(c.wricon(210), 4);
    EXPECT_EQ(c.wricon2(1), n20("ca+2"));
    EXPECT_EQ(c.wricon2(2), n20("hco3-"));
    EXPECT_EQ(c.wricon(434), 2);
    EXPECT_EQ(c.wricon(494), 6);
    EXPECT_EQ(c.wricon(495), 2);
    EXPECT_EQ(c.wricon(496), 3);
    EXPECT_EQ(c.wricon(719), 1);
    EXPECT_EQ(c.wricon(764), 2);
}

TEST(PrtNames, NumberedAndEmptyListsStayAsGiven) {
    System sys;
    auto& c = sys.s.r->chin;
    c.wricon(3) = 2;   // given by numbers: first name blank
    c.wricon(209) = 7;
    c.wricon(210) = 9;
    c.wricon(4) = 0;   // count 0 with a stale name
    c.wricon2(46) = n20("nosuchmineral");
    get_prt_dat(*sys.s.r);
    EXPECT_EQ(c.wricon(209), 7);
    EXPECT_EQ(c.wricon(210), 9);
    EXPECT_EQ(c.wricon(434), 0);
}

TEST(PrtNames, UnknownNameStopsAtTheFirstOne) {
    System sys;
    auto& c = sys.s.r->chin;
    c.wricon(3) = 3;
    c.wricon2(1) = n20("H+");
    c.wricon2(2) = n20("Mg++");
    c.wricon2(3) = n20("Fe++");
    c.wricon(4) = 1;
    c.wricon2(46) = n20("Calcite");
    EXPECT_THROW(get_prt_dat(*sys.s.r), RunStop);
    EXPECT_EQ(c.wricon(209), 2);
    EXPECT_EQ(c.wricon2(3), n20("Fe++"));      // names after the failing one untouched
    EXPECT_EQ(c.wricon2(46), n20("Calcite"));  // and the lists after it
    sys.s.r->files.flush_all();
    const auto log = sys.s.log_lines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "");
    EXPECT_EQ(log[1], "     species to print, mg+2                ");
    EXPECT_EQ(log[2], "       is not part of the chemical system - stop");
}

TEST(PrtNames, GetindOnATable) {
    System sys;
    const std::vector<std::string> table = {"na+", "cl-", "so4-2", "cl-", "a23456789012345678901"};
    std::vector<std::string> list = {"CL-", "SO4--", "  Na+", "A2345678901234567890"};
    std::vector<i64> idx(4, -1);
    getind(*sys.s.r, 5, 4, table, list, idx);
    EXPECT_EQ(idx, (std::vector<i64>{2, 3, 1, 5}));
    EXPECT_EQ(list[1], n20("so4-2"));
    // only the first entries of the table are searched
    std::vector<std::string> one = {"So4--"};
    std::vector<i64> i1(1, 0);
    EXPECT_THROW(getind(*sys.s.r, 2, 1, table, one, i1), RunStop);
    EXPECT_EQ(i1[0], 0);
    sys.s.r->files.flush_all();
    EXPECT_EQ(sys.s.log_lines().at(1), "     species to print, so4-2               ");
    EXPECT_THROW(getind(*sys.s.r, 6, 1, table, one, i1), RunStop);
}

}  // namespace
}  // namespace kx::test
