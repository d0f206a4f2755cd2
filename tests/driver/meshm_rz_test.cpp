/*
 * Drives the radial (RZ2D and RZ2DL) mesh generator with small input decks and checks the result
 * against closed-form geometry. The helpers turn radii and thicknesses into fixed-width records,
 * and block() joins them under a label in the order given. Each deck goes through a fresh MeshRun.
 * The checks then parse the MESH file it wrote, search its listing, or read the radius and layer
 * arrays left in the driver state. Values from the file are compared to the looser tolerance E4,
 * computed radii to 1e-8. Decks that must fail are checked by their stop message or exception.
 */
#include <cmath>
#include <numbers>
#include <set>

#include "meshm_fixture.hpp"

using namespace meshm_test;
using kx::fmt::I;

namespace {

constexpr double PI = std::numbers::pi;

// The width is a minimum, not a limit: 1000.0 fills the ten columns, but 100000.0 needs eleven and
// would shift every later field of the record. Keep test values below that.
std::string f10(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10.4f", v);
    return buf;
}
std::string blank10() { return std::string(10, ' '); }

// Packs eight ten-column fields to a record, so ten values give one record of eight and one of
// two.
std::vector<std::string> values(const std::vector<double>& v) {
    std::vector<std::string> out;
    std::string line;
    for (std::size_t k = 0; k < v.size(); ++k) {
        line += f10(v[k]);
        if (k % 8 == 7) {
            out.push_back(line);
            line.clear();
        }
    }
    // A full last record has already been pushed, so eight values leave nothing here. An empty
    // list still yields one blank record.
    if (!line.empty() || v.empty()) out.push_back(line);
    return out;
}

std::vector<std::string> radii(const std::vector<double>& r) {
    std::vector<std::string> out = {"RADII", I(static_cast<i64>(r.size()), 5)};
    for (auto& l : values(r)) out.push_back(l);
    return out;
}

std::vector<std::string> layers(const std::vector<double>& h) {
    std::vector<std::string> out = {"LAYER", I(static_cast<i64>(h.size()), 5)};
    for (auto& l : values(h)) out.push_back(l);
    return out;
}

// The order of the parts matters, because LOGAR and EQUID continue from the last radius already
// given.
std::vector<std::string> block(const std::string& label, std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out = {label};
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    out.push_back("");   // end of the MESHM data
    return out;
}

// The error is relative to b, the expected value. The floor avoids 0/0, so rel(0, 0) is 0, while
// any visible nonzero a against b = 0 gives a huge number. An expected zero must therefore be met
// practically exactly.
double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

}  // namespace

// N radii bound N - 1 rings. Six radii and three layers give 5 * 3 = 15 elements and 4 * 3 + 5 * 2
// = 22 connections.
TEST(MeshmRz, CountsLoadAsExpected) {
    struct Case {
        i64 nradii, nlay;
    } cases[] = {{2, 1}, {5, 1}, {2, 4}, {6, 3}, {101, 2}, {1, 3}};
    for (const auto& c : cases) {
        std::vector<double> r, h(static_cast<std::size_t>(c.nlay), 2.0);
        for (i64 i = 1; i <= c.nradii; ++i) r.push_back(0.5 * static_cast<double>(i));
        for (const char* label : {"RZ2D", "RZ2DL"}) {
            MeshRun t;
            t.run(block(label, {radii(r), layers(h)}));
            const Mesh m = parse(t.file("MESH"));
            const i64 nr = c.nradii - 1;
            EXPECT_EQ(static_cast<i64>(m.el.size()), nr * c.nlay) << label << " " << c.nradii;
            EXPECT_EQ(m.nela, nr * c.nlay);
            // A single radius leaves no rings, and the formula would then give -nlay, hence the
            // separate zero.
            EXPECT_EQ(static_cast<i64>(m.cn.size()), (nr > 0 ? (nr - 1) * c.nlay + nr * (c.nlay - 1) : 0));
            std::set<std::string> names;
            for (const auto& e : m.el) names.insert(e.name);
            // A set drops duplicates, so equal counts mean that no two elements share a name.
            EXPECT_EQ(static_cast<i64>(names.size()), nr * c.nlay);
        }
    }
}

