/*
 * Turns the input of one water into a speciated solution and copies the result to grid blocks or
 * to the injection table. Two helpers convert units and raise the pressure to saturation;
 * speciate_water normalises the totals, loads the workspace and runs the Newton solve. The store
 * functions only read the workspace, so each must run after the speciation of its water and before
 * the workspace takes the next one.
 */
#include "chem_setup/waters.hpp"

#include <cmath>
#include <span>
#include <string>

#include "chem_input/db_common.hpp"
#include "chem_input/db_highpt.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "coupling/diffusion.hpp"
#include "coupling/fugacity.hpp"
#include "fluid/water.hpp"
#include "geochem/logk.hpp"
#include "geochem/surface_sites.hpp"
#include "geochem/workspace.hpp"

namespace kx::chem_setup {

namespace {
constexpr double WATER_MOL = 55.50929781;
}

// Pressures are in bar. Above 100 C the result is raised to saturation so that the water stays
// liquid, up to 221 bar, about the critical pressure: 150 C with p = 1 returns about 4.76.
double water_pressure(Run& r, double tc, double p, double& psat) {
    if (p <= 0.0) p = 1.0;
    psat = 1.0;
    if (tc > 100.0) {
        double ps = 0.0;
        fluid::sat(r, tc, ps);
        psat = ps / 1.0e5;
        if (psat > p && psat <= 221.0) p = psat;
    }
    return p;
}

// For H+ both inputs are negative logarithms, so 7 becomes a fixed activity of 1e-7. Other species
// go from mg to mol: 80 with mw 40 gives 0.002. Without a positive mw nothing is changed.
bool convert_type0(std::string_view name, double mw, i64& icon, double& guess, double& ctot) {
    if (name == "h+" || name == "H+") {
        ctot = std::pow(10.0, -ctot);
        guess = std::pow(10.0, -guess);
        icon = 3;
        return true;
    }
    if (!(mw > 0.0)) return false;
    ctot *= 0.001 / mw;
    guess *= 0.001 / mw;
    icon = 1;
    return true;
}

bool speciate_water(Run& r, WaterInput& in, geochem::Workspace& w, i64& iter) {
    const auto& ci = r.chin;
    const i64 npri = w.n.npri, ih2o = ci.ichemcons.nh2o();
    auto& c = in.c;
    const double water = c.ctot(ih2o);
    if (!(water > 0.0))
        stop("Error: the total given for water in initial or injection water " + std::to_string(in.number) +
             " must be positive");
    // Totals become per unit of water: 0.002 with water 2 gives 0.001. This rewrites the caller's
    // record, so a second call on it would divide again, then by 55.5.
    for (i64 i = 1; i <= npri; ++i)
        if (i != ih2o && c.icon(i) == 1) c.ctot(i) /= water;
    c.ctot(ih2o) = WATER_MOL;

    for (i64 i = 1; i <= npri; ++i) w.cp(i) = in.guess(i);
    w.cp(ih2o) = 1.0;
    w.Xh2o = 1.0;
    for (i64 k = 1; k <= w.n.naqx; ++k) w.cs(k) = 0.0;
    for (i64 g = 1; g <= w.n.ngas; ++g) w.fugac(g) = 1.0;
    w.nsurf = 0;
    w.tc = in.t;
    w.tk = in.t + 273.15;
    w.p = in.p;
    if (w.n.ngas > 0) coupling::fugacomp(r, 0, w.tk, w.p, w.fugac);
    w.f_t = (1.0 / w.tk - 1.0 / 298.15) / 0.0083144;
    if (r.drv.mop_react.mopr[17] == 1) {
        auto sp = [](Arr<double>& a) { return std::span<double>(a.data(), static_cast<std::size_t>(a.size())); };
        chem_input::assign_highpt(r, w.tc, w.tk, w.p, w.A, w.B, w.bnacl, w.bnacl_ion, sp(w.logk_aq), sp(w.logk_min),
                                  sp(w.logk_gas), sp(w.logk_kin), sp(w.siwin), sp(w.siwin_kin));
    } else {
        geochem::assign(r, w, in.psat);
    }

    const bool ok = nrinit(r, 0, iter, w, c);
    // Constraints other than a total receive the computed total, also after a failed solve, where
    // it comes from the last iterate.
    for (i64 i = 1; i <= npri; ++i)
        if (c.icon(i) != 1 && c.icon(i) != 5) c.ctot(i) = w.U2(i);
    return ok;
}

void store_initial_water(Run& r, i64 wnum, const WaterInput& in, const geochem::Workspace& w) {
    auto& cs = r.chs;
    auto& cg = cs.chemgrid;
    auto& zone = r.chin.transport;
    const auto& g = r.drv;
    const i64 npri = w.n.npri, npaq = w.n.npaq, naqx = w.n.naqx, nmequ = w.n.nmequ;
    const i64 ih2o = r.chin.ichemcons.nh2o();
    const i64 nblk = r.flw.transpor1;
    auto rock_of = [&](i64 n) { return chem_input::rtrim(g.soch[static_cast<std::size_t>(g.e2(n))]); };
    const std::string rock = chem_input::rtrim(in.rock);

    bool any_rock = false;
    if (!rock.empty())
        for (i64 n = 1; n <= nblk && !any_rock; ++n) any_rock = rock_of(n) == rock;
    // One rock-name match anywhere switches the zone comparison from the input's number to wnum,
    // the value matched blocks are given below.
    const i64 key = any_rock ? wnum : in.number;

    for (i64 n = 1; n <= nblk; ++n) {
        const bool by_rock = !rock.empty() && rock_of(n) == rock;
        if (!by_rock && zone(n, 1) != key) continue;
        if (by_rock) zone(n, 1) = wnum;

        double rho = 1000.0;
        const double f = geochem::water_per_litre(r, n, rho);
        for (i64 i = 1; i <= npaq; ++i) {
            // The workspace starts water at 1, while the block state holds it in moles per
            // kilogram.
            const double c = i == ih2o ? WATER_MOL : w.cp(i);
            cg.conc(n, i) = c;
            cs.prevconc.conc(n, i) = c;
            cg.ttot(n, i) = w.U2(i);
            cg.utold(n, i) = cg.ut(n, i) = w.U2(i) * f;
            cs.tot_solid_aq.type(n, i) = in.c.icon(i);
            if (in.c.icon(i) == 5) cs.tot_solid_aq.total(n, i) = in.c.ctot(i);
        }
        for (i64 i = npaq + 1; i <= npri; ++i) cg.conc(n, i) = in.guess(i);
        for (i64 q = 1; q <= w.n.ngas; ++q) cs.trangas3(n, q) = w.pgas(q);
        for (i64 k = 1; k <= naqx; ++k) cg.conc(n, npri + k) = cs.prevconc.conc(n, npri + k) = w.cs(k);
        cg.ph(n) = w.ph;
        cs.ion_str2(n) = w.ionstr;
        cs.water_activity.aw(n) = w.gamp(ih2o);
        for (i64 m = 1; m <= nmequ; ++m) {
            cs.prevconc.dmin(n, m) = 0.0;
            cs.min_si(n, m) = w.si(m);
        }
        // Kinetic minerals follow the nmequ equilibrium ones; a ratio of 100 is stored as 2.
        for (i64 m = 1; m <= w.n.nmkin; ++m) cs.min_si(n, nmequ + m) = std::log10(w.omega(m));
        // electrical conductivity of the block's water (sized with the reactive step's arrays)
        if (r.cpl.electcond.size() >= n && g.e6.size() >= n) coupling::electric_cond(r, n, g.e6(n));
    }
}

void store_injection_water(Run& r, i64 j, const geochem::Workspace& w) {
    for (i64 i = 1; i <= w.n.npri; ++i) r.chs.chemgrid.inject(j, i) = w.U2(i);
}

}  // namespace kx::chem_setup
