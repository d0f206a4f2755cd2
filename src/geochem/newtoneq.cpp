/*
 * Solves the chemistry of one block by repeated linearisation. Each iteration evaluates the
 * solution with chemeq, revises the set of active minerals, lets jacobeq assemble the system,
 * solves it with LAPACK and applies a damped step; the workspace carries the state between these
 * stages. Unknowns are ordered as primaries, active minerals, fixed gases and surface potentials,
 * and assembly, checks and update all index by that order. Primaries enter as relative changes,
 * the others as absolute ones.
 */
#include "geochem/newtoneq.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "chem_input/db_common.hpp"
#include "common/fixed_format.hpp"
#include "common/lapack.hpp"
#include "common/parallel.hpp"
#include "common/run.hpp"
#include "geochem/activity.hpp"
#include "geochem/aqkin_rates.hpp"
#include "geochem/exchange.hpp"
#include "geochem/mass_action.hpp"
#include "geochem/rate_laws.hpp"
#include "geochem/surface.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

namespace {

// The gases take part in the balances only with a gas phase in the block.
bool gases_included(const Run& r, const Workspace& w) { return w.sg2 > r.chin.constraints(1); }

}  // namespace

// A last line shorter than five is still written: n = 7 gives lines of 5 and 2 values, and n = 0
// writes nothing.
void write_trace_values(RecordFile& f, const Arr<double>& v, i64 n) {
    std::string line;
    for (i64 i = 1; i <= n; ++i) {
        line += fmt::ES(v(i), 12, 4);
        if (i % 5 == 0 || i == n) {
            f.write(line);
            line.clear();
        }
    }
}

// Runs with the water entry of cp at 1 and the amount in Xh2o, as newtoneq arranges. The activity
// coefficients come first because cs_cp needs them, and the later stages use the concentrations of
// the last pass. Kinetic minerals are not evaluated here; newtoneq does that after screening the
// minerals.
void chemeq(Run& r, i64 iter, i64 node, Workspace& w) {
    r.vers.call("chemeq", "chemeq       2.3  6 Apr  2016", "Computes chemical parameters at each NR iteration");
    const auto& ci = r.chin;
    auto& cs = r.chs;
    const i64 npri = w.n.npri;

    // Activities and complexes converge together in the first iterations.
    const i64 word = ci.icontrol(2);
    // With a control word of 4, iterations 1 to 3 and those from 81 on make four passes and the
    // rest one; a word of 0 or less still gives one pass.
    const i64 passes = (iter <= 3 || iter > 80) ? std::max<i64>(word, 1) : 1;
    for (i64 k = 1; k <= passes; ++k) {
        dh_hkf81(r, w);
        cs_cp(r, w);
    }
    cs.ion_str2(node) = w.ionstr;
    cs.water_activity.aw(node) = w.gamp(ci.ichemcons.nh2o());
    // The slot just past the primaries holds a further water coefficient; pitz fills it with the
    // activity times (55.51 + summ)/55.51.
    cs.water_activity.solver_gamma(node) = w.gamp(npri + 1);

    if (w.n.ntrx >= 1) {
        cr_cp_rx(r, w);
        dcr_dcp_rx(r, w);
    }
    if (w.n.nmequ > 0 || w.n.ngas > 0) {
        cmq_cp(r, w);
        for (i64 m = 1; m <= w.n.nmequ; ++m) cs.min_si(node, m) = w.si(m);
    }
    if (w.n.nexc > 0) {
        ExchangeBlock b;
        b.phi = w.phi;
        b.sl = w.sl;
        b.phisl = w.phisl;
        b.se = w.se;
        b.solid = w.solid;
        for (i64 t = 1; t <= w.n.nsites; ++t) {
            if (w.cec(t) != 0.0) {
                b.cap = w.cec(t);
                cx_ct(r, w.cex_site, w.gamp, w.call, b, t, w.ct(t));
                dcx_dcp(r, w.dcex_site, w.cex_site, w.call, w.gamp, w.cp, b, t, w.ct(t), w.cex_work);
            }
            for (i64 x = 1; x <= w.n.nexc; ++x) {
                // cex_site and dcex_site are overwritten for the next site, so they are copied out
                // here. Sites without capacity get zeros, otherwise the site sums in jacobeq would
                // pick up values of an earlier evaluation.
                w.cex(t, x) = w.cec(t) != 0.0 ? w.cex_site(x) : 0.0;
                for (i64 j = 1; j <= npri; ++j) w.dcex(t, x, j) = w.cec(t) != 0.0 ? w.dcex_site(x, j) : 0.0;
            }
        }
    }
    if (w.n.nads > 0) {
        admodel(r, surface_eval(w));
    }
}

