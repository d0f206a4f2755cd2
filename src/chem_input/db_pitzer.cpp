/*
 * Reads the ion interaction parameters of the Pitzer model from a thermodynamic database and
 * stores them for the species of the run. The file is read forward once, so the block readers must
 * run in the order of the blocks, and each leaves the file where the next one starts. Names in a
 * record are matched against the run's cation, anion and neutral lists; records for other species
 * are read and dropped. Afterwards pairs without data get zeros, and the formulation options
 * switch off groups of terms.
 */
#include "chem_input/db_pitzer.hpp"

#include <array>
#include <cmath>

#include "chem_input/db_common.hpp"
#include "chem_input/db_logk.hpp"
#include "chem_input/db_reader.hpp"
#include "chem_input/name_conv.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

namespace {

using Six = std::array<double, 6>;

bool starts(std::string_view rec, std::string_view key) { return rec.substr(0, key.size()) == key; }

std::string normal_line(const std::string& rec) {
    std::string b = rec;
    name_conv(b);
    return b;
}

// Writes the values from up to but not including to, so a call with 0, 4 and one with 4, 6
// together cover all six.
std::string coefs_line(const std::string& label, const Six& v, std::size_t from, std::size_t to) {
    std::string s(3, ' ');
    s += fmt::A(label, 20);
    for (std::size_t k = from; k < to; ++k) {
        s += ' ';
        s += fmt::E(v[k], 10, 4);
    }
    return s;
}

// Holds the open file and the state that passes from one block reader to the next. mark must be
// sized before the first block is read, since the readers write to it without a range check.
struct PitzReader {
    Run& r;
    DbStorage& d;
    DbFile f;
    // The last divider record met, kept so that later headings can be echoed with the same line.
    std::string divider;
    // One flag per pair number, set when the file gave data for the pair. Cation-anion pairs come
    // first, then neutral-cation, then neutral-anion; entry 0 is unused because pairs count from
    // 1.
    std::vector<bool> mark;

    PitzReader(Run& run, const std::string& file) : r(run), d(run.chin), f(run, file, 80) {}

    const Ptzindex1& ix() const { return d.ptzindex1; }
    const std::string& aqname(i64 j) const { return d.names(NAMES_AQ + j); }

    [[noreturn]] void block_error(const std::string& msg) {
        const std::string m = " Error reading " + msg + ": stop " + f.name();
        r.say(m);
        input_error(f.name(), f.line(), msg, "read error in the Pitzer section");
    }

    // Ends the run at the end of the file, so loops that read through it cannot run on past the
    // last record.
    std::string need(const std::string& msg) {
        std::string rec;
        if (!f.next(rec)) block_error(msg);
        return rec;
    }

    // Six parameter records: two words, then the value.
    Six params(const std::string& msg) {
        Six v{};
        for (auto& x : v) {
            const std::string rec = need(msg);
            if (!Items(rec).real(2, x)) block_error(msg);
        }
        return v;
    }

    // Returns the place in the list, not the species number that the list holds there. The first
    // match counts, and 0 means that the species is not in the run.
    i64 position(const Arr<i64>& list, i64 n, const std::string& name) const {
        for (i64 i = 1; i <= n; ++i)
            if (same_name(aqname(list(i)), name)) return i;
        return 0;
    }

    // Fills the six columns slot to slot + 5 of one row, so the slots of different parameters must
    // lie at least six columns apart.
    void store(i64 row, i64 slot, const Six& v) {
        if (row < 1 || row > MAX_PITZ)
            input_error(f.name(), f.line(), "Pitzer parameter list", "more than 5000 entries");
        for (i64 k = 0; k < 6; ++k) d.ptzpara_ft(row, slot + k) = v[static_cast<std::size_t>(k)];
    }

    // The test comes before the increment, so the entry handed out is at most MAX_PITZ and the
    // count never passes the end of the tables.
    i64 next_entry(i64& count) {
        if (count >= MAX_PITZ) input_error(f.name(), f.line(), "Pitzer parameter list", "more than 5000 entries");
        return ++count;
    }

