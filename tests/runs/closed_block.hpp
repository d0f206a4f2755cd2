#pragma once
// A closed grid block (no connections) for the coupling checks of reactive
// runs: its flow input with given primary variables, the transport control
// input with the reaction-source and dissolved-solid options, and readers of
// the flow's component balance and of the mineral snapshots.
#include <string>
#include <vector>

#include "reactive_case.hpp"

namespace kxrun {

struct ClosedBlock {
    std::string title = "closed block";
    int blocks = 1;                // unconnected copies of the block
    double vol = 1.0, por = 0.3, perm = 1e-13;
    double rock_rho = 2600.0, rock_cp = 1000.0, cond = 2.5, compr = 0.0;
    std::vector<double> x = {1e7, 0.03, 10.2, 50.0};   // P, salt, CO2 (10 + S_g), T
    bool thermal = false;          // NEQ = NK + 1: a heat equation
    double dt = 2000.0, timax = 4e4;
    double tstart_print = 0.0;     // also print at this time (0: none)
    std::vector<double> prints;    // more print times, before timax
    int mcyc = 9999;               // largest number of steps
    double dt_min = 0;             // smallest step (0: the default)
    std::string mopr = "0000009";  // MOPR(7) = 9: eight decimals in the plot files
    std::string gener;             // source records
    bool start = true;             // false: the element's state from INCON (a restart)

    std::string text() const {
        std::string s = lj(title, 80) + "\n";
        CaseHead h;
        h.rock = "ROCK1";
        h.rho = rock_rho;
        h.por = por;
        h.perm = perm;
        h.cond = cond;
        h.cp = rock_cp;
        h.compr = compr;
        h.thermal = thermal;
        h.dt = dt;
        h.timax = timax;
        h.mcyc = mcyc;
        h.dt_min = dt_min;
        h.dep = x;
        h.mopr = mopr;
        s += h.text();
        std::vector<double> t;
        if (tstart_print > 0.0) t.push_back(tstart_print);
        t.insert(t.end(), prints.begin(), prints.end());
        t.push_back(timax);
        s += times_block(t);
        s += "ELEME\n";
        for (int i = 1; i <= blocks; ++i)
            s += "A" + ri(i, 4) + "          ROCK1" + rr(vol) + std::string(20, ' ') + rr(i - 1.0) + rr(0) + rr(0) + "\n";
        s += "\nCONNE\n\n";
        if (!gener.empty()) s += "GENER\n" + gener + "\n";
        if (start) {
            s += "INCON\n";
            for (int i = 1; i <= blocks; ++i) {
                s += "A" + ri(i, 4) + "          " + rr(por, 15) + "\n";
                for (double v : x) s += rr(v, 20);
                s += "\n";
            }
            s += "\nSTART\n";
        }
        s += "ENDCY\n";
        return s;
    }
};

// The transport control input of a closed block: coupling mode, reaction-source
// option (ico2 word 1) and dissolved-solid option, the printed species and
// minerals, and the default zone record.
struct BlockSolute {
    int mode = 2, ico2 = 1, tds = 0, itmax = 5;
    int feedback = 0;             // 1: the porosity follows the minerals and acts on the flow
    std::string primaries, minerals;
    std::string nodes;            // the elements of the time series, five columns each
    std::string zones = "1  1  1  1  0  0  0  0  0  0\n";

    std::string text() const {
        std::string s = "# transport and chemistry control\n#\nclosed block\n# options\n";
        s += std::to_string(mode) + "  0  5  1  0  0  " + std::to_string(feedback) + "  " + std::to_string(ico2) + "  " +
             std::to_string(tds) + "\n";
        s += "1.0e-4  0.0  6.0  0.0\n";
        s += "'thermok.dat'\niter.out\naqu.tec\nmin.tec\ngas.tec\ntime.tec\n";
        s += "1.0  1.0  0.0  0.0\n";
        s += std::to_string(itmax) + "  1.0e-9  300  1.0e-10  1.0e-12  0.0  0.0\n";
        // MINFLAG 0: the change of each mineral since the start, mol per m3 of medium
        s += "1000  " + std::to_string(nodes.size() / 5) + "  " + std::to_string(-SoluteInput::count(primaries)) +
             "  " + std::to_string(-SoluteInput::count(minerals)) + "  0  0  0  0  0  0\n";
        if (!nodes.empty()) s += nodes + "\n";
        if (!primaries.empty()) s += primaries + "\n";
        if (!minerals.empty()) s += minerals + "\n";
        s += "# default zones\n" + zones + "end\n";
        return s;
    }
};

// The component masses in place of the last (or the k-th) "Balances for entire
// system" of flow.out: water, salt, CO2 and heat of its TOTAL line.
struct InPlace {
    double water = 0, salt = 0, co2 = 0, heat = 0;
};
inline std::vector<InPlace> balances(const fs::path& out) {
    std::vector<InPlace> v;
    const auto L = read_lines(out);
    for (std::size_t i = 0; i < L.size(); ++i) {
        if (L[i].find("Balances for entire system") == std::string::npos) continue;
        for (std::size_t j = i + 1; j < L.size() && j < i + 14; ++j) {
            const auto p = L[j].find("TOTAL      *");
            if (p == std::string::npos) continue;
            std::istringstream in(L[j].substr(p + 12));
            std::string a, b, c, d;
            in >> a >> b >> c >> d;
            v.push_back({real_of(a), real_of(b), real_of(c), real_of(d)});
            break;
        }
    }
    return v;
}

// The last rows of a plot file: every column by name, for each block.
inline std::vector<double> last_column(const fs::path& p, const std::string& name) {
    const PlotFile f = plot_file(p);
    std::vector<double> v;
    if (f.zones.empty()) {
        ADD_FAILURE() << p << ": no zones";
        return v;
    }
    const std::size_t c = f.column(name);
    for (const auto& row : f.zones.rbegin()->second.rows)
        if (c < row.size()) v.push_back(row[c]);
    return v;
}

// What a chemical restart file carries for the flow steps that follow its
// save, block by block: the reaction sources (CO2 and water in kg per m3 of
// element, heat in J) and the porosity of the last converged flow state.
struct Pending {
    double co2 = 0, h2o = 0, heat = 0, phi = 0;
};
inline std::vector<Pending> pending_sources(const fs::path& savechem) {
    std::vector<Pending> v;
    const auto L = read_lines(savechem);
    std::size_t i = 0;
    while (i < L.size() && L[i].find("Pending for the flow") == std::string::npos) ++i;
    // four fields of 22 columns a block
    for (++i; i < L.size() && L[i].size() >= 88; ++i)
        v.push_back({real_of(L[i].substr(0, 22)), real_of(L[i].substr(22, 22)), real_of(L[i].substr(44, 22)),
                     real_of(L[i].substr(66, 22))});
    return v;
}

}  // namespace kxrun
