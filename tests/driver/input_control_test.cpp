// Control blocks: PARAM, MULTI, TIMES, SELEC, SOLVR, REACT, OUTPT, DIFFU,
// FOFT, GOFT, COFT.
#include <gmock/gmock.h>

#include "input_test_helper.hpp"

using kxtest::InputRun;
using kxtest::Line;
using kxtest::pad;
using kxtest::R;
using ::testing::HasSubstr;

namespace {

// Feeds short input decks to the reader and checks what lands in the run data: defaults for blank
// fields, implied decimals, counts that decide how many records follow, and stops for lists that
// are too long. Each test builds an InputRun from a list of records, runs it, then looks at stored
// values, opened files or the stop message. Order matters in a deck, since MULTI sets sizes that
// PARAM and DIFFU use. This helper builds one record of eight 10-column numbers rising by one, so
// eight(9) holds 9 to 16.
std::string eight(double first) {
    std::string s;
    for (int i = 0; i < 8; ++i) s += R(std::to_string(static_cast<int>(first) + i) + ".", 10);
    return s;
}

}  // namespace

TEST(InputParam, EveryFieldOfEveryRecord) {
    const std::string mops = "100000100000000400000000";   // MOP(1) 1, MOP(7) 1, MOP(16) 4, MOP(21) blank
    // The records must stand in the order the reader takes them. "wdata" in columns 41-45 calls
    // for the count 3 and three names, and -2 in columns 21-30 calls for two records of step
    // sizes; only then come the 1.E-6 record and the initial values.
    InputRun t({"PARAM",
                Line().put(1, "12").put(3, " 2").put(5, " 100").put(13, "  10").put(17, mops)
                    .put(41, "1.e-9").put(51, "1.8").put(61, R("12345", 10)).put(71, "0.5"),
                Line().put(1, "0.").put(11, "1.e6").put(21, "-2.").put(31, "1.e5").put(41, "wdata")
                    .put(46, "    5").put(51, "9.81").put(71, "2.5-1"),
                " 3", "ABC 1", "ABC 2", "XYZ99",
                eight(1), eight(9),
                Line().put(1, "1.E-6").put(31, "-1.").put(41, "0.5").put(51, "1.D-7"),
                R("1.e5", 20) + R("0.", 20) + R("0.", 20) + R("25.", 20),
                "ENDCY"});
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.svz.noite, 12);
    EXPECT_EQ(d.dop.kdata, 2);
    EXPECT_EQ(d.dtdmn.mcyc, 100);
    EXPECT_EQ(d.dtdmn.msec, 0);     // blank: no wall-clock limit
    EXPECT_EQ(d.dtdmn.mcypr, 10);
    EXPECT_EQ(d.svz.mop[1], 1);
    EXPECT_EQ(d.svz.mop[7], 1);
    EXPECT_EQ(d.svz.mop[16], 4);
    // Column 37 of the record holds a 0, so a zero digit has to end up as 5 as well.
    EXPECT_EQ(d.svz.mop[21], 5);    // blank becomes 5
    EXPECT_EQ(d.svz.mop[24], 0);
    EXPECT_DOUBLE_EQ(d.bind.diff0, 1.0e-9);
    EXPECT_DOUBLE_EQ(d.bind.texp, 1.8);
    EXPECT_DOUBLE_EQ(d.bind.be, 1.2345);   // no decimal point: four implied decimals
    EXPECT_DOUBLE_EQ(d.rcontrol, 0.5);
    EXPECT_DOUBLE_EQ(d.pov6, 0.0);
    EXPECT_DOUBLE_EQ(d.dfm.timax, 1.0e6);
    EXPECT_DOUBLE_EQ(d.tim.deltmx, 1.0e5);
    EXPECT_EQ(d.step, "wdata");
    EXPECT_DOUBLE_EQ(d.tim.dt_min, 0.005);  // 5.3 field "5": three implied decimals
    EXPECT_DOUBLE_EQ(d.cyc.gf, 9.81);
    // Columns 61-70 are blank in this record, so 4.0 is the default.
    EXPECT_DOUBLE_EQ(d.dfm.redlt, 4.0);
    EXPECT_DOUBLE_EQ(d.dx.scale, 0.25);     // exponent with a bare sign
    // The number of names is kept in slot 201, just past the 200 names a list may hold.
    EXPECT_EQ(d.steprk2[201], 3);
    EXPECT_EQ(d.steprk1[1], "ABC 1");
    EXPECT_EQ(d.steprk1[3], "XYZ99");
    EXPECT_TRUE(t.r->files.get("GASOBS.DAT").is_open());
    // The -2 is turned into a record count: 2 records of 8 fields give the 16 step sizes checked
    // next.
    EXPECT_EQ(d.tdlt.nrec, 2);
    for (int i = 1; i <= 16; ++i) EXPECT_DOUBLE_EQ(d.tdlt.dlt[static_cast<std::size_t>(i)], i) << i;
    EXPECT_DOUBLE_EQ(d.dtdm.delten, 1.0);   // the first prescribed step
    EXPECT_DOUBLE_EQ(d.contst.re1, 1.0e-6);
    // Columns 11-30 of this record are blank, so 1.0 here and 0.1 below are defaults.
    EXPECT_DOUBLE_EQ(d.contst.re2, 1.0);
    EXPECT_DOUBLE_EQ(d.ammis.u, 0.1);
    EXPECT_DOUBLE_EQ(d.dg.wup, 1.0);        // negative WUP takes the default
    EXPECT_DOUBLE_EQ(d.dg.wnr, 0.5);
    EXPECT_DOUBLE_EQ(d.contst.dfac, 1.0e-7);
    EXPECT_DOUBLE_EQ(d.dtdm.for_, 1.0);
    EXPECT_DOUBLE_EQ(d.defini[1], 1.0e5);
    EXPECT_DOUBLE_EQ(d.defini[4], 25.0);
    EXPECT_EQ(d.cyc.kcyc, 0);
    EXPECT_DOUBLE_EQ(d.cyc.tstart, 0.0);
}

