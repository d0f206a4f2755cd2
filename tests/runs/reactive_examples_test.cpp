// The reactive sample problems run as they stand and show what their READMEs
// tell the user to look for.
#include <algorithm>
#include <cmath>
#include <map>

#include "closed_block.hpp"

using namespace kxrun;

namespace {

fs::path reactive_example(const std::string& name) {
    const fs::path dir = scratch();
    for (const char* f : {"flow.inp", "solute.inp", "chemical.inp"})
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "examples" / name / f, dir / f);
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "thermok.dat", dir / "thermok.dat");
    return dir;
}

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

// CO2 injected into a saline aquifer: the flow's CO2 in place grows by the
// injected mass and the carbon the carbonates give (calcite and magnesite one
// CO2 a mole, dolomite two), counted from the mineral file's volume changes
// over the molar volumes of the database and the mesh's volumes; the source of
// the last reactive step is still pending at the end, in the restart file.
TEST(ReactiveExamples, Co2InPlaceIsInjectedPlusTheCarbonatesCarbon) {
    const auto dir = reactive_example("co2_saline_minerals");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const auto bal = balances(dir / "flow.out");
    ASSERT_EQ(bal.size(), 3u);   // the start and the two print times
    const auto mesh = read_mesh(dir / "MESH");
    ASSERT_EQ(mesh.size(), 50u);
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
    ASSERT_EQ(vm.size(), 3u);
    const std::map<std::string, double> carbon = {{"calcite", 1.0}, {"dolomite", 2.0}, {"magnesite", 1.0}};
    const PlotFile mn = plot_file(dir / "min.tec");
    double released = 0.0;   // kg of CO2
    for (const auto& [m, nu] : carbon) {
        const auto dvf = snapshot(mn, 1.5779e7, m);   // change of volume fraction
        ASSERT_EQ(dvf.size(), 50u);
        for (std::size_t n = 0; n < 50; ++n) released -= nu * dvf[n] * mesh[n].vol / (vm[m] * 1e-6) * 0.044;
    }
    const auto pend = pending_sources(dir / "savechem");
    ASSERT_EQ(pend.size(), 50u);
    double pending = 0.0;
    for (std::size_t n = 0; n < 50; ++n) pending += pend[n].co2 * mesh[n].vol;
    const double injected = 0.5 * 1.5779e7;
    const double grown = bal.back().co2 - bal.front().co2 + pending;
    EXPECT_GT(std::fabs(released), 0.1 * injected) << "the carbonates react";
    EXPECT_NEAR(grown, injected + released, 1e-3 * injected);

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
