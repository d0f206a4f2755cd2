// Carbon that the chemistry's transport moves where the flow's does not: a
// column of fractured rock (each element a fracture and two matrix shells)
// takes acid water into its fractures, and the chemistry diffuses its
// carbon into the matrix. The run says so at its start when the flow's
// dissolved CO2 does not diffuse alike, and with the flow's diffusion given
// as it says the chemistry's carbon balance closes.
#include <cmath>

#include "closed_block.hpp"

using namespace kxrun;

namespace {

constexpr double kMwCO2 = 0.0440098;   // kg/mol
constexpr double kWater = 1e-5;        // kg/s of acid water into the first fracture
constexpr double kWaterCarbon = 0.1;   // mol/kg of carbon in the acid water

// A closed column of five elements of 1 m3 along x, each a fracture continuum (2 % of the
// volume) and two matrix shells (30 % and 68 %) of slabs between fractures
// 1 m apart; the flow's brine holds the initial water's carbon as dissolved
// CO2, and the acid water's carbon goes in with it as a CO2 source.
std::string fractured_column(bool co2_diffusion) {
    CaseHead h;
    h.por = 0.3;
    h.perm = 1e-12;
    h.compr = 1e-8;   // closed: the pores give way to the water that comes in
    h.dt = 43200.0;
    h.timax = 60 * 86400.0;
    // the brine's CO2: 0.01 mol/kg of water in 0.5 mol/kg NaCl
    h.dep = {1e6, 0.0284, 4.27e-4, 25.0};
    h.mopr = "00000004";   // MOPR(8) = 4: the mass balance file
    std::string s = lj("fractured column, acid water into the fractures", 80) + "\n" + h.text();
    const std::string plain = "    3    3    3    6\n";
    if (co2_diffusion)
        s.replace(s.find(plain), plain.size(),
                  "    3    3    3    8\nDIFFU\n" + rr(0) + rr(0) + "\n" + rr(0) + rr(0) + "\n" + rr(0) + rr(1e-9) + "\n");
    s += times_block({h.timax});
    const double vf = 0.02, v1 = 0.30, v2 = 0.68;
    const double x1 = v1 / (1.0 - vf) / 2.0;   // depth of the first shell (m)
    const double area = 2.0 * (1.0 - vf);      // fracture faces per m3 of rock
    auto el = [](const std::string& name, double v, double x) {
        return name + std::string(10, ' ') + "SAND1" + rr(v) + std::string(20, ' ') + rr(x) + rr(0) + rr(0) + "\n";
    };
    auto co = [](const std::string& a, const std::string& b, double d1, double d2, double ar) {
        return a + b + std::string(15, ' ') + "    1" + rr(d1) + rr(d2) + rr(ar) + rr(0) + "\n";
    };
    s += "ELEME\n";
    for (int i = 1; i <= 5; ++i) {
        const double x = i - 0.5;
        s += el("F" + ri(i, 4), vf, x) + el("M" + ri(i, 4), v1, x) + el("N" + ri(i, 4), v2, x);
    }
    s += "\nCONNE\n";
    for (int i = 1; i <= 5; ++i) {
        s += co("F" + ri(i, 4), "M" + ri(i, 4), 1e-3, x1 / 2, area);
        s += co("M" + ri(i, 4), "N" + ri(i, 4), x1 / 2, (0.5 - x1) / 2, area);
        if (i < 5) s += co("F" + ri(i, 4), "F" + ri(i + 1, 4), 0.5, 0.5, 1.0);
    }
    s += "\nGENER\n";
    s += "F   1inj 1" + std::string(25, ' ') + "COM1 " + rr(kWater) + "\n";
    s += "F   1inj 2" + std::string(25, ' ') + "COM3 " + rr(kWater * kWaterCarbon * kMwCO2) + "\n\n";
    return s + "START\nENDCY\n";
}

std::string acid_chemistry() {
    return "# calcite rock, CO2 brine, acid water\nfractured column\n"
           "'h2o'  0\n'h+'  0\n'ca+2'  0\n'na+'  0\n'cl-'  0\n'hco3-'  0\n*\n# aqueous kinetics\n*\n"
           "# aqueous complexes\n'oh-'\n'co2(aq)'\n'co3-2'\n'caco3(aq)'\n'cahco3+'\n'nacl(aq)'\n*\n"
           "# minerals\n'calcite'  0  0  0  0\n0.0  0.0  0.0\n*\n# gases\n'co2(g)'  0\n*\n"
           "# surface complexes\n*\n# species with Kd and decay\n*\n# exchangeable cations\n*\n"
           "# waters: the brine at equilibrium with calcite, and the acid water\n1  1\n"
           "1  25.0  10.0\n"
           "'h2o'    1  1.0     1.0     ' '        0.0\n"
           "'h+'     4  1.0e-7  1.0e-7  ' '        0.0\n"
           "'ca+2'   2  1.0e-3  1.0e-3  'calcite'  0.0\n"
           "'na+'    1  0.5     0.5     ' '        0.0\n"
           "'cl-'    1  0.5     0.5     ' '        0.0\n"
           "'hco3-'  1  1.0e-2  1.0e-2  ' '        0.0\n*\n"
           "1  25.0  10.0\n"
           "'h2o'    1  1.0     1.0     ' '        0.0\n"
           "'h+'     4  1.0e-4  1.0e-4  ' '        0.0\n"
           "'ca+2'   1  1.0e-5  1.0e-5  ' '        0.0\n"
           "'na+'    1  0.5     0.5     ' '        0.0\n"
           "'cl-'    1  0.5     0.5     ' '        0.0\n"
           "'hco3-'  1  0.1     0.1     ' '        0.0\n*\n"
           "# mineral zones\n1\n1\n'calcite'  0.005  0\n*\n"
           "# gas zones\n1  0\n1\n'co2(g)'  0.0\n*\n"
           "# permeability-porosity zones\n*\n# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
}

std::string column_solute() {
    SoluteInput s;
    s.title = "fractured column";
    s.difun = 1e-9;
    s.primaries = "ca+2\nhco3-\n";
    s.minerals = "calcite\n";
    s.zones = "1  1  1  1  0  0  0  0  0  0\n";
    std::string t = s.text();
    // reaction-source option 1: the carbon the reactions move is the flow's CO2 source
    const std::string opts = "2  0  5  1  0  0  0  0  0\n";
    t.replace(t.find(opts), opts.size(), "2  0  5  1  0  0  0  1  0\n");
    return t;
}

}  // namespace

