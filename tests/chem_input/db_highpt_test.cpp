/*
 * Checks the reader and the interpolation of a log K database tabulated over temperature and
 * pressure. The fixture grid was computed from the closed forms below, so results can be compared
 * with exact values inside, on and beyond the grid. loaded() reads the fixture into a run, and
 * at() then evaluates the properties at one point. The run remembers which items have warned, so
 * tests that count warnings start from a newly loaded one. Further tests cover the helpers,
 * threaded calls and faulty texts.
 */
#include "chem_input/db_highpt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <omp.h>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "db_test_util.hpp"

namespace ci = kx::chem_input;
using kx::i64;

namespace {

// The closed forms the grid fixture was made from.
double A(double t, double p) { return 0.5 + 0.001 * t + 0.0001 * p + 1e-6 * t * p; }
// The t * p term makes this linear along each axis but not a plane, so interpolation has to be
// truly bilinear to match it to 1e-12.
double OH(double t, double p) { return -14.0 + 0.02 * t - 0.001 * p + 1e-5 * t * p; }
// Quadratic and free of pressure, for the liquid-vapour table at 25, 100 and 200 C. A straight
// line at 60 C would be off by 1e-5 * 35 * 40 = 0.014, so the 1e-12 checks show that three points
// are used.
double CO2AQ(double t) { return -6.35 - 0.001 * (t - 25.0) - 1e-5 * (t - 25.0) * (t - 25.0); }
double CO3(double t, double p) { return 10.3 + 0.003 * t + 0.0002 * p; }
double CALCITE(double t, double p) { return 1.85 - 0.011 * t + 0.0001 * p; }
double CO2G(double t, double p) { return -7.8 - 0.004 * t + 0.0003 * p; }

void grid_system(dbtest::TestRun& t) {
    auto& d = t.r->chin;
    t.set_names(0, {"H2O", "h+", "Ca++", "Na+", "cl-", "HCO3-"});
    d.solute11(1) = 6;
    d.solute11(2) = 6;
    t.set_names(ci::NAMES_MIN, {"calcite", "halite"});
    d.ichemcons(2) = 2;
    d.ichemcons(3) = 2;
    t.set_names(ci::NAMES_GAS, {"co2(g)"});
    d.ichemcons(4) = 1;
}

// These vectors count from 0 where the run's tables count from 1: aq[2] is complex 3, co3-2. They
// start at zero, so entries left unwritten compare equal.
struct Out {
    double adh = 0, bdh = 0, bnacl = 0, bion = 0;
    std::vector<double> aq = std::vector<double>(8), mn = std::vector<double>(4), gs = std::vector<double>(2),
                        kn = std::vector<double>(2), wm = std::vector<double>(4), wk = std::vector<double>(2);
};

// Passes the temperature in Celsius and in kelvin, which must agree. Each call fills its own Out,
// so threads share only r.
Out at(kx::Run& r, double t, double p) {
    Out o;
    ci::assign_highpt(r, t, t + 273.15, p, o.adh, o.bdh, o.bnacl, o.bion, o.aq, o.mn, o.gs, o.kn, o.wm, o.wk);
    return o;
}

// Warning lines about one item.
i64 warnings(dbtest::TestRun& t, const std::string& item) {
    // The item must open the line and be followed by a space, so a longer name that begins with
    // the same letters is not counted.
    i64 n = 0;
    for (const auto& l : t.log())
        if (l.rfind(" " + item + " ", 0) == 0 && l.find("point outside") != std::string::npos) ++n;
    return n;
}

// The system is set before the read because it decides which complexes are kept. Each call returns
// a separate run with no warnings given yet.
std::unique_ptr<dbtest::TestRun> loaded() {
    auto t = std::make_unique<dbtest::TestRun>();
    grid_system(*t);
    t->write("thermok.dat", dbtest::fixture("grid.dat"));
    ci::readtherm_xpt(*t->r);
    return t;
}

}  // namespace

