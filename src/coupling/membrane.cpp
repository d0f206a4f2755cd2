/*
 * Couples water transport to osmosis by solving water for a scaled unknown, aterm * C, instead of
 * its concentration. After a one-time setup, membrane_terms prepares the scaling and the diffusion
 * coefficients, osmodiffusion_lhs builds the matrix of one component from them, and membrane_water
 * turns the solved unknown back into a concentration and books the water gained. The steps share
 * aterm and the start-of-step cumulative water in the coupling state, so they must run in that
 * order; membrane_write then only reports the results.
 */
#include "coupling/membrane.hpp"

#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/parallel.hpp"
#include "common/run.hpp"
#include "coupling/transport_matrix.hpp"
#include "fluid/report.hpp"

namespace kx::coupling {

// At 1 bar the exponent is zero and the term is aw / s, for example 0.98 / 56 = 0.0175. The
// negated test also sends a NaN sum to the neutral value 1.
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
        // a block left out of transport (too dry, no volume) holds its plain
        // total, not the term-scaled unknown: it keeps its water
        double c = !b.solved ? b.utold_w : b.aterm > 0.0 ? b.ut_w / b.aterm : 0.0;
        // Keeps the water total positive; a solved block whose aterm is not positive also ends
        // here.
        if (c <= 0.0) c = 1e-6;
        p.ut_w[i] = c;
        // Blocks of 1e20 m3 or more act as fixed boundaries: their change counts as zero, so they
        // give no source, no flux and no permeate.
        const bool boundary = b.volume >= 1e20;
        const double d = boundary ? 0.0 : c - b.utold_w;
        // mol/L times g/mol is g/L, which equals kg per m3 of medium: phisl = 0.2 and d = 0.01
        // give 0.2 * 18.015 * 0.01 = 0.036.
        const double r = b.phisl * 18.015 * d;
        p.source[i] = r;
        p.flux[i] = dt > 0.0 ? r * b.volume / dt : 0.0;
        cumul[i] += b.volume * r;
        if (b.permeate && !boundary) {
            p.total += p.flux[i];
            // kg/s over kg/L gives L/s, then per day: 0.001 kg/s at density 1 is 86.4 L.
            p.litres_day += p.flux[i] / b.density * 86400.0;
        }
    }
    return p;
}

namespace {

// This is 1000 / 18.015, so it must stay consistent with the molar mass used in membrane_pass.
constexpr double WATER_MOL_PER_KG = 55.50929781;

// The match is exact and case-sensitive once trailing blanks are trimmed. A block without a rock
// index in 1..101 matches no name.
bool rock_is(const Run& r, i64 n, const char* name) {
    const i64 m = r.drv.e2.size() >= n ? r.drv.e2(n) : 0;
    if (m < 1 || m > 101) return false;
    std::string s = r.drv.soch[static_cast<std::size_t>(m)];
    s.erase(s.find_last_not_of(' ') + 1);
    return s == name;
}

// Both lookups return 0 when their table is not filled; membrane_terms and membrane_water then see
// no valid water index and return without doing anything.
i64 npri_of(const Run& r) { return r.chin.solute11.size() >= 1 ? r.chin.solute11(1) : 0; }
i64 water_of(const Run& r) { return r.chin.ichemcons.size() >= 6 ? r.chin.ichemcons.nh2o() : 0; }

double coord(const Arr<double>& x, i64 n) { return x.size() >= n ? x(n) : 0.0; }

}  // namespace

void membrane_setup(Run& r) {
    auto& cp = r.cpl;
    const i64 nel = r.drv.nn.nel;
    auto& wa = r.chs.water_activity;
    for (i64 n = 1; n <= std::min(nel, wa.t.blocks()); ++n) wa.t(n, 2) = 1.0;
    for (i64 n = 1; n <= nel; ++n) cp.h2o_cumul(n) = cp.h2o_cumul0(n) = 0.0;
    RecordFile& f = r.files.get("osmo-flux.dat");
    f.open_new();
    f.write(std::string("    X(m)           Y(m)         Z(m)       ") + "H2O_cumul(kg) H2O_flux(kg/s)" +
            "    aw(n)       aterm(n)    ");
    RecordFile& p = r.files.get("permeate.out");
    p.open_new();
    p.write("   Time(s)     Total H2O (kg/s)     L/day  ");
}

