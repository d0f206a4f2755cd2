// Fixed-state elements: the FIXPT items and their tables, element indices
// written back as an index section, and the hold the time loop applies.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/mesh_loader.hpp"
#include "driver/rfile.hpp"

namespace kx::driver {

using namespace grid_io;

namespace {

// Holds chosen elements at tabulated pressures and second values while the time lies inside their
// tables. load_fixed_states gathers the items in an Items buffer and commits them to the Grid;
// element names are looked up once, and the indices written into FIXPT serve later loads.
// fixed_states takes its items from the Grid, so the load has to come first. fpthold links the
// start and end of a hold: the item that enlarged a volume is the one that restores it.
constexpr double kHold = 1.0e55;     // volume factor that keeps an element's state fixed
constexpr double kHeld = 1.0e50;     // a volume at or above this is already held

// count, start and elem run parallel to name; t, p and x2 run parallel to each other and hold the
// tables of all items end to end. commit sizes the Grid arrays from name and t alone, so the
// lengths must stay equal.
struct Items {
    std::vector<std::string> name;
    std::vector<i64> count, start, elem;
    std::vector<double> t, p, x2;

    void commit(Grid& g) const {
        const i64 n = static_cast<i64>(name.size()), ne = static_cast<i64>(t.size());
        g.fixpelem = n;
        g.fptcom3.resize(n);
        g.fptcom2.resize(n, 3);
        g.fpthold.resize(n);
        for (i64 i = 1; i <= n; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            g.fptcom3(i) = name[k];
            g.fptcom2(i, 1) = count[k];
            g.fptcom2(i, 2) = start[k];
            g.fptcom2(i, 3) = elem[k];
        }
        g.fptcom1.resize(ne, 3);
        for (i64 e = 1; e <= ne; ++e) {
            const auto k = static_cast<std::size_t>(e - 1);
            g.fptcom1(e, 1) = t[k];
            g.fptcom1(e, 2) = p[k];
            g.fptcom1(e, 3) = x2[k];
        }
    }
};

}  // namespace

bool load_fixed_states(Run& r) {
    auto& g = r.drv;
    RecordFile& f = open_file(r, "FIXPT");
    f.rewind();
    Reader in(f, "FIXPT");
    Items it;
    it.commit(g);
    std::string rec;
    if (!in.next(rec)) return true;
    i64 off = 0;
    bool ended_blank = false;
    for (;;) {
        const i64 n = static_cast<i64>(it.name.size());
        if (n == MNOGN) {
            it.commit(g);
            skip(r, {" NUMBER OF PRESSURES SPECIFIED IN DATA BLOCK \"FIXPT\" EXCEEDS ALLOWABLE MAXIMUM OF " +
                         fmt::I(MNOGN, 6),
                     " INCREASE PARAMETER *MNOGN* IN MAIN PROGRAM, AND RECOMPILE"});
            return false;
        }
        if (!in.next(rec)) in.ended("the items (no blank record or index section after them)");
        const std::string name = fmt::field(rec, 1, 5);
        if (name == kIndexMark) {
            if (n > 0) {
                // The callback below writes into fptcom2, so the items must be in the Grid before
                // the indices are read. Index 0 passes the check because an unknown name was
                // stored as 0.
                it.commit(g);
                in.indices(n, 15, 6, [&](i64 k, i64 v) {
                    if (v < 0 || v > g.nn.nel)
                        input_error("FIXPT", in.line_no(), "element index",
                                    "index " + std::to_string(v) + " is not an element of this mesh (NEL = " +
                                        std::to_string(g.nn.nel) + ")");
                    g.fptcom2(k, 3) = v;
                });
            }
            return true;
        }
        if (blank(name)) {
            ended_blank = true;
            break;
        }
        const i64 cnt = in.integer(rec, 26, 5, "count");
        const double v = in.real(rec, 32, 10, 4, "V");
        it.name.push_back(name);
        it.count.push_back(cnt);
        // The start is 0-based and advances only for items with a table: counts 3, 1 and 4 give
        // starts 0, 3 and 3, and 7 entries in all.
        it.start.push_back(off);
        it.elem.push_back(0);
        const i64 len = std::llabs(cnt);
        if (len > 1) {
            if (off + len > MGTAB) {
                it.commit(g);
                skip(r, {" NUMBER OF TABULAR PRESSURE DATA SPECIFIED IN DATA BLOCK \"FIXPT\" EXCEEDS ALLOWABLE "
                         "MAXIMUM OF " + fmt::I(MGTAB, 7),
                         " INCREASE PARAMETER *MGTAB* IN MAIN PROGRAM, AND RECOMPILE"});
                return false;
            }
            const auto base = static_cast<std::size_t>(off);
            for (auto* a : {&it.t, &it.p, &it.x2}) a->resize(base + static_cast<std::size_t>(len));
            in.reals(len, 4, 14, 7, "times", [&](i64 k, double x) { it.t[base + k - 1] = x; });
            in.reals(len, 4, 14, 7, "pressures", [&](i64 k, double x) { it.p[base + k - 1] = x; });
            // A positive V stands for the whole second-value table, so no third table is read for
            // that item; the fill runs to the end of x2, which is this item's last entry.
            if (v > 0.0) std::fill(it.x2.begin() + static_cast<std::ptrdiff_t>(base), it.x2.end(), v);
            else in.reals(len, 4, 14, 7, "second values", [&](i64 k, double x) { it.x2[base + k - 1] = x; });
            off += len;
        }
    }
    if (ended_blank && !it.name.empty()) {
        // Stepping back puts the index mark over the blank record that ended the items, so the
        // next load takes the index branch and needs no name lookup.
        f.backspace();
        f.write(kIndexMark);
        NameIndex names;
        names.build(g.e1, g.nn.nel);
        for (std::size_t i = 0; i < it.name.size(); ++i) {
            it.elem[i] = names.first(it.name[i]);
            if (it.elem[i] == 0)
                r.out().write(" REFERENCE TO UNKNOWN ELEMENT *" + it.name[i] + "* AT FIXGB #" +
                              fmt::I(static_cast<i64>(i + 1), 7) + " --- WILL IGNORE FIX P");
        }
        write_indices(f, static_cast<i64>(it.name.size()), 15, 6,
                      [&](i64 k) { return it.elem[static_cast<std::size_t>(k - 1)]; });
    }
    it.commit(g);
    return true;
}

void fixed_states(Run& r, double t) {
    auto& g = r.drv;
    const i64 nk1 = g.nn.nk1 > 0 ? g.nn.nk1 : g.nn.nk + 1;
    auto& p2 = r.flw.p2;
    for (i64 i = 1; i <= g.fixpelem; ++i) {
        const i64 cnt = g.fptcom2(i, 1), off = g.fptcom2(i, 2), n = g.fptcom2(i, 3);
        if (cnt < 2 || n == 0) continue;   // a count of 1 holds no table entries
        if (t >= g.fptcom1(off + cnt, 1)) {
            // past the item's last time: undo only what this item multiplied
            if (g.fpthold(i) != 0) {
                g.e3(n) /= kHold;
                g.fpthold(i) = 0;
            }
            continue;
        }
        // Values stay constant from one time to the next, without interpolation. With times 0, 100
        // and 200, t = 150 selects j = 2; before the first time nothing matches, and the last
        // entry supplies only the end time.
        for (i64 j = 1; j < cnt; ++j) {
            if (t < g.fptcom1(off + j, 1) || t >= g.fptcom1(off + j + 1, 1)) continue;
            const i64 w = (n - 1) * nk1;
            // The second value is the second primary variable (the salt variable of
            // this fluid module); the last converged temperature e6 is left alone.
            g.e5(n) = g.fptcom1(off + j, 2);
            g.p1(w + 1) = g.e5(n);
            g.p1(w + 2) = g.fptcom1(off + j, 3);
            if (p2.size() >= w + 2) {
                p2(w + 1) = 0.0;
                p2(w + 2) = 0.0;
            }
            // An enlarged volume is not multiplied again: 10 becomes 1.0E56 and stays there on
            // later calls. When two items name one element, only the one that multiplied it sets
            // fpthold, so the volume is divided once.
            if (g.e3(n) < kHeld) {
                g.e3(n) *= kHold;
                g.fpthold(i) = 1;
            }
            break;
        }
    }
}

}  // namespace kx::driver
