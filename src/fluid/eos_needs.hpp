#pragma once
// The correlations the property module calls.
#include "common/run.hpp"
#include "fluid/brine.hpp"
#include "fluid/co2_table.hpp"
#include "fluid/gas_mixture.hpp"
#include "fluid/report.hpp"
#include "fluid/solubility.hpp"
#include "fluid/water.hpp"

namespace kx::fluid {
void pcap(Run& r, double SL, double T, double& PC, i64 nmat);
void relp(Run& r, double& SG, double& krl, double& krg, i64 nmat, i64 k, i64 nloc, double sg0);
void pcapsec(Run& r, i64 nmat);
void relpsec(Run& r, i64 nmat);

inline double maxtvalue(Run& r) { return r.fl.maxtvalue; }
inline double co2_tc(Run& r) { return r.fl.crida.tc; }
inline double co2_top_temperature(Run& r) { return r.fl.co2.tkv(r.fl.co2.ntk); }
inline double fuga_coe2(Run& r) { return r.fl.fuga_coe2; }
}  // namespace kx::fluid