// The fifth MULTI field is 1, and one more value is added to it, so 2 values are taken and the 9.
// in the third field is ignored.
TEST(InputParam, DefaultInitialValuesFollowMulti) {
    // MULTI with 1 initial-condition component: PARAM record 4 holds 2 values
    InputRun t({"MULTI", "    3    4    3    6    1", "PARAM", "", Line().put(1, "1000.").put(11, "-5."),
                "", R("3.", 20) + R("7.", 20) + R("9.", 20), "ENDCY"});
    t.run();
    EXPECT_EQ(t.d().nnn.nvar_init, 2);
    EXPECT_DOUBLE_EQ(t.d().cyc.tstart, 1000.0);
    EXPECT_DOUBLE_EQ(t.d().dtdm.delten, 0.0);
    EXPECT_EQ(t.d().tdlt.nrec, 0);   // -5 in TIMAX, not DELTEN
    EXPECT_DOUBLE_EQ(t.d().defini[1], 3.0);
    EXPECT_DOUBLE_EQ(t.d().defini[2], 7.0);
    EXPECT_DOUBLE_EQ(t.d().defini[3], 0.0);   // not read
}

TEST(InputMulti, DerivedDimensions) {
    struct Case {
        std::string rec;
        long nk1, n_states, phase_words, nsec, neq2, nk_init, nvar;
    };
    // The expected numbers follow from NK, NEQ, NPH and NB. For 2, 3, 2, 8: NK + 1 = 3, NEQ + 1 =
    // 4, NB + NK = 10, 2 * 10 + 2 = 22 and 2 * 3 + 1 = 7. A blank fifth field takes NK, here 2,
    // and nvar is one more, 3; the second case gives 2 itself although NK is 3.
    for (const Case& c : {Case{"    2    3    2    8", 3, 4, 10, 22, 7, 2, 3},
                          Case{"    3    4    3    6    2", 4, 5, 9, 29, 9, 2, 3},
                          Case{"    1    1    1    0", 2, 2, 1, 3, 3, 1, 2}}) {
        InputRun t({"MULTI", c.rec, "ENDCY"});
        t.run();
        const auto& nn = t.d().nn;
        EXPECT_EQ(nn.nk1, c.nk1) << c.rec;
        EXPECT_EQ(nn.n_states, c.n_states) << c.rec;
        EXPECT_EQ(nn.phase_words, c.phase_words) << c.rec;
        EXPECT_EQ(nn.nsec, c.nsec) << c.rec;
        EXPECT_EQ(nn.neq_x2_plus1, c.neq2) << c.rec;
        EXPECT_EQ(t.d().nnn.nk_init, c.nk_init) << c.rec;
        EXPECT_EQ(t.d().nnn.nvar_init, c.nvar) << c.rec;
    }
}

