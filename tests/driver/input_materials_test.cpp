// Material blocks: ROCKS, RPCAP, INDOM, CHEMP.
#include <gmock/gmock.h>

#include "input_test_helper.hpp"

using kxtest::InputRun;
using kxtest::Line;
using kxtest::pad;
using kxtest::R;
using ::testing::HasSubstr;

namespace {

// A record of n reals 10.4 from column `col`, values first, first+1, ...
std::string reals(double first, int n, std::size_t col = 1) {
    Line l;
    // Pads with blanks up to column col - 1, so the record starts at `col` even when n is 0.
    l.put(col, "");
    // std::to_string gives six decimals, so 11.0 becomes 11.000000; cut to eight characters it is
    // 11.00000, which fits a 10-column field with two blanks in front.
    for (int i = 0; i < n; ++i) l.put(col + 10 * static_cast<std::size_t>(i), R(std::to_string(first + i).substr(0, 8), 10));
    return l;
}

// The puts must stay in column order. std::to_string(2600.0) is eleven characters long and R does
// not cut, so the DROK text spills into column 21, and the POR put that follows overwrites the
// spilled digit. DROK then reads 2600.00000 from columns 11-20.
std::string rock1(const std::string& name, int c, double drok, double por, double cwet) {
    return Line().put(1, name).put(6, R(std::to_string(c), 5)).put(11, R(std::to_string(drok), 10))
        .put(21, R(std::to_string(por), 10)).put(31, "1.e-12").put(41, "2.e-12").put(51, "3.e-12")
        .put(61, R(std::to_string(cwet), 10)).put(71, "1000.");
}

}  // namespace

TEST(InputRocks, RecordCountSelectsRecords) {
    InputRun t({"PARAM", Line().put(71, "0.7"), "", "", "",   // RCOUR given before ROCKS
                "ROCKS",
                rock1("SAND1", 0, 2600, 0.1, 2.5),
                rock1("SAND2", 4, 2650, 0.2, 2.1),
                reals(11, 9),                                    // record 2: nine values in 1-90
                Line().put(1, "    3").put(11, reals(21, 3)),      // conductivity model
                rock1("SAND3", 6, 2700, 0.3, 1.9),
                reals(31, 5),
                Line().put(1, "    1").put(11, reals(41, 3)),
                Line().put(1, "    2").put(11, R("1.5", 14) + R("2.5", 14) + R("3.5", 14) + R("123456", 14)),
                Line().put(1, "    7").put(11, reals(51, 7)),
                Line().put(1, "    8").put(11, reals(61, 7)),
                rock1("SAND4", 2, 2800, 0.4, 1.0),
                "",
                Line().put(1, "    3").put(11, reals(71, 7)),
                Line().put(1, "    9").put(11, reals(81, 7)),
                "",
                "ENDCY"});
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.solid.nm, 4);
    EXPECT_EQ(d.soch[3], "SAND3");
    // c = 0: record 1 only, CDRY takes CWET, IRP and ICP left 0 for the defaults
    EXPECT_DOUBLE_EQ(d.solid.drok[1], 2600.0);
    EXPECT_DOUBLE_EQ(d.solid.por[1], 0.1);
    EXPECT_DOUBLE_EQ(d.solid.per[2][1], 2.0e-12);
    EXPECT_DOUBLE_EQ(d.solid.spht[1], 1000.0);
    EXPECT_DOUBLE_EQ(d.soli.cdry[1], 2.5);
    EXPECT_DOUBLE_EQ(d.soli.compr[1], 0.0);
    EXPECT_EQ(d.rpcap.irp[1], 0);
    EXPECT_EQ(d.rpcap.pcap_type[1], 0);
    // c = 4: record 2 and the conductivity model, no relative permeability
    EXPECT_DOUBLE_EQ(d.soli.compr[2], 11.0);
    EXPECT_DOUBLE_EQ(d.soli.cdry[2], 13.0);
    EXPECT_DOUBLE_EQ(d.soli.klinkenberg[2], 15.0);
    EXPECT_DOUBLE_EQ(d.solii[1][2], 16.0);
    EXPECT_DOUBLE_EQ(d.solii[2][2], 17.0);
    EXPECT_DOUBLE_EQ(d.torpar_exponent[2], 18.0);
    EXPECT_DOUBLE_EQ(d.torpar_phic[2], 19.0);   // columns 81-90
    EXPECT_DOUBLE_EQ(d.adsorp[4], 16.0);        // sixth value of record 2 at word m + 2
    EXPECT_EQ(d.thermflag_cond[2], 3);
    EXPECT_DOUBLE_EQ(d.thermcon[3][2], 23.0);
    EXPECT_EQ(d.rpcap.irp[2], 0);
    // c = 6: all six records in order
    EXPECT_DOUBLE_EQ(d.soli.cdry[3], 33.0);
    EXPECT_EQ(d.thermflag_cond[3], 1);
    EXPECT_EQ(d.thermflag_cap[3], 2);
    EXPECT_DOUBLE_EQ(d.coefcprk[1][3], 1.5);
    EXPECT_DOUBLE_EQ(d.coefcprk[4][3], 0.123456);   // 14.6 field without a point
    EXPECT_EQ(d.rpcap.irp[3], 7);
    EXPECT_DOUBLE_EQ(d.rpcap.rp[7][3], 57.0);
    EXPECT_EQ(d.rpcap.pcap_type[3], 8);
    EXPECT_DOUBLE_EQ(d.rpcap.pcap_params[1][3], 61.0);
    // c = 2: blank record 2, then relative permeability and capillary pressure
    EXPECT_DOUBLE_EQ(d.soli.cdry[4], 1.0);
    EXPECT_EQ(d.rpcap.irp[4], 3);
    EXPECT_EQ(d.rpcap.pcap_type[4], 9);
    // Material 4 has its sixth value at word 4 + 2 = 6, and the blank record 2 makes it 0.
    EXPECT_DOUBLE_EQ(d.adsorp[6], 0.0);
    // each material clears RCOUR
    EXPECT_DOUBLE_EQ(d.rcontrol, 0.0);
    const auto& out = t.lines("flow.out");
    // Two records per material, a blank one and the name, so material m has its name at index 2m -
    // 1: 1 for SAND1 and 7 for SAND4.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], " DOMAIN NO.  1     MATERIAL NAME -- SAND1");
    EXPECT_EQ(out[7], " DOMAIN NO.  4     MATERIAL NAME -- SAND4");
}

