/*
 * Moves a share of each element's chemical content into its neighbour, as an explicit step in
 * time. The share per connection is computed once from velocity, step length and distance, then
 * applied alike to minerals, component totals and gases. Each shift reads the start-of-step values
 * and writes the current ones; only at the end do the current values become the new start.
 */
#include "coupling/sedim.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "coupling/feedback.hpp"

namespace kx::coupling {

// The velocity of the first element alone decides, and zero or negative values move nothing. For
// example, 1e-10 m/s over 1e8 s across 0.5 m gives 0.02. The distance is checked only for
// connections that move.
std::vector<double> sedim_fractions(const std::vector<SedimLink>& links, const Arr<double>& velocity, double dt) {
    std::vector<double> f(links.size(), 0.0);
    for (std::size_t c = 0; c < links.size(); ++c) {
        const SedimLink& l = links[c];
        const double v = velocity(l.a);
        if (v <= 0.0 || dt <= 0.0) continue;
        const double d = l.da + l.db;
        if (!(d > 0.0))
            throw std::runtime_error("sedimentation: connection " + std::to_string(c + 1) +
                                     " has a non-positive distance sum between elements " + std::to_string(l.a) +
                                     " and " + std::to_string(l.b));
        f[c] = std::clamp(v * dt / d, 0.0, 1.0);
    }
    return f;
}

// One table may serve as both start and cur only because the column ranges do not overlap;
// otherwise a move would read values already shifted.
void sedim_shift(const std::vector<SedimLink>& links, const std::vector<double>& f, const Arr<double>& volume,
                 const BlockTable<double>& start, i64 start_off, BlockTable<double>& cur, i64 cur_off, i64 ncol) {
    sedim_shift_fn(links, f, volume, start.blocks(), ncol, [&](i64 n, i64 j) { return start(n, start_off + j); },
                   [&](i64 n, i64 j) -> double& { return cur(n, cur_off + j); });
}

void sedim_1d(Run& r, CoupleArgs& a) {
    auto& d = r.drv;
    auto& cp = r.cpl;
    auto& s = r.chs;
    const i64 nel = std::min(d.nn.nel, s.nblocks);
    std::vector<SedimLink> links;
    links.reserve(static_cast<std::size_t>(d.nn.ncon));
    for (i64 c = 1; c <= d.nn.ncon; ++c) links.push_back({d.c1(c), d.c2(c), d.c3(c), d.c4(c)});
    Arr<double> vel(nel, 0.0);
    const auto& sv = r.chin.sedim;
    // An element left at velocity 0 loses nothing but can still receive content.
    for (i64 n = 1; n <= nel && n < sv.size(); ++n) vel(n) = sv(n);
    std::vector<double> f;
    try {
        f = sedim_fractions(links, vel, d.dtdm.deltex);
    } catch (const std::runtime_error& e) {
        stop(e.what());
    }
    const i64 nmin = s.vmineral.g_amount.len, npri = s.chemgrid.g_ut.len, ngas = s.chemgrid.g_gas.len;
    auto& vm = s.vmineral;
    auto& cg = s.chemgrid;
    // With f = 0.02, volumes 1 and 2 and a start amount of 10, the first element drops to 9.8 and
    // the second gains 0.2 / 2 = 0.1.
    sedim_shift(links, f, d.e3, vm.t, vm.g_step.off, vm.t, vm.g_amount.off, nmin);
    sedim_shift(links, f, d.e3, cg.t, cg.g_utold.off, cg.t, cg.g_ut.off, npri);
    if (ngas > 0) {
        sedim_shift_fn(links, f, d.e3, nel, ngas, [&](i64 n, i64 j) { return cp.trangas1(n, j); },
                       [&](i64 n, i64 j) -> double& { return s.trangas3(n, j); });
        sedim_shift_fn(links, f, d.e3, nel, ngas, [&](i64 n, i64 j) { return cp.gascons1(n, j); },
                       [&](i64 n, i64 j) -> double& { return cg.gas(n, j); });
    }
    // the porosity follows the real change of the mineral amounts, before the
    // shifted amounts become the start-of-step amounts
    if (r.chin.control2(3) >= 1) phichg(r, a.swell, a.ionstr0, a.swell_i0, a.swell_cmax);
    // Must follow every shift, since those read the values overwritten here. A further call would
    // bury the content once more, so the routine belongs to a new step, not to a repeated pass.
    for (i64 n = 1; n <= nel; ++n) {
        for (i64 j = 1; j <= ngas; ++j) {
            cp.gascons1(n, j) = cg.gas(n, j);
            cp.trangas1(n, j) = s.trangas3(n, j);
        }
        for (i64 i = 1; i <= npri; ++i) cg.utold(n, i) = cg.ut(n, i);
        for (i64 m = 1; m <= nmin; ++m) vm.step_amount(n, m) = vm.amount(n, m);
    }
}

}  // namespace kx::coupling
