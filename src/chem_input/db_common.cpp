/*
 * Supplies the text tests, name look-ups, log output and error stops that go with reading a
 * chemical database. A database is checked and opened first; its records can then be classified
 * and their names compared with the 1-based name table in r.chin, where each list starts at its
 * own offset. Per-species constants and the combined aqueous list are written back to r.chin. A
 * name that was not found ends the run, with the input line that asked for it when that line is
 * known.
 */
#include "chem_input/db_common.hpp"

#include "common/messages.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "chem_input/name_conv.hpp"

namespace kx::chem_input {

namespace {
// The file is created on first use and stays open in r.files, so later messages follow the earlier
// ones instead of replacing them.
RecordFile& opened(Run& r, const char* name) {
    RecordFile& f = r.files.get(name);
    if (!f.is_open()) f.open_new();
    return f;
}
}  // namespace

RecordFile& runlog(Run& r) { return opened(r, "runlog.out"); }
RecordFile& chemout(Run& r) { return opened(r, "chemical.out"); }
void to_log(Run& r, std::string_view line) { runlog(r).write(line); }
void to_chem(Run& r, std::string_view line) { chemout(r).write(line); }

// Removes trailing blanks only; tabs and carriage returns stay. An empty or all-blank view gives
// an empty string.
std::string rtrim(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string norm(std::string_view name) { return rtrim(normalise_name(name)); }

// Trailing blanks do not count, so padded table names match short ones; case and leading blanks do
// count.
bool same_name(std::string_view a, std::string_view b) { return rtrim(a) == rtrim(b); }

std::string head(std::string_view rec, std::size_t n) { return std::string(rec.substr(0, std::min(n, rec.size()))); }

// Overwrites from the first '!' with blanks instead of cutting, so the record keeps its length for
// column reads: "ab!cd" becomes "ab" and three blanks.
void strip_comment(std::string& rec) {
    const auto p = rec.find('!');
    if (p != std::string::npos) rec.replace(p, std::string::npos, rec.size() - p, ' ');
}

// The marker needs its quotes and lower case, and must lie wholly within the first 20 characters.
bool is_end_record(std::string_view rec) {
    const std::string h = head(rec, 20);
    return h.find("'null'") != std::string::npos || h.find("'end'") != std::string::npos;
}

bool is_blank(std::string_view rec) { return rec.find_first_not_of(" \t\r") == std::string_view::npos; }

// The blank test comes first because it also catches an empty record, which makes rec[0] valid
// below. An asterisk marks a comment only when a blank follows it.
bool is_skip_record(std::string_view rec) {
    if (is_blank(rec)) return true;
    if (rec[0] == '#') return true;
    return rec.size() >= 2 && rec[0] == '*' && rec[1] == ' ';
}

// The result counts from the start of the list, not of the table: a match at names(first + 3)
// returns 3. Duplicates give the lowest position; 0 means no match.
i64 find_name(const Run& r, std::string_view name, i64 first, i64 n) {
    const auto& names = r.chin.names;
    for (i64 i = 1; i <= n; ++i)
        if (same_name(names(first + i), name)) return i;
    return 0;
}

bool is_dissolved_gas(std::string_view s) {
    const std::string n = rtrim(s);
    return n == "co2(aq)" || n == "ch4(aq)" || n == "h2(aq)" || n == "h2s(aq)" || n == "o2(aq)" ||
           n == "so2(aq)";
}

// Stores the charge-dependent constants of species j. For a0 = 1 and z = 2, re = 2 * (1 + 1.81 *
// 2) / 3 = 3.08; for z = 0 it is 2 * a0. The divisor is at least 1, so only the term divided by a0
// needs a zero guard.
void set_species_constants(Run& r, i64 j, double a0, double z) {
    auto& d = r.chin;
    const double az = std::fabs(z);
    const double f = z < 0.0 ? 1.91 : 1.81;
    const double re = 2.0 * (a0 + f * az) / (az + 1.0);
    d.chemcons.a0(j) = a0;
    d.chemcons.z(j) = z;
    d.chemcons.re(j) = re;
    d.chemcons2(j, 1) = z * z;
    d.chemcons2(j, 2) = az;
    d.chemcons2(j, 3) = re * re * re;
    d.chemcons2(j, 4) = a0 != 0.0 ? 166027.0 * z * z / a0 : 0.0;
    d.chemcons2(j, 5) = 0.19 * (az - 1.0);
}

// found is indexed from 1 and needs nlisted + 1 entries. The first listed species without a match
// stops the run before any name is copied; take_all skips that check.
void finish_aqueous_list(Run& r, const std::vector<bool>& found, i64 nlisted, bool take_all, i64 npri,
                         const std::string& file) {
    auto& d = r.chin;
    if (!take_all) {
        for (i64 k = 1; k <= nlisted; ++k)
            if (!found[static_cast<std::size_t>(k)]) {
                to_log(r, "");
                to_log(r, "Error: The defined secondary species:    " + d.names(NAMES_AQX + k) +
                              "               is not found in the database");
                missing_in_database(r, NAMES_AQX + k, "complex name",
                                    "the defined secondary species " + d.names(NAMES_AQX + k) +
                                        " is not found in the database " + file);
            }
    }
    // Primaries come first and complexes follow: with npri = 6, complex 1 lands at NAMES_AQ + 7.
    // ichemcons(1) must already hold the final number of complexes.
    for (i64 i = 1; i <= npri; ++i) d.names(NAMES_AQ + i) = d.names(i);
    for (i64 k = 1; k <= d.ichemcons(1); ++k) d.names(NAMES_AQ + npri + k) = d.names(NAMES_AQX + k);
}

void both(Run& r, std::string_view line) {
    to_log(r, line);
    to_chem(r, line);
}

[[noreturn]] void too_many(Run& r, const std::string& what, i64 limit) {
    to_log(r, "  " + what);
    to_log(r, "  Maximum allowed is: " + std::to_string(limit));
    to_chem(r, what);
    to_chem(r, "Maximum allowed is: " + std::to_string(limit));
    stop(what + " (maximum " + std::to_string(limit) + ")");
}

// Logs every missing primary before stopping, so one run shows them all. The stop message names
// the first and adds the total when there are more.
void check_primaries_found(Run& r, const std::vector<bool>& found, i64 npri, const std::string& file) {
    auto& d = r.chin;
    i64 first = 0, missing = 0;
    for (i64 i = 1; i <= npri; ++i)
        if (!found[static_cast<std::size_t>(i)]) {
            to_log(r, "Error: The primary species:    " + d.names(i) + "    is not found in the thermo database");
            if (++missing == 1) first = i;
        }
    if (missing > 0) {
        to_log(r, "Execution aborted - stop   ");
        std::string what = "primary species " + d.names(first) + " not found in the thermo database " + file;
        if (missing > 1) what += " (" + std::to_string(missing) + " primary species missing, listed in runlog.out)";
        missing_in_database(r, first, "species name", what);
    }
}

void missing_in_database(const Run& r, i64 name_index, std::string_view field, const std::string& what) {
    const auto& lines = r.chin.names_line;
    const i64 line = name_index >= 1 && name_index <= lines.size() ? lines(name_index) : 0;
    if (line > 0) input_error("chemical.inp", line, field, what);
    stop(what);
}

void open_database(Run& r, const std::string& file, std::string_view log_line) {
    const std::string path = r.files.path(file);
    std::string why;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        std::fclose(f);
        std::error_code ec;
        // On Linux, fopen can open a directory for reading, so a successful open does not yet
        // prove a readable file.
        if (std::filesystem::is_directory(path, ec)) why = "it is a directory";
    } else {
        why = std::strerror(errno);
    }
    if (!why.empty()) {
        to_log(r, log_line);
        const std::string what = "Error in opening database file: " + file + ": " + why;
        const auto& d = r.chin;
        // The line in solute.inp belongs to thermodat(1) alone; a failure on another file stops
        // without a line reference.
        if (d.thermodat_line > 0 && file == rtrim(d.thermodat(1)))
            input_error("solute.inp", d.thermodat_line, "database name", what);
        stop(what);
    }
    r.files.get(file).open_old();
}

// iso_ind(9) is the count and slots 1 to 8 hold species indices: a count of 2 becomes 3 and j goes
// to slot 3. Once eight are stored, further gases are ignored without a message.
void add_dissolved_gas(Run& r, i64 j) {
    auto& d = r.chin;
    if (d.iso_ind(9) >= 8) return;
    d.iso_ind(9) += 1;
    d.iso_ind(d.iso_ind(9)) = j;
}

}  // namespace kx::chem_input
