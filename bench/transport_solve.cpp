// Transport of 10 dissolved components on a 3-D grid of 100,000 blocks
// (50 x 50 x 40, 7-point connections, uniform flow along x, diffusion):
// the per-step matrix assembly, and one component's solve (diffusion terms,
// restore of the saved matrix, BiCGSTAB with ILU(0) through the transport
// solver interface). The flow solve of the same 50 x 50 x 40 grid is timed by
// flow_kernels (BM_LinearSolve/100000).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "common/run.hpp"
#include "coupling/state.hpp"
#include "coupling/transport_matrix.hpp"
#include "coupling/transport_solve.hpp"

using kx::i64;

namespace {

constexpr i64 NX = 50, NY = 50, NZL = 40, NCOMP = 10;

struct Grid {
    std::unique_ptr<kx::Run> run = std::make_unique<kx::Run>();
    kx::Arr2<double> utold, rhand, ut, inject;
    kx::coupling::ComponentState cs;

    Grid() {
        kx::Run& r = *run;
        auto& d = r.drv;
        const i64 nel = NX * NY * NZL;
        // Block numbers are 1-based with i fastest, then j, then k: id(1,1,1) is 1 and
        // id(50,50,40) is (39 * 50 + 49) * 50 + 50 = 100,000, which equals nel.
        auto id = [](i64 i, i64 j, i64 k) { return ((k - 1) * NY + (j - 1)) * NX + i; };
        std::vector<std::pair<i64, i64>> con;
        std::vector<int> dir;
        for (i64 k = 1; k <= NZL; ++k)
            for (i64 j = 1; j <= NY; ++j)
                for (i64 i = 1; i <= NX; ++i) {
                    // A block links only to its higher neighbour in each direction, so a pair
                    // enters once: 98,000 along x, 98,000 along y and 97,500 along z. The comma
                    // keeps both pushes under the one condition, so con and dir stay in step.
                    if (i < NX) con.push_back({id(i, j, k), id(i + 1, j, k)}), dir.push_back(1);
                    if (j < NY) con.push_back({id(i, j, k), id(i, j + 1, k)}), dir.push_back(2);
                    if (k < NZL) con.push_back({id(i, j, k), id(i, j, k + 1)}), dir.push_back(3);
                }
        const i64 ncon = static_cast<i64>(con.size());
        d.nn.nel = nel;
        d.nn.ncon = ncon;
        d.nn.nph = 3;
        d.bc = nel;
        d.e2.resize(nel, 1);
        d.e3.resize(nel, 20.0 * 20.0 * 5.0);
        d.e4.resize(nel, 0.2);
        d.e6.resize(nel, 45.0);
        for (auto* a : {&d.c3, &d.c4, &d.c5}) a->resize(ncon, 0.0);
        d.c1.resize(ncon);
        d.c2.resize(ncon);
        d.c7.resize(ncon, 1);
        r.flw.solute1.resize(3 * ncon, 0.0);
        for (i64 c = 1; c <= ncon; ++c) {
            d.c1(c) = con[c - 1].first;
            d.c2(c) = con[c - 1].second;
            const int k = dir[c - 1];
            // These values match the block volume of 20 x 20 x 5 set above: half-lengths of 10 or
            // 2.5, and faces of 20 * 20 = 400 between layers or 20 * 5 = 100 sideways.
            d.c3(c) = d.c4(c) = k == 3 ? 2.5 : 10.0;
            d.c5(c) = k == 3 ? 400.0 : 100.0;
            // Three entries per connection, the second being set: connection 1 uses index 2,
            // connection 2 index 5. Connections along y and z keep the zero from the resize.
            if (k == 1) r.flw.solute1((c - 1) * 3 + 2) = -1e-7;
        }
        r.flw.solute10.resize(nel, 0.2);
        r.chin.transport.resize(nel, 11, 0);
        r.chin.constraints(1) = 1e-4;
        r.chin.kk1(3) = 1.0;
        r.flw.ammisc2 = 5;
        d.solvr2.closur = 1e-6;
        d.solvr1.nmaxit = nel / 10;
        d.solvr3 = "STO0Z1     ";
        d.dtdm.deltex = 1e6;
        // The cp arrays filled below are not resized here, so this call has to come before them
        // and after the grid counts are set.
        kx::coupling::size_coupling(r, NCOMP, 0);
        auto& cp = r.cpl;
        for (i64 n = 1; n <= nel; ++n) {
            cp.solute8(n) = 1.0;
            cp.phisat(n, 1) = cp.phisatold(n, 1) = 0.2;
            cp.wdensity(n, 1) = 1.0;
            // With these numbers 1e6 / 2000 = 500 for each block.
            cp.dtv(n) = d.dtdm.deltex / d.e3(n);
            // The coefficient grows from 1e-9 for component 1 to 1e-8 for component 10, so the
            // components do not share one set of diffusion terms.
            for (i64 i = 1; i <= NCOMP; ++i) cp.aqdiffus_species(i, n) = 1e-9 * static_cast<double>(i);
        }
        utold.resize(nel, NCOMP, 0.0);
        rhand.resize(nel, NCOMP, 0.0);
        ut.resize(nel, NCOMP, 0.0);
        inject.resize(20, NCOMP, 0.0);
        // The fixed seed repeats the same starting values from run to run with the same standard
        // library.
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(0.0, 1e-3);
        for (i64 n = 1; n <= nel; ++n)
            for (i64 i = 1; i <= NCOMP; ++i) utold(n, i) = u(gen);
        using kx::coupling::Cols;
        cs = {Cols::of(utold), Cols::of(rhand), Cols::of(ut), Cols::of(inject), NCOMP, 0};
        // Assembling and saving once here gives solve() a saved matrix even when a benchmark
        // filter leaves out the assembly benchmark.
        kx::coupling::matrixc_implicit(r, cs);
        kx::coupling::save_matrix(r);
    }

