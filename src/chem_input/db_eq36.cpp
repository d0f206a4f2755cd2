/*
 * Reads a thermodynamic database laid out in sections of entries and fills the run's tables with
 * charges, weights, reaction coefficients and fitted log K coefficients. The reader works forward
 * through the file by section headers and separator lines, so its steps must follow the order of
 * the sections, and it rewinds where a section is needed twice. Reactions are rewritten until they
 * use primary species only: auxiliary species are replaced by their own reactions, and O2(g) is
 * exchanged for O2(aq) when the system uses the latter. The element weights come first, because
 * entry weights are summed from them, and the auxiliary reactions must be known before aqueous
 * species, minerals and gases are read. Entries that cannot be written in primary species are
 * dropped, which stops the run when the chemical input asked for them.
 */
#include "chem_input/db_eq36.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "chem_input/db_common.hpp"
#include "chem_input/db_eq36_stoic.hpp"
#include "chem_input/db_logk.hpp"
#include "chem_input/db_reader.hpp"
#include "chem_input/name_conv.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

namespace {

constexpr int NT = static_cast<int>(EQ36_NTEMP);
constexpr i64 NFIT = 5;
constexpr i64 MAX_ELEM = 100;
constexpr const char* SEPARATOR = "+---------------";

// The first 16 characters must equal the whole mark, so an empty or shorter record is not a
// separator.
bool is_sep(const std::string& rec) { return rec.compare(0, 16, SEPARATOR) == 0; }
// The record is cut or padded to 16 characters before the test, so the header text passed in must
// itself be padded with blanks to 16, or it can never match. The case of the letters counts, since
// records are compared as they stand in the file.
bool is_header(const std::string& rec, const char* h) { return fmt::A(rec, 16) == h; }
bool contains(const std::string& rec, std::string_view key) { return rec.find(key) != std::string::npos; }

using Grid = std::array<double, MAX_TEMP>;

// One reaction as read: components (normalised) and coefficients in program
// form, and its log K grid.
struct Reaction {
    // Runs in step with coef. The species that the reaction belongs to is left out; its
    // coefficient has been divided away.
    std::vector<std::string> comp;
    std::vector<double> coef;
    // Has room for MAX_TEMP values, of which the first NT are read; read_stoic marks the rest as
    // missing.
    Grid logk{};
};

struct Entry {
    std::string name;
    double charge = 0.0, weight = 0.0, volume = 0.0;
    bool has_reaction = false;
    Reaction rx;
    // Outcome from read_stoic: 0 means the reaction is written in primary species and can be
    // stored, 2 that it can serve as an auxiliary reaction, 1 that it is unusable. It starts at 1,
    // so an entry without a reaction counts as unusable.
    i64 keep = 1;
};

// Holds the open database and what one section leaves for the next. The file position is shared by
// all methods: a method that reads an entry must leave the file just after that entry's separator,
// because the section loops take the next record as a name or a header.
struct Eq36Reader {
    Run& r;
    DbStorage& d;
    DbFile f;
    // Set when o2(aq) is a primary species of the run. Its name is then o2(g) during the read, as
    // the reactions refer to that gas.
    bool o2flag = false;
    Grid temps{};
    // Element symbols, in step with the weights in ewt; both are filled by elements() and searched
    // by read_elem.
    std::vector<std::string> esym;
    std::vector<double> ewt;
    // The separator line found under the elements header, kept to rule off the later headings in
    // the run log.
    std::string separator;

    Eq36Reader(Run& run, const std::string& file) : r(run), d(run.chin), f(run, file, 80) {}

    i64 npri() const { return d.solute11(1); }
    // Gives the index 1..npri of a primary species, or 0. Names are compared in normal form, so n
    // must have gone through norm first.
    i64 primary(const std::string& n) const { return find_name(r, n, 0, npri()); }
    // Gives the row in the auxiliary table or 0. The table is empty until read_auxiliary has run.
    i64 auxiliary(const std::string& n) const {
        for (i64 j = 1; j <= d.auxil.naux; ++j)
            if (same_name(d.auxil.name(j), n)) return j;
        return 0;
    }
    // True for a primary species that the basis section did not hold. The list is filled at the
    // end of basis(), so earlier calls find nothing.
    bool missing_primary(const std::string& n) const {
        for (i64 k = 1; k <= d.auxil.nmissing; ++k)
            if (same_name(d.names(d.auxil.missing(k)), n)) return true;
        return false;
    }

    // For places where the file may not end yet. The argument completes the message, as in "end of
    // file in a reaction".
    std::string need(const std::string& what) {
        std::string rec;
        if (!f.next(rec)) f.fail({"Error reading " + f.name() + ": end of file " + what});
        return rec;
    }

    // Reads on from the current position and drops the matching record, so the next read gives the
    // one after it. With header set the first 16 characters must match, otherwise the key may
    // stand anywhere in the record.
    void find(const std::string& key, const std::vector<std::string>& fail_lines, bool header) {
        std::string rec;
        for (;;) {
            if (!f.next(rec)) {
                f.fail(fail_lines);
            }
            if (header ? is_header(rec, key.c_str()) : contains(rec, key)) return;
        }
    }

