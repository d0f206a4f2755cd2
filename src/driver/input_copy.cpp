// Copies of the ELEME, CONNE, GENER and INCON blocks into the grid files
// MESH, GENER and INCON, series expanded and material names resolved.
//
// A copied real is written in the file's exponent (or general) form when that
// form reads back as the same number; otherwise the field's own text is
// copied, since it sits in the same columns with the same width and decimals,
// so the loader reads exactly the value the user wrote.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/input_blocks.hpp"

namespace kx::driver::inp {

namespace {

std::string num(i64 v) { return std::to_string(v); }

// The end of a block is a record with a blank stem and a zero number. A blank stem with a number,
// such as 7 in column 5, is still an entry. The keyword test comes first, so a forgotten end
// record stops the run before the keyword is read as a name.
bool end_record(const Rec& rec, const std::string& what) {
    not_a_keyword(rec, what.substr(0, 5));
    return blank(text(rec, 1, 3)) && get_int(rec, 4, 2, what + " name number") == 0;
}

bool plus_record(const Rec& rec) { return text(rec, 1, 3) == "+++"; }

// Writes a list of values `per` to a record, each field a fixed width.
void write_list(RecordFile& f, const std::vector<std::string>& fields, int per) {
    std::string line;
    int k = 0;
    for (const auto& s : fields) {
        line += s;
        if (++k == per) {
            f.write(line);
            line.clear();
            k = 0;
        }
    }
    // Writes a last record that is not full, and one empty record for an empty list. With 4 per
    // record, 6 values give records of 4 and 2, while 8 give two full ones and nothing more.
    if (k > 0 || fields.empty()) f.write(line);
}

// E14.7 (or the field text) for each value of a table.
std::vector<std::string> table_texts(const std::vector<Field>& v, int d_read) {
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& f : v) out.push_back(copy_real(f, fmt::E(f.value, 14, 7), d_read));
    return out;
}

// Index records after "+++": element indices, 16 I5 or 15 I6 per record.
void copy_indices(Run& r, Reader& rd, RecordFile& f, i64 count, const char* what) {
    // The same layout is used for reading and writing. The narrow form takes 16 * 5 = 80 columns
    // and has room for indices up to 99999, the wide one 15 * 6 = 90.
    const bool narrow = r.drv.inp.elem_records < 100000;
    const int w = narrow ? 5 : 6, per = narrow ? 16 : 15;
    std::vector<std::string> out;
    for (i64 v : get_ints(rd, count, per, w, what)) out.push_back(fmt::I(v, w));
    write_list(f, out, per);
}

void check_series(std::string_view block, const Rec& rec, i64 nseq, i64 written, i64 limit, const char* items) {
    // A record yields NSEQ + 1 entries. With 95 written and a limit of 100, NSEQ = 4 just fits and
    // 5 stops the run. A negative NSEQ passes because the expansion loops then write nothing.
    // Callers test before expanding, so no part of an oversized series is written.
    if (nseq >= 0 && written + nseq + 1 > limit)
        over_limit(block, "the record at line " + num(rec.line) + " brings the number of " + items +
                              " above the allowable maximum of " + num(limit));
}

}  // namespace

