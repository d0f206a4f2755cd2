// Initial conditions from INCON (with and without START), the default
// initial state, the restart record, and the restart writer SAVE.
#include <algorithm>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/mesh_loader.hpp"
#include "driver/rfile.hpp"

namespace kx::driver {

using namespace grid_io;

namespace {

// Fills porosity, permeabilities and primary variables per element from INCON, and writes the same
// layout to SAVE so that a later run can continue from it. Without START the records are matched
// to the elements by position in mesh order; with START, material or default values go in first
// and records then override them by name. Both paths call restart_record when a restart section
// follows. The mesh, materials and defaults must be loaded before, and the columns wrifi writes
// have to stay in step with first_record and restart_record.
i64 nk1_of(const Run& r) { return r.drv.nn.nk1 > 0 ? r.drv.nn.nk1 : r.drv.nn.nk + 1; }
// Words per element in INCON, which is also the stride load_initial_conditions uses in p1. wrifi
// steps through p1 by nk1_of, so the two layouts agree only when both counts are equal.
i64 nvar_init(const Run& r) { return (r.drv.nnn.nk_init > 0 ? r.drv.nnn.nk_init : r.drv.nn.nk) + 1; }

void improper(Run& r, const std::string& header) {
    std::string id = header;
    id.resize(5, ' ');
    id.resize(5);
    skip(r, {" IMPROPER FORMAT ON FILE INCON --- IDENTIFIER \"" + id + "\""});
}

// Material porosity and permeabilities of element n (with its Poiseuille weight).
void material_rock(Run& r, i64 n, bool por, bool perm) {
    auto& d = r.drv;
    const auto m = static_cast<std::size_t>(d.e2(n));
    if (por) d.e4(n) = d.solid.por[m];
    if (perm) {
        // The weight scales only the permeabilities, and permwbore7 takes the weighted third one.
        const double w = d.poiseu.nlines > 0 ? d.poiseu.weight(n) : 1.0;
        for (i64 i = 1; i <= 3; ++i) d.perm(i, n, 1) = d.solid.per[static_cast<std::size_t>(i)][m] * w;
        d.permwbore7(n) = d.perm(3, n, 1);
    }
}

struct FirstRecord {
    double por = 0, k[3] = {0, 0, 0};
    bool rock_blank = false;   // columns 16-75 blank: a record written without rock values
};

FirstRecord first_record(const Reader& in, const std::string& rec) {
    FirstRecord fr;
    fr.rock_blank = blank(fmt::field(rec, 16, 60));
    fr.por = in.real(rec, 16, 15, 8, "porosity");
    fr.k[0] = in.real(rec, 31, 15, 8, "k1");
    fr.k[1] = in.real(rec, 46, 15, 8, "k2");
    fr.k[2] = in.real(rec, 61, 15, 8, "k3");
    return fr;
}

// Reads the restart record that follows the index mark.
void restart_record(Run& r, Reader& in) {
    auto& d = r.drv;
    std::string rec;
    if (!in.next(rec)) in.ended("the restart section (no restart record after '+++')");
    d.cyc.kcyc = in.integer(rec, 1, 6, "KCYC");
    d.cyc.iterc = in.integer(rec, 7, 6, "ITERC");
    const i64 nm = in.integer(rec, 13, 3, "NM");
    d.pov6 = in.real(rec, 16, 15, 8, "TSTART");
    d.cyc.tstart = in.real(rec, 31, 15, 8, "time");
    if (nm != d.solid.nm) {
        r.out().write(" WWWWW WARNING WWWWW: number of domains read from file *INCON* is" + fmt::I(nm, 3));
        r.out().write("                      this is different from NM =" + fmt::I(d.solid.nm, 3) +
                      " provided through input data");
        r.out().write(" the latter value NM =" + fmt::I(d.solid.nm, 3) + " will be used");
        r.out().write("");
    }
    // A stored time at or past a nonzero timax sets the clock back to zero: with timax 1000, a
    // file time of 1000 gives 0, while 999 is kept.
    if (d.dfm.timax != 0.0 && d.cyc.tstart >= d.dfm.timax) d.cyc.tstart = 0.0;
    if (d.svz.mop[19] != 0) {
        r.out().write("");
        r.out().write("");
        r.out().write(" SUBROUTINE RFILE: HAVE ENCOUNTERED '+++' ON FILE *INCON* --- RESET MOP(19) =" +
                      fmt::I(d.svz.mop[19], 2) + " TO DEFAULT VALUE ZERO.");
        r.out().write("");
        d.svz.mop[19] = 0;
    }
}

}  // namespace

bool load_initial_conditions(Run& r) {
    auto& d = r.drv;
    const i64 nel = d.nn.nel, nv = nvar_init(r), nk1 = nk1_of(r);
    // Sized for the wider of the two strides, so that p1 has room whether it is packed by nv or by
    // nk1.
    d.p1.resize(nel * std::max(nv, nk1));
    RecordFile& f = open_file(r, "INCON");
    f.rewind();
    Reader in(f, "INCON");
    std::string header, rec;
    const bool have_header = in.next(header);

    if (d.dx.start == 0) {
        if (!have_header || fmt::field(header, 1, 5) != "INCON") {
            improper(r, have_header ? header : std::string());
            return false;
        }
        for (i64 n = 1; n <= nel; ++n) {
            if (!in.next(rec)) {
                improper(r, header);
                return false;
            }
            const FirstRecord fr = first_record(in, rec);
            // Only a wholly blank rock section falls back to the material; zeros written in those
            // columns are taken as values here, unlike in the START branch.
            if (fr.rock_blank) {
                // a restart file written without rock values keeps the material's
                material_rock(r, n, true, true);
            } else {
                d.e4(n) = fr.por;
                for (i64 i = 1; i <= 3; ++i) d.perm(i, n, 1) = fr.k[i - 1];
                d.permwbore7(n) = fr.k[2];
            }
            bool short_file = false;
            const i64 w = (n - 1) * nv;
            std::string vrec;
            for (i64 k = 1; k <= nv && !short_file; ++k) {
                // Four variables share a record of 20-column fields. With nv = 6, k = 5 gives j =
                // 0 and pulls a second record, and k = 6 is read from column 21.
                const int j = static_cast<int>((k - 1) % 4);
                if (j == 0 && !in.next(vrec)) short_file = true;
                else d.p1(w + k) = in.real(vrec, 1 + 20 * j, 20, 13, "primary variable");
            }
            if (short_file) {
                improper(r, header);
                return false;
            }
            if (nv >= 2) d.tem_flml(n) = d.p1(w + 2);
        }
        // A missing or blank record after the last element means there is no restart data, and the
        // counters and start time stay as they were.
        if (!in.next(rec) || blank(fmt::field(rec, 1, 5))) return true;
        restart_record(r, in);
        return true;
    }

    // START: material and default values first, then the records that name an element
    for (i64 n = 1; n <= nel; ++n) {
        material_rock(r, n, true, true);
        const auto m = static_cast<std::size_t>(d.e2(n));
        const i64 w = (n - 1) * nv;
        // A nonzero first value in soin selects the material's own initial state; otherwise all nv
        // words come from defini.
        if (d.soin[m][1] != 0.0) {
            for (i64 k = 1; k <= nv; ++k) d.p1(w + k) = d.soin[m][static_cast<std::size_t>(k)];
        } else {
            for (i64 k = 1; k <= nv; ++k) d.p1(w + k) = d.defini[static_cast<std::size_t>(k)];
            d.tem_flml(n) = d.defini[2] != 0.0 ? d.defini[2] : d.ref_tc;
        }
    }
    if (!have_header) return true;
    NameIndex names;
    names.build(d.e1, nel);
    i64 unknown = 0;
    std::vector<double> v(static_cast<std::size_t>(nv));
    for (;;) {
        if (!in.next(rec)) {
            improper(r, header);
            return false;
        }
        const std::string name = fmt::field(rec, 1, 5);
        if (blank(name) || name == kIndexMark) {
            if (unknown != 0) {
                r.out().write("");
                r.out().write(" WWWWW WARNING WWWWW: INCON data at " + fmt::I(unknown, 7) +
                              " unknown elements have been ignored");
            }
            if (name == kIndexMark) restart_record(r, in);
            return true;
        }
        const FirstRecord fr = first_record(in, rec);
        // The variables are read before the name is looked up, so that an unknown element's
        // records are consumed too and the next read starts at a name.
        std::string vrec;
        for (i64 k = 1; k <= nv; ++k) {
            const int j = static_cast<int>((k - 1) % 4);
            if (j == 0 && !in.next(vrec)) {
                improper(r, header);
                return false;
            }
            v[static_cast<std::size_t>(k - 1)] = in.real(vrec, 1 + 20 * j, 20, 13, "primary variable");
        }
        const i64 n = names.first(name);
        if (n == 0) {
            // The messages stop after 50, but the count goes on for the closing warning.
            if (++unknown <= 50) r.out().write(" WILL IGNORE INITIAL CONDITION AT UNKNOWN ELEMENT " + fmt::A("  " + name, 7));
            continue;
        }
        // Zero means not given in this branch and leaves the material value in place.
        if (fr.por != 0.0) d.e4(n) = fr.por;
        // With Poiseuille weights present, k1 to k3 of the file do not reach perm, and the
        // weighted material values are set again. material_rock also sets permwbore7, so the
        // file's k3 must be applied after it.
        if (d.poiseu.nlines > 0) {
            material_rock(r, n, false, true);
        } else {
            for (i64 i = 1; i <= 3; ++i)
                if (fr.k[i - 1] != 0.0) d.perm(i, n, 1) = fr.k[i - 1];
        }
        if (fr.k[2] != 0.0) d.permwbore7(n) = fr.k[2];
        const i64 w = (n - 1) * nv;
        for (i64 k = 1; k <= nv; ++k) d.p1(w + k) = v[static_cast<std::size_t>(k - 1)];
        if (nv >= 2) d.tem_flml(n) = v[1] != 0.0 ? v[1] : d.ref_tc;
    }
}

void wrifi(Run& r) {
    auto& d = r.drv;
    r.vers.call("WRIFI", "WRIFI     1.0      21 December 2026",
                "AT THE COMPLETION OF A DRAVO2 RUN, WRITE PRIMARY VARIABLES ON FILE *SAVE*");
    RecordFile& f = open_file(r, "SAVE");
    f.rewind();
    const double t = d.cyc.sumtim;
    r.out().write("");
    r.out().write(" WRITE FILE *SAVE* AFTER" + fmt::I(d.cyc.kcyc, 7) + " TIME STEPS  ---  THE TIME IS " +
                  fmt::ES(t, 12, 6) + " SECONDS");
    // A run continued from the file takes the steps of this one only when it
    // starts with the step this one takes next.
    const std::string next = fmt::closest(r.flw.konit.deln_open, 10);
    r.out().write(" THE NEXT TIME STEP IS " + next + " SECONDS: A RUN CONTINUED FROM *SAVE* WITH DELTEN =" + next +
                  " REPEATS THIS ONE");
    r.say("   --> restart files written at t = " + fmt::ES(t, 12, 6) + " s; continue with DELTEN = " + next +
          " to repeat this run's steps");
    r.out().write("");
    const i64 nel = d.nn.nel, nk1 = nk1_of(r);
    // The record has to begin with INCON, since the loader without START checks those five
    // columns.
    f.write("INCON -- INITIAL CONDITIONS FOR" + fmt::I(nel, 7) + " ELEMENTS AT TIME" + fmt::ES(t, 14, 6));
    const bool name_only = d.mop_react.mopr[5] == 2;
    std::string rec;
    for (i64 n = 1; n <= nel; ++n) {
        const i64 w = (n - 1) * nk1;
        // The second word is replaced in p1 itself, so that the loader gets the temperature back
        // into tem_flml from it.
        if (d.eos_indicator == 9 && nk1 >= 2) d.p1(w + 2) = d.tem_flml(n);
        rec = d.e1(n);
        if (!name_only) {
            // Five name columns and ten blanks put the porosity at column 16, where first_record
            // looks for it.
            rec += std::string(10, ' ') + fmt::ES(d.e4(n), 15, 8);
            for (i64 i = 1; i <= 3; ++i) rec += fmt::ES(d.perm(i, n, 1), 15, 8);
        }
        f.write(rec);
        rec.clear();
        for (i64 k = 1; k <= nk1; ++k) {
            rec += fmt::ES(d.p1(w + k), 20, 13);
            // A record ends after four variables or at the last one, so nk1 = 6 gives records of
            // four and two.
            if (k % 4 == 0 || k == nk1) {
                f.write(rec);
                rec.clear();
            }
        }
    }
    f.write(kIndexMark);
    // Widths 6, 6, 3, 15 and 15 match the columns 1, 7, 13, 16 and 31 that restart_record reads.
    f.write(fmt::I(d.cyc.kcyc, 6) + fmt::I(d.cyc.iterc, 6) + fmt::I(d.solid.nm, 3) + fmt::E(d.pov6, 15, 8) +
            fmt::E(t, 15, 8));
    f.endfile();
    // The restart state and everything printed up to it reach the disk together.
    r.files.flush_all();
}

}  // namespace kx::driver
