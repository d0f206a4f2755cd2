/*
 * Builds the linear system that moves dissolved components between blocks, as triplets with the
 * diagonal of block n at position n and the two couplings of connection c at nel + 2c - 1 and nel
 * + 2c. matrixc_implicit assembles storage, sources and advection, which are the same for every
 * component, and save_matrix keeps that result. For each component diffusion_lhs starts again from
 * the saved values and adds diffusion, after which matrixc_kdd may add sorption and decay.
 * boundary_flux reads the connection terms left by these routines together with the solution.
 */
#include "coupling/transport_matrix.hpp"

#include <algorithm>
#include <cmath>

#include "common/parallel.hpp"

namespace kx::coupling {

namespace {

constexpr double HOT_SOURCE = 1.8e6;   // J/kg: sources at or above carry no solutes

double liquid_velocity(const Run& r, i64 c) { return darcy_velocity(r, c, r.fl.parnp[1]); }

double area_factor(const Arr<double>& a, i64 c) { return a.size() >= c ? a(c) : 1.0; }

double vol_litres(const Run& r, i64 n) { return r.drv.e3(n) == 0.0 ? 1000.0 : 1000.0 * r.drv.e3(n); }

// Rows of blocks without volume or liquid only copy their right-hand side.
void identity_rows(Run& r) {
    // Has to follow the connection loops, since these add to the diagonal of every block; setting
    // it to 1 discards those additions.
    auto& cp = r.cpl;
    for (i64 n = 1; n <= r.drv.nn.nel; ++n)
        if (!transport_block(r, n)) cp.tl3(n) = 1.0;
}

}  // namespace

double darcy_velocity(const Run& r, i64 c, i64 phase) {
    const i64 k = (c - 1) * r.drv.nn.nph + phase;
    return r.flw.solute1.size() >= k ? r.flw.solute1(k) : 0.0;
}

bool transport_block(const Run& r, i64 n) {
    return r.drv.e3(n) != 0.0 && r.cpl.solute8(n) > r.chin.constraints(1);
}

bool boundary_block(const Run& r, i64 n) {
    const double V = r.drv.e3(n);
    // A block counts as boundary through a huge volume, no volume, or a position after the first
    // bc blocks.
    return V >= 1e20 || V <= 0.0 || (r.drv.bc > 0 && n > r.drv.bc);
}

// tp4 has to hold the solved concentrations of the component whose diffusion_lhs ran last, because
// conn_diff is overwritten for each component.
void boundary_flux(const Run& r, double& in, double& out) {
    const auto& d = r.drv;
    const auto& cp = r.cpl;
    const double dt = d.dtdm.deltex;
    in = out = 0.0;
    for (i64 c = 1; c <= d.nn.ncon; ++c) {
        const i64 ea = d.c1(c), eb = d.c2(c);
        const bool ba = boundary_block(r, ea), bb = boundary_block(r, eb);
        // Connections between two inner or two boundary blocks do not cross the edge of the
        // balance.
        if (ba == bb) continue;
        // the inner block's row of the system: what it gained across c
        const i64 inner = ba ? eb : ea;
        if (!transport_block(r, inner)) continue;
        const double g = cp.conn_diff.size() >= c ? cp.conn_diff(c) : 0.0;
        // Moles gained by ea, the factor 1000 turning m3 into litres. With dt = 100, a weight of
        // 1e-6 on eb, no diffusion and 0.5 mol/L there, ea gains 0.05 mol; eb loses the same
        // amount.
        const double into_a = 1000.0 * dt * ((cp.conn_adv(c, 1) - g) * cp.tp4(ea) + (cp.conn_adv(c, 2) + g) * cp.tp4(eb));
        const double gain = inner == ea ? into_a : -into_a;
        if (gain > 0.0)
            in += gain;
        else
            out -= gain;
    }
}

void matrixc_implicit(Run& r, const ComponentState& cs) {
    r.vers.call("MATRIXC_IMPLICIT", "MATRIXC_IMPLICIT    2.4     27 Jan 2016", "ASSEMBLE MATRIX FOR SOLUTE TRANSPORT");
    auto& d = r.drv;
    auto& cp = r.cpl;
    const i64 nel = d.nn.nel, ncon = d.nn.ncon, npri = cs.npri;
    const i64 nz = nel + 2 * ncon;
    // The index arrays hold at least nel + 2 entries even on a grid with few connections, plus the
    // spare word.
    cp.tl1.grow(std::max(nz, nel + 2) + 1);
    cp.tl2.grow(std::max(nz, nel + 2) + 1);
    cp.tl3.grow(nz + 1);
    if (cp.deff.dim1() != std::max<i64>(npri, 1) || cp.deff.dim2() != nel) cp.deff.resize(std::max<i64>(npri, 1), nel, 0.0);
    cp.tnz = 0;
    const double dt = d.dtdm.deltex;

    parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        const double ps = cp.phisat(n, 1);
        for (i64 i = 1; i <= npri; ++i) {
            cp.deff(i, n) = cp.aqdiffus_species(i, n) * ps * cp.tortmp(n, 1);
            cs.rhand(n, i) = cs.utold(n, i) * cp.phisatold(n, 1);
        }
        cp.tl1(n) = cp.tl2(n) = n;
        // The storage term: pore liquid per volume of medium now, matched on the right-hand side
        // by the previous step's value times the old totals.
        cp.tl3(n) = ps;
    });

    // sources
    const i64 nk1 = d.nn.nk1;
    for (i64 s = 1; s <= d.nn.nogn; ++s) {
        const i64 n = d.g9(s);
        if (n <= 0 || n > nel) continue;
        const double vp = vol_litres(r, n);
        const double g7 = d.g7(s), g8 = d.g8(s);
        if (d.g12(s) == 1 && g7 > 0.0 && g8 < HOT_SOURCE) {
            const i64 w = r.chin.transport(n, 2);
            if (w != 0) {
                // Injected mass per litre of medium: 0.01 kg/s over 1000 s into 1 m3 gives f =
                // 0.01. The water component is left out of the sum.
                const double f = g7 * dt / vp;
                for (i64 i = 1; i <= npri; ++i)
                    if (i != cs.nh2o) cs.rhand(n, i) += f * cs.inject(w, i);
            }
        }
        // Withdrawn liquid volume per volume of medium: the mass rate over the
        // liquid density, for mass sinks and deliverability wells alike.
        const double rho = cp.wdensity(n, 1) > 0.0 ? cp.wdensity(n, 1) : 1.0;
        if (d.g12(s) == 1 && g7 < 0.0 && g8 < HOT_SOURCE) {
            // Withdrawal removes liquid at the block's unknown concentration, so it enlarges the
            // diagonal instead of changing the right-hand side; g7 is negative here.
            cp.tl3(n) -= dt * g7 / (vp * rho);
        } else if (d.g12(s) == nk1 + 1) {
            // Of a deliverability well's rate only the part given by g26 for the liquid phase
            // carries solutes.
            const double p = g7 * r.flw.g26(r.fl.parnp[1], s);
            if (p < 0.0) cp.tl3(n) -= p * dt / (vp * rho);
        }
    }

    // advection
    const double wupc = r.chin.kk1(3);
    for (i64 c = 1; c <= ncon; ++c) {
        const i64 ea = d.c1(c), eb = d.c2(c);
        const double F = area_factor(r.flw.afactor, c) * d.c5(c) * liquid_velocity(r, c);
        // Positive F runs from eb to ea and wupc is the weight of the upstream block. With wupc =
        // 1, F = 2e-6 and dtv = 1000, the coupling of ea to eb is -0.002 and the diagonal of eb
        // grows by 0.002.
        const double w1 = F >= 0.0 ? 1.0 - wupc : wupc;   // weight of ea
        const double w2 = 1.0 - w1;                        // weight of eb
        if (cp.conn_adv.dim1() >= c) {
            cp.conn_adv(c, 1) = w1 * F;
            cp.conn_adv(c, 2) = w2 * F;
        }
        const i64 kab = nel + 2 * c - 1, kba = nel + 2 * c;
        cp.tl1(kab) = ea;
        cp.tl2(kab) = eb;
        cp.tl1(kba) = eb;
        cp.tl2(kba) = ea;
        cp.tl3(ea) -= w1 * F * cp.dtv(ea);
        cp.tl3(eb) += w2 * F * cp.dtv(eb);
        // The coupling goes into the row only if that block takes part in transport; a zero here
        // keeps the identity row free of neighbours.
        cp.tl3(kab) = transport_block(r, ea) ? -w2 * F * cp.dtv(ea) : 0.0;
        cp.tl3(kba) = transport_block(r, eb) ? w1 * F * cp.dtv(eb) : 0.0;
    }
    cp.tnz = nz;
    identity_rows(r);
}

