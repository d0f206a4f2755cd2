/*
 * Turns the primary variables of grid elements in a water-salt-CO2 system into the secondary
 * parameters of the gas, aqueous and solid salt phases. An element's variables are brought into
 * range, a fluid branch (aqueous, gas or two-phase) is chosen, and state 1 is tested for phase
 * transitions, which may rewrite the variables and change the branch. The branch's evaluation then
 * runs for neq + 1 states: first the variables as they are, then with one of them perturbed at a
 * time, so that derivatives can be formed by differences. An Elem holds what state 1 leaves for
 * the later states, so the states must run in order. Failures travel as a flag plus a false return
 * and end the pass at the lowest failing element, also when the elements are shared among threads.
 */
#include "fluid/eos.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include <omp.h>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "fluid/eos_needs.hpp"

namespace kx::fluid {

namespace {

using fmt::ES;
using fmt::I;

// The branch fixes how the third primary variable is read: CO2 mass fraction of the liquid in
// aqueous, CO2 mass fraction of the gas in gas, and gas saturation plus 10 in two. Solid salt can
// be present in any of the three.
enum class Branch { aqueous, gas, two };

const char* const INIT_STOP = " }}}}}}}}}}} ERRONEOUS DATA INITIALIZATION }}}}}}}}}}           STOP EXECUTION----------";

void lst(Run& r, const std::string& s) { listing(r, s); }

// Everything the evaluation of one element needs across its states.
struct Elem {
    Run& r;
    i64 n;
    // nb is the count of phase words that come before the three mass fractions, so the fractions
    // sit at nb + 1 to nb + 3. nsec is the last word of a state; it holds the gas pressure, and
    // the word before it the temperature.
    i64 nk1, neq, nb, pw, nsec;
    i64 nmat;
    // A tort of zero selects a tortuosity computed from porosity and saturation in the diffusion
    // terms. pcf scales the capillary pressure and stays 1 unless the option is on and the factor
    // array reaches this element.
    double phi, tort, pcf;
    std::array<double, 5> xx{};   // values in use, 1-based
    double xl = 0.0, yg = 0.0;    // state-1 solubilities (aqueous and gas branches)
    double psco2_s1 = 0.0;        // CO2 saturation pressure of state 1
    bool psco2_set = false;
    bool liquid_gone = false;     // the liquid disappeared in this pass
    std::string name;
    // The values of the aqueous state 1 that do not depend on the dissolved CO2,
    // kept for a later state of the same pressure, salt variable and temperature
    // (the CO2 increment) in a run without heat or diffusion terms.
    // Values that depend on the temperature alone, or on it and the salt
    // variable, serve the states of the same temperature (and salt).
    struct AqState1 {
        bool set = false;
        double P = 0, y2 = 0, T = 0;
        double ss = 0, xs = 0, db = 0, hb = 0, vl = 0, pc = 0, dco2 = 0, fk = 0, dh = 0, hh = 0, viswat = 0;
        double xeq = 0, psatw = 0, psat = 0, hsol = 0, vomo = 0;
    } aq;

