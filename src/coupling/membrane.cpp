#include "coupling/membrane.hpp"

#include <cmath>

namespace kx::coupling {

double membrane_aterm(double p_pa, double t_k, double aw, double s) {
    if (!(s > 0.0)) return 1.0;
    return std::exp(((p_pa * 1e-5 - 1.0) * 0.018 / 0.083144) / t_k) * aw / s;
}

MembranePass membrane_pass(const std::vector<MembraneBlock>& blocks, double dt, const std::vector<double>& cumul_start,
                           std::vector<double>& cumul) {
    const std::size_t n = blocks.size();
    cumul = cumul_start;
    MembranePass p;
    p.ut_w.assign(n, 0.0);
    p.source.assign(n, 0.0);
    p.flux.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const MembraneBlock& b = blocks[i];
        double c = b.aterm > 0.0 ? b.ut_w / b.aterm : 0.0;
        if (c <= 0.0) c = 1e-6;
        p.ut_w[i] = c;
        const bool boundary = b.volume >= 1e20;
        const double d = boundary ? 0.0 : c - b.utold_w;
        const double r = b.phisl * 18.015 * d;
        p.source[i] = r;
        p.flux[i] = dt > 0.0 ? r * b.volume / dt : 0.0;
        cumul[i] += b.volume * r;
        if (b.permeate && !boundary) {
            p.total += p.flux[i];
            p.litres_day += p.flux[i] / b.density * 86400.0;
        }
    }
    return p;
}

}  // namespace kx::coupling