    // Next entry record of a block, or false at the heading that ends it.
    bool entry(const std::string& heading, const std::string& msg, std::string& rec) {
        // The heading is tested first and stays in rec, where the caller needs it for
        // echo_heading. Dividers are remembered and lines that begin with an asterisk are skipped,
        // but a blank record inside a block stops the run.
        for (;;) {
            rec = need(msg);
            if (starts(rec, heading)) return false;
            if (starts(rec, "+---------------")) {
                divider = rec;
                continue;
            }
            if (!rec.empty() && rec[0] == '*') continue;
            if (is_blank(rec)) block_error(msg);
            return true;
        }
    }

    // Names of a pair or triplet record, normalised as a whole line.
    std::vector<std::string> names_of(const std::string& rec, std::size_t n, const std::string& msg) {
        // Names are cut to 20 characters and trimmed before they go to same_name. A record with
        // fewer than n names stops the run.
        Items it(normal_line(rec));
        std::vector<std::string> out(n);
        for (std::size_t k = 0; k < n; ++k)
            if (!it.text(k, out[k])) block_error(msg);
        for (auto& s : out) s = rtrim(s.substr(0, 20));
        return out;
    }

    // Also consumes the record after the heading, so the next block starts on the one behind it. A
    // missing record is no error here; the next need() would stop the run.
    void echo_heading(const std::string& heading) {
        to_log(r, fmt::A(divider, 80));
        to_log(r, fmt::A(heading, 80));
        std::string next;
        if (f.next(next)) to_log(r, fmt::A(next, 80));
    }

    // Skips whole blocks whose parameters are not stored and returns the heading that ended the
    // search.
    std::string pass_over(const std::string& heading, const std::string& msg) {
        for (;;) {
            std::string rec = need(msg);
            if (starts(rec, heading)) return rec;
        }
    }

    void remark() {
        to_log(r, "  These combinations are not accounted for in the present model");
        to_log(r, "");
    }

    void echo_names(i64 n, const std::vector<std::string>& nm) {
        std::string s = fmt::I(n, 5);
        for (const auto& x : nm) {
            s += "   ";
            s += fmt::A(x, 20);
        }
        to_log(r, s);
    }

    // With four set, the six values are split into a line of four and an unlabelled line of two.
    void echo_entry(i64 n, const std::vector<std::string>& nm, const std::string& label, const Six& v, bool four) {
        echo_names(n, nm);
        if (four) {
            to_log(r, coefs_line(label, v, 0, 4));
            to_log(r, coefs_line("", v, 4, 6));
        } else {
            to_log(r, coefs_line(label, v, 0, 6));
        }
    }

