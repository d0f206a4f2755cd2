/*
 * Evaluates the surface complexes of one block at a trial state, with the residuals and
 * derivatives for a Newton step. surface_eval points a SurfaceEval at the workspace arrays;
 * admodel fills the concentrations through cd_cp, builds a charge sum and residual for each active
 * surface, and ends with dcd_dcp. The concentrations must come first, because the residuals and
 * derivatives are built from them. Potentials are indexed by surface number, residuals by active
 * position, and the active and pos arrays link the two.
 */
#include "geochem/surface.hpp"

#include <cmath>

#include "common/run.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

namespace {

// The surface system as the records give it.
struct Sys {
    const Run& r;
    i64 npri, npri_aq, nsc, nsp, ih2o;
    explicit Sys(const Run& run)
        : r(run), npri(run.chin.solute11(1)), npri_aq(run.chin.solute11(2)), nsc(run.chin.ichemcons.nads()),
          nsp(run.chin.solute11(3)), ih2o(run.chin.ichemcons.nh2o()) {}
    // Column 1 of a complex's row holds its species count, so species q sits in column 1 + q while
    // its coefficient sits at q.
    i64 nslot(i64 j) const { return r.chin.iadsnode(j, 1); }
    i64 slot_species(i64 j, i64 q) const { return r.chin.iadsnode(j, 1 + q); }
    double nu(i64 j, i64 q) const { return r.chin.adsnode.stq(j, q); }
    double z(i64 j) const { return r.chin.chemcons.zads(j); }
    double dz(i64 j) const { return r.chin.chemcons.dz(j); }
    i64 psurf(i64 p) const { return r.chs.iadpoint.surf_of_psurf(p); }
    double rho(i64 p) const { return r.chin.adsnode.site_density(p); }
    double zp(i64 p) const { return r.chin.chemcons.z(npri_aq + p); }
    i64 flag(i64 p) const { return r.chs.aqkin16(npri_aq + p); }
    i64 model(i64 m) const { return r.chs.iadpoint.model(m); }
    double cap(i64 m) const { return r.chin.adsnode.capacitance(m); }
};

void mass_action(const Sys& s, const SurfaceEval& e) {
    const auto& gamp = *e.gamp;
    const auto& cp = *e.cp;
    for (i64 j = 1; j <= s.nsc; ++j) {
        double l = -(*e.logk)(j);
        for (i64 q = 1; q <= s.nslot(j); ++q) {
            const i64 sp = s.slot_species(j, q);
            const double nu = s.nu(j, q);
            const i64 p = sp - s.npri_aq;
            // A surface species with nu above 1 enters as a fraction of its site total, which
            // divides the result by that total to the power nu - 1. With nu = 2 and a total of
            // 0.01, l rises by 2; flag 4 then takes off log10(2) = 0.301. Aqueous primaries give p
            // below 1 and skip this.
            if (p >= 1 && p <= s.nsp && s.flag(p) >= 3 && nu > 1.0) {
                l -= (nu - 1.0) * std::log10((*e.area)(s.psurf(p)) * s.rho(p));
                if (s.flag(p) == 4) l -= std::log10(nu);
            }
            l += nu * std::log10(gamp(sp) * cp(sp));
        }
        const i64 k = (*e.pos)(j);
        // Dividing by LN10 makes this a factor exp(dz x) on the concentration. A complex at
        // position 0 gets no such factor.
        if (e.nact > 0 && k > 0 && k <= e.nact) l += s.dz(j) * (*e.x)((*e.active)(k)) / LN10;
        (*e.cd)(j) = std::pow(10.0, l);
    }
}

void derivatives(const Sys& s, const SurfaceEval& e) {
    auto& wdc = *e.wdc;
    const auto& cd = *e.cd;
    for (i64 j = 1; j <= s.nsc; ++j)
        for (i64 c = 1; c <= s.npri; ++c) wdc(j, c) = 0.0;
    for (i64 j = 1; j <= s.nsc; ++j)
        for (i64 q = 1; q <= s.nslot(j); ++q) {
            const i64 sp = s.slot_species(j, q);
            wdc(j, sp) = sp == s.ih2o ? e.w * cd(j) : e.w * s.nu(j, q) * cd(j);
        }
}

}  // namespace

