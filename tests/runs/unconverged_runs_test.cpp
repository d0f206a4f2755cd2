// Reactive runs that do not converge must say so: a gypsum-clogging column
// whose chemistry fails in most blocks ends with the summary of the failed
// solves and exit status 3; a column whose sequential iteration stops at its
// pass limit warns at every such step and counts them; a column whose time
// step collapses (a sink that empties its block, a well block held at the
// pressure limit) stops within a few steps with exit 2 and its restart files,
// where it used to step on without end.
#include <cmath>
#include <set>
#include <sstream>

#include "reactive_case.hpp"

using namespace kxrun;

namespace {

// ---------------------------------------------------------------- gypsum column

// A NaCl column with gypsum at equilibrium (5 % of the solid), fed with water
// holding `ca_so4` mol/kg of Ca and SO4: 20 blocks of 1 cm, Darcy 1e-5 m/s,
// porosity feedback, 5000 s steps; coupling mode 0 with `passes` passes at
// tolerance `tol`.
struct GypsumColumn {
    double ca_so4 = 0.2;
    int passes = 10;
    double tol = 1e-6;
    double timax = 1e5;
    int mode = 0;

    std::string flow() const {
        ReactiveColumn c;
        c.title = "gypsum clogging column";
        c.n = 20;
        c.length = 0.2;
        c.por = 0.3;
        c.darcy = 1e-5;
        c.rho_inj = 1000.0;
        c.p0 = 2e5;
        c.dt = 5000.0;
        c.timax = timax;
        return c.text();
    }
    std::string solute() const {
        char b[400];
        std::snprintf(b, sizeof b,
                      "# transport and chemistry control\n#\ngypsum clogging\n# options: coupling, porosity feedback\n"
                      "%d  0  5  1  0  0  1  0  0\n1.0e-4  0.0  6.0  0.0\n'thermok.dat'\niter.out\naqu.tec\nmin.tec\n"
                      "gas.tec\ntime.tec\n1.0  1.0  1.0e-9  0.0\n%d  %.3e  100  1.0e-8  1.0e-10  0.0  0.0\n"
                      "1000  0  -3  -1  0  0  0  0  5  0\nca+2\nso4-2\nna+\n\ngypsum\n\n"
                      "1  1  1  0  0  0  0  0  0  0\nend\n",
                      mode, passes, tol);
        return b;
    }
    std::string chemical() const {
        auto water = [](double ca, double na) {
            char b[600];
            std::snprintf(b, sizeof b,
                          "1  25.0  2.0\n'h2o'    1  1.0  1.0  ' '  0.0\n'h+'     3  1.0e-7  1.0e-7  ' '  0.0\n"
                          "'ca+2'   1  %.4e  %.4e  ' '  0.0\n'so4-2'  1  %.4e  %.4e  ' '  0.0\n"
                          "'na+'    1  %.4e  %.4e  ' '  0.0\n'cl-'    1  %.4e  %.4e  ' '  0.0\n*\n",
                          ca, ca, ca, ca, na, na, na, na);
            return std::string(b);
        };
        std::string s = "# gypsum clogging\ngypsum clogging\n'h2o'  0\n'h+'  0\n'ca+2'  0\n'so4-2'  0\n'na+'  0\n"
                        "'cl-'  0\n*\n# aqueous kinetics\n*\n# complexes\n'oh-'\n'caso4(aq)'\n'naso4-'\n'nacl(aq)'\n*\n"
                        "# minerals\n'gypsum'  0  0  0  0\n0.0  0.0  0.0\n*\n# gases\n*\n# surfaces\n*\n# kd\n*\n"
                        "# exchange\n*\n# waters\n1  1\n";
        s += water(1e-3, 0.1) + water(ca_so4, 0.1);
        s += "# mineral zones\n1\n1\n'gypsum'  0.05  0\n*\n# gas zones\n*\n# permeability-porosity zones\n*\n"
             "# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
        return s;
    }
    fs::path dir(const std::string& tag = "") const { return reactive_dir(flow(), solute(), chemical(), tag); }
};

struct Warning {
    std::string node;
    double error = 0.0;
};

// The unconverged-solve warnings of a run log: the node of each and the error
// named on its second line.
std::vector<Warning> chemistry_warnings(const fs::path& log) {
    std::vector<Warning> v;
    const auto L = read_lines(log);
    for (std::size_t i = 0; i + 1 < L.size(); ++i) {
        const auto p = L[i].find("Warning: chemistry did not converge at node ");
        if (p == std::string::npos) continue;
        Warning w;
        w.node = L[i].substr(p + 44, 5);
        const auto e = L[i + 1].find("error = ");
        if (e != std::string::npos) w.error = real_of(L[i + 1].substr(e + 8, 10));
        v.push_back(w);
    }
    return v;
}

long count_lines(const fs::path& p, const std::string& text) {
    long k = 0;
    for (const auto& l : read_lines(p)) k += l.find(text) != std::string::npos;
    return k;
}

// The number that follows `text` on the first line holding it.
long number_after(const fs::path& p, const std::string& text) {
    for (const auto& l : read_lines(p)) {
        const auto k = l.find(text);
        if (k != std::string::npos) return std::atol(l.c_str() + k + text.size());
    }
    return -1;
}

std::string line_with(const fs::path& p, const std::string& text) {
    for (const auto& l : read_lines(p))
        if (l.find(text) != std::string::npos) return l;
    return "";
}

// ---------------------------------------------------------------- collapsing column

// CO2 injected at `inj` kg/s into the first of 15 blocks of 1 m3 (porosity 0.1,
// 1e-13 m2) at 10 MPa and 40 C, and a MASS sink of `sink` kg/s in the last one
// (1 kg/s empties its block within a second);
// MOP(16) = 4, NOITE and RE1 as given. `react`: with a REACT record and a
// NaCl-bicarbonate water without minerals (coupling mode 2).
struct Co2Column {
    double inj = 1e-5, sink = 1.0, timax = 1e7, re1 = 1e-5;
    int noite = 8;
    bool react = true;
    bool minc = false;   // 5 primary elements of 1 m3 in 3 continua (15 elements)
    int feedback = 0;    // porosity feedback to the flow (1)
    int sources = 0;     // the chemistry's reaction sources handed to the flow (1: CO2)

