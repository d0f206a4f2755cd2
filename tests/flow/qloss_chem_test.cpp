// The stand-alone form of the reaction sources of the water-NaCl-CO2 module:
// the CO2 source leaves the CO2 equation of every element, the water source
// the water equation where the source option feeds water back, and nothing
// else of the residuals changes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/record_file.hpp"
#include "common/run.hpp"
#include "flow/multi.hpp"

namespace {

using kx::i64;

TEST(QlossChem, SubtractsTheModulesReactionSourcesFromTheResiduals) {
    constexpr i64 NEL = 3, NEQ = 4;   // water, salt, CO2, heat
    struct Case {
        i64 ico2, flumu;
        bool co2, water;
    };
    const Case cases[] = {{0, 1, false, false}, {1, 1, true, false}, {2, 1, true, true}, {3, 1, true, true},
                          {2, 0, true, false}};
    const std::string vers_path =
        (std::filesystem::temp_directory_path() / ("kx_qloss_chem_VERS_" + std::to_string(::getpid()))).string();
    for (const Case& c : cases) {
        SCOPED_TRACE("ico2 " + std::to_string(c.ico2) + ", CO2 a flow component " + std::to_string(c.flumu));
        kx::Run r;
        kx::RecordFile vers(vers_path);
        vers.open_new();
        r.vers.attach(&vers);
        r.drv.eos_indicator = 14;
        r.drv.nn.nel = NEL;
        r.drv.nn.neq = NEQ;
        r.drv.nn.nk1 = NEQ;
        r.drv.bc = NEL;
        r.flw.p4.resize(NEL * NEQ + 1);
        for (i64 k = 1; k <= NEL * NEQ; ++k) r.flw.p4(k) = 10.0 * static_cast<double>(k);
        r.cpl.ico2[1] = c.ico2;
        r.cpl.co2m_flumu = c.flumu;
        r.cpl.reactco2.resize(NEL);
        r.cpl.reacth2o.resize(NEL);
        r.cpl.dhreactsum.resize(NEL, 5.0);
        for (i64 n = 1; n <= NEL; ++n) {
            r.cpl.reactco2(n) = 0.25 * static_cast<double>(n);
            r.cpl.reacth2o(n) = -0.5 * static_cast<double>(n);
        }
        kx::flow::qloss_chem(r);
        for (i64 n = 1; n <= NEL; ++n) {
            const double w = 10.0 * static_cast<double>((n - 1) * NEQ + 1);
            EXPECT_EQ(r.flw.p4((n - 1) * NEQ + 1), c.water ? w + 0.5 * static_cast<double>(n) : w) << n;
            EXPECT_EQ(r.flw.p4((n - 1) * NEQ + 2), w + 10.0) << n;   // salt
            EXPECT_EQ(r.flw.p4((n - 1) * NEQ + 3), c.co2 ? w + 20.0 - 0.25 * static_cast<double>(n) : w + 20.0) << n;
            EXPECT_EQ(r.flw.p4((n - 1) * NEQ + 4), w + 30.0) << n;   // heat: no reaction heat here
        }
        kx::flow::qloss_chem(r);
        ASSERT_EQ(vers.lines().size(), 1u);
        EXPECT_EQ(vers.lines()[0], "      QLOSS_chem  1.0   14 January     2016      Modify source terms for chemical "
                                   "reactions (H2O, CO2, etc.");
        vers.close();
    }
    std::filesystem::remove(vers_path);
}

}  // namespace
