// The input-data printout of a small problem, line for line, and the mesh
// counts printed after loading.
#include "driver/mesh_loader.hpp"
#include "grid_fixture.hpp"

namespace kx::test {
namespace {

// Fills the Run directly instead of loading files, so each count set here must agree with the
// sizes of the arrays below, and each value with the listing expected in the test. Values left
// alone, such as TSTART, print as zero.
void two_elements(Run& r) {
    auto& d = r.drv;
    d.title = "Two-element test";
    d.svz.noite = 8;
    d.dop.kdata = 1;
    d.dtdmn.mcyc = 100, d.dtdmn.msec = 0, d.dtdmn.mcypr = 10;
    // The 24 MOP digits are printed in order, so these two appear as the 1 in place 7 and the 5 in
    // place 21.
    d.svz.mop[7] = 1;
    d.svz.mop[21] = 5;
    d.dfm.timax = 1.0e6, d.dfm.redlt = 4.0;
    d.dtdm.delten = 100.0, d.dtdm.for_ = 1.0;
    d.tim.deltmx = 1.0e5;
    d.cyc.gf = 9.81;
    d.dx.scale = 1.0;
    d.contst.re1 = 1.0e-5, d.contst.re2 = 1.0, d.contst.dfac = 1.0e-8;
    d.dg.wup = 1.0, d.dg.wnr = 1.0;
    d.defini = {0.0, 1.0e5, 0.0, 0.0, 25.0};
    // Lowers the fixture's count of 2, so ROCK2 stays in the arrays but is not listed.
    d.solid.nm = 1;
    d.soch[1] = "ROCK1";
    d.solid.drok[1] = 2600.0, d.solid.por[1] = 0.1, d.solid.cwet[1] = 2.0, d.solid.spht[1] = 1000.0;
    d.solid.per[1][1] = 1.0e-13, d.solid.per[2][1] = 1.0e-13, d.solid.per[3][1] = 1.0e-14;
    d.nn.nk = 3, d.nn.nk1 = 4;
    d.nn.nel = 2, d.nn.ncon = 1, d.nn.nogn = 2;
    d.bc = 2;
    d.e1.resize(2);
    d.e1(1) = "A1  1", d.e1(2) = "A1  2";
    d.e2.resize(2, 1);
    d.e3.resize(2);
    d.e3(1) = 1.0, d.e3(2) = 2.0;
    d.e4.resize(2, 0.1);
    d.p1.resize(8);
    // Two elements of four values: entries 1 and 5 get 1.0e5, 4 and 8 get 25.0, and those between
    // stay 0.
    for (i64 n = 0; n < 2; ++n) d.p1(4 * n + 1) = 1.0e5, d.p1(4 * n + 4) = 25.0;
    d.c9.resize(1, "A1  1");
    d.c10.resize(1, "A1  2");
    d.c7.resize(1, 1);
    d.c3.resize(1, 0.5), d.c4.resize(1, 0.5), d.c5.resize(1, 1.0), d.c6.resize(1, 0.0);
    d.g4.resize(2), d.g5.resize(2), d.g12.resize(2), d.g6.resize(2);
    for (auto* a : {&d.g7, &d.g8, &d.g13, &d.g14, &d.g15}) a->resize(2);
    // The value 5 makes the printout treat the source as a well on deliverability, and the 3
    // appears as its number of open layers.
    d.g4(1) = "A1  1", d.g5(1) = "well1", d.g12(1) = 5, d.g6(1) = 3;
    d.g13(1) = 2.0e-12, d.g14(1) = 5.0e5, d.g15(1) = 10.0;
    // An ordinary source: its line shows rate and enthalpy from g7 and g8, and the notice on
    // variable rate follows.
    d.g4(2) = "A1  2", d.g5(2) = "inj01", d.g12(2) = 1, d.g6(2) = -3;
    d.g7(2) = 0.5, d.g8(2) = 1.0e5;
}

TEST(GridIndata, ListingOfASmallProblem) {
    GridRun g("");
    two_elements(g.r());
    g.r().drv.ff = 'x';   // set back to the form feed by the printout
    driver::indata(g.r());
    // Rule line of the listing, five blanks and 117 stars, 122 columns in all.
    const std::string st = "     " + std::string(117, '*');
    // A zero in a field of 15 columns, with the mantissa below 1 as in the other numbers: 9.81
    // prints as 0.9810E+01.
    const std::string z = "     0.0000E+00";
    // Blank entries are lines of the listing too, so adding or removing one shifts all that
    // follow.
    const std::vector<std::string> expect = {
        "\f",
        "     DRAVO2 INPUT DATA",
        "",
        "     PROBLEM TITLE: Two-element test",
        "",
        st,
        st,
        "",
        "     PROBLEM SPECIFICATIONS",
        "",
        "     NOITE     KDATA      MCYC      MSEC     MCYPR      MOP                   DIFF0          TEXP            BE"
        "     RCOUR",
        "        8         1       100         0        10       000000100000000000005000      0.000E+00      "
        "0.000E+00      0.000E+00      0.000E+00",
        "",
        "       TSTART         TIMAX          DELTEN         DELTMX            ELST        GF             REDLT"
        "         SCALE ",
        z + "     0.1000E+07     0.1000E+03     0.1000E+06               " + "     0.9810E+01     0.4000E+01"
            "     0.1000E+01",
        "",
        "      A CONSTANT TIME STEP OF DELTEN IS PRESCRIBED",
        "",
        "            RE1            RE2            U              WUP            WNR            DFAC           FOR",
        "          0.1000E-04     0.1000E+01     0.0000E+00     0.1000E+01     0.1000E+01     0.1000E-07"
        "     0.1000E+01",
        "",
        "             DEP(1)              DEP(2)              DEP(3)              DEP(4)",
        "           0.10000000E+06      0.00000000E+00      0.00000000E+00      0.25000000E+02",
        st,
        "",
        "     ROCK PROPERTIES",
        "",
        "     DOMAIN     MAT        DENSITY        POROSITY     CONDUCTIVITY     HEAT CAP       COMPR          EXPAN",
        "        1      ROCK1     0.2600E+04     0.1000E+00     0.2000E+01     0.1000E+04     0.0000E+00     0.0000E+00",
        "",
        "            PERM1          PERM2          PERM3",
        "          0.1000E-12     0.1000E-12     0.1000E-13",
        "",
        st,
        "",
        "     ELEMENTS",
        "",
        "             ELEMENT       MATERIAL         VOLUME",
        "              A1  1            1          0.1000E+01",
        "              A1  2            1          0.2000E+01",
        st,
        "",
        "     CONNECTIONS",
        "",
        "               ELEM1          ELEM2           ISOT           DEL1           DEL2           AREA           BETA",
        "",
        "               A1  1          A1  2             1           0.5000E+00     0.5000E+00     0.1000E+01"
        "     0.0000E+00",
        st,
        "",
        "     GENERATION DATA",
        "     WELL ON DELIVERABILITY   $$$$$$$$   OPEN IN  3  LAYERS   $$$$$$$$",
        "",
        "        ELEMENT         SOURCE           PI             PWB            DEL(Z)",
        "",
        "          A1  1          well1         0.2000E-11     0.5000E+06     0.1000E+02",
        "        ELEMENT         SOURCE           RATE           ENTHALPY",
        "",
        "          A1  2          inj01         0.5000E+00     0.1000E+06",
        "     VARIABLE RATE IS SPECIFIED",
        "",
        st,
        "",
        "     INITIAL CONDITIONS",
        "",
        "             ELEMENT       POROSITY       X1             X2             X3             X4",
        "",
        "               A1  1     0.1000E+00     0.1000E+06     0.0000E+00     0.0000E+00     0.2500E+02",
        "               A1  2     0.1000E+00     0.1000E+06     0.0000E+00     0.0000E+00     0.2500E+02",
        st,
        "",
        "     END OF INPUT DATA",
        "",
        st,
        st,
    };
    const auto& out = g.out();
    // Fatal on a mismatch, so the loop below cannot index past the end of out.
    ASSERT_EQ(out.size(), expect.size());
    for (std::size_t k = 0; k < expect.size(); ++k) EXPECT_EQ(out[k], expect[k]) << "line " << k + 1;
    EXPECT_EQ(g.r().drv.ff, '\f');
}

TEST(GridIndata, LoaderVersionRecordOnFirstCallOnly) {
    GridRun g("basic");
    auto& vers = g.r().files.get("VERS");
    // The version file is opened and attached before rfile runs, so that its first call has
    // somewhere to write the record.
    vers.open_new();
    g.r().vers.attach(&vers);
    driver::rfile(g.r());
    ASSERT_GE(vers.lines().size(), 3u);
    // Searched rather than compared, because this line may hold other text around the title.
    EXPECT_NE(vers.lines()[0].find("      INITIALIZE DATA FROM FILES *MESH* OR *MINC*, *GENER*, AND *INCON*"),
              std::string::npos);
    EXPECT_EQ(vers.lines()[1], std::string(47, ' ') + "also initializes permeability modifiers and coordinate arrays");
    EXPECT_EQ(vers.lines()[2], std::string(47, ' ') + "and optionally reads tables with flowing wellbore pressures");
    // The count is kept as a number, so the second call on the same Run is compared with the state
    // before it.
    const auto n = vers.lines().size();
    driver::rfile(g.r());
    EXPECT_EQ(vers.lines().size(), n);
}

TEST(GridIndata, MeshCountsAfterLoading) {
    GridRun g("basic");
    driver::rfile(g.r());
    ASSERT_EQ(g.r().drv.v.skip, 0);
    // Drops the loader's own messages, so the listing holds just the lines of print_mesh_counts
    // and can be compared whole.
    g.r().out().open_new();
    driver::print_mesh_counts(g.r());
    // The counts are those after loading: the mesh file has seven element records and six
    // connections, of which one and two are dropped for unknown names.
    const std::vector<std::string> expect = {
        "", " MESH HAS      6 ELEMENTS (      3 ACTIVE) AND      4 CONNECTIONS (INTERFACES) BETWEEN THEM",
        " GENER HAS     9 SINKS/SOURCES"};
    EXPECT_EQ(g.out(), expect);
    // The listing is not reopened here, so the earlier lines are still in it and just the last is
    // checked.
    g.r().drv.ran2 = 1;
    driver::print_mesh_counts(g.r());
    EXPECT_EQ(g.out().back(), " BLOCK-BY-BLOCK PERMEABILITY MODIFICATION IS IN EFFECT");
}

}  // namespace
}  // namespace kx::test