// Call after matrixc_implicit and before the first diffusion_lhs, so that the copy holds no
// component's diffusion.
void save_matrix(Run& r) {
    auto& cp = r.cpl;
    const i64 nz = cp.tnz;
    cp.ll1.grow(nz);
    cp.ll2.grow(nz);
    cp.ll3.grow(nz);
    std::copy_n(cp.tl1.data(), nz, cp.ll1.data());
    std::copy_n(cp.tl2.data(), nz, cp.ll2.data());
    std::copy_n(cp.tl3.data(), nz, cp.ll3.data());
    cp.nz_saved = nz;
}

// Only the indices and the count come back; diffusion_lhs restores the values.
void restore_indices(Run& r) {
    auto& cp = r.cpl;
    std::copy_n(cp.ll1.data(), cp.nz_saved, cp.tl1.data());
    std::copy_n(cp.ll2.data(), cp.nz_saved, cp.tl2.data());
    cp.tnz = cp.nz_saved;
}

void diffusion_lhs(Run& r, i64 k) {
    r.vers.call("DIFFUSION_LHS", "DIFFUSION_LHS    1.0     16 Dec 2015", "LHS DIFFUSION MATRIX TERM FOR SOLUTE TRANSPORT");
    auto& d = r.drv;
    auto& cp = r.cpl;
    const i64 nel = d.nn.nel;
    // Starting from the saved values keeps the previous component's diffusion and decay terms from
    // piling up.
    std::copy_n(cp.ll3.data(), cp.nz_saved, cp.tl3.data());
    for (i64 c = 1; c <= d.nn.ncon; ++c) {
        const i64 ea = d.c1(c), eb = d.c2(c);
        const double D1 = cp.deff(k, ea), D2 = cp.deff(k, eb);
        const double d1 = d.c3(c), d2 = d.c4(c);
        // Distance-weighted harmonic mean, as for two resistances in series, so a zero on either
        // side blocks diffusion. Distances of 0.5 each with 1e-9 and 3e-9 give 1.5e-9.
        const double m = D1 > 0.0 && D2 > 0.0 ? (d1 + d2) * D1 * D2 / (d2 * D1 + d1 * D2) : 0.0;
        const double g = area_factor(r.flw.afactord, c) * d.c5(c) * m / (d1 + d2);
        // Stored before the zero check so that no value of an earlier component remains.
        if (cp.conn_diff.size() >= c) cp.conn_diff(c) = g;
        if (g == 0.0) continue;
        const i64 kab = nel + 2 * c - 1, kba = nel + 2 * c;
        cp.tl3(kab) = transport_block(r, ea) ? cp.tl3(kab) - cp.dtv(ea) * g : 0.0;
        cp.tl3(kba) = transport_block(r, eb) ? cp.tl3(kba) - cp.dtv(eb) * g : 0.0;
        cp.tl3(ea) += cp.dtv(ea) * g;
        cp.tl3(eb) += cp.dtv(eb) * g;
    }
    identity_rows(r);
}

