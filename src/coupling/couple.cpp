/*
 * Advances chemistry and solute transport through one reactive step on top of a given flow state.
 * A new step takes over the flow conditions, stores the start-of-step amounts and builds the
 * implicit matrix. A loop then alternates transport of the species totals with block-by-block
 * chemistry until the concentrations settle or a limit or mode ends it. Transport leaves its
 * result in the totals `ut`, which the chemistry takes up; the chemistry hands back a convergence
 * measure that decides on another pass. Nearly all state lives in `Run`, so the order of calls
 * matters: snapshots before passes, and the matrix saved before a species is transported.
 */
#include "coupling/couple.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <omp.h>

#include "chem_input/db_common.hpp"
#include "chem_output/step_output.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "coupling/chemloop.hpp"
#include "coupling/diffusion.hpp"
#include "coupling/end_step.hpp"
#include "coupling/dryout.hpp"
#include "coupling/gas_transport.hpp"
#include "coupling/membrane.hpp"
#include "coupling/sedim.hpp"
#include "coupling/state.hpp"
#include "coupling/transfer.hpp"
#include "coupling/transport_solve.hpp"

namespace kx::coupling {

namespace {

constexpr double WATER_MOL_PER_KG = 55.50929781;

// Counts, options and column views gathered once per call of `couple`. The views in `cs` point
// into the storage of `chemgrid` and would dangle if those tables were reallocated while a `Ctx`
// is in use.
struct Ctx {
    Run& r;
    ComponentState cs;
    i64 nel, npri, ngas, nmin, nh2o;
    // In the pass loop, mode 2 takes the result of a single pass whatever its change, and mode 3
    // hands an unconverged pass back to the caller with status 0.
    i64 mode;    // coupling mode, control2 word 1
    // Values 3 and 5 replace the chemistry by a plain conversion of the totals.
    i64 mopr1;
};

double liq_word(Run& r, i64 n, i64 w) { return r.fl.phase(n, 1, r.fl.parnp[1], w, r.drv.nn.phase_words); }

i64 ci_ico2(const Run& r) { return r.chin.ico2.size() >= 1 ? r.chin.ico2(1) : 0; }

// The porosity with which the last step's transport and chemistry held the
// pore water: that of the flow's previous-time terms (the last converged flow
// state, before the chemistry's porosity change), so that the dissolved
// moles carry over a porosity change as the fluid does.
double previous_porosity(const Run& r, i64 n) {
    const auto& f = r.flw;
    // Falls back to `solute10` for a block that the saved porosity array does not reach, for
    // example while that array is still empty.
    return f.phi_dold.size() >= n ? f.phi_dold(n) : f.solute10(n);
}

// True only when the chemical state covers all flow blocks and its table has columns. When it is
// false, dependent steps are skipped and the exchanger, surface and grain snapshots get zero
// width.
bool have_state(const Run& r) { return r.chs.nblocks >= r.drv.nn.nel && r.chs.chemgrid.t.width() > 0; }

// The steady-state test, the flag setting and the swelling arrays of the first call.
void first_call(Ctx& c, CoupleArgs& a) {
    Run& r = c.r;
    auto& cp = r.cpl;
    r.vers.call("COUPLE", "COUPLE    2.4    27 March    2019", "COUPLE TRANSPORT WITH REACTION (els and ns changes)");
    cp.co2m_flumu = 1;   // CO2 is a flow component of the water-NaCl-CO2 module
    cp.ico2[1] = ci_ico2(r);   // the reaction sources asked for in the transport input
    cp.ico2[2] = 0;
    for (i64 n = 1; n <= c.nel; ++n) cp.tortmp(n, 1) = cp.tortmp(n, 2) = 1.0;
    // Status 2 starts a step just as status 1 does, but suppresses this initial output.
    if (a.status != 2 && have_state(r)) chem_output::initial_output(r);
    cp.clay_swell1 = 0;
    const auto& s = r.drv.solid;
    for (i64 k = 1; k <= s.nm; ++k) {
        const auto m = static_cast<std::size_t>(k);
        // A solid with this name supplies swelling parameters through its `drok` and `por`
        // entries. If several solids carry it, the last one wins.
        if (r.drv.soch[m] == "SWELL" || r.drv.soch[m] == "swell") {
            cp.clay_swell1 = 1;
            a.swell_i0 = s.drok[m];
            a.swell_cmax = s.por[m];
        }
    }
    // loop A
    const bool gases = c.ngas > 0 && have_state(r);
    // Iteration n writes only to row n of the arrays, so the threads need no locking.
    parallel_for(1, c.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        const double phi_old = previous_porosity(r, n);
        cp.phisatold(n, 1) = cp.solute6(n) * phi_old;
        cp.phisatold(n, 2) = phi_old * cp.solute7(n);
        if (gases) {
            auto& cg = r.chs.chemgrid;
            cp.gasfac(n) = gas_factor(r, n, true);
            // Moles per bar in the gas-filled pore space. With a porosity of 0.1, a gas saturation
            // of 0.5 and a factor of 25, this is 0.05 / 25 = 0.002, so 10 bar becomes 0.02 mol.
            const double g = cp.phisatold(n, 2) / cp.gasfac(n);
            for (i64 j = 1; j <= c.ngas; ++j) {
                cg.gas(n, j) = r.chs.trangas3(n, j) * g;
                // Relates the gas moles to the pore liquid, so 0.02 mol over a liquid content of
                // 0.05 gives 0.4. Without liquid the division is left out and the entry keeps its
                // value.
                if (cp.phisatold(n, 1) > 0.0) cp.gasarr(n, j) = cg.gas(n, j) / cp.phisatold(n, 1);
                if (r.chin.trangas9 >= 1) cp.trangas5(n, j) = 0.0;
            }
        }
        cp.oldtemp(n) = r.flw.heattran(n, 1);
        for (i64 i = 1; i <= c.npri; ++i) {
            cp.esrc(n, i) = 0.0;
            cp.prevtot(n, i) = c.cs.utold(n, i);
            if (have_state(r)) r.chs.chemgrid.rsource(n, i) = 0.0;
        }
        a.ionstr0(n) = r.chs.ion_str2.size() >= n ? r.chs.ion_str2(n) : 0.0;
        for (i64 m = 1; m <= c.nmin; ++m) a.swell(n, m) = 0.0;
    });
    if (membrane_on(r.drv.mop_react.mopr[25])) membrane_setup(r);
}

// Loop B: the per-block products and copies of a new step.
void new_step_loop(Ctx& c, CoupleArgs& a) {
    // Must run after the transfer from flow, because it reads the saturations and porosities of
    // the new step. What it stores as step values is the baseline for later passes and must not be
    // refreshed between them.
    Run& r = c.r;
    auto& cp = r.cpl;
    auto& d = r.drv;
    const i64 nsites = have_state(r) ? r.chs.multixsite1 : 0;
    const i64 nexc = nsites > 0 && r.chin.ichemcons.size() >= 12 ? r.chin.ichemcons(12) : 0;
    // Reallocated only when the number of blocks, sites or exchanged species changes. The loop
    // below refills the contents at each new step.
    if (cp.exch_step.dim1() != c.nel || cp.exch_step.dim2() != nsites || cp.exch_step.dim3() != nexc)
        cp.exch_step.resize(c.nel, nsites, nexc, 0.0);
    const i64 nads = have_state(r) && r.chin.ichemcons.size() >= 11 ? r.chin.ichemcons.nads() : 0;
    if (cp.surf_step.dim1() != c.nel || cp.surf_step.dim2() != nads) cp.surf_step.resize(c.nel, nads, 0.0);
    const i64 nkin = have_state(r) ? r.chs.kincons2.nmkin : 0;
    if (cp.grain_step.dim1() != c.nel || cp.grain_step.dim2() != nkin) cp.grain_step.resize(c.nel, nkin, 0.0);
    const i64 nb = d.nn.nb;
    const bool gases = c.ngas > 0;
    const bool state = have_state(r);
    const double dt = d.dtdm.deltex;
    parallel_for(1, c.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        cp.resolve(n) = 1;
        const double sl = cp.solute8(n);
        // Starts from pure water and takes off the mass fractions of the other components:
        // fractions of 0.10 and 0.02 leave 0.88.
        double xw = 1.0;
        if (sl > 0.0) xw -= liq_word(r, n, nb + 2);
        if (d.nn.nk == 3) xw -= liq_word(r, n, nb + 3);
        cp.xw(n) = xw;
        cp.gasfac(n) = gas_factor(r, n, gases);
        const double phi = d.e4(n);
        cp.phisat(n, 1) = sl * phi;
        cp.phisat(n, 2) = phi * cp.solute9(n);
        const double phi_old = previous_porosity(r, n);
        cp.phisatold(n, 1) = cp.solute6(n) * phi_old;
        cp.phisatold(n, 2) = phi_old * cp.solute7(n);
        cp.reactchem(n, 1) = cp.reactchem(n, 2) = 0.0;
        // A block with zero `e3` uses 1000 as divisor, which keeps the ratio finite: a step of 100
        // then gives 0.1.
        cp.dtv(n) = dt / (d.e3(n) == 0.0 ? 1000.0 : d.e3(n));
        for (i64 i = 1; i <= c.npri; ++i) {
            if (state) r.chs.chemgrid.rsource(n, i) = 0.0;
            cp.esrc(n, i) = 0.0;
        }
        a.ionstr0(n) = r.chs.ion_str2.size() >= n ? r.chs.ion_str2(n) : 0.0;
        if (state) {
            auto& vm = r.chs.vmineral;
            for (i64 m = 1; m <= c.nmin; ++m) vm.step_amount(n, m) = vm.amount(n, m);
            // the exchanger at the start of the step, which every pass of the step starts from
            const auto& mx = r.chs.multixsite7;
            for (i64 t = 1; t <= cp.exch_step.dim2(); ++t)
                for (i64 x = 1; x <= cp.exch_step.dim3(); ++x) cp.exch_step(n, t, x) = mx(n, t, x);
            // and the surfaces and the grain counts
            for (i64 j = 1; j <= nads; ++j) cp.surf_step(n, j) = r.chs.chemgrid.surfc(n, j);
            for (i64 m = 1; m <= nkin; ++m) cp.grain_step(n, m) = r.chs.kincons2.grain_count(n, m);
            for (i64 j = 1; j <= c.ngas; ++j) {
                cp.trangas5(n, j) = 0.0;
                cp.gascons1(n, j) = r.chs.chemgrid.gas(n, j);
                cp.trangas1(n, j) = r.chs.trangas3(n, j);
            }
        }
        if (cp.reactco2.size() >= n) cp.reactco2(n) = 0.0;
    });
}

