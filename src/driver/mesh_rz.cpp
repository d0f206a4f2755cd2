// Radial (R-Z) meshes: radius list, ring geometry, MESH records and the
// structured printout.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/mesh_names.hpp"
#include "driver/meshm.hpp"

namespace kx::driver {

namespace {

using mesh::print;
using mesh::Rec;

using mesh::NAME_TABLE;

// Both rz2d and wrz2d reach MESH through here, so the second continues at the position where the
// first stopped writing.
RecordFile& mesh_file(Run& r) { return mesh::opened(r, "MESH"); }

std::string e10(double v, const char* what) { return mesh::fit(fmt::E(v, 10, 4), v, "MESH", what); }
std::string es10(double v, const char* what) { return mesh::fit(fmt::ES(v, 10, 4), v, "MESH", what); }

}  // namespace

// Collects radii from any sequence of RADII, EQUID and LOGAR blocks until LAYER ends the input,
// then derives the rings and writes the first MESH record. wrz2d depends on the geometry stored in
// w1 and w2 and on the file position left here, so it must run afterwards.
void rz2d(Run& r) {
    r.vers.call("rz2d", "RZ2D       1.0   21 December 2026",
                "READ DATA FOR A 2-D RADIAL MESH AND COMPUTE RING GEOMETRY");
    W1& w1 = r.drv.w1;
    W2& w2 = r.drv.w2;
    std::vector<double> rad;   // r(1..c) at rad[0..c-1]
    i64 c = 0, n_radii = 0, n_equid = 0, n_logar = 0;
    // Index 0 and below read as radius 0, which lets EQUID or LOGAR extend an empty list from the
    // axis.
    auto rv = [&](i64 i) { return i >= 1 ? rad[static_cast<std::size_t>(i - 1)] : 0.0; };
    auto set = [&](i64 i, double v) {
        if (static_cast<i64>(rad.size()) < i) rad.resize(static_cast<std::size_t>(i), 0.0);
        rad[static_cast<std::size_t>(i - 1)] = v;
    };
    // Called after the new radii are stored, because the loops address them as c + k with c still
    // the old count. A negative n shortens the list: the dropped values stay in rad but are
    // overwritten or ignored later.
    auto add_count = [&](const Rec& rec, i64 n) {
        c += n;
        if (c < 0)
            input_error(rec.file, rec.line, "count (columns 1-5)",
                        "the radius list would have " + std::to_string(c) + " entries");
    };
    std::vector<double> layers;
    for (;;) {
        const Rec lab = mesh::next_input(r, "R-Z sub-record label (RADII, EQUID, LOGAR or LAYER)");
        const std::string label = mesh::cols(lab, 1, 5);
        if (label == "RADII") {
            const Rec rec = mesh::next_input(r, "RADII count");
            const i64 n = mesh::int_at(rec, 1, 5, "NRADII");
            const std::vector<double> v = mesh::read_values(r, n, "radius");
            for (i64 k = 1; k <= n; ++k) set(c + k, v[static_cast<std::size_t>(k - 1)]);
            add_count(rec, n);
            n_radii += n;
        } else if (label == "EQUID") {
            const Rec rec = mesh::next_input(r, "EQUID record");
            const i64 n = mesh::int_at(rec, 1, 5, "N");
            const double dr = mesh::real_at(rec, 11, 10, "DR");
            // Each radius builds on the one just stored. On an empty list with DR = 2, the radii
            // become 2, 4, 6.
            for (i64 k = 1; k <= n; ++k) set(c + k, rv(c + k - 1) + dr);
            add_count(rec, n);
            n_equid += n;
        } else if (label == "LOGAR") {
            const Rec rec = mesh::next_input(r, "LOGAR record");
            const i64 n = mesh::int_at(rec, 1, 5, "N");
            const double rlog = mesh::real_at(rec, 11, 10, "RLOG");
            double dr = mesh::real_at(rec, 21, 10, "DR");
            // A zero DR continues with the last increment already in the list; with a single
            // radius, that is the radius itself.
            if (dr == 0.0) dr = rv(c) - rv(c - 1);
            if (n >= 1) {
                print(r, "");
                print(r, " ***** FIND APPROPRIATE FACTOR FOR INCREASING RADIAL DISTANCES *****");
                // Written as a negated comparison so that a NaN is rejected too; the division
                // below needs a positive DR.
                if (!(dr > 0.0))
                    input_error(rec.file, rec.line, "DR (columns 21-30)",
                                "the first increment of LOGAR radii must be positive (it is " +
                                    fmt::ES(dr, 12, 5) + ")");
                // The increments are DR*q, DR*q^2, ..., DR*q^n, so s is the sum of powers q + ...
                // + q^n that makes the last radius equal RLOG. From radius 1 to RLOG = 7 with DR =
                // 1 and n = 2, s = 6 and q = 2, giving radii 3 and 7.
                const double s = (rlog - rv(c)) / dr;
                if (!(s > 0.0))
                    input_error(rec.file, rec.line, "RLOG (columns 11-20)",
                                "the LOGAR radius " + fmt::ES(rlog, 12, 5) +
                                    " must exceed the last radius " + fmt::ES(rv(c), 12, 5));
                const double dn = static_cast<double>(n);
                double q = 1.0;
                i64 it = 0;
                // When s equals n the factor is exactly 1; the closed form of the sum would then
                // divide zero by zero, so the search is skipped.
                if (s / dn != 1.0) {
                    double xl, xr;
                    if (s > dn) {
                        xl = 1.0;
                        // For q above 1 the sum is at least q^n and at least n*q, so both terms
                        // bound the root from above. With s = 6 and n = 2 they are about 2.65 and
                        // 3.
                        xr = std::min(std::pow(1.0 + s, 1.0 / dn), s / dn);
                    } else {
                        // For q below 1 the sum is at most n*q and stays below q/(1-q), the limit
                        // of the endless series; solving each for q gives a lower bound.
                        xl = std::max(s / (1.0 + s), s / dn);
                        xr = 1.0;
                    }
                    for (;;) {
                        // The geometric mean narrows a bracket wider than a factor of 2 faster in
                        // relative terms; closer in, the plain midpoint is enough.
                        const double xm = xr > 2.0 * xl ? std::sqrt(xl * xr) : 0.5 * (xl + xr);
                        const double f = xm * (std::pow(xm, dn) - 1.0) / (xm - 1.0);
                        ++it;
                        if (it >= 1000) {
                            print(r, " AT ITERATION" + fmt::I(it, 3) + "  XL=" + fmt::ES(xl, 20, 14) +
                                         "  XR=" + fmt::ES(xr, 20, 14) + "  XM=" + fmt::ES(xm, 12, 6) +
                                         "  SMID=" + fmt::ES(f, 12, 6) + "  AM=" + fmt::ES(s, 12, 6));
                            print(r, " CONVERGENCE FAILURE IN SUBROUTINE RZ2D");
                            stop("STOP EXECUTION");
                        }
                        if (1e-10 * xl >= xr - xl) {
                            q = xm;
                            break;
                        }
                        // The sum grows with q, so a low result raises the left end and a high one
                        // lowers the right end. An exact hit moves both, and the next pass ends
                        // with zero width.
                        if (f <= s) xl = xm;
                        if (f >= s) xr = xm;
                    }
                }
                print(r, std::string(6, ' ') + " AFTER" + fmt::I(it, 4) + " ITERATIONS FOUND INCREMENT FACTOR RAT =" +
                             fmt::ES(q, 14, 8));
                // The first new increment is already DR*q, not DR, matching the sum solved above.
                for (i64 k = 1; k <= n; ++k) set(c + k, rv(c + k - 1) + dr * std::pow(q, static_cast<double>(k)));
            }
            add_count(rec, n);
            n_logar += n;
        } else if (label == "LAYER") {
            const Rec rec = mesh::next_input(r, "LAYER count");
            const i64 n = mesh::int_at(rec, 1, 5, "NLAY");
            layers = mesh::read_values(r, n, "layer thickness");
            // A zero repeats the layer before it, and going forward carries a value through a run
            // of zeros: 5, 0, 0 becomes 5, 5, 5. This precedes the clamp below, so a zero after a
            // negative thickness also ends as 0. A zero in first place stays 0.
            for (std::size_t k = 1; k < layers.size(); ++k)
                if (layers[k] == 0.0) layers[k] = layers[k - 1];
            for (double& h : layers) h = std::max(h, 0.0);
            break;
        } else {
            stop("HAVE READ UNKNOWN BLOCK LABEL " + label + "  ---  STOP EXECUTION");
        }
    }

    // c radii bound c - 1 rings; the floor keeps an empty list from giving -1.
    const i64 nr = std::max<i64>(c - 1, 0);
    const i64 nlay = static_cast<i64>(layers.size());
    if (nr * nlay > NAME_TABLE)
        stop("2-D R-Z MESH WITH NR*NLAY = " + std::to_string(nr) + " *" + std::to_string(nlay) + " = " +
             std::to_string(nr * nlay) + " GRID BLOCKS EXCEEDS THE CAPACITY OF " + std::to_string(NAME_TABLE) +
             " ELEMENTS OF THE MESH GENERATOR --- STOP EXECUTION");
    w2.nr = nr;
    w2.nlay = nlay;
    w1.radius.resize(std::max<i64>(c, 1));
    for (i64 i = 1; i <= c; ++i) w1.radius(i) = rv(i);
    w1.layer_thickness.resize(nlay);
    for (i64 k = 1; k <= nlay; ++k) w1.layer_thickness(k) = layers[static_cast<std::size_t>(k - 1)];
    w1.ring_volume.resize(nr);
    w1.ring_area.resize(nr);
    w1.half_width.resize(nr);
    // Per metre of height, the volume also equals the plan area of the ring, which wrz2d uses for
    // vertical connections. The area is that of the outer cylinder. Radii 1 and 3 give a volume of
    // 8 pi, an area of 6 pi and a half width of 1.
    for (i64 i = 1; i <= nr; ++i) {
        const double r1 = w1.radius(i), r2 = w1.radius(i + 1);
        w1.ring_volume(i) = W2::pi * (r2 + r1) * (r2 - r1);
        w1.ring_area(i) = 2.0 * W2::pi * r2;
        w1.half_width(i) = 0.5 * (r2 - r1);
    }

    print(r, "");
    print(r, "");
    print(r, " * * * * * M E S H  G E O M E T R Y * * * * *" + std::string(10, ' ') +
                 "VOLUME AND AREA ARE GIVEN FOR HEIGHT = 1 METER");
    print(r, "");
    print(r, " ELEM     REL           RCON           D              V      "
             "       A");
    print(r, "");
    // Outer radius minus half width is the middle of the ring, where its node sits.
    for (i64 i = 1; i <= nr; ++i)
        print(r, std::string(" ").append(fmt::I(i, 4)) + "  " + fmt::ES(w1.radius(i + 1) - w1.half_width(i), 12, 5) + "  " +
                     fmt::ES(w1.radius(i + 1), 12, 5) + "  " + fmt::ES(w1.half_width(i), 12, 5) + "  " +
                     fmt::ES(w1.ring_volume(i), 12, 5) + "  " + fmt::ES(w1.ring_area(i), 12, 5));

    RecordFile& m = mesh_file(r);
    // Starts MESH over, so the header becomes its first record; wrz2d later skips exactly that one
    // record when reading names back.
    m.rewind();
    print(r, "");
    print(r, " WRITE FILE *MESH* FROM INPUT DATA");
    const double first = c >= 1 ? w1.radius(1) : 0.0;
    const double last = c >= 1 ? w1.radius(nr + 1) : 0.0;
    m.write("ELEME --- " + fmt::I(nr, 5) + fmt::I(n_radii, 5) + fmt::I(n_equid, 5) + fmt::I(n_logar, 5) +
            fmt::F(first, 10, 5) + fmt::F(last, 10, 3));
}

// Writes the elements and connections behind the header left by rz2d, then fills secpar2 and
// prints it. An ordering of 1 lists the elements ring by ring, any other value layer by layer; the
// connection order does not depend on it.
void wrz2d(Run& r, i64 ordering) {
    r.vers.call("wrz2d", "WRZ2D      1.0   21 December 2026",
                "WRITE ELEMENTS AND CONNECTIONS OF A 2-D RADIAL MESH TO FILE *MESH*");
    const W1& w1 = r.drv.w1;
    const i64 nr = r.drv.w2.nr, nlay = r.drv.w2.nlay;
    RecordFile& m = mesh_file(r);

    std::vector<std::string> name(static_cast<std::size_t>(nr * nlay));
    auto nm = [&](i64 i, i64 k) -> const std::string& { return name[static_cast<std::size_t>((i - 1) * nlay + k - 1)]; };
    for (i64 i = 1; i <= nr; ++i)
        for (i64 k = 1; k <= nlay; ++k) name[static_cast<std::size_t>((i - 1) * nlay + k - 1)] = rz_element_name(i, k);

    std::vector<double> z(static_cast<std::size_t>(nlay + 1), 0.0);
    // Node depths are layer midpoints measured downward from 0 at the top. Thicknesses 10 and 20
    // give -5 and -20. The first layer is separate because it has no layer above to average with.
    for (i64 k = 1; k <= nlay; ++k) {
        const double h = w1.layer_thickness(k);
        z[static_cast<std::size_t>(k)] =
            k == 1 ? -0.5 * h : z[static_cast<std::size_t>(k - 1)] - 0.5 * (w1.layer_thickness(k - 1) + h);
    }
    auto element = [&](i64 i, i64 k) {
        const double v = w1.ring_volume(i);
        // The top and bottom layers each expose one plan face, a single layer exposes both, and
        // inner layers none.
        const double hx = nlay == 1 ? 2.0 * v : (k == 1 || k == nlay ? v : 0.0);
        // The blank runs are part of the column layout: volume starts in column 21, X in 51 and Z
        // in 71, while the Y columns stay empty.
        m.write(nm(i, k) + std::string(10, ' ') + "    1" + e10(v * w1.layer_thickness(k), "element volume") +
                e10(hx, "heat-exchange area") + std::string(10, ' ') +
                e10(w1.radius(i + 1) - w1.half_width(i), "X coordinate") + std::string(10, ' ') +
                e10(z[static_cast<std::size_t>(k)], "Z coordinate"));
    };
    if (ordering == 1) {
        for (i64 i = 1; i <= nr; ++i)
            for (i64 k = 1; k <= nlay; ++k) element(i, k);
    } else {
        for (i64 k = 1; k <= nlay; ++k)
            for (i64 i = 1; i <= nr; ++i) element(i, k);
    }
    m.write("     ");
    m.write("CONNE");
    const std::string gap(19, ' ');
    // Neighbouring rings meet at the outer cylinder of the inner one, hence the area of ring i - 1
    // times the layer thickness. Each distance runs from a node to that shared face.
    for (i64 i = 2; i <= nr; ++i)
        for (i64 k = 1; k <= nlay; ++k)
            m.write(nm(i - 1, k) + nm(i, k) + gap + "1" + es10(w1.half_width(i - 1), "connection distance D1") +
                    es10(w1.half_width(i), "connection distance D2") +
                    es10(w1.ring_area(i - 1) * w1.layer_thickness(k), "connection area"));
    // The upper layer is named first, and the interface is the plan area of the ring. The final 1.
    // follows the area field; horizontal connections leave that place empty.
    for (i64 i = 1; i <= nr; ++i)
        for (i64 k = 2; k <= nlay; ++k)
            m.write(nm(i, k - 1) + nm(i, k) + gap + "3" +
                    es10(0.5 * w1.layer_thickness(k - 1), "connection distance D1") +
                    es10(0.5 * w1.layer_thickness(k), "connection distance D2") +
                    es10(w1.ring_volume(i), "connection area") + "1.");
    m.write("     ");

    // Read the names back in file order for the printout.
    m.rewind();
    std::string line;
    // Skips the header so that the loop below starts at the first element record.
    m.read(line);
    r.drv.secpar2.resize(nr * nlay);
    for (i64 n = 1; n <= nr * nlay; ++n) {
        m.read(line);
        r.drv.secpar2(n) = fmt::field(line, 1, 5);
    }
    prz2d(r, ordering, 1, nr, nlay);
}

// Takes the names from secpar2, which must already hold them in the order that `ordering`
// describes. Columns start at ring `first`, but the index formulas still need the full nr and
// nlay.
void prz2d(Run& r, i64 ordering, i64 first, i64 nr, i64 nlay) {
    r.vers.call("prz2d", "PRZ2D      1.0   21 December 2026", "PRINT THE STRUCTURE OF A 2-D RADIAL MESH");
    const std::string frame = " *" + std::string(120, ' ') + "*";
    auto text = [](const std::string& t) {
        std::string s = " *" + std::string(20, ' ') + t;
        // Padding to 131 columns puts the closing asterisk in column 132, level with the end of
        // stars_line.
        s.resize(131, ' ');
        return s + "*";
    };
    print(r, std::string(1, r.drv.ff));
    print(r, mesh::stars_line());
    print(r, " *" + std::string(20, ' ') + "2-D R-Z MESH WITH NR*NLAY = " + fmt::I(nr, 4) + " *" + fmt::I(nlay, 4) +
                 "  =" + fmt::I(nr * nlay, 4) + " GRID BLOCKS" + std::string(52, ' ') + "*");
    print(r, mesh::stars_line());
    print(r, frame);
    print(r, text("THE MESH WILL BE PRINTED AS VERTICAL SLICES"));
    print(r, frame);
    print(r, text("LAYERS GO FROM K = 1 TO K = NLAY =" + fmt::I(nlay, 4)));
    print(r, frame);
    print(r, text("RADIAL GRID BLOCKS GO IN COLUMNS FROM I = 1 TO I = NR =" + fmt::I(nr, 4)));
    print(r, frame);
    print(r, mesh::stars_line());
    print(r, "");
    // The numbers are 6 columns apart, as name_rows spends a blank and 5 characters on each name.
    // Rings beyond 20 wrap under the same headings, so with `first` = 1, ring 21 appears under 1.
    print(r, "   COLUMN I =  1     2     3     4     5     6     7     8     9    10    11    12    13    14    15"
             "    16    17    18    19    20");
    print(r, " LAYERS");
    std::vector<const std::string*> row;
    for (i64 k = 1; k <= nlay; ++k) {
        row.clear();
        // Inverts the element order used in writing. With nr = 3 and nlay = 2, ring 2 of layer 1
        // is entry 3 when ordering is 1 and entry 2 otherwise. The row holds pointers into
        // secpar2, which must not be resized before name_rows returns.
        for (i64 i = first; i <= nr; ++i) row.push_back(&r.drv.secpar2(ordering == 1 ? (i - 1) * nlay + k : (k - 1) * nr + i));
        mesh::name_rows(r, "  K = " + fmt::I(k, 4) + "  ", row);
    }
}

}  // namespace kx::driver
