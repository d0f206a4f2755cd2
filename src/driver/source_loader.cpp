// Sinks and sources from GENER: rate, enthalpy, conductivity-factor and
// wellbore tables, element indices written back as an index section, GOFT names.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/mesh_loader.hpp"

namespace kx::driver {

using namespace grid_io;

namespace {

// Rounds up to whole records, so 9 values at 4 to a record take (9 + 3) / 4 = 3 records and no
// values take none.
i64 records_for(i64 n, i64 per) { return (n + per - 1) / per; }

// The source arrays run in parallel under one 1-based source number, so they are all grown to m
// before any field of source m is stored.
void grow_sources(Grid& g, i64 m) {
    for (auto* a : {&g.g4, &g.g5, &g.source_type}) a->grow(m);
    for (auto* a : {&g.g9, &g.g12, &g.g6, &g.g11, &g.g28, &g.kthtable}) a->grow(m);
    for (auto* a : {&g.g7, &g.g8, &g.g8save, &g.g15, &g.g13, &g.g14}) a->grow(m);
}

// Type index of a type word; 0 when unknown. WATR is water (component 1),
// NACL the salt (component 2).
i64 type_index(const std::string& w, i64 nk1) {
    // The two arrays are matched by position and must stay the same length and order. Words are
    // compared as exactly four characters, which is why AIR carries a trailing blank.
    static const char* const mass[] = {"MASS", "WATE", "COM1", "WATR", "AIR ", "COM2", "NACL", "COM3", "COM4", "COM5", "COM6"};
    static const i64 comp[] = {1, 1, 1, 1, 2, 2, 2, 3, 4, 5, 6};
    for (std::size_t k = 0; k < std::size(mass); ++k)
        if (w == mass[k]) return comp[k];
    // These codes follow the component numbers: with three components nk1 is 4, so HEAT gives 4,
    // DELV 5 and VOL. 7. The gap at nk1 + 2 belongs to wellbore-table sources, which load_sources
    // marks itself.
    if (w == "HEAT") return nk1;
    if (w == "DELV") return nk1 + 1;
    if (w == "VOL.") return nk1 + 3;
    return 0;
}

// A wellbore-table file name names a file of the run directory only.
bool plain_name(const std::string& s) { return s.find('/') == std::string::npos && s.find('\\') == std::string::npos; }

// Reads one wellbore-table file into table w of g3a; false when g3a would overflow.
bool read_wellbore_table(Run& r, const std::string& fname, i64 w, i64& offset) {
    auto& g = r.drv;
    RecordFile tf(r.files.path(fname));
    tf.open_old();
    Reader in(tf, fname);
    std::string rec;
    if (!in.next(rec)) in.ended("its title record");
    if (!in.next(rec)) in.ended("its table dimensions");
    const i64 ng = in.integer(rec, 1, 5, "ng"), nh = in.integer(rec, 6, 5, "nh");
    if (ng < 0 || nh < 0)
        input_error(fname, in.line_no(), ng < 0 ? "ng" : "nh", "a table dimension cannot be negative");
    // A table is stored as ng rates, nh enthalpies and then ng * nh pressures; with ng = 3 and nh
    // = 2 that is 3 + 2 + 6 = 11 values.
    const i64 len = ng + nh + ng * nh;
    if (offset + len > MGTAB) {
        skip(r, {" NUMBER OF WELLBORE TABLE DATA SPECIFIED IN DATA BLOCK \"GENER\" EXCEEDS ALLOWABLE MAXIMUM OF " +
                     fmt::I(MGTAB, 7),
                 " INCREASE PARAMETER *MGTAB* IN MAIN PROGRAM, AND RECOMPILE"});
        return false;
    }
    g.g29(w) = ng;
    g.g30(w) = nh;
    // The stored offset is the position before the first value, so value k of the table lies at
    // offset + k.
    g.g31(w) = offset;
    g.g3a.grow(offset + len);
    const i64 base = offset;
    in.reals(ng, 8, 10, 4, "rates", [&](i64 k, double v) { g.g3a(base + k) = v; });
    in.reals(nh, 8, 10, 4, "enthalpies", [&](i64 k, double v) { g.g3a(base + ng + k) = v; });
    // Pressures are stored rate by rate, with the enthalpy index running fastest. For ng = 3 and
    // nh = 2, the pressure of rate 3 and enthalpy 1 is value 3 + 2 + 2 * 2 + 1 = 10 of the table.
    for (i64 j = 1; j <= ng; ++j)
        in.reals(nh, 8, 10, 4, "wellbore pressures",
                 [&](i64 k, double v) { g.g3a(base + ng + nh + (j - 1) * nh + k) = v; });
    offset += len;
    return true;
}

}  // namespace

// Returns false after a table or source limit has raised the skip flag, with the source count
// already set. An empty GENER file is accepted and leaves no sources.
bool load_sources(Run& r) {
    auto& g = r.drv;
    const i64 nk1 = g.nn.nk + 1;
    RecordFile& f = open_file(r, "GENER");
    f.rewind();
    Reader in(f, "GENER");
    std::string rec;
    g.nn.nogn = 0;
    // Below 100000 elements an index fits five digits and sixteen go on a record; otherwise fields
    // are six wide, fifteen to a record. Reading an index section takes the same flag, so what is
    // written here can be read back by a later load.
    const bool narrow = g.elem_records < 100000;
    const int per = narrow ? 16 : 15, wid = narrow ? 5 : 6;

    if (in.next(rec)) {
        // Here t, s and woff count the values already stored in the rate tables, the
        // conductivity-factor table and the wellbore tables; wtab counts the wellbore files read.
        i64 nogn = 0, t = 0, s = 0, wtab = 0, woff = 0;
        bool ended_blank = false;
        for (;;) {
            if (nogn == MNOGN) {
                g.nn.nogn = nogn;
                skip(r, {" NUMBER OF SINKS/SOURCES SPECIFIED IN DATA BLOCK \"GENER\" EXCEEDS ALLOWABLE MAXIMUM OF " +
                             fmt::I(MNOGN, 6),
                         " INCREASE PARAMETER *MNOGN* IN MAIN PROGRAM, AND RECOMPILE"});
                return false;
            }
            if (!in.next(rec)) in.ended("the source records (no blank record or index section after them)");
            const i64 m = nogn + 1;
            const std::string el = fmt::field(rec, 1, 5);
            // An index section means an earlier load has already resolved the element names, so
            // the indices are taken as they stand and no names are looked up.
            if (el == kIndexMark) {
                if (nogn > 0)
                    in.index_list(nogn, narrow, [&](i64 k, i64 v) {
                        // Zero is let through because it marks a source whose element name was not
                        // found when the section was written.
                        if (v < 0 || v > g.nn.nel)
                            input_error("GENER", in.line_no(), "element index",
                                        "index " + std::to_string(v) + " is not an element of this mesh (NEL = " +
                                            std::to_string(g.nn.nel) + ")");
                        g.g9(k) = v;
                    });
                break;
            }
            if (blank(el)) {
                ended_blank = true;
                break;
            }
            grow_sources(g, m);
            g.g4(m) = el;
            g.g5(m) = fmt::field(rec, 6, 5);
            g.g6(m) = in.integer(rec, 23, 8, "LTAB");
            g.source_type(m) = fmt::field(rec, 36, 5);
            g.g7(m) = in.real(rec, 41, 10, 4, "GX");
            g.g8(m) = in.real(rec, 51, 10, 4, "EX");
            g.g8save(m) = g.g8(m);
            g.g15(m) = in.real(rec, 61, 10, 4, "HX");
            const i64 kt = in.integer(rec, 71, 2, "KT");
            g.kthtable(m) = kt;
            g.g9(m) = 0;
            // The offset is taken before this source's table is read, so its entry k will lie at
            // g11 + k.
            g.g11(m) = t;
            g.g12(m) = 0;
            g.g13(m) = 0.0;
            g.g14(m) = 0.0;
            g.g28(m) = 0;
            nogn = m;
            const std::string type = g.source_type(m);
            // A nonblank fifth character of the type announces a third list, the enthalpies, after
            // the table times and rates.
            const bool has_h = type[4] != ' ';
            const i64 ltab = std::llabs(g.g6(m));
            const std::string word = type.substr(0, 4);
            bool known = true;
            if (type[0] == 'F' || type[0] == 'f') {
                // The name ends at the first blank; a name that fills all five characters has
                // none, and substr then takes the whole word.
                const std::string fname = type.substr(0, type.find(' '));
                if (!plain_name(fname) || !RecordFile::exists(r.files.path(fname))) {
                    r.out().write(" Invalid F-type GENER item;  file *" + type + "* is not available");
                    known = false;
                } else {
                    g.g12(m) = nk1 + 2;
                    g.g13(m) = g.g7(m);
                    i64 tab = 0;
                    // Sources that name the same file share one table, so the file is read only
                    // for the first of them.
                    for (i64 k = 1; k <= wtab && tab == 0; ++k)
                        if (g.g27(k) == fname) tab = k;
                    if (tab == 0) {
                        tab = ++wtab;
                        for (auto* a : {&g.g29, &g.g30, &g.g31}) a->grow(wtab);
                        g.g27.grow(wtab);
                        g.g27(tab) = fname;
                        if (!read_wellbore_table(r, fname, tab, woff)) {
                            g.nn.nogn = nogn;
                            return false;
                        }
                    }
                    g.g28(m) = tab;
                }
            } else {
                g.g12(m) = type_index(word, nk1);
                if (g.g12(m) == 0) known = false;
                if (word == "DELV") {
                    g.g13(m) = g.g7(m);
                    g.g14(m) = g.g8(m);
                }
            }
            // A table needs a length of at least 2 in size, whatever its sign. For DELV the LTAB
            // field does not announce table records.
            const bool rate_table = ltab > 1 && word != "DELV";
            if (!known) {
                r.out().write(" IGNORE UNKNOWN GENERATION OPTION *" + type + "* AT ELEMENT *" + el + "* SOURCE *" +
                              g.g5(m) + "*");
                // the dropped source's own table records are passed over, not read as sources
                i64 skiprec = kt > 0 ? 2 * records_for(kt, 4) : 0;
                if (rate_table) skiprec += (has_h ? 3 : 2) * records_for(ltab, 4);
                for (i64 k = 0; k < skiprec; ++k)
                    if (!in.next(rec)) in.ended("the tables of a dropped source");
                // Giving the number back lets the next source record overwrite slot m. The table
                // offsets have not moved yet, so they need no correction.
                nogn -= 1;
                continue;
            }
            if (kt > 0) {
                // The ten places are shared by all sources. Times take positions 1 to 10 and
                // factors 11 to 20: with s = 3 and KT = 2 the times go to 4 and 5, the factors to
                // 14 and 15.
                if (s + kt > 10) {
                    g.nn.nogn = nogn;
                    skip(r, {" NUMBER OF CONDUCTIVITY-FACTOR DATA SPECIFIED IN DATA BLOCK \"GENER\" EXCEEDS "
                             "ALLOWABLE MAXIMUM OF " + fmt::I(10, 6)});
                    return false;
                }
                const i64 base = s;
                in.reals(kt, 4, 14, 7, "conductivity-factor times",
                         [&](i64 k, double v) { g.efkth[static_cast<std::size_t>(base + k)] = v; });
                in.reals(kt, 4, 14, 7, "conductivity factors",
                         [&](i64 k, double v) { g.efkth[static_cast<std::size_t>(base + 10 + k)] = v; });
                s += kt;
            }
            if (rate_table) {
                if (t + ltab > MGTAB) {
                    g.nn.nogn = nogn;
                    skip(r, {" NUMBER OF TABULAR GENERATION DATA SPECIFIED IN DATA BLOCK \"GENER\" EXCEEDS "
                             "ALLOWABLE MAXIMUM OF " + fmt::I(MGTAB, 7),
                             " INCREASE PARAMETER *MGTAB* IN MAIN PROGRAM, AND RECOMPILE"});
                    return false;
                }
                // All three arrays grow even when no enthalpies follow, so that one offset serves
                // times, rates and enthalpies alike.
                for (auto* a : {&g.g1, &g.g2, &g.g3}) a->grow(t + ltab);
                const i64 base = t;
                in.reals(ltab, 4, 14, 8, "table times", [&](i64 k, double v) { g.g1(base + k) = v; });
                in.reals(ltab, 4, 14, 7, "table rates", [&](i64 k, double v) { g.g2(base + k) = v; });
                if (has_h) in.reals(ltab, 4, 14, 7, "table enthalpies", [&](i64 k, double v) { g.g3(base + k) = v; });
                t += ltab;
            }
        }
        g.nn.nogn = nogn;
        // Only a list closed by a blank record lacks indices. The blank record is stepped back
        // over and the index mark written in its place, so the next load finds the section;
        // without sources the file stays as it is.
        if (ended_blank && nogn > 0) {
            f.backspace();
            f.write(kIndexMark);
            NameIndex names;
            names.build(g.e1, g.nn.nel);
            for (i64 m = 1; m <= nogn; ++m) {
                g.g9(m) = names.first(g.g4(m));
                if (g.g9(m) == 0) {
                    // a source that does nothing is easy to miss in flow.out: the
                    // terminal shows it too, and runlog.out when a reactive run opens it
                    const std::string notice = " REFERENCE TO UNKNOWN ELEMENT *" + g.g4(m) + "* AT SOURCE #" +
                                               fmt::I(m, 7) + " --- WILL IGNORE SOURCE";
                    r.out().write(notice);
                    r.say(notice);
                    g.ignored_sources.push_back(notice);
                }
            }
            write_indices(f, nogn, per, wid, [&](i64 k) { return g.g9(k); });
        }
    }

    // GOFT names
    const i64 ngo = std::min<i64>(g.fgt1.ngoft, 2000);
    // A GOFT name may be an element or a source name, and the first matching source with a nonzero
    // element index wins. Names beyond 2000 are not looked up.
    for (i64 k = 1; k <= ngo; ++k) {
        const std::string& nm = g.fgt2.goft[static_cast<std::size_t>(k)];
        i64 found = 0;
        for (i64 m = 1; m <= g.nn.nogn && found == 0; ++m)
            if ((g.g4(m) == nm || g.g5(m) == nm) && g.g9(m) != 0) found = m;
        g.fgt1.goft_index[static_cast<std::size_t>(k)] = found;
        if (found == 0) {
            // The count is lowered for each name without a match and not built up here, so it must
            // be set before this call.
            g.fgt1.ngoft_found -= 1;
            r.out().write(" element *" + nm +
                          "* in data block \"GOFT\" does not have a valid \"GENER\" item - ignore this and proceed");
        }
    }
    return true;
}

}  // namespace kx::driver