    // Finds the start of the Pitzer section, reads eight temperatures and eight A-phi values, and
    // fits A-phi as a function of temperature. tempvars(1) and tempvars(2) must be set before
    // this, because regression_logk clamps to them when it echoes the fit.
    void misc() {
        std::string rec;
        for (;;) {
            if (!f.next(rec)) {
                for (int pass = 0; pass < 2; ++pass) {
                    auto w = [&](const std::string& l) { pass == 0 ? r.say(l) : to_log(r, l); };
                    w(" Cannot find keyword \"StartPitzerParams\" at end of thermo DB");
                    w(" needed to read Pitzer interaction parameters");
                }
                input_error(f.name(), f.line(), "", "no StartPitzerParams record");
            }
            if (head(rec, 20).find("StartPitzerParams") != std::string::npos) break;
        }
        for (;;) {
            if (!f.next(rec)) {
                for (int pass = 0; pass < 2; ++pass) {
                    auto w = [&](const std::string& l) { pass == 0 ? r.say(l) : to_log(r, l); };
                    w(" Cannot find \"Miscellaneous\" heading in the Pitzer");
                    w("  ion interaction parameters section of the thermo DB");
                }
                input_error(f.name(), f.line(), "", "no Miscellaneous heading");
            }
            // The key is in lower case because it is compared with the normalised record.
            if (starts(normal_line(head(rec, 20)), "miscellaneous")) break;
        }
        const std::string msg = "Miscellaneous section";
        for (int k = 0; k < 4; ++k) need(msg);
        std::array<double, MAX_TEMP> temps{}, aphi{};
        // The targets point into v, so list() writes the values straight to the array. Entries
        // beyond the eighth keep their zeros.
        auto eight = [&](std::array<double, MAX_TEMP>& v) {
            std::vector<ListTarget> t;
            for (int k = 0; k < 8; ++k) t.emplace_back(&v[static_cast<std::size_t>(k)]);
            if (f.list(t).status != ListStatus::filled) {
                r.say(" Error reading Miscellaneous section: stop " + f.name());
                input_error(f.name(), f.line(), "Miscellaneous", "eight values expected");
            }
        };
        eight(temps);
        for (;;) {
            if (!f.next(rec)) {
                r.say(" Error reading Miscellaneous section: stop " + f.name());
                input_error(f.name(), f.line(), "Miscellaneous", "no Debye-Hueckel A-phi record");
            }
            if (starts(normal_line(head(rec, 20)), "debye h")) break;
        }
        eight(aphi);
        auto echo = [&](const std::string& label, const std::array<double, MAX_TEMP>& v) {
            to_log(r, label);
            for (int k = 0; k < 8; k += 4) {
                std::string s(5, ' ');
                for (int q = k; q < k + 4; ++q) s += fmt::F(v[static_cast<std::size_t>(q)], 10, 4);
                to_log(r, s);
            }
        };
        echo("  Temperature Points:", temps);
        to_log(r, "");
        echo("  Debel Huckel Aphi:", aphi);
        // The span covers five of the six words, one for each term of the log K function. A value
        // of 500 or 999 in the A-phi list would count as missing in this fit.
        std::array<double, 6> c{};
        regression_logk(r, temps, aphi, 5, 8, std::span<double>(c.data(), 5), "A-phi");
        // The fit has five terms, so the sixth word is set to zero.
        for (i64 k = 1; k <= 6; ++k) d.aphi0(k) = k <= 5 ? c[static_cast<std::size_t>(k - 1)] : 0.0;
    }

    // Looks for the first divider and then reads the cation-anion entries. An entry takes 31
    // records: the names, three passed over, and four groups of six values with one record between
    // groups.
    void ca_block() {
        std::string rec;
        for (;;) {
            if (!f.next(rec)) {
                r.say(" Error reading Miscellaneous section: stop " + f.name());
                input_error(f.name(), f.line(), "Miscellaneous", "no divider record before the parameter blocks");
            }
            if (starts(rec, "+---------------")) break;
        }
        divider = rec;
        to_log(r, fmt::A(rec, 80));
        for (int k = 0; k < 2; ++k) to_log(r, fmt::A(need("Miscellaneous section"), 80));
        const std::string msg = "CA combinations";
        while (entry("cc' and aa' combi", msg, rec)) {
            const auto nm = names_of(rec, 2, msg);
            for (int k = 0; k < 3; ++k) need(msg);
            const Six b0 = params(msg);
            need(msg);
            const Six b1 = params(msg);
            need(msg);
            const Six b2 = params(msg);
            need(msg);
            const Six cp = params(msg);
            // The cation must be named first and the anion second; the reverse order finds no
            // match.
            const i64 c = position(ix().cat, ix().ncat, nm[0]);
            const i64 a = position(ix().ani, ix().nani, nm[1]);
            // The test comes after the whole entry has been read. Leaving earlier would put the
            // next read in the middle of this entry.
            if (c == 0 || a == 0) continue;
            const i64 p = ix().pair_ca(c, a);
            // The mark keeps alphas_and_defaults from overwriting the values with zeros. If the
            // file repeats a pair, the later entry replaces the earlier one, as both use row p.
            mark[static_cast<std::size_t>(p)] = true;
            store(p, PTZ_BETA0, b0);
            store(p, PTZ_BETA1, b1);
            store(p, PTZ_BETA2, b2);
            store(p, PTZ_CPHI, cp);
            echo_names(p, nm);
            to_log(r, coefs_line("betat0: ", b0, 0, 6));
            to_log(r, coefs_line("betat1: ", b1, 0, 6));
            to_log(r, coefs_line("betat2: ", b2, 0, 6));
            to_log(r, coefs_line("cmxt: ", cp, 0, 6));
        }
        echo_heading(rec);
    }