    // Solves component i (1 to NCOMP) from the saved matrix. tp4 carries the right-hand side into
    // lineqc and the solution out of it; rhand is only read here, so a repeated call starts from
    // the same right-hand side.
    void solve(i64 i) {
        kx::Run& r = *run;
        auto& cp = r.cpl;
        const i64 nel = r.drv.nn.nel;
        kx::coupling::diffusion_lhs(r, i);
        kx::coupling::restore_indices(r);
        cp.tp4.grow(nel + 1);
        for (i64 n = 1; n <= nel; ++n) cp.tp4(n) = rhand(n, i);
        kx::coupling::lineqc(r, nel);
        for (i64 n = 1; n <= nel; ++n) ut(n, i) = cp.tp4(n);
    }
};

// The grid is built on the first call, which the benchmarks make before their timing loop. They
// share this one object, so matrix state left by one is what the next starts from.
Grid& grid() {
    static Grid g;
    return g;
}

void BM_TransportAssembly(benchmark::State& st) {
    Grid& g = grid();
    for (auto _ : st) {
        kx::coupling::matrixc_implicit(*g.run, g.cs);
        kx::coupling::save_matrix(*g.run);
    }
}
BENCHMARK(BM_TransportAssembly)->Unit(benchmark::kMillisecond);

void BM_TransportComponentSolve(benchmark::State& st) {
    Grid& g = grid();
    i64 i = 0;
    // Components are taken in turn: i = 0 gives 1, i = 9 gives 10 and i = 10 gives 1 again. The
    // reported time is therefore a mean over components, not the cost of one of them.
    for (auto _ : st) g.solve(1 + (i++ % NCOMP));
}
BENCHMARK(BM_TransportComponentSolve)->Unit(benchmark::kMillisecond);

// One iteration is ten solves without an assembly; the cost of a full step also needs the time of
// BM_TransportAssembly.
void BM_TransportTenComponents(benchmark::State& st) {
    Grid& g = grid();
    for (auto _ : st)
        for (i64 i = 1; i <= NCOMP; ++i) g.solve(i);
}
BENCHMARK(BM_TransportTenComponents)->Unit(benchmark::kMillisecond);

}  // namespace
