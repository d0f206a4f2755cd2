/*
 * Reads a thermodynamic database whose log K values lie on a temperature-pressure grid and fills
 * the run's chemical system from it. One forward pass takes the grid sizes, the axes, four
 * activity parameter grids, then primary species, aqueous complexes, gases and minerals. The order
 * is fixed twice over: the scans go on from the current record, and later blocks use the sizes and
 * the primary list gathered by earlier ones. A species record gives constants, then stoichiometry,
 * then its log K table; where the species is not taken, the table is left for the next header scan
 * to pass over. Bad input stops the run with a message.
 */
#include <algorithm>
#include <cmath>

#include "chem_input/db_common.hpp"
#include "chem_input/db_highpt.hpp"
#include "chem_input/db_reader.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

namespace {

// Bounds the database's own primary list, which may be longer than the run's list because it also
// holds species the run does not use. The run's primaries are bounded by MAX_PRI.
constexpr i64 MAX_DB_PRI = 70;
constexpr i64 MAX_GRID_MIN = GRID_GAS0 - GRID_MIN0;   // mineral tables of the grid block

bool has(std::string_view rec, std::string_view key) { return rec.find(key) != std::string_view::npos; }

// Carries the file position and the state passed between blocks: grid sizes, primary list, last
// name read. Call the methods in the order of the blocks in the file, since a scan that passes its
// block does not come back to it.
struct XptReader {
    Run& r;
    DbStorage& d;
    DbFile f;
    // Points in use on the three axes. The storage is sized for the maxima, so loops over file
    // values run to these numbers, not to MAX_TEMP or MAX_PRESS.
    i64 ntemp = 0, npress = 0, ntlv = 0;
    std::vector<std::string> dbpri;   // the database's primary species in file order
    // Quoted in error messages. When a record fails before its name is parsed, this still holds
    // the name of the species before it.
    std::string last_name;
    // Set when a selected mineral ends up without a volume. The stop waits until the whole file is
    // read, so the log lists every such mineral rather than the first alone.
    bool zero_volume = false;

    XptReader(Run& run, const std::string& file) : r(run), d(run.chin), f(run, file, 1000) {}

    i64 npri() const { return d.solute11(1); }

    [[noreturn]] void record_error(const char* msg, const std::string& rec, i64 at = 0) {
        f.fail({msg, " Input record starting with:      " + head(rec, 40),
                " Current or previous record name: " + last_name},
               at);
    }

    // Scans until three size records have been read, in whatever order they come; other records
    // are passed over. One record supplies one size, taken from its second item.
    void header_keys() {
        std::string rec;
        int keys = 0;
        while (keys < 3) {
            if (!f.next(rec)) f.fail({"Not all file headers found (nprim, ntemp, npress): stop"});
            i64* dest = nullptr;
            // The equals sign is part of the key: without it "ntemp" would also match the
            // "ntempLV=" record and the wrong size would be set.
            if (has(rec, "ntemp=")) dest = &ntemp;
            else if (has(rec, "npress=")) dest = &npress;
            else if (has(rec, "ntempLV=")) dest = &ntlv;
            if (!dest) continue;
            Items it(rec);
            if (!it.integer(1, *dest)) f.fail({"Error reading grid sizes: stop", " Record: " + head(rec, 40)});
            ++keys;
        }
        // The limits are checked before anything is stored, because the axes and tables are sized
        // to these maxima and a larger count would write past them.
        if (ntemp > MAX_TEMP) {
            both(r, "  Too many temperature points in database!");
            both(r, "  Maximum allowed is: " + std::to_string(MAX_TEMP));
            input_error(f.name(), f.line(), "ntemp", "too many temperature points (maximum 36)");
        }
        if (npress > MAX_PRESS) {
            both(r, "  Too many pressure points in database!");
            both(r, "  Maximum allowed is: " + std::to_string(MAX_PRESS));
            input_error(f.name(), f.line(), "npress", "too many pressure points (maximum 37)");
        }
        if (ntlv > MAX_TEMP) {
            both(r, "  Too many L-V temperature points in database!");
            both(r, "  Maximum allowed is: " + std::to_string(MAX_TEMP));
            input_error(f.name(), f.line(), "ntempLV", "too many L-V temperature points (maximum 36)");
        }
        // The first and last points of the temperature and pressure axes are read later as the
        // grid's range, so both need at least one point. The L-V axis may be empty; its range is
        // then stored as 0 to 0.
        if (ntemp < 1 || npress < 1 || ntlv < 0)
            input_error(f.name(), f.line(), "ntemp/npress/ntempLV", "grid sizes must be at least 1 (ntempLV at least 0)");
    }