    // Eight log K values: records of four words; records whose first word begins with '*' are passed over.
    void read_grid(Grid& g) {
        int k = 0;
        // Only records with values advance rec_no, so comment records may stand before or between
        // the two records of four. Values 0 to 3 come from the first record and 4 to 7 from the
        // second.
        for (int rec_no = 0; rec_no < 2;) {
            const std::string rec = need("in a log K grid");
            const ListItems it = split_list(rec);
            if (!it.items.empty() && !it.items[0].empty() && it.items[0][0] == '*') continue;
            for (int w = 0; w < 4; ++w) {
                // A record with fewer than four words gives an empty word here, which stops the
                // run below instead of shifting the later temperatures.
                const std::string word = w < static_cast<int>(it.items.size()) ? it.items[static_cast<std::size_t>(w)] : "";
                double v = 0.0;
                // A marked gap becomes LOGK_MISSING, a value that substitute and redox_conv carry
                // along instead of calculating with it.
                if (word.compare(0, 7, "No_Data") == 0) {
                    v = LOGK_MISSING;
                } else {
                    const auto x = fmt::read_real(word, 0);
                    if (!x || word.empty()) f.fail({"Error reading log K grid: stop", " Record: " + rec});
                    v = *x;
                }
                g[static_cast<std::size_t>(k++)] = v;
            }
            ++rec_no;
        }
    }

    // Sums an entry's weight from pairs of amount and element symbol; the record passed in starts
    // with the number of pairs. With weights 1.008 for h and 15.999 for o, the pairs 2 h and 1 o
    // give 2 * 1.008 + 15.999 = 18.015. A count below 1 gives weight 0 and reads nothing further.
    double read_elem(const std::string& rec) {
        i64 n = 0;
        if (!Items(rec).integer(0, n)) f.fail({"Error reading element composition: stop", " Record: " + rec});
        if (n < 1) return 0.0;
        if (n > MAX_ELEM) f.fail({"Error reading element composition: stop", " More than 100 elements"});
        std::vector<double> c(static_cast<std::size_t>(n));
        std::vector<std::string> s(static_cast<std::size_t>(n));
        // The targets alternate between amount and symbol, and one list read fills them all, so
        // the pairs may run over several records. The vectors are sized beforehand because the
        // targets point into them.
        std::vector<ListTarget> t;
        for (i64 k = 0; k < n; ++k) {
            t.emplace_back(&c[static_cast<std::size_t>(k)]);
            t.emplace_back(&s[static_cast<std::size_t>(k)]);
        }
        const ListResult res = f.list(t);
        if (res.status != ListStatus::filled) f.fail({"Error reading element composition: stop"}, res.line);
        double w = 0.0;
        for (i64 k = 0; k < n; ++k) {
            const std::string sym = norm(s[static_cast<std::size_t>(k)]);
            i64 e = 0;
            // The position is kept as q + 1 so that 0 can mean not found. The search runs to the
            // end, so the last of two equal symbols counts.
            for (std::size_t q = 0; q < esym.size(); ++q)
                if (esym[q] == sym) e = static_cast<i64>(q) + 1;
            if (e == 0) {
                to_log(r, "Can not find element: " + sym + " for " + last_name);
                f.fail({"Can not find element: " + sym}, res.line);
            }
            w += c[static_cast<std::size_t>(k)] * ewt[static_cast<std::size_t>(e - 1)];
        }
        return w;
    }

    // Name of the entry being read. read_entry sets it before the element lines so that read_elem
    // can name the species in its message.
    std::string last_name;

