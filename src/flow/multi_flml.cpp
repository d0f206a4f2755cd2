// Assembly of the saturated/unsaturated single-phase fluid module: isothermal
// mass balances, the potential of each phase taken from its capillary-pressure
// word. Triplet layout, flow states, derivatives and the residual maximum are
// those of the general assembly.
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "flow/flow_needs.hpp"
#include "flow/multi.hpp"

namespace kx::flow {

namespace {

using fmt::E;
using fmt::ES;
using fmt::I;

void lst(Run& r, const std::string& s) { r.out().write(s); }

struct Geometry : detail::ConnGeometry {
    bool gravity_only = false;   // a material without grain density: no capillary potential
};

// Lets the caller address a state by phase and word, both counted from 1. With pw = 10, ph(2, 4)
// reads w[14], the density of phase 2. Nothing is copied, so a View lives only as long as the
// state array keeps its storage.
struct View {
    const double* w;   // word 1 of the state is w[1]
    i64 pw;
    double ph(i64 p, i64 word) const { return w[(p - 1) * pw + word]; }
};

// Mass flows F[1..NK] into the first element for one flow state.
void flow_terms(Run& r, const Geometry& g, i64 m, i64 o1, i64 o2, const View& s1, const View& s2, const View& u1,
                const View& u2, double* F) {
    auto& fs = r.flw;
    const auto& nn = r.drv.nn;
    const i64 nk = nn.nk, nb = nn.nb, nph = nn.nph, mop3 = r.drv.svz.mop[3], mop11 = r.drv.svz.mop[11];
    for (i64 k = 1; k <= nk; ++k) F[k] = 0.0;
    // From level 6 the unperturbed state m = 1 is printed; the perturbed states follow only from
    // level 8.
    if (mop3 >= 6 && (m == 1 || mop3 >= 8)) {
        lst(r, "");
        lst(r, "   *** FLUX NO." + I(m, 3) + "  SECONDARY INDICES (" + I(o1, 5) + I(o2, 5) + ")");
    }
    for (i64 p = 1; p <= nph; ++p) {
        double k1, k2;
        // ISOT 1 to 3 selects the permeability direction and 10 closes the connection. Other
        // values, negative ones included, take direction 3, and area_factor may still change the
        // result below.
        if (g.isot >= 1 && g.isot <= 3) {
            k1 = r.drv.perm(g.isot, g.n1, 1);
            k2 = r.drv.perm(g.isot, g.n2, 1);
        } else if (g.isot == 10) {
            k1 = k2 = 0.0;
        } else {
            k1 = r.drv.perm(3, g.n1, 1);
            k2 = r.drv.perm(3, g.n2, 1);
        }
        if (r.drv.ran2 != 0) {
            k1 *= r.drv.e7(g.n1);
            k2 *= r.drv.e7(g.n2);
        }
        // Formed before area_factor can change k1 and k2, so kh keeps the values from before that
        // call.
        const double kh = g.H(k1, k2);
        const i64 sol = (g.i - 1) * nph + p;
        // Cleared first because the branches below may skip the phase, which would otherwise leave
        // the values of an earlier assembly.
        if (m == 1) {
            fs.porvel(sol) = 0.0;
            fs.solute1(sol) = 0.0;
        }
        const double S1 = s1.ph(p, 1), S2 = s2.ph(p, 1);
        double kr1 = s1.ph(p, 2), kr2 = s2.ph(p, 2);
        const double mu1 = s1.ph(p, 3), mu2 = s2.ph(p, 3), r1 = s1.ph(p, 4), r2 = s2.ph(p, 4);
        const double pc1 = s1.ph(p, 6), pc2 = s2.ph(p, 6);
        double fnpm = 0.0, w1 = 0.5, w2 = 0.5, rhox = 0.0, dr = 0.0, dmobi = 0.0, kint = 0.0;
        bool flows = !(kr1 == 0.0 && kr2 == 0.0) && k1 != 0.0 && k2 != 0.0;
        double dr0 = 0.0, wden = 0.5;
        // The gravity term uses the mean density of both sides. Where the phase is absent on one
        // side (density 0), the other side's density counts alone instead of being halved.
        if (flows) {
            if (r1 == 0.0) wden = 0.0;
            else if (r2 == 0.0) wden = 1.0;
            rhox = wden * r1 + (1.0 - wden) * r2;
            // dr0 is the gradient of the unperturbed states. Choosing the upstream side by it
            // keeps that side the same in all states m, so a difference quotient doesn't jump when
            // a perturbation reverses dr.
            const double rhox0 = wden * u1.ph(p, 4) + (1.0 - wden) * u2.ph(p, 4);
            if (g.gravity_only) {
                dr = -g.gb * rhox;
                dr0 = -g.gb * rhox0;
            } else {
                // A positive gradient drives flow from element 2 into element 1. With pc1 =
                // -20000, pc2 = -10000, d = 2 and gb = 0, dr = 5000.
                dr = (pc2 - pc1) / g.d - g.gb * rhox;
                dr0 = (u2.ph(p, 6) - u1.ph(p, 6)) / g.d - g.gb * rhox0;
            }
            // The upstream element holds none of this phase, so there is nothing to carry.
            if ((dr0 > 0.0 && S2 == 0.0) || (dr0 < 0.0 && S1 == 0.0)) flows = false;
        }
        if (flows) {
            // With wup = 1 and dr0 > 0, w1 = 0 and w2 = 1: element 2 is fully upstream. The two
            // lines after this override the choice where a density is 0, so that an absent phase
            // lends no mobility or mass fractions.
            if (fs.upstream_switch == 0) w1 = dr0 > 0.0 ? 1.0 - r.drv.dg.wup : r.drv.dg.wup;
            else w1 = wden;
            if (r1 == 0.0) w1 = 0.0;
            if (r2 == 0.0) w1 = 1.0;
            w2 = 1.0 - w1;
            const double A = detail::area_factor(r, g, dr0, S1, S2, k1, k2, kr1, kr2);
            fs.afactor(g.i) = A;
            // MOP(11) sets two choices. 0 and 2 weight the mobility upstream, 1 and 3 by wden; 0
            // and 1 take the upstream permeability, 2 and 3 the harmonic mean. 4 takes the
            // harmonic mean of the permeability-mobility products, and kint then serves the
            // printout only.
            if (mop11 == 4) {
                kint = kh;
                dmobi = g.H(k1 * kr1 / mu1, k2 * kr2 / mu2);
            } else {
                kint = mop11 <= 1 ? (dr0 > 0.0 ? k2 : k1) : kh;
                if (g.del1 == 0.0 || g.del2 == 0.0) kint = std::min(k1, k2);
                dmobi = (w1 * kr1 / mu1 + w2 * kr2 / mu2) * kint;
            }
            if (m == 1) {
                fs.solute1(sol) = dmobi * dr;
                // Dividing the volume flux by the weighted phase content of the pores gives the
                // pore velocity; with no content it stays 0.
                const double den = w1 * S1 * g.phi1 + w2 * S2 * g.phi2;
                if (den != 0.0) fs.porvel(sol) = dmobi * dr / den;
            }
            // The carried density normally uses the mobility weights, unlike the gravity term. A
            // nonzero MOP(18) keeps the mean density while both sides hold the phase.
            if (r.drv.svz.mop[18] == 0 || S1 == 0.0 || S2 == 0.0) rhox = w1 * r1 + w2 * r2;
            fnpm = g.area * dr * A * dmobi * rhox;
        }
        for (i64 k = 1; k <= nk; ++k) F[k] += (w1 * s1.ph(p, nb + k) + w2 * s2.ph(p, nb + k)) * fnpm;
        if (m == 1) fs.compo(sol) = fnpm;
        if (mop3 >= 7 && (mop3 >= 9 || m == 1)) {
            lst(r, std::string(9, ' ') + "NP =" + I(p, 2) + "     SECONDARY INDICES (" + I(o1 + (p - 1) * s1.pw, 5) +
                       I(o2 + (p - 1) * s2.pw, 5) + ")" + std::string(15, ' ') + "    PER1 = " + E(k1, 12, 6) +
                       " PER2= " + E(k2, 12, 6) + "   PERI = " + E(kint, 12, 6));
            lst(r, "       S1   = " + E(S1, 12, 6) + "  REL1 = " + E(kr1, 12, 6) + "  VIS1 = " + E(mu1, 12, 6) +
                       "  RHO1 = " + E(r1, 12, 6) + "  H1 = " + E(s1.ph(p, 5), 12, 6) + "  PCAP1 = " + E(pc1, 12, 6));
            lst(r, "       S2   = " + E(S2, 12, 6) + "  REL2 = " + E(kr2, 12, 6) + "  VIS2 = " + E(mu2, 12, 6) +
                       "  RHO2 = " + E(r2, 12, 6) + "  H2 = " + E(s2.ph(p, 5), 12, 6) + "  PCAP2 = " + E(pc2, 12, 6));
            lst(r, "       DMOBI= " + E(dmobi, 12, 6) + "  RHOX = " + E(rhox, 12, 6) + "    DR = " + E(dr, 12, 6) +
                       "  FNPM = " + E(fnpm, 12, 6));
            detail::listing_values(r, "     * FLOW TERMS", F + 1, nk, false);
        }
    }
}

}  // namespace

// Accumulation terms come first, then sources, then connections, each adding to the residuals or
// triplets begun before. Iteration 1 must run first in a step, since it stores the masses that
// later iterations subtract.
void multi_flml(Run& r) {
    auto& fs = r.flw;
    const auto& nn = r.drv.nn;
    const i64 nela = r.drv.bc, neq = nn.neq, nk = nn.nk, nk1 = nn.nk1, nph = nn.nph, nel = nn.nel;
    const i64 pw = nn.phase_words, nsec = nn.nsec, nst = neq + 1;
    const i64 mop3 = r.drv.svz.mop[3], iter = r.drv.cyc.iter;
    const bool first = ++fs.multi_flml_calls == 1;
    if (first) {
        r.vers.call("MULTI_FLML", "MULTI_FLML 1.0      21 December  2026",
                    "ASSEMBLE ACCUMULATION AND FLOW TERMS FOR SATURATED/UNSATURATED FLOW");
        fs.upstream_switch = r.drv.svz.mop[11] % 2;
        r.drv.contst.nerm = 1;
    }
    detail::size_arrays(r);
    for (i64 n = 1; n <= nel; ++n) fs.afactorr(n) = 1.0;
    if (mop3 >= 2) {
        lst(r, "");
        lst(r, " $$$$$$$$$$ SUBROUTINE MULTI $$$$$$$$$$   ---   [KCYC,ITER] = [" + I(r.drv.cyc.kcyc, 4) + "," +
                   I(iter, 3) + "]");
        lst(r, "");
    }
    if (mop3 >= 3) {
        lst(r, " ===== ACCUMULATION TERMS =====   MASS BALANCES FIRST, ENERGY BALANCE LAST");
        lst(r, "");
    }
    // The pointer starts one word early so that w[1] is the first word. With nst = 2 and nsec =
    // 20, state(2, 1) points at offset 39 and w[1] is data()[40].
    auto state = [&](i64 n, i64 m) { return r.fl.secpar.data() + ((n - 1) * nst + (m - 1)) * nsec - 1; };
    const i64 mopr1 = r.drv.mop_react.mopr[1];
    // Holds in iteration 1 only: the stored starting mass then uses the solute10 porosity, while
    // later iterations use e4.
    const bool chem_porosity = iter == 1 && (mopr1 == 0 || mopr1 > 2) && r.chin.control2.size() >= 3 &&
                               r.chin.control2(3) == 1 && fs.solute10.size() >= nela;
    i64 nz = 0;
    double M[5][6];
    for (i64 n = 1; n <= nela; ++n) {
        const i64 row0 = (n - 1) * neq, v0 = (n - 1) * nk1;
        const double phi = chem_porosity ? fs.solute10(n) : r.drv.e4(n);
        const double compr = r.drv.soli.compr[static_cast<std::size_t>(r.drv.e2(n))];
        double phim = phi;
        for (i64 m = 1; m <= nst; ++m) {
            for (i64 k = 1; k <= nk; ++k) M[k][m] = 0.0;
            // State 2 perturbs the first primary variable, so only there does its increment p3
            // join the accumulated change p2 in the porosity.
            if (r.drv.p1(v0 + 1) >= 1.0) {
                const double dx = fs.p2(v0 + 1) + (m == 2 ? r.fl.p3(v0 + 1) : 0.0);
                phim = phi + compr * phi * dx;
            } else {
                phim = phi;
            }
            const double* w = state(n, m);
            for (i64 p = 1; p <= nph; ++p) {
                const double a = phim * w[(p - 1) * pw + 1] * w[(p - 1) * pw + 4];
                for (i64 k = 1; k <= nk; ++k) M[k][m] += a * w[(p - 1) * pw + nn.nb + k];
            }
        }
        if (mop3 >= 3) {
            double v[5];
            for (i64 k = 1; k <= neq; ++k) v[k - 1] = M[k][1];
            detail::listing_values(r, "       AT ELEMENT *" + fmt::A(r.drv.e1(n), 5) + "*   ", v, neq, true);
        }
        for (i64 k = 1; k <= neq; ++k) {
            for (i64 j = 1; j <= neq; ++j) {
                ++nz;
                fs.l1(nz) = row0 + k;
                fs.l2(nz) = row0 + j;
                // Forward difference with reversed sign: a mass rising from 100 to 100.5 for an
                // increment of 0.01 gives -50.
                double v = -(M[k][1 + j] - M[k][1]) / r.fl.p3(v0 + j);
                // Without pores the mass rows would be all zero here; the unit diagonal keeps them
                // from being singular.
                if (phim == 0.0 && j == k && k != nk1) v = 1.0;
                fs.l3(nz) = v;
            }
        }
        for (i64 k = 1; k <= neq; ++k) {
            if (iter == 1) {
                fs.p5(row0 + k) = M[k][1];
                fs.p4(row0 + k) = 0.0;
            } else {
                fs.p4(row0 + k) = M[k][1] - fs.p5(row0 + k);
            }
        }
    }
    r.drv.ammis.nz = nz;
    if (nn.nogn > 0) qu(r);
    // Leaves before the connections and the residual maximum, so neither is updated for this
    // iteration.
    if (fs.konit.fail == 3) return;
    detail::refresh_capillary(r, first);

    const double fordex = r.drv.dtdm.fordex;
    // Room for NEQ up to 4: rows 1 to 4 and 2 * 4 + 1 = 9 flow states, index 0 unused.
    double F[5][10];
    for (i64 i = 1; i <= nn.ncon; ++i) {
        const i64 n1 = r.drv.c1(i), n2 = r.drv.c2(i);
        // Elements beyond nela are inactive. A connection with one active side still counts, with
        // factor 0 for the other side.
        if (n1 == 0 || n2 == 0 || (n1 > nela && n2 > nela)) continue;
        Geometry g;
        detail::connection_geometry(r, i, g);
        g.gravity_only = r.drv.solid.drok[static_cast<std::size_t>(g.mat1)] <= 0.0 ||
                         r.drv.solid.drok[static_cast<std::size_t>(g.mat2)] <= 0.0;
        const double fac1 = n1 <= nela ? fordex / r.drv.e3(n1) : 0.0;
        const double fac2 = n2 <= nela ? fordex / r.drv.e3(n2) : 0.0;
        if (mop3 >= 4) detail::connection_header(r, g, fac1, fac2);
        const View u1{state(n1, 1), pw}, u2{state(n2, 1), pw};
        double Fm[5];
        for (i64 m = 1; m <= 2 * neq + 1; ++m) {
            // State 1 is unperturbed, the next NEQ perturb element 1, the last NEQ element 2. With
            // NEQ = 2, m = 3 gives m1 = 3, m2 = 1, and m = 4 gives m1 = 1, m2 = 2.
            const i64 m1 = m <= nst ? m : 1, m2 = m <= nst ? 1 : m - neq;
            const View s1{state(n1, m1), pw}, s2{state(n2, m2), pw};
            flow_terms(r, g, m, ((n1 - 1) * nst + m1 - 1) * nsec, ((n2 - 1) * nst + m2 - 1) * nsec, s1, s2, u1, u2, Fm);
            for (i64 k = 1; k <= nk; ++k) F[k][m] = Fm[k];
        }
        detail::scatter_connection(r, n1, n2, fac1, fac2, F, nz);
    }
    r.drv.ammis.nz = nz;
    detail::residual_maximum(r);
}

}  // namespace kx::flow
