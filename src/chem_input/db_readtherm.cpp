/*
 * Loads species data from a thermodynamic database into the run's chemistry tables. readtherm_kx
 * does the full read: after the header, each block's entries are parsed, matched by name against
 * the run's species and stored with their log K coefficients. readtherm2 walks the same layout but
 * fills in molecular weights and mineral volumes that are still zero, and takes over gas
 * diameters. Both go forward through the file once, so blocks are read in file order and the
 * records of unwanted species must still be consumed. A wanted name that is not found stops the
 * full read for minerals, gases and surface complexes, while readtherm2 only logs it.
 */
#include "chem_input/db_readtherm.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "chem_input/db_common.hpp"
#include "chem_input/db_logk.hpp"
#include "chem_input/db_reader.hpp"
#include "chem_input/name_conv.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

namespace {

constexpr const char* kPrimaryErr = "Error reading primary species in database: stop";
constexpr const char* kAqErr = "Error reading secondary species: stop";
constexpr const char* kMinErr = "Error reading minerals: stop";
constexpr const char* kGasErr = "Error reading gases: stop";
constexpr const char* kAdsErr = "Error reading adsorbed species: stop";

// The kind decides which properties stand between the name and the component count in record 1,
// and whether record 3 carries volume terms.
enum class Kind { aq, mineral, gas, surface };

// One parsed entry of a complex, mineral, gas or surface block.
struct Entry {
    std::string name;
    // Properties that do not belong to the entry's kind stay zero. vol keeps its sign from the
    // file: a negative value announces extra thermal records, and its magnitude is the molar
    // volume.
    double mw = 0.0, a0 = 0.0, z = 0.0, vol = 0.0, diam = 0.0;
    i64 n = 0;
    // nu and comp run in parallel with n elements each: nu[s] is the coefficient of the component
    // named comp[s].
    std::vector<double> nu;
    std::vector<std::string> comp;
    // Filled in the first ntemp places, one value for each temperature of the header.
    std::array<double, MAX_TEMP> row{};
    // Has room for the largest count the header accepts; places from ncoef on stay zero.
    std::array<double, 6> coef{};
    bool coef_zero = true;
    std::array<double, 5> dv{};
    std::array<double, 4> cp{};
    std::array<double, 2> tc{};
    i64 row_line = 0;   // the line of the log K row (record 2)
};

// A temperature as the database gives it, for messages.
std::string temperature(double t) {
    // Default stream formatting shows 25.0 as 25, where std::to_string would give 25.000000.
    std::ostringstream s;
    s << t;
    return s.str();
}

// Adds one blank between the parts unless the text already ends in one, so "  Mineral:" and
// "calcite" give "  Mineral: calcite".
std::string with_value(std::string_view text, std::string_view value) {
    std::string s(text);
    if (!s.empty() && s.back() != ' ') s += ' ';
    return s + std::string(value);
}

// Holds the file position and the header values that the block methods share. header must run
// first, because ncoef and ntemp decide how many values parse_logk takes from each entry.
struct OwnReader {
    Run& r;
    DbStorage& d;
    DbFile f;
    i64 ncoef = 5;
    i64 ntemp = 0;
    std::array<double, MAX_TEMP> temps{};
    // Kept up to date while records are parsed, so that an error can name the entry it happened in
    // or just after.
    std::string last_name;
    // Set by minerals but acted on after the whole file has been read, so the log shows each
    // wanted mineral without a volume before the run stops.
    bool zero_volume = false;

    OwnReader(Run& run, const std::string& file) : r(run), d(run.chin), f(run, file, 1000) {}

    // With at left at 0, the stop names the line the file currently stands on; list reads pass
    // their own line instead.
    [[noreturn]] void block_error(const char* msg, const std::string& rec, i64 at = 0) {
        f.fail({msg, " Input record starting with:      " + head(rec, 40),
                " Current or previous record name: " + last_name},
               at);
    }
    [[noreturn]] void eof(const char* msg) { f.fail({msg, " End of file inside the block"}); }
    // A value that reads as a number but overflows (1e400): the block's
    // message, then the stop naming the line and the field.
    [[noreturn]] void out_of_range(const char* msg, const std::string& rec, i64 at, std::string_view field,
                                   const std::string& what) {
        // Logs line by line instead of going through DbFile::fail, because fail leaves the field
        // name of the stop empty.
        for (const std::string& l : {std::string(msg), " Input record starting with:      " + head(rec, 40),
                                     " Current or previous record name: " + last_name})
            to_log(r, l);
        input_error(f.name(), at, field, what);
    }

    i64 npri() const { return d.solute11(1); }
    // find_name returns a position counted from 1 after the given offset, and 0 for no match.
    // Primary names start at offset 0.
    bool is_primary(const std::string& n) const { return find_name(r, n, 0, npri()) > 0; }

    // Record 1 of an entry: name, the block's properties, n and n pairs.
    Entry parse_first(Kind kind, const std::string& rec, const char* msg) {
        Items it(rec);
        Entry e;
        // k walks over the items. For a mineral the name is item 0, the weight 1, the volume 2, n
        // is item 3 and the first pair is items 4 and 5.
        std::size_t k = 0;
        std::string nm;
        if (!it.text(k++, nm)) block_error(msg, rec);
        e.name = norm(nm);
        // Set as soon as the name is known, so that errors in the rest of this entry report it.
        last_name = e.name;
        bool ok = true;
        switch (kind) {
            case Kind::aq: ok = it.real(k, e.mw) && it.real(k + 1, e.a0) && it.real(k + 2, e.z); k += 3; break;
            case Kind::mineral: ok = it.real(k, e.mw) && it.real(k + 1, e.vol); k += 2; break;
            case Kind::gas: ok = it.real(k, e.mw) && it.real(k + 1, e.diam); k += 2; break;
            case Kind::surface: ok = it.real(k, e.z); k += 1; break;
        }
        if (!ok || !it.integer(k++, e.n)) block_error(msg, rec);
        // Checked before the pairs are read, because n also sets how many columns the store steps
        // write for this entry. Zero components is accepted.
        if (e.n < 0 || e.n > MAX_COMP) {
            to_log(r, std::string(msg));
            f.fail({" Number of components " + std::to_string(e.n) + " of " + e.name + " outside 0 to 45"});
        }
        for (i64 c = 0; c < e.n; ++c) {
            double nu = 0.0;
            std::string cn;
            // Each pair gives the coefficient first and the component name second.
            if (!it.real(k, nu) || !it.text(k + 1, cn)) block_error(msg, rec);
            k += 2;
            e.nu.push_back(nu);
            e.comp.push_back(norm(cn));
        }
        return e;
    }

