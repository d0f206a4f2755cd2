// Mutated inputs of the sample problems: each stops the run with a non-zero
// exit status and a message on the screen naming the file, never a crash.
#include <functional>

#include "run_support.hpp"

using namespace kxrun;

namespace {

// The sample's flow.inp with the first line equal to `from` replaced by `to`
// (several lines when `to` holds newlines; an empty `to` with `drop` removes it).
std::string replaced(const std::string& example, const std::string& from, const std::string& to, bool drop = false) {
    const auto lines = read_lines(fs::path(KX_SOURCE_DIR) / "examples" / example / "flow.inp");
    std::string s;
    bool done = false;
    for (const auto& l : lines) {
        if (!done && l == from) {
            done = true;
            if (!drop) s += to + "\n";
            continue;
        }
        s += l + "\n";
    }
    EXPECT_TRUE(done) << example << ": no line '" << from << "'";
    return s;
}

// The sample's line beginning with `head` with columns col.. replaced by `text`.
std::string patched(const std::string& example, const std::string& head, std::size_t col, const std::string& text) {
    const auto lines = read_lines(fs::path(KX_SOURCE_DIR) / "examples" / example / "flow.inp");
    for (const auto& l : lines)
        if (l.rfind(head, 0) == 0) {
            std::string m = l;
            m.replace(col - 1, text.size(), text);
            return replaced(example, l, m);
        }
    ADD_FAILURE() << example << ": no line beginning with '" << head << "'";
    return {};
}

struct Mutation {
    std::string what;
    std::string input;
    std::vector<std::string> screen;   // texts the screen must show
};

}  // namespace

TEST(BadInput, MutatedSampleInputsStopWithAMessageNamingTheFile) {
    const std::string radial_multi = "    3    3    3    6";
    const std::string hot_multi = "    3    4    3    6";
    auto multi = [&](const std::string& rec, const std::string& field) {
        return Mutation{"MULTI " + rec, replaced("radial_co2", radial_multi, rec), {"flow.inp, line 9", field}};
    };
    const std::string rock = "aquif    2";   // the radial sample's ROCKS record 1
    const std::vector<Mutation> cases = {
        multi("    3   99    3    6", "(NEQ)"),
        multi("    3    0    3    6", "(NEQ)"),
        multi("    0    3    3    6", "(NK)"),
        multi("   -1    3    3    6", "(NK)"),
        multi("    3    3    0    6", "(NPH)"),
        multi("    3    3    3    0", "(NB)"),
        multi("    3    3    3    6    1", "(initial-condition components)"),
        {"MULTI NEQ 0, hot water", replaced("hot_water_injection", hot_multi, "    3    0    3    6"),
         {"flow.inp, line 6", "(NEQ)"}},
        {"LAYER count 0", replaced("radial_co2", "LAYER", "LAYER\n    0\n1.0000e+02\n") , {"MESH", "no elements"}},
        {"no elements in ELEME",
         replaced("hot_water_injection", "MESHM", "ELEME\n\nCONNE\n\nno mesh generation"), {"MESH", "no elements"}},
        {"NZ count 0", replaced("co2_gravity_xyz", "NZ      124.0000e+00", "NZ       04.0000e+00"), {"MESH", "no elements"}},
        {"no START, no INCON", replaced("radial_co2", "START", "", true), {"IMPROPER FORMAT ON FILE INCON"}},
        {"porosity 1.5", patched("radial_co2", rock, 21, "1.5000e+00"), {"flow.inp, line 3", "(POR)", "aquif"}},
        {"porosity -0.1", patched("radial_co2", rock, 21, "-1.000e-01"), {"flow.inp, line 3", "(POR)", "aquif"}},
        {"negative permeability", patched("radial_co2", rock, 31, "-1.00e-13"), {"flow.inp, line 3", "(PER(1))"}},
        {"negative grain density", patched("radial_co2", rock, 11, "-2.60e+03"), {"flow.inp, line 3", "(DROK)"}},
        {"negative specific heat", patched("hot_water_injection", "aquif    0", 71, "-1.00e+03"),
         {"flow.inp, line 3", "(specific heat)"}},
    };
    for (const auto& c : cases) {
        const auto dir = scratch("_" + std::to_string(&c - cases.data()));
        write_file(dir / "flow.inp", c.input);
        const int st = run_binary(dir);
        const std::string screen = read_file(dir / "screen.txt");
        EXPECT_GT(st, 0) << c.what << "\n" << screen;   // -1: killed by a signal
        for (const auto& t : c.screen) EXPECT_NE(screen.find(t), std::string::npos) << c.what << ": " << t << "\n" << screen;
        EXPECT_EQ(screen.find("Sanitizer"), std::string::npos) << c.what;
        EXPECT_EQ(screen.find("runtime error"), std::string::npos) << c.what;
    }
}
