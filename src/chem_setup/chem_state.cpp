// Sizing of the per-block chemical state from the chemical system's counts.
#include <string>

#include "chem_setup/storage.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"

namespace kx::chem_setup {

namespace {

// Both bounds are inclusive: with a maximum of 5 the values 0 and 5 pass, while 6 and -1 stop the
// run. A negative count takes the same exit as one that is too large.
void check_count(const char* what, i64 value, i64 most) {
    if (value < 0 || value > most)
        stop(std::string("Chemical system: the number of ") + what + " (" + std::to_string(value) +
             ") exceeds the maximum of " + std::to_string(most));
}

// Lays out consecutive groups of a block record; returns the record width.
struct Layout {
    // Sum of the lengths added so far, hence also the offset of the next group, counted from 0.
    // After add(4) and add(3) the groups start at 0 and 4 and the width is 7; a group of length 0
    // takes no columns.
    i64 width = 0;
    Group add(i64 len) {
        Group g{width, len};
        width += len;
        return g;
    }
};

}  // namespace

// Collects counts that the block readers and the system assembly left in several places, so it
// gives the final numbers only after both have run. Only naq is computed here, as the sum of npri
// and naqx.
Counts chem_counts(const Run& r) {
    const auto& ci = r.chin;
    const Storage& s = r.chs;
    Counts c;
    c.npri = ci.solute11(1);
    c.npaq = ci.solute11(2);
    c.npads = ci.solute11(3);
    c.naqx = ci.ichemcons.naqx();
    c.naq = c.npri + c.naqx;
    c.nmin = ci.ichemcons.nmin();
    c.nmequ = ci.ichemcons.nmequ();
    c.nmkin = ci.kincons1;
    c.ngas = ci.ichemcons.ngas();
    c.ngfix = s.gasfix.nfix;
    c.nads = ci.ichemcons.nads();
    c.nsurf = s.iadpoint.nsurf;
    c.nexc = ci.ichemcons.nexc();
    c.nsites = s.multixsite1;
    c.ntrx = s.aqkin2;
    c.nkdd = s.kddca.nkdd;
    return c;
}

// Gives every per-block table one row per grid block. All counts are checked before the first
// table is resized, so a count out of range stops the run with the tables still untouched.
void size_chem_state(Run& r, i64 nblocks) {
    Storage& s = r.chs;
    const Counts c = chem_counts(r);
    const i64 npri = c.npri, naqx = c.naqx, nmequ = c.nmequ, nmin = c.nmin, ngas = c.ngas, nads = c.nads,
              nexc = c.nexc, nmkin = c.nmkin, nsurf = c.nsurf, nsites = c.nsites;

    check_count("grid blocks of the chemistry", nblocks, MAX_BLOCKS);
    check_count("primary species", npri, MAX_PRI);
    check_count("aqueous complexes", naqx, MAX_AQX);
    check_count("aqueous species", npri + naqx, MAX_AQ);
    check_count("minerals", nmin, MAX_MIN);
    // The limits from here on build on counts already checked: of 10 minerals with 4 at
    // equilibrium, at most 6 may be kinetic.
    check_count("equilibrium minerals", nmequ, nmin);
    check_count("kinetic minerals", nmkin, nmin - nmequ);
    check_count("gases", ngas, MAX_GAS);
    check_count("fixed-pressure gases", c.ngfix, ngas);
    check_count("surface complexes", nads, MAX_ADS);
    check_count("surfaces", nsurf, MAX_SURF);
    check_count("exchange sites", nsites, MAX_SITES);
    check_count("exchanged species", nexc, MAX_EXC);
    check_count("aqueous kinetic reactions", c.ntrx, MAX_AQKIN);

    const i64 naq = npri + naqx;
    s.nblocks = nblocks;

    auto& cg = s.chemgrid;
    // The order of the add calls fixes the columns of the record. With npri = 3 and naqx = 2,
    // g_conc takes offsets 0 to 4, g_utold starts at 5 and g_ut at 8.
    Layout lc;
    cg.g_conc = lc.add(naq);
    cg.g_utold = lc.add(npri);
    cg.g_ut = lc.add(npri);
    cg.g_rhand = lc.add(npri);
    cg.g_rsource = lc.add(npri);
    cg.g_ph = lc.add(1);
    cg.g_gas = lc.add(ngas);
    cg.g_surfc = lc.add(nads);
    cg.g_sarea = lc.add(nsurf);
    cg.g_psi = lc.add(nsurf);
    cg.g_ttot = lc.add(npri);
    // The resize has to follow the last add, because only then does the width cover all groups.
    cg.t.resize(nblocks, lc.width);

    auto& vm = s.vmineral;
    Layout lv;
    vm.g_amount = lv.add(nmin);
    vm.g_step = lv.add(nmin);
    vm.g_initial = lv.add(nmin);
    // The returned group is not kept: the column is found at offset 3 * nmin, directly behind the
    // three mineral groups.
    lv.add(1);  // unreactive fraction
    vm.t.resize(nblocks, lv.width);

    s.min_si.resize(nblocks, nmin);
    s.ion_str2.resize(nblocks);
    s.water_activity.t.resize(nblocks, 3);
    s.trangas3.resize(nblocks, ngas);

    Layout lp;
    s.prevconc.g_conc = lp.add(naq);
    s.prevconc.g_dmin = lp.add(nmequ);
    s.prevconc.t.resize(nblocks, lp.width);

    s.tot_solid_aq.type.resize(nblocks, npri);
    s.tot_solid_aq.total.resize(nblocks, npri);

    Layout ld;
    s.dhreact.g_complex = ld.add(naqx);
    s.dhreact.g_mineral = ld.add(nmin);
    s.dhreact.g_gas = ld.add(ngas);
    s.dhreact.t.resize(nblocks, ld.width);

    s.imineral.resize(nblocks, nmin);
    s.isarea.block.resize(nblocks, nmkin);
    s.kincons2.nmkin = nmkin;
    s.kincons2.t.resize(nblocks, 5 * nmkin);
    s.multixsite6.resize(nblocks, nsites);
    s.multixsite7.nsites = nsites;
    // One column per pair of site and exchanged species: 2 sites and 3 species give 6 columns.
    s.multixsite7.t.resize(nblocks, nsites * nexc);
    s.ipplaw.resize(nblocks);
    s.dpplaw.resize(nblocks, 3);
    s.iadpoint.block_flag.resize(nblocks);
    s.dryout1.cum.resize(nblocks, npri);
    s.dryout1.cum_old.resize(nblocks, npri);
    s.dryout1.salts.resize(nblocks, nmin);
    s.solidco2.resize(nblocks);

    r.chin.minprop.per_block.resize(nblocks, nmin);
    r.chin.coefcpmin.per_block.resize(nblocks, nmin);
}

// Adds up the tables that size_chem_state resizes, including the two held in r.chin. A table added
// there needs its term here too, or the total comes out too small.
std::size_t chem_state_bytes(const Run& r) {
    const Storage& s = r.chs;
    // Counts the reserved capacity, not the elements in use. The operand of sizeof is not
    // evaluated, so an empty array is not accessed.
    auto arr = [](const auto& a) { return a.vec().capacity() * sizeof(a(1)); };
    return s.chemgrid.t.bytes() + s.vmineral.t.bytes() + s.min_si.bytes() + arr(s.ion_str2) +
           s.water_activity.t.bytes() + s.trangas3.bytes() + s.prevconc.t.bytes() +
           s.tot_solid_aq.type.bytes() + s.tot_solid_aq.total.bytes() + s.dhreact.t.bytes() +
           s.imineral.bytes() + s.isarea.block.bytes() + s.kincons2.t.bytes() + s.multixsite6.bytes() +
           s.multixsite7.t.bytes() + arr(s.ipplaw) + s.dpplaw.bytes() + arr(s.iadpoint.block_flag) +
           s.dryout1.cum.bytes() + s.dryout1.cum_old.bytes() + s.dryout1.salts.bytes() + arr(s.solidco2) +
           r.chin.minprop.per_block.bytes() + r.chin.coefcpmin.per_block.bytes();
}

}  // namespace kx::chem_setup
