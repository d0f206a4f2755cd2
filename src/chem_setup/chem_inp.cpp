/*
 * Reads chemical.inp record by record and turns the text into typed values, with errors reported
 * by block. A caller loads a record with next or skip_comments and takes it apart with parse, or
 * lets read_list read values directly from the file. Both ways leave the current record in `rec`
 * and its number in `line`, which the error messages depend on. A value that cannot be read goes
 * through check to fail, which writes the text of the block to the run log and the listing before
 * the run ends.
 */
#include "chem_setup/chem_inp.hpp"

#include "chem_input/db_common.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_setup {

namespace {

// Limits the copy kept in `rec`. What lies beyond 200 characters is lost to parsing from `rec`,
// whereas read_list reads its values from the file itself.
constexpr std::size_t RECLEN = 200;

// Message texts for the run log and for chemical.out; `record` asks fail to quote the start of the
// last record as well.
struct ExitText {
    const char* log;
    const char* chem;
    bool record;
};

ExitText exit_text(Exit e) {
    switch (e) {
        case Exit::title: return {"error reading title in chemical.inp", "error reading title", true};
        case Exit::primary:
            return {"error reading primary species in chemical.inp", "error reading primary species", true};
        case Exit::aqkin:
            return {"error reading aqueous kinetics in chemical.inp", "error reading aqueous kinetics", false};
        case Exit::aqkin_reaction:
            return {" error reading aqueous kinetics of the system", " error reading aqueous kinetics of the system",
                    false};
        case Exit::secondary:
            return {"error reading secondary species in chemical.inp", "error reading secondary species", true};
        case Exit::minerals: return {"error reading minerals in chemical.inp", "error reading minerals", true};
        case Exit::gases: return {"error reading gases in chemical.inp", "error reading gases", true};
        case Exit::surface: return {"error reading surface in chemical.inp", "error reading surface complexes", true};
        case Exit::kd:
            return {"error reading species with Kd and decay in chemical.inp", "error reading species with Kd and decay",
                    true};
        case Exit::exchange:
            return {"error reading exchange cations in chemical.inp", "error reading exchange cations", true};
    }
    return {"", "", false};
}

}  // namespace

// Builds a line that begins with a blank. Texts follow each other without a gap, numbers are 20
// wide, and a blank separates a number from whatever precedes or follows it: {"n= ", 5} gives 1 +
// 3 + 1 + 20 = 25 characters.
std::string free_line(std::initializer_list<FreeItem> items) {
    std::string s = " ";
    bool first = true;
    bool after_number = false;
    for (const auto& it : items) {
        if (const auto* t = std::get_if<std::string_view>(&it)) {
            if (after_number) s += ' ';
            s += *t;
            after_number = false;
        } else {
            if (!first) s += ' ';
            s += fmt::I(std::get<i64>(it), 20);
            after_number = true;
        }
        first = false;
    }
    return s;
}

// Cuts to 20 characters before norm is applied, so names that differ only from the 21st character
// on become equal.
std::string name20(std::string_view s) { return chem_input::norm(s.substr(0, std::min<std::size_t>(s.size(), 20))); }

ChemInp::ChemInp(Run& run)
    : r(run), in(run.files.get("chemical.inp")), out(run.files.get("chemical.out")), log(run.files.get("runlog.out")) {}

void ChemInp::next(std::string_view what) {
    std::string l;
    if (!in.read(l))
        input_error("chemical.inp", in.position() + 1, what, "end of file where a record is due");
    // After the read the position is the number of the record just taken, counted from 1; the
    // error above adds 1 because there the record is the missing one.
    line = in.position();
    rec = l.substr(0, std::min(l.size(), RECLEN));
}

void ChemInp::skip_comments(std::string_view what) {
    for (;;) {
        next(what);
        // A comment needs its # in the first column; after a leading blank the record counts as
        // data.
        if (!rec.empty() && rec[0] != '#' && !chem_input::is_blank(rec)) return;
    }
}

// An asterisk anywhere in the first 20 characters ends a block, so a name within them must not
// contain one.
bool ChemInp::terminator() const { return rec.substr(0, std::min<std::size_t>(rec.size(), 20)).find('*') != std::string::npos; }

ListResult ChemInp::check(const ListResult& res, const std::vector<Item>& items, Exit e, bool need_all) {
    // The number of items filled is also the zero-based index of the first one not filled, which
    // is the item to name in the message.
    const auto k = static_cast<std::size_t>(res.filled);
    const char* item = k < items.size() ? items[k].name : "record";
    if (res.status == ListStatus::bad_token) fail(e, item, "value '" + res.bad + "' cannot be read");
    // A text that merely runs out is an error only if the caller needs all items, while a bad
    // value is one in either case.
    if (need_all && res.status == ListStatus::end_of_file) fail(e, item, "the record ends before this item");
    return res;
}