    // Reads a label and then n values in one list read, so the label must be present even when n
    // is 0. The negated comparison that follows rejects equal neighbours and NaN as well as
    // falling values.
    void axis(Arr<double>& dest, i64 n, const char* msg) {
        std::string label;
        std::vector<ListTarget> t{&label};
        for (i64 i = 1; i <= n; ++i) t.emplace_back(&dest(i));
        const ListResult res = f.list(t);
        if (res.status != ListStatus::filled) f.fail({msg}, res.line);
        // The lookup divides by the spacing of neighbouring points.
        for (i64 i = 2; i <= n; ++i)
            if (!(dest(i) > dest(i - 1))) f.fail({msg, " Axis values must increase"}, res.line);
    }

    // Finds the next record that contains key and reads the grid after it into parameter table k.
    // The search does not rewind, so the calls must follow the order of the grids in the file.
    void parameter_grid(i64 k, const char* key, const char* missing) {
        std::string rec;
        for (;;) {
            if (!f.next(rec)) f.fail({missing});
            if (has(rec, key)) break;
        }
        // Temperature runs fastest. With ntemp = 8 and npress = 5 the list takes 40 values, and
        // the ninth is temperature 1 at pressure 2. Swapping the loops would still fill the grid,
        // but with values at the wrong points.
        std::vector<ListTarget> t;
        for (i64 j = 1; j <= npress; ++j)
            for (i64 i = 1; i <= ntemp; ++i) t.emplace_back(&d.hkfpar_xpt.at(k, i, j));
        const ListResult res = f.list(t);
        if (res.status != ListStatus::filled)
            f.fail({std::string("Error reading ") + key + " grid: stop"}, res.line);
    }

    // Stoichiometry record: n, then n pairs of a coefficient and a database primary position.
    bool stoichiometry(std::vector<double>& nu, std::vector<i64>& comp, const char* msg) {
        // The count is read first, then the same record is split again for the pairs, with n as
        // item 0. From "2 1.0 3 -1.0 5" come nu = {1.0, -1.0} and comp = {3, 5}; the second pair
        // starts at item 3. A count of 0 is accepted and gives empty lists.
        i64 n = 0;
        const i64 at = f.line() + 1;
        const ListResult a = f.list({&n});
        if (a.status != ListStatus::filled) record_error(msg, f.record_at(at), a.line);
        if (n < 0 || n > MAX_COMP) {
            to_log(r, msg);
            f.fail({" Number of components " + std::to_string(n) + " of " + last_name + " outside 0 to 45"}, a.line);
        }
        // The pairs follow on the same record.
        Items it(f.record_at(a.line));
        nu.assign(static_cast<std::size_t>(n), 0.0);
        comp.assign(static_cast<std::size_t>(n), 0);
        for (i64 c = 0; c < n; ++c) {
            const auto k = static_cast<std::size_t>(1 + 2 * c);
            if (!it.real(k, nu[static_cast<std::size_t>(c)]) || !it.integer(k + 1, comp[static_cast<std::size_t>(c)]))
                record_error(msg, f.record_at(a.line), a.line);
            // Positions are 1-based in dbpri. Callers index dbpri with pos - 1 without testing
            // again, so a position outside the list has to stop the run here.
            const i64 pos = comp[static_cast<std::size_t>(c)];
            if (pos < 1 || pos > static_cast<i64>(dbpri.size())) {
                to_log(r, msg);
                f.fail({" Component position " + std::to_string(pos) + " of " + last_name +
                        " is not in the database's primary species list"},
                       a.line);
            }
        }
        return true;
    }

    // System primary index of every component, 0 when one is not in the system.
    bool system_components(const std::vector<i64>& comp, std::vector<i64>& idx) const {
        // Translates database positions into the run's own primary numbering by name. It returns
        // false at the first component the system lacks, leaving idx incomplete, so idx may be
        // used only after a true result.
        idx.clear();
        for (i64 pos : comp) {
            const i64 i = find_name(r, dbpri[static_cast<std::size_t>(pos - 1)], 0, npri());
            if (i == 0) return false;
            idx.push_back(i);
        }
        return true;
    }

