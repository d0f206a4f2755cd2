/*
 * Advances the partial pressures of the transported gases over one time step by an implicit solve
 * on the grid. gas_transport_pass sets up connections and sources once, then for each gas fills
 * the block data, has matrixg_implicit assemble the system, lets matrixg_decay add any decay, and
 * hands the result to lineqc. The gases go one after another because they share the block list,
 * the work arrays and the solver arrays in r.cpl. The assembly functions work on their arguments
 * alone, and the pass moves data between them and the run.
 */
#include "coupling/gas_transport.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/parallel.hpp"
#include "common/run.hpp"
#include "coupling/diffusion.hpp"
#include "coupling/transfer.hpp"
#include "coupling/transport_matrix.hpp"
#include "coupling/transport_solve.hpp"

namespace kx::coupling {

namespace {
// A block with no volume counts as gas-free too, which gives it a decoupled row in the matrix.
bool no_gas(const GasBlock& b, double sgmin) { return b.sg <= sgmin || b.volume <= 0.0; }
}  // namespace

// The unknowns are partial pressures, and dividing by a block's g turns them into concentrations.
// The first nel entries are the diagonals in block order, followed by two entries per link. Later
// steps rely on this to reach a diagonal as co[n]. Row and column numbers count from 1.
GasSystem matrixg_implicit(const std::vector<GasBlock>& blocks, const std::vector<GasLink>& links, double dt,
                           double sgmin, const std::vector<GasSource>& sources, std::vector<double>* injected) {
    const std::size_t nel = blocks.size();
    GasSystem s;
    s.co.assign(nel, 0.0);
    s.rhs.assign(nel, 0.0);
    s.irn.resize(nel);
    s.icn.resize(nel);
    std::vector<double> e(nel), r(nel);
    for (std::size_t n = 0; n < nel; ++n) {
        const GasBlock& b = blocks[n];
        s.rhs[n] = b.phisg_old * b.p_old / b.g_old;
        s.irn[n] = s.icn[n] = static_cast<i64>(n + 1);
        s.co[n] = b.phisg / b.g;
        e[n] = b.phisg * b.tort * b.diff;
        // Zero for a block without volume, so link fluxes add nothing to its row.
        r[n] = b.volume > 0.0 ? dt / b.volume : 0.0;
    }
    if (injected) injected->assign(sources.size(), 0.0);
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const GasSource& src = sources[k];
        if (src.n < 1 || src.n > static_cast<i64>(nel)) continue;
        const std::size_t n = static_cast<std::size_t>(src.n - 1);
        const GasBlock& b = blocks[n];
        const double vp = b.volume > 0.0 ? 1000.0 * b.volume : 1000.0;   // litres
        double q = 0.0;
        if (src.rate > 0.0 && src.zone) {
            // Mass injected per litre of block over the step. Dividing by the carrier's mass per
            // mole gives moles of carrier, and inject scales that to this gas. A rate of 0.01 over
            // 100 s into 1 cubic metre gives f = 0.001.
            const double f = src.rate * dt / vp;
            if (src.type == 1 && src.enthalpy > 1.8e6)
                q = src.inject * f / 0.018015;
            else if (src.type == 3 && src.co2_kg_per_mol > 0.0)
                q = src.inject * f / src.co2_kg_per_mol;
            s.rhs[n] += q;
        } else if (src.rate < 0.0 && src.type == 1) {
            const double den = b.sl * b.rho_l + b.sg * b.rho_g;
            if (den > 0.0 && b.rho_g > 0.0) {
                // Share of the gas phase in the block's fluid mass. The loss depends on the
                // unknown pressure, so it belongs on the diagonal; the rate is negative, so
                // subtracting it makes the diagonal larger.
                const double mg = b.sg * b.rho_g / den;
                s.co[n] -= src.rate * dt * mg / (vp * b.g * b.rho_g);
            }
        }
        // q is per litre, so vp turns it back into the amount for the whole block. Sinks report 0.
        if (injected) (*injected)[k] = vp * q;
    }
    for (const GasLink& l : links) {
        const std::size_t a = static_cast<std::size_t>(l.a - 1), b = static_cast<std::size_t>(l.b - 1);
        const GasBlock &ba = blocks[a], &bb = blocks[b];
        const double d = l.da + l.db;
        // Blocks at zero distance from their interface have no weights, so the plain mean is used.
        const double gf = d > 0.0 ? (l.da * ba.g + l.db * bb.g) / d : 0.5 * (ba.g + bb.g);
        double k = 0.0;
        // Harmonic mean over the two distances, so the poorer side controls diffusion: distances
        // of 1 and values 2 and 6 give 2 * 12 / 8 = 3. It stays 0 unless both sides hold gas.
        if (ba.sg > sgmin && bb.sg > sgmin && e[a] > 0.0 && e[b] > 0.0 && d > 0.0)
            k = d * e[a] * e[b] / (l.db * e[a] + l.da * e[b]);
        const double gd = d > 0.0 ? k * l.area / d : 0.0;
        const double f = l.flux;
        // A positive flux runs from b to a. Block a therefore gains the part weighted by wb and
        // loses through its own diagonal, and b is the mirror image.
        double oab = (-l.wb * f - gd) * r[a] / gf;
        double oba = (l.wa * f - gd) * r[b] / gf;
        if (no_gas(ba, sgmin)) oab = 0.0;
        if (no_gas(bb, sgmin)) oba = 0.0;
        s.co.push_back(oab); s.irn.push_back(l.a); s.icn.push_back(l.b);
        s.co.push_back(oba); s.irn.push_back(l.b); s.icn.push_back(l.a);
        s.co[a] += (gd - l.wa * f) * r[a] / ba.g;
        s.co[b] += (gd + l.wb * f) * r[b] / bb.g;
    }
    // Has to follow the sources and links, since it overwrites what they added. With the
    // off-diagonals already zeroed, the row simply returns its right-hand side.
    for (std::size_t n = 0; n < nel; ++n)
        if (no_gas(blocks[n], sgmin)) s.co[n] = 1.0;
    return s;
}

