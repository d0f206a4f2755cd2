// Dry CO2 injected into a 5 mol/kg NaCl brine around a well (MESHM RZ2D):
// the blocks next to the well dry out and fill with salt. Checked here: the
// salt is counted once between the flow's solid saturation and the
// chemistry's halite, whatever IE(11) says; a dry block's row of the aqueous
// file shows the flow's gas and salt saturations and its residue per litre of
// medium in every snapshot; a run continued half way from its restart files
// with the step size the first half printed ends in the uninterrupted state,
// dry blocks included. And the halite solubility of the activity models at
// 25, 50 and 60 C, as the README gives it, against the measured one.
#include <algorithm>
#include <cmath>

#include "reactive_case.hpp"

using namespace kxrun;

namespace {

constexpr double kPhi0 = 0.2;
constexpr double kComp = 4.5e-10;   // pore compressibility (1/Pa)
constexpr double kP0 = 12.0e6;

struct DryOutCase {
    int ie11 = 0;              // SELEC IE(11): permeability reduction by solid salt (FE(1) = 0: none)
    double timax = 2e5, dt = 100.0;
    std::vector<double> times = {1e5, 2e5};
    bool start = true;         // false: every element from INCON (a continued run)
    int iconflag = 1;

    std::string flow() const {
        std::string s = "Dry CO2 into a saline aquifer: dry-out next to the well\n";
        s += "ROCKS\n" + lj("aquif", 5) + ri(2, 5) + rr(2600) + rr(kPhi0) + rr(1e-13) + rr(1e-13) + rr(1e-13) + rr(2.51) +
             rr(920) + "\n" + rr(kComp) + rr(0) + rr(2.51) + "\n";
        // van Genuchten-Mualem liquid and Corey gas relative permeability, no capillary pressure
        s += ri(7, 5) + std::string(5, ' ') + rr(0.457) + rr(0.30) + rr(1.0) + rr(0.05) + "\n";
        s += ri(1, 5) + std::string(5, ' ') + rr(0.0) + rr(0.0) + rr(1.0) + "\n\n";
        s += "MULTI\n    3    3    3    6\n";
        if (ie11 != 0) s += "SELEC\n    1" + std::string(45, ' ') + ri(ie11, 5) + "\n" + rr(0.0) + "\n";
        Param p;
        p.mop[15] = '4';   // MOP(16) = 4: the step doubles after a convergence in four iterations or fewer
        p.timax = timax;
        p.delten = dt;
        p.deltmx = 2e4;
        p.dep = {kP0, 0.226, 0.0, 50.0};
        s += p.text();
        s += "REACT\n" + std::string("0000009") + std::string(23, '0') + "\n";   // MOPR(7) = 9: eight decimals
        s += times_block(times);
        s += "MESHM\nRZ2D \nRADII\n    1\n" + rr(0.1) + "\nLOGAR\n" + ri(8, 5) + std::string(5, ' ') + rr(1.0) + rr(0.02) +
             "\nLOGAR\n" + ri(4, 5) + std::string(5, ' ') + rr(100.0) + "\nLAYER\n    1\n" + rr(10.0) + "\n\n\n";
        s += "GENER\nA1  1inj 1" + std::string(25, ' ') + "COM3 " + rr(0.1) + "\n\n";
        s += std::string(start ? "START\n" : "") + "ENDCY\n";
        return s;
    }

    std::string solute() const {
        std::string s = "# dry-out\n#\nDry CO2 into brine\n# options: porosity feedback 1, reaction sources 2\n";
        s += "2  0  5  1  0  0  1  2  0\n";
        s += "1.0e-4  0.0  20.0  0.0\n";   // stimax 20: the drying brine stays solved
        s += "'thermok.dat'\niter.out\naqu.tec\nmin.tec\ngas.tec\ntime.tec\n";
        s += "1.0  1.0  1.0e-9  0.0\n1  1.0e-6  200  1.0e-8  1.0e-10  0.0  0.0\n";
        // MINFLAG 5: mineral amounts in mol per m3 of medium
        s += "1000  0  -4  -3  0  0  0  " + std::to_string(iconflag) + "  5  0\nna+\ncl-\nk+\nca+2\n\nhalite\nanhydrite\ngypsum\n\n";
        s += "# default zones\n1  1  1  1  0  0  1  0  0  0\nend\n";
        return s;
    }