// Writes the balance of component i as total + minerals + gases + surface + exchange - tt - dt *
// sources = 0, with the derivatives in J and the negated residual in rhs. A primary's column is
// the derivative with respect to its relative change, so derivatives per unit concentration are
// multiplied by cp. It must follow chemeq and, with kinetic minerals, cr_cp.
void jacobeq(Run& r, Workspace& w, i64 nact, i64& nmtc) {
    r.vers.call("jacobeq", "jacobeq  2.2      6 April  2016", "Construct Jacobian matrix for chemical system");
    const auto& ci = r.chin;
    const auto& cs = r.chs;
    const i64 npri = w.n.npri, nmequ = w.n.nmequ, ngfix = cs.gasfix.nfix, nsurf = w.nsurf;
    const i64 ih2o = ci.ichemcons.nh2o();
    const double dt = r.drv.dtdm.deltex;
    auto& J = w.jac;
    auto& rhs = w.rhs;
    // This is the largest size the system can take. It is cleared anew each time because the
    // solver leaves its factors in J, and the active set may have grown since.
    const i64 n = npri + nmequ + ngfix + nsurf;
    for (i64 j = 1; j <= n; ++j) {
        rhs(j) = 0.0;
        for (i64 i = 1; i <= n; ++i) J(i, j) = 0.0;
    }
    nmtc += ngfix;
    const i64 ngas = gases_included(r, w) ? w.n.ngas : 0;

    // The water column is the derivative with respect to the relative change
    // of the water amount: the totals, the surface totals and the kinetic
    // sources are proportional to it (the water entry of the concentrations
    // is 1 in an evaluation, so it moves nothing else).
    for (i64 j = 1; j <= npri; ++j)
        for (i64 i = 1; i <= npri; ++i) J(i, j) = j == ih2o ? w.U2(i) : w.D(i, j);
    // exchange
    for (i64 x = 1; x <= w.n.nexc; ++x)
        for (i64 i = 1; i <= npri; ++i) {
            const double e = cs.exchnode(x, i);
            if (e == 0.0) continue;
            for (i64 j = 1; j <= npri; ++j) {
                double s = 0.0;
                for (i64 t = 1; t <= w.n.nsites; ++t) s += w.dcex(t, x, j);
                // dcex is per unit concentration; cp(j) turns it into the derivative for a
                // relative change.
                J(i, j) += w.cp(j) * e * s;
            }
        }
    // surface complexes
    for (i64 s = 1; s <= w.n.nads; ++s) {
        const i64 ns = ci.iadsnode(s, 1);
        for (i64 b = 1; b <= ns; ++b) {
            const i64 pb = ci.iadsnode(s, 1 + b);
            for (i64 a = 1; a <= ns; ++a) {
                const i64 pa = ci.iadsnode(s, 1 + a);
                if (pa != ih2o) J(pb, pa) += ci.adsnode.stq(s, b) * w.W(s, pa);
            }
            // The complex contributes nu * cads * Xh2o to the balance, so its derivative for a
            // relative change of water is that same amount, whether or not water is one of its
            // components.
            if (ih2o >= 1) J(pb, ih2o) += ci.adsnode.stq(s, b) * w.cads(s) * w.Xh2o;
        }
    }
    // aqueous and mineral kinetics
    if (w.n.ntrx >= 1)
        for (i64 j = 1; j <= npri; ++j)
            for (i64 i = 1; i <= npri; ++i) J(i, j) -= dt * (j == ih2o ? w.aq_src(i) : w.cp(j) * w.daq_src(i, j));
    // dkin_src is used without a cp factor, unlike daq_src above, so it has to be given per
    // relative change already.
    if (w.n.nmkin >= 1)
        for (i64 j = 1; j <= npri; ++j)
            for (i64 i = 1; i <= npri; ++i) J(i, j) -= dt * w.dkin_src(i, j);

    // residual of the mass balances
    for (i64 i = 1; i <= npri; ++i) rhs(i) = w.U2(i) - w.tt(i);
    // The loop covers inactive minerals too: one that dissolved completely keeps dmin = -start,
    // and the balance would lose that mass if only active ones were summed.
    for (i64 m = 1; m <= nmequ; ++m)
        for (i64 q = 1; q <= ci.ichemnode.min(m, 1); ++q)
            rhs(ci.ichemnode.min(m, 1 + q)) += ci.chemnode.min_stq(m, q) * w.dmin(m);
    for (i64 g = 1; g <= ngas; ++g)
        for (i64 q = 1; q <= ci.ichemnode.gas(g, 1); ++q) {
            const i64 p = ci.ichemnode.gas(g, 1 + q);
            const double nu = ci.chemnode.gas_stq(g, q);
            rhs(p) += nu * w.cmg(g);
            for (i64 j = 1; j <= npri; ++j) J(p, j) += nu * w.dcmg(g, j);
        }
    for (i64 s = 1; s <= w.n.nads; ++s)
        for (i64 q = 1; q <= ci.iadsnode(s, 1); ++q)
            rhs(ci.iadsnode(s, 1 + q)) += ci.adsnode.stq(s, q) * w.cads(s) * w.Xh2o;
    for (i64 x = 1; x <= w.n.nexc; ++x)
        for (i64 i = 1; i <= npri; ++i) {
            const double e = cs.exchnode(x, i);
            if (e == 0.0) continue;
            double s = 0.0;
            for (i64 t = 1; t <= w.n.nsites; ++t) s += w.cex(t, x);
            rhs(i) += e * s;
        }
    for (i64 i = 1; i <= npri; ++i) {
        // The sign turns before the sources are added. With U2 = 1.02, tt = 1.0 and a mineral
        // change of -0.01 the residual is 0.01; a source of 0.004 over the step then makes rhs
        // -0.006.
        rhs(i) = -rhs(i);
        if (w.n.ntrx >= 1) rhs(i) += dt * w.aq_src(i);
        if (w.n.nmkin >= 1) rhs(i) += dt * w.kin_src(i);
    }

    // mass action of the active minerals and the fixed gases, in log10 units
    for (i64 k = 1; k <= nact; ++k) {
        const i64 m = w.active(k), row = npri + k;
        for (i64 q = 1; q <= ci.ichemnode.min(m, 1); ++q) {
            const i64 p = ci.ichemnode.min(m, 1 + q);
            J(row, p) = ci.chemnode.min_stq(m, q) / LN10;
            J(p, row) = ci.chemnode.min_stq(m, q);
        }
        // The saturation index is evaluated with the water entry at 1 and does not react to the
        // water amount. This must come after the loop, which may have filled the entry.
        if (ih2o >= 1) J(row, ih2o) = 0.0;
        // Undersaturated minerals are driven to 0, supersaturated ones to the window's edge. With
        // siwin = 0.2, an index of 0.3 gives -0.1 and one of -0.3 gives 0.3.
        rhs(row) = w.si(m) <= 0.0 ? -w.si(m) : -(w.si(m) - w.siwin(m));
    }
    for (i64 k = 1; k <= ngfix; ++k) {
        const i64 g = cs.gasfix.list(k), row = npri + nact + k;
        for (i64 q = 1; q <= ci.ichemnode.gas(g, 1); ++q) {
            const i64 p = ci.ichemnode.gas(g, 1 + q);
            J(row, p) = ci.chemnode.gas_stq(g, q) / LN10;
            J(p, row) = ci.chemnode.gas_stq(g, q);
        }
        if (ih2o >= 1) J(row, ih2o) = 0.0;
        // The residual depends on the concentrations, not on the gas amount, which is this row's
        // own unknown.
        J(row, row) = 0.0;
        rhs(row) = -w.gas_res(g);
    }
    // surface potentials
    if (nsurf >= 1) {
        nmtc += nsurf;
        const i64 o = npri + nact + ngfix;
        for (i64 k = 1; k <= nsurf; ++k) {
            for (i64 i = 1; i <= npri; ++i) {
                J(i, o + k) = w.dT_dX(i, k);
                J(o + k, i) = w.dR_dlnc(k, i);
            }
            if (ih2o >= 1) J(o + k, ih2o) = 0.0;
            for (i64 k2 = 1; k2 <= nsurf; ++k2) J(o + k, o + k2) = w.dR_dX(k, k2);
            rhs(o + k) = -w.surf_res(k);
        }
    }
}

