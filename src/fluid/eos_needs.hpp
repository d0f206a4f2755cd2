/*
 * Gathers the property correlations behind one include and adds thin inline accessors to values
 * kept in the run, so callers need not know their storage.
 */
#pragma once
// The correlations the property module calls.
#include "common/run.hpp"
#include "fluid/brine.hpp"
#include "fluid/capillary.hpp"
#include "fluid/relperm.hpp"
#include "fluid/co2_table.hpp"
#include "fluid/gas_mixture.hpp"
#include "fluid/report.hpp"
#include "fluid/solubility.hpp"
#include "fluid/water.hpp"

namespace kx::fluid {

inline double maxtvalue(Run& r) { return r.fl.maxtvalue; }
inline double co2_tc(Run& r) { return r.fl.crida.tc; }
inline double fuga_coe2(Run& r) { return fuga_coe2_ref(r); }

}  // namespace kx::fluid
