/*
 * Turns numbers and names into the text lines of the plot files. A Field formats one value,
 * RowLayout::lines strings such fields into wrapped rows, and text_lines does the same for items
 * that are already text. The quoting helpers trim a name before they put the quotes on.
 */
#include "chem_output/plot_lines.hpp"

#include "common/fixed_format.hpp"

namespace kx::chem_output {

std::string Field::operator()(double v) const {
    return lead + (kind == 'F' ? fmt::F(v, w, d) : fmt::ES(v, w, d)) + tail;
}

// Wraps just before a value that no longer fits, so a row that exactly fills its line leaves no
// blank line behind; an empty row still gives one empty line. With 2 fixed fields, per_line 3 and
// 9 values, the lines hold 5 and 4 values under restart_all, otherwise 5, 3 and 1.
std::vector<std::string> RowLayout::lines(const std::vector<double>& v) const {
    std::vector<std::string> out;
    std::string line;
    const std::size_t nfix = fixed.size();
    const std::size_t full = nfix + static_cast<std::size_t>(per_line);
    std::size_t pos = 0;   // field position within the current line
    bool first = true;
    for (double x : v) {
        const std::size_t limit = first || restart_all ? full : static_cast<std::size_t>(per_line);
        if (pos == limit) {
            out.push_back(line);
            line.clear();
            pos = 0;
            first = false;
        }
        const bool fixed_part = (first || restart_all) && pos < nfix;
        line += fixed_part ? fixed[pos](x) : rep(x);
        ++pos;
    }
    if (!line.empty() || out.empty()) out.push_back(line);
    return out;
}

std::vector<std::string> text_lines(const std::vector<std::string>& items, const std::vector<TextItem>& fixed,
                                    const std::string& rep_lead, int rep_w, i64 per_line) {
    std::vector<std::string> out;
    std::string line;
    std::size_t k = 0;
    for (; k < items.size() && k < fixed.size(); ++k) line += fixed[k].lead + fmt::AR(items[k], fixed[k].w);
    i64 on_line = 0;
    for (; k < items.size(); ++k) {
        if (on_line == per_line) {
            out.push_back(line);
            line.clear();
            on_line = 0;
        }
        line += rep_lead + fmt::AR(items[k], rep_w);
        ++on_line;
    }
    out.push_back(line);
    return out;
}

namespace {
std::string cut(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, std::min(n, s.size()));
    // For an all-blank name npos + 1 wraps to 0, so the whole text is erased.
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}
}  // namespace

std::string quoted(const std::string& name, std::size_t n) { return "\"" + cut(name, n) + "\""; }

std::string quoted_prefixed(const std::string& prefix, const std::string& name, std::size_t n, std::size_t w) {
    // The 2 is for the quotes: prefix "t_" and w = 12 leave 8 characters.
    const std::size_t room = w > prefix.size() + 2 ? w - prefix.size() - 2 : 0;
    return "\"" + prefix + cut(name, std::min(n, room)) + "\"";
}

// MOPR(7) = 6 outside the mineral column gives w = 13 and d = 6; 13 - 6 is below 8, so a leading
// blank is added. On a false return f keeps its old content.
bool snapshot_value_field(i64 mopr7, bool mineral, bool csv, Field& f) {
    int w = 12, d = 4;
    switch (mopr7) {
    case 1: w = 9; d = 1; break;
    case 2: w = 10; d = 2; break;
    case 3: w = 11; d = 3; break;
    case 5: w = mineral || !csv ? 13 : 12; d = 5; break;
    case 6: w = mineral ? 14 : 13; d = 6; break;
    case 7: w = mineral ? 15 : 14; d = 7; break;
    case 8:
    case 9: w = mineral ? 16 : 15; d = 8; break;
    default:
        if (csv) return false;
        break;
    }
    // A negative value takes d + 7 columns: such a field gets a blank of its own.
    f = es(w, d, w - d < 8 ? " " : "");
    return true;
}

}  // namespace kx::chem_output
