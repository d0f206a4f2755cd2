#pragma once
// Small helpers shared by the thermodynamic-database readers: listings,
// record tests and name handling.
#include <string>
#include <vector>
#include <string_view>

#include "common/run.hpp"

namespace kx::chem_input {

// The listings the readers write to (opened by the chemical set-up; opened
// new here when a reader runs on its own).
RecordFile& runlog(Run& r);
RecordFile& chemout(Run& r);
void to_log(Run& r, std::string_view line);
void to_chem(Run& r, std::string_view line);
// One line to both the run log and the chemistry listing.
void both(Run& r, std::string_view line);
// Limit overrun: two lines to the run log, the same without leading blanks to the
// chemistry listing, then the stop.
[[noreturn]] void too_many(Run& r, const std::string& what, i64 limit);

// Normal form of a name without trailing blanks (20 characters at most).
std::string norm(std::string_view name);
// Trailing blanks removed.
std::string rtrim(std::string_view s);
// Same species name (trailing blanks ignored).
bool same_name(std::string_view a, std::string_view b);

// The first n characters of a record (shorter records stay as they are).
std::string head(std::string_view rec, std::size_t n);
// A record cut at its first '!', the rest blanked.
void strip_comment(std::string& rec);
// End record of an own-format block: 'null' or 'end' (quotes included) in columns 1-20.
bool is_end_record(std::string_view rec);
// Comment or blank record of the own-format complex, mineral, gas and surface blocks.
bool is_skip_record(std::string_view rec);
bool is_blank(std::string_view rec);

// Index 1..n of the first name equal to `name` in names(first+1 .. first+n), 0 when none.
i64 find_name(const Run& r, std::string_view name, i64 first, i64 n);

// Species whose activity coefficient the activity model treats as a dissolved gas.
bool is_dissolved_gas(std::string_view normal_name);

// The derived activity terms of aqueous species j from a0 and z.
void set_species_constants(Run& r, i64 j, double a0, double z);
// After the aqueous complexes of a database: stops on the first complex listed in the
// chemical input that the database did not hold (named with the database file), then
// rebuilds the list of all aqueous species (primary species, then the complexes).
// Lists every primary species of the chemical input that the database did not hold
// and stops when there is one.
void check_primaries_found(Run& r, const std::vector<bool>& found, i64 npri, const std::string& file);
// The stop for a species of the chemical system that the database lacks:
// `what` naming chemical.inp, the line of the species' record and `field`
// when chemical.inp named it (a system built otherwise stops with `what`).
[[noreturn]] void missing_in_database(const Run& r, i64 name_index, std::string_view field, const std::string& what);
// Opens the run's database `file` for reading. When it cannot be opened,
// writes `log_line` to the run log and stops with the system's reason and,
// for the database that solute.inp names, that file's line.
void open_database(Run& r, const std::string& file, std::string_view log_line);
// Records aqueous species j as a dissolved gas (at most eight are kept).
void add_dissolved_gas(Run& r, i64 j);
void finish_aqueous_list(Run& r, const std::vector<bool>& found, i64 nlisted, bool take_all, i64 npri,
                         const std::string& file);

}  // namespace kx::chem_input