    // The index table is shifted by one column because its first column holds the component count.
    // For nu = {1.0, -1.0} and idx = {2, 4}, stq gets 1.0 and -1.0 in columns 1 and 2, while ix
    // gets 2, 2, 4 in columns 1 to 3.
    void store_stq(Arr2<double>& stq, Arr2<i64>& ix, i64 row, const std::vector<double>& nu,
                   const std::vector<i64>& idx) {
        ix(row, 1) = static_cast<i64>(nu.size());
        for (std::size_t c = 0; c < nu.size(); ++c) {
            stq(row, static_cast<i64>(c + 1)) = nu[c];
            ix(row, static_cast<i64>(c + 2)) = idx[c];
        }
    }

    // The log K table of one item, by designation.
    void table(i64 k, const std::string& desig, const char* msg) {
        // The designation decides the shape: "All" reads npress times ntemp values, "L-V" reads
        // ntlv values into pressure column 1. The lv flag records which shape table k has. The
        // file must stand just before the table's first value when this is called.
        const std::string des = head(desig, 3);
        std::vector<ListTarget> t;
        if (des == "All") {
            d.alogk_grid.lv(k) = 0;
            for (i64 j = 1; j <= npress; ++j)
                for (i64 i = 1; i <= ntemp; ++i) t.emplace_back(&d.alogk_grid.at(k, i, j));
        } else if (des == "L-V") {
            d.alogk_grid.lv(k) = 1;
            for (i64 i = 1; i <= ntlv; ++i) t.emplace_back(&d.alogk_grid.at(k, i, 1));
        } else {
            to_log(r, "No P-T:All or L-V designation given for:");
            to_log(r, last_name);
            input_error(f.name(), f.line(), "designation", "no P-T:All or L-V designation given for " + last_name);
        }
        // Kept before the read so that an error can still point at the table's start when the list
        // result carries no line number.
        const i64 at = f.line() + 1;
        const ListResult res = f.list(t);
        if (res.status != ListStatus::filled) record_error(msg, f.record_at(res.line > 0 ? res.line : at), res.line);
        // a value that reads but overflows (1e400) would carry infinities into every block
        const i64 nt = des == "All" ? ntemp : ntlv, np = des == "All" ? npress : 1;
        for (i64 j = 1; j <= np; ++j)
            for (i64 i = 1; i <= nt; ++i)
                if (!std::isfinite(d.alogk_grid.at(k, i, j))) {
                    to_log(r, msg);
                    input_error(f.name(), at, "log K", "a log(K) value of " + last_name + " is out of range");
                }
    }

    // Skip an unused table (records without "P-T:" are passed over by the scan anyway).
    void primaries() {
        // Collects the database's primary species up to the first blank record and copies the
        // constants of those that belong to the run. It must run before the blocks with
        // stoichiometry, which refer to primaries by position in this list.
        std::string rec;
        for (;;) {
            if (!f.next(rec)) f.fail({"Cannot find header with 'charge' at top of primary species list: stop"});
            if (has(rec, "charge")) break;
        }
        if (npri() > MAX_PRI) too_many(r, "Too many components are specified in this run", MAX_PRI);
        std::vector<bool> found(static_cast<std::size_t>(npri() + 1), false);
        constexpr const char* msg = "Error reading primary species in database: stop";
        for (;;) {
            if (!f.next(rec)) record_error(msg, rec);
            if (is_blank(rec)) break;
            const std::string nm = norm(fmt::field(rec, 1, 20));
            last_name = nm;
            const auto z = fmt::read_real(fmt::field(rec, 21, 2), 0);
            const auto a0 = fmt::read_real(fmt::field(rec, 29, 3), 2);
            const auto mw = fmt::read_real(fmt::field(rec, 40, 7), 4);
            if (nm.empty() || !z || !a0 || !mw) record_error(msg, rec);
            // Species outside the run are kept too. Dropping them would shift the positions after
            // them, and stoichiometry records would then name the wrong components.
            dbpri.push_back(nm);
            if (static_cast<i64>(dbpri.size()) > MAX_DB_PRI) too_many(r, "Too many primary species in the database", MAX_DB_PRI);
            // No early exit after a match, so a name held by more than one system primary gets its
            // constants in each place.
            for (i64 i = 1; i <= npri(); ++i) {
                if (!same_name(d.names(i), nm)) continue;
                set_species_constants(r, i, *a0, *z);
                // A weight given as 999.999 is stored as 0, the value the second reader treats as
                // still to be completed.
                d.molweight(i) = *mw == 999.999 ? 0.0 : *mw;
                d.aqdiffus(i) = 0.0;
                d.aqdiffus(MAX_PRI + i) = 0.0;
                // The found flag keeps a species that appears twice in the database from being
                // registered twice as a dissolved gas.
                if (!found[static_cast<std::size_t>(i)] && is_dissolved_gas(nm)) add_iso(i);
                found[static_cast<std::size_t>(i)] = true;
            }
        }
        check_primaries_found(r, found, npri(), f.name());
        f.next(rec);   // the record after the blank one
    }