    // Records 2 and 3 (log K row, coefficients and volume terms).
    void parse_logk(Kind kind, Entry& e, const char* msg) {
        std::string label;
        std::vector<ListTarget> t{&label};
        for (i64 i = 0; i < ntemp; ++i) t.emplace_back(&e.row[static_cast<std::size_t>(i)]);
        // The position is that of the last record read, so the row begins one line later. It is
        // noted before the read because the row may continue over several lines.
        const i64 start = f.line() + 1;
        const ListResult res = f.list(t);
        if (res.status == ListStatus::end_of_file) eof(msg);
        // When the list read gives no line of its own, the record at the start of the row is
        // shown.
        if (res.status != ListStatus::filled) block_error(msg, f.record_at(res.line > 0 ? res.line : start), res.line);
        e.row_line = start;
        // A single infinite value would spoil the whole fit in coefficients, so the row is checked
        // here, where the temperature concerned can still be named.
        for (i64 i = 0; i < ntemp; ++i)
            if (!std::isfinite(e.row[static_cast<std::size_t>(i)]))
                out_of_range(msg, f.record_at(start), start, "log K",
                             "log(K) of " + e.name + " at " + temperature(temps[static_cast<std::size_t>(i)]) +
                                 " C is out of range");
        std::string rec;
        if (!f.next(rec)) eof(msg);
        strip_comment(rec);
        Items it(rec);
        // Record 3 of a surface complex ends after the log K coefficients, so its dv stays zero.
        const i64 nvol = kind == Kind::surface ? 0 : 5;
        for (i64 c = 0; c < ncoef + nvol; ++c) {
            // Item 0 is the label, which shifts the values by one. With ncoef 5, items 1 to 5 go
            // to coef and items 6 to 10 to dv.
            const std::size_t k = static_cast<std::size_t>(c + 1);
            double v = 0.0;
            // A short record is allowed: items past its end count as zero. An item that is present
            // has to read as a number.
            if (k < it.size() && !it.real(k, v)) block_error(msg, rec);
            if (!std::isfinite(v))
                out_of_range(msg, rec, f.line(), c < ncoef ? "log K coefficient" : "volume coefficient",
                             (c < ncoef ? "log(K) coefficient " + std::to_string(c + 1)
                                        : "volume coefficient " + std::to_string(c + 1 - ncoef)) +
                                 " of " + e.name + " is out of range");
            if (c < ncoef) e.coef[static_cast<std::size_t>(c)] = v;
            else e.dv[static_cast<std::size_t>(c - ncoef)] = v;
        }
        // Coefficients that are all zero mean that none are given, and coefficients then fits them
        // to the log K row. An omitted set ends up the same way, because missing items were read
        // as zero.
        e.coef_zero = std::all_of(e.coef.begin(), e.coef.begin() + ncoef, [](double v) { return v == 0.0; });
    }

    // Extra thermal records of a mineral with negative molar volume.
    void parse_thermal(Entry& e) {
        // The first record carries the number k of thermal records, itself included. With k of 1
        // only cp is filled and tc stays zero; with 2 or 3 the second record fills tc.
        std::string nm;
        i64 k = 0;
        const ListResult a = f.list({&nm, &k, &e.cp[0], &e.cp[1], &e.cp[2], &e.cp[3]});
        if (a.status != ListStatus::filled) block_error(kMinErr, f.record_at(a.line), a.line);
        if (k < 1 || k > 3) {
            to_log(r, kMinErr);
            f.fail({" Number of thermal records " + std::to_string(k) + " of " + e.name + " outside 1 to 3"}, a.line);
        }
        if (k >= 2) {
            const ListResult b = f.list({&nm, &e.tc[0], &e.tc[1]});
            if (b.status != ListStatus::filled) block_error(kMinErr, f.record_at(b.line), b.line);
        }
        if (k >= 3) {
            // The third record is read to bring the file to the next entry; its values are not
            // kept.
            double x1 = 0, x2 = 0, x3 = 0;
            const ListResult c = f.list({&nm, &x1, &x2, &x3});
            if (c.status != ListStatus::filled) block_error(kMinErr, f.record_at(c.line), c.line);
        }
    }

    // Coefficients of an entry: as given, or fitted to the log K row.
    std::array<double, 6> coefficients(Entry& e) {
        std::array<double, 6> c{};
        // Coefficients from the database take precedence over a fit. With ncoef 4 the first four
        // places are copied and the last two stay zero.
        if (!e.coef_zero) {
            for (i64 i = 0; i < ncoef; ++i) c[static_cast<std::size_t>(i)] = e.coef[static_cast<std::size_t>(i)];
            return c;
        }
        // A writable view of the entry's own row, cut to the ntemp values in use. evaluate_logk
        // gets it before the regression reads the same values, so the two calls must keep this
        // order.
        std::span<double> row(e.row.data(), static_cast<std::size_t>(ntemp));
        const LogkSource src{f.name(), e.row_line};
        evaluate_logk(r, row, ntemp, e.name, src);
        // The fit has five terms whatever ncoef is, and is handed only the first five places of c.
        regression_logk(r, std::span<const double>(temps.data(), static_cast<std::size_t>(ntemp)), row, 5, ntemp,
                        std::span<double>(c.data(), 5), e.name, src);
        evaluate_regression(r, c);
        return c;
    }

