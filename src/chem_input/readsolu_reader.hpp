#pragma once
// The record reader shared by the sections of readsolu: comment and blank
// skipping, free-format parsing, the echo helpers and the error paths.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/list_input.hpp"
#include "common/run.hpp"

namespace kx::chem_input {

// Joins texts into one line.
template <class... T>
std::string cat(const T&... parts) {
    std::string s;
    (s.append(std::string_view(parts)), ...);
    return s;
}

// A 5-character element name as one integer (blank-filled), for lookups.
inline std::uint64_t name_key(std::string_view name) {
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < 5; ++i)
        k = (k << 8) | static_cast<unsigned char>(i < name.size() ? name[i] : ' ');
    return k;
}

class SoluReader {
public:
    explicit SoluReader(Run& r);

    Run& r;
    RecordFile& in;
    RecordFile& out;   // solute.out
    RecordFile& log;   // runlog.out

    std::string rec;   // the record being handled, cut or blank-filled to 200 characters
    i64 line = 0;      // its line number in solute.inp

    // The next record that is neither a comment ("#" in column 1) nor blank.
    void next(std::string_view what);
    // The next record as it comes.
    void raw(std::string_view what);
    bool blank() const { return rec.find_first_not_of(' ') == std::string::npos; }
    bool blank20() const { return rec.find_first_not_of(' ') >= 20; }

    // Free-format parse of `text` (the record by default). `need_all`: running
    // out of values is an input error. A bad token always is.
    ListResult parse(const std::vector<ListTarget>& t, std::string_view field, bool need_all = true);
    ListResult parse(std::string_view text, const std::vector<ListTarget>& t, std::string_view field,
                     bool need_all = true);

    // Echo helpers: a section header with its star line, a free-format line
    // (one blank before the text), an echo line (two blanks before the text).
    void header(std::string_view text, int stars);
    void empty() { out.write(""); }
    void free(std::string_view text) { out.write(cat(" ", text)); }
    void echo(std::string_view text) { out.write(cat("  ", text)); }

    // Error path: the run log's notice, `listing_text` in the listing and the
    // start of the record, then the stop naming the file, line and field.
    [[noreturn]] void error_path(std::string_view field, std::string_view what,
                                 std::string_view listing_text = "error on input");
    [[noreturn]] void eof(std::string_view what);
};

void readsolu_output_selection(SoluReader& rd);  // printout control and the selection lists
void readsolu_zones(SoluReader& rd);             // chemical zones, step control, end of the reader

}  // namespace kx::chem_input
