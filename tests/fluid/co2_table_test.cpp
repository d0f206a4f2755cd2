// The CO2 property table: reader and its limits, lookups on linear data (which
// the interpolation must reproduce exactly), the shipped table against the
// reference equation's published values, continuity across the saturation line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/messages.hpp"
#include "common/record_file.hpp"
#include "common/run.hpp"
#include "fluid/co2_reference.hpp"
#include "fluid/co2_table.hpp"
#include "fluid/co2_table_gen.hpp"

using namespace kx::fluid;
using kx::i64;

namespace {

const std::string kShipped = std::string(KX_SOURCE_DIR) + "/data/CO2TAB";

// Reads records into a run's table through the file reader.
void read_records(kx::Run& r, const std::vector<std::string>& recs) {
    kx::RecordFile f;
    for (const auto& s : recs) f.write(s);
    f.rewind();
    readco2tab(r, f);
}

const Co2Table& shipped() {
    static kx::Run* r = [] {
        auto* run = new kx::Run;
        kx::RecordFile f(kShipped);
        f.open_old();
        readco2tab(*run, f);
        return run;
    }();
    return r->fl.co2;
}

// A small table on a 2 C grid with different linear functions on the two sides
// of the saturation line, which runs through the nodes at 0, 2 and 4 C (4 C is
// the critical point, 4 MPa the critical pressure). Every scheme of the lookup
// interpolates linearly between nodes of one side, so the lookup must return the
// liquid-side function above the line and the vapour-side function below it
// exactly.
double fl(int w, double T, double P) {  // liquid side: density, viscosity, enthalpy
    return w == 0 ? 700.0 + 10.0 * T + 2e-5 * P : w == 1 ? 1e-4 + 1e-7 * T + 3e-12 * P : 4e5 + 900.0 * T - 1e-3 * P;
}
double fv(int w, double T, double P) {  // vapour side
    return w == 0 ? 50.0 + 3.0 * T + 1e-5 * P : w == 1 ? 2e-5 + 5e-8 * T + 1e-12 * P : 7e5 + 500.0 * T - 2e-3 * P;
}

Co2Table two_sided_table() {
    Co2Table t;
    t.npk = 6;
    t.ntk = 5;
    t.pkv.resize(6);
    t.tkv.resize(5);
    for (int i = 1; i <= 6; ++i) t.pkv(i) = 1e6 * i;
    for (int k = 1; k <= 5; ++k) t.tkv(k) = 2.0 * (k - 1);
    t.isa = 1;
    t.nsa = 3;
    for (auto* a : {&t.tsa, &t.psa, &t.dsa, &t.vsa, &t.hsa}) a->resize(3);
    for (int k = 1; k <= 3; ++k) {
        t.tsa(k) = t.tkv(k);
        t.psa(k) = t.pkv(k + 1);
        t.dsa(k) = fv(0, t.tsa(k), t.psa(k));
        t.vsa(k) = fv(1, t.tsa(k), t.psa(k));
        t.hsa(k) = fv(2, t.tsa(k), t.psa(k));
    }
    t.den.resize(6, 5);
    t.vis.resize(6, 5);
    t.ent.resize(6, 5);
    for (int i = 1; i <= 6; ++i)
        for (int k = 1; k <= 5; ++k) {
            const double T = t.tkv(k), P = t.pkv(i);
            const bool liquid = k > 3 || P >= t.psa(k);
            auto f = liquid ? fl : fv;
            t.den(i, k) = (k <= 3 && i == k + 1) ? -f(0, T, P) : f(0, T, P);
            t.vis(i, k) = f(1, T, P);
            t.ent(i, k) = f(2, T, P);
        }
    return t;
}

Co2TabGrid small_grid() {
    Co2TabGrid g;
    g.t_sat = {0.0, 10.0, 20.0, co2ref::Tc - 273.15};
    g.p_low = {1e6, 2e6};
    g.p_high = {8e6, 1e7, 2e7};
    g.t_high = {40.0, 60.0};
    return g;
}

}  // namespace

