#pragma once
// Independent reference solutions of the reactive end-to-end cases: 1-D
// advection-dispersion with retardation (first- and third-type inlets), the
// calcite-CO2-water equilibrium solved from the log K grid of the shipped
// database, and the binary Na-Ca exchange front of chromatography theory.
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kxref {

// exp(a) * erfc(z) without overflow of exp(a) or underflow of erfc(z).
inline double exp_erfc(double a, double z) {
    if (z < 26.0 && a < 700.0) return std::exp(a) * std::erfc(z);
    // asymptotic series of erfc for large z (relative error below 1e-12 at z > 26)
    const double u = 0.5 / (z * z);
    double s = 1.0, term = 1.0;
    for (int k = 1; k < 8; ++k) {
        term *= -(2 * k - 1) * u;
        s += term;
    }
    return std::exp(a - z * z) * s / (z * std::sqrt(M_PI));
}

// Ogata-Banks: C/C0 for a first-type (fixed-concentration) inlet at x = 0,
// pore velocity v, dispersion D, retardation R.
inline double ogata_banks(double x, double t, double v, double D, double R = 1.0) {
    const double s = 2.0 * std::sqrt(D * R * t);
    return 0.5 * (std::erfc((R * x - v * t) / s) + exp_erfc(v * x / D, (R * x + v * t) / s));
}

// The same column with a third-type (flux) inlet, v C0 = v C - D dC/dx at
// x = 0 (van Genuchten and Alves 1982): the inlet of a column fed by an
// injection into its first block.
inline double flux_inlet(double x, double t, double v, double D, double R = 1.0) {
    const double s = 2.0 * std::sqrt(D * R * t), a = R * x - v * t;
    return 0.5 * std::erfc(a / s) + std::sqrt(v * v * t / (M_PI * D * R)) * std::exp(-a * a / (4.0 * D * R * t)) -
           0.5 * (1.0 + v * x / D + v * v * t / (D * R)) * exp_erfc(v * x / D, (R * x + v * t) / s);
}

// ---------------------------------------------------------------------------
// log K of reactions from the own-format database file: the grid row of a
// species, and the five-term least-squares fit a ln T + b + c T + d/T + e/T^2.

struct LogKRow {
    std::vector<double> t, v;   // grid temperatures (C) and log K (missing values left out)
};

class Database {
public:
    explicit Database(const std::string& path) {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot open " + path);
        std::string line;
        std::vector<double> grid;
        while (std::getline(in, line)) {
            if (line.rfind("'temperature points'", 0) == 0) {
                std::istringstream s(line.substr(20));
                int n = 0;
                s >> n;
                grid.resize(static_cast<std::size_t>(n));
                for (auto& g : grid) s >> g;
                continue;
            }
            if (grid.empty() || line.size() < 3 || line[0] != '\'') continue;
            const auto q = line.find('\'', 1);
            const std::string name = line.substr(1, q - 1);
            std::istringstream s(line.substr(q + 1));
            std::vector<double> vals;
            for (double x; s >> x;) vals.push_back(x);
            // the log K line of a reaction: exactly one value per grid point, after its header line
            if (vals.size() == grid.size() && seen_.count(name) && !rows_.count(name)) {
                LogKRow r;
                for (std::size_t k = 0; k < grid.size(); ++k)
                    if (vals[k] != 500.0) {
                        r.t.push_back(grid[k]);
                        r.v.push_back(vals[k]);
                    }
                rows_[name] = r;
            }
            seen_[name] = true;
        }
    }
    const LogKRow& row(const std::string& name) const {
        auto it = rows_.find(name);
        if (it == rows_.end()) throw std::runtime_error("no log K row for " + name);
        return it->second;
    }
    // log K at t (C) from the least-squares fit of the row.
    double logk(const std::string& name, double t) const {
        const auto c = fit(row(name));
        const double T = t + 273.15;
        return c[0] * std::log(T) + c[1] + c[2] * T + c[3] / T + c[4] / (T * T);
    }
    static std::array<double, 5> fit(const LogKRow& r) {
        const std::size_t m = std::min<std::size_t>(5, r.t.size());
        long double N[5][6] = {};
        for (std::size_t k = 0; k < r.t.size(); ++k) {
            const long double T = r.t[k] + 273.15L;
            const long double f[5] = {std::log(T), 1.0L, T, 1.0L / T, 1.0L / (T * T)};
            for (std::size_t i = 0; i < m; ++i) {
                for (std::size_t j = 0; j < m; ++j) N[i][j] += f[i] * f[j];
                N[i][5] += f[i] * r.v[k];
            }
        }
        // Gaussian elimination with partial pivoting
        for (std::size_t i = 0; i < m; ++i) {
            std::size_t p = i;
            for (std::size_t j = i + 1; j < m; ++j)
                if (std::fabs(N[j][i]) > std::fabs(N[p][i])) p = j;
            for (std::size_t j = 0; j < 6; ++j) std::swap(N[i][j], N[p][j]);
            for (std::size_t j = i + 1; j < m; ++j) {
                const long double f = N[j][i] / N[i][i];
                for (std::size_t k = i; k < 6; ++k)
                    if (k < m || k == 5) N[j][k] -= f * N[i][k];
            }
        }
        std::array<double, 5> c{};
        for (std::size_t i = m; i-- > 0;) {
            long double s = N[i][5];
            for (std::size_t j = i + 1; j < m; ++j) s -= N[i][j] * c[j];
            c[i] = static_cast<double>(s / N[i][i]);
        }
        return c;
    }

private:
    std::map<std::string, LogKRow> rows_;
    std::map<std::string, bool> seen_;
};

// ---------------------------------------------------------------------------
// Activity coefficients of the extended Debye-Hueckel (HKF81) form for dilute
// NaCl-type solutions; a0 the ion-size value of the database, z the charge.
struct Hkf {
    double A, B, bnacl, bion;
    explicit Hkf(double t) {
        const double T = t + 273.15, t2 = t * t, t3 = t2 * t, t4 = t3 * t;
        A = 0.49276542 + 0.00031857945 * t + 1.1628933e-5 * t2 - 5.2038832e-8 * t3 + 1.2633045e-10 * t4;
        B = 0.32476341 + 0.00012018502 * t + 7.9530646e-7 * t2 - 3.0410531e-9 * t3 + 5.6931304e-12 * t4;
        bnacl = (2.6538636 - 0.0052889569 * t - 0.00011009615 * t2 + 4.6820513e-7 * t3 - 1.1104895e-9 * t4) * 0.001 /
                (4.57061 * T);
        bion = (-14.769091 + 0.22563951 * t - 0.0010225385 * t2 + 3.034965e-6 * t3 - 3.5468531e-9 * t4) * 0.01;
    }
    // log10 gamma of a charged species at ionic strength I and molality sum summ
    double log_gamma(double a0, double z, double I, double summ) const {
        if (z == 0.0) return 0.0;
        const double az = std::fabs(z), k = z >= 0 ? 1.81 : 1.91;
        const double size = 2.0 * (a0 + k * az) / (az + 1.0), omega = 166027.0 * z * z / a0;
        const double G = -std::log10(1.0 + 0.018015 * summ), s = std::sqrt(I);
        return G + omega * bnacl * I + (bion - 0.19 * (az - 1.0)) * I - A * z * z * s / (1.0 + size * B * s);
    }
    // log10 gamma of dissolved CO2 (Drummond)
    static double log_gamma_co2(double t, double I) {
        const double T = t + 273.15;
        return ((-1.0312 + 0.0012806 * T + 255.9 / T) * I - (0.4445 - 0.001606 * T) * I / (I + 1.0)) / std::log(10.0);
    }
};

// ---------------------------------------------------------------------------
// Calcite in CO2-bearing water. Primary species H+, Ca+2, HCO3-; complexes
// OH-, CO2(aq), CO3-2, CaCO3(aq), CaHCO3+. The closed system conserves the
// totals of H+, Ca+2 and HCO3- apart from the calcite dissolved (x mol/kg of
// water: -x, +x, +x); the open one holds the CO2 partial pressure fixed.
struct CalciteState {
    double ph = 0, h = 0, ca = 0, hco3 = 0;   // molalities of the primaries
    double tot_h = 0, tot_ca = 0, tot_c = 0;  // component totals (mol/kg of water)
    double I = 0;
    double pco2 = 0;                           // CO2 partial pressure in equilibrium (bar)
};

class CalciteSystem {
public:
    CalciteSystem(const Database& db, double t) : t_(t), hkf_(t) {
        for (const char* n : {"oh-", "co2(aq)", "co3-2", "caco3(aq)", "cahco3+"}) k_[n] = std::pow(10.0, db.logk(n, t));
        kcal_ = std::pow(10.0, db.logk("calcite", t));
        kco2g_ = std::pow(10.0, db.logk("co2(g)", t));
    }
    // Closed system: initial totals, and whether calcite is present in excess.
    CalciteState closed(double tot_h0, double tot_ca0, double tot_c0) const {
        return solve([&](const Speciation& s, double r[3]) {
            // unknowns: ln h, ln ca, ln hco3; x follows from the calcium balance
            const double x = s.totca - tot_ca0;
            r[0] = (s.toth - (tot_h0 - x)) / tot_c0;
            r[1] = (s.totc - (tot_c0 + x)) / tot_c0;
            r[2] = std::log(s.gca * s.ca * s.ghco3 * s.hco3 / (s.gh * s.h)) - std::log(kcal_);
        });
    }
    // Open system at a CO2 partial pressure (bar): calcite equilibrium and charge balance.
    CalciteState open(double pco2) const {
        return solve([&](const Speciation& s, double r[3]) {
            // co2(g) = -h2o + h+ + hco3-: a_h a_hco3 = K pco2
            r[0] = std::log(s.gh * s.h * s.ghco3 * s.hco3) - std::log(kco2g_ * pco2);
            r[1] = (s.toth + 2.0 * s.totca - s.totc) / (s.totc + 1e-12);
            r[2] = std::log(s.gca * s.ca * s.ghco3 * s.hco3 / (s.gh * s.h)) - std::log(kcal_);
        });
    }

private:
    struct Speciation {
        double h, ca, hco3, oh, co2, co3, caco3, cahco3;
        double gh, gca, ghco3, goh, gco3, gcahco3, gco2;
        double toth, totca, totc, I;
    };
    Speciation species(double h, double ca, double hco3, double I, double summ) const {
        Speciation s{};
        s.h = h, s.ca = ca, s.hco3 = hco3;
        auto g = [&](double a0, double z) { return std::pow(10.0, hkf_.log_gamma(a0, z, I, summ)); };
        // ion sizes of the shipped database
        s.gh = g(3.082, 1), s.gca = g(2.87, 2), s.ghco3 = g(2.2601, -1), s.goh = g(1.40, -1), s.gco3 = g(2.87, -2),
        s.gcahco3 = g(2.19, 1);
        s.gco2 = std::pow(10.0, Hkf::log_gamma_co2(t_, I));
        const double ah = s.gh * h, aca = s.gca * ca, ahco3 = s.ghco3 * hco3;
        // each complex: K = product of primary activities / activity of the complex (water activity 1)
        s.oh = 1.0 / (ah * k_.at("oh-")) / s.goh;
        s.co2 = ah * ahco3 / k_.at("co2(aq)") / s.gco2;
        s.co3 = ahco3 / (ah * k_.at("co3-2")) / s.gco3;
        s.caco3 = aca * ahco3 / (ah * k_.at("caco3(aq)"));
        s.cahco3 = aca * ahco3 / k_.at("cahco3+") / s.gcahco3;
        s.toth = h - s.oh + s.co2 - s.co3 - s.caco3;
        s.totca = ca + s.caco3 + s.cahco3;
        s.totc = hco3 + s.co2 + s.co3 + s.caco3 + s.cahco3;
        s.I = 0.5 * (h + 4 * ca + hco3 + s.oh + 4 * s.co3 + s.cahco3);
        return s;
    }
    template <class F>
    CalciteState solve(F residual) const {
        double u[3] = {std::log(1e-6), std::log(1e-3), std::log(1e-3)};
        double I = 1e-3, summ = 3e-3;
        Speciation s{};
        for (int outer = 0; outer < 60; ++outer) {
            for (int it = 0; it < 100; ++it) {
                double r0[3], J[3][3];
                s = species(std::exp(u[0]), std::exp(u[1]), std::exp(u[2]), I, summ);
                residual(s, r0);
                for (int j = 0; j < 3; ++j) {
                    double up[3] = {u[0], u[1], u[2]};
                    up[j] += 1e-7;
                    double r1[3];
                    residual(species(std::exp(up[0]), std::exp(up[1]), std::exp(up[2]), I, summ), r1);
                    for (int i = 0; i < 3; ++i) J[i][j] = (r1[i] - r0[i]) / 1e-7;
                }
                double du[3];
                solve3(J, r0, du);
                double mx = 0;
                for (int i = 0; i < 3; ++i) {
                    const double step = std::max(-2.0, std::min(2.0, -du[i]));
                    u[i] += step;
                    mx = std::max(mx, std::fabs(step));
                }
                if (mx < 1e-13) break;
            }
            s = species(std::exp(u[0]), std::exp(u[1]), std::exp(u[2]), I, summ);
            const double I2 = s.I, summ2 = s.h + s.ca + s.hco3 + s.oh + s.co2 + s.co3 + s.caco3 + s.cahco3;
            const bool done = std::fabs(I2 - I) < 1e-15 + 1e-13 * I;
            I = I2, summ = summ2;
            if (done) break;
        }
        s = species(std::exp(u[0]), std::exp(u[1]), std::exp(u[2]), I, summ);
        CalciteState c;
        c.h = s.h, c.ca = s.ca, c.hco3 = s.hco3;
        c.ph = -std::log10(s.gh * s.h);
        c.tot_h = s.toth, c.tot_ca = s.totca, c.tot_c = s.totc, c.I = s.I;
        c.pco2 = s.gh * s.h * s.ghco3 * s.hco3 / kco2g_;
        return c;
    }
    static void solve3(double J[3][3], const double r[3], double x[3]) {
        double a[3][4];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[i][j] = J[i][j];
            a[i][3] = r[i];
        }
        for (int i = 0; i < 3; ++i) {
            int p = i;
            for (int j = i + 1; j < 3; ++j)
                if (std::fabs(a[j][i]) > std::fabs(a[p][i])) p = j;
            for (int k = 0; k < 4; ++k) std::swap(a[i][k], a[p][k]);
            for (int j = i + 1; j < 3; ++j) {
                const double f = a[j][i] / a[i][i];
                for (int k = i; k < 4; ++k) a[j][k] -= f * a[i][k];
            }
        }
        for (int i = 2; i >= 0; --i) {
            double s = a[i][3];
            for (int j = i + 1; j < 3; ++j) s -= a[i][j] * x[j];
            x[i] = s / a[i][i];
        }
    }
    double t_;
    Hkf hkf_;
    std::map<std::string, double> k_;
    double kcal_ = 0, kco2g_ = 0;
};

