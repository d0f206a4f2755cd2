/*
 * Builds integer maps from the blocks of a sparse matrix to the triplets that hold their entries,
 * and uses them to transform the matrix rows and the right-hand side in place. One of the elindx
 * variants must run first, because reassn_maps reads its neighbour lists and turns them into
 * triplet positions. The row operations then reach the values through Rows, where position 0
 * stands for an entry without a triplet. Since the maps store triplet numbers, they stay valid
 * only while the order of the triplets is unchanged.
 */
#include "solvers/preprocess.hpp"

#include <cmath>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "solvers/frames.hpp"

namespace kx::solvers {

using namespace std::string_literals;

// For a given gap this is an insertion sort over elements that far apart, and halving ends at gap
// 1, which leaves the array ordered. For n = 5 the gaps are 2 and 1; for n of 0 or 1 nothing is
// touched.
void sort(i64* a, i64 n) {
    for (i64 gap = n / 2; gap > 0; gap /= 2)
        for (i64 j = 1; j <= n - gap; ++j)
            for (i64 i = j; i >= 1 && a[i - 1] > a[i + gap - 1]; i -= gap) std::swap(a[i - 1], a[i + gap - 1]);
}

namespace {

// Lays out lists of the given sizes, own entry first; returns the fill positions.
std::vector<i64> layout_lists(BlockMaps& m, i64 nel, const std::vector<i64>& size) {
    // The sizes include the own entry. Sizes 3 and 2 give starts 1, 4 and 6, so list i runs from
    // start(i) to start(i + 1) - 1 and d4com2 gets 5 words.
    m.d4com1.resize(nel + 1);
    i64 pos = 1;
    for (i64 i = 1; i <= nel; ++i) {
        m.d4com1(i) = pos;
        pos += size[static_cast<std::size_t>(i)];
    }
    m.d4com1(nel + 1) = pos;
    m.d4com2.resize(pos - 1);
    std::vector<i64> fill(static_cast<std::size_t>(nel + 1));
    for (i64 i = 1; i <= nel; ++i) {
        m.d4com2(m.d4com1(i)) = i;
        fill[static_cast<std::size_t>(i)] = m.d4com1(i) + 1;
    }
    return fill;
}

// Sorts each list and moves the own entry to the front.
void finish_lists(BlockMaps& m, i64 nel) {
    // The sort puts the neighbours below i before those above it, and the swap keeps that
    // grouping: for i = 3 the sorted list 1, 2, 3, 5 becomes 3, 2, 1, 5. The lower part may lose
    // its ascending order, but reassn_maps needs just the grouping.
    for (i64 i = 1; i <= nel; ++i) {
        const i64 a = m.d4com1(i), len = m.d4com1(i + 1) - a;
        i64* list = m.d4com2.data() + (a - 1);
        sort(list, len);
        for (i64 k = 0; k < len; ++k)
            if (list[k] == i) {
                std::swap(list[k], list[0]);
                break;
            }
    }
}

}  // namespace

// The first pass counts the neighbours so that the lists can be laid out contiguously, the second
// writes them. Both passes must skip the same connections, or the counts and the fill positions
// would disagree. Elements above nela keep a list with just their own entry, although they can
// appear as neighbours of others.
void elindx(BlockMaps& m, i64 nel, i64 nela, i64 ncon, const i64* c1, const i64* c2) {
    std::vector<i64> size(static_cast<std::size_t>(nel + 1), 1);
    for (i64 k = 0; k < ncon; ++k) {
        const i64 a = c1[k], b = c2[k];
        if (a == 0 || b == 0) continue;
        if (a <= nela) ++size[static_cast<std::size_t>(a)];
        if (b <= nela) ++size[static_cast<std::size_t>(b)];
    }
    std::vector<i64> fill = layout_lists(m, nel, size);
    for (i64 k = 0; k < ncon; ++k) {
        const i64 a = c1[k], b = c2[k];
        if (a == 0 || b == 0) continue;
        if (a <= nela) m.d4com2(fill[static_cast<std::size_t>(a)]++) = b;
        if (b <= nela) m.d4com2(fill[static_cast<std::size_t>(b)]++) = a;
    }
    finish_lists(m, nel);
    m.nel = nel;
    m.nela = nela;
}

// The relation is one-sided: an entry in row element 2 and column element 5 puts 5 in the list of
// 2, but not 2 in the list of 5.
void elindx_from_triplets(BlockMaps& m, i64 neq, i64 nela, i64 nz, const i64* irn, const i64* icn) {
    // Each element pair that holds an entry becomes one neighbour relation.
    std::vector<std::vector<i64>> nb(static_cast<std::size_t>(nela + 1));
    for (i64 k = 0; k < nz; ++k) {
        const i64 ei = (irn[k] - 1) / neq + 1, ej = (icn[k] - 1) / neq + 1;
        if (ei == ej || ei < 1 || ei > nela || ej < 1 || ej > nela) continue;
        nb[static_cast<std::size_t>(ei)].push_back(ej);
    }
    std::vector<i64> size(static_cast<std::size_t>(nela + 1), 1);
    for (i64 i = 1; i <= nela; ++i) {
        auto& v = nb[static_cast<std::size_t>(i)];
        // Sorting brings repeated neighbours together, so comparing with the last kept value
        // removes the duplicates that come from several entries of one block.
        sort(v.data(), static_cast<i64>(v.size()));
        std::vector<i64> u;
        for (i64 x : v)
            if (u.empty() || u.back() != x) u.push_back(x);
        v.swap(u);
        size[static_cast<std::size_t>(i)] += static_cast<i64>(v.size());
    }
    std::vector<i64> fill = layout_lists(m, nela, size);
    for (i64 i = 1; i <= nela; ++i)
        for (i64 x : nb[static_cast<std::size_t>(i)]) m.d4com2(fill[static_cast<std::size_t>(i)]++) = x;
    finish_lists(m, nela);
    m.nel = nela;
    m.nela = nela;
}

// Numbers the off-diagonal blocks from the lists, then records for the block entries the number k
// of their triplet. The lists must have the own entry first and the lower neighbours before the
// upper ones. Above a limit it returns before the off-diagonal maps are sized and without setting
// built. If two triplets address the same entry, the later one stays in the map.
std::string reassn_maps(BlockMaps& m, i64 neq, i64 nela, i64 nz, const i64* irn, const i64* icn,
                        i64& total) {
    m.neq = neq;
    m.nela = nela;
    const i64 nq2 = neq * neq;
    m.d4aray3.resize(neq * nela);
    for (i64 i = 1; i <= nela; ++i)
        for (i64 r = 1; r <= neq; ++r) m.d4aray3(r + neq * (i - 1)) = (i - 1) * neq + r;
    m.d4aray4.resize(nq2 * nela, 0);
    m.d4com3.resize(nela, 0);
    m.d4com4.resize(nela, 0);
    for (i64 i = 1; i <= nela; ++i) {
        const i64 a = m.d4com1(i), len = m.d4com1(i + 1) - a;   // own entry at a
        i64 nlow = 0;
        // Lower entries come first after the own entry, then the upper ones.
        for (i64 k = 1; k < len; ++k) {
            if (m.d4com2(a + k) < i) ++nlow;
            else break;
        }
        m.d4com3(i) = nlow;
        m.d4com4(i) = len - 1 - nlow;
    }
    // Running sums of the block counts: lower counts 0, 1, 2 give offsets 0, 0, 1, 3, so the q-th
    // lower block of element 3 has number 1 + q. The last sum is the total that is checked against
    // the limit.
    m.d4com7.resize(nela + 1, 0);
    m.d4com5.resize(nela + 1, 0);
    for (i64 i = 1; i <= nela; ++i) {
        m.d4com7(i + 1) = m.d4com7(i) + m.d4com3(i);
        m.d4com5(i + 1) = m.d4com5(i) + m.d4com4(i);
    }
    const i64 nup = m.d4com5(nela + 1), nlo = m.d4com7(nela + 1);
    if (nup > MAP_BLOCK_LIMIT) {
        total = nup;
        return "nconup";
    }
    if (nlo > MAP_BLOCK_LIMIT) {
        total = nlo;
        return "ncondn";
    }
    m.d4aray5.resize(nq2 * nlo, 0);
    m.d4aray6.resize(nq2 * nup, 0);
    for (i64 k = 1; k <= nz; ++k) {
        const i64 ei = (irn[k - 1] - 1) / neq + 1, r = (irn[k - 1] - 1) % neq + 1;
        const i64 ej = (icn[k - 1] - 1) / neq + 1, c = (icn[k - 1] - 1) % neq + 1;
        if (ei < 1 || ei > nela) continue;
        // Within a block the column runs fastest. With neq = 2, row 5 is r = 1 of element 3 and
        // column 2 is c = 2 of element 1, so idx = 2 + 2 * 0 = 2.
        const i64 idx = c + neq * (r - 1);
        if (ei == ej) {
            m.d4aray4(idx + nq2 * (ei - 1)) = k;
            continue;
        }
        const i64 a = m.d4com1(ei);
        const i64 nlow = m.d4com3(ei);
        if (ei < ej) {
            for (i64 q = 1; q <= m.d4com4(ei); ++q)
                if (m.d4com2(a + nlow + q) == ej) {
                    m.d4aray6(idx + nq2 * (m.d4com5(ei) + q - 1)) = k;
                    break;
                }
        } else {
            for (i64 q = 1; q <= nlow; ++q)
                if (m.d4com2(a + q) == ej) {
                    m.d4aray5(idx + nq2 * (m.d4com7(ei) + q - 1)) = k;
                    break;
                }
        }
    }
    m.built = true;
    return {};
}

namespace {

// Whole-row access: every position of row r of element i, block by block and
// column by column, in the same order for every row of the element.
struct Rows {
    const BlockMaps& m;
    TripletSystem& s;

