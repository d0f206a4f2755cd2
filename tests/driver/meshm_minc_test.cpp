/*
 * Checks the partitioning of a primary mesh into nested continua: volume fractions, interface
 * depths, areas and nodal distances against closed forms, and the written MINC file against the
 * primary mesh. The helpers turn a Part into input records and either let XYZ generate the primary
 * mesh or write MESH by hand. A run then leaves its geometry in the mincd arrays, indexed from 1
 * for the fracture continuum inwards, and its meshes in files that parse reads back. The proximity
 * functions are derived here a second time from block volumes, so the generator is not compared
 * with its own formulas.
 */
#include <cmath>
#include <map>
#include <set>

#include "meshm_fixture.hpp"

using namespace meshm_test;
using kx::fmt::I;

namespace {

// Fills exactly ten columns for two-digit exponents, such as " 1.000E+00" or "-1.000E+00". Four
// significant digits survive, so test inputs need to be values that four digits can hold.
std::string e10(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10.3E", v);
    return buf;
}

// Relative to the expected value b. The floor keeps the division defined for b = 0, where an a of
// 0 still gives 0 and any ordinary nonzero a gives a huge error.
double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

// The defaults make a valid partitioning: slabs of width 1.0 split into a fracture continuum of
// 0.01 and one matrix continuum of 0.99. The blank option connects neighbouring elements through
// their fractures alone.
struct Part {
    std::string shape = "ONE-D";
    std::string option = "     ";
    i64 j = 2;
    std::string order = "OUT ";
    std::vector<double> par = {1.0};
    std::vector<double> fractions = {0.01};
};

// Builds the fixed columns by concatenation: padding "PART " and the shape to 15 puts the option
// in columns 16-20, and two 3-column integers plus a 4-character order put PAR(1) in columns
// 11-20. The order strings must therefore keep their trailing blanks.
std::vector<std::string> part_records(const Part& p) {
    std::vector<std::string> out = {"MINC", pad("PART " + p.shape, 15) + p.option};
    std::string prm = I(p.j, 3) + I(static_cast<i64>(p.fractions.size()), 3) + p.order;
    for (double v : p.par) prm += e10(v);
    out.push_back(prm);
    // With a blank order no fraction record is written at all.
    if (p.order == "OUT " || p.order == "IN  ") {
        std::string line;
        for (std::size_t k = 0; k < p.fractions.size(); ++k) {
            line += e10(p.fractions[k]);
            if (k % 8 == 7) {
                out.push_back(line);
                line.clear();
            }
        }
        // Eight values fill a record, so exactly eight leave `line` empty and add no second
        // record. An empty list still yields one blank record, which keeps the records after it in
        // their places.
        if (!line.empty() || p.fractions.empty()) out.push_back(line);
    }
    return out;
}

// Axis in columns 1-2, count in 6-10 and increment in 11-20.
std::string inc(const std::string& axis, i64 no, double del) { return axis + "   " + I(no, 5) + e10(del); }

// An XYZ primary mesh followed by a MINC partitioning, ending the MESHM data.
std::vector<std::string> xyz_then_minc(i64 nx, i64 ny, i64 nz, const Part& p) {
    // Unequal steps of 2, 3 and 4 give cells of volume 24 and make a mix-up of axes visible. The
    // blank record at the end closes the XYZ data, while the one pushed last closes the whole
    // block.
    std::vector<std::string> in = {"XYZ", e10(0.0), inc("NX", nx, 2.0), inc("NY", ny, 3.0), inc("NZ", nz, 4.0), ""};
    for (auto& l : part_records(p)) in.push_back(l);
    in.push_back("");
    return in;
}

// Needs a primary mesh already in MESH, which the callers write with primary().
std::vector<std::string> minc_only(const Part& p) {
    std::vector<std::string> in = part_records(p);
    in.push_back("");
    return in;
}

// Uses the columns that parse reads; 41-50 stay blank. Only name, material, volume, AHTX and z
// vary, x and y are fixed at 1 and 2.
std::string element(const std::string& name, const std::string& mat, double v, double h, double z = -1.0) {
    return rec({{1, name}, {16, mat}, {21, e10(v)}, {31, e10(h)}, {51, e10(1.0)}, {61, e10(2.0)}, {71, e10(z)}});
}
// Distances 0.5 and 0.25 and area 3.0 are the same for all hand-written connections, so expected
// areas below are multiples of 3.0.
std::string connection(const std::string& n1, const std::string& n2, i64 isot, double beta) {
    return rec({{1, n1 + n2}, {26, I(isot, 5)}, {31, e10(0.5)}, {41, e10(0.25)}, {51, e10(3.0)}, {61, e10(beta)}});
}

// Replaces the contents of MESH: heading, elements, a blank name, heading, connections and then
// `tail`. The tail must end the connection records, either with a blank name or with "+++" and an
// index section.
void primary(MeshRun& t, const std::vector<std::string>& elements, const std::vector<std::string>& connections,
             const std::vector<std::string>& tail = {"     "}) {
    kx::RecordFile& m = t.r.files.get("MESH");
    m.rewind();
    m.write("ELEME");
    for (const auto& e : elements) m.write(e);
    m.write("     ");
    m.write("CONNE");
    for (const auto& c : connections) m.write(c);
    for (const auto& l : tail) m.write(l);
}

// Proximity functions from the geometry of the matrix blocks: the volume
// fraction of a block that lies within x of its faces is one minus the
// fraction of the block shrunk by x on every face.
double slab_column_block(double a, double b, double c, double x, int dims) {
    // The factors are clamped at zero because the core vanishes once x passes half a width.
    // Unclamped, two negative factors would multiply to a positive core: for a = 1, b = 0.7 and x
    // = 2 they are -3 and about -4.7. Inside the block, a = 1 and x = 0.05 in one dimension give 1
    // - 0.9 = 0.1.
    double inner = std::max(0.0, 1.0 - 2.0 * x / a);
    if (dims >= 2) inner *= std::max(0.0, 1.0 - 2.0 * x / b);
    if (dims >= 3) inner *= std::max(0.0, 1.0 - 2.0 * x / c);
    return 1.0 - inner;
}
// Block b x b x a: volume within x of its six faces.
double near_block(double a, double b, double x) {
    // Testing b alone is enough because b is smaller than a for both block sizes used in
    // standard(), so the core closes across b first. The result is a volume, not a fraction.
    const double inner = x < 0.5 * b ? (b - 2 * x) * (b - 2 * x) * (a - 2 * x) : 0.0;
    return a * b * b - inner;
}
// Prism of height a on a right isosceles triangle with legs b: the inner
// triangle is the outer one shrunk about the incentre (inradius b / (2 + sqrt 2)).
double near_prism(double a, double b, double x) {
    const double rin = b / (2.0 + std::sqrt(2.0));
    // Scale of the inner triangle, 1 at the faces and 0 at the incentre. Its area falls with s
    // squared, while the height loses 2x.
    const double s = std::max(0.0, 1.0 - x / rin);
    return 0.5 * a * b * b - (x < rin ? 0.5 * b * b * s * s * (a - 2 * x) : 0.0);
}
double standard(int shape, double x) {
    const double A = 0.263398, B = 0.190754, C = 0.2032, D = 0.191262;
    const double v1 = near_block(A, B, x), v2 = near_prism(A, B, x), v3 = near_block(C, D, x), v4 = near_prism(C, D, x);
    // The denominators are the full volumes, so the fraction ends at 1. A prism has half the
    // volume of its block, hence 25 + 20/2 = 35 and 5 + 4/2 = 7.
    if (shape == 4) return (25 * v1 + 20 * v2 + 5 * v3 + 4 * v4) / (35 * A * B * B + 7 * C * D * D);
    if (shape == 5) return (5 * v1 + 4 * v2) / (7 * A * B * B);
    return (5 * v3 + 4 * v4) / (7 * C * D * D);
}

}  // namespace

