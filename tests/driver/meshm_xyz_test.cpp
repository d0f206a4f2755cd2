#include <cmath>
#include <numbers>
#include <set>

#include "meshm_fixture.hpp"

using namespace meshm_test;
using kx::fmt::I;

namespace {

std::string inc(const std::string& axis, i64 no, double del) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10.4f", del);
    return axis + "   " + I(no, 5) + buf;
}

std::string angle(double deg) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10.4f", deg);
    return buf;
}

// An XYZ block with uniform increments along each axis, ended by a blank record,
// followed by the blank label that ends the MESHM data.
std::vector<std::string> box(i64 nx, double dx, i64 ny, double dy, i64 nz, double dz, double deg = 0.0) {
    return {"XYZ", angle(deg), inc("NX", nx, dx), inc("NY", ny, dy), inc("NZ", nz, dz), "", ""};
}

double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

}  // namespace

// Element, active-element and connection counts of generated boxes.
TEST(MeshmXyz, CountsLoadAsExpected) {
    struct Case {
        i64 nx, ny, nz;
    } cases[] = {{1, 1, 1}, {10, 1, 1}, {1, 7, 1}, {1, 1, 6}, {4, 3, 1}, {3, 4, 5}, {100, 1, 2}, {2, 36, 3}, {0, 3, 3}};
    for (const auto& c : cases) {
        MeshRun t;
        t.run(box(c.nx, 1.5, c.ny, 2.0, c.nz, 0.5));
        const Mesh m = parse(t.file("MESH"));
        const i64 n = c.nx * c.ny * c.nz;
        const i64 ncon = (c.nx > 0 ? (c.nx - 1) * c.ny * c.nz + c.nx * (c.ny - 1) * c.nz + c.nx * c.ny * (c.nz - 1) : 0);
        EXPECT_EQ(static_cast<i64>(m.el.size()), n) << c.nx << "x" << c.ny << "x" << c.nz;
        EXPECT_EQ(m.nela, n);
        EXPECT_EQ(static_cast<i64>(m.cn.size()), ncon);
        std::set<std::string> names;
        for (const auto& e : m.el) names.insert(e.name);
        EXPECT_EQ(static_cast<i64>(names.size()), n) << "names not unique";
        for (const auto& e : m.el) EXPECT_EQ(material_number(e), 1);
    }
}