    void add_iso(i64 j) { add_dissolved_gas(r, j); }

    void complexes() {
        // Works in two modes. With aqxs 0, each complex whose components are all in the system is
        // taken; otherwise only names on the run's list are. Both modes log the full set of
        // possible complexes.
        constexpr const char* msg = "Error reading secondary species: stop";
        const bool take_all = d.aqxs == 0;
        const i64 nlisted = take_all ? 0 : d.ichemcons(1);
        std::vector<bool> found(static_cast<std::size_t>(nlisted + 1), false);
        std::vector<std::string> possible;
        std::string rec;
        for (;;) {
            if (!f.next(rec)) record_error(msg, rec);
            if (has(rec, "B12 COE")) break;
            if (is_blank(rec) || !has(rec, "P-T:")) continue;
            Items hi(rec);
            std::string nm;
            if (!hi.text(0, nm)) record_error(msg, rec);
            nm = norm(nm);
            last_name = nm;
            const std::string desig = fmt::field(rec, 91, 4);
            std::string rec2;
            if (!f.next(rec2)) record_error(msg, rec);
            const auto z = fmt::read_real(fmt::field(rec2, 9, 4), 0);
            const auto a0 = fmt::read_real(fmt::field(rec2, 28, 5), 0);
            if (!z || !a0) record_error(msg, rec2);
            std::vector<double> nu;
            std::vector<i64> comp, idx;
            stoichiometry(nu, comp, msg);
            // Comes before the name lookup, so a listed complex with a missing component stays
            // unmarked in found and is reported to finish_aqueous_list as such.
            if (!system_components(comp, idx)) continue;
            possible.push_back(nm);
            i64 k = 0;
            if (take_all) {
                // In this mode ichemcons(1) is the next free slot, not a count. It starts at 1, so
                // after three complexes it is 4, and the decrement after the loop makes it 3. The
                // limit is tested before the slot is written.
                k = d.ichemcons(1);
                if (k > MAX_AQX) too_many(r, "Too many derived aq. species in the thermo DB", MAX_AQX);
                d.ichemcons(1) = k + 1;
                d.names(NAMES_AQX + k) = nm;
            } else {
                k = find_name(r, nm, NAMES_AQX, nlisted);
                if (k > 0) found[static_cast<std::size_t>(k)] = true;
            }
            if (k == 0) {
                // Not taken: its table is passed over by the scan for the next header.
                continue;
            }
            // Complexes follow the primaries in the species arrays: with 6 primaries, complex 2 is
            // species 8. The stoichiometry and log K tables use k itself.
            const i64 j = npri() + k;
            set_species_constants(r, j, *a0, *z);
            d.molweight(j) = 0.0;
            if (is_dissolved_gas(nm)) add_iso(j);
            store_stq(d.chemnode.aq_stq, d.ichemnode.aq, k, nu, idx);
            table(k, desig, msg);
        }
        if (take_all) {
            d.ichemcons(1) -= 1;
        }
        finish_aqueous_list(r, found, nlisted, take_all, npri(), f.name());
        to_log(r, "");
        to_log(r, " --- List of all possible aqueous complexes --- ");
        for (const auto& p : possible) to_log(r, std::string(10, ' ') + p);
        if (!take_all) {
            to_log(r, "");
            to_log(r, " --- Aqueous complexes selected -------------- ");
            for (i64 k = 1; k <= nlisted; ++k) to_log(r, std::string(10, ' ') + d.names(NAMES_AQX + k));
            to_log(r, " ---------------------------------------------- ");
            to_log(r, "");
        }
    }

