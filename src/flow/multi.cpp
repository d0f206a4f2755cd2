/*
 * Builds one iteration's residuals (p4) and Jacobian triplets (l1 row, l2 column, l3 value) for
 * multiphase flow with optional heat. multi fills each element's accumulation terms and diagonal
 * block, applies sources and refreshes capillary pressures, then evaluates every connection's
 * flows for the unperturbed state and for one perturbed state per unknown on either side.
 * Differences between those flows become derivatives, which the scatter routines add to the
 * diagonal blocks and append as off-diagonal triplets. Large meshes form the flows in parallel and
 * assemble them in connection order, others go connection by connection. The element states and
 * the increments must be in place before multi runs, and residual_maximum comes last because it
 * needs the finished residuals.
 */
#include "flow/multi.hpp"

#include <atomic>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "flow/flow_needs.hpp"
#include "fluid/report.hpp"
#include "fluid/thermal_cond.hpp"
#include "common/parallel.hpp"
#include "coupling/membrane.hpp"
#include "fluid/eos.hpp"

namespace kx::flow {

namespace {

using fmt::E;
using fmt::ES;
using fmt::I;

void lst(Run& r, const std::string& s) { r.out().write(s); }

// The per-element area factor, written by every connection of the element; an
// atomic store, as connections are evaluated in parallel on large meshes.
void set_afr(Storage& fs, i64 n, double v) { std::atomic_ref<double>(fs.afactorr(n)).store(v, std::memory_order_relaxed); }

// Lines of values, `per` to a line, each as a blank and the given edit.
void value_lines(Run& r, std::string head, const double* v, i64 n, bool es) {
    std::string l = std::move(head);
    for (i64 k = 0; k < n; ++k) {
        l += " " + (es ? ES(v[k], 12, 5) : E(v[k], 12, 6));
        // The second test stops a break after the final value, which the write after the loop
        // prints: 8 values give one line, 9 give two. With n = 0 the head is still written.
        if ((k + 1) % 8 == 0 && k + 1 < n) {
            lst(r, l);
            l.clear();
        }
    }
    lst(r, l);
}

}  // namespace

namespace detail {
// Sizes the assembly arrays to the problem once the counts are known.
void size_arrays(Run& r) {
    auto& f = r.flw;
    const auto& nn = r.drv.nn;
    const i64 nela = r.drv.bc, neq = nn.neq, ncon = nn.ncon, nph = nn.nph;
    // One NEQ x NEQ block per active element and two per connection, plus one spare place. With
    // nela = 100, neq = 3 and ncon = 250 that is 900 + 4500 + 1 = 5401. l1, l2 and l3 are sized
    // together, so the size of l3 speaks for all three.
    const i64 nz_cap = nela * neq * neq + 2 * neq * neq * ncon + 1;
    if (f.l3.size() < nz_cap) {
        f.l1.resize(nz_cap, 0);
        f.l2.resize(nz_cap, 0);
        f.l3.resize(nz_cap, 0.0);
    }
    if (f.p4.size() < nela * neq + 1) f.p4.resize(nela * neq + 1, 0.0);
    if (f.p5.size() < nela * neq) f.p5.resize(nela * neq, 0.0);
    // The size of c8 stands for the whole group of per-connection arrays, so an array added here
    // must be sized by the same count or it may be left short.
    if (f.c8.size() < ncon) {
        f.c8.resize(ncon, 0.0);
        f.c11.resize(ncon, 0.0);
        f.compo.resize(ncon * nph, 0.0);
        f.solute1.resize(ncon * nph, 0.0);
        f.porvel.resize(ncon * nph, 0.0);
        f.fmoldif.resize(nn.nk * nph * ncon, 0.0);
        f.afactor.resize(ncon, 1.0);
        f.afactord.resize(ncon, 1.0);
        f.reynolds.resize(ncon, 0.0);
        f.friction.resize(ncon, 0.0);
    }
    if (f.afactorr.size() < nn.nel) f.afactorr.resize(nn.nel, 1.0);
    const i64 nogn = nn.nogn;
    if (f.g16.size() < nogn) f.g16.grow(nogn, 0.0);
    if (f.g17.size() < nogn) f.g17.grow(nogn, 0.0);
    if (f.g26.dim2() < nogn) f.g26.resize(4, nogn, 0.0);
}

}  // namespace detail

namespace {

using detail::size_arrays;

// The view of one element state that the flow terms read.
struct State {
    const double* w = nullptr;   // word 1 of the state in secpar is w[1]
    double P = 0.0;              // pressure of the state
    // Words are counted from 1 within a phase's block: with pw = 9, word 4 of phase 2 is w[13].
    // The flow terms read word 1 as saturation, 2 as relative permeability, 3 as viscosity, 4 as
    // density, 5 as enthalpy, 6 as capillary pressure and nb + k as the mass fraction of component
    // k. Word 3 of phase 3 also serves as a multiplier on the permeability of all phases.
    double ph(i64 p, i64 word, i64 pw) const { return w[(p - 1) * pw + word]; }
};

// A connection's geometry plus the values that stay the same over its flow states. The flows
// lambda in multi fills the added fields after connection_geometry and before any flow state is
// evaluated.
struct Conn : detail::ConnGeometry {
    // Pressure gradient between the two unperturbed states. The flow direction is judged from it,
    // so a perturbation cannot flip the upstream side and put a jump into the finite differences.
    double dpx0 = 0;
    double u_prev = 0;   // liquid Darcy velocity of the previous assembly
    double c12 = 0;      // radiative (negative: no conductive) heat exchange factor
    // Absolute permeabilities of the two sides, the same for every flow state
    // unless the wellbore model updates them state by state (fixed_k false).
    bool fixed_k = false;
    // Filled when fixed_k is true; otherwise advection asks side_permeabilities again for each
    // phase and state.
    double k1 = 0, k2 = 0;
    double kl1 = 0, kl2 = 0;   // Klinkenberg factors of the two sides' rock types
    bool wellbore = false;     // ISOT 5 with the wellbore flow model
};

// Copies of the run's counts and options for one assembly, so that the inner loops need not look
// them up. A copy does not follow later changes to the run, so an option changed after
// construction must be changed here too.
struct Ctx {
    Run& r;
    i64 nk, nk1, neq, nph, nb, pw, nsec, nstates;
    i64 mop3;
    double wup;
    bool kth_tables = false;   // some source scales its element's conductivity by a time table
    bool thermal = false;      // the heat balance is solved (NEQ = NK + 1)
    // options the flow terms read for every state and phase, fixed for one assembly
    i64 mop11 = 0, mop17 = 0, mop18 = 0, mop24 = 0, upstream = 0, liquid = 0, iter = 0;
    bool diffusion = false;    // NB = 8 with more than one component: diffusive fluxes
    bool need_kh = false;      // the harmonic-mean permeability is used or printed
    bool plain = false;        // no diffusion and no per-phase printout
    // per element and phase (n - 1) NPH + p: immobile in every state of the
    // element, with finite mass fractions (set for the phase-by-phase path)
    const unsigned char* still = nullptr;
    Ctx(Run& run) : r(run) {
        const auto& nn = r.drv.nn;
        nk = nn.nk;
        nk1 = nn.nk1;
        neq = nn.neq;
        nph = nn.nph;
        nb = nn.nb;
        pw = nn.phase_words;
        nsec = nn.nsec;
        // The unperturbed state plus one perturbed state for each of the NEQ unknowns.
        nstates = neq + 1;
        mop3 = r.drv.svz.mop[3];
        wup = r.drv.dg.wup;
        thermal = neq == nk1;
        const auto& mop = r.drv.svz.mop;
        mop11 = mop[11];
        mop17 = mop[17];
        mop18 = mop[18];
        mop24 = mop[24];
        upstream = r.flw.upstream_switch;
        liquid = r.fl.parnp[1];
        iter = r.drv.cyc.iter;
        diffusion = nb == 8 && nk > 1;
        need_kh = mop11 >= 2 || mop3 >= 7;
        plain = !diffusion && mop3 < 7;
        for (i64 j = 1; j <= std::min(nn.nogn, r.drv.kthtable.size()); ++j)
            if (r.drv.kthtable(j) > 0) kth_tables = true;
    }
    // The heat flow of a flow state enters the Jacobian only when the heat balance
    // is solved; otherwise only the unperturbed state's (the printed heat flow) is
    // needed, and every state's when the conductivity model prints its steps.
    bool heat_flow(i64 m) const { return thermal || m == 1 || mop3 >= 6; }
    // The trailing -1 makes the pointer 1-based, so w[1] is the state's first word. With nsec = 29
    // and nstates = 4, state 3 of element 2 starts at offset (4 + 2) * 29 = 174, and the pointer
    // stands at 173.
    const double* state_ptr(i64 n, i64 m) { return r.fl.secpar.data() + ((n - 1) * nstates + (m - 1)) * nsec - 1; }
    // State m perturbs unknown m - 1 and pressure is the first unknown, so state 2 alone adds the
    // increment; the states after it share the unperturbed pressure.
    double pressure(i64 n, i64 m) {
        const i64 o = (n - 1) * nk1 + 1;
        double p = r.drv.p1(o) + r.flw.p2(o);
        if (m == 2) p += r.fl.p3(o);
        return p;
    }
    i64 off(i64 n, i64 m) const { return ((n - 1) * nstates + (m - 1)) * nsec; }
};

// Interpolates between the dry and the wet conductivity by liquid saturation, with its square root
// when mop[10] is 0 and linearly otherwise. Dry 1.5, wet 2.5 and sl = 0.25 give 2.0 with the root
// and 1.75 without. The max keeps a slightly negative saturation from turning the root into a NaN.
double el_conductivity(Ctx& c, i64 n, i64 mat, double phi, double sl) {
    Run& r = c.r;
    const auto s = static_cast<std::size_t>(mat);
    const double f = r.drv.svz.mop[10] == 0 ? std::sqrt(std::max(sl, 0.0)) : sl;
    const bool elem_law = (r.drv.thermflag_cond[s] >= 1 && r.drv.svz.mop[14] >= 2) || r.drv.mop_react.mopr[9] >= 2;
    if (elem_law && r.drv.thermcon_elem.size() >= n) {
        // Here the wet value is the element's own conductivity, and the dry value is mixed by
        // porosity from the material's dry value and that same element value.
        const double kel = r.drv.thermcon_elem(n);
        const double kd = r.drv.soli.cdry[s] * phi + (1.0 - phi) * kel;
        return kd + f * (kel - kd);
    }
    return r.drv.soli.cdry[s] + f * (r.drv.solid.cwet[s] - r.drv.soli.cdry[s]);
}

// The tables of all sources with a conductivity-factor table lie one after the
// other in source order, so source j's table starts after the points of every
// source before it, whatever element those belong to.
void apply_kthermfac(Ctx& c, i64 n, double& K) {
    if (!c.kth_tables) return;
    Run& r = c.r;
    const double t = r.drv.cyc.sumtim + r.drv.dtdm.deltex;
    i64 o = 0;
    for (i64 j = 1; j <= r.drv.nn.nogn; ++j) {
        if (r.drv.kthtable.size() < j) break;
        const i64 kt = r.drv.kthtable(j);
        if (kt <= 0) continue;
        // Tables are matched by element name, so when several sources name the same element their
        // factors multiply.
        if (r.drv.g4(j) == r.drv.e1(n)) kthermfac(r, j, o, t, K);
        o += kt;
    }
}

// Conduction and radiation between the two states: the heat flow a flow state
// starts from (0 when it is not needed).
template <int NB_ = 0, int NK_ = 0>
double heat_terms(Ctx& c, const Conn& cn, i64 m, const State& s1, const State& s2, double& coni, double& dtx) {
    Run& r = c.r;
    const i64 nb = NB_ > 0 ? NB_ : c.nb;
    const i64 pw = NB_ > 0 && NK_ > 0 ? NB_ + NK_ : c.pw;
    double f = 0.0;
    const double P1 = s1.P, P2 = s2.P;
    const double T1 = s1.w[c.nsec - 1], T2 = s2.w[c.nsec - 1];
    const double c12 = cn.c12;
    const bool heat = c.heat_flow(m);
    // A negative c12 drops conduction and leaves radiation with its absolute value; zero leaves
    // conduction alone; a positive value gives both. Without conduction coni and dtx are not
    // written, so callers must preset them.
    if (c12 >= 0.0 && heat) {
        // Phase 1 is the gas, so one minus its saturation is passed as the liquid saturation.
        double K1 = el_conductivity(c, cn.n1, cn.mat1, cn.phi1, 1.0 - s1.ph(1, 1, pw));
        double K2 = el_conductivity(c, cn.n2, cn.mat2, cn.phi2, 1.0 - s2.ph(1, 1, pw));
        auto tstate = [&](const State& s) {
            fluid::ThcondState t;
            t.sg = s.ph(1, 1, pw);
            t.rho_g = s.ph(1, 4, pw);
            t.xs = s.ph(2, nb + 2, pw);
            t.ss = s.ph(3, 1, pw);
            t.T = s.w[c.nsec - 1];
            return t;
        };
        fluid::thcond(r, tstate(s1), tstate(s2), cn.mat1, cn.mat2, cn.phi1, cn.phi2, P1, P2, K1, K2);
        // The time-table factors go on after thcond has run, so they scale the final conductivity
        // of each side.
        apply_kthermfac(c, cn.n1, K1);
        apply_kthermfac(c, cn.n2, K2);
        coni = cn.H(K1, K2);
        // With a zero nodal distance on one side the whole path lies in the other element, and
        // that element's conductivity is used instead of the mean.
        if (cn.del2 == 0.0) coni = K1;
        else if (cn.del1 == 0.0) coni = K2;
        // Positive when element 2 is the hotter one. All flow terms share this sign: positive
        // means into element 1 and out of element 2.
        dtx = (T2 - T1) / cn.d;
        f = cn.area * coni * dtx;
    }
    if (c12 != 0.0 && heat) {
        // Temperatures are held in Celsius, while the fourth-power law needs absolute ones.
        const double a = T2 + 273.15, b = T1 + 273.15;
        f += cn.area * 5.6687e-8 * std::fabs(c12) * (a * a * a * a - b * b * b * b);
    }
    return f;
}

// The advective flow of phase p between the two states of flow state m; sets
// the connection's and the elements' area factors and, for the unperturbed
// state, the phase's velocity words.
struct Advection {
    double af = 1.0;        // the connection's area factor this state leaves (deferred stores)
    // Set and not cleared by advection, so it accumulates over the states and phases evaluated
    // with the same object.
    bool flowed = false;    // the phase flows: both elements' area factors are 1
    double k1 = 0, k2 = 0, kint = 0;
    double S1 = 0, S2 = 0, kr1 = 0, kr2 = 0, mu1 = 0, mu2 = 0, r1 = 0, r2 = 0, h1 = 0, h2 = 0, pc1 = 0, pc2 = 0;
    double fnpm = 0, w1 = 0.5, w2 = 0.5, dmobi = 0, rhox = 0, dr = 0, hnpm = 0;
};

// (Full: every value the flow printout shows, and the area factors stored;
// else only the values the terms use, with the area factors left in `a` for
// the caller to store)
template <int NK_ = 0, int NB_ = 0, bool Full = true>
[[gnu::always_inline]] inline void advection(Ctx& c, const Conn& cn, i64 p, i64 m, i64 m1, i64 m2, const State& s1, const State& s2,
                      const State& u1, const State& u2, double km1, double km2, double dpx, Advection& a) {
    Run& r = c.r;
    auto& fs = r.flw;
    const i64 pw = NB_ > 0 && NK_ > 0 ? NB_ + NK_ : c.pw;
    const i64 nph = c.nph;
    const double P1 = s1.P, P2 = s2.P;
    double k1 = cn.k1, k2 = cn.k2;
    if (!cn.fixed_k) detail::side_permeabilities(r, cn, k1, k2);
    // Gas slip correction, applied to phase 1 alone: a factor of 1e5 at a pressure of 1e6 raises
    // the permeability by 10 percent. The pressure must not be zero.
    if (p == 1) {
        k1 *= 1.0 + cn.kl1 / P1;
        k2 *= 1.0 + cn.kl2 / P2;
    }
    k1 *= km1;
    k2 *= km2;
    // Place of this connection and phase in the per-phase arrays, counted from 1: connection 3,
    // phase 2 with NPH = 3 is place 8.
    const i64 sol = (cn.i - 1) * nph + p;
    // The update overwrites k1 and k2 and stores them in permwbore7. From the fourth iteration on
    // it no longer runs, and side_permeabilities hands out the stored values unchanged, so the
    // permeabilities stop moving while the iteration converges.
    if (cn.wellbore && p == 2 && c.iter <= 3 && std::fabs(cn.u_prev) > 1.4e-5)
        wellboresim(r, cn.i, cn.n1, cn.n2, cn.mat1, cn.mat2, cn.del1, cn.del2, cn.d, k1, k2, cn.gb,
                    std::fabs(cn.u_prev), dpx, m1, m2);
    const double kh = c.need_kh ? cn.H(k1, k2) : 0.0;
    // Cleared first so that a phase that turns out not to flow reports zero velocity. The flows
    // lambda has already copied the old liquid velocity to u_prev, which is why clearing it here
    // does no harm.
    if (m == 1) {
        fs.porvel(sol) = 0.0;
        fs.solute1(sol) = 0.0;
    }
    double S1 = s1.ph(p, 1, pw), S2 = s2.ph(p, 1, pw);
    double kr1 = s1.ph(p, 2, pw), kr2 = s2.ph(p, 2, pw);
    const double mu1 = s1.ph(p, 3, pw), mu2 = s2.ph(p, 3, pw);
    const double r1 = s1.ph(p, 4, pw), r2 = s2.ph(p, 4, pw);
    const double h1 = s1.ph(p, 5, pw), h2 = s2.ph(p, 5, pw);
    const double pc1 = s1.ph(p, 6, pw), pc2 = s2.ph(p, 6, pw);
    double fnpm = 0.0, w1 = 0.5, w2 = 0.5;
    // Zero relative permeability on both sides, or zero permeability on either side, shuts the
    // phase off. ISOT 10 gets its zero advective flow through this test, as side_permeabilities
    // returns zeros for it.
    bool flows = !(kr1 == 0.0 && kr2 == 0.0) && k1 != 0.0 && k2 != 0.0;
    double wden = 0.5, rhox = 0.0, dr = 0.0, dr0 = 0.0, dmobi = 0.0, hnpm = 0.0, kint = 0.0;
    if (flows) {
        // An absent phase has zero density and must not halve the mean: r1 = 0 and r2 = 800 give
        // rhox = 800, not 400.
        if (r1 == 0.0) wden = 0.0;
        else if (r2 == 0.0) wden = 1.0;
        rhox = wden * r1 + (1.0 - wden) * r2;
        // Total driving gradient from pressure, gravity and capillary pressure. A positive value
        // drives the phase from element 2 to element 1.
        dr = dpx - cn.gb * rhox + (pc2 - pc1) / cn.d;
        // The same gradient taken from the unperturbed states. dr sets the size of the flow, while
        // dr0 picks the upstream side for all flow states.
        const double rho0 = wden * u1.ph(p, 4, pw) + (1.0 - wden) * u2.ph(p, 4, pw);
        dr0 = cn.dpx0 - cn.gb * rho0 + (u2.ph(p, 6, pw) - u1.ph(p, 6, pw)) / cn.d;
        // A phase cannot leave an element that holds none of it, so a zero saturation on the
        // upstream side stops the flow whatever the relative permeabilities say.
        if ((dr0 > 0.0 && S2 == 0.0) || (dr0 < 0.0 && S1 == 0.0)) flows = false;
    }
    // The stores differ by path: the full path writes straight to the shared arrays, the other
    // leaves the area factor in `a` and drops the value meant for afactord, which plain_flows
    // stores itself.
    auto put = [&](Arr<double>& v, double x) {
        if constexpr (Full) v(cn.i) = x;
        else if (&v == &fs.afactor) a.af = x;
    };
    auto put_afr = [&](i64 n) {
        if constexpr (Full) set_afr(fs, n, 1.0);
        else a.flowed = true;
    };
    if (!flows) {
        fnpm = 0.0;
        put(fs.afactor, 1.0);
        put(fs.afactord, 1.0);
    } else {
        // With wup = 1 and dr0 > 0 this gives w1 = 0 and w2 = 1, so mobility, enthalpy and mass
        // fractions come wholly from element 2, the upstream side.
        if (c.upstream == 0) w1 = dr0 > 0.0 ? 1.0 - c.wup : c.wup;
        else w1 = wden;
        // A side without the phase has no valid viscosity, enthalpy or mass fractions to mix in,
        // so the full weight moves to the other side.
        if (r1 == 0.0) w1 = 0.0;
        if (r2 == 0.0) w1 = 1.0;
        w2 = 1.0 - w1;
        put_afr(cn.n1);
        double A = 1.0;
        if (p == c.liquid) {
            // The default factors must be stored before area_factor runs, because for ISOT -10 to
            // -12 it replaces them in afactord and afactorr.
            put(fs.afactord, 1.0);
            put_afr(cn.n2);
            // (a connection of non-negative ISOT has no area factor)
            if (cn.isot < 0) A = detail::area_factor(r, cn, dr0, S1, S2, k1, k2, kr1, kr2);
            put(fs.afactor, A);
        } else {
            put(fs.afactor, 1.0);
            put(fs.afactord, 1.0);
            put_afr(cn.n2);
        }
        // mop11 up to 1 takes the upstream element's permeability, 2, 3 and values above 4 take
        // the mean over the two sides, and 4 applies that mean to the whole mobility. In the first
        // two cases a zero nodal distance overrides the choice with the permeability of the
        // opposite side.
        if (c.mop11 <= 1) {
            kint = dr0 > 0.0 ? k2 : k1;
            if (cn.del1 == 0.0) kint = k2;
            if (cn.del2 == 0.0) kint = k1;
            dmobi = (w1 * kr1 / mu1 + w2 * kr2 / mu2) * kint;
        } else if (c.mop11 != 4) {
            kint = kh;
            if (cn.del1 == 0.0) kint = k2;
            if (cn.del2 == 0.0) kint = k1;
            dmobi = (w1 * kr1 / mu1 + w2 * kr2 / mu2) * kint;
        } else {
            kint = kh;
            dmobi = cn.H(k1 * kr1 / mu1, k2 * kr2 / mu2);
        }
        if (m == 1) {
            // Mobility times gradient is the Darcy velocity. Dividing by the weighted saturation
            // times porosity gives the pore velocity: 2e-6 with S = 0.5 and a porosity of 0.2 on
            // the upstream side gives 2e-5. A zero divisor leaves the pore velocity at the zero
            // set above.
            fs.solute1(sol) = dmobi * dr;
            const double den = w1 * S1 * cn.phi1 + w2 * S2 * cn.phi2;
            if (den != 0.0) fs.porvel(sol) = dmobi * dr / den;
        }
        // The gravity term above used the mean density. The transported density is switched to the
        // mobility weights unless mop18 is set and the phase is present on both sides, when the
        // mean is kept.
        if (c.mop18 == 0 || S1 == 0.0 || S2 == 0.0) rhox = w1 * r1 + w2 * r2;
        // Mass flow of the phase, positive into element 1. The area factor A scales the contact
        // area and differs from 1 only for the liquid.
        fnpm = cn.area * dr * A * dmobi * rhox;
        hnpm = w1 * h1 + w2 * h2;
    }
    a.fnpm = fnpm;
    a.w1 = w1;
    a.w2 = w2;
    a.hnpm = hnpm;
    if constexpr (!Full) return;
    a.k1 = k1;
    a.k2 = k2;
    a.kint = kint;
    a.S1 = S1;
    a.S2 = S2;
    a.kr1 = kr1;
    a.kr2 = kr2;
    a.mu1 = mu1;
    a.mu2 = mu2;
    a.r1 = r1;
    a.r2 = r2;
    a.h1 = h1;
    a.h2 = h2;
    a.pc1 = pc1;
    a.pc2 = pc2;
    a.dmobi = dmobi;
    a.rhox = rhox;
    a.dr = dr;
}

// The stores of a phase immobile on both sides (no gas in the brine region, no
// solid salt): those of the full path's zero flow.
inline void immobile_velocity(Ctx& c, const Conn& cn, i64 p) {
    auto& fs = c.r.flw;
    const i64 sol = (cn.i - 1) * c.nph + p;
    fs.porvel(sol) = 0.0;
    fs.solute1(sol) = 0.0;
    fs.compo(sol) = 0.0;
}

// Adds the two area-factor stores to those of immobile_velocity. plain_flows calls the shorter one
// instead, since it stores the factors once at the end.
inline void immobile_phase(Ctx& c, const Conn& cn, i64 p, i64 m) {
    auto& fs = c.r.flw;
    fs.afactor(cn.i) = 1.0;
    fs.afactord(cn.i) = 1.0;
    if (m == 1) immobile_velocity(c, cn, p);
}

// Flow terms F(1..NK1) of connection cn for element states s1 (of N1) and s2 (of N2).
// NK_ and NPH_ fix the component and phase counts at compile time for the
// common modules (0: taken from the run).
template <int NK_, int NPH_, int NB_ = 0>
void flow_terms(Ctx& c, const Conn& cn, i64 m, i64 m1, i64 m2, const State& s1, const State& s2, const State& u1,
                const State& u2, double* Fout) {
    // the terms are summed in a local array (it aliases no state word) and
    // stored once at the end
    double F[5];
    Run& r = c.r;
    auto& fs = r.flw;
    const i64 nk = NK_ > 0 ? NK_ : c.nk, nph = NPH_ > 0 ? NPH_ : c.nph;
    const i64 nb = NB_ > 0 ? NB_ : c.nb;
    const i64 nk1 = nk + 1, pw = NB_ > 0 && NK_ > 0 ? NB_ + NK_ : c.pw;
    for (i64 k = 1; k <= nk1; ++k) F[k] = 0.0;
    const double P1 = s1.P, P2 = s2.P;
    const double dpx = (P2 - P1) / cn.d;
    const double T1 = s1.w[c.nsec - 1], T2 = s2.w[c.nsec - 1];
    double coni = 0.0, dtx = 0.0;
    F[nk1] = heat_terms<NB_, NK_>(c, cn, m, s1, s2, coni, dtx);
    // Levels 6 and 7 print the unperturbed state only; from level 8 on all flow states are
    // printed.
    if (c.mop3 >= 6 && (m == 1 || c.mop3 >= 8)) {
        lst(r, "");
        lst(r, "   *** FLUX NO." + I(m, 3) + "  SECONDARY INDICES (" + I(c.off(cn.n1, m1), 5) + I(c.off(cn.n2, m2), 5) +
                   ")" + std::string(15, ' ') + "      P1 = " + E(P1, 12, 6) + "  P2 = " + E(P2, 12, 6) +
                   "    DPX = " + E(dpx, 12, 6));
        lst(r, std::string(21, ' ') + "       CONI = " + E(coni, 12, 6) + "    T1 = " + E(T1, 12, 6) + "    T2 = " +
                   E(T2, 12, 6) + " DTX = " + E(dtx, 12, 6) + "   FNK1 = " + E(F[nk1], 12, 6));
    }
    const i64 mop24 = c.mop24;
    // the relative-permeability modifiers of phase 3, the same for every phase
    const double km1 = s1.ph(3, 3, pw), km2 = s2.ph(3, 3, pw);
    for (i64 p = 1; p <= nph; ++p) {
        if (c.plain && !cn.wellbore && s1.ph(p, 2, pw) == 0.0 && s2.ph(p, 2, pw) == 0.0) {
            // a phase immobile on both sides: the zero flow of the full path below,
            // with the same stores and the same (zero) additions
            const double w = 0.5, fnpm = 0.0, hnpm = 0.0;
            immobile_phase(c, cn, p, m);
            // The products with a zero flow are not skipped, because a non-finite mass fraction
            // then gives the same NaN as the full path and does not pass unnoticed.
            for (i64 k = 1; k <= nk; ++k) F[k] += (w * s1.ph(p, nb + k, pw) + w * s2.ph(p, nb + k, pw)) * fnpm;
            F[nk1] += fnpm * hnpm;
            continue;
        }
        Advection a;
        advection<NK_, NB_>(c, cn, p, m, m1, m2, s1, s2, u1, u2, km1, km2, dpx, a);
        const i64 sol = (cn.i - 1) * nph + p;
        const double fnpm = a.fnpm, w1 = a.w1, w2 = a.w2;
        // components, with diffusion
        for (i64 k = 1; k <= nk; ++k) {
            const double x1 = s1.ph(p, nb + k, pw), x2 = s2.ph(p, nb + k, pw);
            F[k] += (w1 * x1 + w2 * x2) * fnpm;
        }
        if (c.diffusion) {
            const double be = r.drv.bind.be;
            // The sign of the coefficient selects the law: a non-negative one multiplies words 7
            // and 8 of the phase, while a negative one has its size multiplied by porosity,
            // saturation and density.
            auto condp = [&](const State& s, double phi, i64 ph, double dcoef) {
                if (dcoef >= 0.0) return dcoef * s.ph(ph, 7, pw) * s.ph(ph, 8, pw);
                return -dcoef * phi * s.ph(ph, 1, pw) * s.ph(ph, 4, pw);
            };
            // Diffusing vapour carries the last state word of the element it leaves, element 2 for
            // a positive q, and adds nothing if that element has no gas.
            auto vapour_heat = [&](double q) {
                if (q > 0.0 && s2.ph(1, 1, pw) != 0.0) F[nk1] += q * s2.w[c.nsec];
                else if (q < 0.0 && s1.ph(1, 1, pw) != 0.0) F[nk1] += q * s1.w[c.nsec];
            };
            // With mop24 = 0 the diffusion of gas and liquid is combined into one flux, so it is
            // formed once, in the pass of phase 2. With mop24 = 1 each phase gets its own flux in
            // its own pass.
            if (mop24 == 0 && p == 2) {
                for (i64 k = 1; k <= c.nk; ++k) {
                    const double dl = r.drv.dipa_at(2, k), dg = r.drv.dipa_at(1, k);
                    if (dl == 0.0 && dg == 0.0) continue;
                    const double dxl = s2.ph(2, nb + k, pw) - s1.ph(2, nb + k, pw);
                    // Ratio of the gas to the liquid mass-fraction difference. It lets the gas
                    // part ride on the liquid gradient: differences of 0.01 and 0.02 give dxr =
                    // 0.5, and conductances of 4 for gas and 1 for liquid add up to 0.5 * 4 + 1 =
                    // 3. With no liquid difference the ratio is set to 0 to avoid the division,
                    // and q is then zero as well.
                    const double dxr = dxl == 0.0 ? 0.0 : (s2.ph(1, nb + k, pw) - s1.ph(1, nb + k, pw)) / dxl;
                    const double dl1 = condp(s1, cn.phi1, 2, dl), dl2 = condp(s2, cn.phi2, 2, dl);
                    double dg1, dg2;
                    if (k == 1 && be != 0.0 && dg >= 0.0) {
                        dg1 = s1.ph(1, 4, pw) * s1.ph(1, 8, pw) * be * dg;
                        dg2 = s2.ph(1, 4, pw) * s2.ph(1, 8, pw) * be * dg;
                    } else {
                        dg1 = condp(s1, cn.phi1, 1, dg);
                        dg2 = condp(s2, cn.phi2, 1, dg);
                    }
                    const double dico1 = dxr * dg1 + dl1, dico2 = dxr * dg2 + dl2;
                    const double dico = cn.H(dico1, dico2);
                    const double q = cn.area * (dxl / cn.d) * dico;
                    F[k] += q;
                    if (m == 1) {
                        // The combined flux is filed under phase 2, as there is no separate gas
                        // value in this mode.
                        fs.fmoldif(k + c.nk * (2 - 1) + c.nk * c.nph * (cn.i - 1)) = q;
                        if (k == 1) fs.c11(cn.i) = q;
                    }
                    if (k == 1 && be != 0.0) vapour_heat(q);
                    if (c.mop3 >= 7 && m == 1) {
                        lst(r, "");
                        lst(r, " k=" + I(k, 1) + "  dico1l     dico2l       dico1g       dico2g        hgl         dico1"
                                                  "        dico2         dico         dxr");
                        const double v[9] = {dl1, dl2, dg1, dg2, dxr, dico1, dico2, dico, dxl / cn.d};
                        std::string l;
                        for (double x : v) l += " " + E(x, 12, 6);
                        lst(r, l);
                    }
                }
            } else if (mop24 == 1) {
                for (i64 k = 1; k <= c.nk; ++k) {
                    const double dk = r.drv.dipa_at(p, k);
                    if (dk == 0.0) continue;
                    double d1, d2;
                    if (k == 1 && p == 1 && be != 0.0 && dk >= 0.0) {
                        d1 = dk * s1.ph(p, 8, pw) * s1.ph(p, 4, pw) * be;
                        d2 = dk * s2.ph(p, 8, pw) * s2.ph(p, 4, pw) * be;
                    } else {
                        d1 = condp(s1, cn.phi1, p, dk);
                        d2 = condp(s2, cn.phi2, p, dk);
                    }
                    const double grad = (s2.ph(p, nb + k, pw) - s1.ph(p, nb + k, pw)) / cn.d;
                    const double hd = cn.H(d1, d2);
                    const double q = cn.area * grad * hd;
                    F[k] += q;
                    if (m == 1) {
                        fs.fmoldif(k + c.nk * (p - 1) + c.nk * c.nph * (cn.i - 1)) = q;
                        if (k == 1) fs.c11(cn.i) = q;
                    }
                    if (k == 1 && p == 1 && be != 0.0) vapour_heat(q);
                    if (c.mop3 >= 7 && m == 1)
                        lst(r, "");
                    if (c.mop3 >= 7 && m == 1)
                        lst(r, " phase #" + I(p, 2) + "   component #" + I(k, 2) + "   dico1=" + E(d1, 12, 6) +
                                   "   dico2=" + E(d2, 12, 6) + "   dico=" + E(hd, 12, 6) + "   dxr=" + E(grad, 12, 6));
                }
            }
        }
        F[nk1] += fnpm * a.hnpm;
        // compo keeps the unperturbed phase flow, so the perturbed states that follow must not
        // overwrite it.
        if (m == 1) fs.compo(sol) = fnpm;
        if (c.mop3 >= 7 && (c.mop3 >= 9 || m == 1)) {
            const std::string b9(9, ' ');
            lst(r, b9 + "NP =" + I(p, 2) + "     SECONDARY INDICEsasS (" + I(c.off(cn.n1, m1) + (p - 1) * pw, 5) +
                       I(c.off(cn.n2, m2) + (p - 1) * pw, 5) + ")" + std::string(15, ' ') + "    PER1 = " + E(a.k1, 12, 6) +
                       " PER2= " + E(a.k2, 12, 6) + "   PERI = " + E(a.kint, 12, 6));
            lst(r, "       S1   = " + E(a.S1, 12, 6) + "  REL1 = " + E(a.kr1, 12, 6) + "  VIS1 = " + E(a.mu1, 12, 6) +
                       "  RHO1 = " + E(a.r1, 12, 6) + "  H1 = " + E(a.h1, 12, 6) + "  PCAP1 = " + E(a.pc1, 12, 6));
            lst(r, "       S2   = " + E(a.S2, 12, 6) + "  REL2 = " + E(a.kr2, 12, 6) + "  VIS2 = " + E(a.mu2, 12, 6) +
                       "  RHO2 = " + E(a.r2, 12, 6) + "  H2 = " + E(a.h2, 12, 6) + "  PCAP2 = " + E(a.pc2, 12, 6));
            lst(r, "       DMOBI= " + E(a.dmobi, 12, 6) + "  RHOX = " + E(a.rhox, 12, 6) + "    DR = " + E(a.dr, 12, 6) +
                       "  FNPM = " + E(fnpm, 12, 6) + " HNPM= " + E(a.hnpm, 12, 6));
            value_lines(r, "     * FLOW TERMS", F + 1, nk1, false);
        }
    }
    for (i64 k = 1; k <= nk1; ++k) Fout[k] = F[k];
}


// All 2 NEQ + 1 flow states of a connection without diffusion, printout or
// wellbore model, taken phase by phase. A phase immobile on both sides in every
// state (no gas in the brine region, no solid salt) is settled once: its zero
// flow changes no term, and its stores are those the last state leaves. Each
// state's terms are summed in the order of the state-by-state path.
template <int NK_, int NPH_, int NB_ = 0>
void plain_flows(Ctx& c, const Conn& cn, const State* a1, const State* a2, double (*Fout)[10]) {
    auto& fs = c.r.flw;
    // Both indices count from 1, so the array holds at most 4 equations and 9 flow states, which
    // is NEQ = 4 with 2 * 4 + 1 states. A larger system needs this size raised here, in multi and
    // in the scatter interface.
    double F[5][10];   // summed here (no alias of the states), stored at the end
    const i64 neq = c.neq;
    const i64 nk = NK_ > 0 ? NK_ : c.nk, nph = NPH_ > 0 ? NPH_ : c.nph;
    const i64 nb = NB_ > 0 ? NB_ : c.nb;
    const i64 nk1 = nk + 1, pw = NB_ > 0 && NK_ > 0 ? NB_ + NK_ : c.pw;
    // State 1 is unperturbed, states 2 to NEQ + 1 perturb element 1, and the rest perturb element
    // 2. For NEQ = 3, m = 3 pairs state 3 of element 1 with state 1 of element 2, and m = 6 pairs
    // state 1 with state 3.
    const i64 nm = 2 * neq + 1, ns = neq + 1;
    const State& u1 = a1[1];
    const State& u2 = a2[1];
    double dpx[10], km1[10], km2[10];
    double af = 1.0;       // the connection's area factor of the last state evaluated
    bool flowed = false;   // some phase flows in some state
    for (i64 m = 1; m <= nm; ++m) {
        const State& s1 = a1[m <= ns ? m : 1];
        const State& s2 = a2[m <= ns ? 1 : m - neq];
        for (i64 k = 1; k <= nk; ++k) F[k][m] = 0.0;
        double coni = 0.0, dtx = 0.0;
        // The heat flow goes in before the phases, as in flow_terms; changing the order of the
        // additions could change the last digits of the sum.
        F[nk1][m] = c.heat_flow(m) ? heat_terms<NB_, NK_>(c, cn, m, s1, s2, coni, dtx) : 0.0;
        dpx[m] = (s2.P - s1.P) / cn.d;
        km1[m] = s1.ph(3, 3, pw);
        km2[m] = s2.ph(3, 3, pw);
    }
    for (i64 p = 1; p <= nph; ++p) {
        // Both elements must be still. If one side can move the phase in some state, a derivative
        // may be non-zero and the states have to be evaluated.
        if (c.still[(cn.n1 - 1) * nph + p - 1] && c.still[(cn.n2 - 1) * nph + p - 1]) {
            immobile_velocity(c, cn, p);
            af = 1.0;
            continue;
        }
        const i64 sol = (cn.i - 1) * nph + p;
        Advection a;
        for (i64 m = 1; m <= nm; ++m) {
            const i64 m1 = m <= ns ? m : 1, m2 = m <= ns ? 1 : m - neq;
            const State& s1 = a1[m1];
            const State& s2 = a2[m2];
            if (s1.ph(p, 2, pw) == 0.0 && s2.ph(p, 2, pw) == 0.0) {
                const double w = 0.5, fnpm = 0.0, hnpm = 0.0;
                if (m == 1) immobile_velocity(c, cn, p);
                af = 1.0;
                for (i64 k = 1; k <= nk; ++k) F[k][m] += (w * s1.ph(p, nb + k, pw) + w * s2.ph(p, nb + k, pw)) * fnpm;
                F[nk1][m] += fnpm * hnpm;
                continue;
            }
            advection<NK_, NB_, false>(c, cn, p, m, m1, m2, s1, s2, u1, u2, km1[m], km2[m], dpx[m], a);
            // Overwritten on purpose in each pass, so that after the loops it holds what the last
            // state of the last phase left, as direct stores would.
            af = a.af;
            flowed = flowed || a.flowed;
            for (i64 k = 1; k <= nk; ++k) {
                const double x1 = s1.ph(p, nb + k, pw), x2 = s2.ph(p, nb + k, pw);
                F[k][m] += (a.w1 * x1 + a.w2 * x2) * a.fnpm;
            }
            F[nk1][m] += a.fnpm * a.hnpm;
            if (m == 1) fs.compo(sol) = a.fnpm;
        }
    }
    // the area factors the last state leaves (the liquid's diffusive one is 1
    // without the saturation-dependent factors)
    fs.afactor(cn.i) = af;
    fs.afactord(cn.i) = 1.0;
    if (flowed) {
        set_afr(fs, cn.n1, 1.0);
        set_afr(fs, cn.n2, 1.0);
    }
    for (i64 k = 1; k <= nk1; ++k)
        for (i64 m = 1; m <= nm; ++m) Fout[k][m] = F[k][m];
}

}  // namespace

// Entry point of the assembly, run once per iteration. p5 must hold the previous-time accumulation
// terms, and the increments p3 of the first NEQ unknowns must be non-zero, since the derivatives
// divide by them.
void multi(Run& r) {
    auto& fs = r.flw;
    const auto& nn = r.drv.nn;
    Ctx c(r);
    const i64 nela = r.drv.bc, neq = nn.neq, nk = nn.nk, nk1 = nn.nk1, nph = nn.nph, nel = nn.nel;
    const i64 mop3 = c.mop3;
    if (++fs.multi_calls == 1) {
        r.vers.call("MULTI", "MULTI      1.0      21 December  2026",
                    "ASSEMBLE ALL ACCUMULATION AND FLOW TERMS FOR MASS AND ENERGY BALANCES");
        size_arrays(r);
        for (i64 n = 1; n <= nel; ++n) fs.afactorr(n) = 1.0;
        fs.upstream_switch = r.drv.svz.mop[11] % 2;
        // The context was built before the switch got its value, so its copy has to be renewed on
        // the first call. An even mop[11] gives 0, upstream weighting by wup; an odd one gives 1,
        // the density-based weights.
        c.upstream = fs.upstream_switch;
        r.drv.contst.nerm = 1;
    }
    // Repeated on later calls because the counts may have grown. Arrays already large enough are
    // left alone.
    size_arrays(r);
    i64 nz = 0;
    if (mop3 >= 2) {
        lst(r, "");
        lst(r, " $$$$$$$$$$ SUBROUTINE MULTI $$$$$$$$$$   ---   [KCYC,ITER] = [" + I(r.drv.cyc.kcyc, 7) + "," +
                   I(r.drv.cyc.iter, 3) + "]");
        lst(r, "");
    }
    if (mop3 >= 3) {
        lst(r, " ===== ACCUMULATION TERMS =====   MASS BALANCES FIRST, ENERGY BALANCE LAST");
        lst(r, "");
    }
    auto& l1 = fs.l1;
    auto& l2 = fs.l2;
    auto& l3 = fs.l3;
    auto& p4 = fs.p4;
    // Accumulation terms and diagonal blocks, element by element: each element
    // writes only its own rows and its own NEQ x NEQ triplets, so large meshes
    // run the loop in parallel (not while it prints).
    const bool par_acc = nela >= 2000 && mop3 < 3 && omp_get_max_threads() > 1;
#pragma omp parallel for schedule(static) if (par_acc)
    for (i64 n = 1; n <= nela; ++n) {
        double M[5][6];   // M[k][m], k = 1..NK1, m = 1..NEQ+1
        const i64 row0 = (n - 1) * neq;
        for (i64 k = 1; k <= neq; ++k) p4(row0 + k) = 0.0;
        const double phi = r.drv.e4(n);
        const i64 mat = r.drv.e2(n);
        const auto ms = static_cast<std::size_t>(mat);
        const double pold = r.drv.e5(n), told = r.drv.e6(n);
        // An element value for the specific heat takes precedence over the material's wherever the
        // element array reaches n.
        const double cr = r.drv.coefcprk_elem.size() >= n ? r.drv.coefcprk_elem(n) : r.drv.solid.spht[ms];
        const double crho = cr * r.drv.solid.drok[ms];
        const double compr = r.drv.soli.compr[ms], expan = r.drv.soli.expan[ms];
        double phim = 0.0;
        for (i64 m = 1; m <= neq + 1; ++m) {
            for (i64 k = 1; k <= nk1; ++k) M[k][m] = 0.0;
            const double P = c.pressure(n, m);
            const double* w = c.state_ptr(n, m);
            const double T = w[c.nsec - 1];
            // Porosity is linear in the change of pressure and temperature from the reference
            // values e5 and e6: 0.1 with a compressibility of 1e-9 and a rise of 1e6 becomes 0.1 +
            // 0.1 * 0.001 = 0.1001.
            phim = phi + phi * (compr * (P - pold) + expan * (T - told));
            for (i64 p = 1; p <= nph; ++p) {
                const double S = w[(p - 1) * c.pw + 1];
                // An absent phase stores nothing, and skipping it keeps its other state words out
                // of the sums.
                if (S == 0.0) continue;
                const double rho = w[(p - 1) * c.pw + 4], h = w[(p - 1) * c.pw + 5];
                const double a = phim * S * rho;
                for (i64 k = 1; k <= nk; ++k) M[k][m] += a * w[(p - 1) * c.pw + c.nb + k];
                // Subtracting S * phim * P turns enthalpy into internal energy, since a * h - S *
                // phim * P equals phim * S * rho * (h - P / rho).
                M[nk1][m] += a * h - S * phim * P;
            }
            // the grain volume follows the porosity of the state, as the fluid volume
            // does, so that a porosity change moves no rock heat in or out of the balance
            M[nk1][m] += (1.0 - phim) * crho * T;
        }
        if (mop3 >= 3) {
            double v[5];
            for (i64 k = 1; k <= neq; ++k) v[k - 1] = M[k][1];
            value_lines(r, "       AT ELEMENT *" + fmt::A(r.drv.e1(n), 5) + "*   ", v, neq, true);
        }
        for (i64 k = 1; k <= neq; ++k) {
            for (i64 j = 1; j <= neq; ++j) {
                // Diagonal blocks sit at fixed places ahead of all others, so threads do not
                // collide and the scatter routines can add to them by position. Element 2, k = 1,
                // j = 2 with NEQ = 3 is triplet 11.
                const i64 z = (n - 1) * neq * neq + (k - 1) * neq + j;
                l1(z) = row0 + k;
                l2(z) = row0 + j;
                const double del = r.fl.p3((n - 1) * nk1 + j);
                // The triplets hold minus the derivative of the residual, so the system is solved
                // for the increments with the residual itself on the right-hand side. Terms added
                // later must keep this sign.
                double v = -(M[k][1 + j] - M[k][1]) / del;
                // Without pore space the mass rows have no storage derivative. The unit diagonal
                // keeps them from starting as zero rows.
                if (phim == 0.0 && j == k && k != nk1) v = 1.0;
                l3(z) = v;
            }
        }
        // Storage change since the previous time. Sources and connection flows are subtracted from
        // it later, so it must be assigned before they run.
        for (i64 k = 1; k <= neq; ++k) p4(row0 + k) = M[k][1] - fs.p5(row0 + k);
    }
    nz = nela * neq * neq;
    // The count is stored now as well as at the end, so it matches the triplets formed so far if
    // the assembly returns early below.
    r.drv.ammis.nz = nz;
    if (nn.nogn > 0) qu(r);

    auto& cp = r.cpl;
    const i64 ident = r.drv.eos_indicator;
    cp.co2m_flumu = (ident == 2 || ident == 12 || ident == 13 || ident == 14) ? 1 : 0;
    const bool h2o_module = ident == 1 || ident == 3 || ident == 4 || ident == 5 || ident == 7 || ident == 8 || ident == 11;
    const auto& mopr = r.drv.mop_react.mopr;
    bool h2o_applied = false;   // the water reaction source enters the water equation once
    if (mopr[1] == 0) {
        if (cp.co2m_flumu == 1 && cp.ico2[1] > 0) {
            qloss_rco2(r);
            // From 2 upward subtract_co2_sources has taken the water source off along with the
            // CO2, so the membrane call further down must not subtract it again.
            h2o_applied = cp.ico2[1] >= 2;
        }
        if (h2o_module) {
            cp.ico2[2] = 1;
            if (cp.ico2[1] > 0 && !h2o_applied) {
                qloss_rh2o(r);
                h2o_applied = true;
            }
        } else {
            cp.ico2[2] = 0;
        }
    } else {
        cp.ico2[2] = h2o_module ? 1 : 0;
    }
    if (coupling::membrane_on(mopr[25]) && !h2o_applied) qloss_rh2o(r);   // the membrane water source, once
    if (mopr[1] == 0) {
        if (ident == 5 && cp.ico2[1] > 0) qloss_rco2(r);
        if (mopr[12] > 0) qreaction(r);
    }
    // Leaves with the accumulation and source terms alone; flows and the residual maximum have not
    // been formed, so the caller must not take the system as complete.
    if (fs.konit.fail == 3) return;
    if (r.drv.svz.mop[15] > 0) qloss(r);

    // Must come before the flows, which read the capillary pressures that this rescales.
    detail::refresh_capillary(r, fs.multi_calls == 1);

    const double fordex = r.drv.dtdm.fordex;
    auto setup = [&](i64 i, Conn& cn) { detail::connection_geometry(r, i, cn); };
    auto* terms = &flow_terms<0, 0>;
    auto* plain_terms = &plain_flows<0, 0>;
    // The variants with a fixed NB take the words per phase as NB + NK, here 6 + 3 = 9, so
    // phase_words has to equal that sum. They are tested before the general 3 by 3 case, which
    // would otherwise catch them; counts that match no case stay with the generic version.
    if (nk == 3 && nph == 3 && nn.nb == 6) {
        terms = &flow_terms<3, 3, 6>;
        plain_terms = &plain_flows<3, 3, 6>;
    } else if (nk == 3 && nph == 3 && nn.nb == 8) {
        terms = &flow_terms<3, 3, 8>;
        plain_terms = &plain_flows<3, 3, 8>;
    } else if (nk == 3 && nph == 3) {
        terms = &flow_terms<3, 3>;
        plain_terms = &plain_flows<3, 3>;
    } else if (nk == 2 && nph == 2) {
        terms = &flow_terms<2, 2>;
        plain_terms = &plain_flows<2, 2>;
    } else if (nk == 3 && nph == 2) {
        terms = &flow_terms<3, 2>;
        plain_terms = &plain_flows<3, 2>;
    } else if (nk == 2 && nph == 3) {
        terms = &flow_terms<2, 3>;
        plain_terms = &plain_flows<2, 3>;
    }
    // no diffusion and no flow printout: connections other than wellbores and
    // the saturation-dependent area factors of ISOT -10 to -12 go phase by phase
    const bool plain_path = c.plain && mop3 < 6;
    // Phases immobile in every state of an element: on both sides of a
    // connection their zero flow changes no term. (A non-finite mass fraction
    // would turn the zero flow into a NaN term; a sum of the fractions is
    // finite only when all of them are.)
    std::vector<unsigned char> still;
    if (plain_path) {
        still.assign(static_cast<std::size_t>(nel * nph), 0);
        const i64 pw = nn.phase_words, nb = nn.nb;
#pragma omp parallel for schedule(static) if (nel >= 2000 && omp_get_max_threads() > 1)
        for (i64 n = 1; n <= nel; ++n)
            for (i64 p = 1; p <= nph; ++p) {
                bool st = true;
                double sum = 0.0;
                for (i64 q = 1; q <= neq + 1 && st; ++q) {
                    // The pressure is left at 0 because only state words are read here.
                    const State s{c.state_ptr(n, q), 0.0};
                    st = s.ph(p, 2, pw) == 0.0;
                    for (i64 k = 1; k <= nk; ++k) sum += s.ph(p, nb + k, pw);
                }
                still[static_cast<std::size_t>((n - 1) * nph + p - 1)] = st && std::isfinite(sum);
            }
        // A bare pointer into a local vector: it holds as long as `still` is neither resized nor
        // destroyed, which is the rest of this call.
        c.still = still.data();
    }
    // The flows of all 2 NEQ + 1 flow states of one connection.
    auto flows = [&](Conn& cn, double (*F)[10]) {
        const i64 n1 = cn.n1, n2 = cn.n2;
        const State u1{c.state_ptr(n1, 1), c.pressure(n1, 1)};
        const State u2{c.state_ptr(n2, 1), c.pressure(n2, 1)};
        cn.dpx0 = (u2.P - u1.P) / cn.d;
        // every flow state steers the wellbore update by the previous assembly's velocity
        cn.u_prev = nph >= 2 ? fs.solute1((cn.i - 1) * nph + 2) : 0.0;
        cn.c12 = r.drv.c12.size() >= cn.i ? r.drv.c12(cn.i) : 0.0;
        cn.fixed_k = !(cn.isot == 5 && c.mop17 > 0);
        cn.wellbore = !cn.fixed_k;
        // Looked up once per connection when no state can change them. Wellbore connections skip
        // this, as their permeabilities move from state to state.
        if (cn.fixed_k) detail::side_permeabilities(r, cn, cn.k1, cn.k2);
        cn.kl1 = r.drv.soli.klinkenberg[static_cast<std::size_t>(cn.mat1)];
        cn.kl2 = r.drv.soli.klinkenberg[static_cast<std::size_t>(cn.mat2)];
        // Connections of ISOT -10 to -12 are kept out because area_factor writes their factors to
        // the arrays directly, and the closing stores of 1 in plain_flows would wipe them.
        if (plain_path && !cn.wellbore && !(cn.isot >= -12 && cn.isot <= -10)) {
            State a1[6], a2[6];
            for (i64 q = 1; q <= neq + 1; ++q) {
                a1[q] = State{c.state_ptr(n1, q), c.pressure(n1, q)};
                a2[q] = State{c.state_ptr(n2, q), c.pressure(n2, q)};
            }
            plain_terms(c, cn, a1, a2, F);
            return;
        }
        double Fm[5];
        for (i64 m = 1; m <= 2 * neq + 1; ++m) {
            const i64 m1 = m <= neq + 1 ? m : 1;
            const i64 m2 = m <= neq + 1 ? 1 : m - neq;
            const State s1{c.state_ptr(n1, m1), c.pressure(n1, m1)};
            const State s2{c.state_ptr(n2, m2), c.pressure(n2, m2)};
            terms(c, cn, m, m1, m2, s1, s2, u1, u2, Fm);
            for (i64 k = 1; k <= nk1; ++k) F[k][m] = Fm[k];
        }
    };
    // A connection with a missing element or with both elements inactive adds nothing to the
    // system. With one inactive side it is kept, and that element acts as a boundary whose state
    // enters the flow but has no equations.
    auto skip = [&](i64 i) {
        const i64 n1 = r.drv.c1(i), n2 = r.drv.c2(i);
        return n1 == 0 || n2 == 0 || (n1 > nela && n2 > nela);
    };
    // On large meshes the flows of the connections are formed in parallel first
    // and then assembled in connection order, so the triplets and sums are those
    // of the serial loop. Parallel forming needs connections that leave no
    // order-dependent state behind: no printout, no wellbore permeability update,
    // no saturation-dependent per-element area factors, and the conductivity model
    // past its first call.
    const i64 ncon = nn.ncon;
    const i64 words = nk1 * (2 * neq + 1);
    bool parallel = ncon >= 2000 && omp_get_max_threads() > 1 && mop3 < 4 && r.vers.count("THCOND") > 0;
    if (parallel) {
        for (i64 i = 1; i <= ncon && parallel; ++i) {
            const i64 isot = r.drv.c7(i);
            if ((isot >= -12 && isot <= -10) || (isot == 5 && r.drv.svz.mop[17] > 0)) parallel = false;
        }
    }
    if (parallel) {
        if (fs.conn_flows.size() < ncon * words) fs.conn_flows.resize(ncon * words, 0.0);
#pragma omp parallel
        {
            // Each thread evaluates with its own scratch and collects its messages there. The
            // pointer is cleared before the scratch goes out of scope, and the lines are written
            // one thread at a time.
            fluid::EvalScratch scratch;
            fluid::eval_scratch() = &scratch;
            double Fl[5][10];
#pragma omp for schedule(dynamic, 256)
            for (i64 i = 1; i <= ncon; ++i) {
                if (skip(i)) continue;
                Conn cn;
                setup(i, cn);
                flows(cn, Fl);
                // One block of NK1 * (2 NEQ + 1) values per connection, 28 for NK1 = 4 and NEQ =
                // 3, stored equation by equation. scatter_parallel reads the same layout, so the
                // two must change together. Skipped connections leave their block unwritten and
                // are skipped there too.
                double* out = fs.conn_flows.data() + (i - 1) * words;
                for (i64 k = 1; k <= nk1; ++k)
                    for (i64 m = 1; m <= 2 * neq + 1; ++m) out[(k - 1) * (2 * neq + 1) + (m - 1)] = Fl[k][m];
            }
            fluid::eval_scratch() = nullptr;
            critical([&] {
                for (const auto& l : scratch.lines) r.out().write(l);
            });
        }
    }
    if (parallel) {
        detail::scatter_parallel(r, nz);
        r.drv.ammis.nz = nz;
        detail::residual_maximum(r);
        return;
    }
    double F[5][10];  // F[k][m], m = 1..2 NEQ + 1
    for (i64 i = 1; i <= ncon; ++i) {
        if (skip(i)) continue;
        Conn cn;
        setup(i, cn);
        const i64 n1 = cn.n1, n2 = cn.n2;
        const bool a1 = n1 <= nela, a2 = n2 <= nela;
        // The factor turns a flow into a change per element volume over the step. It is zero for
        // an inactive element, which has no residual to receive it.
        const double fac1 = a1 ? fordex / r.drv.e3(n1) : 0.0;
        const double fac2 = a2 ? fordex / r.drv.e3(n2) : 0.0;
        if (mop3 >= 4) detail::connection_header(r, cn, fac1, fac2);
        if (parallel) {
            const double* in = fs.conn_flows.data() + (i - 1) * words;
            for (i64 k = 1; k <= nk1; ++k)
                for (i64 m = 1; m <= 2 * neq + 1; ++m) F[k][m] = in[(k - 1) * (2 * neq + 1) + (m - 1)];
        } else {
            flows(cn, F);
        }
        // Keeps the heat flow of the unperturbed state.
        fs.c8(i) = F[nk1][1];
        detail::scatter_connection(r, n1, n2, fac1, fac2, F, nz);
    }
    r.drv.ammis.nz = nz;

    detail::residual_maximum(r);
}

namespace detail {

// Area factor of a phase with advective flow (negative ISOT); may change k1,
// k2, kr1, kr2 for ISOT -13 to -15.
double area_factor(Run& r, const ConnGeometry& g, double dr0, double S1, double S2, double& k1, double& k2, double& kr1,
                   double& kr2) {
    auto& fs = r.flw;
    double A = 1.0;
    fs.afactord(g.i) = 1.0;
    if (g.isot >= 0) return A;
    const auto& rp = r.drv.rpcap;
    const i64 mop8 = r.drv.svz.mop[8];
    // Positive dr0 means flow from element 2 to element 1, so element 2 is upstream.
    const bool up2 = dr0 > 0.0;
    const auto us = static_cast<std::size_t>(up2 ? g.mat2 : g.mat1);
    auto eligible = [&](i64 mt) {
        const i64 t = rp.pcap_type[static_cast<std::size_t>(mt)];
        return t == 7 || t == 10 || t == 11;
    };
    // The residual saturation lies in a different table for capillary type 11 than for types 7 and
    // 10.
    auto sr = [&](i64 mt) {
        const auto ms = static_cast<std::size_t>(mt);
        return rp.pcap_type[ms] == 11 ? std::fabs(rp.rp[1][ms]) : rp.pcap_params[2][ms];
    };
    auto gam = [&](i64 mt) { return rp.pcap_params[6][static_cast<std::size_t>(mt)]; };
    // Effective saturation raised to 1 + gam: s = 0.6 with a residual of 0.2 gives 0.5, and with
    // gam = 1 a factor of 0.25. At or below the residual the factor is 0, which also keeps pow
    // away from a negative base.
    auto sef = [&](double s, i64 mt) {
        const double se = (s - sr(mt)) / (1.0 - sr(mt));
        return se <= 0.0 ? 0.0 : std::pow(se, 1.0 + gam(mt));
    };
    if (mop8 == 1 || g.isot == -7 || g.isot == -8 || g.isot == -9) {
        // A constant factor from the upstream material; an unset zero counts as 1, so that it does
        // not close the connection.
        A = rp.rp[6][us];
        if (A == 0.0) A = 1.0;
    } else if (g.isot >= -12 && g.isot <= -10) {
        // Applies when the upstream element is the one with the nodal distance no longer than its
        // neighbour's and its capillary type qualifies. Flow in the opposite direction keeps A =
        // 1.
        if (dr0 >= 0.0 && g.del1 >= g.del2 && eligible(g.mat2)) A = sef(S2, g.mat2);
        else if (dr0 <= 0.0 && g.del2 >= g.del1 && eligible(g.mat1)) A = sef(S1, g.mat1);
        const double smin = constraints_smin(r);
        auto rel = [&](double s, i64 mt) {
            const double b = (s - smin) / (1.0 - smin);
            return b <= 0.0 ? 0.0 : std::pow(b, 1.0 + gam(mt));
        };
        // Unlike A, these two factors do not depend on the flow direction. The one for the element
        // is scaled from smin, not from the residual saturation, and overrides the 1 that
        // advection has just stored.
        if (g.del1 >= g.del2 && eligible(g.mat2)) {
            fs.afactord(g.i) = sef(S2, g.mat2);
            set_afr(fs, g.n2, rel(S2, g.mat2));
        } else if (g.del2 >= g.del1 && eligible(g.mat1)) {
            fs.afactord(g.i) = sef(S1, g.mat1);
            set_afr(fs, g.n1, rel(S1, g.mat1));
        }
    } else if (g.isot >= -15 && g.isot <= -13) {
        // Makes the product of permeability and relative permeability the same on both sides, that
        // of the less permeable one: k2 = 1e-15, kr2 = 0.5 and kr1 = 0.1 give k1 = 5e-15. The
        // 1e-100 avoids a division by zero.
        if (k1 > k2) {
            k1 = k2 * kr2 / (1e-100 + kr1);
            if (g.del1 == 0.0 && kr1 == 0.0) kr1 = kr2;
        } else {
            k2 = k1 * kr1 / (1e-100 + kr2);
            if (g.del2 == 0.0 && kr2 == 0.0) kr2 = kr1;
        }
    } else {
        // Upstream saturation for ISOT -1 to -3 and upstream relative permeability for -4 to -6;
        // values below -15 keep 1. With mop8 = 2 a material factor multiplies the result.
        if (g.isot >= -3) A = up2 ? S2 : S1;
        else if (g.isot >= -6) A = up2 ? kr2 : kr1;
        if (mop8 == 2) A *= rp.rp[7][us];
    }
    return A;
}

void side_permeabilities(Run& r, const ConnGeometry& g, double& k1, double& k2) {
    const auto& d = r.drv;
    auto perm = [&](i64 n, i64 dirn) { return d.perm(dirn, n, 1); };
    // ISOT 1 to 3 names the permeability direction. Apart from the closed type 10 and the wellbore
    // type, all other values, the negative ones included, use direction 3.
    if (g.isot >= 1 && g.isot <= 3) {
        k1 = perm(g.n1, g.isot);
        k2 = perm(g.n2, g.isot);
    } else if (g.isot == 10) {
        k1 = k2 = 0.0;
    } else if (g.isot == 5 && d.svz.mop[17] > 0) {
        k1 = d.permwbore7(g.n1);
        k2 = d.permwbore7(g.n2);
    } else {
        k1 = perm(g.n1, 3);
        k2 = perm(g.n2, 3);
    }
    // The element modifier scales permeability here, and refresh_capillary divides the capillary
    // pressure by its square root: a modifier of 4 means four times the permeability and half the
    // capillary pressure. The two must stay in step.
    if (d.ran2 != 0) {
        k1 *= d.e7(g.n1);
        k2 *= d.e7(g.n2);
    }
}

// Both element numbers must be non-zero, as they index the element arrays at once; multi filters
// such connections out first.
void connection_geometry(Run& r, i64 i, ConnGeometry& g) {
    const auto& d = r.drv;
    g.i = i;
    g.n1 = d.c1(i);
    g.n2 = d.c2(i);
    g.mat1 = d.e2(g.n1);
    g.mat2 = d.e2(g.n2);
    g.isot = d.c7(i);
    g.del1 = d.c3(i);
    g.del2 = d.c4(i);
    g.d = g.del1 + g.del2;
    // Each side is weighted by the opposite distance, so the nearer element counts more: distances
    // of 1 and 3 give w1 = 0.75. The sum of the distances must not be zero.
    g.w1 = g.del2 / g.d;
    g.w2 = g.del1 / g.d;
    g.area = d.c5(i);
    g.gb = d.cyc.gf * d.c6(i);
    g.phi1 = d.e4(g.n1);
    g.phi2 = d.e4(g.n2);
}

void connection_header(Run& r, const ConnGeometry& g, double fac1, double fac2) {
    lst(r, "");
    lst(r, " ***** CONNECTION #" + I(g.i, 5) + "   ELEMENTS (" + fmt::A(r.drv.e1(g.n1), 5) + "," +
               fmt::A(r.drv.e1(g.n2), 5) + ")  ***  (DELT/V1) = " + ES(fac1, 12, 5) + "   (DELT/V2) = " +
               ES(fac2, 12, 5));
}

void listing_values(Run& r, std::string head, const double* v, i64 n, bool es) { value_lines(r, std::move(head), v, n, es); }

void refresh_capillary(Run& r, bool first_call) {
    const auto& nn = r.drv.nn;
    if (r.drv.ran2 != 0) {
        if (r.drv.cyc.iter == 1) fluid::eos(r);
        // The first call rescales the inactive elements as well; later calls stop at the active
        // ones.
        const i64 nlast = first_call ? nn.nel : r.drv.bc;
        for (i64 n = 1; n <= nlast; ++n) {
            const double e7 = r.drv.e7(n);
            // A zero modifier would divide by zero, so such an element keeps its capillary
            // pressure.
            if (e7 == 0.0) continue;
            const double f = 1.0 / std::sqrt(e7);
            for (i64 m = 1; m <= nn.neq + 1; ++m)
                for (i64 p = 1; p <= nn.nph; ++p) r.fl.phase(n, m, p, 6, nn.phase_words) *= f;
        }
    } else if (r.drv.mop_react.mopr[6] > 0 && r.drv.cyc.iter == 1) {
        fluid::eos(r);
    }
}

// Adds one connection to the system. nz enters as the last triplet in use and leaves raised by 2 *
// NEQ * NEQ if both elements are active, 18 for NEQ = 3, and unchanged otherwise. The diagonal
// blocks must already exist.
void scatter_connection(Run& r, i64 n1, i64 n2, double fac1, double fac2, const double (*F)[10], i64& nz) {
    auto& fs = r.flw;
    const i64 neq = r.drv.nn.neq, nk1 = r.drv.nn.nk1, neq2 = neq * neq, nela = r.drv.bc;
    const bool a1 = n1 <= nela, a2 = n2 <= nela;
    // 1-based views of the arrays, the increments of both elements read once
    double* p4 = fs.p4.data() - 1;
    double* l3 = fs.l3.data() - 1;
    i64* l1 = fs.l1.data() - 1;
    i64* l2 = fs.l2.data() - 1;
    double d1[6], d2[6];
    for (i64 j = 1; j <= neq; ++j) {
        d1[j] = r.fl.p3((n1 - 1) * nk1 + j);
        d2[j] = r.fl.p3((n2 - 1) * nk1 + j);
    }
    for (i64 k = 1; k <= neq; ++k) {
        const i64 r1 = (n1 - 1) * neq + k, r2 = (n2 - 1) * neq + k;
        const double f0 = F[k][1];
        // What enters element 1 leaves element 2, hence the opposite signs: a flow of 2 with
        // factors 0.1 and 0.05 changes the residuals by -0.2 and +0.1.
        if (a1) p4[r1] -= fac1 * f0;
        if (a2) p4[r2] += fac2 * f0;
        double* g1 = l3 + (n1 - 1) * neq2 + (k - 1) * neq;
        double* g2 = l3 + (n2 - 1) * neq2 + (k - 1) * neq;
        for (i64 j = 1; j <= neq; ++j) {
            // df1 is the response to unknown j of element 1, df2 to the same unknown of element 2.
            const double df1 = F[k][1 + j] - f0, df2 = F[k][neq + 1 + j] - f0;
            if (a1 && a2) {
                ++nz;
                l1[nz] = r1;
                l2[nz] = (n2 - 1) * neq + j;
                // Row of element 1, column of element 2: how the balance of one element reacts to
                // its neighbour's unknowns. Such a triplet needs both elements active, since an
                // inactive one has neither rows nor columns.
                l3[nz] = fac1 * df2 / d2[j];
                ++nz;
                l1[nz] = r2;
                l2[nz] = (n1 - 1) * neq + j;
                l3[nz] = -fac2 * df1 / d1[j];
            }
            if (a1) g1[j] += fac1 * df1 / d1[j];
            if (a2) g2[j] -= fac2 * df2 / d2[j];
        }
    }
}

// Needs the flows of all connections in conn_flows. Work is split so that no two threads write the
// same place: off-diagonal blocks go by connection, residuals and diagonal blocks by element.
void scatter_parallel(Run& r, i64& nz) {
    auto& fs = r.flw;
    const auto& d = r.drv;
    const i64 neq = d.nn.neq, nk1 = d.nn.nk1, neq2 = neq * neq, nela = d.bc, ncon = d.nn.ncon;
    const i64 nm = 2 * neq + 1, words = nk1 * nm;
    const double fordex = d.dtdm.fordex;
    auto skipped = [&](i64 i) {
        const i64 n1 = d.c1(i), n2 = d.c2(i);
        return n1 == 0 || n2 == 0 || (n1 > nela && n2 > nela);
    };
    // incidence lists and triplet offsets: fixed while the mesh is
    if (static_cast<i64>(fs.inc_ptr.size()) != nela + 2 || static_cast<i64>(fs.conn_nz0.size()) != ncon + 1) {
        // Rebuilt only when the number of active elements or of connections changes. Code that
        // rewires connections while both counts stay the same has to clear these lists itself.
        fs.inc_ptr.assign(static_cast<std::size_t>(nela + 2), 0);
        fs.conn_nz0.assign(static_cast<std::size_t>(ncon + 1), 0);
        auto each_side = [&](auto f) {
            for (i64 i = 1; i <= ncon; ++i) {
                if (skipped(i)) continue;
                const i64 n1 = d.c1(i), n2 = d.c2(i);
                if (n1 <= nela) f(n1, i);
                // A connection of an element with itself is listed once, because the element loop
                // below handles both sides of a listed connection.
                if (n2 <= nela && n2 != n1) f(n2, i);
            }
        };
        // Counts are put one place ahead, so that after the running sum inc_ptr[n] is where
        // element n's list starts. Two elements with 2 and 1 connections give 0, 0, 2, 3. Filling
        // in ascending i keeps each list in connection order.
        each_side([&](i64 n, i64) { ++fs.inc_ptr[static_cast<std::size_t>(n) + 1]; });
        for (i64 n = 1; n <= nela + 1; ++n) fs.inc_ptr[static_cast<std::size_t>(n)] += fs.inc_ptr[static_cast<std::size_t>(n) - 1];
        fs.inc_conn.assign(static_cast<std::size_t>(fs.inc_ptr.back()), 0);
        std::vector<i64> at(fs.inc_ptr.begin(), fs.inc_ptr.end() - 1);
        each_side([&](i64 n, i64 i) { fs.inc_conn[static_cast<std::size_t>(at[static_cast<std::size_t>(n)]++)] = i; });
        i64 off = 0;
        for (i64 i = 1; i <= ncon; ++i) {
            if (skipped(i) || d.c1(i) > nela || d.c2(i) > nela) continue;
            // Stored as offset plus one, so that 0 can mean no off-diagonal block. With NEQ = 3
            // the first two connections between active elements start at 1 and 19.
            fs.conn_nz0[static_cast<std::size_t>(i)] = off + 1;
            off += 2 * neq2;
        }
    }
    const double* flows = fs.conn_flows.data();
    auto Fv = [&](i64 i, i64 k, i64 m) { return flows[(i - 1) * words + (k - 1) * nm + (m - 1)]; };
    auto fac = [&](i64 n) { return n <= nela ? fordex / d.e3(n) : 0.0; };
    const i64 base = nz;
    // the off-diagonal blocks of each connection at the positions the serial loop gives them
#pragma omp parallel for schedule(static)
    for (i64 i = 1; i <= ncon; ++i) {
        if (skipped(i)) continue;
        fs.c8(i) = Fv(i, nk1, 1);
        const i64 z0 = fs.conn_nz0[static_cast<std::size_t>(i)];
        if (z0 == 0) continue;
        const i64 n1 = d.c1(i), n2 = d.c2(i);
        const double fac1 = fac(n1), fac2 = fac(n2);
        // One short of the first place, because z is raised before each triplet is written.
        i64 z = base + z0 - 1;
        for (i64 k = 1; k <= neq; ++k)
            for (i64 j = 1; j <= neq; ++j) {
                const double d1 = r.fl.p3((n1 - 1) * nk1 + j), d2 = r.fl.p3((n2 - 1) * nk1 + j);
                const double df1 = Fv(i, k, 1 + j) - Fv(i, k, 1), df2 = Fv(i, k, neq + 1 + j) - Fv(i, k, 1);
                ++z;
                fs.l1(z) = (n1 - 1) * neq + k;
                fs.l2(z) = (n2 - 1) * neq + j;
                fs.l3(z) = fac1 * df2 / d2;
                ++z;
                fs.l1(z) = (n2 - 1) * neq + k;
                fs.l2(z) = (n1 - 1) * neq + j;
                fs.l3(z) = -fac2 * df1 / d1;
            }
    }
    // residuals and diagonal blocks element by element, adding the connections'
    // terms in connection order as the serial loop does
#pragma omp parallel for schedule(static)
    for (i64 n = 1; n <= nela; ++n) {
        for (i64 q = fs.inc_ptr[static_cast<std::size_t>(n)]; q < fs.inc_ptr[static_cast<std::size_t>(n) + 1]; ++q) {
            const i64 i = fs.inc_conn[static_cast<std::size_t>(q)];
            const i64 n1 = d.c1(i), n2 = d.c2(i);
            // Both can be true for a connection of an element with itself; each side then adds its
            // own share.
            const bool s1 = n1 == n, s2 = n2 == n;
            const double fac1 = fac(n1), fac2 = fac(n2);
            for (i64 k = 1; k <= neq; ++k) {
                const i64 row = (n - 1) * neq + k;
                if (s1) fs.p4(row) -= fac1 * Fv(i, k, 1);
                if (s2) fs.p4(row) += fac2 * Fv(i, k, 1);
                for (i64 j = 1; j <= neq; ++j) {
                    const i64 pos = (n - 1) * neq2 + (k - 1) * neq + j;
                    if (s1) fs.l3(pos) += fac1 * (Fv(i, k, 1 + j) - Fv(i, k, 1)) / r.fl.p3((n1 - 1) * nk1 + j);
                    if (s2) fs.l3(pos) -= fac2 * (Fv(i, k, neq + 1 + j) - Fv(i, k, 1)) / r.fl.p3((n2 - 1) * nk1 + j);
                }
            }
        }
    }
    // The last connection that has a block fixes the end of the triplets: its start, less one,
    // plus its length.
    if (!fs.conn_nz0.empty()) {
        i64 off = 0;
        for (i64 i = 1; i <= ncon; ++i)
            if (fs.conn_nz0[static_cast<std::size_t>(i)] != 0) off = fs.conn_nz0[static_cast<std::size_t>(i)] - 1 + 2 * neq2;
        nz = base + off;
    }
}

// Finds the largest scaled residual and records its element and equation. If all residuals are
// zero, nerm and kerm keep their earlier values.
void residual_maximum(Run& r) {
    auto& fs = r.flw;
    const i64 neq = r.drv.nn.neq, nela = r.drv.bc;
    const bool print = r.drv.svz.mop[3] >= 2;
    r.drv.contst.rerm = 0.0;
    if (print) {
        lst(r, "");
        lst(r, " ===== RESIDUALS =====   MASS BALANCES FIRST, ENERGY BALANCE LAST");
        lst(r, "");
    }
    const double re2 = r.drv.contst.re2;
    for (i64 n = 1; n <= nela; ++n) {
        const i64 row0 = (n - 1) * neq;
        if (print) {
            double v[5];
            for (i64 k = 1; k <= neq; ++k) v[k - 1] = fs.p4(row0 + k);
            value_lines(r, "       AT ELEMENT *" + fmt::A(r.drv.e1(n), 5) + "*   ", v, neq, false);
        }
        for (i64 k = 1; k <= neq; ++k) {
            const double acc = fs.p5(row0 + k);
            // Relative to the previous accumulation term, or to re2 when that term is smaller:
            // with re2 = 1 a residual of 0.02 counts as 1e-4 against a term of 200, but as 0.02
            // against a term of 0.5.
            const double sr = std::fabs(acc) < re2 ? fs.p4(row0 + k) / re2 : fs.p4(row0 + k) / acc;
            // Strictly greater, so among equal maxima the first element and equation are reported.
            if (std::fabs(sr) > r.drv.contst.rerm) {
                r.drv.contst.rerm = std::fabs(sr);
                r.drv.contst.nerm = n;
                r.drv.contst.kerm = k;
            }
        }
    }
}

}  // namespace detail

void kthermfac(Run& r, i64 j, i64 o, double t, double& K) {
    const i64 n = r.drv.kthtable(j);
    const auto& e = r.drv.efkth;
    auto at = [&](i64 k) { return e[static_cast<std::size_t>(k)]; };
    for (i64 i = 1; i <= n - 1; ++i) {
        const double ti = at(o + i), ti1 = at(o + i + 1), fi = at(o + i + 10), fi1 = at(o + i + 11);
        // Intervals include their start and exclude their end, except the last, which includes
        // both. A time outside the table matches none and leaves K as it was.
        if ((ti <= t && t < ti1) || (t == ti1 && i == n - 1)) {
            // Linear interpolation: factors 1 and 0.5 at times 0 and 100 give 0.75 at time 50.
            K *= fi + (t - ti) / (ti1 - ti) * (fi1 - fi);
            return;
        }
    }
}

void wellboresim(Run& r, i64 i, i64 n1, i64 n2, i64 mat1, i64 mat2, double del1, double del2, double d,
                 double& k1, double& k2, double gb, double u, double dpx, i64 m1, i64 m2) {
    const i64 pw = r.drv.nn.phase_words;
    const i64 lq = r.fl.parnp[1];
    const double mu1 = r.fl.phase(n1, m1, lq, 3, pw), rho1 = r.fl.phase(n1, m1, lq, 4, pw);
    const double mu2 = r.fl.phase(n2, m2, lq, 3, pw), rho2 = r.fl.phase(n2, m2, lq, 4, pw);
    auto& kwb = r.drv.permwbore7;
    const double k31 = r.drv.perm(3, n1, 1), k32 = r.drv.perm(3, n2, 1);
    // At a liquid density of 100 or less on either side the friction model is skipped. The stored
    // value is averaged with the element's own permeability, which is also the upper limit, and
    // permwbore7 is left unchanged.
    if (rho1 <= 100.0 || rho2 <= 100.0) {
        k1 = std::min(0.5 * (kwb(n1) + k31), k31);
        k2 = std::min(0.5 * (kwb(n2) + k32), k32);
        return;
    }
    // Diameter of a round tube with the material's permeability, from k = R * R / 8: a
    // permeability of 1.25e-3 gives a radius of 0.1 and a diameter of 0.2.
    const double D1 = 2.0 * std::sqrt(8.0 * r.drv.solid.per[3][static_cast<std::size_t>(mat1)]);
    const double D2 = 2.0 * std::sqrt(8.0 * r.drv.solid.per[3][static_cast<std::size_t>(mat2)]);
    const double dm = 0.5 * (D1 + D2), eps = 0.001 * dm;
    const double rhob = (rho1 * del1 + rho2 * del2) / d, mub = (mu1 * del1 + mu2 * del2) / d;
    const double re = u * rhob * dm / mub;
    r.flw.reynolds(i) = re;
    const double ret = 3500.0 / (dm * eps);
    // Friction factor: 1 for a Reynolds number up to 1, dependent on Reynolds number and roughness
    // up to ret, and on roughness alone beyond it.
    auto fric = [&](double De) {
        if (re <= 1.0) return 1.0;
        if (re <= ret) {
            const double l = std::log10(eps / (3.7 * De) + 5.74 / std::pow(re, 0.9));
            return 0.25 / (l * l);
        }
        const double l = 1.14 - 2.0 * std::log10(eps / De);
        return 1.0 / (l * l);
    };
    const double fr = (fric(D1) * del1 + fric(D2) * del2) / (del1 + del2);
    r.flw.friction(i) = fr;
    // The square root is a mass flux G at which friction and acceleration balance the driving
    // gradient. Setting Darcy's law equal to the friction loss gives k = 2 * D * mu / (fr * G),
    // which is D * mu * cc. The absolute value keeps the root real when the gradient changes sign.
    const double cc = 2.0 / (fr * std::sqrt(std::fabs((gb * rhob - dpx) / ((1.0 / rho2 - 1.0 / rho1) / d + fr / (2.0 * dm * rhob)))));
    const double kp1 = D1 * mu1 * cc, kp2 = D2 * mu2 * cc;
    const i64 mop17 = r.drv.svz.mop[17];
    // The new value is averaged with the stored one to damp the change, arithmetically for 1 and
    // geometrically for 2, and capped by the element's permeability. Stored 1e-9 and new 4e-9 give
    // 2.5e-9 or 2e-9.
    if (mop17 == 1) {
        k1 = std::min(0.5 * (kwb(n1) + kp1), k31);
        k2 = std::min(0.5 * (kwb(n2) + kp2), k32);
    } else if (mop17 == 2) {
        k1 = std::min(std::sqrt(kp1 * kwb(n1)), k31);
        k2 = std::min(std::sqrt(kp2 * kwb(n2)), k32);
    }
    // Stored per element, so the next state and the next connection of the element start from this
    // result. The outcome depends on the order of evaluation, which is why such connections rule
    // out the parallel path.
    kwb(n1) = k1;
    kwb(n2) = k2;
}

namespace {

// The CO2 (and with the water option the water) reaction sources off the
// residuals of every element: the body of qloss_rco2 and qloss_chem.
void subtract_co2_sources(Run& r) {
    auto& cp = r.cpl;
    const auto& nn = r.drv.nn;
    const i64 ident = r.drv.eos_indicator;
    for (i64 n = 1; n <= std::min(nn.nel, r.drv.bc); ++n) {
        if (cp.ico2[1] > 0 && cp.reactco2.size() >= n) {
            // The CO2 balance is equation 3 for indicators 12 to 14 and equation 2 otherwise.
            const i64 row = (n - 1) * nn.neq + ((ident >= 12 && ident <= 14) ? 3 : 2);
            r.flw.p4(row) -= cp.reactco2(n);
            if (cp.co2m_flumu == 1 && cp.ico2[1] >= 2 && cp.reacth2o.size() >= n)
                r.flw.p4((n - 1) * nn.neq + 1) -= cp.reacth2o(n);
        }
        if (ident == 5 && cp.reacth2o.size() >= n) r.flw.p4((n - 1) * nn.neq + 1) -= cp.reacth2o(n);
    }
}

}  // namespace

// The same conditions under which multi subtracts the CO2 sources for these indicators; a change
// to one belongs in the other.
bool co2_sources_on(const Run& r) {
    const i64 ident = r.drv.eos_indicator;
    return r.drv.mop_react.mopr[1] == 0 && (ident == 2 || (ident >= 12 && ident <= 14)) && r.cpl.ico2[1] > 0;
}

// Cuts each CO2 sink to what the element held at the start of the step, so the sink alone cannot
// push the stored mass below zero. To have an effect it must run before the assembly reads
// reactco2, and after p5 has been filled.
void limit_co2_sinks(Run& r) {
    if (!co2_sources_on(r)) return;
    auto& cp = r.cpl;
    const auto& nn = r.drv.nn;
    const i64 ident = r.drv.eos_indicator;
    const i64 nel = std::min({nn.nel, r.drv.bc, cp.reactco2.size(), cp.co2_untaken.size()});
    const i64 eq = (ident >= 12 && ident <= 14) ? 3 : 2;
    if (r.flw.p5.size() < nel * nn.neq) return;
    for (i64 n = 1; n <= nel; ++n) {
        // the CO2 in place at the start of the step, kg per m3 of element,
        // as the step's previous-time term holds it
        const double held = std::max(0.0, r.flw.p5((n - 1) * nn.neq + eq));
        double& q = cp.reactco2(n);
        if (q >= -held || r.drv.e3(n) >= 1e20) continue;
        // Books the part that was cut, times e3, with the sign of a sink: held = 2, q = -5 and e3
        // = 10 add -30, and q becomes -2.
        cp.co2_untaken(n) += (q + held) * r.drv.e3(n);
        q = -held;
    }
}

double co2_untaken_total(const Run& r) {
    double s = 0.0;
    const auto& u = r.cpl.co2_untaken;
    for (i64 n = 1; n <= u.size(); ++n) s += u(n);
    return s;
}

std::string co2_untaken_line(const Run& r) {
    return " CO2 OF REACTION SINKS THAT THE FLOW COULD NOT TAKE, NOT APPLIED (kg) = " + fmt::ES(co2_untaken_total(r), 14, 7);
}

void qloss_rco2(Run& r) {
    r.vers.call("qloss_rco2", "QLOSS_Rco2  3.0   12 April     2016", "Modify residual terms for CO2 reaction sources");
    subtract_co2_sources(r);
}

// Water is equation 1. Each call subtracts the source again, so multi tracks with h2o_applied
// whether it has been taken off.
void qloss_rh2o(Run& r) {
    r.vers.call("qloss_rh2o", "QLOSS_Rh2o  3.0   12 April  2016", "Modify residual terms for H2O reaction sources");
    const auto& nn = r.drv.nn;
    for (i64 n = 1; n <= std::min(nn.nel, r.drv.bc); ++n)
        if (r.cpl.reacth2o.size() >= n) r.flw.p4((n - 1) * nn.neq + 1) -= r.cpl.reacth2o(n);
}

// Takes the same amounts off p4 as qloss_rco2, so one assembly must not run both.
void qloss_chem(Run& r) {
    r.vers.call("QLOSS_chem", "QLOSS_chem  1.0   14 January     2016",
                "Modify source terms for chemical reactions (H2O, CO2, etc.");
    subtract_co2_sources(r);
}

void qreaction(Run& r) {
    r.vers.call("qreaction", "Qreaction  2.0   20 November    2012", "Modify residual terms for dH reaction");
    const auto& nn = r.drv.nn;
    // an isothermal run (NEQ = NK) has no heat equation: the reaction heat
    // stays in the chemistry's outputs
    if (nn.neq < nn.nk1) return;
    // The heat is divided by e3 to match the per-volume residual, and elements with e3 of 1e20 or
    // more are passed over.
    for (i64 n = 1; n <= std::min(nn.nel, r.drv.bc); ++n)
        if (r.cpl.dhreactsum.size() >= n && r.drv.e3(n) < 1e20)
            r.flw.p4((n - 1) * nn.neq + nn.nk1) -= r.cpl.dhreactsum(n) / r.drv.e3(n);
}

}  // namespace kx::flow

namespace kx::flow {

// The saturation from which area_factor scales the element factors for ISOT -10 to -12.
double constraints_smin(Run& r) { return r.chin.constraints(1); }

}  // namespace kx::flow