    // Next entry record 1 of a block, or false at its end record.
    bool next_entry(std::string& rec, const char* msg) {
        // A return of false means the end record has been consumed and the file stands at the next
        // block. A file that ends before that record stops the run.
        for (;;) {
            if (!f.next(rec)) eof(msg);
            if (is_end_record(rec)) return false;
            if (!is_skip_record(rec)) return true;
        }
    }

    void skip_lines(i64 n, const char* msg) {
        // Counts each record, blank and comment records included, unlike next_entry.
        std::string rec;
        for (i64 i = 0; i < n; ++i)
            if (!f.next(rec)) eof(msg);
    }

    void header() {
        std::string rec;
        for (;;) {
            if (!f.next(rec)) {
                const std::string m = " Cannot find end-of-header record in thermo database";
                r.say(m);
                to_chem(r, m);
                to_log(r, m);
                input_error(f.name(), f.line(), "", "no !end-of-header record");
            }
            // The marker has 14 characters and must begin in the first column; text after it on
            // the same record is ignored.
            if (rec.compare(0, 14, "!end-of-header") == 0) break;
        }
        // Five coefficients apply unless the next record gives another count.
        d.ichemcons(16) = 5;
        ncoef = 5;
        if (!f.next(rec)) f.fail({"Error reading number of coefficients in database: stop"});
        // The count record is optional. If the word is not found, the record in hand is already
        // the temperature record and must be parsed as it is, without reading another.
        if (head(rec, 20).find("coefficients") != std::string::npos) {
            Items it(rec);
            std::string w;
            if (!it.text(0, w) || !it.integer(1, ncoef))
                f.fail({"Error reading number of coefficients in database: stop"});
            // The upper limit matches the six places of Entry::coef, which parse_logk fills by
            // index up to ncoef.
            if (ncoef < 1 || ncoef > 6)
                f.fail({"Error reading number of coefficients in database: stop",
                        " Number of coefficients " + std::to_string(ncoef) + " outside 1 to 6"});
            d.ichemcons(16) = ncoef;
            if (!f.next(rec)) f.fail({"Error reading temperature data in database: stop"});
        }
        Items it(rec);
        if (!it.text(0, last_name) || !it.integer(1, ntemp))
            f.fail({"Error reading temperature data in database: stop"});
        // Tested before the loop that writes temps by index, since the array has MAX_TEMP places.
        if (ntemp > MAX_TEMP) {
            // The first pass writes both lines to the run log, the second writes both to the
            // chemistry output.
            for (int pass = 0; pass < 2; ++pass) {
                auto w = [&](const std::string& l) { pass == 0 ? to_log(r, l) : to_chem(r, l); };
                w("  Too many temperature points in database!");
                w("  Maximum allowed is: " + std::to_string(MAX_TEMP));
            }
            input_error(f.name(), f.line(), "NTEMP", "too many temperature points (maximum 36)");
        }
        if (ntemp < 1) f.fail({"Error reading temperature data in database: stop", " No temperature points"});
        // Item 0 is the label and item 1 the count, so temperature i is item 2 + i.
        for (i64 i = 0; i < ntemp; ++i)
            if (!it.real(static_cast<std::size_t>(2 + i), temps[static_cast<std::size_t>(i)]))
                f.fail({"Error reading temperature data in database: stop"});
        // The first and last temperatures are kept in file order, without sorting: a row of 0, 25,
        // 60 and 100 gives 0 and 100.
        d.tempvars(1) = temps[0];
        d.tempvars(2) = temps[static_cast<std::size_t>(ntemp - 1)];
    }

    void primaries() {
        // Tested before anything is stored, because the index found for a primary is used directly
        // as a slot in tables laid out with MAX_PRI.
        if (npri() > MAX_PRI) too_many(r, "Too many components are specified in this run", MAX_PRI);
        // If either option is on, items 4 and 5 become required for each record. Otherwise they
        // are not read and zeros are stored.
        const bool diffusion = r.drv.mop_react.mopr[18] == 1 || r.drv.mop_react.mopr[25] != 0;
        // One element more than the count, so that the 1-based species index can be used directly;
        // the other found lists do the same.
        std::vector<bool> found(static_cast<std::size_t>(npri() + 1), false);
        d.iso_ind(9) = 0;
        std::string rec;
        for (;;) {
            if (!f.next(rec)) eof(kPrimaryErr);
            if (is_end_record(rec)) break;
            // Blank and comment records are not passed over in this block: whatever stands before
            // the end record has to parse as a species.
            Items it(rec);
            std::string nm;
            double a0 = 0, z = 0, mw = 0, d0 = 0, ea = 0;
            if (!it.text(0, nm)) block_error(kPrimaryErr, rec);
            nm = norm(nm);
            last_name = nm;
            if (!it.real(1, a0) || !it.real(2, z) || !it.real(3, mw)) block_error(kPrimaryErr, rec);
            if (diffusion && (!it.real(4, d0) || !it.real(5, ea))) block_error(kPrimaryErr, rec);
            const i64 i = find_name(r, nm, 0, npri());
            // The record is still checked in full when the run does not use the species, but
            // nothing is stored.
            if (i == 0) continue;
            set_species_constants(r, i, a0, z);
            // A weight of exactly 999.999 is stored as zero, the value readtherm2 looks for when
            // it fills gaps.
            d.molweight(i) = mw == 999.999 ? 0.0 : mw;
            d.aqdiffus(i) = d0;
            // aqdiffus holds two runs of values: d0 at i and ea at MAX_PRI + i.
            d.aqdiffus(MAX_PRI + i) = ea;
            // If the database lists a primary twice, the later record replaces the constants, but
            // the species is registered as a dissolved gas only once.
            if (!found[static_cast<std::size_t>(i)] && is_dissolved_gas(nm)) add_iso(i);
            found[static_cast<std::size_t>(i)] = true;
        }
        check_primaries_found(r, found, npri(), f.name());
    }