// REFCO uses the POR columns for a temperature, so 25.0 passes here although POR 1.5 of an
// ordinary material is refused in ImpossibleRockValuesAreInputErrors.
TEST(InputRocks, ReferenceTemperatureFromRefco) {
    InputRun t({"ROCKS", rock1("REFCO", 0, 2600, 25.0, 2.0), rock1("REFCO", 0, 2600, 0.0, 2.0), "", "ENDCY"});
    t.run();
    EXPECT_DOUBLE_EQ(t.d().ref_tc, 25.0);   // the later POR 0 leaves it
}

// Reverses the order of RecordCountSelectsRecords, where the same 0.7 is read first and the
// materials reset it to 0. Here no material follows PARAM.
TEST(InputRocks, CourantLimitSurvivesOnlyAfterRocks) {
    InputRun t({"ROCKS", rock1("SAND1", 0, 2600, 0.1, 2.0), "", "PARAM", Line().put(71, "0.7"), "", "", "", "ENDCY"});
    t.run();
    EXPECT_DOUBLE_EQ(t.d().rcontrol, 0.7);
}

// Rock values that no material can have stop the reading, naming the line,
// the field and the material; the boundary values and the special materials
// (SEED's seeds, REFCO's temperature) are kept.
TEST(InputRocks, ImpossibleRockValuesAreInputErrors) {
    // Lays down a complete valid record and then overwrites one ten-column field, so that a
    // refusal can come from that field alone.
    auto rec = [](const std::string& name, std::size_t col, const std::string& value) {
        return Line().put(1, rock1(name, 0, 2600, 0.1, 2.0)).put(col, R(value, 10)).s;
    };
    struct Bad {
        std::size_t col;
        std::string value, field;
    };
    for (const Bad& b : {Bad{21, "1.5", "columns 21-30 (POR)"}, Bad{21, "-0.1", "columns 21-30 (POR)"},
                         Bad{11, "-2650.", "columns 11-20 (DROK)"}, Bad{31, "-1.e-13", "columns 31-40 (PER(1))"},
                         Bad{41, "-1.e-13", "columns 41-50 (PER(2))"}, Bad{51, "-1.e-15", "columns 51-60 (PER(3))"},
                         Bad{71, "-920.", "columns 71-80 (specific heat)"}}) {
        InputRun t({"ROCKS", rock1("SAND1", 0, 2600, 0.2, 2.0), rec("CLAY2", b.col, b.value), "", "ENDCY"});
        const std::string msg = t.stop_message();
        EXPECT_THAT(msg, HasSubstr("flow.inp, line 4")) << b.field << " " << b.value;
        EXPECT_THAT(msg, HasSubstr(b.field)) << b.value;
        EXPECT_THAT(msg, HasSubstr("ROCKS material CLAY2")) << b.field << " " << b.value;
    }
    // values at the ends of their ranges and the special materials' fields are kept
    InputRun ok({"ROCKS", rec("FRACT", 21, "1.0"), rec("TIGHT", 21, "0.0"), rec("NOPER", 31, "0.0"),
                 Line().put(1, rock1("SEED ", 0, 2600, 0.1, 2.0)).put(11, R("-0.3", 10)).put(21, R("7.", 10))
                     .put(31, R("-2.", 10)).put(41, R("-0.5", 10)).s,
                 rec("REFCO", 21, "25.0"), "", "ENDCY"});
    ok.run();
    // REFCO counts as a material too: three ordinary ones, SEED as number 4 and REFCO as number 5.
    EXPECT_EQ(ok.d().solid.nm, 5);
    EXPECT_DOUBLE_EQ(ok.d().solid.por[1], 1.0);
    EXPECT_DOUBLE_EQ(ok.d().solid.drok[4], -0.3);
    EXPECT_DOUBLE_EQ(ok.d().solid.per[1][4], -2.0);
    EXPECT_DOUBLE_EQ(ok.d().ref_tc, 25.0);
}