    // The reaction of a "species in" record. keep 2: every component must be
    // a primary species; keep 0: primary or auxiliary, auxiliaries replaced.
    i64 read_stoic(const std::string& name, const std::string& rec, i64 keep_in, Reaction& rx) {
        i64 n = 0;
        if (!Items(rec).integer(0, n)) f.fail({"Error reading reaction: stop", " Record: " + rec});
        // The count includes the species itself, hence one more than the MAX_COMP components a
        // reaction may have.
        if (n < 1 || n > MAX_COMP + 1) f.fail({"Error reading reaction: stop", " Species count outside 1 to 46"});
        std::vector<double> c;
        std::vector<std::string> nm;
        while (static_cast<i64>(c.size()) < n) {
            const std::string line = need("in a reaction");
            // A record holds up to two pairs of coefficient and name, the second 35 columns after
            // the first. With n = 3 the second record supplies one pair and its right half is not
            // looked at.
            for (int p = 0; p < 2 && static_cast<i64>(c.size()) < n; ++p) {
                const auto v = fmt::read_real(fmt::field(line, 2 + 35 * p, 10), 0);
                const std::string sp = norm(fmt::field(line, 14 + 35 * p, 20));
                if (!v || sp.empty()) f.fail({"Error reading reaction: stop", " Record: " + line});
                c.push_back(*v);
                nm.push_back(sp);
            }
        }
        if (c[0] == 0.0) f.fail({"Error reading reaction: stop", " The species' own coefficient is 0"});
        rx.comp.assign(nm.begin() + 1, nm.end());
        rx.coef.clear();
        // The species comes first in the file with its own coefficient, and the rest is scaled to
        // one unit of it, moved to the other side. Coefficients -2, 1 and 3 give 0.5 and 1.5. A
        // zero in front was refused above, since it would be a divisor here.
        for (std::size_t k = 1; k < c.size(); ++k) rx.coef.push_back(c[k] / -c[0]);
        rx.logk.fill(LOGK_MISSING);
        // The grid is read before any of the returns below, so read_entry goes on after the log K
        // records whether the reaction is kept or not.
        read_grid(rx.logk);

        // The entry describes one of the run's primary species, so its reaction must not be stored
        // as that of a derived species. Result 1 keeps it out of the tables, and read_auxiliary
        // takes its charge.
        if (missing_primary(name)) {
            to_log(r, rtrim(name) + " has been switched to primary species");
            return 1;
        }
        // Auxiliary reactions may use primary species only. That is why one round of replacement
        // is enough later: putting one in never brings in another auxiliary species.
        if (keep_in == 2) {
            for (const auto& cn : rx.comp)
                if (primary(cn) == 0) return 1;
            return 2;
        }
        std::vector<std::size_t> aux_at;
        for (std::size_t k = 0; k < rx.comp.size(); ++k) {
            if (primary(rx.comp[k]) > 0) continue;
            if (auxiliary(rx.comp[k]) == 0) return 1;
            aux_at.push_back(k);
        }
        to_log(r, " Keep: " + fmt::A(name, 20) + " Read stoichiometry and log(K)");
        if (!aux_at.empty()) {
            // Each auxiliary component of the reaction as read is replaced once.
            std::vector<std::pair<std::string, double>> aux;
            // Names and coefficients are copied first because substitute rebuilds rx.comp and
            // rx.coef, after which the positions in aux_at no longer hold.
            for (std::size_t k : aux_at) aux.emplace_back(rx.comp[k], rx.coef[k]);
            for (const auto& [an, ac] : aux) {
                const i64 j = auxiliary(an);
                std::vector<double> acoef;
                std::vector<std::string> acomp;
                for (i64 q = 1; q <= d.auxil.ncomp(j); ++q) {
                    acoef.push_back(d.auxil.coef(j, q));
                    acomp.push_back(d.auxil.comp(j, q));
                }
                std::vector<double> alk(static_cast<std::size_t>(NT));
                for (int t = 0; t < NT; ++t) alk[static_cast<std::size_t>(t)] = d.auxil.logk(j, t + 1);
                substitute(rx.coef, rx.comp, acoef, acomp, an, ac, std::span<double>(rx.logk.data(), NT), alk, NT);
            }
            to_log(r, " The reaction of this compound was transformed as:");
            to_log(r, std::string(10, ' ') + reaction_line(name, rx));
            to_log(r, "   Read and transformed the stoichiometry and log(K) data");
            std::string g(5, ' ');
            for (int t = 0; t < NT; ++t) g += fmt::F(rx.logk[static_cast<std::size_t>(t)], 10, 4);
            to_log(r, g);
        }
        // Every component must now be a primary species of the system.
        for (const auto& cn : rx.comp)
            if (primary(cn) == 0) return 1;
        // Comes after the replacements, since an auxiliary reaction may itself have brought in
        // o2(g). Only the log K values change; the component keeps the name o2(g), which primary()
        // must still find in store.
        if (o2flag && std::find(rx.comp.begin(), rx.comp.end(), "o2(g)") != rx.comp.end()) {
            redox_conv(NT, rx.comp, std::span<double>(rx.logk.data(), NT), rx.coef,
                       std::span<const double>(d.o2.data(), NT));
            to_log(r, "   Redox reaction for " + rtrim(name) + " is transformed, O2(g) is switched for o2(aq):");
        }
        return 0;
    }

    // Builds text for the run log only. The name is set to the right in 20 columns, component
    // names are cut to six characters and the whole line to 180, so it cannot be read back as a
    // reaction.
    static std::string reaction_line(const std::string& name, const Reaction& rx) {
        std::string s = fmt::A(std::string(20 - std::min<std::size_t>(20, rtrim(name).size()), ' ') + rtrim(name), 20);
        s += " =";
        for (std::size_t k = 0; k < rx.comp.size(); ++k) {
            const std::string term = fmt::F(rx.coef[k], 6, 3) + " " + rx.comp[k].substr(0, 6);
            s += (k == 0 ? " " : " + ") + term;
        }
        return s.substr(0, 180);
    }

    // Reads the lines of an entry up to its separator.
    Entry read_entry(const std::string& name_rec, i64 keep_in) {
        Entry e;
        e.name = norm(head(name_rec, 20));
        last_name = e.name;
        for (;;) {
            const std::string rec = need("inside an entry");
            if (is_sep(rec)) break;
            if (!rec.empty() && rec[0] == '*') continue;
            if (contains(rec, "charge  =")) {
                // Word 2, counted from 0, is the number: in "charge  =  1.0" the words are the
                // label, the equals sign and 1.0. The molar volume is read the same way.
                if (!Items(rec).real(2, e.charge)) f.fail({"Error reading charge: stop", " Record: " + rec});
            } else if (contains(rec, "V0PrTr  =")) {
                if (!Items(rec).real(2, e.volume)) f.fail({"Error reading molar volume: stop", " Record: " + rec});
            } else if (contains(rec, "element(s)")) {
                e.weight = read_elem(rec);
            } else if (contains(rec, "species in") && keep_in >= 0) {
                e.has_reaction = true;
                e.keep = read_stoic(e.name, rec, keep_in, e.rx);
            }
        }
        return e;
    }

