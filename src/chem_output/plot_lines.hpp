#pragma once
// Building blocks of the chemical plot and time-series files: numeric field
// specs, rows of values that wrap after a fixed number of fields, quoted names.
#include <string>
#include <vector>

#include "common/array.hpp"

namespace kx::chem_output {

// One numeric edit: ESw.d ('S'), Fw.d ('F'); `lead` text before the field
// (a blank or a comma), `tail` text after it.
struct Field {
    char kind = 'S';
    int w = 12, d = 4;
    std::string lead, tail;
    std::string operator()(double v) const;
};
inline Field es(int w, int d, std::string lead = "", std::string tail = "") { return {'S', w, d, std::move(lead), std::move(tail)}; }
inline Field ff(int w, int d, std::string lead = "", std::string tail = "") { return {'F', w, d, std::move(lead), std::move(tail)}; }

// A row layout: the fixed fields, then `per_line` repeated fields. A longer
// row continues on a new line, either with the whole layout again from its
// first field (`restart_all`) or with the repeated fields only.
struct RowLayout {
    std::vector<Field> fixed;
    Field rep;
    i64 per_line = 250;
    bool restart_all = true;
    std::vector<std::string> lines(const std::vector<double>& v) const;
};

// Lines of text items: the first items in their own widths (each with its own
// lead), then items in `rep_w` columns after `rep_lead`, `per_line` to a line;
// continuation lines hold repeated items only. Items are right-aligned.
struct TextItem {
    std::string lead;
    int w;
};
std::vector<std::string> text_lines(const std::vector<std::string>& items, const std::vector<TextItem>& fixed,
                                    const std::string& rep_lead, int rep_w, i64 per_line);

// The first `n` characters of a name without trailing blanks, between double quotes.
std::string quoted(const std::string& name, std::size_t n);
// A prefixed name ("t_", "X_") cut so that, with its quotes, it fits `w` columns.
std::string quoted_prefixed(const std::string& prefix, const std::string& name, std::size_t n, std::size_t w);

// Value field of the digit option MOPR(7) for the snapshot files: `mineral`
// selects the mineral column of the table, `csv` the comma-separated style.
// Returns false when the rows are comma-separated (MOPR(7) 0 or 4 in that style).
// A field that would leave no blank before a negative value gets one.
bool snapshot_value_field(i64 mopr7, bool mineral, bool csv, Field& f);

}  // namespace kx::chem_output