    static std::string water() {
        return "1  50.0  120.0\n"
               "'h2o'    1  1.0      1.0      ' '  0.0\n"
               "'h+'     4  1.0e-6   1.0e-6   ' '  0.0\n"
               "'na+'    1  5.0      5.0      ' '  0.0\n"
               "'cl-'    1  5.05     5.05     ' '  0.0\n"
               "'k+'     1  5.0e-2   5.0e-2   ' '  0.0\n"
               "'ca+2'   1  1.0e-2   1.0e-2   ' '  0.0\n"
               "'so4-2'  1  1.0e-2   1.0e-2   ' '  0.0\n"
               "'hco3-'  1  1.0e-3   1.0e-3   ' '  0.0\n*\n";
    }
    // Halite, anhydrite and gypsum at equilibrium and, in that order, the
    // salts that a drying block precipitates from its residue.
    static std::string chemistry() {
        std::string s = "# dry-out\nDry CO2 into brine\n'h2o' 0\n'h+' 0\n'na+' 0\n'cl-' 0\n'k+' 0\n'ca+2' 0\n'so4-2' 0\n'hco3-' 0\n*\n";
        s += "# aqueous kinetics\n*\n# aqueous complexes\n'oh-'\n'co2(aq)'\n'co3-2'\n'caso4(aq)'\n*\n";
        s += "# minerals\n'halite'  0  0  0  1\n0.0  0.0  0.0\n'anhydrite'  0  0  0  2\n0.0  0.0  0.0\n"
             "'gypsum'  0  0  0  3\n0.0  0.0  0.0\n*\n";
        s += "# gases\n'co2(g)'  0\n*\n# surface complexes\n*\n# species with Kd and decay\n*\n# exchangeable cations\n*\n";
        s += "# waters\n1  1\n" + water() + water();
        s += "# mineral zones\n1\n1\n'halite'  0.0  0\n'anhydrite'  0.0  0\n'gypsum'  0.0  0\n*\n";
        s += "# gas zones\n1  0\n1\n'co2(g)'  0.0\n*\n# permeability-porosity zones\n1\n1\n1  0.0  0.0\n*\n";
        s += "# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
        return s;
    }
};

fs::path run_case(const DryOutCase& c, const std::string& tag, const fs::path& restart_from = {}) {
    const auto dir = reactive_dir(c.flow(), c.solute(), DryOutCase::chemistry(), tag);
    if (!restart_from.empty()) {
        fs::copy_file(restart_from / "SAVE", dir / "INCON");
        fs::copy_file(restart_from / "savechem", dir / "inchem");
    }
    EXPECT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    return dir;
}

const std::vector<double>& zone_column(const PlotFile& f, double t, const std::string& name, std::vector<double>& out) {
    out.clear();
    const auto it = f.zones.find(t);
    if (it == f.zones.end()) {
        ADD_FAILURE() << "no zone at " << t;
        return out;
    }
    const std::size_t c = f.column(name);
    for (const auto& row : it->second.rows) out.push_back(c < row.size() ? row[c] : NAN);
    return out;
}

// Halite: 58.443 g/mol, 2.165 g/cm3 (CRC Handbook): 26.99 cm3/mol, in m3.
constexpr double kHaliteVm = 58.443 / 2.165 * 1e-6;
constexpr double kAnhydriteVm = 136.14 / 2.97 * 1e-6;

}  // namespace

