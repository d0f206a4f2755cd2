/*
 * Solves the transport systems that the assembly leaves as triplets in tl1 (row), tl2 (column) and
 * tl3 (value), with the right-hand side in tp4. One routine screens the diagonal for zeros,
 * conditions the matrix where asked and hands it to an iterative or a band solver; the other
 * solves one or two blocks, or any number of unconnected ones, in closed form. Both give the
 * solution back in tp4. The iterative path works on tl4 and copies only a usable result, so the
 * caller must test the returned flag before it reads tp4.
 */
#include "coupling/transport_solve.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "solvers/band.hpp"
#include "solvers/frames.hpp"
#include "solvers/iterative.hpp"
#include "solvers/preprocess.hpp"
#include "solvers/sinsub.hpp"

namespace kx::coupling {

namespace {

using fmt::X;

RecordFile& runlog(Run& r) {
    RecordFile& f = r.files.get("runlog.out");
    if (!f.is_open()) f.open();
    return f;
}

// The reason goes to runlog.out before the throw, because the exception itself carries an empty
// text.
[[noreturn]] void divide_by_zero(Run& r) {
    runlog(r).write("  Error: divided by zero in solving solute transport equations");
    throw RunStop("", 1, false);
}

}  // namespace

bool lineqc(Run& r, i64 n) {
    auto& cp = r.cpl;
    auto& d = r.drv;
    // The settings are copied from the flow solver once, on the first call. Later changes then
    // touch only the transport's copy, and the padding to 11 characters keeps the substr and
    // replace calls below within range.
    if (++cp.lineqc_calls == 1) {
        r.vers.call("LINEQC", "LINEQC    2.10    08 October    2013", "Interface for linear equation solvers D2CG2",
                    "Can call a direct solver or a package of conjugate gradient solvers");
        cp.tr_solvr3 = d.solvr3;
        if (cp.tr_solvr3.size() < 11) cp.tr_solvr3.resize(11, ' ');
    }
    const i64 code = r.flw.ammisc2;
    // The solute input maps codes 1 and those outside 2..6 to 5; any other code
    // reaching here would return a zero solution in place of the totals.
    if (code < 1 || code > 6)
        stop("Transport solver code " + std::to_string(code) + " names no solver (codes 2 to 6)");
    const i64 nz = cp.tnz;
    const std::string zp = cp.tr_solvr3.substr(4, 2);
    // Only the first n triplets are examined, so the count relies on the diagonal standing at the
    // head of the list. direct_solution relies on the same order.
    i64 izero = 0;
    for (i64 j = 1; j <= n; ++j)
        if (cp.tl1(j) == cp.tl2(j) && cp.tl3(j) == 0.0) ++izero;
    i64 level = 0;
    if (izero > 0) {
        level = zp == "Z1" ? 1 : zp == "Z2" ? 2 : zp == "Z3" ? 3 : zp == "Z4" ? 4 : 0;
        const double pct = 100.0 * static_cast<double>(izero) / static_cast<double>(n);
        const std::string op = cp.tr_solvr3.substr(2, 2);
        // More than 20 per cent of zeros rules out the O preprocessing under Z0 or Z1. With n =
        // 50, 10 zeros give exactly 20 and change nothing, while 11 give 22 and switch to O0. The
        // switch lasts for the rest of the run, since the copy is not renewed.
        if (op != "O0" && (zp == "Z0" || zp == "Z1") && pct > 20.0) {
            RecordFile& out = r.out();
            out.write("");
            out.write("");
            out.write(solvers::warnings15());
            out.write("");
            out.write("");
            out.write(fmt::F(pct, 5, 2) + "% of the elements on the main diagonal of the Jacobian matrix are zeros");
            out.write("The matrix preprocessor OPROCS = " + op + " cannot be used");
            out.write(" continue execution.");
            cp.tr_solvr3.replace(2, 2, "O0");
        }
    }
    // A record is written only when the count differs from that of the previous call, so LINEQ
    // does not grow with each solve.
    if (izero != cp.lineqc_izero0) {
        r.files.get("LINEQ").write("At KCYC=" + fmt::I(d.cyc.kcyc, 7) + " and ITER=" + fmt::I(d.cyc.iter, 5) +
                                   ", IZEROD=" + fmt::I(izero, 5) + " and ZPROCS = " + zp);
        cp.lineqc_izero0 = izero;
    }
    r.flw.konit.fail = 0;
    cp.tp4.grow(n + 1);
    if (izero > 0 && n >= 2 && zp != "Z0" && level > 0)
        solvers::mtrxin(r, level, n, nz, cp.tl1.data(), cp.tl2.data(), cp.tl3.data(), cp.tp4.data());

    // The band solver takes tp4 itself, so neither tl4 nor the work arrays are needed.
    if (code == 6) {
        solvers::luband(r, n, nz, cp.tl1.data(), cp.tl2.data(), cp.tl3.data(), cp.tp4.data());
        return true;
    }
    // The iteration starts from zero in tl4 and leaves tp4 as the separate right-hand side.
    cp.tl4.grow(n);
    std::fill_n(cp.tl4.data(), n, 0.0);
    i64 lrw = 0, liw = 0;
    solvers::work_lengths(code, n, nz, lrw, liw);
    cp.tlub1.grow(lrw);
    cp.tl7.grow(liw);
    i64 iter = 0, ierr = 0;
    double err = 0.0;
    // A closure that is not positive gives way to 1e-6, and an iteration limit below 20 is raised:
    // nmaxit = 8 allows 20 iterations.
    double tol = d.solvr2.closur > 0.0 ? d.solvr2.closur : 1.0e-6;
    const i64 itmax = std::max<i64>(d.solvr1.nmaxit, 20);
    const double* b = cp.tp4.data();
    double* x = cp.tl4.data();
    i64* irn = cp.tl1.data();
    i64* icn = cp.tl2.data();
    double* co = cp.tl3.data();
    switch (code) {
    case 2:
        solvers::dslubc(n, b, x, nz, irn, icn, co, tol, itmax, iter, err, ierr, nullptr, cp.tlub1.data(), lrw,
                        cp.tl7.data(), liw);
        break;
    case 4:
        solvers::dslugm(n, b, x, nz, irn, icn, co, 30, tol, itmax, iter, err, ierr, nullptr, cp.tlub1.data(), lrw,
                        cp.tl7.data(), liw);
        break;
    case 5:
        solvers::dlustb(n, b, x, nz, irn, icn, co, tol, itmax, iter, err, ierr, nullptr, cp.tlub1.data(), lrw,
                        cp.tl7.data(), liw);
        break;
    // Only codes 1 and 3 arrive here, since the range test and the branches above take the others.
    default:
        solvers::dslucs(n, b, x, nz, irn, icn, co, tol, itmax, iter, err, ierr, nullptr, cp.tlub1.data(), lrw,
                        cp.tl7.data(), liw);
        break;
    }
    bool finite = true;
    for (i64 i = 1; i <= n && finite; ++i) finite = std::isfinite(cp.tl4(i));
    // IERR 2 and 4 are not in this list: a finite solution returned with them is accepted.
    if (ierr == 1 || ierr == 3 || ierr == 5 || ierr == 6 || !finite || !std::isfinite(err)) {
        RecordFile& out = r.out();
        out.write("");
        out.write(solvers::warnings15());
        out.write(X(13) + "The transport solver failed at KCYC =" + fmt::I(d.cyc.kcyc, 7) + ": IERR =" + fmt::I(ierr, 2) +
                  (finite ? "" : " (solution not finite)"));
        out.write(X(13) + "Action taken: the component keeps its totals of the start of the step; the next step is reduced.");
        ++cp.solve_failures;
        return false;
    }
    std::copy_n(cp.tl4.data(), n, cp.tp4.data());
    return true;
}

// Two blocks are solved as a full 2 x 2 system whether connected or not. Other sizes are divided
// by their diagonal, and with connections present the call returns with tp4 untouched.
void direct_solution(Run& r) {
    auto& cp = r.cpl;
    const i64 nel = r.drv.nn.nel;
    if (nel != 2) {
        if (r.drv.nn.ncon != 0) return;
        for (i64 n = 1; n <= nel; ++n) {
            if (cp.tl3(n) == 0.0) divide_by_zero(r);
            cp.tp4(n) /= cp.tl3(n);
        }
        return;
    }
    // Row and column 0 stay unused so that the indices match the 1-based triplets; places without
    // a triplet remain zero.
    double a[3][3] = {};
    for (i64 k = 1; k <= cp.tnz; ++k) {
        const i64 i = cp.tl1(k), j = cp.tl2(k);
        if (i >= 1 && i <= 2 && j >= 1 && j <= 2) a[i][j] = cp.tl3(k);
    }
    const double det = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    if (a[1][1] == 0.0 || a[2][2] == 0.0 || det == 0.0) divide_by_zero(r);
    const double b1 = cp.tp4(1), b2 = cp.tp4(2);
    // The first unknown comes from the determinant and the second by substitution. For rows (2, 1)
    // and (1, 3) with right-hand side (5, 10), det = 5, x1 = (15 - 10) / 5 = 1 and x2 = (10 - 1) /
    // 3 = 3.
    const double x1 = (b1 * a[2][2] - a[1][2] * b2) / det;
    const double x2 = (b2 - a[2][1] * x1) / a[2][2];
    cp.tp4(1) = x1;
    cp.tp4(2) = x2;
}

}  // namespace kx::coupling
