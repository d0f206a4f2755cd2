// Start-of-run mineral volume fractions: amounts, surface-area data and the
// unreactive solid from the fractions of each block, the echo file, and the
// errors of a short file.
#include <gtest/gtest.h>

#include <fstream>

#include "calcite_system.hpp"
#include "common/messages.hpp"
#include "common/record_file.hpp"
#include "coupling/het_vol_frac.hpp"

using namespace kx;

namespace {
void prepare(calcite::System& s, const std::string& text) {
    s.r.flw.phirct.resize(2, 2);
    s.r.drv.e4.resize(2);
    for (i64 n = 1; n <= 2; ++n) s.r.flw.phirct(n, 1) = s.r.drv.e4(n) = 0.25;
    std::ofstream(s.r.files.path("min_volf.inp")) << text;
}
}  // namespace

TEST(HetVolFrac, AmountsAreaTermsAndEcho) {
    calcite::System s(2);
    prepare(s, "fractions of the two blocks\nAA  1 0.25\nAA  2, 0.6\n");
    auto& cs = s.r.chs;
    cs.isarea.block(1, 1) = 2;
    cs.isarea.block(2, 1) = 0;
    s.r.chin.preckin(1, 8) = 0.01;
    s.r.chin.minprop(1, 1) = 100.09;
    Arr<double> area(1), radius(1);
    area(1) = 50.0;
    radius(1) = 0.0;
    coupling::get_het_vol_frac(s.r, area, radius);
    const double vm = calcite::kVmCalcite;
    const double f[3] = {0, 0.25, 0.6};
    for (i64 n = 1; n <= 2; ++n) {
        const double amount = f[n] * 0.75 / vm;
        EXPECT_DOUBLE_EQ(cs.vmineral.amount(n, 1), amount);
        EXPECT_DOUBLE_EQ(cs.vmineral.step_amount(n, 1), amount);
        EXPECT_DOUBLE_EQ(cs.vmineral.initial_amount(n, 1), amount);
        EXPECT_DOUBLE_EQ(cs.vmineral.unreactive_fraction(n), (1.0 - f[n]) * 0.75);
        EXPECT_EQ(cs.kincons2.grain_count(n, 1), 1.0);   // no radius given
    }
    // flag 2: area over the volume term (the mineral's own volume fraction decides)
    EXPECT_DOUBLE_EQ(cs.kincons2.area(1, 1), 50.0 / (0.25 * 0.75));
    // flag 0: area per gram turned into area per volume of mineral
    EXPECT_DOUBLE_EQ(cs.kincons2.area(2, 1), 50.0 * 0.1 * 100.09 / vm);
    const std::vector<std::string> want = {"fractions of the two blocks", "AA  1       0.2500", "AA  2       0.6000"};
    std::ifstream echo(s.r.files.path("min_volf.out"));
    std::vector<std::string> got;
    for (std::string l; std::getline(echo, l);) got.push_back(l);
    EXPECT_EQ(got, want);
}

TEST(HetVolFrac, ShortFileAndShortRecordNameTheLine) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"header\nAA  1 0.25\n", "min_volf.inp, line 3"},
        {"header\nAA  1 0.25\nAA  2\n", "min_volf.inp, line 3, field volume fraction 1"},
        {"header\nAA  1 x\nAA  2 0.1\n", "min_volf.inp, line 2, field volume fraction 1"},
    };
    for (const auto& c : cases) {
        calcite::System s(2);
        prepare(s, c.text);
        Arr<double> area(1), radius(1);
        try {
            coupling::get_het_vol_frac(s.r, area, radius);
            ADD_FAILURE() << c.text;
        } catch (const RunStop& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
    calcite::System s(2);
    Arr<double> area(1), radius(1);
    EXPECT_THROW(coupling::get_het_vol_frac(s.r, area, radius), RunStop);   // no file
}
