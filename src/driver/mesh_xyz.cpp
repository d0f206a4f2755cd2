// Rectilinear (XYZ) meshes: increments, MESH records, structured printouts.
#include <array>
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

// Gives a ten-column text with four decimals; `what` goes along to mesh::fit together with the raw
// number, so a call has to name the field it fills.
std::string e10(double v, const char* what) { return mesh::fit(fmt::E(v, 10, 4), v, "MESH", what); }

// Node coordinates along one axis from its increments: the first node at
// d(1)/2, then centre to centre; `sign` -1 counts downwards (Z).
std::vector<double> nodes(const std::vector<double>& d, i64 n, double sign) {
    // A negative count gives an empty list, and d[0] is then not touched. For a positive n, d must
    // hold at least n increments.
    std::vector<double> x(static_cast<std::size_t>(std::max<i64>(n, 0)));
    for (i64 i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // Increments 2, 4, 6 give nodes at 1, 4 and 9: half of the first block, then half of each
        // pair of neighbours. With sign -1 the same list gives -1, -4, -9.
        x[u] = i == 0 ? sign * 0.5 * d[0] : x[u - 1] + sign * 0.5 * (d[u - 1] + d[u]);
    }
    return x;
}

// The numbers end six columns apart. pcar passes a start of 13 characters, so the 1 lands in
// column 16 and the 20 ends in column 130.
std::string ruler(const std::string& start) {
    return start + "  1     2     3     4     5     6     7     8     9    10    11    12    13    14    15    16"
                   "    17    18    19    20";
}

void cartesian_banner(Run& r, i64 nx, i64 ny, i64 nz) {
    print(r, std::string(1, r.drv.ff));
    print(r, mesh::stars_line());
    print(r, " *" + std::string(20, ' ') + "CARTESIAN MESH WITH NX*NY*NZ = " + fmt::I(nx, 4) + " *" + fmt::I(ny, 4) +
                 " *" + fmt::I(nz, 4) + "  GRID BLOCKS" + std::string(49, ' ') + "*");
    print(r, mesh::stars_line());
}

}  // namespace