TEST(Co2TableLookup, ReproducesLinearDataOnBothSidesOfTheSaturationLine) {
    const Co2Table t = two_sided_table();
    struct Pt {
        double T, P;
        bool liquid;
        const char* what;
    };
    const Pt pts[] = {
        {1.0, 2.2e6, false, "cut cell below the diagonal"},
        {1.0, 2.8e6, true, "cut cell above the diagonal"},
        {1.0, 2.5e6, true, "exactly on the interpolated saturation pressure: high-pressure triangle"},
        {3.0, 3.2e6, false, "second cut cell, low side"},
        {3.0, 3.9e6, true, "second cut cell, high side"},
        {1.0, 1.5e6, false, "cell whose corner 4 is a saturation node"},
        {1.0, 3.5e6, true, "cell whose corner 2 is a saturation node"},
        {0.0, 1.2e6, false, "lowest grid temperature is inside the grid"},
        {1.0, 4.5e6, true, "above the critical pressure"},
        {7.0, 3.3e6, true, "above the critical temperature"},
    };
    for (const Pt& p : pts) {
        double D = 0, V = 0, H = 0;
        ASSERT_TRUE(ncg(t, 1, p.T, p.P, D, V, H)) << p.what;
        auto f = p.liquid ? fl : fv;
        EXPECT_NEAR(D, f(0, p.T, p.P), 1e-9) << p.what;
        EXPECT_NEAR(V, f(1, p.T, p.P), 1e-18) << p.what;
        EXPECT_NEAR(H, f(2, p.T, p.P), 1e-7) << p.what;
        // Every option but IE(16) = 1 subtracts 302192 J/kg from the table's enthalpy.
        double h0 = 0;
        ncg(t, 0, p.T, p.P, D, V, h0);
        EXPECT_NEAR(h0, f(2, p.T, p.P) - 302192.0, 1e-7) << p.what;
    }
    // The saturation lookups interpolate along the line.
    double ps = 0;
    psco2(t, 1.0, ps);
    EXPECT_DOUBLE_EQ(ps, 2.5e6);
    psco2(t, 4.0, ps);
    EXPECT_DOUBLE_EQ(ps, 4e6);
    psco2(t, 9.0, ps);
    EXPECT_DOUBLE_EQ(ps, 4e6);  // at and above the critical temperature: Pc
    psco2(t, -1.0, ps);
    EXPECT_DOUBLE_EQ(ps, 1.5e6);  // below the table: the first interval extrapolated
    double d1, v1, h1, d2, v2, h2;
    co2sat(t, 3.0, d1, v1, h1, d2, v2, h2);
    EXPECT_NEAR(d1, fl(0, 3.0, 3.5e6), 1e-9);
    EXPECT_NEAR(h1, fl(2, 3.0, 3.5e6), 1e-7);
    EXPECT_NEAR(d2, fv(0, 3.0, 3.5e6), 1e-9);
    EXPECT_NEAR(v2, fv(1, 3.0, 3.5e6), 1e-18);
    // Above the critical temperature the last interval of the line is extrapolated
    // (never a read past the line).
    co2sat(t, 6.0, d1, v1, h1, d2, v2, h2);
    EXPECT_NEAR(d2, fv(0, 6.0, 5e6), 1e-9);
}