// Starts MESH anew and writes one record for each element of a series. ROCKS has to come earlier
// for material names to be found, and POISE earlier for the line-number column to be read. conne
// later appends to the same file.
void eleme(Run& r, Reader& rd) {
    auto& d = r.drv;
    RecordFile& mesh = r.files.get("MESH");
    r.out().write("      WRITE FILE *MESH* FROM INPUT DATA");
    mesh.rewind();
    mesh.write("ELEME");
    // With Poiseuille lines defined the records are 10 columns wider, for the line number in
    // columns 81-90.
    const bool poise = d.poiseu.nlines > 0;
    i64 written = 0;
    while (true) {
        const Rec rec = rd.next("ELEME record", poise ? 90 : 80);
        if (end_record(rec, "ELEME record")) {
            mesh.write("     ");
            return;
        }
        d.inp.elem_records += 1;
        const std::string stem = text(rec, 1, 3);
        const i64 number = get_int(rec, 4, 2, "element name number");
        const i64 nseq = get_int(rec, 6, 5, "NSEQ");
        const i64 nadd = get_int(rec, 11, 5, "NADD");
        const std::string mat = text(rec, 16, 5);
        static const char* names[6] = {"volume", "heat-exchange area", "PMX", "X", "Y", "Z"};
        std::string values;
        for (int k = 0; k < 6; ++k) {
            const Field f = get_field(rec, 21 + 10 * k, 10, 4, names[k]);
            // For example, 123456 in the 10-wide exponent form would read back as 123500, so the
            // field's own text is copied instead.
            values += copy_real(f, fmt::E(f.value, 10, 4), 4);
        }
        if (poise) values += fmt::I(get_int(rec, 81, 10, "Poiseuille line number"), 10);

        std::string material;
        // A blank in the first three columns means that the material is given by number in the
        // last two. It is copied as it stands, without a look at the rock table. Both branches
        // make 15 columns, so the volume starts in column 21 either way.
        if (blank(mat.substr(0, 3))) {
            material = std::string(13, ' ') + mat.substr(3, 2);
        } else {
            i64 k = 0;
            // The first rock with the name wins if a name occurs twice.
            for (i64 m = 1; m <= d.solid.nm && m <= 100; ++m)
                if (d.soch[static_cast<std::size_t>(m)] == mat) {
                    k = m;
                    break;
                }
            // Skips the record with its whole series. Nothing is added to the written count, and
            // reading goes on with the next record.
            if (k == 0) {
                r.out().write(" REFERENCE TO UNKNOWN MATERIAL " + mat + " AT ELEMENT " + item_name(stem, number) +
                              " --- WILL IGNORE ELEMENT");
                continue;
            }
            material = std::string(10, ' ') + fmt::I(k, 5);
        }
        check_series("ELEME", rec, nseq, written, MNEL, "elements");
        // Runs from 0 so that NSEQ = 0 writes the element itself. Number 5 with NSEQ = 2 and NADD
        // = 10 gives 5, 15 and 25.
        for (i64 j = 0; j <= nseq; ++j) {
            mesh.write(item_name(stem, number + j * nadd) + material + values);
            ++written;
        }
    }
}

// Continues MESH where eleme left off, without a rewind, so ELEME has to come first. The
// connection count is rebuilt here and includes the members of each series.
void conne(Run& r, Reader& rd) {
    auto& d = r.drv;
    RecordFile& mesh = r.files.get("MESH");
    d.nn.ncon = 0;
    mesh.write("CONNE");
    while (true) {
        const Rec rec = rd.next("CONNE record");
        // A "+++" record closes the block in place of the blank one, and element indices follow
        // it.
        if (plus_record(rec)) {
            mesh.write("+++  ");
            // Two indices per connection, counted after expansion: a record that expands to 10
            // connections calls for 20 indices.
            copy_indices(r, rd, mesh, 2 * d.nn.ncon, "CONNE index record");
            return;
        }
        if (end_record(rec, "CONNE record")) {
            mesh.write("     ");
            return;
        }
        const std::string s1 = text(rec, 1, 3), s2 = text(rec, 6, 3);
        const i64 n1 = get_int(rec, 4, 2, "first element number");
        const i64 n2 = get_int(rec, 9, 2, "second element number");
        const i64 nseq = get_int(rec, 11, 5, "NSEQ");
        const i64 inc1 = get_int(rec, 16, 5, "first element increment");
        const i64 inc2 = get_int(rec, 21, 5, "second element increment");
        const i64 isot = get_int(rec, 26, 5, "ISOT");
        static const char* names[5] = {"DEL1", "DEL2", "AREA", "BETA", "SIGX"};
        std::string values;
        for (int k = 0; k < 5; ++k) {
            const Field f = get_field(rec, 31 + 10 * k, 10, 4, names[k]);
            values += copy_real(f, fmt::E(f.value, 10, 4), 4);
        }
        check_series("CONNE", rec, nseq, d.nn.ncon, MNCON, "connections");
        for (i64 j = 0; j <= nseq; ++j) {
            d.nn.ncon += 1;
            // The 15 blanks stand where NSEQ and the two increments were. The series is already
            // written out, so the loader must not find them again, and ISOT stays in columns
            // 26-30.
            mesh.write(item_name(s1, n1 + j * inc1) + item_name(s2, n2 + j * inc2) + std::string(15, ' ') +
                       fmt::I(isot, 5) + values);
        }
    }
}