    void add_iso(i64 j) { add_dissolved_gas(r, j); }

    void store_reaction(Arr2<double>& stq, Arr2<i64>& idx, Arr2<double>& lk, Arr2<double>* vol, i64 row,
                        const Entry& e, const std::array<double, 6>& c) {
        // Column 1 of idx holds the component count, which shifts the indices by one against stq.
        // With two components, idx uses columns 1 to 3 and stq columns 1 and 2.
        idx(row, 1) = e.n;
        for (i64 s = 1; s <= e.n; ++s) {
            stq(row, s) = e.nu[static_cast<std::size_t>(s - 1)];
            // The callers have already established that each component is a primary, so the lookup
            // gives a real index and not 0.
            idx(row, 1 + s) = find_name(r, e.comp[static_cast<std::size_t>(s - 1)], 0, npri());
        }
        for (i64 k = 1; k <= 6; ++k) lk(row, k) = c[static_cast<std::size_t>(k - 1)];
        if (vol)
            for (i64 k = 1; k <= 5; ++k) (*vol)(row, k) = e.dv[static_cast<std::size_t>(k - 1)];
    }

    void complexes() {
        // With aqxs at 0 the database decides: each complex made up of the run's primaries is
        // taken and its name is written here. Otherwise the run's own list of names selects them.
        const bool take_all = d.aqxs == 0;
        const i64 nlisted = take_all ? 0 : d.ichemcons(1);
        std::vector<bool> found(static_cast<std::size_t>(nlisted + 1), false);
        std::vector<std::string> possible;
        // The next free slot when all complexes are taken; it moves on only after an entry has
        // been stored completely.
        i64 k = 1;
        std::string rec;
        while (next_entry(rec, kAqErr)) {
            Entry e = parse_first(Kind::aq, rec, kAqErr);
            // A complex with a component outside the run's primaries cannot form, so its other
            // records are passed over. An entry with no components passes this test, since all_of
            // is true for an empty list.
            if (!std::all_of(e.comp.begin(), e.comp.end(), [&](const std::string& c) { return is_primary(c); })) {
                skip_lines(2, kAqErr);
                continue;
            }
            // Collected whether or not the run selects the complex, for the list written to the
            // log after the block.
            possible.push_back(e.name);
            if (take_all) {
                // Has to come before the writes below, which use k as a slot.
                if (k > MAX_AQX) too_many(r, "Too many derived aq. species in THERMOK.DAT", MAX_AQX);
                d.names(NAMES_AQX + k) = e.name;
                // Species are numbered with the primaries first: with 8 primaries, complex 3 is
                // species 11.
                const i64 j = npri() + k;
                set_species_constants(r, j, e.a0, e.z);
                d.molweight(j) = e.mw == 999.999 ? 0.0 : e.mw;
                d.ichemnode.aq(k, 1) = e.n;
                if (is_dissolved_gas(e.name)) add_iso(j);
            }
            parse_logk(Kind::aq, e, kAqErr);
            const auto c = coefficients(e);
            if (take_all) {
                store_reaction(d.chemnode.aq_stq, d.ichemnode.aq, d.chemnode.aq_logk, &d.chemnode.aq_vol, k, e, c);
                ++k;
                continue;
            }
            const i64 kl = find_name(r, e.name, NAMES_AQX, nlisted);
            if (kl == 0) continue;
            // Marked under the position in the run's list; finish_aqueous_list receives these
            // marks together with the list length.
            found[static_cast<std::size_t>(kl)] = true;
            const i64 j = npri() + kl;
            set_species_constants(r, j, e.a0, e.z);
            if (is_dissolved_gas(e.name)) add_iso(j);
            store_reaction(d.chemnode.aq_stq, d.ichemnode.aq, d.chemnode.aq_logk, &d.chemnode.aq_vol, kl, e, c);
        }
        if (take_all) {
            // k stands one past the last complex stored: after three complexes it is 4, and the
            // count becomes 3.
            d.ichemcons(1) = k - 1;
        }
        finish_aqueous_list(r, found, nlisted, take_all, npri(), f.name());
        to_log(r, "");
        to_log(r, " --- List of all possible aqueous complexes --- ");
        for (const auto& p : possible) to_log(r, std::string(10, ' ') + fmt::A(p, 20));
        if (!take_all) {
            to_log(r, "");
            to_log(r, " --- Aqueous complexes selected -------------- ");
            for (i64 kl = 1; kl <= nlisted; ++kl) to_log(r, std::string(10, ' ') + fmt::A(d.names(NAMES_AQX + kl), 20));
            to_log(r, " ---------------------------------------------- ");
            to_log(r, "");
        }
    }

