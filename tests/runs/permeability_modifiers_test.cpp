// Permeability modifiers given with the elements (a domain SEED with DROK =
// POR = 0) on a small 3-D grid: a mesh without them stops the run; with them,
// the plot file shows the permeabilities the flow uses once MOPR(15) folds the
// modifiers in, and its rows follow the plot grid of OUTPT.
#include "run_support.hpp"

using namespace kxrun;

namespace {

constexpr int NX = 3, NY = 2, NZ = 2;
constexpr double KX = 1e-13, KY = 2e-13, KZ = 3e-14;

std::string deck(bool meshm, int mopr15) {
    std::string s = "3-D box with permeability modifiers\nROCKS\n";
    s += "sand1" + ri(2, 5) + rr(2600) + rr(0.12) + rr(KX) + rr(KY) + rr(KZ) + rr(2.51) + rr(920) + "\n";
    s += rr(4.5e-10) + rr(0) + rr(2.51) + "\n";
    s += ri(7, 5) + std::string(5, ' ') + rr(0.457) + rr(0.30) + rr(1.0) + rr(0.05) + "\n";
    s += ri(7, 5) + std::string(5, ' ') + rr(0.457) + rr(0.0) + rr(5.1e-5) + rr(1e7) + rr(0.999) + "\n";
    s += "SEED " + ri(0, 5) + rr(0) + rr(0) + "\n\n";
    s += "MULTI\n    3    3    3    6\n";
    Param p;
    p.kdata = 4;
    p.mcyc = 3;
    p.timax = 1e4;
    p.delten = 1e3;
    p.deltmx = 1e5;
    p.dep = {12e6, 0.15, 0.0, 45.0};
    s += p.text();
    s += "REACT\n2" + std::string(13, '0') + std::to_string(mopr15) + std::string(15, '0') + "\n";
    s += "OUTPT\n" + ri(1, 5) + ri(NX, 5) + ri(NY, 5) + ri(NZ, 5) + "\n";
    if (meshm)
        s += "MESHM\nXYZ  \n" + rr(0.0) + "\nNX   " + ri(NX, 5) + rr(10.0) + "\nNY   " + ri(NY, 5) + rr(20.0) +
             "\nNZ   " + ri(NZ, 5) + rr(5.0) + "\n\n\n";
    s += "GENER\nA11 1inj 1" + std::string(25, ' ') + "COM3 " + rr(1e-3) + "\n\n";
    s += "START\nENDCY\n";
    return s;
}

// The modifier given to element n (1-based); element 7 is made impermeable.
double modifier(int n) { return n == 7 ? 0.0 : 0.25 * n; }

}  // namespace

TEST(PermeabilityModifiers, BlankColumnStopsTheRunAndGivenModifiersReachThePlotFile) {
    const auto dir = scratch();
    write_file(dir / "flow.inp", deck(true, 0));
    ASSERT_EQ(run_binary(dir), 1);
    const auto mesh = read_lines(dir / "MESH");   // as the mesh generator wrote it, modifier column blank
    ASSERT_GE(mesh.size(), 13u);
    EXPECT_NE(read_file(dir / "screen.txt")
                  .find(" Error in file MESH, line 2, field PMX (columns 41-50): element " + mesh[1].substr(0, 5) +
                        " has no permeability modifier; the domain \"SEED \" with DROK = 0 and POR = 0 takes every "
                        "element's modifier from its record (give 1.0 where the rock's permeability holds, or "
                        "generate the modifiers with DROK or POR)\n"),
              std::string::npos)
        << read_file(dir / "screen.txt");

    // the same mesh with a modifier in every element record
    std::string text = mesh[0] + "\n";
    std::vector<MeshElement> el;
    for (std::size_t i = 1; i < mesh.size(); ++i) {
        std::string l = mesh[i];
        if (i <= NX * NY * NZ) {
            char b[16];
            std::snprintf(b, sizeof b, "%10.4f", modifier(static_cast<int>(i)));
            l.replace(40, 10, b);
        }
        text += l + "\n";
    }
    for (int mopr15 : {0, 1}) {
        const auto d = scratch("_mopr15_" + std::to_string(mopr15));
        write_file(d / "MESH", text);
        write_file(d / "flow.inp", deck(false, mopr15));
        ASSERT_EQ(run_binary(d), 0) << read_file(d / "screen.txt");
        const auto elems = read_mesh(d / "MESH");
        ASSERT_EQ(elems.size(), static_cast<std::size_t>(NX * NY * NZ));
        EXPECT_NE(read_file(d / "screen.txt")
                      .find(" WWWWW WARNING WWWWW: PERMEABILITY MODIFIER 0 AT      1 ELEMENT(S), THE FIRST *" +
                            elems[6].name + "* AT LINE       8 OF FILE *MESH*: THEY ARE IMPERMEABLE\n"),
                  std::string::npos);

        // flowdata.tec: a zone of NX*NY*NZ rows per print; row 1 + i + NX j + NX NY k
        // shows element 1 + i + NX k + NX NZ j of MESH
        const auto L = read_lines(d / "flowdata.tec");
        std::size_t zones = 0;
        for (std::size_t z = 0; z < L.size(); ++z) {
            if (L[z].rfind("Zone T=", 0) != 0) continue;
            ++zones;
            ASSERT_GE(L.size(), z + 1 + NX * NY * NZ);
            for (int k = 0; k < NZ; ++k)
                for (int j = 0; j < NY; ++j)
                    for (int i = 0; i < NX; ++i) {
                        const std::size_t row = z + 1 + static_cast<std::size_t>(i + NX * j + NX * NY * k);
                        const int n = 1 + i + NX * k + NX * NZ * j;
                        std::istringstream in(L[row]);
                        std::vector<double> v;
                        for (std::string w; in >> w;) v.push_back(real_of(w));
                        ASSERT_GE(v.size(), 19u) << L[row];
                        const auto& e = elems[static_cast<std::size_t>(n - 1)];
                        EXPECT_NEAR(v[0], e.x, 1e-9) << "row " << row;
                        EXPECT_NEAR(v[1], e.y, 1e-9) << "row " << row;
                        EXPECT_NEAR(v[2], e.z, 1e-9) << "row " << row;
                        // Perm_X, Perm_Y, Perm_Z: the rock's, times the modifier once it is folded in
                        const double m = mopr15 == 1 ? modifier(n) : 1.0;
                        EXPECT_NEAR(v[16], KX * m, 1e-6 * KX) << "row " << row;
                        EXPECT_NEAR(v[17], KY * m, 1e-6 * KY) << "row " << row;
                        EXPECT_NEAR(v[18], KZ * m, 1e-6 * KZ) << "row " << row;
                    }
        }
        EXPECT_GE(zones, 1u);
    }
}