// Loop C: the totals that transport starts from.
void pass_start_loop(Ctx& c) {
    Run& r = c.r;
    auto& cp = r.cpl;
    const i64 nxoh = r.chin.ichemcons.size() >= 10 ? r.chin.ichemcons.nxoh() : 0;
    const bool membrane = r.drv.mop_react.mopr[25] != 0;
    parallel_for(1, c.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        for (i64 i = 1; i <= c.npri; ++i) {
            // These species are passed over, so `ut` keeps what it already holds for them.
            if (i == nxoh || r.chs.aqkin16(i) > 0) continue;
            if (i == c.nh2o) {
                c.cs.ut(n, i) = c.cs.rhand(n, i);
            } else {
                const double rs = have_state(r) ? r.chs.chemgrid.rsource(n, i) : 0.0;
                // The sources are per volume of pore liquid, and multiplying by porosity times
                // liquid saturation brings them to the block volume. A source of 0.002 at porosity
                // 0.2 and saturation 0.3 adds 0.002 x 0.06 = 0.00012.
                c.cs.ut(n, i) = c.cs.rhand(n, i) + (rs + cp.esrc(n, i)) * cp.phisat(n, 1);
            }
        }
        // Replaces the water total copied above by one computed from the liquid itself: pure water
        // at density 0.997 gives about 55.34. With `mopr[25]` nonzero the copied value stays.
        if (!membrane && c.nh2o > 0) c.cs.ut(n, c.nh2o) = cp.xw(n) * WATER_MOL_PER_KG * cp.wdensity(n, 1);
    });
}