    // Passes over the rest of an entry whose name has been read, without checking its contents. It
    // does the work of read_entry for species that the run does not use.
    void skip_entry() {
        for (;;)
            if (is_sep(need("inside an entry"))) return;
    }

    // Next entry name record; false at a header (left in `rec`).
    bool next_name(std::string& rec, std::initializer_list<const char*> ends) {
        for (;;) {
            rec = need("before the next section header");
            for (const char* h : ends)
                if (is_header(rec, h)) return false;
            if (!rec.empty() && rec[0] == '*') continue;
            return true;
        }
    }

    // Also consumes the separator under the header and insists on it. Without this step the
    // section loop would take that line for the name of an entry.
    void echo_header(const std::string& rec) {
        to_log(r, fmt::A(separator, 80));
        to_log(r, fmt::A(rec, 80));
        const std::string s = need("after a section header");
        if (!is_sep(s)) f.fail({"Error reading " + f.name() + ": separator expected after " + rtrim(rec)});
        to_log(r, fmt::A(s, 80));
    }

    // Keeps the charge and the two terms derived from it in step: a charge of -2 is stored as -2,
    // 4 and 2. Set charges through here so that the three cannot disagree.
    void set_charge(i64 j, double z) {
        d.chemcons.z(j) = z;
        d.chemcons2(j, 1) = z * z;
        d.chemcons2(j, 2) = std::fabs(z);
    }

    // Turns the log K grid into coefficients over temperature. The regression fills the first five
    // of the six values, and store copies just those five. temperatures() must have run before, as
    // its grid supplies the points.
    std::array<double, 6> fit(const std::string& name, Reaction& rx) {
        std::array<double, 6> c{};
        std::span<double> row(rx.logk.data(), NT);
        evaluate_logk(r, row, NT, name);
        regression_logk(r, std::span<const double>(temps.data(), NT), row, NFIT, NT, std::span<double>(c.data(), 5),
                        name);
        evaluate_regression(r, c);
        return c;
    }

    // Writes a reaction into one row of the tables. The components are packed from the left: with
    // two of them, ix holds 2 and then their primary indices, while stq holds their coefficients
    // in columns 1 and 2. Each component must be a primary species, which read_stoic has checked
    // when it returns 0; otherwise index 0 would be stored.
    void store(Arr2<double>& stq, Arr2<i64>& ix, Arr2<double>& lk, i64 row, const Reaction& rx,
               const std::array<double, 6>& c) {
        ix(row, 1) = static_cast<i64>(rx.comp.size());
        for (std::size_t k = 0; k < rx.comp.size(); ++k) {
            stq(row, static_cast<i64>(k + 1)) = rx.coef[k];
            ix(row, static_cast<i64>(k + 2)) = primary(rx.comp[k]);
        }
        for (i64 q = 1; q <= NFIT; ++q) lk(row, q) = c[static_cast<std::size_t>(q - 1)];
    }

    // Fetches the log K grid of the O2(aq) reaction ahead of the main read, because redox_conv
    // needs it for reactions anywhere in the file. The search starts at the auxiliary header, so
    // an O2(aq) in an earlier section is not taken.
    void o2_grid() {
        find("auxiliary basis ", {" Cannot find auxiliary basis species record from " + f.name()}, false);
        std::string rec;
        for (;;) {
            if (!f.next(rec)) f.fail({" Cannot find O2(aq) among auxiliary basis species list in " + f.name()});
            if (rec.compare(0, 6, "O2(aq)") == 0) break;
        }
        find("species in", {" Error trying to read O2(aq) among auxiliary basis species", " list in ", f.name()}, false);
        // The single record with the reaction's species is passed over; the grid follows it.
        need("in the O2(aq) reaction");
        Grid g{};
        read_grid(g);
        for (int t = 0; t < NT; ++t) d.o2(t + 1) = g[static_cast<std::size_t>(t)];
        // The sections read next stand earlier in the file, so the read has to start again from
        // the top.
        f.file().rewind();
    }

    void temperatures() {
        std::string rec;
        for (;;) {
            if (!f.next(rec)) {
                const std::string m = " Cannot find temperature limits record from " + f.name();
                r.say(m);
                to_chem(r, m);
                to_log(r, m);
                input_error(f.name(), f.line(), "", "no Temperature limits record");
            }
            if (contains(rec, "Temperature limits (degC")) break;
        }
        double lo = 0, hi = 0;
        // The two limits are only listed in the run log. The range kept in tempvars comes from the
        // first and last temperature of the grid below.
        if (f.list({&lo, &hi}).status != ListStatus::filled) f.fail({"Error reading temperature data: stop"});
        need("after the temperature limits");
        std::vector<ListTarget> t;
        for (int k = 0; k < NT; ++k) t.emplace_back(&temps[static_cast<std::size_t>(k)]);
        const ListResult res = f.list(t);
        if (res.status != ListStatus::filled) f.fail({"Error reading temperature data: stop"}, res.line);
        d.tempvars(1) = temps[0];
        d.tempvars(2) = temps[NT - 1];
        to_log(r, "");
        to_log(r, std::string(44, '*'));
        to_log(r, " Reading thermodynamic data from " + f.name());
        to_log(r, std::string(44, '*'));
        to_log(r, "");
        to_log(r, " Temperature limits(C)" + fmt::F(lo, 10, 3) + fmt::F(hi, 10, 3));
        to_log(r, "");
        to_log(r, "Temperatures(C):");
        to_log(r, "");
        std::string s;
        for (int k = 0; k < NT; ++k) s += fmt::F(temps[static_cast<std::size_t>(k)], 10, 3);
        to_log(r, s);
        to_log(r, "");
    }

