/*
 * Solves the starting chemical state of a water by Newton-Raphson iteration. In each iteration
 * nrinit has cheminit evaluate the chemistry at the current concentrations, lets jacobinit build
 * the matrix and right-hand side from those results, and solves for the step. All of them share
 * the workspace, so the evaluation must come directly before the assembly. The unknowns are
 * relative changes of the primary concentrations, followed in modes 1 and 2 by changes of the
 * surface potentials. Mode 0 applies the constraint chosen for each species, mode 1 uses mass
 * balances with surface complexes, and mode 2 also holds the aqueous species fixed.
 */
#include "chem_setup/nrinit.hpp"

#include <algorithm>
#include <cmath>

#include "common/lapack.hpp"
#include "common/run.hpp"
#include "geochem/activity.hpp"
#include "geochem/mass_action.hpp"
#include "geochem/surface.hpp"
#include "geochem/workspace.hpp"

namespace kx::chem_setup {

namespace {

constexpr double LN10 = 2.302585092994046;
constexpr double MAX_DECREASE = 0.9;   // largest relative decrease of a concentration in one iteration

}  // namespace

// Largest relative change allowed in iteration k. The last branch divides integers, so the limit
// stays at 0.5 up to k = 159 and then rises in steps: 1.0 from 160, 1.5 from 240.
double init_step_limit(i64 k) {
    if (k <= 1) return 0.75;
    if (k == 2) return 0.625;
    if (k <= 80) return 0.5;
    return static_cast<double>(k / 80) * 0.5;
}

// Scales the whole step by one factor, which keeps its direction, and returns the largest change
// before scaling. In iteration 1 the step 1.5, -0.3 becomes 0.75, -0.15 and 1.5 is returned. The
// convergence test therefore sees the full step, not the shortened one.
double limit_init_step(Arr<double>& dx, i64 n, i64 k) {
    double x = 0.0;
    for (i64 i = 1; i <= n; ++i) x = std::max(x, std::abs(dx(i)));
    const double lim = init_step_limit(k);
    if (x > lim)
        for (i64 i = 1; i <= n; ++i) dx(i) *= lim / x;
    // Keeps the factor 1 + dx at 0.1 or more, so a positive concentration stays positive. This
    // takes effect only from iteration 160 on, where the limit first exceeds 0.9.
    for (i64 i = 1; i <= n; ++i) dx(i) = std::max(dx(i), -MAX_DECREASE);
    return x;
}

// The saturation index is the log10 ion activity product minus log K, with the former value kept
// in si_prev. Partial pressures are those in equilibrium with the water.
void cmq_cp_init(Run& r, geochem::Workspace& w) {
    r.vers.call("cmq_cp_init", "cmq_cp_init 1.1       1 May  2014", "Calculate initial saturation indexes of minerals and gases");
    const auto& cn = r.chin.chemnode;
    const auto& in = r.chin.ichemnode;
    for (i64 m = 1; m <= w.n.nmequ; ++m) {
        w.si_prev(m) = w.si(m);
        w.si(m) = geochem::log_iap(cn.min_stq, in.min, m, w) - w.logk_min(m);
    }
    for (i64 i = 1; i <= w.n.ngas; ++i) {
        const double lq = geochem::log_iap(cn.gas_stq, in.gas, i, w);
        w.pgas(i) = std::pow(10.0, lq - w.logk_gas(i)) / w.fugac(i);
        // pgas was just derived from this same equation, so the residual is zero apart from
        // rounding.
        w.gas_res(i) = lq - std::log10(w.pgas(i)) - std::log10(w.fugac(i)) - w.logk_gas(i);
    }
}

void cr_cp_init(Run& r, geochem::Workspace& w) {
    r.vers.call("cr_cp_init", "cr_cp_init    1.0      12 April  2016",
                "Calculate initial kinetic mineral mineral saturation indices");
    const auto& cn = r.chin.chemnode;
    const auto& in = r.chin.ichemnode;
    for (i64 m = 1; m <= w.n.nmkin; ++m) {
        // Kinetic minerals follow the nmequ equilibrium minerals in the shared stoichiometry
        // table, hence the offset, while logk_kin and omega count from 1. omega is a ratio, not a
        // logarithm: a difference of 0.3 gives about 2.
        const double lq = geochem::log_iap(cn.min_stq, in.min, w.n.nmequ + m, w);
        w.omega(m) = w.omega_dir(m) = std::pow(10.0, lq - w.logk_kin(m));
    }
}

void cheminit(Run& r, i64 mode, geochem::Workspace& w) {
    r.vers.call("cheminit", "cheminit   2.3    12 April  2016", "Initializes chemical parameters for Newton-Raphson",
                "iterations");
    // Activity coefficients and complex concentrations depend on each other, so they are updated
    // in turn. The number of passes is fixed at three, with no convergence test.
    for (int k = 0; k < 3; ++k) {
        geochem::dh_hkf81(r, w);
        geochem::cs_cp(r, w);
    }
    cmq_cp_init(r, w);
    cr_cp_init(r, w);
    // Comes last because it builds on the concentrations and activity coefficients settled above.
    if (mode >= 1 && w.n.nads > 0) geochem::admodel(r, geochem::surface_eval(w));
}

// Fills the leading n by n part of w.jac and w.rhs and returns n, which is npri plus the number of
// surfaces in use. Each row is a linearized condition: matrix times step equals target minus
// current value, or the same with both signs reversed.
void jacobinit(Run& r, i64 mode, geochem::Workspace& w, const WaterConstraints& c, i64& n) {
    r.vers.call("jacobinit", "jacobinit 2.1     12 September  2013", "Construct Jacobian matrix for initial chemical system");
    const auto& ci = r.chin;
    const auto& cn = ci.chemnode;
    const auto& in = ci.ichemnode;
    const auto& z = ci.chemcons;
    const i64 npri = w.n.npri, npaq = w.n.npaq, naqx = w.n.naqx, nmequ = w.n.nmequ;
    const i64 ih2o = ci.ichemcons.nh2o();
    const i64 nsurf = mode >= 1 ? w.nsurf : 0;
    n = npri + nsurf;
    auto& J = w.jac;
    auto& rhs = w.rhs;
    // The clearing is required, because the solver has overwritten both arrays in the previous
    // iteration and several rows below fill only some of their columns.
    for (i64 j = 1; j <= n; ++j) {
        rhs(j) = 0.0;
        for (i64 i = 1; i <= n; ++i) J(i, j) = 0.0;
    }

    // Row t of the total derivatives. The water column is the derivative
    // with respect to the relative change of the water amount, which scales
    // every total (the water entry of the concentrations is 1 in an
    // evaluation and moves nothing else).
    auto total_row = [&](i64 t) {
        for (i64 j = 1; j <= npri; ++j) J(t, j) = j == ih2o ? w.U2(t) : w.D(t, j);
    };

    if (mode == 0) {
        for (i64 t = 1; t <= npri; ++t) {
            switch (c.icon(t)) {
            case 2:
                if (c.mineral(t) > 0) {
                    const i64 g = c.mineral(t);
                    // Entry 1 of the index row is the number of species in the reaction and the
                    // species start at entry 2, so they sit one place further than their
                    // coefficients.
                    for (i64 q = 1; q <= in.min(g, 1); ++q) {
                        const i64 p = in.min(g, 1 + q);
                        // The sign is reversed here and in the right-hand side. For a single
                        // species with coefficient 1, index 0.5 and target 0, -dx / ln 10 = 0.5
                        // gives dx = -1.15, before the step limit.
                        if (p != ih2o) J(t, p) = -cn.min_stq(g, q) / LN10;
                    }
                    // c.mineral counts equilibrium minerals first and kinetic ones after them. The
                    // latter hold a ratio, so its logarithm is taken to compare with the target.
                    const double si =
                        g <= nmequ ? w.si(g) : std::log10(w.omega(g - nmequ));
                    rhs(t) = si - c.target(t);
                } else if (c.gas(t) > 0) {
                    // log10 of the partial pressure moves by nu / ln 10 per relative change
                    const i64 g = c.gas(t);
                    for (i64 q = 1; q <= in.gas(g, 1); ++q) {
                        const i64 p = in.gas(g, 1 + q);
                        if (p != ih2o) J(t, p) = -cn.gas_stq(g, q) / LN10;
                    }
                    rhs(t) = std::log10(w.pgas(g)) - c.target(t);
                }
                break;
            case 3: {
                // Fixed activity, with the target in ctot. The coefficient is held constant in the
                // derivative, so the change of a per relative change of cp is a itself. Going from
                // 1e-7 to 2e-7 asks for dx = 1.
                const double a = w.gamp(t) * w.cp(t);
                J(t, t) = a;
                rhs(t) = c.ctot(t) - a;
                break;
            }
            // Charge balance: the charges of primary species and complexes must sum to zero. A
            // relative change of species p changes complex k by its coefficient times cs(k), which
            // is what the inner loop adds to the columns.
            case 4: {
                double sum = 0.0;
                for (i64 j = 1; j <= npri; ++j) {
                    if (j == ih2o) continue;
                    const double zc = z.z(j) * w.cp(j);
                    J(t, j) = zc;
                    sum += zc;
                }
                for (i64 k = 1; k <= naqx; ++k) {
                    const double zc = z.z(npri + k) * w.cs(k);
                    if (zc == 0.0) continue;
                    sum += zc;
                    for (i64 q = 1; q <= in.aq(k, 1); ++q) {
                        const i64 p = in.aq(k, 1 + q);
                        if (p != ih2o) J(t, p) += zc * cn.aq_stq(k, q);
                    }
                }
                rhs(t) = -sum;
                break;
            }
            default:   // 1 and 5: the total
                total_row(t);
                rhs(t) = c.ctot(t) - w.U2(t);
                break;
            }
        }
        // With surface species present, mode 0 replaces the last primary row by an identity row.
        // The step of that species is then zero and its concentration stays as given.
        if (npri > npaq) {
            for (i64 j = 1; j <= n; ++j) J(npri, j) = 0.0;
            J(npri, npri) = 1.0;
            rhs(npri) = 0.0;
        }
        return;
    }

    // Modes 1 and 2: mass balances with the surface complexes counted.
    for (i64 t = 1; t <= npri; ++t) {
        total_row(t);
        rhs(t) = c.ctot(t) - w.U2(t);
    }
    // Adds every surface complex to the balance of each primary species it contains, weighted by
    // the coefficient nu. cads * Xh2o is proportional to the water amount, so its derivative with
    // respect to the relative change of water is the same product.
    for (i64 s = 1; s <= w.n.nads; ++s) {
        const i64 ns = ci.iadsnode(s, 1);
        for (i64 b = 1; b <= ns; ++b) {
            const i64 pb = ci.iadsnode(s, 1 + b);
            const double nu = ci.adsnode.stq(s, b);
            for (i64 a = 1; a <= ns; ++a) {
                const i64 pa = ci.iadsnode(s, 1 + a);
                if (pa != ih2o) J(pb, pa) += nu * w.W(s, pa);
            }
            if (ih2o >= 1) J(pb, ih2o) += nu * w.cads(s) * w.Xh2o;
            rhs(pb) -= nu * w.cads(s) * w.Xh2o;
        }
    }
    // Surface equations take the rows and columns after the primary species. J(i, o) couples the
    // balances to the potentials and J(o, i) the reverse; without these the two sets would be
    // solved apart.
    for (i64 k = 1; k <= nsurf; ++k) {
        const i64 o = npri + k;
        for (i64 i = 1; i <= npri; ++i) {
            J(i, o) = w.dT_dX(i, k);
            J(o, i) = w.dR_dlnc(k, i);
        }
        if (ih2o >= 1) J(o, ih2o) = 0.0;
        for (i64 k2 = 1; k2 <= nsurf; ++k2) J(o, npri + k2) = w.dR_dX(k, k2);
        rhs(o) = -w.surf_res(k);
    }
    // Must come after all additions above, since it overwrites finished rows. Identity rows give
    // the aqueous species a zero step, leaving water, surface primary species and potentials free
    // to move.
    if (mode == 2) {
        for (i64 t = 1; t <= npaq; ++t) {
            if (t == ih2o) continue;
            for (i64 j = 1; j <= n; ++j) J(t, j) = 0.0;
            J(t, t) = 1.0;
            rhs(t) = 0.0;
        }
    }
}

bool nrinit(Run& r, i64 mode, i64& iter, geochem::Workspace& w, const WaterConstraints& c) {
    r.vers.call("nrinit", "nrinit   2.3     12 April  2016", "Solve initial chemical system by Newton-Raphson iteration");
    const auto& ci = r.chin;
    const i64 npri = w.n.npri;
    const i64 ih2o = ci.ichemcons.nh2o();
    const i64 maxit = std::max<i64>(ci.iconvergence(3), 1);
    const double tol = ci.convergence(3);
    iter = 0;

    for (i64 k = 1; k <= maxit; ++k) {
        iter = k;
        // The evaluation expects 1 in the water entry, so the real amount is parked in Xh2o. It is
        // put back right after the solve, before the failure return, so the caller does not get
        // the 1.
        if (ih2o >= 1) {
            w.Xh2o = w.cp(ih2o);
            w.cp(ih2o) = 1.0;
        }
        cheminit(r, mode, w);
        i64 n = 0;
        jacobinit(r, mode, w, c, n);
        // Solves in place: rhs turns from right-hand side into step, and jac into its factors.
        // dim1() is passed as the leading dimension because the array may be larger than n.
        const i64 info = dgesv(n, w.jac.data(), w.jac.dim1(), w.ipiv.data(), w.rhs.data());
        if (ih2o >= 1) w.cp(ih2o) = w.Xh2o;
        if (info != 0) return false;

        // Only the npri concentration changes are limited here; the potential changes behind them
        // in rhs are clamped separately below.
        double x = limit_init_step(w.rhs, npri, k);
        for (i64 i = 1; i <= npri; ++i) w.cp(i) *= 1.0 + w.rhs(i);

        double u = 0.0;
        if (mode >= 1)
            for (i64 s = 1; s <= w.nsurf; ++s) {
                w.psi(w.surf_list(s)) += std::clamp(w.rhs(npri + s), -0.1, 0.1);
                // surf_res comes from the evaluation before this update, so u measures the state
                // the step started from.
                u = std::max(u, std::abs(w.surf_res(s)));
            }
        x = std::max(x, u);

        // This check catches a NaN step: std::max in limit_init_step passes over NaN, so x alone
        // can look small.
        for (i64 i = 1; i <= npri; ++i)
            if (!std::isfinite(w.cp(i))) return false;
        if (!std::isfinite(x)) return false;
        // x already includes u, so the second condition matters when tol is above 1e-6: with tol =
        // 1e-4, a surface residual of 1e-5 still asks for another iteration.
        if (x < tol && u < 1e-6) {
            // complexes, totals and saturation states of the returned concentrations
            if (ih2o >= 1) {
                w.Xh2o = w.cp(ih2o);
                w.cp(ih2o) = 1.0;
            }
            cheminit(r, mode, w);
            if (ih2o >= 1) w.cp(ih2o) = w.Xh2o;
            return true;
        }
    }
    return false;
}

}  // namespace kx::chem_setup