// Works in one pass: read the angle and the increments, check the size, print them, write the
// ELEME and CONNE blocks, then reload the names and hand them to pcar. The counts stay behind in
// r.drv.xyzc.
void gxyz(Run& r) {
    r.vers.call("gxyz", "GXYZ       1.0   21 December 2026",
                "GENERATE A 1, 2, OR 3-D CARTESIAN MESH ON FILE *MESH*");
    RecordFile& m = mesh::opened(r, "MESH");
    // Writing has to begin at the top of MESH, because the read-back at the end rewinds too and
    // takes the first record it meets for this mesh's ELEME header.
    m.rewind();
    const Rec angle = mesh::next_input(r, "XYZ angle record");
    const double deg = mesh::real_at(angle, 1, 10, "DEG");

    // Every XYZ sub-block describes a mesh of its own: counts and lists start empty.
    XyzCounts& cnt = r.drv.xyzc;
    cnt = XyzCounts{};
    // The pointers lead into r.drv.xyzc, so adding to *count[axis] updates the shared counts
    // directly. Index 0, 1, 2 means X, Y, Z here and in `inc`.
    std::array<i64*, 3> count = {&cnt.nx, &cnt.ny, &cnt.nz};
    std::array<std::vector<double>, 3> inc;
    for (;;) {
        const Rec rec = mesh::next_input(r, "XYZ increment record (NX, NY, NZ) or a record ending the XYZ data");
        const std::string word = mesh::cols(rec, 1, 2);
        const int axis = word == "NX" ? 0 : word == "NY" ? 1 : word == "NZ" ? 2 : -1;
        // The record that ends the list is used up here and not put back, so meshm reads its next
        // label from the record after it.
        if (axis < 0) break;
        // Counts add up over records of the same axis: NX with 3 and later NX with 2 gives 5
        // blocks along X, with the increments joined in input order.
        const i64 no = mesh::int_at(rec, 6, 5, "NO");
        const double del = mesh::real_at(rec, 11, 10, "DEL");
        *count[static_cast<std::size_t>(axis)] += no;
        auto& list = inc[static_cast<std::size_t>(axis)];
        // A nonzero DEL stands for NO equal increments, so NO = 3 and DEL = 10 appends 10, 10, 10.
        // A zero DEL means that NO separate values follow on records of their own.
        if (del != 0.0) {
            for (i64 k = 0; k < no; ++k) list.push_back(del);
        } else {
            const std::vector<double> v = mesh::read_values(r, no, "grid increment");
            list.insert(list.end(), v.begin(), v.end());
        }
    }
    // The loops and sizes below use these clamped counts; an axis without increments makes the
    // total 0, and then no element is written.
    const i64 nx = std::max<i64>(cnt.nx, 0), ny = std::max<i64>(cnt.ny, 0), nz = std::max<i64>(cnt.nz, 0);
    const i64 total = nx * ny * nz;
    // The limit applies to the product, not to a single axis, and is tested before the name table
    // is sized or a record is written.
    if (total > mesh::NAME_TABLE)
        stop("CARTESIAN MESH WITH NX*NY*NZ = " + std::to_string(nx) + " *" + std::to_string(ny) + " *" +
             std::to_string(nz) + " = " + std::to_string(total) + " GRID BLOCKS EXCEEDS THE CAPACITY OF " +
             std::to_string(mesh::NAME_TABLE) + " ELEMENTS OF THE MESH GENERATOR --- STOP EXECUTION");

    // Only the sine and cosine are used further on, as gravity cosines: 0 degrees gives 0 for Y
    // connections and 1 for Z connections, 90 degrees swaps the two roles.
    const double theta = 3.14159265 * deg / 180.0;
    const double sn = std::sin(theta), cs = std::cos(theta);

    print(r, "");
    print(r, " GENERATE CARTESIAN MESH WITH NX*NY*NZ = " + fmt::I(cnt.nx, 4) + " *" + fmt::I(cnt.ny, 4) + " *" +
                 fmt::I(cnt.nz, 4) + "  =  " + fmt::I(total, 5) + "  GRID BLOCKS");
    print(r, mesh::stars_line());
    print(r, "");
    print(r, "   THE X-AXIS IS HORIZONTAL; THE Y-AXIS IS ROTATED BY " + fmt::E(deg, 10, 4) +
                 " DEGREES AGAINST THE HORIZONTAL");
    print(r, "");
    print(r, "   THE GRID INCREMENTS ARE AS FOLLOWS");
    // The heads stand 11 columns apart, the width of a blank plus a ten-column number, so they
    // stay above the values printed ten to a line.
    std::string scale(13, ' ');
    for (int d = 1; d <= 9; ++d) scale += std::to_string(d) + std::string(10, ' ');
    scale += "10";
    static constexpr const char* axis_name[3] = {"X", "Y", "Z"};
    const std::array<i64, 3> n = {nx, ny, nz};
    for (std::size_t a = 0; a < 3; ++a) {
        print(r, "");
        print(r, "");
        print(r, std::string("   DELTA-") + axis_name[a] + "  (" + fmt::I(*count[a], 4) + " INCREMENTS)");
        print(r, "");
        print(r, scale);
        print(r, "");
        std::string line;
        for (i64 k = 0; k < n[a]; ++k) {
            // A full line is printed when the next one starts, and the last one after the loop.
            // With 12 increments the first ten go out at k = 10 and the other two at the end.
            if (k % 10 == 0) {
                if (k > 0) print(r, line);
                line = std::string(10, ' ');
            }
            line += ' ' + fmt::E(inc[a][static_cast<std::size_t>(k)], 10, 4);
        }
        if (n[a] > 0) print(r, line);
    }
    print(r, "");
    print(r, mesh::stars_line());

    const std::vector<double>& dx = inc[0];
    const std::vector<double>& dy = inc[1];
    const std::vector<double>& dz = inc[2];
    // Z runs downwards from 0, so its coordinates are negative for positive increments.
    const std::vector<double> xs = nodes(dx, nx, 1.0), ys = nodes(dy, ny, 1.0), zs = nodes(dz, nz, -1.0);
    std::vector<std::string> name(static_cast<std::size_t>(total));
    // Turns one-based i, j, k into a zero-based position with k running fastest, then j, then i.
    // With ny = 3 and nz = 4, block (2, 1, 3) is at (1 * 3 + 0) * 4 + 3 - 1 = 14.
    auto at = [&](i64 i, i64 j, i64 k) { return static_cast<std::size_t>(((i - 1) * ny + (j - 1)) * nz + k - 1); };

    m.write("ELEME");
    // This nesting must stay in step with `at` and with the index formula in pcar and ncar, since
    // the names are later picked by their place in the file.
    for (i64 i = 1; i <= nx; ++i)
        for (i64 j = 1; j <= ny; ++j)
            for (i64 k = 1; k <= nz; ++k) {
                std::string& nm = name[at(i, j, k)];
                nm = xyz_element_name(i, j, k, ny, nz);
                const double a = dx[static_cast<std::size_t>(i - 1)] * dy[static_cast<std::size_t>(j - 1)];
                // Horizontal faces on the outside of the mesh count as exchange area. A single
                // layer has both, hence 2a; with nz = 5, layers 1 and 5 get a and layers 2 to 4
                // get 0.
                const double hx = nz == 1 ? 2.0 * a : (k == 1 || k == nz ? a : 0.0);
                // With a five-character name, volume fills columns 21-30, exchange area 31-40 and
                // the coordinates 51-80. Columns 41-50, the PMX field, are left blank.
                m.write(nm + std::string(10, ' ') + "    1" +
                        e10(a * dz[static_cast<std::size_t>(k - 1)], "element volume") + e10(hx, "heat-exchange area") +
                        std::string(10, ' ') + e10(xs[static_cast<std::size_t>(i - 1)], "X coordinate") +
                        e10(ys[static_cast<std::size_t>(j - 1)], "Y coordinate") +
                        e10(zs[static_cast<std::size_t>(k - 1)], "Z coordinate"));
            }
    m.write("     ");

    m.write("CONNE");
    const std::string gap(19, ' ');
    // A block is linked just to its next neighbour in i, j and k, so an interface is written once.
    // A 2 * 2 * 1 mesh gives two X and two Y connections and none along Z.
    for (i64 i = 1; i <= nx; ++i)
        for (i64 j = 1; j <= ny; ++j)
            for (i64 k = 1; k <= nz; ++k) {
                const auto ui = static_cast<std::size_t>(i - 1), uj = static_cast<std::size_t>(j - 1),
                           uk = static_cast<std::size_t>(k - 1);
                const std::string& here = name[at(i, j, k)];
                // The test also keeps dx[ui + 1] inside the list. The distances are half of either
                // block and the area is the face across X; no cosine is written, as X is
                // horizontal.
                if (i < nx)
                    m.write(here + name[at(i + 1, j, k)] + gap + "1" + e10(0.5 * dx[ui], "connection distance D1") +
                            e10(0.5 * dx[ui + 1], "connection distance D2") + e10(dy[uj] * dz[uk], "connection area"));
                if (j < ny)
                    m.write(here + name[at(i, j + 1, k)] + gap + "2" + e10(0.5 * dy[uj], "connection distance D1") +
                            e10(0.5 * dy[uj + 1], "connection distance D2") + e10(dx[ui] * dz[uk], "connection area") +
                            e10(sn, "gravity cosine"));
                if (k < nz)
                    m.write(here + name[at(i, j, k + 1)] + gap + "3" + e10(0.5 * dz[uk], "connection distance D1") +
                            e10(0.5 * dz[uk + 1], "connection distance D2") + e10(dx[ui] * dy[uj], "connection area") +
                            e10(cs, "gravity cosine"));
            }
    m.write("     ");

    // Read the names back in file order for the printout.
    m.rewind();
    std::string line;
    // Skips the ELEME header, so that the next `total` records are the elements.
    m.read(line);
    r.drv.secpar2.resize(total);
    for (i64 e = 1; e <= total; ++e) {
        m.read(line);
        // secpar2 counts from 1, so entry e holds the name stored at position e - 1 of `name`.
        r.drv.secpar2(e) = fmt::field(line, 1, 5);
    }
    pcar(r, nx, ny, nz);
}