TEST(MeshmMinc, ProximityFunctionsMatchBlockGeometry) {
    using kx::driver::proximity;
    // The points cover the faces, the interior, the closing depth 0.2 of the side 0.4, and depths
    // beyond the half-width 0.5, where the function must stay at 1.
    const double xs[] = {0.0, 1e-6, 0.01, 0.05, 0.09, 0.2, 0.3, 0.49, 0.6, 2.0};
    for (double x : xs) {
        EXPECT_NEAR(proximity(1, 1.0, 0, 0, x), slab_column_block(1.0, 0, 0, x, 1), 1e-14) << x;
        EXPECT_NEAR(proximity(2, 1.0, 0.7, 0, x), slab_column_block(1.0, 0.7, 0, x, 2), 1e-14) << x;
        EXPECT_NEAR(proximity(3, 1.0, 0.7, 0.4, x), slab_column_block(1.0, 0.7, 0.4, x, 3), 1e-14) << x;
    }
    // Chosen around the depths where a core closes: about 0.0559 and 0.0560 for the two prisms,
    // and about 0.0954 and 0.0956 for the two blocks. At 0.2 all of them have closed, so the last
    // value must be 1.
    const double small[] = {0.0, 1e-4, 0.01, 0.03, 0.05, 0.0558, 0.06, 0.09, 0.0953, 0.096, 0.2};
    for (int shape = 4; shape <= 6; ++shape) {
        double last = 0.0;
        for (double x : small) {
            const double f = proximity(shape, 0, 0, 0, x);
            EXPECT_NEAR(f, standard(shape, x), 1e-12) << shape << " " << x;
            EXPECT_GE(f, last);
            last = f;
        }
        EXPECT_NEAR(last, 1.0, 1e-12);
    }
}

