// The printed flow output in flow.out, compared line by line with listings
// composed independently by tests/data/output/listing_reference.py.
#include <gtest/gtest.h>

#include "flow/cycit_parts.hpp"
#include "output_test_fixture.hpp"

namespace {

using namespace kx_output_test;

const std::string& reference_dir() {
    static const std::string dir = [] {
        const std::string d = fresh_dir("listing_reference");
        EXPECT_TRUE(python(script("listing_reference.py") + " " + d));
        return d;
    }();
    return dir;
}

struct Case {
    const char* fixture;
    i64 kdata, mop24;
};

std::string case_name(const Case& c) {
    return std::string(c.fixture) + "_" + std::to_string(c.kdata) + "_" + std::to_string(c.mop24);
}

std::vector<std::string> printed(const Case& c) {
    kx::Run r(fresh_dir("listing_" + case_name(c)));
    load_fixture(r, reference_dir() + "/fixture_" + c.fixture + ".txt");
    r.drv.dop.kdata = c.kdata;
    r.drv.svz.mop[24] = c.mop24;
    r.out().open_new();
    kx::flow::out(r);
    return r.out().lines();
}

void expect_same_listing(const Case& c) {
    const auto expected = read_lines(reference_dir() + "/listing_" + case_name(c) + ".txt");
    ASSERT_FALSE(expected.empty()) << case_name(c);
    const auto got = printed(c);
    const std::size_t n = std::min(expected.size(), got.size());
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(got[i], expected[i]) << case_name(c) << ", line " << i + 1;
    EXPECT_EQ(got.size(), expected.size()) << case_name(c);
}

}  // namespace

// Five elements (one dry, one above 1000 deg C), six connections (one to an
// unknown element, one without flow) and twelve sources: injections of each
// kind, a three-layer deliverability well, a single deliverability source, an
// unknown element, a producer without fractional flows and a two-layer well
// at the end of the list. Every print level and diffusion option.
TEST(PrintedFlowOutput, EveryPrintLevelAndDiffusionOption) {
    for (i64 k : {0, 1, 2, 3, 4, 14})
        for (i64 m : {0, 1, 2}) expect_same_listing({"base", k, m});
}

// Two components, permeability modifiers shown instead of the liquid density,
// an unconverged state (P = X1 + DX1) and a step number too wide for I4.
TEST(PrintedFlowOutput, TwoComponentsModifiersAndUnconvergedState) {
    for (i64 k : {1, 2, 3, 5}) expect_same_listing({"alt", k, 0});
}

// 100 elements, 99 connections and 60 sources: the repeated table heads
// with page breaks, counted by entry number across skipped entries.
TEST(PrintedFlowOutput, PageBreaksOfLongTables) {
    expect_same_listing({"big", 3, 1});
    expect_same_listing({"big", 2, 0});
    expect_same_listing({"big", 14, 0});
}

// Without sinks and sources neither the source table nor the closing separator.
TEST(PrintedFlowOutput, NoSources) {
    expect_same_listing({"nosrc", 2, 0});
    expect_same_listing({"nosrc", 4, 0});
}

// The listing of the first call decides whether the plot files exist.
TEST(PrintedFlowOutput, PlotFilesOnlyFromAFirstCallAtLevelFourOrMore) {
    for (i64 k : {3, 4}) {
        kx::Run r(fresh_dir("plot_open_" + std::to_string(k)));
        load_fixture(r, reference_dir() + "/fixture_base.txt");
        r.drv.dop.kdata = k;
        kx::flow::out(r);
        EXPECT_EQ(r.files.has("flowdata.tec") && r.files.get("flowdata.tec").is_open(), k == 4);
        EXPECT_EQ(r.files.has("flowvector.tec") && r.files.get("flowvector.tec").is_open(), k == 4);
    }
}