// Starts the GENER file anew and writes one record for each source of a series, followed by its
// tables. The source count is rebuilt from zero and includes the members of each series.
void gener(Run& r, Reader& rd) {
    auto& d = r.drv;
    RecordFile& gen = r.files.get("GENER");
    r.out().write("      WRITE FILE *GENER* FROM INPUT DATA");
    gen.rewind();
    gen.write("GENER");
    d.nn.nogn = 0;
    i64 table_values = 0;
    while (true) {
        const Rec rec = rd.next("GENER record");
        if (plus_record(rec)) {
            gen.write("+++  ");
            // One index per source, against two per connection in conne.
            copy_indices(r, rd, gen, d.nn.nogn, "GENER index record");
            return;
        }
        if (end_record(rec, "GENER record")) {
            gen.write("     ");
            return;
        }
        const std::string es = text(rec, 1, 3), ss = text(rec, 6, 3);
        const i64 en = get_int(rec, 4, 2, "element number");
        const i64 sn = get_int(rec, 9, 2, "source number");
        const i64 nseq = get_int(rec, 11, 5, "NSEQ");
        const i64 einc = get_int(rec, 16, 5, "element increment");
        const i64 sinc = get_int(rec, 21, 5, "source increment");
        i64 ltab = get_int(rec, 26, 5, "table length");
        const std::string type = text(rec, 36, 4), flag = text(rec, 40, 1);
        static const char* names[3] = {"rate", "enthalpy", "third value"};
        std::string values;
        for (int k = 0; k < 3; ++k) {
            const Field f = get_field(rec, 41 + 10 * k, 10, 4, names[k]);
            values += copy_real(f, fmt::G10_4(f.value), 4);
        }
        const i64 kt = get_int(rec, 71, 2, "conductivity-table count");
        // A zero length is stored as 1, a single constant rate. The sign is kept in the record
        // written, while the magnitude gives the number of table entries.
        if (ltab == 0) ltab = 1;
        const i64 nt = std::llabs(ltab);
        if (kt > 10)
            over_limit("GENER", "line " + num(rec.line) + ": " + num(kt) +
                                    " conductivity-table values; at most 10 per source");
        if (nt > MGTAB)
            over_limit("GENER", "line " + num(rec.line) + ": table length " + num(nt) +
                                    " exceeds the allowable maximum of " + num(MGTAB));
        check_series("GENER", rec, nseq, d.nn.nogn, MNOGN, "sinks/sources");
        // For type DELV a length above 1 brings no tables, so none are read.
        const bool tables = nt > 1 && type != "DELV";
        std::vector<std::string> times, rates, enths;
        for (i64 j = 0; j <= nseq; ++j) {
            d.nn.nogn += 1;
            // The length is written 8 wide but still ends in column 30, where it was read, so the
            // type and flag keep columns 36-39 and 40.
            gen.write(item_name(es, en + j * einc) + item_name(ss, sn + j * sinc) + std::string(12, ' ') +
                      fmt::I(ltab, 8) + std::string(5, ' ') + fmt::A(type, 4) + flag + values + fmt::I(kt, 2));
            // These two lists are read inside the loop, so the input must hold a set for every
            // source of the series, unlike the rate tables below.
            if (kt > 0) {
                write_list(gen, table_texts(get_fields(rd, kt, 4, 14, 7, "GENER conductivity times"), 7), 4);
                write_list(gen, table_texts(get_fields(rd, kt, 4, 14, 7, "GENER conductivity factors"), 7), 4);
            }
            if (!tables) continue;
            // The rate tables stand once in the input, after the first source, and are repeated in
            // the file for each later one.
            if (j == 0) {
                times = table_texts(get_fields(rd, nt, 4, 14, 8, "GENER table times"), 8);
                rates = table_texts(get_fields(rd, nt, 4, 14, 7, "GENER table rates"), 7);
                // Enthalpies are expected just when column 40 is not blank. The same test decides
                // further down whether they are written.
                if (flag != " ") enths = table_texts(get_fields(rd, nt, 4, 14, 7, "GENER table enthalpies"), 7);
            }
            // Counted for each source, since each gets its own copy: 50 entries with NSEQ = 3 add
            // 200 to the total.
            table_values += nt;
            if (table_values > MGTAB)
                over_limit("GENER", "the rate tables exceed the allowable maximum of " + num(MGTAB) + " entries");
            write_list(gen, times, 4);
            write_list(gen, rates, 4);
            if (flag != " ") write_list(gen, enths, 4);
        }
    }
}