// First-order decay taken implicitly, so it adds to the diagonal and cannot drive a pressure
// negative by itself. The system must be assembled first, as this only adds: lambda = 1e-6 and dt
// = 1e5 add 0.1 of the storage term.
void matrixg_decay(GasSystem& s, const std::vector<GasBlock>& blocks, const std::vector<double>& lambda, double dt) {
    for (std::size_t n = 0; n < blocks.size(); ++n) s.co[n] += blocks[n].phisg * dt * lambda[n] / blocks[n].g;
}

// The exponential is a rate per day, and 86400 turns it into one per second, the unit of the time
// step.
double variable_decayconstant(double a, double b, double t_kelvin) { return std::exp(a - b / t_kelvin) / 86400.0; }

namespace {

// The gases whose concentrations follow the previous step's gas saturation
// before the transport.
bool follows_old_saturation(const std::string& name) {
    // Exact spellings, so a gas outside this list keeps the concentrations it had.
    for (const char* g : {"CO2(g)", "co2(g)", "H2(g)", "h2(g)", "H2S(g)", "h2s(g)", "N2(g)", "n2(g)", "CH4(g)", "ch4(g)"})
        if (name == g) return true;
    return false;
}

RecordFile& runlog(Run& r) {
    RecordFile& f = r.files.get("runlog.out");
    if (!f.is_open()) f.open();
    return f;
}

double phase_word(Run& r, i64 n, i64 p, i64 w) { return r.fl.phase(n, 1, p, w, r.drv.nn.phase_words); }

}  // namespace