// Dimensions the water-NaCl-CO2 module cannot take are input errors naming
// the MULTI record and the field; its own combinations pass.
TEST(InputMulti, DimensionsOutsideTheFluidModuleAreInputErrors) {
    struct Case {
        std::string rec, field;
    };
    // Each record breaks one field only, so the message can be tied to that field. NB 7 is refused
    // although 6 and 8 pass below.
    for (const Case& c : {Case{"    3   99    3    6", "columns 6-10 (NEQ)"}, Case{"    3    0    3    6", "columns 6-10 (NEQ)"},
                          Case{"    0    3    3    6", "columns 1-5 (NK)"}, Case{"   -1    3    3    6", "columns 1-5 (NK)"},
                          Case{"    3    3    0    6", "columns 11-15 (NPH)"}, Case{"    3    4    3    0", "columns 16-20 (NB)"},
                          Case{"    3    4    3    7", "columns 16-20 (NB)"},
                          Case{"    3    4    3    6    1", "columns 21-25 (initial-condition components)"},
                          Case{"    3    4    3    6   -4", "columns 21-25 (initial-condition components)"}}) {
        // The empty ROCKS block moves the MULTI record down, which shows that the reported line is
        // the record's own place in the file and not a fixed number.
        InputRun t({"ROCKS", "", "MULTI", c.rec, "ENDCY"});
        t.run();
        // Stays empty if nothing is thrown, and the substring check then fails.
        std::string msg;
        try {
            // Reading alone accepts these dimensions; they are refused in this separate check,
            // which still has to know the line they came from.
            kx::driver::check_dimensions(*t.r);
        } catch (const kx::RunStop& s) {
            msg = s.what();
        }
        EXPECT_THAT(msg, HasSubstr("flow.inp, line 5, field " + c.field)) << c.rec;
    }
    // NEQ may equal NK or be one more, and a fifth field equal to NK passes.
    for (const char* rec : {"    3    3    3    6", "    3    4    3    8", "    3    4    3    6    3"}) {
        InputRun t({"MULTI", rec, "ENDCY"});
        t.run();
        EXPECT_NO_THROW(kx::driver::check_dimensions(*t.r)) << rec;
    }
}

TEST(InputTimes, GivenAndGeneratedPrintTimes) {
    {   // none given, ten generated from 0 with increment 1e5
        // With no time given, generation starts from 0, so the first print time is one increment,
        // 1.0e5.
        InputRun t({"TIMES", Line().put(1, "    0").put(6, "   10").put(11, "2.e4").put(21, "1.e5"), "", "ENDCY"});
        t.run();
        const auto& tim = t.d().tim;
        EXPECT_EQ(tim.n_print, 10);
        EXPECT_DOUBLE_EQ(tim.dt_after_print, 2.0e4);
        for (int i = 1; i <= 10; ++i) EXPECT_DOUBLE_EQ(tim.t[static_cast<std::size_t>(i)], 1.0e5 * i) << i;
    }
    {   // nine given over two records; the total smaller than that is ignored
        // Eight times fit on a record, so the ninth comes from a second one.
        InputRun t({"TIMES", "    9    3", eight(1), R("100.", 10), "ENDCY"});
        t.run();
        EXPECT_EQ(t.d().tim.n_print, 9);
        EXPECT_DOUBLE_EQ(t.d().tim.t[9], 100.0);
    }
    {   // two given, then generated on from the last given time
        // The last given time is 5 and the increment 10, so the third and fourth times are 15 and
        // 25.
        InputRun t({"TIMES", Line().put(1, "    2    4").put(21, "10."), R("1.", 10) + R("5.", 10), "ENDCY"});
        t.run();
        EXPECT_EQ(t.d().tim.n_print, 4);
        EXPECT_DOUBLE_EQ(t.d().tim.t[3], 15.0);
        EXPECT_DOUBLE_EQ(t.d().tim.t[4], 25.0);
    }
}

TEST(InputSelec, RecordCountFollowsIe1) {
    // Both 0 and 1 must take one record; taking none would leave the numbers to be read as a
    // keyword.
    for (const std::string ie1 : {"    0", "    1"}) {   // exactly one FE record
        InputRun t({"SELEC", ie1 + "    2", R("1.5", 10) + R("2.5", 10), "ENDCY"});
        t.run();
        EXPECT_EQ(t.d().eosel.ie[2], 2);
        EXPECT_DOUBLE_EQ(t.d().eosel.fe[1], 1.5);
        EXPECT_DOUBLE_EQ(t.d().eosel.fe[2], 2.5);
    }
    // IE(1) = 2 takes two records of eight, so the last value, 16, lands in fe[16].
    InputRun t({"SELEC", "    2", eight(1), eight(9), "ENDCY"});
    t.run();
    EXPECT_DOUBLE_EQ(t.d().eosel.fe[16], 16.0);
}

