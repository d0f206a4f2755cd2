// The chemical restart file: layout, round trip, and the checks of the reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "chem_output/restart.hpp"
#include "chem_fixture.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx {
namespace {

using test::ChemRun;
using test::ChemSys;
using test::slurp_file;
using test::lines_of;

std::string stop_message(const std::function<void()>& f) {
    try {
        f();
    } catch (const RunStop& e) {
        return e.what();
    }
    return "(no stop)";
}

// The fixed-width fields of the file, against gfortran's output for the same
// edit descriptors (ES15.8, F10.6, F12.8, ES21.14, E14.8).
TEST(RestartFields, MatchFortranEdits) {
    struct Row {
        double v;
        const char *es15, *f10, *f12, *es21, *e14;
    };
    const Row rows[] = {
        {0.0, " 0.00000000E+00", "  0.000000", "  0.00000000", " 0.00000000000000E+00", "0.00000000E+00"},
        {1.5, " 1.50000000E+00", "  1.500000", "  1.50000000", " 1.50000000000000E+00", "0.15000000E+01"},
        {-2.25e-3, "-2.25000000E-03", " -0.002250", " -0.00225000", "-2.25000000000000E-03", "-.22500000E-02"},
        {123456.789, " 1.23456789E+05", "**********", "************", " 1.23456789000000E+05", "0.12345679E+06"},
        {9.999999999e-101, " 1.00000000-100", "  0.000000", "  0.00000000", " 9.99999999900000-101", "0.10000000E-99"},
        {-7.0e120, "-7.00000000+120", "**********", "************", "-7.00000000000000+120", "-.70000000+121"},
        {1.0 / 3.0, " 3.33333333E-01", "  0.333333", "  0.33333333", " 3.33333333333333E-01", "0.33333333E+00"},
        {6.02214076e23, " 6.02214076E+23", "**********", "************", " 6.02214076000000E+23", "0.60221408E+24"},
        {-0.5, "-5.00000000E-01", " -0.500000", " -0.50000000", "-5.00000000000000E-01", "-.50000000E+00"},
    };
    for (const Row& x : rows) {
        SCOPED_TRACE(x.v);
        EXPECT_EQ(fmt::ES(x.v, 15, 8), x.es15);
        EXPECT_EQ(fmt::F(x.v, 10, 6), x.f10);
        EXPECT_EQ(fmt::F(x.v, 12, 8), x.f12);
        EXPECT_EQ(fmt::ES(x.v, 21, 14), x.es21);
        EXPECT_EQ(fmt::E(x.v, 14, 8), x.e14);
    }
}

// The reviewed layout of the three-block system with every section present.
TEST(RestartFile, GoldenLayout) {
    ChemRun c("golden");
    c.fill();
    chem_output::write_restart(*c.r);
    const std::string got = slurp_file(c.dir / "savechem");
    const auto golden = std::filesystem::path(KX_TEST_DATA) / "chem_output" / "savechem_3blocks.txt";
    if (std::getenv("KX_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << got;
    const std::string want = slurp_file(golden);
    EXPECT_EQ(got, want);
    // The structure a reader relies on: ceil(n / k) lines per block.
    const auto v = lines_of(got);
    auto at = [&](const std::string& label) {
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] == " " + label) return static_cast<long>(i);
        return -1L;
    };
    EXPECT_EQ(at("   CEC of ion exchange :") + 3, at("    Exchange amount :"));  // 9 values: 6 + 3, run on
    EXPECT_EQ(at("    Concentration of primary species mol/kgw :") + 7, at("    pH :"));  // 3 blocks x (6 + 2)
    EXPECT_EQ(at(" Initial permeability permt0: ") + 4, at("  Ionic strength of the last solve :"));
    EXPECT_EQ(at("  Ionic strength of the last solve :") + 4, static_cast<long>(v.size()));
}

// A system without complexes, minerals, gases, exchange or kinetic minerals,
// and a fluid module without solid CO2, writes only the sections always present.
TEST(RestartFile, AbsentSectionsWriteNothing) {
    ChemSys s;
    s.naqx = s.nmequ = s.nmkin = s.ngas = s.nexc = s.nsites = 0;
    s.eos = 1;
    ChemRun c("absent", s);
    c.fill();
    chem_output::write_restart(*c.r);
    std::vector<std::string> labels;
    for (const auto& l : lines_of(slurp_file(c.dir / "savechem")))
        if (l.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) labels.push_back(l);
    const std::vector<std::string> want = {
        "    Geochemical state variables at restart time (s):  counts:       3       8       0       0       0       0       0       0",
        "     Concentration of primary species mol/kgw :", "     pH :", "     Water Activity :",
        "   Residual Solute after Dryout moles/dm^3 :", "  UT   Concentration of primary species mol/L :",
        "  Initial porosity phit0 : ", "  Initial permeability permt0: ", "   Ionic strength of the last solve :"};
    EXPECT_EQ(labels, want);

    ChemRun back("absent_back", s);
    std::filesystem::copy_file(c.dir / "savechem", back.dir / "inchem");
    chem_output::read_restart(*back.r);
    for (i64 n = 1; n <= 3; ++n) {
        EXPECT_EQ(back.r->chs.chemgrid.ttot(n, 1), 55.50929781);
        for (i64 j = 2; j <= 8; ++j) EXPECT_EQ(back.r->chs.chemgrid.ttot(n, j), back.r->chs.chemgrid.conc(n, j));
    }
}

// savechem -> inchem -> savechem is byte-identical, the state is restored to
// the digits the file keeps, and the derived values are rebuilt.
TEST(RestartFile, RoundTripRestoresState) {
    ChemRun a("rt_a");
    a.fill();
    a.r->drv.cyc.sumtim = -4.5e3;  // negative times must read back
    chem_output::write_restart(*a.r);

    ChemRun b("rt_b");
    b.r->drv.cyc.tstart = -4.5e3;
    std::filesystem::copy_file(a.dir / "savechem", b.dir / "inchem");
    chem_output::read_restart(*b.r);
    EXPECT_EQ(b.r->chin.kk1(6), -4.5e3);
    EXPECT_EQ(b.screen.str(), "    --> reading reactive transport restart file (inchem)\n");
    b.r->drv.cyc.sumtim = b.r->chin.kk1(6);
    chem_output::write_restart(*b.r);
    EXPECT_EQ(slurp_file(b.dir / "savechem"), slurp_file(a.dir / "savechem"));

    auto& sa = a.r->chs;
    auto& sb = b.r->chs;
    for (i64 n = 1; n <= 3; ++n) {
        for (i64 k = 1; k <= 10; ++k) EXPECT_NEAR(sb.chemgrid.conc(n, k), sa.chemgrid.conc(n, k), 1e-8 * sa.chemgrid.conc(n, k));
        for (i64 t = 1; t <= 3; ++t)
            for (i64 x = 1; x <= 2; ++x)
                EXPECT_NEAR(sb.multixsite7(n, t, x), sa.multixsite7(n, t, x), 1e-8 * std::fabs(sa.multixsite7(n, t, x)));
        EXPECT_NEAR(sb.vmineral.unreactive_fraction(n), 0.25, 1e-15);
        EXPECT_NEAR(b.r->drv.perm(2, n, 3), a.r->drv.perm(2, n, 3), 1e-21);
        // Totals per kg water from the species: complex 1 = 2 p2 + p3, complex 2 = -h2o + p4.
        const double c1 = sb.chemgrid.conc(n, 9), c2 = sb.chemgrid.conc(n, 10);
        EXPECT_DOUBLE_EQ(sb.chemgrid.ttot(n, 2), sb.chemgrid.conc(n, 2) + 2.0 * c1);
        EXPECT_DOUBLE_EQ(sb.chemgrid.ttot(n, 3), sb.chemgrid.conc(n, 3) + c1);
        EXPECT_DOUBLE_EQ(sb.chemgrid.ttot(n, 4), sb.chemgrid.conc(n, 4) + c2);
        EXPECT_DOUBLE_EQ(sb.chemgrid.ttot(n, 5), sb.chemgrid.conc(n, 5));
        EXPECT_EQ(sb.chemgrid.ttot(n, 1), 55.50929781);
        for (i64 j = 1; j <= 8; ++j) {
            EXPECT_EQ(sb.dryout1.cum(n, j), sb.dryout1.cum_old(n, j));
            EXPECT_NEAR(sb.dryout1.cum(n, j), sa.dryout1.cum(n, j), 1e-8 * std::fabs(sa.dryout1.cum(n, j)));
            EXPECT_EQ(sb.chemgrid.utold(n, j), sb.chemgrid.ut(n, j));
        }
    }
}

TEST(RestartFile, TimeDifferentFromStartWarns) {
    ChemRun a("warn_a");
    a.fill();
    chem_output::write_restart(*a.r);
    ChemRun b("warn_b");
    b.r->drv.cyc.tstart = 0.0;
    std::filesystem::copy_file(a.dir / "savechem", b.dir / "inchem");
    chem_output::read_restart(*b.r);
    const std::string s = b.screen.str();
    EXPECT_NE(s.find(" Restart time in inchem file is not the same as\n starting time in INCON\n"), std::string::npos);
    EXPECT_NE(s.find("Continuing Simulation (Check Inputs!)"), std::string::npos);
    EXPECT_EQ(b.r->chin.kk1(6), 3.15576e7);
}

// A file from another system, a missing, short or damaged file stop the run
// with a message naming inchem and what is wrong.
TEST(RestartFile, ReaderErrors) {
    ChemRun a("err_a");
    a.fill();
    chem_output::write_restart(*a.r);
    const std::string good = slurp_file(a.dir / "savechem");

    {
        ChemSys s;
        s.nexc = 3;
        ChemRun b("err_counts", s);
        std::filesystem::copy_file(a.dir / "savechem", b.dir / "inchem");
        const std::string m = stop_message([&] { chem_output::read_restart(*b.r); });
        EXPECT_NE(m.find("inchem"), std::string::npos) << m;
        EXPECT_NE(m.find("2 exchanged species, this run has 3"), std::string::npos) << m;
    }
    {
        ChemRun b("err_missing");
        const std::string m = stop_message([&] { chem_output::read_restart(*b.r); });
        EXPECT_NE(m.find("inchem"), std::string::npos) << m;
        EXPECT_NE(m.find("does not exist"), std::string::npos) << m;
        EXPECT_FALSE(std::filesystem::exists(b.dir / "inchem"));
    }
    {
        ChemRun b("err_short");
        std::ofstream(b.dir / "inchem") << good.substr(0, good.rfind('\n', good.size() / 2) + 1);
        const std::string m = stop_message([&] { chem_output::read_restart(*b.r); });
        EXPECT_NE(m.find("inchem"), std::string::npos) << m;
        EXPECT_NE(m.find("ends at line"), std::string::npos) << m;
    }
    {
        ChemRun b("err_field");
        auto v = lines_of(good);
        v[3].replace(15, 15, "  1.2x4E+00abc");  // second value of block 1's primaries
        std::ofstream out(b.dir / "inchem");
        for (const auto& l : v) out << l << '\n';
        out.close();
        const std::string m = stop_message([&] { chem_output::read_restart(*b.r); });
        EXPECT_NE(m.find("inchem"), std::string::npos) << m;
        EXPECT_NE(m.find("4"), std::string::npos) << m;
        EXPECT_NE(m.find("value 2"), std::string::npos) << m;
    }
}

// A file written without the counts (an older run's) is read by its layout alone.
TEST(RestartFile, FileWithoutCountsIsRead) {
    ChemRun a("old_a");
    a.fill();
    chem_output::write_restart(*a.r);
    auto v = lines_of(slurp_file(a.dir / "savechem"));
    v[0] = "    Geochemical state variables at restart time (s):";
    ChemRun b("old_b");
    {
        std::ofstream out(b.dir / "inchem");
        for (const auto& l : v) out << l << '\n';
    }
    chem_output::read_restart(*b.r);
    EXPECT_NEAR(b.r->chs.kincons2.grain_count(3, 1), 4.0e12, 1.0);
}

// The reaction sources of the last step and the porosity of the last flow
// state go into the file after the initial permeability, one block a line,
// then the ionic strength of the last solve, and come back to the digits they
// are written with; a file that ends before them (written before they were
// kept) is read too, and its run starts without pending sources and with
// the ionic strengths it has.
TEST(RestartFile, PendingSourcesRoundTripAndMayBeMissing) {
    auto sized = [](ChemRun& c) {
        for (auto* a : {&c.r->cpl.reactco2, &c.r->cpl.reacth2o, &c.r->cpl.dhreactsum, &c.r->flw.phi_conv})
            a->resize(3, 0.0);
    };
    ChemRun a("src_a");
    a.fill();
    sized(a);
    for (i64 n = 1; n <= 3; ++n) {
        a.r->cpl.reactco2(n) = 1.25e-3 * static_cast<double>(n);
        a.r->cpl.reacth2o(n) = -2.0e-4 / static_cast<double>(n);
        a.r->cpl.dhreactsum(n) = -3.5e5 * static_cast<double>(n);
        a.r->flw.phi_conv(n) = 0.2 + 0.01 * static_cast<double>(n);
        a.r->chs.ion_str2(n) = 8.7953 / static_cast<double>(n);
    }
    chem_output::write_restart(*a.r);
    const auto v = lines_of(slurp_file(a.dir / "savechem"));
    ASSERT_GE(v.size(), 8u);
    const std::size_t pend = v.size() - 8, ion = v.size() - 4;
    EXPECT_EQ(v[pend], "   Pending for the flow: CO2, H2O (kg/m^3), heat (J), porosity :");
    EXPECT_EQ(v[pend + 3], "  3.75000000000000E-03 -6.66666666666667E-05 -1.05000000000000E+06  2.30000000000000E-01");
    EXPECT_EQ(v[ion], "   Ionic strength of the last solve :");
    EXPECT_EQ(v.back(), "  2.93176666666667E+00");

    ChemRun b("src_b");
    sized(b);
    std::filesystem::copy_file(a.dir / "savechem", b.dir / "inchem");
    chem_output::read_restart(*b.r);
    for (i64 n = 1; n <= 3; ++n) {
        EXPECT_NEAR(b.r->cpl.reactco2(n), a.r->cpl.reactco2(n), 1e-15 * std::fabs(a.r->cpl.reactco2(n)));
        EXPECT_NEAR(b.r->cpl.reacth2o(n), a.r->cpl.reacth2o(n), 1e-14 * std::fabs(a.r->cpl.reacth2o(n)));
        EXPECT_NEAR(b.r->cpl.dhreactsum(n), a.r->cpl.dhreactsum(n), 1e-15 * std::fabs(a.r->cpl.dhreactsum(n)));
        EXPECT_NEAR(b.r->flw.phi_conv(n), a.r->flw.phi_conv(n), 1e-15);
        EXPECT_NEAR(b.r->chs.ion_str2(n), a.r->chs.ion_str2(n), 1e-14 * a.r->chs.ion_str2(n));
    }

    // files that end before the pending sources, and before the ionic strengths
    for (const std::size_t end : {pend, ion}) {
        ChemRun c("src_c" + std::to_string(end));
        sized(c);
        for (i64 n = 1; n <= 3; ++n) c.r->chs.ion_str2(n) = 6.3284;
        {
            std::ofstream out(c.dir / "inchem");
            for (std::size_t i = 0; i < end; ++i) out << v[i] << '\n';
        }
        chem_output::read_restart(*c.r);
        EXPECT_NEAR(c.r->chs.kincons2.grain_count(3, 1), 4.0e12, 1.0);
        for (i64 n = 1; n <= 3; ++n) {
            EXPECT_EQ(c.r->cpl.reactco2(n), end == pend ? 0.0 : a.r->cpl.reactco2(n));
            EXPECT_EQ(c.r->chs.ion_str2(n), 6.3284);
        }
    }
}

}  // namespace
}  // namespace kx