// The element next to the well dries and fills with salt. Its fluids have the
// pore space of the rock less one volume of the salt (the chemistry's halite
// over its measured density), the porosity leaves the halite out, and both do
// so with IE(11) = 0 and 1 alike. Counting the salt twice would leave 0.015
// less room for the fluids.
TEST(DryOutRun, SaltFillsThePoreSpaceOnceWhateverIE11Says) {
    std::vector<double> fluid;
    for (int ie11 : {0, 1}) {
        DryOutCase c;
        c.ie11 = ie11;
        const auto dir = run_case(c, "_ie" + std::to_string(ie11));
        const PlotFile aq = plot_file(dir / "aqu.tec"), mn = plot_file(dir / "min.tec");
        std::vector<double> sl, p, phi, hal, anh;
        zone_column(aq, c.timax, "SatLiq", sl);
        zone_column(aq, c.timax, "P(bar)", p);
        zone_column(mn, c.timax, "Porosity", phi);
        zone_column(mn, c.timax, "halite", hal);
        zone_column(mn, c.timax, "anhydrite", anh);
        const auto tables = element_tables(dir / "flow.out");
        ASSERT_TRUE(tables.count(c.timax)) << "no element table at the end";
        const auto& rows = tables.at(c.timax);
        ASSERT_FALSE(sl.empty());
        ASSERT_LE(sl[0], 1e-4) << "the element next to the well has dried";
        const double ss = rows[0].ss;
        const double v_hal = hal[0] * kHaliteVm, v_anh = anh[0] * kAnhydriteVm;   // m3 per m3 of medium
        ASSERT_GT(v_hal, 0.01) << "it holds salt";
        const double rock = kPhi0 * (1.0 + kComp * (p[0] * 1e5 - kP0));   // the pore space the pressure made
        EXPECT_NEAR(phi[0], rock - v_anh, 2e-4) << "IE(11) = " << ie11 << ": the porosity leaves the halite out";
        EXPECT_NEAR(phi[0] * (1.0 - ss), rock - v_anh - v_hal, 0.03 * v_hal)
            << "IE(11) = " << ie11 << ": the fluids' pore space is that of the rock less one salt volume";
        fluid.push_back(phi[0] * (1.0 - ss));
    }
    // without a permeability reduction (FE(1) = 0) the two runs are one
    EXPECT_NEAR(fluid[0], fluid[1], 1e-6);
}

// In every snapshot a block that has no liquid for the chemistry shows the
// flow's gas and salt saturations (flow.out's SG and SS), no pH, ionic
// strength or dissolved species, and in its totals its residue per litre of
// medium: the same values in every snapshot after it dried (nothing flows
// into a dry block next to the well), at most the potassium and chloride a
// litre of medium held at the start (its liquid only left it), and what the
// chemical restart file carries as its residue.
TEST(DryOutRun, DryBlockRowsHoldTheFlowSaturationsAndTheResidueInEverySnapshot) {
    DryOutCase c;
    c.timax = 4e5;
    c.times = {1e5, 2e5, 3e5, 4e5};
    const auto dir = run_case(c, "");
    const PlotFile aq = plot_file(dir / "aqu.tec");
    const auto tables = element_tables(dir / "flow.out");
    std::vector<double> sg, sl, ss, ph, ion, k, cl;
    zone_column(aq, 0.0, "t_k+", k);
    zone_column(aq, 0.0, "t_cl-", cl);
    ASSERT_FALSE(k.empty());
    const double k0 = k[0], cl0 = cl[0];   // mol per litre of liquid, the liquid filling the pores
    std::map<std::size_t, std::vector<std::pair<double, double>>> residue;   // dry block -> (K, Cl) by snapshot
    for (double t : c.times) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(tables.count(t));
        const auto& rows = tables.at(t);
        zone_column(aq, t, "SatGas", sg);
        zone_column(aq, t, "SatLiq", sl);
        zone_column(aq, t, "SatSalt", ss);
        zone_column(aq, t, "pH", ph);
        zone_column(aq, t, "IonStr", ion);
        zone_column(aq, t, "t_k+", k);
        zone_column(aq, t, "t_cl-", cl);
        ASSERT_EQ(rows.size(), sg.size());
        for (std::size_t n = 0; n < rows.size(); ++n) {
            EXPECT_NEAR(sg[n], rows[n].sg, 1e-4) << "block " << n + 1;
            EXPECT_NEAR(ss[n], rows[n].ss, 1e-4) << "block " << n + 1;
            if (sl[n] > 1e-4) continue;
            EXPECT_EQ(ph[n], 0.0);
            EXPECT_EQ(ion[n], 0.0);
            residue[n].push_back({k[n], cl[n]});
        }
    }
    ASSERT_GE(residue.size(), 2u) << "two blocks have dried";
    ASSERT_GE(residue[0].size(), 3u) << "the first one three snapshots before the end";
    for (const auto& [kr, clr] : residue[0]) {
        EXPECT_GT(kr, 0.0);
        EXPECT_LE(kr, kPhi0 * k0);
        EXPECT_LE(clr, kPhi0 * cl0);
        EXPECT_NEAR(kr, residue[0].front().first, 1e-12);
        EXPECT_NEAR(clr, residue[0].front().second, 1e-12);
    }
    // the residue section of savechem: blocks 1 .. N, 8 components on 2 lines
    // (k+ is component 5, cl- component 4)
    const auto L = read_lines(dir / "savechem");
    std::size_t i = 0;
    while (i < L.size() && L[i].find("Residual Solute after Dryout") == std::string::npos) ++i;
    ASSERT_LT(i + 2, L.size());
    EXPECT_NEAR(real_of(L[i + 1].substr(60, 15)), residue[0].back().first, 1e-8 * residue[0].back().first);
    EXPECT_NEAR(real_of(L[i + 1].substr(45, 15)), residue[0].back().second, 1e-8 * residue[0].back().second);
}

