#include "coupling/reaction_source.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "coupling/transfer.hpp"

namespace kx::coupling {

namespace {
constexpr double kMwWater = 18.015;

// moles of species `s` gained by the solution per kg of water in the step
double gained(double dt, i64 nmequ, i64 nmkin, const MineralTables& t, i64 s, const Arr<double>& dmin,
              const Arr<double>& rate) {
    double x = 0.0;
    if (s <= 0) return x;
    const auto& sl = *t.slots;
    const auto& nu = *t.nu;
    for (i64 m = 1; m <= nmequ; ++m)
        for (i64 j = 1; j <= sl(m, 1); ++j)
            if (sl(m, 1 + j) == s) x -= nu(m, j) * dmin(m);
    for (i64 m = 1; m <= nmkin; ++m) {
        const i64 g = nmequ + m;
        for (i64 j = 1; j <= sl(g, 1); ++j)
            if (sl(g, 1 + j) == s) x += nu(g, j) * rate(m) * dt;
    }
    return x;
}
}  // namespace

void gash2o_reactionsource(double dt, double q, i64 nmequ, i64 nmkin, const MineralTables& t, i64 igas, i64 iw,
                           const Arr<double>& dmin, const Arr<double>& rate, double mgas, double& g, double& w) {
    g = gained(dt, nmequ, nmkin, t, igas, dmin, rate) * q * mgas;
    w = gained(dt, nmequ, nmkin, t, iw, dmin, rate) * q * kMwWater;
}

void h2o_reactionsource(double dt, double q, i64 nmequ, i64 nmkin, const MineralTables& t, i64 iw,
                        const Arr<double>& dmin, const Arr<double>& rate, double& w) {
    w = gained(dt, nmequ, nmkin, t, iw, dmin, rate) * q * kMwWater;
}

void solid_co2(Run& r) {
    auto& cs = r.chs;
    const auto& ci = r.chin;
    const i64 nb = std::min(cs.nblocks, cs.solidco2.size());
    if (nb <= 0) return;
    const i64 carrier = cs.co2_gene;
    const i64 nmin = ci.ichemcons.size() >= 3 ? ci.ichemcons.nmin() : 0;
    // mol of CO2 per mol of each mineral
    std::vector<std::pair<i64, double>> carbon;
    if (carrier > 0)
        for (i64 g = 1; g <= nmin; ++g) {
            double nu = 0.0;
            for (i64 j = 1; j <= ci.ichemnode.min(g, 1); ++j)
                if (ci.ichemnode.min(g, 1 + j) == carrier) nu += ci.chemnode.min_stq(g, j);
            if (nu != 0.0) carbon.emplace_back(g, nu);
        }
    const double mco2 = co2_g_per_mol(r);   // g/mol: mol/L of medium to kg/m3
    const auto& vm = cs.vmineral;
    for (i64 n = 1; n <= nb; ++n) {
        double s = 0.0;
        for (const auto& [g, nu] : carbon) s += nu * (vm.amount(n, g) - vm.initial_amount(n, g));
        cs.solidco2(n) = s * mco2;
    }
}

bool tds_from_react(Run& r) {
    const auto& ci = r.chin;
    const auto& cg = r.chs.chemgrid;
    auto& ds = r.cpl.dissolved_solid;
    const i64 nel = r.drv.nn.nel, nk1 = r.drv.nn.nk1;
    if (ci.ichemcons.size() < 9 || ci.solute11.size() < 1) return false;
    const i64 nsp = ci.solute11(1) + ci.ichemcons.naqx();
    const auto& ic = ci.ichemcons;
    const i64 left_out[5] = {ic.ne(), ic.nh2o(), ic.nh(), ic.noh(), ic.no2()};
    if (ds.size() < nel || r.chs.nblocks < nel || ci.molweight.size() < nsp) return false;
    // the weight of each species counted; a complex listed in chemical.inp
    // carries no weight of its own, and weighs what its components weigh
    std::vector<double> mw(static_cast<std::size_t>(nsp + 1), 0.0);
    const i64 npri = ci.solute11(1);
    for (i64 i = 1; i <= nsp; ++i) {
        bool skip = false;
        for (i64 k : left_out) skip = skip || k == i;
        if (skip) continue;
        double m = ci.molweight(i);
        if (m == 0.0 && i > npri) {
            const i64 k = i - npri;
            for (i64 q = 1; q <= ci.ichemnode.aq(k, 1); ++q)
                m += ci.chemnode.aq_stq(k, q) * ci.molweight(ci.ichemnode.aq(k, 1 + q));
        }
        mw[static_cast<std::size_t>(i)] = m;
    }
    bool changed = false;
    for (i64 n = 1; n <= nel; ++n) {
        double s = 0.0;
        for (i64 i = 1; i <= nsp; ++i) s += cg.conc(n, i) * mw[static_cast<std::size_t>(i)];
        ds(n) = s / (1000.0 + s);
        if (ci.tds_react1 != 1) continue;
        // the salt variable is the salt mass fraction of the brine only while
        // the element holds liquid and no solid salt (then it is 10 + S_s)
        double& x2 = r.drv.p1((n - 1) * nk1 + 2);
        const bool liquid = r.fl.phase(n, 1, r.fl.parnp[1], 1, r.drv.nn.phase_words) > 0.0;
        if (liquid && x2 <= 1.5 && x2 != ds(n)) {
            x2 = ds(n);
            changed = true;
        }
    }
    return changed;
}

}  // namespace kx::coupling
