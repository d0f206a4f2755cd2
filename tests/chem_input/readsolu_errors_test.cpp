// Fix-ups and error paths of the control-input reader, each on a small
// variation of one valid input.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "chem_input/readsolu.hpp"
#include "common/messages.hpp"
#include "readsolu_fixture.hpp"

namespace kx::test {
namespace {

using chem_input::readsolu;

// Line numbers of the base input: 0 title, 2 options, 3 constraints,
// 4 database, 5-9 output files, 10 weighting, 11 convergence, 12 printout.
const std::vector<std::string> BASE = {
    "error and fix-up cases", "skipped", "0 0 5 1 0 0 0 0 0", "1e-4 0.0 6.0 0.0", "thermok.dat",
    "i.out", "a.tec", "m.tec", "g.tec", "t.tec", "1.0 1.0 1e-9 1e-5", "1 1e-4 300 1e-6 1e-10 0 0",
    "1 0 0 0 0 0 0 0 0 0",
};

// Describes an input as changes to BASE. In the case tables the nested braces stand for the
// replacements, then the list records, then the zone section. The default zone section is written
// twice, once as a constructor argument and once as a member initializer, so both have to change
// together.
struct Input {
    Input() = default;
    Input(std::map<int, std::string> r, std::vector<std::string> l = {},
          std::vector<std::string> z = {"1 1 1 1 0 0 1 0 0 0", "end"})
        : replace(std::move(r)), lists(std::move(l)), zones(std::move(z)) {}
    std::map<int, std::string> replace;
    std::vector<std::string> lists;                                  // after the printout record
    std::vector<std::string> zones = {"1 1 1 1 0 0 1 0 0 0", "end"};  // the zone section
    // The value -1 matches no base line, so the whole text is built; 0 would leave only the title.
    int cut_after = -1;                                              // file ends after this base line
};

// Only indices of BASE, 0 to 12, are looked up, so a replacement under another key has no effect
// and raises no error. A cut returns before the lists and zones are added, which is how an early
// end of file is made.
std::string build(const Input& in) {
    std::string s;
    for (int k = 0; k < static_cast<int>(BASE.size()); ++k) {
        auto it = in.replace.find(k);
        s += (it != in.replace.end() ? it->second : BASE[static_cast<std::size_t>(k)]) + "\n";
        if (k == in.cut_after) return s;
    }
    for (const auto& l : in.lists) s += l + "\n";
    for (const auto& l : in.zones) s += l + "\n";
    return s;
}

// Returns stem1 to stemN plus an empty record, which closes a list read by name. With n = 46 the
// reader is expected to stop at the 46th name, before it reaches that closing record.
std::vector<std::string> names(const std::string& stem, int n) {
    std::vector<std::string> v;
    for (int k = 1; k <= n; ++k) v.push_back(stem + std::to_string(k));
    v.push_back("");
    return v;
}

// The listing shows the first 40 columns of the offending record. Shorter records are padded
// because the whole line is compared, trailing blanks included: "sp46" gets 36 blanks.
std::string rec40(const std::string& rec) {
    std::string s = rec;
    s.resize(40, ' ');
    return s;
}

// ---- error path and overflow path -----------------------------------------------

struct ErrorCase {
    const char* what;
    Input input;
    std::string listing_text;   // the line after the run log's notice
    // For lists and zones this is the record the reader had reached, not the printout record that
    // asked for the list.
    std::string record;         // the record being handled
    std::function<void(Run&)> setup = nullptr;
};

// Each case must end in a RunStop that names solute.inp and has a nonzero status, with the reason
// and the offending record as the last two listing lines and the notice as the last log line.
TEST(ReadsoluErrors, ErrorAndOverflowPaths) {
    // After the block name come a count and a step. Block 2 with three steps of 3 reaches 5, 8 and
    // 11, and 11 lies past the ten blocks of the grid. The case with one step of -2 reaches block
    // 0. Two steps of 4611686018427387904 would overflow a 64-bit integer, yet the message must
    // name block 11, the first one past the grid, not a wrapped number.
    std::vector<std::string> zones_seq = {"1 1 1 1 0 0 1 0 0 0", "AA  2  3 3  1 1 1 1 0 0 1 0 0 0", "end"};
    // The overflow cases go one past a limit: 201 grid blocks, 46 primary species, 61 minerals,
    // 226 aqueous species, 46 surface complexes, 16 exchanged species. A count of -1 reads names
    // until a blank record, so the record reported is the name that no longer fits. A positive
    // count such as 61 is refused only once the number record "1 2 3" is current, which is why
    // that one is expected. The 200 letters hold forty five-character block names, one fewer than
    // the 41 asked for.
    const std::vector<ErrorCase> cases = {
        {"options with eight values", {{{2, "0 0 5 1 0 0 0 0"}}}, "error on input", "0 0 5 1 0 0 0 0"},
        {"options with a word", {{{2, "0 0 five 1 0 0 0 0 0"}}}, "error on input", "0 0 five 1 0 0 0 0 0"},
        {"constraints with three values", {{{3, "1e-4 0.0 6.0"}}}, "error on input", "1e-4 0.0 6.0"},
        {"zero ionic-strength limit", {{{3, "1e-4 0.0 0.0 0.0"}}},
         "maximum stoichiometric ionic strength must be positive", "1e-4 0.0 0.0 0.0"},
        {"negative ionic-strength limit", {{{3, "1e-4 0.0 -2.0 0.0"}}},
         "maximum stoichiometric ionic strength must be positive", "1e-4 0.0 -2.0 0.0"},
        {"blank quoted database name", {{{4, "'  '"}}}, "blank database file name", "'  '"},
        {"blank output file name", {{{6, std::string(20, ' ') + "aqu.tec"}}}, "blank output file name in columns 1-20",
         std::string(20, ' ') + "aqu.tec"},
        {"output file named like the listing", {{{7, "solute.out"}}}, "output file name already in use: solute.out",
         "solute.out"},
        {"output file named like the database", {{{9, "thermok.dat"}}}, "output file name already in use: thermok.dat",
         "thermok.dat"},
        {"two output files of one name", {{{8, "a.tec"}}}, "output file name already in use: a.tec", "a.tec"},
        {"real where an iteration count is due", {{{11, "1.5 1e-4 300 1e-6 1e-10 0 0"}}}, "error on input",
         "1.5 1e-4 300 1e-6 1e-10 0 0"},
        {"convergence with six values", {{{11, "1 1e-4 300 1e-6 1e-10 0"}}}, "error on input",
         "1 1e-4 300 1e-6 1e-10 0"},
        {"printout control with nine values", {{{12, "1 0 0 0 0 0 0 0 0"}}}, "error on input", "1 0 0 0 0 0 0 0 0"},
        {"writing frequency 0", {{{12, "0 0 0 0 0 0 0 0 0 0"}}}, "writing frequency in time must not be 0",
         "0 0 0 0 0 0 0 0 0 0"},
        {"41 grid blocks on one record", {{{12, "1 41 0 0 0 0 0 0 0 0"}}, {std::string(200, 'A')}}, "error on input",
         std::string(40, 'A')},
        {"201 grid-block names", {{{12, "1 -1 0 0 0 0 0 0 0 0"}}, std::vector<std::string>(201, "AA  1")},
         "grid blocks to print exceed maximum number of 200", "AA  1"},
        {"46 primary-species names", {{{12, "1 0 -1 0 0 0 0 0 0 0"}}, names("sp", 46)},
         "number of primary species to print exceeds maximum", "sp46"},
        {"61 mineral names", {{{12, "1 0 0 -1 0 0 0 0 0 0"}}, names("min", 61)},
         "number of minerals to print exceeds maximum", "min61"},
        {"226 aqueous-species names", {{{12, "1 0 0 0 -1 0 0 0 0 0"}}, names("aq", 226)},
         "number of individual species to print exceeds maximum", "aq226"},
        {"46 surface-complex names", {{{12, "1 0 0 0 0 -1 0 0 0 0"}}, names("s", 46)},
         "number of sorption species to print exceeds maximum", "s46"},
        {"16 exchanged-species names", {{{12, "1 0 0 0 0 0 -1 0 0 0"}}, names("x", 16)},
         "number of exchange species to print exceeds maximum", "x16"},
        {"first mineral name beyond column 20", {{{12, "1 0 0 -1 0 0 0 0 0 0"}}, {std::string(21, ' ') + "calcite", ""}},
         "first name of the list is blank", std::string(21, ' ') + "calcite"},
        {"61 mineral numbers", {{{12, "1 0 0 61 0 0 0 0 0 0"}}, {"1 2 3"}}, "number of minerals to print exceeds maximum",
         "1 2 3"},
        {"16 exchanged-species numbers", {{{12, "1 0 0 0 0 0 16 0 0 0"}}, {"1 2 3"}},
         "number of exchange species to print exceeds maximum", "1 2 3"},
        {"fewer numbers than the count", {{{12, "1 0 3 0 0 0 0 0 0 0"}}, {"1 2"}}, "error on input", "1 2"},
        {"a word among the numbers", {{{12, "1 0 0 0 2 0 0 0 0 0"}}, {"1 h2o"}}, "error on input", "1 h2o"},
        {"zone sequence past the last block", {{}, {}, zones_seq},
         "zone sequence leaves the grid: block 11 outside 1 to 10", "AA  2  3 3  1 1 1 1 0 0 1 0 0 0"},
        {"zone sequence before the first block", {{}, {}, {"1 1 1 1 0 0 1 0 0 0", "AA  2  1 -2  1 1", "end"}},
         "zone sequence leaves the grid: block 0 outside 1 to 10", "AA  2  1 -2  1 1"},
        {"zone sequence of huge steps", {{}, {}, {"1 1 1 1 0 0 1 0 0 0", "AA  2  2 4611686018427387904  1 1", "end"}},
         "zone sequence leaves the grid: block 11 outside 1 to 10", "AA  2  2 4611686018427387904  1 1"},
        {"default injection water 21", {{}, {}, {"1 21 1 1 0 0 1 0 0 0", "end"}},
         "injection water number IZBW outside 0 to 20", "1 21 1 1 0 0 1 0 0 0"},
        {"negative injection water in a zone record", {{}, {}, {"1 1 1 1 0 0 1 0 0 0", "AA  4  0 0  1 -1", "end"}},
         "injection water number IZBW outside 0 to 20", "AA  4  0 0  1 -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SoluRun s("err", build(c.input), 10);
        try {
            readsolu(*s.r);
            // A case that does not stop is marked as failed and skips the listing checks, while
            // the remaining cases still run.
            ADD_FAILURE() << "no stop";
            continue;
        } catch (const RunStop& e) {
            EXPECT_NE(e.status, 0);
            EXPECT_NE(std::string(e.what()).find("solute.inp"), std::string::npos) << e.what();
        }
        // The reader was left by an exception, so buffered output is flushed before the listing
        // and the log are read back.
        s.r->files.flush_all();
        const auto out = s.out_lines();
        const auto log = s.log_lines();
        // The size is unsigned, so size() - 2 on a shorter listing would wrap to a huge index. The
        // fatal check ends the whole test instead, including the cases not yet run.
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[out.size() - 2], " " + c.listing_text);
        EXPECT_EQ(out.back(), "  last input record starts with" + rec40(c.record));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), " error reading solute.inp - see solute.out");
    }
}

