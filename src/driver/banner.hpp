#pragma once
// Fixed texts of the listing: version label, release date, block letters,
// reference list, notice and title block.
#include <string>
#include <string_view>
#include <vector>

#include "common/record_file.hpp"
#include "common/run.hpp"

namespace kx::driver {

inline constexpr std::string_view VERSION_LABEL = "V1.0.0   ";     // 9 characters
inline constexpr std::string_view RELEASE_DATE = "21 Dec. 2026";   // 12 characters

std::vector<std::string> block_letters();
void kalventrix_references(RecordFile& unit);
void notice(RecordFile& unit);
void dv2title(RecordFile& unit);

// Pieces of the run driver that tests call on their own.
void io(Run& r);
void flop(Run& r);
void option_table(Run& r);
void end_of_run(Run& r, double input_time);

}  // namespace kx::driver
