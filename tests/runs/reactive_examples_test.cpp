// The reactive sample problems run as they stand and show what their READMEs
// tell the user to look for.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "closed_block.hpp"

using namespace kxrun;

namespace {

fs::path reactive_example(const std::string& name, const std::string& tag = "") {
    const fs::path dir = scratch(tag);
    for (const char* f : {"flow.inp", "solute.inp", "chemical.inp"})
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "examples" / name / f, dir / f);
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "thermok.dat", dir / "thermok.dat");
    return dir;
}

constexpr double kCo2KgPerMol = 0.0440098;

double max_of(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

TEST(ReactiveExamples, DolomiteFormsBehindTheCalciteFront) {
    const auto dir = reactive_example("calcite_dolomite_column");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const PlotFile mn = plot_file(dir / "min.tec"), aq = plot_file(dir / "aqu.tec");
    double last_front = 0;
    for (double t : {7000.0, 14000.0, 21000.0}) {
        const auto x = snapshot(mn, t, "X(m)"), cal = snapshot(mn, t, "calcite"), dol = snapshot(mn, t, "dolomite"),
                   ca = snapshot(aq, t, "t_ca+2");
        ASSERT_GE(cal.size(), 100u);
        std::size_t f = 0;
        while (f < 100 && cal[f] < 0.5 * cal[99]) ++f;
        ASSERT_LT(f, 100u);
        // the front advances; dolomite lies behind it, none ahead; Ca runs ahead in a peak
        EXPECT_GT(x[f], last_front + 0.02) << t;
        last_front = x[f];
        EXPECT_GT(max_of(dol), 0.1) << t;
        EXPECT_LT(dol[std::min<std::size_t>(f + 5, 99)], 0.01 * max_of(dol)) << t;
        EXPECT_GT(max_of(ca), 4 * 1.23e-4) << t;
    }
}

// The column example with its mass balance file on (MOPR(8) = 4): what the
// column water carries into its outlet, a boundary element, is its aqueous
// output, and every component closes; the calcium and carbon the calcite
// releases leave with it.
TEST(ReactiveExamples, ColumnBalanceCountsWhatLeavesThroughTheOutlet) {
    const auto dir = reactive_example("calcite_dolomite_column");
    auto lines = read_lines(dir / "flow.inp");
    auto react = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("REACT", 0) == 0; });
    ASSERT_NE(react, lines.end());
    (react + 1)->at(7) = '4';
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    write_file(dir / "flow.inp", text);
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    expect_balance_closes(dir / "mbalance.out", {"ca+2", "mg+2", "hco3-", "cl-"}, 1e-6);
    const auto rows = last_moles(dir / "mbalance.out");
    for (const char* s : {"ca+2", "hco3-"}) EXPECT_GT(rows.at(s).aq_out, 0.02 * (rows.at(s).aq0 + rows.at(s).solid0)) << s;
}

TEST(ReactiveExamples, PotassiumPeakRunsAheadOfTheCalciumFront) {
    const auto dir = reactive_example("exchange_column");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const PlotFile aq = plot_file(dir / "aqu.tec");
    const auto x = snapshot(aq, 1e4, "X(m)"), k = snapshot(aq, 1e4, "t_k+"), ca = snapshot(aq, 1e4, "t_ca+2"),
               na = snapshot(aq, 1e4, "t_na+");
    ASSERT_GE(k.size(), 50u);
    const std::size_t kmax = static_cast<std::size_t>(std::max_element(k.begin(), k.begin() + 50) - k.begin());
    EXPECT_GT(k[kmax], 4 * 2e-4);
    // the Ca front at the chromatographic velocity: 3.1e-5 / (1 + 5.5 / 1.2) m/s
    std::size_t f = 0;
    while (f < 50 && ca[f] > 3e-4) ++f;
    EXPECT_NEAR(x[f], 3.125e-5 / (1 + 5.525 / 1.2) * 1e4, 0.01);
    EXPECT_GT(x[kmax], x[f]);
    EXPECT_NEAR(na[49], 1e-3, 1e-5);
    // the final water of the time-series block, in the layout of a water of chemical.inp
    const auto dump = read_lines(dir / "chdump.out");
    auto at = std::find(dump.begin(), dump.end(), "# Grid block: A  50");
    ASSERT_NE(at, dump.end());
    bool calcium = false;
    for (auto l = at; l != dump.end() && *l != "*"; ++l)
        if (l->rfind("ca+2", 0) == 0) {
            std::istringstream in(l->substr(16));
            int icon = 0;
            std::string guess, total;
            in >> icon >> guess >> total;
            // the block's total at the end, as the plot file gives it (four decimals)
            const double last = snapshot(aq, 6e4, "t_ca+2")[49];
            EXPECT_NEAR(real_of(total), last, 1e-4 * last);
            calcium = true;
        }
    EXPECT_TRUE(calcium);
}

