#pragma once
// List-directed (free-format) reading: values separated by blanks or commas,
// quoted text, repeat counts r*v and null values r*, and '/' ending the read.
// Each read starts at a new record and may continue over following records.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kx {

class RecordFile;

enum class ListStatus { filled, slash, bad_token, end_of_file };

struct ListTarget {
    std::variant<double*, std::int64_t*, std::string*> dest;
    ListTarget(double* p) : dest(p) {}
    ListTarget(std::int64_t* p) : dest(p) {}
    ListTarget(std::string* p) : dest(p) {}
};

struct ListResult {
    ListStatus status = ListStatus::filled;
    std::int64_t filled = 0;     // targets given a value or a null
    std::int64_t line = 0;       // line number of the last record read (1-based)
    std::string bad;             // the offending token for bad_token
};

// Split one record into list items (quotes removed from quoted text; a null
// item is an empty string flagged in `nulls`). Stops at '/'.
struct ListItems {
    std::vector<std::string> items;
    std::vector<bool> nulls;
    bool slash = false;
};
ListItems split_list(std::string_view record);

// Read values from a record file, starting at its next record.
ListResult list_read(RecordFile& f, const std::vector<ListTarget>& targets);
// Read values from one text.
ListResult list_read(std::string_view text, const std::vector<ListTarget>& targets);

}  // namespace kx
