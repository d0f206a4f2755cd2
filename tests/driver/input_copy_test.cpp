// Copies of ELEME, CONNE, GENER and INCON into MESH, GENER and INCON, record
// for record. Expected numbers are the output of gfortran for the same edit
// descriptors (E10.4, G10.4, E14.7, ES15.8, E20.13, I5, I6, I3).
#include <gmock/gmock.h>

#include <fstream>

#include "common/fixed_format.hpp"

#include "input_test_helper.hpp"

using kxtest::InputRun;
using kxtest::Line;
using kxtest::pad;
using kxtest::R;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// ROCK1 to ROCK3 are numbered 1 to 3 in input order, which is where the material numbers in the
// expected MESH records come from. The empty string is the blank record that ends the block.
const std::vector<std::string> ROCKS = {"ROCKS", "ROCK1", "ROCK2", "ROCK3", ""};

// Takes the records by value, so it can wrap its own copy. ROCKS goes in front because ELEME looks
// material names up in it; ENDCY goes last because input without an end keyword stops with an
// end-of-file error.
std::vector<std::string> with_rocks(std::vector<std::string> recs) {
    recs.insert(recs.begin(), ROCKS.begin(), ROCKS.end());
    recs.push_back("ENDCY");
    return recs;
}

// A zero in E10.4. Blank real fields of ELEME and CONNE come out in this form, so the copy holds
// explicit zeros where the input had blanks.
const std::string Z10 = "0.0000E+00";

}  // namespace

// Each input record stands for NSEQ + 1 elements. ABC10 with NSEQ 2 and step 1 gives ABC10, ABC11
// and ABC12, each repeating the material and values of the record.
TEST(InputEleme, SeriesMaterialsAndUnknownMaterial) {
    InputRun t(with_rocks({
        "ELEME",
        Line().put(1, "ABC10    2    1ROCK3").put(21, "1.5").put(51, "100.").put(61, "-2.5e-3"),
        Line().put(1, "   01").put(19, "12").put(21, "1.").put(31, "2."),   // blank name columns, number 01
        Line().put(1, "XYZ 5").put(16, "ROCKX").put(21, "1."),                 // unknown material
        Line().put(1, "A  98    2    1ROCK1").put(21, "1.23456789"),            // numbers above 99; a value E10.4 would cut
        Line().put(1, "NOP 1   -1    1ROCK1"),                                  // NSEQ < 0: no element
        "",
    }));
    t.run();
    // Columns 31-50 and 71-80 are blank in the input and become zeros. A negative value drops the
    // zero before the point so that four digits still fit ten columns: -2.5e-3 becomes -.2500E-02.
    const std::string v1 = "0.1500E+01" + Z10 + Z10 + "0.1000E+03" + "-.2500E-02" + Z10;
    // 1.23456789 fills exactly ten columns and has more digits than E10.4 can show, so the field's
    // own text is expected.
    const std::string v4 = pad("1.23456789", 10) + Z10 + Z10 + Z10 + Z10 + Z10;
    // Seven elements stand between the header and the blank end record: 3 + 1 + 3, with none from
    // ROCKX or from NSEQ -1. Series columns 6-15 are blank because the series is already expanded.
    // Name number 01 is rewritten as " 1", material number 12 stays in columns 19-20, and 98 + 2 =
    // 100 overflows two columns, hence the asterisks.
    EXPECT_THAT(t.lines("MESH"),
                ElementsAre("ELEME",
                            "ABC10" + std::string(10, ' ') + "    3" + v1,
                            "ABC11" + std::string(10, ' ') + "    3" + v1,
                            "ABC12" + std::string(10, ' ') + "    3" + v1,
                            "    1" + std::string(13, ' ') + "12" + "0.1000E+01" + "0.2000E+01" + Z10 + Z10 + Z10 + Z10,
                            "A  98" + std::string(10, ' ') + "    1" + v4,
                            "A  99" + std::string(10, ' ') + "    1" + v4,
                            "A  **" + std::string(10, ' ') + "    1" + v4,
                            "     "));
    // Counts input records, not elements written: the ignored ROCKX record and the NSEQ -1 record
    // are included.
    EXPECT_EQ(t.d().inp.elem_records, 5);
    const auto& out = t.lines("flow.out");
    EXPECT_THAT(out, ::testing::Contains("      WRITE FILE *MESH* FROM INPUT DATA"));
    EXPECT_THAT(out, ::testing::Contains(" REFERENCE TO UNKNOWN MATERIAL ROCKX AT ELEMENT XYZ 5 --- WILL IGNORE ELEMENT"));
}