namespace {

// The carbon budget of a run of the saline-aquifer example, kg of CO2: the
// flow's CO2 in place at the start and at the end ("Balances for entire
// system"), the reaction source still pending at the end (the chemical
// restart file, per block in kg per m3), the reaction sinks the flow could
// not take (its last report in flow.out), and the carbon the carbonates gave
// (calcite and magnesite one CO2 a mole, dolomite two), counted from the
// mineral file's volume changes at time t over the molar volumes of the
// database and the mesh's volumes.
struct CarbonBudget {
    double start = 0, end = 0, pending = 0, untaken = 0, released = 0;
    std::vector<double> released_at;   // per block
    std::string start_text, end_text;  // the CO2 in place as flow.out prints it
    std::size_t balances = 0;
    bool untaken_printed = false;
};

CarbonBudget carbon_budget(const fs::path& dir, double t) {
    CarbonBudget b;
    const auto bal = balances(dir / "flow.out");
    b.balances = bal.size();
    if (bal.empty()) {
        ADD_FAILURE() << "no balances";
        return b;
    }
    b.start = bal.front().co2;
    b.end = bal.back().co2;
    for (const auto& l : read_lines(dir / "flow.out"))
        if (const auto p = l.find("TOTAL      *"); p != std::string::npos) {
            std::istringstream in(l.substr(p + 12));
            std::string w, x, c;
            in >> w >> x >> c;
            (b.start_text.empty() ? b.start_text : b.end_text) = c;
        }
    const auto mesh = read_mesh(dir / "MESH");
    // molar volumes (cm3/mol), the third field of a mineral's first database record
    std::map<std::string, double> vm;
    for (const auto& l : read_lines(dir / "thermok.dat"))
        for (const char* m : {"calcite", "dolomite", "magnesite"})
            if (l.rfind("'" + std::string(m) + "' ", 0) == 0 && !vm.count(m)) {
                std::istringstream in(l.substr(l.find(' ')));
                double mw = 0, v = 0;
                in >> mw >> v;
                vm[m] = v;
            }
    EXPECT_EQ(vm.size(), 3u);
    const std::map<std::string, double> carbon = {{"calcite", 1.0}, {"dolomite", 2.0}, {"magnesite", 1.0}};
    const PlotFile mn = plot_file(dir / "min.tec");
    b.released_at.assign(mesh.size(), 0.0);
    for (const auto& [m, nu] : carbon) {
        const auto dvf = snapshot(mn, t, m);   // change of volume fraction
        EXPECT_EQ(dvf.size(), mesh.size());
        for (std::size_t n = 0; n < dvf.size() && n < mesh.size(); ++n)
            b.released_at[n] -= nu * dvf[n] * mesh[n].vol / (vm[m] * 1e-6) * kCo2KgPerMol;
    }
    for (double x : b.released_at) b.released += x;
    const auto pend = pending_sources(dir / "savechem");
    EXPECT_EQ(pend.size(), mesh.size());
    for (std::size_t n = 0; n < pend.size() && n < mesh.size(); ++n) b.pending += pend[n].co2 * mesh[n].vol;
    for (const auto& l : read_lines(dir / "flow.out"))
        if (l.find("THAT THE FLOW COULD NOT TAKE") != std::string::npos) {
            b.untaken = real_of(l.substr(l.rfind('=') + 1));
            b.untaken_printed = true;
        }
    return b;
}

}  // namespace

