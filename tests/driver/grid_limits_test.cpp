// Capacity limits of the loader: each overrun prints its message, raises the
// skip flag and stops loading; nothing is written out of bounds.
#include <fstream>

#include "common/messages.hpp"
#include "driver/mesh_loader.hpp"
#include "grid_fixture.hpp"

namespace kx::test {
namespace {

const std::string kSkip = " ----------------- SKIP FLOW SIMULATION -----------------";

// A MESH of `nel` elements of ROCK1 and `ncon` connections of element 1 with itself.
void big_mesh(GridRun& g, i64 nel, i64 ncon) {
    std::ofstream o(g.dir / "MESH");
    o << "ELEME\n";
    char name[8];
    for (i64 n = 1; n <= nel; ++n) {
        // The remainder keeps the name within five columns. Names repeat beyond 99,999 elements
        // (100,001 is 00001 again), which does not matter where records are just counted.
        std::snprintf(name, sizeof name, "%05lld", static_cast<long long>(n % 100000));
        o << name << "          ROCK1\n";
    }
    o << "\nCONNE\n";
    for (i64 i = 1; i <= ncon; ++i) o << "0000100001\n";
    o << "\n";
}

// Source record: element, source, LTAB, TYPE and KT in their columns.
std::string srec(const char* so, const char* ltab, const char* type, const char* kt = "") {
    char b[96];
    // The widths place LTAB in columns 23 to 30, TYPE in 36 to 40 and KT in 71 and 72; the empty
    // strings pad the columns between. The record is 72 characters, within the buffer of 96.
    std::snprintf(b, sizeof b, "%-5s%-5s%12s%8s%5s%-5s%10s%10s%10s%2s", "A1  1", so, "", ltab, "", type, "", "", "", kt);
    return b;
}

// Tells whether lines stand together in the listing, followed by a blank line and the skip
// message, with the skip flag at 1. A message without the flag, or the flag without the message,
// gives false.
bool skipped_with(GridRun& g, const std::vector<std::string>& lines) {
    const auto& out = g.out();
    // Adding on the left instead of subtracting on the right keeps the unsigned sizes from
    // wrapping when the listing is shorter than lines.
    for (std::size_t k = 0; k + lines.size() + 1 < out.size() + 1; ++k) {
        bool ok = true;
        for (std::size_t j = 0; j < lines.size() && ok; ++j) ok = out[k + j] == lines[j];
        // Two more entries are needed past the match: with 2 message lines at k = 0 the listing
        // must hold at least 4.
        if (ok && k + lines.size() + 1 < out.size() && out[k + lines.size()].empty() &&
            out[k + lines.size() + 1] == kSkip)
            return g.r().drv.v.skip == 1;
    }
    return false;
}

TEST(GridLimits, ElementsAndConnections) {
    {
        GridRun g("", "el");
        big_mesh(g, driver::MNEL + 1, 0);
        g.reset();
        EXPECT_FALSE(driver::load_mesh(g.r()));
        EXPECT_TRUE(skipped_with(g, {" NUMBER OF ELEMENTS SPECIFIED IN DATA BLOCK \"ELEME\" EXCEEDS ALLOWABLE MAXIMUM OF "
                                     " 400000",
                                     " INCREASE PARAMETER *MNEL* IN MAIN PROGRAM, AND RECOMPILE"}));
        // The message goes to the screen stream as well as to the listing.
        EXPECT_NE(g.screen.str().find(" INCREASE PARAMETER *MNEL*"), std::string::npos);
    }
    {
        GridRun g("", "con_ok");
        // The largest number accepted; one more, MNCON itself, is refused in the next block.
        big_mesh(g, 1, driver::MNCON - 1);
        g.reset();
        EXPECT_TRUE(driver::load_mesh(g.r()));
        EXPECT_EQ(g.r().drv.nn.ncon, driver::MNCON - 1);
    }
    {
        GridRun g("", "con");
        big_mesh(g, 1, driver::MNCON);
        g.reset();
        EXPECT_FALSE(driver::load_mesh(g.r()));
        EXPECT_TRUE(skipped_with(g, {"NUMBER OF CONNECTIONS SPECIFIED IN DATA BLOCK \"CONNE\" EXCEEDS ALLOWABLE MAXIMUM "
                                     "OF 1200000",
                                     " INCREASE PARAMETER *MNCON* IN MAIN PROGRAM, AND RECOMPILE"}));
    }
}

TEST(GridLimits, OverflowListOfElementConnections) {
    GridRun g("");
    // 12 is the number of slots an element has in the main list, and 40001 is one more than the
    // overflow list holds.
    big_mesh(g, 1, 12 + 40001);
    g.reset();
    // The connection lists are built at this print level; without them the same mesh would not
    // meet this limit.
    g.r().drv.dop.kdata = 4;
    EXPECT_FALSE(driver::load_mesh(g.r()));
    EXPECT_EQ(g.r().drv.v.skip, 1);
    EXPECT_TRUE(g.out_has(" Whoops, total number of extra connections, 40001 > 40000 = nxtramx, need larger nxtramx"));
}

TEST(GridLimits, SourcesAndTables) {
    struct Case {
        std::vector<std::string> gener;
        std::vector<std::string> message;
    };
    std::vector<std::string> many = {"GENER"};
    // 2,000 records are enough for the overrun, and they may share one source name.
    for (int m = 0; m < 2000; ++m) many.push_back(srec("s0001", "", "MASS"));
    many.push_back("");
    // The second case asks for 1,400,001 table entries against 1,400,000. The third adds 8 and 3
    // factors to 11 against 10, so it is the second source that fails.
    const Case cases[] = {
        {many,
         {" NUMBER OF SINKS/SOURCES SPECIFIED IN DATA BLOCK \"GENER\" EXCEEDS ALLOWABLE MAXIMUM OF   2000",
          " INCREASE PARAMETER *MNOGN* IN MAIN PROGRAM, AND RECOMPILE"}},
        {{"GENER", srec("s0001", "1400001", "MASS"), ""},
         {" NUMBER OF TABULAR GENERATION DATA SPECIFIED IN DATA BLOCK \"GENER\" EXCEEDS ALLOWABLE MAXIMUM OF 1400000",
          " INCREASE PARAMETER *MGTAB* IN MAIN PROGRAM, AND RECOMPILE"}},
        {{"GENER", srec("s0001", "", "HEAT", "8"), "", "", "", "", srec("s0002", "", "HEAT", "3"), "", "", ""},
         {" NUMBER OF CONDUCTIVITY-FACTOR DATA SPECIFIED IN DATA BLOCK \"GENER\" EXCEEDS ALLOWABLE MAXIMUM OF     10"}},
    };
    int k = 0;
    for (const auto& c : cases) {
        GridRun g("basic", std::to_string(k++));
        g.write("GENER", c.gener);
        g.reset();
        ASSERT_TRUE(driver::load_mesh(g.r()));
        EXPECT_FALSE(driver::load_sources(g.r()));
        EXPECT_TRUE(skipped_with(g, c.message)) << k;
    }
}

TEST(GridLimits, FixedStateItemsAndEntries) {
    std::vector<std::string> many = {"FIXPT"};
    for (int m = 0; m < 2000; ++m) many.push_back("A1  1");
    many.push_back("");
    {
        GridRun g("basic", "items");
        g.write("FIXPT", many);
        g.reset();
        ASSERT_TRUE(driver::load_mesh(g.r()));
        EXPECT_FALSE(driver::load_fixed_states(g.r()));
        EXPECT_TRUE(skipped_with(g, {" NUMBER OF PRESSURES SPECIFIED IN DATA BLOCK \"FIXPT\" EXCEEDS ALLOWABLE MAXIMUM "
                                     "OF   2000",
                                     " INCREASE PARAMETER *MNOGN* IN MAIN PROGRAM, AND RECOMPILE"}));
        EXPECT_EQ(g.r().drv.fixpelem, 2000);   // the overrun is met before the record after the 2,000th
    }
    {
        GridRun g("basic", "entries");
        // fifteen items of 99,999 entries with a constant second value: blank table records read as 0
        std::vector<std::string> f = {"FIXPT"};
        // 14 * 99,999 = 1,399,986 entries still fit under 1,400,000; the fifteenth item brings
        // 1,499,985 and overruns.
        for (int i = 0; i < 15; ++i) {
            f.push_back("A1  1                    99999      1.0E5");
            // At four entries to a record 99,999 entries take 25,000 records, and each item has
            // two such sets.
            f.insert(f.end(), 2 * 25000, "");
        }
        f.push_back("");
        g.write("FIXPT", f);
        g.reset();
        ASSERT_TRUE(driver::load_mesh(g.r()));
        EXPECT_FALSE(driver::load_fixed_states(g.r()));
        EXPECT_TRUE(skipped_with(g, {" NUMBER OF TABULAR PRESSURE DATA SPECIFIED IN DATA BLOCK \"FIXPT\" EXCEEDS "
                                     "ALLOWABLE MAXIMUM OF 1400000",
                                     " INCREASE PARAMETER *MGTAB* IN MAIN PROGRAM, AND RECOMPILE"}));
    }
}

TEST(GridLimits, LoaderStopsAtTheFirstFatalCondition) {
    // a source overrun: rfile returns before the fixed states and the initial conditions
    GridRun g("basic");
    g.write("GENER", {"GENER", srec("s0001", "1400001", "MASS"), ""});
    g.reset();
    driver::rfile(g.r());
    EXPECT_EQ(g.r().drv.v.skip, 1);
    // Zero items and an empty p1 show that neither later step ran.
    EXPECT_EQ(g.r().drv.fixpelem, 0);
    EXPECT_TRUE(g.r().drv.p1.empty());
}

}  // namespace
}  // namespace kx::test