// ONE-D: F(x) = 2x/a, so the interfaces lie at x = (a/2) T, every interface
// has the area 2 (1 - f) / a per unit volume and the core half-width rule
// gives DIST(J) = (a - 2 X(J-1)) / 6.
TEST(MeshmMinc, SlabGeometryClosedForms) {
    // `vol` runs from the fracture inwards. With OUT the given fractions belong to continua 1, 2
    // and so on, and the rest is shared equally: 0.01 and 0.1 out of five leave 0.89 / 3 for each
    // of the other three. With IN they count from the core, so 0.5 goes to continuum 4 and the
    // outer three get 0.5 / 3 each.
    struct Case {
        i64 j;
        std::string order;
        std::vector<double> given;
        double a;
        std::vector<double> vol;   // expected volume fractions
    } cases[] = {
        {2, "OUT ", {0.01}, 1.0, {0.01, 0.99}},
        {2, "OUT ", {0.05}, 3.0, {0.05, 0.95}},
        {5, "OUT ", {0.01, 0.1}, 2.0, {0.01, 0.1, 0.89 / 3, 0.89 / 3, 0.89 / 3}},
        {4, "IN  ", {0.5}, 1.5, {0.5 / 3, 0.5 / 3, 0.5 / 3, 0.5}},
        {3, "OUT ", {0.02, 0.3, 0.68}, 1.0, {0.02, 0.3, 0.68}},
    };
    for (const auto& c : cases) {
        MeshRun t;
        Part p;
        p.j = c.j;
        p.order = c.order;
        p.fractions = c.given;
        p.par = {c.a};
        t.run(xyz_then_minc(1, 1, 1, p));
        const auto& g = t.r.drv.mincd;
        auto at = [](const auto& arr, i64 m) { return arr[static_cast<std::size_t>(m)]; };
        const double f = c.vol[0];
        double cum = 0.0;
        for (i64 m = 1; m <= c.j; ++m) EXPECT_NEAR(at(g.volume_fraction, m), c.vol[static_cast<std::size_t>(m - 1)], 1e-15);
        EXPECT_LT(rel(at(g.interface_area, 1), 2.0 * (1.0 - f) / c.a), 1e-9);
        EXPECT_EQ(at(g.nodal_distance, 1), 0.0);
        double xprev = 0.0;
        for (i64 m = 2; m <= c.j; ++m) {
            cum += c.vol[static_cast<std::size_t>(m - 1)];
            // T is the share of the matrix, without the fracture, that lies outside interface m.
            // In the five-continua case m = 2 gives 0.1 / 0.99 = 0.10101, and with a = 2 also x =
            // 0.10101. The innermost interface uses a value just below 1 because the function is
            // flat from the centre on.
            const double target = m < c.j ? cum / (1.0 - f) : 0.999999999;
            const double x = 0.5 * c.a * target;
            EXPECT_LT(rel(at(g.interface_x, m), x), 1e-9) << m;
            if (m < c.j) {
                EXPECT_LT(rel(at(g.interface_area, m), 2.0 * (1.0 - f) / c.a), 1e-6) << m;
                // Between two interfaces the node lies half the layer thickness from each.
                EXPECT_LT(rel(at(g.nodal_distance, m), 0.5 * (x - xprev)), 1e-8) << m;
            }
            xprev = x;
        }
        // With two continua there is no inner interface, so the core is the whole slab and the
        // distance is a / 6.
        const double xj1 = c.j > 2 ? at(g.interface_x, c.j - 1) : 0.0;
        EXPECT_LT(rel(at(g.nodal_distance, c.j), (c.a - 2.0 * xj1) / 6.0), 1e-12);
    }
}

