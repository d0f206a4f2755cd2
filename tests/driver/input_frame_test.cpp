// The keyword loop of the flow-input reader: defaults before reading, the
// small keywords, the comment box, the end keywords and bad input.
#include <gmock/gmock.h>

#include "input_test_helper.hpp"

using kxtest::InputRun;
using kxtest::pad;
using ::testing::HasSubstr;

TEST(InputFrame, TitleAndEndcyOnlyGivesAllDefaults) {
    InputRun t({"ENDCY"});
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.mop_react.mopr[1], 2);
    EXPECT_EQ(d.mop_react.mopr[4], 1);
    EXPECT_EQ(d.mop_react.mopr[2], 0);
    EXPECT_EQ(d.rpcap.def_irp, 5);
    EXPECT_EQ(d.rpcap.def_pcap_type, 1);
    EXPECT_EQ(d.rpcap.def_pcap[3], 1.0);
    // derived dimensions from NK 3, NEQ 4, NPH 3, NB 6
    EXPECT_EQ(d.nn.nk1, 4);
    EXPECT_EQ(d.nn.n_states, 5);
    EXPECT_EQ(d.nn.phase_words, 9);
    EXPECT_EQ(d.nn.nsec, 3 * 9 + 2);
    EXPECT_EQ(d.nn.neq_x2_plus1, 9);
    EXPECT_EQ(d.nnn.nk_init, 3);
    EXPECT_EQ(d.nnn.nvar_init, 4);
    EXPECT_EQ(d.v.skip, 0);
    EXPECT_EQ(d.v.vers_switch, 1);
    EXPECT_EQ(d.dx.work, 8);
    EXPECT_EQ(d.inp.comment_count, 0);
    // no comment box: the listing is empty
    EXPECT_TRUE(t.lines("flow.out").empty());
    ASSERT_EQ(t.lines("VERS").size(), 1u);
    EXPECT_THAT(t.lines("VERS")[0], HasSubstr("      READ ALL DATA PROVIDED THROUGH FILE *INPUT*"));
}

// Without a PARAM block the PARAM defaults still hold (a zero Newton limit or
// reduction factor would stop every run later); MSEC keeps the driver's value.
TEST(InputFrame, ParamDefaultsApplyWithoutParamBlock) {
    InputRun t({"ENDCY"});
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.svz.noite, 8);
    EXPECT_EQ(d.svz.mop[21], 5);
    EXPECT_EQ(d.dop.kdata, 1);
    EXPECT_EQ(d.dtdmn.mcypr, 1);
    EXPECT_EQ(d.dtdmn.msec, 94000000);
    EXPECT_EQ(d.dfm.redlt, 4.0);
    EXPECT_EQ(d.dx.scale, 1.0);
    EXPECT_EQ(d.contst.re1, 1.0e-5);
    EXPECT_EQ(d.contst.re2, 1.0);
    EXPECT_EQ(d.dtdm.for_, 1.0);
    EXPECT_EQ(d.dg.wup, 1.0);
    EXPECT_EQ(d.dg.wnr, 1.0);
    EXPECT_EQ(d.ammis.u, 0.1);
    EXPECT_EQ(d.tim.dt_min, 1.0e-4);
    EXPECT_EQ(d.contst.dfac, 0.0);   // flop settles it
}

TEST(InputFrame, SmallKeywords) {
    InputRun t({"START", "RESTA", "NOVER", "ENDCY"});
    t.run();
    EXPECT_EQ(t.d().dx.start, 1);
    EXPECT_EQ(t.d().v.vers_switch, 0);
    EXPECT_EQ(t.d().inp.comment_count, 0);
}

TEST(InputFrame, CommentBoxShowsUnknownRecords) {
    // a blank record, free text, a lower-case keyword whose record is then a
    // keyword record too, and FOFT without the blank in column 5
    InputRun t({"", "some remark", "foft ", "ABC10", "FOFTX", "ENDCY"});
    t.run();
    EXPECT_EQ(t.d().inp.comment_count, 5);
    const std::string ind(23, ' ');
    const std::string stars(86, '*');
    const std::string empty = "*" + std::string(84, ' ') + "*";
    std::vector<std::string> want = {
        "\f",
        ind + stars,
        ind + empty,
        ind + "*     Comments in Input Data (have encountered   5 records with unknown keywords)    *",
        ind + "*                              (print up to 50 of them)                              *",
        ind + empty,
        ind + stars,
        ind + empty,
        ind + "*  " + pad("", 80) + "  *",
        ind + "*  " + pad("some remark", 80) + "  *",
        ind + "*  " + pad("foft", 80) + "  *",
        ind + "*  " + pad("ABC10", 80) + "  *",
        ind + "*  " + pad("FOFTX", 80) + "  *",
        ind + empty,
        ind + stars,
    };
    EXPECT_EQ(t.lines("flow.out"), want);
    for (std::size_t i = 1; i < want.size(); ++i) EXPECT_EQ(want[i].size(), 23u + 86u) << i;
    EXPECT_FALSE(t.r->files.get("FOFT").is_open());
}