    void elements() {
        find("elements        ", {"Error reading " + f.name() + ": no elements section"}, true);
        separator = need("after the elements header");
        to_log(r, fmt::A(separator, 80));
        std::string h = fmt::A("elements", 80);
        h.replace(15, 7, "weight:");
        to_log(r, h);
        to_log(r, fmt::A(separator, 80));
        for (;;) {
            std::string rec = need("in the elements section");
            if (is_sep(rec)) break;
            if (static_cast<i64>(esym.size()) >= MAX_ELEM) {
                both(r, "  Too many elements in the database");
                both(r, "  Maximum allowed is: 100");
                input_error(f.name(), f.line(), "elements", "more than 100 elements");
            }
            std::string nrec = rec;
            // Conversion works on a copy so that the run log shows the record as it stands in the
            // file. The converted symbol is what read_elem compares with.
            name_conv(nrec);
            Items it(nrec);
            std::string sym;
            double w = 0.0;
            if (!it.text(0, sym) || !it.real(1, w)) f.fail({"Error reading elements: stop", " Record: " + rec});
            esym.push_back(rtrim(sym.substr(0, 2)));
            ewt.push_back(w);
            to_log(r, "     " + rec);
        }
        to_log(r, fmt::A(separator, 80));
    }

    // Returns true when the section ended at the auxiliary basis header.
    bool basis() {
        find("basis species   ", {"Error reading " + f.name() + ": no basis species section"}, true);
        need("after the basis species header");
        std::string h = fmt::A("basis species", 80);
        h.replace(23, 7, "charge:");
        h.replace(33, 7, "weight:");
        to_log(r, h);
        to_log(r, fmt::A(separator, 80));
        std::vector<bool> found(static_cast<std::size_t>(npri() + 1), false);
        i64 matches = 0;
        std::string rec;
        while (next_name(rec, {"auxiliary basis ", "aqueous species "})) {
            // All entries are read, whether the run uses them or not, and -1 leaves out their
            // reactions, since basis species are the ones that others are written in.
            const Entry e = read_entry(rec, -1);
            for (i64 i = 1; i <= npri(); ++i) {
                if (!same_name(d.names(i), e.name)) continue;
                if (++matches > MAX_PRI) {
                    to_log(r, "  Too many components are specified in this run");
                    to_log(r, "  Maximum allowed is: 45");
                    to_chem(r, "Too many components are specified in this run");
                    to_chem(r, "Maximum allowed is: 45");
                    stop("Too many components are specified in this run (maximum 45)");
                }
                to_log(r, fmt::A(e.name, 20) + fmt::F(e.charge, 10, 4) + fmt::F(e.weight, 10, 4));
                found[static_cast<std::size_t>(i)] = true;
                set_charge(i, e.charge);
                d.molweight(i) = e.weight;
            }
        }
        auto& a = d.auxil;
        a.nmissing = 0;
        // Not an error yet: a primary species absent here may still stand in the auxiliary
        // section, where read_auxiliary looks for the names on this list.
        for (i64 i = 1; i <= npri(); ++i)
            if (!found[static_cast<std::size_t>(i)]) a.missing(++a.nmissing) = i;
        // next_name leaves the header that ended the section in rec. A false result means the
        // aqueous header came first and there is no auxiliary section to read.
        return is_header(rec, "auxiliary basis ");
    }

    void read_auxiliary() {
        to_log(r, "");
        to_log(r, "First pass through auxiliary basis species to  identify any possible substitutions later:");
        to_log(r, "");
        need("after the auxiliary basis header");
        auto& a = d.auxil;
        a.naux = 0;
        std::string rec;
        for (;;) {
            rec = need("in the auxiliary basis section");
            if (is_header(rec, "aqueous species ")) break;
            Entry e = read_entry(rec, 2);
            // Tested before the reaction, as read_stoic returns 1 for such a species. It stays out
            // of the auxiliary table because reactions may refer to it directly as a primary
            // species.
            if (missing_primary(e.name)) {
                const i64 i = primary(e.name);
                set_charge(i, e.charge);
                to_log(r, "");
                to_log(r, rtrim(e.name) + " was not found from the basis species list but read from the auxiliary species");
                continue;
            }
            if (!e.has_reaction || e.keep != 2) continue;
            if (a.naux >= MAX_AQX) input_error(f.name(), f.line(), "auxiliary basis", "more than 225 auxiliary species");
            const i64 j = ++a.naux;
            a.name(j) = e.name;
            a.ncomp(j) = static_cast<i64>(e.rx.comp.size());
            a.charge(j) = e.charge;
            a.weight(j) = e.weight;
            for (std::size_t k = 0; k < e.rx.comp.size(); ++k) {
                const std::string& cn = e.rx.comp[k];
                // Stored as o2(aq) so that the listing below shows the species of the run.
                // substitute turns the name back to o2(g) before it compares components.
                a.comp(j, static_cast<i64>(k + 1)) = cn == "o2(g)" ? "o2(aq)" : cn;
                a.coef(j, static_cast<i64>(k + 1)) = e.rx.coef[k];
            }
            for (int t = 0; t < NT; ++t) a.logk(j, t + 1) = e.rx.logk[static_cast<std::size_t>(t)];
        }
        to_log(r, "");
        to_log(r, "  The following auxiliary species reactions are implemented:");
        to_log(r, "");
        for (i64 j = 1; j <= a.naux; ++j) {
            Reaction rx;
            for (i64 q = 1; q <= a.ncomp(j); ++q) {
                rx.comp.push_back(a.comp(j, q));
                rx.coef.push_back(a.coef(j, q));
            }
            to_log(r, reaction_line(a.name(j), rx));
        }
    }

