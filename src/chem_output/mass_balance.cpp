#include "chem_output/mass_balance.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "chem_output/block_values.hpp"
#include "chem_output/step_inputs.hpp"
#include "common/fixed_format.hpp"
#include "coupling/transport_matrix.hpp"

namespace kx::chem_output {

namespace {

using fmt::ES;

constexpr double HOT_SOURCE = 1.8e6;   // J/kg: water sources at or above carry no solutes

// Arrays of the account (columns of balan1).
enum : i64 { AQ_IN = 1, AQ_OUT, AQ_INIT, AQ_NOW, SOL_INIT, SOL_NOW, GAS_IN, GAS_INIT, GAS_OUT, GAS_NOW };

struct Account {
    Run& r;
    Arr2<double>& a;
    i64 npri;
    void add(i64 i, i64 arr, double v) { a(i, arr) += v; }
    // Spreads `amount` of reaction row `row` of a table over its components.
    void spread(const Arr2<i64>& slots, const Arr2<double>& stq, i64 row, double amount, i64 arr) {
        const i64 ns = slots(row, 1);
        for (i64 c = 1; c <= ns; ++c) {
            const i64 p = slots(row, 1 + c);
            if (p >= 1 && p <= npri) add(p, arr, stq(row, c) * amount);
        }
    }
};

// Ratio of sorbed to dissolved of primary i in block n (linear sorption).
double sorption_ratio(const Run& r, i64 n, i64 i, double phi, double phisl) {
    const auto& kd = r.chs.kddca;
    const i64 k = kd.of_species(i);
    if (k <= 0) return 0.0;
    const auto& t = r.chin.transport;
    const i64 z = t.dim2() >= 8 && n <= t.dim1() ? t(n, 8) : 0;
    double rhos = 0.0, kdv = 1.0;
    if (z >= 1 && z <= kd.kd.dim1()) {
        kdv = kd.kd(z, k);
        rhos = z <= kd.rhos.dim1() ? kd.rhos(z, k) : 0.0;
    }
    if (rhos > 0.0 && kdv >= 0.0) return phisl > 0.0 ? (1.0 - phi) * rhos * kdv / phisl : 0.0;
    if (rhos == 0.0 && kdv >= 1.0) return kdv - 1.0;
    return 0.0;
}

// The CO2(g) that the flow carries (its CO2 component): the chemistry takes
// its pressure from the flow's gas phase and its dissolved CO2 from the
// flow's at the start of every step.
bool flow_co2_gas(const Run& r, i64 j) {
    const auto& s = r.chs;
    return j == s.co2_gene1 && s.co2_gene >= 1 && r.cpl.co2m_flumu == 1 && s.gasfix.flag(j) == 0;
}

// The CO2(g) of block n (mol per litre of medium) as the chemistry takes it
// over from the flow's gas phase before the chemistry of the step.
double flow_gas(const Run& r, i64 n, i64 j) {
    const auto& cp = r.cpl;
    const double g = cp.gasfac(n);
    return g > 0.0 ? r.chs.trangas3(n, j) * cp.phisat(n, 2) / g : 0.0;
}

// Adds the inventory of every block: the state at the start of the step
// (`initial`) or now.
void inventory(Account& ac, bool initial) {
    Run& r = ac.r;
    const Counts c = counts(r);
    const auto& cg = r.chs.chemgrid;
    const auto& ci = r.chin;
    const auto& cp = r.cpl;
    const i64 aq = initial ? AQ_INIT : AQ_NOW, sol = initial ? SOL_INIT : SOL_NOW, gas = initial ? GAS_INIT : GAS_NOW;
    const i64 nads = ci.ichemcons.nads(), nexc = ci.ichemcons.nexc();
    for (i64 n = 1; n <= r.flw.transpor1; ++n) {
        // boundary blocks, those without volume and the inactive ones are
        // outside: what crosses into them is output
        if (coupling::boundary_block(r, n)) continue;
        const double V = r.drv.e3(n);
        // The liquid that the totals are per litre of: the transport's pore
        // volumes at the start and at the end of the step. In compressible
        // rock the porosity copied at the start of the step is not the one
        // the totals now fill.
        const double phisl = initial ? cp.phisatold(n, 1) : cp.phisat(n, 1);
        const double phi = initial ? r.flw.solute10(n) : r.drv.e4(n);
        const double L = phisl * V * 1000.0;
        for (i64 i = 1; i <= c.npri; ++i) {
            const double u = initial ? cg.utold(n, i) : cg.ut(n, i);
            ac.add(i, aq, L * u);
            ac.add(i, sol, L * u * sorption_ratio(r, n, i, phi, phisl));
        }
        for (i64 g = 1; g <= c.nmin; ++g) {
            const double m = initial ? r.chs.vmineral.step_amount(n, g) : r.chs.vmineral.amount(n, g);
            ac.spread(ci.ichemnode.min, ci.chemnode.min_stq, g, V * 1000.0 * m, sol);
        }
        // gas concentrations are per litre of medium
        // the flow's CO2 gas enters the initial inventory as the step's
        // chemistry found it, before it dissolved some of it
        for (i64 j = 1; j <= c.ngas; ++j) {
            const double g = initial && flow_co2_gas(r, j) ? flow_gas(r, n, j) : cg.gas(n, j);
            ac.spread(ci.ichemnode.gas, ci.chemnode.gas_stq, j, V * 1000.0 * g, gas);
        }
        // surface complexes are per kg of the block's water; the initial
        // inventory takes them as they stood at the start of the step, which
        // the first step's chemistry has already changed
        const double kgl = cp.wdensity.dim1() >= n && cp.xw.size() >= n ? cp.wdensity(n, 1) * cp.xw(n) : 1.0;
        const auto& ss = cp.surf_step;
        const bool surf_start = initial && ss.dim1() >= n && ss.dim2() == nads;
        for (i64 s = 1; s <= nads; ++s)
            ac.spread(ci.iadsnode, ci.adsnode.stq, s, L * kgl * (surf_start ? ss(n, s) : cg.surfc(n, s)), sol);
        // the exchanger at the start of the step for the initial inventory: the
        // first step's chemistry has already moved cations between it and the water
        const auto& xs = cp.exch_step;
        const bool start = initial && xs.dim1() >= n && xs.dim2() == c.nsites && xs.dim3() == nexc;
        for (i64 t = 1; t <= c.nsites; ++t)
            for (i64 x = 1; x <= nexc; ++x) {
                const double amt = L * (start ? xs(n, t, x) : r.chs.multixsite7(n, t, x));
                for (i64 i = 1; i <= c.npri; ++i) ac.add(i, sol, amt * r.chs.exchnode(x, i));
            }
    }
}

// Moles of gas j that a type-1 sink at block n withdraws in a step of length
// dt with the block's gas partial pressure: the gas share of the produced
// fluid mass, as the gas transport takes it.
double gas_produced(Run& r, i64 n, double rate, double dt, i64 j) {
    const auto& d = r.drv;
    const i64 liq = r.fl.parnp[1], gph = r.fl.parnp[2];
    if (r.fl.secpar.size() == 0) return 0.0;
    auto& fl = r.fl;
    const double rho_l = fl.phase(n, 1, liq, 4, d.nn.phase_words) / 1000.0;
    const double rho_g = fl.phase(n, 1, gph, 4, d.nn.phase_words) / 1000.0;
    const double sl = r.cpl.solute8(n), sg = r.cpl.solute9(n);
    const double den = sl * rho_l + sg * rho_g;
    const double G = r.cpl.gasfac(n);
    if (den <= 0.0 || rho_g <= 0.0 || G == 0.0) return 0.0;
    const double mg = sg * rho_g / den;
    return -rate * dt * mg / (G * rho_g) * r.chs.trangas3(n, j);
}

// What the step's sinks and sources moved, with the transport's own terms.
void sources(Account& ac, double dt) {
    Run& r = ac.r;
    const auto& d = r.drv;
    const auto& cg = r.chs.chemgrid;
    const auto& ci = r.chin;
    const i64 nel = r.flw.transpor1, nk1 = d.nn.nk1;
    const i64 nh2o = ci.ichemcons.nh2o();
    const i64 ngas = ci.ichemcons.ngas();
    const bool gas_transport = ci.trangas9 > 0;
    // what the transport carried across the boundary blocks
    const auto& bf = r.cpl.aq_boundary;
    if (bf.dim1() >= ac.npri && bf.dim2() >= 2)
        for (i64 i = 1; i <= ac.npri; ++i) {
            ac.add(i, AQ_IN, bf(i, 1));
            ac.add(i, AQ_OUT, bf(i, 2));
        }
    for (i64 s = 1; s <= d.nn.nogn; ++s) {
        const i64 n = d.g9(s);
        if (n < 1 || n > nel) continue;
        const double g7 = d.g7(s), g8 = d.g8(s);
        const i64 type = d.g12(s);
        const double rho = r.cpl.wdensity(n, 1) > 0.0 ? r.cpl.wdensity(n, 1) : 1.0;
        if (type == 1 && g7 > 0.0 && g8 < HOT_SOURCE) {
            const i64 w = ci.transport.dim2() >= 2 ? ci.transport(n, 2) : 0;
            if (w >= 1 && w <= cg.inject.dim1())
                for (i64 i = 1; i <= ac.npri; ++i)
                    if (i != nh2o) ac.add(i, AQ_IN, dt * g7 * cg.inject(w, i));
        }
        // withdrawn litres of liquid: the mass over the liquid density
        double litres = 0.0;
        if (type == 1 && g7 < 0.0 && g8 < HOT_SOURCE)
            litres = -dt * g7 / rho;
        else if (type == nk1 + 1) {
            const double p = g7 * r.flw.g26(r.fl.parnp[1], s);
            if (p < 0.0) litres = -p * dt / rho;
        }
        // the totals the transport withdrew, before the chemistry of the step changed them
        const auto& us = r.cpl.ut_sink;
        const bool transported = us.dim1() >= s && us.dim2() >= ac.npri;
        if (litres > 0.0)
            for (i64 i = 1; i <= ac.npri; ++i) ac.add(i, AQ_OUT, litres * (transported ? us(s, i) : cg.ut(n, i)));
        for (i64 j = 1; j <= ngas; ++j) {
            ac.spread(ci.ichemnode.gas, ci.chemnode.gas_stq, j, gas_injected(r, s, j), GAS_IN);
            // gas withdrawn with the produced fluid, for the gases the gas transport carries
            const bool carried = gas_transport && j != r.chs.co2_gene1 && r.chs.gasfix.flag(j) != 1;
            if (carried && type == 1 && g7 < 0.0)
                ac.spread(ci.ichemnode.gas, ci.chemnode.gas_stq, j, gas_produced(r, n, g7, dt, j), GAS_OUT);
        }
    }
}

// The CO2 the flow handed the chemistry at the start of the step: what the
// CO2 exchange added to the dissolved totals or took from them, and the
// change of the CO2 gas taken over from the flow's gas phase since the end of
// the last step. Gas input where a block gained carbon, gas output where it
// lost it.
void handed_co2(Account& ac) {
    Run& r = ac.r;
    const i64 g = r.chs.co2_gene1;
    if (g < 1 || g > r.chin.ichemnode.gas.dim1() || !flow_co2_gas(r, g)) return;
    const auto& cp = r.cpl;
    const auto& ci = r.chin;
    const bool exchanged = cp.co2_handed.size() >= r.flw.transpor1;
    const bool gas_start = cp.gascons1.dim1() >= r.flw.transpor1 && cp.gascons1.dim2() >= g;
    for (i64 n = 1; n <= r.flw.transpor1; ++n) {
        if (coupling::boundary_block(r, n)) continue;
        const double V = r.drv.e3(n);
        double h = exchanged ? cp.co2_handed(n) * cp.phisatold(n, 1) * V * 1000.0 : 0.0;
        if (gas_start) h += (flow_gas(r, n, g) - cp.gascons1(n, g)) * V * 1000.0;
        if (h > 0.0)
            ac.spread(ci.ichemnode.gas, ci.chemnode.gas_stq, g, h, GAS_IN);
        else if (h < 0.0)
            ac.spread(ci.ichemnode.gas, ci.chemnode.gas_stq, g, -h, GAS_OUT);
    }
}

}  // namespace

void compute_mass(Run& r, i64 ncall, double dt) {
    auto& a = r.cho.balan1.a;
    const i64 npri = r.chin.solute11(1);
    Account ac{r, a, npri};
    if (ncall == 1) {
        r.vers.call("COMPUTE_MASS", "COMPUTE_MASS 3.0   12 April 2016", "Compute mass input to and output from the system");
        for (i64 i = 1; i <= npri; ++i)
            for (i64 k : {AQ_IN, AQ_OUT, AQ_INIT, SOL_INIT, GAS_IN, GAS_INIT, GAS_OUT}) a(i, k) = 0.0;
        inventory(ac, true);
    }
    // The initial inventory is the state before this step, so its sinks and
    // sources count as well.
    sources(ac, dt);
    // the first step's inventory already holds what the flow handed over
    if (ncall > 1) handed_co2(ac);
}

void write_mass(Run& r) {
    auto& st = r.cho;
    RecordFile& f = r.files.get("mbalance.out");
    if (++st.mass_calls == 1) {
        r.vers.call("WRITE_MASS", "WRITE_MASS   2.2   25 November 2015", "Write mass input to and output from the system");
        f.open_new();
        f.write(" " + std::string("  KALVENTRIX V4.13omp ") + ": massbalance.out");
    } else if (!f.is_open()) {
        f.open();
    }
    auto& a = st.balan1.a;
    const i64 npri = r.chin.solute11(1);
    for (i64 i = 1; i <= npri; ++i) a(i, AQ_NOW) = a(i, SOL_NOW) = a(i, GAS_NOW) = 0.0;
    Account ac{r, a, npri};
    inventory(ac, false);

    std::vector<double> total(static_cast<std::size_t>(npri + 1), 0.0), most(total), volume(total);
    for (i64 n = 1; n <= r.flw.transpor1; ++n) {
        if (coupling::boundary_block(r, n)) continue;
        const double V = r.drv.e3(n);
        for (i64 k = 1; k <= npri; ++k) {
            const double res = r.chs.dryout1.cum(n, k);
            const auto u = static_cast<std::size_t>(k);
            total[u] += V * 1000.0 * res;
            most[u] = std::max(most[u], 1000.0 * res);
            if (res > 0.0) volume[u] += V;
        }
    }

    const auto& ic = r.chin.ichemcons;
    auto listed = [&](i64 i) {
        return i != ic.nh2o() && i != ic.nh() && i != ic.ne() && r.chs.aqkin16(i) < 1;
    };
    const std::string rule = " " + std::string(116, '-');
    f.write("");
    f.write("");
    f.write(" Mass (mol) balance for the whole system at time" + ES(r.chin.kk1(6) / 86400.0, 12, 5) + " days:");
    f.write("");
    f.write(" " + std::string("                       Total Moles    "));
    f.write(rule);
    f.write(" " + std::string(" Component  Aq_Input Aq_Output Gas_Input Gas_Output") +
            "            Initial                      Current" + "                Dryout Residual");
    f.write(std::string(54, ' ') + "Aqueous    Solid     Gas     Aqueous    Solid      Gas    " + "   Total   Max(mol/m3)");
    f.write(" " + std::string(122, '-'));
    for (i64 i = 1; i <= npri; ++i) {
        if (!listed(i)) continue;
        const auto u = static_cast<std::size_t>(i);
        std::string l = "  " + fmt::A(r.chin.names(i), 10);
        for (i64 k : {AQ_IN, AQ_OUT, GAS_IN, GAS_OUT, AQ_INIT, SOL_INIT, GAS_INIT, AQ_NOW, SOL_NOW, GAS_NOW}) l += ES(a(i, k), 10, 3);
        l += ES(total[u], 10, 3) + ES(most[u], 10, 3);
        f.write(l);
    }
    f.write("");
    f.write(" " + std::string("            Total Moles and Mass Balances     "));
    f.write(std::string(14, ' ') + " Input+Initial  Output+Current" + " Difference   RelDiff%   DSol/liq%  Tdry/Tvol(mol/m3)");
    f.write(rule);
    for (i64 i = 1; i <= npri; ++i) {
        if (!listed(i)) continue;
        const auto u = static_cast<std::size_t>(i);
        const double in = a(i, AQ_IN) + a(i, GAS_IN) + a(i, AQ_INIT) + a(i, SOL_INIT) + a(i, GAS_INIT);
        // what dried-out blocks hold as residue is part of the current inventory
        const double out = a(i, AQ_OUT) + a(i, GAS_OUT) + a(i, GAS_NOW) + a(i, AQ_NOW) + a(i, SOL_NOW) + total[u];
        const double diff = out - in;
        const double rel = in != 0.0 ? diff * 100.0 / in : 1.0;
        const double div = a(i, AQ_IN) - a(i, AQ_NOW) + a(i, AQ_INIT);
        const double dsol = div != 0.0 ? ((a(i, SOL_NOW) - a(i, SOL_INIT)) / div - 1.0) * 100.0 : 0.0;
        const double tdry = volume[u] > 0.0 ? total[u] / volume[u] : 0.0;
        f.write(" " + fmt::A(r.chin.names(i), 10) + "  " + ES(in, 12, 4) + "    " + ES(out, 12, 4) + ES(diff, 13, 4) +
                ES(rel, 13, 4) + ES(dsol, 13, 4) + ES(tdry, 13, 4));
    }
    f.write(rule);
}

}  // namespace kx::chem_output
