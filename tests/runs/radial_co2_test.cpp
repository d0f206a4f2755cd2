// Constant-rate CO2 injection into a saline aquifer (12 MPa, 45 C, 15 wt% NaCl,
// k = 1e-13 m2, porosity 0.12) on a radial mesh made by MESHM. Without gravity
// and with a constant rate the solution depends on r and t only through r^2/t:
// the profiles of gas saturation, dissolved CO2 and solid salt at different
// times must fall on each other. Near the well a dry zone with solid salt, then
// a two-phase zone, then single-phase brine.
#include <algorithm>
#include <cmath>

#include "run_support.hpp"

using namespace kxrun;

namespace {

std::string radial_input() {
    std::string s = "Radial CO2 injection into a saline aquifer\n";
    s += "ROCKS\n" + lj("aquif", 5) + ri(2, 5) + rr(2600) + rr(0.12) + rr(1e-13) + rr(1e-13) + rr(1e-13) + rr(2.51) +
         rr(920) + "\n" + rr(4.5e-10) + rr(0) + rr(2.51) + "\n";
    // van Genuchten-Mualem liquid and Corey gas relative permeability; van Genuchten capillary pressure
    s += ri(7, 5) + std::string(5, ' ') + rr(0.457) + rr(0.30) + rr(1.0) + rr(0.05) + "\n";
    s += ri(7, 5) + std::string(5, ' ') + rr(0.457) + rr(0.0) + rr(5.1e-5) + rr(1e7) + rr(0.999) + "\n\n";
    s += "MULTI\n    3    3    3    6\n";
    Param p;
    p.mop[15] = '4';
    p.timax = 2.5e6;
    p.delten = 100;
    p.deltmx = 1e5;
    p.dep = {12.0e6, 0.15, 0.0, 45.0};
    s += p.text();
    s += times_block({2.5e5, 1e6, 2.5e6});
    s += "MESHM\nRZ2D \nRADII\n    1\n" + rr(0.3) + "\nEQUID\n" + ri(1, 5) + std::string(5, ' ') + rr(0.1) + "\nLOGAR\n" +
         ri(100, 5) + std::string(5, ' ') + rr(1e2) + "\nLOGAR\n" + ri(40, 5) + std::string(5, ' ') + rr(1e5) +
         "\nLAYER\n    1\n" + rr(100) + "\n\n\n";
    s += "GENER\nA1  1inj 1" + std::string(25, ' ') + "COM3 " + rr(20.0) + "\n\n";
    s += "START\nENDCY\n";
    return s;
}

struct Profile {
    std::vector<double> xi;   // r^2 / t
    std::vector<Row> rows;
};

// Linear interpolation of a field in log(xi).
double at(const Profile& pr, double xi, double Row::*f) {
    const auto& x = pr.xi;
    if (xi <= x.front()) return pr.rows.front().*f;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (xi <= x[i]) {
            const double w = std::log(xi / x[i - 1]) / std::log(x[i] / x[i - 1]);
            return (1 - w) * (pr.rows[i - 1].*f) + w * (pr.rows[i].*f);
        }
    return pr.rows.back().*f;
}

}  // namespace