// The first half, to 2e5 s (the first block dry), then a run from its SAVE and
// savechem with the step size the first half printed with them: the second
// half takes the steps of the uninterrupted run and ends in its state, in
// every column of the three plot files, the dry blocks' included.
TEST(DryOutRun, RunContinuedWithThePrintedStepEndsInTheUninterruptedState) {
    DryOutCase whole;
    whole.timax = 4e5;
    whole.times = {1e5, 2e5, 3e5, 4e5};
    DryOutCase first = whole;
    first.timax = 2e5;
    first.times = {1e5, 2e5};
    const auto dw = run_case(whole, "_whole");
    const auto d1 = run_case(first, "_first");
    const std::string out = read_file(d1 / "flow.out");
    const std::string head = " THE NEXT TIME STEP IS ";
    const auto at = out.rfind(head);
    ASSERT_NE(at, std::string::npos) << "the step size is printed with the restart files";
    const std::string step = out.substr(at + head.size(), 10);
    EXPECT_EQ(out.substr(at + head.size() + 10, 69),
              " SECONDS: A RUN CONTINUED FROM *SAVE* WITH DELTEN =" + step + " REPEATS");
    EXPECT_NE(read_file(d1 / "screen.txt").find("continue with DELTEN = " + step), std::string::npos);
    DryOutCase second = whole;
    second.start = false;
    second.dt = real_of(step);
    ASSERT_GT(second.dt, 1.0);
    const auto d2 = run_case(second, "_second", d1);

    std::size_t dry = 0;
    for (const char* file : {"aqu.tec", "min.tec", "gas.tec"}) {
        const PlotFile a = plot_file(dw / file), b = plot_file(d2 / file);
        for (double t : {3e5, 4e5}) {
            ASSERT_TRUE(a.zones.count(t) && b.zones.count(t)) << file << " " << t;
            const auto& ra = a.zones.at(t).rows;
            const auto& rb = b.zones.at(t).rows;
            ASSERT_EQ(ra.size(), rb.size());
            for (std::size_t n = 0; n < ra.size(); ++n) {
                ASSERT_EQ(ra[n].size(), rb[n].size());
                if (std::string(file) == "aqu.tec" && t == 4e5 && ra[n][a.column("SatLiq")] <= 1e-4) ++dry;
                for (std::size_t j = 0; j < ra[n].size(); ++j) {
                    // Poros_Chg is a difference of porosities that SAVE keeps to nine digits
                    const double abs = a.names[j] == "Poros_Chg" ? 1e-8 : 1e-12;
                    EXPECT_NEAR(ra[n][j], rb[n][j], 1e-4 * std::fabs(ra[n][j]) + abs)
                        << file << " t " << t << " block " << n + 1 << " " << a.names[j];
                }
            }
        }
    }
    EXPECT_GE(dry, 2u) << "the second half dried another block";
}