    // Position 0 reads as zero and drops what is written to it, so row operations cannot add
    // entries to the pattern.
    double get(i64 pos) const { return pos == 0 ? 0.0 : s.co[pos - 1]; }
    void set(i64 pos, double v) const {
        if (pos != 0) s.co[pos - 1] = v;
    }
    double& R(i64 r, i64 i) const { return s.rhs[m.rhs(r, i) - 1]; }
    double D(i64 c, i64 r, i64 i) const { return get(m.diag(c, r, i)); }
    void setD(i64 c, i64 r, i64 i, double v) const { set(m.diag(c, r, i), v); }

    template <class F>
    void off_diagonal(i64 i, i64 r, i64 r2, F f) const {
        // Hands f the positions of the same block and column in rows r and r2, so that two rows
        // can be combined entry by entry; either position can be 0.
        const i64 neq = m.neq;
        for (i64 b = 1; b <= m.d4com3(i); ++b)
            for (i64 c = 1; c <= neq; ++c) {
                const i64 blk = m.d4com7(i) + b;
                f(m.lower(blk, c, r), m.lower(blk, c, r2));
            }
        for (i64 b = 1; b <= m.d4com4(i); ++b)
            for (i64 c = 1; c <= neq; ++c) {
                const i64 blk = m.d4com5(i) + b;
                f(m.upper(blk, c, r), m.upper(blk, c, r2));
            }
    }
    // row r += f * row j over the off-diagonal blocks
    void add_off(i64 i, i64 r, i64 j, double f) const {
        off_diagonal(i, r, j, [&](i64 pr, i64 pj) {
            if (pr != 0 && pj != 0) s.co[pr - 1] += f * s.co[pj - 1];
        });
    }
    void scale_off(i64 i, i64 r, double f) const {
        off_diagonal(i, r, r, [&](i64 pr, i64) {
            if (pr != 0) s.co[pr - 1] *= f;
        });
    }
    // whole row r += f * whole row j (right-hand side and every block)
    void add_row(i64 i, i64 r, i64 j, double f) const {
        R(r, i) += f * R(j, i);
        for (i64 c = 1; c <= m.neq; ++c) {
            const i64 pr = m.diag(c, r, i), pj = m.diag(c, j, i);
            if (pr != 0 && pj != 0) s.co[pr - 1] += f * s.co[pj - 1];
        }
        add_off(i, r, j, f);
    }
    void scale_row(i64 i, i64 r, double f) const {
        R(r, i) *= f;
        for (i64 c = 1; c <= m.neq; ++c) {
            const i64 pr = m.diag(c, r, i);
            if (pr != 0) s.co[pr - 1] *= f;
        }
        scale_off(i, r, f);
    }
};

// Removes a zero at (r, r) by adding 1.75 times the first other row of the element whose column r
// is non-zero; a value of 4 there makes the diagonal 7. The right-hand side and the off-diagonal
// blocks take part, because changing the diagonal block alone would alter the solution. Without
// such a row nothing changes.
void level2(const Rows& w, i64 neq, i64 nela) {
    for (i64 i = 1; i <= nela; ++i)
        for (i64 r = 1; r <= neq; ++r) {
            if (w.D(r, r, i) != 0.0) continue;
            for (i64 m = 1; m <= neq; ++m) {
                if (m == r || w.D(r, m, i) == 0.0) continue;
                w.add_row(i, r, m, 1.75);
                break;
            }
        }
}

}  // namespace

// Option 1 clears the diagonal block below its diagonal, 2 also clears it above, and 3 then scales
// the diagonal to -1. The pivots are the diagonal entries in their given order, with no row
// exchange, so they must be non-zero when reached. With neq = 1 the option is not consulted and
// the row is scaled to -1.
void mtrxpr_kernel(const BlockMaps& m, i64 option, TripletSystem& s) {
    const Rows w{m, s};
    const i64 neq = m.neq;
    for (i64 i = 1; i <= m.nela; ++i) {
        if (neq == 1) {
            w.scale_row(i, 1, -1.0 / w.D(1, 1, i));
            w.setD(1, 1, i, -1.0);
            continue;
        }
        for (i64 j = 1; j <= neq - 1; ++j) {
            const double p = w.D(j, j, i);
            for (i64 r = j + 1; r <= neq; ++r) {
                // For the rows (2, 1) and (4, 5), f = 4 / 2 = 2 and the second row becomes (0, 3).
                // The same f is applied to the right-hand side and the off-diagonal blocks.
                const double f = w.D(j, r, i) / p;
                w.R(r, i) -= f * w.R(j, i);
                for (i64 c = j + 1; c <= neq; ++c) w.setD(c, r, i, w.D(c, r, i) - f * w.D(c, j, i));
                w.add_off(i, r, j, -f);
            }
            for (i64 r = j + 1; r <= neq; ++r) w.setD(j, r, i, 0.0);
        }
        if (option >= 2) {
            // Going from the last column back, row j has nothing left to the right of its
            // diagonal, so within the block just column j of the rows above changes. In the
            // example f = 1 / 3 and the first row becomes (2, 0).
            for (i64 j = neq; j >= 2; --j) {
                const double p = w.D(j, j, i);
                for (i64 r = 1; r <= j - 1; ++r) {
                    const double f = w.D(j, r, i) / p;
                    w.R(r, i) -= f * w.R(j, i);
                    w.add_off(i, r, j, -f);
                }
                for (i64 r = 1; r <= j - 1; ++r) w.setD(j, r, i, 0.0);
            }
        }
        if (option == 3) {
            for (i64 j = 1; j <= neq; ++j) {
                const double f = -1.0 / w.D(j, j, i);
                w.R(j, i) *= f;
                w.scale_off(i, j, f);
                w.setD(j, j, i, -1.0);
            }
        }
    }
}

namespace {

// Level 5: multiply each element row block by minus the inverse of its
// diagonal block (NEQ 3), or by the inverse of the leading 2 x 2 block.
bool invert_blocks(const Rows& w, i64 neq, i64 nela) {
    // For neq above 3 the rows after the second are left unchanged. When the result is false, the
    // elements before the singular one have already been transformed.
    const i64 nb = (neq == 3) ? 3 : 2;
    if (neq < 2) return true;
    for (i64 i = 1; i <= nela; ++i) {
        double a[3][3] = {};
        for (i64 r = 1; r <= nb; ++r)
            for (i64 c = 1; c <= nb; ++c) a[r - 1][c - 1] = w.D(c, r, i);
        double inv[3][3] = {};
        double sign = 1.0;
        if (nb == 3) {
            const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
            if (std::abs(det) <= 1.0e-25) return false;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    // The cyclic indices pick the transposed cofactor with its sign built in:
                    // inv[0][1] is (a[2][1] * a[0][2] - a[2][2] * a[0][1]) / det.
                    const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                    inv[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
                }
            sign = -1.0;
        } else {
            const double det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
            inv[0][0] = a[1][1] / det;
            inv[0][1] = -a[0][1] / det;
            inv[1][0] = -a[1][0] / det;
            inv[1][1] = a[0][0] / det;
        }
        // new row r = sign * sum_k inv[r][k] * old row k, over the block's rows
        std::vector<double> rhs(static_cast<std::size_t>(nb));
        // The old values are copied first, since a new row is a sum over them and writing in place
        // would spoil the rows that follow.
        for (i64 k = 1; k <= nb; ++k) rhs[static_cast<std::size_t>(k - 1)] = w.R(k, i);
        for (i64 r = 1; r <= nb; ++r) {
            double t = 0.0;
            for (i64 k = 1; k <= nb; ++k) t += inv[r - 1][k - 1] * rhs[static_cast<std::size_t>(k - 1)];
            w.R(r, i) = sign * t;
        }
        // every column of the row block, diagonal and off-diagonal alike
        auto combine = [&](auto pos_of) {
            double old[3] = {};
            i64 pos[3] = {};
            for (i64 k = 1; k <= nb; ++k) {
                pos[k - 1] = pos_of(k);
                old[k - 1] = w.get(pos[k - 1]);
            }
            for (i64 r = 1; r <= nb; ++r) {
                double t = 0.0;
                for (i64 k = 1; k <= nb; ++k) t += inv[r - 1][k - 1] * old[k - 1];
                w.set(pos[r - 1], sign * t);
            }
        };
        for (i64 c = 1; c <= neq; ++c) combine([&](i64 r) { return w.m.diag(c, r, i); });
        for (i64 b = 1; b <= w.m.d4com3(i); ++b)
            for (i64 c = 1; c <= neq; ++c)
                combine([&](i64 r) { return w.m.lower(w.m.d4com7(i) + b, c, r); });
        for (i64 b = 1; b <= w.m.d4com4(i); ++b)
            for (i64 c = 1; c <= neq; ++c)
                combine([&](i64 r) { return w.m.upper(w.m.d4com5(i) + b, c, r); });
    }
    return true;
}

}  // namespace

// Level 1 and below needs no maps, so an empty BlockMaps will do. Levels 3 and 4 scale the rows
// and then continue into the same zero-diagonal step as level 2. Level 5 and above returns the
// result of invert_blocks.
bool mtrxin_kernel(const BlockMaps& m, i64 level, TripletSystem& s) {
    if (level <= 1) {
        for (i64 k = 0; k < s.nz; ++k)
            if (s.irn[k] == s.icn[k] && s.co[k] == 0.0) s.co[k] = 1.0e-25;
        return true;
    }
    const Rows w{m, s};
    const i64 neq = m.neq, nela = m.nela;
    if (level >= 5) return invert_blocks(w, neq, nela);
    if (level >= 3) {
        for (i64 i = 1; i <= nela; ++i)
            for (i64 r = 1; r <= neq; ++r) {
                // big keeps the sign of the entry of largest magnitude, so dividing by it turns
                // that entry into +1: the row (-4, 2) becomes (1, -0.5). Level 3 looks at the
                // diagonal block alone, level 4 at the whole row.
                double big = 0.0;
                auto consider = [&](i64 pos) {
                    const double v = w.get(pos);
                    if (std::abs(v) > std::abs(big)) big = v;
                };
                for (i64 c = 1; c <= neq; ++c) {
                    consider(m.diag(c, r, i));
                    if (level == 4) {
                        for (i64 b = 1; b <= m.d4com3(i); ++b) consider(m.lower(m.d4com7(i) + b, c, r));
                        for (i64 b = 1; b <= m.d4com4(i); ++b) consider(m.upper(m.d4com5(i) + b, c, r));
                    }
                }
                // A row without a non-zero entry is left as it is.
                if (big != 0.0) w.scale_row(i, r, 1.0 / big);
            }
    }
    level2(w, neq, nela);
    return true;
}

// ------------------------------------------------------------ Run level

namespace {

// The total printed is the block count found by reassn_maps, hence the least value that the limit
// must have for this problem.
[[noreturn]] void map_overflow(Run& r, const std::string& which, i64 total) {
    RecordFile& out = r.out();
    const std::string arr = which == "nconup" ? "isumpp" : "isummm";
    abort_header(out);
    out.write(fmt::X(23) + "THE FIRST DIMENSION OF THE "s + arr + " ARRAY IS INSUFFICIENT FOR THIS PROBLEM");
    out.write(fmt::X(11) + "THE PARAMETER "s + which + " MUST BE AT LEAST "s + fmt::I(total, 10));
    out.write("");
    out.write(fmt::X(32) + "               CORRECT AND TRY AGAIN");
    out.write("");
    out.write(errors20());
    stop("block maps: the parameter "s + which + " must be at least "s + std::to_string(total));
}

// A view with raw pointers into the arrays of the run, not a copy. Build it anew for each use,
// because the arrays may have moved if they grew in between.
TripletSystem flow_system(Run& r) {
    TripletSystem s;
    s.nz = r.drv.ammis.nz;
    s.irn = r.flw.l1.data();
    s.icn = r.flw.l2.data();
    s.co = r.flw.l3.data();
    s.rhs = r.flw.p4.data();
    return s;
}

}  // namespace

void elindx(Run& r) {
    r.vers.call("ELINDX", "ELINDX     1.0      21 December 2026",
                "NEIGHBOUR LISTS OF THE ELEMENTS FOR THE MATRIX PREPROCESSING");
    const auto& g = r.drv;
    elindx(r.sol.maps, g.nn.nel, g.bc, g.nn.ncon, g.c1.data(), g.c2.data());
}

void reassn(Run& r) {
    r.vers.call("REASSN", "REASSN     1.0      21 December 2026",
                "POSITION MAPS OF THE BLOCKS OF THE JACOBIAN MATRIX");
    i64 total = 0;
    const std::string bad = reassn_maps(r.sol.maps, r.drv.nn.neq, r.drv.bc, r.drv.ammis.nz,
                                        r.flw.l1.data(), r.flw.l2.data(), total);
    if (!bad.empty()) map_overflow(r, bad, total);
}

void mtrxpr(Run& r, i64 option) {
    r.vers.call("MTRXPR", "MTRXPR     1.0      21 December 2026",
                "ELIMINATION IN THE MAIN-DIAGONAL SUBMATRICES (O-PREPROCESSING)");
    TripletSystem s = flow_system(r);
    mtrxpr_kernel(r.sol.maps, option, s);
}

namespace {

[[noreturn]] void singular_block(Run& r) {
    RecordFile& out = r.out();
    out.write(errors20());
    out.write("      S I M U L A T I O N   H A L T E D");
    out.write("THE DETERMINANT OF THE MAIN DIAGONAL SUBMATRIX IS ZERO");
    out.write("Preprocessors ZPROCS = Z4 and OPROCS = O4 cannot be used! ");
    out.write("        PLEASE CORRECT AND TRY AGAIN");
    out.write(errors20());
    stop("matrix preprocessing: the determinant of a main-diagonal submatrix is zero");
}

}  // namespace

// Levels from 2 up read the maps, so elindx and reassn must have run before; level 1 works on the
// triplets alone.
void mtrxin(Run& r, i64 level) {
    r.vers.call("MTRXIN", "MTRXIN     1.0      21 December 2026",
                "REMOVAL OF ZEROS FROM THE MAIN DIAGONAL (Z-PREPROCESSING)");
    TripletSystem s = flow_system(r);
    if (!mtrxin_kernel(r.sol.maps, level, s)) singular_block(r);
}

// With neq = 1 each unknown is an element of its own, so levels 3 and 4 reduce to a scaling of the
// rows. The maps are local and rebuilt in each call, so the pattern may change between calls.
void mtrxin(Run& r, i64 level, i64 n, i64 nz, const i64* irn, const i64* icn, double* co, double* b) {
    r.vers.call("MTRXIN", "MTRXIN     1.0      21 December 2026",
                "REMOVAL OF ZEROS FROM THE MAIN DIAGONAL (Z-PREPROCESSING)");
    TripletSystem s{nz, irn, icn, co, b};
    BlockMaps m;
    if (level >= 2) {
        // Maps of this system's own pattern, never those of the flow Jacobian.
        elindx_from_triplets(m, 1, n, nz, irn, icn);
        i64 total = 0;
        const std::string bad = reassn_maps(m, 1, n, nz, irn, icn, total);
        if (!bad.empty()) map_overflow(r, bad, total);
    }
    if (!mtrxin_kernel(m, level, s)) singular_block(r);
}

}  // namespace kx::solvers