// Volumes and interface areas against the box; coordinates are node centres;
// connection distances add up to the node spacing.
TEST(MeshmXyz, GeometryOfAVariableBox) {
    MeshRun t;
    // X increments given as a list on two records (DEL blank), Y and Z uniform, tilt 30 degrees.
    t.run({"XYZ", angle(30.0), inc("NX", 10, 0.0), "       1.0       2.0       3.0       4.0       1.0       1.0       2.0       2.0",
           "       0.5       0.5", inc("NY", 3, 4.0), inc("NZ", 2, 5.0), inc("NZ", 1, 2.0), "", ""});
    const Mesh m = parse(t.file("MESH"));
    const std::vector<double> dx = {1, 2, 3, 4, 1, 1, 2, 2, 0.5, 0.5};
    const double lx = 17.0, ly = 12.0, lz = 12.0;
    ASSERT_EQ(m.el.size(), 10u * 3u * 3u);
    double vsum = 0.0, top = 0.0;
    for (const auto& e : m.el) {
        vsum += e.vol;
        top += e.ahtx;
    }
    EXPECT_LT(rel(vsum, lx * ly * lz), E4);
    // heat exchange through the top and the bottom faces
    EXPECT_LT(rel(top, 2.0 * lx * ly), E4);

    // element (i, j, k) is entry ((i-1) NY + (j-1)) NZ + k in file order
    double x = 0.0;
    for (int i = 1; i <= 10; ++i) {
        const double xc = x + 0.5 * dx[static_cast<std::size_t>(i - 1)];
        x += dx[static_cast<std::size_t>(i - 1)];
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k) {
                const Element& e = m.el[static_cast<std::size_t>(((i - 1) * 3 + (j - 1)) * 3 + k - 1)];
                const double dz = k == 3 ? 2.0 : 5.0;
                const double zc = k == 1 ? -2.5 : k == 2 ? -7.5 : -11.0;
                EXPECT_LT(rel(e.vol, dx[static_cast<std::size_t>(i - 1)] * 4.0 * dz), E4) << e.name;
                EXPECT_LT(rel(e.x, xc), E4) << e.name;
                EXPECT_LT(rel(e.y, 4.0 * j - 2.0), E4) << e.name;
                EXPECT_LT(rel(e.z, zc), E4) << e.name;
            }
    }

    // Each connection joins neighbours along one axis: the distances to the
    // interface add up to the node spacing, the area is the shared face and
    // the gravity cosine is the downward component of the unit vector of the
    // (tilted) axis.
    const double sin30 = std::sin(std::numbers::pi / 6.0), cos30 = std::cos(std::numbers::pi / 6.0);
    double area_x = 0.0;
    for (const auto& c : m.cn) {
        const Element* a = m.find(c.n1);
        const Element* b = m.find(c.n2);
        ASSERT_TRUE(a && b);
        const double sx = b->x - a->x, sy = b->y - a->y, sz = b->z - a->z;
        switch (c.isot) {
            case 1:
                EXPECT_GT(sx, 0);
                EXPECT_EQ(sy, 0);
                EXPECT_EQ(sz, 0);
                EXPECT_LT(rel(c.d1 + c.d2, sx), E4);
                EXPECT_EQ(c.beta, 0.0);
                EXPECT_LT(rel(c.area, a->vol / (2.0 * c.d1)), 1e-3);
                area_x += c.area;
                break;
            case 2:
                EXPECT_GT(sy, 0);
                EXPECT_LT(rel(c.d1 + c.d2, sy), E4);
                EXPECT_LT(rel(c.beta, sin30), E4);
                EXPECT_LT(rel(c.area, a->vol / (2.0 * c.d1)), 1e-3);
                break;
            case 3:
                EXPECT_LT(sz, 0);
                EXPECT_LT(rel(c.d1 + c.d2, -sz), E4);
                EXPECT_LT(rel(c.beta, cos30), E4);
                EXPECT_LT(rel(c.area, a->vol / (2.0 * c.d1)), 1e-3);
                break;
            default:
                ADD_FAILURE() << "direction " << c.isot;
        }
    }
    // nine interfaces across X, each the full Y-Z face of the box
    EXPECT_LT(rel(area_x, 9.0 * ly * lz), E4);
}

TEST(MeshmXyz, GravityCosinesOfUprightAndVerticalY) {
    for (double deg : {0.0, 90.0}) {
        MeshRun t;
        t.run(box(1, 1.0, 2, 1.0, 2, 1.0, deg));
        const Mesh m = parse(t.file("MESH"));
        for (const auto& c : m.cn) {
            if (c.isot == 2) {
                EXPECT_EQ(c.beta, deg == 0.0 ? 0.0 : 1.0);
            }
            if (c.isot == 3) {
                if (deg == 0.0) {
                    EXPECT_EQ(c.beta, 1.0);
                } else {
                    // cos(90 deg) with pi taken as 3.14159265
                    EXPECT_NEAR(c.beta, std::cos(3.14159265 / 2.0), 1e-12);
                    EXPECT_GT(c.beta, 1e-9);
                }
            }
        }
    }
}

TEST(MeshmXyz, NodesOfUniformIncrementsAndOneLayer) {
    MeshRun t;
    t.run(box(10, 2.0, 1, 3.0, 1, 4.0));
    const Mesh m = parse(t.file("MESH"));
    ASSERT_EQ(m.el.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(m.el[static_cast<std::size_t>(i)].x, 1.0 + 2.0 * i);
        // a single layer exchanges heat through its top and its bottom
        EXPECT_DOUBLE_EQ(m.el[static_cast<std::size_t>(i)].ahtx, 2.0 * 2.0 * 3.0);
    }
    for (const auto& c : m.cn) EXPECT_EQ(c.isot, 1);
}