// A word other than the first two falls through to the mass balance label. Fixed gases and surface
// potentials are reported as "absolute" and so share the mineral wording.
FailureWords failure_words(std::string_view type) {
    const bool mineral = type == "absolute";
    return {mineral ? "Mineral: " : "Species: ", type == "relative" ? " Relative error = "
                                                 : mineral          ? " Mass action error = "
                                                                    : " Mass balance error = "};
}

// Success returns from inside the loop, before the update, so the concentrations still match the
// complexes and totals evaluated from them; status is then left untouched. Reaching the end of the
// loop or a singular matrix leads to the warning. A primary whose step would bring it to zero or
// below keeps its value for that iteration, since the logarithms need positive concentrations.
void newtoneq(Run& r, i64& iter, i64 node, i64& status, double tc, double tk, double dliq, Workspace& w) {
    r.vers.call("newtoneq", "newtoneq 3.3       28 Jan  2016", "Solve equations of chemical system by Newton-raphson");
    const auto& ci = r.chin;
    const auto& cs = r.chs;
    const i64 npri = w.n.npri, nmequ = w.n.nmequ, ngas = w.n.ngas, nsurf = w.nsurf;
    const i64 ngfix = cs.gasfix.nfix;
    const i64 ih2o = ci.ichemcons.nh2o();
    const i64 maxit = ci.iconvergence(3);
    const double tolch = ci.convergence(3), tolmb = ci.convergence(5);
    const double dt = r.drv.dtdm.deltex;
    w.tc = tc;
    w.tk = tk;

    double relmax = 0.5;
    // Without any of these couplings the step limit is in effect lifted.
    if (w.n.naqx == 0 && w.n.nmin == 0 && w.n.nads == 0 && ngas == 0 && w.n.ntrx == 0) relmax = 1000.0;
    for (i64 m = 1; m <= nmequ; ++m) {
        // A log K of -8 gives the floor 1e-5, one of 20 gives 2e-5.
        w.tolmin(m) = std::max(1e-6 * std::abs(w.logk_min(m)), 1e-5);
        w.nflip(m) = 0;
        // present or absent by the amount at the start of the step: a later pass
        // of the sequential iteration solves the step's whole change again from
        // that amount, so a mineral the last pass used up is still there to dissolve
        w.minstat(m) = cs.imineral(node, m) != 0 ? 2 : cs.vmineral.step_amount(node, m) <= 0.0 ? 1 : 0;
    }
    if (ngfix > 0)
        for (i64 g = 1; g <= ngas; ++g) w.tolgas(g) = std::max(1e-6 * std::abs(w.logk_gas(g)), 1e-5);

    // what the warning names: the type word, the species, mineral or gas,
    // its error and tolerance (views of the record names: nothing allocated)
    std::string_view type = "relative", name;
    double err = 0.0, tol = 0.0, errmax = 0.0;
    bool singular = false;
    i64 nact = 0, nmtc = 0;

    for (i64 k = 1; k <= maxit; ++k) {
        iter = k;
        w.Xh2o = w.cp(ih2o);
        // The evaluation needs a water entry of 1. The amount is put back right after the solve,
        // before the singular exit, so that cp leaves with it on every path.
        w.cp(ih2o) = 1.0;
        chemeq(r, k, node, w);

        // minerals that keep switching inside their window are held out
        for (i64 m = 1; m <= nmequ; ++m) {
            if (!(w.siwin(m) > 0.0)) continue;
            const double si = w.si(m);
            // Counts a change of sign as well as an index lying within the window. Staying at 0.2
            // with a window of 0.5 reaches six counts in the sixth iteration, and status 2 then
            // lasts for the rest of the solve.
            if (w.si_prev(m) / si < 0.0 || (-w.tolmin(m) < si && si < w.siwin(m) + w.tolmin(m))) ++w.nflip(m);
            if (w.nflip(m) > 5) {
                w.minstat(m) = 2;
                w.dmin(m) = 0.0;
            }
        }
        if (w.n.nmkin > 0) cr_cp(r, node, k, w);

        nact = 0;
        for (i64 m = 1; m <= nmequ; ++m) {
            if (w.minstat(m) == 2) {
                w.dmin(m) = 0.0;
                continue;
            }
            if (w.minstat(m) == 1) {
                // An absent mineral enters only beyond its window plus tolerance; once in, it
                // stays active until it dissolves completely or is held out.
                if (!(w.si(m) > w.siwin(m) + w.tolmin(m))) continue;
                w.minstat(m) = 0;
            }
            w.active(++nact) = m;
        }
        nmtc = npri + nact;
        jacobeq(r, w, nact, nmtc);
        // The solver replaces rhs by the solution, while the mass balance check below needs the
        // original residual.
        for (i64 i = 1; i <= npri; ++i) w.rhs_copy(i) = w.rhs(i);
        const i64 info = dgesv(nmtc, w.jac.data(), w.jac.dim1(), w.ipiv.data(), w.rhs.data());
        w.cp(ih2o) = w.Xh2o;
        if (info != 0) {
            // No step exists: the block fails here rather than taking the
            // residual for a step.
            singular = true;
            break;
        }

        // relative changes of the primaries against their tolerances
        bool pass = true;
        double best = -1.0;
        for (i64 i = 1; i <= npri; ++i) {
            const double c = w.cp(i);
            double ti = tolch;
            // Trace species get a looser tolerance: at 1e-14 it is 1 + 4 = 5 times tolch.
            if (c > 0.0 && c < 1e-10) ti = tolch * (1.0 + std::log10(1e-10 / c));
            const double dx = std::abs(w.rhs(i));
            if (dx > ti) pass = false;
            // The species is chosen by its ratio to its own tolerance, so errmax is the change of
            // the worst offender and need not be the largest change.
            if (dx / ti > best) {
                best = dx / ti;
                errmax = dx;
                tol = ti;
                name = ci.names(i);
            }
            w.rhs(i) *= c;   // the absolute change
        }
        err = errmax;
        // The whole vector is scaled, which keeps the direction of the step: errmax = 2 with
        // relmax = 0.5 applies a quarter of it.
        if (errmax > relmax)
            for (i64 j = 1; j <= nmtc; ++j) w.rhs(j) *= relmax / errmax;

        // Small changes of the primaries are not enough: mass action, potentials and mass balances
        // must hold too. The first check that fails names the error, and the iteration goes on
        // with the update.
        if (pass) {
            bool failed = false;
            auto fail = [&](std::string_view t, std::string_view nm, double e, double tl) {
                failed = true;
                type = t;
                name = nm;
                err = e;
                tol = tl;
            };
            for (i64 a = 1; a <= nact && !failed; ++a) {
                const i64 m = w.active(a);
                const double e = w.si(m) <= 0.0 ? w.si(m) : w.si(m) - w.siwin(m);
                if (std::abs(e) > w.tolmin(m)) fail("absolute", ci.names(540 + m), e, w.tolmin(m));
            }
            for (i64 a = 1; a <= ngfix && !failed; ++a) {
                const i64 g = cs.gasfix.list(a);
                if (std::abs(w.gas_res(g)) > w.tolgas(g)) fail("absolute", ci.names(600 + g), w.gas_res(g), w.tolgas(g));
            }
            for (i64 a = 1; a <= nsurf && !failed; ++a)
                if (std::abs(w.surf_res(a)) > 1e-5) fail("absolute", "potential", w.rhs(npri + nact + ngfix + a), 1e-5);
            for (i64 i = 1; i <= npri && !failed; ++i) {
                const double c = w.cp(i);
                double ti = tolch;
                if (c > 0.0 && c < 1e-10) ti = tolch * (1.0 + std::log10(1e-10 / c));
                const double tmb = ti * tolmb / tolch;
                // The bare tmb is an absolute floor. With tmb = 1e-4, a total of 5 allows 5e-4
                // while a total of 0.02 still allows 1e-4, unless the kinetic term is larger.
                const double limit =
                    std::max({std::abs(w.tt(i)) * tmb, dt * tmb * std::abs(w.n.nmkin > 0 ? w.kin_src(i) : 0.0), tmb});
                if (std::abs(w.rhs_copy(i)) > limit && errmax > tmb)
                    fail("mass bal", ci.names(i), std::abs(w.rhs_copy(i)), limit);
            }
            if (!failed) return;
        }

        // update
        for (i64 i = 1; i <= npri; ++i)
            if (w.cp(i) + w.rhs(i) > 0.0) w.cp(i) += w.rhs(i);
        for (i64 a = 1; a <= nact; ++a) {
            const i64 m = w.active(a);
            const double next = w.dmin(m) + w.rhs(npri + a);
            const double start = cs.vmineral.step_amount(node, m) / w.vol_div;
            // With a start amount of 0.02, a change so far of -0.015 and a step of -0.01, the sum
            // is -0.005, so the change is cut to -0.02 and the mineral leaves the active set. An
            // index above 0.001 keeps it active with the full step.
            if (next + start <= 0.0 && w.si(m) <= 0.001) {
                w.minstat(m) = 1;   // dissolved completely
                w.dmin(m) = -start;
            } else {
                w.dmin(m) = next;
            }
        }
        for (i64 a = 1; a <= ngfix; ++a) w.cmg(cs.gasfix.list(a)) += w.rhs(npri + nact + a);
        for (i64 a = 1; a <= nsurf; ++a) {
            // A separate limit on top of the common damping, which looks at the primaries alone.
            const double step = std::clamp(w.rhs(npri + nact + ngfix + a), -0.1, 0.1);
            w.psi(w.surf_list(a)) += step;
        }

        if (node == 1 && r.drv.mop_react.mopr[3] >= 1) {
            // The critical section keeps the lines of one trace together. cp is shown after the
            // update, U2 and cs as evaluated before it.
            critical([&] {
                RecordFile& f = chem_input::runlog(r);
                f.write(" grid block in Newtoneq,iterch");
                f.write(fmt::I(node, 5) + fmt::I(k, 5));
                if (ngas == 0) {
                    f.write(" npri nmtc ngfix      sg2");
                    f.write(fmt::I(npri, 5) + fmt::I(nmtc, 5) + fmt::I(ngfix, 5) + fmt::ES(w.sg2, 12, 4));
                    f.write("     errmax       dliq     h2o_kgl     Xh2o");
                    f.write(fmt::ES(errmax, 12, 4) + fmt::ES(dliq, 12, 4) + fmt::ES(w.h2o_kgl, 12, 4) +
                            fmt::ES(w.Xh2o, 12, 4));
                } else {
                    f.write(" ngas1 npri nmtc ngfix     sg2       CG ");
                    f.write(fmt::I(ci.trangas9, 5) + fmt::I(npri, 5) + fmt::I(nmtc, 5) + fmt::I(ngfix, 5) +
                            fmt::ES(w.sg2, 12, 4) + fmt::ES(w.CG, 12, 4));
                    f.write("       cmg      errmax       dliq      Xh2o");
                    f.write(fmt::ES(w.cmg(1), 12, 4) + fmt::ES(errmax, 12, 4) + fmt::ES(dliq, 12, 4) +
                            fmt::ES(w.Xh2o, 12, 4));
                }
                f.write("         --- cp ----  ");
                write_trace_values(f, w.cp, npri);
                f.write("         --- U2 ----  ");
                write_trace_values(f, w.U2, npri);
                f.write("         ---tt ----  ");
                write_trace_values(f, w.tt, npri);
                f.write("         --- cs ----  ");
                write_trace_values(f, w.cs, w.n.naqx);
            });
        }
    }

    // not converged
    status = singular || type != "absolute" ? 1 : 2;
    w.fail_type = type;
    w.fail_name = name;
    w.fail_err = err;
    const std::string elem = node <= r.drv.e1.size() ? r.drv.e1(node) : std::string();
    const FailureWords words = failure_words(type);
    const char* what = words.what;
    const char* label = words.label;
    critical([&] {
        RecordFile& f = chem_input::runlog(r);
        f.write("");
        f.write("Warning: chemistry did not converge at node " + fmt::A(elem, 5) +
                " (routine NEWTONEQ), Non-convergence type: " + fmt::AR(type, 10) + "  Node temperature (C): " +
                fmt::F(tc, 10, 3) + "  Liq.sat.: " + fmt::ES(w.sl, 10, 4));
        f.write(std::string("  ") + what + fmt::A(name, 10) + label + fmt::ES(err, 10, 3) + "  Tolerance= " +
                fmt::ES(tol, 10, 3) + "  Program execution was not aborted.  Check results!");
    });
}

}  // namespace kx::geochem