    void minerals() {
        const i64 nmin = d.ichemcons(3);
        if (nmin > MAX_MIN) too_many(r, "Too many minerals are specified in this run", MAX_MIN);
        to_log(r, " ");
        to_log(r, "  Mineral       Molar volume (liters/mol)");
        std::vector<bool> found(static_cast<std::size_t>(nmin + 1), false);
        std::string rec;
        while (next_entry(rec, kMinErr)) {
            Entry e = parse_first(Kind::mineral, rec, kMinErr);
            // Done for unwanted minerals too. The log K row may cover several lines and a negative
            // volume brings more records, so the next entry is reached only by parsing this one.
            parse_logk(Kind::mineral, e, kMinErr);
            if (e.vol < 0.0) parse_thermal(e);
            bool fitted = false;
            std::array<double, 6> c{};
            // The loop does not end at the first match: a mineral that the run names twice gets
            // its data in both slots.
            for (i64 m = 1; m <= nmin; ++m) {
                if (!same_name(d.names(NAMES_MIN + m), e.name)) continue;
                // Tested only for minerals the run asks for. Others in the database may contain
                // components that the run does not have.
                for (const auto& cn : e.comp)
                    if (!is_primary(cn)) {
                        to_log(r, with_value("  Mineral:", e.name));
                        to_log(r, with_value(with_value("  Components missing:", cn), "STOP"));
                        to_chem(r, with_value("  Mineral:", e.name));
                        to_chem(r, with_value(with_value("  Component missing:", cn), "STOP"));
                        stop("Mineral " + e.name + ": component " + cn + " is no primary species");
                    }
                // The coefficients are worked out at the first match and reused for further slots.
                // Minerals the run does not use are never fitted.
                if (!fitted) {
                    c = coefficients(e);
                    fitted = true;
                }
                store_reaction(d.chemnode.min_stq, d.ichemnode.min, d.chemnode.min_logk, &d.chemnode.min_vol, m, e, c);
                for (i64 q = 1; q <= 4; ++q) d.coefcpmin(m, q) = e.cp[static_cast<std::size_t>(q - 1)];
                for (i64 q = 1; q <= 2; ++q) d.coeftcmin(m, q) = e.tc[static_cast<std::size_t>(q - 1)];
                d.minprop(m, 1) = e.mw;
                // Turns cm3/mol into litres/mol and drops the sign, which served only to announce
                // the thermal records: -36.9 becomes 0.0369.
                d.minprop(m, 2) = std::fabs(e.vol) * 0.001;
                if (e.vol == 0.0) {
                    to_log(r, "zero molar volume for mineral " + e.name);
                    to_log(r, "check the database");
                    to_chem(r, "zero molar volume for mineral " + e.name);
                    zero_volume = true;
                }
                to_log(r, std::string(6, ' ') + fmt::A(e.name, 20) + " " + fmt::ES(d.minprop(m, 2), 12, 5));
                found[static_cast<std::size_t>(m)] = true;
            }
        }
        // Comes after the whole block because the database may list minerals in any order; the
        // first one without a match stops the run.
        for (i64 m = 1; m <= nmin; ++m)
            if (!found[static_cast<std::size_t>(m)]) {
                both(r, with_value(" Mineral:", d.names(NAMES_MIN + m)));
                both(r, " Not found in database - stop");
                missing_in_database(r, NAMES_MIN + m, "mineral name",
                                    "Mineral " + d.names(NAMES_MIN + m) + " not found in database " + f.name());
            }
    }

    void gases() {
        const i64 ngas = d.ichemcons(4);
        // Tested first because gasprop keeps a second set of values from MAX_GAS on, which a
        // larger gas index would run into.
        if (ngas > MAX_GAS) {
            both(r, "  Too many gases specified in this run");
            both(r, "  Maximum allowed is: " + std::to_string(MAX_GAS));
            stop("Too many gases specified in this run (maximum 10)");
        }
        std::vector<bool> found(static_cast<std::size_t>(ngas + 1), false);
        std::string rec;
        while (next_entry(rec, kGasErr)) {
            Entry e = parse_first(Kind::gas, rec, kGasErr);
            // Read for each gas, wanted or not, to bring the file to the next entry.
            parse_logk(Kind::gas, e, kGasErr);
            bool fitted = false;
            std::array<double, 6> c{};
            for (i64 g = 1; g <= ngas; ++g) {
                if (!same_name(d.names(NAMES_GAS + g), e.name)) continue;
                // A gas the run asks for must consist of its primaries, and the run stops
                // otherwise; gases it does not name are not tested.
                if (!std::all_of(e.comp.begin(), e.comp.end(), [&](const std::string& cn) { return is_primary(cn); })) {
                    both(r, with_value("  Gas:", e.name));
                    both(r, "  One or more components missing - stop");
                    stop("Gas " + e.name + ": one or more components missing");
                }
                // gasprop keeps the molecular weight at g and the diameter at MAX_GAS + g.
                d.gasprop(g) = e.mw;
                d.gasprop(MAX_GAS + g) = e.diam;
                if (!fitted) {
                    c = coefficients(e);
                    fitted = true;
                }
                store_reaction(d.chemnode.gas_stq, d.ichemnode.gas, d.chemnode.gas_logk, &d.chemnode.gas_vol, g, e, c);
                found[static_cast<std::size_t>(g)] = true;
            }
        }
        for (i64 g = 1; g <= ngas; ++g)
            if (!found[static_cast<std::size_t>(g)]) {
                both(r, with_value(" Gas:", d.names(NAMES_GAS + g)));
                both(r, " Not found in database - stop");
                missing_in_database(r, NAMES_GAS + g, "gas name",
                                    "Gas " + d.names(NAMES_GAS + g) + " not found in database " + f.name());
            }
    }