// TWO-D rectangles and THRED cubes: interfaces at the roots of
// (a - 2x)(b - 2x) = ab (1 - T) and (1 - 2x/a)^3 = 1 - T; areas (1 - f) F'(x).
TEST(MeshmMinc, ColumnAndCubeGeometryClosedForms) {
    const double f = 0.02;
    {
        MeshRun t;
        Part p;
        p.shape = "TWO-D";
        p.j = 4;
        p.fractions = {f};
        p.par = {2.0, 1.0};
        t.run(xyz_then_minc(1, 1, 1, p));
        const auto& g = t.r.drv.mincd;
        const double a = 2.0, b = 1.0;
        for (i64 m = 2; m <= 3; ++m) {
            // One given fraction and four continua leave three equal matrix parts, so T is 1/3 for
            // m = 2 and 2/3 for m = 3.
            const double target = (m - 1) * ((1.0 - f) / 3.0) / (1.0 - f);
            // The smaller root of 4x^2 - 2(a + b)x + abT = 0; the larger one lies outside the
            // block. For T = 1/3 it is (6 - sqrt(25.33)) / 8 = 0.1209, and 1.758 x 0.758 = 1.333
            // is two thirds of ab = 2.
            const double x = (2 * (a + b) - std::sqrt(4 * (a + b) * (a + b) - 16 * a * b * target)) / 8;
            const auto u = static_cast<std::size_t>(m);
            EXPECT_LT(rel(g.interface_x[u], x), 1e-9) << m;
            EXPECT_LT(rel(g.interface_area[u], (1 - f) * (2 * (a + b) - 8 * x) / (a * b)), 1e-6) << m;
        }
        // The core has lost the depth of the last inner interface on both sides of each width.
        const double ap = a - 2 * g.interface_x[3], bp = b - 2 * g.interface_x[3];
        EXPECT_LT(rel(g.nodal_distance[4], ap * bp / (4 * (ap + bp))), 1e-12);
    }
    {
        MeshRun t;
        Part p;
        p.shape = "THRED";
        p.j = 3;
        p.fractions = {f};
        p.par = {0.8};   // b and c default to a
        t.run(xyz_then_minc(1, 1, 1, p));
        const auto& g = t.r.drv.mincd;
        const double a = 0.8;
        EXPECT_EQ(t.r.drv.proxi.parameter[3], 0.8);
        // The two matrix continua share 0.98 equally, so T = 0.5 and x2 = 0.4 (1 - 0.7937) =
        // 0.0825.
        const double x2 = 0.5 * a * (1.0 - std::cbrt(0.5));
        EXPECT_LT(rel(g.interface_x[2], x2), 1e-9);
        // The first interface is the block surface itself, x = 0: 0.98 x 6 / 0.8 = 7.35 per unit
        // volume.
        EXPECT_LT(rel(g.interface_area[1], (1 - f) * 6.0 / a), 1e-6);
        EXPECT_LT(rel(g.interface_area[2], (1 - f) * (6.0 / a) * std::pow(1 - 2 * x2 / a, 2)), 1e-6);
        // a cube core of side a' has DIST = a'/10
        EXPECT_LT(rel(g.nodal_distance[3], (a - 2 * x2) / 10.0), 1e-9);
    }
    // These shapes carry their own block sizes, so no PAR is given.
    for (const char* shape : {"STANA", "STANB", "STANT"}) {
        MeshRun t;
        Part p;
        p.shape = shape;
        p.j = 4;
        p.fractions = {f, 0.3};
        p.par = {};
        t.run(xyz_then_minc(1, 1, 1, p));
        const auto& g = t.r.drv.mincd;
        const int s = static_cast<int>(t.r.drv.proxi.shape);
        // The functions have no simple inverse, so the depth found is put back into the function.
        // The remaining 0.68 is split in two, which makes T = 0.64 / 0.98 at the second inner
        // interface.
        EXPECT_NEAR(standard(s, g.interface_x[2]), 0.3 / (1 - f), 1e-8) << shape;
        EXPECT_NEAR(standard(s, g.interface_x[3]), (0.3 + (0.7 - f) / 2) / (1 - f), 1e-8) << shape;
        EXPECT_LT(rel(g.nodal_distance[4], (g.interface_x[4] - g.interface_x[3]) / 5), 1e-12);
    }
}