void gas_transport_pass(Run& r) {
    const i64 ngas = r.chin.ichemcons.size() >= 4 ? r.chin.ichemcons.ngas() : 0;
    if (r.chin.trangas9 == 0 || ngas == 0) return;
    auto& cp = r.cpl;
    auto& d = r.drv;
    auto& s = r.chs;
    auto& cg = s.chemgrid;
    const i64 nel = d.nn.nel;
    const double smin = r.chin.constraints(1);
    // The minimum starts at the threshold itself, so it falls below only if some block has less
    // liquid than that.
    double slo = 1.0 - smin;
    for (i64 n = 1; n <= nel; ++n) slo = std::min(slo, cp.solute8(n));
    if (slo >= 1.0 - smin) return;   // no block holds a gas phase

    // gas concentrations and the gas array at the previous step's saturations
    std::vector<char> follows(static_cast<std::size_t>(ngas + 1), 0);
    for (i64 j = 1; j <= ngas; ++j) follows[static_cast<std::size_t>(j)] = follows_old_saturation(r.chin.names(chem_input::NAMES_GAS + j));
    parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        for (i64 j = 1; j <= ngas; ++j) {
            if (!follows[static_cast<std::size_t>(j)]) continue;
            // Pressure over gasfac is a concentration in the gas, and the old gas-filled porosity
            // makes it one per volume of medium. Dividing by the liquid water in the block then
            // gives gasarr, or 0 where the block was dry.
            cg.gas(n, j) = s.trangas3(n, j) * cp.phisatold(n, 2) / cp.gasfac(n);
            const double a = cp.phisatold(n, 1) * cp.wdensity(n, 1) * cp.xw(n);
            cp.gasarr(n, j) = a > 0.0 ? cg.gas(n, j) / a : 0.0;
        }
    });
    const double dgas = r.chin.trangas8.last;
    if (dgas != 0.0) tortcalc(r, cp.solute9, 2);

    // connections and sources, the same for every gas
    const double wupc = r.chin.kk1(3);
    std::vector<GasLink> links;
    links.reserve(static_cast<std::size_t>(d.nn.ncon));
    for (i64 c = 1; c <= d.nn.ncon; ++c) {
        GasLink l;
        l.a = d.c1(c);
        l.b = d.c2(c);
        l.da = d.c3(c);
        l.db = d.c4(c);
        l.area = d.c5(c);
        const double q = darcy_velocity(r, c, r.fl.parnp[2]);
        l.flux = l.area * q;
        // A flux of zero or more comes from block b, so b is upstream: with wupc = 1, wb is 1 and
        // wa is 0.
        l.wb = q >= 0.0 ? wupc : 1.0 - wupc;   // upstream weight WUPC, as for the liquid
        l.wa = 1.0 - l.wb;
        links.push_back(l);
    }
    std::vector<GasSource> sources;
    for (i64 k = 1; k <= d.nn.nogn; ++k) {
        GasSource src;
        src.n = d.g9(k);
        src.type = d.g12(k);
        src.rate = d.g7(k);
        src.enthalpy = d.g8(k);
        sources.push_back(src);
    }
    const bool have_izbg = r.chin.transport.dim2() >= 9;
    const bool have_izkd = r.chin.transport.dim2() >= 8;
    const i64 liq = r.fl.parnp[1], gph = r.fl.parnp[2];
    std::vector<GasBlock> blocks(static_cast<std::size_t>(nel));
    std::vector<double> lambda(static_cast<std::size_t>(nel), 0.0), injected;
    auto& coef = r.chin.trangas8.per_block;
    const bool debug = d.mop_react.mopr[2] > 0 && r.flw.printc == 1;

    for (i64 j = 1; j <= ngas; ++j) {
        // CO2(g) is carried by the flow; fixed-pressure gases keep their pressure
        if (j == s.co2_gene1 || s.gasfix.flag(j) == 1) continue;
        // Molar mass sits at j and the second property at 10 + j, so the size test covers both
        // lookups.
        const double mw = r.chin.gasprop.size() >= 10 + j ? r.chin.gasprop(j) : 0.0;
        const double sig2 = r.chin.gasprop.size() >= 10 + j ? r.chin.gasprop(10 + j) * r.chin.gasprop(10 + j) : 0.0;
        parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
            cp.trangas4(n) = 0.0;
            // Copies the start-of-step pressure, which feeds the old storage term and is what a
            // failed solve falls back on.
            cp.trangas2(n) = cp.trangas1(n, j);
            const double a = cp.phisat(n, 1) * cp.wdensity(n, 1) * cp.xw(n);
            cp.gasarr(n, j) = cp.phisat(n, 1) > 0.0 && a != 0.0 ? cg.gas(n, j) / a : 0.0;
            const double tk = r.flw.heattran(n, 2), p = d.e5(n);
            double dg = 0.0;
            if (dgas > 0.0)
                dg = dgas * std::pow(tk / 273.15, d.bind.texp) * (101325.0 / p);
            else if (dgas < 0.0)
                gasdiffus(r, tk, p, mw, sig2, dg);
            // The array is laid out with ten slots per block.
            coef((n - 1) * 10 + j) = dg;
            GasBlock& b = blocks[static_cast<std::size_t>(n - 1)];
            b.phisg = cp.phisat(n, 2);
            b.phisg_old = cp.phisatold(n, 2);
            b.sg = cp.solute9(n);
            b.sl = cp.solute8(n);
            b.g = cp.gasfac(n);
            // The old storage term needs the factor that belonged to the old pressure; the current
            // one stands in when none is stored.
            b.g_old = r.flw.gas_pv.size() >= n && r.flw.gas_pv(n) > 0.0 ? r.flw.gas_pv(n) : cp.gasfac(n);
            b.tort = cp.tortmp(n, 2);
            b.diff = dg;
            b.p_old = cp.trangas2(n);
            b.volume = d.e3(n);
            // Per litre rather than per cubic metre, to agree with the litres used for the source
            // terms.
            b.rho_g = phase_word(r, n, gph, 4) / 1000.0;
            b.rho_l = phase_word(r, n, liq, 4) / 1000.0;
        });
        for (GasSource& src : sources) {
            // The injection zone's content differs from gas to gas, so these fields are refilled
            // here while rate and type stay as built above.
            const i64 z = have_izbg && src.n >= 1 && src.n <= nel ? r.chin.transport(src.n, 9) : 0;
            src.zone = z != 0;
            src.co2_kg_per_mol = 0.001 * co2_g_per_mol(r);
            src.inject = z >= 1 && z <= s.injectgas.dim1() ? s.injectgas(z, j) : 0.0;
        }
        r.vers.call("MATRIXG_IMPLICIT", "MATRIXG_IMPLICIT    3.2   14 December 2015",
                    "ASSEMBLE MATRIX FOR TRANSPORT IN LIQUID AND GAS PHASES");
        GasSystem sys = matrixg_implicit(blocks, links, d.dtdm.deltex, smin, sources, &injected);
        const i64 kd = s.kddca.of_species(45 + j);
        if (kd > 0) {
            r.vers.call("matrixg_decay", "matrixg_decay  1.0   1  February 2019",
                        "MODIFY GAS TRANSPORT MATRIX FOR SPECIES WITH Kd AND DECAY");
            const double lam = s.kddca.decay(kd);
            for (i64 n = 1; n <= nel; ++n) {
                const i64 z = have_izkd ? r.chin.transport(n, 8) : 0;
                // A negative zone number switches decay off for the block. A negative constant is
                // a signal to use the temperature law, with block temperature converted from
                // Celsius to kelvin.
                double l = z < 0 ? 0.0 : lam;
                if (l < 0.0) l = variable_decayconstant(s.kddca.decay_t(kd, 1), s.kddca.decay_t(kd, 2), d.e6(n) + 273.15);
                lambda[static_cast<std::size_t>(n - 1)] = l;
            }
            matrixg_decay(sys, blocks, lambda, d.dtdm.deltex);
        }
        for (std::size_t k = 0; k < injected.size(); ++k) cp.gasinj(static_cast<i64>(k + 1), j) = injected[k];

        // the system into the transport solver's arrays
        const i64 nz = static_cast<i64>(sys.co.size());
        cp.tl1.grow(nz + 1);
        cp.tl2.grow(nz + 1);
        cp.tl3.grow(nz + 1);
        cp.tp4.grow(nel + 1);
        for (i64 k = 1; k <= nz; ++k) {
            const auto u = static_cast<std::size_t>(k - 1);
            cp.tl1(k) = sys.irn[u];
            cp.tl2(k) = sys.icn[u];
            cp.tl3(k) = sys.co[u];
        }
        cp.tnz = nz;
        // The assembled right-hand side replaces the zeros set at the start of this gas.
        for (i64 n = 1; n <= nel; ++n) cp.trangas4(n) = sys.rhs[static_cast<std::size_t>(n - 1)];
        if (debug) {
            RecordFile& log = runlog(r);
            log.write("   iRN  ICN    CO-MATRIX for gaseous");
            for (i64 k = 1; k <= nz; ++k) log.write(fmt::I(cp.tl1(k), 6) + fmt::I(cp.tl2(k), 6) + fmt::E(cp.tl3(k), 12, 4));
            log.write("   right-hand side for gaseous species");
            std::string line;
            for (i64 n = 1; n <= nel; ++n) {
                line += fmt::E(cp.trangas4(n), 12, 4);
                if (n % 5 == 0 || n == nel) {
                    log.write(line);
                    line.clear();
                }
            }
        }
        for (i64 n = 1; n <= nel; ++n) {
            if (cp.solute9(n) > smin)
                cp.tp4(n) = d.e3(n) == 0.0 ? 0.0 : cp.phisat(n, 1) * cp.trangas5(n, j) + cp.trangas4(n);
            else
                cp.tp4(n) = 0.0;
        }
        const bool ok = lineqc(r, nel);
        for (i64 n = 1; n <= nel; ++n) {
            const double p = ok ? cp.tp4(n) : cp.trangas2(n);   // a failed solve keeps the start-of-step pressure
            // The tiny floor keeps pressures positive, also in gas-free blocks, whose solution is
            // 0.
            s.trangas3(n, j) = p > 0.0 ? p : 1e-40;
        }
        if (debug) {
            RecordFile& log = runlog(r);
            for (i64 n = 1; n <= nel; ++n) {
                log.write("    I,   sg1  ,  phi ,  PFUG, pfugold2 ");
                log.write(fmt::I(n, 5) + fmt::E(cp.solute9(n), 11, 3) + fmt::E(d.e4(n), 11, 3) +
                          fmt::E(s.trangas3(n, j), 11, 3) + fmt::E(cp.trangas2(n), 11, 3));
            }
        }
    }
}

}  // namespace kx::coupling
