// Chemical zones of the control input: the default record, the zone records
// for grid blocks and sequences of them, the optional step-control block, the
// zone listing and the end of the reader.
#include "chem_input/zones.hpp"

#include <string>
#include <unordered_map>

#include "chem_input/readsolu_reader.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

using fmt::I;

// For each number w found in column 2, sets column 11 of row w to the last block whose column 10
// is w. If blocks 4 and 7 hold 2 in column 10 and some block holds 2 in column 2, row 2 gets 7.
// One pass notes the last blocks and another hands them out, which avoids a nested search.
void izbout_column(Arr2<i64>& t, i64 nb) {
    const i64 rows = t.dim1();
    Arr<i64> last(rows, 0);
    for (i64 m = 1; m <= nb; ++m) {
        const i64 w = t(m, 10);
        // Column 10 can hold other numbers; those that are not a row are left out to keep the
        // index in bounds.
        if (w >= 1 && w <= rows) last(w) = m;
    }
    for (i64 w = 1; w <= rows; ++w) t(w, 11) = 0;
    for (i64 n = 1; n <= nb; ++n) {
        const i64 w = t(n, 2);
        if (w >= 1 && w <= rows) t(w, 11) = last(w);
    }
}

// Finds the same values by searching all blocks for each block, so its work grows with nb squared.
// A nonzero number in column 2 must be a row of the table, as it is used as an index without a
// range test.
void izbout_column_scan(Arr2<i64>& t, i64 nb) {
    for (i64 w = 1; w <= t.dim1(); ++w) t(w, 11) = 0;
    for (i64 n = 1; n <= nb; ++n) {
        const i64 w = t(n, 2);
        if (w == 0) continue;
        for (i64 m = 1; m <= nb; ++m)
            if (t(m, 10) == w) t(w, 11) = m;
    }
}

namespace {

struct Zone {
    // Index 0 stays free so that k is also the column number in c.transport. The zeros stand for
    // values that a short default record leaves out.
    i64 iz[11] = {};   // iz[1..10]: IZIW .. IZBOUT
    double vsed = 0.0;
};

// IZBW indexes column 11 and the injection waters of the chemical system.
void check_izbw(SoluReader& rd, i64 izbw) {
    // The table is given at least MAX_INJ_WATERS rows, so a number that passes this test is 0 or
    // an existing row.
    if (izbw < 0 || izbw > MAX_INJ_WATERS)
        rd.error_path("IZBW", "injection water " + std::to_string(izbw) + " outside 0 to " +
                                  std::to_string(MAX_INJ_WATERS),
                      "injection water number IZBW outside 0 to " + std::to_string(MAX_INJ_WATERS));
}

std::string zone_row(const Zone& z) {
    std::string s;
    for (int k = 1; k <= 10; ++k) s += I(z.iz[k], 5);
    return s;
}

// Takes a fixed layout: two records passed over, four iteration counts, one record passed over,
// six step factors. The values replace the defaults set with the convergence data.
void step_control(SoluReader& rd) {
    auto& c = rd.r.chin;
    auto read_values = [&](const std::vector<ListTarget>& t, const char* what) {
        // Reads from the file and not from rd.rec, so rd.line is not updated and the error below
        // has to ask the file for its position.
        const ListResult res = list_read(rd.in, t);
        if (res.status == ListStatus::end_of_file) rd.eof(what);
        if (res.status == ListStatus::bad_token)
            input_error("solute.inp", rd.in.position(), what, "'" + res.bad + "' is not a number");
    };
    rd.raw("step-control block");
    rd.raw("step-control block");
    read_values({&c.mchemconv(1), &c.mchemconv(2), &c.mchemconv(3), &c.mchemconv(4)},
                "step-control iteration counts");
    rd.raw("step-control block");
    read_values({&c.fchemconv(1), &c.fchemconv(2), &c.fchemconv(3), &c.fchemconv(4), &c.fchemconv(5),
                 &c.fchemconv(6)},
                "step-control step factors");
}

}  // namespace

