// Mesh loader: elements and connections from MESH (or MINC), the index
// section written back into the mesh file, element-to-connection lists,
// direction vectors and the plot order table; and the grid loader's driver.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "driver/mesh_loader.hpp"
#include "driver/poiseuille.hpp"
#include "driver/rfile.hpp"

namespace kx::driver {

namespace grid_io {

// An empty text counts as blank too.
bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Stops the run, with file, line and columns, when the field is no number or not finite, so the
// caller can use the result unchecked.
double Reader::real(const std::string& rec, int col, int w, int d, std::string_view what) const {
    const std::string t = fmt::field(rec, col, w);
    auto v = fmt::read_real(t, d);
    if (!v || !std::isfinite(*v))
        input_error(name_, line_no(), what, "'" + t + "' in columns " + std::to_string(col) + "-" +
                                                std::to_string(col + w - 1) + " is not a number");
    return *v;
}

i64 Reader::integer(const std::string& rec, int col, int w, std::string_view what) const {
    const std::string t = fmt::field(rec, col, w);
    auto v = fmt::read_int(t);
    if (!v)
        input_error(name_, line_no(), what, "'" + t + "' in columns " + std::to_string(col) + "-" +
                                                std::to_string(col + w - 1) + " is not an integer");
    return *v;
}

// Hands the values to put with their 1-based number and fetches a record at the start of each
// group of per values. With per = 8 and n = 10, value 9 opens the second record. Unlike the list
// functions of the flow input, n = 0 reads no record.
void Reader::reals(i64 n, int per, int w, int d, std::string_view what,
                   const std::function<void(i64, double)>& put) {
    std::string rec;
    for (i64 k = 1; k <= n; ++k) {
        const int j = static_cast<int>((k - 1) % per);
        if (j == 0 && !next(rec)) ended(what);
        put(k, real(rec, 1 + j * w, w, d, what));
    }
}

void Reader::indices(i64 n, int per, int w, const std::function<void(i64, i64)>& put) {
    std::string rec;
    for (i64 k = 1; k <= n; ++k) {
        const int j = static_cast<int>((k - 1) % per);
        if (j == 0 && !next(rec)) ended("the index section");
        put(k, integer(rec, 1 + j * w, w, "element index"));
    }
}

// Reads element indices whose column layout may differ from what narrow suggests. The length of
// the next record decides: for 16 or more indices, 80 characters mean 16 fields of 5 and 90
// characters mean 15 fields of 6. If the length fits neither layout, the one given by narrow
// stays.
void Reader::index_list(i64 n, bool narrow, const std::function<void(i64, i64)>& put) {
    int per = narrow ? 16 : 15, w = narrow ? 5 : 6;
    if (n > 0 && f_.position() < f_.records()) {
        // position counts the records already read, so as a 0-based index it points at the record
        // that comes next.
        const std::size_t len = f_.lines()[static_cast<std::size_t>(f_.position())].size();
        const auto l5 = static_cast<std::size_t>(5 * std::min<i64>(n, 16));
        const auto l6 = static_cast<std::size_t>(6 * std::min<i64>(n, 15));
        if (narrow && len == l6) per = 15, w = 6;
        if (!narrow && len == l5) per = 16, w = 5;
    }
    indices(n, per, w, put);
}

void Reader::ended(std::string_view inside) const {
    input_error(name_, line_no() + 1, "", "the file ends inside " + std::string(inside));
}

void write_indices(RecordFile& f, i64 n, int per, int w, const std::function<i64(i64)>& get) {
    std::string rec;
    for (i64 k = 1; k <= n; ++k) {
        rec += fmt::I(get(k), w);
        // A record goes out when it is full or the list ends: 40 indices at 16 to a record make
        // records of 16, 16 and 8.
        if (k % per == 0 || k == n) {
            f.write(rec);
            rec.clear();
        }
    }
    f.endfile();
}

void NameIndex::build(const Arr<std::string>& names, i64 n) {
    map_.clear();
    map_.reserve(static_cast<std::size_t>(n));
    for (i64 i = 1; i <= n; ++i) map_.emplace(names(i), i);   // keeps the first of equal names
}

// Reports the lines to both the output file and the messages and raises the skip counter. It
// returns normally, so the caller itself has to leave the load by returning false.
void skip(Run& r, std::initializer_list<std::string> lines) {
    for (const auto& l : lines) {
        r.out().write(l);
        r.say(l);
    }
    r.out().write("");
    r.out().write(kSkipLine);
    r.say(kSkipLine);
    r.drv.v.skip += 1;
}

// A file that is already open keeps its position, which is why load_mesh rewinds after this call.
RecordFile& open_file(Run& r, const std::string& name) {
    RecordFile& f = r.files.get(name);
    if (!f.is_open()) f.open();
    return f;
}

void vers_extra(Run& r, i64 ncall, const std::string& line) {
    if (ncall == 1 && r.files.has("VERS") && r.files.get("VERS").is_open()) r.files.get("VERS").write(line);
}

}  // namespace grid_io

using namespace grid_io;

namespace {

// Cuts an array that was sized from an estimate down to n while keeping its first n values.
template <class T>
void trim(Arr<T>& a, i64 n) { a.vec().resize(static_cast<std::size_t>(n)); }

// Records ahead of the current position up to (not including) the first whose
// columns 1-5 are blank or, when `stop_at_index`, hold the index mark.
i64 count_ahead(const RecordFile& f, bool stop_at_index) {
    // Works on the stored lines and leaves the file position alone, so the same records can still
    // be read afterwards.
    const auto& lines = f.lines();
    i64 n = 0;
    for (std::size_t k = static_cast<std::size_t>(f.position()); k < lines.size(); ++k) {
        const std::string name = fmt::field(lines[k], 1, 5);
        if (blank(name) || (stop_at_index && name == kIndexMark)) break;
        ++n;
    }
    return n;
}

void size_element_state(Run& r, i64 nel) {
    auto& g = r.drv;
    g.e4.resize(nel);
    g.e5.resize(nel);
    g.e6.resize(nel);
    g.tem_flml.resize(nel);
    g.permwbore7.resize(nel);
    g.nel_cap = nel;
    g.permrct.resize(9 * nel);
}

// Reads the element records up to the blank one into slots 1 to kept. Slot n = kept + 1 is filled
// before the material is known, and kept moves on only at the end of the loop body, so a dropped
// element's slot is simply overwritten. Returns false only when there are more than MNEL elements;
// bad fields stop the run.
bool element_records(Run& r, Reader& in, NameIndex& names) {
    auto& d = r.drv;
    const double scale = d.dx.scale == 0.0 ? 1.0 : d.dx.scale;
    const double s2 = scale * scale, s3 = s2 * scale;
    const i64 nm = d.solid.nm;

    // An upper bound, as dropped elements are counted too: 1000 records of which 3 name unknown
    // materials give cap = 1000 and kept = 997, and the arrays are trimmed at the end.
    const i64 cap = std::min(count_ahead(in.file(), false), MNEL);
    for (auto* a : {&d.e3, &d.e7, &d.xyz1, &d.xyz2, &d.xyz3, &d.ahtran}) a->resize(cap);
    d.e1.resize(cap);
    d.e2.resize(cap);
    d.poiseu.weight.resize(cap, 1.0);
    const i64 nchan = std::min<i64>(d.poiseu.nlines, 4);

    std::string rec;
    i64 kept = 0, nela = 0;
    d.elem_records = 0;
    d.pmx_gaps = {};
    d.pmx_gaps.file = in.name();
    for (;;) {
        if (!in.next(rec)) in.ended("the element records (no blank record after them)");
        const std::string name = fmt::field(rec, 1, 5);
        if (blank(name)) break;
        // Counts dropped elements as well, unlike kept; load_mesh picks the width of the index
        // fields from this number.
        ++d.elem_records;
        const i64 n = kept + 1;
        // Has to come before the first write to slot n, because the arrays hold no more than MNEL
        // elements.
        if (n > MNEL) {
            skip(r, {" NUMBER OF ELEMENTS SPECIFIED IN DATA BLOCK \"ELEME\" EXCEEDS ALLOWABLE MAXIMUM OF " +
                         fmt::I(MNEL, 7),
                     " INCREASE PARAMETER *MNEL* IN MAIN PROGRAM, AND RECOMPILE"});
            return false;
        }
        d.e1(n) = name;
        d.e3(n) = in.real(rec, 21, 10, 4, "VOLX");
        d.ahtran(n) = in.real(rec, 31, 10, 4, "AHTX");
        d.e7(n) = in.real(rec, 41, 10, 4, "PMX");
        d.xyz1(n) = in.real(rec, 51, 10, 4, "X");
        d.xyz2(n) = in.real(rec, 61, 10, 4, "Y");
        d.xyz3(n) = in.real(rec, 71, 10, 4, "Z");
        // Set again for each record, since the slot may have been used by an element that was then
        // dropped.
        d.poiseu.weight(n) = 1.0;
        // Columns 81-90 are read only when there are Poiseuille lines; a group of zero or less
        // leaves the element out of them.
        if (d.poiseu.nlines > 0) {
            const i64 grp = in.integer(rec, 81, 10, "Poiseuille group");
            if (grp > nchan)
                input_error(in.name(), in.line_no(), "Poiseuille group",
                            "group " + std::to_string(grp) + " names no POISE channel (" +
                                std::to_string(nchan) + " given)");
            if (grp > 0) poiseuille(r, d.xyz1(n), d.xyz2(n), d.xyz3(n), grp, n);
        }
        // Blank columns 16-18 mean that columns 19-20 hold a material number; otherwise columns
        // 16-20 are a name, compared over all five characters, blanks included.
        if (blank(fmt::field(rec, 16, 3))) {
            i64 m = in.integer(rec, 19, 2, "material number");
            if (m == 0) {
                r.out().write(" WWWWW WARNING WWWWW: ELEMENT *" + name +
                              "* HAS NO DOMAIN ASSIGNMENT; ASSIGN TO DOMAIN # 1, *" + d.soch[1] + "*");
                m = 1;
            } else if (m < 0 || m > std::max<i64>(nm, 1)) {
                std::string what = "material " + std::to_string(m) + " is not one of the " + std::to_string(nm) +
                                   " materials of the flow input";
                if (d.mmc.minc_count != 0)
                    what += " (the continua of a MINC partition take the rock numbers after their primary "
                            "element's: the fracture continuum the next one, the matrix continua the one after "
                            "that; give ROCKS those rocks, in that order)";
                input_error(in.name(), in.line_no(), "material number", what);
            }
            d.e2(n) = m;
        } else {
            const std::string mat = fmt::field(rec, 16, 5);
            i64 m = 0;
            for (i64 k = 1; k <= nm && m == 0; ++k)
                if (d.soch[static_cast<std::size_t>(k)] == mat) m = k;
            // The element is dropped whether or not the message is written; mop[7] only controls
            // the message.
            if (m == 0) {
                if (d.svz.mop[7] != 0)
                    r.out().write(" REFERENCE TO UNKNOWN MATERIAL " + mat + " AT ELEMENT *" + name +
                                  "* --- WILL IGNORE ELEMENT");
                continue;   // the slot is reused by the next record
            }
            d.e2(n) = m;
        }
        if (d.e3(n) <= 0.0 && nela == 0) nela = n - 1;
        auto& gaps = d.pmx_gaps;
        // A blank PMX field and a written zero are told apart by the field text. The first of each
        // is remembered with its line, and the zeros are also counted.
        if (blank(fmt::field(rec, 41, 10))) {
            if (gaps.blank_element == 0) gaps.blank_element = n, gaps.blank_line = in.line_no();
        } else if (d.e7(n) == 0.0) {
            if (gaps.zero_element == 0) gaps.zero_element = n, gaps.zero_line = in.line_no();
            ++gaps.zeros;
        }
        // Volumes grow with the cube of the scale and areas with its square: a scale of 2 makes
        // them 8 and 4 times as large. The coordinates stay as read.
        if (scale != 1.0) {
            d.e3(n) *= s3;
            d.ahtran(n) *= s2;
        }
        kept = n;
    }
    d.nn.nel = kept;
    // bc is the number of elements ahead of the one that set nela by its zero or negative volume,
    // or all of them if nela was never set. If element 51 is the first such one, bc is 50.
    d.bc = nela != 0 ? nela : kept;
    for (auto* a : {&d.e3, &d.e7, &d.xyz1, &d.xyz2, &d.xyz3, &d.ahtran, &d.poiseu.weight}) trim(*a, kept);
    trim(d.e1, kept);
    trim(d.e2, kept);
    size_element_state(r, kept);
    // Built from the kept elements only, so a connection to a dropped element later finds no match
    // and is ignored too.
    names.build(d.e1, kept);
    return true;
}

// Replaces the names of the observation elements by element numbers. steprk2[201] holds how many
// there are, and entries 1 to 200 take the numbers; a name not in the mesh leaves its entry as it
// was.
void element_lists(Run& r) {
    auto& d = r.drv;
    const i64 nel = d.nn.nel;
    // observation elements: the last element of each name counts
    if (!blank(d.step)) {
        // Blanked once used, so another call does not resolve the list again while step stays
        // blank.
        d.step = "     ";
        const i64 nobs = std::clamp<i64>(d.steprk2[201], 0, 200);
        if (nobs > 0) {
            std::unordered_map<std::string, i64> last;
            last.reserve(static_cast<std::size_t>(nel));
            for (i64 n = 1; n <= nel; ++n) last[d.e1(n)] = n;
            for (i64 k = 1; k <= nobs; ++k) {
                auto it = last.find(d.steprk1[static_cast<std::size_t>(k)]);
                if (it != last.end()) d.steprk2[static_cast<std::size_t>(k)] = it->second;
            }
        }
    }
    d.ste1 = 0;
}

// Looks up each FOFT name and keeps the result at the same position in foft_index. An unknown name
// gets index 0 and lowers nfoft_found, while nfoft stays, so positions still agree with the list
// of names.
void foft_names(Run& r, const NameIndex& names) {
    auto& d = r.drv;
    const i64 nf = std::clamp<i64>(d.fgt1.nfoft, 0, 100);
    for (i64 i = 1; i <= nf; ++i) {
        const std::string& nm = d.fgt2.foft[static_cast<std::size_t>(i)];
        const i64 n = names.first(nm);
        d.fgt1.foft_index[static_cast<std::size_t>(i)] = n;
        if (n == 0) {
            d.fgt1.nfoft_found -= 1;
            r.out().write(" have encountered unknown element *" + nm +
                          "* in data block \"FOFT\" - will ignore unknown element");
        }
    }
}

// The same arrays appear here, in trim_connections and in the compaction inside load_mesh; one
// added for connections has to go into all three, or its values no longer belong to the right
// connection.
void connection_arrays(Run& r, i64 cap) {
    auto& d = r.drv;
    d.c9.resize(cap);
    d.c10.resize(cap);
    d.c1.resize(cap);
    d.c2.resize(cap);
    d.c7.resize(cap);
    for (auto* a : {&d.c3, &d.c4, &d.c5, &d.c6, &d.c12}) a->resize(cap);
}

void trim_connections(Run& r, i64 n) {
    auto& d = r.drv;
    trim(d.c9, n);
    trim(d.c10, n);
    trim(d.c1, n);
    trim(d.c2, n);
    trim(d.c7, n);
    for (auto* a : {&d.c3, &d.c4, &d.c5, &d.c6, &d.c12}) trim(*a, n);
}

// Lists the connections of each element, the first NVSLOT in fixed slots and the rest in a shared
// overflow list. One pass counts, so that the overflow list can be sized, and a second fills. Both
// ends of every connection must be valid elements, so load_mesh removes the unmatched ones first.
bool build_nvector(Run& r) {
    auto& d = r.drv;
    const i64 nel = d.nn.nel, ncon = d.nn.ncon;
    d.conn_list.resize(Grid::NVSLOT * nel);
    d.conn_count.resize(nel);
    d.extra_count.resize(nel);
    d.extra_start.resize(nel);
    auto each_end = [&](i64 i, auto&& f) {
        f(d.c1(i));
        if (d.c2(i) != d.c1(i)) f(d.c2(i));   // a connection of an element with itself is listed once
    };
    for (i64 i = 1; i <= ncon; ++i)
        each_end(i, [&](i64 e) {
            if (d.conn_count(e) < Grid::NVSLOT) d.conn_count(e) += 1;
            else d.extra_count(e) += 1;
        });
    i64 total = 0;
    // Turns the overflow counts into start offsets: counts of 0, 3 and 2 give starts of 0, 0 and 3
    // and a total of 5.
    for (i64 n = 1; n <= nel; ++n) {
        d.extra_start(n) = total;
        total += d.extra_count(n);
    }
    if (total > Grid::NXTRAMX) {
        const std::string msg = " Whoops, total number of extra connections, " + std::to_string(total) + " > " +
                                std::to_string(Grid::NXTRAMX) + " = nxtramx, need larger nxtramx";
        r.out().write(msg);
        r.say(msg);
        r.drv.v.skip += 1;
        return false;
    }
    d.extra_list.resize(total);
    // The second pass uses the counts as fill positions, so they must start from zero again; they
    // end at the values of the first pass.
    d.conn_count.fill(0);
    d.extra_count.fill(0);
    for (i64 i = 1; i <= ncon; ++i)
        each_end(i, [&](i64 e) {
            if (d.conn_count(e) < Grid::NVSLOT) {
                d.conn_count(e) += 1;
                // Element e owns the NVSLOT places after NVSLOT * (e - 1), so element 2 starts at
                // NVSLOT + 1.
                d.conn_list(Grid::NVSLOT * (e - 1) + d.conn_count(e)) = i;
            } else {
                d.extra_count(e) += 1;
                d.extra_list(d.extra_start(e) + d.extra_count(e)) = i;
            }
        });
    return true;
}

// Stores six numbers per connection: three direction components, then the same three divided by
// the area. Each iteration writes only the entries of its own connection i, which lets the loop
// run in parallel.
void build_dvector(Run& r) {
    auto& d = r.drv;
    const i64 ncon = d.nn.ncon;
    d.ncon_cap = ncon;
    d.dvector.resize(6 * ncon);
    // A few operations per connection: a team pays only on large meshes.
    parallel_for(1, ncon, kForkMinCheap, Schedule::static_, [&](i64 i) {
        const i64 a = d.c1(i), b = d.c2(i);
        const double v[3] = {d.xyz1(a) - d.xyz1(b), d.xyz2(a) - d.xyz2(b), d.xyz3(a) - d.xyz3(b)};
        // len is twice the distance, so the components are half a unit vector pointing from the
        // second element to the first. For elements 4 apart along x, v is (4, 0, 0), len is 8 and
        // the first component 0.5; with an area of 10 the second form holds 0.05.
        double len = 2.0 * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Elements at the same point get a zero direction instead of a division by zero.
        if (len == 0.0) len = 1.0;
        const double area = d.c5(i);
        for (i64 k = 1; k <= 3; ++k) {
            const double h = v[k - 1] / len;
            d.dvec(k, i, 1) = h;
            d.dvec(k, i, 2) = area != 0.0 ? h / area : 0.0;   // no direction per area without an area
        }
    });
}

bool plot_table(Run& r) {
    auto& d = r.drv;
    auto& p = d.plotting;
    const i64 nel = d.nn.nel;
    // For other formats the table is only sized, one row per element, and no order is filled in.
    if (p.format != 1) {
        p.row.resize(nel);
        return true;
    }
    const i64 nx = p.nx, ny = p.ny, nz = p.nz;
    // The limits are tested by division so that no product can overflow when all three sizes are
    // positive. nx * ny is formed only after nx <= MNEL / ny has shown that it fits.
    if (nx < 0 || ny < 0 || nz < 0 || (nx > 0 && ny > 0 && nz > 0 && (nx > MNEL / ny || nx * ny > MNEL / nz))) {
        skip(r, {" PLOT GRID NX =" + fmt::I(nx, 7) + ", NY =" + fmt::I(ny, 7) + ", NZ =" + fmt::I(nz, 7) +
                 " EXCEEDS ALLOWABLE MAXIMUM OF " + fmt::I(MNEL, 7) + " ELEMENTS",
                 " INCREASE PARAMETER *MNEL* IN MAIN PROGRAM, AND RECOMPILE"});
        return false;
    }
    // Each zone line announces NX*NY*NZ points; a grid larger than the mesh would name
    // elements that do not exist and leave the plot file unreadable.
    if (nx * ny * nz > nel) {
        skip(r, {" PLOT GRID OF RECORD *OUTPT*: NX*NY*NZ =" + fmt::I(nx * ny * nz, 7) +
                 " EXCEEDS THE NUMBER OF ELEMENTS NEL =" + fmt::I(nel, 7)});
        return false;
    }
    p.row.resize(std::max(nel, nx * ny * nz));
    // Plot rows run through x, then y, then z, while the elements are numbered through x, then z,
    // then y. For nx = 2, ny = 3, nz = 4 the point i = 0, j = 1, k = 0 is row 3 and gets element
    // 9.
    for (i64 k = 0; k < nz; ++k)
        for (i64 j = 0; j < ny; ++j)
            for (i64 i = 0; i < nx; ++i) p.row(1 + i + nx * j + nx * ny * k) = 1 + i + nx * k + nx * nz * j;
    return true;
}

// Finds the connection for each COFT pair of names. The names must stand in the order of the
// connection record, as the reversed pair is a different key. Indices refer to the final
// numbering, so this runs after unmatched connections are removed.
void coft_pairs(Run& r) {
    auto& d = r.drv;
    const i64 nc = std::clamp<i64>(d.fgt3.ncoft, 0, 100);
    if (nc == 0) return;
    std::unordered_map<std::string, i64> first;
    // Going down from the last connection lets the lowest number win when a pair occurs more than
    // once.
    for (i64 i = d.nn.ncon; i >= 1; --i) first[d.c9(i) + d.c10(i)] = i;
    for (i64 k = 1; k <= nc; ++k) {
        std::string pair = d.fgt2.coft[static_cast<std::size_t>(k)];
        // The keys are two names of five characters, so a shorter pair is padded to ten to be able
        // to match.
        pair.resize(10, ' ');
        auto it = first.find(pair);
        const i64 i = it == first.end() ? 0 : it->second;
        d.fgt3.coft_index[static_cast<std::size_t>(k)] = i;
        if (i == 0) {
            d.fgt3.ncoft_found -= 1;
            r.out().write(" have encountered unknown connection (" + pair.substr(0, 5) + ")-(" + pair.substr(5, 5) +
                          ") in data block \"COFT\" - will ignore unknown connection");
        }
    }
}

}  // namespace

// Loads elements first, then connections, because connections refer to elements by name or number.
// After that unmatched connections are removed, and only then are the lists and tables built that
// depend on the final numbering. Returns false where a size limit or the plot grid check fails;
// unreadable input stops the run.
bool load_mesh(Run& r) {
    auto& d = r.drv;
    // A scale of zero counts as not given and becomes 1.
    const double scale = d.dx.scale == 0.0 ? 1.0 : d.dx.scale;
    const std::string fname = d.mmc.minc_count != 0 ? "MINC" : "MESH";
    if (fname == "MINC" && !r.files.get(fname).is_open() && !RecordFile::exists(r.files.path(fname)))
        input_error(fname, 0, "", "the secondary mesh file is missing");
    RecordFile& f = open_file(r, fname);
    f.rewind();
    Reader in(f, fname);
    std::string rec;
    if (!in.next(rec)) in.ended("its header record (no element records)");

    NameIndex names;
    if (!element_records(r, in, names)) return false;
    if (d.nn.nel == 0)
        input_error(fname, in.line_no(), "",
                    "the mesh has no elements (no element record before the blank record that ends them, or "
                    "every element names a material that is not in ROCKS)");
    element_lists(r);
    foft_names(r, names);

    // connections
    i64 ncon = 0, nxc = 0, nyc = 0, nzc = 0, unmatched = 0;
    bool from_index = false;
    // Five columns are enough for indices up to 99999. With 99999 element records the section has
    // 16 fields of 5 to a record, with 100000 it has 15 fields of 6.
    const bool narrow = d.elem_records < 100000;
    const int per = narrow ? 16 : 15, w = narrow ? 5 : 6;
    const i64 nel = d.nn.nel;
    if (in.next(rec)) {   // the connection header; a mesh file may end after its elements
        connection_arrays(r, std::min(count_ahead(f, true), MNCON));
        for (;;) {
            if (!in.next(rec)) in.ended("the connection records (no blank record or index section after them)");
            const std::string e1n = fmt::field(rec, 1, 5);
            // The index mark means that the section was written by an earlier load, so the indices
            // are taken from the file and the names are not looked up.
            if (e1n == kIndexMark) {
                in.index_list(2 * ncon, narrow, [&](i64 k, i64 v) {
                    // Zero is let through, since it is what the section holds for an element that
                    // was not found.
                    if (v < 0 || v > nel)
                        input_error(fname, in.line_no(), "element index",
                                    "index " + std::to_string(v) + " is not an element of this mesh (NEL = " +
                                        std::to_string(nel) + ")");
                    // The indices come in pairs, first element then second: k = 5 is the first end
                    // of connection 3 and k = 6 its second end.
                    if (k % 2 == 1) d.c1((k + 1) / 2) = v;
                    else d.c2(k / 2) = v;
                });
                for (i64 i = 1; i <= ncon; ++i)
                    if (d.c1(i) == 0 || d.c2(i) == 0) ++unmatched;
                from_index = true;
                break;
            }
            if (blank(e1n)) break;
            const i64 i = ++ncon;
            d.c9(i) = e1n;
            d.c10(i) = fmt::field(rec, 6, 5);
            d.c7(i) = in.integer(rec, 26, 5, "ISOT");
            d.c3(i) = in.real(rec, 31, 10, 4, "D1");
            d.c4(i) = in.real(rec, 41, 10, 4, "D2");
            d.c5(i) = in.real(rec, 51, 10, 4, "AREAX");
            d.c6(i) = in.real(rec, 61, 10, 4, "BETAX");
            d.c12(i) = in.real(rec, 71, 10, 4, "SIGX");
            if (d.c7(i) == 1) ++nxc;
            if (d.c7(i) == 2) ++nyc;
            if (d.c7(i) == 3) ++nzc;
            // The two distances scale with the length and the area with its square.
            if (scale != 1.0) {
                d.c3(i) *= scale;
                d.c4(i) *= scale;
                d.c5(i) *= scale * scale;
            }
            if (ncon == MNCON) {
                skip(r, {"NUMBER OF CONNECTIONS SPECIFIED IN DATA BLOCK \"CONNE\" EXCEEDS ALLOWABLE MAXIMUM OF " +
                             fmt::I(MNCON, 7),
                         " INCREASE PARAMETER *MNCON* IN MAIN PROGRAM, AND RECOMPILE"});
                d.nn.ncon = ncon;
                return false;
            }
        }
        if (!from_index) {
            // Steps back over the blank record that ended the connections, so the index mark takes
            // its place and the next load finds it there.
            f.backspace();
            f.write(kIndexMark);
            std::string box = "*" + std::string(8, ' ') + "The numbers of connections in the X-, Y- and Z-directions are " +
                              fmt::I(nxc, 7) + ", " + fmt::I(nyc, 7) + " and " + fmt::I(nzc, 7) + " respectively";
            box.resize(129, ' ');
            r.out().write(box + "*");
            r.out().write("*" + std::string(128, ' ') + "*");
            r.out().write(std::string(130, '*'));
            r.out().write("");
            r.out().write("");
            const bool tell = d.svz.mop[7] != 0;
            for (i64 i = 1; i <= ncon; ++i) {
                // first gives 0 for an unknown name, and for repeated names the element with the
                // lowest number.
                d.c1(i) = names.first(d.c9(i));
                d.c2(i) = names.first(d.c10(i));
                if (tell && d.c1(i) == 0)
                    r.out().write(" REFERENCE TO UNKNOWN ELEMENT " + d.c9(i) + " AT CONNECTION " + fmt::I(i, 7) +
                                  " --- WILL IGNORE CONNECTION");
                if (tell && d.c2(i) == 0)
                    r.out().write(" REFERENCE TO UNKNOWN ELEMENT " + d.c10(i) + " AT CONNECTION " + fmt::I(i, 7) +
                                  " --- WILL IGNORE CONNECTION");
                // Counts connections and not ends, so one with both elements unknown adds 1.
                if (d.c1(i) == 0 || d.c2(i) == 0) ++unmatched;
            }
            // Written before the unmatched connections are removed and with their zeros, so the
            // pairs in the file still line up with its connection records when a later load reads
            // them.
            write_indices(f, 2 * ncon, per, w, [&](i64 k) { return k % 2 == 1 ? d.c1((k + 1) / 2) : d.c2(k / 2); });
        }
    } else {
        connection_arrays(r, 0);
    }

    // membrane closure
    for (i64 i = 1; i <= ncon; ++i) {
        // Index 0 is no element, so its material cannot be looked up.
        if (d.c1(i) == 0 || d.c2(i) == 0) continue;
        const std::string& m1 = d.soch[static_cast<std::size_t>(d.e2(d.c1(i)))];
        const std::string& m2 = d.soch[static_cast<std::size_t>(d.e2(d.c2(i)))];
        // A connection between feed1 and perm1, in either order, gets type 10 in place of the ISOT
        // read from the file. The direction counts reported above were taken before this change.
        if ((m1 == "feed1" && m2 == "perm1") || (m1 == "perm1" && m2 == "feed1")) d.c7(i) = 10;
    }

    // Closes the gaps in place, keeping the order. k never exceeds i, so no value is overwritten
    // before it has been moved: with 2 and 4 unmatched out of five, 3 moves to 2, 5 moves to 3,
    // and k ends at 3.
    if (unmatched != 0) {
        i64 k = 0;
        for (i64 i = 1; i <= ncon; ++i) {
            if (d.c1(i) == 0 || d.c2(i) == 0) continue;
            ++k;
            if (k == i) continue;
            d.c9(k) = d.c9(i);
            d.c10(k) = d.c10(i);
            d.c1(k) = d.c1(i);
            d.c2(k) = d.c2(i);
            d.c7(k) = d.c7(i);
            d.c3(k) = d.c3(i);
            d.c4(k) = d.c4(i);
            d.c5(k) = d.c5(i);
            d.c6(k) = d.c6(i);
            d.c12(k) = d.c12(i);
        }
        r.out().write(" of" + fmt::I(ncon, 7) + " connections read from file *MESH*, NDUM =" + fmt::I(unmatched, 7) +
                      " connections make reference to unknown elements and will be ignored");
        r.out().write(" initialize a total of NCON =" + fmt::I(k, 7) + " connections to the data arrays");
        r.out().write("");
        ncon = k;
    } else {
        r.out().write(" all NCON =" + fmt::I(ncon, 7) +
                      " connections read from file *MESH* reference known elements, and have been initialized to "
                      "the data arrays");
        r.out().write("");
    }
    // Stored before the steps below, which take the number of connections from here.
    d.nn.ncon = ncon;
    trim_connections(r, ncon);

    if (d.dop.kdata == 4) {
        if (!build_nvector(r)) return false;
        build_dvector(r);
    }
    // The structured layout of every plot file takes its rows from the node
    // order table: the flow's at any print level that writes them, and the
    // chemistry's snapshot files at any print level.
    if (d.dop.kdata == 4 || d.plotting.format == 1)
        if (!plot_table(r)) return false;
    coft_pairs(r);
    pmin(r);
    // Sized to the connections that remain after the unmatched ones are gone.
    r.flw.c11.resize(ncon);
    return true;
}

}  // namespace kx::driver