TEST(InputRocks, MoreThanHundredMaterialsStop) {
    std::vector<std::string> recs = {"ROCKS"};
    for (int i = 1; i <= 101; ++i) recs.push_back(rock1(std::string("M").append(R(std::to_string(i), 4)), 0, 2600, 0.1, 2.0));
    recs.push_back("");
    recs.push_back("ENDCY");
    InputRun t(recs);
    const std::string msg = t.stop_message();
    EXPECT_THAT(msg, HasSubstr("ROCKS"));
    EXPECT_THAT(msg, HasSubstr("at most 100 materials"));
    // exactly 100 are accepted
    recs.erase(recs.begin() + 101);
    // ROCKS has index 0 and material i index i, so the erase took out M 101 and kept the closing
    // blank and ENDCY. The scratch directory is named after the process and the test, so building
    // u empties the one t was using; t is not used again.
    InputRun u(recs);
    u.run();
    EXPECT_EQ(u.d().solid.nm, 100);
}

TEST(InputRpcapChemp, DefaultsAndChemicalParameters) {
    // The CHEMP numbers run on from 1 to 32 over seven records of 5, 5, 5, 5, 5, 4 and 3 values,
    // so 25 is the last value of the fifth record and 29 the last of the sixth.
    InputRun t({"RPCAP", Line().put(1, "    3").put(11, reals(1, 7)), Line().put(1, "    7").put(11, reals(8, 7)),
                "CHEMP", reals(1, 5), reals(6, 5), reals(11, 5), reals(16, 5), reals(21, 5), reals(26, 4), reals(30, 3),
                "ENDCY"});
    t.run();
    auto& d = t.d();
    EXPECT_EQ(d.rpcap.def_irp, 3);
    EXPECT_DOUBLE_EQ(d.rpcap.def_rp[7], 7.0);
    EXPECT_EQ(d.rpcap.def_pcap_type, 7);
    EXPECT_DOUBLE_EQ(d.rpcap.def_pcap[3], 10.0);
    EXPECT_DOUBLE_EQ(d.critp[1], 1.0);
    EXPECT_DOUBLE_EQ(d.visoil[5], 25.0);
    EXPECT_DOUBLE_EQ(d.hcoil[4], 29.0);
    // The last record goes to words 1, 2 and 104 of the array in which ROCKS fills word m + 2.
    // With at most 100 materials those words span 3 to 102, so the two blocks do not collide.
    EXPECT_DOUBLE_EQ(d.adsorp[1], 30.0);
    EXPECT_DOUBLE_EQ(d.adsorp[2], 31.0);
    EXPECT_DOUBLE_EQ(d.adsorp[104], 32.0);
}

TEST(InputIndom, ResolvedAgainstMaterialsAtTheEnd) {
    const std::string v4 = R("1.e5", 20) + R("2.", 20) + R("3.", 20) + R("4.", 20);
    const std::string w4 = R("5.e5", 20) + R("6.", 20) + R("7.", 20) + R("8.", 20);
    InputRun t({"INDOM", "SAND2", v4, "NONE1", v4, "",            // before ROCKS; NONE1 matches nothing
                "ROCKS", rock1("SAND1", 0, 2600, 0.1, 2.0), rock1("SAND2", 0, 2600, 0.1, 2.0), "",
                "INDOM", "SAND1  trailing text", w4, "SAND2", w4, "",   // a later entry overwrites
                "ENDCY"});
    t.run();
    auto& d = t.d();
    // Entries are kept as read, with NONE1 and both SAND2 entries counted, and matched to
    // materials once the input has ended. That is why the first block may name SAND2 before ROCKS
    // defines it.
    EXPECT_EQ(d.inp.indom.size(), 4u);
    // The name is taken from the first five characters, so the text after SAND1 does not prevent
    // the match.
    EXPECT_DOUBLE_EQ(d.soin[1][1], 5.0e5);
    EXPECT_DOUBLE_EQ(d.soin[1][4], 8.0);
    EXPECT_DOUBLE_EQ(d.soin[2][1], 5.0e5);
    EXPECT_DOUBLE_EQ(d.soin[3][1], 0.0);
}
