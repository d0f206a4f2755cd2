#pragma once
// A calcite-CO2-NaCl chemical system on a set of grid blocks, built from its
// records: water, H+, Ca+2, HCO3-, Na+, Cl- with the complexes OH-, CO2(aq),
// CO3-2, NaCl(aq), CaHCO3+, and kinetic calcite. log K values are 25 C
// values of the usual size (constant in temperature). Every block holds
// CO2-charged brine with calcite in contact; the calcium total differs from
// block to block so that the solves differ.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/run.hpp"
#include "coupling/chemloop.hpp"

namespace kx::calcite {

enum : i64 { H2O = 1, H = 2, CA = 3, HCO3 = 4, NA = 5, CL = 6 };
enum : i64 { OH = 1, CO2AQ = 2, CO3 = 3, NACL = 4, CAHCO3 = 5 };
constexpr i64 PRI_END = 6;   // complex k is species PRI_END + k
constexpr double kPhi = 0.3;
constexpr double kCalcite0 = 2.0;      // mol/L medium
constexpr double kVmCalcite = 0.03693; // L/mol

inline std::string scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "kx_chemloop_XXXXXX").string();
    return mkdtemp(t.data()) != nullptr ? t : std::string(".");
}

inline void react(Arr2<double>& stq, Arr2<i64>& idx, i64 row, std::vector<std::pair<i64, double>> s) {
    idx(row, 1) = static_cast<i64>(s.size());
    for (std::size_t l = 0; l < s.size(); ++l) {
        stq(row, static_cast<i64>(l + 1)) = s[l].second;
        idx(row, static_cast<i64>(l + 2)) = s[l].first;
    }
}
// Fills the chemical system and the state of blocks 1..nb of r.
inline void build(Run& r, i64 nb) {
    auto& d = r.chin;
    chem_input::size_db_tables(d);
    d.constraints(1) = 1e-4;
    d.constraints(2) = 6.0;
    d.constraints(3) = std::log10(6.0);
    d.convergence(3) = 1e-9;
    d.convergence(5) = 1e-11;
    d.iconvergence(3) = 100;
    d.icontrol(2) = 3;
    d.tempvars(1) = 0.0;
    d.tempvars(2) = 300.0;
    d.solute11(1) = 6;
    d.solute11(2) = 6;
    d.ichemcons.naqx() = 5;
    d.ichemcons.nmin() = 1;
    d.ichemcons.nmequ() = 0;
    d.kincons1 = 1;
    d.ichemcons.nh2o() = H2O;
    d.ichemcons.nh() = H;
    d.ichemcons.noh() = 6 + OH;
    d.ichemcons.ncoef() = 6;
    const char* nm[] = {"h2o", "h+", "ca+2", "hco3-", "na+", "cl-", "oh-", "co2(aq)", "co3-2", "nacl(aq)", "cahco3+"};
    const double a0[] = {0.0, 3.08, 2.87, 2.10, 1.91, 1.81, 1.40, 0.0, 2.81, 0.0, 2.10};
    const double z[] = {0, 1, 2, -1, 1, -1, -1, 0, -2, 0, 1};
    for (i64 j = 1; j <= 11; ++j) {
        d.names(chem_input::NAMES_AQ + j) = nm[j - 1];
        chem_input::set_species_constants(r, j, a0[j - 1], z[j - 1]);
    }
    for (i64 i = 1; i <= 6; ++i) d.names(i) = nm[i - 1];
    for (i64 k = 1; k <= 5; ++k) d.names(chem_input::NAMES_AQX + k) = nm[5 + k];
    chem_input::add_dissolved_gas(r, 6 + CO2AQ);
    r.chs.aqkin16(H2O) = 1;
    auto& cn = d.chemnode;
    auto& in = d.ichemnode;
    react(cn.aq_stq, in.aq, OH, {{H2O, 1.0}, {H, -1.0}});
    react(cn.aq_stq, in.aq, CO2AQ, {{H, 1.0}, {HCO3, 1.0}, {H2O, -1.0}});
    react(cn.aq_stq, in.aq, CO3, {{HCO3, 1.0}, {H, -1.0}});
    react(cn.aq_stq, in.aq, NACL, {{NA, 1.0}, {CL, 1.0}});
    react(cn.aq_stq, in.aq, CAHCO3, {{CA, 1.0}, {HCO3, 1.0}});
    const double lk[] = {13.99, -6.34, 10.33, 0.78, -1.10};
    for (i64 k = 1; k <= 5; ++k) cn.aq_logk(k, 2) = lk[k - 1];
    d.names(chem_input::NAMES_MIN + 1) = "calcite";
    react(cn.min_stq, in.min, 1, {{CA, 1.0}, {HCO3, 1.0}, {H, -1.0}});
    cn.min_logk(1, 2) = 1.85;
    auto& c = r.chs;
    c.kincons.kinetic_flag(1) = 1;
    c.dispre(1) = 3;
    c.kincons.eta(1) = c.kincons.theta(1) = 1.0;
    c.kincons.k25(1) = 1.5e-6;
    c.kincons.activation_energy(1) = 23.5;
    d.preckin.eta(1) = d.preckin.theta(1) = 1.0;
    d.preckin.k25(1) = 1.5e-6;
    d.preckin.activation_energy(1) = 23.5;
    d.preckin.area_vf(1) = 1e-5;
    d.minprop(1, 2) = kVmCalcite;

    chem_setup::size_chem_state(r, nb);
    for (i64 n = 1; n <= nb; ++n) {
        d.minprop.molar_volume(n, 1) = kVmCalcite;
        const double ca = 1e-4 * (1.0 + 0.9 * std::sin(0.37 * double(n)));
        const double na = 0.1 + 0.05 * std::cos(0.11 * double(n));
        auto& g = c.chemgrid;
        g.ut(n, H2O) = 55.50929781;
        g.ut(n, CA) = ca;
        g.ut(n, HCO3) = 0.02;
        g.ut(n, NA) = na;
        g.ut(n, CL) = na;
        g.ut(n, H) = 0.02 - 2 * ca;   // electroneutral
        c.vmineral.amount(n, 1) = c.vmineral.step_amount(n, 1) = c.vmineral.initial_amount(n, 1) = kCalcite0;
        c.isarea.block(n, 1) = 1;
        c.kincons2.area(n, 1) = 100.0;   // m2 per m3 of mineral
        c.min_si(n, 1) = -2.0;
    }
}

