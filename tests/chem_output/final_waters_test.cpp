// The final waters that a run writes in chemical-input form, read back as the
// waters of a second run's chemical input: the second run's blocks start
// with the same totals.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../coupling/reactive_run_fixture.hpp"
#include "chem_input/db_common.hpp"
#include "chem_output/waterchem.hpp"

namespace kx::test {
namespace {

// The waters text is spliced in directly before the mineral zones heading, so it must end with a
// newline. Both callers pass two water blocks, each closed by its own asterisk.
std::string chemical_inp(const std::string& waters) {
    return "# a calcite water\nCalcite water\n"
           "# primary species\n'h2o' 0\n'h+' 0\n'ca+2' 0\n'na+' 0\n'cl-' 0\n'hco3-' 0\n*\n"
           "# aqueous kinetics\n*\n"
           "# complexes\n'oh-'\n'co2(aq)'\n'co3-2'\n'caco3(aq)'\n'cahco3+'\n*\n"
           "# minerals\n'calcite' 0 0 0 0\n0 0 0\n*\n"
           "# gases\n'co2(g)' 0\n*\n"
           "# surface complexes\n*\n# Kd and decay\n*\n# exchange\n*\n"
           "# waters\n1 1\n" + waters +
           "# mineral zones\n1\n1\n'calcite' 0.25 0\n*\n"
           "# gas zones\n'*'\n"
           "# permeability-porosity zones\n1\n1\n0 0.0 0.0\n*\n"
           "# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
}

// The rows name the same six primaries, in the same order, as the primary species list in
// chemical_inp.
const char* const WATER =
    "1 20.0 1.0\n"
    "'h2o'   1 1.0   1.0   ' ' 0\n"
    "'h+'    2 1e-8  1e-8  'calcite' 0\n"
    "'ca+2'  1 1e-3  1e-3  ' ' 0\n"
    "'na+'   1 1e-2  1e-2  ' ' 0\n"
    "'cl-'   4 1e-2  1e-2  ' ' 0\n"
    "'hco3-' 1 2e-3  2e-3  ' ' 0\n"
    "*\n";

// The whole simulation happens in the constructor, so a SetupRun is finished once it exists; the
// caller has to check run->status before using its state.
struct SetupRun {
    Column c;
    std::unique_ptr<ColumnRun> run;
    SetupRun(const std::string& tag, const std::string& waters) {
        c.n = 6;
        c.por = 0.2;
        c.boundary = false;
        c.t0 = c.tb = 20.0;
        c.timax = 1.0e3;
        c.delten = c.deltmx = 500.0;
        c.extra = "REACT----1\n3001\n";
        run = std::make_unique<ColumnRun>(c, tag);
        std::string solute = solute_inp(2, 5, 1e-9);
        const std::string zones = "1  1  1  1  0  0  1  1  0  0";
        // Sets the fourth and eighth entries to 0. If solute_inp ever stops producing this exact
        // text, find returns npos and replace throws, so the change cannot be skipped silently.
        solute.replace(solute.find(zones), zones.size(), "1  1  1  0  0  0  1  0  0  0");
        std::ofstream(run->dir / "solute.inp") << solute;
        std::ofstream(run->dir / "chemical.inp") << chemical_inp(waters);
        std::filesystem::copy_file(std::filesystem::path(KX_SOURCE_DIR) / "data" / "thermok.dat",
                                   run->dir / "thermok.dat");
        // All input files must be in the run directory before this call.
        run->go();
    }
};

TEST(FinalWaters, ReadBackAsChemicalInputWatersGiveTheSameTotals) {
    // Set ahead of both runs, so that they use the same thread count.
    omp_set_num_threads(1);
    SetupRun first("final_waters_1", std::string(WATER) + WATER);
    ASSERT_EQ(first.run->status, 0) << first.run->stop_text;
    kx::Run& r = first.run->r();
    // Set only after the first run has ended, so these settings act on the waterchem call and not
    // on the run itself.
    r.chin.wricon(2) = 1;
    r.chin.wricon(9) = 3;
    chem_output::waterchem(r);
    // The first run is still alive, so its buffered output must reach the disk before chdump.out
    // is read.
    r.files.flush_all();

    // the water block of grid block 3: from its header line to its closing "*"
    std::ifstream in(first.run->dir / "chdump.out");
    std::string line, block;
    bool inside = false;
    // An asterisk line counts only after the header has been seen, and the loop stops at the first
    // such line, so exactly one water is collected, header included.
    while (std::getline(in, line)) {
        if (line.rfind("# Index", 0) == 0) inside = true;
        if (inside) block += line + "\n";
        if (inside && line == "*") break;
    }
    ASSERT_FALSE(block.empty());

    // The block is doubled because the input expects two waters, as with WATER above.
    SetupRun second("final_waters_2", block + block);
    ASSERT_EQ(second.run->status, 0) << second.run->stop_text;
    const kx::Run& r2 = second.run->r();
    const auto& ci = r.chin;
    for (i64 i = 1; i <= ci.solute11(1); ++i) {
        SCOPED_TRACE(ci.names(i));
        const double want = r.chs.chemgrid.ttot(3, i);
        // Every block of the second run is compared with block 3 of the first. The tolerance is
        // relative: a total of 1e-2 may differ by 1e-8, and a total of zero must match exactly.
        // fabs keeps the tolerance positive for negative totals.
        for (i64 n = 1; n <= first.c.n; ++n) EXPECT_NEAR(r2.chs.chemgrid.ttot(n, i), want, 1e-6 * std::fabs(want));
    }
}

}  // namespace
}  // namespace kx::test
