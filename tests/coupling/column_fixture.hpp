#pragma once
// A 1-D column of transport blocks built directly in a Run: an inlet reservoir
// (block 1, huge volume), ncol column blocks and an outlet reservoir, linked
// in a chain, with a uniform liquid Darcy velocity from the inlet to the
// outlet. One component; steps of the assembled implicit transport system.
#include <cmath>
#include <memory>
#include <omp.h>
#include <vector>

#include "common/parallel.hpp"
#include "common/run.hpp"
#include "coupling/state.hpp"
#include "coupling/transport_matrix.hpp"
#include "coupling/transport_solve.hpp"

namespace kx::test {

struct TransportColumn {
    i64 ncol = 100;
    double dx = 0.01, area = 1.0, phi = 0.25;
    double q = 2.5e-6;          // Darcy velocity (m/s)
    double D = 0.0;             // molecular diffusion coefficient (m2/s), tortuosity 1
    double dt = 500.0;
    double wupc = 1.0;
    i64 solver = 5;
    double c_in = 1.0;
    int threads = 1;            // the parallel loops are checked by the thread test
    std::unique_ptr<Run> run = std::make_unique<Run>();
    Arr2<double> utold, rhand, ut, inject;
    coupling::ComponentState cs;

    i64 nel() const { return ncol + 2; }
    double x(i64 n) const { return (static_cast<double>(n - 1) - 0.5) * dx; }   // centre of column block n (2..ncol+1)

    void build() {
        omp_set_num_threads(threads);
        fork_always() = threads > 1;   // a short column runs every loop on the team
        Run& r = *run;
        auto& d = r.drv;
        const i64 ne = nel(), nc = ne - 1;
        d.nn.nel = ne;
        d.nn.ncon = nc;
        d.nn.nph = 3;
        d.nn.nogn = 0;
        d.bc = ne;
        d.e2.resize(ne, 1);
        d.e3.resize(ne, dx * area);
        d.e3(1) = d.e3(ne) = 1e50;
        d.e4.resize(ne, phi);
        d.e6.resize(ne, 25.0);
        d.c1.resize(nc);
        d.c2.resize(nc);
        d.c3.resize(nc, dx / 2);
        d.c4.resize(nc, dx / 2);
        d.c5.resize(nc, area);
        d.c7.resize(nc, 1);
        r.flw.solute1.resize(3 * nc, 0.0);
        for (i64 c = 1; c <= nc; ++c) {
            d.c1(c) = c;
            d.c2(c) = c + 1;
            // flow from the first element to the second: negative by convention
            r.flw.solute1((c - 1) * 3 + r.fl.parnp[1]) = -q;
        }
        d.c3(1) = 1e-9;          // the reservoirs' centres sit on the column's ends
        d.c4(nc) = 1e-9;
        r.flw.solute10.resize(ne, phi);
        r.flw.phirct.resize(ne, 2, phi);
        r.chin.transport.resize(ne, 11, 0);
        r.chin.constraints(1) = 1e-4;
        r.chin.kk1(3) = wupc;
        r.flw.ammisc2 = solver;
        d.solvr2.closur = 1e-12;
        d.solvr1.nmaxit = 1000;
        d.solvr3 = "STO0Z1     ";
        d.dtdm.deltex = dt;
        d.soll.lrwork = d.soll.liwork = i64{1} << 24;
        coupling::size_coupling(r, 1, 0);
        auto& cp = r.cpl;
        for (i64 n = 1; n <= ne; ++n) {
            cp.solute8(n) = 1.0;
            cp.phisat(n, 1) = cp.phisatold(n, 1) = phi;
            cp.tortmp(n, 1) = 1.0;
            cp.wdensity(n, 1) = 1.0;
            cp.aqdiffus_species(1, n) = D;
            cp.dtv(n) = dt / d.e3(n);
        }
        utold.resize(ne, 1, 0.0);
        rhand.resize(ne, 1, 0.0);
        ut.resize(ne, 1, 0.0);
        inject.resize(20, 1, 0.0);
        utold(1, 1) = c_in;
        cs = {coupling::Cols::of(utold), coupling::Cols::of(rhand), coupling::Cols::of(ut), coupling::Cols::of(inject),
              1, 0};
    }

    // One implicit step of the component; kd (optional) adds sorption and decay.
    bool step(const coupling::KdDecay* kd = nullptr) {
        Run& r = *run;
        auto& cp = r.cpl;
        coupling::matrixc_implicit(r, cs);
        coupling::save_matrix(r);
        coupling::diffusion_lhs(r, 1);
        coupling::restore_indices(r);
        cp.tp4.grow(nel() + 1);
        for (i64 n = 1; n <= nel(); ++n) cp.tp4(n) = rhand(n, 1);
        if (kd) coupling::matrixc_kdd(r, 1, *kd, cs);
        const bool ok = coupling::lineqc(r, nel());
        for (i64 n = 1; n <= nel(); ++n) utold(n, 1) = ok ? cp.tp4(n) : utold(n, 1);
        return ok;
    }
};

// Continuous injection into a semi-infinite column (Ogata and Banks 1961):
// pore velocity v, dispersion coefficient Dl, C/C0 at x and t.
inline double ogata_banks(double x, double t, double v, double Dl) {
    const double s = 2.0 * std::sqrt(Dl * t);
    return 0.5 * (std::erfc((x - v * t) / s) + std::exp(v * x / Dl) * std::erfc((x + v * t) / s));
}

}  // namespace kx::test
