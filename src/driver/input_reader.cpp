/*
 * Reads flow.inp record by record and turns fixed columns or free-format text into checked values.
 * Reader pairs each record with its line number, and the field functions use the pair to name the
 * line and columns when they stop the run, so callers get values without testing for errors. The
 * list functions fetch further records themselves when one is used up. The file position is the
 * only state kept between calls, so blocks must ask for their records in file order.
 */
#include "driver/input_reader.hpp"

#include <cmath>
#include <cstddef>
#include <exception>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::driver::inp {

namespace {

std::string columns(int col, int w) {
    return "columns " + std::to_string(col) + "-" + std::to_string(col + w - 1);
}

std::string named(int col, int w, std::string_view what) {
    return columns(col, w) + " (" + std::string(what) + ")";
}

// Trailing blanks and tabs beyond the width are accepted; anything else stops the run. For width
// 80 and a 95-character record with a letter in column 90, the message names columns 81-95.
void check_width(const Rec& rec, std::string_view what, int width) {
    if (width <= 0 || static_cast<int>(rec.text.size()) <= width) return;
    for (std::size_t k = static_cast<std::size_t>(width); k < rec.text.size(); ++k) {
        if (rec.text[k] != ' ' && rec.text[k] != '\t') {
            input_error(FLOW_INP, rec.line, "columns " + std::to_string(width + 1) + "-" +
                                                std::to_string(rec.text.size()),
                        std::string(what) + " holds text beyond column " + std::to_string(width));
        }
    }
}

// Largest repeat count accepted in a free-format record (r*v).
constexpr long MAX_REPEAT = 1000;

void check_repeats(const Rec& rec, std::string_view what) {
    const std::string& s = rec.text;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        if (j > i && j < s.size() && s[j] == '*') {
            // The length test comes first, so stol sees at most four digits and cannot overflow.
            // 3*1.5 passes, while 2000*0 stops the run.
            if (j - i > 4 || std::stol(s.substr(i, j - i)) > MAX_REPEAT)
                input_error(FLOW_INP, rec.line, what, "repeat count " + s.substr(i, j - i) + " is too large");
        }
        while (j < s.size() && s[j] != ' ' && s[j] != ',' && s[j] != '\t') ++j;
        i = j;
    }
}

}  // namespace

bool Reader::try_next(Rec& rec, std::string_view what, int width) {
    if (!f_.read(rec.text)) return false;
    rec.line = f_.position();
    check_width(rec, what, width);
    return true;
}

Rec Reader::next(std::string_view what, int width) {
    Rec rec;
    if (!try_next(rec, what, width)) {
        // The position counts the records read so far, so + 1 names the line where the missing
        // record should stand.
        input_error(FLOW_INP, f_.position() + 1, what,
                    "end of file reached; the record is missing (check the block and its end record)");
    }
    return rec;
}

std::string text(const Rec& rec, int col, int w) { return fmt::field(rec.text, col, w); }

bool blank(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

i64 get_int(const Rec& rec, int col, int w, std::string_view what) {
    const std::string s = fmt::field(rec.text, col, w);
    auto v = fmt::read_int(s);
    if (!v) input_error(FLOW_INP, rec.line, named(col, w, what), "'" + s + "' is not an integer");
    return *v;
}

Field get_field(const Rec& rec, int col, int w, int d, std::string_view what) {
    Field f;
    f.text = fmt::field(rec.text, col, w);
    auto v = fmt::read_real(f.text, d);
    if (!v) input_error(FLOW_INP, rec.line, named(col, w, what), "'" + f.text + "' is not a number");
    // Catches a field that parses as a number but overflows to infinity or is not a number.
    if (!std::isfinite(*v))
        input_error(FLOW_INP, rec.line, named(col, w, what), "'" + f.text + "' is out of range");
    f.value = *v;
    return f;
}

double get_real(const Rec& rec, int col, int w, int d, std::string_view what) {
    return get_field(rec, col, w, d, what).value;
}

std::vector<Field> get_fields(Reader& rd, i64 n, int per, int w, int d, std::string_view what) {
    std::vector<Field> out;
    const std::string label(what);
    Rec rec = rd.next(label, per * w);
    int k = 0;
    for (i64 i = 1; i <= n; ++i) {
        // Tested before a field is read and not after, so a list that exactly fills its record
        // takes no extra one. With per = 4, four values use one record and the fifth fetches a
        // second.
        if (k == per) {
            rec = rd.next(label, per * w);
            k = 0;
        }
        out.push_back(get_field(rec, 1 + k * w, w, d, label + " value " + std::to_string(i)));
        ++k;
    }
    return out;
}

std::vector<double> get_reals(Reader& rd, i64 n, int per, int w, int d, std::string_view what) {
    std::vector<double> v;
    for (const Field& f : get_fields(rd, n, per, w, d, what)) v.push_back(f.value);
    return v;
}

std::vector<i64> get_ints(Reader& rd, i64 n, int per, int w, std::string_view what) {
    std::vector<i64> out;
    const std::string label(what);
    Rec rec = rd.next(label, per * w);
    int k = 0;
    for (i64 i = 1; i <= n; ++i) {
        if (k == per) {
            rec = rd.next(label, per * w);
            k = 0;
        }
        out.push_back(get_int(rec, 1 + k * w, w, label + " value " + std::to_string(i)));
        ++k;
    }
    return out;
}

// Joins records and parses the whole text again from its start each time one is added, so the
// targets are filled anew from the first.
void get_free(Reader& rd, const std::vector<ListTarget>& targets, std::string_view what, bool one_record) {
    std::string joined;
    while (true) {
        Rec rec = rd.next(what, 80);
        check_repeats(rec, what);
        joined += rec.text;
        // The blank keeps a value ending one record apart from one starting the next: 12 and 34
        // must not become 1234.
        joined += ' ';
        ListResult res;
        try {
            res = list_read(joined, targets);
        } catch (const std::exception&) {
            input_error(FLOW_INP, rec.line, what, "the record cannot be read as free-format values");
        }
        switch (res.status) {
        case ListStatus::filled:
        case ListStatus::slash:
            return;
        case ListStatus::bad_token:
            input_error(FLOW_INP, rec.line, what, "'" + res.bad + "' is not a valid value");
        case ListStatus::end_of_file:
            if (one_record)
                input_error(FLOW_INP, rec.line, what,
                            "the record holds " + std::to_string(res.filled) + " of the " +
                                std::to_string(targets.size()) + " values it must give");
            // Values are still wanted, so the loop goes on to the next record; if there is none,
            // next stops the run.
            break;
        }
    }
}

void over_limit(std::string_view block, const std::string& what) {
    stop("Error in file flow.inp, block " + std::string(block) + ": " + what);
}

std::string copy_real(const Field& f, const std::string& shown, int d_read) {
    auto back = fmt::read_real(shown, d_read);
    // The comparison is exact: 1.23456 shown as 1.235 reads back as another number, so the field's
    // own text is returned.
    if (back && *back == f.value) return shown;
    return f.text;
}

std::string item_name(std::string_view stem, i64 number) {
    return fmt::A(stem, 3) + fmt::I(number, 2);
}

}  // namespace kx::driver::inp
