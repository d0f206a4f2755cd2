// Waters speciated with the shipped database through the whole set-up:
// standard seawater against published speciation results, and a water held
// at a high CO2 pressure against Henry's law with the CO2 fugacity coefficient.
//
// Composition: the seawater of Nordstrom et al. (1979, "A comparison of
// computerized chemical models for equilibrium calculations in aqueous
// systems", ACS Symp. Ser. 93), 25 C, pH 8.22, in mg/kg of seawater: Na
// 10768, K 399.1, Mg 1291.8, Ca 412.3, Cl 19353, SO4 2712, alkalinity 141.682
// as HCO3; converted to mol/kg of water with the total dissolved solids of
// 35.08 g/kg. Dissolved inorganic carbon is taken as 0.88 of the alkalinity
// (carbonate fraction at pH 8.2 in seawater).
//
// Published results for this water (the codes compared by Nordstrom et al.,
// and later ion-association and Pitzer calculations of the same water, e.g.
// Millero and Schreiber 1982; Parkhurst and Appelo 2013, USGS TM 6-A43, ex. 1)
// lie within: ionic strength 0.64 to 0.72 mol/kg (the stoichiometric 0.72 less
// what the ion pairs of each data set take: NaCl(aq), MgSO4, NaSO4- here), water
// activity 0.980 to 0.982 (osmotic coefficient 0.90 of Robinson and Stokes),
// SI calcite 0.6 to 0.9, gypsum -0.85 to -0.55, halite -2.6 to -2.4.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "init_fixture.hpp"

namespace {

using kx::i64;

const char* const SEAWATER =
    "# seawater\nStandard seawater, Nordstrom et al. (1979)\n#\n"
    "'h2o' 0\n'h+' 0\n'ca+2' 0\n'mg+2' 0\n'na+' 0\n'k+' 0\n'cl-' 0\n'so4-2' 0\n'hco3-' 0\n*\n"
    "# aqueous kinetics\n*\n# complexes: all of the database\n*\n"
    "# minerals\n'calcite' 0 0 0 0\n0 0 0\n'gypsum' 0 0 0 0\n0 0 0\n'halite' 0 0 0 0\n0 0 0\n*\n"
    "*\n*\n*\n*\n"
    "# waters\n1 0\n1 25.0 1.0\n"
    "'h2o'    1  1.0        1.0        ' ' 0\n"
    "'h+'     0  8.22       8.22       ' ' 0\n"
    "'ca+2'   1  1.0661e-2  1.0661e-2  ' ' 0\n"
    "'mg+2'   1  5.5082e-2  5.5082e-2  ' ' 0\n"
    "'na+'    1  4.8541e-1  4.8541e-1  ' ' 0\n"
    "'k+'     1  1.0579e-2  1.0579e-2  ' ' 0\n"
    "'cl-'    1  5.6572e-1  5.6572e-1  ' ' 0\n"
    "'so4-2'  1  2.9258e-2  2.9258e-2  ' ' 0\n"
    "'hco3-'  1  2.1176e-3  2.1176e-3  ' ' 0\n"
    "*\n"
    "'*'\n*\n*\n*\n*\n*\n*\n*\n";

TEST(Seawater, IonicStrengthWaterActivityAndSaturationIndicesAsPublished) {
    inittest::InitRun t;
    t.write("thermok.dat", inittest::read_text(std::string(KX_SOURCE_DIR) + "/data/thermok.dat"));
    kx::Run& r = *t.r;
    // one grid block of initial water 1
    r.flw.transpor1 = 1;
    r.chin.transport.resize(1, 11);
    r.chin.transport(1, 1) = 1;
    r.drv.e2.resize(1, 1);
    r.drv.e4.resize(1, 0.3);
    r.flw.phirct.resize(1, 2, 0.3);
    t.run(SEAWATER);
    const auto& ci = r.chin;
    const auto& cs = r.chs;
    auto mineral = [&](const char* name) {
        for (i64 g = 1; g <= ci.ichemcons.nmin(); ++g)
            if (kx::chem_input::same_name(ci.names(540 + g), name)) return g;
        return i64{0};
    };
    const double I = cs.ion_str2(1), aw = cs.water_activity.aw(1);
    const double si_cal = cs.min_si(1, mineral("calcite")), si_gyp = cs.min_si(1, mineral("gypsum")),
                 si_hal = cs.min_si(1, mineral("halite"));
    RecordProperty("ionic_strength", std::to_string(I));
    RecordProperty("water_activity", std::to_string(aw));
    RecordProperty("si_calcite", std::to_string(si_cal));
    RecordProperty("si_gypsum", std::to_string(si_gyp));
    RecordProperty("si_halite", std::to_string(si_hal));
    EXPECT_NEAR(cs.chemgrid.ph(1), 8.22, 1e-9);
    EXPECT_GE(I, 0.64);
    EXPECT_LE(I, 0.72);
    EXPECT_GE(aw, 0.980);
    EXPECT_LE(aw, 0.982);
    EXPECT_GE(si_cal, 0.6);
    EXPECT_LE(si_cal, 0.9);
    EXPECT_GE(si_gyp, -0.85);
    EXPECT_LE(si_gyp, -0.55);
    EXPECT_GE(si_hal, -2.6);
    EXPECT_LE(si_hal, -2.4);
}

// The set-up with one grid block of initial water 1.
void one_block(inittest::InitRun& t) {
    kx::Run& r = *t.r;
    t.write("thermok.dat", inittest::read_text(std::string(KX_SOURCE_DIR) + "/data/thermok.dat"));
    r.flw.transpor1 = 1;
    r.chin.transport.resize(1, 11);
    r.chin.transport(1, 1) = 1;
    r.drv.e2.resize(1, 1);
    r.drv.e4.resize(1, 0.3);
    r.flw.phirct.resize(1, 2, 0.3);
}

// log K of co2(g) in the shipped database at T (C) and P (bar), from its
// coefficient record: log K(T) less the reaction volume's pressure term,
// measured from 1 bar below 100 C.
double co2_gas_logk(double t, double p) {
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/data/thermok.dat");
    int seen = 0;
    std::vector<double> c;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("'co2(g)' ", 0) == 0 && ++seen == 3) {
            std::istringstream f(l.substr(9));
            for (double v; f >> v;) c.push_back(v);
        }
    EXPECT_EQ(c.size(), 10u);
    c.resize(10, 0.0);
    const double tk = t + 273.15;
    const double dv = c[5] + c[6] * tk + c[7] * tk * tk + c[8] / tk + c[9] / (tk * tk);
    EXPECT_LT(t, 100.0);
    return c[0] * std::log(tk) + c[1] + c[2] * tk + c[3] / tk + c[4] / (tk * tk) -
           dv * (p - 1.0) / (83.144 * tk * std::log(10.0));
}