TEST(MeshmXyz, NegativeCountShortensTheAxis) {
    MeshRun t;
    t.run({"XYZ", angle(0.0), inc("NX", 5, 1.0), inc("NX", -2, 0.0), "", inc("NY", 1, 1.0), inc("NZ", 1, 1.0), "", ""});
    EXPECT_EQ(parse(t.file("MESH")).el.size(), 3u);
}

TEST(MeshmXyz, ElementNames) {
    MeshRun t;
    t.run(box(100, 1.0, 1, 1.0, 1, 1.0));
    const Mesh m = parse(t.file("MESH"));
    EXPECT_EQ(m.el[0].name, "A11 1");
    EXPECT_EQ(m.el[98].name, "A1199");
    EXPECT_EQ(m.el[99].name, "B11 1");

    MeshRun u;
    u.run(box(1, 1.0, 36, 1.0, 36, 1.0));
    const Mesh w = parse(u.file("MESH"));
    // j = 36, k = 36: second block of both; first character 10 + 1 + 2*1 = "D"
    EXPECT_EQ(w.el.back().name, "D11 1");
    EXPECT_EQ(w.el[34].name, "AZ1 1");   // k = 35
    EXPECT_EQ(w.el[35].name, "B11 1");   // k = 36
}

TEST(MeshmXyz, PrintoutOrientation) {
    struct Case {
        i64 nx, ny, nz;
        int want;
    } cases[] = {{2, 3, 4, 1}, {5, 5, 5, 1}, {4, 4, 2, 6}, {2, 4, 3, 2}, {3, 2, 4, 3},
                 {4, 2, 3, 4}, {3, 4, 2, 5}, {3, 3, 5, 3}, {1, 1, 7, 3}};
    for (const auto& c : cases) EXPECT_EQ(kx::driver::pcar_case(c.nx, c.ny, c.nz), c.want) << c.nx << c.ny << c.nz;

    MeshRun t;
    t.run(box(4, 1.0, 4, 1.0, 2, 1.0));
    EXPECT_TRUE(t.listed(" *" + std::string(20, ' ') + "THE MESH WILL BE PRINTED AS SLICES FOR K = 1 TO K = NZ =   2" +
                         std::string(49, ' ') + "*"));
    EXPECT_TRUE(t.listed(" SLICE WITH K =   2"));
    // row J = 1 of slice K = 2: elements (i, 1, 2) for i = 1..4
    EXPECT_TRUE(t.listed("  J =    1   A21 1 A21 2 A21 3 A21 4"));
    for (const auto& l : t.listing())
        if (l.rfind(" *", 0) == 0 && l.size() > 124) {
            EXPECT_EQ(l.size(), 132u) << l;
        }
}

TEST(MeshmXyz, CapacityAndNameLimits) {
    {
        // 100,000 elements: the largest mesh the generator takes
        MeshRun t;
        t.run(box(50, 1.0, 50, 1.0, 40, 1.0));
        EXPECT_EQ(t.file("MESH").size(), 1u + 100000u + 2u + (49u * 50 * 40 + 50u * 49 * 40 + 50u * 50 * 39) + 1u);
    }
    MeshRun t;
    EXPECT_NE(t.stop_message(box(50, 1.0, 50, 1.0, 41, 1.0)).find("EXCEEDS THE CAPACITY OF 100000"), std::string::npos);
    // 26 blocks of 99 along X exhaust the first name character
    MeshRun u;
    const std::string msg = u.stop_message(box(26 * 99 + 1, 1.0, 1, 1.0, 1, 1.0));
    EXPECT_NE(msg.find("IDENTIFIER CHARACTER NO. 36"), std::string::npos) << msg;
}

TEST(MeshmXyz, EndOfInputInsideTheData) {
    MeshRun t;
    const std::string msg = t.stop_message({"XYZ", angle(0.0), inc("NX", 3, 0.0), "       1.0"});
    EXPECT_NE(msg.find("flow.inp"), std::string::npos) << msg;
    EXPECT_NE(msg.find("end of file"), std::string::npos) << msg;
}
