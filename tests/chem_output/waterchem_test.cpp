// Final waters in the layout of the chemical-system input's water blocks.
#include <gtest/gtest.h>

#include "chem_output/waterchem.hpp"
#include "chem_fixture.hpp"

namespace kx {
namespace {

using test::lines_of;

// Checks the exact text that waterchem appends to chdump.out, first for a filled three-block
// system and then for a run with no blocks to list. Each test sets the run state by hand, calls
// waterchem once and compares the whole file line by line, so any change in order, spacing or
// number format fails.
TEST(Waterchem, WaterBlocksOfTheTimeSeriesBlocks) {
    test::ChemSys s;
    s.npri = 3;
    s.naqx = 0;
    test::ChemRun c("waters", s);
    auto& r = *c.r;
    r.chin.names(1) = "h2o";
    r.chin.names(2) = "ca+2";
    r.chin.names(3) = "a_very_long_species_name";
    // Block 1 keeps a blank name and is left out of the output list below, so nothing of it may
    // appear.
    r.drv.e1.resize(3, "     ");
    r.drv.e1(2) = "AB  2";
    r.drv.e1(3) = "AB  3";
    r.drv.e5.resize(3, 0.0);
    r.drv.e6.resize(3, 0.0);
    // Held in Pa but printed in bar: 2.5e6 comes out as 25.0000.
    r.drv.e5(3) = 2.5e6;
    r.drv.e6(3) = 61.25;
    r.drv.e5(2) = 1.0e5;
    r.drv.e6(2) = 25.0;
    r.chin.kk1(6) = 3.15569e7 * 2.5;
    // Two blocks, listed as 3 then 2. The dump keeps this order, and its Index column counts along
    // the list instead of giving the block number.
    r.chin.wricon(2) = 2;
    r.chin.wricon(9) = 3;
    r.chin.wricon(10) = 2;
    auto& cg = r.chs.chemgrid;
    for (i64 n = 1; n <= 3; ++n) {
        // Water is divided by 55.50929781 on output, so this prints as 9.8000E-01; other species
        // print as stored.
        cg.conc(n, 1) = 55.50929781 * 0.98;
        cg.conc(n, 2) = 1.2345678e-3 * static_cast<double>(n);
        cg.conc(n, 3) = -4.0e-120;  // three-digit exponent
        cg.ttot(n, 1) = 55.50929781;
        cg.ttot(n, 2) = 2.0e-3 * static_cast<double>(n);
        cg.ttot(n, 3) = 1.0e-10;
    }
    chem_output::waterchem(r);
    const std::vector<std::string> want = {
        "  Write chemical speciation in chemical.inp format",
        "",
        "  Time =  2.500000E+00 yr",
        "",
        "# Grid block: AB  3",
        "# Index  Temp(C)  Press(bar)",
        "   1    61.250     25.0000",
        "# component    icon      guess        ctotal    fix  log(Q/K)",
        "h2o              1    9.8000E-01   1.000000E+00   *     0.0",
        "ca+2             1    3.7037E-03   6.000000E-03   *     0.0",
        "a_very_long_spec 1   -4.0000-120   1.000000E-10   *     0.0",
        "*",
        "",
        "# Grid block: AB  2",
        "# Index  Temp(C)  Press(bar)",
        "   2    25.000      1.0000",
        "# component    icon      guess        ctotal    fix  log(Q/K)",
        "h2o              1    9.8000E-01   1.000000E+00   *     0.0",
        "ca+2             1    2.4691E-03   4.000000E-03   *     0.0",
        "a_very_long_spec 1   -4.0000-120   1.000000E-10   *     0.0",
        "*",
    };
    EXPECT_EQ(lines_of(test::slurp_file(c.dir / "chdump.out")), want);
}

// Appends to what the dump already holds; with no time-series block only the heading.
TEST(Waterchem, AppendsAndWritesHeadingAlone) {
    test::ChemRun c("waters_empty");
    { std::ofstream(c.dir / "chdump.out") << "earlier dump\n"; }
    c.r->chin.kk1(6) = 0.0;
    chem_output::waterchem(*c.r);
    // The blank line belongs to each block, not to the time line, so without blocks the file ends
    // here.
    const std::vector<std::string> want = {"earlier dump", "  Write chemical speciation in chemical.inp format", "",
                                           "  Time =  0.000000E+00 yr"};
    EXPECT_EQ(lines_of(test::slurp_file(c.dir / "chdump.out")), want);
}

}  // namespace
}  // namespace kx
