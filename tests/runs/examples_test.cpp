// The shipped sample problems run as they stand, and their results agree with
// what their READMEs tell the user to look for.
#include <cmath>

#include "run_support.hpp"

using namespace kxrun;

namespace {

fs::path example_copy(const std::string& name) {
    const fs::path dir = scratch();
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "examples" / name / "flow.inp", dir / "flow.inp");
    return dir;
}

// Radius where the profile crosses the value v (linear between nodes).
double crossing(const std::vector<MeshElement>& mesh, const std::vector<Row>& rows, double v) {
    for (std::size_t i = 1; i < rows.size(); ++i)
        if ((rows[i - 1].t - v) * (rows[i].t - v) <= 0) {
            const double w = (rows[i - 1].t - v) / (rows[i - 1].t - rows[i].t);
            return mesh[i - 1].x + w * (mesh[i].x - mesh[i - 1].x);
        }
    return -1;
}

}  // namespace

TEST(Examples, HotWaterFrontMatchesTheHeatBalance) {
    const auto dir = example_copy("hot_water_injection");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const auto mesh = read_mesh(dir / "MESH");
    const auto tables = element_tables(dir / "flow.out");
    const double year = 365 * 86400.0;
    ASSERT_TRUE(tables.count(year));
    const auto& rows = tables.at(year);
    ASSERT_EQ(rows.size(), mesh.size());
    // Injected 1 kg/s of water at 3.77e5 J/kg into water of 20 C at 5 MPa (8.89e4 J/kg,
    // steam tables); the hot zone holds it at the injection temperature (88.9 C for
    // that enthalpy): pi r^2 H ((1 - phi) rho_R c_R dT + phi rho_w dh) = Q t dh,
    // with rho_w = 967 kg/m3 at 89 C.
    const double dh = 3.77e5 - 8.89e4, dT = 88.9 - 20.0;
    const double per_volume = 0.8 * 2650 * 1000 * dT + 0.2 * 967 * dh;
    const double r_front = std::sqrt(1.0 * year * dh / (M_PI * 10.0 * per_volume));
    EXPECT_NEAR(rows.front().t, 88.9, 0.3);
    EXPECT_NEAR(rows.back().t, 20.0, 1e-6);
    EXPECT_NEAR(crossing(mesh, rows, 20.0 + dT / 2), r_front, 0.05 * r_front);
}

// A source of type WATR injects water, as COM1 does; NACL injects the salt.
TEST(Examples, WatrSourceIsWaterAndNaclTheSalt) {
    const std::string base = read_file(fs::path(KX_SOURCE_DIR) / "examples" / "hot_water_injection" / "flow.inp");
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = base;
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    const auto com1 = example_copy("hot_water_injection");
    const auto watr = scratch("_watr");
    write_file(watr / "flow.inp", with("COM1 1.0000e+00", "WATR 1.0000e+00"));
    ASSERT_EQ(run_binary(com1), 0) << read_file(com1 / "screen.txt");
    ASSERT_EQ(run_binary(watr), 0) << read_file(watr / "screen.txt");
    EXPECT_EQ(read_file(watr / "SAVE"), read_file(com1 / "SAVE"));
    const auto saved = read_save(watr / "SAVE");
    ASSERT_FALSE(saved.el.empty());
    for (const auto& e : saved.el) ASSERT_LT(std::fabs(e.x[1]), 1e-20) << e.name;

    // 1e-5 kg/s of NaCl for 1000 s: the 0.01 kg are found dissolved in the
    // pore water (20 C, 5 MPa: 1000.5 kg/m3) around the well
    const auto nacl = scratch("_nacl");
    std::string s = with("COM1 1.0000e+00", "NACL 1.0000e-05");
    const auto at = s.find("0.0000e+003.1536e+07");
    ASSERT_NE(at, std::string::npos);
    s.replace(at, 20, "0.0000e+001.0000e+03");
    write_file(nacl / "flow.inp", s);
    ASSERT_EQ(run_binary(nacl), 0) << read_file(nacl / "screen.txt");
    const auto mesh = read_mesh(nacl / "MESH");
    const auto sv = read_save(nacl / "SAVE");
    ASSERT_EQ(sv.el.size(), mesh.size());
    double salt = 0;
    for (std::size_t n = 0; n < mesh.size(); ++n) {
        const double x = sv.el[n].x[1];
        ASSERT_LT(x, 0.999) << "no salt precipitates: " << sv.el[n].name;
        salt += x / (1 - x) * sv.el[n].por * mesh[n].vol * 1000.5;
    }
    EXPECT_GT(sv.el[0].x[1], 0.0);
    EXPECT_NEAR(salt, 1e-5 * 1000, 2e-3 * 1e-5 * 1000);
}