    std::string flow() const {
        std::string s = lj("co2 into a column with a sink", 80) + "\nROCKS\n";
        auto rock = [&](const char* name, double por, double perm) {
            s += std::string(name) + "    2" + rr(2600) + rr(por) + rr(perm) + rr(perm) + rr(perm) + rr(2.5) + rr(1000) + "\n";
            s += rr(0) + rr(0) + rr(2.5) + rr(1) + "\n";
            s += "    3     " + rr(0.3) + rr(0.05) + rr(1) + rr(1) + "\n";
            s += "    7     " + rr(0.457) + rr(0.0) + rr(5.1e-5) + rr(1e7) + rr(0.999) + "\n";
        };
        rock("sand1", 0.1, 1e-13);
        if (minc) {
            rock("fract", 0.5, 1e-12);
            rock("matrx", 0.1, 1e-15);
        }
        s += "\n";
        s += "MULTI\n    3    3    3    6\n";
        Param p;
        p.noite = noite;
        p.mop = "000000000000000400000000";
        p.timax = timax;
        p.delten = 1.0;
        p.re1 = re1;
        p.dep = {1e7, 0.0, 0.0, 40.0};
        s += p.text();
        if (react) s += "REACT\n" + std::string(30, '0') + "\n";
        // MINC: 5 primary elements of material 1, each split into fractures
        // (5 % of its volume, 1 m apart) and two matrix shells
        const int n = minc ? 5 : 15;
        auto name = [&](int i) { return minc ? "AA" + ri(i, 3) : "A" + ri(i, 4); };
        s += "ELEME\n";
        for (int i = 1; i <= n; ++i)
            s += name(i) + std::string(10, ' ') + (minc ? "    1" : "sand1") + rr(1.0) + std::string(20, ' ') +
                 rr(i - 0.5) + rr(0) + rr(0) + "\n";
        s += "\nCONNE\n";
        for (int i = 1; i < n; ++i)
            s += name(i) + name(i + 1) + std::string(15, ' ') + "    1" + rr(0.5) + rr(0.5) + rr(1.0) + rr(0) + "\n";
        if (minc) s += "\nMESHM\nMINC\nPART ONE-D\n  3  1OUT        1.0\n      0.05\n";
        const std::string first = minc ? " A  1" : "A   1", last = minc ? " A  5" : "A  15";
        s += "\nGENER\n" + first + "inj 1" + std::string(25, ' ') + "COM3 " + rr(inj) + rr(0) + "\n";
        if (sink > 0) s += last + "sin 1" + std::string(25, ' ') + "MASS " + rr(-sink) + "\n";
        return s + "\nSTART\nENDCY\n";
    }
    std::string solute() const {
        return "# control\n#\nco2 column\n# options\n2  0  5  1  0  0  " + std::to_string(feedback) + "  " +
               std::to_string(sources) + "  0\n1.0e-4  0.0  6.0  0.0\n"
               "'thermok.dat'\niter.out\naqu.tec\nmin.tec\ngas.tec\ntime.tec\n1.0  1.0  1.0e-9  0.0\n"
               "1  1.0e-6  100  1.0e-8  1.0e-10  0.0  0.0\n1000  0  -2  0  0  0  0  0  5  0\nna+\nhco3-\n\n"
               "1  1  1  0  0  0  0  0  0  0\nend\n";
    }
    static std::string chemical() {
        const std::string water = "1  40.0  100.0\n'h2o'  1  1.0  1.0  ' '  0.0\n'h+'  3  1.0e-7  1.0e-7  ' '  0.0\n"
                                  "'na+'  1  0.1  0.1  ' '  0.0\n'cl-'  1  0.1  0.1  ' '  0.0\n"
                                  "'hco3-'  1  1.0e-3  1.0e-3  ' '  0.0\n*\n";
        return "# chem\nco2 column\n'h2o'  0\n'h+'  0\n'na+'  0\n'cl-'  0\n'hco3-'  0\n*\n# aqueous kinetics\n*\n"
               "# complexes\n'oh-'\n'co2(aq)'\n'co3-2'\n*\n# minerals\n*\n# gases\n*\n# surfaces\n*\n# kd\n*\n"
               "# exchange\n*\n# waters\n1  1\n" +
               water + water +
               "# mineral zones\n*\n# gas zones\n*\n# permeability-porosity zones\n*\n# adsorption zones\n*\n"
               "# Kd zones\n*\n# exchange zones\n*\n";
    }
    fs::path dir(const std::string& tag = "") const { return reactive_dir(flow(), solute(), chemical(), tag); }
};

// The step number and time of the last step line of flow.out
// (" NAME (  KCYC,ITER) ST = time ...").
std::pair<long, double> last_step(const fs::path& out) {
    std::pair<long, double> last{0, 0.0};
    for (const auto& l : read_lines(out)) {
        if (l.size() < 8 || l[0] != ' ' || l[6] != '(') continue;
        const auto comma = l.find(',', 7), close = l.find(')', 7), st = l.find(") ST =", 7);
        if (comma == std::string::npos || close == std::string::npos || st != close || comma > close) continue;
        const std::string kcyc = l.substr(7, comma - 7);
        if (kcyc.find_first_not_of(' ') == std::string::npos ||
            kcyc.find_first_not_of(" 0123456789") != std::string::npos)
            continue;
        std::istringstream rest(l.substr(st + 6));
        std::string t;
        if (!(rest >> t)) continue;
        last = {std::stol(kcyc), real_of(t)};
    }
    return last;
}

// The run stopped on a collapse: its restart files hold the state of the
// last step; SAVE counts that step, or, after a stop on 25 reductions of a
// step (`failed_step_counted`), the step that failed.
void expect_restart_files_at_last_step(const fs::path& d, bool failed_step_counted = false) {
    const auto [kcyc, t] = last_step(d / "flow.out");
    ASSERT_GT(kcyc, 0);
    const Saved sv = read_save(d / "SAVE");
    EXPECT_EQ(sv.el.size(), 15u);
    EXPECT_EQ(sv.kcyc, kcyc + (failed_step_counted ? 1 : 0));
    EXPECT_NEAR(sv.time, t, 1e-5 * t);
    ASSERT_TRUE(fs::exists(d / "savechem"));
    const auto chem = read_lines(d / "savechem");
    ASSERT_GE(chem.size(), 2u);
    EXPECT_NEAR(real_of(chem[1]), t, 1e-5 * t);
}

// The flow-only twin of `c` stops on its rule for a failure after two steps
// converged at the first iteration; the step that failed.
long flow_only_failed_step(Co2Column c) {
    c.react = false;
    const auto d = scratch("flow");
    write_file(d / "flow.inp", c.flow());
    EXPECT_EQ(run_binary(d), 2) << read_file(d / "screen.txt");
    EXPECT_FALSE(line_with(d / "flow.out", "FOLLOWING TWO STEPS THAT CONVERGED ON ITER = 1").empty());
    EXPECT_TRUE(line_with(d / "flow.out", "REFERENCE TO UNKNOWN ELEMENT").empty());
    return number_after(d / "flow.out", "CONVERGENCE FAILURE ON TIME STEP #");
}

// The reactive run in d stopped at the flow's failed step with exit status
// `status`: the reason in flow.out, on the terminal and in runlog.out, and
// the restart files of the last step.
void expect_reactive_run_stopped_at(const fs::path& d, int status, long failed_step) {
    ASSERT_EQ(status, 2) << read_file(d / "screen.txt");
    EXPECT_FALSE(line_with(d / "flow.out", "FOLLOWING TWO STEPS THAT MET THE TOLERANCE ON ITER = 1").empty());
    EXPECT_EQ(number_after(d / "flow.out", "CONVERGENCE FAILURE ON TIME STEP #"), failed_step);
    EXPECT_EQ(count_lines(d / "screen.txt", "Time step collapse at time (s) ="), 1);
    EXPECT_EQ(count_lines(d / "runlog.out", "Time step collapse at time (s) ="), 1);
    EXPECT_LE(last_step(d / "flow.out").first, failed_step + 1);
    expect_restart_files_at_last_step(d);
}

}  // namespace

