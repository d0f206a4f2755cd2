#include "geochem/surface_sites.hpp"

#include <algorithm>
#include <string>

#include "chem_input/db_common.hpp"
#include "chem_output/chdump.hpp"
#include "chem_setup/nrinit.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/eos_storage.hpp"
#include "fluid/water.hpp"
#include "geochem/logk.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

namespace {
constexpr double WATER_MOL = 55.50929781;
constexpr double TINY_SITES = 1e-20;

// word w of the aqueous phase block of state 1 of element n
double aq_word(const Run& r, i64 n, i64 w) {
    const auto& e = r.fl;
    const auto& nn = r.drv.nn;
    const i64 pw = nn.nb + nn.nk;
    const i64 j = ((n - 1) * e.sec_nstates) * e.sec_nsec + (fluid::PH_AQ - 1) * pw + w;
    return j >= 1 && j <= e.secpar.size() ? e.secpar(j) : 0.0;
}

// Whether the speciation-report option asks for a report of block n: every
// block (option 1) or the blocks chosen for the time series (option 2).
bool dump_block(const Run& r, i64 n) {
    const auto& ci = r.chin;
    if (ci.icontrol(1) == 1) return true;
    if (ci.icontrol(1) != 2) return false;
    for (i64 k = 1; k <= ci.wricon(2); ++k)
        if (ci.wricon(8 + k) == n) return true;
    return false;
}
}  // namespace

double water_per_litre(const Run& r, i64 n, double& rho) {
    rho = aq_word(r, n, fluid::SW_DEN);
    if (rho > 2000.0 || rho == 0.0) rho = 1000.0;
    const auto& nn = r.drv.nn;
    double xw = 1.0;
    if (nn.nk == 3) xw -= aq_word(r, n, nn.nb + 3);
    if (aq_word(r, n, fluid::SW_SAT) > 0.0) xw -= aq_word(r, n, nn.nb + 2);
    return xw * rho / 1000.0;
}

void ads_area(Run& r, i64 n, Arr<double>& A, double r1, double r2) {
    r.vers.call("ads_area", "ads_area 2.2      03 December  2013", "Calculate reactive surface area for sorption");
    const auto& cs = r.chs;
    for (i64 k = 1; k <= cs.iadpoint.nsurf; ++k) {
        const double z = cs.chemgrid.sarea(n, k);
        const i64 mode = cs.iadpoint.area_mode(k);
        if (mode == 0)
            A(k) = z * r1 * r2;
        else if (mode < 0)
            A(k) = z;
        else
            A(k) = z * r1 * cs.vmineral.amount(n, mode) * r.chin.minprop.per_block(n, mode);
    }
}

void surface_conc(Run& r, i64 n, Workspace& w, double f) {
    r.vers.call("surface_conc", "surface_conc 2.1  03 December  2013",
                "Calculates total site concentrations for surface complexes");
    auto& cs = r.chs;
    const auto& ci = r.chin;
    const i64 npaq = w.n.npaq, nsp = w.n.npads;
    auto sites = [&](i64 p) {
        const double s = w.area(cs.iadpoint.surf_of_psurf(p)) * ci.adsnode.site_density(p);
        return s == 0.0 ? TINY_SITES : s;
    };
    for (i64 p = 1; p <= nsp; ++p) {
        const i64 i = npaq + p;
        cs.chemgrid.ttot(n, i) = sites(p);
        cs.chemgrid.utold(n, i) = cs.chemgrid.ut(n, i) = sites(p) * f;
    }
    for (i64 j = 1; j <= w.n.nads; ++j) w.complex_pos(j) = 0;
    i64 nact = 0;
    for (i64 k = 1; k <= cs.iadpoint.nsurf; ++k) {
        w.psi(k) = 0.0;
        w.surf_list(k) = 0;
        const i64 mode = cs.iadpoint.area_mode(k);
        const bool active = cs.iadpoint.model(k) > 0 && (mode <= 0 || cs.vmineral.amount(n, mode) >= 1e-10);
        if (!active) continue;
        w.surf_list(++nact) = k;
        for (i64 j = 1; j <= w.n.nads; ++j)
            if (cs.iadpoint.surf_of_complex(j) == k) w.complex_pos(j) = nact;
        const double x = cs.chemgrid.psi(n, k);
        w.psi(k) = x != 0.0 ? x : -0.1;
    }
    w.nsurf = nact;
    for (i64 p = 1; p <= nsp; ++p) {
        const i64 i = npaq + p;
        w.cp(i) = sites(p) > TINY_SITES ? cs.chemgrid.conc(n, i) : TINY_SITES;
    }
}