TEST(InputFrame, CommentBoxKeepsFiftyAndCountsAll) {
    std::vector<std::string> recs;
    for (int i = 1; i <= 10000; ++i) recs.push_back("note " + std::to_string(i));
    recs.push_back("ENDCY");
    InputRun t(recs);
    t.run();
    EXPECT_EQ(t.d().inp.comment_count, 10000);
    const auto& out = t.lines("flow.out");
    // form feed, 7 heading lines, 50 comments, 2 closing lines
    ASSERT_EQ(out.size(), 1u + 7u + 50u + 2u);
    EXPECT_THAT(out[3], HasSubstr("(have encountered**** records"));
    EXPECT_THAT(out[8 + 49], HasSubstr("*  note 50 "));
}

TEST(InputFrame, EndfiBypassesFlowAndStillShowsComments) {
    InputRun t({"remark", "ENDFI"});
    t.run();
    EXPECT_EQ(t.d().v.skip, 1);
    const auto& out = t.lines("flow.out");
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], " HAVE READ KEYWORD *ENDFI* IN FILE INPUT --- BYPASS FLOW SIMULATION   " + std::string(62, '*'));
    EXPECT_EQ(out[2], " OPTIONAL  PRINTOUT OF INPUT DATA (FOR MOP(7).NE.0) IS AVAILABLE");
    EXPECT_EQ(out[3], "\f");
    EXPECT_EQ(t.d().inp.comment_count, 1);
}

// Bad input stops with the file, the line and the field; never a crash.
TEST(InputFrame, BadInputStopsNamingFileLineAndField) {
    struct Case {
        std::vector<std::string> recs;
        std::vector<std::string> want;   // pieces of the message
    };
    const std::string p3 = "1.e-5";
    std::vector<Case> cases = {
        // text in a number field (NOITE, line 3)
        {{"PARAM", "ab"}, {"flow.inp", "line 3", "columns 1-2 (NOITE)", "'ab' is not an integer"}},
        // text in a real field
        {{"PARAM", "", "       1.0      x2.0"}, {"flow.inp", "line 4", "columns 11-20 (TIMAX)"}},
        // truncated inside a block
        {{"PARAM", ""}, {"flow.inp", "line 4", "PARAM record 2", "end of file"}},
        // missing end keyword
        {{"NOVER"}, {"flow.inp", "line 3", "ENDCY or ENDFI", "end of file"}},
        // an unknown keyword in lower case is a comment; the missing end then stops
        {{"endcy"}, {"flow.inp", "line 3", "end of file"}},
        // a record longer than 80 columns whose extra columns hold text
        {{"MULTI", pad("    2    3    2    8", 80) + "  9"}, {"flow.inp", "line 3", "columns 81-83", "beyond column 80"}},
        // a number too large for a double
        {{"MULTI", "    2", "PARAM", "", pad("", 10) + "     1e999"}, {"flow.inp", "line 6", "TIMAX", "out of range"}},
        // a list block without its blank end record runs into the next keyword
        {{"ROCKS", "SAND1", "MULTI", "    2", "ENDCY"}, {"flow.inp", "line 4", "ROCKS block is missing"}},
        {{"ELEME", "A   1", "ENDCY"}, {"flow.inp", "line 4", "ELEME block is missing"}},
        {{"FOFT ", "A   1", "ENDCY"}, {"flow.inp", "line 4", "FOFT block is missing"}},
        {{"INDOM", "SAND1", "", "PARAM"}, {"flow.inp", "line 5", "INDOM block is missing"}},
        // prescribed steps with -1 < DELTEN < 0 would give a first step of 0
        {{"PARAM", "", pad("", 20) + "     -0.5"}, {"flow.inp", "line 4", "DELTEN", "-1 or less"}},
    };
    for (const auto& c : cases) {
        InputRun t(c.recs);
        const std::string msg = t.stop_message();
        for (const auto& w : c.want) EXPECT_THAT(msg, HasSubstr(w)) << c.recs.back();
    }
}

TEST(InputFrame, TrailingBlanksBeyondColumn80AreAccepted) {
    InputRun t({"MULTI", pad("    2    3    2    8", 100), "ENDCY"});
    t.run();
    EXPECT_EQ(t.d().nn.nk, 2);
}
