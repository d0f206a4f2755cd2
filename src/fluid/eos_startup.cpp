/*
 * Prepares the property module before the first evaluation and turns the initial primary variables
 * of each element into a consistent phase state. It loads the CO2 table, prints the option banner,
 * completes the material functions, sizes the mesh arrays and then walks the elements. The table
 * comes first because the temperature check uses the maximum it fixes. For each element the
 * equilibrium limits decide between gas, aqueous and two-phase conditions; the saturations go into
 * state 1 and the primary variables are rewritten in place. Inconsistent input is logged and the
 * run stops after the loop, whereas a failed equilibrium calculation stops it at once.
 */
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "fluid/eos.hpp"
#include "fluid/eos_needs.hpp"

namespace kx::fluid {

namespace {

using fmt::ES;
using fmt::I;

void lst(Run& r, const std::string& s) { r.out().write(s); }
std::string rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

void banner(Run& r) {
    const auto& nn = r.drv.nn;
    const auto& ie = r.drv.eosel.ie;
    const std::string ast = " " + rep('*', 131);
    // The form feed comes from drv.ff, so the caller must set that before calling.
    lst(r, std::string(1, r.drv.ff));
    lst(r, ast);
    lst(r, " *" + rep(' ', 32) + "FLUMQ: EQUATION OF STATE FOR MIXTURES OF WATER/SODIUM CHLORIDE/CO2" + rep(' ', 32) + "*");
    lst(r, ast);
    lst(r, "");
    lst(r, "    OPTIONS SELECTED ARE: (NK,NEQ,NPH,NB) = (" + I(nn.nk, 1) + "," + I(nn.neq, 1) + "," + I(nn.nph, 1) +
               "," + I(nn.nb, 2) + ")");
    lst(r, "");
    const std::string b26(26, ' ');
    lst(r, b26 + "NK  = " + I(nn.nk, 2) + "   - NUMBER OF FLUID COMPONENTS");
    lst(r, b26 + "NEQ = " + I(nn.neq, 2) + "   - NUMBER OF EQUATIONS PER GRID BLOCK");
    lst(r, b26 + "NPH = " + I(nn.nph, 2) + "   - NUMBER OF PHASES THAT CAN BE PRESENT");
    lst(r, b26 + "NB  = " + I(nn.nb, 2) + "   - NUMBER OF SECONDARY PARAMETERS (OTHER THAN COMPONENT MASS FRACTIONS)");
    lst(r, "");
    lst(r, rep(' ', 19) + "FOR NB = 6, DIFFUSION IS \"OFF\", FOR NB = 8, DIFFUSION IS \"ON\"");
    lst(r, "");
    lst(r, "");
    const std::string vars = " VAR. (P, XS OR SS+10, X3 OR SG+10, T)";
    lst(r, "    AVAILABLE OPTIONS: (NK,NEQ,NPH,NB)=(3,4,3,6 OR 8) -WATER, NACL, CO2; NON-ISOTHERMAL;     " + vars);
    lst(r, rep(' ', 39) + "(3,3,3,6 OR 8) -WATER, NACL, CO2; ISOTHERMAL;         " + vars);
    lst(r, "");
    lst(r, "    DEFAULT OPTIONS ARE (3,4,3,6) - NON-ISOTHERMAL, DIFFUSION \"OFF\"");
    lst(r, "");
    lst(r, ast);
    lst(r, "");
    lst(r, "");
    lst(r, " THE PRIMARY VARIABLES ARE");
    lst(r, "  P   - PRESSURE");
    lst(r, "  XSM - SALT MASS FRACTION IN TWO-COMPONENT H2O-NaCl (XS)  OR SOLID SATURATION  (SS+10.)");
    lst(r, "  X3  - CO2 MASS FRACTION  OR  SG+10. - GAS PHASE SATURATION + 10.");
    lst(r, "  T   - TEMPERATURE");
    lst(r, "");
    lst(r, " " + rep('*', 30) + "   " + rep('*', 57));
    lst(r, " *         COMPONENTS         *    *   FLUID PHASE CONDITION        PRIMARY VARIABLES      *");
    lst(r, " " + rep('*', 30) + "   " + rep('*', 57));
    const char* left[] = {"# 1  -  WATER", "# 2  -  NACL", "# 3  -  CO2", "# 4  -  HEAT"};
    const char* right[] = {" *   SINGLE-PHASE GAS           P,     XSM,      X3,   T *",
                           " *   SINGLE-PHASE AQUEOUS       P,     XSM,      X3,   T *",
                           " *   TWO-PHASE                  P,     XSM,  SG+10.,   T *", ""};
    // Pairs the component table with the phase table row by row; the fourth right-hand entry is
    // empty because there are four components but three phase conditions.
    for (int k = 0; k < 4; ++k) lst(r, " *   " + fmt::A(left[k], 24) + " *   " + right[k]);
    lst(r, " " + rep('*', 30) + "   " + rep('*', 57));
    lst(r, "");
    lst(r, " " + rep('*', 131));
    lst(r, " *" + rep(' ', 27) + "ARRAY *IE*  ALLOWS TO MAKE CHOICES AMONG DIFFERENT EOS OPTIONS" + rep(' ', 40) + "*");
    lst(r, " " + rep('*', 131));
    const std::string v11(11, ' '), v15(15, ' ');
    // The ie values are echoed as they stand, with one-based subscripts; nothing is checked or
    // changed here.
    lst(r, "    IE(1)  =" + I(ie[1], 2) + ": *** NUMBER OF ADDITIONAL RECORDS READ IN DATA BLOCK SELEC.");
    lst(r, "");
    lst(r, "    IE(11) =" + I(ie[11], 2) + ": *** ALLOWS CHOICE OF DEPENDENCE OF PERMEABILITY ON ACTIVE FLOW POROSITY.");
    lst(r, v11 + "= 0: PERMEABILITY DOES NOT VARY WITH FLOW POROSITY.");
    lst(r, v11 + "= 1: PERMEABILITY VARIES AS PHIF**FE(1).");
    lst(r, v11 + "= 2: SERIES FRACTURE MODEL.");
    lst(r, v11 + "= 3: SERIES TUBE MODEL.");
    lst(r, "    IE(12) =" + I(ie[12], 2) + ": *** ALLOWS CHOICE OF MODEL FOR WATER SOLUBILITY IN CO2.");
    lst(r, v11 + "= 0: MUTUAL SOLUBILITY MODEL OF SPYCHER AND PRUESS (2005).");
    lst(r, v11 + "= 1: EVAPORATION MODEL (WATER DENSITY IN GAS BASED ON DENSITY OF VAPOR IN EQUILIBRIUM WITH BRINE).");
    lst(r, "    IE(13) =" + I(ie[13], 2) + ": *** Allows choice of dependence of brine density on dissolved CO2.");
    lst(r, v11 + "= 0: brine density varies with dissolved CO2, according to the correlation for CO2 molar volume in solution");
    lst(r, v15 + "(Garcia, LBNL-49023, 2001)");
    lst(r, v11 + "= 1: brine density is independent of CO2 concentration.");
    lst(r, "    IE(14) =" + I(ie[14], 2) + ": *** ALLOWS CHOICE OF TREATMENT OF THERMOPHYSICAL PROPERTIES DEPENDENCE ON SALT CONTENT.");
    lst(r, v11 + "= 0: FULL DEPENDENCE (DEFAULT).");
    lst(r, v11 + "= 1 or larger: SUPPRESS ALL PROPERTY DEPENDENCE ON SALINITY, EXCEPT FOR SALT SOLUBILITY AND BRINE ENTHALPY.");
    lst(r, v15 + "(i.e., suppress salinity effects on brine density, viscosity, and enthalpy, and on heat of CO2 dissolution)");
    lst(r, "    IE(15) =" + I(ie[15], 2) + ": *** ALLOWS CHOICE OF CORRELATION FOR  BRINE ENTHALPY.");
    lst(r, v11 + "= 0: LORENZ ET AL. (2000).");
    lst(r, v11 + "= 1: MICHAELIDES (1981).");
    lst(r, v11 + "= 2: MILLER (1978).");
    lst(r, "    IE(16) =" + I(ie[16], 2) + ": *** allows choice of mutual solubility model for low temperature.");
    lst(r, v11 + "= 0: Default");
    lst(r, v11 + "= 1: Exactly the same as implemented in FLUMQ");
    lst(r, v11 + "= 2: density and enthalpy of the gas from the SP2010/2011 equation of state");
    lst(r, "");
    lst(r, " " + rep('*', 131));
    lst(r, "");
}

}  // namespace

void eos_startup(Run& r) {
    load_co2tab(r);   // reads CO2TAB and fixes the maximum temperature
    r.drv.ff = '\f';
    banner(r);

    auto& rp = r.drv.rpcap;
    for (i64 m = 1; m <= r.drv.solid.nm; ++m) {
        const auto s = static_cast<std::size_t>(m);
        // A function type of 0 marks a material without its own functions. It takes the default
        // relative permeability and the default capillary function together, so a capillary type
        // set for such a material is replaced too. Parameters are one-based and slot 0 stays
        // untouched.
        if (rp.irp[s] == 0) {
            rp.irp[s] = rp.def_irp;
            rp.pcap_type[s] = rp.def_pcap_type;
            for (std::size_t k = 1; k <= 7; ++k) {
                rp.rp[k][s] = rp.def_rp[k];
                rp.pcap_params[k][s] = rp.def_pcap[k];
            }
        }
        // Runs for each material after the defaults are in place, so both calls see the final
        // function types and parameters.
        pcapsec(r, m);
        relpsec(r, m);
    }

    // Storage of the module, sized to the mesh.
    const auto& nn = r.drv.nn;
    const i64 nel = nn.nel;
    // sec() and phase() compute their offsets from these two numbers, so they must be set before
    // the first access to secpar and must match the size given to it.
    r.fl.sec_nsec = nn.nsec;
    r.fl.sec_nstates = nn.neq + 1;
    r.fl.secpar.resize(nel * (nn.neq + 1) * nn.nsec, 0.0);
    r.fl.p3.resize(nel * nn.nk1, 0.0);
    r.fl.fuga_coe.resize(nel, 0.0);
    r.fl.at_limit.resize(nel, LIMIT_NONE);
    r.fl.limit_asked.resize(nel, 0.0);
    // p2 is only grown: if it is already large enough it keeps its size and contents.
    if (r.flw.p2.size() < nel * nn.nk1) r.flw.p2.resize(nel * nn.nk1, 0.0);
    r.drv.e5.resize(nel, 0.0);
    r.drv.e6.resize(nel, 0.0);

    const i64 nk1 = nn.nk1, pw = nn.phase_words, nsec = nn.nsec;
    i64 nconv = 0;
    bool error = false;
    for (i64 n = 1; n <= nel; ++n) {
        // X returns a reference into p1, so an assignment to X(k) changes the stored primary
        // variable itself. Subscripts are one-based and X(nk1) is the temperature.
        auto X = [&](i64 k) -> double& { return r.drv.p1((n - 1) * nk1 + k); };
        const std::string name = fmt::A(r.drv.e1(n), 5);
        for (i64 k : {3, 2}) {
            // Moves saturations of exactly 0 or 1 slightly inward. Without this, a salt variable
            // of 10.0 would give ss = 0 and then pass the excess-salt test below, as if 10.0 were
            // a mass fraction above xeq.
            if (X(k) == 10.0) X(k) = 10.00000000001;
            else if (X(k) == 11.0) X(k) = 10.99999999999;
        }
        const double P = X(1), T = X(nk1);
        r.drv.e5(n) = P;
        r.drv.e6(n) = T;
        // The correlations hold only inside the range the iterations are kept in.
        if (!(P >= 1000.0 && P <= 8.0e7 && T >= 3.5 && T <= r.fl.maxtvalue)) {
            // The condition is a negated conjunction, so a pressure or temperature that is not a
            // number ends up here as well.
            lst(r, " INITIAL PRESSURE OR TEMPERATURE AT ELEMENT *" + name + "* IS OUTSIDE THE RANGE OF THE PROPERTY"
                   " MODULE:  P = " + ES(P, 12, 5) + "  T = " + ES(T, 12, 5));
            lst(r, " ADMISSIBLE:  1.00000E+03 <= P <= 8.00000E+07 PA,  3.5 <= T <= " + fmt::F(r.fl.maxtvalue, 7, 2) +
                       " DEG-C");
            // The flag lets the loop go on, so one run reports the bad elements together; continue
            // leaves this element without saturations.
            error = true;
            continue;
        }
        double xeq;
        halite(r, T, xeq);
        double xs, ss = 0.0;
        // A mass fraction cannot exceed 1, so 1.5 separates it from a solid saturation plus 10. An
        // entry of 10.2 means ss = 0.2, and brine in contact with solid salt is taken as
        // saturated, xs = xeq.
        if (X(2) > 1.5) {
            xs = xeq;
            ss = X(2) - 10.0;
        } else {
            // An X3 from 1 up to 5 denotes pure gas, which has no brine to hold dissolved salt.
            if (X(3) >= 1.0 && X(3) < 5.0 && X(2) > 0.0) {
                X(2) = 0.0;
                r.say(" dissolved salt in the pure gas cell:" + name + " forced to be zero");
            }
            if (X(2) < 0.0) {
                // A negative salt entry is a molality in mol per kg of water, converted to a mass
                // fraction: -1 gives 58.448 / 1058.448, about 0.0552.
                const double m = std::fabs(X(2));
                X(2) = m * 58.448 / (1000.0 + m * 58.448);
            }
            // The correlations see at most saturated brine, while X(2) keeps the full amount so
            // that the surplus can be turned into solid salt below.
            xs = std::min(X(2), xeq);
        }
        double xl, yg;
        // The returned xl and yg bound the phase regions: CO2 fractions up to xl are all aqueous,
        // those from 1 - yg on are all gas, and those between are two-phase.
        pvtcx(r, T, P, xs, xl, yg, n);
        r.fl.fuga_coe(n) = fuga_coe2(r);
        if (r.flw.konit.fail != 0) {
            r.say(" failed in call PVTCX:tx,px,xs,xl,yg,n=" + list_real(T) + list_real(P) + list_real(xs) +
                  list_real(xl) + list_real(yg) + " " + std::to_string(n));
            std::string l = " +++++++++   CANNOT FIND PARAMETERS AT ELEMENT *" + name + "*          XX(M) =";
            for (i64 k = 1; k <= nk1; ++k) l += " " + ES(X(k), 12, 5);
            lst(r, l);
            lst(r, " }}}}}}}}}}} ERRONEOUS DATA INITIALIZATION }}}}}}}}}}           STOP EXECUTION----------");
            stop("erroneous data initialization at element " + name);
        }
        const double dh = dhal(r, T, P);
        double dg, vg, hg;
        // Only the density dg is used further on, to convert masses to volumes; the same holds for
        // db from the brine call.
        if (r.drv.eosel.ie[16] == 1) ncg(r, T, P, dg, vg, hg, n);
        else gasmixprop(r, P, T, yg, dg, vg, hg, n);
        double db, hb, vomo = 0, dco2 = 0;
        calbrinedensity(r, T, P, xs, xl, db, hb, vomo, dco2, r.drv.eosel.ie[13]);
        bool converted = false, excess = false;
        double vr = 0.0;
        if (ss == 0.0 && X(2) > xeq) {
            converted = excess = true;
            // vr is the volume of solid salt per volume of brine, from the salt balance of the
            // water-salt mass. With xl = 0, db = 1200, dh = 2160, xeq = 0.26 and X(2) = 0.35 it is
            // 108 / 1404, about 0.077.
            vr = (1.0 - xl) * db * (X(2) - xeq) / ((1.0 - X(2)) * dh);
        }
        // Writes state 1 only. The last word of the state receives pg, which is P where gas is
        // present and 0 in purely aqueous conditions.
        auto setsat = [&](double sg, double sl, double pg) {
            r.fl.phase(n, 1, PH_GAS, SW_SAT, pw) = sg;
            r.fl.phase(n, 1, PH_AQ, SW_SAT, pw) = sl;
            r.fl.sec(n, 1, nsec) = pg;
        };
        const double x3 = X(3);
        // Values from 5 up are read as gas saturation plus 10, smaller ones as a CO2 mass
        // fraction.
        if (x3 >= 5.0) {
            const double sg = x3 - 10.0;
            if (ss + sg > 1.0) {
                lst(r, " INPUT PRIMARY VARIABLES SPECIFIED AT ELEMENT *" + name + "* ARE NOT CONSISTENT:");
                lst(r, " THE SUM OF SOLID AND GAS SATURATION = " + fmt::E(ss + sg, 20, 13) + " EXCEEDS 1.");
                lst(r, "");
                error = true;
                continue;
            }
            if (excess) {
                // The volume left by the gas is shared between solid and brine in the ratio vr.
                // With sg = 0.2 and vr = 0.25, ss = 0.16 and the brine keeps 0.64.
                ss = vr * (1.0 - sg) / (vr + 1.0);
                X(2) = 10.0 + ss;
            }
            setsat(sg, 1.0 - sg - ss, P);
        } else if (x3 >= 1.0 - yg) {
            // Without an aqueous phase there is nothing to dissolve salt, so a mass fraction above
            // the small tolerance is rejected; a solid saturation is accepted.
            if (X(2) <= 1.5 && X(2) > 2e-8) {
                lst(r, " SPECIFICATION OF SALT MASS FRACTION XSM = " + ES(X(2), 12, 5) + " AT ELEMENT *" + name +
                           "* IS ERRONEOUS: THE ELEMENT IS IN GAS CONDITIONS");
                error = true;
                continue;
            }
            setsat(1.0 - ss, 0.0, P);
        } else if (x3 > xl) {
            converted = true;
            // Gas share of the volume held by gas and brine, from the CO2 balance. With db = 1000,
            // dg = 500, xl = 0.05, yg = 0 and x3 = 0.1 it is 50 / (450 + 50) = 0.1.
            const double sstar = db * (x3 - xl) / ((1.0 - yg - x3) * dg + db * (x3 - xl));
            double sg;
            if (!excess) {
                // The solid saturation was given, so gas and brine divide only the remaining 1 -
                // ss.
                sg = sstar * (1.0 - ss);
            } else {
                // Solid adds vr volumes per volume of brine, so w is the total to normalise by.
                // With sstar = 0.2 and vr = 0.25, w = 1.2, giving gas 1/6, solid 1/6 and brine
                // 2/3.
                const double w = 1.0 + vr - vr * sstar;
                sg = sstar / w;
                ss = vr * (1.0 - sstar) / w;
                X(2) = 10.0 + ss;
            }
            // X3 changes meaning here from mass fraction to gas saturation plus 10, matching the
            // saturations stored next.
            X(3) = 10.0 + sg;
            setsat(sg, 1.0 - ss - sg, P);
        } else {
            if (excess) {
                // The same split as in the two-phase case with sg = 0; X3 remains a mass fraction.
                ss = vr / (vr + 1.0);
                X(2) = 10.0 + ss;
            }
            setsat(0.0, 1.0 - ss, 0.0);
        }
        r.fl.phase(n, 1, PH_SOLID, SW_SAT, pw) = ss;
        // Counts elements whose salt or CO2 variable switched to a saturation. The small shifts
        // off 10 and 11 and the molality conversion do not count.
        if (converted) {
            ++nconv;
            if (nconv == 1) {
                lst(r, "");
                lst(r, " Found non-standard primary variables and performed conversion to internal useage");
                lst(r, " List converted variables for first ten occurrences");
                lst(r, "");
            }
            // Only the listing ends after ten elements; nconv goes on counting for the total.
            if (nconv <= 10) {
                std::string l = " ELEMENT *" + name + "*  --- ";
                for (i64 k = 1; k <= nk1; ++k) l += " " + ES(X(k), 20, 13);
                lst(r, l);
            }
        }
    }
    if (nconv > 0) {
        lst(r, "");
        lst(r, " A total of" + I(nconv, 4) + " elements were converted");
    }
    // Reached after the whole mesh has been examined, so the log already holds a message for each
    // rejected element.
    if (error) {
        lst(r, "");
        lst(r, " CHECK PRIMARY VARIABLE GIVEN IN INPUT");
        lst(r, "");
        lst(r, " }}}}}}}}}}} ERRONEOUS DATA INITIALIZATION }}}}}}}}}}           STOP EXECUTION----------");
        stop("inconsistent primary variables in the initial conditions");
    }
}

}  // namespace kx::fluid