// Every step of the clogging column fails in many blocks; the run ends with the
// count of the failed solves, which is the number of warnings in the run log,
// names the largest of their errors, and exits with 3. Every step also ends at
// the pass limit: as many warnings of the sequential iteration as iter.out has
// steps at the limit. The same on one and on four threads.
TEST(UnconvergedChemistry, CloggingColumnEndsWithTheSummaryAndItsOwnStatus) {
    const GypsumColumn g;
    std::string summary[2];
    for (int k = 0; k < 2; ++k) {
        const int threads = k == 0 ? 1 : 4;
        const auto d = g.dir(std::to_string(threads));
        ASSERT_EQ(run_binary(d, threads), 3);
        const auto log = d / "runlog.out";
        const auto w = chemistry_warnings(log);
        ASSERT_GT(w.size(), 50u);
        EXPECT_EQ(number_after(log, "Chemistry did not converge in "), static_cast<long>(w.size()));
        EXPECT_EQ(number_after(d / "screen.txt", "Chemistry did not converge in "), static_cast<long>(w.size()));
        // the worst: the largest error, on equal errors the first node in block order
        const Warning* worst = &w[0];
        for (const auto& x : w)
            if (std::fabs(x.error) > std::fabs(worst->error) ||
                (std::fabs(x.error) == std::fabs(worst->error) && x.node < worst->node))
                worst = &x;
        const std::string largest = line_with(log, "Largest error: node ");
        EXPECT_NE(largest.find("node " + worst->node), std::string::npos) << largest;
        const auto e = largest.find("error = ");
        ASSERT_NE(e, std::string::npos) << largest;
        EXPECT_EQ(real_of(largest.substr(e + 8, 10)), worst->error) << largest;
        EXPECT_NE(largest.find("Species: ca+2"), std::string::npos) << largest;
        EXPECT_NE(line_with(d / "screen.txt", "exit status 3").find("unconverged results"), std::string::npos);
        // the sequential iteration
        const auto passes = passes_per_step(d / "iter.out");
        long at_limit = 0;
        for (std::size_t s = 1; s < passes.size(); ++s) at_limit += passes[s] == g.passes;
        EXPECT_EQ(at_limit, 20);
        EXPECT_EQ(count_lines(log, "Warning: sequential iteration did not converge"), at_limit);
        EXPECT_EQ(number_after(log, "The sequential iteration accepted "), at_limit);
        std::string s;
        for (const auto& l : read_lines(log))
            if (l.rfind("  ", 0) == 0 && (l.find("converge") != std::string::npos || l.find("Largest") != std::string::npos))
                s += l + "\n";
        summary[k] = s;
    }
    EXPECT_EQ(summary[0], summary[1]);
}