TEST(CarbonTransport, FracturedColumnSaysWhichDiffusionToGiveAndThenClosesItsCarbon) {
    const auto plain = reactive_dir(fractured_column(false), column_solute(), acid_chemistry(), "_minc_plain");
    ASSERT_EQ(run_binary(plain), 0) << read_file(plain / "screen.txt");
    const std::string screen = read_file(plain / "screen.txt");
    EXPECT_NE(screen.find("the chemistry diffuses its solutes with  1.0000E-09 m2/s, the flow its dissolved CO2 with "
                          " 0.0000E+00 m2/s (MULTI NB = 6)"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("give MULTI NB = 8 and a DIFFU record for CO2 with  1.0000E-09 in the aqueous phase"),
              std::string::npos);
    EXPECT_EQ(screen.find("will not draw it from the flow"), std::string::npos) << "the brine holds the water's carbon";

    const auto alike = reactive_dir(fractured_column(true), column_solute(), acid_chemistry(), "_minc_diffu");
    ASSERT_EQ(run_binary(alike), 0) << read_file(alike / "screen.txt");
    EXPECT_EQ(read_file(alike / "screen.txt").find("the chemistry diffuses its solutes"), std::string::npos);
    // the calcite dissolves in the fractures, the carbon reaches the matrix
    const auto hco3 = last_column(alike / "aqu.tec", "t_hco3-");
    ASSERT_EQ(hco3.size(), 15u);
    EXPECT_GT(hco3[1], 0.02) << "the first element's first shell takes up the acid water's carbon";
    expect_balance_closes(alike / "mbalance.out", {"hco3-"}, 1e-4, "flow's CO2 diffusing alike");
}