// Ring volumes and interface areas of given radii and layers against
// pi (R^2 - r^2) H and 2 pi r H.
TEST(MeshmRz, RingGeometryClosedForms) {
    const std::vector<double> r = {0.1, 0.5, 1.0, 2.5, 4.0, 10.0};
    const std::vector<double> h = {3.0, 1.0, 6.0};
    MeshRun t;
    t.run(block("RZ2D", {radii(r), layers(h)}));
    const Mesh m = parse(t.file("MESH"));
    ASSERT_EQ(m.el.size(), 15u);
    double total = 0.0;
    for (const auto& e : m.el) total += e.vol;
    // The layers add up to 3 + 1 + 6 = 10, the last factor.
    EXPECT_LT(rel(total, PI * (10.0 * 10.0 - 0.1 * 0.1) * 10.0), E4);
    // RZ2D order: ring by ring, layer by layer within a ring
    const double zc[3] = {-1.5, -3.5, -7.0};
    for (std::size_t i = 0; i + 1 < r.size(); ++i)
        for (std::size_t k = 0; k < h.size(); ++k) {
            // The 3 is the number of layers. This index holds for RZ2D order only; RZ2DL runs
            // through the rings first.
            const Element& e = m.el[i * 3 + k];
            const double ring = PI * (r[i + 1] * r[i + 1] - r[i] * r[i]);
            EXPECT_LT(rel(e.vol, ring * h[k]), E4) << e.name;
            EXPECT_LT(rel(e.x, 0.5 * (r[i] + r[i + 1])), E4) << e.name;
            // Nodes sit at mid-layer below a top at z = 0: the second is at -(3 + 1/2) = -3.5.
            EXPECT_LT(rel(e.z, zc[k]), E4) << e.name;
            // Only the top and bottom layers have an outer horizontal face, so the middle one of
            // the three expects zero.
            EXPECT_LT(rel(e.ahtx, k == 1 ? 0.0 : ring), E4) << e.name;
        }
    for (const auto& c : m.cn) {
        const Element* a = m.find(c.n1);
        const Element* b = m.find(c.n2);
        ASSERT_TRUE(a && b);
        if (c.isot == 1) {
            // the interface lies at one radius between the two nodes of a layer
            EXPECT_EQ(a->z, b->z);
            EXPECT_LT(rel(a->x + c.d1, b->x - c.d2), E4);
            EXPECT_EQ(c.beta, 0.0);
        } else {
            // vertical: the first element lies above the second
            ASSERT_EQ(c.isot, 3);
            EXPECT_EQ(a->x, b->x);
            EXPECT_LT(rel(c.d1 + c.d2, a->z - b->z), E4);
            EXPECT_EQ(c.beta, 1.0);
        }
    }
    // radial interfaces of every layer: 2 pi r_i H_k
    for (std::size_t k = 0; k < h.size(); ++k) {
        std::vector<double> ring;
        for (const auto& c : m.cn)
            if (c.isot == 1 && m.find(c.n1)->z == zc[k]) ring.push_back(c.area);
        ASSERT_EQ(ring.size(), 4u);
        // Relies on the connections of a layer being listed from the inside out. Six radii leave
        // four interior ones, r[1] to r[4]; the innermost and outermost bound the mesh and connect
        // nothing.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_LT(rel(ring[i], 2.0 * PI * r[i + 1] * h[k]), E4);
    }
    // vertical interfaces of ring i: its horizontal area pi (r_{i+1}^2 - r_i^2)
    for (const auto& c : m.cn)
        if (c.isot == 3)
            for (std::size_t i = 0; i + 1 < r.size(); ++i)
                if (std::fabs(m.find(c.n1)->x - 0.5 * (r[i] + r[i + 1])) < 1e-3) {
                    EXPECT_LT(rel(c.area, PI * (r[i + 1] * r[i + 1] - r[i] * r[i])), E4);
                }
}
// LOGAR radii: increments DR q^k of one factor q, ending at RLOG.
TEST(MeshmRz, LogarithmicRadiiFormAGeometricSeries) {
    struct Case {
        double r1;   // single given radius before LOGAR
        i64 n;
        double rlog, dr;
    } cases[] = {{0.1, 20, 1000.0, 0.05}, {1.0, 10, 100.0, 0.0}, {0.2, 5, 1.0, 0.3}, {0.5, 1, 7.0, 0.5}};
    for (const auto& c : cases) {
        MeshRun t;
        // The count takes columns 1-5, five blanks follow, then RLOG and DR. A dr of 0.0 in the
        // table stands for a blank DR field.
        t.run(block("RZ2D", {radii({c.r1}), {"LOGAR", I(c.n, 5) + "     " + f10(c.rlog) + (c.dr == 0.0 ? blank10() : f10(c.dr))},
                             layers({1.0})}));
        const auto& rad = t.r.drv.w1.radius;
        ASSERT_EQ(rad.size(), c.n + 1);
        const double dr = c.dr == 0.0 ? c.r1 : c.dr;   // blank DR: the last increment, r(1) - 0
        EXPECT_LT(rel(rad(c.n + 1), c.rlog), 1e-8) << c.n;
        // DR is the increment before the series, so the first new step is already DR * q. With r1
        // = 0.5, n = 1, RLOG = 7 and DR = 0.5, q is 6.5 / 0.5 = 13.
        const double q = (rad(2) - rad(1)) / dr;
        for (i64 k = 1; k <= c.n; ++k)
            EXPECT_LT(rel(rad(k + 1) - rad(k), dr * std::pow(q, static_cast<double>(k))), 1e-8) << k;
        EXPECT_EQ(t.r.drv.w2.nr, c.n);
    }
}