void readsolu_zones(SoluReader& rd) {
    Run& r = rd.r;
    auto& c = r.chin;
    const i64 nb = r.flw.transpor1;
    const bool vsed = r.drv.mop_react.mopr[11] == 1;
    const bool convp = r.drv.mop_react.mopr[10] == 2;
    const auto& e1 = r.drv.e1;

    // Rows serve both grid blocks and injection waters, so a small grid still gets a row for each
    // water number.
    c.transport.resize(std::max(nb, MAX_INJ_WATERS), 11, 0);
    c.sedim.resize(nb + 1, 0.0);

    // default record
    rd.header("Default values for chemical zones:", 33);
    if (vsed) {
        rd.echo("      IZIW IZBW IZMI IZGS IZAD IZEX IZPP IZKD IZBG IZBOUT      VSED");
        rd.echo("      ---- ---- ---- ---- ---- ---- ---- ---- ---- ----      ----");
    } else {
        rd.echo("      IZIW IZBW IZMI IZGS IZAD IZEX IZPP IZKD IZBG IZBOUT");
        rd.echo("      ---- ---- ---- ---- ---- ---- ---- ---- ---- ----");
    }
    rd.next("default zone record");
    Zone def;
    {
        std::vector<ListTarget> t;
        for (int k = 1; k <= 10; ++k) t.emplace_back(&def.iz[k]);
        if (vsed) t.emplace_back(&def.vsed);
        const ListResult res = list_read(rd.rec, t);
        (void)res;  // an early end or an unfitting token ends the record
    }
    check_izbw(rd, def.iz[2]);
    rd.out.write("    " + zone_row(def) + (vsed ? fmt::E(def.vsed, 10, 3) : std::string()));
    c.sedim_default() = def.vsed;

    rd.header("Data for chemical zones:", 23);
    if (vsed) {
        rd.out.write("ELEM NSEQ NADD IZIW IZBW IZMI IZGS IZAD IZEX IZPP IZKD IZBG' IZBOUT, VSED");
        rd.out.write("---- ---- ---- ---- ---- ---- ---- ---- ---- ---- ---- ---- ----- ----");
    } else {
        rd.out.write("ELEM NSEQ NADD IZIW IZBW IZMI IZGS IZAD IZEX IZPP IZKD IZBG IZBOUT");
        rd.out.write(" ---- ---- ---- ---- ---- ---- ---- ---- ---- ---- ---- ---- -----");
    }
    auto assign = [&](i64 n, const Zone& z) {
        for (int k = 1; k <= 10; ++k) c.transport(n, k) = z.iz[k];
        c.sedim(n) = z.vsed;
    };
    // Every block starts from the default, so blocks that no zone record names keep it.
    for (i64 n = 1; n <= nb; ++n) assign(n, def);

    // zone records; values left out keep those of the previous zone record
    Zone prev = def;
    // The default VSED is not carried over: a first zone record that leaves VSED out gets 0.
    prev.vsed = 0.0;
    // Declared outside the loop, so a record that stops before NSEQ or NADD works with those of
    // the record before.
    i64 nseq = 0, nadd = 0;
    std::unordered_map<std::uint64_t, i64> first;   // element name -> first element, built on first need
    bool have_index = false;
    for (;;) {
        rd.raw("zone record (the section ends with an \"end\" record)");
        const std::string head = rd.rec.substr(0, 3);
        if (head == "end" || head == "END") break;
        // raw does not skip comments and blanks, so it is done here. The blank name test below is
        // thus reached only when text follows in later columns.
        if (rd.rec[0] == '#' || rd.blank()) continue;
        const std::string name = rd.rec.substr(0, 5);
        if (name == "     ") {
            if (convp) step_control(rd);
            break;
        }
        if (name == "CONVP" && convp) {
            step_control(rd);
            break;
        }
        Zone z = prev;
        {
            std::vector<ListTarget> t{&nseq, &nadd};
            for (int k = 1; k <= 10; ++k) t.emplace_back(&z.iz[k]);
            if (vsed) t.emplace_back(&z.vsed);
            const ListResult res = list_read(std::string_view(rd.rec).substr(5), t);
            (void)res;
        }
        // Saved before the name is looked up, so even a record for an unknown block passes its
        // values on to the next one.
        prev = z;
        if (!vsed) z.vsed = 0.0;
        if (!have_index) {
            first.reserve(static_cast<std::size_t>(nb));
            // Going downwards leaves the lowest index in place when a name occurs more than once.
            for (i64 m = nb; m >= 1; --m) first[name_key(e1(m))] = m;
            have_index = true;
        }
        auto it = first.find(name_key(name));
        if (it == first.end()) {
            rd.out.write("");
            rd.out.write("!!! Warning: grid block  " + name + " is not found in the MESH");
            rd.out.write("");
            rd.log.write("");
            rd.log.write("!!! Warning: grid block  " + name + " in solute.inp zone is not found in the MESH");
            rd.log.write("");
            continue;
        }
        const i64 n = it->second;
        check_izbw(rd, z.iz[2]);
        if (nseq > 0 && nadd != 0) {
            // |k * NADD| >= k, so a sequence longer than the grid always leaves it
            const bool too_long = nseq > nb || nadd > nb || nadd < -nb;
            // The blocks move steadily in one direction, so testing the last is enough: n = 10,
            // NSEQ = 3, NADD = 5 ends at 25. For a sequence that is too long the product, which
            // could overflow, is not formed, and the nearest block outside the grid is reported.
            const i64 end = too_long ? (nadd > 0 ? nb + 1 : 0) : n + nseq * nadd;
            if (too_long || end < 1 || end > nb)
                rd.error_path("NSEQ/NADD",
                              "the sequence from grid block " + std::to_string(n) + " reaches block " +
                                  std::to_string(end) + ", outside 1 to " + std::to_string(nb),
                              "zone sequence leaves the grid: block " + std::to_string(end) + " outside 1 to " +
                                  std::to_string(nb));
        }
        // The named block itself comes first and NSEQ more follow, all with the same values.
        assign(n, z);
        if (nadd != 0)
            for (i64 k = 1; k <= nseq; ++k) assign(n + k * nadd, z);
    }

    // zone listing and column 11
    for (i64 n = 1; n <= nb; ++n) {
        // NSEQ and NADD are listed as 0 because sequences are already spread out, one row for each
        // block.
        std::string l = fmt::A(e1(n), 5) + "    0    0";
        for (int k = 1; k <= 10; ++k) l += I(c.transport(n, k), 5);
        if (vsed) l += fmt::ES(c.sedim(n), 10, 3);
        rd.out.write(l);
    }
    // Needs the final columns 2 and 10, so it has to wait until the last zone record has been
    // applied.
    izbout_column(c.transport, nb);

    rd.out.write("");
    rd.free("end");
    rd.out.write("");
    rd.log.write("  ---> finished reading solute.inp ");
    rd.free(" ---> finished reading solute.inp ");
    rd.in.close();
    rd.out.close();
    rd.log.close();
}

}  // namespace kx::chem_input