// CO2 injected into a saline aquifer: the flow's CO2 in place grows by the
// injected mass and the carbon the carbonates give; the source of the last
// reactive step is still pending at the end, in the restart file.
TEST(ReactiveExamples, Co2InPlaceIsInjectedPlusTheCarbonatesCarbon) {
    const auto dir = reactive_example("co2_saline_minerals");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const CarbonBudget b = carbon_budget(dir, 1.5779e7);
    ASSERT_EQ(b.balances, 3u);   // the start and the two print times
    const double injected = 0.5 * 1.5779e7;
    const double grown = b.end - b.start + b.pending + b.untaken;
    EXPECT_TRUE(b.untaken_printed);
    EXPECT_NEAR(grown, injected + b.released, 1e-3 * injected);

    // the two solubility models the README compares: in the wet part of the
    // plume the flow and the chemistry dissolve the same CO2 (within 2 %), and
    // the chemistry's dissolved carbon holds besides at most the bicarbonate
    // that balances the calcium and magnesium of the dissolving carbonates;
    // ahead of the plume both hold the brine's 5e-3 mol/kg
    const PlotFile gas = plot_file(dir / "gas.tec"), aq = plot_file(dir / "aqu.tec");
    const auto sg = snapshot(gas, 1.5779e7, "SatGas"), flow = snapshot(gas, 1.5779e7, "Conc"),
               chem = snapshot(aq, 1.5779e7, "t_hco3-"), ca = snapshot(aq, 1.5779e7, "t_ca+2"),
               mg = snapshot(aq, 1.5779e7, "t_mg+2");
    ASSERT_EQ(sg.size(), 50u);
    int wet = 0, ahead = 0;
    for (std::size_t n = 0; n < 50; ++n) {
        if (sg[n] > 0.1 && sg[n] < 0.9) {
            ++wet;
            EXPECT_GT(chem[n], 0.98 * flow[n]) << n;
            EXPECT_LT(chem[n], 1.02 * flow[n] + 2.0 * (ca[n] + mg[n])) << n;
        } else if (sg[n] == 0.0 && n > 40) {
            ++ahead;
            EXPECT_NEAR(flow[n], 5e-3, 1e-4) << n;
            EXPECT_NEAR(chem[n], 5e-3, 1e-4) << n;
        }
    }
    EXPECT_GT(wet, 5);
    EXPECT_GT(ahead, 5);
}

namespace {

// The saline-aquifer example injecting for one year (a step table of rates,
// MOP(12) = 2, so that exactly 0.5 kg/s x 1 year goes in) and resting for a
// hundred years after, in steps of up to 1e8 s, with the chemistry's mass
// balance file (MOPR(8) = 4); `xco2` replaces the brine's CO2 mass fraction
// of PARAM record 4 when it is not negative.
constexpr double kYear = 3.15576e7, kLongEnd = 3.187e9;

std::string long_run_flow(const std::string& text, double xco2) {
    std::vector<std::string> L;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) L.push_back(l);
    std::string out;
    for (std::size_t i = 0; i < L.size(); ++i) {
        std::string l = L[i];
        if (l.rfind("PARAM", 0) == 0 && i + 4 < L.size()) {
            out += l + "\n";
            std::string r1 = L[i + 1];
            r1[16 + 11] = '2';   // MOP(12)
            out += r1 + "\n";
            out += rr(0.0) + rr(kLongEnd) + L[i + 2].substr(20, 10) + rr(1e8) + L[i + 2].substr(40) + "\n";
            out += L[i + 3] + "\n";
            std::string r4 = L[i + 4];
            if (xco2 >= 0.0) r4 = r4.substr(0, 40) + rr(xco2, 20) + r4.substr(60);
            out += r4 + "\n";
            i += 4;
        } else if (l.rfind("REACT", 0) == 0 && i + 1 < L.size()) {
            std::string m = L[i + 1];
            m[7] = '4';   // MOPR(8): the mass balance file
            out += l + "\n" + m + "\n";
            i += 1;
        } else if (l.rfind("TIMES", 0) == 0 && i + 2 < L.size()) {
            out += times_block({kYear, kLongEnd});
            i += 2;
        } else if (l.rfind("GENER", 0) == 0 && i + 1 < L.size()) {
            const std::string& g = L[i + 1];
            out += l + "\n" + g.substr(0, 22) + ri(3, 8) + g.substr(30) + "\n";
            char b[200];
            std::snprintf(b, sizeof b, "%14.7e%14.7e%14.7e\n%14.7e%14.7e%14.7e\n", 0.0, kYear, 1e11, 0.5, 0.0, 0.0);
            out += b;
            i += 1;
        } else {
            out += l + "\n";
        }
    }
    return out;
}

