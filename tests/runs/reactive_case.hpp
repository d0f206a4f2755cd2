#pragma once
// Inputs of the reactive end-to-end cases: a flow input for a horizontal 1-D
// column (or a set of unconnected batch blocks) with an injection into its
// first block and a fixed outlet, the transport control input, and readers of
// the chemical plot files.
#include <map>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "run_support.hpp"

namespace kxrun {

// The records every reactive case begins with after its title: one rock type
// with linear relative permeability and no capillary pressure, MULTI (with a
// heat equation when `thermal`), PARAM for steps of fixed size dt up to timax
// with default primary variables dep, and the REACT options mopr.
struct CaseHead {
    std::string rock = "SAND1";
    double rho = 2600, por = 0.32, perm = 1e-12, cond = 2.5, cp = 1000, compr = 0, tortx = 1.0;
    bool thermal = false;
    double dt = 100.0, timax = 1e4;
    int mcyc = 9999;              // largest number of steps
    double dt_min = 0;            // smallest step (0: the default)
    std::vector<double> dep;
    std::string mopr = "0";
    bool minc = false;            // two more rocks, for the fractures (100 x perm) and the matrix (perm / 1000)

    std::string text() const {
        std::string s = "ROCKS\n";
        auto add = [&](const std::string& name, double k) {
            s += lj(name, 5) + ri(2, 5) + rr(rho) + rr(por) + rr(k) + rr(k) + rr(k) + rr(cond) + rr(cp) + "\n" + rr(compr) +
                 rr(0) + rr(cond) + rr(tortx) + "\n";
            s += ri(1, 5) + std::string(5, ' ') + rr(0) + rr(0) + rr(1) + rr(1) + "\n";
            s += ri(1, 5) + std::string(5, ' ') + rr(0) + "\n";
        };
        add(rock, perm);
        if (minc) {
            add("FRACT", 100 * perm);
            add("MATRX", 1e-3 * perm);
        }
        s += "\n";
        s += std::string("MULTI\n    3") + (thermal ? "    4" : "    3") + "    3    6\n";
        Param p;
        p.mcyc = mcyc;
        p.dt_min = dt_min;
        p.timax = timax;
        p.delten = dt;
        p.deltmx = dt;
        p.re1 = 1e-8;
        p.dep = dep;
        s += p.text();
        std::string react = mopr;
        react.resize(30, '0');
        return s + "REACT\n" + react + "\n";
    }
};

struct ReactiveColumn {
    std::string title = "reactive column";
    int n = 100;                  // blocks
    double length = 0.5, area = 1.0;
    double por = 0.32, perm = 1e-12, tortx = 1.0;
    double compr = 0.0;           // pore compressibility (1/Pa)
    bool thermal = false;         // solve the energy balance (NEQ 4)
    double darcy = 3e-6;          // Darcy flux (m/s); 0: no injection
    double rho_inj = 997.0;       // density of the injected water, for the injection rate (kg/m3)
    double p0 = 1e6, t0 = 25.0;
    double dt = 100.0, timax = 1e4;
    std::vector<double> times;    // print times
    std::vector<double> temps;    // batch blocks: one temperature per block, no connections
    std::string mopr = "0";       // the first columns of the REACT record
    bool outlet = true;
    double outlet_volume = 1e50;  // of the outlet element; 0 makes it the first inactive element
    bool start = true;            // START: elements without initial conditions take the defaults
    std::string extra;            // more flow-input blocks
    bool minc = false;            // a MINC partition of the column: fractures (5 % of each block, 0.1 m apart) and two matrix shells

    // The element of block i (from 1) that takes a source: in a MINC column its fractures.
    std::string source_name(int i) const { return minc ? " A" + ri(i, 3) : "A" + ri(i, 4); }