TEST(InputSolvrReactOutpt, StoredFields) {
    // The second OUTPT record separates its numbers by a comma instead of fixed columns. In SOLVR
    // the Z pair comes before the O pair, the reverse of the order in which they are stored.
    InputRun t({"SOLVR", "3  Z1   O0    8.0e-1    1.0e-7", "REACT", "1  1     1", "OUTPT", "1 10", " 5, 2", "ENDCY"});
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.solvr1.have_solvr, 1);
    EXPECT_EQ(d.solvr1.matslv, 3);
    EXPECT_EQ(d.solvr3.substr(2, 4), "O0Z1");   // OPROCS in characters 3-4, ZPROCS in 5-6
    EXPECT_DOUBLE_EQ(d.solvr2.ritmax, 0.8);
    EXPECT_DOUBLE_EQ(d.solvr2.closur, 1.0e-7);
    EXPECT_EQ(d.mop_react.mopr[1], 1);
    EXPECT_EQ(d.mop_react.mopr[4], 1);
    EXPECT_EQ(d.mop_react.mopr[10], 1);
    EXPECT_EQ(d.mop_react.mopr[2], 0);
    EXPECT_EQ(d.plotting.format, 1);
    EXPECT_EQ(d.plotting.nx, 10);
    EXPECT_EQ(d.plotting.ny, 5);
    EXPECT_EQ(d.plotting.nz, 2);
    // a REACT record with 0 in column 1 only: MOPR(4) loses its default
    InputRun u({"REACT", "0", "ENDCY"});
    u.run();
    EXPECT_EQ(u.d().mop_react.mopr[1], 0);
    EXPECT_EQ(u.d().mop_react.mopr[4], 0);
}

TEST(InputDiffu, CoefficientsPerComponentAndPhase) {
    // Each component has its own record with one 10-column field per phase. The second DIFFU block
    // replaces all four values, so its blank fields become 0 and do not keep the numbers of the
    // first block.
    InputRun t({"MULTI", "    2    3    2    8", "DIFFU", R("1.e-5", 10) + R("2.e-9", 10), R("3.e-5", 10) + R("4.e-9", 10),
                "DIFFU", R("5.", 10), "", "ENDCY"});
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.dipa1, 2);
    EXPECT_DOUBLE_EQ(d.dipa_at(1, 1), 5.0);   // the second block overwrites
    EXPECT_DOUBLE_EQ(d.dipa_at(2, 1), 0.0);
    EXPECT_DOUBLE_EQ(d.dipa_at(1, 2), 0.0);
    InputRun u({"MULTI", "    2    3    2    8", "DIFFU", R("1.e-5", 10) + R("2.e-9", 10), R("3.e-5", 10) + R("4.e-9", 10), "ENDCY"});
    u.run();
    EXPECT_DOUBLE_EQ(u.d().dipa_at(2, 1), 2.0e-9);
    EXPECT_DOUBLE_EQ(u.d().dipa_at(1, 2), 3.0e-5);
    // Components lie three words apart, room for the largest number of phases, although this run
    // has two: 1 + 3 = 4.
    EXPECT_DOUBLE_EQ(u.d().dipa[4], 3.0e-5);   // word 4: phase 1 of component 2
}

TEST(InputSeries, FoftGoftCoftLists) {
    // A blank record ends each list. A COFT name is a pair of elements in the first 10 columns,
    // and the text after it is dropped.
    InputRun t({"FOFT ", "A11 1", "A11 2", "", "GOFT ", "", "COFT ", "A11 1A11 2  rest", "", "ENDCY"});
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.fgt1.nfoft, 2);
    EXPECT_EQ(d.fgt1.nfoft_found, 2);
    EXPECT_EQ(d.fgt2.foft[2], "A11 2");
    EXPECT_TRUE(t.r->files.get("FOFT").is_open());
    EXPECT_EQ(d.fgt1.ngoft, -1);          // no names: all sinks and sources
    EXPECT_EQ(d.fgt1.ngoft_found, -1);
    EXPECT_TRUE(t.r->files.get("GOFT").is_open());
    EXPECT_EQ(d.fgt3.ncoft, 1);
    EXPECT_EQ(d.fgt2.coft[1], "A11 1A11 2");
    EXPECT_EQ(d.inp.comment_count, 0);

    // An empty FOFT list differs from an empty GOFT list: the count is 0, not -1, and no file is
    // opened.
    InputRun u({"FOFT ", "", "ENDCY"});
    u.run();
    EXPECT_EQ(u.d().fgt1.nfoft, 0);
    EXPECT_FALSE(u.r->files.get("FOFT").is_open());
}

