/*
 * Solves a sparse linear system given as 1-based triplets by a direct banded LU. Both Run entry
 * points obtain a Band, check it against the real work length and pass it to run_band, which sizes
 * the shared array r.sol.lub1, has the lower-level luband fill, factorise and solve, and turns a
 * nonzero info into a stop. The flow entry keeps its band in r.sol.lub4 between calls; the other
 * derives one per call. No factor is reused, since every solve refills lub1.
 */
#include "solvers/band.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "solvers/frames.hpp"
#include "solvers/lapack.hpp"

namespace kx::solvers {

using namespace std::string_literals;

Band band_of(i64 n, i64 nz, const i64* irn, const i64* icn) {
    Band bd;
    bd.n = n;
    for (i64 k = 0; k < nz; ++k) {
        bd.ml = std::max(bd.ml, irn[k] - icn[k]);
        bd.mu = std::max(bd.mu, icn[k] - irn[k]);
    }
    // The extra ML rows take the fill-in from dgbtrf's row interchanges: a tridiagonal matrix (ML
    // = MU = 1) needs 4 rows, not 3.
    bd.lda = 2 * bd.ml + bd.mu + 1;
    return bd;
}

bool band_holds(const Band& bd, i64 nz, const i64* irn, const i64* icn) {
    for (i64 k = 0; k < nz; ++k)
        if (irn[k] - icn[k] > bd.ml || icn[k] - irn[k] > bd.mu) return false;
    return true;
}

void luband(i64 n, i64 nz, const i64* irn, const i64* icn, const double* co, i64 ml, i64 mu, i64 lda,
            double* ab, i64 ldb, double* b, int* ipiv, i64& info, double* factor_seconds,
            double* solve_seconds) {
    // Band positions without a triplet must read as zero, and ab may still hold the previous
    // factor.
    std::fill(ab, ab + lda * n, 0.0);
    for (i64 k = 0; k < nz; ++k) {
        const i64 i = irn[k], j = icn[k];
        // With ml = mu = 1 and lda = 4, entry (3,2) goes to 3 + 4 = 7, row 4 of column 2. This
        // assigns, so of repeated triplets the last one stays.
        ab[(ml + mu + i - j) + lda * (j - 1)] = co[k];   // row ML+MU+1+i-j of column j
    }
    // Must precede the narrowing casts below; lda exceeds both ml and mu, so its test covers them
    // too.
    if (n > INT_MAX || lda > INT_MAX || ldb > INT_MAX) stop("banded solver: the system is too large for LAPACK");
    const int in = static_cast<int>(n), iml = static_cast<int>(ml), imu = static_cast<int>(mu);
    const int ilda = static_cast<int>(lda), ildb = static_cast<int>(ldb), one = 1;
    int linfo = 0;
    double t0 = wall_time();
    dgbtrf_(&in, &in, &iml, &imu, ab, &ilda, ipiv, &linfo);
    if (factor_seconds) *factor_seconds = wall_time() - t0;
    info = linfo;
    // On failure b keeps the right-hand side and solve_seconds is not written.
    if (linfo != 0) return;
    t0 = wall_time();
    // The trailing 1 is the hidden Fortran length of the string "N" (no transpose).
    dgbtrs_("N", &in, &iml, &imu, &one, ab, &ilda, ipiv, b, &ildb, &linfo, 1);
    if (solve_seconds) *solve_seconds = wall_time() - t0;
    info = linfo;
}

namespace {

// Stops when LDA diagonals of N words do not fit the real work length.
void check_space(Run& r, const Band& bd) {
    // Whole diagonals only: 1000 words with n = 300 give 3. The max avoids dividing by zero when n
    // is 0.
    const i64 avail = r.drv.soll.lrwork / std::max<i64>(bd.n, 1);
    if (bd.lda <= avail) return;
    RecordFile& out = r.out();
    abort_header(out);
    out.write(fmt::X(39) + "DECLARED BANDWIDTH SMALLER THAN NEEDED");
    out.write(fmt::X(32) + "        PLEASE CORRECT AND TRY AGAIN");
    out.write("");
    out.write(fmt::X(19) + "THE NUMBER OF NEEDED DIAGONALS IS"s + fmt::I(bd.lda, 4) +
              " WHILE THE AVAILABLE NUMBER IS "s + fmt::I(avail, 4));
    out.write("");
    out.write(fmt::X(26) + "THE PARAMETER nrwork MUST BE INCREASED TO AT LEAST "s + fmt::I(bd.n * bd.lda, 10));
    out.write("");
    out.write(errors20());
    stop("banded solver: declared bandwidth smaller than needed");
}

[[noreturn]] void singular(Run& r, i64 info) {
    RecordFile& out = r.out();
    abort_header(out);
    out.write(fmt::X(23) + "THE UPPER TRIANGULAR MATRIX ELEMENT U(I,I) IS EXACTLY ZERO AT I = "s + fmt::I(info, 5));
    out.write(fmt::X(37) + "THE FACTORIZATION IS COMPLETED BUT DIVISION");
    out.write(fmt::X(37) + "BY ZERO WILL OCCUR IF SOLUTION IS ATTEMPTED");
    out.write("");
    out.write(errors20());
    stop("banded solver: zero pivot U(I,I) at I = "s + std::to_string(info));
}

void run_band(Run& r, const Band& bd, i64 nz, const i64* irn, const i64* icn, const double* co, double* b,
              bool timing_lines) {
    r.vers.call("LUBAND", "LUBAND     1.0      21 December 2026",
                "DIRECT SOLUTION OF BANDED LINEAR EQUATIONS BY LU DECOMPOSITION");
    Arr<double>& ab = r.sol.lub1;
    // Old contents need not survive a resize, because luband zeroes the array.
    if (ab.size() != bd.lda * bd.n) ab.resize(bd.lda * bd.n);
    std::vector<int> ipiv(static_cast<std::size_t>(bd.n));
    i64 info = 0;
    double tf = 0.0, ts = 0.0;
    luband(bd.n, nz, irn, icn, co, bd.ml, bd.mu, bd.lda, ab.data(), bd.n, b, ipiv.data(), info, &tf, &ts);
    const bool mop6 = r.drv.svz.mop[6] != 0;
    // Comes before the stops below so that INFO still reaches the output.
    if (mop6 || (!timing_lines && info != 0))
        r.out().write(" LU DECOMPOSITION TIME = "s + fmt::ES(tf, 12, 4) + "  SECONDS" +
                      "   **********  INFO ="s + fmt::I(info, 4));
    if (info > 0) singular(r, info);
    if (info < 0) stop("banded solver: LAPACK rejected argument "s + std::to_string(-info));
    if (mop6) r.out().write("      SOLUTION TIME = "s + fmt::ES(ts, 12, 4) + "  SECONDS");
}

}  // namespace

void band_solve_flow(Run& r) {
    auto& lub4 = r.sol.lub4;
    const i64 nz = r.drv.ammis.nz;
    const i64* irn = r.flw.l1.data();
    const i64* icn = r.flw.l2.data();
    // Slots 1 to 4 hold n, ml, mu and lda; band_of never yields lda = 0, so zero means not set up.
    Band bd{lub4[1], lub4[2], lub4[3], lub4[4]};
    // Set up on the first call, and again whenever a matrix reaches outside
    // the band, so that no entry lands outside the band array.
    if (bd.lda == 0 || bd.n != r.sol.n || !band_holds(bd, nz, irn, icn)) {
        // Taken from this matrix alone, not merged with the old band, so one side may shrink while
        // the other grows.
        bd = band_of(r.sol.n, nz, irn, icn);
        check_space(r, bd);
        lub4 = {0, bd.n, bd.ml, bd.mu, bd.lda};
    }
    run_band(r, bd, nz, irn, icn, r.flw.l3.data(), r.flw.p4.data(), true);
}

void luband(Run& r, i64 n, i64 nz, const i64* irn, const i64* icn, const double* co, double* b) {
    const Band bd = band_of(n, nz, irn, icn);
    check_space(r, bd);
    run_band(r, bd, nz, irn, icn, co, b, false);
}

}  // namespace kx::solvers