    // Cation pairs and anion pairs share this block, so both names are looked up in both lists. A
    // pair with a species outside the run, or with one cation and one anion, is not stored.
    void cc_aa_block() {
        auto& x = d.ptzidex2;
        x.ncc = x.naa = 0;
        const std::string msg = "CC and AA combinations";
        std::string rec;
        while (entry("nc and na combi", msg, rec)) {
            const auto nm = names_of(rec, 2, msg);
            need(msg);
            const Six th = params(msg);
            const i64 c1 = position(ix().cat, ix().ncat, nm[0]), c2 = position(ix().cat, ix().ncat, nm[1]);
            const i64 a1 = position(ix().ani, ix().nani, nm[0]), a2 = position(ix().ani, ix().nani, nm[1]);
            if (c1 > 0 && c2 > 0) {
                // The two kinds have separate counts, so a cation pair and an anion pair may use
                // the same row e in different columns. A repeated pair becomes a further entry and
                // does not replace the first.
                const i64 e = next_entry(x.ncc);
                x.cc(e, 1) = c1;
                x.cc(e, 2) = c2;
                store(e, PTZ_THETA_CC, th);
                echo_entry(e, nm, "theta_cc: ", th, false);
                to_log(r, std::string(20, ' '));
            }
            if (a1 > 0 && a2 > 0) {
                const i64 e = next_entry(x.naa);
                x.aa(e, 1) = a1;
                x.aa(e, 2) = a2;
                store(e, PTZ_THETA_AA, th);
                echo_entry(e, nm, "theta_aa: ", th, false);
            }
        }
        echo_heading(rec);
    }

    // Reads the neutral-ion entries, with the neutral species named first, and then passes over
    // the two neutral-neutral blocks. Nothing from those two is stored; their headings are echoed
    // with a remark.
    void nc_na_block() {
        const std::string msg = "NC and NA combinations";
        std::string rec;
        while (entry("nn combi", msg, rec)) {
            const auto nm = names_of(rec, 2, msg);
            need(msg);
            const Six lam = params(msg);
            const i64 n = position(ix().neu, ix().nneu, nm[0]);
            if (n == 0) continue;
            const i64 c = position(ix().cat, ix().ncat, nm[1]);
            const i64 a = position(ix().ani, ix().nani, nm[1]);
            if (c > 0) {
                const i64 p = ix().pair_nc(n, c);
                mark[static_cast<std::size_t>(p)] = true;
                // mark uses the common pair number, but each kind starts its own rows at 1. With
                // nca = 6 and nnc = 4, pair 8 goes to neutral-cation row 2, and pair 12 goes to
                // neutral-anion row 12 - 6 - 4 = 2.
                store(p - ix().nca, PTZ_LAMBDA_NC, lam);
                echo_entry(p, nm, "lambda: ", lam, true);
            }
            if (a > 0) {
                const i64 p = ix().pair_na(n, a);
                mark[static_cast<std::size_t>(p)] = true;
                store(p - ix().nca - ix().nnc, PTZ_LAMBDA_NA, lam);
                echo_entry(p, nm, "lambda: ", lam, true);
            }
        }
        echo_heading(rec);
        remark();
        echo_heading(pass_over("nn' combi", "NN combinations"));
        remark();
        // The file now stands just behind this heading, where triplets() expects the first entry.
        echo_heading(pass_over("cc'a and aa'c combi", "NN' combinations"));
    }