    // Returns the record that ended the gases (the first mineral header).
    std::string gases() {
        // Reads gas records until a "P-T:" header without "GAS" in columns 81 to 83. That header
        // has already been consumed, so it is returned for the mineral reader; otherwise the first
        // mineral would be lost.
        constexpr const char* msg = "Error reading gases: stop";
        const i64 ngas = d.ichemcons(4);
        if (ngas > MAX_GAS) {
            both(r, "  Too many gases specified in this run");
            both(r, "  Maximum allowed is: " + std::to_string(MAX_GAS));
            stop("Too many gases specified in this run (maximum 10)");
        }
        std::vector<bool> found(static_cast<std::size_t>(ngas + 1), false);
        std::string rec;
        for (;;) {
            if (!f.next(rec)) record_error(msg, rec);
            if (is_blank(rec) || !has(rec, "P-T:")) continue;
            if (fmt::field(rec, 81, 3) != "GAS") break;
            Items hi(rec);
            std::string nm;
            if (!hi.text(0, nm)) record_error(msg, rec);
            nm = norm(nm);
            last_name = nm;
            const std::string desig = fmt::field(rec, 91, 4);
            const char marker = fmt::field(rec, 68, 1)[0];
            std::string rec2;
            if (!f.next(rec2)) record_error(msg, rec);
            const auto mw = fmt::read_real(fmt::field(rec2, 13, 9), 0);
            const std::string dfield = fmt::field(rec2, 23, 45);
            // A blank diameter field takes the default 3e-10, whereas text that cannot be read as
            // a number is an error.
            const auto diam = is_blank(dfield) ? std::optional<double>(3e-10) : fmt::read_real(dfield, 0);
            if (!mw || !diam) record_error(msg, rec2);
            std::vector<double> nu;
            std::vector<i64> comp, idx;
            stoichiometry(nu, comp, msg);
            // The name is looked up before the components, so a gas the run did not ask for may
            // have components outside the system. For a requested gas a missing component stops
            // the run, unlike a complex, which is skipped.
            const i64 g = find_name(r, nm, NAMES_GAS, ngas);
            if (g == 0) continue;
            if (!system_components(comp, idx)) {
                both(r, "  Gas: " + nm);
                both(r, "  One or more components missing - stop");
                stop("Gas " + nm + ": one or more components missing");
            }
            d.gasprop(g) = *mw;
            d.gasprop(MAX_GAS + g) = *diam;
            store_stq(d.chemnode.gas_stq, d.ichemnode.gas, g, nu, idx);
            // Such a header has one more record between the stoichiometry and the table. It must
            // be consumed first, or the table read would start on it.
            if (marker == '6') f.next(rec2);
            table(GRID_GAS0 + g, desig, msg);
            found[static_cast<std::size_t>(g)] = true;
        }
        for (i64 g = 1; g <= ngas; ++g)
            if (!found[static_cast<std::size_t>(g)]) {
                both(r, " Gas: " + d.names(NAMES_GAS + g));
                both(r, " Not found in database - stop");
                missing_in_database(r, NAMES_GAS + g, "gas name",
                                    "Gas " + d.names(NAMES_GAS + g) + " not found in database " + f.name());
            }
        return rec;
    }

