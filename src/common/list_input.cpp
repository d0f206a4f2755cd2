/*
 * Splits free-format records into text items and stores them through typed pointers. split_list
 * turns a record into items, null flags and a slash flag; feed hands these to the targets in
 * order, and assign converts each by the pointer type its target holds. The target index runs on
 * from record to record, so the file form of list_read reads until the targets are used up or feed
 * stops early.
 */
#include "common/list_input.hpp"

#include <cctype>

#include "common/fixed_format.hpp"
#include "common/record_file.hpp"

namespace kx {

namespace {
constexpr long kMaxRepeat = 100000;
}

ListItems split_list(std::string_view r) {
    ListItems out;
    std::size_t i = 0;
    const std::size_t n = r.size();
    bool need_value = true;   // at a comma (or the record start) no value has been seen yet
    auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < n) {
        while (i < n && is_blank(r[i])) ++i;
        if (i >= n) break;
        char c = r[i];
        if (c == '/') {
            out.slash = true;
            break;
        }
        // In "1,,3" the first comma is consumed below as the separator after 1, so only the second
        // arrives here and puts one null between 1 and 3.
        if (c == ',') {
            if (need_value) {  // ",," or a leading comma: a null value
                out.items.emplace_back();
                out.nulls.push_back(true);
            }
            need_value = true;
            ++i;
            continue;
        }
        std::string tok;
        bool quoted = false;
        if (c == '\'' || c == '"') {
            quoted = true;
            const char q = c;
            ++i;
            while (i < n) {
                if (r[i] == q) {
                    // A doubled quote stands for one quote character: 'it''s' gives it's. Without
                    // a closing quote the text runs to the end of the record.
                    if (i + 1 < n && r[i + 1] == q) {
                        tok.push_back(q);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                tok.push_back(r[i++]);
            }
        } else {
            while (i < n && !is_blank(r[i]) && r[i] != ',' && r[i] != '/') tok.push_back(r[i++]);
        }
        // r*value and r* (null repeated r times)
        bool expanded = false;
        // Quoted text is never a repeat count: '3*x' stays one item of three characters.
        if (!quoted) {
            const auto star = tok.find('*');
            if (star != std::string::npos && star > 0) {
                bool digits = true;
                for (std::size_t k = 0; k < star; ++k)
                    if (!std::isdigit(static_cast<unsigned char>(tok[k]))) digits = false;
                // A repeat count beyond any record's reach is not a count: the token stays
                // as written and fails to convert.
                if (digits && (star > 6 || std::stol(tok.substr(0, star)) > kMaxRepeat)) digits = false;
                if (digits) {
                    // "3*5" adds the item "5" three times.
                    const long rep = std::stol(tok.substr(0, star));
                    std::string val = tok.substr(star + 1);
                    bool null = val.empty();
                    if (null && i < n && (r[i] == '\'' || r[i] == '"')) null = false;  // rare: r*'text'
                    for (long k = 0; k < rep; ++k) {
                        out.items.push_back(val);
                        out.nulls.push_back(null);
                    }
                    expanded = true;
                }
            }
        }
        if (!expanded) {
            out.items.push_back(tok);
            out.nulls.push_back(false);
        }
        need_value = false;
        // a value followed by a comma: consume that comma as the separator
        while (i < n && is_blank(r[i])) ++i;
        if (i < n && r[i] == ',') {
            ++i;
            need_value = true;
        }
    }
    return out;
}

namespace {

bool assign(const ListTarget& t, const std::string& tok) {
    if (auto p = std::get_if<double*>(&t.dest)) {
        auto v = fmt::read_real(tok, 0);
        // read_real takes a blank field as 0, so an empty token, such as one from '', is refused
        // here instead of storing 0.
        if (!v || tok.empty()) return false;
        **p = *v;
    } else if (auto q = std::get_if<std::int64_t*>(&t.dest)) {
        auto v = fmt::read_int(tok);
        if (!v || tok.empty()) return false;
        **q = *v;
    } else {
        **std::get_if<std::string*>(&t.dest) = tok;
    }
    return true;
}

// Feed the items of one record to the targets from `k` on.
bool feed(const ListItems& it, const std::vector<ListTarget>& targets, ListResult& res, std::size_t& k) {
    for (std::size_t j = 0; j < it.items.size() && k < targets.size(); ++j) {
        // A null leaves the target's old value in place, yet uses up that target and counts in
        // `filled`.
        if (!it.nulls[j] && !assign(targets[k], it.items[j])) {
            res.status = ListStatus::bad_token;
            res.bad = it.items[j];
            return false;
        }
        ++k;
        ++res.filled;
    }
    // Once the last target is served, a slash no longer matters and the status stays `filled`.
    if (it.slash && k < targets.size()) {
        res.status = ListStatus::slash;
        return false;
    }
    return true;
}

}  // namespace

ListResult list_read(RecordFile& f, const std::vector<ListTarget>& targets) {
    ListResult res;
    std::size_t k = 0;
    std::string line;
    // At least one record is read even with no targets; a blank record yields no items, so the
    // loop moves on to the next.
    do {
        if (!f.read(line)) {
            res.status = ListStatus::end_of_file;
            return res;
        }
        res.line = f.position();
        if (!feed(split_list(line), targets, res, k)) return res;
    } while (k < targets.size());
    return res;
}

ListResult list_read(std::string_view text, const std::vector<ListTarget>& targets) {
    ListResult res;
    std::size_t k = 0;
    if (!feed(split_list(text), targets, res, k)) return res;
    // Without a following record to continue on, running out of items counts as end of file.
    if (k < targets.size()) res.status = ListStatus::end_of_file;
    return res;
}

}  // namespace kx