    void aqueous() {
        const bool take_all = d.aqxs == 0;
        const i64 nlisted = take_all ? 0 : d.ichemcons(1);
        std::vector<bool> found(static_cast<std::size_t>(nlisted + 1), false);
        // While all species are taken, this is the next free row and not yet the count. With 225
        // species stored it stands at 226, and the next usable entry stops the run; the final
        // subtraction turns it into the count.
        if (take_all) d.ichemcons(1) = 1;
        // The auxiliary section is read a second time, now with the auxiliary table complete,
        // because its species can also be secondary species of the run.
        f.file().rewind();
        std::string rec;
        for (;;) {
            rec = need("before the auxiliary basis or aqueous species header");
            if (is_header(rec, "auxiliary basis ") || is_header(rec, "aqueous species ")) break;
        }
        need("after the section header");
        for (;;) {
            rec = need("before the solids header");
            if (is_header(rec, "solids          ")) break;
            if (is_header(rec, "aqueous species ")) {
                echo_header(rec);
                continue;
            }
            if (!rec.empty() && rec[0] == '*') continue;
            const std::string nm = norm(head(rec, 20));
            // Here o2(aq) is a primary species under the name o2(g), so its own entry must not
            // become a secondary species as well.
            if (o2flag && nm == "o2(aq)") {
                skip_entry();
                continue;
            }
            Entry e = read_entry(rec, 0);
            if (!e.has_reaction || e.keep == 1) continue;
            to_log(r, "     electrical charge =" + fmt::F(e.charge, 10, 4) + ",  weight =" + fmt::F(e.weight, 10, 4));
            if (take_all && d.ichemcons(1) > MAX_AQX) {
                to_log(r, "  Too many derived aq. species in THERMOK.DAT");
                to_log(r, "  Maximum allowed is: 225");
                to_chem(r, "Too many derived aq. species in THERMOK.DAT");
                to_chem(r, "Maximum allowed is: 225");
                stop("Too many derived aq. species (maximum 225)");
            }
            const auto c = fit(e.name, e.rx);
            i64 k = 0;
            if (take_all) {
                k = d.ichemcons(1);
                d.names(NAMES_AQX + k) = e.name;
                d.ichemcons(1) = k + 1;
            } else {
                k = find_name(r, e.name, NAMES_AQX, nlisted);
                // The species is usable but not asked for in the chemical input.
                if (k == 0) continue;
                found[static_cast<std::size_t>(k)] = true;
            }
            // Charges are numbered over all aqueous species, primaries first, so secondary species
            // k has index npri + k. The reaction tables below use k alone.
            set_charge(npri() + k, e.charge);
            store(d.chemnode.aq_stq, d.ichemnode.aq, d.chemnode.aq_logk, k, e.rx, c);
        }
        if (take_all) {
            d.ichemcons(1) -= 1;
        } else {
            for (i64 k = 1; k <= nlisted; ++k)
                if (!found[static_cast<std::size_t>(k)]) {
                    to_log(r, "");
                    to_log(r, "Error: The defined secondary species:    " + d.names(NAMES_AQX + k) +
                                  "               is not found in the database");
                    missing_in_database(r, NAMES_AQX + k, "complex name",
                                        "the defined secondary species " + d.names(NAMES_AQX + k) +
                                            " is not found in the database " + f.name());
                }
        }
        // rec still holds the solids header that ended the loop. Consuming its separator leaves
        // the file at the first mineral, where solids_or_gases starts.
        echo_header(rec);
    }

