/*
 * Chooses and runs the linear solver of the flow Jacobian. sinsub turns the input options into
 * valid ones, stores them back in the run and prints them, and lineq relies on the corrected
 * values. lineq counts zero diagonals, preprocesses the triplets, solves by the band solver or an
 * iterative method, and adds the weighted solution to p2. The iterative solve tries block storage
 * first and falls back to the column drivers when the system does not fit. When an iterative solve
 * is rejected, the fail flag is set and p2 stays unchanged.
 */
#include "solvers/sinsub.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "solvers/band.hpp"
#include "solvers/block_matrix.hpp"
#include "solvers/frames.hpp"
#include "solvers/iterative.hpp"
#include "solvers/preprocess.hpp"

namespace kx::solvers {

using namespace std::string_literals;

namespace {

using fmt::X;

// solvr3 is a fixed-column text: characters 2 and 3, counted from 0, hold the O code and 4 and 5
// the Z code. It must be long enough before it is read, which is why sinsub and lineq first pad it
// to 11. The setters write two characters so that the neighbouring codes do not shift.
std::string oprocs(const Run& r) { return r.drv.solvr3.substr(2, 2); }
std::string zprocs(const Run& r) { return r.drv.solvr3.substr(4, 2); }
void set_oprocs(Run& r, const std::string& s) { r.drv.solvr3.replace(2, 2, fmt::A(s, 2)); }
void set_zprocs(Run& r, const std::string& s) { r.drv.solvr3.replace(4, 2, fmt::A(s, 2)); }

// Text from column 5 padded so that "= " stands in column 95.
std::string entry(const std::string& text) { return fmt::A(X(4) + text, 94) + "= "; }

void warning_block(RecordFile& out, const std::string& l1, const std::string& l2) {
    out.write("");
    out.write(warnings15());
    out.write("");
    out.write(X(13) + l1);
    out.write(X(13) + l2);
}

}  // namespace

// The lengths follow the layout that solve_blocks adds up, with room for nl + nu up to nz. For n =
// 100 and nz = 700, GMRES with 30 Krylov vectors gets 5392 real and 1133 integer words; the other
// methods get 700 + 800 + 1 = 1501 and 700 + 400 + 13 = 1113.
void work_lengths(i64 matslv, i64 n, i64 nz, i64& lrwork, i64& liwork) {
    if (matslv == 4) {
        lrwork = nz + n + 1 + gmres_real_need(n, 30);
        liwork = nz + 4 * n + 33;
    } else {
        lrwork = nz + 8 * n + 1;
        liwork = nz + 4 * n + 13;
    }
}

// The arrays only grow here, so storage from a larger system is kept. The lengths handed back are
// also capped by the configured limits, so a solver can be told of less space than the arrays
// hold.
void size_work(Run& r, i64 matslv, i64 n, i64 nz, i64& lrwork, i64& liwork) {
    i64 lrw = 0, liw = 0;
    work_lengths(matslv, n, nz, lrw, liw);
    if (r.sol.lub1.size() < lrw) r.sol.lub1.resize(lrw);
    if (r.sol.l7.size() < liw) r.sol.l7.resize(liw);
    lrwork = std::min(r.sol.lub1.size(), r.drv.soll.lrwork);
    liwork = std::min(r.sol.l7.size(), r.drv.soll.liwork);
}

// Must run before lineq, which takes the solver number, the limits and the codes as given. The
// order of the corrections matters: defaults, solver number, limits, codes and last the case NEQ =
// 1, so that a later rule can override an earlier one.
void sinsub(Run& r) {
    if (r.drv.solvr3.size() < 11) r.drv.solvr3.resize(11, ' ');
    r.vers.call("SINSUB", "SINSUB     1.0      21 December 2026",
                "SET AND PRINT THE OPTIONS OF THE LINEAR EQUATION SOLVERS");
    auto& d = r.drv;
    RecordFile& out = r.out();
    const std::string stars(130, '*');
    const std::string side = "*"s + std::string(128, ' ') + "*";
    out.write(std::string(1, d.ff));
    out.write(stars);
    out.write(side);
    out.write(fmt::A("*"s + X(27) + "M A T R I X   S O L V E R   A N D   R E L E V A N T   I N F O R M A T I O N", 129) + "*");
    out.write(side);
    out.write(stars);
    out.write("");

    // Without a SOLVR block the set comes from MOP(21) and fixed defaults. The number is not
    // checked yet; an out-of-range value gets Z1, which suits the method 3 it is reset to below.
    if (d.solvr1.have_solvr == 0) {
        d.solvr1.matslv = d.svz.mop[21];
        set_zprocs(r, d.solvr1.matslv == 6 ? "Z0" : "Z1");
        set_oprocs(r, "O0");
        d.solvr2.ritmax = 0.1;
        d.solvr2.closur = 1.0e-6;
    }
    d.solvr3.replace(0, 2, "ST");
    if (d.solvr1.have_solvr != 0) {
        out.write(X(4) + "The solver is determined from the SOLVR data block - MOP(21) IS OVERRIDEN !!!");
        out.write("");
    } else {
        out.write(X(4) + "The solver is determined from MOP(21)");
    }
    // A reference, so the reset below is stored in the run and is what lineq later reads.
    i64& matslv = d.solvr1.matslv;
    if (matslv < 1 || matslv > 6) {
        out.write(X(4) + "The solution method indicator MATSLV = "s + fmt::I(matslv, 2) + X(5) +
                  "- reset internally to the default, MATSLV = 3");
        matslv = 3;
    }
    out.write("");
    out.write(X(4) + "The solution method indicator MATSLV = "s + fmt::I(matslv, 2));
    const std::string c10 = X(9), c42 = X(41), c52 = X(51);
    const std::string ilu = "Incomplete LU factorization preconditioning";
    out.write(c10 + "MATSLV = 1: SUBROUTINE DSLUCS (DEFAULT)  - Direct solver using LU decomposition ");
    out.write(c10 + "MATSLV = 2: SUBROUTINE DSLUBC - BI-CONJUGATE GRADIENT SOLVER");
    out.write(c42 + ilu);
    out.write(c10 + "MATSLV = 3: SUBROUTINE DSLUCS (DEFAULT) - Lanczos-type Conjugate Gradient Squared solver ");
    out.write(c52 + ilu);
    out.write(c10 + "MATSLV = 4: SUBROUTINE DSLUGM - Generalized Minimum Residual Conjugate Gradient solver");
    out.write(c42 + ilu);
    out.write(c10 + "MATSLV = 5: SUBROUTINE DLUSTB - STABILIZED BI-CONJUGATE GRADIENT SOLVER ");
    out.write(c42 + ilu);
    out.write(c10 + "MATSLV = 6: SUBROUTINE LUBAND - Direct solver using LU decomposition ");
    out.write("");

    const i64 neq = d.nn.neq, nela = d.bc;
    if (matslv != 6) {
        double& ritmax = d.solvr2.ritmax;
        double& closur = d.solvr2.closur;
        if (ritmax <= 0.0 || ritmax > 1.0) ritmax = 0.1;
        // A negative criterion would fail every stop test: its magnitude is meant.
        closur = std::abs(closur);
        // The criterion is clamped to the printed range: an input of -1.0e-8 is used as 1.0e-8,
        // 1.0e-3 becomes 1.0e-6 and 0 becomes 1.0e-12.
        if (closur > 1.0e-6) closur = 1.0e-6;
        if (closur < 1.0e-12) closur = 1.0e-12;
        const i64 neqs = neq * nela;
        // With 3 equations in 1000 elements and RITMAX = 0.1 the limit is 300 iterations; with 50
        // elements the product is 15 and the lower bound of 20 applies.
        d.solvr1.nmaxit = std::max<i64>(20, static_cast<i64>(ritmax * static_cast<double>(neqs)));
        out.write(entry("RITMAX: Maximum # of CG iterations as fraction of the total number of equations ") +
                  fmt::ES(ritmax, 12, 5));
        out.write(X(9) + "(0.0 < RITMAX <= 1.0,   Default = 0.1)");
        out.write(entry("CLOSUR: Convergence criterion for the CG iterations  ") + fmt::ES(closur, 12, 5));
        out.write(X(9) + "(1.0e-12 <= CLOSUR <= 1.0e-6,  Default = 1.0e-6)");
        out.write(entry("NMAXIT: Maximum # of CG iterations - not to exceed the total number of equations NELA*NEQ") +
                  fmt::I(d.solvr1.nmaxit, 5));
        out.write(X(9) + "(20 < NMAXIT <= NREDM)");
    } else {
        // lineq skips both preprocessing steps for the band solver, so the codes are reset to keep
        // the printed options in line with what is done.
        if (zprocs(r) != "Z0") {
            warning_block(out, "For MATSLV = "s + fmt::I(matslv, 1) + ", no Z-preprocessing can be used.",
                          "Action taken: reset ZPROCS = "s + fmt::A(zprocs(r), 2) + " to *Z0*; continue execution");
            set_zprocs(r, "Z0");
        }
        if (oprocs(r) != "O0") {
            warning_block(out, "For MATSLV = "s + fmt::I(matslv, 1) + ", no O-preprocessing can be used.",
                          "Action taken: reset OPROCS = "s + fmt::A(oprocs(r), 2) + " to *O0*; continue execution");
            set_oprocs(r, "O0");
        }
    }
    const std::string z = zprocs(r), o = oprocs(r);
    if (z != "Z0" && z != "Z1" && z != "Z2" && z != "Z3" && z != "Z4") {
        warning_block(out, "Unknown matrix preprocessing option ZPROCS = "s + fmt::A(z, 2),
                      "Action taken: reset ZPROCS to *Z1*; continue execution");
        set_zprocs(r, "Z1");
    }
    if (o != "O0" && o != "O1" && o != "O2" && o != "O3" && o != "O4") {
        warning_block(out, "Unknown matrix preprocessing option OPROCS = "s + fmt::A(o, 2),
                      "Action taken: reset OPROCS to *O0*; continue execution");
        set_oprocs(r, "O0");
    }
    // This comes last because it must override the Z1 that the defaults or the check above may
    // have set.
    if (neq == 1) {
        out.write(" !!!!! NEQ=1; do not perform any matrix preprocessing");
        set_zprocs(r, "Z0");
        set_oprocs(r, "O0");
    }

    out.write("");
    out.write(X(4) + "The matrix Z-preprocessing system is ZPROCS = "s + zprocs(r));
    out.write("");
    out.write(c10 + "ZPROCS = Z0: No Z-preprocessing; default for NEQ = 1 and for MATSLV = 6");
    out.write(c10 + "ZPROCS = Z1: Replacement of zeros on the main-diagonal by a small number; ");
    out.write(X(23) + "default for NEQ > 1 and for 0 < MATSLV < 6");
    out.write(c10 + "ZPROCS = Z2: Linear combination of equations in each element to produce non-zero main diagonal entries");
    out.write(c10 + "ZPROCS = Z3: Normalization of equations, followed by Z2");
    out.write(c10 + "ZPROCS = Z4: Same as in OPROCS = O4");
    out.write("");
    out.write("");
    out.write(X(4) + "The matrix O-preprocessing system is OPROCS = "s + oprocs(r));
    out.write("");
    out.write(c10 + "OPROCS = O0: No O-preprocessing; default for NEQ = 1 and for MATSLV = 6");
    out.write(c10 + "OPROCS = O1: Elimination of lower half of the main-diagonal submatrix with center pivoting");
    out.write(c10 + "OPROCS = O2: O1+Elimination of upper half of the main-diagonal submatrix with center pivoting");
    out.write(c10 + "OPROCS = O3: O2+Normalization - Results in unit main-diagonal submatrices ");
    out.write(c10 + "OPROCS = O4: pre-processing which results in unit main-diagonal submatrices without center pivoting");
    out.write("");
}

namespace {

// Why a solve is rejected: its code, or a solution that is not finite. A
// non-finite error estimate ends every solver as a breakdown (GMRES reports
// it with its code 2).
const char* ierr_reason(i64 ierr, bool x_finite) {
    // The solution is tested first, because a code of 0 can come with a non-finite solution and
    // would otherwise be reported as a breakdown.
    if (!x_finite) return "solution not finite";
    switch (ierr) {
    case 1: return "work array too short";
    case 3: return "empty system";
    default: return "breakdown of the iteration";
    }
}

}  // namespace

namespace {

// Runs a Lanczos-type solve (BiCG, CGS, BiCGSTAB) and, when it breaks down
// after at least one full iteration, starts it again from its last iterate
// within what is left of the iteration limit. Their shadow residual is the
// start residual; when that lives only on rows where the preconditioned
// matrix is the identity (under ILU(0): a source in the first or in the last
// element and no flow yet, as in the first iteration of a step from rest),
// the iteration keeps no information and breaks down after a few steps,
// while the same solve from the iterate reached has a residual that is
// nonzero everywhere. A breakdown in the first iteration of a start, a
// non-finite iterate or an exhausted limit ends the solve with the
// breakdown's code. `solve(limit, it)` runs the kernel with ITMAX = limit
// from the current x. ITER counts the iterations of all starts.
template <class Solve>
void restart_on_breakdown(i64 n, const double* x, double& tol, i64 itmax, i64& iter, double& err, i64& ierr,
                          Solve solve) {
    // Taken before the first solve, since the kernel receives tol by reference and can raise it;
    // afterwards the comparison would no longer show that.
    const bool raised = tol < TOL_FLOOR;
    i64 done = 0;
    for (;;) {
        i64 it = 0;
        // With itmax = 300 and a breakdown after 40 iterations, the next start may use 260, and if
        // it needs 55 the total in iter is 95.
        solve(itmax - done, it);
        iter = done + it;
        if (ierr != 5 && ierr != 6) break;
        // These returns leave ierr at 5 or 6, so the caller sees the breakdown. The test on it
        // also makes the loop end, because done grows by at least 2 with each restart.
        if (it <= 1 || iter >= itmax) return;
        for (i64 i = 0; i < n; ++i)
            if (!std::isfinite(x[i])) return;
        done = iter;
    }
    // A later start finds the tolerance already raised and can report 0, so code 4 is put back
    // here.
    if (raised && done > 0 && ierr == 0) ierr = 4;   // the raised tolerance of the first start
}

// The Krylov solve on the Jacobian held in NEQ x NEQ blocks: the block pattern
// and its triplet map are built on the first call (and again only when the
// triplet pattern changes), the values are refilled in place and only the
// numeric ILU(0) is redone. The work-length checks and the kernels are those
// of the column drivers, so options, limits and results keep their meaning.
// Returns false when the system does not fit block storage; the column
// drivers then solve it.
bool solve_blocks(Run& r, i64 matslv, i64 neq, i64 n, i64 nz, const double* b, double* x, i64 lrwork,
                  i64 liwork, double& tol, i64 itmax, i64& iter, double& err, i64& ierr) {
    auto& s = r.sol;
    auto& f = r.flw;
    if (neq < 1 || neq > MAX_BLOCK || n < 1 || nz < 1) return false;
    if (!s.jac_ready || !same_pattern(s.jac_map, nz, f.l1.data(), f.l2.data())) {
        // Cleared before the rebuild, so that a failed build does not leave an unusable pattern
        // marked as ready.
        s.jac_ready = false;
        if (!build_block_pattern(static_cast<int>(neq), n, nz, f.l1.data(), f.l2.data(), s.jac, s.jac_map))
            return false;
        ilu_symbolic(s.jac, s.jac_ilu);
        s.jac_ready = true;
    }
    // the lengths the column driver's layout would take
    const i64 nl = s.jac_map.nl, nu = s.jac_map.nu;
    const i64 first = matslv == 4 ? 31 : 11;
    // The sum is first + 4n + 2 + nl + nu. With first = 11 or 31 this gives the constants 13 and
    // 33 of work_lengths, with nl + nu in place of nz.
    const i64 lociw = first + (n + 1) + nl + nu + (n + 1) + n + n;
    const i64 locr = 1 + nl + n + nu;
    const i64 need = matslv == 4 ? gmres_real_need(n, 30) : bcg_real_need(n);
    dchkw("driver", lociw, liwork, locr + need, lrwork, ierr, iter, err);
    // A length error counts as a finished solve with its code in ierr, not as a reason to try the
    // column drivers, so the result is true.
    if (ierr != 0) return true;
    fill_values(s.jac_map, f.l3.data(), s.jac);
    ilu_numeric(s.jac, s.jac_ilu);
    BlockOperator op;
    op.a = &s.jac;
    op.m = &s.jac_ilu;
    // The buffer must be sized before the pointers are taken, since assign may move it. Seven
    // vectors of length n fit for either need, 7n or, for GMRES, 36n + 991.
    if (static_cast<i64>(s.krylov.size()) < need) s.krylov.assign(static_cast<std::size_t>(need), 0.0);
    double* v[7];
    for (int k = 0; k < 7; ++k) v[k] = s.krylov.data() + k * n;
    if (matslv == 4) {
        const i64 nkryl = 30;
        i64 ctrl[7] = {nkryl, nkryl, 0, -1, itmax / nkryl, 0, 0};
        dgmres(n, b, x, op, tol, iter, err, ierr, nullptr, nullptr, nullptr, s.krylov.data(), lrwork - locr, ctrl);
        // dgmres receives itmax / 30 in whole numbers and not itmax itself, so the limit is
        // compared here. Code 2 on its own does not make lineq reject the solution.
        if (iter > itmax) ierr = 2;
        return true;
    }
    restart_on_breakdown(n, x, tol, itmax, iter, err, ierr, [&](i64 limit, i64& it) {
        switch (matslv) {
        case 2:
            dbcg(n, b, x, op, tol, limit, it, err, ierr, nullptr, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case 5:
            dcgstb(n, b, x, op, tol, limit, it, err, ierr, nullptr, v[0], v[1], v[2], v[3], v[4], v[5], v[6], true);
            break;
        default:
            dcgs(n, b, x, op, tol, limit, it, err, ierr, nullptr, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
            break;
        }
    });
    return true;
}

}  // namespace

// p4 enters as the right-hand side and leaves as the solution. The order matters: the zeros are
// counted before the preprocessing changes them, the storage grows before pointers into it are
// taken, and p2 is updated after the checks on the iterative solution.
void lineq(Run& r) {
    r.vers.call("LINEQ", "LINEQ      1.0      21 December 2026",
                "INTERFACE FOR THE LINEAR EQUATION SOLVERS OF THE FLOW JACOBIAN");
    auto& d = r.drv;
    auto& s = r.sol;
    auto& f = r.flw;
    if (d.solvr3.size() < 11) d.solvr3.resize(11, ' ');
    const i64 neq = d.nn.neq, nela = d.bc, nk1 = d.nn.nk1;
    ++s.icall;
    ++d.ammis.ncall;
    // N is set at the first call and reused later, so neq and nela are expected to stay the same
    // during a run.
    if (d.ammis.ncall == 1) s.n = neq * nela;
    const i64 n = s.n;
    s.iprpro = 0;
    const i64 nz = d.ammis.nz;
    const i64 matslv = d.solvr1.matslv;

    i64 izerod = 0;
    if (matslv != 6) {
        // NEQ * N is the number of entries in the diagonal blocks, so the count relies on these
        // being stored first. For 3 equations and 1000 elements it looks at the first 9000
        // triplets.
        const i64 ndiag = std::min(neq * n, nz);
        for (i64 k = 1; k <= ndiag; ++k)
            if (f.l1(k) == f.l2(k) && f.l3(k) == 0.0) ++izerod;
    }
    RecordFile& lq = r.files.get("LINEQ");
    if (izerod != s.izero0) {
        lq.write(" At KCYC="s + fmt::I(d.cyc.kcyc, 7) + " and ITER="s + fmt::I(d.cyc.iter, 5) +
                 ", IZEROD="s + fmt::I(izerod, 5) + ", ZPROCS = "s + zprocs(r) + " and OPROCS = "s + oprocs(r));
        s.izero0 = izerod;
    }
    const double pct = 100.0 * static_cast<double>(izerod) / static_cast<double>(neq * nela);
    RecordFile& out = r.out();
    if (izerod >= 1) {
        const std::string z = zprocs(r);
        // The level for mtrxin is the digit of the Z code; it stays 0 for Z0 and when no zeros
        // were counted.
        s.iprpro = (z == "Z1") ? 1 : (z == "Z2") ? 2 : (z == "Z3") ? 3 : (z == "Z4") ? 4 : 0;
        // Z0 leaves the zeros and Z1 puts tiny numbers in their place, so the O elimination is
        // given up above 20 percent: 700 zeros in 3000 equations are 23.33. The reset is written
        // to solvr3 and therefore lasts beyond this call.
        if (oprocs(r) != "O0" && (z == "Z0" || z == "Z1") && pct > 20.0) {
            out.write("");
            out.write("");
            out.write(warnings15());
            out.write("");
            out.write(X(13) + fmt::F(pct, 5, 2) + "% of the elements on the main diagonal of the Jacobian matrix are zeros");
            out.write(X(13) + "The matrix preprocessor OPROCS = "s + oprocs(r) + " cannot be used");
            out.write(X(13) + "Action taken: reset OPROCS to *O0* (no O-preprocessing); continue execution.");
            set_oprocs(r, "O0");
        }
    }
    // Cleared on entry, so that the failure of an earlier solve does not mark this one.
    f.konit.fail = 0;
    const i64 mop6 = d.svz.mop[6];
    if (mop6 != 0) {
        out.write(" !!!!! L I N E Q !!!!!  at [KCYC, ITER] = ["s + fmt::I(d.cyc.kcyc, 7) + "," +
                  fmt::I(d.cyc.iter, 3) + "]"s + "   ICALL ="s + fmt::I(s.icall, 5) + "   N ="s + fmt::I(n, 6) +
                  "   NZ ="s + fmt::I(nz, 8) + "   IZEROD ="s + fmt::I(izerod, 7) + "   or"s + fmt::F(pct, 6, 2) +
                  " % zeros");
        if (mop6 >= 7) {
            out.write("");
            out.write(" MATRIX OF COEFFICIENTS");
            out.write("");
            std::string line;
            for (i64 k = 1; k <= nz; ++k) {
                line += " "s + fmt::I(f.l1(k), 5) + fmt::I(f.l2(k), 5) + fmt::E(f.l3(k), 14, 6);
                if (k % 5 == 0 || k == nz) {
                    out.write(line);
                    line.clear();
                }
            }
        }
    }
    // The arrays hold the triplets and a spare word each; column format needs
    // N+2 words of column starts.
    f.l1.grow(nz + 1);
    f.l2.grow(std::max(nz, n + 2) + 1);
    f.l3.grow(nz + 1);
    f.p4.grow(n + 1);
    if (s.icall == 1) {
        s.co_spare = f.l3.size();
        s.r_spare = f.p4.size();
        f.l3(s.co_spare) = 0.0;
        f.p4(s.r_spare) = 0.0;
        const std::string z = zprocs(r);
        // The position maps are built when ICALL is 1 and store triplet numbers, so later calls
        // must deliver the triplets in the same order.
        if (matslv != 6 && neq > 1 && (oprocs(r) != "O0" || z == "Z2" || z == "Z3" || z == "Z4")) {
            elindx(r);
            reassn(r);
        }
    }

    if (matslv == 6) {
        band_solve_flow(r);
    } else {
        // The Z step comes before the O step because the elimination in mtrxpr divides by the
        // diagonal entries. For O1 to O3 the digit of the code is the option passed to mtrxpr.
        if (izerod > 0 && neq > 1 && zprocs(r) != "Z0") mtrxin(r, s.iprpro);
        const std::string o = oprocs(r);
        if (o != "O0" && neq != 1) {
            if (o == "O4") mtrxin(r, 4);
            else mtrxpr(r, o[1] - '0');
        }
        f.l4.grow(n);
        for (i64 i = 1; i <= n; ++i) f.l4(i) = 0.0;
        const double t0 = wall_time();
        i64 lrwork = 0, liwork = 0;
        // The block path uses these lengths for its checks without touching lub1 and l7, which
        // size_work enlarges when the column drivers are needed.
        work_lengths(matslv, n, nz, lrwork, liwork);
        lrwork = std::min(lrwork, d.soll.lrwork);
        liwork = std::min(liwork, d.soll.liwork);
        i64 iter = 0, ierr = 0;
        double err = 0.0;
        // A reference, so a tolerance raised by a solver stays in closur for the calls that
        // follow.
        double& tol = d.solvr2.closur;
        const i64 itmax = d.solvr1.nmaxit;
        double* b = f.p4.data();
        double* x = f.l4.data();
        i64* irn = f.l1.data();
        i64* icn = f.l2.data();
        double* co = f.l3.data();
        if (!solve_blocks(r, matslv, neq, n, nz, b, x, lrwork, liwork, tol, itmax, iter, err, ierr)) {
            size_work(r, matslv, n, nz, lrwork, liwork);
            if (matslv == 4) {
                dslugm(n, b, x, nz, irn, icn, co, 30, tol, itmax, iter, err, ierr, nullptr, s.lub1.data(), lrwork,
                       s.l7.data(), liwork);
            } else {
                restart_on_breakdown(n, x, tol, itmax, iter, err, ierr, [&](i64 limit, i64& it) {
                    switch (matslv) {
                    case 2:
                        dslubc(n, b, x, nz, irn, icn, co, tol, limit, it, err, ierr, nullptr, s.lub1.data(), lrwork,
                               s.l7.data(), liwork);
                        break;
                    case 5:
                        dlustb(n, b, x, nz, irn, icn, co, tol, limit, it, err, ierr, nullptr, s.lub1.data(), lrwork,
                               s.l7.data(), liwork);
                        break;
                    default:
                        dslucs(n, b, x, nz, irn, icn, co, tol, limit, it, err, ierr, nullptr, s.lub1.data(), lrwork,
                               s.l7.data(), liwork);
                        break;
                    }
                });
            }
            // the column drivers converted the triplets in place: the next
            // pattern check must not trust them
            s.jac_ready = false;
        }
        s.iteruc += iter;
        // Copied before the checks, so after a failure p4 holds the rejected solution while p2 is
        // untouched.
        for (i64 i = 1; i <= n; ++i) f.p4(i) = f.l4(i);
        if (mop6 != 0) {
            const double dt = wall_time() - t0;
            out.write("LINEQ  SOLUTION TIME = "s + fmt::ES(dt, 12, 4) + "  SECONDS");
            lq.write(X(4) + " At ["s + fmt::I(d.cyc.kcyc, 4) + ","s + fmt::I(d.cyc.iter, 3) + "]"s + " DELT=" +
                     fmt::E(d.dtdm.deltex, 12, 6) + " IERR="s + fmt::I(ierr, 1) + "& ERR="s + fmt::ES(err, 12, 6) +
                     " IT="s + fmt::I(iter, 5) + " ITC="s + fmt::I(s.iteruc, 10));
        }
        // A breakdown, a short work array or a non-finite solution is no
        // Newton update: reject it so that the time loop cuts the step.
        bool finite = true;
        for (i64 i = 1; i <= n && finite; ++i) finite = std::isfinite(f.p4(i));
        // Codes 2 and 4 pass: a solve that reached its limit or had its tolerance raised still
        // gives an update if its values are finite. The test on err catches the non-finite
        // estimate that GMRES reports with code 2.
        if (ierr == 1 || ierr == 3 || ierr == 5 || ierr == 6 || !finite || !std::isfinite(err)) {
            out.write("");
            out.write("");
            out.write(warnings15());
            out.write("");
            out.write(X(13) + "The linear equation solver failed at [KCYC, ITER] = ["s + fmt::I(d.cyc.kcyc, 7) + "," +
                      fmt::I(d.cyc.iter, 3) + "]: IERR ="s + fmt::I(ierr, 2) + " (" +
                      ierr_reason(ierr, finite) + ")");
            out.write(X(13) + "Action taken: the Newton increments are not updated; the time step is reduced.");
            f.konit.fail = LINEQ_FAILURE;
            return;
        }
    }

    const double wnr = d.dg.wnr;
    for (i64 i = 1; i <= nela; ++i) {
        if (mop6 >= 5) {
            std::string line = "       AT ELEMENT *"s + fmt::A(d.e1.size() >= i ? d.e1(i) : "", 5) + "*   ";
            for (i64 k = 1; k <= neq; ++k) {
                line += " "s + fmt::E(f.p4((i - 1) * neq + k), 12, 6);
                // Breaks the line after 8 values. The test k < neq leaves the last piece to the
                // write below, so that no empty record follows when neq is a multiple of 8.
                if (k % 8 == 0 && k < neq) {
                    out.write(line);
                    line.clear();
                }
            }
            out.write(line);
        }
        // p2 has nk1 words per element and p4 has neq, so the offsets differ: with neq = 2 and nk1
        // = 3, the first value of element 2 is p4(3) and goes to p2(4), weighted by wnr.
        for (i64 k = 1; k <= neq; ++k) f.p2((i - 1) * nk1 + k) += wnr * f.p4((i - 1) * neq + k);
    }
}

}  // namespace kx::solvers