// A column whose chemistry converges in every block but whose sequential
// iteration is cut at 3 passes against a tolerance of 1e-12 warns at each
// step with the time, the passes and the last change, counts the steps in the
// summary and still exits 0; with a tolerance it meets, or with the one pass
// of the non-iterative coupling, nothing is reported.
TEST(UnconvergedChemistry, PassLimitIsWarnedAndCountedButLeavesTheStatus) {
    GypsumColumn g;
    g.ca_so4 = 1e-6;   // the injected water dissolves gypsum
    g.passes = 3;
    g.tol = 1e-12;
    {
        const auto d = g.dir("tight");
        ASSERT_EQ(run_binary(d), 0);
        const auto log = d / "runlog.out";
        EXPECT_EQ(count_lines(log, "Warning: chemistry did not converge"), 0);
        const auto passes = passes_per_step(d / "iter.out");
        ASSERT_EQ(passes.size(), 21u);   // the initial waters and 20 steps
        long at_limit = 0;
        for (std::size_t s = 1; s < passes.size(); ++s) at_limit += passes[s] == 3;
        EXPECT_EQ(at_limit, 20);
        EXPECT_EQ(count_lines(log, "Warning: sequential iteration did not converge"), at_limit);
        // the first step's warning: its time, passes and tolerance
        const std::string w = line_with(log, "Warning: sequential iteration did not converge");
        EXPECT_NE(w.find("time (s) =  5.0000E+03"), std::string::npos) << w;
        EXPECT_NE(w.find("after    3 passes"), std::string::npos) << w;
        EXPECT_NE(w.find("Tolerance=  1.000E-12"), std::string::npos) << w;
        const auto c = w.find("last change = ");
        ASSERT_NE(c, std::string::npos);
        EXPECT_GT(real_of(w.substr(c + 14, 10)), 1e-12);
        EXPECT_EQ(number_after(log, "The sequential iteration accepted "), at_limit);
        EXPECT_EQ(number_after(d / "screen.txt", "The sequential iteration accepted "), at_limit);
        EXPECT_EQ(count_lines(log, "Chemistry did not converge in"), 0);
    }
    g.passes = 10;
    g.tol = 1e-3;
    const auto d = g.dir("loose");
    ASSERT_EQ(run_binary(d), 0);
    EXPECT_EQ(count_lines(d / "runlog.out", "did not converge"), 0);
    EXPECT_EQ(count_lines(d / "runlog.out", "Unconverged results"), 0);
    EXPECT_EQ(count_lines(d / "screen.txt", "Unconverged results"), 0);
    g.mode = 2;
    g.tol = 1e-12;
    const auto one = g.dir("one_pass");
    ASSERT_EQ(run_binary(one), 0);
    EXPECT_EQ(count_lines(one / "runlog.out", "did not converge"), 0);
}

