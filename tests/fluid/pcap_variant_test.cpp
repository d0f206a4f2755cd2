// Capillary-pressure variant with a three-phase entry: the power-law type 9,
// the van Genuchten type 12 with its linear extension (two- and three-phase),
// and the hand-over of the other types to the standard two-phase family.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/run.hpp"
#include "fluid/pcap_variant.hpp"

using namespace kx::fluid;
using kx::i64;

namespace {

// A stand-in for the standard family that records what it was asked.
struct FakeFamily {
    std::vector<double> sl;
    int junction_calls = 0;
    PcapStandardFamily bind() {
        PcapStandardFamily f;
        f.pc = [this](kx::Run&, double s, double, i64 nmat) {
            sl.push_back(s);
            return -1000.0 * static_cast<double>(nmat) * (1.0 - s);
        };
        f.junctions = [this](kx::Run&) { ++junction_calls; };
        return f;
    }
};

void set_material(kx::Run& r, i64 m, i64 type, std::vector<double> c) {
    r.drv.rpcap.pcap_type[static_cast<std::size_t>(m)] = type;
    for (std::size_t k = 0; k < c.size(); ++k) r.drv.rpcap.pcap_params[k + 1][static_cast<std::size_t>(m)] = c[k];
}

}  // namespace

// With n = 2 the head function is f(S) = sqrt(S^-2 - 1), whose slope at 0.1 is
// -1000/sqrt(99): closed forms for the curve and its tangent extension.
TEST(PcapVariant, Type12TwoPhaseCurveAndExtension) {
    const std::array<double, 8> c = {0, 0.2, 2.0, 1.0, 3.0, 0, 0, 0};   // Sr, n, alpha_gn, alpha_nw
    const double g = -9.81;   // the sign of the gravity word does not matter
    const double k = 1000.0 * 9.81 * (1.0 / 1.0 + 1.0 / 3.0);
    // Effective saturation 0.5 at SL = 0.6.
    EXPECT_NEAR(pcap_variant_type12(c, g, 0.6), -k * std::sqrt(3.0), 1e-9);
    // Below 0.1 the tangent line: f(0.1) + (0.1 - S) 1000/sqrt(99).
    for (double s : {0.1, 0.05, 0.0}) {
        const double sl = 0.2 + s * 0.8;
        EXPECT_NEAR(pcap_variant_type12(c, g, sl), -k * (std::sqrt(99.0) + (0.1 - s) * 1000.0 / std::sqrt(99.0)),
                    1e-6)
            << s;
    }
    // Below the residual saturation the effective saturation is 0.
    EXPECT_DOUBLE_EQ(pcap_variant_type12(c, g, 0.1), pcap_variant_type12(c, g, 0.2));
}

// For any n the extension meets the curve at S = 0.1 with the curve's slope,
// and is a straight line below it.
TEST(PcapVariant, Type12ContinuousAndLinearBelowJunction) {
    for (double n : {1.5, 2.7, 5.0}) {
        const std::array<double, 8> c = {0, 0.1, n, 0.5, 2.0, 0, 0, 0};
        const double sj = 0.1 + 0.1 * 0.9;   // SL at effective saturation 0.1
        auto pc = [&](double sl) { return pcap_variant_type12(c, 9.81, sl); };
        const double h = 1e-7;
        EXPECT_NEAR(pc(sj + 1e-12), pc(sj), 1e-6 * std::abs(pc(sj))) << n;
        const double slope_above = (pc(sj + 2 * h) - pc(sj + h)) / h;
        const double slope_below = (pc(sj - h) - pc(sj - 2 * h)) / h;
        EXPECT_NEAR(slope_above, slope_below, 1e-4 * std::abs(slope_below)) << n;
        // Second differences vanish on the extension.
        const double a = pc(0.12), b = pc(0.14), d = pc(0.16);
        EXPECT_NEAR(a - 2 * b + d, 0.0, 1e-9 * std::abs(b)) << n;
        EXPECT_GT(std::abs(pc(0.12)), std::abs(pc(0.16)));   // magnitude grows as SL falls
    }
}