TEST(MeshmMinc, VolumeFractionFaults) {
    {
        MeshRun t;
        Part p;
        p.j = 4;
        p.fractions = {0.5, 0.6};
        EXPECT_EQ(t.stop_message(xyz_then_minc(1, 1, 1, p)),
                  "PROGRAM STOPS BECAUSE TOTAL VOLUME VEX =  0.11000E+01 > 100%  ---  NEED TO CORRECT INPUT DATA");
    }
    // Fractions leaving continua of zero volume: the interface search has no
    // solution and must stop with a message instead of searching for ever.
    struct Case {
        i64 j;
        std::string order;
        std::vector<double> given;
    } cases[] = {{3, "OUT ", {0.1, 0.9}}, {4, "OUT ", {0.1, 0.0, 0.9}}, {3, "    ", {}}, {2, "OUT ", {0.1, 0.0}}};
    // In the first case 0.1 and 0.9 use up the whole volume and nothing is left for the third
    // continuum; the second and fourth cases give a 0.0 outright.
    for (const auto& c : cases) {
        MeshRun t;
        Part p;
        p.j = c.j;
        p.order = c.order;
        p.fractions = c.given;
        const std::string msg = t.stop_message(xyz_then_minc(1, 1, 1, p));
        EXPECT_NE(msg.find("ZERO VOLUME"), std::string::npos) << msg;
    }
    double x = 0, lo = 0, up = 0;
    // A bracket from 0 to 0 has no width to search or widen. The next call asks for the whole
    // volume, which the function first reaches at its flat end, and must stop as well.
    EXPECT_THROW(kx::driver::invert_proximity(1, 1.0, 0, 0, 0.5, x, lo, up), kx::RunStop);
    lo = 0;
    up = 0.1;
    EXPECT_THROW(kx::driver::invert_proximity(1, 1.0, 0, 0, 1.0, x, lo, up), kx::RunStop);
    lo = 0;
    up = 0.1;
    // F(0.1) is 0.2, below the target 0.7, so the upper bound has to grow before the root 0.35
    // lies inside the bracket.
    kx::driver::invert_proximity(1, 1.0, 0, 0, 0.7, x, lo, up);
    EXPECT_NEAR(x, 0.35, 1e-10);
}