TEST(InputSeries, FullListEndsWithoutBlankRecord) {
    std::vector<std::string> recs = {"FOFT "};
    // Exactly 100 names fill the list. The reader must stop by count here, or it would swallow
    // ENDCY as one more name.
    for (int i = 1; i <= 100; ++i) recs.push_back(std::string("E").append(R(std::to_string(i), 4)));
    recs.push_back("ENDCY");   // read as the next keyword record
    InputRun t(recs);
    t.run();
    EXPECT_EQ(t.d().fgt1.nfoft, 100);
    EXPECT_EQ(t.d().fgt2.foft[100], "E 100");
    EXPECT_EQ(t.d().inp.comment_count, 0);
}

// Lists beyond their capacity stop with the block and the limit instead of
// running past the storage (or dropping the rest without a word).
TEST(InputLimits, OverfullListsStopNamingBlockAndLimit) {
    // Builds a block of n different names, each padded to w columns, closed by a blank record and
    // ENDCY.
    auto names = [](const std::string& kw, int n, int w) {
        std::vector<std::string> recs = {kw};
        for (int i = 1; i <= n; ++i) recs.push_back(pad(std::string("N").append(R(std::to_string(i), 4)), static_cast<std::size_t>(w)));
        recs.push_back("");
        recs.push_back("ENDCY");
        return recs;
    };
    std::vector<std::string> many_times = {"TIMES", "  101"};
    // Thirteen records hold 104 numbers, enough for the 101 announced, so the stop cannot come
    // from running out of input.
    for (int i = 0; i < 13; ++i) many_times.push_back(eight(1));
    many_times.push_back("ENDCY");
    std::vector<std::string> indom = {"INDOM"};
    // Every entry has the same name, so the limit counts entries and not distinct names.
    for (int i = 0; i < 101; ++i) {
        indom.push_back("ROCK1");
        indom.push_back("");
    }
    indom.push_back("");
    indom.push_back("ENDCY");
    struct Case {
        std::vector<std::string> recs;
        std::vector<std::string> want;
    };
    // Each case goes just past its limit: 101 names against 100, -13 for 13 step records against
    // 12, 1 given time with 101 wanted. In the second MULTI case the fifth field 10 asks for 10 +
    // 1 = 11 initial values, one more than PARAM can hold.
    std::vector<Case> cases = {
        {names("FOFT ", 101, 5), {"FOFT", "at most 100"}},
        {names("COFT ", 101, 10), {"COFT", "at most 100"}},
        {names("GOFT ", 2001, 5), {"GOFT", "at most 2000"}},
        {{"PARAM", "", pad("", 20) + "      -13.", "ENDCY"}, {"PARAM", "12 records"}},
        {many_times, {"TIMES", "at most 100"}},
        {{"TIMES", Line().put(1, "    1  101").put(21, "1."), "1.", "ENDCY"}, {"TIMES", "101 print times wanted"}},
        {{"PARAM", "", pad("", 40) + "wdata", "201", "ENDCY"}, {"PARAM", "at most 200"}},
        {{"SELEC", "   65", "ENDCY"}, {"SELEC", "at most 64"}},
        {{"MULTI", "    6    7    2    8", "DIFFU", "ENDCY"}, {"DIFFU", "5 components and 3 phases"}},
        {{"MULTI", "    3    4    3    6   10", "PARAM", "", "", "", "ENDCY"}, {"PARAM", "at most 10"}},
        {indom, {"INDOM", "more than 100 entries"}},
    };
    // Every message must name the input file as well as the block and its limit.
    for (const auto& c : cases) {
        InputRun t(c.recs);
        const std::string msg = t.stop_message();
        EXPECT_THAT(msg, HasSubstr("flow.inp")) << c.recs[0];
        for (const auto& w : c.want) EXPECT_THAT(msg, HasSubstr(w)) << c.recs[0];
    }
}

TEST(InputLimits, SelecWarningIsPrintedBeforeTheStop) {
    InputRun t({"SELEC", "   65", "ENDCY"});
    EXPECT_THAT(t.stop_message(), HasSubstr("SELEC"));
    const auto& out = t.lines("flow.out");
    // The stop adds nothing to flow.out: only the warning and a blank line are there. The
    // assertion also guards the two index accesses that follow.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], " WWWWW WARNING WWWWW: IE(1) =   65 IN BLOCK *SELEC* IS TOO LARGE; CAN READ AT MOST 64 RECORDS");
    EXPECT_EQ(out[1], "");
}
