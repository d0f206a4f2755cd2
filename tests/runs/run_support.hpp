#pragma once
// Helpers of the end-to-end cases: a scratch directory per test, fixed-column
// input records, a run of the kalventrix binary, and readers of SAVE, MESH and
// the element tables of flow.out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kxrun {

namespace fs = std::filesystem;

// Scratch directories of this process; removed at exit when every test passed
// (kept for inspection otherwise, or when KX_KEEP_SCRATCH is set).
struct ScratchDirs {
    std::vector<fs::path> dirs;
    ~ScratchDirs() {
        if (!::testing::UnitTest::GetInstance()->Passed() || std::getenv("KX_KEEP_SCRATCH")) return;
        std::error_code ec;
        for (const auto& d : dirs) fs::remove_all(d, ec);
    }
};
inline ScratchDirs& scratch_dirs() {
    static ScratchDirs s;
    return s;
}

// A fresh directory under the system temp directory, named after the test;
// it holds a copy of the shipped CO2 table.
inline fs::path scratch(const std::string& tag = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + tag;
    std::replace(name.begin(), name.end(), '/', '_');   // parameterised tests
    fs::path d = fs::temp_directory_path() / ("kx_run_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "CO2TAB", d / "CO2TAB");
    scratch_dirs().dirs.push_back(d);
    return d;
}

inline void write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
}

// Runs the binary in dir with the given OpenMP thread count; returns its exit
// status. KX_BINARY_UNDER_TEST names another build to run instead (to see a
// test fail on a build that has the fault it checks).
inline int run_binary(const fs::path& dir, int threads = 1) {
    const char* other = std::getenv("KX_BINARY_UNDER_TEST");
    const std::string cmd = "cd '" + dir.string() + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" +
                            std::string(other ? other : KX_BINARY) + "' > screen.txt 2>&1";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Right-adjusted fields of fixed width.
inline std::string rj(const std::string& s, int w) {
    return s.size() >= static_cast<std::size_t>(w) ? s.substr(0, static_cast<std::size_t>(w))
                                                    : std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}
inline std::string lj(const std::string& s, int w) {
    std::string t = s.substr(0, static_cast<std::size_t>(w));
    t.resize(static_cast<std::size_t>(w), ' ');
    return t;
}
inline std::string ri(long v, int w) { return rj(std::to_string(v), w); }
// A real in w columns (w = 10: 3 decimals in exponent form, w = 20: 13).
inline std::string rr(double v, int w = 10) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*e", w >= 20 ? 13 : (w >= 15 ? 8 : 3), v);
    return rj(b, w);
}

// PARAM records 1 to 4. mop holds MOP(1..24) as 24 digits.
struct Param {
    int noite = 8, kdata = 1, mcyc = 9999, mcypr = 9999;
    std::string mop = std::string(24, '0');
    double tstart = 0, timax = 0, delten = 0, deltmx = 0, gf = 0, redlt = 0;
    double dt_min = 0;         // smallest time step (0: the default)
    double re1 = 1e-5, re2 = 1.0;
    std::vector<double> dep;   // default initial primary variables
    std::string text() const {
        std::string s = "PARAM\n";
        s += ri(noite, 2) + ri(kdata, 2) + ri(mcyc, 4) + ri(0, 4) + ri(mcypr, 4) + mop + "\n";
        char m[16] = "     ";
        if (dt_min > 0) std::snprintf(m, sizeof m, "%5.2f", dt_min);
        s += rr(tstart) + rr(timax) + rr(delten) + rr(deltmx) + std::string(5, ' ') + rj(m, 5) + rr(gf) + rr(redlt) + "\n";
        s += rr(re1) + rr(re2) + "\n";
        for (std::size_t k = 0; k < dep.size(); ++k) s += rr(dep[k], 20) + ((k % 4 == 3 || k + 1 == dep.size()) ? "\n" : "");
        return s;
    }
};

inline std::string times_block(const std::vector<double>& t) {
    std::string s = "TIMES\n" + ri(static_cast<long>(t.size()), 5) + "\n";
    for (std::size_t k = 0; k < t.size(); ++k) s += rr(t[k]) + ((k % 8 == 7 || k + 1 == t.size()) ? "\n" : "");
    return s;
}

// One SAVE (or INCON) element: porosity and primary variables.
struct SavedElement {
    std::string name;
    double por = 0;
    std::vector<double> x;
};
struct Saved {
    std::vector<SavedElement> el;
    double time = 0;
    long kcyc = 0;
};

// Reads a real written in exponent form, also with a three-digit exponent whose
// sign stands in place of the letter E.
inline double real_of(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    const auto e = s.find_first_of("Ee");
    if (e == std::string::npos) {
        const auto sg = s.find_last_of("+-");
        if (sg != std::string::npos && sg > 0) s.insert(sg, "E");
    }
    return std::strtod(s.c_str(), nullptr);
}

inline Saved read_save(const fs::path& p, int nk1 = 4) {
    Saved sv;
    const auto L = read_lines(p);
    std::size_t i = 1;
    while (i < L.size() && L[i].size() >= 5 && L[i].substr(0, 5) != "+++  " && L[i].substr(0, 5) != "     ") {
        SavedElement e;
        e.name = L[i].substr(0, 5);
        e.por = real_of(L[i].substr(15, 15));
        ++i;
        while (static_cast<int>(e.x.size()) < nk1 && i < L.size()) {
            for (int k = 0; k < 4 && static_cast<int>(e.x.size()) < nk1; ++k)
                e.x.push_back(real_of(L[i].substr(static_cast<std::size_t>(20 * k), 20)));
            ++i;
        }
        sv.el.push_back(e);
    }
    if (i + 1 < L.size() && L[i].substr(0, 5) == "+++  ") {
        sv.kcyc = std::atol(L[i + 1].substr(0, 6).c_str());
        sv.time = real_of(L[i + 1].substr(30, 15));
    }
    return sv;
}

