// One flow assembly and one property pass on a 100,000-element 3-D grid of
// two-phase elements (50 x 50 x 40, 292,500 connections).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "flow/multi.hpp"
#include "fluid/eos.hpp"

namespace {

// Builds a ready-to-time run for a box of nx * ny * nz elements: sizes and rock data first, then
// the primary variables, then the connections, and last one property pass, which needs all the
// element data in place.
std::unique_ptr<kx::Run> grid(kx::i64 nx, kx::i64 ny, kx::i64 nz) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "kx_bench_asm";
    fs::create_directories(dir);
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "CO2TAB", dir / "CO2TAB", fs::copy_options::overwrite_existing);
    auto r = std::make_unique<kx::Run>(dir.string());
    // The returned run keeps a pointer to this stream, so it must be static; a plain local would
    // be gone when the function returns.
    static std::ostringstream sink;
    r->screen = &sink;
    r->out().open_new();
    auto& d = r->drv;
    auto& nn = d.nn;
    const kx::i64 n = nx * ny * nz;
    nn.nk = 3; nn.neq = 4; nn.nph = 3; nn.nb = 6; nn.nk1 = 4; nn.n_states = 5; nn.phase_words = 9; nn.nsec = 29;
    nn.nel = n;
    d.bc = n;
    d.solid.nm = 1;
    d.solid.drok[1] = 2600.0;
    d.solid.por[1] = 0.2;
    d.solid.cwet[1] = 2.5;
    d.solid.spht[1] = 1000.0;
    d.soli.cdry[1] = 2.0;
    d.rpcap.def_irp = 1;
    d.rpcap.def_rp = {0, 0.1, 0.0, 1.0, 1.0, 0, 0, 0};
    d.rpcap.def_pcap_type = 1;
    d.rpcap.def_pcap = {0, 0.0, 0.0, 1.0, 0, 0, 0, 0};
    // 2^-26 is about 1.49e-8, the same value that assembly_multi writes out as a literal.
    d.contst.dfac = std::pow(2.0, -26);
    d.contst.re2 = 1.0;
    d.cyc.gf = 9.81;
    d.dg.wup = 1.0;
    d.dtdm.fordex = 1.0e4;
    d.e1.resize(n, "A   1");
    d.e2.resize(n, 1);
    d.e3.resize(n, 1000.0);
    d.e4.resize(n, 0.2);
    d.e7.resize(n, 1.0);
    d.permrct.resize(9 * n, 1e-13);
    d.nel_cap = n;
    d.p1.resize(4 * n);
    r->flw.p2.resize(4 * n, 0.0);
    r->flw.pcfactor.resize(n, 1.0);
    r->drv.coefcprk_elem.resize(n, 1000.0);
    r->drv.thermcon_elem.resize(n, 2.5);
    auto id = [&](kx::i64 i, kx::i64 j, kx::i64 k) { return 1 + i + nx * (j + ny * k); };
    // The state repeats every 1000 elements. For m = 500, f is 0.5 and the four entries are
    // 1.005e7, 0.05, 10.5 and 52.5.
    for (kx::i64 m = 1; m <= n; ++m) {
        const double f = static_cast<double>(m % 1000) / 1000.0;
        d.p1(4 * m - 3) = 1e7 + 1e5 * f;
        d.p1(4 * m - 2) = 0.05;
        d.p1(4 * m - 1) = 10.2 + 0.6 * f;
        d.p1(4 * m) = 50.0 + 5.0 * f;
    }
    // Connections are collected before the tables are sized, so their number comes from the list
    // and needs no formula of its own. The third entry is the axis, 1 to 3.
    std::vector<std::array<kx::i64, 3>> conns;
    for (kx::i64 k = 0; k < nz; ++k)
        for (kx::i64 j = 0; j < ny; ++j)
            for (kx::i64 i = 0; i < nx; ++i) {
                if (i + 1 < nx) conns.push_back({id(i, j, k), id(i + 1, j, k), 1});
                if (j + 1 < ny) conns.push_back({id(i, j, k), id(i, j + 1, k), 2});
                if (k + 1 < nz) conns.push_back({id(i, j, k), id(i, j, k + 1), 3});
            }
    const kx::i64 nc = static_cast<kx::i64>(conns.size());
    nn.ncon = nc;
    for (auto* a : {&d.c3, &d.c4, &d.c5, &d.c6, &d.c12}) a->resize(nc, 0.0);
    d.c1.resize(nc);
    d.c2.resize(nc);
    d.c7.resize(nc);
    for (kx::i64 c = 1; c <= nc; ++c) {
        // The list counts from 0 and the connection tables from 1, hence c - 1.
        const auto& e = conns[static_cast<std::size_t>(c - 1)];
        d.c1(c) = e[0];
        d.c2(c) = e[1];
        d.c7(c) = e[2];
        d.c3(c) = d.c4(c) = 5.0;
        d.c5(c) = 100.0;
        d.c6(c) = e[2] == 3 ? -1.0 : 0.0;
    }
    // eos runs once with kc at 0; kc and iter are changed only afterwards, so the timed calls
    // start from kc = 1 and iter = 2.
    r->flw.kc = 0;
    kx::fluid::eos(*r);
    r->flw.kc = 1;
    d.cyc.iter = 2;
    return r;
}

// The grid is built on the first call, which both benchmarks make ahead of their timed loop, so
// its cost stays out of the times. Both then work on the same run.
std::unique_ptr<kx::Run>& shared() {
    static std::unique_ptr<kx::Run> r = grid(50, 50, 40);
    return r;
}

void BM_Assembly(benchmark::State& state) {
    auto& r = shared();
    for (auto _ : state) {
        kx::flow::multi(*r);
        benchmark::DoNotOptimize(r->flw.l3.data());
    }
}
BENCHMARK(BM_Assembly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PropertyPass(benchmark::State& state) {
    auto& r = shared();
    for (auto _ : state) {
        kx::fluid::eos(*r);
        benchmark::DoNotOptimize(r->fl.secpar.data());
    }
}
BENCHMARK(BM_PropertyPass)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