KdDecay kd_of(Run& r, i64 i) {
    const auto& k = r.chs.kddca;
    // The caller must have checked that species i has an entry, since b is used as an index
    // without a test. The returned pointers refer to the tables in `Run` and are set only if there
    // is at least one zone.
    const i64 b = k.of_species(i);
    KdDecay kd;
    kd.lambda = k.decay(b);
    kd.a = k.decay_t(b, 1);
    kd.b = k.decay_t(b, 2);
    kd.nzone = k.kd.dim1();
    if (kd.nzone > 0) {
        kd.kd = &k.kd(1, b);
        kd.rhos = &k.rhos(1, b);
    }
    return kd;
}

// Transport of every mobile primary species (one pass).
void transport_pass(Ctx& c) {
    // The species are handled one after another because they share the matrix `tl3` and the vector
    // `tp4`. For each one the matrix is set up, `tp4` is loaded with the totals, and the solver's
    // answer is read back from `tp4`.
    Run& r = c.r;
    auto& cp = r.cpl;
    auto& d = r.drv;
    const double smin = r.chin.constraints(1);
    const i64 nsxoh = r.chin.ichemcons.size() >= 15 ? r.chin.ichemcons.nsxoh() : 0;
    const bool membrane = membrane_on(d.mop_react.mopr[25]);
    // the osmotic variant always applies: it also holds the water equation's own matrix
    const bool no_diffusion = !membrane && d.mop_react.mopr[18] == 0 && r.chin.kk1(4) == 0.0;
    cp.aq_boundary.fill(0.0);
    for (i64 i = 1; i <= c.npri; ++i) {
        if (i == nsxoh) {
            // This species does not move: its total is put back to the value of the previous step.
            for (i64 n = 1; n <= c.nel; ++n) c.cs.ut(n, i) = c.cs.utold(n, i);
            continue;
        }
        if (r.chs.aqkin16(i) >= 1) continue;
        if (membrane)
            osmodiffusion_lhs(r, i);
        else if (no_diffusion) {
            // With no diffusion the saved matrix fits all species unchanged, so it is copied
            // instead of assembled. The diffusive terms are cleared so that none remain from an
            // earlier assembly.
            std::copy_n(cp.ll3.data(), cp.nz_saved, cp.tl3.data());
            cp.conn_diff.fill(0.0);
        } else
            diffusion_lhs(r, i);
        cp.tp4.grow(c.nel + 1);
        for (i64 n = 1; n <= c.nel; ++n) {
            const double v = d.e3(n) == 0.0 ? 0.0 : c.cs.ut(n, i);
            // A zero total, or a block with zero `e3`, enters as 1e-90 so that no entry of the
            // right-hand side is exactly zero.
            cp.tp4(n) = v == 0.0 ? 1e-90 : v;
        }
        restore_indices(r);
        // Has to come after the matrix and right-hand side are set up and before the solve, as it
        // alters the system for sorption and decay of this species.
        if (r.chs.kddca.of_species(i) > 0) matrixc_kdd(r, i, kd_of(r, i), c.cs);
        bool ok = true;
        // Without connections the blocks do not exchange anything, so the general solver is not
        // needed. A single block still goes through `lineqc`.
        if (d.nn.ncon == 0 && c.nel > 1)
            direct_solution(r);
        else
            ok = lineqc(r, c.nel);
        // what crossed into boundary blocks or came out of them (the mass balance)
        double in = 0.0, out = 0.0;
        if (ok) boundary_flux(r, in, out);
        cp.aq_boundary(i, 1) = in;
        cp.aq_boundary(i, 2) = out;
        // A failed solve returns the whole species to its previous totals. After a good solve,
        // only blocks with liquid saturation at or below `smin` keep the old value.
        for (i64 n = 1; n <= c.nel; ++n)
            c.cs.ut(n, i) = ok && cp.solute8(n) > smin ? cp.tp4(n) : c.cs.utold(n, i);
    }
    // the totals the sinks withdrew in this pass, before the chemistry changes them (the mass balance)
    const i64 ns = d.nn.nogn;
    if (cp.ut_sink.dim1() != ns || cp.ut_sink.dim2() != c.npri) cp.ut_sink.resize(ns, c.npri, 0.0);
    for (i64 s = 1; s <= ns; ++s) {
        const i64 n = d.g9(s);
        // A source or sink whose block number lies outside 1 to `nel` gets zero instead of reading
        // beyond the totals.
        for (i64 i = 1; i <= c.npri; ++i) cp.ut_sink(s, i) = n >= 1 && n <= c.nel ? c.cs.ut(n, i) : 0.0;
    }
    if (membrane && have_state(r)) membrane_water(r);
    if (have_state(r)) gas_transport_pass(r);
}