// Element coordinates of MESH: name -> (x, y, z) and the volume.
struct MeshElement {
    std::string name;
    double vol = 0, x = 0, y = 0, z = 0;
};
inline std::vector<MeshElement> read_mesh(const fs::path& p) {
    std::vector<MeshElement> v;
    const auto L = read_lines(p);
    for (std::size_t i = 1; i < L.size(); ++i) {
        std::string s = L[i];
        if (s.size() < 5 || s.substr(0, 5) == "     ") break;
        s.resize(80, ' ');
        v.push_back({s.substr(0, 5), real_of(s.substr(20, 10)), real_of(s.substr(50, 10)), real_of(s.substr(60, 10)),
                     real_of(s.substr(70, 10))});
    }
    return v;
}

// One row of the printed element table.
struct Row {
    std::string name;
    double p, t, sg, ss, xnacl, yh2og, xco2aq, pcap;
};
// The element tables of flow.out by print time (seconds).
inline std::map<double, std::vector<Row>> element_tables(const fs::path& out) {
    std::map<double, std::vector<Row>> m;
    const auto L = read_lines(out);
    for (std::size_t i = 0; i < L.size(); ++i) {
        if (L[i].find("OUTPUT DATA AFTER") == std::string::npos) continue;
        std::size_t j = i;
        while (j < L.size() && L[j].find("TOTAL TIME") == std::string::npos) ++j;
        if (j + 1 >= L.size()) break;
        const double t = real_of(L[j + 1].substr(0, 13));
        auto& rows = m[t];
        rows.clear();
        for (j += 2; j < L.size(); ++j) {
            const std::string& s = L[j];
            if (s.find("OUTPUT DATA AFTER") != std::string::npos) break;
            if (!rows.empty() && s.find("@@@@") != std::string::npos) break;
            // element rows: a name, then the element index in columns 7-12
            if (s.size() < 100 || s[0] != ' ' || s.find("ST =") != std::string::npos) continue;
            const std::string idx = s.substr(6, 6);
            if (idx.find_first_not_of(' ') == std::string::npos ||
                idx.find_first_not_of(" 0123456789") != std::string::npos)
                continue;
            std::istringstream in(s.substr(12));
            std::string f[9];
            for (auto& x : f) in >> x;
            rows.push_back({s.substr(1, 5), real_of(f[0]), real_of(f[1]), real_of(f[2]), real_of(f[3]), real_of(f[4]),
                            real_of(f[5]), real_of(f[6]), real_of(f[7])});
        }
        i = j - 1;
    }
    return m;
}

// The zones of a plot file (flowdata.tec, flowvector.tec) by time (seconds): the
// variable names and the rows of values; I, J, K of each zone line.
struct PlotZone {
    long i = 0, j = 0, k = 0;
    std::vector<std::vector<double>> rows;
};
struct PlotFile {
    std::vector<std::string> names;
    std::map<double, PlotZone> zones;
    std::size_t column(const std::string& name) const {
        for (std::size_t c = 0; c < names.size(); ++c)
            if (names[c] == name) return c;
        ADD_FAILURE() << "no variable " << name;
        return 0;
    }
};
inline PlotFile plot_file(const fs::path& p) {
    PlotFile f;
    PlotZone* z = nullptr;
    for (const auto& s : read_lines(p)) {
        if (s.rfind("Variables=", 0) == 0) {
            for (std::size_t a = s.find('"'); a != std::string::npos; a = s.find('"', s.find('"', a + 1) + 1)) {
                const std::size_t b = s.find('"', a + 1);
                std::string n = s.substr(a + 1, b - a - 1);
                while (!n.empty() && n.front() == ' ') n.erase(n.begin());
                while (!n.empty() && n.back() == ' ') n.pop_back();
                f.names.push_back(n);
            }
        } else if (s.rfind("Zone T=", 0) == 0) {
            z = &f.zones[real_of(s.substr(s.find('"') + 1, 14))];
            auto after = [&](const std::string& key) { return std::atol(s.c_str() + s.find(key) + key.size()); };
            z->i = after(" I=");
            z->j = after(" J=");
            z->k = after(" K=");
        } else if (z && !s.empty()) {
            std::istringstream in(s);
            std::vector<double> row;
            for (std::string t; in >> t;) row.push_back(real_of(t));
            z->rows.push_back(row);
        }
    }
    return f;
}

// Exponential integral E1(x) for x > 0 (series below 1, continued fraction above).
inline double expint_e1(double x) {
    if (x <= 1.0) {
        double sum = 0, term = 1;
        for (int k = 1; k < 60; ++k) {
            term *= -x / k;
            sum -= term / k;
        }
        return -0.57721566490153286 - std::log(x) + sum;
    }
    // Lentz evaluation of the continued fraction e^-x / (x + 1 / (1 + 1 / (x + 2 / (1 + ...)))).
    double b = x + 1, c = 1e300, d = 1 / b, h = d;
    for (int i = 1; i < 200; ++i) {
        const double a = -static_cast<double>(i) * i;
        b += 2;
        d = 1 / (a * d + b);
        c = b + a / c;
        const double del = c * d;
        h *= del;
        if (std::fabs(del - 1) < 1e-16) break;
    }
    return h * std::exp(-x);
}

}  // namespace kxrun