TEST(InputEleme, ImpliedDecimalsAreKeptWhenTheFormWouldCutThem) {
    // "12345" in a 10.4 field reads 1.2345, which E10.4 cannot hold: the
    // record keeps the field's text, so the loader reads 1.2345 again.
    InputRun t(with_rocks({"ELEME", Line().put(1, "E   1").put(16, "ROCK2").put(21, R("12345", 10)).put(71, "0.25"), ""}));
    t.run();
    // Header, element and blank end record. ASSERT rather than EXPECT, so that a short file ends
    // the test before index 1 is used.
    ASSERT_EQ(t.lines("MESH").size(), 3u);
    // In the substr calls below, offset 20 is column 21 and offset 70 is column 71. The second
    // field, 0.25, fits E10.4 and is therefore reformatted; the choice between text and form is
    // made field by field.
    const std::string rec = t.lines("MESH")[1];
    EXPECT_EQ(rec.substr(20, 10), "     12345");
    EXPECT_EQ(rec.substr(70, 10), "0.2500E+00");
    EXPECT_DOUBLE_EQ(*kx::fmt::read_real(rec.substr(20, 10), 4), 1.2345);
}

// With a POISE block read before ELEME, the element record grows from 80 to 90 columns, and
// columns 81-90 carry the line number.
TEST(InputEleme, PoiseuilleLineNumberAfterPoise) {
    InputRun t(with_rocks({"POISE", "0 0 1 0 2", "", "ELEME",
                           Line().put(1, "ABC 1").put(16, "ROCK1").put(21, "1.").put(81, R("1", 10)), ""}));
    t.run();
    const std::string rec = t.lines("MESH")[1];
    ASSERT_EQ(rec.size(), 90u);
    EXPECT_EQ(rec.substr(80), R("1", 10));
}

// CONNE follows ELEME in the same MESH file, after the blank record that closes the elements. NSEQ
// 1 with both steps 1 advances both names: ABC 1-ABC 2, then ABC 2-ABC 3. After +++ comes one pair
// of element indices per connection, here 2 x 2 = 4 numbers, and no blank record follows them.
TEST(InputConne, AfterElemeWithIndexSection) {
    InputRun t(with_rocks({
        "ELEME", Line().put(1, "ABC 1    1    1ROCK1").put(21, "1."), "",
        "CONNE",
        Line().put(1, "ABC 1ABC 2    1    1    1    1").put(31, "1.").put(41, "2.").put(51, "1.e2").put(61, "-1."),
        "+++",
        "    1    2    2    3",
    }));
    t.run();
    const std::string vals = "0.1000E+01" "0.2000E+01" "0.1000E+03" "-.1000E+01" + Z10;
    EXPECT_THAT(t.lines("MESH"), ElementsAre("ELEME", "ABC 1          " "    1" "0.1000E+01" + Z10 + Z10 + Z10 + Z10 + Z10,
                                             "ABC 2          " "    1" "0.1000E+01" + Z10 + Z10 + Z10 + Z10 + Z10,
                                             "     ", "CONNE",
                                             "ABC 1ABC 2" + std::string(15, ' ') + "    1" + vals,
                                             "ABC 2ABC 3" + std::string(15, ' ') + "    1" + vals,
                                             "+++  ", "    1    2    2    3"));
    // Connections after expansion, not CONNE records: one record with NSEQ 1 gives two.
    EXPECT_EQ(t.d().nn.ncon, 2);
}

TEST(InputConne, WithoutElemeReplacesTheOldMesh) {
    InputRun t({"CONNE", "A   1A   2                   3", "", "ENDCY"});
    {   // an old MESH from an earlier run
        // The old file is filled and rewound before the run. Neither of its records may survive:
        // the new MESH must start with CONNE, not follow the old elements.
        auto& mesh = t.r->files.get("MESH");
        mesh.write("ELEME");
        mesh.write("OLD 1");
        mesh.rewind();
    }
    t.run();
    EXPECT_THAT(t.lines("MESH"),
                ElementsAre("CONNE", "A   1A   2" + std::string(15, ' ') + "    3" + Z10 + Z10 + Z10 + Z10 + Z10, "     "));
}