    void triplets() {
        auto& x = d.ptzidex2;
        x.ncca = x.ncaa = 0;
        std::string msg = "CCA and CAA combinations";
        std::string rec;
        while (entry("nca combi", msg, rec)) {
            const auto nm = names_of(rec, 3, msg);
            need(msg);
            const Six psi = params(msg);
            // The second name decides the kind, so it is looked up as a cation and as an anion.
            // The first name must be a cation and the third an anion in either case.
            const i64 i = position(ix().cat, ix().ncat, nm[0]);
            const i64 jc = position(ix().cat, ix().ncat, nm[1]);
            const i64 ka = position(ix().ani, ix().nani, nm[2]);
            const i64 ja = position(ix().ani, ix().nani, nm[1]);
            if (i > 0 && jc > 0 && ka > 0) {
                const i64 e = next_entry(x.ncca);
                // The index tables hold places in the cation and anion lists, not species numbers.
                x.cca(e, 1) = i;
                x.cca(e, 2) = jc;
                x.cca(e, 3) = ka;
                store(e, PTZ_PSI_CCA, psi);
                echo_entry(e, nm, "psit_cca: ", psi, false);
            } else if (i > 0 && ja > 0 && ka > 0) {
                const i64 e = next_entry(x.ncaa);
                x.caa(e, 1) = i;
                x.caa(e, 2) = ja;
                x.caa(e, 3) = ka;
                store(e, PTZ_PSI_CAA, psi);
                echo_entry(e, nm, "psi_caa: ", psi, true);
            }
        }
        echo_heading(rec);
        x.nnca = 0;
        msg = "NCA combinations";
        while (entry("nnn' combi", msg, rec)) {
            const auto nm = names_of(rec, 3, msg);
            need(msg);
            const Six zeta = params(msg);
            // Unlike position(), which stops at the first match, these loops store an entry for
            // each matching combination.
            for (i64 n = 1; n <= ix().nneu; ++n) {
                if (!same_name(aqname(ix().neu(n)), nm[0])) continue;
                for (i64 c = 1; c <= ix().ncat; ++c) {
                    if (!same_name(aqname(ix().cat(c)), nm[1])) continue;
                    for (i64 a = 1; a <= ix().nani; ++a) {
                        if (!same_name(aqname(ix().ani(a)), nm[2])) continue;
                        const i64 e = next_entry(x.nnca);
                        x.nca(e, 1) = n;
                        x.nca(e, 2) = c;
                        x.nca(e, 3) = a;
                        store(e, PTZ_ZETA_NCA, zeta);
                        echo_entry(e, nm, "zeta_nca: ", zeta, true);
                    }
                }
            }
        }
        echo_heading(rec);
        remark();
        // Passes over the last block up to the record that ends the section.
        for (;;) {
            std::string e;
            if (!f.next(e)) block_error("NNN combinations");
            // The comparison is eight characters wide, which is why the second literal carries two
            // trailing blanks.
            const std::string h = fmt::A(e, 8);
            if (h == "elements" || h == "'null'  ") break;
        }
        to_log(r, fmt::A(divider, 80));
        to_log(r, " >>>> Finished reading Pitzer interaction parameters");
        to_log(r, fmt::A(divider, 80));
        to_log(r, "");
    }

    // Sets the two alpha values of each cation-anion pair and gives zeros to the pairs that were
    // not marked. It must follow the block readers, because a mark set later would come too late.
    void alphas_and_defaults() {
        for (i64 c = 1; c <= ix().ncat; ++c)
            for (i64 a = 1; a <= ix().nani; ++a) {
                const i64 p = ix().pair_ca(c, a);
                const double zc = std::fabs(d.chemcons.z(ix().cat(c))), za = std::fabs(d.chemcons.z(ix().ani(a)));
                double a1 = 0.0, a2 = 0.0;
                // The first test holds if either ion has an absolute z of at most 1, so the later
                // ones see larger values. A 2-2 pair gets 1.4 and 12, a 3-2 pair gets 2 and 50. A
                // pair that meets no test keeps zeros.
                if (zc - 1.0 < 1e-30 || za - 1.0 < 1e-30) {
                    a1 = 2.0;
                    a2 = 12.0;
                } else if (zc - 2.0 < 1e-30 && za - 2.0 < 1e-30) {
                    a1 = 1.4;
                    a2 = 12.0;
                } else if ((zc > 2.1 && za > 1.1) || (zc > 1.1 && za > 2.1)) {
                    a1 = 2.0;
                    a2 = 50.0;
                }
                d.ptzpara_ft(p, PTZ_ALPHA1) = a1;
                d.ptzpara_ft(p, PTZ_ALPHA2) = a2;
            }
        const Six zero{};
        for (i64 p = 1; p <= ix().nca; ++p)
            if (!mark[static_cast<std::size_t>(p)])
                for (i64 s : {PTZ_BETA0, PTZ_BETA1, PTZ_BETA2, PTZ_CPHI}) store(p, s, zero);
        // The mark vector has one entry more than there are pairs, because of the unused entry 0.
        const i64 total = static_cast<i64>(mark.size()) - 1;
        for (i64 p = ix().nca + 1; p <= total; ++p) {
            if (mark[static_cast<std::size_t>(p)]) continue;
            if (p <= ix().nca + ix().nnc) store(p - ix().nca, PTZ_LAMBDA_NC, zero);
            else store(p - ix().nca - ix().nnc, PTZ_LAMBDA_NA, zero);
        }
    }