// The per-block chemistry of one pass, in parallel over blocks: every block
// solved by the block solver under the conditions of its flow state. A
// chemistry set in `block_chemistry` (a test's stand-in) replaces the solver.
void chemistry_pass(Ctx& c) {
    Run& r = c.r;
    auto& cp = r.cpl;
    // Kept in `Run` between passes, so that the workspaces are reused and the block time measured
    // in one pass can set the number of threads for the next.
    if (!cp.chem_ws) cp.chem_ws = std::make_shared<ChemWorkspaces>();
    BlockSolver solver = solve_block;
    if (cp.block_chemistry) {
        const i64 npri = c.npri, nh2o = c.nh2o;
        solver = [npri, nh2o](Run& rr, i64 n, const BlockConditions&, geochem::Workspace&) {
            auto& cg = rr.chs.chemgrid;
            std::vector<double> before(static_cast<std::size_t>(npri));
            for (i64 i = 1; i <= npri; ++i) before[static_cast<std::size_t>(i - 1)] = cg.conc(n, i);
            bool failed = false;
            BlockOutcome o;
            o.solved = true;
            o.iter = rr.cpl.block_chemistry(rr, n, failed);
            o.status = failed ? 1 : 0;
            for (i64 i = 1; i <= npri; ++i) {
                if (i == nh2o) continue;
                const double a = cg.conc(n, i), b = before[static_cast<std::size_t>(i - 1)];
                // The change is taken relative to the mean of old and new value: from 1.0 to 1.1
                // it is 0.1 / 1.05, about 0.095. A mean of zero is skipped to avoid dividing by
                // it.
                const double s = 0.5 * std::fabs(a + b);
                if (s > 0.0) o.dmax = std::max(o.dmax, std::fabs(a - b) / s);
            }
            return o;
        };
    }
    const ChemLoopTotals t =
        chemistry_loop(r, c.nel, *cp.chem_ws, [&r](i64 n, BlockConditions& b) { block_conditions(r, n, b); }, solver);
    // Solved blocks and iterations add up over the passes of a step, while `chem_failures` holds
    // the latest pass only.
    cp.blocks_solved += static_cast<i64>(t.solved);
    cp.newton_total += t.iterations;
    cp.conv_measure = std::max(cp.conv_measure, t.dmax);
    cp.chem_failures = t.failures;
    auto& u = cp.unconverged;
    u.solves += t.failures;
    // an equal one found later (same error, same block) does not replace the earlier
    if (t.worst.block != 0 && worse_failure(t.worst.block, t.worst.error, u.block, u.error)) {
        u.block = t.worst.block;
        u.time = r.chin.kk1(6);
        u.error = t.worst.error;
        // The solver's names arrive as views, so they are copied into strings that stay valid for
        // as long as the record does.
        u.type = std::string(t.worst.type);
        u.name = std::string(t.worst.name);
    }
}

