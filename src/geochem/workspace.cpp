/*
 * Sizes the arrays of a block workspace from the counts of the chemical system, so that solving a
 * block needs no allocation. It must run before code such as surface_eval and surface_conc uses
 * the arrays, and again if the counts change.
 */
#include "geochem/workspace.hpp"

#include "common/run.hpp"

namespace kx::geochem {

void size_workspace(Workspace& w, const Run& r) {
    const chem_setup::Counts c = chem_setup::chem_counts(r);
    w.n = c;
    const i64 npri = c.npri, naqx = c.naqx, nmequ = c.nmequ, nmkin = c.nmkin, ngas = c.ngas;
    const i64 nads = c.nads, nsurf = c.nsurf, nsites = c.nsites, nexc = c.nexc;

    w.cp.resize(npri);
    w.tt.resize(npri);
    w.U2.resize(npri);
    w.cs.resize(naqx);
    w.call.resize(c.naq);
    w.D.resize(npri, npri);
    // Coefficients start at 1 and their logarithms at 0, so the two agree before the first
    // activity evaluation.
    w.gamp.resize(npri + 1, 1.0);
    w.glogp.resize(npri + 1);
    w.gamc.resize(naqx, 1.0);
    w.glogc.resize(naqx);
    w.mstar.resize(npri);

    w.logk_aq.resize(naqx);
    w.logk_min.resize(nmequ);
    w.logk_gas.resize(ngas);
    w.logk_ads.resize(nads);
    w.logk_kin.resize(nmkin);
    w.siwin.resize(nmequ);
    w.siwin_kin.resize(nmkin);
    w.dh_aq.resize(naqx);
    w.dh_min.resize(nmequ);
    w.dh_kin.resize(nmkin);
    w.dh_gas.resize(ngas);

    w.si.resize(nmequ);
    w.si_prev.resize(nmequ);
    w.dmin.resize(nmequ);
    w.dmin_kgw.resize(nmequ);

    w.cmg.resize(ngas);
    w.pgas.resize(ngas);
    w.gas_res.resize(ngas);
    w.fugac.resize(ngas, 1.0);
    w.dcmg.resize(ngas, npri);

    w.psi.resize(nsurf);
    w.surf_list.resize(nsurf);
    // Room is made for every surface, but none is active until surface_conc fills the list for a
    // block and sets this count.
    w.nsurf = 0;
    w.complex_pos.resize(nads);
    w.area.resize(nsurf);
    w.cads.resize(nads);
    w.W.resize(nads, npri);
    w.dR_dX.resize(nsurf, nsurf);
    w.dT_dX.resize(npri, nsurf);
    w.dR_dlnc.resize(nsurf, npri);
    w.surf_res.resize(nsurf);

    w.cex.resize(nsites, nexc);
    w.dcex.resize(nsites, nexc, npri);
    w.cec.resize(nsites);
    w.ct.resize(nsites);
    w.cex_site.resize(nexc);
    w.dcex_site.resize(nexc, npri);
    w.cex_work.resize(nexc);

    w.omega.resize(nmkin);
    w.omega_dir.resize(nmkin);
    w.rate.resize(nmkin);
    w.prec_sum.resize(nmkin);
    w.diss_sum.resize(nmkin);
    w.area_kin.resize(nmkin);
    w.kin_src.resize(npri);
    w.dkin_src.resize(npri, npri);
    w.omega_cross.resize(nmkin);
    w.omega_last.resize(nmkin, 1.0);
    w.ss_frac.resize(c.nmin, 1.0);
    w.kin_start.resize(nmkin);

    w.aq_rate.resize(c.ntrx);
    w.aq_src.resize(npri);
    w.daq_src.resize(npri, npri);
    w.aq_src0.resize(npri);

    // Largest possible Newton system, with every equilibrium mineral and surface active; only
    // fixed-pressure gases add unknowns. With 10 primaries, 5 minerals, 1 such gas and 2 surfaces
    // it is 18, so the Jacobian holds 324 entries. A new kind of unknown must be added to this
    // sum, or it would overrun the arrays below.
    w.nvar_max = npri + nmequ + c.ngfix + nsurf;
    w.jac.resize(w.nvar_max, w.nvar_max);
    w.rhs.resize(w.nvar_max);
    w.rhs_copy.resize(w.nvar_max);
    w.ipiv.resize(w.nvar_max);
    w.minstat.resize(nmequ);
    w.nflip.resize(nmequ);
    w.tolmin.resize(nmequ);
    w.tolgas.resize(ngas);
    w.active.resize(nmequ);
}

}  // namespace kx::geochem