    void surfaces() {
        // Both values are taken before the loop, because ichemcons(11) is raised below for each
        // complex when all are taken.
        const bool take_all = d.ichemcons(11) == 0;
        const i64 nlisted = d.ichemcons(11);
        const i64 npri_aq = d.solute11(2);
        // Sized for either mode: the listed count, or up to MAX_ADS complexes taken from the
        // database.
        std::vector<bool> found(static_cast<std::size_t>(std::max<i64>(nlisted, MAX_ADS) + 1), false);
        std::vector<std::string> possible;
        std::string rec;
        while (next_entry(rec, kAdsErr)) {
            Entry e = parse_first(Kind::surface, rec, kAdsErr);
            parse_logk(Kind::surface, e, kAdsErr);
            // Stands after parse_logk so that an entry left out here has already had all its
            // records consumed.
            if (!std::all_of(e.comp.begin(), e.comp.end(), [&](const std::string& cn) { return is_primary(cn); }))
                continue;
            possible.push_back(e.name);
            std::vector<i64> slots;
            if (take_all) {
                // When all are taken, each possible complex gets a slot, so the number collected
                // so far is also the slot of this one.
                const i64 s = static_cast<i64>(possible.size());
                if (s > MAX_ADS) {
                    to_log(r, "  Too many adsorption species specified in this run");
                    to_log(r, "  Maximum allowed is: " + std::to_string(MAX_ADS));
                    to_chem(r, " Too many adsorption species specified in this run");
                    to_chem(r, " Maximum allowed is: " + std::to_string(MAX_ADS));
                    stop("Too many adsorption species specified in this run (maximum 45)");
                }
                d.ichemcons(11) = s;
                d.names(NAMES_ADS + s) = e.name;
                slots.push_back(s);
            } else {
                // Gathers each slot with this name, so a complex that the run lists twice is
                // filled in both places.
                for (i64 s = 1; s <= nlisted; ++s)
                    if (same_name(d.names(NAMES_ADS + s), e.name)) slots.push_back(s);
            }
            if (slots.empty()) continue;
            // Reached only by complexes that have a slot, so the others are not fitted.
            const auto c = coefficients(e);
            for (i64 s : slots) {
                d.iadsnode(s, 1) = e.n;
                // Cleared for each entry, so that a complex found twice in the database does not
                // add its charges twice.
                d.chemcons.zsum(s) = 0.0;
                for (i64 q = 1; q <= e.n; ++q) {
                    const i64 i = find_name(r, e.comp[static_cast<std::size_t>(q - 1)], 0, npri());
                    const double nu = e.nu[static_cast<std::size_t>(q - 1)];
                    d.iadsnode(s, 1 + q) = i;
                    d.adsnode.stq(s, q) = nu;
                    // Sums coefficient times charge over the components numbered up to npri_aq;
                    // later ones are left out. With -1 on a charge of 1 and 1 on a charge of 2,
                    // zsum is 1.
                    if (i <= npri_aq) d.chemcons.zsum(s) += nu * d.chemcons.z(i);
                }
                d.chemcons.zads(s) = e.z;
                for (i64 q = 1; q <= 6; ++q) d.adsnode.logk(s, q) = c[static_cast<std::size_t>(q - 1)];
                found[static_cast<std::size_t>(s)] = true;
            }
        }
        // Uses the current count, which the loop above may have raised from zero.
        for (i64 s = 1; s <= d.ichemcons(11); ++s)
            if (!found[static_cast<std::size_t>(s)]) {
                both(r, with_value(" Ads.species:", d.names(NAMES_ADS + s)));
                both(r, " Not found in database - stop");
                missing_in_database(r, NAMES_ADS + s, "surface complex name",
                                    "Surface complex " + d.names(NAMES_ADS + s) + " not found in database " + f.name());
            }
        to_log(r, "");
        to_log(r, " --- List of all possible surface complexes --- ");
        for (const auto& p : possible) to_log(r, std::string(10, ' ') + fmt::A(p, 20));
        if (!take_all) {
            to_log(r, "");
            to_log(r, " --- Surface complexes selected -------------- ");
            for (i64 s = 1; s <= nlisted; ++s) to_log(r, std::string(10, ' ') + fmt::A(d.names(NAMES_ADS + s), 20));
            to_log(r, " ---------------------------------------------- ");
            to_log(r, "");
        }
    }

    void pitzer_marker() {
        // Reaching the end of the file without the marker is no error: the database then has no
        // such section. When the marker is found, the records after it are left unread here.
        std::string rec;
        while (f.next(rec)) {
            if (head(rec, 20).find("StartPitzerParams") == std::string::npos) continue;
            // A database with these coefficients is refused when the option is off, instead of
            // being used without them.
            if (r.drv.mop_react.mopr[21] == 0) {
                for (const char* l : {"", "", "  The thermodynamic database contains Pitzer ion interaction",
                                      "  coefficients but the Pitzer option is not enabled.",
                                      "  MOPR(21) should be > 0.  Run stopped.", "", ""}) {
                    to_log(r, l);
                    r.say(l);
                }
                stop("MOPR(21) should be > 0.  Run stopped.");
            }
            return;
        }
    }
};

// Names of the chemical system in their normal form; stoichiometry cleared.
void prepare(Run& r) {
    auto& d = r.chin;
    // The tables are sized before the loops below index into them.
    size_db_tables(d);
    const i64 npri = d.solute11(1);
    // The counts are capped here and in the loops below, because the block readers test them
    // against their limits only later; an oversized count must not write past a table before that.
    const i64 ncl = std::min(npri, MAX_COMP);
    for (i64 c = 1; c <= ncl; ++c) {
        // Cleared over all MAX_AQX rows, since the number of complexes may not be known until the
        // database has been read.
        for (i64 k = 1; k <= MAX_AQX; ++k) d.chemnode.aq_stq(k, c) = 0.0;
        for (i64 m = 1; m <= std::min(d.ichemcons(3), MAX_MIN); ++m) d.chemnode.min_stq(m, c) = 0.0;
        for (i64 g = 1; g <= std::min(d.ichemcons(4), MAX_GAS); ++g) d.chemnode.gas_stq(g, c) = 0.0;
        for (i64 s = 1; s <= std::min(d.ichemcons(11), MAX_ADS); ++s) d.adsnode.stq(s, c) = 0.0;
    }
    for (i64 m = 1; m <= std::min(d.ichemcons(3), MAX_MIN); ++m) {
        for (i64 q = 1; q <= 4; ++q) d.coefcpmin(m, q) = 0.0;
        for (i64 q = 1; q <= 2; ++q) d.coeftcmin(m, q) = 0.0;
    }
    // Converts the n names that follow position first, so that they are in the same form as the
    // names parse_first makes from the database.
    auto conv = [&](i64 first, i64 n) {
        for (i64 i = 1; i <= n; ++i) d.names(first + i) = norm(d.names(first + i));
    };
    conv(0, std::min(npri, MAX_PRI));
    // Only a given list needs converting. When all complexes are taken, the names are written in
    // normal form while reading.
    if (d.aqxs == 1) conv(NAMES_AQX, std::min(d.ichemcons(1), MAX_AQX));
    conv(NAMES_MIN, std::min(d.ichemcons(3), MAX_MIN));
    conv(NAMES_GAS, std::min(d.ichemcons(4), MAX_GAS));
}

}  // namespace