void membrane_terms(Run& r, bool new_step) {
    auto& cp = r.cpl;
    auto& cg = r.chs.chemgrid;
    const i64 nel = r.drv.nn.nel, npri = npri_of(r), iw = water_of(r);
    if (iw < 1 || iw > npri) return;
    const auto& db = r.chin.aqdiffus;
    parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        // Must precede the sum below, which includes water. For example, xw = 0.965 at density
        // 1.02 gives 0.965 * 55.509 * 1.02 = 54.6 mol/L.
        cg.utold(n, iw) = cp.xw(n) * WATER_MOL_PER_KG * cp.wdensity(n, 1);
        double S = 0.0;
        for (i64 i = 1; i <= npri; ++i) S += cg.utold(n, i);
        cp.aterm(n) = membrane_aterm(r.drv.e5(n), r.flw.heattran(n, 2), r.chs.water_activity.t(n, 2), S);
        const bool mem = rock_is(r, n, "ROmem");
        if (mem)
            for (i64 i = 1; i <= npri; ++i) cp.aqdiffus_species(i, n) = db.size() >= i ? db.d0(i) : 0.0;
        const double dw = mem ? (db.size() >= iw ? db.d0(iw) : 0.0) : 2.3e-9;
        // Written after the loop over all components, so it replaces the water entry set there.
        // Dividing by aterm offsets the scaling of the unknown: the gradient of aterm * C times D
        // / aterm is again D times the gradient of C where aterm is uniform.
        cp.aqdiffus_species(iw, n) = dw / cp.aterm(n);
        // a repeat of a rejected step starts again from the same copy
        if (new_step) cp.h2o_cumul0(n) = cp.h2o_cumul(n);
    });
    // A value of zero or less here switches off the osmotic flux in osmodiffusion_lhs.
    cp.membrane_cw0 = WATER_MOL_PER_KG * r.chin.aqdiffus_last(1);
}

void osmodiffusion_lhs(Run& r, i64 k) {
    r.vers.call("DIFFUSION_LHS", "DIFFUSION_LHS    1.0     16 Dec 2015", "LHS DIFFUSION MATRIX TERM FOR SOLUTE TRANSPORT");
    auto& d = r.drv;
    auto& cp = r.cpl;
    auto& cg = r.chs.chemgrid;
    const i64 nel = d.nn.nel, nz = cp.nz_saved;
    const bool water = k == water_of(r);
    if (water) {
        // The matrix holds the nel diagonals first, then two off-diagonals per connection. Water
        // starts with a storage term divided by aterm, to match its scaled unknown, and with zero
        // off-diagonals, which leaves out advection. Other components start from a copy of ll3, so
        // ll3 stays intact for the next one.
        for (i64 n = 1; n <= nel; ++n) cp.tl3(n) = cp.phisat(n, 1) / cp.aterm(n);
        for (i64 j = nel + 1; j <= nz; ++j) cp.tl3(j) = 0.0;
    } else {
        std::copy_n(cp.ll3.data(), nz, cp.tl3.data());
    }
    const double L = cp.membrane_cw0;
    const double alpha = r.chin.aqdiffus_last(2), nu = r.chin.aqdiffus_last(3);
    const auto& db = r.chin.aqdiffus;
    const double dmem = db.size() >= k ? db.d0(k) : 0.0;
    for (i64 c = 1; c <= d.nn.ncon; ++c) {
        const i64 ea = d.c1(c), eb = d.c2(c);
        double D1 = cp.deff(k, ea), D2 = cp.deff(k, eb);
        const double q = darcy_velocity(r, c, r.fl.parnp[1]);
        if (alpha > 0.0) {
            // mechanical dispersion grows with the speed of the liquid, whatever its direction
            D1 += cp.tortmp(ea, 1) * alpha * std::fabs(q);
            D2 += cp.tortmp(eb, 1) * alpha * std::fabs(q);
        }
        const bool membrane = d.c7.size() >= c && d.c7(c) == 10;
        // Replaces the dispersion added above as well: across a membrane connection only the
        // database coefficient counts.
        if (membrane) D1 = D2 = dmem;
        const double d1 = d.c3(c), d2 = d.c4(c);
        // Distance-weighted harmonic mean, zero if either side does not diffuse: equal distances
        // with 1e-9 and 3e-9 give 1.5e-9.
        const double m = D1 > 0.0 && D2 > 0.0 ? (d1 + d2) * D1 * D2 / (d2 * D1 + d1 * D2) : 0.0;
        const double ad = r.flw.afactord.size() >= c ? r.flw.afactord(c) : 1.0;
        const double g = ad * d.c5(c) * m / (d1 + d2);
        if (cp.conn_diff.size() >= c) cp.conn_diff(c) = g;
        const i64 kab = nel + 2 * c - 1, kba = nel + 2 * c;
        if (g != 0.0) {
            cp.tl3(kab) = transport_block(r, ea) ? cp.tl3(kab) - cp.dtv(ea) * g : 0.0;
            cp.tl3(kba) = transport_block(r, eb) ? cp.tl3(kba) - cp.dtv(eb) * g : 0.0;
            cp.tl3(ea) += cp.dtv(ea) * g;
            cp.tl3(eb) += cp.dtv(eb) * g;
        }
        if (!(water && membrane && L > 0.0)) continue;
        // osmotic water flux: pressure difference against the osmotic pressures
        const auto& wa = r.chs.water_activity;
        const double awa = wa.aw(ea), awb = wa.aw(eb);
        if (!(awa > 0.0 && awb > 0.0)) continue;
        // The block at higher pressure supplies the saturation factor X; equal pressures pick ea.
        const i64 u = d.e5(eb) > d.e5(ea) ? eb : ea;
        const double phi0 = r.flw.phirct(u, 2);
        const double X = phi0 > 0.0 ? std::pow(cp.phisat(u, 1) / phi0, nu) : 1.0;
        const double rt = 0.083144 * r.flw.heattran(ea, 2) / 0.018;
        // J is positive from ea to eb, in step with the signs below. At 298.15 K rt is about 1377
        // bar, so awa = 0.98 against awb = 1 at equal pressure gives -27.8 bar and draws water
        // from eb into ea; an excess pressure of 27.8 bar in ea would cancel it.
        const double J = L * X * ((d.e5(ea) - d.e5(eb)) * 1e-5 + std::log(awa) * rt - std::log(awb) * rt);
        const double t = ad * d.c5(c) * 0.001 * J;
        cg.ut(ea, k) -= cp.dtv(ea) * t;
        cg.ut(eb, k) += cp.dtv(eb) * t;
    }
    // Comes after the connection loop, which also adds to the diagonals of these blocks; the 1
    // must have the last word to leave an identity row.
    for (i64 n = 1; n <= nel; ++n)
        if (!transport_block(r, n)) cp.tl3(n) = 1.0;
}