void surfequil(Run& r) {
    r.vers.call("surfequil", "surfequil 2.2     03 December  2013", "To equilibrate sorption surface with initial water");
    auto& cs = r.chs;
    auto& cg = cs.chemgrid;
    const auto& ci = r.chin;
    const auto& g = r.drv;
    const i64 nblk = r.flw.transpor1;
    auto& ht = r.flw.heattran;
    if (ht.dim1() < nblk || ht.dim2() < 2) ht.resize(nblk, 2);
    for (i64 n = 1; n <= nblk; ++n) {
        ht(n, 1) = g.e6(n);
        ht(n, 2) = g.e6(n) + 273.15;
    }

    Workspace w;
    size_workspace(w, r);
    const i64 npri = w.n.npri, npaq = w.n.npaq, naqx = w.n.naqx, nads = w.n.nads;
    const i64 ih2o = ci.ichemcons.nh2o();
    chem_setup::WaterConstraints c(npri);
    const auto& afr = r.flw.afactorr;

    for (i64 n = 1; n <= nblk; ++n) {
        double rho = 1000.0;
        const double f = water_per_litre(r, n, rho);
        w.tc = ht(n, 1);
        w.tk = ht(n, 2);
        w.f_t = (1.0 / w.tk - 1.0 / 298.15) / 0.0083144;
        w.p = g.e5(n) / 1e5;
        double p0 = 1.0;
        if (w.tc > 100.0) {
            fluid::sat(r, w.tc, p0);
            p0 /= 1e5;
        }

        // Sorption area per kg water. A block without pore space holds no
        // water to equilibrate: it gets no area (the minimum site totals)
        // and keeps its water.
        const double phi = g.e4(n);
        const double sl = aq_word(r, n, fluid::SW_SAT);
        double r1 = phi > 0.0 ? 1.0 / (phi * rho) : 0.0;
        if (phi > 0.0 && n <= afr.size() && afr(n) > 0.0 && afr(n) < sl) r1 = afr(n) / (phi * sl * rho);
        ads_area(r, n, w.area, r1, 1.0 - phi);
        surface_conc(r, n, w, f);
        if (!(phi > 0.0)) {
            cs.iadpoint.block_flag(n) = 0;
            continue;
        }
        for (i64 q = 1; q <= w.n.ngas; ++q) w.fugac(q) = 1.0;
        assign(r, w, p0);

        // totals, mol per litre of liquid
        for (i64 i = 1; i <= npri; ++i) c.ctot(i) = cg.ut(n, i);
        c.ctot(ih2o) = WATER_MOL * f;
        for (i64 j = 1; j <= nads; ++j)
            for (i64 q = 1; q <= ci.iadsnode(j, 1); ++q) {
                const i64 s = ci.iadsnode(j, 1 + q);
                if (s <= npaq && s != ih2o) c.ctot(s) += f * ci.adsnode.stq(j, q) * cg.surfc(n, j);
            }
        // A given total of solid and aqueous amounts is per kg of water:
        // times the kg of water per litre of liquid.
        for (i64 i = 1; i <= npri; ++i)
            if (cs.tot_solid_aq.type(n, i) == 5) c.ctot(i) = cs.tot_solid_aq.total(n, i) * f;

        // start values
        for (i64 i = 1; i <= npaq; ++i) w.cp(i) = cg.conc(n, i);
        w.cp(ih2o) = f;
        for (i64 k = 1; k <= naqx; ++k) w.cs(k) = cg.conc(n, npri + k);
        for (i64 j = 1; j <= nads; ++j) {
            const double sc = cg.surfc(n, j);
            w.cads(j) = sc != 0.0 ? sc : w.cp(cs.iadpoint.psurf_of_complex(j)) / 0.001;
        }

        const i64 flag = cs.iadpoint.block_flag(n);
        i64 iter = 0;
        const bool converged = chem_setup::nrinit(r, flag != 0 ? 2 : 1, iter, w, c);
        // speciation reports: every block, or the chosen ones (written before
        // the block's flag is cleared: a flagged block's report counts the
        // sorbed amounts into its given totals)
        if (dump_block(r, n)) {
            chem_output::ChdumpInput d = chem_output::workspace_report(w);
            d.iterations = iter;
            d.block = n;
            d.time = ci.kk1(6);
            d.tc = w.tc;
            d.p_bar = w.p;
            d.tot_sys = &c.ctot;
            d.cads = &w.cads;
            d.psi = &w.psi;
            d.factor = f;
            d.print_potentials = 1;
            chem_output::chdump(r, d);
        }
        if (!converged) {
            for (RecordFile* out : {&r.files.get("chdump.out"), &chem_input::runlog(r)}) {
                if (!out->is_open()) out->open_new();
                out->write("");
                out->write("  ERROR: convergence problem in initial surface complexation calcs");
                out->write("     Please check/revise input parameters");
                out->write("");
            }
            stop("ERROR: convergence problem in initial surface complexation calcs at grid block " +
                 std::to_string(n));
        }

        // Stored as a reactive step stores its result, so that the first step
        // starts from what this solve held: the totals per litre are the
        // totals per kg of water times the solve's water amount x (with the
        // aqueous primaries held too, whose water x is below f by about
        // m(OH-)/55.5), and the surface species, free sites and complexes,
        // are per kg of the block's water f, the basis of the site total.
        const double x = w.cp(ih2o);
        const double to_block = f > 0.0 ? x / f : 1.0;
        for (i64 i = 1; i <= npri; ++i) cg.conc(n, i) = i > npaq ? w.cp(i) * to_block : w.cp(i);
        cg.conc(n, ih2o) = WATER_MOL;
        for (i64 k = 1; k <= naqx; ++k) cg.conc(n, npri + k) = w.cs(k);
        cg.ph(n) = w.ph;
        cs.ion_str2(n) = w.ionstr;   // printed with the block's equilibrated water
        for (i64 j = 1; j <= nads; ++j) cg.surfc(n, j) = w.cads(j) * to_block;
        for (i64 k = 1; k <= cs.iadpoint.nsurf; ++k) cg.psi(n, k) = w.psi(k);

        for (i64 i = 1; i <= npaq; ++i) cg.ttot(n, i) = i == ih2o ? WATER_MOL : w.cp(i);
        for (i64 k = 1; k <= naqx; ++k)
            for (i64 q = 1; q <= ci.ichemnode.aq(k, 1); ++q) {
                const i64 i = ci.ichemnode.aq(k, 1 + q);
                cg.ttot(n, i) += ci.chemnode.aq_stq(k, q) * w.cs(k);
            }
        for (i64 i = 1; i <= npri; ++i) cg.ut(n, i) = cg.utold(n, i) = cg.ttot(n, i) * x;
        cs.iadpoint.block_flag(n) = 0;
    }
}

}  // namespace kx::geochem
