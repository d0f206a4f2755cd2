#pragma once
// Record access for the flow-input reader: every record read from flow.inp
// goes through here, so bad input stops the run with the file name, the line
// number and the field.
#include <string>
#include <string_view>
#include <vector>

#include "common/list_input.hpp"
#include "common/run.hpp"

namespace kx::driver::inp {

inline constexpr const char* FLOW_INP = "flow.inp";

// One record of flow.inp and its line number.
struct Rec {
    std::string text;
    i64 line = 0;
};

class Reader {
public:
    explicit Reader(Run& r) : f_(r.files.get(FLOW_INP)) {}
    // The next record; the end of the file stops the run naming `what`.
    // Non-blank text beyond column `width` stops it too (0: no check).
    Rec next(std::string_view what, int width = 80);
    // As next, but returns false at the end of the file.
    bool try_next(Rec& rec, std::string_view what, int width = 80);
    void back() { f_.backspace(); }
    RecordFile& file() { return f_; }

private:
    RecordFile& f_;
};

// Field access: columns are 1-based; `what` names the value for messages.
std::string text(const Rec& rec, int col, int w);
bool blank(std::string_view s);
i64 get_int(const Rec& rec, int col, int w, std::string_view what);
double get_real(const Rec& rec, int col, int w, int d, std::string_view what);

// A list of n fields of width w, `per` to a record, continued over records;
// a list of no values still consumes one record.
std::vector<double> get_reals(Reader& rd, i64 n, int per, int w, int d, std::string_view what);
std::vector<i64> get_ints(Reader& rd, i64 n, int per, int w, std::string_view what);

// The same list kept as field texts (for copying), each checked to be a number.
struct Field {
    std::string text;
    double value = 0.0;
};
std::vector<Field> get_fields(Reader& rd, i64 n, int per, int w, int d, std::string_view what);
Field get_field(const Rec& rec, int col, int w, int d, std::string_view what);

// Free-format values from one record (`one_record`) or from as many records as needed.
void get_free(Reader& rd, const std::vector<ListTarget>& targets, std::string_view what, bool one_record);

// Stop for input beyond a capacity of the data model.
[[noreturn]] void over_limit(std::string_view block, const std::string& what);

// Text for a copied real: the written form `shown` when it reads back as the
// value of the field, otherwise the field's own text (same columns, so the
// loader reads exactly what the user wrote).
std::string copy_real(const Field& f, const std::string& shown, int d_read);

// The five-character name of a series item: 3 characters and the number in 2 columns.
std::string item_name(std::string_view stem, i64 number);

}  // namespace kx::driver::inp
