/*
 * Checks the Fortran-style field layer in both directions, text out and text in. Writing is
 * compared character by character with a table read from the test data and with a few literals.
 * Reading takes field texts to numbers, and refused text must come back as an empty optional. A
 * round trip then feeds written fields to the reader, with tolerances set by the digits each field
 * keeps.
 */
#include "common/fixed_format.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace fmt = kx::fmt;

// Every (descriptor, value) pair of the table was written by gfortran
// (tools/format_table); the layer must give the same characters.
TEST(FixedFormatWrite, MatchesFortranCompilerOutput) {
    std::ifstream in(std::string(KX_TEST_DATA) + "/format/gfortran_edits.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        const auto sp1 = line.find(' ');
        const auto sp2 = line.find(' ', sp1 + 1);
        const auto bar = line.find('|');
        // A line such as "F8.3 1.5 |   1.500|" splits into F8.3, 1.5 and the text between the
        // first and last bar, whose leading blanks count.
        const std::string desc = line.substr(0, sp1);
        const std::string lit = line.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string want = line.substr(bar + 1, line.rfind('|') - bar - 1);
        const char kind = desc[0];
        const std::string rest = desc.substr(desc[1] == 'S' ? 2 : 1);
        // stoi stops at the dot, so 12.4 gives width 12; without a dot, d stays 0.
        const int w = std::stoi(rest);
        const auto dot = rest.find('.');
        const int d = dot == std::string::npos ? 0 : std::stoi(rest.substr(dot + 1));
        std::string got;
        if (kind == 'I') {
            got = fmt::I(std::stoll(lit), w);
        } else {
            const double v = std::strtod(lit.c_str(), nullptr);
            // ES has to be tested first, because its kind is also 'E'.
            if (desc[1] == 'S') got = fmt::ES(v, w, d);
            else if (kind == 'F') got = fmt::F(v, w, d);
            else if (kind == 'E') got = fmt::E(v, w, d);
            else if (kind == 'G') got = fmt::G(v, w, d);
        }
        EXPECT_EQ(got, want) << desc << " of " << lit;
        ++checked;
    }
    // An empty table would otherwise pass without one comparison.
    EXPECT_GT(checked, 0);
}

TEST(FixedFormatWrite, AlphaAndBlanks) {
    EXPECT_EQ(fmt::A("ABC", 5), "ABC  ");
    EXPECT_EQ(fmt::A("ABCDEFG", 5), "ABCDE");
    EXPECT_EQ(fmt::X(3), "   ");
    // The start position counts from 1, and blanks fill what the text lacks.
    EXPECT_EQ(fmt::field("ab", 2, 4), "b   ");
}

TEST(FixedFormatRead, Reals) {
    struct Case { const char* text; int d; double want; };
    // d places the point only where the text has none: 12345 with d = 3 is 12.345, and 3E2 with d
    // = 1 is 0.3 times 100.
    const Case cases[] = {
        {"          ", 0, 0.0},   {"  1.5     ", 0, 1.5},  {"1 . 5", 0, 1.5},
        {"   12345  ", 3, 12.345}, {"12345", 0, 12345.0}, {"1.0E5", 0, 1.0e5},
        {"1.0D-3", 0, 1.0e-3},    {"1.0-3", 0, 1.0e-3},   {"2.5+2", 0, 250.0},
        {"-.5e1", 0, -5.0},       {"+7", 2, 0.07},        {"1e3", 0, 1000.0},
        {"3E2", 1, 30.0},         {"-", 0, 0.0},          {"1.E+05", 0, 1.0e5},
    };
    for (const auto& c : cases) {
        auto v = fmt::read_real(c.text, c.d);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.want) << c.text;
    }
    for (const char* bad : {"abc", "1.0.0", "1.0E", "1,5", "1.0x", "E5", "1.0E+"})
        EXPECT_FALSE(fmt::read_real(bad).has_value()) << bad;
}

TEST(FixedFormatRead, Integers) {
    EXPECT_EQ(fmt::read_int("     "), 0);
    EXPECT_EQ(fmt::read_int("  42 "), 42);
    EXPECT_EQ(fmt::read_int(" 4 2 "), 42);
    EXPECT_EQ(fmt::read_int("-17"), -17);
    // The last text, about 1e20, exceeds 64 bits and must give no value.
    for (const char* bad : {"1.0", "x", "12a", "99999999999999999999"})
        EXPECT_FALSE(fmt::read_int(bad).has_value()) << bad;
}

// What is written in a field reads back as the same number to its precision.
TEST(FixedFormatRoundTrip, WrittenFieldsReadBack) {
    for (double v : {0.0, 1.0, -2.5, 1.234567e-7, 9.87654e12, -3.3e-300, 123.456}) {
        const auto e = fmt::read_real(fmt::E(v, 20, 13));
        ASSERT_TRUE(e);
        // Thirteen digits after "0." round within 5e-13 of v, four within 5e-4; for zero the
        // tolerance is zero.
        EXPECT_NEAR(*e, v, std::abs(v) * 1e-12);
        const auto g = fmt::read_real(fmt::G(v, 10, 4));
        ASSERT_TRUE(g);
        EXPECT_NEAR(*g, v, std::abs(v) * 1e-3);
    }
}

// A number printed for the user to copy into a 10-column input field: the
// Fw.d or ESw.d text that reads back closest to it, exact where one is.
TEST(FixedFormatWrite, ClosestTextOfAField) {
    // 13900 fits exactly in both forms, and the ES text is expected; 13107200 would lose digits as
    // 1.311E+07, so F wins.
    const std::pair<double, const char*> cases[] = {
        {1.39e4, " 1.390E+04"},     {13107200.0, "13107200.0"}, {0.0123456789, "0.01234568"},
        {1234.56789, "1234.56789"}, {1e-9, " 1.000E-09"},   {2.5e12, " 2.500E+12"},
    };
    for (const auto& [v, want] : cases) {
        EXPECT_EQ(fmt::closest(v, 10), want) << v;
        EXPECT_EQ(fmt::closest(v, 10).size(), 10u);
    }
}
