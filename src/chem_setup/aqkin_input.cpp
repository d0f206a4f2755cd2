// The records of the aqueous kinetic reactions and the resolution of their
// species names against the chemical system.
#include <algorithm>

#include "chem_input/db_common.hpp"
#include "chem_setup/init.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_setup {

using fmt::A;
using fmt::E;
using fmt::F;
using fmt::I;

namespace {

// Lines of a layout ending in a repeated group: the first line is `head` and at
// most `per_line` groups; further groups continue on lines of groups only.
void repeat_lines(RecordFile& out, const std::string& head, const std::vector<std::string>& groups,
                  std::size_t per_line) {
    // Groups are gathered in `l` and written out whenever the next one would be one too many for
    // the line.
    std::string l = head;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        // The line is written before group k is added, so a full last line leaves no empty one
        // behind: at 10 per line, 10 groups give one line and 23 give lines of 10, 10 and 3. With
        // no groups the head is still written alone.
        if (k > 0 && k % per_line == 0) {
            out.write(l);
            l.clear();
        }
        l += groups[k];
    }
    out.write(l);
}

// Writes the same two lines to the run log and to the listing, then ends the run through rd.stop.
// Callers depend on it not returning, because they go on to fill arrays dimensioned for `max`
// entries.
[[noreturn]] void too_many(ChemInp& rd, bool log_first, std::string_view first, i64 max, std::string_view item,
                           std::string_view what) {
    const std::string l2 = " max allowed =" + I(max, 5);
    for (int pass = 0; pass < 2; ++pass) {
        // With log_first true, pass 0 compares true with true and takes the log, and pass 1
        // compares false with true and takes the listing. With log_first false the order is
        // reversed.
        RecordFile& f = (pass == 0) == log_first ? rd.log : rd.out;
        f.write(first);
        f.write(l2);
    }
    rd.stop(item, what);
}

// Goes back to the record at `start` (records before the current position).
void back_to(RecordFile& f, i64 start) {
    while (f.position() > start) f.backspace();
}

// A term list read free-format from the file: the count, then count triplets
// of name, concentration type and constant. The count is read first and
// checked against the 20 terms a list holds.
void read_term_list(Run& r, ChemInp& rd, i64 p, i64 m, i64 l, const char* what) {
    auto& lst = r.chs.aqkin_list(l);
    const i64 start = rd.in.position();
    i64 n = 0;
    // The number of targets must be known before the triplets can be read, so this first read
    // takes the count alone. After the check the file goes back to `start` and the second read
    // takes the count again together with the triplets.
    rd.read_list({{what, &n}}, Exit::aqkin_reaction);
    if (n > MAX_AQKIN_TERMS)
        too_many(rd, true, std::string("maximum number of terms in a ") + what + " is exceeded", MAX_AQKIN_TERMS, what,
                 "more than 20 terms in one list");
    back_to(rd.in, start);
    std::vector<Item> items = {{what, &n}};
    // Sized once and not resized afterwards, because `items` keeps pointers to the elements. A
    // negative count gives no names and no triplets, so a list with count -1 is stored with that
    // count and without terms.
    std::vector<std::string> names(static_cast<std::size_t>(std::max<i64>(n, 0)));
    for (i64 t = 1; t <= n; ++t) {
        items.push_back({"term species name", &names[static_cast<std::size_t>(t - 1)]});
        // Types and constants are read straight into the store, so the limit on n has to be
        // checked before this loop. Names take the way through local strings because name20 has to
        // treat them first.
        items.push_back({"concentration type", &lst.type(p, m, t)});
        items.push_back({"term constant", &lst.constant(p, m, t)});
    }
    rd.read_list(items, Exit::aqkin_reaction);
    lst.n(p, m) = n;
    for (i64 t = 1; t <= n; ++t) lst.name(p, m, t) = name20(names[static_cast<std::size_t>(t - 1)]);
}