TEST(MeshmRz, EquidistantAndLogarithmicEdgeCases) {
    {
        // EQUID first: starts from radius 0 without making 0 a radius
        MeshRun t;
        // Three steps of 1.0 from zero give radii 1, 2, 3 and so two rings, not three.
        t.run(block("RZ2D", {{"EQUID", "    3     " + f10(1.0)}, layers({1.0})}));
        const auto& rad = t.r.drv.w1.radius;
        ASSERT_EQ(rad.size(), 3);
        EXPECT_EQ(rad(1), 1.0);
        EXPECT_EQ(rad(3), 3.0);
        EXPECT_EQ(parse(t.file("MESH")).el.size(), 2u);
    }
    {
        // (RLOG - r)/DR = N: factor 1 after no iteration, equal spacing
        MeshRun t;
        // Here (3.0 - 1.0) / 0.5 = 4 equals N, giving radii 1.0, 1.5, 2.0, 2.5, 3.0.
        t.run(block("RZ2D", {radii({1.0}), {"LOGAR", "    4     " + f10(3.0) + f10(0.5)}, layers({1.0})}));
        const auto& rad = t.r.drv.w1.radius;
        for (i64 k = 1; k <= 4; ++k) EXPECT_DOUBLE_EQ(rad(k + 1), 1.0 + 0.5 * static_cast<double>(k));
        EXPECT_TRUE(t.listed("       AFTER   0 ITERATIONS FOUND INCREMENT FACTOR RAT =1.00000000E+00"));
    }
    {
        MeshRun t;
        // RLOG = 3 lies inside the last given radius 5, so no growing series can reach it.
        const std::string msg = t.stop_message(block("RZ2D", {radii({5.0}), {"LOGAR", "    4     " + f10(3.0) + f10(0.5)}, layers({1.0})}));
        EXPECT_NE(msg.find("RLOG"), std::string::npos) << msg;
    }
}

TEST(MeshmRz, LayerThicknessRules) {
    MeshRun t;
    // A zero thickness repeats the layer above, so 10, 0, 0 becomes 10, 10, 10. A negative one
    // becomes a layer of zero thickness.
    t.run(block("RZ2DL", {radii({1.0, 2.0}), layers({10.0, 0.0, 0.0, 5.0, -3.0})}));
    const auto& h = t.r.drv.w1.layer_thickness;
    ASSERT_EQ(h.size(), 5);
    EXPECT_EQ(h(1), 10.0);
    EXPECT_EQ(h(2), 10.0);
    EXPECT_EQ(h(3), 10.0);
    EXPECT_EQ(h(4), 5.0);
    EXPECT_EQ(h(5), 0.0);
    const Mesh m = parse(t.file("MESH"));
    // RZ2DL writes layer by layer, so the last element belongs to the zero-thickness layer. It
    // stays in the file, but nela counts only the other four.
    EXPECT_EQ(m.el.back().vol, 0.0);
    EXPECT_EQ(m.nela, 4);
}

TEST(MeshmRz, OneLayerAndOneRadius) {
    {
        MeshRun t;
        t.run(block("RZ2D", {radii({1.0, 2.0, 3.0}), layers({4.0})}));
        const Mesh m = parse(t.file("MESH"));
        // A single layer exchanges heat through both faces, each of area volume / thickness.
        for (const auto& e : m.el) EXPECT_LT(rel(e.ahtx, 2.0 * e.vol / 4.0), E4);
        for (const auto& c : m.cn) EXPECT_EQ(c.isot, 1);
    }
    {
        MeshRun t;
        // One radius makes no ring, yet both block headers and their closing blank records are
        // still written.
        t.run(block("RZ2D", {radii({1.0}), layers({4.0, 2.0})}));
        const auto& f = t.file("MESH");
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[0], "ELEME ---     0    1    0    0   1.00000     1.000");
        EXPECT_EQ(f[1], "     ");
        EXPECT_EQ(f[2], "CONNE");
        EXPECT_EQ(f[3], "     ");
        EXPECT_TRUE(t.listed(" *" + std::string(20, ' ') + "2-D R-Z MESH WITH NR*NLAY =    0 *   2  =   0 GRID BLOCKS" +
                             std::string(52, ' ') + "*"));
    }
}