    std::string text() const {
        const bool batch = !temps.empty();
        const int nb = batch ? static_cast<int>(temps.size()) : n;
        const double dx = length / n;
        std::string s = lj(title, 80) + "\n";
        CaseHead h;
        h.por = por;
        h.perm = perm;
        h.tortx = tortx;
        h.compr = compr;
        h.thermal = thermal;
        h.dt = dt;
        h.timax = timax;
        h.dep = {p0, 0.0, 0.0, t0};
        h.mopr = mopr;
        h.minc = minc;
        s += h.text();
        if (!times.empty()) s += times_block(times);
        // MINC takes the primary elements' rock by number
        auto name = [&](int i) { return minc ? "AA" + ri(i, 3) : "A" + ri(i, 4); };
        const std::string rock = minc ? "    1" : "SAND1", out = minc ? "BB  1" : "B   1";
        s += "ELEME\n";
        for (int i = 0; i < nb; ++i)
            s += name(i + 1) + std::string(10, ' ') + rock + rr(batch ? 1.0 : dx * area) + std::string(20, ' ') +
                 rr(batch ? i : (i + 0.5) * dx) + rr(0) + rr(0) + "\n";
        if (outlet && !batch) s += out + std::string(10, ' ') + rock + rr(outlet_volume) + std::string(20, ' ') + rr(length) + rr(0) + rr(0) + "\n";
        s += "\nCONNE\n";
        if (!batch) {
            for (int i = 0; i + 1 < n; ++i)
                s += name(i + 1) + name(i + 2) + std::string(15, ' ') + "    1" + rr(dx / 2) + rr(dx / 2) + rr(area) + rr(0) + "\n";
            if (outlet) s += name(n) + out + std::string(15, ' ') + "    1" + rr(dx / 2) + rr(1e-3) + rr(area) + rr(0) + "\n";
        }
        s += "\n";
        if (minc && !batch) s += "MESHM\nMINC\nPART ONE-D\n  3  1OUT " + rr(0.1) + "\n      0.05\n\n";
        if (darcy > 0 && !batch)
            s += "GENER\n" + source_name(1) + "inj 1" + std::string(25, ' ') + "COM1 " + rr(darcy * area * rho_inj) +
                 rr(1.05e5) + "\n\n";
        if (batch) {
            s += "INCON\n";
            for (int i = 0; i < nb; ++i)
                s += "A" + ri(i + 1, 4) + std::string(10, ' ') + rr(por, 15) + "\n" + rr(p0, 20) + rr(0, 20) + rr(0, 20) +
                     rr(temps[static_cast<std::size_t>(i)], 20) + "\n";
            s += "\n";
        }
        s += extra + (start ? "START\n" : "") + "ENDCY\n";
        return s;
    }
};

// The transport control input. `lists` holds the printout control record's
// tail and the selection lists as they stand in the file; `zones` the default
// zone record and any zone records.
struct SoluteInput {
    std::string title = "reactive column";
    int mode = 2;                 // coupling: 0 sequential iteration, 2 non-iterative
    double difun = 1e-9;
    int itmax = 1;
    double tol = 1e-6, tolch = 1e-10, tolmb = 1e-12;
    int freq = 1000;
    std::string primaries;        // names, one a line
    std::string minerals;
    std::string exchanged;
    int iconflag = 0, minflag = 5;
    double smin = 1e-4, stimax = 6.0;   // saturation threshold of the chemistry, largest ionic strength
    std::string zones = "1  1  1  0  0  0  0  1  0  0\n";

    static int count(const std::string& names) {
        int k = 0;
        for (char c : names) k += c == '\n';
        return k;
    }
    std::string text() const {
        std::string s = "# transport and chemistry control\n#\n" + title + "\n# options, constraints, files, weighting, convergence\n";
        s += std::to_string(mode) + "  0  5  1  0  0  0  0  0\n";
        char b[200];
        std::snprintf(b, sizeof b, "%.3e  0.0  %.3e  0.0\n", smin, stimax);
        s += b;
        s += "'thermok.dat'\niter.out\naqu.tec\nmin.tec\ngas.tec\ntime.tec\n";
        std::snprintf(b, sizeof b, "1.0  1.0  %.6e  0.0\n", difun);
        s += b;
        std::snprintf(b, sizeof b, "%d  %.3e  300  %.3e  %.3e  0.0  0.0\n", itmax, tol, tolch, tolmb);
        s += b;
        // the aqueous, surface and exchange counts sit in words 5 to 7
        std::snprintf(b, sizeof b, "%d  0  %d  %d  0  0  %d  %d  %d  0\n", freq, -count(primaries), -count(minerals),
                      -count(exchanged), iconflag, minflag);
        s += b;
        if (!primaries.empty()) s += primaries + "\n";
        if (!minerals.empty()) s += minerals + "\n";
        if (!exchanged.empty()) s += exchanged + "\n";
        s += "# default zones\n" + zones + "end\n";
        return s;
    }
};

// Files of a reactive case: flow.inp, solute.inp, chemical.inp and the database.
inline fs::path reactive_dir(const std::string& flow, const std::string& solute, const std::string& chemical,
                             const std::string& tag = "") {
    const auto dir = scratch(tag);
    write_file(dir / "flow.inp", flow);
    write_file(dir / "solute.inp", solute);
    write_file(dir / "chemical.inp", chemical);
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "thermok.dat", dir / "thermok.dat");
    return dir;
}

