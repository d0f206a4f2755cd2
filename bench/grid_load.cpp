// Loading a 400,000-element, 1,182,000-connection mesh (100 x 100 x 40 blocks):
// the first run matches names and writes the index section, the second reads it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "common/run.hpp"
#include "driver/rfile.hpp"

namespace {

namespace fs = std::filesystem;

// Faces between blocks number 99 x 100 x 40 in x, the same in y, and 100 x 100 x 39 in z: 396,000
// + 396,000 + 390,000 = 1,182,000 connections.
constexpr long NX = 100, NY = 100, NZ = 40;

// Writes n in base 36 from the right, padded with zeros: 400,000 becomes 08KN4. Names stay unique
// up to 36^5 - 1; beyond that the leading digits would be lost.
std::string name_of(long n) {
    const char* dig = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(5, '0');
    for (int k = 4; k >= 0 && n > 0; --k, n /= 36) s[static_cast<std::size_t>(k)] = dig[n % 36];
    return s;
}

fs::path bench_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "kx_grid_bench";
        fs::remove_all(d);
        fs::create_directories(d);
        std::ofstream o(d / "MESH.orig");
        o << "ELEME\n";
        char b[128];
        // Numbers blocks from 1 with i running fastest; the last block is 1 + 99 + 9,900 + 390,000
        // = 400,000.
        auto id = [](long i, long j, long k) { return 1 + i + NX * j + NX * NY * k; };
        for (long k = 0; k < NZ; ++k)
            for (long j = 0; j < NY; ++j)
                for (long i = 0; i < NX; ++i) {
                    std::snprintf(b, sizeof b, "%s          ROCK1%10.4E%20s%10.3f%10.3f%10.3f\n",
                                  name_of(id(i, j, k)).c_str(), 1.0, "", i + 0.5, j + 0.5, -(k + 0.5));
                    o << b;
                }
        // The leading newline makes the blank record that closes the element section.
        o << "\nCONNE\n";
        auto conn = [&](long a, long c, int isot, double beta) {
            std::snprintf(b, sizeof b, "%s%s%15s%5d%10.4E%10.4E%10.4E%10.3f\n", name_of(a).c_str(),
                          name_of(c).c_str(), "", isot, 0.5, 0.5, 1.0, beta);
            o << b;
        };
        for (long k = 0; k < NZ; ++k)
            for (long j = 0; j < NY; ++j)
                for (long i = 0; i < NX; ++i) {
                    // Each face is written once, from the lower-numbered block, and the bounds
                    // drop the outer faces.
                    if (i + 1 < NX) conn(id(i, j, k), id(i + 1, j, k), 1, 0.0);
                    if (j + 1 < NY) conn(id(i, j, k), id(i, j + 1, k), 2, 0.0);
                    if (k + 1 < NZ) conn(id(i, j, k), id(i, j, k + 1), 3, 1.0);
                }
        o << "\n";
        return d;
    }();
    return dir;
}

// Linux reports ru_maxrss in kilobytes. It is a high-water mark of the whole process, so a later
// benchmark cannot show less than an earlier one.
long peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void load(benchmark::State& state, bool with_index) {
    const fs::path dir = bench_dir();
    for (auto _ : state) {
        state.PauseTiming();
        // Without a saved MESH.indexed the indexed case falls back to the original mesh and times
        // name matching, so the first-run benchmark has to come before it.
        if (!with_index || !fs::exists(dir / "MESH.indexed")) {
            fs::copy_file(dir / "MESH.orig", dir / "MESH", fs::copy_options::overwrite_existing);
        } else {
            fs::copy_file(dir / "MESH.indexed", dir / "MESH", fs::copy_options::overwrite_existing);
        }
        for (const char* f : {"GENER", "FIXPT", "INCON"}) std::ofstream(dir / f).close();
        state.ResumeTiming();
        {
            kx::Run r(dir.string());
            std::ostringstream quiet;
            r.screen = &quiet;
            r.out().open_new();
            for (const char* f : {"MESH", "GENER", "FIXPT", "INCON"}) r.files.get(f).open();
            auto& d = r.drv;
            // The single rock name has to match the ROCK1 written in every element record.
            d.solid.nm = 1;
            d.soch[1] = "ROCK1";
            d.solid.por[1] = 0.1;
            d.dx.scale = 1.0;
            d.dx.start = 1;
            d.dop.kdata = 4;
            kx::driver::rfile(r);
            if (d.v.skip != 0 || d.nn.nel != NX * NY * NZ) state.SkipWithError("load failed");
            state.counters["NEL"] = static_cast<double>(d.nn.nel);
            state.counters["NCON"] = static_cast<double>(d.nn.ncon);
            // Flushing, destroying the Run and copying the mesh stay untimed. The flush comes
            // before the copy so that MESH.indexed receives the complete file.
            state.PauseTiming();
            r.files.flush_all();
        }
        if (!with_index) fs::copy_file(dir / "MESH", dir / "MESH.indexed", fs::copy_options::overwrite_existing);
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_mb());
}

void BM_load_first_run_name_lookup(benchmark::State& s) { load(s, false); }
void BM_load_second_run_index_section(benchmark::State& s) { load(s, true); }

}  // namespace

BENCHMARK(BM_load_first_run_name_lookup)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_load_second_run_index_section)->Unit(benchmark::kSecond)->Iterations(2);