    void minerals(std::string rec) {
        // Enters with the first header already in rec, so the first turn of the loop does not
        // read. The list ends at a record that starts with ten asterisks.
        constexpr const char* msg = "Error reading minerals: stop";
        const i64 nmin = d.ichemcons(3);
        if (nmin > MAX_MIN) too_many(r, "Too many minerals are specified in this run", MAX_MIN);
        // The grid block holds 45 mineral tables.
        if (nmin > MAX_GRID_MIN) too_many(r, "Too many minerals for the grid database", MAX_GRID_MIN);
        to_log(r, "");
        to_log(r, "  Mineral       Molar volume (liters/mol)");
        std::vector<bool> found(static_cast<std::size_t>(nmin + 1), false);
        bool first = true;
        for (;;) {
            if (!first && !f.next(rec)) record_error(msg, rec);
            first = false;
            if (fmt::field(rec, 1, 10) == "**********") break;
            if (is_blank(rec) || !has(rec, "P-T:")) continue;
            Items hi(rec);
            std::string nm;
            if (!hi.text(0, nm)) record_error(msg, rec);
            nm = norm(nm);
            last_name = nm;
            const std::string desig = fmt::field(rec, 91, 4);
            std::string rec2;
            if (!f.next(rec2)) record_error(msg, rec);
            const auto mw = fmt::read_real(fmt::field(rec2, 13, 9), 3);
            auto vol = fmt::read_real(fmt::field(rec2, 37, 8), 3);
            const auto rho = fmt::read_real(fmt::field(rec2, 58, 7), 3);
            if (!mw || !vol || !rho) record_error(msg, rec2);
            // A missing volume is derived from weight and density: 100.0 over 2.5 gives 40.0,
            // stored below as 0.04 liters per mole. With both volume and density 0 it stays 0 and
            // is flagged.
            if (*vol == 0.0 && *rho != 0.0) vol = *mw / *rho;
            std::vector<double> nu;
            std::vector<i64> comp, idx;
            stoichiometry(nu, comp, msg);
            // A mineral may stand in the run's list more than once; every position with this name
            // is collected so that none is later reported as not found.
            std::vector<i64> slots;
            for (i64 g = 1; g <= nmin; ++g)
                if (same_name(d.names(NAMES_MIN + g), nm)) slots.push_back(g);
            if (slots.empty()) continue;
            idx.clear();
            // Resolved here rather than through system_components, so that the message can name
            // the component that is missing.
            for (i64 pos : comp) {
                const std::string& cn = dbpri[static_cast<std::size_t>(pos - 1)];
                const i64 i = find_name(r, cn, 0, npri());
                if (i == 0) {
                    to_log(r, "  Mineral: " + nm);
                    to_log(r, "  Components missing: " + cn + " STOP");
                    to_chem(r, "  Mineral: " + nm);
                    to_chem(r, "  Component missing: " + cn + " STOP");
                    stop("Mineral " + nm + ": component " + cn + " is no primary species");
                }
                idx.push_back(i);
            }
            for (std::size_t q = 0; q < slots.size(); ++q) {
                const i64 g = slots[q];
                store_stq(d.chemnode.min_stq, d.ichemnode.min, g, nu, idx);
                d.minprop(g, 1) = *mw;
                d.minprop(g, 2) = *vol * 0.001;
                if (*vol == 0.0) {
                    to_log(r, "zero molar volume for mineral " + nm);
                    to_log(r, "check the database");
                    to_chem(r, "zero molar volume for mineral " + nm);
                    zero_volume = true;
                }
                std::string line(1, ' ');
                line += fmt::A(nm, 25);
                line += ' ';
                line += fmt::ES(d.minprop(g, 2), 12, 5);
                to_log(r, line);
                found[static_cast<std::size_t>(g)] = true;
            }
            // The table can be read from the file once only, so it goes to the first slot and is
            // copied to the others. The lv flag must be copied with it, or a copy would be taken
            // for the wrong table shape.
            table(GRID_MIN0 + slots.front(), desig, msg);
            for (std::size_t q = 1; q < slots.size(); ++q)
                for (i64 j = 1; j <= MAX_PRESS; ++j)
                    for (i64 i = 1; i <= MAX_TEMP; ++i)
                        d.alogk_grid.at(GRID_MIN0 + slots[q], i, j) = d.alogk_grid.at(GRID_MIN0 + slots.front(), i, j);
            for (std::size_t q = 1; q < slots.size(); ++q) d.alogk_grid.lv(GRID_MIN0 + slots[q]) = d.alogk_grid.lv(GRID_MIN0 + slots.front());
        }
        for (i64 g = 1; g <= nmin; ++g)
            if (!found[static_cast<std::size_t>(g)]) {
                both(r, " Mineral: " + d.names(NAMES_MIN + g));
                both(r, " Not found in database - stop");
                missing_in_database(r, NAMES_MIN + g, "mineral name",
                                    "Mineral " + d.names(NAMES_MIN + g) + " not found in database " + f.name());
            }
    }
};

}  // namespace