// The sink empties its block: without chemistry the flow stops on its rule
// for a failure after two steps converged at the first iteration. The reactive
// run, whose steps always take a second iteration, stepped on at a thousandth
// of a second without end; it now stops at the same step, with exit 2, the
// reason in flow.out, on the terminal and in runlog.out, and SAVE and savechem
// of the last step.
TEST(StepCollapse, ReactiveRunStopsWhereTheFlowAloneStops) {
    Co2Column c;
    const long failed_step = flow_only_failed_step(c);
    ASSERT_GT(failed_step, 0);
    const auto d = c.dir("react");
    expect_reactive_run_stopped_at(d, run_binary(d), failed_step);

    // without the sink the same run reaches its end
    c.sink = 0.0;
    c.timax = 100.0;
    const auto healthy = c.dir("healthy");
    ASSERT_EQ(run_binary(healthy), 0);
    EXPECT_EQ(count_lines(healthy / "flow.out", "CONVERGENCE FAILURE"), 0);
    EXPECT_NEAR(last_step(healthy / "flow.out").second, 100.0, 1e-9);
}

// The injection raises the well block to the upper pressure limit of the
// property correlations; with two Newton iterations allowed every step then
// fails at its proposed size and is cut to the smallest step, over and over.
// After 100 such steps the run stops with exit 2 and its restart files.
TEST(StepCollapse, StepsCutOverAndOverStopTheRun) {
    Co2Column c;
    c.inj = 2e-3;
    c.sink = 0.0;
    c.noite = 2;
    c.re1 = 1e-9;
    c.timax = 1e6;
    const auto d = c.dir();
    ASSERT_EQ(run_binary(d), 2);
    const std::string rule = line_with(d / "flow.out", "+++++++++ TIME STEP COLLAPSE:   100 CONSECUTIVE TIME STEPS");
    ASSERT_FALSE(rule.empty());
    EXPECT_EQ(count_lines(d / "screen.txt", "Time step collapse at time (s) ="), 1);
    // the last 100 steps were each reduced and none grew
    const auto L = read_lines(d / "flow.out");
    long reduced = 0, steps = 0;
    for (auto it = L.rbegin(); it != L.rend() && steps < 100; ++it) {
        if (it->find("REDUCE TIME STEP AT") != std::string::npos) ++reduced;
        if (it->find(") ST = ") != std::string::npos) ++steps;
    }
    EXPECT_GE(reduced, 99);
    expect_restart_files_at_last_step(d);
}