// ---------------------------------------------------------------------------
// Binary Na-Ca exchange (Gaines-Thomas convention, Na the reference cation):
// beta_Ca / beta_Na^2 = a_Ca / (K_Ca^2 a_Na^2), beta the equivalent fractions
// on the exchanger. In a column of solution normality N (eq/L) and exchanger
// capacity Q (eq per L of pore water) a feed of higher Ca preference drives a
// sharp front (shock) of velocity v / (1 + Q dBeta / (N dX)), dX the change
// of the Ca equivalent fraction in solution across the front.
struct Exchange {
    double k_ca = 1.0;   // selectivity of Ca (Na: 1)
    // Ca equivalent fraction on the exchanger for a solution of Na and Ca molalities
    // with activity coefficients g_na, g_ca.
    double beta_ca(double na, double ca, double g_na, double g_ca) const {
        const double T = g_ca * ca / (k_ca * k_ca * (g_na * na) * (g_na * na));
        // beta_na + T beta_na^2 = 1
        const double bna = (std::sqrt(1.0 + 4.0 * T) - 1.0) / (2.0 * T);
        return 1.0 - bna;
    }
    static double shock_velocity(double v, double Q, double N, double dbeta, double dx) {
        return v / (1.0 + Q * dbeta / (N * dx));
    }
};

}  // namespace kxref