TEST(RadialCo2, ProfilesCollapseOnTheSimilarityVariableWithThreeZones) {
    const auto dir = scratch();
    write_file(dir / "flow.inp", radial_input());
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const auto mesh = read_mesh(dir / "MESH");
    ASSERT_EQ(mesh.size(), 141u);
    const auto tables = element_tables(dir / "flow.out");
    std::map<double, Profile> prof;
    for (double t : {2.5e5, 1e6, 2.5e6}) {
        ASSERT_TRUE(tables.count(t)) << t;
        Profile& pr = prof[t];
        pr.rows = tables.at(t);
        ASSERT_EQ(pr.rows.size(), mesh.size());
        for (const auto& m : mesh) pr.xi.push_back(m.x * m.x / t);
    }

    // Zones, in order from the well, at every print time: dry (no liquid, solid
    // salt), two-phase without solid, single-phase brine without CO2 gas.
    std::map<double, std::pair<double, double>> edges;   // xi of the dry-zone edge and of the gas front
    for (auto& [t, pr] : prof) {
        std::size_t i = 0;
        while (i < pr.rows.size() && pr.rows[i].ss > 0 && pr.rows[i].sg + pr.rows[i].ss > 1 - 2e-5) ++i;   // printed to 5 digits
        const std::size_t dry = i;
        // the element at the drying front holds solid salt beside liquid and gas
        while (i < dry + 2 && i < pr.rows.size() && pr.rows[i].ss > 0 && pr.rows[i].sg > 0) ++i;
        while (i < pr.rows.size() && pr.rows[i].sg > 0 && pr.rows[i].ss == 0) ++i;
        const std::size_t two = i;
        while (i < pr.rows.size() && pr.rows[i].sg == 0) ++i;
        EXPECT_GE(dry, 3u) << t;
        EXPECT_GE(two - dry, 20u) << t;
        EXPECT_EQ(i, pr.rows.size()) << "zones out of order at t=" << t << " near element " << i;
        edges[t] = {pr.xi[dry - 1], pr.xi[two - 1]};
        // dissolved salt stays at the initial 15 % beyond the front; the brine there holds
        // almost no CO2 a few elements out
        EXPECT_NEAR(pr.rows.back().xnacl, 0.15, 1e-6);
        EXPECT_LT(pr.rows[two + 5].xco2aq, 1e-4) << t;
    }

    // Collapse on r^2/t: saturation, dissolved CO2 and solid salt of the earlier
    // profiles at the xi of the last one, well inside each zone.
    const Profile& last = prof.at(2.5e6);
    const auto [dry_last, front_last] = edges.at(2.5e6);
    for (double t : {2.5e5, 1e6}) {
        const Profile& pr = prof.at(t);
        const auto [dry_t, front_t] = edges.at(t);
        EXPECT_NEAR(front_t / front_last, 1.0, 0.12) << t;   // mesh spacing grows 4 % per ring: 8 % in xi
        EXPECT_NEAR(dry_t / dry_last, 1.0, 0.5) << t;
        int compared = 0;
        for (std::size_t i = 0; i < last.rows.size(); ++i) {
            const double xi = last.xi[i];
            if (xi > 4 * std::max(dry_last, dry_t) && xi < 0.8 * std::min(front_last, front_t)) {
                EXPECT_NEAR(at(pr, xi, &Row::sg), last.rows[i].sg, 0.015) << "t=" << t << " xi=" << xi;
                EXPECT_NEAR(at(pr, xi, &Row::xco2aq), last.rows[i].xco2aq, 2e-4) << "t=" << t << " xi=" << xi;
                ++compared;
            }
            // the well element itself dries out with more salt; compare from the second on
            if (xi < 0.5 * std::min(dry_last, dry_t) && i > 0 && xi >= pr.xi[1]) {
                EXPECT_NEAR(at(pr, xi, &Row::ss), last.rows[i].ss, 0.15 * last.rows[i].ss) << "t=" << t << " xi=" << xi;
            }
        }
        EXPECT_GT(compared, 10) << t;
    }

    // Phase compositions in the two-phase zone against published mutual solubility.
    // CO2 in pure water near 45 C and 14 MPa: 1.25 mol/kg (Wiebe and Gaddy 1939,
    // 50 C, 100-200 atm, with the 3 % rise to 45 C); NaCl at 3 mol/kg lowers it by
    // a factor 10^(-k m) with Setschenow coefficients k = 0.07 to 0.09 kg/mol
    // (0.72 mol/kg at 3 mol/kg NaCl within 8 %; the brine near the dry zone is
    // saltier from evaporation). Water in the CO2-rich phase: mole fraction 0.0045 +- 0.001
    // (Bamberger et al. 2000 and King et al. 1992 near 40-50 C, 10-15 MPa, times the
    // water activity 0.89 of 3 molal NaCl).
    int two_phase = 0;
    for (const Row& w : last.rows) {
        if (!(w.sg > 0.05 && w.ss == 0)) continue;
        const double water = 1 - w.xnacl - w.xco2aq;
        const double m_co2 = w.xco2aq / 0.0440098 / water, m_nacl = w.xnacl / 0.058448 / water;
        EXPECT_GE(m_nacl, 3.0 - 0.02) << w.name;
        EXPECT_LT(m_nacl, 3.5) << w.name;
        const double ref = 1.25 * std::pow(10.0, -0.08 * m_nacl);
        EXPECT_NEAR(m_co2, ref, 0.08 * ref) << w.name;
        const double nw = w.yh2og / 18.015, nc = (1 - w.yh2og) / 44.0098;
        EXPECT_NEAR(nw / (nw + nc), 0.0045, 0.001) << w.name;
        ++two_phase;
    }
    EXPECT_GT(two_phase, 20);
}