// Starts the INCON file anew and writes two parts for each element: its porosity record and then
// its primary variables, four to a record. The number of variables must be final by now, so a
// MULTI block has to come earlier.
void incon(Run& r, Reader& rd) {
    auto& d = r.drv;
    RecordFile& inc = r.files.get("INCON");
    r.out().write("      WRITE FILE *INCON* FROM INPUT DATA");
    inc.rewind();
    inc.write("INCON");
    const i64 n = d.nnn.nvar_init;
    i64 written = 0;
    while (true) {
        const Rec rec = rd.next("INCON record");
        if (plus_record(rec)) {
            inc.write("+++  ");
            // After "+++" exactly one restart record follows, with the counters and two times, and
            // the block ends there without a blank record.
            const Rec rr = rd.next("INCON restart record");
            const i64 kcyc = get_int(rr, 1, 6, "KCYC");
            const i64 iterc = get_int(rr, 7, 6, "ITERC");
            const i64 nm = get_int(rr, 13, 3, "NM");
            const Field t0 = get_field(rr, 16, 15, 8, "TSTART");
            const Field t1 = get_field(rr, 31, 15, 8, "time");
            inc.write(fmt::I(kcyc, 6) + fmt::I(iterc, 6) + fmt::I(nm, 3) + copy_real(t0, fmt::ES(t0.value, 15, 8), 8) +
                      copy_real(t1, fmt::ES(t1.value, 15, 8), 8));
            return;
        }
        if (end_record(rec, "INCON record")) {
            inc.write("     ");
            return;
        }
        const std::string stem = text(rec, 1, 3);
        const i64 number = get_int(rec, 4, 2, "element name number");
        const i64 nseq = get_int(rec, 6, 5, "NSEQ");
        const i64 nadd = get_int(rec, 11, 5, "NADD");
        static const char* names[4] = {"porosity", "k1", "k2", "k3"};
        std::string values;
        for (int k = 0; k < 4; ++k) {
            const Field f = get_field(rec, 16 + 15 * k, 15, 8, names[k]);
            values += copy_real(f, fmt::ES(f.value, 15, 8), 8);
        }
        std::vector<std::string> vars;
        // Read once for each input record and repeated for every element of its series. With n = 4
        // the values take one record; a fifth would start another.
        for (const auto& f : get_fields(rd, n, 4, 20, 13, "INCON primary variables"))
            vars.push_back(copy_real(f, fmt::E(f.value, 20, 13), 13));
        check_series("INCON", rec, nseq, written, MNEL, "initial conditions");
        for (i64 j = 0; j <= nseq; ++j) {
            inc.write(item_name(stem, number + j * nadd) + std::string(10, ' ') + values);
            write_list(inc, vars, 4);
            ++written;
        }
    }
}

}  // namespace kx::driver::inp