// Run this once per transport solve: it overwrites the scaled unknown in ut with the plain
// concentration, and a second call would divide by aterm again. Starting from h2o_cumul0 makes a
// repeated pass replace its increment instead of adding to it.
void membrane_water(Run& r) {
    auto& cp = r.cpl;
    auto& d = r.drv;
    auto& cg = r.chs.chemgrid;
    const i64 nel = d.nn.nel, iw = water_of(r);
    if (iw < 1 || iw > npri_of(r)) return;
    std::vector<MembraneBlock> b(static_cast<std::size_t>(nel));
    std::vector<double> start(static_cast<std::size_t>(nel)), cumul;
    for (i64 n = 1; n <= nel; ++n) {
        MembraneBlock& x = b[static_cast<std::size_t>(n - 1)];
        x.ut_w = cg.ut(n, iw);
        x.utold_w = cg.utold(n, iw);
        x.aterm = cp.aterm(n);
        x.phisl = cp.phisat(n, 1);
        x.volume = d.e3(n);
        x.density = cp.wdensity(n, 1);
        x.permeate = rock_is(r, n, "perm1");
        x.solved = transport_block(r, n);
        start[static_cast<std::size_t>(n - 1)] = cp.h2o_cumul0(n);
    }
    const MembranePass p = membrane_pass(b, d.dtdm.deltex, start, cumul);
    for (i64 n = 1; n <= nel; ++n) {
        const auto u = static_cast<std::size_t>(n - 1);
        cg.ut(n, iw) = p.ut_w[u];
        cp.reacth2o(n) = p.source[u];
        cp.h2o_flux(n) = p.flux[u];
        cp.h2o_cumul(n) = cumul[u];
    }
    cp.permeate_total = p.total;
    cp.permeate_lday = p.litres_day;
}

void membrane_write(Run& r) {
    auto& cp = r.cpl;
    auto& d = r.drv;
    const double t = r.chin.kk1(6);
    const bool print = r.flw.printc == 1;
    if (print) {
        RecordFile& f = r.files.get("osmo-flux.dat");
        if (!f.is_open()) f.open();
        f.write("  TIMETOT(s) = " + fluid::list_real(t));
        const auto& wa = r.chs.water_activity;
        for (i64 n = 1; n <= d.nn.nel; ++n) {
            std::string line;
            for (double v : {coord(d.xyz1, n), coord(d.xyz2, n), coord(d.xyz3, n), cp.h2o_cumul(n), cp.h2o_flux(n),
                             wa.t.blocks() >= n ? wa.aw(n) : 0.0, cp.aterm(n)})
                line += fmt::E(v, 14, 6);
            f.write(line);
        }
    }
    const i64 freq = r.chin.wricon(1);
    // The zero test comes first because the modulo by freq would otherwise divide by zero.
    if (print || (freq != 0 && d.cyc.kcyc % freq == 0)) {
        RecordFile& p = r.files.get("permeate.out");
        if (!p.is_open()) p.open();
        p.write(fmt::E(t, 14, 6) + fmt::E(cp.permeate_total, 14, 6) + fmt::E(cp.permeate_lday, 14, 6));
    }
}

}  // namespace kx::coupling
