#pragma once
#include <string>
#include <string_view>

namespace kx::chem_input {

// Brings a species name into its one written form: left-adjusted, lower case,
// and a run of 2 to 6 charge signs written as the sign and its count
// (Ca++ -> ca+2). `buf` is worked on as an 80-character blank-padded buffer.
void name_conv(std::string& buf);

// The usual call: a 20-character name in, its normal 20-character form out.
std::string normalise_name(std::string_view name);

}  // namespace kx::chem_input
