// Driver of the real-gas facility: on its first call chooses the equation of
// state (IE(15)) and the components (IE(16)); on every call evaluates Z,
// fugacity coefficients, viscosity, enthalpy departure, ideal-gas changes and
// the aqueous solubility of the gas in gaseos1/gaseos2.
#include <string>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/realgas.hpp"

namespace kx::fluid {

namespace {

// Later calls skip this while rg_ready stays true, so a change to IE(15) or IE(16) after the first
// call has no effect.
void realgas_setup(Run& r) {
    RealgasStorage& g = r.fl;
    const i64 ie15 = r.drv.eosel.ie[15];
    const i64 ie16 = r.drv.eosel.ie[16];

    RgEos eos = RgEos::pr;
    g.rg_ideal = false;
    switch (ie15) {
        case 1: eos = RgEos::pr; break;
        case 2: eos = RgEos::rk; break;
        case 3: eos = RgEos::srk; break;
        default: {
            g.rg_ideal = true;
            RecordFile& out = r.out();
            out.write(" ");
            out.write("");
            out.write("");
            out.write("WWWWWWW  IDEAL GASES ARE ASSUMED.  COMPRESSIBILITY (Z) IS BEING SET TO 1.0  WWWWWWW");
            out.write("");
            break;
        }
    }

    // This order fixes the meaning of the mole-fraction slots in gaseos2 and of the results in
    // gaseos3: 1 water, 2 CO2 or N2, 3 CH4.
    i64 ids[3] = {RG_H2O, RG_CO2, RG_CH4};
    if (ie16 == 2) {
        ids[1] = RG_N2;
    } else if (ie16 != 0 && ie16 != 1) {
        stop("EEEEEEE   INPUT ERROR.  SPECIFY IE(16) EQUAL TO 1 FOR CO2 (DEFAULT) AND EQUAL TO 2 FOR N2.    "
             "EEEEEEEEE");
    }
    rg_select(g, eos, ids, 3);
    // Must follow rg_select, which writes cp01 itself. The selection is still made for an ideal
    // gas because zevsreal reads the component count from it.
    if (g.rg_ideal) g.cp01 = "   ";
    g.rg_ready = true;
}

}  // namespace

void zevsreal(Run& r) {
    r.vers.call("ZEVSREAL", "ZEVSREAL 0.2 C    21 December 2026",
                "REAL GAS Z-FACTOR, ENTHALPY DEPARTURE, VISCOSITY AND SOLUBILITY OF H2O-CO2-CH4 MIXTURES",
                "                        BY PR, RK OR SRK EQUATION OF STATE; VISCOSITY BY CORRESPONDING STATES");
    RealgasStorage& g = r.fl;
    if (!g.rg_ready) realgas_setup(r);

    const double P = g.gaseos1.p;
    const double T = g.gaseos1.t;
    const i64 nc = g.ip01[1];
    for (i64 i = 1; i <= nc; ++i) g.ra09.y[i] = g.gaseos2.y[i];
    // Only Z is written for an ideal gas; the other outputs keep the values they had.
    if (g.rg_ideal) {
        g.gaseos2.z = 1.0;
        return;
    }

    double zl = 0.0, zg = 0.0, rhog = 0.0, rhol = 0.0;
    i64 nroot = 0;
    // Has to come first: the fugacity and departure routines read the mixture parameters it
    // stores, and solub in turn needs the coefficients from fugac.
    zcomp(g, P, T, 'G', zl, zg, rhog, rhol, nroot);
    g.gaseos2.z = zg;
    fugac(g, P, T, zg);
    // One micropoise is 1e-7 Pa s.
    g.gaseos2.visc = gasvis(g, P, T, zg) * 1e-7;
    hs_dep(g, T, zg);
    hs_ide(g, 273.15, T, 611.73, P);
    g.gaseos2.h_dep = g.rp02[3];

    RgVec3 x{}, mo{};
    solub(g, P, T, x, mo, nc);
    for (i64 i = 1; i <= nc; ++i) g.gaseos3[i] = x[i];
}

}  // namespace kx::fluid