// One year of injection and a hundred of rest: the run reaches its end and
// its carbon closes, in the flow (its CO2 change, the pending source and the
// sinks it could not take against the injected CO2 and the carbonates' carbon)
// and in the chemistry's mass balance file.
void expect_long_run_closes(const fs::path& dir, const std::string& what) {
    ASSERT_EQ(run_binary(dir), 0) << what << "\n" << read_file(dir / "screen.txt");
    const CarbonBudget b = carbon_budget(dir, kLongEnd);
    const double injected = 0.5 * kYear;
    EXPECT_TRUE(b.untaken_printed) << what;
    EXPECT_NEAR(b.end - b.start + b.pending + b.untaken, injected + b.released, 1e-2 * injected) << what;
    const auto last = last_balance(dir / "mbalance.out");
    ASSERT_TRUE(last.count("hco3-")) << what;
    EXPECT_LE(std::fabs(last.at("hco3-").second), 1e-2 * injected / kCo2KgPerMol) << what << ": mbalance.out";
    // the terminal reports the sinks the flow could not take as the listing does
    const std::string screen = read_file(dir / "screen.txt");
    EXPECT_NE(screen.find("THAT THE FLOW COULD NOT TAKE"), std::string::npos) << what;
}

}  // namespace

TEST(ReactiveExamples, HundredYearsAfterInjectionCloseTheirCarbon) {
    const auto dir = reactive_example("co2_saline_minerals");
    write_file(dir / "flow.inp", long_run_flow(read_file(dir / "flow.inp"), -1.0));
    expect_long_run_closes(dir, "the example's brine");
}

// A brine without the flow's CO2 (X_CO2 = 0) under a chemistry water that
// holds carbon: the run says at its start that minerals taking that carbon do
// not draw it from the flow, and closes as the example does.
TEST(ReactiveExamples, BrineWithoutFlowCo2IsReportedAndClosesItsCarbon) {
    const auto dir = reactive_example("co2_saline_minerals");
    write_file(dir / "flow.inp", long_run_flow(read_file(dir / "flow.inp"), 0.0));
    expect_long_run_closes(dir, "X_CO2 = 0");
    for (const char* f : {"screen.txt", "flow.out", "runlog.out"}) {
        const std::string t = read_file(dir / f);
        EXPECT_NE(t.find("will not draw it from the flow"), std::string::npos) << f;
    }
}

namespace {

// A figure as the README writes it: d significant digits, "7.89e6".
std::string sci(double v, int d) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*e", d - 1, v);
    std::string s = b;
    const auto e = s.find('e');
    const int ex = std::stoi(s.substr(e + 1));
    return s.substr(0, e) + "e" + std::to_string(ex);
}
std::string fix(double v, int d) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", d, v);
    return b;
}

// The example without injection: its rate set to 0.
std::string at_rest(const std::string& flow) {
    std::string s = flow;
    for (const char* rate : {"COM3 5.0000e-01", " 5.0000000e-01 0.0000000e+00 0.0000000e+00"}) {
        const auto p = s.find(rate);
        if (p == std::string::npos) continue;
        std::string to = rate;
        const auto q = to.find("5.0000");
        to.replace(q, 6, "0.0000");
        s.replace(p, to.size(), to);
    }
    return s;
}

}  // namespace

