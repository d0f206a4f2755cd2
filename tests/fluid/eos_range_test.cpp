/*
 * Checks how the equation-of-state layer keeps primary variables in range: getproperval clamps an
 * updated value and corrects its increment, while getproperdel picks the direction of a small
 * step. The tests share one run, whose failure flag persists between calls, so it is cleared
 * before each check that reads it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/messages.hpp"
#include "fluid/eos.hpp"

namespace {

kx::Run& run() {
    static kx::Run r("/tmp");
    return r;
}

}  // namespace

TEST(EosRangeCheck, ValuesAreClampedAndIncrementsCorrected) {
    auto& r = run();
    struct Case { kx::i64 id; double v; double want; };
    // Ids 2 and 3 have a gap between two valid ranges, and a value inside it goes to one edge or
    // the other: for id 2, 1.2 drops to 0.999 but 1.6 rises to 9.999. Ids 5 and 6 pass through
    // unchanged.
    const Case cases[] = {
        {1, 8.0e7, 8.0e7},   {1, 9.0e7, 8.0e7},   {1, 500.0, 1000.0},  {2, 1.2, 0.999},
        {2, 1.6, 9.999},     {2, 11.0, 10.999},   {2, -0.1, 0.0},      {3, 5.0, 1.0},
        {3, 7.0, 9.999},     {3, 11.5, 11.001},   {3, 10.5, 10.5},     {4, 1.5, 1.0},
        {6, -123.0, -123.0}, {5, 0.3, 0.3},
    };
    for (const auto& c : cases) {
        const double x = 0.25;
        // x + dv starts at the unclamped value; for 9.0e7 clamped to 8.0e7, dv must come back as
        // 79999999.75.
        double dv = c.v - x;
        r.flw.konit.fail = 0;
        const double got = kx::fluid::getproperval(r, c.id, c.v, dv, x);
        EXPECT_DOUBLE_EQ(got, c.want) << "id " << c.id << " v " << c.v;
        EXPECT_DOUBLE_EQ(x + dv, got) << "increment must land on the value in use";
        EXPECT_EQ(r.flw.konit.fail, 0);
    }
}

TEST(EosRangeCheck, NotANumberSetsFailureFlagThree) {
    auto& r = run();
    for (kx::i64 id : {1, 2, 3, 4}) {
        double dv = 0.0;
        r.flw.konit.fail = 0;
        kx::fluid::getproperval(r, id, std::numeric_limits<double>::quiet_NaN(), dv, 1.0);
        EXPECT_EQ(r.flw.konit.fail, 3) << id;
    }
    // Leaves no failure behind in the shared run.
    r.flw.konit.fail = 0;
}

TEST(EosRangeCheck, UnknownIdStops) {
    auto& r = run();
    double dv = 0.0;
    EXPECT_THROW(kx::fluid::getproperval(r, 7, 1.0, dv, 1.0), kx::RunStop);
    double del = 1.0;
    EXPECT_THROW(kx::fluid::getproperdel(r, 7, 1.0, del), kx::RunStop);
}

TEST(EosIncrementCheck, IncrementsAboveTheUpperBoundAreReversed) {
    auto& r = run();
    struct Case { kx::i64 id; double x; double del; double want; };
    const Case cases[] = {
        {1, 6.99e7, 2.0e5, 6.99e7 - 2.0e5},
        {1, 1.0e7, 10.0, 1.0e7 + 10.0},
        {2, 0.9999999, 1e-6, 0.9999999 - 1e-6},
        {2, 10.9995, 1e-3, 10.9995 - 1e-3},
        {3, 10.5, 1e-8, 10.5 + 1e-8},
        {4, 1.0, 1e-8, 1.0 - 1e-8},
    };
    for (const auto& c : cases) {
        double del = c.del;
        const double got = kx::fluid::getproperdel(r, c.id, c.x, del);
        EXPECT_DOUBLE_EQ(got, c.want) << c.id;
        EXPECT_DOUBLE_EQ(c.x + del, got);
    }
}

TEST(EosEnthalpyFactor, HaqsClosedForm) {
    EXPECT_DOUBLE_EQ(kx::fluid::haqs(5.0, 0.02, 0.02), 5.0);
    EXPECT_NEAR(kx::fluid::haqs(5.0, 0.0, 1.0 / 3.0), 15.0, 1e-9);
}