    // Minerals (kind 0, up to the gases header) or gases (kind 1, up to the solid solutions header).
    void solids_or_gases(bool gases) {
        const i64 n = gases ? d.ichemcons(4) : d.ichemcons(3);
        const i64 base = gases ? NAMES_GAS : NAMES_MIN;
        const char* end = gases ? "solid solutions " : "gases           ";
        // Both are indexed 1..n. They separate a species that is absent from one whose reaction
        // cannot be used, since the two stop with different messages.
        std::vector<bool> found(static_cast<std::size_t>(n + 1), false), rejected(static_cast<std::size_t>(n + 1), false);
        std::string rec;
        for (;;) {
            rec = need(std::string("before the ") + rtrim(end) + " header");
            if (is_header(rec, end)) break;
            if (!gases && is_header(rec, "liquids         ")) {
                echo_header(rec);
                continue;
            }
            if (!rec.empty() && rec[0] == '*') continue;
            const std::string nm = norm(head(rec, 20));
            i64 m = 0;
            for (i64 q = 1; q <= n && m == 0; ++q)
                if (same_name(norm(d.names(base + q)), nm)) m = q;
            if (m == 0) {
                skip_entry();
                continue;
            }
            Entry e = read_entry(rec, 0);
            if (!e.has_reaction || e.keep == 1) {
                // The reaction cannot be written in the system's species.
                rejected[static_cast<std::size_t>(m)] = true;
                continue;
            }
            found[static_cast<std::size_t>(m)] = true;
            // An earlier entry of the same name may have been refused; a usable one later makes up
            // for it. If two are usable, the later one overwrites the first.
            rejected[static_cast<std::size_t>(m)] = false;
            if (gases) {
                d.gasprop(m) = e.weight;
            } else {
                d.minprop(m, 1) = e.weight;
                // The volume is stored at a thousandth of the file's value, so 30.0 becomes 0.03.
                // A zero, which is also what an entry without a volume line gives, brings a
                // caution and the read goes on.
                d.minprop(m, 2) = e.volume * 0.001;
                if (d.minprop(m, 2) == 0.0) both(r, "* Caution! Zero molar volume for mineral: " + e.name);
            }
            const auto c = fit(e.name, e.rx);
            if (gases) store(d.chemnode.gas_stq, d.ichemnode.gas, d.chemnode.gas_logk, m, e.rx, c);
            else store(d.chemnode.min_stq, d.ichemnode.min, d.chemnode.min_logk, m, e.rx, c);
        }
        const char* what = gases ? " Gas:" : " Mineral:";
        for (i64 m = 1; m <= n; ++m) {
            if (found[static_cast<std::size_t>(m)]) continue;
            const std::string nm = d.names(base + m);
            to_log(r, std::string(what) + " " + nm);
            to_chem(r, std::string(what) + " " + nm);
            if (rejected[static_cast<std::size_t>(m)]) {
                both(r, " Its reaction uses species that are neither primary nor auxiliary - stop");
                stop(std::string(what).substr(1) + " " + nm + ": reaction uses species outside the chemical system");
            }
            both(r, " Not found in database - stop");
            missing_in_database(r, base + m, gases ? "gas name" : "mineral name",
                                std::string(what).substr(1) + " " + nm + " not found in database " + f.name());
        }
        if (gases) {
            // Nothing after the solid-solution header is read.
            to_log(r, fmt::A(separator, 80));
            to_log(r, fmt::A(rec, 80));
        } else {
            echo_header(rec);
        }
    }
};

}  // namespace

// Replaces one auxiliary species, present with coefficient c, by its own components and adds c
// times its log K. Take x 2 and aux 2, where aux is x -1 and y 1: x becomes 2 + 2 * -1 = 0 and
// drops out, and y becomes 2. Log K values of 3.0 and 1.5 give 3.0 + 2 * 1.5 = 6.0.
void substitute(std::vector<double>& coef, std::vector<std::string>& comp, const std::vector<double>& aux_coef,
                std::vector<std::string> aux_comp, const std::string& aux_name, double c, std::span<double> logk,
                std::span<const double> aux_logk, int ntemp) {
    std::vector<std::string> wn;
    std::vector<double> wc;
    for (std::size_t k = 0; k < comp.size(); ++k)
        if (!same_name(comp[k], aux_name)) {
            wn.push_back(comp[k]);
            wc.push_back(coef[k]);
        }
    for (std::size_t k = 0; k < aux_comp.size(); ++k) {
        // The auxiliary table keeps oxygen as o2(aq), while the reaction being changed has it as
        // o2(g). Without the same name the two amounts would not be added up.
        if (aux_comp[k] == "o2(aq)") aux_comp[k] = "o2(g)";
        const auto it = std::find(wn.begin(), wn.end(), aux_comp[k]);
        if (it != wn.end()) {
            wc[static_cast<std::size_t>(it - wn.begin())] += c * aux_coef[k];
        } else {
            wn.push_back(aux_comp[k]);
            wc.push_back(c * aux_coef[k]);
        }
    }
    comp.clear();
    coef.clear();
    // Only a coefficient of exactly 0 is dropped. The component need not be a primary species at
    // this point; read_stoic checks that after the last replacement.
    for (std::size_t k = 0; k < wn.size(); ++k)
        if (wc[k] != 0.0) {
            comp.push_back(wn[k]);
            coef.push_back(wc[k]);
        }
    for (int t = 0; t < ntemp; ++t) {
        const auto i = static_cast<std::size_t>(t);
        // A gap in either reaction leaves a gap in the result, because the marker must not enter
        // the sum as a number.
        logk[i] = (logk_missing(logk[i]) || logk_missing(aux_logk[i])) ? LOGK_MISSING : logk[i] + c * aux_logk[i];
    }
}

