// Heat exchange with confining beds, balances and rock thermal properties.
#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/parallel.hpp"
#include "flow/cycit_parts.hpp"
#include "flow/multi.hpp"

namespace kx::flow {

namespace {
using fmt::E;
using fmt::ES;
using fmt::I;
void lst(Run& r, const std::string& s) { r.out().write(s); }
}  // namespace

// The bed temperature at distance x from a block is taken as T0 + (th + p x + q x^2) exp(-x/dep).
// Only the integral of that profile over x is carried from step to step, one value per element in
// heatloss_hist, so the bed needs no grid of its own. While iterating, the routine adds the loss
// to the heat equation; with kon = 2 it stores the new integral instead.
void qloss(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    const auto& nn = d.nn;
    const bool first = ++f.qloss_calls == 1;
    if (first)
        r.vers.call("QLOSS", "QLOSS      1.0      21 December  2026",
                    "SEMI-ANALYTICAL HEAT EXCHANGE WITH CONFINING BEDS");
    // The terms below go into equation NEQ as the heat balance. That holds only when NEQ = NK1;
    // otherwise they would land in a mass balance.
    if (nn.neq != nn.nk1) {
        lst(r, " ERRONEOUS CALL TO SUBROUTINE QLOSS");
        lst(r, " SEMI-ANALYTICAL HEAT EXCHANGE (MOP(15) > 0) IS ONLY AVAILABLE FOR NEQ = NK1");
        lst(r, " RESET MOP(15) TO ZERO AND CONTINUE WITHOUT SEMIANALYTICAL HEAT LOSS");
        d.svz.mop[15] = 0;
        return;
    }
    const i64 nela = d.bc;
    if (first) {
        f.heatloss_hist.resize(std::max<i64>(nela, 1), 0.0);
        // A continued run takes the integrals from TABLE, laid out as write_heatloss_table writes
        // them: four fields of 20 columns per line, starting at columns 1, 21, 41 and 61. If the
        // file is not open they stay zero, which is an undisturbed bed.
        RecordFile& t = r.files.get("TABLE");
        if (t.is_open()) {
            t.rewind();
            std::string line;
            i64 n = 0;
            while (n < nela && t.read(line)) {
                for (int k = 0; k < 4 && n < nela; ++k) {
                    auto v = fmt::read_real(fmt::field(line, 1 + 20 * k, 20), 13);
                    if (!v) break;
                    f.heatloss_hist(++n) = *v;
                }
            }
        }
        // The last element stands for the confining bed: its material gives the heat parameters
        // and its temperature the undisturbed T0. All are fixed at the first call, so the order of
        // the elements matters here.
        const i64 mb = d.e2(nn.nel);
        const auto ms = static_cast<std::size_t>(mb);
        f.qloss_mat = mb;
        f.qloss_t0 = d.e6(nn.nel);
        // Diffusivity is conductivity over volumetric heat capacity, for example 2.0 / (2500 *
        // 800) = 1e-6 m^2/s.
        f.qloss_d = d.solid.cwet[ms] / (d.solid.drok[ms] * d.solid.spht[ms]);
        lst(r, "");
        lst(r, "");
        lst(r, " " + std::string(131, '='));
        lst(r, " PERFORM SEMI-ANALYTICAL HEAT EXCHANGE CALCULATION");
        lst(r, "      THERMAL PARAMETERS ARE:");
        lst(r, "      TEMPERATURE = " + E(f.qloss_t0, 12, 5) + "   HEAT CONDUCTIVITY = " + E(d.solid.cwet[ms], 12, 5) +
                   "   DENSITY = " + E(d.solid.drok[ms], 12, 5) + "   SPECIFIC HEAT = " + E(d.solid.spht[ms], 12, 5));
        lst(r, "      DIFFUSIVITY = " + E(f.qloss_d, 12, 5));
        lst(r, " " + std::string(131, '='));
        lst(r, "");
        lst(r, "");
    }
    const i64 mop15 = d.svz.mop[15];
    if (mop15 >= 2)
        lst(r, " SUBROUTINE QLOSS   -----   (KCYC,ITER) = (" + I(d.cyc.kcyc, 4) + "," + I(d.cyc.iter, 3) + ")");
    const double D = f.qloss_d, dt = d.dtdm.deltex, tp = d.cyc.sumtim + dt;
    // Penetration depth at the end of the step, counted from time zero of the simulation rather
    // than from the step start. With D = 1e-6 and tp = 1e8, D * tp is 100 and dep is 5 m.
    const double dep = 0.5 * std::sqrt(D * tp);
    const double Dt = D * dt;
    const double den = 3.0 * dep * dep + Dt;
    // a0 is dp/dT, with T entering both through th and through its change dth; b0 is then the
    // derivative of th/dep - p. Any change to the formula for p below has to be carried over to
    // a0, or the Newton matrix no longer matches the residual.
    const double a0 = (Dt / dep - dep * dep * dep / Dt) / den;
    const double b0 = 1.0 / dep - a0;
    const double kap = std::fabs(d.solid.cwet[static_cast<std::size_t>(f.qloss_mat)]);
    const i64 neq = nn.neq, neq2 = neq * neq;
    for (i64 n = 1; n <= nela; ++n) {
        const double A = d.ahtran.size() >= n ? d.ahtran(n) : 0.0;
        if (A <= 0.0) continue;
        const double T = r.fl.sec(n, 1, nn.nsec - 1);
        const double th = T - f.qloss_t0;
        // e6 still has to hold the temperature at the start of the step, also in the kon = 2 call;
        // once it is updated, dth would be zero and the bed would see no change.
        const double dth = th - (d.e6(n) - f.qloss_t0);
        // p follows from the heat balance of the bed over the step: the new integral equals the
        // old one plus the heat conducted in. The old integral is left out before cycle 2.
        double p = Dt * th / dep - dep * dep * dep * dth / Dt;
        if (d.cyc.kcyc >= 2) p += f.heatloss_hist(n);
        p /= den;
        // Heat leaving through unit area during the step, from the profile's slope at x = 0;
        // positive when the block loses heat.
        const double F = (th / dep - p) * dt * kap;
        // q makes the profile satisfy the conduction equation at x = 0, where the rate of change
        // is dth / dt.
        const double q = (dth / Dt - th / (dep * dep) + 2.0 * p / dep) / 2.0;
        double dfdt = 0.0;
        if (f.konit.kon == 2) {
            // Closed form of the profile's integral, th dep + p dep^2 + 2 q dep^3. It overwrites
            // the value p was built from, so it must be stored once per step, after convergence;
            // storing it during the iterations would feed a trial state back into p.
            f.heatloss_hist(n) = ((2.0 * q * dep + p) * dep + th) * dep;
        } else {
            dfdt = kap * dt * b0;
            // Last equation and last diagonal entry of the element's block: with NEQ = 4 and n = 2
            // these are p4(8) and l3(32). Division by the element volume gives heat per unit
            // volume, and the matrix takes the derivative with the opposite sign to the residual.
            f.p4((n - 1) * neq + neq) += A * F / d.e3(n);
            f.l3((n - 1) * neq2 + neq2) -= A * dfdt / d.e3(n);
        }
        if (mop15 >= 2)
            lst(r, " ELEMENT *" + fmt::A(d.e1(n), 5) + "*   ---   FLOH= " + E(-A * F / dt, 12, 5) + "   QNK1= " +
                       ES(F, 12, 5) + "   AI(N)= " + E(f.heatloss_hist(n), 12, 5) + "   TCUR= " + E(T, 12, 5) +
                       "   DQDT= " + E(dfdt, 12, 5));
        if (mop15 >= 3)
            lst(r, std::string(27, ' ') + "PP= " + E(f.konit.kon == 2 ? 0.0 : p, 12, 5) + "     QQ= " +
                       E(f.konit.kon == 2 ? 0.0 : q, 12, 5) + std::string(22, ' ') + "  DPPDT= " +
                       E(f.konit.kon == 2 ? 0.0 : a0, 12, 5));
    }
}

void write_heatloss_table(Run& r) {
    RecordFile& t = r.files.get("TABLE");
    if (!t.is_open()) t.open();
    // Rewinding and then ending the file drops the earlier contents, so a shorter table leaves no
    // old lines behind.
    t.rewind();
    t.endfile();
    const auto& h = r.flw.heatloss_hist;
    std::string line;
    const i64 n = std::min(r.drv.bc, h.size());
    for (i64 k = 1; k <= n; ++k) {
        line += ES(h(k), 20, 13);
        // The last line may be short: six values give a line of four and a line of two.
        if (k % 4 == 0 || k == n) {
            t.write(line);
            line.clear();
        }
    }
    t.flush();
}

BalanceTable balance_totals(Run& r, std::vector<BalanceTable>* domains) {
    auto& d = r.drv;
    const auto& nn = d.nn;
    BalanceTable sys;
    // Indexed directly by material number, so entry 0 stays unused and numbers up to 101 fit. Heat
    // goes in column NK+1 of a table whose last column is 4, which limits NK to 3.
    if (domains) domains->assign(102, BalanceTable{});
    const i64 pw = nn.phase_words;
    for (i64 n = 1; n <= d.bc; ++n) {
        const i64 m = d.e2(n);
        const auto ms = static_cast<std::size_t>(m);
        // A specific heat of 1e4 or more marks a boundary material, whose contents would swamp the
        // totals; balla uses the same limit and the two must agree.
        if (d.solid.spht[ms] >= 1e4) continue;
        const double phi = d.e4(n), V = d.e3(n);
        const double P = d.p1((n - 1) * nn.nk1 + 1);
        const double T = r.fl.sec(n, 1, nn.nsec - 1);
        BalanceTable* tabs[2] = {&sys, domains ? &(*domains)[ms] : nullptr};
        for (BalanceTable* a : tabs) {
            if (!a) continue;
            for (i64 p = 1; p <= 3; ++p) {
                const double S = r.fl.phase(n, 1, p, 1, pw), rho = r.fl.phase(n, 1, p, 4, pw);
                const double v = phi * V * S, M = rho * v;
                a->vol[p] += v;
                a->mass[p] += M;
                for (i64 k = 1; k <= nn.nk; ++k) {
                    const double x = r.fl.phase(n, 1, p, nn.nb + k, pw) * M;
                    a->tab[p][k] += x;
                    a->tab[5][k] += x;
                }
                // An absent phase may have zero density, so P / rho is formed only when the phase
                // is present. Subtracting it turns enthalpy into internal energy: 4.2e5 - 1e7 /
                // 1000 = 4.1e5 J/kg.
                if (S > 0.0) {
                    const double H = (r.fl.phase(n, 1, p, 5, pw) - P / rho) * M;
                    a->tab[p][nn.nk1] += H;
                    a->tab[5][nn.nk1] += H;
                }
            }
            const double hr = (1.0 - phi) * V * d.coefcprk_elem(n) * d.solid.drok[ms] * T;
            a->tab[4][nn.nk1] += hr;
            a->tab[5][nn.nk1] += hr;
        }
    }
    return sys;
}

void balla(Run& r) {
    auto& d = r.drv;
    if (++r.flw.balla_calls == 1)
        r.vers.call("BALLA", "BALLA      1.0      21 December  2026", "PERFORM SUMMARY BALANCES FOR VOLUME, MASS, AND ENERGY");
    lst(r, std::string(1, d.ff));
    lst(r, " ********** VOLUME- AND MASS-BALANCES **" + std::string(91, '*'));
    lst(r, "");
    lst(r, " ********** [KCYC,ITER] = [" + I(d.cyc.kcyc, 7) + "," + I(d.cyc.iter, 3) + "] *****" + std::string(32, ' ') +
               "THE TIME IS " + ES(d.cyc.sumtim, 12, 5) + " SECONDS, OR " + ES(d.cyc.sumtim / 86400.0, 12, 5) + " DAYS");
    lst(r, "");
    std::vector<BalanceTable> dom;
    const BalanceTable sys = balance_totals(r, &dom);
    // The column headings are fixed and fit NK = 3, where heat falls in column 4.
    auto table = [&](const BalanceTable& a) {
        auto v3 = [&](const double* x) {
            std::string s;
            for (int p = 1; p <= 3; ++p) s += " " + ES(x[p], 14, 7);
            return s;
        };
        auto v4 = [&](int row) {
            std::string s;
            for (int k = 1; k <= 4; ++k) s += " " + ES(a.tab[row][k], 14, 7);
            return s;
        };
        const std::string st57 = " " + std::string(57, '*'), st72 = " " + std::string(72, '*');
        const std::string b59(59, ' ');
        lst(r, "");
        lst(r, std::string(26, ' ') + "PHASES PRESENT" + std::string(40, ' ') + "COMPONENT MASS IN PLACE (kg)");
        lst(r, st57 + st72);
        lst(r, " PHASES     *      GAS          AQUEOUS        SOLID" + std::string(7, ' ') +
                   "COMPONENTS *     WATER          SALT             CO2           HEAT");
        lst(r, st57 + st72);
        lst(r, std::string(12, ' ') + "*" + std::string(46, ' ') + "PHASES" + std::string(5, ' ') + "*");
        lst(r, " VOL. (m^3) *" + v3(a.vol) + " GAS PHASE  *" + v4(1));
        lst(r, " MASS (kg)  *" + v3(a.mass) + " AQUEOUS    *" + v4(2));
        lst(r, st57 + " SOLID SALT *" + v4(3));
        lst(r, b59 + "ROCK       *" + v4(4));
        lst(r, b59 + "TOTAL      *" + v4(5));
        lst(r, b59 + std::string(72, '*'));
    };
    // With a single material the domain table would only repeat the system table.
    if (d.solid.nm > 1) {
        for (i64 m = 1; m <= d.solid.nm; ++m) {
            const auto ms = static_cast<std::size_t>(m);
            if (d.solid.spht[ms] >= 1e4) continue;
            const BalanceTable& a = dom[ms];
            if (a.vol[1] == 0.0 && a.vol[2] == 0.0 && a.vol[3] == 0.0) continue;
            lst(r, "");
            lst(r, " Balances for domain #" + I(m, 3) + ", *" + fmt::A(d.soch[ms], 5) + "*");
            table(a);
            lst(r, "");
            lst(r, " " + std::string(130, '*'));
            lst(r, "");
        }
    }
    lst(r, "");
    lst(r, " Balances for entire system");
    table(sys);
    lst(r, "");
    if (co2_sources_on(r)) {
        lst(r, co2_untaken_line(r));
        lst(r, "");
    }
    lst(r, " " + std::string(130, '*'));
    lst(r, "");
}

// Works from cwet, which is left unchanged, and writes to thermcon_elem, so repeated calls do not
// compound. Each pass of the loop writes only its own element, which is what lets it run in
// parallel.
void rkthcond(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    parallel_for(1, d.nn.nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        const auto m = static_cast<std::size_t>(d.e2(n));
        const double T = f.heattran(n, 1);
        const double A = d.thermcon[1][m], B = d.thermcon[2][m], C = d.thermcon[3][m], k0 = d.solid.cwet[m];
        double k;
        switch (d.thermflag_cond[m]) {
            case 1: k = A / (T + 350.0) + B; break;
            case 2: k = k0 / (T * B * (1.0 - C / k0) + A); break;
            // With k0 = 3, A = 1, B = 0.003, C = 0.0042 and T = 100 the divisor is 0.0016 * 100 +
            // 1 = 1.16 and k is about 2.59. Cases 2 and 3 both need a nonzero k0.
            case 3: k = k0 / ((B - C / k0) * T + A); break;
            // The value 1.0 stands for no law, and the element then keeps its present
            // conductivity.
            default: k = 1.0;
        }
        // Equals k to the power 1 + phi0 - phi, phi0 being the reference porosity in phirct(n, 2).
        // For k = 2, a fall from 0.2 to 0.1 gives 2^1.1, about 2.14.
        if (k != 1.0) d.thermcon_elem(n) = k * std::pow(k, 1.0 - d.e4(n)) / std::pow(k, 1.0 - f.phirct(n, 2));
    });
}