TEST(Co2TableLookup, DensityBoundsAndClosedFormulasOutsideTheGrid) {
    Co2Table t = two_sided_table();
    for (int i = 1; i <= 6; ++i)
        for (int k = 4; k <= 5; ++k) t.den(i, k) = 3000.0;
    double D = 0, V = 0, H = 0;
    ncg(t, 0, 7.0, 5e6, D, V, H);
    EXPECT_EQ(D, 1580.0);
    for (int i = 1; i <= 6; ++i)
        for (int k = 4; k <= 5; ++k) t.den(i, k) = 0.2;
    ncg(t, 0, 7.0, 5e6, D, V, H);
    EXPECT_EQ(D, 1.0);
    // Outside: density and enthalpy of the closed formulas, viscosity of the CO2
    // correlation; in the ideal-gas limit the density is P M/(R T) within 1 %.
    kx::Run r;
    r.fl.co2 = two_sided_table();
    ncg(r, 50.0, 1e5, D, V, H, 1);
    EXPECT_EQ(r.fl.incre.w2, 1);
    EXPECT_NEAR(D, 1e5 * 44.0098e-3 / (8.314462 * 323.15), 0.01 * D);
    double Dc, Hc;
    co2_closed(50.0, 1e5, Dc, Hc);
    EXPECT_EQ(D, Dc);
    EXPECT_EQ(H, Hc - 302192.0);  // the same shift as the table's values
    double H1 = 0;
    ncg(two_sided_table(), 1, 50.0, 1e5, D, V, H1);
    EXPECT_EQ(H1, Hc);            // IE(16) = 1: neither is shifted
    EXPECT_EQ(r.vers.count("VISGAS"), 1);
    ncg(r, 5.0, 3e6, D, V, H, 1);
    EXPECT_EQ(r.fl.incre.w2, 2);
}

TEST(Co2TableReader, ReadsTheGeneratedLayoutAndRejectsBadCounts) {
    const auto recs = co2tab_records(small_grid());
    kx::Run r;
    read_records(r, recs);
    const Co2Table& t = r.fl.co2;
    EXPECT_EQ(t.npk, 9);
    EXPECT_EQ(t.ntk, 6);
    EXPECT_EQ(t.isa, 2);
    EXPECT_EQ(t.nsa, 4);
    EXPECT_DOUBLE_EQ(t.tsa(4), 30.9782);
    EXPECT_DOUBLE_EQ(t.psa(4), 7.3773e6);
    EXPECT_LT(t.den(3, 1), 0.0);  // saturation node: liquid side, negative
    EXPECT_GT(t.den(2, 1), 0.0);

    auto expect_stop = [&](std::vector<std::string> bad, const char* what) {
        kx::Run rb;
        std::ostringstream scr;
        rb.screen = &scr;
        EXPECT_THROW(read_records(rb, bad), kx::RunStop) << what;
        return scr.str();
    };
    auto with_counts = [&](const std::string& counts) {
        auto b = recs;
        b[1] = counts;
        return b;
    };
    expect_stop(with_counts("    1    6"), "a single grid pressure");
    expect_stop(with_counts("    9    1"), "a single grid temperature");
    expect_stop(with_counts("  201    6"), "more pressures than the table holds");
    expect_stop(with_counts("    9  101"), "more temperatures than the table holds");
    // Saturation counts: the record after the ENT lists.
    const std::size_t sat_rec = recs.size() - 6;
    ASSERT_EQ(recs[sat_rec], "    2    4    0");
    auto with_sat = [&](const std::string& s) {
        auto b = recs;
        b[sat_rec] = s;
        return b;
    };
    expect_stop(with_sat("    2    1    0"), "one saturation point");
    expect_stop(with_sat("    6    4    0"), "line rows beyond the pressure grid");
    expect_stop(with_sat("    1    4    0"), "line not through the grid nodes");
    // A file ending early.
    auto shortf = recs;
    shortf.resize(recs.size() - 2);
    const std::string scr = expect_stop(shortf, "short file");
    EXPECT_EQ(scr, " &&&&& ERROR ON FILE *CO2TAB* &&&&& --- STOP\n");
}

