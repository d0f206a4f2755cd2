/*
 * Builds five-character element names and gives the mesh generators their fixed-column input and
 * printout helpers. Input flows from next_input through cols to real_at and int_at, and the Rec
 * passed along carries the file name and line number that error messages quote. Bad names, fields
 * or values end the run here, so callers use the returned values without checking them. Nothing
 * here opens flow.inp, so it must already be open when reading starts.
 */
#include "driver/mesh_names.hpp"

#include <cmath>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/meshm.hpp"

namespace kx::driver {

// Maps 1..9 to the digits and 10..35 to A..Z. The range check is what stops the name builders from
// producing duplicates on an oversized mesh.
char ident(i64 k) {
    if (k < 1 || k > static_cast<i64>(mesh::ALPHABET.size()))
        stop("MESH GENERATION: ELEMENT NAME NEEDS IDENTIFIER CHARACTER NO. " + std::to_string(k) +
             ", BUT THE ALPHABET \"" + std::string(mesh::ALPHABET) + "\" HAS ONLY 35 --- MESH TOO LARGE"
             " FOR UNIQUE 5-CHARACTER NAMES --- STOP EXECUTION");
    return mesh::ALPHABET[static_cast<std::size_t>(k - 1)];
}

// Layers count in base 35 over the first two characters, starting at A1; the ring fills the last
// three, with a blank hundreds place below 100. Ring 112 in layer 37 gives B2112. The first
// character runs out after 26 * 35 = 910 layers.
std::string rz_element_name(i64 ring, i64 layer) {
    std::string n(5, ' ');
    n[0] = ident(10 + (layer - 1) / 35);
    n[1] = ident(1 + (layer - 1) % 35);
    if (ring >= 100) n[2] = ident(ring / 100);
    const std::string two = fmt::I(ring % 100, 2);
    n[3] = two[0];
    n[4] = two[1];
    return n;
}

std::string xyz_element_name(i64 i, i64 j, i64 k, i64 ny, i64 nz) {
    const i64 nkb = (nz - 1) / 35 + 1;
    const i64 njb = (ny - 1) / 35 + 1;
    std::string n(5, ' ');
    // The first character numbers the overflow blocks of k, then j, then i, so names stay unique
    // only if every call for a mesh passes the same ny and nz. With both at most 35, i = 100
    // restarts the number at 1 and moves A to B.
    n[0] = ident(10 + (k - 1) / 35 + nkb * ((j - 1) / 35) + nkb * njb * ((i - 1) / 99));
    n[1] = ident(1 + (k - 1) % 35);
    n[2] = ident(1 + (j - 1) % 35);
    const std::string two = fmt::I((i - 1) % 99 + 1, 2);
    n[3] = two[0];
    n[4] = two[1];
    return n;
}

namespace mesh {

RecordFile& opened(Run& r, const std::string& name) {
    RecordFile& f = r.files.get(name);
    if (!f.is_open()) f.open();
    return f;
}

bool next_record(RecordFile& f, std::string_view file, Rec& rec) {
    if (!f.read(rec.text)) return false;
    rec.file = file;
    rec.line = f.position();
    return true;
}

Rec next_input(Run& r, std::string_view expected) {
    RecordFile& f = r.files.get("flow.inp");
    Rec rec;
    // The failed read has no line of its own, so the error names the one after the last record
    // read.
    if (!next_record(f, "flow.inp", rec))
        input_error("flow.inp", f.position() + 1, expected, "end of file inside the MESHM data");
    return rec;
}

std::string cols(const Rec& rec, int col, int w) { return fmt::field(rec.text, col, w); }

double real_at(const Rec& rec, int col, int w, std::string_view what) {
    const std::string f = cols(rec, col, w);
    const auto v = fmt::read_real(f, 4);
    if (!v)
        input_error(rec.file, rec.line, std::string(what) + " (columns " + std::to_string(col) + "-" +
                                            std::to_string(col + w - 1) + ")",
                    "not a number: \"" + f + "\"");
    return *v;
}

i64 int_at(const Rec& rec, int col, int w, std::string_view what) {
    const std::string f = cols(rec, col, w);
    const auto v = fmt::read_int(f);
    if (!v)
        input_error(rec.file, rec.line, std::string(what) + " (columns " + std::to_string(col) + "-" +
                                            std::to_string(col + w - 1) + ")",
                    "not an integer: \"" + f + "\"");
    return *v;
}

std::vector<double> read_values(Run& r, i64 n, std::string_view what) {
    std::vector<double> v;
    if (n > 0) v.reserve(static_cast<std::size_t>(n));
    i64 done = 0;
    // Testing after the read keeps a zero count from leaving its value record behind to be taken
    // as the next label. Ten values take two records, of 8 and 2.
    do {
        const Rec rec = next_input(r, what);
        for (int k = 0; k < 8 && done < n; ++k, ++done)
            v.push_back(real_at(rec, 1 + 10 * k, 10, std::string(what) + " no. " + std::to_string(done + 1)));
    } while (done < n);
    return v;
}

std::string fit(std::string text, double v, std::string_view file, std::string_view what) {
    if (!std::isfinite(v) || text.find('*') != std::string::npos)
        stop("MESH GENERATION: " + std::string(what) + " = " + fmt::ES(v, 14, 6) + " DOES NOT FIT ITS " +
             std::to_string(text.size()) + "-COLUMN FIELD IN FILE *" + std::string(file) +
             "* (THE LOADER COULD NOT READ IT) --- STOP EXECUTION");
    return text;
}

std::string fit_i(std::string text, i64 v, std::string_view file, std::string_view what) {
    if (text.find('*') != std::string::npos)
        stop("MESH GENERATION: " + std::string(what) + " = " + std::to_string(v) + " DOES NOT FIT ITS " +
             std::to_string(text.size()) + "-COLUMN FIELD IN FILE *" + std::string(file) +
             "* --- STOP EXECUTION");
    return text;
}

void name_rows(Run& r, const std::string& lead, const std::vector<const std::string*>& names) {
    std::string line = lead;
    int on_line = 0;
    for (const std::string* n : names) {
        // Wrapping before the 21st name, not after the 20th, avoids an empty continuation line
        // when exactly 20 names are given.
        if (on_line == 20) {
            print(r, line);
            line = std::string(12, ' ');
            on_line = 0;
        }
        line += ' ';
        line += *n;
        ++on_line;
    }
    print(r, line);
}

std::string stars_line() { return " " + std::string(131, '*'); }

void print(Run& r, std::string_view line) { r.out().write(line); }

}  // namespace mesh
}  // namespace kx::driver
