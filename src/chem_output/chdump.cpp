/*
 * Formats one solved chemical system as a text report, appended to a file that stays shared by all
 * calls of a run. workspace_report points an input record at a solver's arrays, and chdump turns
 * that record into tables. It first sums what complexes, sorbed species, minerals, gases and
 * kinetics hold of each primary species, because the primary table comes first and needs those
 * sums for its balances. The later tables read the inputs directly. Block number 0 marks a water,
 * for which block data are not looked up and several columns are dropped. The call counter in the
 * run state decides when the file is created and when block reports stop.
 */
#include "chem_output/chdump.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "chem_input/storage.hpp"
#include "common/fixed_format.hpp"
#include "geochem/workspace.hpp"

namespace kx::chem_output {

namespace {

using fmt::A;
using fmt::ES;
using fmt::F;
using fmt::I;

constexpr double WATER = 55.50929781;   // mol of water per kg

// An index outside 1 to size also reads as 0, so an absent species or surface needs no test at the
// call.
double at(const Arr<double>* a, i64 i) { return a && i >= 1 && i <= a->size() ? (*a)(i) : 0.0; }

// Zero or negative input gives 0, so a species with no concentration prints the same log activity
// as one with activity 1.
double log10_or_zero(double x) { return x > 0.0 ? std::log10(x) : 0.0; }

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string head(i64 k, const std::string& name) { return " " + I(k, 3) + " " + A(name, 20); }

}  // namespace

// Only addresses are stored, so later changes in w show in the report. rate_kin, aqkin, cmg,
// min_eq, tot_sys, cads and psi stay null here and print as zeros unless the caller sets them.
ChdumpInput workspace_report(const geochem::Workspace& w) {
    ChdumpInput d;
    d.si = &w.si;
    d.omega_kin = &w.omega;
    d.pgas = &w.pgas;
    d.si_gas = &w.gas_res;
    d.gamp = &w.gamp;
    d.gamc = &w.gamc;
    d.fugac = &w.fugac;
    d.cs = &w.cs;
    d.tot_aq = &w.U2;
    d.cp = &w.cp;
    d.logk_aq = &w.logk_aq;
    d.logk_min = &w.logk_min;
    d.logk_gas = &w.logk_gas;
    d.logk_ads = &w.logk_ads;
    d.logk_kin = &w.logk_kin;
    return d;
}

void chdump(Run& r, const ChdumpInput& in) {
    auto& st = r.cho;
    // Waters and skipped blocks count too, so waters use up part of the limit that applies to
    // blocks.
    const i64 call = ++st.chdump_calls;
    RecordFile& f = r.files.get("chdump.out");
    if (call == 1) {
        r.vers.call("CHDUMP", "CHDUMP   2.2      2 May 2016", "Write chemical speciation data");
        f.open_new();
        f.write("  KALVENTRIX V4.13omp : chdump.out");
        f.write("");
    } else if (!f.is_open()) {
        f.open();
        // Reads past the existing records so that the new report follows them.
        for (std::string skip; f.read(skip);) {
        }
    }
    const bool water = in.block == 0;
    const i64 n = in.block;
    // Call 1000 is still printed in full and call 1001 is the first to be skipped. The test comes
    // after the file is opened, so the heading exists even then.
    if (!water && call > CHDUMP_LIMIT) {
        RecordFile& log = r.files.get("runlog.out");
        if (!log.is_open()) log.open();
        log.write(" Calls to chdump reached limit of 1000 at node: " + A(r.drv.e1(n), 5) + " - printout is skipped");
        return;
    }

    const auto& ci = r.chin;
    const auto& ic = ci.ichemcons;
    const i64 npri = ci.solute11(1), npaq = ci.solute11(2), naqx = ic.naqx(), nmequ = ic.nmequ();
    const i64 nkin = ci.kincons1, ngas = ic.ngas(), nads = ic.nads();
    const i64 nh2o = ic.nh2o();
    const double dt = r.drv.dtdm.deltex;
    const auto& nm = ci.names;
    auto zsq = [&](i64 j) { return ci.chemcons2(j, 1); };

    // working copies of the inputs the report adjusts
    std::vector<double> tot_aq(static_cast<std::size_t>(npri + 1)), tot_sys(tot_aq);
    // The vectors have npri + 1 elements, so species numbers index them directly and element 0
    // stays unused.
    for (i64 j = 1; j <= npri; ++j) {
        tot_aq[static_cast<std::size_t>(j)] = at(in.tot_aq, j);
        tot_sys[static_cast<std::size_t>(j)] = at(in.tot_sys, j);
    }
    // Parts of each primary held in complexes (C), solids (S), gases (G), sorbed species (Ads) and
    // aqueous kinetics (K). C is per kg of water, the others are moles; C is multiplied by W only
    // in the aqueous balance.
    std::vector<double> C(tot_aq.size(), 0.0), S(C), G(C), Ads(C), K(C);
    const double W = at(in.cp, nh2o);   // kg of water

    // 1. heading
    if (!water) {
        const auto& d = r.drv;
        const double days = in.time / 86400.0;
        const double sl = r.cpl.solute8(n), sg = r.cpl.solute9(n);
        f.write("  ELEMENT:         " + A(d.e1(n), 5));
        f.write("  TIME (s/d/yr)    " + ES(in.time, 12, 5) + "/" + ES(days, 12, 5) + "/" + ES(days / 365.24, 12, 5));
        f.write("  TIME STEP (s) :  " + ES(dt, 12, 5));
        f.write("  TEMPERATURE (C): " + F(in.tc, 10, 3));
        f.write("  PRESSURE (Pa):   " + ES(d.e5(n), 12, 5));
        f.write("  LIQ SATURATION:  " + F(sl, 10, 6));
        f.write("  GAS SATURATION:  " + F(sg, 10, 6));
        f.write("  SUM SATURATIONS: " + F(sl + sg, 10, 6));
        f.write("  POROSITY:        " + F(d.e4(n), 10, 6));
    } else {
        if (in.initial_waters < in.water_running)
            f.write("  INJECTION WATER NUMBER:" + I(in.water_number, 5));
        else
            f.write("  INITIAL WATER NUMBER:" + I(std::abs(in.water_number), 5));
        f.write("  TIME t = 0");
        f.write("  SPECIATION TEMPERATURE (C): " + F(in.tc, 10, 3) + "    PRESSURE (bar): " + F(in.p_bar, 10, 3));
    }
    f.write("  CHEM.ITERATIONS: " + I(in.iterations, 5));

    // 2. ionic strengths and the complex part of every primary
    double ionic = 0.0, stoic = 0.0;
    const double wtot = at(in.tot_aq, nh2o);
    for (i64 j = 1; j <= npaq; ++j) {
        ionic += zsq(j) * at(in.cp, j);
        // Dividing by the total moles of water and multiplying by the moles per kg gives a
        // molality: 0.1 mol in 111.0186 mol of water is 0.05. The factor one half of both ionic
        // strengths is applied when they are printed.
        if (wtot != 0.0) stoic += zsq(j) * at(in.tot_aq, j) / wtot * WATER;
    }
    for (i64 k = 1; k <= naqx; ++k) {
        const double c = at(in.cs, k);
        ionic += zsq(npri + k) * c;
        // Column 1 of a row holds the number of components and the next columns their primary
        // numbers, while the coefficients start at column 1 of their own table. Hence the index 1
        // + s on one side and s on the other.
        for (i64 s = 1; s <= ci.ichemnode.aq(k, 1); ++s) {
            const i64 j = ci.ichemnode.aq(k, 1 + s);
            if (j >= 1 && j <= npri) C[static_cast<std::size_t>(j)] += ci.chemnode.aq_stq(k, s) * c;
        }
    }
    f.write("  IONIC STRENGTH:  " + ES(0.5 * ionic, 11, 4) + "    STOIC. IONIC STRENGTH:  " + ES(0.5 * stoic, 11, 4));

    // 5.-6. sorbed, solid, gas and aqueous-kinetic parts
    for (i64 s = 1; s <= nads; ++s)
        for (i64 c = 1; c <= ci.iadsnode(s, 1); ++c) {
            const i64 j = ci.iadsnode(s, 1 + c);
            // Surface complexes are per kg of water, so W turns them into moles: 0.01 with W = 2
            // and coefficient 1 adds 0.02.
            if (j >= 1 && j <= npri) Ads[static_cast<std::size_t>(j)] += ci.adsnode.stq(s, c) * W * at(in.cads, s);
        }
    // The balance column counts sorbed amounts, so for a flagged block at time 0 they are added to
    // the system total it is compared with. This must stay ahead of the primary table, which reads
    // that total.
    if (!water && n <= r.chs.iadpoint.block_flag.size() && r.chs.iadpoint.block_flag(n) != 0 && in.time == 0.0)
        for (i64 j = 1; j <= npaq; ++j)
            if (j != nh2o) tot_sys[static_cast<std::size_t>(j)] += Ads[static_cast<std::size_t>(j)];
    // Adds to what the target already holds, so equilibrium and kinetic minerals can share S. It
    // uses the same row layout as the complexes.
    auto spread = [&](const Arr2<i64>& slots, const Arr2<double>& stq, i64 row, double amount, std::vector<double>& to) {
        for (i64 c = 1; c <= slots(row, 1); ++c) {
            const i64 j = slots(row, 1 + c);
            if (j >= 1 && j <= npri) to[static_cast<std::size_t>(j)] += stq(row, c) * amount;
        }
    };
    // a water holds no minerals yet: its equilibrium amounts count as 0
    auto min_amount = [&](i64 m) { return water ? 0.0 : at(in.min_eq, m); };
    for (i64 m = 1; m <= nmequ; ++m) spread(ci.ichemnode.min, ci.chemnode.min_stq, m, min_amount(m), S);
    // Kinetic minerals follow the equilibrium ones in the shared tables, hence the offset nmequ. A
    // positive rate removes solid: dt = 100, factor 1 and rate -1e-5 add 0.001 mol, the change
    // over the step and not the amount present.
    for (i64 k = 1; k <= nkin; ++k)
        spread(ci.ichemnode.min, ci.chemnode.min_stq, nmequ + k, -dt * in.factor * at(in.rate_kin, k), S);
    for (i64 g = 1; g <= ngas; ++g) spread(ci.ichemnode.gas, ci.chemnode.gas_stq, g, at(in.cmg, g), G);
    if (r.chs.aqkin2 > 0)
        for (i64 j = 1; j <= npri; ++j) K[static_cast<std::size_t>(j)] = dt * at(in.aqkin, j);

    // 3. primary species
    f.write(blanks(145) + "input");
    f.write(blanks(5) + "primary species  " + blanks(4) + " molality " + blanks(2) + "      gamma    " +
            "log activ.  tot.aqueous  tot.aqueous  tot.solid    tot.gas  " + "    tot.sorbed   " + "aq.kinetics " +
            " tot.system  tot.balance  aq.balance");
    f.write(blanks(25) + "(water in kg)" + blanks(1) + "(H2O activity)" + blanks(14) + "molality" + blanks(6) + "moles" +
            blanks(7) + "moles" + blanks(7) + "moles" + blanks(10) + "moles" + blanks(8) + "moles" + blanks(8) + "moles");
    f.write(blanks(5) + std::string(174, '-'));
    for (i64 j = 1; j <= npri; ++j) {
        const auto u = static_cast<std::size_t>(j);
        if (j > npaq) {
            if (water) {
                f.write(head(j, nm(j)) + " (Not part of initial speciation calculations)");
                continue;
            }
            // Primaries beyond npaq are not dissolved, so their total moves to the sorbed column.
            // With 0.3 in the total and 0.1 sorbed, the columns show 0 and 0.4, and the sum in the
            // total balance stays the same.
            Ads[u] += tot_aq[u];
            tot_aq[u] = 0.0;
        }
        const double c = at(in.cp, j), g = at(in.gamp, j);
        // For water, gamp is already the activity and cp is a mass in kg. The activity is
        // therefore not multiplied by cp, and the aqueous balance below uses the fixed moles per
        // kg instead.
        const double la = j == nh2o ? log10_or_zero(g) : log10_or_zero(c * g);
        const double conc = j == nh2o ? WATER : c;
        // Near 0 when mass is conserved: kinetics add K to the system, so the phases together
        // should hold tot_sys + K.
        const double bal = S[u] + G[u] + Ads[u] - K[u] + tot_aq[u] - tot_sys[u];
        const double aqbal = (conc + C[u]) * W - tot_aq[u];
        std::string l = head(j, nm(j)) + ES(c, 12, 5) + ES(g, 15, 5) + F(la, 10, 3) + "  ";
        // The order must match the column headings above. The first value is the dissolved total
        // per kg of water, 0 when there is no water.
        for (double v : {W != 0.0 ? tot_aq[u] / W : 0.0, tot_aq[u], S[u], G[u], Ads[u], K[u], tot_sys[u], bal, aqbal})
            l += ES(v, 12, 5) + " ";
        f.write(l);
    }

    // 4. complexes
    f.write("");
    f.write(blanks(5) + "secondary species" + blanks(4) + " molality " + blanks(2) + "      gamma    log activ.  log(K)");
    f.write(blanks(5) + std::string(68, '-'));
    for (i64 k = 1; k <= naqx; ++k) {
        const double c = at(in.cs, k), g = at(in.gamc, k);
        // Numbering continues from the primaries: with npri = 10 the first complex is 11, while
        // its name comes from slot 46.
        f.write(head(npri + k, nm(45 + k)) + ES(c, 12, 5) + ES(g, 15, 5) + F(log10_or_zero(c * g), 10, 3) +
                F(at(in.logk_aq, k), 10, 3) + "  ");
    }

    // 5. surface complexes
    if (nads > 0) {
        const auto& ip = r.chs.iadpoint;
        for (i64 s = 1; s <= nads; ++s) {
            const i64 u = ip.surf_of_complex(s);
            if (water) {
                const std::string surf = u >= 1 && u <= r.chs.surface1.size() ? r.chs.surface1(u) : std::string();
                f.write(head(s, nm(625 + s)) + " See note below - " + "linked to surface of: " + A(surf, 20));
                continue;
            }
            const double c = at(in.cads, s);
            // Equals exp(psi * zads): psi = 0.5 and charge 2 give e, about 2.718. A missing
            // potential reads as 0 and gives 1.
            const double g = std::pow(std::exp(at(in.psi, u)), ci.chemcons.zads(s));
            f.write(head(s, nm(625 + s)) + ES(c, 12, 5) + ES(g, 15, 5) + F(log10_or_zero(c * g), 10, 3) +
                    F(at(in.logk_ads, s), 10, 3) + "  ");
        }
        f.write("");
        if (water) {
            f.write(" Surface complexes are included but not yet equilibrated - use the ichdump option to see"
                    " equilibration results on a gridblock-by-gridblock basis");
        } else {
            f.write(" For surface species, activity coefficients are effective values equal to"
                    " (exp{-F*psi/RT})**expz  for use in checking mass action");
            // the potential term is usually negative: one column more than
            // ES10.4 so that its sign fits
            if (in.print_potentials != 0)
                for (i64 u = 1; u <= ip.nsurf; ++u) {
                    std::string name = u <= r.chs.surface1.size() ? r.chs.surface1(u).substr(0, 12) : std::string();
                    f.write(" Potential term (-F*psi/RT) for surface" + I(u, 2) + " (" + name + "): " +
                            ES(at(in.psi, u), 11, 4));
                }
        }
    }

    // 6. charge balance
    double Q = 0.0, R = 0.0;
    for (i64 j = 1; j <= npaq; ++j) {
        Q += ci.chemcons.z(j) * at(in.cp, j);
        R += ci.chemcons2(j, 2) * at(in.cp, j);
    }
    for (i64 k = 1; k <= naqx; ++k) {
        Q += ci.chemcons.z(npri + k) * at(in.cs, k);
        R += ci.chemcons2(npri + k, 2) * at(in.cs, k);
    }
    // A vanishing sum on either side prints 0 percent, which also avoids dividing by zero in pure
    // water.
    const double P = std::fabs(Q) < 1e-30 || std::fabs(R) < 1e-30 ? 0.0 : Q * 100.0 / R;
    f.write("");
    f.write(blanks(5) + "Solution charge imbalance = " + ES(Q, 11, 3) + " equiv" + blanks(2) + "(" + ES(P, 11, 3) + "%)");

    // 7.-8. minerals
    const double phi = water ? 0.0 : r.drv.e4(n);
    // Volume of the mineral per volume of solid: 0.07 of the medium at porosity 0.3 gives 0.1. It
    // needs a real block and a porosity other than 1, so both tables test for these first; at
    // porosity 1 the mineral's row is left out.
    auto vfrac = [&](i64 g) {
        return r.chs.vmineral.amount(n, g) * ci.minprop.molar_volume(n, g) / (1.0 - phi);
    };
    if (nmequ > 0) {
        f.write("");
        f.write(blanks(5) + "eq.minerals             moles  " + blanks(6) + "log(K)     log(Q/K)   v.frac solid");
        f.write(blanks(5) + std::string(60, '-'));
        for (i64 m = 1; m <= nmequ; ++m) {
            const std::string l = head(m, nm(540 + m)) + ES(min_amount(m), 12, 5) + F(at(in.logk_min, m), 10, 3) +
                                  F(at(in.si, m), 15, 5);
            if (water)
                f.write(l);
            else if (phi != 1.0)
                f.write(l + "  " + ES(vfrac(m), 11, 4));
        }
    }
    if (nkin > 0) {
        f.write("");
        f.write(blanks(5) + "kin.minerals            moles  " + blanks(6) +
                "log(K)     log(Q/K)   v.frac solid rate(mol/sec)");
        f.write(blanks(5) + std::string(75, '-'));
        for (i64 k = 1; k <= nkin; ++k) {
            const double rate = at(in.rate_kin, k);
            // omega_kin holds plain Q/K, unlike si, which is already a logarithm; a value of 100
            // prints as 2. The moles column is the change over this step.
            const std::string l = head(k, nm(540 + nmequ + k)) + ES(-dt * in.factor * rate, 12, 5) +
                                  F(at(in.logk_kin, k), 10, 3) + F(log10_or_zero(at(in.omega_kin, k)), 15, 5);
            if (water)
                f.write(l);
            else if (phi != 1.0)
                f.write(l + "  " + ES(vfrac(nmequ + k), 11, 4) + "  " + ES(rate, 11, 4));
        }
    }

    // 9. gases
    if (ngas > 0) {
        f.write("");
        f.write(blanks(5) + " gases    " + blanks(2) + "            moles  " + blanks(3) +
                "log(K)     log(Q/K/fuga)    log(Pgas)   phi    ");
        f.write(blanks(5) + std::string(72, '-'));
        // Only the pressure needs a logarithm here, as si_gas arrives as one.
        for (i64 g = 1; g <= ngas; ++g)
            f.write(head(g, nm(600 + g)) + ES(at(in.cmg, g), 12, 5) + F(at(in.logk_gas, g), 10, 3) +
                    F(at(in.si_gas, g), 15, 5) + F(log10_or_zero(at(in.pgas, g)), 15, 5) + F(at(in.fugac, g), 10, 5));
    }
    f.write("");
    f.write("");
    f.write("");
}

}  // namespace kx::chem_output