void readtherm_kx(Run& r) {
    r.vers.call("readtherm_kx", "readtherm_kx 1.0   21 Dec 2026", "Reads the thermodynamic database (own format)");
    prepare(r);
    auto& d = r.chin;
    const std::string file = rtrim(d.thermodat(1));
    // Has to come before the reader is built, because DbFile looks the file up by name in the
    // run's files.
    open_database(r, file, "Error in opening database file: " + file + " stop");
    const std::string start = "   --> Start reading thermodynamic database: " + file;
    to_log(r, start);
    to_chem(r, start);
    r.say(start);

    OwnReader rd(r, file);
    // The calls follow the order of the blocks in the file, as each one begins where the one
    // before stopped.
    rd.header();
    rd.primaries();
    rd.complexes();
    rd.minerals();
    rd.gases();
    // If this block is not read, its records are passed over by the marker search that follows.
    if (d.solute11(3) != 0) rd.surfaces();
    rd.pitzer_marker();
    rd.f.close();
    to_log(r, " ");
    to_log(r, "   --> Finished reading thermodynamic database");
    to_chem(r, "   --> Finished reading thermodynamic database");
    // Held back until the file is closed and the messages are written.
    if (rd.zero_volume) stop("zero molar volume for a mineral in database " + file);
}

}  // namespace kx::chem_input

namespace kx::chem_input {

namespace {

// Takes a name and three numbers from each entry and passes over the rest. It shares the item and
// list reading with OwnReader but keeps no log K values or components.
struct SupplementReader {
    Run& r;
    DbStorage& d;
    DbFile f;
    std::string last_name;

    // Records taken one at a time are cut to 80 characters here, so the name and the three numbers
    // must stand within them.
    SupplementReader(Run& run, const std::string& file) : r(run), d(run.chin), f(run, file, 80) {}

    [[noreturn]] void error(const char* msg) { f.fail({msg, last_name}); }

    // Record 1 of the next entry (comment and blank records passed over
    // outside the primary block), or false at the block's end record.
    bool next(std::string& rec, bool skip, const char* msg) {
        // Without skip, a comment or blank record is handed to the caller and has to parse as an
        // entry. The end of the file before the end record is an error.
        for (;;) {
            if (!f.next(rec)) error(msg);
            if (is_end_record(rec)) return false;
            if (skip && is_skip_record(rec)) continue;
            return true;
        }
    }

    // Name and the first three numbers of a record.
    void parse(const std::string& rec, std::string& name, double& a, double& b, double& c, const char* msg) {
        // What the numbers mean depends on the block. The weight is c for primaries and a
        // elsewhere; b is the volume of a mineral or the diameter of a gas.
        Items it(rec);
        std::string nm;
        if (!it.text(0, nm)) error(msg);
        name = norm(nm);
        last_name = name;
        if (!it.real(1, a) || !it.real(2, b) || !it.real(3, c)) error(msg);
    }

    void skip(i64 n, const char* msg) {
        std::string rec;
        for (i64 i = 0; i < n; ++i)
            if (!f.next(rec)) error(msg);
    }

    // Records 2 and 3 of an entry; record 2 (the log K row) may run over several lines.
    i64 ntemp = 0;
    void skip_logk(const char* msg) {
        // Without a usable temperature count the length of the row is unknown, and records 2 and 3
        // are taken as one line each.
        if (ntemp < 1) return skip(2, msg);
        std::string label;
        // The values are read only to find where the row ends: ntemp numbers may cover several
        // lines, and record 3 follows them.
        std::vector<double> row(static_cast<std::size_t>(ntemp));
        std::vector<ListTarget> t{&label};
        for (auto& v : row) t.emplace_back(&v);
        if (f.list(t).status != ListStatus::filled) error(msg);
        skip(1, msg);
    }