// Three-phase type 12 with n = 2, RHO = 800, |g| = 9.81: gas/non-aqueous from
// the total liquid, aqueous from the water; at low water the water value
// adds onto the gas/non-aqueous value.
TEST(PcapVariant, Type12ThreePhase) {
    const std::array<double, 8> c = {0, 0.0, 2.0, 1.0, 4.0, 0, 0, 0};
    const double rg = 9.81 * 800.0;
    std::array<double, 3> pcs{};
    pcap_variant_type12_3ph(c, -9.81, 800.0, 0.25, 0.25, pcs);   // Sw = 0.25, St = 0.5
    EXPECT_NEAR(pcs[2], -rg * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(pcs[1], -(rg / 4.0) * std::sqrt(15.0), 1e-9);
    pcap_variant_type12_3ph(c, -9.81, 800.0, 0.05, 0.45, pcs);   // Sw = 0.05 on the extension
    const double ext = std::sqrt(99.0) + 0.05 * 1000.0 / std::sqrt(99.0);
    EXPECT_NEAR(pcs[2], -rg * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(pcs[1], -rg * std::sqrt(3.0) - (rg / 4.0) * ext, 1e-6);
}

TEST(PcapVariant, PowerLawType9) {
    EXPECT_NEAR(pcap_variant_power(2e4, 2.0, 0.5), -5000.0, 1e-9);
    EXPECT_NEAR(pcap_variant_power(2e4, 0.5, 0.75), -1e4, 1e-9);
    EXPECT_EQ(pcap_variant_power(2e4, 2.0, 1.0), 0.0);
}

// Through the two entries: types 9 and 12 are the variant's own, every other
// type (1..8, 10, 11 and any value outside 1..12) goes to the standard family;
// the three-phase entry hands it the total liquid saturation and returns 0 as
// the second value.
TEST(PcapVariant, EntriesDispatchByType) {
    kx::Run r;
    r.drv.cyc.gf = -9.81;
    set_material(r, 1, 7, {0.5, 0.1, 1e-4, 0, 1.0, 0, 0});
    set_material(r, 2, 9, {2e4, 2.0});
    set_material(r, 3, 12, {0.2, 2.0, 1.0, 3.0});
    set_material(r, 4, 13, {});
    FakeFamily fam;
    const PcapStandardFamily f = fam.bind();

    double pc = 0;
    pcapflmj(r, 0.5, 20.0, pc, 1, f);
    EXPECT_DOUBLE_EQ(pc, -500.0);
    pcapflmj(r, 0.5, 20.0, pc, 2, f);
    EXPECT_NEAR(pc, -5000.0, 1e-9);
    pcapflmj(r, 0.6, 20.0, pc, 3, f);
    EXPECT_NEAR(pc, pcap_variant_type12({0, 0.2, 2.0, 1.0, 3.0, 0, 0, 0}, 9.81, 0.6), 1e-9);
    pcapflmj(r, 0.25, 20.0, pc, 4, f);
    EXPECT_DOUBLE_EQ(pc, -3000.0);
    EXPECT_EQ(fam.sl, (std::vector<double>{0.5, 0.25}));

    std::array<double, 3> pcs{};
    pcap_flmj(r, {0, 0.1, 0.3, 0.2}, 20.0, 900.0, pcs, 1, f);   // S2 + S3 = 0.5
    EXPECT_EQ(pcs[2], 0.0);
    EXPECT_DOUBLE_EQ(pcs[1], -500.0);
    EXPECT_DOUBLE_EQ(fam.sl.back(), 0.5);
    pcap_flmj(r, {0, 0.1, 0.3, 0.2}, 20.0, 900.0, pcs, 2, f);
    EXPECT_EQ(pcs[2], 0.0);
    EXPECT_NEAR(pcs[1], -5000.0, 1e-9);
    pcap_flmj(r, {0, 0.0, 0.25, 0.25}, 20.0, 800.0, pcs, 3, f);
    EXPECT_LT(pcs[2], 0.0);
    EXPECT_LT(pcs[1], 0.0);
}

// The first two-phase call writes the version record and computes the
// type-10 junctions; the three-phase entry repeats the junctions only while
// the two-phase entry has been called exactly once.
TEST(PcapVariant, VersionRecordAndJunctionSetUp) {
    {
        kx::Run r;
        kx::RecordFile& vers = r.files.get("VERS");
        vers.open_new();
        r.vers.attach(&vers);
        set_material(r, 1, 9, {1e4, 1.0});
        FakeFamily fam;
        const PcapStandardFamily f = fam.bind();
        std::array<double, 3> pcs{};
        pcap_flmj(r, {0, 0.5, 0.2, 0.3}, 20.0, 1000.0, pcs, 1, f);
        EXPECT_EQ(fam.junction_calls, 0);   // the two-phase entry was never called
        double pc = 0;
        pcapflmj(r, 0.5, 20.0, pc, 1, f);
        pcapflmj(r, 0.5, 20.0, pc, 1, f);
        EXPECT_EQ(fam.junction_calls, 1);
        ASSERT_EQ(vers.lines().size(), 1u);
        EXPECT_EQ(vers.lines()[0],
                  "      PCAP     1.2      24 March     2016      CAPILLARY PRESSURE AS FUNCTION OF SATURATION");
        pcap_flmj(r, {0, 0.5, 0.2, 0.3}, 20.0, 1000.0, pcs, 1, f);
        EXPECT_EQ(fam.junction_calls, 1);
    }
    {
        kx::Run r;
        set_material(r, 1, 9, {1e4, 1.0});
        FakeFamily fam;
        const PcapStandardFamily f = fam.bind();
        double pc = 0;
        std::array<double, 3> pcs{};
        pcapflmj(r, 0.5, 20.0, pc, 1, f);
        pcap_flmj(r, {0, 0.5, 0.2, 0.3}, 20.0, 1000.0, pcs, 1, f);
        pcap_flmj(r, {0, 0.5, 0.2, 0.3}, 20.0, 1000.0, pcs, 1, f);
        EXPECT_EQ(fam.junction_calls, 3);
    }
}