// Prints the stored list rather than the input text, so the names appear as name20 left them. A
// count of zero or -1 gives a line with the count alone, since no groups are built.
void echo_term_list(Run& r, ChemInp& rd, i64 p, i64 m, i64 l) {
    const auto& lst = r.chs.aqkin_list(l);
    const i64 n = lst.n(p, m);
    std::vector<std::string> g;
    for (i64 t = 1; t <= n; ++t)
        g.push_back(std::string(15, ' ') + A(lst.name(p, m, t), 13) + I(lst.type(p, m, t), 5) +
                    F(lst.constant(p, m, t), 6, 2));
    repeat_lines(rd.out, "  " + I(n, 5), g, 10);
}

}  // namespace

// Reads the records of one reaction in their fixed order: number, stoichiometry, option and number
// of mechanisms, then for each mechanism the rate constant, the product terms and the term lists.
// The results are stored under p. Species are kept as names here; aqkin_stoichometry turns them
// into indices once the aqueous list exists.
void read_aqkin(Run& r, ChemInp& rd, i64 p) {
    r.vers.call("read_aqkin", "read_aqkin 2.2    10 March     2015", "Read data for aqueous kinetic reactions");
    auto& s = r.chs;
    i64 number = 0;
    rd.read_list({{"reaction number", &number}}, Exit::aqkin_reaction);
    // The number in the file is only echoed; the storage index is p, whatever the file says.
    rd.chem(I(number, 3));

    // Stoichiometry: ncomp, ncomp pairs, then optionally the affinity form, log K and theta.
    rd.next("stoichiometry of an aqueous kinetic reaction");
    // A copy is worked on so that the comment can be stripped while rd.rec keeps the record as
    // read. The whole stoichiometry has to stand on this one record, of which rd.next keeps the
    // first 200 characters.
    std::string text = rd.rec;
    chem_input::strip_comment(text);
    // Preset to zero because the last parse of this record allows it to end before these three
    // items.
    s.aqkin3.affinity_form(p) = 0;
    s.aqkin3.logk(p) = 0.0;
    s.aqkin3.theta(p) = 0.0;
    i64 ncomp = 0;
    rd.parse(text, {{"number of species", &ncomp}}, Exit::aqkin_reaction);
    // Checked before the pairs are parsed, since the coefficients are read directly into
    // aqkin5.nu(p, i).
    if (ncomp > MAX_AQKIN_SPECIES) {
        for (RecordFile* f : {&rd.out, &rd.log}) {
            f->write("");
            f->write("  Aqueous kinetic reaction no." + I(number, 5));
            f->write("  Number of components in reaction exceeds maximum allowed=" + I(MAX_AQKIN_SPECIES, 5));
        }
        rd.stop("number of species", "more than 20 species in an aqueous kinetic reaction");
    }
    {
        std::vector<Item> items = {{"number of species", &ncomp}};
        std::vector<std::string> names(static_cast<std::size_t>(std::max<i64>(ncomp, 0)));
        for (i64 i = 1; i <= ncomp; ++i) {
            items.push_back({"stoichiometric coefficient", &s.aqkin5.nu(p, i)});
            items.push_back({"species name", &names[static_cast<std::size_t>(i - 1)]});
        }
        rd.parse(text, items, Exit::aqkin_reaction);
        // A parse starts at the front of the text, so the optional items can only be reached by
        // listing the count and the pairs again. With need_all false a record such as "2 1.0 a
        // -1.0 b" passes and leaves the three defaults, while a value that cannot be read still
        // stops the run.
        std::vector<Item> opt = items;
        opt.push_back({"affinity form", &s.aqkin3.affinity_form(p)});
        opt.push_back({"log K", &s.aqkin3.logk(p)});
        opt.push_back({"affinity exponent", &s.aqkin3.theta(p)});
        rd.parse(text, opt, Exit::aqkin_reaction, false);
        s.aqkin5.ncomp(p) = ncomp;
        std::vector<std::string> g;
        for (i64 i = 1; i <= ncomp; ++i) {
            s.aqkin5.name(p, i) = name20(names[static_cast<std::size_t>(i - 1)]);
            g.push_back(F(s.aqkin5.nu(p, i), 8, 4) + "  " + A(s.aqkin5.name(p, i), 13));
        }
        repeat_lines(rd.out, I(ncomp, 5), g, 10);
    }

    i64 nmech = 0;
    rd.read_list({{"reaction option", &s.aqkin21(p)}, {"number of mechanisms", &nmech}}, Exit::aqkin_reaction);
    rd.chem(I(s.aqkin21(p), 5) + I(nmech, 5));
    // Must come before the loop, where m indexes the arrays of rate constants and term lists.
    if (nmech > MAX_AQKIN_MECH)
        too_many(rd, true, "maximum number of aqueous kinetic mechanisms is exceeded", MAX_AQKIN_MECH,
                 "number of mechanisms", "more than 14 mechanisms");
    s.aqkin22(p) = nmech;
    for (i64 m = 1; m <= nmech; ++m) {
        double& k = s.aqkin3.k(p, m);
        rd.read_list({{"rate constant", &k}}, Exit::aqkin_reaction);
        rd.chem("    " + E(k, 12, 4));
        // Negative values act as markers for the form of the rate constant: -1 announces a record
        // with two further values, -2 one with four, and any other value stands alone. The exact
        // comparison works because -1 and -2 are represented exactly. The marker itself stays in
        // aqkin3.k.
        if (k == -1.0) {
            rd.read_list({{"rate constant at 25 C", &s.aqkin4(p, m, 1)}, {"activation energy", &s.aqkin4(p, m, 2)}},
                         Exit::aqkin_reaction);
            for (int j = 1; j <= 2; ++j) rd.chem("  " + E(s.aqkin4(p, m, j), 12, 4));
        } else if (k == -2.0) {
            rd.read_list({{"rate constant at the optimum temperature", &s.aqkin4(p, m, 1)},
                          {"maximum temperature", &s.aqkin4(p, m, 2)},
                          {"minimum temperature", &s.aqkin4(p, m, 3)},
                          {"optimum temperature", &s.aqkin4(p, m, 4)}},
                         Exit::aqkin_reaction);
            for (int j = 1; j <= 4; ++j) rd.chem("    " + E(s.aqkin4(p, m, j), 12, 4));
        }

        // Product terms: one line, read first for the count.
        auto& prod = s.aqkin13;
        rd.next("product terms");
        // Unlike the lists read by read_term_list, the product terms are parsed from the text of a
        // single record, so they cannot continue on the next one.
        const std::string ptext = rd.rec;
        i64 n1 = 0;
        rd.parse(ptext, {{"number of product terms", &n1}}, Exit::aqkin_reaction, false);
        if (n1 > MAX_AQKIN_TERMS)
            too_many(rd, true, "maximum number of aqueous kinetic mechanisms is exceeded", MAX_AQKIN_TERMS,
                     "number of product terms", "more than 20 product terms");
        {
            std::vector<Item> items = {{"number of product terms", &n1}};
            std::vector<std::string> names(static_cast<std::size_t>(std::max<i64>(n1, 0)));
            for (i64 t = 1; t <= n1; ++t) {
                items.push_back({"term species name", &names[static_cast<std::size_t>(t - 1)]});
                items.push_back({"concentration type", &prod.type(p, m, t)});
                items.push_back({"exponent", &prod.constant(p, m, t)});
            }
            rd.parse(ptext, items, Exit::aqkin_reaction);
            prod.n(p, m) = n1;
            for (i64 t = 1; t <= n1; ++t) prod.name(p, m, t) = name20(names[static_cast<std::size_t>(t - 1)]);
        }
        echo_term_list(r, rd, p, m, 1);
        read_term_list(r, rd, p, m, 2, "Monod list");
        echo_term_list(r, rd, p, m, 2);
        read_term_list(r, rd, p, m, 3, "inhibition list");
        echo_term_list(r, rd, p, m, 3);
        // The two competitive lists are present in the input only when this count is -1.
        // aqkin_stoichometry uses the same test to decide whether lists 4 and 5 are looked at, so
        // the two conditions have to change together.
        if (s.aqkin14.n(p, m) == -1) {
            read_term_list(r, rd, p, m, 4, "first competitive list");
            echo_term_list(r, rd, p, m, 4);
            read_term_list(r, rd, p, m, 5, "second competitive list");
            echo_term_list(r, rd, p, m, 5);
        }
        if (s.aqkin21(p) == 2) {
            rd.next("label line of reaction option 2");
            // The label serves the listing only and is cut to 100 characters; the five values come
            // from the read that follows.
            rd.chem(rd.rec.substr(0, std::min<std::size_t>(rd.rec.size(), 100)));
            std::vector<Item> items;
            for (i64 j = 1; j <= 5; ++j) items.push_back({"value of reaction option 2", &s.aqkin5.extra(p, j)});
            rd.read_list(items, Exit::aqkin_reaction);
            std::string l;
            for (i64 j = 1; j <= 5; ++j) l += E(s.aqkin5.extra(p, j), 17, 8);
            rd.chem(l);
        }
    }
}