TEST(Co2TableShipped, IsWhatTheToolWritesAndLoads) {
    std::ifstream in(kShipped);
    ASSERT_TRUE(in) << kShipped;
    std::vector<std::string> lines;
    for (std::string s; std::getline(in, s);) lines.push_back(s);
    EXPECT_EQ(lines, co2tab_records(co2tab_default_grid()));

    kx::Run r(std::string(KX_SOURCE_DIR) + "/data");
    std::ostringstream scr;
    r.screen = &scr;
    r.drv.eosel.ie[16] = 0;
    load_co2tab(r);
    EXPECT_DOUBLE_EQ(r.fl.crida.tc, 30.9782);
    EXPECT_DOUBLE_EQ(r.fl.crida.pc, 7.3773e6);
    EXPECT_DOUBLE_EQ(r.fl.maxtvalue, 300.0);
    const auto& out = r.out().lines();
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], " FILE *CO2TAB*  EXISTS --- OPEN AS AN OLD FILE");
    const std::string pad(30, ' ');
    EXPECT_EQ(out[1], pad + " " + std::string(49, '*'));
    EXPECT_EQ(out[3], pad + " *         NPK=150;  NTK= 84                     *");
    EXPECT_EQ(out[4], pad + " *  P(1) =  5.00000E+04;  P(150) =  1.00000E+08  *");
    EXPECT_EQ(out[5], pad + " *  T(1) =  0.00000E+00;  T( 84) =  3.00000E+02  *");
    EXPECT_EQ(scr.str(), "        Running FLUMQ V2.1, maximum T(C) allowed =   300.00000000000000     \n");
    // IE(16) = 1 caps the temperature at 105 C whatever the table covers.
    setmaxt(r, 300.0, 1);
    EXPECT_DOUBLE_EQ(r.fl.maxtvalue, 105.0);

    kx::Run missing("/nonexistent-dir");
    EXPECT_THROW(load_co2tab(missing), kx::RunStop);
    EXPECT_EQ(missing.out().lines().at(0), " FILE *CO2TAB* DOES NOT EXIST --- STOP EXECUTION");
}

TEST(Co2TableShipped, ReproducesTheReferenceEquationsPublishedValues) {
    const Co2Table& t = shipped();
    // States on grid nodes (the data file's reservoir-range values; 453.15 K, 0.1 MPa
    // gas; saturated liquid at 0 C of Span-Wagner: 3.485142 MPa, h' = -306.780 kJ/kg).
    struct Row {
        double T, P, rho, h_kJ, eta;
    };
    const Row nodes[] = {{40.0, 10e6, 628.611562, -193.7376, 47.8247},
                         {60.0, 20e6, 723.681927, -182.2796, 60.0424},
                         {100.0, 30e6, 661.866447, -115.0191, 54.0049},
                         {180.0, 0.1e6, 1.169390, 141.6500, 22.0366}};
    const double shift = kCo2TabEnthalpyShift - 302192.0;  // of values as the lookup returns them
    for (const Row& r : nodes) {
        double D, V, H;
        ASSERT_TRUE(ncg(t, 0, r.T, r.P, D, V, H));
        EXPECT_NEAR(D, r.rho, 6e-6 * r.rho) << r.T;                   // 6 digits in the file
        EXPECT_NEAR((H - shift) / 1000.0, r.h_kJ, 0.006) << r.T;       // ES12.5 of ~1e6 J/kg: 5 J/kg
        EXPECT_NEAR(V * 1e6, r.eta, 6e-6 * r.eta) << r.T;
    }
    double ps = 0;
    psco2(t, 0.0, ps);
    EXPECT_NEAR(ps, 3.485142e6, 10.0);
    double d1, v1, h1, d2, v2, h2;
    co2sat(t, 0.0, d1, v1, h1, d2, v2, h2);
    EXPECT_NEAR((h1 - kCo2TabEnthalpyShift) / 1000.0, -306.780, 0.01);
    // Between nodes: liquid, supercritical and gas states within the table's
    // resolution (bilinear over 1-5 C and 0.1-1 MPa cells).
    struct Off {
        double T, P, rho, h_kJ, eta, tol_rho, tol_h;
    };
    const Off off[] = {{10.0, 5e6, 868.631362, -282.1458, 84.2221, 0.003, 1.0},       // liquid
                       {25.0, 0.101325e6, 1.807970, -0.9385, 14.9318, 0.003, 0.5},   // gas
                       {35.0, 8e6, 419.086518, -154.4884, 29.8425, 0.03, 5.0}};      // near critical
    for (const Off& r : off) {
        double D, V, H;
        ncg(t, 0, r.T, r.P, D, V, H);
        EXPECT_NEAR(D, r.rho, r.tol_rho * r.rho) << r.T;
        EXPECT_NEAR((H - shift) / 1000, r.h_kJ, r.tol_h) << r.T;
        EXPECT_NEAR(V * 1e6, r.eta, 3 * r.tol_rho * r.eta) << r.T;
    }
}

