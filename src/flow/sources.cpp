// Sink and source terms of the Newton system: rates from time tables,
// production split by phase, deliverability and wellhead-pressure wells.
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "flow/multi.hpp"

namespace kx::flow {

namespace {

using fmt::E;
using fmt::ES;
using fmt::I;

void lst(Run& r, const std::string& s) { r.out().write(s); }

// Shared access for the source routines. They fill the columns of dkm, with a row per component
// and row nk1 for heat: column 1 for the present state and one more for each primary variable
// raised by its increment. qu turns the differences between columns into matrix entries. With neq
// 4 there are 5 states.
struct Src {
    Run& r;
    i64 nk, nk1, neq, nph, nb, pw, nsec, nstates;
    explicit Src(Run& run) : r(run) {
        const auto& nn = r.drv.nn;
        nk = nn.nk;
        nk1 = nn.nk1;
        neq = nn.neq;
        nph = nn.nph;
        nb = nn.nb;
        pw = nn.phase_words;
        nsec = nn.nsec;
        nstates = neq + 1;
    }
    double ph(i64 n, i64 s, i64 p, i64 w) { return r.fl.phase(n, s, p, w, pw); }
    // Share of a phase in the produced fluid before scaling. With mop9 at 0 it is relative
    // permeability times density over viscosity, with 1 saturation times density. A phase with
    // zero viscosity gets 0 instead of a division by zero.
    double weight(i64 n, i64 s, i64 p) {
        const i64 mop9 = r.drv.svz.mop[9];
        if (mop9 == 0) {
            const double mu = ph(n, s, p, 3);
            return mu == 0.0 ? 0.0 : ph(n, s, p, 2) * ph(n, s, p, 4) / mu;
        }
        if (mop9 == 1) return ph(n, s, p, 1) * ph(n, s, p, 4);
        return 0.0;
    }
    // Pressure is the first primary variable, so among the perturbed states only state 2 raises
    // it.
    double pressure(i64 n, i64 s) {
        const i64 o = (n - 1) * nk1 + 1;
        double p = r.drv.p1(o) + r.flw.p2(o);
        if (s == 2) p += r.fl.p3(o);
        return p;
    }
    // The arguments are swapped on the way: storage has the phase first and the source second.
    double& g26(i64 m, i64 p) { return r.flw.g26(p, m); }
    void zero_col(i64 s) {
        for (i64 k = 1; k <= nk1; ++k) r.flw.dkm[k][s] = 0.0;
    }
    // Composition and enthalpy of the produced fluid from the phase fractions in g26.
    void fill_column(i64 m, i64 n, i64 s, double W, double G, double fac) {
        double h = 0.0;
        for (i64 p = 1; p <= nph; ++p) {
            if (W != 0.0) g26(m, p) /= W;
            const double f = g26(m, p);
            h += f * ph(n, s, p, 5);
            for (i64 k = 1; k <= nk; ++k) r.flw.dkm[k][s] -= f * ph(n, s, p, nb + k) * fac * G;
        }
        r.drv.g8(m) = h;
        r.flw.dkm[nk1][s] -= h * fac * G;
    }
};

std::string es(double v) { return ES(v, 12, 5); }

// Rate and enthalpy over the step from the source's time table.
bool ttab(Run& r, i64 m, i64 ltab, char flag, double& G, double& H) {
    if (++r.flw.ttab_calls == 1)
        r.vers.call("TTAB", "TTAB       1.0      21 December  2026", "INTERPOLATE GENERATION RATES FROM A TIME TABLE");
    const i64 ioff = r.drv.g11(m);
    auto t_ = [&](i64 k) { return r.drv.g1(ioff + k); };
    auto q_ = [&](i64 k) { return r.drv.g2(ioff + k); };
    // The enthalpy table may be shorter than the time table; entries past its end read as 0.
    auto h_ = [&](i64 k) { return r.drv.g3.size() >= ioff + k ? r.drv.g3(ioff + k) : 0.0; };
    // Bisection for the interval K that holds t, at most ltab - 1 so that K + 1 can be read. For
    // times 0, 10, 20, 30 and t = 15 it tries 2, 3 and 2 again and ends with K = 2. The last time,
    // 30, gives K = 3. The table needs at least two ascending times.
    auto search = [&](double t, i64& K) {
        if (t < t_(1) || t > t_(ltab)) {
            r.vers.call("FINDL", "FINDL      1.0      21 December  2026", "FIND THE INTERVAL OF A TIME IN A TABLE");
            lst(r, " " + E(t, 12, 6) + " IS OUTSIDE THE RANGE  (" + E(t_(1), 11, 4) + "," + E(t_(ltab), 11, 4) + ")");
            r.flw.konit.fail = 3;
            lst(r, " AT KCYC = " + I(r.drv.cyc.kcyc, 4) + " EXCEED GENERATION TIME TABLE AT ELEMENT " +
                       fmt::A(r.drv.g4(m), 5) + " (SOURCE " + fmt::A(r.drv.g5(m), 5) + ") -- WILL REDUCE DELTE");
            return false;
        }
        r.vers.call("FINDL", "FINDL      1.0      21 December  2026", "FIND THE INTERVAL OF A TIME IN A TABLE");
        i64 lo = 1, hi = ltab;
        for (;;) {
            K = (lo + hi) / 2;
            const double d = t - t_(K);
            if (d < 0.0) {
                hi = K;
                if (K < 2) break;
            } else if (d == 0.0) {
                break;
            } else {
                lo = K;
                if (hi - K < 2) break;
            }
        }
        if (K >= ltab) K = ltab - 1;
        return true;
    };
    auto lin = [&](auto tab, double t, i64 K) { return tab(K) + (t - t_(K)) * (tab(K + 1) - tab(K)) / (t_(K + 1) - t_(K)); };
    const double t0 = r.drv.cyc.sumtim, dt = r.drv.dtdm.deltex, t1 = t0 + dt;
    const i64 mop12 = r.drv.svz.mop[12];
    const bool hflag = flag != ' ';
    i64 k0 = 0, k1 = 0;
    if (!search(t0, k0)) return false;
    double Q0 = 0, H0 = 0;
    // Mode 0 interpolates linearly and mode 1 takes the value at the start of the interval; both
    // average the two ends of the step. For rates 2 at time 0 and 4 at time 10, a step from 2.5 to
    // 7.5 in mode 0 gives (2.5 + 3.5) / 2 = 3.
    if (mop12 == 0) {
        r.vers.call("QINTER", "QINTER     1.0      21 December  2026", "INTERPOLATE A RATE IN A TIME TABLE");
        Q0 = lin(q_, t0, k0);
        if (hflag) {
            r.vers.call("HINTER", "HINTER     1.0      21 December  2026", "INTERPOLATE AN ENTHALPY IN A TIME TABLE");
            H0 = lin(h_, t0, k0);
        }
    } else if (mop12 == 1) {
        Q0 = q_(k0);
        H0 = hflag ? h_(k0) : 0.0;
    }
    if (!search(t1, k1)) return false;
    if (mop12 != 2) {
        double Q1 = 0, H1 = 0;
        if (mop12 == 0) {
            Q1 = lin(q_, t1, k1);
            if (hflag) H1 = lin(h_, t1, k1);
        } else if (mop12 == 1) {
            Q1 = q_(k1);
            H1 = hflag ? h_(k1) : 0.0;
        }
        G = 0.5 * (Q0 + Q1);
        if (hflag) H = 0.5 * (H0 + H1);
    } else if (k0 == k1) {
        G = q_(k0);
        if (hflag) H = h_(k0);
    } else {
        // Mode 2 integrates the stepwise rate over the step. With times 0, 10, 20, rates 2 and 4
        // and a step from 5 to 15, the mass is 2 * 5 + 4 * 5 = 30 and the rate 3. Enthalpy is
        // weighted by mass: 100 and 200 give 5000 / 30, about 167.
        double S = q_(k0) * (t_(k0 + 1) - t0), SH = S * h_(k0);
        for (i64 i = k0 + 1; i < k1; ++i) {
            const double part = q_(i) * (t_(i + 1) - t_(i));
            S += part;
            SH += part * h_(i);
        }
        const double last = q_(k1) * (t1 - t_(k1));
        S += last;
        SH += last * h_(k1);
        G = S / dt;
        H = (hflag && S != 0.0) ? SH / S : 0.0;
    }
    return true;
}

// Splits a prescribed production rate over the phases. The rate is the same in every state, so the
// derivatives come from the changing phase shares, compositions and enthalpies alone.
void phas(Src& c, i64 m, i64 n, double G, double fac) {
    Run& r = c.r;
    if (++r.flw.phas_calls == 1)
        r.vers.call("PHAS", "PHAS       1.0      21 December  2026", "COMPOSITION OF PRODUCED FLUID BY PHASE MOBILITIES");
    for (i64 s = 1; s <= c.nstates; ++s) {
        c.zero_col(s);
        double W = 0.0;
        for (i64 p = 1; p <= c.nph; ++p) {
            const double w = c.weight(n, s, p);
            c.g26(m, p) = w;
            W += w;
            if (r.drv.svz.mop[4] >= 5)
                lst(r, " M=" + I(s, 2) + " NP=" + I(p, 1) + " K=" + es(c.ph(n, s, p, 2)) + " VIS=" + es(c.ph(n, s, p, 3)) +
                           " D=" + es(c.ph(n, s, p, 4)) + " FF=" + es(w) + " FFS=" + es(W));
        }
        c.fill_column(m, n, s, W, G, fac);
    }
}

// The rate is computed here from the pressure drop between the element and the well. As it is
// worked out anew in each state, the matrix also receives its dependence on the primary variables.
// The sum of the phase rates serves as W, which turns them into shares in fill_column.
void phasd(Src& c, i64 m, i64 n, double fac) {
    Run& r = c.r;
    if (++r.flw.phasd_calls == 1)
        r.vers.call("PHASD", "PHASD      1.0      21 December  2026", "WELL ON DELIVERABILITY");
    const double pi = r.drv.g13(m), pwb = r.drv.g14(m);
    for (i64 s = 1; s <= c.nstates; ++s) {
        c.zero_col(s);
        const double P = c.pressure(n, s);
        double G = 0.0, W = 0.0;
        for (i64 p = 1; p <= c.nph; ++p) {
            double dp = c.ph(n, s, p, 6) + P - pwb;
            // The phase pressure includes the capillary term. A drop below zero is cut to 0, so a
            // well on deliverability does not inject.
            if (dp <= 0.0) dp = 0.0;
            const double q = pi * c.weight(n, s, p) * dp;
            c.g26(m, p) = q;
            W += q;
            G -= q;
            r.drv.g7(m) = G;
            if (r.drv.svz.mop[4] >= 5)
                lst(r, " M=" + I(s, 2) + " NP=" + I(p, 1) + " K=" + es(c.ph(n, s, p, 2)) + " VIS=" + es(c.ph(n, s, p, 3)) +
                           " D=" + es(c.ph(n, s, p, 4)) + " DELP=" + es(dp) + " FF=" + es(q) + " GN=" + es(G));
        }
        c.fill_column(m, n, s, W, G, fac);
    }
}

// Bottomhole pressures of a layered deliverability well corrected for the fluid column.
void gcor(Src& c, i64 m, i64 nl) {
    Run& r = c.r;
    if (++r.flw.gcor_calls == 1)
        r.vers.call("GCOR", "GCOR       1.0      21 December  2026", "GRAVITY CORRECTION OF LAYERED DELIVERABILITY WELLS");
    auto& f = r.flw;
    const i64 last = std::min(m + nl - 1, r.drv.nn.nogn);
    const i64 np3 = std::min<i64>(c.nph, 3);
    double F[4] = {0, 0, 0, 0};
    for (i64 i = m; i <= last; ++i) {
        const i64 n = r.drv.g9(i);
        if (n == 0) continue;
        const double v = r.drv.g13(i) * r.drv.p1((n - 1) * c.nk1 + 1);
        double num = 0.0, den = 0.0;
        for (i64 p = 1; p <= np3; ++p) {
            const double mu = c.ph(n, 1, p, 3);
            const double lam = mu == 0.0 ? 0.0 : c.ph(n, 1, p, 2) / mu;
            // Each layer carries its own flow plus that of the layers before it. The flow is
            // estimated from mobility, productivity index and element pressure, and just serves as
            // a weight for the mean density.
            F[p] = (i == m ? 0.0 : F[p]) + lam * v;
            num += c.ph(n, 1, p, 4) * F[p];
            den += F[p];
        }
        f.g22(i) = F[1];
        f.g23(i) = F[2];
        f.g24(i) = F[3];
        // With no mobile fluid in the column so far the record keeps its pressure (weight 0).
        f.g25(i) = den == 0.0 ? 0.0 : 9.80665 * num / den;
    }
    // Must run downwards, since each pressure builds on the one after it. Half of each layer
    // counts: g15 of 20 and 10 with gradients 8000 and 9000 add 0.5 * (160000 + 90000) = 125000.
    for (i64 j = last; j >= m + 1; --j) {
        if (f.g25(j) == 0.0 && f.g25(j - 1) == 0.0) continue;
        r.drv.g14(j - 1) = r.drv.g14(j) + 0.5 * (r.drv.g15(j) * f.g25(j) + r.drv.g15(j - 1) * f.g25(j - 1));
    }
}

// Finds the rate at which the flow from the element matches the bottomhole pressure that the table
// gives for that rate and enthalpy. Each state is solved separately by Newton iteration from the
// same start, so the columns of dkm differ only through the state.
void phasf(Src& c, i64 m, i64 n, double fac) {
    Run& r = c.r;
    if (++r.flw.phasf_calls == 1)
        r.vers.call("PHASF", "PHASF      1.0      21 December  2026", "PRODUCTION AGAINST A WELLHEAD PRESSURE");
    auto& f = r.flw;
    const double g0 = f.g17(m), pi = r.drv.g13(m);
    const i64 t = r.drv.g28(m);
    const i64 ng = r.drv.g29(t), nh = r.drv.g30(t), kij = r.drv.g31(t);
    auto gg = [&](i64 k) { return r.drv.g3a(kij + k); };
    auto hh = [&](i64 l) { return r.drv.g3a(kij + ng + l); };
    // The table is stored as ng rates, nh enthalpies and then the pressures, with the enthalpy
    // index running fastest. With ng 3 and nh 4, the pressure for rate 2 and enthalpy 3 is at kij
    // + 7 + 4 + 3 = kij + 14.
    auto pw = [&](i64 k, i64 l) { return r.drv.g3a(kij + ng + nh + (k - 1) * nh + l); };
    // Interpolation needs two points in each direction, and with a single entry the bisections
    // below would not end.
    if (ng < 2 || nh < 2)
        stop("wellbore table " + (r.drv.g27.size() >= t ? r.drv.g27(t) : std::to_string(t)) + " of source " +
             r.drv.g5(m) + " at element " + r.drv.g4(m) + " has " + std::to_string(ng) + " rates and " +
             std::to_string(nh) + " enthalpies; it needs at least two of each");
    // A start outside the table's rates (the first estimate of 10 kg/s) could never
    // pass the range check: start from the middle of the rates instead.
    const double gstart = (g0 < gg(1) || g0 > gg(ng)) ? 0.5 * (gg(1) + gg(ng)) : g0;
    const i64 f0 = f.konit.fail;
    auto table_msg = [&]() {
        lst(r, " at KCYC = " + I(r.drv.cyc.kcyc, 4) + " exceed *WFLO* table data at element " + fmt::A(r.drv.g4(m), 5) +
                   " (source " + fmt::A(r.drv.g5(m), 5) + ") -- will reduce DELTEX");
    };
    for (i64 s = 1; s <= c.nstates; ++s) {
        c.zero_col(s);
        double lam = 0.0, H = 0.0;
        for (i64 p = 1; p <= c.nph; ++p) {
            const double w = c.weight(n, s, p);
            c.g26(m, p) = w;
            lam += w;
            H += w * c.ph(n, s, p, 5);
            if (r.drv.svz.mop[4] >= 5)
                lst(r, " M=" + I(s, 2) + " NP=" + I(p, 1) + " kr=" + es(c.ph(n, s, p, 2)) + " VIS=" +
                           es(c.ph(n, s, p, 3)) + " D=" + es(c.ph(n, s, p, 4)) + " FF=" + es(w) + " FFS=" + es(lam) +
                           " egffs=" + es(H));
        }
        const double h = lam != 0.0 ? H / lam : H;
        r.drv.g8(m) = h;
        const double P = c.pressure(n, s);
        const double A = pi * lam;
        double G = gstart, gres = 0.0, pwb = 0.0;
        // G is positive for production and gres is the same flow with a negative sign, so a
        // solution has G + gres = 0. Each new G is checked against the table before use, while h
        // stays fixed for the state.
        for (i64 it = 1;; ++it) {
            const bool gout = G < gg(1) || G > gg(ng), hout = h < hh(1) || h > hh(nh);
            if (gout || hout) {
                if (gout)
                    r.say(" &&& WF &&&   g = " + E(G, 12, 6) + " IS OUTSIDE THE RANGE (" + E(gg(1), 12, 6) + "," +
                          E(gg(ng), 12, 6) + ")   &&&&&&&&&&");
                if (hout)
                    r.say(" &&& WF &&&   h = " + E(h, 12, 6) + " IS OUTSIDE THE RANGE (" + E(hh(1), 12, 6) + "," +
                          E(hh(nh), 12, 6) + ")   &&&&&&&&&&");
                f.konit.fail = 3;
                table_msg();
                return;
            }
            r.vers.call("WF", "WF         1.0      21 December  2026", "FLOWING BOTTOMHOLE PRESSURE FROM A WELLBORE TABLE");
            // Narrows to neighbouring rates with G between them, which relies on ascending rates;
            // the enthalpies are handled the same way.
            i64 kl = 1, kr = ng;
            while (kr - kl != 1) {
                const i64 mid = kl + (kr - kl) / 2;
                if (gg(mid) < G) kl = mid;
                else kr = mid;
            }
            i64 ll = 1, lr = nh;
            while (lr - ll != 1) {
                const i64 mid = ll + (lr - ll) / 2;
                if (hh(mid) < h) ll = mid;
                else lr = mid;
            }
            const double q = (G - gg(kl)) / (gg(kr) - gg(kl));
            const double rr = (h - hh(ll)) / (hh(lr) - hh(ll));
            // Bilinear interpolation, first in enthalpy and then in rate. Pressures 10 and 14 at
            // the lower rate, 12 and 16 at the upper, rr 0.25 and q 0.5 give 11 and 13, hence 12.
            pwb = (pw(kl, ll) * (1 - rr) + pw(kl, lr) * rr) * (1 - q) + (pw(kr, ll) * (1 - rr) + pw(kr, lr) * rr) * q;
            const double dpdg =
                ((pw(kr, ll) - pw(kl, ll)) * (1 - rr) + (pw(kr, lr) - pw(kl, lr)) * rr) / (gg(kr) - gg(kl));
            if (f0 != 0) {
                table_msg();
                return;
            }
            gres = -A * (P - pwb);
            const double rg = G + gres;
            if (r.drv.svz.mop[4] >= 5)
                lst(r, " IG=" + I(it, 2) + "   Pwb=" + es(pwb) + "   Gwell=" + es(G) + "   Gres=" + es(gres) +
                           "   dPwb/dG =" + es(dpdg) + "   RG =" + es(rg));
            if (G != 0.0 && std::fabs(rg / G) <= 1e-10) break;
            if (it > 20) {
                f.konit.fail = 3;
                lst(r, " at KCYC = " + I(r.drv.cyc.kcyc, 7) + ", element " + fmt::A(r.drv.g4(m), 5) + " (source " +
                           fmt::A(r.drv.g5(m), 5) + ") no convergence for Pwb = " + es(pwb) + "   Gres = " + es(gres) +
                           "   Gwel = " + es(G));
                return;
            }
            // Newton step on G - A * (P - pwb), whose slope is 1 + A * dpdg. With G 4, A 1e-6, a
            // drop of 5e6 and dpdg 2.5e5, the residual is -1 and the slope 1.25, so G becomes 4.8.
            G -= rg / (1.0 + A * dpdg);
        }
        // Only the unperturbed state may set the reported pressure and rate. g17 keeps the rate
        // with positive sign as the start for the next call.
        if (s == 1) {
            r.drv.g14(m) = pwb;
            r.drv.g7(m) = gres;
            f.g17(m) = -gres;
        }
        for (i64 p = 1; p <= c.nph; ++p) {
            if (lam != 0.0) c.g26(m, p) = c.g26(m, p) / lam;
            const double fp = c.g26(m, p);
            for (i64 k = 1; k <= c.nk; ++k) f.dkm[k][s] -= c.ph(n, s, p, c.nb + k) * fp * gres * fac;
        }
        f.dkm[c.nk1][s] -= h * fac * gres;
    }
}

}  // namespace

// Goes through the sources, lets the routine for each type work out its terms, and adds them to
// the residual p4 and, where they depend on the state, to the matrix l3. A table time out of range
// ends the assembly at once with fail set.
void qu(Run& r) {
    auto& f = r.flw;
    const bool first = ++f.qu_calls == 1;
    if (first) r.vers.call("QU", "QU         1.0      21 December  2026", "ASSEMBLE ALL SOURCE AND SINK TERMS");
    Src c(r);
    const auto& nn = r.drv.nn;
    const i64 nogn = nn.nogn, nela = r.drv.bc;
    // gcor writes these by source number, so they need one slot per source.
    if (f.g22.size() < nogn) {
        f.g22.resize(nogn, 0.0);
        f.g23.resize(nogn, 0.0);
        f.g24.resize(nogn, 0.0);
        f.g25.resize(nogn, 0.0);
    }
    // COM4 to COM6 name mass components this fluid module does not have; their
    // codes would be taken for heat, deliverability and wellbore-table sources.
    if (first)
        for (i64 m = 1; m <= nogn; ++m) {
            std::string w = r.drv.source_type(m);
            w.resize(4, ' ');
            if ((w == "COM4" || w == "COM5" || w == "COM6") && w[3] - '0' > nn.nk)
                stop("source " + r.drv.g5(m) + " at element " + r.drv.g4(m) + " has type " + w + ", but the fluid has " +
                     std::to_string(nn.nk) + " mass components (COM1 to COM" + std::to_string(nn.nk) + ")");
        }
    const i64 mop4 = r.drv.svz.mop[4];
    if (mop4 >= 1) {
        lst(r, "");
        lst(r, " QQQQQQQQQQ SUBROUTINE QU QQQQQQQQQQQQQQQQQQQQ --- [KCYC,ITER] = [" + I(r.drv.cyc.kcyc, 4) + "," +
                   I(r.drv.cyc.iter, 3) + "]");
    }
    if (nogn < 1) return;
    const i64 nk = c.nk, nk1 = c.nk1, neq = c.neq, neq2 = neq * neq;
    for (i64 m = 1; m <= nogn; ++m) {
        const i64 n = r.drv.g9(m);
        if (n != 0 && n <= nela) {
            const double fac = r.drv.dtdm.fordex / r.drv.e3(n);
            // The code chooses the branch. With nk 3 and nk1 4, codes 1 to 3 are mass components,
            // 4 is heat, 5 a well on deliverability and 6 a well with a wellbore table.
            const i64 k = r.drv.g12(m);
            const i64 ltab = std::abs(r.drv.g6(m));
            const std::string& type = r.drv.source_type(m);
            const char flag = type.size() >= 5 ? type[4] : ' ';
            const i64 row0 = (n - 1) * neq;
            bool matrix = false;
            if (k <= nk) {
                double G = r.drv.g7(m), H = 0.0;
                if (ltab >= 2) {
                    if (!ttab(r, m, ltab, flag, G, H) || f.konit.fail != 0) return;
                    r.drv.g7(m) = G;
                    if (flag == ' ') {
                        // Production overwrites g8 with the enthalpy of the flowing fluid. The
                        // saved value has to come back here, so that a table that turns from
                        // production to injection uses the prescribed enthalpy again.
                        if (G != 0.0) r.drv.g8(m) = r.drv.g8save(m);
                    } else {
                        r.drv.g8(m) = H;
                    }
                }
                f.g16(m) = G;
                // Injection, or a table with its own enthalpy, does not depend on the primary
                // variables and enters the residual alone. The heat row exists only when neq
                // equals nk1.
                if (G >= 0.0 || flag != ' ') {
                    f.p4(row0 + k) -= fac * G;
                    if (neq == nk1) f.p4(row0 + nk1) -= fac * G * r.drv.g8(m);
                } else {
                    phas(c, m, n, G, fac);
                    matrix = true;
                }
            } else if (k == nk1) {
                // Without an energy equation a heat source has no row to go to and is passed over.
                if (nk1 <= neq) {
                    double G = r.drv.g7(m), H = 0.0;
                    if (ltab >= 2) {
                        if (!ttab(r, m, ltab, flag, G, H) || f.konit.fail != 0) return;
                        r.drv.g7(m) = G;
                    }
                    f.g16(m) = G;
                    f.p4(row0 + nk1) -= fac * G;
                }
            } else if (k == nk1 + 1) {
                // The layer pressures are set once per step, at its first iteration. The call
                // comes from the first record of the well, before phasd reads any of them, and
                // stays constant for the later iterations.
                if (r.drv.cyc.iter == 1 && ltab > 1) gcor(c, m, ltab);
                phasd(c, m, n, fac);
                f.g16(m) = r.drv.g7(m);
                matrix = true;
            } else if (k == nk1 + 2) {
                // First estimate of the rate; afterwards phasf supplies its own from the last
                // solution.
                if (first) f.g17(m) = 10.0;
                phasf(c, m, n, fac);
                f.g16(m) = r.drv.g7(m);
                matrix = true;
            }
            // Sources of type VOL. add nothing: no term of this fluid module belongs to them.
            if (matrix) {
                for (i64 mm = 1; mm <= neq; ++mm) {
                    // Numerical derivative of row mm with respect to variable j. Values of 0.52
                    // and 0.50 with an increment of 0.01 give 2, which is subtracted. Blocks hold
                    // neq * neq entries: with neq 4, element 2, row 3, column 1 is at 16 + 8 + 1 =
                    // 25.
                    for (i64 j = 1; j <= neq; ++j)
                        f.l3(row0 * neq + (mm - 1) * neq + j) -=
                            (f.dkm[mm][j + 1] - f.dkm[mm][1]) / r.fl.p3((n - 1) * nk1 + j);
                    f.p4(row0 + mm) += f.dkm[mm][1];
                }
            }
        }
        if (mop4 >= 2) {
            lst(r, " ELEMENT " + fmt::A(r.drv.g4(m), 5) + "   SOURCE " + fmt::A(r.drv.g5(m), 5) + "   ---  FLOW RATE = ," +
                       es(r.drv.g7(m)) + "   SPECIFIC ENTHALPY = " + es(r.drv.g8(m)));
            static const char* lab[] = {" FNP1 = ", "   FNP2 = ", "   FNP3 = ", "   FNP4 = "};
            std::string l;
            for (i64 p = 1; p <= c.nph && p <= 4; ++p) l += lab[p - 1] + es(f.g26(p, m));
            lst(r, l);
        }
    }
    (void)neq2;
}

}  // namespace kx::flow
