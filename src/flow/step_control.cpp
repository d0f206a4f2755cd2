// Update after a converged step, landing on print times, the stopwatch,
// previous-time accumulation terms and the pre-step block loop.
#include <cmath>

#include "common/parallel.hpp"
#include "flow/cycit_parts.hpp"

namespace kx::flow {

void conver(Run& r) {
    if (++r.flw.conver_calls == 1)
        r.vers.call("CONVER", "CONVER     1.0      21 December  2026", "UPDATE PRIMARY VARIABLES AFTER CONVERGENCE IS ACHIEVED");
    conver_update(r);
}

void conver_update(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    const auto& nn = d.nn;
    for (i64 n = 1; n <= d.bc; ++n) {
        const auto m = static_cast<std::size_t>(d.e2(n));
        const double tnew = r.fl.sec(n, 1, nn.nsec - 1);
        const double h = (tnew - d.e6(n)) * d.soli.expan[m];
        const i64 o = (n - 1) * nn.nk1;
        double phi = d.e4(n);
        if (d.eos_indicator == 11) {
            const double pnew = r.fl.sec(n, 1, nn.nsec - 2);
            phi += ((pnew - d.e5(n)) * d.soli.compr[m] + h) * phi;
            d.e5(n) = pnew;
        } else {
            phi += (d.soli.compr[m] * f.p2(o + 1) + h) * phi;
            d.e5(n) = d.p1(o + 1) + f.p2(o + 1);
        }
        d.e4(n) = phi;
        for (i64 j = 1; j <= nn.neq; ++j) d.p1(o + j) += f.p2(o + j);
        d.e6(n) = tnew;
    }
    d.cyc.sumtim += d.dtdm.deltex;
    // A step sized to land on the end time or on a print time lands there exactly,
    // whatever the rounding of the sum.
    auto snap = [&](double target) {
        if (std::fabs(d.cyc.sumtim - target) <= 1e-12 * std::max(std::fabs(target), 1.0)) d.cyc.sumtim = target;
    };
    if (d.dfm.timax != 0.0) snap(d.dfm.timax);
    if (d.tim.n_print > 0) {
        const i64 k = std::min<i64>(std::max<i64>(d.tim.next_print + 1, 1), d.tim.n_print);
        snap(d.tim.t[static_cast<std::size_t>(k)]);
    }
    if (d.dfm.timax != 0.0 && d.cyc.sumtim == d.dfm.timax) d.tim.at_print = 1;
    double c = 0.0;
    const i64 kc = f.kc;
    bool prescribed = false;
    if (d.tdlt.nrec != 0 && kc < 99 && kc < 8 * d.tdlt.nrec) {
        c = d.tdlt.dlt[static_cast<std::size_t>(kc + 1)];
        prescribed = c != 0.0;
    }
    if (!prescribed) c = d.cyc.iter <= d.svz.mop[16] ? 2.0 * d.dtdm.deltex : d.dtdm.deltex;
    if (d.tim.deltmx != 0.0) c = std::min(c, d.tim.deltmx);
    c = std::max(c, d.tim.dt_min);
    f.konit.deln_open = c;
    // The last step ends on the end time even when that needs less than the smallest step.
    if (d.dfm.timax != 0.0 && d.cyc.sumtim < d.dfm.timax) c = std::min(c, d.dfm.timax - d.cyc.sumtim);
    f.konit.deln = c;
}

void tstept(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    if (++f.tstept_calls == 1)
        r.vers.call("TSTEPT", "TSTEPT     1.0      21 December  2026", "ADJUST TIME STEPS TO COINCIDE WITH USER-DEFINED TIMES");
    auto& tm = d.tim;
    const i64 ntim = tm.n_print;
    const double S = d.cyc.sumtim;
    double D = f.konit.deln;
    auto t = [&](i64 i) { return tm.t[static_cast<std::size_t>(i)]; };
    if (S >= t(ntim)) {
        tm.next_print = ntim;
        return;
    }
    i64 i = 1;
    for (; i <= ntim; ++i) {
        if (S == t(i)) {
            tm.next_print = i;
            if (tm.dt_after_print > 0.0) D = std::min(D, tm.dt_after_print);
            if (i < ntim && t(i + 1) <= t(i) + D) {
                tm.at_print = 1;
                D = std::max(std::min(D, t(i + 1) - t(i)), tm.dt_min);
            }
            f.konit.deln = D;
            return;
        }
        if (S > t(i)) continue;
        break;
    }
    if (t(i) <= S + D) {
        tm.at_print = 1;
        D = std::max(t(i) - S, tm.dt_min);
    }
    tm.next_print = i - 1;
    f.konit.deln = D;
}

void thyme(Run& r, i64 code, double& elapsed, double& elapsed2) {
    r.vers.call("THYME", "THYME      1.0      21 December  2026", "WALL-CLOCK STOPWATCH");
    if (code == 0) {
        r.flw.thyme_start = wall_time();
        elapsed = elapsed2 = 0.0;
        return;
    }
    elapsed = elapsed2 = wall_time() - r.flw.thyme_start;
}

void evaluate_dold(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    const auto& nn = d.nn;
    const i64 neq = nn.neq, nk = nn.nk, nk1 = nn.nk1, pw = nn.phase_words;
    if (f.p5.size() < d.bc * neq) f.p5.resize(d.bc * neq, 0.0);
    const i64 mop23 = d.svz.mop[23];
    // runs without chemistry change porosity only through pressure and temperature
    const bool no_chemistry = d.mop_react.mopr[1] == 1 || d.mop_react.mopr[1] == 2;
    for (i64 n = 1; n <= d.bc; ++n) {
        const auto m = static_cast<std::size_t>(d.e2(n));
        // The previous-time terms take the porosity with which the last converged
        // state holds its fluid: e4 as the flow left it, after its pressure and
        // temperature changes and before the chemistry changes it. The
        // accumulation of the new step starts from the changed e4, so a mineral
        // that fills pore space squeezes the fluid instead of destroying it.
        const bool conv = !no_chemistry && f.phi_conv.size() >= n;
        if (f.phi_dold.size() >= n) f.phi_dold(n) = conv ? f.phi_conv(n) : d.e4(n);
        const double phi = mop23 == 0 ? (conv ? f.phi_conv(n) : d.e4(n)) : mop23 == 1 ? d.e4(n) : 0.0;
        const double T = r.fl.sec(n, 1, nn.nsec - 1);
        const double P = d.eos_indicator == 11 ? r.fl.sec(n, 1, nn.nsec - 2) : d.p1((n - 1) * nk1 + 1);
        double A[5] = {0, 0, 0, 0, 0};
        for (i64 p = 1; p <= nn.nph; ++p) {
            const double S = r.fl.phase(n, 1, p, 1, pw);
            if (S == 0.0) continue;
            const double rho = r.fl.phase(n, 1, p, 4, pw), h = r.fl.phase(n, 1, p, 5, pw);
            for (i64 k = 1; k <= nk; ++k) A[k] += phi * S * rho * r.fl.phase(n, 1, p, nn.nb + k, pw);
            A[nk1] += phi * S * (rho * h - P);
        }
        A[nk1] += (1.0 - phi) * d.solid.drok[m] * d.coefcprk_elem(n) * T;
        for (i64 k = 1; k <= neq; ++k) f.p5((n - 1) * neq + k) = A[k];
    }
}

void prestep_loop(Run& r) {
    auto& f = r.flw;
    const auto& d = r.drv;
    // Without a chemical system there are no gases, so only the porosity copy is made;
    // one word per block is not worth a team of threads on any mesh size.
    for (i64 n = 1; n <= f.transpor1; ++n) f.solute10(n) = d.e4(n);
}

}  // namespace kx::flow