    Elem(Run& run, i64 elem) : r(run), n(elem) {
        const auto& nn = r.drv.nn;
        nk1 = nn.nk1;
        neq = nn.neq;
        nb = nn.nb;
        pw = nn.phase_words;
        nsec = nn.nsec;
        nmat = r.drv.e2(n);
        phi = r.drv.e4(n);
        tort = std::fabs(r.drv.soli.tortuosity[static_cast<std::size_t>(nmat)]);
        pcf = (r.drv.mop_react.mopr[6] >= 1 && r.flw.pcfactor.size() >= n) ? r.flw.pcfactor(n) : 1.0;
        name = r.drv.e1(n);
    }
    // Variables are packed nk1 to an element with both numbers starting at 1: with nk1 = 4,
    // variable 2 of element 3 is entry (3 - 1) * 4 + 2 = 10.
    double& x(i64 k) { return r.drv.p1((n - 1) * nk1 + k); }
    double& dx(i64 k) { return r.flw.p2((n - 1) * nk1 + k); }
    // The signed increment behind perturbed state k + 1. Differences between states are divided by
    // it, so it must match the step really taken, sign included.
    double& p3(i64 k) { return r.fl.p3((n - 1) * nk1 + k); }
    // Reads state 1 as last stored. Until this pass stores its own state 1, that is the earlier
    // result, which the branch choice and the transition tests rely on.
    double prev(i64 p, i64 w) { return r.fl.phase(n, 1, p, w, pw); }
    void set(i64 m, i64 p, i64 w, double v) { r.fl.phase(n, m, p, w, pw) = v; }
    void set_word(i64 m, i64 j, double v) { r.fl.sec(n, m, j) = v; }
    bool failed() const { return fail_flag(r) != 0; }
    // Rewrite a primary variable in use so that X + DX equals it.
    void put(i64 k, double v) {
        // X itself is left alone; the whole change goes into DX. With X = 0.02 and v = 10.000001,
        // DX becomes 9.980001.
        xx[static_cast<std::size_t>(k)] = v;
        dx(k) = v - x(k);
    }
};

std::string nm5(const std::string& s) { return fmt::A(s, 5); }

void failure_exit(Elem& e) {
    std::string l = " +++++++++   CANNOT FIND PARAMETERS AT ELEMENT *" + nm5(e.name) + "*          XX(M) =";
    for (i64 k = 1; k <= e.nk1; ++k) l += " " + ES(e.xx[static_cast<std::size_t>(k)], 12, 5);
    lst(e.r, l);
    // Past the first cycle the function returns, and the caller passes the failure on by returning
    // false.
    if (e.r.flw.kc == 0) {
        lst(e.r, INIT_STOP);
        stop("erroneous data initialization at element " + e.name);
    }
}

// A phase transition message: at kc = 0 it stops the run.
void transition(Elem& e, const std::string& msg) {
    // At kc = 0 the message is printed whatever the print level, since it explains the stop that
    // follows.
    if (e.r.drv.svz.mop[5] >= 3 || e.r.flw.kc == 0) lst(e.r, msg);
    if (e.r.flw.kc == 0) {
        lst(e.r, INIT_STOP);
        stop("erroneous data initialization: phase change at element " + e.name + " during start-up");
    }
}

void salt_message(Elem& e, bool disappear, double a, double b) {
    if (e.r.drv.svz.mop[5] < 3) return;
    const std::string head = disappear ? " ====== SOLID PHASE DISAPPEARS AT (gas) ELEMENT *"
                                       : " ======== PRECIPITATION STARTS AT (gas) ELEMENT *";
    lst(e.r, head + nm5(e.name) + "*  =====    XS = " + ES(a, 12, 5) + "      XEQ = " + ES(b, 12, 5));
}

// Salt transitions of the aqueous and two-phase branches at state 1.
void salt_liquid(Elem& e, double xeq) {
    // The salt variable is a mass fraction up to 1.5 and solid saturation plus 10 above that, so a
    // value between 1.5 and 10 is a negative solid saturation: the solid is used up. For example
    // 9.9998 means -0.0002, and with xeq = 0.27 the variable becomes 0.269999.
    const double xsm = e.xx[2];
    if (xsm > 1.5 && xsm < 10.0) {
        salt_message(e, true, xeq, xeq);
        e.put(2, xeq - 1e-6);
    } else if (xsm <= 1.5 && xsm > xeq) {
        salt_message(e, false, xsm, xeq);
        // The new solid starts at a saturation of 1e-6. Like the 1e-6 margin below solubility
        // above, this keeps the switched variable off the border, where the opposite test would be
        // met at once.
        e.put(2, 10.000001);
    }
}

void salt_gas(Elem& e, double xeq) {
    // Without liquid there is no brine to hold salt, so the limit for precipitation is 2e-8 and
    // not the solubility, and a vanished solid leaves a salt fraction of zero. The solid starts at
    // a saturation of 1e-11.
    const double xsm = e.xx[2];
    if (xsm > 1.5 && xsm < 10.0) {
        salt_message(e, true, 0.0, xeq);
        e.put(2, 0.0);
    } else if (xsm <= 1.5 && xsm > 2e-8) {
        salt_message(e, false, xsm, xeq);
        e.put(2, 10.00000000001);
    }
}

// ss is the solid saturation, a share of the pore space; xs is the salt mass fraction of the
// CO2-free brine.
struct Salt {
    double ss, xs;
};

Salt salt_of(double xsm, double xeq, Branch b) {
    // With solid present the brine is saturated, so 10.25 gives ss = 0.25 and xs = xeq, or xs = 0
    // in the gas branch. Without it, 0.1 gives ss = 0 and xs = 0.1.
    if (xsm > 1.5) return {xsm - 10.0, b == Branch::gas ? 0.0 : xeq};
    return {0.0, xsm};
}

// Relative permeabilities at gas saturation s.
void relperm(Elem& e, double s, double& krl, double& krg) {
    double sg = s;
    relp(e.r, sg, krl, krg, e.nmat, 0, (e.n - 1) * e.nk1, 0.0);
}

double diffusion_dp(Run& r, double P, double T) {
    // Pressure and temperature factor of gas diffusion, equal to 1 at 1e5 Pa and 0 degrees C. At
    // 2e7 Pa and texp = 0 it is 0.005.
    const double texp = r.drv.bind.texp;
    const double dp = 1.0e5 / P;
    return texp == 0.0 ? dp : dp * std::pow((T + 273.15) / 273.15, texp);
}

// Specific enthalpy of dissolved CO2.
double hco2_of(Elem& e, double T, double PG, double HG, double HSOL, bool state1) {
    // Starts from the gas enthalpy plus the heat of solution. Below the critical temperature, once
    // PG reaches the saturation pressure, the difference of the two enthalpies from co2sat is
    // added as well.
    const double tc = co2_tc(e.r);
    if (T >= tc) return HG + HSOL;
    // The saturation pressure of state 1 serves the element's other states; a state
    // below the critical temperature whose state 1 lay above it evaluates its own.
    if (state1 || !e.psco2_set) {
        psco2(e.r, T, e.psco2_s1);
        e.psco2_set = true;
    }
    // A temperature increment below the critical point is still compared with the saturation
    // pressure of state 1, so the increment does not push the state to the other side of this
    // test.
    if (PG < e.psco2_s1) return HG + HSOL;
    double d1, v1, h1, d2, v2, h2;
    co2sat(e.r, T, d1, v1, h1, d2, v2, h2);
    return HG + h2 - h1 + HSOL;
}

// Stores one phase block.
void store_phase(Elem& e, i64 m, i64 p, double s, double kr, double vis, double den, double h, double pc, double d7,
                 double d8, double xw, double xsalt, double xc) {
    // Words 7 and 8, the diffusion terms, exist only when nb is 8. The mass fractions of water,
    // salt and CO2 therefore land in words 7 to 9 with nb = 6 and in 9 to 11 with nb = 8.
    e.set(m, p, 1, s);
    e.set(m, p, 2, kr);
    e.set(m, p, 3, vis);
    e.set(m, p, 4, den);
    e.set(m, p, 5, h);
    e.set(m, p, 6, pc);
    if (e.nb == 8) {
        e.set(m, p, 7, d7);
        e.set(m, p, 8, d8);
    }
    e.set(m, p, e.nb + 1, xw);
    e.set(m, p, e.nb + 2, xsalt);
    e.set(m, p, e.nb + 3, xc);
}

void store_solid_values(Elem& e, i64 m, double ss, double fk, double dh, double hh) {
    // The solid does not flow, so its relative permeability is 0 and its viscosity word carries
    // fk, the result of akrel. Its composition is pure salt.
    store_phase(e, m, PH_SOLID, ss, 0.0, fk, dh, hh, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

void store_solid(Elem& e, i64 m, double ss, double fk, double T, double P) {
    const double dh = dhal(e.r, T, P);
    store_solid_values(e, m, ss, fk, dh, hhal(e.r, T));
}

// The three steps of the brine density and enthalpy (calbrinedensity), each
// false on a failure, with its screen lines.
bool water_saturation(Run& r, double T, double P, double& psatw) {
    // The flag is read but not cleared here. A caller must clear it before the first of the three
    // steps, or an older failure would be taken for one of this call.
    sat(r, T, psatw);
    if (fail_flag(r) == 0) return true;
    screen(r, " error in cal Psatw (call SAT)");
    screen(r, " P=" + list_real(P) + " Tx=" + list_real(T) + " PSATw=" + list_real(psatw));
    return false;
}

bool brine_saturation(Run& r, double T, double P, double XS, double& psat) {
    satb(r, T, XS, psat);
    if (fail_flag(r) == 0) return true;
    screen(r, " error in cal Psat (call Satb)");
    screen(r, " P=" + list_real(P) + " Tx=" + list_real(T) + " PSAT=" + list_real(psat));
    return false;
}

bool brine_at(Run& r, double T, double P, double XS, double psat, double psatw, double& DB, double& HB) {
    cobri(r, T, P, psat, psatw, XS, DB, HB);
    if (fail_flag(r) == 0) return true;
    screen(r, " error in cal Db  & Hb (call Cobri)");
    return false;
}

// ---- property evaluation of one state --------------------------------------------------

bool eval_two(Elem& e, i64 m, const std::array<double, 5>& y) {
    Run& r = e.r;
    const double P = y[1], T = y[4];
    // The gas saturation here is a share of the whole pore space, solid included; sgn below is the
    // share of the space the solid leaves free.
    const double SG = y[3] - 10.0;
    double xeq;
    halite(r, T, xeq);
    const Salt st = salt_of(y[2], xeq, Branch::two);
    double psat = 0.0, psatw = 0.0;
    satb(r, T, st.xs, psat);
    if (e.failed()) {
        lst(r, " failed in SATB");
        lst(r, fmt::A("P= ", 6) + ES(P, 14, 7) + fmt::A(" Tx= ", 6) + ES(T, 14, 7) + fmt::A(" PSAT= ", 6) +
                   ES(psat, 14, 7));
        return false;
    }
    sat(r, T, psatw);
    if (e.failed()) {
        lst(r, " failed in sat");
        lst(r, " Tx=" + list_real(T) + " PSATW=" + list_real(psatw));
        return false;
    }
    // With SG = 0.3 and a solid saturation of 0.25 the fluids see a gas saturation of 0.3 / 0.75 =
    // 0.4. Relative permeability and capillary pressure are taken at that value.
    const double sgn = SG / (1.0 - st.ss);
    double krl, krg;
    relperm(e, sgn, krl, krg);
    double pc = 0.0;
    pcap(r, 1.0 - sgn, T, pc, e.nmat);
    if (r.drv.mop_react.mopr[6] > 0) pc *= e.pcf;
    double db, hb, vl;
    cobri(r, T, P, psat, psatw, st.xs, db, hb);
    if (e.failed()) {
        lst(r, " failed in COBRI");
        return false;
    }
    visb(r, T, P, psat, psatw, st.xs, vl);
    double xl, yg;
    pvtcx(r, T, P, st.xs, xl, yg, e.n);
    if (e.failed()) return false;
    r.fl.fuga_coe(e.n) = fuga_coe2(r);
    const double PG = P;
    double dg, vg, hg;
    // ncg is given no composition, so here the water fraction from pvtcx stands unless ie[12]
    // replaces it by the ratio of the supst density at the brine's saturation pressure to the gas
    // density. The other path hands yg to gasmixprop instead.
    if (r.drv.eosel.ie[16] == 1) {
        ncg(r, T, PG, dg, vg, hg, e.n);
        if (e.failed()) return false;
        if (r.drv.eosel.ie[12] > 0) {
            double dv, u;
            supst(r, T, psat, dv, u);
            yg = dv / dg;
        }
    } else {
        gasmixprop(r, P, T, yg, dg, vg, hg, e.n);
        if (e.failed()) return false;
    }
    double hsol;
    solut(r, T, hsol, st.xs);
    const double fk = akrel(r, 1.0 - st.ss);
    // Dissolved CO2 changes the brine density by adding volumes per unit mass. With xl = 0.05, db
    // = 1000 and dco2 = 800 the volume is 0.00095 + 0.0000625, which gives a density of about
    // 987.7.
    double dbp = db;
    if (r.drv.eosel.ie[13] == 0) {
        double vomo, dco2;
        movo(r, T, vomo, dco2);
        dbp = 1.0 / ((1.0 - xl) / db + xl / dco2);
    }
    const double hco2 = hco2_of(e, T, PG, hg, hsol, m == 1);
    const double hl = hb * (1.0 - xl) + hco2 * xl;
    double dfg = 0, dpg = 0, dfl = 0;
    if (e.nb == 8) {
        const double phif = e.phi * (1.0 - st.ss);
        // relperm is called once per phase and one result is kept from each call. Passing st.ss +
        // SG for the liquid counts the solid as gas, which leaves the liquid its true share 1 - SG
        // - ss of the whole pore space.
        if (e.tort != 0.0) {
            double kl, kg;
            relperm(e, SG, kl, kg);
            dfg = phif * e.tort * kg * dg;
            relperm(e, st.ss + SG, kl, kg);
            dfl = phif * e.tort * kl * dbp;
        } else {
            // Without a given tortuosity the product comes to phif^(4/3) * SG^(10/3) * dg:
            // porosity times saturation times a tortuosity of phif^(1/3) * SG^(7/3).
            dfg = phif * SG * SG * SG * std::cbrt(phif * SG) * dg;
            const double sl = 1.0 - SG;
            dfl = phif * sl * sl * sl * std::cbrt(phif * sl) * dbp;
        }
        dpg = diffusion_dp(r, P, T);
    }
    store_phase(e, m, PH_GAS, SG, krg, vg, dg, hg, 0.0, dfg, dpg, yg, 0.0, 1.0 - yg);
    // The salt fraction refers to brine without CO2, so it is scaled by 1 - xl. With xl = 0.05 and
    // xs = 0.2 the fractions are 0.76 water, 0.19 salt and 0.05 CO2, which add up to 1.
    store_phase(e, m, PH_AQ, 1.0 - SG - st.ss, krl, vl, dbp, hl, pc, dfl, 1.0, (1.0 - xl) * (1.0 - st.xs),
                st.xs * (1.0 - xl), xl);
    store_solid(e, m, st.ss, fk, T, P);
    e.set_word(m, e.nsec - 1, T);
    e.set_word(m, e.nsec, PG);
    return true;
}

bool eval_aq(Elem& e, i64 m, const std::array<double, 5>& y) {
    Run& r = e.r;
    const double P = y[1], X3 = y[3], T = y[4];
    // An energy equation or diffusion words need gas properties at this state, so nothing from
    // state 1 is reused then.
    const bool thermal = e.neq == e.nk1 || e.nb == 8;
    auto& a = e.aq;
    // Exact comparison works because the unperturbed entries of y are plain copies of the
    // element's variables. In a run with three equations, state 2 (pressure) shares temperature
    // and salt with state 1, state 3 (salt) the temperature and pressure, and state 4 (CO2) all
    // three, which takes the short path below.
    const bool same_t = !thermal && m > 1 && a.set && T == a.T;
    const bool same_salt = same_t && y[2] == a.y2;
    if (same_salt && P == a.P) {
        // the brine, salt and capillary values of state 1, with this state's CO2
        viswat(r) = a.viswat;
        double dbp = a.db;
        if (r.drv.eosel.ie[13] == 0) dbp = 1.0 / ((1.0 - X3) / a.db + X3 / a.dco2);
        // No CO2 enthalpy is added here; the full path adds it only when neq reaches nk1.
        const double hl = (1.0 - X3) * a.hb;
        // The absent gas phase gets a viscosity of 1 and not 0, so a division by it stays finite.
        // Its water fraction of 1 equals what the full path gives when no gas density was
        // computed.
        store_phase(e, m, PH_GAS, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0);
        store_phase(e, m, PH_AQ, 1.0 - a.ss, 1.0, a.vl, dbp, hl, a.pc, 0.0, 1.0, 1.0 - (1.0 - X3) * a.xs - X3,
                    (1.0 - X3) * a.xs, X3);
        store_solid_values(e, m, a.ss, a.fk, a.dh, a.hh);
        e.set_word(m, e.nsec - 1, T);
        e.set_word(m, e.nsec, 0.0);
        return true;
    }
    double xeq;
    if (same_t) xeq = a.xeq;
    else halite(r, T, xeq);
    const Salt st = salt_of(y[2], xeq, Branch::aqueous);
    double db, hb, vomo = 0, dco2 = 0, psatw = 0, psat = 0;
    // calbrinedensity, with the saturation pressures of state 1 where they hold
    fail_flag(r) = 0;
    // The water saturation pressure depends on temperature alone, that of the brine on the salt as
    // well, hence the two different tests. The brine density also depends on pressure and is
    // computed anew.
    if (same_t) psatw = a.psatw;
    else if (!water_saturation(r, T, P, psatw)) return false;
    if (same_salt) psat = a.psat;
    else if (!brine_saturation(r, T, P, st.xs, psat)) return false;
    if (!brine_at(r, T, P, st.xs, psat, psatw, db, hb)) return false;
    double vl, hsol;
    visb(r, T, P, 0.0, 0.0, st.xs, vl);
    if (same_salt) hsol = a.hsol;
    else solut(r, T, hsol, st.xs);
    double PG = 0.0, dg = 0.0, vg = 0.0, hg = 0.0;
    if (thermal) {
        PG = P;
        ncg(r, T, PG, dg, vg, hg, e.n);
        if (e.failed()) return false;
        // Scales the gas enthalpy by how far X3 lies from the solubility e.xl that state1_aq left;
        // at X3 = e.xl the enthalpy is unchanged.
        hg = haqs(hg, X3, e.xl);
    }
    double yw = 1.0;
    // dg is still zero when the gas properties were skipped above; the test prevents a division by
    // zero and leaves yw at 1.
    if (r.drv.eosel.ie[12] != 0 && dg != 0.0) {
        double pb = 0.0, dv, u;
        satb(r, T, st.xs, pb);
        if (e.failed()) return false;
        supst(r, T, pb, dv, u);
        yw = dv / dg;
    }
    double pc = 0.0;
    // The liquid saturation passed is fixed at 1, so within one element the result can change only
    // with temperature.
    if (same_t) pc = a.pc;
    else pcap(r, 1.0, T, pc, e.nmat);
    double dbp = db;
    if (r.drv.eosel.ie[13] == 0) {
        if (same_t) {
            vomo = a.vomo;
            dco2 = a.dco2;
        } else {
            movo(r, T, vomo, dco2);
        }
        dbp = 1.0 / ((1.0 - X3) / db + X3 / dco2);
    }
    double hl = (1.0 - X3) * hb;
    if (e.neq >= e.nk1) hl += hco2_of(e, T, PG, hg, hsol, m == 1) * X3;
    const double fk = same_salt ? a.fk : akrel(r, 1.0 - st.ss);
    double dfl = 0;
    if (e.nb == 8) {
        const double phif = e.phi * (1.0 - st.ss);
        if (e.tort != 0.0) {
            double kl, kg;
            // The solid is passed as if it were gas, so the liquid permeability is that of a
            // saturation of 1 - ss.
            relperm(e, st.ss, kl, kg);
            dfl = phif * e.tort * kl * dbp;
        } else {
            dfl = phif * std::cbrt(phif) * dbp;
        }
    }
    store_phase(e, m, PH_GAS, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, yw, 0.0, 1.0 - yw);
    store_phase(e, m, PH_AQ, 1.0 - st.ss, 1.0, vl, dbp, hl, pc, dfl, 1.0, 1.0 - (1.0 - X3) * st.xs - X3,
                (1.0 - X3) * st.xs, X3);
    // Solid density needs both temperature and pressure to match state 1, the enthalpy just the
    // temperature.
    const double dh = same_t && P == a.P ? a.dh : dhal(r, T, P);
    const double hh = same_t ? a.hh : hhal(r, T);
    store_solid_values(e, m, st.ss, fk, dh, hh);
    e.set_word(m, e.nsec - 1, T);
    e.set_word(m, e.nsec, PG);
    // The initializer is positional and nearly every member is a double, so a change in the order
    // of AqState1 must be repeated here or values would be swapped without a compile error. db is
    // kept before the CO2 correction, which the short path applies with its own X3.
    if (m == 1 && !thermal)
        a = {true, P, y[2], T, st.ss, st.xs, db, hb, vl, pc, dco2, fk, dh, hh, viswat(r), xeq, psatw, psat, hsol, vomo};
    return true;
}

// Evaluates a state without liquid. The aqueous block is still filled, at zero saturation, with a
// brine density, a capillary pressure and the CO2 solubility e.xl from state1_gas.
bool eval_gas(Elem& e, i64 m, const std::array<double, 5>& y) {
    Run& r = e.r;
    const double P = y[1], X3 = y[3], T = y[4];
    double xeq;
    halite(r, T, xeq);
    const Salt st = salt_of(y[2], xeq, Branch::gas);
    double pc = 0.0;
    // The capillary pressure is taken at a liquid saturation of 1e-6 and not at 0, where capillary
    // pressure curves can grow without bound.
    pcap(r, 1e-6, T, pc, e.nmat);
    if (r.drv.mop_react.mopr[6] > 0) pc *= e.pcf;
    double dg, vg, hg;
    if (r.drv.eosel.ie[16] == 1) {
        ncg(r, T, P, dg, vg, hg, e.n);
        if (e.failed()) return false;
    } else {
        // X3 is the CO2 fraction of the gas, so the water fraction passed on is 1 - X3.
        gasmixprop(r, P, T, 1.0 - X3, dg, vg, hg, e.n);
        if (e.failed()) return false;
    }
    double db, hb, vomo = 0, dco2 = 0;
    calbrinedensity(r, T, P, st.xs, 0.0, db, hb, vomo, dco2, r.drv.eosel.ie[13]);
    if (e.failed()) return false;
    const double fk = akrel(r, 1.0 - st.ss);
    double dfg = 0, dpg = 0;
    if (e.nb == 8) {
        const double phif = e.phi * (1.0 - st.ss);
        if (e.tort != 0.0) {
            double kl, kg;
            // There is no liquid, so the gas fills whatever the solid leaves free.
            relperm(e, 1.0 - st.ss, kl, kg);
            dfg = phif * e.tort * kg * dg;
        } else {
            dfg = phif * std::cbrt(phif) * dg;
        }
        dpg = diffusion_dp(r, P, T);
    }
    store_phase(e, m, PH_GAS, 1.0 - st.ss, 1.0, vg, dg, hg, 0.0, dfg, dpg, 1.0 - X3 - st.xs, st.xs, X3);
    store_phase(e, m, PH_AQ, 0.0, 0.0, 1.0, db, hb, pc, 0.0, 1.0, 1.0 - st.xs - e.xl, st.xs, e.xl);
    store_solid(e, m, st.ss, fk, T, P);
    e.set_word(m, e.nsec - 1, T);
    e.set_word(m, e.nsec, P);
    return true;
}

// ---- state-1 preparations and tests; returns the branch to continue in -------------------

enum class S1 { stay, switched, failed };

// Leaves the solubilities in e.xl and e.yg, which perturb and eval_aq use later, and must
// therefore run before any state is evaluated. On a switch it returns before the salt test,
// because the new branch makes its own; a salt transition does not restart the loop.
S1 state1_aq(Elem& e, Branch& b) {
    Run& r = e.r;
    double xeq;
    halite(r, e.xx[4], xeq);
    const double xsm = e.xx[2];
    // With solid present the brine is at solubility. Otherwise the salt fraction is capped at 1.1
    // times solubility, so a large overshoot of the iteration does not reach pvtcx.
    const double xs = xsm > 1.5 ? xeq : std::min(xsm, 1.1 * xeq);
    pvtcx(r, e.xx[4], e.xx[1], xs, e.xl, e.yg, e.n);
    if (e.failed()) return S1::failed;
    r.fl.fuga_coe(e.n) = fuga_coe2(r);
    if (e.xx[3] > e.xl) {
        transition(e, " $$$$$$$$$$$ GAS PHASE EVOLVES AT ELEMENT *" + nm5(e.name) + "*  $$$$$   " + " X3 = " +
                          ES(e.xx[3], 12, 5) + "   XCO2aq = " + ES(e.xl, 12, 5) + " PX = " + ES(e.xx[1], 12, 5) +
                          " PA");
        // More CO2 than the brine can dissolve starts a gas phase at a saturation of 1e-6, and the
        // third variable changes its meaning to saturation plus 10.
        e.put(3, 10.000001);
        b = Branch::two;
        return S1::switched;
    }
    salt_liquid(e, xeq);
    return S1::stay;
}

S1 state1_two(Elem& e, Branch& b) {
    Run& r = e.r;
    double xeq;
    halite(r, e.xx[4], xeq);
    const Salt st = salt_of(e.xx[2], xeq, Branch::two);
    const double sg = e.xx[3] - 10.0;
    if (sg <= 0.0) {
        transition(e, " $$$$$$$$ GAS PHASE DISAPPEARS AT ELEMENT *" + nm5(e.name) + "*  $$$$$    SG = " + ES(sg, 12, 5));
        // The third variable turns back into a dissolved fraction, taken from the last stored
        // liquid. Raising the pressure by one part in a million, 2.0e7 to 20000020 Pa, lifts the
        // solubility slightly so that the gas does not reappear at once.
        e.put(3, e.prev(PH_AQ, e.nb + 3));
        e.put(1, 1.000001 * e.xx[1]);
        b = Branch::aqueous;
        return S1::switched;
    }
    // Liquid is gone when gas and solid together fill the pore space.
    if (sg >= 1.0 - st.ss) {
        transition(e, " $$$$$ LIQUID PHASE DISAPPEARS AT ELEMENT *" + nm5(e.name) + "*  $$$$$    SG = " + ES(sg, 12, 5));
        e.put(3, std::min(1.0, e.prev(PH_GAS, e.nb + 3)));
        // Salt dissolved in the vanishing liquid must go somewhere. Its mass per bulk volume is
        // taken from the stored state: s = 0.01, phi = 0.1, rho = 1100 and xsalt = 0.25 give
        // 0.275. At a solid density of 2160 that is a saturation of 0.275 / 216, about 0.00127,
        // stored as 10.00127. Amounts below re1 * re2 are dropped. If solid was already present,
        // its saturation is kept.
        if (st.ss <= 0.0) {
            const double s = e.prev(PH_AQ, SW_SAT), rho = e.prev(PH_AQ, SW_DEN), xsalt = e.prev(PH_AQ, e.nb + 2);
            const double mass = s * e.phi * rho * xsalt;
            if (mass < r.drv.contst.re1 * r.drv.contst.re2) {
                e.put(2, 0.0);
            } else {
                const double ssn = mass / (dhal(r, e.xx[4], e.xx[1]) * e.phi);
                e.put(2, ssn + 10.0);
                salt_message(e, false, st.xs, xeq);
            }
        }
        // Makes state1_gas skip its test for new liquid in this pass, so the element cannot flip
        // straight back to two phases.
        e.liquid_gone = true;
        b = Branch::gas;
        return S1::switched;
    }
    salt_liquid(e, xeq);
    return S1::stay;
}

S1 state1_gas(Elem& e, Branch& b) {
    Run& r = e.r;
    if (e.xx[3] < 0.0) e.put(3, 0.0);
    if (e.xx[3] > 1.0) e.put(3, 1.0);
    double xeq;
    halite(r, e.xx[4], xeq);
    const double xsm = e.xx[2];
    double ss = 0.0, xsol;
    if (xsm > 1.5) {
        ss = xsm - 10.0;
        xsol = xeq;
    } else {
        xsol = std::min(xsm, xeq);
    }
    pvtcx(r, e.xx[4], e.xx[1], xsol, e.xl, e.yg, e.n);
    if (e.failed()) return S1::failed;
    r.fl.fuga_coe(e.n) = fuga_coe2(r);
    // The gas holds more water than its equilibrium fraction yg when X3 is below 1 - yg, and the
    // excess condenses.
    if (!e.liquid_gone && e.xx[3] < 1.0 - e.yg) {
        transition(e, " $$$$$$$$ LIQUID PHASE EVOLVES AT ELEMENT *" + nm5(e.name) + "*  $$$$$    X3 = " +
                          ES(e.xx[3], 12, 5) + "  Y2M = " + ES(1.0 - e.yg, 12, 5));
        // Gives gas saturation 0.999999 - ss, which leaves the new liquid a saturation of 1e-6
        // beside the solid.
        e.put(3, 10.999999 - ss);
        b = Branch::two;
        return S1::switched;
    }
    salt_gas(e, xeq);
    return S1::stay;
}

// The perturbed value of variable k for state k+1 (sets p3(k)).
double perturb(Elem& e, Branch b, i64 k, const std::array<double, 5>& y3) {
    Run& r = e.r;
    const double dfac = r.drv.contst.dfac;
    const double v = e.xx[static_cast<std::size_t>(k)];
    // p3(1) already holds the relative increment set at state 2; getproperdel flips its sign if
    // the step would pass the upper bound.
    if (k == 1) return getproperdel(r, 1, v, e.p3(1));
    if (k == e.nk1 && e.neq == e.nk1) return getproperdel(r, 10, v, e.p3(k));
    if (k == 2) {
        if (b == Branch::aqueous || (b == Branch::two && v <= 5.0)) {
            e.p3(2) = dfac;
            return getproperdel(r, 2, v, e.p3(2));
        }
        if (b == Branch::gas) {
            // Steps down near 11, since a solid saturation cannot exceed 1.
            e.p3(2) = v <= 11.0 - dfac ? dfac : -dfac;
            return v + e.p3(2);
        }
        const double sg = e.xx[3] - 10.0;
        // Gas and solid share the pore space, so the solid steps down when a step up would take
        // their sum past 1.
        e.p3(2) = (v - 10.0 > 1.0 - sg - dfac) ? -dfac : dfac;
        return v + e.p3(2);
    }
    // k == 3
    if (b == Branch::aqueous) {
        e.p3(3) = dfac;
        double w = getproperdel(r, 3, v, e.p3(3));
        // eval_aq assumes there is no free gas, so a step that would exceed the solubility is
        // taken downwards instead.
        if (w > e.xl) {
            e.p3(3) = -dfac;
            w = v - dfac;
        }
        return w;
    }
    if (b == Branch::gas) {
        e.p3(3) = v < 1.0 - dfac ? dfac : -dfac;
        return v + e.p3(3);
    }
    const double sg = v - 10.0;
    // Uses the salt variable as it was perturbed in state 3, so the room left for gas allows for
    // that state's solid too. This is why y3 must be filled before k = 3 is reached.
    const double ss3 = y3[2] > 1.5 ? y3[2] - 10.0 : 0.0;
    e.p3(3) = sg > 1.0 - ss3 - dfac ? -dfac : dfac;
    return v + e.p3(3);
}

// Notes an element whose pressure or temperature the range check held at a
// bound of the property correlations, for the report of a failed step.
void note_limit(Run& r, i64 n, i64 id, double v) {
    // v is the value asked for before it was held at a bound. Ids other than pressure (1) and
    // temperature (10) leave no note.
    if (r.fl.at_limit.size() < n) return;
    i64 code = LIMIT_NONE;
    if (id == 1) code = v > P_HIGHEST ? LIMIT_P_HIGH : v < P_LOWEST ? LIMIT_P_LOW : LIMIT_NONE;
    if (id == 10) code = v > maxtvalue(r) ? LIMIT_T_HIGH : v < T_LOWEST ? LIMIT_T_LOW : LIMIT_NONE;
    if (code == LIMIT_NONE) return;
    // in a parallel pass the element's note is kept until the pass is taken
    // in element order, so that an element after a failed one leaves nothing
    if (EvalScratch* s = eval_scratch()) {
        s->limit = code;
        s->limit_asked = v;
        return;
    }
    r.fl.at_limit(n) = code;
    r.fl.limit_asked(n) = v;
}

// Runs the state loop of element n; false when the pass must end (failure flag set).
bool evaluate_element(Run& r, i64 n) {
    Elem e(r, n);
    const i64 iter = r.drv.cyc.iter;
    for (i64 k = 1; k <= e.nk1; ++k) {
        // DX is left out at iteration 0. getproperval then rewrites DX if the value had to be held
        // at a bound, so X + DX again equals the value in use.
        double v = e.x(k) + (iter == 0 ? 0.0 : e.dx(k));
        // Variables beyond the nk components are the temperature, which has id 10 in the range
        // checks.
        const i64 id = k <= r.drv.nn.nk ? k : 10;
        e.xx[static_cast<std::size_t>(k)] = getproperval(r, id, v, e.dx(k), e.x(k));
        if (e.failed()) {
            failure_exit(e);
            return false;
        }
        note_limit(r, n, id, v);
    }
    if (r.drv.svz.mop[5] >= 7) {
        std::string l = " AT ELEMENT *" + nm5(e.name) + "* --- ";
        for (i64 k = 1; k <= e.nk1; ++k) l += "  " + ES(e.xx[static_cast<std::size_t>(k)], 12, 5);
        lst(r, l);
    }
    const double T = e.xx[static_cast<std::size_t>(e.nk1)];
    if (T <= 1.0 || T > 400.0) {
        const double tmax = maxtvalue(r);
        screen(r, " " + std::string(28, '*'));
        std::string l = " tx=" + list_real(T) + " in eos from X";
        for (i64 k = 1; k <= 4 && k <= e.nk1; ++k) l += list_real(e.xx[static_cast<std::size_t>(k)]);
        l += "  at n=" + std::to_string(n) + " " + list_real(tmax);
        screen(r, l);
        e.put(e.nk1, tmax);
    }
    Branch b;
    if (r.flw.fail == 0) {
        // The range check leaves no value between 0.999 and 9.999, so 1 or more here means a salt
        // variable in the solid range while no solid is stored. The solid then starts at 1e-6.
        if (r.flw.kc != 0 && e.prev(PH_SOLID, SW_SAT) <= 0.0 && e.xx[2] >= 1.0) {
            if (r.drv.svz.mop[5] >= 3)
                lst(r, " >>>>EXCESSIVE NACL MASS FRACTION INCREASE :  XX(2)=" + ES(e.xx[2], 12, 5) +
                           " =======PRECIPITATION STARTS AT ELEMENT *" + nm5(e.name) + "*");
            e.put(2, 10.000001);
        }
        // Normally the phases of the last stored state 1 decide the branch. With the fail word
        // set, the variables alone decide it below.
        if (e.prev(PH_GAS, SW_SAT) <= 0.0) b = Branch::aqueous;
        else if (e.prev(PH_AQ, SW_SAT) <= 0.0) b = Branch::gas;
        else b = Branch::two;
    } else if (e.xx[3] > 5.0) {
        b = Branch::two;
    } else {
        double xeq;
        halite(r, e.xx[4], xeq);
        const double xs = e.xx[2] <= 1.5 ? std::min(e.xx[2], 1.1 * xeq) : xeq;
        double xl, yg;
        pvtcx(r, e.xx[4], e.xx[1], xs, xl, yg, n);
        if (e.failed()) {
            failure_exit(e);
            return false;
        }
        r.fl.fuga_coe(n) = fuga_coe2(r);
        // With xl = 0.05, X3 = 0.03 is aqueous and 0.06 goes to gas; if that gas holds too much
        // water, state1_gas moves the element on to two phases.
        b = e.xx[3] <= xl ? Branch::aqueous : Branch::gas;
    }

    // State 1, with the phase-transition tests; a transition starts the loop again.
    for (int guard = 0;; ++guard) {
        // A switch has rewritten both the variables and b, so the new branch's own test must
        // follow before a state is evaluated.
        S1 s = b == Branch::aqueous ? state1_aq(e, b) : b == Branch::two ? state1_two(e, b) : state1_gas(e, b);
        if (s == S1::failed) {
            failure_exit(e);
            return false;
        }
        if (s == S1::stay) break;
        if (guard > 8) break;  // transitions cannot cycle more than a few times within one element
    }
    std::array<double, 5> y3{};   // values of state 3 (the perturbed salt variable)
    for (i64 m = 1; m <= e.neq + 1; ++m) {
        // Starts from the unperturbed variables each time, so state m differs from state 1 in
        // variable m - 1 alone.
        std::array<double, 5> y = e.xx;
        // The added 1e-10 keeps the increment from being zero for a variable that is zero. perturb
        // replaces the entries of the salt and third variables.
        if (m == 2)
            for (i64 k = 1; k <= e.nk1; ++k) e.p3(k) = e.xx[static_cast<std::size_t>(k)] * r.drv.contst.dfac + 1e-10;
        if (m >= 2) {
            const i64 k = m - 1;
            y[static_cast<std::size_t>(k)] = perturb(e, b, k, y3);
        }
        if (m == 3) y3 = y;
        const bool ok = b == Branch::aqueous ? eval_aq(e, m, y) : b == Branch::two ? eval_two(e, m, y) : eval_gas(e, m, y);
        if (!ok || e.failed()) {
            failure_exit(e);
            return false;
        }
    }
    return true;
}

void dump(Run& r, i64 nlast) {
    const auto& nn = r.drv.nn;
    const i64 pw = nn.phase_words, nb = nn.nb, nsec = nn.nsec;
    auto rows = [&](i64 n, auto word) {
        // Prints the nsec words ten to a line, with the last line shorter where needed.
        std::string l;
        for (i64 j = 1; j <= nsec; ++j) {
            l += " " + ES(word(j), 12, 5);
            if (j % 10 == 0 || j == nsec) {
                lst(r, l);
                l.clear();
            }
        }
        (void)n;
    };
    lst(r, "");
    lst(r, " SECONDARY PARAMETERS");
    for (i64 n = 1; n <= nlast; ++n) {
        auto ph = [&](i64 p, i64 w) { return r.fl.phase(n, 1, p, w, pw); };
        const double sg = ph(1, 1), rg = ph(1, 4), sl = ph(2, 1), rl = ph(2, 4), ss = ph(3, 1), rs = ph(3, 4);
        // Mass of water plus salt, dissolved and solid, without the dissolved CO2. It is zero when
        // neither liquid nor solid is present, and the salt fraction is then given as 0.
        const double den = sl * rl * (1.0 - ph(2, nb + 3)) + ss * rs;
        const double xsalt = den <= 0.0 ? 0.0 : (ss * rs + sl * rl * ph(2, nb + 2)) / den;
        const double fl = sg * rg + sl * rl;
        const double xco2 = fl == 0.0 ? 0.0 : (sg * rg * ph(1, nb + 3) + sl * rl * ph(2, nb + 3)) / fl;
        lst(r, "");
        lst(r, " ELEMENT *" + nm5(r.drv.e1(n)) + "* ... MASS FRACTIONS: salt in two-component system water-salt is" +
                   ES(xsalt, 12, 5) + ";" + std::string(10, ' ') + " CO2 in fluid is" + ES(xco2, 12, 5));
        rows(n, [&](i64 j) { return r.fl.sec(n, 1, j); });
        if (r.drv.svz.mop[5] == 9) {
            // Level 9 prints difference quotients against state 1, level 8 the perturbed states
            // themselves. p3 carries its sign, so downward steps give the right slope too.
            for (i64 k = 1; k <= nn.neq; ++k) {
                lst(r, "");
                const double d = r.fl.p3((n - 1) * nn.nk1 + k);
                rows(n, [&](i64 j) { return (r.fl.sec(n, k + 1, j) - r.fl.sec(n, 1, j)) / d; });
            }
        } else if (r.drv.svz.mop[5] == 8) {
            for (i64 m = 2; m <= nn.neq + 1; ++m) {
                lst(r, "");
                rows(n, [&](i64 j) { return r.fl.sec(n, m, j); });
            }
        }
    }
}

// Below this number of elements the pass stays serial.
constexpr i64 kParallelElements = 2000;

// Returns the last element that counts: nlast, or the lowest-numbered one that failed.
i64 parallel_pass(Run& r, i64 nlast) {
    // Elements that leave messages or fail are noted by their thread (most
    // leave nothing, so nothing is kept per element), and the notes are taken
    // in element order afterwards.
    struct Note {
        i64 n = 0, fail = 0;
        std::vector<std::string> lines, screen_lines;
        i64 limit = 0;
        double limit_asked = 0.0;
    };
    std::vector<Note> notes;
    std::exception_ptr error;
    std::atomic<i64> first_fail{nlast + 1};
#pragma omp parallel
    {
        EvalScratch scratch;
        // Points this thread's evaluation at its own scratch, where note_limit, for one, leaves
        // its result. The pointer is cleared before scratch goes out of scope, or it would dangle.
        eval_scratch() = &scratch;
        std::vector<Note> mine;
#pragma omp for schedule(dynamic, 64)
        for (i64 n = 1; n <= nlast; ++n) {
            // Elements below the lowest known failure still run, because one of them may fail
            // earlier in the order. An outdated value read here costs extra work but no wrong
            // result, as notes past the first failure are dropped.
            if (n > first_fail.load(std::memory_order_relaxed)) continue;  // a serial pass stops at the failure
            scratch.fail = 0;
            scratch.lines.clear();
            scratch.screen_lines.clear();
            scratch.limit = 0;
            bool ok = true;
            // An exception may not leave an OpenMP region, so the first one caught is kept and
            // thrown again after the threads have joined.
            try {
                ok = evaluate_element(r, n);
            } catch (...) {
                critical([&] {
                    if (!error) error = std::current_exception();
                });
                ok = false;
            }
            if (ok && scratch.lines.empty() && scratch.screen_lines.empty() && scratch.limit == 0) continue;
            Note& o = mine.emplace_back();
            o.n = n;
            o.limit = scratch.limit;
            o.limit_asked = scratch.limit_asked;
            // A failure that left no flag is reported as 3, since 0 would read as success when the
            // notes are taken.
            o.fail = ok ? 0 : (scratch.fail != 0 ? scratch.fail : 3);
            o.lines.swap(scratch.lines);
            o.screen_lines.swap(scratch.screen_lines);
            if (!ok) {
                i64 cur = first_fail.load();
                // Lowers first_fail to n unless it is already lower. After 500 and then 300 it is
                // 300, and a later 400 leaves it there.
                while (n < cur && !first_fail.compare_exchange_weak(cur, n)) {
                }
            }
        }
        eval_scratch() = nullptr;
        if (!mine.empty())
            critical([&] {
                for (auto& o : mine) notes.push_back(std::move(o));
            });
    }
    if (error) std::rethrow_exception(error);
    // Threads add their notes in arbitrary order. Each element has at most one note, so sorting by
    // number gives the same listing on every run.
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.n < b.n; });
    for (const Note& o : notes) {
        for (const auto& l : o.lines) listing(r, l);
        for (const auto& l : o.screen_lines) screen(r, l);
        if (o.limit != 0 && r.fl.at_limit.size() >= o.n) {
            r.fl.at_limit(o.n) = o.limit;
            r.fl.limit_asked(o.n) = o.limit_asked;
        }
        // Sets the shared failure flag and drops later notes, which belong to elements a serial
        // pass would not have reached.
        if (o.fail != 0) {
            r.flw.konit.fail = o.fail;
            return o.n;
        }
    }
    return nlast;
}

}  // namespace

void eqos(Run& r) { (void)r; }

// The factor runs from 1 at X3 = XL up to 3 where the cosine is -1. For XL - X3 = 0.05 it is 2 -
// cos(0.471), about 1.109.
double haqs(double H, double X3, double XL) { return H * (2.0 - std::cos(9.424777960977 * (XL - X3))); }

// Returns v held within the range of its id; when a bound is used, dv is rewritten so that x + dv
// equals it. A NaN fails all three comparisons, sets failure 3 and returns 0.
double getproperval(Run& r, i64 id, double v, double& dv, double x) {
    auto clamp = [&](double lo, double hi) {
        if (v >= lo && v <= hi) return v;
        if (v > hi) {
            dv = hi - x;
            return hi;
        }
        if (v < lo) {
            dv = lo - x;
            return lo;
        }
        set_fail(r, 3);  // not a number
        return 0.0;
    };
    switch (id) {
        case 1: return clamp(P_LOWEST, P_HIGHEST);
        // The two ranges follow the two readings of the variable: 1.2 becomes 0.999, and 5 becomes
        // 9.999. The lower limit lies just under 10 so that a negative solid saturation survives
        // for the transition tests; the third variable below is treated alike, with room above 11
        // too. clamp(0, 0) serves to bring a NaN to the failure path.
        case 2: return std::isnan(v) ? clamp(0, 0) : (v > 1.5 ? clamp(9.999, 10.999) : clamp(0.0, 0.999));
        case 3:
        case 5: return std::isnan(v) ? clamp(0, 0) : (v > 5.0 ? clamp(9.999, 11.001) : clamp(0.0, 1.0));
        case 4: return clamp(0.0, 1.0);
        case 6: return v;
        case 10: return clamp(T_LOWEST, maxtvalue(r));
        default:
            r.say(" Invalid component ID: " + std::to_string(id) + " in check primary vars");
            stop("invalid component ID " + std::to_string(id) + " in check primary vars");
    }
}

// Turns the step around when x + del would pass the upper bound, changing del for the caller too.
// For id 4, x = 1 and del = 1e-6 give del = -1e-6 and 0.999999. Lower bounds are not tested.
double getproperdel(Run& r, i64 id, double x, double& del) {
    double bound;
    switch (id) {
        case 1: bound = 7.0e7; break;
        // The bound depends on whether the value is a mass fraction or a saturation plus 10.
        case 2: bound = x + del > 5.0 ? 10.999 : 1.0; break;
        case 3:
        case 5: bound = x + del > 5.0 ? 11.001 : 1.0; break;
        case 4: bound = 1.0; break;
        case 10: bound = maxtvalue(r); break;
        default:
            r.say(" Invalid ID: " + std::to_string(id) + "  in checking primary variable range");
            stop("invalid ID " + std::to_string(id) + " in checking primary variable range");
    }
    if (x + del > bound) del = -del;
    return x + del;
}

// Brine density and enthalpy, with the density corrected for dissolved CO2 when flag is 0. It
// returns nothing, so a caller has to read the failure flag before using DB and HB; VOMO and DCO2
// are untouched on a failure or a nonzero flag.
void calbrinedensity(Run& r, double T, double P, double XS, double XL, double& DB, double& HB, double& VOMO,
                     double& DCO2, i64 flag) {
    fail_flag(r) = 0;
    double psatw = 0.0, psat = 0.0;
    if (!water_saturation(r, T, P, psatw) || !brine_saturation(r, T, P, XS, psat) ||
        !brine_at(r, T, P, XS, psat, psatw, DB, HB))
        return;
    if (flag != 0) return;
    movo(r, T, VOMO, DCO2);
    DB = 1.0 / ((1.0 - XL) / DB + XL / DCO2);
}

void eos(Run& r) {
    r.vers.call("EOS", "EOS        1.0      27 February  2014",
                "THERMOPHYSICAL PROPERTY MODULE FOR H2O/NACL/CO2 WITH HIGH-TEMPERATURE H2O-CO2 PHASE PARTITIONING "
                "(SPYCHER AND PRUESS 2010)");
    r.fl.parnp = {0, 2, 1};
    r.drv.eos_indicator = 14;
    const auto& nn = r.drv.nn;
    const i64 mop5 = r.drv.svz.mop[5];
    if (mop5 >= 4) {
        lst(r, "");
        lst(r, " %%%%%%%%%% E O S %%%%%%%%%% E O S %%%%%%%%%%  [KCYC,ITER] = [" + I(r.drv.cyc.kcyc, 7) + "," +
                   I(r.drv.cyc.iter, 3) + "]");
        lst(r, "");
    }
    if (r.flw.kc == 0) eos_startup(r);
    if (mop5 >= 7) {
        lst(r, "");
        lst(r, " PRIMARY VARIABLES");
        lst(r, "");
    }
    // The start-up pass covers all nel elements, later passes those up to bc.
    const i64 nlast = r.flw.kc == 0 ? nn.nel : r.drv.bc;
    i64 done = nlast;
    // Elements are independent of one another, so large meshes are evaluated in
    // parallel; each thread keeps its failure flag, scratch values and messages,
    // which are then taken in element order, as a serial pass would leave them.
    // The start-up pass, whose phase changes stop the run, stays serial.
    if (r.flw.kc != 0 && nlast >= kParallelElements && omp_get_max_threads() > 1) {
        done = parallel_pass(r, nlast);
    } else {
        for (i64 n = 1; n <= nlast; ++n) {
            if (!evaluate_element(r, n)) {
                // The failing element is included, so the dump below still prints it as the last
                // one.
                done = n;
                break;
            }
        }
    }
    if (mop5 >= 7) dump(r, done);
}

}  // namespace kx::fluid
