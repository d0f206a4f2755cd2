// Flow assembly on a 3-D two-phase problem of 100,000 elements (50 x 50 x 40
// blocks, 293,500 connections, NEQ = 4): time per call, split into the
// element part (accumulation and diagonal blocks, the assembly without
// connections) and the connection part, reported per element and per
// connection. The property evaluation is done once, outside the timing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "common/run.hpp"
#include "flow/multi.hpp"
#include "fluid/eos.hpp"

namespace {

namespace fs = std::filesystem;
using kx::i64;

constexpr i64 NX = 50, NY = 50, NZ = 40, NEL = NX * NY * NZ;

// Writes n in base 36, right-aligned and zero-padded to five characters, so each element gets its
// own name. For n = 100000 the remainders are 28, 5, 5 and 2, which gives "0255S". From 36^5 =
// 60,466,176 on, the high digits would be dropped and names would repeat.
std::string name_of(i64 n) {
    const char* dig = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(5, '0');
    for (int k = 4; k >= 0 && n > 0; --k, n /= 36) s[static_cast<std::size_t>(k)] = dig[n % 36];
    return s;
}

// Builds the run on the first call and returns the same one afterwards, so the three benchmarks
// share its state. The stream is declared before the run and is therefore destroyed after it,
// which keeps the run's screen pointer valid to the end.
kx::Run& problem() {
    static std::ostringstream screen;
    static std::unique_ptr<kx::Run> run = [] {
        const fs::path dir = fs::temp_directory_path() / "kx_assembly_bench";
        // The copy below has no overwrite option and throws if the table already exists, so a
        // directory left by an earlier run has to go first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // the shipped CO2 table, found from this source file (bench/ beside data/)
        fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "data" / "CO2TAB", dir / "CO2TAB");
        auto r = std::make_unique<kx::Run>(dir.string());
        r->screen = &screen;
        r->out().open_new();
        auto& d = r->drv;
        auto& nn = d.nn;
        // Neighbour pairs along each axis: 49*50*40 + 50*49*40 + 50*50*39 = 293,500. The
        // connection tables are sized with this before link fills them, so it must equal the
        // number of link calls.
        const i64 ncon = (NX - 1) * NY * NZ + NX * (NY - 1) * NZ + NX * NY * (NZ - 1);
        nn.nel = NEL;
        nn.ncon = ncon;
        nn.nk = 3;
        nn.neq = 4;
        nn.nph = 3;
        nn.nb = 6;
        nn.nk1 = 4;
        nn.n_states = 5;
        nn.phase_words = 9;
        nn.neq_x2_plus1 = 9;
        nn.nsec = 29;
        d.bc = NEL;
        d.solid.nm = 1;
        d.soch[1] = "ROCK1";
        d.solid.drok[1] = 2600.0;
        d.solid.por[1] = 0.2;
        for (std::size_t j = 1; j <= 3; ++j) d.solid.per[j][1] = 1e-13;
        d.solid.cwet[1] = 2.5;
        d.soli.cdry[1] = 2.0;
        d.solid.spht[1] = 920.0;
        d.rpcap.irp[1] = 3;
        d.rpcap.rp[1][1] = 0.3;
        d.rpcap.rp[2][1] = 0.05;
        d.rpcap.pcap_type[1] = 1;
        d.rpcap.pcap_params[1][1] = 1.0e4;
        d.rpcap.pcap_params[3][1] = 1.0;
        for (auto* a : {&d.e3, &d.e4, &d.e5, &d.e6, &d.e7, &d.permwbore7, &d.thermcon_elem, &d.coefcprk_elem})
            a->resize(NEL, 0.0);
        d.e1.resize(NEL, "     ");
        d.e2.resize(NEL, 1);
        d.p1.resize(4 * NEL, 0.0);
        r->flw.p2.resize(4 * NEL, 0.0);
        r->flw.p5.resize(4 * NEL, 0.0);
        r->flw.pcfactor.resize(NEL, 1.0);
        d.nel_cap = NEL;
        d.permrct.resize(9 * NEL, 1e-13);
        for (auto* a : {&d.c1, &d.c2, &d.c7}) a->resize(ncon, 0);
        for (auto* a : {&d.c3, &d.c4, &d.c5, &d.c6, &d.c12}) a->resize(ncon, 0.0);
        // Element numbers start at 1 and i runs fastest: (0, 0, 0) is 1 and (49, 49, 39) is
        // 100,000.
        auto id = [](i64 i, i64 j, i64 k) { return 1 + i + NX * j + NX * NY * k; };
        for (i64 k = 0; k < NZ; ++k)
            for (i64 j = 0; j < NY; ++j)
                for (i64 i = 0; i < NX; ++i) {
                    const i64 n = id(i, j, k);
                    d.e1(n) = name_of(n);
                    d.e3(n) = 1000.0;
                    d.e4(n) = 0.2;
                    d.e7(n) = 1.0;
                    d.permwbore7(n) = 1e-13;
                    d.thermcon_elem(n) = 2.5;
                    d.coefcprk_elem(n) = 920.0;
                    const double z = 5.0 + 10.0 * static_cast<double>(k);
                    // An element owns the four consecutive entries 4n-3 to 4n. This one grows with
                    // k, from 1.005e7 at k = 0 to 1.395e7 at k = 39 for i = j = 0, and the small i
                    // + j term makes horizontal neighbours differ as well.
                    d.p1(4 * n - 3) = 1.0e7 + 1.0e4 * z + 50.0 * static_cast<double>(i + j);
                    d.p1(4 * n - 2) = 0.03 + 1e-4 * static_cast<double>(i);
                    d.p1(4 * n - 1) = 10.2 + 0.3 * static_cast<double>((i + 2 * j + 3 * k) % 7) / 7.0;
                    d.p1(4 * n) = 40.0 + 0.03 * z + 0.01 * static_cast<double>(j);
                }
        i64 c = 0;
        // Appends one connection; c is raised before it is used because the tables start at 1.
        // beta fills c6 and also picks c7: 0.0 gives 1, for links along i and j alike, and 1.0
        // gives 3 for links along k.
        auto link = [&](i64 a, i64 b, double beta) {
            ++c;
            d.c1(c) = a;
            d.c2(c) = b;
            d.c3(c) = d.c4(c) = 5.0;
            d.c5(c) = 100.0;
            d.c6(c) = beta;
            d.c7(c) = beta != 0.0 ? 3 : 1;
        };
        for (i64 k = 0; k < NZ; ++k)
            for (i64 j = 0; j < NY; ++j)
                for (i64 i = 0; i < NX; ++i) {
                    if (i + 1 < NX) link(id(i, j, k), id(i + 1, j, k), 0.0);
                    if (j + 1 < NY) link(id(i, j, k), id(i, j + 1, k), 0.0);
                    if (k + 1 < NZ) link(id(i, j, k), id(i, j, k + 1), 1.0);
                }
        d.eos_indicator = 14;
        d.cyc.gf = 9.81;
        d.dg.wup = 1.0;
        d.contst.re1 = 1e-5;
        d.contst.re2 = 1.0;
        d.contst.dfac = 1.4901161193847656e-8;
        d.dtdm.for_ = 1.0;
        d.dtdm.deltex = d.dtdm.fordex = 1.0e5;
        // The pass with kc at 0 comes first; kc, kcyc and iter are then set to 1 for a second
        // pass, and the run is handed to the benchmarks in that state.
        r->flw.kc = 0;
        kx::fluid::eos(*r);
        r->flw.kc = 1;
        d.cyc.kcyc = 1;
        d.cyc.iter = 1;
        kx::fluid::eos(*r);
        return r;
    }();
    return *run;
}