// The sequential-iteration count (ITSQ) of every step record of an iteration file.
inline std::vector<int> passes_per_step(const fs::path& p) {
    std::vector<int> v;
    for (const std::string& line : read_lines(p)) {
        std::istringstream in(line);
        long step = 0;
        double t = 0, ty = 0;
        int itflo = 0, itsq = 0;
        if (in >> step >> t >> ty >> itflo >> itsq) v.push_back(itsq);
    }
    return v;
}

// One snapshot column of a plot file, by variable name, at the time nearest t.
inline std::vector<double> snapshot(const PlotFile& f, double t, const std::string& name) {
    const PlotZone* best = nullptr;
    double d = 1e300;
    for (const auto& [time, z] : f.zones)
        if (std::fabs(time - t) < d) d = std::fabs(time - t), best = &z;
    std::vector<double> v;
    if (!best) {
        ADD_FAILURE() << "no zone near t = " << t;
        return v;
    }
    EXPECT_LT(d, 1e-6 * std::max(1.0, t)) << "no zone at t = " << t;
    const std::size_t c = f.column(name);
    for (const auto& row : best->rows)
        if (c < row.size()) v.push_back(row[c]);
    return v;
}

// Input+Initial and Difference of every component row of the last report of
// a mass balance file.
inline std::map<std::string, std::pair<double, double>> last_balance(const fs::path& p) {
    const auto L = read_lines(p);
    std::map<std::string, std::pair<double, double>> last;
    for (std::size_t i = 0; i < L.size(); ++i)
        if (L[i].find("Total Moles and Mass Balances") != std::string::npos)
            for (std::size_t j = i + 3; j < L.size() && L[j].find("-----") == std::string::npos; ++j) {
                std::istringstream in(L[j]);
                std::string name, a, b, d;
                in >> name >> a >> b >> d;
                last[name] = {real_of(a), real_of(d)};
            }
    return last;
}

// The columns of the last report's first table of a mass balance file, by
// component: Aq_Input, Aq_Output, Gas_Input, Gas_Output, the initial and the
// current aqueous, solid and gas inventories, the dry-out total and maximum.
struct BalanceRow {
    double aq_in = 0, aq_out = 0, gas_in = 0, gas_out = 0;
    double aq0 = 0, solid0 = 0, gas0 = 0, aq = 0, solid = 0, gas = 0, dry = 0, dry_max = 0;
};
inline std::map<std::string, BalanceRow> last_moles(const fs::path& p) {
    const auto L = read_lines(p);
    std::map<std::string, BalanceRow> last;
    for (std::size_t i = 0; i < L.size(); ++i)
        if (L[i].find("Total Moles    ") != std::string::npos && L[i].find("Balances") == std::string::npos)
            for (std::size_t j = i + 5; j < L.size() && !L[j].empty(); ++j) {
                std::istringstream in(L[j]);
                std::string name;
                std::string v[12];
                in >> name;
                for (auto& x : v) in >> x;
                last[name] = {real_of(v[0]), real_of(v[1]), real_of(v[2]), real_of(v[3]), real_of(v[4]), real_of(v[5]),
                              real_of(v[6]), real_of(v[7]), real_of(v[8]), real_of(v[9]), real_of(v[10]), real_of(v[11])};
            }
    return last;
}

// The last balance report of a mass balance file closes for each species:
// its Input+Initial is positive and its Difference within rel of it.
inline void expect_balance_closes(const fs::path& p, std::initializer_list<const char*> species, double rel,
                                  const std::string& what = "") {
    const auto last = last_balance(p);
    for (const char* c : species) {
        const auto it = last.find(c);
        if (it == last.end()) {
            ADD_FAILURE() << "no balance of " << c << " " << what;
            continue;
        }
        const auto [in, diff] = it->second;
        EXPECT_GT(in, 0.0) << c << " " << what;
        EXPECT_LE(std::fabs(diff), rel * in) << c << " " << what;
    }
}

}  // namespace kxrun