TEST(ReadthermXpt, FixtureFillsTheGridTables) {
    auto tp = loaded();
    auto& t = *tp;
    const auto& d = t.r->chin;
    EXPECT_EQ(d.ialogk_grid(1), 3);
    EXPECT_EQ(d.ialogk_grid(2), 4);
    EXPECT_EQ(d.ialogk_grid(3), 3);
    const std::vector<double> tv = {25.0, 300.0, 1.0, 500.0, 25.0, 200.0};
    for (i64 k = 1; k <= 6; ++k) EXPECT_EQ(d.tempvars(k), tv[static_cast<std::size_t>(k - 1)]);

    // Complexes whose components are all in the system, in file order.
    ASSERT_EQ(d.ichemcons(1), 3);
    EXPECT_EQ(d.names(46), "oh-");
    EXPECT_EQ(d.names(47), "co2(aq)");
    EXPECT_EQ(d.names(48), "co3-2");
    EXPECT_EQ(d.names(276 + 1), "oh-");
    EXPECT_FALSE(t.log_has("hso4-"));
    // Fixed-column primaries: implied decimals of a0, explicit point of the weight.
    EXPECT_DOUBLE_EQ(d.chemcons.a0(2), 9.0);
    EXPECT_DOUBLE_EQ(d.chemcons.z(3), 2.0);
    EXPECT_DOUBLE_EQ(d.molweight(1), 18.0153);
    EXPECT_DOUBLE_EQ(d.chemcons.z(6 + 3), -2.0);
    EXPECT_DOUBLE_EQ(d.chemcons.a0(6 + 3), 4.5);
    EXPECT_DOUBLE_EQ(d.molweight(6 + 1), 0.0);
    EXPECT_EQ(d.iso_ind(9), 1);
    EXPECT_EQ(d.iso_ind(1), 6 + 2);

    // Stoichiometry in system indices (the database numbers its primaries differently), charge balanced.
    auto charge = [&](const kx::Arr2<double>& stq, const kx::Arr2<i64>& ix, i64 row) {
        double z = 0.0;
        for (i64 s = 1; s <= ix(row, 1); ++s) z += stq(row, s) * d.chemcons.z(ix(row, 1 + s));
        return z;
    };
    // Column 1 of the index array is the count, so ichemnode.aq(2, 3) is the second component
    // while aq_stq(2, 3) is the coefficient of the third.
    EXPECT_EQ(d.ichemnode.aq(2, 1), 3);
    EXPECT_EQ(d.ichemnode.aq(2, 3), 6);   // hco3- is database primary 4, system primary 6
    EXPECT_DOUBLE_EQ(d.chemnode.aq_stq(2, 3), -1.0);
    for (i64 k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(charge(d.chemnode.aq_stq, d.ichemnode.aq, k), d.chemcons.z(6 + k));
    EXPECT_DOUBLE_EQ(charge(d.chemnode.min_stq, d.ichemnode.min, 1), 0.0);
    EXPECT_DOUBLE_EQ(charge(d.chemnode.min_stq, d.ichemnode.min, 2), 0.0);
    EXPECT_DOUBLE_EQ(charge(d.chemnode.gas_stq, d.ichemnode.gas, 1), 0.0);

    // Minerals (implied decimals; volume from weight and density) and gas.
    EXPECT_DOUBLE_EQ(d.minprop(1, 1), 100.087);
    EXPECT_DOUBLE_EQ(d.minprop(1, 2), 36.934 * 0.001);
    EXPECT_NEAR(d.minprop(2, 2), 58.443 / 2.165 * 0.001, 1e-15);
    EXPECT_DOUBLE_EQ(d.gasprop(1), 44.0098);
    EXPECT_DOUBLE_EQ(d.gasprop(11), 3e-10);
    // co2(aq) is tabulated along the liquid-vapour line, so it fills only the first pressure
    // column and the second reads 0. Gases share this table, starting after GRID_GAS0.
    EXPECT_EQ(d.alogk_grid.lv(2), 1);
    EXPECT_DOUBLE_EQ(d.alogk_grid.at(2, 2, 1), CO2AQ(100.0));
    EXPECT_DOUBLE_EQ(d.alogk_grid.at(2, 2, 2), 0.0);
    EXPECT_DOUBLE_EQ(d.alogk_grid.at(ci::GRID_GAS0 + 1, 1, 1), CO2G(25.0, 1.0));   // the gas's extra record skipped
    EXPECT_EQ(t.log().back(), "   --> Finished reading thermodynamic database");
}

TEST(AssignHighpt, InterpolationAgainstClosedForms) {
    auto tp = loaded();
    auto& r = *tp->r;
    auto& d = r.chin;
    d.preckin(1, 12) = 1.0;
    d.preckin(1, 13) = 50.0;
    d.preckin(1, 14) = 150.0;
    d.preckin(2, 12) = 0.5;   // sst1 = 0: the window stays as given

    // Bilinear data: exact inside the grid, on grid points, and beyond the last temperature.
    for (auto [t, p] : std::vector<std::pair<double, double>>{
             {25.0, 1.0}, {60.0, 40.0}, {137.5, 250.0}, {300.0, 500.0}, {250.0, 100.0}, {320.0, 300.0}}) {
        const Out o = at(r, t, p);
        EXPECT_NEAR(o.adh, A(t, p), 1e-12) << t << " " << p;
        EXPECT_NEAR(o.aq[0], OH(t, p), 1e-12) << t << " " << p;
        EXPECT_NEAR(o.mn[0], CALCITE(t, p), 1e-12) << t << " " << p;
        EXPECT_NEAR(o.gs[0], CO2G(t, p), 1e-12) << t << " " << p;
        EXPECT_DOUBLE_EQ(o.bion, (1.0 + 0.01 * t) * 0.01);
    }
    // Below the first axis values: extrapolated from the first cell, no read outside the table.
    {
        // The first cell spans 25 to 100 C and pressures 1 to 100, so the weights turn negative:
        // (10 - 25) / 75 = -0.2 and (0.5 - 1) / 99, about -0.005.
        const Out o = at(r, 10.0, 0.5);
        EXPECT_NEAR(o.aq[0], OH(10.0, 0.5), 1e-12);
    }
    const Out o25 = at(r, 25.0, 1.0);
    EXPECT_DOUBLE_EQ(o25.bnacl, 2.0 * 0.001 / (4.57061 * 298.15));
    // Liquid-vapour table: three-point Lagrange is exact for the quadratic, also below the first point.
    EXPECT_NEAR(at(r, 60.0, 5.0).aq[1], CO2AQ(60.0), 1e-12);
    EXPECT_NEAR(at(r, 160.0, 5.0).aq[1], CO2AQ(160.0), 1e-12);
    EXPECT_NEAR(at(r, 10.0, 5.0).aq[1], CO2AQ(10.0), 1e-12);
    // Leaving the grid gives no warning while the cell has data. co2(aq) is not listed because
    // 250, 300 and 320 C are past its last temperature, 200, which does warn.
    for (const char* item : {"oh-", "calcite", "co2(g)", "Debye Huckle A-Gamma", "HKF BIL"})
        EXPECT_EQ(warnings(*tp, item), 0) << item;
    // Supersaturation window.
    EXPECT_NEAR(at(r, 150.0, 5.0).wm[0], std::exp(-4.61), 1e-15);
    EXPECT_DOUBLE_EQ(at(r, 50.0, 5.0).wm[0], 1.0);
    EXPECT_DOUBLE_EQ(at(r, 250.0, 5.0).wm[1], 0.5);
}

TEST(AssignHighpt, MissingDataFallbackWarnsOncePerItem) {
    auto tp = loaded();
    auto& r = *tp->r;
    // Lower-left corner without data: the value at the highest temperature with data at that pressure.
    Out o = at(r, 250.0, 1.0);
    // At pressure 1 co3-2 has data only up to 100 C, so the cell from 200 to 300 C is unusable and
    // the result is 10.3 + 0.3 + 0.0002 = 10.6002.
    EXPECT_DOUBLE_EQ(o.aq[2], CO3(100.0, 1.0));
    o = at(r, 260.0, 1.0);   // a second block outside for the same item
    EXPECT_EQ(warnings(*tp, "co3-2"), 1);
    // Both calls fell back, but the one line carries the temperature of the first, 250.000, and
    // prints 10.6002 as 10.600.
    std::string line(1, ' ');
    line += kx::fmt::A("co3-2", 20);
    line += " point outside valid thermo P-T range (P=   1.000 T= 250.000); Log(K) is taken at highest"
            " T available for the current P  10.600";
    EXPECT_TRUE(tp->log_has(line));
    EXPECT_TRUE(tp->chem_has(line));
    // Missing corner on the upper temperature: filled from the next pressure.
    o = at(r, 150.0, 50.0);
    // The first digit is the temperature side and the second the pressure side; q21, at 200 C and
    // pressure 1, is the missing corner. The result is (10.61 + 10.92) / 2 = 10.765.
    const double q11 = CO3(100.0, 1.0), q12 = CO3(100.0, 100.0), q21 = CO3(200.0, 100.0), q22 = q21;
    const double wt = 0.5, wp = 49.0 / 99.0;
    EXPECT_NEAR(o.aq[2], (q11 * (1 - wp) + q12 * wp) * (1 - wt) + (q21 * (1 - wp) + q22 * wp) * wt, 1e-12);
    // L-V table above its last temperature: last value and one warning.
    o = at(r, 250.0, 50.0);
    // Held at the 200 C value, whereas below the first point the parabola is continued.
    EXPECT_DOUBLE_EQ(o.aq[1], CO2AQ(200.0));
    at(r, 280.0, 50.0);
    // Four calls in this test went above 200 C (250, 260, 250 and 280) and share this one warning.
    EXPECT_EQ(warnings(*tp, "co2(aq)"), 1);
}

TEST(AssignHighpt, HelpersOnDegenerateAxes) {
    // One-point pressure axis: interpolation in temperature only, no division by zero.
    const std::vector<double> ta = {0.0, 100.0}, pa = {10.0};
    // Full size of 36 temperatures by 37 pressures, because interp2d gets a bare pointer.
    // Temperature varies fastest, so entries 0 and 1 are the values at 0 and 100 C.
    std::vector<double> table(36 * 37, 0.0);
    table[0] = 1.0;
    table[1] = 3.0;
    i64 flag = -1;
    // 1 + 25 / 100 * (3 - 1) = 1.5. The flag starts at -1, so the 0 checked next must come from
    // the call.
    EXPECT_DOUBLE_EQ(ci::interp2d(2, ta.data(), 1, pa.data(), table.data(), 25.0, 50.0, "x", flag), 1.5);
    EXPECT_EQ(flag, 0);
    // One point on both axes: the value itself.
    EXPECT_DOUBLE_EQ(ci::interp2d(1, ta.data(), 1, pa.data(), table.data(), 70.0, 50.0, "x", flag), 1.0);
    // Search: hit, point below, below the first.
    const std::vector<double> ax = {1.0, 2.0, 4.0, 8.0};
    // Positions count from 1. Results of 0 and 4 lack a neighbour on one side, so a caller must
    // shift them into a cell before reading two points.
    EXPECT_EQ(ci::binarysearch(4, ax.data(), 4.0 + 1e-10), 3);
    EXPECT_EQ(ci::binarysearch(4, ax.data(), 5.0), 3);
    EXPECT_EQ(ci::binarysearch(4, ax.data(), 0.5), 0);
    EXPECT_EQ(ci::binarysearch(4, ax.data(), 9.0), 4);
}

TEST(AssignHighpt, SixteenThreadsWarnOnceAndMatchSerialResults) {
    auto tp = loaded();
    auto& r = *tp->r;
    const std::vector<std::pair<double, double>> pts = {{60.0, 40.0}, {250.0, 1.0}, {270.0, 50.0}, {10.0, 5.0}};
    std::vector<Out> serial;
    {
        // A run of its own: serial calls on tp would use up the warnings before the threads
        // compete for them.
        auto ref = loaded();
        for (const auto& [t, p] : pts) serial.push_back(at(*ref->r, t, p));
    }
    const int n = 4000;
    std::vector<Out> par(static_cast<std::size_t>(n));
#pragma omp parallel for num_threads(16) schedule(guided, 1)
    for (int i = 0; i < n; ++i) {
        const auto& [t, p] = pts[static_cast<std::size_t>(i) % pts.size()];
        par[static_cast<std::size_t>(i)] = at(r, t, p);
    }
    for (int i = 0; i < n; ++i) {
        const Out& a = par[static_cast<std::size_t>(i)];
        const Out& b = serial[static_cast<std::size_t>(i) % pts.size()];
        // Exact equality is required because the same inputs pass through the same arithmetic in
        // every thread.
        ASSERT_EQ(a.aq, b.aq);
        ASSERT_EQ(a.mn, b.mn);
        ASSERT_EQ(a.gs, b.gs);
        ASSERT_EQ(a.adh, b.adh);
    }
    EXPECT_EQ(warnings(*tp, "co3-2"), 1);
    EXPECT_EQ(warnings(*tp, "co2(aq)"), 1);
    // Whole lines: every warning has the one fixed length.
    const std::size_t len = 1 + 20 + 41 + 8 + 3 + 8 + 59 + 8;
    for (const auto& l : tp->log()) {
        if (l.find("point outside") != std::string::npos) {
            EXPECT_EQ(l.size(), len) << l;
        }
    }
    // Counts the threaded calls only, since the serial ones ran on another run; an update lost
    // between threads would leave it below 4000.
    EXPECT_EQ(r.vers.count("assign_highpt"), n);
}

TEST(ReadthermXpt, ErrorsNameTheirCause) {
    const std::string base = dbtest::fixture("grid.dat");
    struct Case {
        const char* what;
        std::string text;
        std::function<void(dbtest::TestRun&)> tweak;
        std::vector<std::string> lines;
        std::string stop_has;
    };
    const auto none = [](dbtest::TestRun&) {};
    std::string many_min;
    // The last case is read to its end before it stops, so the error and the finishing line are
    // both expected. A zero volume is fatal here, while the eq36 reader only logs a caution.
    const std::vector<Case> cases = {
        {"38 pressures", dbtest::replaced(base, "npress= 3", "npress= 38"), none,
         {"  Too many pressure points in database!", "  Maximum allowed is: 37"}, "line 4"},
        {"37 L-V temperatures", dbtest::replaced(base, "ntempLV= 3", "ntempLV= 37"), none,
         {"  Too many L-V temperature points in database!"}, "ntempLV"},
        {"header keys missing", dbtest::replaced(base, "ntempLV= 3", "nothing"), none,
         {"Not all file headers found (nprim, ntemp, npress): stop"}, "thermok.dat"},
        {"decreasing pressures", dbtest::replaced(base, "'pressures' 1.0 100.0", "'pressures' 1.0 0.5"), none,
         {"Error reading header with pressures: stop"}, "line 6"},
        {"no BIL grid", dbtest::replaced(base, "HKF-ext BIL", "HKF-ext XXX"), none,
         {"Cannot find BIL records in file: stop"}, "thermok.dat"},
        {"bad designation", dbtest::replaced(base, "L-V\n", "XYZ\n"), none,
         {"No P-T:All or L-V designation given for:", "co2(aq)"}, "co2(aq)"},
        {"component position outside the list", dbtest::replaced(base, "2 1.0 1 -1.0 2", "2 1.0 1 -1.0 9"), none,
         {"Error reading secondary species: stop"}, "not in the database's primary species list"},
        {"listed complex absent", base,
         [](dbtest::TestRun& t) {
             t.r->chin.aqxs = 1;
             t.r->chin.ichemcons(1) = 1;
             t.set_names(ci::NAMES_AQX, {"nacl(aq)"});
         },
         {"Error: The defined secondary species:    nacl(aq)               is not found in the database"}, "nacl(aq)"},
        {"46 minerals", base,
         [](dbtest::TestRun& t) {
             // Only the count is raised and no names are added, so the limit has to be checked
             // before minerals are looked up by name.
             t.r->chin.ichemcons(3) = 46;
         },
         {"  Too many minerals for the grid database", "  Maximum allowed is: 45"}, "maximum 45"},
        {"gas not found", base, [](dbtest::TestRun& t) { t.set_names(ci::NAMES_GAS, {"ch4(g)"}); },
         {" Gas: ch4(g)", " Not found in database - stop"}, "ch4(g)"},
        {"end of file before the mineral end", base.substr(0, base.find("**********")), none,
         {"Error reading minerals: stop"}, "thermok.dat"},
        {"zero molar volume", dbtest::replaced(base, "                      0                2165",
                                               "                      0                   0"),
         none, {"zero molar volume for mineral halite", "   --> Finished reading thermodynamic database"},
         "zero molar volume"},
    };
    for (const auto& c : cases) {
        dbtest::TestRun t;
        grid_system(t);
        c.tweak(t);
        t.write("thermok.dat", c.text);
        try {
            ci::readtherm_xpt(*t.r);
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const kx::RunStop& e) {
            EXPECT_NE(std::string(e.what()).find(c.stop_has), std::string::npos) << c.what << ": " << e.what();
        }
        for (const auto& l : c.lines) EXPECT_TRUE(t.log_has(l)) << c.what << ": " << l;
    }
}