SurfaceEval surface_eval(Workspace& w) {
    // The scalars and nact are copied while the arrays are pointed to, so call this again after
    // temperature, ionic strength, water amount or the active surfaces change. The workspace must
    // outlive the result.
    SurfaceEval e;
    e.tk = w.tk;
    e.ionic = w.ionstr;
    e.w = w.Xh2o;
    e.gamp = &w.gamp;
    e.cp = &w.cp;
    e.logk = &w.logk_ads;
    e.area = &w.area;
    e.x = &w.psi;
    e.nact = w.nsurf;
    e.active = &w.surf_list;
    e.pos = &w.complex_pos;
    e.cd = &w.cads;
    e.dr_dx = &w.dR_dX;
    e.du_dx = &w.dT_dX;
    e.dr_dc = &w.dR_dlnc;
    e.wdc = &w.W;
    e.res = &w.surf_res;
    return e;
}

void cd_cp(Run& r, const SurfaceEval& e) {
    r.vers.call("cd_cp", "cd_cp    2.1      03 December  2013", "Computes concentrations of derived surface complexes");
    mass_action(Sys(r), e);
}

void dcd_dcp(Run& r, const SurfaceEval& e) {
    r.vers.call("dcd_dcp", "dcd_dcp  2.1      03 December  2013",
                "Computes derivatives of surface complexes concentration");
    derivatives(Sys(r), e);
}

void admodel(Run& r, const SurfaceEval& e) {
    r.vers.call("admodel", "admodel  2.1      03 December  2013", "To setup surface complexation model computations");
    const Sys s(r);
    cd_cp(r, e);
    const auto& cd = *e.cd;
    const auto& cp = *e.cp;
    const double rt = EPS_EPS0_R * e.tk;   // eps eps0 R T
    for (i64 k = 1; k <= e.nact; ++k) {
        const i64 m = (*e.active)(k);
        const double xm = (*e.x)(m);
        double v = 0.0, vp = -1.0, g = 0.0;
        switch (s.model(m)) {
        case 1:
            v = -xm;
            g = FARADAY * FARADAY / (RGAS * e.tk * s.cap(m));
            break;
        case 2: {
            // Debye length, which shrinks with the square root of ionic strength; this model and
            // the next divide by that strength, so it must be above zero.
            const double kinv = std::sqrt(rt / (2000.0 * FARADAY * FARADAY * e.ionic));
            v = -xm;
            g = FARADAY * FARADAY * kinv / rt;
            break;
        }
        case 3:
            v = std::sinh(-xm / 2.0);
            // Derivative of v by x: at x = -0.1, v is 0.0500 and vp is -0.5006.
            vp = -0.5 * std::cosh(-xm / 2.0);
            g = FARADAY / std::sqrt(8000.0 * rt * e.ionic);
            break;
        default:
            // No electrostatic model: the residual is 0 and the unit diagonal
            // keeps the potential where it is.
            break;
        }
        const double mm = g / (*e.area)(m);
        double q = 0.0, diag = 0.0;
        for (i64 c = 1; c <= s.npri; ++c) (*e.dr_dc)(k, c) = 0.0;
        for (i64 c = 1; c <= s.npri; ++c) (*e.du_dx)(c, k) = 0.0;
        for (i64 j = 1; j <= s.nsc; ++j) {
            if ((*e.pos)(j) != k) continue;
            q += s.z(j) * cd(j);
            // The charge responds to the potential through exp(dz x), so each complex adds z dz c
            // to dq/dx.
            diag += s.z(j) * s.dz(j) * cd(j);
            for (i64 a = 1; a <= s.nslot(j); ++a) {
                const i64 sp = s.slot_species(j, a);
                (*e.dr_dc)(k, sp) -= mm * s.z(j) * s.nu(j, a) * cd(j);
                (*e.du_dx)(sp, k) += e.w * s.nu(j, a) * s.dz(j) * cd(j);
            }
        }
        // Free surface species carry charge too, but their concentrations are independent
        // unknowns, so they add nothing to diag.
        for (i64 p = 1; p <= s.nsp; ++p) {
            if (s.psurf(p) != m || s.zp(p) == 0.0) continue;
            const i64 sp = s.npri_aq + p;
            q += s.zp(p) * cp(sp);
            (*e.dr_dc)(k, sp) -= mm * s.zp(p) * cp(sp);
        }
        (*e.res)(k) = v - mm * q;
        // A surface's charge depends on its own potential alone, hence the zero off-diagonals.
        for (i64 k2 = 1; k2 <= e.nact; ++k2) (*e.dr_dx)(k, k2) = 0.0;
        (*e.dr_dx)(k, k) = vp - mm * diag;
    }
    dcd_dcp(r, e);
}

}  // namespace kx::geochem
