/*
 * Closes an accepted step in a fixed order: dry-out salts and mineral CO2, porosity and
 * permeability feedback, mass balance, then the roll-over of current values into the previous-step
 * arrays. Saturation rescaling, the steady-state test and output come after the roll-over. The
 * helpers share the run state, and the steady-state test depends on that order because it reads
 * the new totals from `utold`. Steps that touch chemical arrays are skipped unless those arrays
 * cover the flow blocks.
 */
#include "coupling/end_step.hpp"

#include <algorithm>
#include <cmath>

#include "chem_output/step_output.hpp"
#include "common/parallel.hpp"
#include "coupling/dryout.hpp"
#include "coupling/feedback.hpp"
#include "coupling/reaction_source.hpp"
#include "fluid/eos_storage.hpp"

namespace kx::coupling {

namespace {

// Blocks at or above this liquid saturation are not rescaled, and rescaled ones stop here, so they
// keep a gas saturation of at least about 1e-5.
constexpr double kSatCap = 0.99999;

// porosity and permeability computed but not passed to the flow: the flow
// keeps its porosity and its permeabilities, the monitored values stay in permsav
void monitored_feedback(Run& r, CoupleArgs& a) {
    auto& d = r.drv;
    auto& f = r.flw;
    const i64 nel = d.nn.nel;
    // The update must start from the monitored porosity, so it is lent to e4 for the two calls and
    // swapped out again below.
    for (i64 n = 1; n <= nel; ++n) d.e4(n) = f.permsav(n);
    phichg(r, a.swell, a.ionstr0, a.swell_i0, a.swell_cmax);
    permchg(r);
    for (i64 n = 1; n <= nel; ++n) {
        f.permsav(n) = d.e4(n);
        d.e4(n) = f.phirct(n, 1);
        for (i64 k = 1; k <= 3; ++k) {
            // permsav holds nel porosities followed by three permeabilities per block: with nel =
            // 10, block 2 and k = 1 use entry 14.
            f.permsav(nel + 3 * (n - 1) + k) = d.perm(k, n, 1);
            d.perm(k, n, 1) = d.perm(k, n, 2);
        }
    }
}

// the liquid saturation that keeps the liquid volume of the old porosity
void rescale_saturation(Run& r) {
    auto& d = r.drv;
    auto& cp = r.cpl;
    auto& fl = r.fl;
    const bool sec = fl.secpar.size() > 0;
    for (i64 n = 1; n <= d.nn.nel; ++n) {
        if (!(d.e4(n) > 0.0) || !(cp.solute8(n) < kSatCap)) continue;
        // With old porosity 0.10, saturation 0.6 and new porosity 0.08, s = 0.06 / 0.08 = 0.75. At
        // porosity 0.05 the quotient 1.2 is capped, and the liquid volume is then no longer kept.
        const double s = std::min(r.flw.solute10(n) * cp.solute8(n) / d.e4(n), kSatCap);
        cp.solute8(n) = s;
        cp.solute9(n) = 1.0 - s;
        // The flow's own phase saturations must match the chemistry's copies, so both are written
        // when the secondary parameters are allocated.
        if (sec) {
            fl.phase(n, 1, fl.parnp[1], fluid::SW_SAT, d.nn.phase_words) = s;
            fl.phase(n, 1, fl.parnp[2], fluid::SW_SAT, d.nn.phase_words) = 1.0 - s;
        }
    }
}

// On a fixed flow field: the largest relative change of the totals and of the
// mineral rates since the last step; at steady state the mineral changes of
// the step are accumulated.
void steady_state_test(Run& r) {
    auto& cp = r.cpl;
    auto& d = r.drv;
    const auto& ci = r.chin;
    auto& cs = r.chs;
    const i64 nel = d.nn.nel, npri = ci.solute11(1);
    const i64 nmequ = ci.ichemcons.nmequ(), nkin = ci.kincons1;
    const auto& ic = ci.ichemcons;
    const double dt = d.dtdm.deltex;
    double C = 0.0, R = 0.0;
    for (i64 n = 1; n <= nel; ++n) {
        if (!(cp.solute8(n) > ci.constraints(1) && d.e3(n) > 1e-15 && d.e3(n) <= 1e20 && d.e4(n) >= 1e-10))
            continue;
        for (i64 i = 1; i <= npri; ++i) {
            const double p = cp.prevtot(n, i), u = cs.chemgrid.utold(n, i);
            // Near-zero previous totals are left out because the relative change divides by them.
            // A total going from 2.0 to 2.1 gives 0.05.
            if (i != ic.nh2o() && i != ic.nh() && i != ic.no2() && std::fabs(p) > 1e-35)
                C = std::max(C, std::fabs(std::fabs(u) - std::fabs(p)) / std::fabs(p));
            cp.prevtot(n, i) = u;
        }
        // kinetic minerals first, then the equilibrium minerals
        auto mineral = [&](i64 g, i64 col) {
            // Positive dv is growth, so the rate below is positive for dissolution: a gain of 0.2
            // over dt = 100 gives -0.002.
            const double dv = cs.vmineral.amount(n, g) - cs.vmineral.step_amount(n, g);
            cp.minchg(n, g) = dv;
            const double rate = dt != 0.0 ? -dv / dt : 0.0;
            cp.minkin4(n, col, 1) = rate;
            const double q = cp.prevrate(n, g);
            if (std::fabs(q) > 1e-40) R = std::max(R, std::fabs(rate - q) / std::fabs(q));
            cp.prevrate(n, g) = rate;
        };
        // Mineral numbers put equilibrium minerals first, but the columns of minkin4 put kinetic
        // ones first. With nmequ = 3 and nkin = 2, minerals 4 and 5 go to columns 1 and 2, and
        // minerals 1 to 3 to columns 3 to 5.
        for (i64 k = 1; k <= nkin; ++k) mineral(nmequ + k, k);
        for (i64 m = 1; m <= nmequ; ++m) mineral(m, nkin + m);
    }
    cp.steady[2] = 0;
    const bool steady = C <= ci.tol_steady(1) && R <= ci.tol_steady(2);
    const i64 nmin = nmequ + nkin;
    // Subtracting minchg makes net dissolution positive; a step that fails either tolerance clears
    // the sum, so it spans only consecutive steady steps.
    for (i64 n = 1; n <= nel; ++n)
        for (i64 g = 1; g <= nmin; ++g) cp.disrate(n, g) = steady ? cp.disrate(n, g) - cp.minchg(n, g) : 0.0;
}

}  // namespace

void end_of_step(Run& r, CoupleArgs& a) {
    auto& cp = r.cpl;
    auto& d = r.drv;
    const auto& ci = r.chin;
    const i64 nel = d.nn.nel;
    const i64 npri = ci.solute11.size() >= 1 ? ci.solute11(1) : 0;
    const bool state = r.chs.nblocks >= nel && r.chs.chemgrid.t.width() > 0;

    // dry-out residues, then the CO2 the minerals now hold
    if (state) {
        dry_min(r);
        solid_co2(r);
    }

    // iteration statistics
    cp.avg_iter = cp.blocks_solved > 0 ? static_cast<double>(cp.newton_total) / static_cast<double>(cp.blocks_solved) : 0.0;
    a.iter_total += cp.newton_total;
    a.status = 1;

    // porosity and permeability
    const i64 opt = ci.control2(3);
    // Option 2 only monitors the changes, 1 and 3 hand them to the flow, and 3 also rescales the
    // saturations further down.
    if (state && opt == 2) {
        monitored_feedback(r, a);
    } else if (state && (opt == 1 || opt == 3)) {
        phichg(r, a.swell, a.ionstr0, a.swell_i0, a.swell_cmax);
        permchg(r);
    }
    if ((opt == 1 || opt == 3) && d.mop_react.mopr[6] > 0 && d.mop_react.mopr[1] != 4 && state) levscale(r);

    chem_output::mass_balance_step(r, cp.couple_calls, d.dtdm.deltex);

    // previous-step values
    auto& cs = r.chs;
    // Runs after dry_min and the mass balance, which are called while the old values are still in
    // place. Copying cum to cum_old lets the next dry_min continue from what the salts left.
    parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        if (state) {
            for (i64 i = 1; i <= npri; ++i) {
                cs.chemgrid.utold(n, i) = cs.chemgrid.ut(n, i);
                cs.dryout1.cum_old(n, i) = cs.dryout1.cum(n, i);
            }
        }
        cp.solute7(n) = cp.solute9(n);
        cp.solute6(n) = cp.solute8(n);
        cp.oldtemp(n) = r.flw.heattran(n, 1);
    });

    // injection waters that follow a grid block
    if (state && ci.transport.dim2() >= 11) {
        auto& cg = cs.chemgrid;
        const i64 nw = std::min<i64>(ci.transport.dim1(), cg.inject.dim1());
        for (i64 w = 1; w <= nw; ++w) {
            const i64 b = ci.transport(w, 11);
            // A block number of 0 or beyond the grid leaves the injection water as it is.
            if (b > 0 && b <= nel)
                for (i64 i = 1; i <= npri; ++i) cg.inject(w, i) = cg.ttot(b, i);
        }
    }

    // The roll-over is already done, so solute6 and solute7 keep the saturations from before the
    // rescaling.
    if (opt == 3) rescale_saturation(r);

    if (state && cp.steady[1] == 1 && ci.tol_steady(1) > 0.0 && ci.tol_steady(2) > 0.0) steady_state_test(r);

    chem_output::output_schedule(r, a, cp.avg_iter);
}

}  // namespace kx::coupling