// Counts of the secondary mesh of a generated primary mesh, and the fields
// each secondary element and connection carries.
TEST(MeshmMinc, SecondaryMeshOfAGeneratedMesh) {
    struct Case {
        i64 nx, ny, nz, j;
        std::string option;
    } cases[] = {{3, 2, 1, 2, "     "}, {2, 2, 3, 3, "     "}, {2, 2, 3, 3, "MMVER"}, {2, 2, 3, 2, "MMALL"},
                 {1, 1, 1, 5, "MMALL"}, {4, 1, 1, 4, "MMVER"}};
    for (const auto& c : cases) {
        MeshRun t;
        Part p;
        p.j = c.j;
        p.option = c.option;
        p.fractions = {0.04};
        p.par = {0.5};
        t.run(xyz_then_minc(c.nx, c.ny, c.nz, p));
        const Mesh prim = parse(t.file("MESH"));
        const Mesh sec = parse(t.file("MINC"));
        const i64 n = c.nx * c.ny * c.nz;
        const i64 pc = static_cast<i64>(prim.cn.size());
        i64 vertical = 0;
        for (const auto& cn : prim.cn) vertical += cn.isot == 3;
        // For 2 x 2 x 3 cells there are 6 + 6 + 8 = 20 primary connections, 8 of them vertical.
        // MMVER with three continua adds 8 x 2 = 16 between matrix parts, and the nesting inside
        // the 12 elements adds 2 x 12 = 24, which makes 60.
        const i64 matrix = c.option == "MMALL" ? pc * (c.j - 1) : c.option == "MMVER" ? vertical * (c.j - 1) : 0;
        const i64 ncon = pc + matrix + (c.j - 1) * n;
        EXPECT_EQ(static_cast<i64>(sec.el.size()), c.j * n);
        EXPECT_EQ(sec.nela, c.j * n);
        EXPECT_EQ(static_cast<i64>(sec.cn.size()), ncon);
        EXPECT_EQ(t.r.drv.nn.nel, c.j * n);
        EXPECT_EQ(t.r.drv.bc, c.j * n);
        EXPECT_EQ(t.r.drv.nn.ncon, ncon);
        EXPECT_EQ(t.r.drv.mmc.minc_count, 1);

        const auto& g = t.r.drv.mincd;
        std::set<std::string> names;
        for (const auto& e : prim.el) {
            double vsum = 0.0;
            for (i64 m = 1; m <= c.j; ++m) {
                // The continuum replaces the first character of the primary name: a blank for the
                // fracture, then 2 to 9 and letters from A for the tenth on. The character at
                // index 0 of the string is therefore not reached.
                const std::string sn = std::string(1, m == 1 ? ' ' : "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[m - 1]) + e.name.substr(1);
                const Element* s = sec.find(sn);
                ASSERT_TRUE(s) << sn;
                names.insert(sn);
                vsum += s->vol;
                // The fracture gets the primary material number plus 1 and the matrix plus 2, here
                // from number 1.
                EXPECT_EQ(material_number(*s), m == 1 ? 2 : 3);
                const double vm = g.volume_fraction[static_cast<std::size_t>(m)];
                // MMVER spreads the heat exchange area over the continua by volume fraction;
                // otherwise the fracture keeps all of it.
                const double hx = c.option == "MMVER" ? e.ahtx * vm : (m == 1 ? e.ahtx : 0.0);
                // The tolerance scales with the primary value, so an element without exchange area
                // must give exactly 0.
                EXPECT_NEAR(s->ahtx, hx, ES4 * e.ahtx);
                EXPECT_EQ(s->x, e.x);
                EXPECT_EQ(s->z, e.z);
            }
            EXPECT_LT(rel(vsum, e.vol), ES4) << e.name;
        }
        EXPECT_EQ(static_cast<i64>(names.size()), c.j * n);
        // global connections keep the primary geometry; local ones join the
        // nested continua of one element with DIST(k), DIST(k+1), V AREA(k)
        i64 local = 0;
        for (const auto& cn : sec.cn) {
            // Names that agree in their last four characters belong to the same primary element,
            // which marks a connection as local.
            if (cn.n1.substr(1) == cn.n2.substr(1)) {
                ++local;
                const auto k = static_cast<std::size_t>(cn.n1[0] == ' ' ? 1 : std::string("123456789").find(cn.n1[0]) + 1);
                // Works because the few layers used here all give primary names that begin with A.
                const Element* pe = prim.find("A" + cn.n1.substr(1));
                ASSERT_TRUE(pe);
                EXPECT_EQ(cn.isot, 1);
                EXPECT_NEAR(cn.d1, g.nodal_distance[k], ES4 * 0.5);
                EXPECT_NEAR(cn.d2, g.nodal_distance[k + 1], ES4 * 0.5);
                // ONE-D interfaces: 2 (1 - f) / a per unit volume
                EXPECT_LT(rel(cn.area, pe->vol * 2.0 * (1 - 0.04) / 0.5), 1e-4);
            } else {
                const Connection* pcn = nullptr;
                for (const auto& q : prim.cn)
                    if (q.n1.substr(1) == cn.n1.substr(1) && q.n2.substr(1) == cn.n2.substr(1)) pcn = &q;
                ASSERT_TRUE(pcn);
                EXPECT_EQ(cn.n1[0], cn.n2[0]);
                EXPECT_EQ(cn.isot, pcn->isot);
                EXPECT_EQ(cn.beta, pcn->beta);
                const std::size_t m = cn.n1[0] == ' ' ? 1 : static_cast<std::size_t>(cn.n1[0] - '0');
                // Under MMVER a matrix connection takes its volume fraction of the primary area;
                // under MMALL it repeats the full area.
                const double factor = (m > 1 && c.option == "MMVER") ? g.volume_fraction[m] : 1.0;
                EXPECT_LT(rel(cn.area, pcn->area * factor), 1e-3);
                EXPECT_LT(rel(cn.d1, pcn->d1), 1e-3);
            }
        }
        EXPECT_EQ(local, (c.j - 1) * n);
    }
}

TEST(MeshmMinc, PrimaryMeshGivenInMesh) {
    MeshRun t;
    // The zero volume of AA 13 makes it and AA 14 inactive although AA 14 has volume 5. The index
    // section after "+++" refers to primary numbering, and the run must stop reading connections
    // there.
    primary(t,
            {element("AA 11", "     ", 10.0, 1.0), element("AA 12", "    1", 20.0, 0.0), element("AA 13", "    4", 0.0, 0.0),
             element("AA 14", "    1", 5.0, 0.0)},
            {connection("AA 11", "AA 12", 3, -1.0), connection("AA 11", "AA 12", 1, 0.999), connection("AA 12", "AA 13", 3, 1.0),
             connection("AA 13", "AA 14", 3, 1.0)},
            {"+++  ", "    1    2    1    2    2    3    3    4"});
    Part p;
    p.j = 3;
    p.option = "MMVER";
    p.fractions = {0.1, 0.3};
    t.run(minc_only(p));
    const Mesh m = parse(t.file("MINC"));
    // Two active elements become three each, and the two inactive ones are copied once.
    ASSERT_EQ(m.el.size(), 3u * 2u + 2u);
    EXPECT_EQ(m.nela, 6);
    // blank material reads 0: fractures 1, matrix 2
    EXPECT_EQ(material_number(*m.find(" A 11")), 1);
    EXPECT_EQ(material_number(*m.find("2A 11")), 2);
    EXPECT_EQ(material_number(*m.find("3A 12")), 3);
    // the element of zero volume and every later one stay as they were
    EXPECT_EQ(m.el[6].name, "AA 13");
    EXPECT_EQ(material_number(m.el[6]), 4);
    EXPECT_EQ(m.el[7].name, "AA 14");
    EXPECT_EQ(m.el[7].vol, 5.0);
    // The given 0.1 and 0.3 leave 0.6 for the core, so 20.0 splits into 2, 6 and 12.
    EXPECT_NEAR(m.find("2A 12")->vol, 20.0 * 0.3, 1e-12);
    EXPECT_NEAR(m.find("3A 12")->vol, 20.0 * 0.6, 1e-12);
    EXPECT_NEAR(m.find("3A 11")->ahtx, 0.6, 1e-12);

    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& c : m.cn) got.emplace_back(c.n1, c.n2);
    const std::vector<std::pair<std::string, std::string>> want = {
        {" A 11", " A 12"}, {"2A 11", "2A 12"}, {"3A 11", "3A 12"},   // vertical (cosine -1): matrix too
        {" A 11", " A 12"},                                           // cosine 0.999: fractures only
        {" A 12", "AA 13"}, {"2A 12", "AA 13"}, {"3A 12", "AA 13"},   // inactive side keeps its name
        {"AA 13", "AA 14"},                                           // both inactive
        {" A 11", "2A 11"}, {"2A 11", "3A 11"}, {" A 12", "2A 12"}, {"2A 12", "3A 12"}};
    EXPECT_EQ(got, want);
    // The second record joins the parts numbered 2, so the area 3.0 shrinks to 0.9.
    EXPECT_NEAR(m.cn[1].area, 3.0 * 0.3, 1e-12);
    EXPECT_EQ(t.r.drv.np.primary_elements, 4);
    EXPECT_EQ(t.r.drv.np.primary_active, 2);
    EXPECT_EQ(t.r.drv.np.primary_connections, 4);
    EXPECT_TRUE(t.listed("            THE PRIMARY MESH HAS    4 ELEMENTS (    2 ACTIVE) AND    4 CONNECTIONS (INTERFACES) BETWEEN THEM"));
    // The four primary connections give 3 + 1 + 3 + 1 = 8 records, and two links inside each of
    // the two active elements make 12.
    EXPECT_TRUE(t.listed("          THE SECONDARY MESH HAS    8 ELEMENTS (    6 ACTIVE) AND   12 CONNECTIONS (INTERFACES) BETWEEN THEM"));
}