void gas_for_chemistry(Ctx& c) {
    Run& r = c.r;
    if (c.ngas == 0 || !have_state(r)) return;
    auto& cp = r.cpl;
    parallel_for(1, c.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        // A gas with a nonzero `gasfix` flag keeps its stored amount. The others are recomputed
        // from their pressure with the gas-filled porosity of the current step, not the previous
        // one.
        for (i64 j = 1; j <= c.ngas; ++j)
            if (r.chs.gasfix.flag(j) == 0)
                r.chs.chemgrid.gas(n, j) = r.chs.trangas3(n, j) * cp.phisat(n, 2) / cp.gasfac(n);
    });
}

// Step 7 of a pass: the chemistry, or the totals per kilogram of water when
// no chemistry is solved.
void chemistry_step(Ctx& c, CoupleArgs& a) {
    Run& r = c.r;
    auto& cp = r.cpl;
    gas_for_chemistry(c);
    // Without a chemistry solve the measure stays at zero, which meets any non-negative tolerance,
    // so such a step does not iterate.
    cp.conv_measure = 0.0;
    if (have_state(r)) dry_map(r);
    if (c.mopr1 == 3 || c.mopr1 == 5) {
        if (!have_state(r)) return;
        auto& cg = r.chs.chemgrid;
        parallel_for(1, c.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
            // Kilograms of water per volume of liquid. At a water fraction of 0.9 and density 1.1
            // this is 0.99, and a total of 0.198 becomes 0.2 per kilogram; if it is not positive
            // the total is set to zero.
            const double w = cp.xw(n) * cp.wdensity(n, 1);
            for (i64 i = 1; i <= c.npri; ++i) cg.ttot(n, i) = w > 0.0 ? c.cs.ut(n, i) / w : 0.0;
        });
        return;
    }
    chemistry_pass(c);
    i64 best = 0, at = 0;
    // The strict comparison keeps the lowest block number among equals. If no block iterated, `at`
    // stays 0 and must not be used as an index, hence the test on `best` below.
    for (i64 n = 1; n <= c.nel; ++n)
        if (cp.itcount(n) > best) {
            best = cp.itcount(n);
            at = n;
        }
    a.itmax_step = best;
    if (best > 0) a.mxitch_id = r.drv.e1(at);
    if (a.mxitch <= best) {
        a.mxitch = best;
        if (best == 0) a.mxitch_id = "NoMax";
    }
}

}  // namespace

