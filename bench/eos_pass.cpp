// One pass of the property module over 100,000 two-phase elements (all five
// states of each element), the cost of every Newton iteration of a large run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "fluid/eos.hpp"

namespace {

// Builds n elements without any connections, which is enough because only eos is run on them. The
// rock data and the primary variables must be set before the first pass at the end.
std::unique_ptr<kx::Run> two_phase_mesh(kx::i64 n) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "kx_bench_eos";
    fs::create_directories(dir);
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "CO2TAB", dir / "CO2TAB", fs::copy_options::overwrite_existing);
    auto r = std::make_unique<kx::Run>(dir.string());
    // Static because the returned run still points to it after this function has ended.
    static std::ostringstream sink;
    r->screen = &sink;
    r->out().open_new();
    auto& d = r->drv;
    auto& nn = d.nn;
    nn.nk = 3; nn.neq = 4; nn.nph = 3; nn.nb = 6; nn.nk1 = 4; nn.n_states = 5; nn.phase_words = 9; nn.nsec = 29;
    nn.nel = n;
    d.bc = n;
    d.solid.nm = 1;
    d.solid.drok[1] = 2600.0;
    d.solid.por[1] = 0.2;
    d.rpcap.def_irp = 1;
    d.rpcap.def_rp = {0, 0.1, 0.0, 1.0, 1.0, 0, 0, 0};
    d.rpcap.def_pcap_type = 1;
    d.rpcap.def_pcap = {0, 0.0, 0.0, 1.0, 0, 0, 0, 0};
    d.contst.dfac = std::pow(2.0, -26);
    d.e1.resize(n, "A   1");
    d.e2.resize(n, 1);
    d.e4.resize(n, 0.2);
    d.p1.resize(4 * n);
    r->flw.p2.resize(4 * n, 0.0);
    r->flw.pcfactor.resize(n, 1.0);
    for (kx::i64 k = 1; k <= n; ++k) {
        // f steps through 0 to 0.999 and repeats every 1000 elements. For k = 250 it is 0.25,
        // which gives 7.5e6, 0.05, 10.35 and 45.0.
        const double f = static_cast<double>(k % 1000) / 1000.0;
        d.p1(4 * k - 3) = 5e6 + 1e7 * f;      // 5 to 15 MPa
        d.p1(4 * k - 2) = 0.05;               // brine
        d.p1(4 * k - 1) = 10.2 + 0.6 * f;     // gas saturation 0.2 to 0.8
        d.p1(4 * k) = 35.0 + 40.0 * f;        // 35 to 75 C
    }
    // The first pass is made here with kc at 0, outside the timing; the timed passes start with kc
    // and iter at 1.
    r->flw.kc = 0;
    kx::fluid::eos(*r);
    r->flw.kc = 1;
    d.cyc.iter = 1;
    return r;
}

// The mesh is built anew for each call of the benchmark but ahead of the loop, so only eos is
// timed.
void BM_EosPassTwoPhase(benchmark::State& state) {
    const kx::i64 n = state.range(0);
    auto r = two_phase_mesh(n);
    for (auto _ : state) {
        kx::fluid::eos(*r);
        benchmark::DoNotOptimize(r->fl.secpar.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EosPassTwoPhase)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
