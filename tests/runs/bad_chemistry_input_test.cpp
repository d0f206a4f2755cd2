// Mutated chemistry inputs of a reactive sample problem: input that reads but
// cannot be, names the database does not hold, a database value that
// overflows and a database that is not there. Each stops the run with exit
// status 1 and a message on the screen naming the file, the line and the
// field, never a crash.
#include "run_support.hpp"

using namespace kxrun;

namespace {

const fs::path kExample = fs::path(KX_SOURCE_DIR) / "examples" / "co2_saline_minerals";

// The lines of a file with line `n` (1-based) replaced by `to`; the line must be `from`.
std::string with_line(const std::vector<std::string>& lines, std::size_t n, const std::string& from, const std::string& to) {
    EXPECT_EQ(lines.at(n - 1), from) << "line " << n;
    std::string s;
    for (std::size_t k = 0; k < lines.size(); ++k) s += (k + 1 == n ? to : lines[k]) + "\n";
    return s;
}

struct Mutation {
    std::string what;
    std::string file;   // the input changed: chemical.inp, solute.inp or thermok.dat
    std::size_t line;
    std::string from, to;
    std::string screen;   // the message the screen must show
};

}  // namespace

TEST(BadChemistryInput, MutatedReactiveInputsStopWithExitOneNamingTheFileLineAndField) {
    // the shipped database: the log K row of calcite
    const auto db = read_lines(fs::path(KX_SOURCE_DIR) / "data" / "thermok.dat");
    std::size_t calcite_row = 0;
    for (std::size_t k = 1; k < db.size() && calcite_row == 0; ++k)
        if (db[k - 1].rfind("'calcite' 100.087", 0) == 0) calcite_row = k + 1;
    ASSERT_GT(calcite_row, 0u);
    const std::string row = db[calcite_row - 1];
    const std::string overflow = "'calcite' 2.2257 1e400" + row.substr(std::string("'calcite' 2.2257 1.8487").size());

    const std::vector<Mutation> cases = {
        {"quartz at 1.78 of the solid", "chemical.inp", 116, "'quartz'     0.78   0", "'quartz'     1.78   0",
         "chemical.inp, line 104, field volume fraction: the mineral volume fractions of mineral zone 1 sum to "
         "1.94000E+00, more than 1"},
        {"water at -300 C", "chemical.inp", 75, "1  50.0  120.0", "1  -300.0  120.0",
         "chemical.inp, line 75, field temperature: water temperature -300 C is at or below absolute zero"},
        {"misspelt mineral", "chemical.inp", 35, "'dolomite'   1  3  0  0", "'dolomitte'   1  3  0  0",
         "chemical.inp, line 35, field mineral name: Mineral dolomitte not found in database thermok.dat"},
        {"primary species not in the database", "chemical.inp", 8, "'k+'        0", "'kk+'       0",
         "chemical.inp, line 8, field species name: primary species kk+ not found in the thermo database thermok.dat"},
        {"complex not in the database", "chemical.inp", 28, "'hsio3-'", "'hsio4-'",
         "chemical.inp, line 28, field complex name: the defined secondary species hsio4- is not found in the "
         "database thermok.dat"},
        {"database not there", "solute.inp", 8, "'thermok.dat'", "'thermo_x.dat'",
         "solute.inp, line 8, field database name: Error in opening database file: thermo_x.dat: No such file or "
         "directory"},
        {"log K that overflows", "thermok.dat", calcite_row, row, overflow,
         "thermok.dat, line " + std::to_string(calcite_row) +
             ", field log K: log(K) of calcite at 25 C is out of range"},
    };
    for (const auto& c : cases) {
        const auto dir = scratch("_" + std::to_string(&c - cases.data()));
        for (const char* f : {"flow.inp", "solute.inp", "chemical.inp"}) fs::copy_file(kExample / f, dir / f);
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "thermok.dat", dir / "thermok.dat");
        const fs::path changed = dir / c.file;
        write_file(changed, with_line(read_lines(changed), c.line, c.from, c.to));
        const int st = run_binary(dir);
        const std::string screen = read_file(dir / "screen.txt");
        EXPECT_EQ(st, 1) << c.what << "\n" << screen;
        EXPECT_NE(screen.find("Error in file " + c.screen), std::string::npos) << c.what << "\n" << screen;
        EXPECT_EQ(screen.find("Sanitizer"), std::string::npos) << c.what;
        EXPECT_EQ(screen.find("runtime error"), std::string::npos) << c.what;
    }
}
