#include "coupling/gas_transport.hpp"

#include <cmath>

namespace kx::coupling {

namespace {
bool no_gas(const GasBlock& b, double sgmin) { return b.sg <= sgmin || b.volume <= 0.0; }
}  // namespace

GasSystem matrixg_implicit(const std::vector<GasBlock>& blocks, const std::vector<GasLink>& links, double dt,
                           double sgmin) {
    const std::size_t nel = blocks.size();
    GasSystem s;
    s.co.assign(nel, 0.0);
    s.rhs.assign(nel, 0.0);
    s.irn.resize(nel);
    s.icn.resize(nel);
    std::vector<double> e(nel), r(nel);
    for (std::size_t n = 0; n < nel; ++n) {
        const GasBlock& b = blocks[n];
        s.rhs[n] = b.phisg_old * b.p_old / b.g_old;
        s.irn[n] = s.icn[n] = static_cast<i64>(n + 1);
        s.co[n] = b.phisg / b.g;
        e[n] = b.phisg * b.tort * b.diff;
        r[n] = b.volume > 0.0 ? dt / b.volume : 0.0;
    }
    for (const GasLink& l : links) {
        const std::size_t a = static_cast<std::size_t>(l.a - 1), b = static_cast<std::size_t>(l.b - 1);
        const GasBlock &ba = blocks[a], &bb = blocks[b];
        const double d = l.da + l.db;
        const double gf = d > 0.0 ? (l.da * ba.g + l.db * bb.g) / d : 0.5 * (ba.g + bb.g);
        double k = 0.0;
        if (ba.sg > sgmin && bb.sg > sgmin && e[a] > 0.0 && e[b] > 0.0 && d > 0.0)
            k = d * e[a] * e[b] / (l.db * e[a] + l.da * e[b]);
        const double gd = d > 0.0 ? k * l.area / d : 0.0;
        const double f = l.flux;
        double oab = (-l.wb * f - gd) * r[a] / gf;
        double oba = (l.wa * f - gd) * r[b] / gf;
        if (no_gas(ba, sgmin)) oab = 0.0;
        if (no_gas(bb, sgmin)) oba = 0.0;
        s.co.push_back(oab); s.irn.push_back(l.a); s.icn.push_back(l.b);
        s.co.push_back(oba); s.irn.push_back(l.b); s.icn.push_back(l.a);
        s.co[a] += (gd - l.wa * f) * r[a] / ba.g;
        s.co[b] += (gd + l.wb * f) * r[b] / bb.g;
    }
    for (std::size_t n = 0; n < nel; ++n)
        if (no_gas(blocks[n], sgmin)) s.co[n] = 1.0;
    return s;
}

void matrixg_decay(GasSystem& s, const std::vector<GasBlock>& blocks, const std::vector<double>& lambda, double dt) {
    for (std::size_t n = 0; n < blocks.size(); ++n) s.co[n] += blocks[n].phisg * dt * lambda[n] / blocks[n].g;
}

double variable_decayconstant(double a, double b, double t_kelvin) { return std::exp(a - b / t_kelvin) / 86400.0; }

}  // namespace kx::coupling