// A rate table is read once and written again after each source of its series, while conductivity
// lists are read separately for every source. Table length -2 means two entries per list, and its
// sign is kept in the copy. A blank table length is written as 1.
TEST(InputGener, SeriesTablesAndGeneralForm) {
    InputRun t({
        "GENER",
        // a series of two with a 3-entry table and a blank flag
        Line().put(1, "ABC10SRC 1    1    1    1    3").put(36, "COM1").put(41, "0.05").put(51, "1.e5"),
        R("0.", 14) + R("100.", 14) + R("1000.", 14),
        R("1.5", 14) + R("100.", 14) + R("-7.25", 14),
        // a deliverability well: no table records
        Line().put(1, "ABC10WEL 1    0    0    0    5").put(36, "DELV").put(41, "1.5").put(51, "12345.").put(61, "9999.4"),
        // two sources with two conductivity lists each
        Line().put(1, "ABC20HT  1    1    1    1").put(36, "HEAT").put(41, "-1.e6").put(71, " 2"),
        R("1.", 14) + R("2.", 14), R("0.5", 14) + R("2.", 14),
        R("1.", 14) + R("2.", 14), R("0.5", 14) + R("2.", 14),
        // a table with enthalpies
        Line().put(1, "B   1S   1    0    0    0   -2").put(36, "WATRE").put(41, "1."),
        R("0.", 14) + R("1.", 14), R("1.", 14) + R("2.", 14), R("1.e5", 14) + R("2.", 14),
        "",
        "ENDCY"});
    t.run();
    // Each number takes 14 columns, so a negative one leaves no gap: 100 and -7.25 in the rates
    // run together as 0.1000000E+03-0.7250000E+01.
    const std::string times = " 0.0000000E+00 0.1000000E+03 0.1000000E+04";
    const std::string rates = " 0.1500000E+01 0.1000000E+03-0.7250000E+01";
    // G10.4 uses fixed form from 0.1 up to below 10000 and exponent form outside it: 1.5 gives "
    // 1.500    ", 0.05 gives 0.5000E-01 and 1.e5 gives 0.1000E+06. Zero is written as " 0.000
    // ".
    EXPECT_THAT(t.lines("GENER"),
                ElementsAre("GENER",
                            "ABC10SRC 1" + std::string(12, ' ') + "       3" + std::string(5, ' ') + "COM1 " +
                                "0.5000E-01" + "0.1000E+06" + " 0.000    " + " 0",
                            times, rates,
                            "ABC11SRC 2" + std::string(12, ' ') + "       3" + std::string(5, ' ') + "COM1 " +
                                "0.5000E-01" + "0.1000E+06" + " 0.000    " + " 0",
                            times, rates,
                            // 1.5 in fixed form; 12345 and 9999.4 would lose digits: their text is kept
                            "ABC10WEL 1" + std::string(12, ' ') + "       5" + std::string(5, ' ') + "DELV " +
                                " 1.500    " + "12345.    " + "9999.4    " + " 0",
                            "ABC20HT  1" + std::string(12, ' ') + "       1" + std::string(5, ' ') + "HEAT " +
                                "-.1000E+07" + " 0.000    " + " 0.000    " + " 2",
                            " 0.1000000E+01 0.2000000E+01", " 0.5000000E+00 0.2000000E+01",
                            "ABC21HT  2" + std::string(12, ' ') + "       1" + std::string(5, ' ') + "HEAT " +
                                "-.1000E+07" + " 0.000    " + " 0.000    " + " 2",
                            " 0.1000000E+01 0.2000000E+01", " 0.5000000E+00 0.2000000E+01",
                            "B   1S   1" + std::string(12, ' ') + "      -2" + std::string(5, ' ') + "WATRE" +
                                " 1.000    " + " 0.000    " + " 0.000    " + " 0",
                            " 0.0000000E+00 0.1000000E+01", " 0.1000000E+01 0.2000000E+01",
                            " 0.1000000E+06 0.2000000E+01",
                            "     "));
    // Sources after expansion: 2 SRC + 1 WEL + 2 HT + 1 S = 6.
    EXPECT_EQ(t.d().nn.nogn, 6);
    EXPECT_THAT(t.lines("flow.out"), ::testing::Contains("      WRITE FILE *GENER* FROM INPUT DATA"));
}

// The index section of GENER has one number per source, so the two sources of the series need 4
// and 7 only.
TEST(InputGener, IndexSectionAndLimits) {
    InputRun t({"GENER", "A   1S   1    1    1    1", "+++", "    4    7", "ENDCY"});
    t.run();
    EXPECT_THAT(t.lines("GENER"), ElementsAre("GENER", "A   1S   1" + std::string(12, ' ') + "       1     " +
                                                           "     " + " 0.000    " + " 0.000    " + " 0.000    " + " 0",
                                              "A   2S   2" + std::string(12, ' ') + "       1     " +
                                                  "     " + " 0.000    " + " 0.000    " + " 0.000    " + " 0",
                                              "+++  ", "    4    7"));
    // Columns 71-72 hold the number of conductivity lists; 11 is the first value above the limit.
    InputRun u({"GENER", Line().put(1, "A   1S   1").put(71, "11"), "", "ENDCY"});
    EXPECT_THAT(u.stop_message(), HasSubstr("at most 10"));
    // NSEQ 1999 gives 2000 sources, just the maximum. The second record would add two more, so the
    // limit applies to the running total and not to one record.
    InputRun v({"GENER", "A   1S   1 1999", "A   1S   1    1", "", "ENDCY"});
    EXPECT_THAT(v.stop_message(), HasSubstr("allowable maximum of 2000"));
}