// The stored chemical state of every block: the chemgrid rows and the mineral amounts.
inline std::vector<double> block_state(const Run& r) {
    const auto& t = r.chs.chemgrid.t;
    std::vector<double> v(t.row(1), t.row(1) + t.width() * r.chs.nblocks);
    const auto& vm = r.chs.vmineral.t;
    v.insert(v.end(), vm.row(1), vm.row(1) + vm.width() * r.chs.nblocks);
    return v;
}

struct System {
    std::unique_ptr<Run> run = std::make_unique<Run>(scratch());
    Run& r = *run;
    i64 nblocks = 0;

    explicit System(i64 nb, double dt = 3600.0) : nblocks(nb) {
        build(r, nb);
        r.drv.dtdm.deltex = dt;
        // what a speciation report shows of a block
        auto& d = r.drv;
        d.e1.resize(nb, "");
        for (i64 n = 1; n <= nb; ++n) d.e1(n) = "C" + std::string(4 - std::to_string(n % 10000).size(), ' ') + std::to_string(n % 10000);
        d.e3.resize(nb, 1.0);
        d.e4.resize(nb, kPhi);
        d.e5.resize(nb, 1e5);
        d.e6.resize(nb, 25.0);
        r.cpl.solute8.resize(nb, 1.0);
        r.cpl.solute9.resize(nb, 0.0);
    }
    // the flow state of every block: 25 C, 1 bar, saturated, porosity kPhi
    static void conditions(i64, coupling::BlockConditions& c) {
        c.phi = kPhi;
        c.phisl = kPhi;
        c.sl = 1.0;
        c.sl_prev = 0.0;   // starts from the transported totals
    }
    ~System() {
        const std::string dir = r.files.dir();
        run.reset();
        if (dir != ".") std::filesystem::remove_all(dir);
    }
    System(const System&) = delete;
    System& operator=(const System&) = delete;
};

}  // namespace kx::calcite