void rkheatcap(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    const i64 nel = d.nn.nel;
    // The array is grown to five blocks of NEL: the heat capacities first, then the four law
    // coefficients. Values already in the first block are kept, because elements without a law
    // still rely on them. With NEL = 100, coef(2, 7) is entry 207.
    if (d.coefcprk_elem.size() < 5 * nel) {
        Arr<double> c(5 * nel, 0.0);
        for (i64 n = 1; n <= std::min(nel, d.coefcprk_elem.size()); ++n) c(n) = d.coefcprk_elem(n);
        d.coefcprk_elem = std::move(c);
    }
    auto coef = [&](i64 k, i64 n) -> double& { return d.coefcprk_elem(k * nel + n); };
    for (i64 n = 1; n <= nel; ++n) {
        const auto m = static_cast<std::size_t>(d.e2(n));
        const double T = f.heattran(n, 2);
        const double a0 = d.coefcprk[1][m], a1 = d.coefcprk[2][m], a2 = d.coefcprk[3][m], a3 = d.coefcprk[4][m];
        double c;
        if (d.thermflag_cap[m] == 1) {
            coef(1, n) = a0;
            coef(2, n) = a1;
            coef(3, n) = a2;
            coef(4, n) = a3;
            c = a0 + a1 * T + a2 / (T * T) + a3 / std::sqrt(T);
        } else if (d.thermflag_cap[m] == 2) {
            coef(1, n) = a0;
            coef(2, n) = a1;
            coef(3, n) = coef(4, n) = 0.0;
            // The logarithm needs T above 273.15.
            c = a1 + a0 * std::log(T - 273.15);
        } else {
            continue;
        }
        // A result that is not positive, or not a number, leaves the earlier heat capacity in
        // place.
        if (c > 0.0) d.coefcprk_elem(n) = c;
    }
}

}  // namespace kx::flow