// An inactive element that shares its last four characters with an active
// one stays itself in the connections.
TEST(MeshmMinc, InactiveNamesakeKeepsItsConnections) {
    MeshRun t;
    // BA 11 has zero volume and ends in the same four characters as the active AA 11. CA 11
    // appears in no element record at all.
    primary(t, {element("AA 11", "    1", 1.0, 0.0), element("AA 12", "    1", 1.0, 0.0), element("BA 11", "    1", 0.0, 0.0)},
            {connection("AA 12", "BA 11", 1, 0.0), connection("CA 11", "AA 12", 1, 0.0)});
    t.run(minc_only(Part{}));
    const Mesh m = parse(t.file("MINC"));
    ASSERT_GE(m.cn.size(), 2u);
    // Looking names up by their last four characters would turn BA 11 into " A 11" and join the
    // wrong element; the full name has to match.
    EXPECT_EQ(m.cn[0].n1 + m.cn[0].n2, " A 12BA 11");
    EXPECT_EQ(m.cn[1].n1 + m.cn[1].n2, "CA 11 A 12");
}

TEST(MeshmMinc, Faults) {
    struct Case {
        std::vector<std::string> elements;
        std::string want;
    } cases[] = {
        // only the last four name characters survive: these two would merge
        {{element("AA 11", "    1", 1.0, 0.0), element("BA 11", "    1", 1.0, 0.0)}, "IS ALREADY TAKEN BY PRIMARY ELEMENT \"AA 11\""},
        // a negative volume does not fit ES10.4: the loader could not read it back
        {{element("AA 11", "    1", 1.0, 0.0), element("AA 12", "    1", -1.0, 0.0)}, "DOES NOT FIT ITS 10-COLUMN FIELD IN FILE *MINC*"},
        {{element("AA 11", "ROCK1", 1.0, 0.0)}, "Error in file MESH, line 2, field material (columns 16-20)"},
        {{element("AA 11", "99999", 1.0, 0.0)}, "material number = 100000 DOES NOT FIT"},
    };
    // No connections are given, since these faults must already show in the element records.
    for (const auto& c : cases) {
        MeshRun t;
        primary(t, c.elements, {});
        Part p;
        const std::string msg = t.stop_message(minc_only(p));
        EXPECT_NE(msg.find(c.want), std::string::npos) << msg;
    }
    {
        // a generated mesh with more than 35 layers names its layers 1 and 36
        // alike in the last four characters
        MeshRun t;
        const std::string msg = t.stop_message(xyz_then_minc(1, 1, 36, Part{}));
        EXPECT_NE(msg.find("SECONDARY ELEMENT NAME \" 11 1\" OF PRIMARY ELEMENT \"B11 1\""), std::string::npos) << msg;
    }
    {
        MeshRun t;
        // A wrong heading in the first record, written without primary(), must stop the run before
        // any element is read.
        t.r.files.get("MESH").write("ELEMX");
        EXPECT_EQ(t.stop_message(minc_only(Part{})), "HAVE READ UNKNOWN BLOCK LABEL \"ELEMX\" ON FILE *MESH* --- STOP EXECUTION ---");
    }
    struct Input {
        std::vector<std::string> records;
        std::string want;
    } inputs[] = {
        {{"MINC", "PARTS ONE-D"}, "HAVE READ UNKNOWN BLOCK LABEL \"PARTS\" IN MINC MODULE --- STOP EXECUTION ---"},
        {{"MINC", "PART FOUR-"}, "HAVE READ UNKNOWN PROXIMITY FUNCTION IDENTIFIER  *FOUR-* ---   STOP EXECUTION"},
        {{"MINC", "PART ONE-D", "  1  1OUT  1.000E+00", " 1.000E-01", ""}, "field J (columns 1-3)"},
        {{"MINC", "PART ONE-D", " 36  1OUT  1.000E+00", " 1.000E-01", ""}, "field J (columns 1-3)"},
        {{"MINC", "PART ONE-D", "  2  3OUT  1.000E+00", " 1.000E-01", ""}, "field NV (columns 4-6)"},
        {{"MINC", "PART ONE-D", "  2  1OUT ", " 1.000E-01", ""}, "field PAR(1) (columns 11-20)"},
    };
    for (const auto& c : inputs) {
        MeshRun t;
        // The primary mesh is valid here, so the stop has to come from the MINC records. The J
        // values tried, 1 and 36, leave no matrix at all or exceed the 35 one-character prefixes;
        // NV = 3 exceeds J = 2; and the last record ends before the columns of PAR(1).
        primary(t, {element("AA 11", "    1", 1.0, 0.0)}, {});
        const std::string msg = t.stop_message(c.records);
        EXPECT_NE(msg.find(c.want), std::string::npos) << msg;
    }
}