TEST(MeshmRz, ElementNamesAndOrder) {
    std::vector<double> r;
    for (int i = 1; i <= 102; ++i) r.push_back(i);
    std::vector<double> h(36, 1.0);
    MeshRun t;
    t.run(block("RZ2DL", {radii(r), layers(h)}));
    const Mesh m = parse(t.file("MESH"));
    ASSERT_EQ(m.el.size(), 101u * 36u);
    // layer by layer: ring i of layer k is entry (k-1) NR + i
    EXPECT_EQ(m.el[0].name, "A1  1");
    EXPECT_EQ(m.el[98].name, "A1 99");
    // The last two columns hold the ring number modulo 100 and the third column the hundreds,
    // blank below 100. Ring 100 thus ends in "1 0".
    EXPECT_EQ(m.el[99].name, "A11 0");
    EXPECT_EQ(m.el[100].name, "A11 1");
    EXPECT_EQ(m.el[101].name, "A2  1");
    // The second character runs through 1-9 and A-Z, 35 in all. Layer 35 gets Z, and layer 36
    // starts again at 1 with the first character moved on to B.
    EXPECT_EQ(m.el[34 * 101].name, "AZ  1");
    EXPECT_EQ(m.el[35 * 101].name, "B1  1");
    // the printout shows the same names, 20 per line
    EXPECT_TRUE(t.listed("  K =    1   A1  1 A1  2 A1  3 A1  4 A1  5 A1  6 A1  7 A1  8 A1  9 A1 10 A1 11 A1 12 A1 13 "
                         "A1 14 A1 15 A1 16 A1 17 A1 18 A1 19 A1 20"));
    EXPECT_TRUE(t.listed("             A1 21 A1 22 A1 23 A1 24 A1 25 A1 26 A1 27 A1 28 A1 29 A1 30 A1 31 A1 32 A1 33 "
                         "A1 34 A1 35 A1 36 A1 37 A1 38 A1 39 A1 40"));

    // RZ2D writes the same elements ring by ring
    MeshRun u;
    u.run(block("RZ2D", {radii(r), layers(h)}));
    const Mesh w = parse(u.file("MESH"));
    ASSERT_EQ(w.el.size(), m.el.size());
    EXPECT_EQ(w.el[1].name, "A2  1");
    std::set<std::string> a, b;
    for (const auto& e : m.el) a.insert(e.name + e.material);
    for (const auto& e : w.el) b.insert(e.name + e.material);
    // Sets ignore file order, so this compares names and materials alone.
    EXPECT_EQ(a, b);
    EXPECT_EQ(parse(u.file("MESH")).cn.size(), m.cn.size());
}

TEST(MeshmRz, Faults) {
    MeshRun t;
    EXPECT_EQ(t.stop_message(block("RZ2D", {radii({1.0, 2.0}), {"RADIU"}})),
              "HAVE READ UNKNOWN BLOCK LABEL RADIU  ---  STOP EXECUTION");
    // decreasing radii give negative half widths that no ES10.4 field holds
    MeshRun u;
    const std::string msg = u.stop_message(block("RZ2D", {radii({3.0, 2.0, 1.0}), layers({1.0})}));
    EXPECT_NE(msg.find("DOES NOT FIT"), std::string::npos) << msg;
    // more elements than the generator's name table holds
    MeshRun w;
    // One radius plus 1000 equal steps gives 1000 rings, times 101 layers.
    const std::string big = w.stop_message(block("RZ2D", {radii({0.5}), {"EQUID", " 1000     " + f10(1.0)},
                                                          layers(std::vector<double>(101, 1.0))}));
    EXPECT_NE(big.find("NR*NLAY = 1000 *101 = 101000 GRID BLOCKS EXCEEDS THE CAPACITY OF 100000"), std::string::npos) << big;
    // ring 3600 would need a 36th identifier character in column 3
    MeshRun x;
    // 3600 / 100 = 36, one past the 35 characters available. The single layer keeps the mesh under
    // the capacity limit, so the name limit is what stops the run.
    const std::string deep = x.stop_message(block("RZ2D", {radii({0.5}), {"EQUID", " 3600     " + f10(1.0)}, layers({1.0})}));
    EXPECT_NE(deep.find("IDENTIFIER CHARACTER NO. 36"), std::string::npos) << deep;
    // end of the input before LAYER
    MeshRun v;
    v.input({"RZ2D", "RADII", "    2", "       1.0       2.0"});
    // Calls the generator directly, since the exception type is checked here and not its text.
    EXPECT_THROW(kx::driver::meshm(v.r), kx::RunStop);
}
