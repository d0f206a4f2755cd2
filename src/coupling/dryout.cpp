/*
 * Turns the solutes left in drying blocks into salt minerals in two passes over the shared
 * `dryout` table, whose column 1 is a flag and whose later columns hold one residue per primary
 * component. dry_map rebuilds the table from the change in saturation and from flow across wet-dry
 * connections, and dry_min then reads it, so dry_map has to run first within a step. The per-block
 * arithmetic sits in two functions that work on their arguments alone, while the wrappers bind
 * them to the run state.
 */
#include "coupling/dryout.hpp"

#include <algorithm>
#include <vector>

#include "common/parallel.hpp"
#include "common/run.hpp"
#include "coupling/transport_matrix.hpp"

namespace kx::coupling {

i64 dry_block_residue(double sl_old, double sl, double threshold, double phi, const double* u, i64 npri,
                      double* residue) {
    for (i64 i = 0; i < npri; ++i) residue[i] = 0.0;
    // Only a crossing counts: a block already at or below the threshold at the old time returns 0
    // with a zeroed residue. With sl_old 0.05, sl 0.01, threshold 0.02, phi 0.1 and u 2, the
    // residue is 2 * 0.04 * 0.1 = 0.008.
    if (!(sl_old > threshold && sl <= threshold)) return 0;
    for (i64 i = 0; i < npri; ++i) residue[i] += u[i] * (sl_old - sl) * phi;
    return 1;
}

void dry_min_block(bool flagged, const double* residue, const double* cum_old, double* cum, i64 npri,
                   const std::vector<Salt>& order, i64 iw, i64 ih, Arr<double>& salts) {
    // Salts draw on this copy of the step's residue, not on `cum`, so residue left over from
    // earlier steps is carried along but not precipitated here.
    std::vector<double> r(residue, residue + npri);
    for (i64 i = 0; i < npri; ++i) cum[i] = cum_old[i] + residue[i];
    salts.fill(0.0);
    if (!flagged) return;
    // Marks a salt that no component has limited yet; if x still has this value after the slots,
    // the salt is passed over instead of precipitating without bound.
    constexpr double none = 1e10;
    for (const Salt& s : order) {
        double x = none;
        bool skip = false;
        for (const SaltSlot& sl : s.slots) {
            if (sl.comp == iw || sl.comp == ih || sl.nu <= 0.0) continue;
            const double have = r[static_cast<std::size_t>(sl.comp - 1)];
            // One exhausted component rules out the whole salt, which is why the list order
            // decides who gets a shared component.
            if (have <= 0.0) { skip = true; break; }
            // With 0.3 and 0.2 available and coefficients 1 and 2, x = min(0.3, 0.1) = 0.1,
            // leaving 0.2 and 0.
            x = std::min(x, have / sl.nu);
        }
        if (skip || !(x > 0.0 && x < none)) continue;
        salts(s.mineral) += x;
        for (const SaltSlot& sl : s.slots) {
            // Slots with a negative coefficient did not limit x but are booked here, which gives
            // their component back to the residue.
            if (sl.comp == iw || sl.comp == ih) continue;
            r[static_cast<std::size_t>(sl.comp - 1)] -= x * sl.nu;
            cum[sl.comp - 1] -= x * sl.nu;
        }
    }
}

namespace {

// Yields 0 when the solute table is empty; callers then pass null rows and the component loops do
// nothing.
i64 npri_of(const Run& r) { return r.chin.solute11.size() >= 1 ? r.chin.solute11(1) : 0; }

// The salts of the dry-salt list with their component slots.
std::vector<Salt> salt_order(const Run& r) {
    std::vector<Salt> order;
    const auto& ds = r.chs.dry_salt;
    const auto& idx = r.chin.ichemnode.min;
    const auto& stq = r.chin.chemnode.min_stq;
    for (i64 k = 1; k <= ds.nsalt; ++k) {
        Salt s;
        s.mineral = ds.mineral(k);
        if (s.mineral < 1 || s.mineral > idx.dim1()) continue;
        for (i64 c = 1; c <= idx(s.mineral, 1); ++c) s.slots.push_back({idx(s.mineral, 1 + c), stq(s.mineral, c)});
        order.push_back(std::move(s));
    }
    return order;
}

}  // namespace

void dry_map(Run& r) {
    r.vers.call("DRY_MAP", "DRY_MAP    2.1     12 September 2013", "Map dry-out grid blocks ");
    auto& cp = r.cpl;
    auto& d = r.drv;
    auto& cg = r.chs.chemgrid;
    const i64 nel = d.nn.nel, npri = npri_of(r);
    const double smin = r.chin.constraints(1);
    auto& dry = cp.dryout;
    parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        dry(n, 1) = static_cast<double>(dry_block_residue(cp.solute6(n), cp.solute8(n), smin, r.flw.solute10(n),
                                                          npri > 0 ? &cg.utold(n, 1) : nullptr, npri,
                                                          dry.row(n) + 1));
    });
    // liquid from a wet neighbour into a dry block leaves its solutes behind
    const double dt = d.dtdm.deltex;
    // Serial on purpose: several connections can add to the same block. It must follow the loop
    // above, which resets each row.
    for (i64 c = 1; c <= d.nn.ncon; ++c) {
        const i64 ea = d.c1(c), eb = d.c2(c);
        const bool dry_a = cp.solute8(ea) <= smin, dry_b = cp.solute8(eb) <= smin;
        // Both sides wet or both dry leaves nothing behind; a mixed pair flags its dry side even
        // if the flow is zero or outward.
        if (dry_a == dry_b) continue;
        dry(dry_a ? ea : eb, 1) = 1.0;
        const double a = r.flw.afactor.size() >= c ? r.flw.afactor(c) : 1.0;
        const double q = darcy_velocity(r, c, r.fl.parnp[1]);
        const double F = a * d.c5(c) * dt * q;
        // Positive q runs from eb to ea. F keeps the sign of q, so the other branch subtracts: F =
        // -4, ut = 0.5 and e3 = 2 add 1 to the residue of eb.
        if (q > 0.0 && dry_a && d.e3(ea) > 0.0) {
            for (i64 i = 1; i <= npri; ++i) dry(ea, 1 + i) += cg.ut(eb, i) * F / d.e3(ea);
        } else if (q < 0.0 && dry_b && d.e3(eb) > 0.0) {
            for (i64 i = 1; i <= npri; ++i) dry(eb, 1 + i) -= cg.ut(ea, i) * F / d.e3(eb);
        }
    }
}