namespace kx::flow {

double minthcond_block(i64 nmin, const double* x, const double* vm, const double* a, const double* b, double T,
                       double phi, double phi0, double kprev, double* kmin) {
    double V = 0.0;
    for (i64 i = 0; i < nmin; ++i) V += x[i] * vm[i];
    if (V <= 0.0) return kprev;
    double K = 1.0;
    for (i64 i = 0; i < nmin; ++i) {
        // A mineral without coefficients would divide by zero. It contributes a factor of 1 while
        // its volume still counts in V, and its kmin entry is not written.
        if (x[i] <= 0.0 || (a[i] == 0.0 && b[i] == 0.0)) continue;
        const double f = x[i] * vm[i] / V;
        const double ki = 1.0 / (a[i] + b[i] * T);
        if (kmin) kmin[i] = ki;
        // Two minerals of equal volume with 2 and 8 give 2^0.5 * 8^0.5 = 4.
        K *= std::pow(ki, f);
    }
    return K * std::pow(K, 1.0 - phi) / std::pow(K, 1.0 - phi0);
}

bool minheatcap_block(i64 nmin, const double* x, const double* mw, const double* A, const double* B, const double* C,
                      const double* D, double T, double& c, double coef[4], double* cpmin) {
    double X = 0.0;
    for (i64 i = 0; i < nmin; ++i) X += x[i];
    // This early return leaves coef and cpmin untouched as well as c.
    if (X <= 0.0) return false;
    for (int k = 0; k < 4; ++k) coef[k] = 0.0;
    double sum = 0.0;
    for (i64 i = 0; i < nmin; ++i) {
        if (x[i] <= 0.0) {
            if (cpmin) cpmin[i] = 0.0;
            continue;
        }
        // The share of the mineral, divided by its molar mass in kg, takes molar values to values
        // per kg: a single mineral with mw = 100 has w = 10, so 84 J/mol/K becomes 840 J/kg/K. The
        // coefficients get the same weights, so the law evaluated with coef reproduces sum.
        const double w = (x[i] / X) / (mw[i] * 0.001);
        const double cp = A[i] + B[i] * T + C[i] / (T * T) + D[i] / std::sqrt(T);
        if (cpmin) cpmin[i] = cp;
        coef[0] += A[i] * w;
        coef[1] += B[i] * w;
        coef[2] += C[i] * w;
        coef[3] += D[i] * w;
        sum += cp * w;
    }
    // When the sum is not positive c keeps its value, but coef has already been overwritten, so
    // coef is meaningful only on a true return.
    if (sum > 0.0) c = sum;
    return sum > 0.0;
}

}  // namespace kx::flow
