/*
 * Compares what name_conv leaves in a string with the expected species name, covering lowered
 * letters, dropped leading blanks, runs of signs turned into a sign and a digit, long names and a
 * second pass.
 */
#include "chem_input/name_conv.hpp"

#include <gtest/gtest.h>

using kx::chem_input::name_conv;

namespace {
std::string conv(const std::string& s) {
    std::string b = s;
    name_conv(b);
    // Signs are replaced in place and the rest is blanked, so "Al+++" ends in a blank that must go
    // before comparing.
    const auto e = b.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : b.substr(0, e + 1);
}
}  // namespace

TEST(NameConv, Table) {
    // At most six signs form one run: eight give "+6", four blanks, then "+2".
    const std::pair<std::string, std::string> cases[] = {
        {"Ca++", "ca+2"},         {"SO4--", "so4-2"},     {"  Al+++", "al+3"},
        {"Fe++++", "fe+4"},       {"X++++++", "x+6"},     {"H+", "h+"},
        {"Cl-", "cl-"},           {"NH4+", "nh4+"},       {"CO3-2", "co3-2"},
        {"X+++Y", "x+3 y"},       {"X++Y", "x+2y"},       {"X+++++++", "x+6    +"},
        {"X++++++++", "x+6    +2"}, {"X+-", "x+-"},        {"++", "++"},
        {"+++", "++2"},           {"\tCa++", "\tca+2"},   {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(conv(in), want) << "input '" << in << "'";
}

TEST(NameConv, LongNamesOnlyAdjustedAndLowered) {
    const std::string longname = "  " + std::string(75, 'A') + "++";
    // Only the two leading blanks go; the signs stay unconverted.
    const std::string got = conv(longname);
    EXPECT_EQ(got, std::string(75, 'a') + "++");
}

TEST(NameConv, Idempotent) {
    for (std::string s : {"Ca++", "X+++Y", "SO4--", "X++++++++", "+++"}) {
        std::string a = s;
        name_conv(a);
        std::string b = a;
        name_conv(b);
        EXPECT_EQ(a, b) << s;
    }
}