    std::string note(const char* what, const std::string& name) const {
        std::string s = "      * Note, the ";
        s += what;
        s += fmt::A(name, 20);
        s += " was not found in database: ";
        s += f.name();
        return s;
    }
};

}  // namespace

void readtherm2(Run& r) {
    auto& d = r.chin;
    size_db_tables(d);
    const std::string file = rtrim(d.thermodat(1));
    open_database(r, file, "Error in opening database file: " + file + " stop");
    const std::string start = "   --> Read any missing data from " + file;
    to_log(r, start);
    to_chem(r, start);
    r.say(start);
    SupplementReader rd(r, file);
    std::string rec;
    for (;;) {
        if (!rd.f.next(rec)) {
            const std::string m = " Cannot find end-of-header record in thermo database";
            r.say(m);
            to_chem(r, m);
            to_log(r, m);
            input_error(file, rd.f.line(), "", "no !end-of-header record");
        }
        if (rec.compare(0, 14, "!end-of-header") == 0) break;
    }
    if (!rd.f.next(rec)) rd.f.fail({"Error reading temperature data: stop"});
    // If the coefficient count comes first, one more record is read to reach the temperatures;
    // otherwise the record in hand already holds them.
    if (head(rec, 20).find("coefficients") != std::string::npos && !rd.f.next(rec))
        rd.f.fail({"Error reading temperature data: stop"});
    // A count that cannot be read or is too large is no error here. It becomes 0, which makes
    // skip_logk pass over two records for each entry.
    if (!Items(rec).integer(1, rd.ntemp) || rd.ntemp > MAX_TEMP) rd.ntemp = 0;
    const i64 npri = d.solute11(1);
    if (npri > MAX_PRI) too_many(r, "Too many components are specified in this run", MAX_PRI);

    std::string nm;
    double a = 0, b = 0, c = 0;
    std::vector<bool> found(static_cast<std::size_t>(npri + 1), false);
    constexpr const char* kPri = "Error reading primary species: stop";
    while (rd.next(rec, false, kPri)) {
        double mw = 0.0;
        rd.parse(rec, nm, a, b, c, kPri);
        mw = c;
        const i64 i = find_name(r, nm, 0, npri);
        if (i == 0) continue;
        // A weight that is already set is kept; the database value only fills a zero.
        if (d.molweight(i) == 0.0) d.molweight(i) = mw;
        found[static_cast<std::size_t>(i)] = true;
    }
    // A missing primary is only noted in the log, and the run goes on.
    for (i64 i = 1; i <= npri; ++i)
        if (!found[static_cast<std::size_t>(i)]) to_log(r, rd.note("primary species: ", d.names(i)));

    constexpr const char* kAq = "Error reading secondary species: stop";
    while (rd.next(rec, true, kAq)) {
        rd.parse(rec, nm, a, b, c, kAq);
        const i64 k = find_name(r, nm, NAMES_AQX, d.ichemcons(1));
        // Testing k first matters: with k at 0 the index npri + k would be the last primary.
        if (k > 0 && d.molweight(npri + k) == 0.0) d.molweight(npri + k) = a;
        rd.skip_logk(kAq);
    }

    const i64 nmin = d.ichemcons(3);
    if (nmin > MAX_MIN) too_many(r, "Too many minerals are specified in this run", MAX_MIN);
    std::vector<bool> mfound(static_cast<std::size_t>(nmin + 1), false);
    constexpr const char* kMin = "Error reading minerals: stop";
    while (rd.next(rec, true, kMin)) {
        rd.parse(rec, nm, a, b, c, kMin);
        rd.skip_logk(kMin);
        if (b < 0.0) {
            // Extra thermal records follow a negative molar volume: one, two or three of them.
            std::string nm2;
            i64 k = 0;
            const ListResult res = rd.f.list({&nm2, &k});
            if (res.status != ListStatus::filled || k < 1 || k > 3) rd.error(kMin);
            // The list read above has already consumed the first thermal record, so a k of 3
            // leaves two to pass over.
            rd.skip(k - 1, kMin);
        }
        for (i64 m = 1; m <= nmin; ++m) {
            if (!same_name(d.names(NAMES_MIN + m), nm)) continue;
            mfound[static_cast<std::size_t>(m)] = true;
            // Converted from cm3/mol to litres/mol without the sign, as in the full read, and
            // stored only where no volume is set.
            if (d.minprop(m, 2) == 0.0) d.minprop(m, 2) = std::fabs(b) * 0.001;
            if (d.minprop(m, 1) == 0.0) d.minprop(m, 1) = a;
        }
    }
    for (i64 m = 1; m <= nmin; ++m) {
        if (!mfound[static_cast<std::size_t>(m)]) to_log(r, rd.note("mineral:", d.names(NAMES_MIN + m)));
        // Catches minerals missing from the database as well as those listed with zero volume. The
        // default of 0.1 litres/mol is the 100 cm3/mol named in the message.
        if (d.minprop(m, 2) == 0.0) {
            d.minprop(m, 2) = 0.1;
            std::string s = "      * Caution! Zero molar volume for mineral: ";
            s += fmt::A(d.names(NAMES_MIN + m), 20);
            s += " Assumed default value: ";
            s += fmt::F(100.0, 10, 4);
            s += " cm3/mol";
            both(r, s);
        }
    }

    const i64 ngas = d.ichemcons(4);
    // This is the last block read, so with no gases in the run the rest of the file is left alone.
    if (ngas > 0) {
        if (ngas > MAX_GAS) {
            both(r, "  Too many gases specified in this run");
            both(r, "  Maximum allowed is: " + std::to_string(MAX_GAS));
            stop("Too many gases specified in this run (maximum 10)");
        }
        std::vector<bool> gfound(static_cast<std::size_t>(ngas + 1), false);
        constexpr const char* kGas = "Error reading gases: stop";
        while (rd.next(rec, true, kGas)) {
            rd.parse(rec, nm, a, b, c, kGas);
            rd.skip_logk(kGas);
            for (i64 g = 1; g <= ngas; ++g) {
                if (!same_name(d.names(NAMES_GAS + g), nm)) continue;
                gfound[static_cast<std::size_t>(g)] = true;
                // The diameter from the database replaces an earlier value, while the weight below
                // is taken only where none is set.
                d.gasprop(MAX_GAS + g) = b;
                if (d.gasprop(g) == 0.0) d.gasprop(g) = a;
            }
        }
        for (i64 g = 1; g <= ngas; ++g) {
            if (!gfound[static_cast<std::size_t>(g)]) to_log(r, rd.note("gas:", d.names(NAMES_GAS + g)));
            // Covers gases not found in the database as well as a zero diameter read from it, so
            // no diameter is left at zero.
            if (d.gasprop(MAX_GAS + g) == 0.0) {
                d.gasprop(MAX_GAS + g) = 1.0e-10;
                std::string s = "      * Caution! Zero molecular diameter for gas: ";
                s += fmt::A(d.names(NAMES_GAS + g), 20);
                s += " Assumed default value: ";
                s += fmt::E(1.0e-10, 10, 3);
                s += " m";
                both(r, s);
            }
        }
    }
    rd.f.close();
}

}  // namespace kx::chem_input