    // Logs the chosen formulation and applies it by setting entry counts to zero; the parameters
    // already stored stay in the table. It must run after the block readers, which set these
    // counts.
    void options() {
        auto& x = d.ptzidex2;
        for (const char* l : {"", "****************************************************", "",
                              "    END READING ION-INTERACTION DATA", "",
                              "****************************************************", "", "",
                              "Pitzer Model formulation options:", ""})
            to_log(r, l);
        const i64 m22 = r.drv.mop_react.mopr[22], m23 = r.drv.mop_react.mopr[23];
        if (m22 == 0 && m23 == 0) {
            to_log(r, "    >>Full Harvie-Moller-Weare formulation installed");
        } else {
            if (m22 == 1) to_log(r, "    >>Standard Harvie-Moller-Weare Fomulation");
            // The levels add up. With mopr[22] = 2 the neutral-cation-anion and the other ternary
            // entries are dropped, while the cation-cation and anion-anion entries stay.
            if (m22 >= 1) {
                to_log(r, "    >>Neutral-cation-anion terms are ignored");
                x.nnca = 0;
            }
            if (m22 >= 2) {
                to_log(r, "    >>All other ternary terms are ignored");
                x.ncca = x.ncaa = 0;
            }
            if (m22 >= 3) {
                to_log(r, "    >>Cation-cation and anion-anion terms are ignored");
                x.ncc = x.naa = 0;
            } else if (m23 > 0) {
                to_log(r, "    >>Ionic strength dependence of the mixing terms ignored");
            }
        }
        to_log(r, "");
    }
};

}  // namespace

// Sizes the tables, opens the file and runs the block readers in file order. The species lists and
// pair counts in ptzindex1 must be complete, because table rows and marks are numbered from them.
void pitz_data(Run& r, const std::string& file_in) {
    auto& d = r.chin;
    size_db_tables(d);
    const std::string file = rtrim(file_in);
    const auto& ix = d.ptzindex1;
    const i64 total = ix.nca + ix.nnc + ix.nneu * ix.nani;
    // Tested before any table is sized or marked, so the pair numbers used as rows stay within
    // MAX_PITZ.
    if (total > MAX_PITZ) input_error(file, 0, "Pitzer pairs", "more than 5000 pairs of species");
    d.aphi0.resize(6);
    d.ptzpara_ft.resize(MAX_PITZ, 68);
    d.ptzidex2.cc.resize(MAX_PITZ, 2);
    d.ptzidex2.aa.resize(MAX_PITZ, 2);
    d.ptzidex2.cca.resize(MAX_PITZ, 3);
    d.ptzidex2.caa.resize(MAX_PITZ, 3);
    d.ptzidex2.nca.resize(MAX_PITZ, 3);

    if (!RecordFile::exists(r.files.path(file))) {
        r.say(" Error opening " + file + " stop");
        stop(" Error opening " + file + " stop");
    }
    r.files.get(file).open_old();
    PitzReader rd(r, file);
    // One entry more than the pairs, so that pair numbers can index it directly from 1.
    rd.mark.assign(static_cast<std::size_t>(total + 1), false);
    to_log(r, "     ");
    to_log(r, std::string(36, '*'));
    to_log(r, "");
    std::string now = "    --> Now reading ";
    now += fmt::A(file, 20);
    now += " for ion interaction parameters";
    for (const auto& l : {now, std::string()}) {
        to_log(r, l);
        r.say(l);
        to_chem(r, l);
    }
    to_log(r, "");
    r.say("");
    // The order is fixed: the first five calls follow the file, the defaults need the finished
    // marks, and the options need the finished counts.
    rd.misc();
    rd.ca_block();
    rd.cc_aa_block();
    rd.nc_na_block();
    rd.triplets();
    rd.alphas_and_defaults();
    rd.options();
    rd.f.close();
}

}  // namespace kx::chem_input