ComponentState component_state(Run& r) {
    ComponentState cs;
    auto& cg = r.chs.chemgrid;
    cs.npri = r.chin.solute11.size() >= 1 ? r.chin.solute11(1) : 0;
    cs.nh2o = r.chin.ichemcons.size() >= 6 ? r.chin.ichemcons.nh2o() : 0;
    // Zero means that water is not among the primary species; species numbers start at 1, so tests
    // against it then never match.
    if (cs.nh2o > cs.npri) cs.nh2o = 0;
    // The address of the first element may be taken only when the table has entries. Otherwise the
    // views keep their defaults and the caller must not use them.
    if (cs.npri > 0 && cg.t.blocks() > 0) {
        const i64 w = cg.t.width();
        cs.utold = {&cg.utold(1, 1), w, 1};
        cs.ut = {&cg.ut(1, 1), w, 1};
        cs.rhand = {&cg.rhand(1, 1), w, 1};
        cs.inject = Cols::of(cg.inject);
    }
    return cs;
}

void get_dravo_ht_variables(Run& r) {
    auto& cp = r.cpl;
    if (++cp.transfer_calls == 1)
        r.vers.call("Get_DRAVO_HT_Variables", "Get_DRAVO_HT_Variables 2.4   21 December 2015",
                    "Extract hydrological and thermal conditions from flow");
    transfer_copy(r);
    // The very first call only copies the flow state; the CO2 exchange begins with the second call
    // and needs the chemical state.
    if (cp.transfer_calls == 1 || !have_state(r)) return;
    const ComponentState cs = component_state(r);
    auto& s = r.chs;
    const i64 g = s.co2_gene1;
    Co2System co2;
    co2.carrier = s.co2_gene;
    co2.gas = g;
    co2.zone_entries = s.co2_gene2;
    if (g > 0 && g <= r.chin.ichemnode.gas.dim1()) {
        // Slot 1 of the integer table holds the number of species in the gas reaction and their
        // numbers follow from slot 2, whereas the coefficients begin at slot 1. Entry k of one
        // list therefore pairs with entry k of the other.
        co2.nslots = r.chin.ichemnode.gas(g, 1);
        co2.species = &r.chin.ichemnode.gas(g, 2);
        co2.nu = &r.chin.chemnode.gas_stq(g, 1);
        co2.stride = r.chin.ichemnode.gas.dim1();
        // One stride steps through both tables, so it is valid only if their first dimensions
        // agree. If they differ, the slot count is set to zero and no mismatched pairs are read.
        if (r.chin.chemnode.gas_stq.dim1() != co2.stride) co2.nslots = 0;
    }
    const Cols pco2{s.trangas3.width() > 0 ? &s.trangas3(1, 1) : nullptr, s.trangas3.width(), 1};
    if (pco2.p) co2_exchange(r, cs, pco2, co2);
}

