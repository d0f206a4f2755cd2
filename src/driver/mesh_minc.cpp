// MINC partitioning: nested continua of fractured rock, their geometry from
// the proximity function of the matrix blocks, and the secondary mesh.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/mesh_names.hpp"
#include "driver/meshm.hpp"

namespace kx::driver {

namespace {

using mesh::print;
using mesh::Rec;

// The position in this table is the shape number: part() stores index + 1 and proximity() switches
// on it. The first three entries must stay in front, since part() also takes their number as the
// count of block dimensions to check.
constexpr std::string_view SHAPES[6] = {"ONE-D", "TWO-D", "THRED", "STANA", "STANB", "STANT"};
constexpr i64 MAX_NAMED_CONTINUA = 35;   // one identifier character per continuum

// Dimensions of the fixed block families and k = 2 + sqrt(2).
constexpr double CA = 0.263398, CB = 0.190754, CC = 0.2032, CD = 0.191262;
// KR2 is KR squared. A right isosceles triangle with legs b keeps legs b - KR * x once a strip of
// width x is taken off all three sides.
constexpr double KR = 3.414213562373095, KR2 = 11.65685424949238;

// Volume within distance x of the faces of a block b x b x a.
double vblock(double a, double b, double x) {
    // The shorter side b closes first, so this cutoff needs a >= b, which holds for both fixed
    // pairs (CA, CB) and (CC, CD).
    if (x >= 0.5 * b) return a * b * b;
    // Expanded form of a * b * b - (a - 2x) * (b - 2x)^2, the block less the core that remains at
    // depth x. It meets the cutoff value a * b * b at x = b / 2.
    return ((2.0 * b + 4.0 * a) * b + 8.0 * x * x) * x - (8.0 * b + 4.0 * a) * x * x;
}

// The same for a right prism of height a on a right isosceles triangle with legs b.
double vprism(double a, double b, double x) {
    // b / KR is the depth at which the shrinking triangle vanishes; from there the whole prism
    // volume 0.5 * a * b * b counts.
    if (x >= b / KR) return 0.5 * a * b * b;
    // Expanded form of 0.5 * a * b * b - 0.5 * (a - 2x) * (b - KR * x)^2, again the full body less
    // its remaining core.
    return ((KR * a + b) * b + KR2 * x * x) * x - (0.5 * KR2 * a + 2.0 * KR * b) * x * x;
}

// Continuum identifier in secondary names: blank for the fractures.
char cont_id(i64 m) { return m == 1 ? ' ' : ident(m); }

std::string es10(double v, const char* what) { return mesh::fit(fmt::ES(v, 10, 4), v, "MINC", what); }
std::string e10(double v, const char* what) { return mesh::fit(fmt::E(v, 10, 4), v, "MINC", what); }
std::string i5(i64 v, const char* what) { return mesh::fit_i(fmt::I(v, 5), v, "MINC", what); }

[[noreturn]] void bad_mesh_label(const std::string& label) {
    stop("HAVE READ UNKNOWN BLOCK LABEL \"" + label + "\" ON FILE *MESH* --- STOP EXECUTION ---");
}

}  // namespace

// Rises from 0 at the fracture faces to 1 at the block centre, which is what lets
// invert_proximity() bisect on it. Shapes 1 to 3 use as many of a, b, c as they have dimensions;
// shapes 4 to 6 ignore them and use the fixed block sizes.
double proximity(i64 shape, double a, double b, double c, double x) {
    switch (shape) {
        case 1:
            return x >= 0.5 * a ? 1.0 : 2.0 * x / a;
        case 2:
            // Past half of either spacing no core is left, and the polynomial below would no
            // longer describe a volume fraction, so the result is held at 1.
            if (x >= 0.5 * a || x >= 0.5 * b) return 1.0;
            // Equals 1 - (1 - 2x/a)(1 - 2x/b). With a = b = 10 and x = 1 it gives 0.40 - 0.04 =
            // 0.36, that is 1 - 0.8 * 0.8.
            return 2.0 * x * (a + b) / (a * b) - 4.0 * x * x / (a * b);
        case 3: {
            const double u = 2.0 * x / a, v = 2.0 * x / b, w = 2.0 * x / c;
            if (u >= 1.0 || v >= 1.0 || w >= 1.0) return 1.0;
            // Expanded form of 1 - (1 - u)(1 - v)(1 - w). With a = b = c = 10 and x = 1, each term
            // is 0.2 and the result is 0.6 - 0.12 + 0.008 = 0.488.
            return u + v + w - u * v - v * w - u * w + u * v * w;
        }
        case 4:
            // Weighted sum over both block families, divided by their total volume. A prism holds
            // half of a * b * b, so 25 blocks and 20 prisms make the 35 in the divisor, and 5
            // blocks and 4 prisms make the 7.
            return (25.0 * vblock(CA, CB, x) + 20.0 * vprism(CA, CB, x) + 5.0 * vblock(CC, CD, x) +
                    4.0 * vprism(CC, CD, x)) /
                   (35.0 * CA * CB * CB + 7.0 * CC * CD * CD);
        case 5:
            return (5.0 * vblock(CA, CB, x) + 4.0 * vprism(CA, CB, x)) / (7.0 * CA * CB * CB);
        case 6:
            return (5.0 * vblock(CC, CD, x) + 4.0 * vprism(CC, CD, x)) / (7.0 * CC * CD * CD);
        default:
            stop("MINC: PROXIMITY FUNCTION NO. " + std::to_string(shape) + " DOES NOT EXIST --- STOP EXECUTION");
    }
}

// Finds x with proximity(x) = target. The caller passes lower at or below the solution and a
// positive upper, which may be too small. Both are changed: on return they hold the final narrow
// bracket, and geom() hands upper on to its next call.
void invert_proximity(i64 shape, double a, double b, double c, double target, double& x, double& lower,
                      double& upper) {
    // Doubling from the smallest positive bracket reaches infinity after about
    // 2,100 steps and bisection reaches a relative width of 1e-10 (or zero)
    // well within 4,000: beyond these the target cannot be reached.
    constexpr int MAX_DOUBLING = 2200, MAX_BISECTION = 4000;
    auto fail = [&](const char* why, int steps) {
        stop("MINC GEOMETRY: NO DISTANCE FROM THE FRACTURES WITH PROXIMITY FUNCTION VALUE " + fmt::ES(target, 17, 9) +
             " FOUND (" + why + " AFTER " + std::to_string(steps) + " STEPS, BRACKET " + fmt::ES(lower, 12, 5) +
             " TO " + fmt::ES(upper, 12, 5) + ") --- A CONTINUUM OF ZERO VOLUME? CORRECT THE VOLUME FRACTIONS"
             " --- STOP EXECUTION");
    };
    int steps = 0;
    // The test is <= so that the value at upper ends strictly above target. proximity() never
    // exceeds 1, so a target of 1 would run into the step limit. For ONE-D with a = 10, target
    // 0.36 and upper 1, one doubling gives 0.4 and stops.
    while (proximity(shape, a, b, c, upper) <= target) {
        if (++steps > MAX_DOUBLING) fail("NO UPPER BOUND", steps - 1);
        upper *= 2.0;
    }
    for (steps = 0;; ++steps) {
        x = 0.5 * (lower + upper);
        // Tested after x is set, so the returned x is the midpoint of the final bracket. The
        // tolerance is relative to upper, which keeps the same precision for small and large
        // spacings.
        if (1e-10 * upper >= upper - lower) return;
        if (steps >= MAX_BISECTION) fail("NO CONVERGENCE", steps);
        const double f = proximity(shape, a, b, c, x);
        // Two separate tests instead of if/else: on an exact hit both ends move to x, the width
        // becomes zero and the next pass returns that x.
        if (f <= target) lower = x;
        if (f >= target) upper = x;
    }
}

double prox(Run& r, double x) {
    r.vers.call("prox", "PROX       1.0   21 December 2026",
                "PROXIMITY FUNCTION: FRACTION OF MATRIX VOLUME WITHIN DISTANCE X OF THE FRACTURES");
    const auto& p = r.drv.proxi.parameter;
    return proximity(r.drv.proxi.shape, p[1], p[2], p[3], x);
}

// Supplies the shape and spacings stored by part(); x, lower and upper are passed through by
// reference, so the caller sees the narrowed bracket.
void inver(Run& r, double target, double& x, double& lower, double& upper) {
    r.vers.call("inver", "INVER      1.0   21 December 2026",
                "INVERT THE PROXIMITY FUNCTION BY BISECTION");
    const auto& p = r.drv.proxi.parameter;
    invert_proximity(r.drv.proxi.shape, p[1], p[2], p[3], target, x, lower, upper);
}

void mm(Run& r) { (void)r; }

// The three steps share their data through r.drv and must run in this order: part() stores shape,
// flow option and given fractions, geom() completes the fractions and derives areas and distances,
// and mincme() applies them to each active primary element.
void minc(Run& r) {
    r.vers.call("minc", "MINC       1.0   21 December 2026",
                "EXECUTIVE ROUTINE FOR MINC PARTITIONING OF A PRIMARY MESH");
    part(r);
    geom(r);
    mincme(r);
}

// Reads the PART record, the parameter record and, for order "OUT " or "IN  ", the volume
// fractions. Counts are checked before they are stored or used as array bounds, and the choices
// are echoed to the output at the end.
void part(Run& r) {
    r.vers.call("part", "PART       1.0   21 December 2026", "READ DATA FOR MINC PARTITIONING");
    Mincd& g = r.drv.mincd;
    Proxi& px = r.drv.proxi;
    const Rec pr = mesh::next_input(r, "MINC PART record");
    const std::string label = mesh::cols(pr, 1, 5);
    if (label != "PART ")
        stop("HAVE READ UNKNOWN BLOCK LABEL \"" + label + "\" IN MINC MODULE --- STOP EXECUTION ---");
    const std::string shape = mesh::cols(pr, 6, 5);
    const auto it = std::find(std::begin(SHAPES), std::end(SHAPES), shape);
    if (it == std::end(SHAPES))
        stop("HAVE READ UNKNOWN PROXIMITY FUNCTION IDENTIFIER  *" + shape + "* ---   STOP EXECUTION");
    px.shape = (it - std::begin(SHAPES)) + 1;
    const std::string option = mesh::cols(pr, 16, 5);
    // 1 means vertical matrix flow, 2 matrix flow in all directions. Any other text, blank
    // included, gives 0, flow through the fractures only.
    r.drv.mmc.matrix_flow = option == "MMVER" ? 1 : option == "MMALL" ? 2 : 0;

    const Rec pp = mesh::next_input(r, "MINC parameter record");
    const i64 j = mesh::int_at(pp, 1, 3, "number of continua J");
    const i64 nv = mesh::int_at(pp, 4, 3, "number of given volume fractions NV");
    const std::string order = mesh::cols(pp, 7, 4);
    // PAR(k) starts in column 1 + 10k: PAR(1) fills columns 11-20 and PAR(7) columns 71-80, after
    // J, NV and the order word in columns 1-10.
    for (int k = 1; k <= 7; ++k)
        px.parameter[static_cast<std::size_t>(k)] = mesh::real_at(pp, 1 + 10 * k, 10, "PAR(" + std::to_string(k) + ")");
    // At least two continua are needed because geom() reads the fraction of continuum 2
    // unconditionally.
    if (j < 2 || j > MAX_NAMED_CONTINUA)
        input_error(pp.file, pp.line, "J (columns 1-3)",
                    "the number of continua must lie between 2 and 35 (one identifier character each), not " +
                        std::to_string(j));
    if (nv < 0 || nv > j)
        input_error(pp.file, pp.line, "NV (columns 4-6)",
                    "the number of given volume fractions must lie between 0 and J = " + std::to_string(j) +
                        ", not " + std::to_string(nv));
    g.continua = j;
    g.given_fractions = nv;
    r.drv.ch.fraction_order = order;
    if (order == "OUT " || order == "IN  ") {
        const std::vector<double> v = mesh::read_values(r, nv, "volume fraction");
        for (i64 k = 1; k <= nv; ++k) {
            const double f = v[static_cast<std::size_t>(k - 1)];
            // Written as a negated comparison so that a NaN is rejected as well as a negative
            // value.
            if (!(f >= 0.0))
                input_error("flow.inp", 0, "volume fraction no. " + std::to_string(k),
                            "a MINC volume fraction cannot be negative (" + fmt::ES(f, 12, 5) + ")");
            // "OUT " fills from the fractures inward, "IN  " from the innermost continuum outward.
            // With J = 5 and "IN  ", the first value goes to continuum 5 and the second to 4.
            g.volume_fraction[static_cast<std::size_t>(order == "OUT " ? k : j - k + 1)] = f;
        }
    }
    auto& par = px.parameter;
    // The second spacing is filled before the third, so a THRED record giving only PAR(1) = 10
    // becomes 10, 10, 10, while 10, 5, 0 becomes 10, 5, 5.
    if ((px.shape == 2 || px.shape == 3) && par[2] == 0.0) par[2] = par[1];
    if (px.shape == 3 && par[3] == 0.0) par[3] = par[2];
    const i64 ndim = px.shape <= 3 ? px.shape : 0;   // block dimensions the shape uses
    // Runs after the defaults are filled in, so a blank second or third spacing is judged by the
    // value it inherits. The negated test also rejects NaN.
    for (i64 k = 1; k <= ndim; ++k)
        if (!(par[static_cast<std::size_t>(k)] > 0.0))
            input_error(pp.file, pp.line,
                        "PAR(" + std::to_string(k) + ") (columns " + std::to_string(1 + 10 * k) + "-" +
                            std::to_string(10 + 10 * k) + ")",
                        "the fracture spacing of shape " + shape + " must be positive");

    print(r, "");
    print(r, " CHOICE OF MATRIX-MATRIX FLOW HANDLING: \"" + option + "\"");
    print(r, "");
    print(r, std::string(23, ' ') + "THE OPTIONS ARE: \"     \" (DEFAULT), NO GLOBAL MATRIX-MATRIX FLOW; GLOBAL FLOW ONLY"
                                    " THROUGH FRACTURES");
    print(r, std::string(40, ' ') + "\"MMVER\", GLOBAL MATRIX-MATRIX FLOW IN VERTICAL DIRECTION ONLY");
    print(r, std::string(40, ' ') + "\"MMALL\", GLOBAL MATRIX-MATRIX FLOW IN ALL DIRECTIONS");
    print(r, "");
    if (r.drv.mmc.matrix_flow == 2 && j != 2)
        print(r, " !!!!! WARNING !!!!! THE \"MMALL\" OPTION SHOULD ONLY BE USED WITH TWO CONTINUA, WHERE IT AMOUNTS"
                 " TO A DUAL-PERMEABILITY TREATMENT");
}

// Works on a domain of unit volume; mincme() scales by the real element volumes later. For
// continuum m, interface_x is the distance of its inner boundary from the fractures,
// interface_area the area there, and nodal_distance the distance from its node to an interface.
void geom(Run& r) {
    r.vers.call("geom", "GEOM       1.0   21 December 2026",
                "COMPUTE MINC GEOMETRY: VOLUMES, INTERFACE AREAS AND NODAL DISTANCES");
    Mincd& g = r.drv.mincd;
    const i64 j = g.continua, nv = g.given_fractions;
    const std::string& order = r.drv.ch.fraction_order;
    auto vol = [&](i64 m) -> double& { return g.volume_fraction[static_cast<std::size_t>(m)]; };
    auto area = [&](i64 m) -> double& { return g.interface_area[static_cast<std::size_t>(m)]; };
    auto dist = [&](i64 m) -> double& { return g.nodal_distance[static_cast<std::size_t>(m)]; };
    auto xi = [&](i64 m) -> double& { return g.interface_x[static_cast<std::size_t>(m)]; };

    if (nv < j) {
        const bool out = order == "OUT ", in = order == "IN  ";
        double s = 0.0;
        if (out)
            for (i64 m = 1; m <= nv; ++m) s += vol(m);
        // The given "IN  " fractions sit at the inner end, where part() put them: with J = 5 and
        // NV = 2 these are continua 4 and 5.
        if (in)
            for (i64 m = j - nv + 1; m <= j; ++m) s += vol(m);
        if (s > 1.0)
            stop("PROGRAM STOPS BECAUSE TOTAL VOLUME VEX = " + fmt::E(s, 12, 5) + " > 100%  ---  NEED TO CORRECT INPUT DATA");
        if (s != 1.0) {
            // The unassigned volume is split evenly. With J = 5 and two given fractions 0.02 and
            // 0.08, each of the other three gets 0.9 / 3 = 0.3.
            const double each = (1.0 - s) / static_cast<double>(j - nv);
            if (out)
                for (i64 m = nv + 1; m <= j; ++m) vol(m) = each;
            if (in)
                for (i64 m = 1; m <= j - nv; ++m) vol(m) = each;
        }
    }
    // Proximity values are fractions of the matrix alone, so this converts between them and
    // fractions of the unit volume. It divides the targets below and must be positive.
    const double matrix = 1.0 - vol(1);
    if (!(matrix > 0.0))
        stop("MINC GEOMETRY: THE FRACTURE CONTINUUM HOLDS THE WHOLE VOLUME (VOLUME FRACTION " + fmt::E(vol(1), 12, 5) +
             "), NO MATRIX IS LEFT TO PARTITION --- CORRECT THE VOLUME FRACTIONS --- STOP EXECUTION");

    constexpr double eps = 1e-10;
    xi(1) = 0.0;
    dist(1) = 0.0;
    // Interface area is the derivative of enclosed volume with distance. At the fracture face a
    // one-sided difference is taken, and its other term drops out because the proximity function
    // is 0 at x = 0. ONE-D with a = 10 and matrix 0.98 gives 0.196.
    area(1) = matrix * prox(r, eps) / eps;
    // First guess for the outer matrix shell: its volume over the face area. The area shrinks
    // inward, so the guess may fall short, and the doubling in invert_proximity() then extends it.
    double lower = 0.0, upper = vol(2) / area(1);
    double cum = 0.0;
    for (i64 m = 2; m <= j; ++m) {
        cum += vol(m);
        // cum starts at continuum 2, leaving the fractures out. The last target stays just below 1
        // because the function reaches exactly 1 at the centre, and the search needs an upper end
        // whose value lies above the target.
        const double target = m < j ? cum / matrix : 0.999999999;
        // Interfaces move inward with m, so the previous one is a valid lower end. upper keeps the
        // value left by the previous search and is doubled again as needed.
        lower = xi(m - 1);
        inver(r, target, xi(m), lower, upper);
        // The step is relative to the interface distance, so the central difference in the next
        // line works at any block size; it also needs that distance to be nonzero.
        const double d = 1e-8 * xi(m);
        area(m) = matrix * (prox(r, xi(m) + d) - prox(r, xi(m) - d)) / (2.0 * d);
        // The node of a shell lies halfway through its thickness. For the innermost continuum this
        // value is replaced by the switch after the loop.
        dist(m) = 0.5 * (xi(m) - xi(m - 1));
    }
    const auto& par = r.drv.proxi.parameter;
    // The last interface lies xi(J-1) inside both opposite faces, so the remaining core is shorter
    // by twice that in each dimension. With spacings of 10 and xi = 2, the core sides are 6.
    const double gap = 2.0 * xi(j - 1);
    const double a1 = par[1] - gap, b1 = par[2] - gap, c1 = par[3] - gap;
    // Innermost distance from the core dimensions. With all sides 6 the results are 1.0 for ONE-D,
    // 0.75 for TWO-D and 0.6 for THRED. The fixed block families have no spacings to reduce, so
    // they take a fifth of the last shell's thickness.
    switch (r.drv.proxi.shape) {
        case 1: dist(j) = a1 / 6.0; break;
        case 2: dist(j) = a1 * b1 / (4.0 * (a1 + b1)); break;
        case 3: dist(j) = 3.0 * a1 * b1 * c1 / (10.0 * (a1 * (b1 + c1) + b1 * c1)); break;
        default: dist(j) = (xi(j) - xi(j - 1)) / 5.0; break;
    }

    auto e12 = [](double v) { return fmt::E(v, 12, 5); };
    print(r, "");
    print(r, "");
    print(r, " ==================== GEOMETRY DATA, NORMALIZED TO A DOMAIN OF UNIT VOLUME =========================");
    print(r, "");
    print(r, "");
    print(r, "  CONTINUUM     IDENTIFIER       VOLUME      NODAL DISTANCE      INTERFACE AREA   INTERFACE DISTANCE");
    print(r, std::string(84, ' ') + "FROM FRACTURES");
    print(r, "");
    const std::string pad66(66, ' ');
    print(r, std::string("  1-FRACTURES      * *    ") + "    " + e12(vol(1)) + "    " + e12(dist(1)));
    print(r, pad66 + e12(area(1)) + "       " + e12(xi(1)));
    for (i64 m = 2; m <= j; ++m) {
        print(r, std::string(" ").append(fmt::I(m, 2)) + "-MATRIX" + std::string(9, ' ') + "*" + ident(m) + "*" + std::string(8, ' ') +
                     e12(vol(m)) + "    " + e12(dist(m)));
        // The innermost continuum has no further matrix continuum behind it, so no interface line
        // is printed for it.
        if (m < j) print(r, pad66 + e12(area(m)) + "       " + e12(xi(m)));
    }
    print(r, "");
    print(r, " " + std::string(99, '='));
}

// Copies MESH to MINC in one forward pass: elements first, then global connections, then the local
// ones inside each active element. The active elements are remembered along the way because the
// connection records carry names only. The element and connection totals are left in r.drv.
void mincme(Run& r) {
    r.vers.call("mincme", "MINCME     1.0   21 December 2026",
                "WRITE THE SECONDARY (MINC) MESH ON FILE *MINC* FROM THE PRIMARY MESH ON FILE *MESH*");
    const Mincd& g = r.drv.mincd;
    const i64 j = g.continua;
    const i64 mflow = r.drv.mmc.matrix_flow;
    auto vol = [&](i64 m) { return g.volume_fraction[static_cast<std::size_t>(m)]; };
    RecordFile& mesh_f = mesh::opened(r, "MESH");
    RecordFile& minc_f = mesh::opened(r, "MINC");
    mesh_f.rewind();
    minc_f.rewind();
    minc_f.write("ELEME");
    print(r, "");
    print(r, " READ PRIMARY MESH FROM FILE *MESH*");

    Rec rec;
    auto next = [&](const char* where) {
        if (!mesh::next_record(mesh_f, "MESH", rec))
            input_error("MESH", mesh_f.position() + 1, "", std::string("end of file ") + where);
    };
    next("before the element records");
    if (mesh::cols(rec, 1, 5) != "ELEME") bad_mesh_label(mesh::cols(rec, 1, 5));

    // Element pass.
    struct Active {
        std::string last4;
        double volume;
    };
    // Kept in record order; the local connections at the end need the last four name characters
    // and the primary volume of each active element.
    std::vector<Active> active;
    std::unordered_set<std::string> active_names;          // primary names of the active elements
    std::unordered_map<std::string, std::string> written;  // secondary name -> primary name
    // emplace leaves an existing entry alone, so at->second names the earlier owner. Active
    // elements "A1234" and "B1234" would both produce the fracture name " 1234", and the second
    // one stops the run.
    auto claim = [&](const std::string& name, const std::string& primary) {
        const auto [at, fresh] = written.emplace(name, primary);
        if (!fresh)
            stop("MINC: SECONDARY ELEMENT NAME \"" + name + "\" OF PRIMARY ELEMENT \"" + primary +
                 "\" IS ALREADY TAKEN BY PRIMARY ELEMENT \"" + at->second +
                 "\" (SECONDARY NAMES KEEP ONLY THE LAST FOUR CHARACTERS) --- STOP EXECUTION");
    };
    i64 records = 0, inactive = 0;
    for (;;) {
        next("inside the element records (no blank record after them)");
        const std::string name = mesh::cols(rec, 1, 5);
        if (name == "     ") break;
        ++records;
        const std::string mfield = mesh::cols(rec, 16, 5);
        const auto mat = fmt::read_int(mfield);
        // A number is required because the secondary materials are formed by adding 1 or 2 to it.
        if (!mat)
            input_error("MESH", rec.line, "material (columns 16-20)",
                        "MINC partitioning needs a material number, not \"" + mfield + "\"");
        const double v = mesh::real_at(rec, 21, 10, "element volume");
        const double h = mesh::real_at(rec, 31, 10, "heat-exchange area");
        const std::string xyz = e10(mesh::real_at(rec, 51, 10, "X"), "X coordinate") +
                                e10(mesh::real_at(rec, 61, 10, "Y"), "Y coordinate") +
                                e10(mesh::real_at(rec, 71, 10, "Z"), "Z coordinate");
        // The first record with a volume that is not positive ends the active elements: every
        // later one is inactive too, even with a positive volume. This keeps the active secondary
        // elements in front, as the count in r.drv.bc expects.
        if (inactive == 0 && v > 0.0) {
            const std::string last4 = name.substr(1);
            for (i64 m = 1; m <= j; ++m) {
                const std::string sname = cont_id(m) + last4;
                claim(sname, name);
                // With vertical matrix flow the heat-exchange area is shared by volume fraction,
                // so h = 100 and a fracture fraction of 0.02 give the fractures 2. Otherwise the
                // fractures take all of it.
                const double hx = mflow == 1 ? h * vol(m) : (m == 1 ? h : 0.0);
                // Primary material 3 becomes 4 in the fractures and 5 in every matrix continuum.
                // The coordinates are the same for all continua of an element.
                minc_f.write(sname + std::string(10, ' ') + i5(*mat + (m == 1 ? 1 : 2), "material number") +
                             es10(v * vol(m), "element volume") + es10(hx, "heat-exchange area") +
                             std::string(10, ' ') + xyz);
            }
            active_names.insert(name);
            active.push_back({last4, v});
        } else {
            ++inactive;
            // Inactive elements keep name, material, volume and area, but still claim their name
            // so that it cannot coincide with a secondary one.
            claim(name, name);
            minc_f.write(name + std::string(10, ' ') + i5(*mat, "material number") + es10(v, "element volume") +
                         es10(h, "heat-exchange area") + std::string(10, ' ') + xyz);
        }
    }
    minc_f.write("     ");
    minc_f.write("CONNE");
    const i64 nact = static_cast<i64>(active.size());
    Np& np = r.drv.np;
    np.primary_elements = records;
    np.primary_active = nact;
    np.primary_connections = 0;
    // Each active element becomes J elements and each inactive one stays single: J = 5 with 100
    // active and 3 inactive gives 500 active out of 503.
    r.drv.bc = j * nact;
    r.drv.nn.nel = j * nact + inactive;

    next("before the connection records");
    if (mesh::cols(rec, 1, 5) != "CONNE") bad_mesh_label(mesh::cols(rec, 1, 5));

    // Global connections: fracture to fracture, and like matrix continua on request.
    // Active sides take the names of their continua, inactive ones keep theirs.
    i64 ncon = 0;
    const std::string gap15(15, ' ');
    for (;;) {
        next("inside the connection records (no blank record after them)");
        const std::string n1 = mesh::cols(rec, 1, 5), n2 = mesh::cols(rec, 6, 5);
        // A blank name or a leading '+', as in the index section mark, ends the connections;
        // nothing after that record is read.
        if (n1 == "     " || n1[0] == '+') break;
        const i64 isot = mesh::int_at(rec, 26, 5, "ISOT");
        const double d1 = mesh::real_at(rec, 31, 10, "D1"), d2 = mesh::real_at(rec, 41, 10, "D2");
        const double ar = mesh::real_at(rec, 51, 10, "AREAX"), beta = mesh::real_at(rec, 61, 10, "BETAX");
        ++np.primary_connections;
        // A side is active when it names an active primary element; matching
        // the last four characters alone would tie an inactive element (or an
        // unknown name) to the continua of another element.
        const bool on1 = active_names.count(n1) != 0;
        const bool on2 = active_names.count(n2) != 0;
        const std::string dd = es10(d1, "connection distance D1") + es10(d2, "connection distance D2");
        const std::string tail = e10(beta, "gravity cosine");
        const std::string is = i5(isot, "ISOT");
        auto side = [](bool on, const std::string& n, i64 m) { return on ? cont_id(m) + n.substr(1) : n; };
        // Written for every primary connection whatever the flow option, with the full primary
        // area, distances and gravity cosine.
        minc_f.write(side(on1, n1, 1) + side(on2, n2, 1) + gap15 + is + dd + es10(ar, "connection area") + tail);
        ++ncon;
        // The comparison with 1.0 is exact, so under MMVER even a slightly inclined connection
        // gets no matrix flow. With both sides inactive there are no continua to link, and
        // repeating the record would only duplicate it.
        if ((mflow == 2 || (mflow == 1 && std::fabs(beta) == 1.0)) && (on1 || on2))
            for (i64 m = 2; m <= j; ++m) {
                // MMVER scales the area by the continuum's volume fraction, while MMALL repeats
                // the full area. An inactive side keeps its one name, so all matrix continua of
                // the active side connect to that same element.
                minc_f.write(side(on1, n1, m) + side(on2, n2, m) + gap15 + is + dd +
                             es10(mflow == 1 ? ar * vol(m) : ar, "connection area") + tail);
                ++ncon;
            }
    }
    print(r, "            THE PRIMARY MESH HAS" + fmt::I(np.primary_elements, 5) + " ELEMENTS (" +
                 fmt::I(np.primary_active, 5) + " ACTIVE) AND" + fmt::I(np.primary_connections, 5) +
                 " CONNECTIONS (INTERFACES) BETWEEN THEM");

    // Local connections between the nested continua of each active element.
    const std::string gap19(19, ' ');
    // Each active element adds J - 1 connections, linking continuum k to k + 1. The unit-volume
    // area is scaled by the element volume: 1000 times 0.196 gives 196. The "1" falls in column
    // 30, the last of the ISOT field.
    for (const Active& e : active)
        for (i64 k = 1; k < j; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            minc_f.write(cont_id(k) + e.last4 + cont_id(k + 1) + e.last4 + gap19 + "1" +
                         es10(g.nodal_distance[uk], "connection distance D1") +
                         es10(g.nodal_distance[uk + 1], "connection distance D2") +
                         es10(e.volume * g.interface_area[uk], "connection area"));
            ++ncon;
        }
    minc_f.write("     ");
    minc_f.endfile();
    // Counts the global and the local connections together, and is set only once both passes are
    // done.
    r.drv.nn.ncon = ncon;
    print(r, "");
    print(r, " WRITE SECONDARY MESH ON FILE *MINC*");
    print(r, "          THE SECONDARY MESH HAS" + fmt::I(r.drv.nn.nel, 5) + " ELEMENTS (" + fmt::I(r.drv.bc, 5) +
                 " ACTIVE) AND" + fmt::I(ncon, 5) + " CONNECTIONS (INTERFACES) BETWEEN THEM");
}

}  // namespace kx::driver
