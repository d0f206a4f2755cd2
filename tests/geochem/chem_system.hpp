#pragma once
// A small hand-built chemical system for the kernel tests: water, Na+, Cl-,
// H+, HCO3- with the complexes OH-, NaCl(aq), CO2(aq), CO3-2, the
// equilibrium mineral halite, the kinetic mineral calcite-like "kmin" and the
// gas CO2(g). log K values are of the right size, not data of a database.
#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/run.hpp"
#include "geochem/workspace.hpp"

namespace kx::testsys {

enum : i64 { H2O = 1, NA = 2, CL = 3, H = 4, HCO3 = 5 };       // primaries
enum : i64 { OH = 1, NACL = 2, CO2AQ = 3, CO3 = 4 };           // complexes

struct Slot {
    i64 p;
    double nu;
};

inline void reaction(Arr2<double>& stq, Arr2<i64>& idx, i64 row, const std::vector<Slot>& s) {
    idx(row, 1) = static_cast<i64>(s.size());
    for (std::size_t l = 0; l < s.size(); ++l) {
        stq(row, static_cast<i64>(l + 1)) = s[l].nu;
        idx(row, static_cast<i64>(l + 2)) = s[l].p;
    }
}

// Fills the records of the system; the caller sizes workspaces afterwards.
inline void build(Run& r, double imax = 6.0) {
    auto& d = r.chin;
    chem_input::size_db_tables(d);
    d.solute11(1) = 5;
    d.solute11(2) = 5;
    d.solute11(3) = 0;
    d.ichemcons.naqx() = 4;
    d.ichemcons.nmequ() = 1;
    d.ichemcons.nmin() = 2;
    d.ichemcons.ngas() = 1;
    d.kincons1 = 1;
    d.ichemcons.nh2o() = H2O;
    d.ichemcons.nh() = H;
    d.ichemcons.noh() = 5 + OH;
    d.ichemcons.ncoef() = 6;
    d.constraints(2) = imax;
    d.constraints(3) = std::log10(imax);
    d.tempvars(1) = 0.0;
    d.tempvars(2) = 300.0;
    const char* nm[] = {"h2o", "na+", "cl-", "h+", "hco3-", "oh-", "nacl(aq)", "co2(aq)", "co3-2"};
    for (i64 j = 1; j <= 9; ++j) d.names(chem_input::NAMES_AQ + j) = nm[j - 1];
    // a0 here is the HKF81 effective radius: Na+ 1.91, Cl- 1.81 (others of similar size)
    const double a0[] = {0.0, 1.91, 1.81, 3.08, 2.10, 1.40, 0.0, 0.0, 2.81};
    const double z[] = {0, 1, -1, 1, -1, -1, 0, 0, -2};
    for (i64 j = 1; j <= 9; ++j) chem_input::set_species_constants(r, j, a0[j - 1], z[j - 1]);
    chem_input::add_dissolved_gas(r, 5 + CO2AQ);

    auto& cn = d.chemnode;
    auto& in = d.ichemnode;
    reaction(cn.aq_stq, in.aq, OH, {{H2O, 1.0}, {H, -1.0}});
    reaction(cn.aq_stq, in.aq, NACL, {{NA, 1.0}, {CL, 1.0}});
    reaction(cn.aq_stq, in.aq, CO2AQ, {{H, 1.0}, {HCO3, 1.0}, {H2O, -1.0}});
    reaction(cn.aq_stq, in.aq, CO3, {{HCO3, 1.0}, {H, -1.0}});
    const double lk25[] = {13.99, 0.78, -6.34, 10.33};
    for (i64 k = 1; k <= 4; ++k) cn.aq_logk(k, 2) = lk25[k - 1];
    reaction(cn.min_stq, in.min, 1, {{NA, 1.0}, {CL, 1.0}});                 // halite
    cn.min_logk(1, 2) = 1.58;
    reaction(cn.min_stq, in.min, 2, {{H, -1.0}, {HCO3, 1.0}, {NA, 2.0}});    // a kinetic mineral
    cn.min_logk(2, 2) = 1.85;
    reaction(cn.gas_stq, in.gas, 1, {{H, 1.0}, {HCO3, 1.0}, {H2O, -1.0}});   // co2(g)
    cn.gas_logk(1, 2) = -7.82;
}

// A workspace of the system holding a solution: molalities of the primaries
// (water 1.0 as during an evaluation) and complexes of a first guess.
inline geochem::Workspace solution(const Run& r, double na, double cl, double h, double hco3) {
    geochem::Workspace w;
    geochem::size_workspace(w, r);
    w.cp(H2O) = 1.0;
    w.cp(NA) = na;
    w.cp(CL) = cl;
    w.cp(H) = h;
    w.cp(HCO3) = hco3;
    for (i64 i = 1; i <= w.n.npri; ++i) w.U2(i) = w.cp(i);
    w.Xh2o = 1.0;
    w.tc = 25.0;
    w.tk = 298.15;
    w.p = 1.0;
    return w;
}

}  // namespace kx::testsys