// Stops that take no error path: the run log gets no notice.
TEST(ReadsoluErrors, StopsWithoutErrorPath) {
    struct Case {
        const char* what;
        Input input;
        std::string last_listing;   // empty: not checked
        // Copied into mopr[10] and mopr[26] before the read. The step-control cases set the first
        // to 2 and the fifth-constraints-value case sets the second to 1; the others leave both at
        // 0.
        int mopr10 = 0, mopr26 = 0;
    };
    Input eof_title;
    eof_title.cut_after = 0;
    // The zone section is passed empty on purpose: with the default one, its records would follow
    // "na+" and be taken as further names instead of the file ending inside the list.
    Input eof_names{{{12, "1 0 -2 0 0 0 0 0 0 0"}}, {"ca+2", "na+"}, {}};
    // The last zone record is valid, and only the closing "end" is absent.
    Input eof_zones{{}, {}, {"1 1 1 1 0 0 1 0 0 0", "AA  1  0 0  1 1"}};
    // The file ends right after the counts "30 50", with nothing of the block behind them.
    Input eof_step{{}, {}, {"1 1 1 1 0 0 1 0 0 0", "CONVP", "skip", "skip", "30 50"}};
    // Records follow the bad one so that the word "x", not an end of file, is what stops the
    // reader.
    Input bad_step{{}, {}, {"1 1 1 1 0 0 1 0 0 0", "CONVP", "skip", "skip", "30 50 x 100", "skip", "1 1 1 1 1 1"}};
    const std::vector<Case> cases = {
        {"time-series block not in the mesh", {{{12, "1 2 0 0 0 0 0 0 0 0"}}, {"AA  1BB  7"}},
         "Error: Grid block  BB  7  is not found in the MESH"},
        {"end of file after the title", eof_title, ""},
        {"end of file inside a name list", eof_names, ""},
        {"end of file before the end of the zones", eof_zones, ""},
        {"end of file inside the step-control block", eof_step, "", 2},
        {"word among the step-control counts", bad_step, "", 2},
        {"fifth constraints value not a number", {{{3, "1e-4 0.0 6.0 0.0 w"}}}, "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SoluRun s("stop", build(c.input), 10);
        // Both options have to be in place before readsolu is called, since they are there to
        // influence the read.
        s.r->drv.mop_react.mopr[10] = c.mopr10;
        s.r->drv.mop_react.mopr[26] = c.mopr26;
        try {
            readsolu(*s.r);
            ADD_FAILURE() << "no stop";
            continue;
        } catch (const RunStop& e) {
            EXPECT_NE(e.status, 0);
            EXPECT_NE(std::string(e.what()).find("solute.inp"), std::string::npos) << e.what();
        }
        s.r->files.flush_all();
        const auto out = s.out_lines();
        // Only the time-series case expects a particular ending: an empty line and then the
        // message. The others check just the exception and the log.
        if (!c.last_listing.empty()) {
            ASSERT_GE(out.size(), 2u);
            EXPECT_EQ(out[out.size() - 2], "");
            EXPECT_EQ(out.back(), c.last_listing);
        }
        // All log lines are searched, not just the last, because the notice must be absent
        // altogether.
        for (const auto& l : s.log_lines()) EXPECT_EQ(l.find("error reading"), std::string::npos) << l;
    }
}

TEST(ReadsoluErrors, MissingInputStops) {
    SoluRun s("missing", "", 3);
    // Removing the file makes this a test of an absent input; the empty text given to SoluRun
    // would otherwise leave the reader a file without records.
    std::filesystem::remove(s.dir / "solute.inp");
    EXPECT_THROW(readsolu(*s.r), RunStop);
}

// ---- fix-ups ------------------------------------------------------------------------

TEST(ReadsoluFixups, OptionsTable) {
    // The first two fields are what goes in, the options record and mopr[1]; the numbers after
    // them are the values expected once readsolu has applied its fix-ups.
    struct Case {
        const char* options;
        i64 mopr1;
        i64 scheme, solver, dh_iter, gas, porosity;
        const char* echo;   // a line the listing must hold
    };
    // A first value of 4 or -1 becomes scheme 2. Solver values 1, 7, 0 and -3 fall back to 5,
    // while 6 is kept. A fourth value of 0 or -2 becomes one iteration, and a gas flag of -1
    // becomes 0. With mopr[1] = 4 the porosity options 1 and 3 are reset to 0 but 2 survives; with
    // mopr[1] = 0, option 3 stays. The tenth value, 77, changes nothing.
    const Case cases[] = {
        {"4 0 5 1 0 0 0 0 0", 0, 2, 5, 1, 0, 0, "  Using sequential non-iterative approach"},
        {"-1 0 5 1 0 0 0 0 0", 0, 2, 5, 1, 0, 0, "  Using sequential non-iterative approach"},
        {"0 0 1 1 0 0 0 0 0", 0, 0, 5, 1, 0, 0, "  BiConjugate Gradient Squared Solver (5 = default)"},
        {"0 0 7 1 0 0 0 0 0", 0, 0, 5, 1, 0, 0, "  BiConjugate Gradient Squared Solver (5 = default)"},
        {"0 0 0 1 0 0 0 0 0", 0, 0, 5, 1, 0, 0, "  BiConjugate Gradient Squared Solver (5 = default)"},
        {"0 0 -3 1 0 0 0 0 0", 0, 0, 5, 1, 0, 0, "  BiConjugate Gradient Squared Solver (5 = default)"},
        {"0 0 6 1 0 0 0 0 0", 0, 0, 6, 1, 0, 0, "  Transport Solver =  6 See DRAVO2 V2 Manual"},
        {"0 0 5 0 0 0 0 0 0", 0, 0, 5, 1, 0, 0, "  Default 1 Iteration: DH and Chemical Solver"},
        {"0 0 5 -2 0 0 0 0 0", 0, 0, 5, 1, 0, 0, "  Iterations: DH and Chemical Solver"},
        {"0 0 5 4 -1 0 0 0 0", 0, 0, 5, 4, 0, 0, "  Flag for gas species transport (0=off/1=on)=  0"},
        {"0 0 5 1 0 0 1 0 0", 4, 0, 5, 1, 0, 0,
         "  Not calculating porosity and permeability changes due to mineral dis/pre"},
        {"0 0 5 1 0 0 3 0 0", 4, 0, 5, 1, 0, 0,
         "  Not calculating porosity and permeability changes due to mineral dis/pre"},
        {"0 0 5 1 0 0 2 0 0", 4, 0, 5, 1, 0, 2, "  Monitor porosity and permeability changes but do not affect fluid flow "},
        {"0 0 5 1 0 0 3 0 0", 0, 0, 5, 1, 0, 3,
         "  Calculate porosity and permeability changes and update liquid saturation due to porosity changes "},
        {"0 0 5 1 0 0 1 0 0 77", 0, 0, 5, 1, 0, 1, "  Calculate porosity and permeability changes and affect fluid flow "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        Input in;
        in.replace[2] = c.options;
        SoluRun s("fix", build(in), 10);
        s.r->drv.mop_react.mopr[1] = c.mopr1;
        readsolu(*s.r);
        const auto& ch = s.r->chin;
        EXPECT_EQ(ch.control2(1), c.scheme);
        EXPECT_EQ(s.r->flw.ammisc2, c.solver);
        EXPECT_EQ(ch.icontrol(2), c.dh_iter);
        EXPECT_EQ(ch.trangas9, c.gas);
        EXPECT_EQ(ch.control2(3), c.porosity);
        if (c.scheme == 2) {
            EXPECT_EQ(ch.iconvergence(2), 1);
        }
        const auto out = s.out_lines();
        // The whole line has to match, so the trailing blank in some of the echo texts counts.
        EXPECT_NE(std::find(out.begin(), out.end(), c.echo), out.end()) << c.echo;
    }
}

TEST(ReadsoluFixups, OutOfRangeOptionsStayWithoutEcho) {
    Input in;
    // The seventh value, 5, and the eighth, 9, are the ones out of range. Unlike the solver or the
    // scheme they are not replaced by a default, so the checks below find them unchanged.
    in.replace[2] = "0 0 5 1 0 0 5 9 0";
    SoluRun s("norange", build(in), 10);
    readsolu(*s.r);
    EXPECT_EQ(s.r->chin.control2(3), 5);
    EXPECT_EQ(s.r->chin.ico2(1), 9);
    const auto out = s.out_lines();
    // the speciation line is followed directly by the dissolved-solids line
    auto it = std::find(out.begin(), out.end(),
                        "  Print chemical speciation results at each grid block and each time step:  No");
    // Fatal, because the next check moves on from this position and must not start from the end of
    // the listing.
    ASSERT_NE(it, out.end());
    // With these two lines adjacent, neither the 5 nor the 9 can have produced an echo line
    // between them.
    EXPECT_EQ(*(it + 1), "  Do not consider aqueous density changes due to  reactions");
}

TEST(ReadsoluFixups, WeightingAndTolerances) {
    struct Case {
        const char* weighting;
        const char* convergence;
        // The expected values follow the weighting record from left to right, except that kk15 is
        // set by the reader from the sign of the third value; tol5 belongs to the fifth value of
        // the convergence record.
        double wtime, wupc, difun, kk15, difung, tol5;
    };
    // In the second row 1.5 and -0.1 lie outside 0 to 1 and both become 1.0, while -1.e-9 is
    // stored as 1e-9 with kk15 = 10000.0 recording the negative sign. In the third the slash ends
    // the record, so 3.0 is not read and the values still due are 0. In the fourth the record is
    // all comment, so every weight is 0, and 2*1e-7 supplies the fifth and sixth convergence
    // values. Tolerances of 0 and -4.0 become 1e-8.
    const Case cases[] = {
        {"1.0, 1.0, 1.e-9, 1.e-5 ! comment 7 8 9", "1 1e-4 300 1e-6 1e-10 0 0", 1.0, 1.0, 1e-9, 0.0, 1e-5, 1e-10},
        {"1.5 -0.1 -1.e-9", "1 1e-4 300 1e-6 0 0 0", 1.0, 1.0, 1e-9, 10000.0, 0.0, 1e-8},
        {"0.5 0.25 / 3.0", "1 1e-4 300 1e-6 -4.0 0 0", 0.5, 0.25, 0.0, 0.0, 0.0, 1e-8},
        {"!all given later", "1 1e-4 300 1e-6 2*1e-7 0", 0.0, 0.0, 0.0, 0.0, 0.0, 1e-7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weighting);
        Input in;
        in.replace[10] = c.weighting;
        in.replace[11] = c.convergence;
        SoluRun s("weights", build(in), 10);
        readsolu(*s.r);
        const auto& ch = s.r->chin;
        EXPECT_DOUBLE_EQ(ch.kk1(2), c.wtime);
        EXPECT_DOUBLE_EQ(ch.kk1(3), c.wupc);
        EXPECT_DOUBLE_EQ(ch.kk1(4), c.difun);
        EXPECT_DOUBLE_EQ(ch.kk1(5), c.kk15);
        EXPECT_DOUBLE_EQ(ch.trangas8.last, c.difung);
        EXPECT_DOUBLE_EQ(ch.convergence(5), c.tol5);
        EXPECT_DOUBLE_EQ(ch.aqdiffus_last(3), 1.0);
    }
}

TEST(ReadsoluFixups, SkippedRecordAfterTitleAndCommentsBeforeIt) {
    // The options stand right after the title and are lost; the next record
    // is taken as the options.
    std::string text = "# comment\n\n#another\nthe title\n1 0 3 1 0 0 0 0 0\n" + build(Input{}).substr(
                                                                                 build(Input{}).find("0 0 5 1"));
    // The base text is joined on from its options record, so its own title and skipped record are
    // not part of this input.
    SoluRun s("skip", text, 10);
    readsolu(*s.r);
    EXPECT_EQ(s.r->chin.chfiles.substr(100, 9), "the title");
    // The lost record has solver 3 and a first value of 1; finding 5 and 0 shows that the base
    // options record was used.
    EXPECT_EQ(s.r->flw.ammisc2, 5);
    EXPECT_EQ(s.r->chin.control2(1), 0);
}

TEST(ReadsoluFixups, SlashLeavesDatabaseDefault) {
    Input in;
    // A leading slash ends the record before any value is read. The name checked below therefore
    // comes from the reader's own default, padded to 20 characters, and not from the base line,
    // which is replaced here.
    in.replace[4] = "/db.dat";
    SoluRun s("slash", build(in), 10);
    readsolu(*s.r);
    EXPECT_EQ(s.r->chin.thermodat(1), "thermok.dat         ");
}

TEST(ReadsoluFixups, NameListsTakeCommentsAsNamesAndFortyOneBlocksByName) {
    Input in;
    // Negative counts ask for names, one per record, up to a blank record; positive ones would ask
    // for block names on shared records or for numbers.
    in.replace[12] = "1 -41 -2 0 0 0 0 0 0 0";
    // The names cycle through the ten blocks: k = 1 gives block 2, k = 9 gives block 10, k = 10
    // gives block 1. Entries 40 and 41 are therefore blocks 1 and 2. Reading by name allows more
    // than the 40 blocks that fit on one record.
    for (int k = 1; k <= 41; ++k) in.lists.push_back("AA" + fmt::I(1 + (k % 10), 3));
    in.lists.push_back("");
    in.lists.push_back("ca+2");
    in.lists.push_back("# taken as a name");
    in.lists.push_back("");
    SoluRun s("lists", build(in), 10);
    readsolu(*s.r);
    const auto& ch = s.r->chin;
    EXPECT_EQ(ch.wricon(2), 41);
    // Block numbers start at wricon(9), so the nth entry of the list is wricon(8 + n).
    EXPECT_EQ(ch.wricon(9), 2);
    EXPECT_EQ(ch.wricon(8 + 40), 1);
    EXPECT_EQ(ch.wricon(8 + 41), 2);
    EXPECT_EQ(ch.wricon(3), 2);
    EXPECT_EQ(ch.wricon2(1), "ca+2                ");
    // Inside a name list a line starting with # is not skipped but stored and counted like any
    // other name, hence the count of 2 above.
    EXPECT_EQ(ch.wricon2(2), "# taken as a name   ");
}

// The counterpart of the overflow cases: lists of exactly 45, 60, 45 and 15 names must be
// accepted, one more in each being an error.
TEST(ReadsoluFixups, NameListsFilledToTheirMost) {
    Input in;
    in.replace[12] = "1 0 -45 -60 0 -45 -15 0 0 0";
    // The lists must come in the order of the counts on the printout record, each closed by the
    // blank record from names(). The 0 in the fifth place means that no aqueous-species list is
    // read between minerals and surface complexes.
    for (const auto& [stem, n] : {std::pair{"p", 45}, {"m", 60}, {"s", 45}, {"x", 15}})
        for (const auto& l : names(stem, n)) in.lists.push_back(l);
    SoluRun s("most", build(in), 10);
    readsolu(*s.r);
    const auto& ch = s.r->chin;
    EXPECT_EQ(ch.wricon(3), 45);
    EXPECT_EQ(ch.wricon(4), 60);
    EXPECT_EQ(ch.wricon(6), 45);
    EXPECT_EQ(ch.wricon(7), 15);
    // All lists share wricon2, each in a section of fixed size: primary species end at 45,
    // minerals at 45 + 60 = 105, aqueous species at 105 + 225 = 330, surface complexes at 375 and
    // exchanged species at 390. The aqueous section keeps its room even though it is empty here,
    // so checking the last name of each list also checks where the sections lie.
    EXPECT_EQ(ch.wricon2(45), fmt::A("p45", 20));
    EXPECT_EQ(ch.wricon2(105), fmt::A("m60", 20));
    EXPECT_EQ(ch.wricon2(375), fmt::A("s45", 20));
    EXPECT_EQ(ch.wricon2(390), fmt::A("x15", 20));
}

TEST(ReadsoluFixups, RepeatedElementNames) {
    // The time-series list follows the last element of a repeated name, the
    // zone records set the first one.
    Input in;
    in.replace[12] = "1 1 0 0 0 0 0 0 0 0";
    in.lists = {"AA  3"};
    in.zones = {"1 0 1 1 0 0 1 0 0 0", "AA  3  0 0  7", "end"};
    SoluRun s("repeat", build(in), 6);
    // Gives block 5 the name of block 3, and has to happen before readsolu looks names up.
    s.r->drv.e1(5) = "AA  3";
    readsolu(*s.r);
    EXPECT_EQ(s.r->chin.wricon(9), 5);
    // The zone record carries 7 to block 3 only; block 5 keeps the 1 of the default zone record.
    EXPECT_EQ(s.r->chin.transport(3, 1), 7);
    EXPECT_EQ(s.r->chin.transport(5, 1), 1);
}

}  // namespace
}  // namespace kx::test
