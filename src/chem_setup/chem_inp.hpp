#pragma once
// The record reader of chemical.inp: text lines of up to 200 characters,
// comment skipping where a block begins, block terminators, free-format
// parsing with the item names used in error messages, and the error exits.
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "common/list_input.hpp"
#include "common/run.hpp"

namespace kx::chem_setup {

// The read-error exits of chemical.inp, one per block.
enum class Exit { title, primary, aqkin, aqkin_reaction, secondary, minerals, gases, surface, kd, exchange };

// One item of a record: its name (for messages) and where it goes.
struct Item {
    const char* name;
    ListTarget target;
};

// A line written in free format: texts as they stand, integers as the
// list-directed output of a 64-bit integer (a blank and 20 columns).
using FreeItem = std::variant<std::string_view, i64>;
std::string free_line(std::initializer_list<FreeItem> items);

class ChemInp {
public:
    explicit ChemInp(Run& r);

    Run& r;
    RecordFile& in;
    RecordFile& out;   // chemical.out
    RecordFile& log;   // runlog.out

    std::string rec;   // the record in hand (at most 200 characters)
    i64 line = 0;      // its line number

    // Pairs of equilibrium minerals whose reactions differ only in water
    // (anhydrite and gypsum): found once the system is assembled, checked
    // against the mineral zones.
    std::vector<std::pair<i64, i64>> water_pairs;

    // The next line as it comes; the end of the file is an input error naming `what`.
    void next(std::string_view what);
    // The next line that is neither a comment ("#" in column 1) nor blank.
    void skip_comments(std::string_view what);
    // A "*" in the first 20 characters ends a block.
    bool terminator() const;

    // Free-format parse of `text` into the items. A bad value, or a text that
    // ends before the last item when `need_all`, goes to the block's exit.
    ListResult parse(std::string_view text, std::initializer_list<Item> items, Exit e, bool need_all = true);
    ListResult parse(std::initializer_list<Item> items, Exit e, bool need_all = true) {
        return parse(rec, items, e, need_all);
    }
    ListResult parse(std::string_view text, const std::vector<Item>& items, Exit e, bool need_all = true);
    // Free-format read from the file at its current position: the values may
    // continue over several lines and a "/" ends the record early.
    ListResult read_list(const std::vector<Item>& items, Exit e);

    // The block's read-error exit: its lines to runlog.out and chemical.out,
    // then the stop naming chemical.inp, the line and the item.
    [[noreturn]] void fail(Exit e, std::string_view item, std::string_view what);

    // Listing helpers.
    void chem(std::string_view s) { out.write(s); }
    void both(std::string_view s) {
        out.write(s);
        log.write(s);
    }
    void screen_error();   // "Error in chemical.inp, check chemical.out" on the screen
    // The stop at a block's count limit: a blank line and the texts t1 and t2
    // to both listings, the limit (3 digits) behind t2 in runlog.out and, with
    // `number_in_chem`, in chemical.out too.
    [[noreturn]] void count_limit(std::string_view t1, std::string_view t2, i64 max, bool number_in_chem,
                                  std::string_view item);
    // A block of one name per record until the terminator, each stored at
    // names(first + k) and listed; returns the count.
    i64 read_names(i64 first, i64 max, Exit e, std::string_view item, std::string_view t1, std::string_view t2,
                   bool number_in_chem);
    // A limit or consistency stop after its lines have been written.
    [[noreturn]] void stop(std::string_view item, std::string_view what);

private:
    ListResult check(const ListResult& res, const std::vector<Item>& items, Exit e, bool need_all);
};

// The numbers (or rock names) of one kind of water or zone met so far in
// chemical.inp. A number given twice would let the later record replace the
// earlier one, or both apply to the same blocks, without a word.
class SeenNumbers {
public:
    explicit SeenNumbers(std::string kind) : kind_(std::move(kind)) {}
    // An input error at the record in hand when `key` was met before; `label`
    // is how the listing names it ("number 1", "rock name ROCK1").
    void check(ChemInp& rd, const std::string& key, const std::string& label, std::string_view item);
    void check(ChemInp& rd, i64 number, std::string_view item) {
        check(rd, std::to_string(number), "number " + std::to_string(number), item);
    }

private:
    std::string kind_;
    std::unordered_map<std::string, i64> line_;
};

// Normal form of a name read from chemical.inp (20 characters at most, no trailing blanks).
std::string name20(std::string_view s);

}  // namespace kx::chem_setup
