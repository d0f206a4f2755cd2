/*
 * Wraps a record file so that readers get width-limited records, typed items and errors tied to a
 * line. Records read through next are cut to the width, while list reads and record_at work on the
 * uncut lines. Items are typed on request, and an accessor that returns false leaves its output
 * argument untouched.
 */
#include "chem_input/db_reader.hpp"

#include "chem_input/db_common.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

DbFile::DbFile(Run& r, const std::string& name, std::size_t width)
    : r_(r), name_(name), f_(&r.files.get(name)), width_(width) {}

bool DbFile::next(std::string& rec) {
    if (!f_->read(rec)) return false;
    if (rec.size() > width_) rec.resize(width_);
    return true;
}

std::string DbFile::record_at(i64 l) const {
    const auto& ls = f_->lines();
    if (l < 1 || l > static_cast<i64>(ls.size())) return {};
    return ls[static_cast<std::size_t>(l - 1)];
}

void DbFile::fail(const std::vector<std::string>& lines, i64 at_line) {
    for (const auto& l : lines) to_log(r_, l);
    const i64 l = at_line > 0 ? at_line : line();
    input_error(name_, l, "", lines.empty() ? "read error" : rtrim(lines.front()));
}

bool Items::text(std::size_t k, std::string& out) const {
    if (k >= it_.items.size()) return false;
    out = it_.items[k];
    return true;
}

bool Items::real(std::size_t k, double& out) const {
    if (k >= it_.items.size() || it_.nulls[k]) return false;
    const auto v = fmt::read_real(it_.items[k], 0);
    if (!v || it_.items[k].empty()) return false;
    out = *v;
    return true;
}

bool Items::integer(std::size_t k, i64& out) const {
    if (k >= it_.items.size() || it_.nulls[k]) return false;
    const auto v = fmt::read_int(it_.items[k]);
    if (!v || it_.items[k].empty()) return false;
    out = *v;
    return true;
}

}  // namespace kx::chem_input