// Halite in contact with water at 25, 50 and 60 C: the molality of the
// saturated brine by each activity model, as the README states it, and the
// measured solubility (CRC Handbook mass fractions 26.45, 26.84, 27.03 %:
// 6.15, 6.28, 6.34 mol/kg). The Pitzer model follows the measurements; the
// default model is within 2 % at 25 C and 5-7 % low at 50-60 C without
// NaCl(aq), and more than twice too soluble with it (its NaCl parameters
// already hold the ion association).
TEST(DryOutRun, HaliteSolubilityOfTheActivityModelsAsTheReadmeGivesIt) {
    struct Case {
        bool pitzer, nacl_aq;
        double t, documented, measured;
    };
    const Case cases[] = {
        {true, false, 25.0, 6.14, 6.15},   {true, false, 50.0, 6.26, 6.28},   {true, false, 60.0, 6.32, 6.34},
        {false, false, 25.0, 6.25, 6.15},  {false, false, 50.0, 5.95, 6.28},  {false, false, 60.0, 5.91, 6.34},
        {false, true, 25.0, 13.02, 6.15},  {false, true, 50.0, 14.79, 6.28},  {false, true, 60.0, 15.61, 6.34},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.pitzer ? "Pitzer" : "default") + (k.nacl_aq ? " with NaCl(aq)" : "") + " at " +
                     std::to_string(k.t));
        ReactiveColumn col;
        col.temps = {k.t};
        col.p0 = 1e6;
        col.dt = 1.0;
        col.timax = 1.0;
        col.mopr = k.pitzer ? std::string(20, '0') + "1" : "0";
        SoluteInput sol;
        sol.primaries = "na+\ncl-\n";
        sol.minerals = "halite\n";
        sol.minflag = 5;
        sol.zones = "1  1  1  0  0  0  0  0  0  0\n";
        const std::string T = std::to_string(k.t);
        const std::string water = "1  " + T + "  1.0\n'h2o'  1  1.0  1.0  ' '  0.0\n'h+'  3  1.0e-7  1.0e-7  ' '  0.0\n"
                                  "'na+'  2  6.0  6.0  'halite'  0.0\n'cl-'  4  6.0  6.0  ' '  0.0\n*\n";
        const std::string chem = "# halite in water\nhalite in water\n'h2o' 0\n'h+' 0\n'na+' 0\n'cl-' 0\n*\n*\n'oh-'\n" +
                                 std::string(k.nacl_aq ? "'nacl(aq)'\n" : "") +
                                 "*\n'halite'  0  0  0  0\n0.0  0.0  0.0\n*\n*\n*\n*\n*\n1  1\n" + water + water +
                                 "1\n1\n'halite'  0.1  0\n*\n*\n*\n*\n*\n*\n*\n";
        sol.stimax = 20.0;   // above the halite brine's ionic strength
        const std::string solute = sol.text();
        const auto dir = reactive_dir(col.text(), solute, chem, "_" + std::to_string(&k - cases));
        if (k.pitzer)
            fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "thermok_pitzer.dat", dir / "thermok.dat",
                          fs::copy_options::overwrite_existing);
        // The figures are the initial water's; a reactive step of the most
        // concentrated brines may end unconverged (exit 3) without changing them.
        const int status = run_binary(dir);
        ASSERT_TRUE(status == 0 || status == 3) << read_file(dir / "screen.txt");
        // the saturated water, per kg of water, in the snapshot at the start
        std::vector<double> na;
        zone_column(plot_file(dir / "aqu.tec"), 0.0, "t_na+", na);
        ASSERT_EQ(na.size(), 1u);
        EXPECT_NEAR(na[0], k.documented, 0.005 * k.documented);
        const double off = na[0] / k.measured - 1.0;
        if (k.pitzer) {
            EXPECT_LT(std::fabs(off), 0.01);
        } else if (!k.nacl_aq) {
            EXPECT_LT(std::fabs(off), 0.07);
        } else {
            EXPECT_GT(off, 1.0);
        }
    }
}
