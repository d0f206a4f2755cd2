/*
 * Connects the output tests with reference scripts that run as separate Python processes and
 * exchange data through text files. A test takes a directory from fresh_dir, lets python run a
 * script that writes fixtures and expected listings there, and fills a Run through load_fixture;
 * read_lines fetches a listing for comparison. load_fixture passes each value to a setter found by
 * name in one of two tables. The line with the dimensions has to come first, since it sizes the
 * arrays that later lines write to.
 */
#pragma once
// Loads a flow state written by the Python reference scripts under
// tests/data/output into a Run, and runs those scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/run.hpp"

namespace kx_output_test {

using kx::i64;

inline std::string script(const std::string& name) { return std::string(KX_TEST_DATA) + "/output/" + name; }

// A fresh directory of this test process (test processes may run side by
// side); the process removes its directories when it ends.
inline std::string fresh_dir(const std::string& name) {
    struct Base {
        std::filesystem::path path = std::filesystem::path(testing::TempDir()) /
                                     ("kx_output_" + std::to_string(static_cast<long long>(::getpid())));
        ~Base() {
            // With an error_code a failed removal is reported in ec instead of thrown; an
            // exception leaving a destructor would terminate the process.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Base base;
    const std::filesystem::path p = base.path / name;
    // A name used a second time starts empty again, which deletes what the first caller left
    // there. Callers that keep their directory, such as the reference_dir functions, need names of
    // their own.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

// Runs python3 with the arguments; true when it exits with status 0.
inline bool python(const std::string& args) {
    const std::string cmd = "python3 " + args;
    return std::system(cmd.c_str()) == 0;
}

// A file that cannot be opened gives an empty vector, not a failure, so the caller has to check
// for it, as expect_same_listing does. Blank lines are kept, so positions match line numbers.
inline std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Reads a fixture file: "dim NEL NCON NOGN NK NEQ NPH NB", then lines
// "i|r|s NAME INDEX VALUE" (string values between bars). Sizes every array
// the output routines read; `only_values` applies a file of changed values
// to a Run loaded before.
inline void load_fixture(kx::Run& r, const std::string& path, bool only_values = false) {
    std::ifstream in(path);
    // A fatal assertion only returns from this function; the calling test goes on with a Run that
    // is not filled.
    ASSERT_TRUE(in) << path;
    auto& d = r.drv;
    auto& f = r.flw;
    auto& nn = d.nn;
    std::string line;
    // Every number arrives as a double and integer fields cast it back, which is exact up to 2^53.
    // Scalars ignore the index; arrays take it as it stands, counted from 1, and flat for p1 and
    // sec: with nk1 = 4 the first variable of element 3 is p1 index (3 - 1) * 4 + 1 = 9.
    std::map<std::string, std::function<void(i64, double)>> num = {
        {"kcyc", [&](i64, double v) { d.cyc.kcyc = static_cast<i64>(v); }},
        {"iter", [&](i64, double v) { d.cyc.iter = static_cast<i64>(v); }},
        {"iterc", [&](i64, double v) { d.cyc.iterc = static_cast<i64>(v); }},
        {"kon", [&](i64, double v) { f.konit.kon = static_cast<i64>(v); }},
        {"nerm", [&](i64, double v) { d.contst.nerm = static_cast<i64>(v); }},
        {"kerm", [&](i64, double v) { d.contst.kerm = static_cast<i64>(v); }},
        {"ran2", [&](i64, double v) { d.ran2 = static_cast<i64>(v); }},
        {"plotformat", [&](i64, double v) { d.plotting.format = static_cast<i64>(v); }},
        {"nx", [&](i64, double v) { d.plotting.nx = static_cast<i64>(v); }},
        {"ny", [&](i64, double v) { d.plotting.ny = static_cast<i64>(v); }},
        {"nz", [&](i64, double v) { d.plotting.nz = static_cast<i64>(v); }},
        {"sumtim", [&](i64, double v) { d.cyc.sumtim = v; }},
        {"rerm", [&](i64, double v) { d.contst.rerm = v; }},
        {"deltex", [&](i64, double v) { d.dtdm.deltex = v; }},
        {"e4", [&](i64 i, double v) { d.e4(i) = v; }},
        {"e7", [&](i64 i, double v) { d.e7(i) = v; }},
        {"xyz1", [&](i64 i, double v) { d.xyz1(i) = v; }},
        {"xyz2", [&](i64 i, double v) { d.xyz2(i) = v; }},
        {"xyz3", [&](i64 i, double v) { d.xyz3(i) = v; }},
        {"perm1", [&](i64 i, double v) { d.perm(1, i, 1) = v; }},
        {"perm2", [&](i64 i, double v) { d.perm(2, i, 1) = v; }},
        {"perm3", [&](i64 i, double v) { d.perm(3, i, 1) = v; }},
        {"cp", [&](i64 i, double v) { d.coefcprk_elem(i) = v; }},
        {"tc", [&](i64 i, double v) { d.thermcon_elem(i) = v; }},
        {"row", [&](i64 i, double v) { d.plotting.row(i) = static_cast<i64>(v); }},
        {"p1", [&](i64 i, double v) { d.p1(i) = v; }},
        {"p2", [&](i64 i, double v) { f.p2(i) = v; }},
        {"sec", [&](i64 i, double v) { r.fl.secpar(i) = v; }},
        {"c1", [&](i64 i, double v) { d.c1(i) = static_cast<i64>(v); }},
        {"c2", [&](i64 i, double v) { d.c2(i) = static_cast<i64>(v); }},
        {"c5", [&](i64 i, double v) { d.c5(i) = v; }},
        {"c8", [&](i64 i, double v) { f.c8(i) = v; }},
        {"compo", [&](i64 i, double v) { f.compo(i) = v; }},
        {"porvel", [&](i64 i, double v) { f.porvel(i) = v; }},
        {"fmoldif", [&](i64 i, double v) { f.fmoldif(i) = v; }},
        {"g9", [&](i64 i, double v) { d.g9(i) = static_cast<i64>(v); }},
        {"g12", [&](i64 i, double v) { d.g12(i) = static_cast<i64>(v); }},
        {"g13", [&](i64 i, double v) { d.g13(i) = v; }},
        {"g14", [&](i64 i, double v) { d.g14(i) = v; }},
        {"g8", [&](i64 i, double v) { d.g8(i) = v; }},
        {"g16", [&](i64 i, double v) { f.g16(i) = v; }},
        {"g26a", [&](i64 i, double v) { f.g26(1, i) = v; }},
        {"g26b", [&](i64 i, double v) { f.g26(2, i) = v; }},
        {"nfoft", [&](i64, double v) { d.fgt1.nfoft = static_cast<i64>(v); }},
        {"nfoft_found", [&](i64, double v) { d.fgt1.nfoft_found = static_cast<i64>(v); }},
        {"ngoft", [&](i64, double v) { d.fgt1.ngoft = static_cast<i64>(v); }},
        {"ngoft_found", [&](i64, double v) { d.fgt1.ngoft_found = static_cast<i64>(v); }},
        {"ncoft", [&](i64, double v) { d.fgt3.ncoft = static_cast<i64>(v); }},
        {"ncoft_found", [&](i64, double v) { d.fgt3.ncoft_found = static_cast<i64>(v); }},
        {"foft_index", [&](i64 i, double v) { d.fgt1.foft_index.at(static_cast<std::size_t>(i)) = static_cast<i64>(v); }},
        {"goft_index", [&](i64 i, double v) { d.fgt1.goft_index.at(static_cast<std::size_t>(i)) = static_cast<i64>(v); }},
        {"coft_index", [&](i64 i, double v) { d.fgt3.coft_index.at(static_cast<std::size_t>(i)) = static_cast<i64>(v); }},
    };
    std::map<std::string, std::function<void(i64, const std::string&)>> text = {
        {"title", [&](i64, const std::string& s) { d.title = s; }},
        {"e1", [&](i64 i, const std::string& s) { d.e1(i) = s; }},
        {"c9", [&](i64 i, const std::string& s) { d.c9(i) = s; }},
        {"c10", [&](i64 i, const std::string& s) { d.c10(i) = s; }},
        {"g4", [&](i64 i, const std::string& s) { d.g4(i) = s; }},
        {"g5", [&](i64 i, const std::string& s) { d.g5(i) = s; }},
    };
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind, name;
        ls >> kind;
        if (kind == "dim") {
            ls >> nn.nel >> nn.ncon >> nn.nogn >> nn.nk >> nn.neq >> nn.nph >> nn.nb;
            // With only_values the arrays keep their sizes and contents, but the seven counts have
            // already been overwritten, so a file of changes must repeat the dimensions of the
            // first.
            if (only_values) continue;
            nn.nk1 = nn.nk + 1;
            nn.n_states = nn.neq + 1;
            // Each phase takes nb + nk words, and two more belong to the whole state: nk = 3, nph
            // = 3 and nb = 6 give 9 words per phase and nsec = 3 * 9 + 2 = 29.
            nn.phase_words = nn.nb + nn.nk;
            nn.nsec = nn.nph * nn.phase_words + 2;
            const i64 nel = nn.nel, ncon = nn.ncon, nogn = nn.nogn;
            for (auto* a : {&d.e1}) a->resize(nel);
            for (auto* a : {&d.e4, &d.e7, &d.xyz1, &d.xyz2, &d.xyz3, &d.coefcprk_elem, &d.thermcon_elem})
                a->resize(nel);
            d.plotting.row.resize(nel);
            d.p1.resize(nel * nn.nk1);
            f.p2.resize(nel * nn.nk1);
            d.nel_cap = nel;
            d.permrct.resize(9 * nel);
            r.fl.sec_nsec = nn.nsec;
            r.fl.sec_nstates = nn.neq + 1;
            // One block of nsec words for each of the neq + 1 states of an element: 5 elements
            // with neq = 4 and nsec = 29 need 5 * 5 * 29 = 725 words.
            r.fl.secpar.resize(nel * (nn.neq + 1) * nn.nsec);
            d.c9.resize(ncon);
            d.c10.resize(ncon);
            d.c1.resize(ncon);
            d.c2.resize(ncon);
            d.c5.resize(ncon);
            f.c8.resize(ncon);
            f.compo.resize(ncon * nn.nph);
            f.porvel.resize(ncon * nn.nph);
            f.fmoldif.resize(ncon * nn.nph * nn.nk);
            d.g4.resize(nogn);
            d.g5.resize(nogn);
            d.g9.resize(nogn);
            d.g12.resize(nogn);
            for (auto* a : {&d.g13, &d.g14, &d.g8}) a->resize(nogn);
            f.g16.resize(nogn);
            // Rows 3 and 4 have no setter in the table above and keep the 0.0 given here.
            f.g26.resize(4, nogn, 0.0);
            continue;
        }
        i64 idx = 0;
        ls >> name >> idx;
        if (kind == "s") {
            // The bars protect blanks that >> would drop: |A  3 | keeps its trailing blank. Taking
            // the first and the last bar lets the value itself contain one. With no bar or a
            // single one a equals b, and the check fails.
            const auto a = line.find('|'), b = line.rfind('|');
            ASSERT_NE(a, b) << line;
            ASSERT_TRUE(text.count(name)) << line;
            text[name](idx, line.substr(a + 1, b - a - 1));
        } else {
            double v = 0.0;
            ls >> v;
            // For an unknown name operator[] would insert an empty function, and calling that
            // throws, so the name is checked first. A blank line also fails here, with an empty
            // name.
            ASSERT_TRUE(num.count(name)) << line;
            num[name](idx, v);
        }
    }
}

}  // namespace kx_output_test