ListResult ChemInp::parse(std::string_view text, std::initializer_list<Item> items, Exit e, bool need_all) {
    return parse(text, std::vector<Item>(items), e, need_all);
}

ListResult ChemInp::parse(std::string_view text, const std::vector<Item>& items, Exit e, bool need_all) {
    std::vector<ListTarget> t;
    t.reserve(items.size());
    for (const auto& i : items) t.push_back(i.target);
    return check(list_read(text, t), items, e, need_all);
}

ListResult ChemInp::read_list(const std::vector<Item>& items, Exit e) {
    std::vector<ListTarget> t;
    t.reserve(items.size());
    for (const auto& i : items) t.push_back(i.target);
    const i64 start = in.position();
    ListResult res = list_read(in, t);
    // The read may take more than one record, so `line` and `rec` are moved to the one reported by
    // list_read. Its number counts from 1 and the stored lines from 0, hence the subtraction.
    if (res.line > 0) {
        line = res.line;
        const auto& l = in.lines()[static_cast<std::size_t>(res.line - 1)];
        rec = l.substr(0, std::min(l.size(), RECLEN));
    }
    // Here the status means the end of the file, not of a text as in parse, so it ends the run
    // whatever the block.
    if (res.status == ListStatus::end_of_file) {
        const auto k = static_cast<std::size_t>(res.filled);
        input_error("chemical.inp", in.position() + 1, k < items.size() ? items[k].name : "record",
                    "end of file where a record is due (the record began on line " + std::to_string(start + 1) + ")");
    }
    return check(res, items, e, false);
}

void ChemInp::fail(Exit e, std::string_view item, std::string_view what) {
    const ExitText t = exit_text(e);
    if (e == Exit::aqkin_reaction) {   // the listing first, then the run log
        out.write(t.chem);
        log.write(t.log);
    } else {
        log.write(t.log);
        out.write(t.chem);
    }
    if (t.record) {
        out.write("last input record starts with: " + rec.substr(0, std::min<std::size_t>(rec.size(), 40)));
        out.write("");
    }
    input_error("chemical.inp", line, item, what);
}

void ChemInp::count_limit(std::string_view t1, std::string_view t2, i64 max, bool number_in_chem,
                          std::string_view item) {
    screen_error();
    const std::string n = fmt::I(max, 3);
    for (RecordFile* f : {&out, &log}) {
        f->write("");
        f->write(t1);
        // The run log receives the limit in any case, the listing only when number_in_chem is set.
        f->write(std::string(t2) + (f == &log || number_in_chem ? n : std::string()));
    }
    stop(item, "more than " + std::to_string(max) + " records in this block");
}

// Expects the first record of the block to be loaded already, since the terminator is tested
// before anything is read. It returns the number of names, zero for an empty block, and leaves the
// terminator as the current record.
i64 ChemInp::read_names(i64 first, i64 max, Exit e, std::string_view item, std::string_view t1, std::string_view t2,
                        bool number_in_chem) {
    i64 c = 0;
    while (!terminator()) {
        // The counter is checked before the name is stored, so with max = 3 the fourth name stops
        // the run and the slots after first + 3 stay untouched.
        if (++c > max) count_limit(t1, t2, max, number_in_chem, item);
        std::string name;
        // item.data() is used as a C string, so `item` must refer to text that ends in a null
        // character, such as a literal.
        parse({{item.data(), &name}}, e);
        name = name20(name);
        r.chin.names(first + c) = name;
        r.chin.names_line(first + c) = line;
        out.write(free_line({fmt::A(name, 20)}));
        next("a name or the terminator");
    }
    return c;
}

void ChemInp::screen_error() { r.say("Error in chemical.inp, check chemical.out"); }

void SeenNumbers::check(ChemInp& rd, const std::string& key, const std::string& label, std::string_view item) {
    const auto [it, fresh] = line_.emplace(key, rd.line);
    if (fresh) return;
    const std::string first = std::to_string(it->second);
    rd.screen_error();
    rd.both("");
    rd.both(" Error: " + kind_ + " " + label + " is given twice, on lines " + first + " and " +
            std::to_string(rd.line) + " of chemical.inp");
    rd.stop(item, kind_ + " " + label + " is given twice (first on line " + first + ")");
}

void ChemInp::stop(std::string_view item, std::string_view what) { input_error("chemical.inp", line, item, what); }

}  // namespace kx::chem_setup