// Replaces names by indices: mass-balance species are sought among the primary species, term
// species in the whole aqueous list. It can run only after assemble_system has filled the NAMES_AQ
// section, and the first name not found ends the run.
void aqkin_stoichometry(Run& r) {
    r.vers.call("aqkin_stoichometry", "aqkin_stoichiometry 2.1 10 March 2015",
                "Obtain stoichiometry coefficients for aqueouskinetic reactions");
    auto& s = r.chs;
    const auto& names = r.chin.names;
    const i64 npri = r.chin.solute11(1);
    const i64 naq = npri + r.chin.ichemcons(1);
    RecordFile& log = chem_input::runlog(r);
    // Gives the position counted from `first`, starting at 1, or 0 if the name is absent. The loop
    // has no early exit, so of two equal names at 2 and 4 the result is 4.
    auto last_of = [&](const std::string& n, i64 first, i64 count) {
        i64 hit = 0;
        for (i64 k = 1; k <= count; ++k)
            if (names(first + k) == n) hit = k;
        return hit;
    };
    // Ends the run through stop, so the code after a call can take the index as found.
    auto fail = [&](const std::string& l1, const std::string& l2, const std::string& what) {
        log.write("");
        log.write("");
        log.write(l1);
        log.write(l2);
        stop("Error in chemical.inp, AQUEOUS KINETICS block: " + what);
    };
    for (i64 p = 1; p <= s.aqkin2; ++p) {
        for (i64 i = 1; i <= s.aqkin5.ncomp(p); ++i) {
            const std::string& n = s.aqkin5.name(p, i);
            const i64 j = last_of(n, 0, npri);
            if (j == 0)
                fail("  Error: Species for mass balance terms in AQUEOUS KINETICS block: " + A(n, 15),
                     "       was not found in the list of primary species",
                     "species '" + n + "' of reaction " + std::to_string(p) + " is no primary species");
            // aqkin5 keeps the species as names; aqkin6 receives the same coefficient beside the
            // primary index, under the same p and i.
            s.aqkin6.nu(p, i) = s.aqkin5.nu(p, i);
            s.aqkin6.primary(p, i) = j;
        }
        for (i64 m = 1; m <= s.aqkin22(p); ++m) {
            for (i64 l = 1; l <= AQKIN_LISTS; ++l) {
                // Lists 4 and 5 are read only under the same condition in read_aqkin, so without
                // it their counts must not be used.
                if (l >= 4 && s.aqkin14.n(p, m) != -1) break;
                const auto& lst = s.aqkin_list(l);
                for (i64 t = 1; t <= lst.n(p, m); ++t) {
                    const std::string& n = lst.name(p, m, t);
                    const i64 k = last_of(n, chem_input::NAMES_AQ, naq);
                    if (k == 0)
                        fail("  Error: Species for Product/Monod/Inhibition terms at AQUEOUS KINETICS block: " +
                                 A(n, 15),
                             "       was not found in the list of all aqueous species",
                             "term species '" + n + "' of reaction " + std::to_string(p) + " is no aqueous species");
                    // This is an index into the aqueous list, where the primary species come
                    // first: with npri = 5 a value of 3 is a primary species and 6 the first
                    // secondary one.
                    s.aqkin33(p, m, t, l) = k;
                    // Concentration type 3 means the total concentration, which is accepted for
                    // primary species only, so being in the aqueous list is not enough.
                    if (lst.type(p, m, t) == 3 && last_of(n, 0, npri) == 0)
                        fail("  Error: When using the total concentration in AQUEOUS KINETICS block: the species, " +
                                 A(n, 15),
                             "      , must be in the list of primary species",
                             "term species '" + n + "' of reaction " + std::to_string(p) +
                                 " has concentration type 3 but is no primary species");
                }
            }
        }
    }
}

}  // namespace kx::chem_setup