// Slices run along the axis with the fewest blocks and columns along the one with the most. For
// 10, 3, 5 that is slices over J and columns over I, case 4.
int pcar_case(i64 nx, i64 ny, i64 nz) {
    if (nx == ny && ny == nz) return 1;
    const std::array<i64, 3> n = {nx, ny, nz};
    int s = 0, c = 0;
    for (int a = 1; a < 3; ++a) {
        if (n[static_cast<std::size_t>(a)] <= n[static_cast<std::size_t>(s)]) s = a;   // ties: later axis
        if (n[static_cast<std::size_t>(a)] > n[static_cast<std::size_t>(c)]) c = a;    // ties: earlier axis
    }
    // (slice, column) -> case: I,K:1  I,J:2  J,K:3  J,I:4  K,J:5  K,I:6
    static constexpr int table[3][3] = {{0, 2, 1}, {4, 0, 3}, {6, 5, 0}};
    // The zeros on the diagonal are not reached: the smallest and largest axis coincide only when
    // all three counts are equal, and that returned 1 above.
    return table[s][c];
}

// Needs secpar2 filled in file order for the same three counts, as gxyz does just before the call.
void pcar(Run& r, i64 nx, i64 ny, i64 nz) {
    r.vers.call("pcar", "PCAR       1.0   21 December 2026", "PRINT THE STRUCTURE OF A CARTESIAN MESH");
    const int cs = pcar_case(nx, ny, nz) - 1;
    // Read downwards, one position of L1, L2, L3 gives the slice, row and column letters of a
    // case; M1 to M3 hold the matching count names, two characters per case. Case 4 is at position
    // 3: J, K, I.
    static constexpr std::string_view L1 = "IIJJKK", L2 = "JKIKIJ", L3 = "KJKIJI";
    static constexpr std::string_view M1 = "NXNXNYNYNZNZ", M2 = "NYNZNXNZNXNY", M3 = "NZNYNZNXNYNX";
    const std::array<i64, 3> n = {nx, ny, nz};
    auto count_of = [&](char letter) { return n[static_cast<std::size_t>(letter - 'I')]; };
    const auto u = static_cast<std::size_t>(cs);
    const char ls = L1[u], lr = L2[u], lc = L3[u];
    const i64 ns = count_of(ls), nrow = count_of(lr), ncol = count_of(lc);

    cartesian_banner(r, nx, ny, nz);
    const std::string frame = " *" + std::string(120, ' ') + "*";
    auto statement = [&](std::string_view text, char letter, std::string_view cname, i64 cnt) {
        print(r, frame);
        print(r, " *" + std::string(20, ' ') + std::string(text) + letter + " = 1 TO " + letter + " = " +
                     std::string(cname) + " =" + fmt::I(cnt, 4) + std::string(49, ' ') + "*");
    };
    statement("THE MESH WILL BE PRINTED AS SLICES FOR ", ls, M1.substr(2 * u, 2), ns);
    statement("IN EACH MESH SLICE, ROWS WILL GO FROM  ", lr, M2.substr(2 * u, 2), nrow);
    statement("IN EACH ROW, COLUMNS WILL GO FROM      ", lc, M3.substr(2 * u, 2), ncol);
    print(r, frame);

    std::array<i64, 3> ijk{};
    std::vector<const std::string*> row;
    for (i64 s = 1; s <= ns; ++s) {
        print(r, mesh::stars_line());
        print(r, "");
        print(r, std::string(" SLICE WITH ") + ls + " =" + fmt::I(s, 4));
        print(r, "");
        print(r, ruler(std::string("   COLUMN ") + lc + " ="));
        print(r, " ROWS");
        for (i64 rw = 1; rw <= nrow; ++rw) {
            row.clear();
            for (i64 cl = 1; cl <= ncol; ++cl) {
                // Storing the running numbers by letter puts them back in I, J, K order, so one
                // index formula serves all six cases. For 10, 3, 5 with J = 2, K = 1, I = 3 it
                // gives (2 * 3 + 1) * 5 + 1 = 36.
                ijk[static_cast<std::size_t>(ls - 'I')] = s;
                ijk[static_cast<std::size_t>(lr - 'I')] = rw;
                ijk[static_cast<std::size_t>(lc - 'I')] = cl;
                row.push_back(&r.drv.secpar2(((ijk[0] - 1) * ny + (ijk[1] - 1)) * nz + ijk[2]));
            }
            mesh::name_rows(r, std::string("  ") + lr + " = " + fmt::I(rw, 4) + "  ", row);
        }
    }
}

// Keeps one orientation whatever the counts are: slices over I, rows over K, columns over J, the
// same as case 2 of pcar. It too relies on secpar2 being in file order.
void ncar(Run& r, i64 nx, i64 ny, i64 nz) {
    r.vers.call("ncar", "NCAR       1.0   21 December 2026",
                "PRINT THE STRUCTURE OF A CARTESIAN MESH, SLICES FOR I");
    cartesian_banner(r, nx, ny, nz);
    std::vector<const std::string*> row;
    for (i64 i = 1; i <= nx; ++i) {
        print(r, "");
        print(r, " SLICE WITH I =" + fmt::I(i, 4));
        print(r, "");
        print(r, " COLUMN J =    1     2     3     4     5     6     7     8     9    10    11    12    13    14    15"
                 "    16    17    18    19    20");
        print(r, "   ROWS");
        for (i64 k = 1; k <= nz; ++k) {
            row.clear();
            for (i64 j = 1; j <= ny; ++j) row.push_back(&r.drv.secpar2(((i - 1) * ny + (j - 1)) * nz + k));
            mesh::name_rows(r, "  K = " + fmt::I(k, 4) + "  ", row);
        }
    }
}

}  // namespace kx::driver