// Every figure of the example README's account of the run, each as the README
// writes it, taken from runs of today's build: the half year as shipped, the
// year of injection with a hundred years of rest, and both without injection.
TEST(ReactiveExamples, ReadmeFiguresAreTheRunsFigures) {
    // the README's text with its line breaks as blanks
    std::string readme;
    for (char c : read_file(fs::path(KX_SOURCE_DIR) / "examples" / "co2_saline_minerals" / "README.md"))
        if (!(std::isspace(static_cast<unsigned char>(c)) && !readme.empty() && readme.back() == ' '))
            readme += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    std::vector<std::pair<std::string, std::string>> figures;   // what, as the README must hold it
    auto want = [&](const std::string& what, const std::string& text) { figures.emplace_back(what, text); };

    const double t = 1.5779e7, injected = 0.5 * t;
    const auto dir = reactive_example("co2_saline_minerals");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const auto rest = reactive_example("co2_saline_minerals", "_rest");
    write_file(rest / "flow.inp", at_rest(read_file(rest / "flow.inp")));
    ASSERT_EQ(run_binary(rest), 0) << read_file(rest / "screen.txt");
    const auto longrun = reactive_example("co2_saline_minerals", "_long");
    write_file(longrun / "flow.inp", long_run_flow(read_file(longrun / "flow.inp"), -1.0));
    ASSERT_EQ(run_binary(longrun), 0) << read_file(longrun / "screen.txt");
    const auto longrest = reactive_example("co2_saline_minerals", "_long_rest");
    write_file(longrest / "flow.inp", at_rest(long_run_flow(read_file(longrest / "flow.inp"), -1.0)));
    ASSERT_EQ(run_binary(longrest), 0) << read_file(longrest / "screen.txt");

    // the plume and the brine at rest after half a year
    const PlotFile gas = plot_file(dir / "gas.tec"), aq = plot_file(dir / "aqu.tec"), mn = plot_file(dir / "min.tec");
    const auto x = snapshot(gas, t, "X(m)"), sg = snapshot(gas, t, "SatGas"), conc = snapshot(gas, t, "Conc"),
               pco2 = snapshot(gas, t, "co2(g)"), ph = snapshot(aq, t, "pH"), ca = snapshot(aq, t, "t_ca+2"),
               cal = snapshot(mn, t, "calcite"), an = snapshot(mn, t, "anorthite"), ka = snapshot(mn, t, "kaolinite"),
               sm = snapshot(mn, t, "SmCO2"), phi = snapshot(mn, t, "Porosity"), kx = snapshot(mn, t, "Kx/Kx0");
    ASSERT_EQ(sg.size(), 50u);
    std::size_t edge = 0;   // the first block beyond the gas
    while (edge < 50 && sg[edge] > 0.0) ++edge;
    ASSERT_GT(edge, 10u);
    want("gas at the well", "saturation of the plume after half a year (" + fix(sg[0], 2));
    for (std::size_t n : {3u, 18u, static_cast<unsigned>(edge - 1)})
        want("gas saturation", fix(sg[n], 2) + " at " + fix(x[n], x[n] < 10.0 ? 1 : 0) + " m");
    want("the plume's edge", "none from " + fix(x[edge], 0) + " m on");
    want("CO2 partial pressure", "partial pressure of about " + fix(pco2[9], 0) + " bar");
    want("pH", "pH falls from " + fix(ph[49], 1) + " to " + fix(ph[9], 2));
    want("calcium", "from " + sci(ca[49], 2) + " to " + sci(ca[9], 2) + " mol/kg");
    double cal_lo = 0, cal_hi = -1, sm_lo = 0, sm_hi = -1e9, an_max = 0, ka_max = 0, phi_max = 0, kx_max = 0;
    for (std::size_t n = 1; n < edge; ++n) {
        if (sg[n] <= 0.1 || sg[n] >= 0.9) continue;   // the wet part of the plume
        cal_lo = std::min(cal_lo, cal[n]);
        cal_hi = std::max(cal_hi, cal[n]);
        sm_lo = std::min(sm_lo, sm[n]);
        sm_hi = std::max(sm_hi, sm[n]);
        an_max = std::max(an_max, -an[n]);
        ka_max = std::max(ka_max, ka[n]);
        phi_max = std::max(phi_max, phi[n]);
        kx_max = std::max(kx_max, kx[n]);
    }
    want("calcite in the plume", "calcite loses " + sci(-cal_hi, 2) + " to " + sci(-cal_lo, 2));
    want("SmCO2 in the plume", "`SmCO2` (CO2 held in minerals, kg per m3 of medium) is " + fix(sm_hi, 2) + " to " +
                                   fix(sm_lo, 2));
    want("anorthite", "anorthite dissolves by up to " + sci(an_max, 2));
    want("kaolinite", "kaolinite forms by up to " + sci(ka_max, 2));
    want("porosity", "porosity rises to " + fix(phi_max, 4));
    want("permeability", "`Kx/Kx0` up to " + fix(kx_max, 3));
    // the two solubility models in the wet part of the plume
    const auto chem = snapshot(aq, t, "t_hco3-");
    double c_lo = 1e9, c_hi = 0, f_lo = 1e9, f_hi = 0, r_lo = 1e9, r_hi = 0, ca_hi = 0;
    for (std::size_t n = 1; n < edge; ++n) {
        if (sg[n] <= 0.1 || sg[n] >= 0.9) continue;
        c_lo = std::min(c_lo, chem[n]);
        c_hi = std::max(c_hi, chem[n]);
        f_lo = std::min(f_lo, conc[n]);
        f_hi = std::max(f_hi, conc[n]);
        r_lo = std::min(r_lo, chem[n] / conc[n] - 1.0);
        r_hi = std::max(r_hi, chem[n] / conc[n] - 1.0);
        ca_hi = std::max(ca_hi, ca[n]);
    }
    want("chemistry against flow", "the chemistry's dissolved carbon is " + fix(100 * r_lo, 1) + " to " +
                                       fix(100 * r_hi, 1) + " % the higher, " + fix(c_lo, 3) + " to " + fix(c_hi, 3) +
                                       " mol/kg against the flow's " + fix(f_lo, 3) + " to " + fix(f_hi, 3));
    want("calcium of the calcite", "the calcium of the dissolving calcite (" + sci(ca_hi, 2) + " mol/kg)");
    double beyond = 0;
    for (std::size_t n = 40; n < 50; ++n) beyond = std::max(beyond, std::fabs(cal[n]));
    want("calcite at rest", "calcite changes by less than " + sci(beyond * 1.5, 1));

    // the CO2 balance
    const CarbonBudget b = carbon_budget(dir, t), r0 = carbon_budget(rest, t);
    double plume = 0;
    for (std::size_t n = 0; n < 50; ++n)
        if (conc[n] > 2.0 * conc[49]) plume += b.released_at[n];
    want("CO2 at the start", b.start_text + " kg at the start");
    want("CO2 after half a year", b.end_text + " kg after half a year, " + sci(b.end - b.start, 3) + " kg more");
    want("injected", "the injected " + sci(injected, 3) + " kg");
    want("carbonates", "plus the " + sci(b.released, 3) + " kg that the carbonates gave");
    want("the plume's", "the plume's " + sci(plume, 3) + " kg");
    want("beyond the plume", "the rest " + sci(b.released - plume, 2) + " kg");
    want("pending", "the last step's " + sci(b.pending, 2) + " kg");
    want("none untaken", "could not take is " + std::string(b.untaken == 0.0 ? "0" : sci(b.untaken, 2)));
    want("at rest, half a year", "without injection the carbonates move " + sci(std::fabs(r0.released), 2) +
                                     " kg in half a year");

    // a year of injection and a hundred years of rest
    const CarbonBudget L = carbon_budget(longrun, kLongEnd), L0 = carbon_budget(longrest, kLongEnd);
    want("injected in a year", "the " + sci(0.5 * kYear, 3) + " kg injected in a year");
    want("carbonates over 101 years", "the carbonates have given " + sci(L.released, 3) + " kg");
    want("at rest, 101 years", "without injection they move " + sci(std::fabs(L0.released), 2) + " kg");
    want("untaken over 101 years",
         "could not take (" + (L.untaken == 0.0 ? std::string("0") : sci(L.untaken, 2)) + " kg)");

    for (const auto& [what, text] : figures) EXPECT_NE(readme.find(text), std::string::npos) << what << ": \"" << text << "\"";
}