// The same collapse on a MINC column: CO2 into the fractures of the first
// element, the sink draining the fractures of the last, with porosity
// feedback and the CO2 reaction sources handed to the flow. The flow alone stops
// on its rule; the reactive run stops at the same step with exit 2 and the
// restart files of all 15 continua.
TEST(StepCollapse, MincColumnStopsWithItsRestartFiles) {
    Co2Column c;
    c.minc = true;
    c.feedback = 1;
    const long failed_step = flow_only_failed_step(c);
    ASSERT_GT(failed_step, 0);
    const auto d = c.dir("react");
    expect_reactive_run_stopped_at(d, run_binary(d), failed_step);
    // SAVE holds the three continua of each of the 5 primary elements
    std::set<std::string> saved, want;
    for (const auto& e : read_save(d / "SAVE").el) saved.insert(e.name);
    for (int i = 1; i <= 5; ++i)
        for (const char* k : {" ", "2", "3"}) want.insert(k + ("A" + ri(i, 3)));
    EXPECT_EQ(saved, want);

    // With the CO2 reaction sources handed to the flow as well, the drained
    // fractures fail at the smallest step: the run stops after 25 reductions
    // of that step, also with exit 2 and the restart files.
    c.sources = 1;
    const auto with_sources = c.dir("sources");
    ASSERT_EQ(run_binary(with_sources), 2) << read_file(with_sources / "screen.txt");
    EXPECT_FALSE(line_with(with_sources / "flow.out", "NO CONVERGENCE AFTER 25 REDUCTIONS OF TIME STEP SIZE").empty());
    EXPECT_LE(last_step(with_sources / "flow.out").first, failed_step);
    expect_restart_files_at_last_step(with_sources, true);
}