// Adds to the matrix and to tp4, so diffusion_lhs must have run for component k and tp4 must
// already hold its right-hand side. Blocks with a zone number of 0 or above nzone keep K = 1 and
// no solid, which leaves plain decay; a negative number switches decay off.
void matrixc_kdd(Run& r, i64 k, const KdDecay& kd, const ComponentState& cs) {
    r.vers.call("MATRIXC_KDD", "MATRIXC_Kdd  2.0  20  December 2011", "MODIFY TRANPORT MATRIX FOR SPECIES WITH Kd AND DECAY");
    auto& d = r.drv;
    auto& cp = r.cpl;
    const double dt = d.dtdm.deltex;
    for (i64 n = 1; n <= d.nn.nel; ++n) {
        if (!transport_block(r, n)) continue;   // an identity row stays a copy of its right-hand side
        const i64 z = r.chin.transport.dim2() >= 8 ? r.chin.transport(n, 8) : 0;
        double K = 1.0, rhos = 0.0, lam = kd.lambda;
        if (z >= 1 && z <= kd.nzone) {
            K = kd.kd[z - 1];
            rhos = kd.rhos[z - 1];
        } else if (z < 0) {
            lam = 0.0;
        }
        // A negative lambda asks for a rate that depends on temperature, computed per day and
        // converted to per second.
        if (lam < 0.0) lam = std::exp(kd.a - kd.b / (d.e6(n) + 273.15)) / 86400.0;
        const double ps = cp.phisat(n, 1);
        // Without a solid density K acts as a retardation factor. With ps = 0.2, K = 3 and dt *
        // lam = 0.1 the added 0.46 brings a storage term of 0.2 to 0.66, which is 0.2 * 3 * 1.1.
        if (rhos == 0.0 && K >= 1.0) {
            cp.tp4(n) += cp.phisatold(n, 1) * cs.utold(n, k) * (K - 1.0);
            cp.tl3(n) += ps * (dt * lam * K + K - 1.0);
        } else if (rhos > 0.0 && K >= 0.0) {
            // With a solid density K multiplies the mass of solid per volume of medium, and the
            // sorbed amount decays along with the dissolved one.
            cp.tl3(n) += ps * dt * lam + (1.0 - d.e4(n)) * rhos * K * (lam * dt + 1.0);
            cp.tp4(n) += (1.0 - r.flw.solute10(n)) * cs.utold(n, k) * rhos * K;
        }
    }
}

}  // namespace kx::coupling