TEST(Examples, Co2RisesInTheVerticalSection) {
    const auto dir = example_copy("co2_gravity_xyz");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const auto mesh = read_mesh(dir / "MESH");
    // The element results of this sample go to the plot file, one zone per print time.
    const auto plot = plot_file(dir / "flowdata.tec");
    ASSERT_TRUE(plot.zones.count(60 * 86400.0));
    const auto& zone = plot.zones.at(60 * 86400.0);
    ASSERT_EQ(zone.rows.size(), mesh.size());
    EXPECT_EQ(zone.i * zone.j * zone.k, static_cast<long>(mesh.size()));
    const std::size_t cz = plot.column("Z(m)"), cp = plot.column("P(Pa)"), csg = plot.column("SatGas");
    // elements by column i (outer) and layer k (inner, 1 at the top), 12 layers
    const std::size_t nz = 12;
    auto at = [&](std::size_t i, std::size_t k, std::size_t c) { return zone.rows[(i - 1) * nz + (k - 1)][c]; };
    for (std::size_t n = 0; n < mesh.size(); ++n) ASSERT_EQ(zone.rows[n][cz], mesh[n].z) << mesh[n].name;
    // injected at the bottom of column 1, the gas has reached the top layer there
    EXPECT_GT(at(1, 1, csg), 0.05);
    // hydrostatic gradient in the far columns: rho g dz with brine of 1070 kg/m3
    const std::size_t last = zone.rows.size() / nz;
    const double grad = (at(last, nz, cp) - at(last, 1, cp)) / (at(last, 1, cz) - at(last, nz, cz));
    EXPECT_NEAR(grad, 1070 * 9.81, 0.02 * 1070 * 9.81);
    EXPECT_EQ(at(last, 1, csg), 0.0);
}

// The Python that the README gives for reading the plot and time-series files runs on
// this sample's own output and finds there what the README says (a script of the
// standard library; it also opens the ParaView copy where pvpython is installed); and
// what it says of the chemistry's snapshot files holds for the radial reactive sample,
// as it stands and with the OUTPT record the README gives for it.
TEST(Readme, RemediesHoldOnTheSampleOutput) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const fs::path src(KX_SOURCE_DIR);
    const auto dir = example_copy("co2_gravity_xyz");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    // the record the README gives for the 50 blocks of co2_saline_minerals
    const std::string readme = read_file(src / "README.md");
    const std::string tail = "` for its 50 elements";
    const auto at = readme.find(tail);
    ASSERT_NE(at, std::string::npos) << "the README gives no OUTPT record for co2_saline_minerals";
    const std::string record = readme.substr(readme.rfind('`', at - 1) + 1, at - readme.rfind('`', at - 1) - 1);
    std::vector<fs::path> chem;
    for (const bool grid : {false, true}) {
        const fs::path d = scratch(grid ? "_grid" : "_plain");
        for (const char* f : {"solute.inp", "chemical.inp"})
            fs::copy_file(src / "examples" / "co2_saline_minerals" / f, d / f);
        fs::copy_file(src / "data" / "thermok.dat", d / "thermok.dat");
        std::string flow = read_file(src / "examples" / "co2_saline_minerals" / "flow.inp");
        if (grid) flow.insert(flow.find("MESHM\n"), "OUTPT\n" + record + "\n");
        write_file(d / "flow.inp", flow);
        ASSERT_EQ(run_binary(d), 0) << read_file(d / "screen.txt");
        chem.push_back(d);
    }
    const std::string cmd = "python3 '" + (src / "tests" / "runs" / "readme_remedies.py").string() + "' '" +
                            (src / "README.md").string() + "' '" + dir.string() + "' '" + chem[0].string() + "' '" +
                            chem[1].string() + "' > '" + (dir / "remedies.txt").string() + "' 2>&1";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << read_file(dir / "remedies.txt");
}

