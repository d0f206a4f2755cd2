#pragma once
// Record reading shared by the database readers: records cut to a width,
// free-format items, and read errors naming the file and the line.
#include <string>
#include <string_view>
#include <vector>

#include "common/list_input.hpp"
#include "common/run.hpp"

namespace kx::chem_input {

class DbFile {
public:
    DbFile(Run& r, const std::string& name, std::size_t width);
    bool next(std::string& rec);            // the next record cut to the width; false at the end
    i64 line() const { return f_->position(); }
    RecordFile& file() { return *f_; }
    const std::string& name() const { return name_; }
    void close() { f_->close(); }
    // Free-format read from the file, starting at the next record.
    ListResult list(const std::vector<ListTarget>& t) { return list_read(*f_, t); }
    // The record of a list read (for messages).
    std::string record_at(i64 line) const;
    // A read error: `lines` to the run log, then the stop naming file and line.
    [[noreturn]] void fail(const std::vector<std::string>& lines, i64 at_line = 0);

private:
    Run& r_;
    std::string name_;
    RecordFile* f_;
    std::size_t width_;
};

// Items of one free-format record with typed access.
class Items {
public:
    explicit Items(std::string_view rec) : it_(split_list(rec)) {}
    std::size_t size() const { return it_.items.size(); }
    bool text(std::size_t k, std::string& out) const;
    bool real(std::size_t k, double& out) const;
    bool integer(std::size_t k, i64& out) const;

private:
    ListItems it_;
};

}  // namespace kx::chem_input
