// A closed block of alkaline water whose amphoteric surface (>soh, with its
// protonated and deprotonated complexes) is equilibrated with the water at the
// start, its pH held (IEQUIL 1). Nothing enters or leaves the block, so the
// sites and the hydrogen (dissolved and on the surface) stay as they are from
// the equilibration through every reactive step, and in every snapshot of
// aqu.tec the free and complexed sites add up to the site total.
#include <cmath>

#include "closed_block.hpp"

using namespace kxrun;

namespace {

constexpr double kArea = 60.0, kDensity = 2e-5;   // m2 per kg of water, mol of sites per m2
constexpr double kSites = kArea * kDensity;

// The database: its header, the primary species, the hydroxide and the two
// surface complexes (log K of dissociation, the same at every temperature).
const char* kDatabase = R"(Surface test database.
Only what the alkaline-water block needs.
!end-of-header
'temperature points' 8 0.0 25.0 60.0 100.0 150.0 200.0 250.0 300.0
'h2o'   0.00  0.00  18.015
'H+'    9.00  1.00  1.0079
'na+'   4.00  1.00  22.990
'cl-'   3.00 -1.00  35.453
'>soh'  0.00  0.00  0.0
'null'
'oh-'  17.007 3.50 -1.00  2  1.0 'h2o'  -1.0 'h+'
'oh-'  14.9398 13.9951 13.0272 12.2551 11.6308 11.2836 11.1675 11.3012
'oh-'  0 0 0 0 0
'null'
'null'
'null'
'>soh2+' 1.0  2  1.0 '>soh'  1.0 'h+'
'>soh2+' -7.29 -7.29 -7.29 -7.29 -7.29 -7.29 -7.29 -7.29
'>soh2+' 0.0 -7.29 0 0 0
'>so-'  -1.0  2  1.0 '>soh'  -1.0 'h+'
'>so-'  8.93 8.93 8.93 8.93 8.93 8.93 8.93 8.93
'>so-'  0 0 0 0 0
'end'
)";

std::string surface_chemistry(int iequil) {
    return "# chemical system\nalkaline water with a sorbing surface\n"
           "'h2o'  0\n'h+'  0\n'na+'  0\n'cl-'  0\n'>soh'  2  'surface1'  " + rr(kDensity) + "  1  1.2\n*\n"
           "# aqueous kinetics\n*\n# aqueous complexes\n'oh-'\n*\n# minerals\n*\n# gases\n*\n"
           "# surface complexes\n'>soh2+'\n'>so-'\n*\n# species with Kd and decay\n*\n# exchangeable cations\n*\n"
           "# waters\n1  0\n"
           "1  25.0  100.0\n"
           "'h2o'    1  1.0        1.0        ' '  0.0\n"
           "'h+'     3  3.1623e-11 3.1623e-11 ' '  0.0\n"
           "'na+'    1  0.1        0.1        ' '  0.0\n"
           "'cl-'    4  0.1        0.1        ' '  0.0\n"
           "'>soh'   1  1.0e-4     1.0e-4     ' '  0.0\n*\n"
           "# mineral zones\n*\n# gas zones\n*\n# permeability-porosity zones\n*\n"
           "# adsorption zones\n1\n1  " + std::to_string(iequil) + "\n'>soh'  1  " + rr(kArea) + "\n*\n"
           "# Kd zones\n*\n# exchange zones\n*\n";
}

}  // namespace

TEST(SurfaceBasis, IsolatedAlkalineBlockKeepsItsSitesAndProtonsFromTheStart) {
    for (int iequil : {1, 0}) {
        SCOPED_TRACE("IEQUIL " + std::to_string(iequil));
        ClosedBlock b;
        b.x = {1e7, 5.8e-3, 0.0, 25.0};   // brine of about 0.1 mol/kg NaCl: 0.994 kg of water per kg
        b.dt = 1000.0;
        b.timax = 5e3;
        b.tstart_print = 1e3;
        BlockSolute sol;
        sol.ico2 = 0;
        sol.primaries = "h+\n>soh\n";
        sol.zones = "1  1  1  0  1  0  0  0  0  0\n";   // adsorption zone 1
        std::string text = sol.text();
        const std::string rec = "1000  0  -2  0  0  0  0  0  0  0\nh+\n>soh\n";
        const auto at = text.find(rec);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, rec.size(), "1000  0  -2  0  -1  -2  0  0  0  0\nh+\n>soh\n\n>soh\n\n>soh2+\n>so-\n");
        const auto dir = scratch("_iequil" + std::to_string(iequil));
        write_file(dir / "flow.inp", b.text());
        write_file(dir / "solute.inp", text);
        write_file(dir / "chemical.inp", surface_chemistry(iequil));
        write_file(dir / "thermok.dat", kDatabase);
        ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
        const PlotFile f = plot_file(dir / "aqu.tec");
        ASSERT_EQ(f.zones.size(), 3u) << "time 0, and two print times";
        const std::size_t th = f.column("t_h+"), ts = f.column("t_>soh"), fr = f.column(">soh"),
                          up = f.column(">soh2+"), dn = f.column(">so-"), ph = f.column("pH");
        const auto& first = f.zones.begin()->second.rows.at(0);
        // the hydrogen of a kg of water, dissolved and on the surface
        const double h0 = first[th] + first[up] - first[dn];
        ASSERT_GT(first[dn], 0.1 * kSites) << "a good part of the sites deprotonated";
        if (iequil == 1) {
            EXPECT_NEAR(first[ph], 10.5, 5e-5) << "the water's pH held";
        }
        for (const auto& [t, z] : f.zones) {
            const auto& v = z.rows.at(0);
            EXPECT_NEAR(v[ts], kSites, 1e-9 * kSites) << t;
            EXPECT_NEAR(v[fr] + v[up] + v[dn], v[ts], 1e-6 * kSites) << "sites at " << t;
            EXPECT_NEAR(v[th] + v[up] - v[dn], h0, 1e-6 * std::fabs(h0)) << "hydrogen at " << t;
            EXPECT_NEAR(v[up], first[up], 1e-6 * first[up]) << t;
            EXPECT_NEAR(v[dn], first[dn], 1e-6 * first[dn]) << t;
            EXPECT_NEAR(v[ph], first[ph], 1e-6) << t;
        }
    }
}
