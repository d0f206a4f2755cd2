#include "coupling/sedim.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kx::coupling {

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

void sedim_shift(const std::vector<SedimLink>& links, const std::vector<double>& f, const Arr<double>& volume,
                 const BlockTable<double>& start, i64 start_off, BlockTable<double>& cur, i64 cur_off, i64 ncol) {
    const i64 nb = start.blocks();
    // Scale so no block sends out more than it holds.
    Arr<double> out(nb, 0.0);
    for (std::size_t c = 0; c < links.size(); ++c) out(links[c].a) += f[c];
    for (i64 n = 1; n <= nb; ++n)
        for (i64 j = 1; j <= ncol; ++j) cur(n, cur_off + j) = start(n, start_off + j);
    if (ncol == 0) return;
    for (std::size_t c = 0; c < links.size(); ++c) {
        const SedimLink& l = links[c];
        if (f[c] <= 0.0) continue;
        const double frac = out(l.a) > 1.0 ? f[c] / out(l.a) : f[c];
        const double va = volume(l.a), vb = volume(l.b);
        for (i64 j = 1; j <= ncol; ++j) {
            const double moles = frac * start(l.a, start_off + j) * va;
            cur(l.a, cur_off + j) -= moles / va;
            cur(l.b, cur_off + j) += moles / vb;
        }
    }
}

}  // namespace kx::coupling