// Prepares names and tables, then drives the reader through the file block by block. Results go
// into the run's chemical input.
void readtherm_xpt(Run& r) {
    r.vers.call("readtherm_xpt", "readtherm_xpt 1.0  21 Dec 2026", "Reads the pressure-temperature grid database");
    auto& d = r.chin;
    size_db_tables(d);
    const i64 npri = d.solute11(1);
    // Names are normalised here because the reader compares them with normalised database names.
    // The loops are capped since the counts are not checked against the limits until the reader
    // reaches each block.
    for (i64 i = 1; i <= std::min(npri, MAX_PRI); ++i) d.names(i) = norm(d.names(i));
    if (d.aqxs == 1)
        for (i64 k = 1; k <= std::min(d.ichemcons(1), MAX_AQX); ++k) d.names(NAMES_AQX + k) = norm(d.names(NAMES_AQX + k));
    for (i64 m = 1; m <= std::min(d.ichemcons(3), MAX_MIN); ++m) d.names(NAMES_MIN + m) = norm(d.names(NAMES_MIN + m));
    for (i64 g = 1; g <= std::min(d.ichemcons(4), MAX_GAS); ++g) d.names(NAMES_GAS + g) = norm(d.names(NAMES_GAS + g));
    // Cleared up front because the reader writes as many columns as a species has components and
    // leaves the rest of the row untouched.
    for (i64 c = 1; c <= std::min(npri, MAX_COMP); ++c) {
        for (i64 k = 1; k <= MAX_AQX; ++k) d.chemnode.aq_stq(k, c) = 0.0;
        for (i64 m = 1; m <= std::min(d.ichemcons(3), MAX_MIN); ++m) d.chemnode.min_stq(m, c) = 0.0;
        for (i64 g = 1; g <= std::min(d.ichemcons(4), MAX_GAS); ++g) d.chemnode.gas_stq(g, c) = 0.0;
    }
    if (d.aqxs == 0) d.ichemcons(1) = 1;
    d.iso_ind(9) = 0;

    const std::string file = rtrim(d.thermodat(1));
    open_database(r, file, "Error in opening database file: " + file + " stop");
    const std::string start = "   --> Start reading thermodynamic database: " + file;
    to_log(r, start);
    to_chem(r, start);
    r.say(start);

    XptReader rd(r, file);
    rd.header_keys();
    // The sizes must be set before the reads below, which store straight into elements of these
    // arrays.
    auto& g = d.alogk_grid;
    g.taxis.resize(MAX_TEMP);
    g.paxis.resize(MAX_PRESS);
    g.tlv.resize(MAX_TEMP);
    g.tables.resize(GRID_TABLES * MAX_TEMP * MAX_PRESS);
    g.lv.resize(GRID_TABLES);
    d.hkfpar_xpt.tables.resize(4 * MAX_TEMP * MAX_PRESS);
    d.ialogk_grid.resize(3);
    d.ialogk_grid(1) = rd.npress;
    d.ialogk_grid(2) = rd.ntemp;
    d.ialogk_grid(3) = rd.ntlv;
    rd.axis(g.taxis, rd.ntemp, "Error reading header with temperatures: stop");
    rd.axis(g.paxis, rd.npress, "Error reading header with pressures: stop");
    rd.axis(g.tlv, rd.ntlv, "Error reading header with pressures: stop");
    // Range limits of the grid, lowest then highest for temperature, pressure and L-V temperature.
    // Taking the first and last points is valid because axis has enforced increasing values.
    d.tempvars(1) = g.taxis(1);
    d.tempvars(2) = g.taxis(rd.ntemp);
    d.tempvars(3) = g.paxis(1);
    d.tempvars(4) = g.paxis(rd.npress);
    d.tempvars(5) = rd.ntlv > 0 ? g.tlv(1) : 0.0;
    d.tempvars(6) = rd.ntlv > 0 ? g.tlv(rd.ntlv) : 0.0;
    rd.parameter_grid(1, "Debye-H A-gamma", "Cannot find A-gamma records in file: stop");
    rd.parameter_grid(2, "Debye-H B-gamma", "Cannot find B-gamma records in file: stop");
    rd.parameter_grid(3, "HKF-ext BINACL", "Cannot find BINACL records in file: stop");
    rd.parameter_grid(4, "HKF-ext BIL", "Cannot find BIL records in file: stop");
    rd.primaries();
    rd.complexes();
    const std::string first_mineral = rd.gases();
    rd.minerals(first_mineral);
    rd.f.close();
    to_log(r, " ");
    to_log(r, "   --> Finished reading thermodynamic database");
    to_chem(r, "   --> Finished reading thermodynamic database");
    if (rd.zero_volume) stop("zero molar volume for a mineral in database " + file);
}

}  // namespace kx::chem_input