// What the README's section on running one's own problem says a reactive run needs,
// done as it says in an empty directory: the run ends; without the database it stops
// with the message the section quotes, naming the line of solute.inp.
TEST(Readme, OwnReactiveProblemNeedsWhatTheReadmeSays) {
    const fs::path src(KX_SOURCE_DIR);
    const std::string readme = read_file(src / "README.md");
    const std::string section = readme.substr(readme.find("## Running your own problem"),
                                              readme.find("### Input files") - readme.find("## Running your own problem"));
    // the copy command of the section: the files it names, from the repository
    const auto cp = section.find("    cp /path/to/kalventrix/");
    ASSERT_NE(cp, std::string::npos) << "no copy command for the database";
    std::vector<std::string> files;
    std::stringstream words(section.substr(cp, section.find('\n', cp) - cp));
    for (std::string w; words >> w;)
        if (w.rfind("/path/to/kalventrix/", 0) == 0) files.push_back(w.substr(std::string("/path/to/kalventrix/").size()));
    EXPECT_EQ(files, (std::vector<std::string>{"data/thermok.dat", "data/LICENSE-eq36"}));
    for (const bool with_database : {true, false}) {
        const fs::path d = scratch(with_database ? "_db" : "_nodb");
        for (const char* f : {"flow.inp", "solute.inp", "chemical.inp"})
            fs::copy_file(src / "examples" / "exchange_column" / f, d / f);
        if (with_database)
            for (const auto& f : files) fs::copy_file(src / f, d / fs::path(f).filename());
        const int st = run_binary(d);
        const std::string screen = read_file(d / "screen.txt");
        if (with_database) {
            EXPECT_EQ(st, 0) << screen;
        } else {
            EXPECT_EQ(st, 1) << screen;
            EXPECT_NE(section.find("\"Error in opening database file: ...\""), std::string::npos);
            EXPECT_NE(screen.find("Error in file solute.inp, line"), std::string::npos) << screen;
            EXPECT_NE(screen.find("Error in opening database file: thermok.dat: No such file or directory"),
                      std::string::npos)
                << screen;
        }
    }
}