// Changes log K from a reaction written with O2(g) to the same one written with O2(aq), by
// subtracting the O2 coefficient times the log K of the O2(aq) reaction. With coefficient -0.5,
// log K 10.0 and 2.9 for O2 the result is 10.0 + 1.45 = 11.45. The coefficient stays the same,
// since one O2 replaces one O2.
void redox_conv(int ntemp, const std::vector<std::string>& comp, std::span<double> logk,
                const std::vector<double>& coef, std::span<const double> o2) {
    double c = 0.0;
    for (std::size_t k = 0; k < comp.size(); ++k)
        if (comp[k] == "o2(g)") {
            c = coef[k];
            break;
        }
    for (int t = 0; t < ntemp; ++t) {
        const auto i = static_cast<std::size_t>(t);
        if (logk_missing(logk[i])) continue;
        // Without an O2(aq) value there the converted value is missing too.
        logk[i] = logk_missing(o2[i]) ? LOGK_MISSING : logk[i] - c * o2[i];
    }
}

// Sizes and clears the tables, puts the names into normal form and then runs the reader's steps.
// Their order is fixed by the file position and by what each step leaves behind, so a step cannot
// be moved without checking both.
void readtherm_eq36(Run& r) {
    auto& d = r.chin;
    size_db_tables(d);
    auto& a = d.auxil;
    a.name.resize(MAX_AQX);
    a.ncomp.resize(MAX_AQX);
    a.comp.resize(MAX_AQX, MAX_COMP);
    a.coef.resize(MAX_AQX, MAX_COMP);
    a.logk.resize(MAX_AQX, MAX_TEMP);
    a.weight.resize(MAX_AQX);
    a.charge.resize(MAX_AQX);
    a.missing.resize(MAX_PRI);
    a.naux = a.nmissing = 0;
    const i64 npri = d.solute11(1);
    if (npri > MAX_PRI) {
        to_log(r, "  Too many components are specified in this run");
        to_log(r, "  Maximum allowed is: 45");
        stop("Too many components are specified in this run (maximum 45)");
    }
    // store writes only as many columns as a reaction has components, so the others must be 0
    // beforehand or values from earlier contents would remain.
    for (i64 c = 1; c <= npri; ++c) {
        for (i64 k = 1; k <= MAX_AQX; ++k) d.chemnode.aq_stq(k, c) = 0.0;
        for (i64 m = 1; m <= std::min(d.ichemcons(3), MAX_MIN); ++m) d.chemnode.min_stq(m, c) = 0.0;
        for (i64 g = 1; g <= std::min(d.ichemcons(4), MAX_GAS); ++g) d.chemnode.gas_stq(g, c) = 0.0;
        for (i64 s = 1; s <= std::min(d.ichemcons(11), MAX_ADS); ++s) d.adsnode.stq(s, c) = 0.0;
    }
    const std::string file = rtrim(d.thermodat(2));
    Eq36Reader rd(r, file);
    for (i64 i = 1; i <= npri; ++i) {
        d.names(i) = norm(d.names(i));
        if (d.names(i) == "o2(aq)") {
            // The reactions name the gas, so the primary species takes that name for the time of
            // the read; otherwise primary() would not find it and redox reactions would be
            // refused.
            d.names(i) = "o2(g)";
            rd.o2flag = true;
        }
    }
    d.o2.resize(MAX_TEMP, LOGK_MISSING);
    // Stays missing unless o2_grid fills it, and redox_conv then passes the gap on.
    d.o2.fill(LOGK_MISSING);
    const std::string start = "   --> Start reading thermodynamic database: " + file;
    to_log(r, start);
    to_chem(r, start);
    r.say(start);
    if (!RecordFile::exists(r.files.path(file))) {
        to_log(r, "Error in opening pitzer database file: stop");
        stop("Error in opening database file: " + file);
    }
    r.files.get(file).open_old();
    // The reactions refer to O2(g) by its index; the name is set back however the read ends.
    struct Rename {
        Run& r;
        bool on;
        ~Rename() {
            if (!on) return;
            for (i64 i = 1; i <= r.chin.solute11(1); ++i)
                if (r.chin.names(i) == "o2(g)") r.chin.names(i) = "o2(aq)";
        }
    } rename{r, rd.o2flag};
    if (rd.o2flag) rd.o2_grid();
    // The listed names get the same normal form as the entry names, because the lookups compare
    // the two directly. This must be done before the sections are read.
    for (i64 k = 1; k <= std::min(d.ichemcons(1), MAX_AQX); ++k) d.names(NAMES_AQX + k) = norm(d.names(NAMES_AQX + k));
    for (i64 m = 1; m <= std::min(d.ichemcons(3), MAX_MIN); ++m) d.names(NAMES_MIN + m) = norm(d.names(NAMES_MIN + m));
    for (i64 g = 1; g <= std::min(d.ichemcons(4), MAX_GAS); ++g) d.names(NAMES_GAS + g) = norm(d.names(NAMES_GAS + g));
    rd.temperatures();
    rd.elements();
    // aqueous() runs in either case: it rewinds the file and looks for whichever of the two
    // headers comes first.
    if (rd.basis()) rd.read_auxiliary();
    rd.aqueous();
    // Minerals must come before gases: the first call ends by consuming the gases header, and the
    // second starts right behind it.
    rd.solids_or_gases(false);
    rd.solids_or_gases(true);
    to_log(r, "");
    to_log(r, std::string(52, '*'));
    to_log(r, "");
    to_log(r, "    END READING THERMODYNAMIC EQUILIBRIUM DATA");
    to_log(r, "");
    to_log(r, std::string(52, '*'));
    rd.f.close();
}

}  // namespace kx::chem_input
