/*
 * Fills one run in memory so that output writers can be called without solving flow or chemistry.
 * set_plot_state sizes the chemical arrays, gives them and the flow arrays values computed from
 * block and species numbers, and opens the output files. select_species then writes the list of
 * species to print into wricon and touches nothing else. Both work on the same Run.
 */
#pragma once
// The three-block chemical system of chem_fixture.hpp with the flow-side
// values the plot and time-series writers read, a surface, a surface
// complex and names for every species.
#include <string>

#include "chem_fixture.hpp"
#include "chem_setup/storage.hpp"

namespace kx::test {

// Expects a system of three blocks: block 3 is addressed directly below, and the saturation
// formula would exceed 1 at block 4 (0.3 x 4 = 1.2).
inline void set_plot_state(ChemRun& c, i64 nads = 1, i64 nsurf = 1) {
    Run& r = *c.r;
    auto& ci = r.chin;
    const ChemSys& s = c.sys;
    const i64 nb = s.nblocks;
    // The counts of surface complexes and surfaces are set before size_chem_state, and fill and
    // the assignments below come after it, when the arrays have their extents.
    ci.ichemcons.nads() = nads;
    r.chs.iadpoint.nsurf = nsurf;
    chem_setup::size_chem_state(r, nb);
    c.fill();
    const i64 nmin = s.nmequ + s.nmkin;
    static const char* pri[] = {"h2o", "h+", "ca+2", "hco3-", "na+", "cl-", "so4-2", "tracer", "mg+2", "k+"};
    for (i64 j = 1; j <= s.npri; ++j) {
        ci.names(j) = j <= 10 ? pri[j - 1] : "prim" + std::to_string(j);
        // Primaries are named twice: in their own list from 1 and in the aqueous list from 271,
        // where the complexes follow after the last primary. With 8 primaries, complex 1 is entry
        // 46 and also entry 279.
        ci.names(270 + j) = ci.names(j);
        ci.molweight(j) = 10.0 * static_cast<double>(j) + 0.5;
        ci.chemcons.z(j) = static_cast<double>((j % 5) - 2);
    }
    // Has to follow the loop, which would put the short name back; both copies change so that the
    // lists agree.
    ci.names(4) = "hco3-_twelvech";   // longer than 12 characters: cut in the titles
    ci.names(270 + 4) = ci.names(4);
    for (i64 k = 1; k <= s.naqx; ++k) {
        ci.names(45 + k) = "complex" + std::to_string(k);
        ci.names(270 + s.npri + k) = ci.names(45 + k);
        ci.molweight(s.npri + k) = 50.0 + static_cast<double>(k);
        ci.chemcons.z(s.npri + k) = k == 1 ? -1.0 : 0.0;
    }
    for (i64 g = 1; g <= nmin; ++g) ci.names(540 + g) = g == 1 ? "calcite" : "k-feldspar_long_name";
    for (i64 g = 1; g <= s.ngas; ++g) ci.names(600 + g) = "co2(g)";
    for (i64 x = 1; x <= s.nexc; ++x) ci.names(610 + x) = x == 1 ? "x-na" : "x-ca";
    for (i64 a = 1; a <= nads; ++a) ci.names(625 + a) = "s_oh";
    // Names sit at fixed offsets 20 characters apart. Each replace removes as many characters as
    // it inserts, so the later offsets do not shift.
    ci.chfiles.replace(20, 6, "aq.tec");
    ci.chfiles.replace(40, 6, "ts.out");
    ci.chfiles.replace(60, 7, "min.tec");
    ci.chfiles.replace(80, 7, "gas.tec");
    ci.print_unit_name.replace(0, 10, "mol/kg H2O");
    ci.print_unit_name.replace(10, 24, "Change in mol/m^3 medium");
    ci.kk1(6) = 0.0;

    auto& d = r.drv;
    d.nn.nel = nb;
    r.flw.transpor1 = nb;
    d.e1.resize(nb);
    d.e2.resize(nb, 1);
    d.e3.resize(nb);
    d.e4.resize(nb);
    d.e5.resize(nb);
    d.e6.resize(nb);
    d.xyz1.resize(nb);
    d.xyz2.resize(nb);
    d.xyz3.resize(nb);
    d.thermcon_elem.resize(nb);
    d.coefcprk_elem.resize(nb);
    auto& cp = r.cpl;
    cp.solute8.resize(nb);
    cp.solute9.resize(nb);
    cp.wdensity.resize(nb, 2);
    cp.electcond.resize(nb);
    cp.phisat.resize(nb, 2);
    cp.phisatold.resize(nb, 2);
    cp.dhreactsum.resize(nb);
    auto& f = r.flw;
    f.afactorr.resize(nb);
    f.rock_density1.resize(nb);
    f.solute10.resize(nb);
    r.fl.fuga_coe.resize(nb);
    for (i64 g = 1; g <= nmin; ++g) ci.minprop(g, 2) = 0.03 + 0.01 * static_cast<double>(g);
    for (i64 k = 1; k <= 4; ++k) d.coefcprk[static_cast<std::size_t>(k)][1] = ChemRun::val(1, k, 9);
    for (i64 n = 1; n <= nb; ++n) {
        const double x = static_cast<double>(n);
        d.e1(n) = "AB  " + std::to_string(n);
        d.e3(n) = 10.0 * x;
        // Gives 0.11, 0.125 and 0.13, so the steps between blocks are uneven.
        d.e4(n) = 0.1 + 0.01 * x + (n == 2 ? 0.005 : 0.0);
        d.e5(n) = 1.0e5 * (1.0 + x);
        d.e6(n) = 20.0 + 5.0 * x;
        d.xyz1(n) = 0.5 * x;
        d.xyz2(n) = -0.25 * x;
        d.xyz3(n) = -100.0 + x;
        d.thermcon_elem(n) = 2.0 + 0.1 * x;
        d.coefcprk_elem(n) = n == 3 ? 0.0 : 900.0 + x;
        for (i64 k = 1; k <= 3; ++k) d.perm(k, n, 1) = 1.0e-13 * static_cast<double>(k + n) * 1.5;
        if (n == 3) d.perm(3, n, 3) = 0.0;   // no reference: ratio 1
        // Saturations are 0.3, 0.6 and 0 for the liquid and 0.65, 0.4 and 1 for the gas: block 1
        // leaves 0.05 to neither phase, and block 3 has no liquid.
        cp.solute8(n) = n == 3 ? 0.0 : 0.3 * x;
        cp.solute9(n) = 1.0 - cp.solute8(n) - (n == 1 ? 0.05 : 0.0);
        cp.wdensity(n, 1) = n == 3 ? 0.0 : 0.99 + 0.001 * x;
        cp.electcond(n) = 1234.5 * x;
        // Uses the porosity and saturation set above, so it must stay below them; block 1 gets
        // 0.11 x 0.3 = 0.033 and block 3 gets 0.
        cp.phisat(n, 1) = d.e4(n) * cp.solute8(n);
        cp.dhreactsum(n) = ChemRun::val(n, 1, 10);
        f.afactorr(n) = n == 1 ? 0.2 : 1.0;
        f.rock_density1(n) = 2.65;
        r.fl.fuga_coe(n) = 0.9 - 0.01 * x;
        r.chs.ion_str2(n) = 0.1 * x;
        for (i64 g = 1; g <= nmin; ++g) {
            r.chs.min_si(n, g) = ChemRun::val(n, g, 11);
            r.chs.vmineral.step_amount(n, g) = ChemRun::val(n, g, 12);
            ci.minprop.molar_volume(n, g) = 0.035 + 0.001 * static_cast<double>(g);
            ci.coefcpmin.heat_capacity(n, g) = 80.0 + x + static_cast<double>(g);
        }
        for (i64 a = 1; a <= nads; ++a) r.chs.chemgrid.surfc(n, a) = ChemRun::val(n, a, 13) * 1e-3;
        for (i64 u = 1; u <= nsurf; ++u) r.chs.chemgrid.psi(n, u) = -0.5 * x;
        for (i64 j = 1; j <= s.npri; ++j) r.chs.chemgrid.ttot(n, j) = std::fabs(ChemRun::val(n, j, 14));
        for (i64 j = 1; j <= s.naqx; ++j) r.chs.dhreact.complex(n, j) = ChemRun::val(n, j, 15) * 1e4;
        for (i64 g = 1; g <= nmin; ++g) r.chs.dhreact.mineral(n, g) = ChemRun::val(n, g, 16) * 1e4;
        for (i64 g = 1; g <= s.ngas; ++g) r.chs.dhreact.gas(n, g) = ChemRun::val(n, g, 17) * 1e4;
        r.chs.water_activity.aw(n) = 0.99 - 0.001 * x;
    }
    // kinetic rates and areas; block 3 dried out (its residue replaces its totals)
    cp.minkin4.resize(nb, s.nmkin, 2, 0.0);
    for (i64 n = 1; n <= nb; ++n)
        for (i64 m = 1; m <= s.nmkin; ++m) {
            // The rate keeps its sign, while the area below is made non-negative.
            cp.minkin4(n, m, 1) = ChemRun::val(n, m, 18) * 1e-9;
            cp.minkin4(n, m, 2) = std::fabs(ChemRun::val(n, m, 19));
        }
    cp.dryout.resize(nb, 1 + s.npri, 0.0);
    // Only column 1 of block 3 is set; the columns for the primaries stay zero.
    cp.dryout(3, 1) = 1.0;
    d.plotting.nx = nb;
    d.plotting.ny = 1;
    d.plotting.nz = 1;
    // These must be the same names as those put into chfiles above.
    for (const char* name : {"aq.tec", "min.tec", "gas.tec", "ts.out"}) r.files.get(name).open_new();
}

// Selects `naq` aqueous species (cycling through the aqueous list), one surface
// complex (45 for a wide record) and both exchanged species.
inline void select_species(Run& r, i64 naq) {
    auto& w = r.chin.wricon;
    w(5) = naq;
    // Indices run 2, 3, ... 10, 1 and repeat, so the aqueous list needs at least ten entries. More
    // than 225 species would run into the surface complex slots that start at 719.
    for (i64 k = 1; k <= naq; ++k) w(493 + k) = 1 + (k % 10);
    // The 45 entries fill slots 719 to 763, right up to the exchanged species at 764; all of them
    // name complex 1, so one complex is enough.
    w(6) = naq > 100 ? 45 : 1;
    for (i64 k = 1; k <= w(6); ++k) w(718 + k) = 1;
    w(7) = 2;
    w(764) = 1;
    w(765) = 2;
}

}  // namespace kx::test
