/*
 * Sizes the chemical system, fills empty print selections and derives the mineral and porosity
 * figures for output. The sizes from counts drive default_selection, which alone changes the run;
 * the other functions take it as const. Block and mineral numbers start at 1 and are used without
 * a range check.
 */
#include "chem_output/block_values.hpp"

#include <cmath>

namespace kx::chem_output {

Counts counts(const Run& r) {
    Counts c;
    const auto& ci = r.chin;
    c.npri = ci.solute11(1);
    c.npaq = ci.solute11(2);
    c.naqx = ci.ichemcons.naqx();
    c.nmin = ci.ichemcons.nmin();
    c.nmequ = ci.ichemcons.nmequ();
    c.nkin = ci.kincons1;
    c.ngas = ci.ichemcons.ngas();
    c.nsites = r.chs.multixsite1;
    c.nsurf = r.chs.iadpoint.nsurf;
    return c;
}

void default_selection(Run& r) {
    const Counts c = counts(r);
    auto& w = r.chin.wricon;
    if (w(3) == 0 && c.npaq >= 3) {
        // With npaq = 5, slots 209 to 211 receive 3, 4 and 5, and the count becomes 3.
        for (i64 i = 3; i <= c.npaq; ++i) w(208 + i - 2) = i;
        w(3) = c.npaq - 2;
    }
    if (w(4) == 0 && c.nmin > 0) {
        for (i64 g = 1; g <= c.nmin; ++g) w(433 + g) = g;
        w(4) = c.nmin;
    }
}

double mineral_value(const Run& r, i64 n, i64 g, i64 minflag) {
    const auto& vm = r.chs.vmineral;
    const double a = vm.amount(n, g), a0 = vm.initial_amount(n, g), ap = vm.step_amount(n, g);
    const double V = r.chin.minprop.molar_volume(n, g), V0 = r.chin.minprop(g, 2);
    const bool swell = r.cpl.clay_swell1 == 1;
    // Under swelling the molar volume itself changes, so each amount takes its own: a = 3, a0 = 2,
    // V = 0.5, V0 = 0.4 give 0.7 rather than 0.5.
    const double dvol = swell ? a * V - a0 * V0 : (a - a0) * V;
    double x = 0.0;
    switch (minflag) {
    case 1: x = dvol; break;
    case 2: x = a * V; break;
    case 3: x = dvol * 100.0; break;
    case 4: x = (a - ap) * 1000.0; break;
    case 5: x = a * 1000.0; break;
    default: x = (a - a0) * 1000.0; break;
    }
    return std::fabs(x) < 1e-99 ? 0.0 : x;
}

PorPerm por_perm(const Run& r, i64 n) {
    const auto& d = r.drv;
    PorPerm p;
    p.phi = d.e4(n);
    p.k1 = d.perm(1, n, 1);
    p.k2 = d.perm(2, n, 1);
    p.k3 = d.perm(3, n, 1);
    const auto& ps = r.flw.permsav;
    if (r.chin.control2(3) == 2 && ps.size() >= 4) {
        // permsav holds nel porosities, then three permeabilities per block: with nel = 100, block
        // 2 reads slots 2 and 104 to 106.
        const i64 nel = ps.size() / 4;
        p.phi = ps(n);
        p.k1 = ps(nel + 3 * (n - 1) + 1);
        p.k2 = ps(nel + 3 * (n - 1) + 2);
        p.k3 = ps(nel + 3 * (n - 1) + 3);
    }
    p.dphi = p.phi - r.flw.phirct(n, 2);
    if (std::fabs(p.dphi) < 1e-99) p.dphi = 0.0;
    const double k10 = d.perm(1, n, 3), k30 = d.perm(3, n, 3);
    p.kx_ratio = k10 > 0.0 ? p.k1 / k10 : 1.0;
    p.kz_ratio = k30 > 0.0 ? p.k3 / k30 : 1.0;
    return p;
}

}  // namespace kx::chem_output
