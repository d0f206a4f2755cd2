#pragma once
// Reporting helpers shared by the fluid correlations: the failure flag of the
// step state, listing and screen lines, and version-record ids. All of them
// may be called from the parallel chemistry loops.
#include <string>
#include <string_view>

#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

// Sets word 3 of konit (atomic store; several threads may fail at once).
void set_fail(Run& r, i64 value);
// One line on the flow listing, serialised across threads.
void listing(Run& r, const std::string& line);
// One line on the screen (standard output of the run), serialised.
void screen(Run& r, const std::string& line);
// Counts a call of a routine and writes its version record on the first one.
// The id is formed as "NAME     VERSION   DATE".
void version(Run& r, std::string_view name, std::string_view ver, std::string_view date,
             std::string_view purpose, std::string_view second = {});
// List-directed rendering of a real, as the screen records of these routines show it.
std::string list_real(double v);

}  // namespace kx::fluid