TEST(Co2TableShipped, ContinuousAcrossTheSaturationLineAndAccurateInPressure) {
    const Co2Table& t = shipped();
    for (double T : {2.5, 12.3, 24.7, 29.6}) {
        double ps = 0;
        psco2(t, T, ps);
        double rl, rv, psw;
        ASSERT_TRUE(co2ref::saturation(T + 273.15, rl, rv, psw));
        // Linear between 1 C nodes: within 2e-4 relative of the reference line.
        EXPECT_NEAR(ps, psw, 2e-4 * psw) << T;
        double d1, v1, h1, d2, v2, h2;
        co2sat(t, T, d1, v1, h1, d2, v2, h2);
        double Da, Va, Ha, Db, Vb, Hb;
        ncg(t, 1, T, ps * (1 + 1e-9), Da, Va, Ha);
        ncg(t, 1, T, ps * (1 - 1e-9), Db, Vb, Hb);
        // Just above the line: the liquid side; just below: the vapour side.
        EXPECT_NEAR(Da, d1, 1e-5 * d1) << T;
        EXPECT_NEAR(Ha, h1, 1e-3) << T;
        EXPECT_NEAR(Db, d2, 1e-5 * d2) << T;
        EXPECT_NEAR(Vb, v2, 1e-8 * v2) << T;
        EXPECT_GT(Da, Db);
    }
    // Away from the line the lookup is continuous: a small step in P or T changes
    // the density by a small amount.
    for (double T : {5.5, 45.0, 150.0}) {
        for (double P : {1.1e6, 9.05e6, 35.5e6}) {
            double D1, V1, H1, D2, V2, H2;
            ncg(t, 0, T, P, D1, V1, H1);
            ncg(t, 0, T + 1e-6, P * (1 + 1e-9), D2, V2, H2);
            EXPECT_NEAR(D1, D2, 1e-3 * D1) << T << " " << P;
        }
    }
}

TEST(Co2TableShipped, EnthalpyIsContinuousAtTheGridEdges) {
    // Just inside and just outside the grid the lookup agrees within the closed
    // formulas' own accuracy (a few kJ/kg, 0.5 %), with and without the IE(16) shift;
    // the table's densities are bounded below by 1 kg/m3, the closed formula's are not.
    const Co2Table& t = shipped();
    for (kx::i64 ie16 : {0, 1}) {
        for (double T : {10.0, 50.0, 100.0, 200.0, 300.0}) {
            double D, V, H, Do, Vo, Ho;
            ASSERT_TRUE(ncg(t, ie16, T, t.pkv(1), D, V, H));
            ASSERT_FALSE(ncg(t, ie16, T, t.pkv(1) * 0.999, Do, Vo, Ho));
            EXPECT_NEAR(H, Ho, 3000.0) << T;
            EXPECT_NEAR(D, std::max(Do, 1.0), 0.01 * D) << T;
            EXPECT_NEAR(V, Vo, 0.03 * V) << T;
        }
        for (double P : {1e6, 5e6, 10e6}) {
            double D, V, H, Do, Vo, Ho;
            ncg(t, ie16, 300.0, P, D, V, H);
            ncg(t, ie16, 300.01, P, Do, Vo, Ho);
            EXPECT_NEAR(H, Ho, 6000.0) << P;
        }
    }
}