void diffusion_coefficients(Run& r) {
    auto& cp = r.cpl;
    auto& d = r.drv;
    // The general coefficient and its temperature parameter. If either is zero the coefficient is
    // used as it stands, with no temperature correction.
    const double D = r.chin.kk1(4), ea = r.chin.kk1(5);
    const i64 nel = d.nn.nel;
    const i64 npri = r.chin.solute11.size() >= 1 ? r.chin.solute11(1) : 0;
    const auto& T = r.flw.heattran;
    parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        if (D > 0.0 && ea != 0.0)
            dcfaqtemp(T(n, 2), D, ea, cp.aqdiffus_block(n));
        else if (D == 0.0 || ea == 0.0)
            cp.aqdiffus_block(n) = D;
        // Leaves only this block's iteration: the per-species values are not needed when diffusion
        // is off.
        if (!(d.mop_react.mopr[18] > 0 || D > 0.0)) return;
        for (i64 i = 1; i <= npri; ++i) {
            const i64 flag = r.chs.aqkin16(i);
            if (flag < 0) {
                // A negative flag selects the species' own data. Its temperature parameter sits 45
                // places after its coefficient, so species 3 uses entries 3 and 48; the two ranges
                // stay apart for species numbers up to 45.
                const double d0 = r.chin.aqdiffus(i), e = r.chin.aqdiffus(45 + i);
                if (e == 0.0)
                    cp.aqdiffus_species(i, n) = d0;
                else
                    dcfaqtemp(T(n, 2), d0, e, cp.aqdiffus_species(i, n));
            } else if (flag == 0) {
                // Flag 0 takes the common coefficient of the block. Species with a positive flag
                // get none, which fits `transport_pass`, where they are not transported.
                cp.aqdiffus_species(i, n) = cp.aqdiffus_block(n);
            }
        }
    });
}

namespace {

// A step accepted at the pass limit while its concentrations still changed
// by more than the tolerance: a warning in the run log, and the step counted
// for the summary at the end of the run.
void pass_limit_warning(Run& r, i64 passes) {
    auto& u = r.cpl.unconverged;
    const double change = r.cpl.conv_measure, tol = r.chin.convergence(2), time = r.chin.kk1(6);
    ++u.limit_steps;
    // Keeps the worst case of the run, with a non-number ranking above all numbers. After changes
    // of 0.3, non-number and 0.5 the second stays on record, because 0.5 is not greater than a
    // non-number.
    if (u.limit_steps == 1 || change > u.limit_change || (std::isnan(change) && !std::isnan(u.limit_change))) {
        u.limit_change = change;
        u.limit_tol = tol;
        u.limit_time = time;
        u.limit_passes = passes;
    }
    RecordFile& f = chem_input::runlog(r);
    f.write("");
    f.write("Warning: sequential iteration did not converge at time (s) = " + fmt::ES(time, 11, 4) + " (step " +
            fmt::I(r.drv.cyc.kcyc, 7) + ") after " + fmt::I(passes, 4) + " passes: last change = " +
            fmt::ES(change, 10, 3) + "  Tolerance= " + fmt::ES(tol, 10, 3) + "  Step accepted.  Check results!");
}

}  // namespace