// Hides the connections from multi by setting their count to 0, which leaves the element part. The
// count must be put back after the loop, since BM_AssemblyFull works on the same run and also
// divides by it.
void BM_AssemblyElements(benchmark::State& st) {
    kx::Run& r = problem();
    const i64 ncon = r.drv.nn.ncon;
    r.drv.nn.ncon = 0;
    for (auto _ : st) kx::flow::multi(r);
    r.drv.nn.ncon = ncon;
    // The inverted rate is time / (elements * iterations), held in seconds: a call of 100 ms would
    // give 0.1 / 100,000 = 1e-6 s per element.
    st.counters["ns_per_element"] = benchmark::Counter(static_cast<double>(NEL),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// The whole call is divided by the connections here. For the connection part alone, subtract the
// time per call of BM_AssemblyElements before dividing.
void BM_AssemblyFull(benchmark::State& st) {
    kx::Run& r = problem();
    for (auto _ : st) kx::flow::multi(r);
    st.counters["ns_per_connection_incl_elements"] =
        benchmark::Counter(static_cast<double>(r.drv.nn.ncon),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    st.counters["nz"] = static_cast<double>(r.drv.ammis.nz);
}

void BM_Properties(benchmark::State& st) {
    kx::Run& r = problem();
    for (auto _ : st) kx::fluid::eos(r);
    st.counters["ns_per_element"] = benchmark::Counter(static_cast<double>(NEL),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_AssemblyElements)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AssemblyFull)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Properties)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
