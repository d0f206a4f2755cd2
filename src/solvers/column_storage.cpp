/*
 * Turns 1-based triplets in place into a column format with the diagonal first in each column,
 * builds an incomplete LDU factorisation on that pattern, and applies the matrix, the factors and
 * their transposes to vectors. driver_frame runs the set-up in its required order: ds2y,
 * count_triangles to size L and U, the length check, then dsilus into the caller's work arrays.
 * The positions it leaves at the head of iwork are what dslui and dsluti later read through
 * IluFactors::from_work. Stored indices and positions count from 1 throughout, hence the many "-
 * 1" on subscripts.
 */
#include "solvers/column_storage.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

namespace kx::solvers {

namespace {

void swap3(i64* ix, i64* iy, double* z, i64 a, i64 b) {
    std::swap(ix[a], ix[b]);
    std::swap(iy[a], iy[b]);
    std::swap(z[a], z[b]);
}

// Sum of L(.,k) D(k) U(k,.) over the indices k held by both ascending
// lists: L entries la..lae-1 (column indices jl) and U entries ub..ube-1
// (row indices iu); positions are 1-based.
double merge_sum(const i64* jl, const double* l, i64 la, i64 lae, const i64* iu, const double* u, i64 ub,
                 i64 ube, const double* d) {
    double sum = 0.0;
    // An index held by one list only contributes nothing, and an empty range gives 0. Both lists
    // must ascend, or matching indices are stepped over.
    while (la < lae && ub < ube) {
        const i64 k1 = jl[la - 1], k2 = iu[ub - 1];
        if (k1 == k2) {
            sum += l[la - 1] * d[k1 - 1] * u[ub - 1];
            ++la;
            ++ub;
        } else if (k1 < k2) {
            ++la;
        } else {
            ++ub;
        }
    }
    return sum;
}

// Orders the triplets by column in time proportional to NZ (a counting sort
// through one scratch copy). The order inside a column is settled afterwards
// (diagonal first, then rows ascending), so the result is the one a
// comparison sort by column gives.
void group_by_column(i64 n, i64 nz, i64* irn, i64* icn, double* co) {
    // Indexed directly by column number, so every column index must lie in 1..n.
    std::vector<i64> next(static_cast<std::size_t>(n + 2), 0);
    for (i64 k = 0; k < nz; ++k) ++next[static_cast<std::size_t>(icn[k])];
    i64 pos = 0;
    for (i64 j = 1; j <= n; ++j) {
        const i64 c = next[static_cast<std::size_t>(j)];
        // Counts become 0-based starts: counts 2, 0, 3 give starts 0, 2, 2.
        next[static_cast<std::size_t>(j)] = pos;
        pos += c;
    }
    std::vector<i64> rows(static_cast<std::size_t>(nz));
    std::vector<double> vals(static_cast<std::size_t>(nz));
    for (i64 k = 0; k < nz; ++k) {
        // Advancing the start as entries land keeps triplets of one column in input order, and
        // leaves next[j] at the end of column j, which the rewrite of icn below relies on.
        const i64 dst = next[static_cast<std::size_t>(icn[k])]++;
        rows[static_cast<std::size_t>(dst)] = irn[k];
        vals[static_cast<std::size_t>(dst)] = co[k];
    }
    i64 k = 0;
    for (i64 j = 1; j <= n; ++j)
        for (; k < next[static_cast<std::size_t>(j)]; ++k) icn[k] = j;
    std::copy(rows.begin(), rows.end(), irn);
    std::copy(vals.begin(), vals.end(), co);
}

}  // namespace

// In-place quicksort on ix that carries iy and z along. It is not stable: entries with equal keys
// may change their relative order.
void qs2i1d(i64* ix, i64* iy, double* z, i64 n, i64 kflag, std::ostream* iunit) {
    if (n < 1) {
        if (iunit) *iunit << "\nQS2I1D- the number of values to be sorted was NOT POSITIVE.\n";
        return;
    }
    if (n == 1) return;
    if (kflag != 1 && kflag != -1) {
        if (iunit) *iunit << "\nQS2I1D- the sort control parameter, k, was not 1 OR -1.\n";
        return;
    }
    // Descending order is an ascending sort of the negated keys; the sign is restored at the end.
    if (kflag == -1)
        for (i64 k = 0; k < n; ++k) ix[k] = -ix[k];

    // The split fraction takes its one adjusted value before the first partition.
    double r = 0.375;
    // Gives 0.4140625 for the whole sort, so the same input always takes the same path. For i = 0,
    // j = 9 the pivot is at 0 + int(3.73) = 3.
    r = (r <= 0.5898437) ? r + 0.0390625 : r - 0.21875;

    std::vector<std::pair<i64, i64>> stack;
    i64 i = 0, j = n - 1;
    for (;;) {
        if (i < j) {
            const i64 ij = i + static_cast<i64>(static_cast<double>(j - i) * r);
            if (ix[i] > ix[ij]) swap3(ix, iy, z, i, ij);
            if (ix[ij] > ix[j]) {
                swap3(ix, iy, z, ij, j);
                if (ix[i] > ix[ij]) swap3(ix, iy, z, i, ij);
            }
            // The three swaps above leave ix[i] <= t <= ix[j], so the two unguarded scans below
            // stop inside the part.
            const i64 t = ix[ij];
            i64 k = i, l = j;
            while (k <= l) {
                while (ix[k] < t) ++k;
                while (ix[l] > t) --l;
                if (k <= l) {
                    swap3(ix, iy, z, k, l);
                    ++k;
                    --l;
                }
            }
            // Keep the longer part for later, go on with the shorter one.
            if (l - i > j - k) {
                // Going on with the shorter part at least halves the range each time, so the stack
                // holds at most about log2(n) parts.
                stack.emplace_back(i, l);
                i = k;
            } else {
                stack.emplace_back(k, j);
                j = l;
            }
            continue;
        }
        if (stack.empty()) break;
        i = stack.back().first;
        j = stack.back().second;
        stack.pop_back();
    }
    if (kflag == -1)
        for (i64 k = 0; k < n; ++k) ix[k] = -ix[k];
}

void ds2y(i64 n, i64 nz, i64* irn, i64* icn, double* co, i64 isym, std::ostream* iunit) {
    (void)isym;
    // While NZ > N, this slot of unconverted triplets is a column index, at most N and so below
    // NZ+1. A repeated call on converted data returns here.
    if (icn[n] == nz + 1) return;   // ICN(N+1) = NZ+1: already in column format
    if (nz < 1) {
        qs2i1d(icn, irn, co, nz, 1, iunit);   // reports the count that is not positive
        return;
    }
    if (nz > 1) group_by_column(n, nz, irn, icn, co);
    // Column starts, written over the sorted column indices already scanned.
    icn[0] = 1;
    // Reading and writing the same array works only if every column has an entry: the scan is then
    // never behind the writes, and where it meets a start just written, that start equals the
    // column number. Columns 1,1,2,3 become starts 1,3,4 and the end 5.
    for (i64 j = 1; j <= n - 1; ++j) {
        i64 pos = icn[j - 1];
        while (pos <= nz && icn[pos - 1] == j) ++pos;
        icn[j] = pos;
    }
    icn[n] = nz + 1;
    // ICN needs room for N+2 entries even when NZ is smaller.
    icn[n + 1] = 0;
    // Diagonal first in each column, then the other rows in ascending order.
    for (i64 j = 1; j <= n; ++j) {
        // 0-based inclusive bounds: starts 1 and 3 give positions 0 to 1.
        const i64 first = icn[j - 1] - 1, last = icn[j] - 2;
        for (i64 p = first; p <= last; ++p) {
            if (irn[p] == j) {
                if (p != first) {
                    std::swap(irn[p], irn[first]);
                    std::swap(co[p], co[first]);
                }
                break;
            }
        }
        // rows ascending after the diagonal (insertion sort: columns are short)
        for (i64 p = first + 2; p <= last; ++p) {
            const i64 row = irn[p];
            const double v = co[p];
            i64 q = p;
            // Stopping at first + 1 keeps the diagonal in front, and the strict comparison keeps
            // equal rows in their order.
            for (; q > first + 1 && irn[q - 1] > row; --q) {
                irn[q] = irn[q - 1];
                co[q] = co[q - 1];
            }
            irn[q] = row;
            co[q] = v;
        }
    }
}

// Skips the first entry of each column, the diagonal placed there by ds2y. The counts fix the
// lengths of L and U in driver_frame.
void count_triangles(i64 n, const i64* irn, const i64* icn, i64& nl, i64& nu) {
    nl = 0;
    nu = 0;
    for (i64 j = 1; j <= n; ++j)
        for (i64 p = icn[j - 1] + 1; p < icn[j]; ++p) {
            if (irn[p - 1] > j) ++nl;
            else ++nu;
        }
}

// Incomplete LDU with no fill: L is kept by rows and U by columns, both with an implied unit
// diagonal, and dinv ends as the inverted pivots. nrow and ncol are scratch of length n, first
// counts and then insertion positions.
void dsilus(i64 n, i64 nz, const i64* irn, const i64* icn, const double* co, i64 isym, i64 nl,
            i64* il, i64* jl, double* l, double* dinv, i64 nu, i64* iu, i64* ju, double* u, i64* nrow,
            i64* ncol) {
    (void)nz; (void)isym; (void)nl; (void)nu;
    if (n < 1) {
        il[0] = 1;
        ju[0] = 1;
        return;
    }
    for (i64 i = 0; i < n; ++i) {
        nrow[i] = 0;
        ncol[i] = 0;
    }
    for (i64 j = 1; j <= n; ++j)
        for (i64 p = icn[j - 1] + 1; p < icn[j]; ++p) {
            const i64 i = irn[p - 1];
            if (i < j) ++ncol[j - 1];
            else ++nrow[i - 1];
        }
    il[0] = 1;
    ju[0] = 1;
    for (i64 i = 1; i <= n; ++i) {
        il[i] = il[i - 1] + nrow[i - 1];
        ju[i] = ju[i - 1] + ncol[i - 1];
        // From here nrow and ncol hold the next free position of each row of L and column of U.
        // Row counts 0, 1, 2 give il = 1, 1, 2, 4 and nrow = 1, 1, 2.
        nrow[i - 1] = il[i - 1];
        ncol[i - 1] = ju[i - 1];
    }
    for (i64 j = 1; j <= n; ++j) {
        // Takes the first entry of the column as pivot, so every column must store its diagonal.
        dinv[j - 1] = co[icn[j - 1] - 1];
        for (i64 p = icn[j - 1] + 1; p < icn[j]; ++p) {
            const i64 i = irn[p - 1];
            if (i < j) {
                const i64 q = ncol[j - 1]++;
                iu[q - 1] = i;
                u[q - 1] = co[p - 1];
            } else {
                // Columns are visited in ascending order, so each row of L comes out with
                // ascending column indices, as merge_sum needs, without a sort.
                const i64 q = nrow[i - 1]++;
                jl[q - 1] = j;
                l[q - 1] = co[p - 1];
            }
        }
    }
    // rows of each U column ascending (already so when the columns are sorted)
    for (i64 j = 1; j <= n; ++j)
        for (i64 p = ju[j - 1] + 1; p < ju[j]; ++p) {
            const i64 row = iu[p - 1];
            const double v = u[p - 1];
            i64 q = p;
            for (; q > ju[j - 1] && iu[q - 2] > row; --q) {
                iu[q - 1] = iu[q - 2];
                u[q - 1] = u[q - 2];
            }
            iu[q - 1] = row;
            u[q - 1] = v;
        }

    double* d = dinv;   // holds the pivots D until the final inversion
    // Row 1 of L and column 1 of U are empty, so the first pivot is already final. Step i uses
    // only rows, columns and pivots below i, plus its own earlier entries, so the steps cannot be
    // reordered.
    for (i64 i = 2; i <= n; ++i) {
        // Row i of L, against the earlier entries of the row.
        for (i64 p = il[i - 1]; p < il[i]; ++p) {
            const i64 j = jl[p - 1];
            // Ending the L range at p leaves just the columns before j, whose values are already
            // final in this row. Pivot j must be nonzero.
            l[p - 1] = (l[p - 1] - merge_sum(jl, l, il[i - 1], p, iu, u, ju[j - 1], ju[j], d)) / d[j - 1];
        }
        // Column i of U, against the earlier entries of the column.
        for (i64 p = ju[i - 1]; p < ju[i]; ++p) {
            const i64 j = iu[p - 1];
            u[p - 1] = (u[p - 1] - merge_sum(jl, l, il[j - 1], il[j], iu, u, ju[i - 1], p, d)) / d[j - 1];
        }
        // Pivot i.
        d[i - 1] -= merge_sum(jl, l, il[i - 1], il[i], iu, u, ju[i - 1], ju[i], d);
    }
    for (i64 i = 0; i < n; ++i) dinv[i] = 1.0 / d[i];
}

IluFactors IluFactors::from_work(i64 n, const double* rwork, const i64* iwork) {
    IluFactors f{};
    f.n = n;
    // Turns 1-based positions into pointers. The result owns nothing, so both work arrays must
    // outlive it.
    f.il = iwork + (iwork[0] - 1);
    f.jl = iwork + (iwork[1] - 1);
    f.iu = iwork + (iwork[2] - 1);
    f.ju = iwork + (iwork[3] - 1);
    f.l = rwork + (iwork[4] - 1);
    f.dinv = rwork + (iwork[5] - 1);
    f.u = rwork + (iwork[6] - 1);
    return f;
}

// Solves L D U x = b. b and x must not overlap, as __restrict promises the compiler.
void ilu_solve(const IluFactors& f, const double* __restrict b, double* __restrict x) {
    const i64 n = f.n;
    const i64* __restrict il = f.il;
    const i64* __restrict jl = f.jl;
    const double* __restrict lv = f.l;
    for (i64 i = 0; i < n; ++i) x[i] = b[i];
    for (i64 i = 1; i < n; ++i) {
        double s = x[i];
        for (i64 p = il[i] - 1; p < il[i + 1] - 1; ++p) s -= lv[p] * x[jl[p] - 1];
        x[i] = s;
    }
    for (i64 i = 0; i < n; ++i) x[i] *= f.dinv[i];
    const i64* __restrict iu = f.iu;
    const i64* __restrict ju = f.ju;
    const double* __restrict uv = f.u;
    // U is stored by columns, so each x[j], final once reached, is subtracted from the rows above
    // it instead of being gathered by a row sum.
    for (i64 j = n - 1; j >= 1; --j) {
        const double xj = x[j];
        for (i64 p = ju[j] - 1; p < ju[j + 1] - 1; ++p) x[iu[p] - 1] -= uv[p] * xj;
    }
}

// The transpose swaps the roles: columns of U serve as rows of the forward sweep, and rows of L as
// columns of the backward one.
void ilu_solve_t(const IluFactors& f, const double* __restrict b, double* __restrict x) {
    const i64 n = f.n;
    for (i64 i = 0; i < n; ++i) x[i] = b[i];
    for (i64 i = 1; i < n; ++i) {
        double s = x[i];
        for (i64 p = f.ju[i] - 1; p < f.ju[i + 1] - 1; ++p) s -= f.u[p] * x[f.iu[p] - 1];
        x[i] = s;
    }
    for (i64 i = 0; i < n; ++i) x[i] *= f.dinv[i];
    for (i64 j = n - 1; j >= 1; --j) {
        const double xj = x[j];
        for (i64 p = f.il[j] - 1; p < f.il[j + 1] - 1; ++p) x[f.jl[p] - 1] -= f.l[p] * xj;
    }
}

void dslui(i64 n, const double* b, double* x, const double* rwork, const i64* iwork) {
    ilu_solve(IluFactors::from_work(n, rwork, iwork), b, x);
}

void dsluti(i64 n, const double* b, double* x, const double* rwork, const i64* iwork) {
    ilu_solve_t(IluFactors::from_work(n, rwork, iwork), b, x);
}

void dsmv(i64 n, const double* __restrict x, double* __restrict y, i64 nz, const i64* __restrict irn,
          const i64* __restrict icn, const double* __restrict co) {
    (void)nz;
    // Entries are scattered by column, so y must start at zero and must not overlap x.
    for (i64 i = 0; i < n; ++i) y[i] = 0.0;
    for (i64 j = 0; j < n; ++j) {
        const double xj = x[j];
        for (i64 p = icn[j] - 1; p < icn[j + 1] - 1; ++p) y[irn[p] - 1] += co[p] * xj;
    }
}

// Each column of A is a row of its transpose, so y[i] is one sum down column i.
void dsmtv(i64 n, const double* __restrict x, double* __restrict y, i64 nz, const i64* __restrict irn,
           const i64* __restrict icn, const double* __restrict co) {
    (void)nz;
    for (i64 i = 0; i < n; ++i) {
        double s = 0.0;
        for (i64 p = icn[i] - 1; p < icn[i + 1] - 1; ++p) s += co[p] * x[irn[p] - 1];
        y[i] = s;
    }
}

void dchkw(const char* name, i64 lociw, i64 leniw, i64 locw, i64 lenw, i64& ierr, i64& iter,
           double& err) {
    (void)name;
    // iter and err are written only on failure; a caller detects success by ierr = 0.
    ierr = 0;
    if (leniw < lociw) {
        ierr = 1;
        iter = 0;
        err = ERR_WORK_SHORT;
    }
    if (lenw < locw) {
        ierr = 1;
        iter = 0;
        err = ERR_WORK_SHORT;
    }
}

bool driver_frame(i64 n, i64 nz, i64* irn, i64* icn, double* co, i64 p, i64 real_need,
                  double* rwork, i64 lrwork, i64* iwork, i64 liwork, i64& iter, double& err,
                  i64& ierr, std::ostream* iunit, FrameResult& fr) {
    ds2y(n, nz, irn, icn, co, 0, iunit);
    count_triangles(n, irn, icn, fr.nl, fr.nu);
    const i64 nl = fr.nl, nu = fr.nu;
    // Lays the integer arrays end to end from position p, which must be at least 11 to clear the
    // header slots written below. With p = 11, n = 3 and nl = nu = 2 they start at 11, 15, 17, 19,
    // 23 and 26, and lociw is 29.
    const i64 locil = p, locjl = locil + n + 1, lociu = locjl + nl, locju = lociu + nu;
    const i64 locnr = locju + n + 1, locnc = locnr + n;
    fr.lociw = locnc + n;
    const i64 locl = 1, locdin = locl + nl, locuu = locdin + n;
    fr.locr = locuu + nu;
    fr.locw = fr.locr + real_need;
    dchkw("driver", fr.lociw, liwork, fr.locw, lrwork, ierr, iter, err);
    // On this return the work arrays are untouched, but the triplets have already been reordered
    // into column format.
    if (ierr != 0) return false;
    iwork[0] = locil;
    iwork[1] = locjl;
    iwork[2] = lociu;
    iwork[3] = locju;
    iwork[4] = locl;
    iwork[5] = locdin;
    iwork[6] = locuu;
    iwork[8] = fr.lociw;
    iwork[9] = fr.locw;
    // The last two arrays are scratch for the factorisation; the solves do not read them.
    dsilus(n, nz, irn, icn, co, 0, nl, iwork + locil - 1, iwork + locjl - 1, rwork + locl - 1,
           rwork + locdin - 1, nu, iwork + lociu - 1, iwork + locju - 1, rwork + locuu - 1,
           iwork + locnr - 1, iwork + locnc - 1);
    return true;
}

}  // namespace kx::solvers
