/*
 * Gives the arrays shared by the flow-to-chemistry transfer and the reactive step the shape of the
 * current grid and chemical system. Each array's shape is compared first and resized only on a
 * mismatch, so a repeated call with unchanged counts leaves the stored state alone. The grid sizes
 * in r.drv.nn and the mineral table in r.chin are read here, so they have to be set before the
 * call.
 */
#include "coupling/state.hpp"

#include <algorithm>

#include "common/run.hpp"

namespace kx::coupling {

namespace {

template <class T>
void fit(Arr<T>& a, i64 n, const T& v = T{}) {
    if (a.size() != n) a.resize(n, v);
}

template <class T>
void fit(Arr2<T>& a, i64 n1, i64 n2, const T& v = T{}) {
    if (a.dim1() != n1 || a.dim2() != n2) a.resize(n1, n2, v);
}

}  // namespace

void size_coupling(Run& r, i64 npri, i64 ngas) {
    auto& c = r.cpl;
    const i64 nel = r.drv.nn.nel;
    // A system without components or gases still gets one column: npri = 0 gives np = 1.
    const i64 np = std::max<i64>(npri, 1), ng = std::max<i64>(ngas, 1);
    for (auto* a : {&c.solute6, &c.solute7, &c.solute8, &c.solute9, &c.gasfac, &c.xw, &c.dtv, &c.aqdiffus_block,
                    &c.oldtemp, &c.electcond, &c.reactco2, &c.reacth2o, &c.reacth2o_step, &c.dhreactsum,
                    &c.dissolved_solid, &c.co2_handed})
        fit(*a, nel, 0.0);
    fit(c.resolve, nel, i64{0});
    fit(c.itcount, nel, i64{0});
    fit(c.wdensity, nel, 2, 0.0);
    fit(c.phisat, nel, 2, 0.0);
    fit(c.phisatold, nel, 2, 0.0);
    // Tortuosity multiplies the diffusion coefficients, so it starts at 1; a zero would switch
    // diffusion off.
    fit(c.tortmp, nel, 2, 1.0);
    fit(c.reactchem, nel, 2, 0.0);
    fit(c.aqdiffus_species, np, nel, 0.0);
    fit(c.deff, np, nel, 0.0);
    fit(c.esrc, nel, np, 0.0);
    fit(c.prevtot, nel, np, 0.0);
    for (auto* a : {&c.gasarr, &c.trangas1, &c.trangas5, &c.gascons1}) fit(*a, nel, ng, 0.0);
    const i64 nm = std::max<i64>(r.chin.ichemcons.size() >= 3 ? r.chin.ichemcons.nmin() : 0, 1);
    if (c.minkin4.dim1() != nel || c.minkin4.dim2() != nm) c.minkin4.resize(nel, nm, 2, 0.0);
    for (auto* a : {&c.minchg, &c.prevrate, &c.disrate}) fit(*a, nel, nm, 0.0);
    for (auto* a : {&c.trangas2, &c.trangas4, &c.aterm, &c.h2o_cumul, &c.h2o_cumul0, &c.h2o_flux}) fit(*a, nel, 0.0);
    fit(r.chin.trangas8.per_block, 10 * nel, 0.0);   // gas fastest, 10 per block
    fit(c.gasinj, std::max<i64>(r.drv.nn.nogn, 1), ng, 0.0);
    const i64 ncon = std::max<i64>(r.drv.nn.ncon, 1);
    fit(c.conn_adv, ncon, 2, 0.0);
    fit(c.conn_diff, ncon, 0.0);
    fit(c.aq_boundary, np, 2, 0.0);
    if (c.dryout.blocks() != nel || c.dryout.width() != 1 + np) c.dryout.resize(nel, 1 + np, 0.0);
}

}  // namespace kx::coupling