// The README's MINC example, written out exactly as the README gives it: the
// continua take the names and rocks the README tells, the source named by the
// fracture continuum acts, one named by the primary element is ignored with the
// notice on the terminal and in flow.out, and a ROCKS without the continua's
// rocks stops with the hint.
TEST(Readme, MincExampleRunsAsWritten) {
    const std::string readme = read_file(fs::path(KX_SOURCE_DIR) / "README.md");
    const auto sec = readme.find("## Fractured rock: MINC meshes");
    ASSERT_NE(sec, std::string::npos) << "the README has no MINC section";
    const auto open = readme.find("```\n", sec);
    ASSERT_NE(open, std::string::npos);
    const auto close = readme.find("```\n", open + 4);
    ASSERT_NE(close, std::string::npos);
    const std::string flow = readme.substr(open + 4, close - open - 4);
    const std::string section = readme.substr(sec, readme.find("\n## ", sec + 1) - sec);

    const std::string primary = "AA  1inj 1", fracture = " A  1inj 1";
    ASSERT_NE(flow.find("\n" + fracture), std::string::npos);
    auto run = [&](const std::string& text, const std::string& tag) {
        const fs::path d = scratch(tag);
        write_file(d / "flow.inp", text);
        const int st = run_binary(d);
        return std::make_pair(d, st);
    };

    {
        const auto [d, st] = run(flow, "_as_written");
        ASSERT_EQ(st, 0) << read_file(d / "screen.txt");
        // the element records of MINC: name, rock number and volume
        std::map<std::string, std::pair<int, double>> el;
        const auto L = read_lines(d / "MINC");
        for (std::size_t i = 1; i < L.size() && L[i].find_first_not_of(' ') != std::string::npos; ++i)
            el[L[i].substr(0, 5)] = {std::stoi(L[i].substr(15, 5)), real_of(L[i].substr(20, 10))};
        EXPECT_EQ(el.size(), 13u);
        for (const char* n : {"A  1", "A  2", "A  3", "A  4"}) {
            const std::string f = std::string(" ") + n, m2 = std::string("2") + n, m3 = std::string("3") + n;
            ASSERT_TRUE(el.count(f) && el.count(m2) && el.count(m3)) << n;
            EXPECT_EQ(el[f].first, 2) << f;
            EXPECT_EQ(el[m2].first, 3) << m2;
            EXPECT_EQ(el[m3].first, 3) << m3;
            // 5 % fractures, the rest shared by the two matrix shells
            EXPECT_NEAR(el[f].second, 0.05, 1e-12) << f;
            EXPECT_NEAR(el[m2].second, 0.475, 1e-12) << m2;
            EXPECT_NEAR(el[m3].second, 0.475, 1e-12) << m3;
        }
        EXPECT_EQ(el["BB  1"].first, 1);
        EXPECT_NE(section.find("`MINC` then holds 13 elements"), std::string::npos);
        EXPECT_EQ(read_file(d / "screen.txt").find("REFERENCE TO UNKNOWN ELEMENT"), std::string::npos);
        const auto tables = element_tables(d / "flow.out");
        ASSERT_FALSE(tables.empty());
        bool seen = false;
        for (const auto& row : tables.rbegin()->second)
            if (row.name == " A  1") {
                seen = true;
                EXPECT_GT(row.p, 1e6 + 1e3) << "the fractures of the first element take the water";
            }
        EXPECT_TRUE(seen);
    }
    {
        std::string text = flow;
        text.replace(text.find("\n" + fracture) + 1, fracture.size(), primary);
        const auto [d, st] = run(text, "_primary_source");
        EXPECT_EQ(st, 0) << read_file(d / "screen.txt");
        const std::string notice = " REFERENCE TO UNKNOWN ELEMENT *AA  1* AT SOURCE #      1 --- WILL IGNORE SOURCE";
        EXPECT_NE(section.find("\n      " + notice.substr(1) + "\n"), std::string::npos) << "the README quotes the notice";
        bool on_screen = false, in_flow_out = false;
        for (const auto& l : read_lines(d / "screen.txt")) on_screen |= l == notice;
        for (const auto& l : read_lines(d / "flow.out")) in_flow_out |= l == notice;
        EXPECT_TRUE(on_screen) << read_file(d / "screen.txt");
        EXPECT_TRUE(in_flow_out);
        const auto tables = element_tables(d / "flow.out");
        ASSERT_FALSE(tables.empty());
        for (const auto& row : tables.rbegin()->second) EXPECT_NEAR(row.p, 1e6, 1.0) << row.name;
    }
    {
        // ROCKS without the matrix rock
        std::string text = flow;
        const auto a = text.find("MATRX"), b = text.find("\n\nMULTI");
        text.erase(a, b + 1 - a);
        const auto [d, st] = run(text, "_two_rocks");
        EXPECT_EQ(st, 1);
        const std::string want =
            "Error in file MINC, line 3, field material number: material 3 is not one of the 2 materials of the "
            "flow input (the continua of a MINC partition take the rock numbers after their primary element's:";
        EXPECT_NE(read_file(d / "screen.txt").find(want), std::string::npos) << read_file(d / "screen.txt");
        EXPECT_NE(section.find("material 3 is not one of the 2 materials of the\n  flow input (the continua of a MINC "
                               "partition take the rock numbers after their primary\n  element's: ...)"),
                  std::string::npos);
    }
}

// In a reactive run the notice of an ignored source goes to runlog.out as
// well, and to the terminal.
TEST(IgnoredSource, NoticeOnTheTerminalAndInRunlog) {
    const fs::path src(KX_SOURCE_DIR);
    const fs::path d = scratch();
    for (const char* f : {"solute.inp", "chemical.inp"}) fs::copy_file(src / "examples" / "exchange_column" / f, d / f);
    fs::copy_file(src / "data" / "thermok.dat", d / "thermok.dat");
    std::string flow = read_file(src / "examples" / "exchange_column" / "flow.inp");
    const auto at = flow.find("\nA   1inj 1");
    ASSERT_NE(at, std::string::npos);
    flow.replace(at + 1, 5, "X   1");
    write_file(d / "flow.inp", flow);
    EXPECT_EQ(run_binary(d), 0) << read_file(d / "screen.txt");
    const std::string notice = " REFERENCE TO UNKNOWN ELEMENT *X   1* AT SOURCE #      1 --- WILL IGNORE SOURCE";
    for (const char* f : {"screen.txt", "flow.out", "runlog.out"}) {
        int n = 0;
        for (const auto& l : read_lines(d / f)) n += l == notice;
        EXPECT_EQ(n, 1) << f;
    }
}
