#pragma once
// Pieces of the grid loader shared by its files: fixed-column reading with
// file/line/field in every error, index sections, name lookups and the
// skip-flag messages.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/run.hpp"

namespace kx::driver::grid_io {

inline const std::string kSkipLine = " ----------------- SKIP FLOW SIMULATION -----------------";
inline const std::string kIndexMark = "+++  ";

// Reads the records of one loader file; every failure names the file, the
// record number and the field.
class Reader {
public:
    Reader(RecordFile& f, std::string name) : f_(f), name_(std::move(name)) {}
    bool next(std::string& line) { return f_.read(line); }
    // Record number of the record read last.
    i64 line_no() const { return f_.position(); }
    const std::string& name() const { return name_; }
    RecordFile& file() { return f_; }

    double real(const std::string& rec, int col, int w, int d, std::string_view what) const;
    i64 integer(const std::string& rec, int col, int w, std::string_view what) const;
    // Reads n reals, `per` fields of width w per record, from the next records.
    void reals(i64 n, int per, int w, int d, std::string_view what, const std::function<void(i64, double)>& put);
    // Reads the index list of an index section (n integers, `per` fields of width w per record).
    void indices(i64 n, int per, int w, const std::function<void(i64, i64)>& put);
    // Reads the n indices of an index section written 16 I5 per record (`narrow`,
    // fewer than 100,000 element records) or 15 I6 per record. A first record
    // whose length fits only the other layout was written by a run on the other
    // side of that count and is read in its own layout.
    void index_list(i64 n, bool narrow, const std::function<void(i64, i64)>& put);
    [[noreturn]] void ended(std::string_view inside) const;

private:
    RecordFile& f_;
    std::string name_;
};

// Writes n integers, `per` fields of width w per record.
void write_indices(RecordFile& f, i64 n, int per, int w, const std::function<i64(i64)>& get);

// First element of each name (a linear scan from element 1 finds the same one).
class NameIndex {
public:
    void build(const Arr<std::string>& names, i64 n);
    i64 first(const std::string& name) const {
        auto it = map_.find(name);
        return it == map_.end() ? 0 : it->second;
    }
private:
    std::unordered_map<std::string, i64> map_;
};

// Writes the lines to flow.out and the screen, then the empty line and the
// skip line, and raises the skip flag: the run then ends with a failure.
void skip(Run& r, std::initializer_list<std::string> lines);

bool blank(std::string_view s);
// The file of this name, opened (old if it exists, else new) if it is not open yet.
RecordFile& open_file(Run& r, const std::string& name);
// Third line of a version record (written only on the routine's first call).
void vers_extra(Run& r, i64 ncall, const std::string& line);

}  // namespace kx::driver::grid_io

namespace kx::driver {
bool load_mesh(Run& r);        // false when the skip flag was raised
bool load_sources(Run& r);
bool load_fixed_states(Run& r);
bool load_initial_conditions(Run& r);
}  // namespace kx::driver