void dry_min(Run& r) {
    r.vers.call("DRY_MIN", "DRY_MIN    3.0     25 November 2015", "Calculate mineral precipitation at dry grid blocks ");
    auto& cp = r.cpl;
    auto& s = r.chs;
    auto& d1 = s.dryout1;
    const i64 nel = std::min(r.drv.nn.nel, s.nblocks), npri = npri_of(r);
    const i64 nmin = r.chin.ichemcons.size() >= 3 ? r.chin.ichemcons.nmin() : 0;
    if (d1.salts.blocks() != s.nblocks || d1.salts.width() != nmin) d1.salts.resize(s.nblocks, nmin, 0.0);
    if (++cp.dry_min_calls == 1)   // a restarted run continues its residue
        for (i64 n = 1; n <= nel; ++n)
            for (i64 i = 1; i <= npri; ++i) d1.cum(n, i) = d1.cum_old(n, i);
    const std::vector<Salt> order = salt_order(r);
    const i64 iw = r.chin.ichemcons.nh2o(), ih = r.chin.ichemcons.nh();
    auto& dry = cp.dryout;
    // Blocks are independent: each iteration has its own `salts` and writes only the rows of block
    // n.
    parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        const bool flagged = dry(n, 1) >= 1.0;
        Arr<double> salts(std::max<i64>(nmin, 1), 0.0);
        dry_min_block(flagged, dry.row(n) + 1, npri > 0 ? d1.cum_old.row(n) : nullptr,
                      npri > 0 ? d1.cum.row(n) : nullptr, npri, order, iw, ih, salts);
        for (i64 m = 1; m <= nmin; ++m) {
            // Overwritten on each call, so this holds the current step's precipitate, while the
            // mineral amount below accumulates.
            d1.salts(n, m) = salts(m);
            if (flagged) s.vmineral.amount(n, m) += salts(m);
        }
    });
}

}  // namespace kx::coupling