TEST(ShippedWaters, CarbonDioxideAtHighPressureFollowsHenryWithItsFugacityCoefficient) {
    // 25 C, total and CO2 pressure 10^1.5 = 31.6 bar, pH 4: dissolved CO2 is
    // K_H f with log K_H = log K(co2(g)) - log K(co2(aq)), log K(co2(g)) at 25 C
    // and 31.6 bar with the database's pressure correction and log K(co2(aq))
    // = -6.3447 (Henry's constant near 10^-1.5 mol/kg/bar), and f = phi P; phi
    // of CO2 at 25 C and 31.6 bar is 0.83 (Span and Wagner 1996), ideal 1.
    inittest::InitRun t;
    one_block(t);
    t.run("# co2\nWater under CO2\n#\n'h2o' 0\n'h+' 0\n'hco3-' 0\n*\n*\n'co2(aq)'\n'oh-'\n'co3-2'\n*\n*\n"
          "'co2(g)' 0\n*\n*\n*\n*\n"
          "1 0\n1 25.0 31.6227766\n'h2o' 1 1.0 1.0 ' ' 0\n'h+' 3 1e-4 1e-4 ' ' 0\n"
          "'hco3-' 2 1e-3 1e-3 'co2(g)' 1.5\n*\n'*'\n*\n*\n*\n*\n*\n*\n*\n");
    const auto& ci = t.r->chin;
    const auto& cs = t.r->chs;
    ASSERT_TRUE(kx::chem_input::same_name(ci.names(46), "co2(aq)"));
    EXPECT_NEAR(std::log10(cs.trangas3(1, 1)), 1.5, 1e-8);
    const double co2 = cs.chemgrid.conc(1, ci.solute11(1) + 1);
    const double phi = co2 / (std::pow(10.0, co2_gas_logk(25.0, 31.6227766) + 6.3447) * std::pow(10.0, 1.5));
    EXPECT_NEAR(phi, 0.83, 0.03) << co2;
}

}  // namespace