void couple(Run& r, CoupleArgs& a) {
    auto& cp = r.cpl;
    auto& d = r.drv;
    auto& ci = r.chin;
    // The four zeros are filled in just below, two of them from the component state created in
    // this same initializer.
    Ctx c{r, component_state(r), d.nn.nel, 0, 0, 0, 0, ci.control2(1), d.mop_react.mopr[1]};
    c.npri = c.cs.npri;
    c.nh2o = c.cs.nh2o;
    c.ngas = ci.ichemcons.size() >= 4 ? ci.ichemcons.ngas() : 0;
    c.nmin = ci.ichemcons.size() >= 3 ? ci.ichemcons.nmin() : 0;
    size_coupling(r, c.npri, c.ngas);
    if (a.ionstr0.size() != c.nel) a.ionstr0.resize(c.nel, 0.0);
    // At least one mineral column is kept, even when there are no minerals.
    if (a.swell.dim1() != c.nel || a.swell.dim2() != std::max<i64>(c.nmin, 1)) a.swell.resize(c.nel, std::max<i64>(c.nmin, 1), 0.0);

    if (++cp.couple_calls == 1) first_call(c, a);

    // time bookkeeping: on a fixed flow field the reactive step advances the time
    if (cp.steady[1] != 0) {
        ci.kk1(6) += d.dtdm.deltex;
        d.cyc.sumtim = ci.kk1(6);
    }
    ci.kk1(6) = d.cyc.sumtim;

    // Any other status continues the step already begun: the pass count and the start-of-step
    // snapshots are left alone.
    if (a.status == 1 || a.status == 2) {
        get_dravo_ht_variables(r);
        // the water source before the chemistry adds to it: every pass of the
        // step starts from it again, so the minerals' water is counted once
        std::copy_n(cp.reacth2o.data(), c.nel, cp.reacth2o_step.data());
        r.flw.iteration[2] = 0;
        a.itmax_step = 0;
        cp.blocks_solved = cp.newton_total = 0;
        cp.avg_iter = 0.0;
        cp.solve_failures = 0;
        a.mxitch_id = "NoMax";
        new_step_loop(c, a);
        cp.aq_boundary.fill(0.0);   // a step without transport carries nothing
        if (d.mop_react.mopr[11] == 1 && ci.sedim.size() > 0 && ci.sedim_default() > 0.0 && have_state(r)) sedim_1d(r, a);
    }
    if (d.mop_react.mopr[18] > 0 || ci.kk1(4) > 0.0) tortcalc(r, cp.solute8, 1);
    diffusion_coefficients(r);
    const bool membrane = membrane_on(d.mop_react.mopr[25]);
    if (membrane && have_state(r)) membrane_terms(r, a.status != 0);
    // The matrix is built once per call and saved, because the species share it and each needs it
    // in its unmodified form.
    matrixc_implicit(r, c.cs);
    save_matrix(r);

    bool first = true;
    for (;;) {
        // With `ammisc2` at zero the first round is chemistry alone. It does not count as a pass,
        // so `iteration[2]` is not raised.
        const bool skip_transport = first && r.flw.ammisc2 == 0;
        first = false;
        std::copy_n(cp.reacth2o_step.data(), c.nel, cp.reacth2o.data());
        if (!skip_transport) {
            ++r.flw.iteration[2];
            cp.chem_failures = 0;
            pass_start_loop(c);
            transport_pass(c);
        }
        chemistry_step(c, a);
        const i64 itsq = r.flw.iteration[2];
        const i64 limit = ci.iconvergence(2);
        // Three ways to accept: a limit of 1, the pass limit reached, or a change within the
        // tolerance. With a limit of 20, pass 20 is accepted even if the change is still too
        // large.
        bool accept = limit == 1 || (itsq > 1 && itsq >= limit && c.mode != 2) || cp.conv_measure <= ci.convergence(2);
        // Warns only when the pass limit was the sole ground for accepting; a limit of 1 or mode 2
        // means that iteration was not asked for.
        if (accept && limit > 1 && c.mode != 2 && !(cp.conv_measure <= ci.convergence(2))) pass_limit_warning(r, itsq);
        if (!accept) {
            if (c.mode == 2) accept = true;
            else if (c.mode == 3) {
                // A later call that still has status 0 skips the new-step block and goes on
                // counting passes from here. The end-of-step work below is not done for an
                // unaccepted pass.
                a.status = 0;
                return;
            }
        }
        if (accept) break;
    }
    if (membrane && have_state(r)) membrane_write(r);
    end_of_step(r, a);
}

}  // namespace kx::coupling