// An INCON series repeats both the element record and its variables: NSEQ 1 gives ABC10 and ABC11
// with the same values. Behind +++ stands one restart record, whose integers keep their columns
// while its two reals are rewritten in ES15.8.
TEST(InputIncon, ElementsAndRestartRecord) {
    const std::string vars = R("1.e5", 20) + R("0.", 20) + R("0.05", 20) + R("25.", 20);
    InputRun t({"INCON", Line().put(1, "ABC10    1    1").put(16, "0.3"), vars, "+++",
                "    10    25  3             0.          1.e5", "ENDCY"});
    t.run();
    // Ten blanks replace the series columns, then 0.3 and three blank fields follow as four
    // numbers of 15 columns.
    const std::string first = std::string(10, ' ') + " 3.00000000E-01" + " 0.00000000E+00" + " 0.00000000E+00" +
                              " 0.00000000E+00";
    const std::string pv = " 0.1000000000000E+06 0.0000000000000E+00 0.5000000000000E-01 0.2500000000000E+02";
    EXPECT_THAT(t.lines("INCON"), ElementsAre("INCON", "ABC10" + first, pv, "ABC11" + first, pv, "+++  ",
                                              "    10    25  3 0.00000000E+00 1.00000000E+05"));
    EXPECT_THAT(t.lines("flow.out"), ::testing::Contains("      WRITE FILE *INCON* FROM INPUT DATA"));
}

TEST(InputIncon, VariableCountFollowsMultiAndBlankEnds) {
    // The first four MULTI numbers equal the defaults; the fifth, 5, raises the variables per
    // element from four to six. At four per record they need a second record with the remaining
    // two.
    InputRun t({"MULTI", "    3    4    3    6    5", "INCON", "E   1", R("1.", 20) + R("2.", 20) + R("3.", 20) + R("4.", 20),
                R("5.", 20) + R("6.", 20), "", "ENDCY"});
    t.run();
    const auto& inc = t.lines("INCON");
    // INCON, the element, two variable records and the blank end record.
    ASSERT_EQ(inc.size(), 5u);
    EXPECT_EQ(inc[3], " 0.5000000000000E+01 0.6000000000000E+01");
    EXPECT_EQ(inc[4], "     ");
}

// An element name read from the copy must name an element of the file; a
// truncated block is an end-of-file error naming the record.
TEST(InputCopy, TruncatedBlocksStop) {
    // Each input breaks off at a different point: before the blank end record, before the
    // variables, inside a table of three entries, and after +++ with no indices. ENDCY is left out
    // so that the next read meets the end of the file.
    for (const auto& recs : std::vector<std::vector<std::string>>{
             {"ELEME", "A   1"},
             {"INCON", "A   1"},
             {"GENER", Line().put(1, "A   1S   1").put(26, "    3").put(36, "MASS"), R("1.", 14)},
             {"CONNE", "A   1A   2", "+++"}}) {
        InputRun t(recs);
        const std::string msg = t.stop_message();
        EXPECT_THAT(msg, HasSubstr("flow.inp")) << recs[0];
        EXPECT_THAT(msg, HasSubstr("end of file")) << recs[0];
    }
}

// From 100,000 ELEME records on, index records hold 15 I6 fields instead of 16 I5.
TEST(InputConne, IndexWidthFollowsTheElementRecordCount) {
    std::vector<std::string> recs = {"ELEME"};
    // NSEQ -1 keeps MESH small while the record count reaches the threshold, which shows that the
    // width depends on records read, not on elements written.
    for (int i = 0; i < 100000; ++i) recs.push_back("X   1   -1");   // counted, no element written
    recs.push_back("");
    recs.push_back("CONNE");
    // NSEQ 7 gives 8 connections and so 16 indices: 15 on the first record and one on a second.
    recs.push_back("A   1A   2    7    1    1");
    recs.push_back("+++");
    std::string idx;
    // Values from 100001 up need all six columns, so reading them as I5 would split the numbers
    // wrongly.
    for (int i = 1; i <= 15; ++i) idx += R(std::to_string(100000 + i), 6);
    recs.push_back(idx);
    recs.push_back(R("1", 6));
    recs.push_back("ENDCY");
    InputRun t(recs);
    t.run();
    EXPECT_EQ(t.d().inp.elem_records, 100000);
    const auto& mesh = t.lines("MESH");
    // ELEME, its blank end, CONNE, 8 connections, +++ and 2 index records. The connections take
    // indices 3 to 10, which puts +++ at 11.
    ASSERT_EQ(mesh.size(), 1u + 1u + 1u + 8u + 1u + 2u);
    EXPECT_EQ(mesh[11], "+++  ");
    EXPECT_EQ(mesh[12], idx);
    EXPECT_EQ(mesh[13], "     1");
}
