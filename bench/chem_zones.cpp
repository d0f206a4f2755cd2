// The mineral, gas and permeability-porosity zones of chemical.inp spread
// over a 400,000-block grid, with 10 to 1000 zones of each kind: the cost
// should follow the number of blocks, not blocks times zones.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "chem_input/db_storage.hpp"
#include "chem_setup/chem_inp.hpp"
#include "chem_setup/storage.hpp"
#include "chem_setup/zones.hpp"
#include "common/run.hpp"

namespace {

constexpr kx::i64 NB = 400000;

// The input file is written once, while each pass gets a new run, so no zone values carry over
// from the pass before. Setting up the run and opening the files happen with the clock stopped.
void BM_Zones400k(benchmark::State& st) {
    const kx::i64 nz = st.range(0);
    const auto dir = std::filesystem::temp_directory_path() / "kx_bench_chem_zones";
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir / "chemical.inp");
        f << "# mineral zones\n" << nz << "\n";
        // A mineral zone is its number, three mineral lines and a closing star. The permeability
        // zones below differ: one star follows the last of them.
        for (kx::i64 z = 1; z <= nz; ++z) f << z << "\n'm1' 0.1 0\n'm2' 0.2 0\n'm3' 0.05 2\n*\n";
        f << "# gas zones\n" << nz << " 0\n";
        for (kx::i64 z = 1; z <= nz; ++z) f << z << "\n'g1(g)' 0.01\n*\n";
        f << "# permeability-porosity zones\n" << nz << "\n";
        for (kx::i64 z = 1; z <= nz; ++z) f << z << "\n1 0.5 1.0\n";
        f << "*\n";
    }
    for (auto _ : st) {
        st.PauseTiming();
        kx::Run r(dir.string());
        std::ostringstream screen;
        r.screen = &screen;
        auto& ci = r.chin;
        kx::chem_input::size_db_tables(ci);
        ci.solute11 = kx::Arr<kx::i64>(3, 0);
        ci.solute11(1) = ci.solute11(2) = 1;
        ci.names(1) = "h2o";
        ci.ichemcons.nh2o() = 1;
        // These counts must agree with the file written above, which has three minerals and one
        // gas per zone.
        ci.ichemcons.nmin() = ci.ichemcons.nmequ() = 3;
        ci.ichemcons.ngas() = 1;
        for (kx::i64 g = 1; g <= 3; ++g) {
            // The names go to slots 541 to 543, and the gas to 601 below; they are spelled as in
            // the file, without the quotes.
            ci.names(540 + g) = "m" + std::to_string(g);
            ci.minprop(g, 1) = 100.0;
            ci.minprop(g, 2) = 0.04;
        }
        ci.names(601) = "g1(g)";
        kx::chem_setup::size_chem_state(r, NB);
        r.flw.transpor1 = NB;
        ci.transport.resize(NB, 11);
        r.drv.e2.resize(NB, 1);
        r.drv.e4.resize(NB, 0.2);
        r.flw.phirct.resize(NB, 2, 0.2);
        r.flw.rock_density1.resize(NB, 2.65);
        r.flw.heattran.resize(NB, 2, 298.15);
        r.cpl.solute7.resize(NB, 0.1);
        // Deals the zones out in turn, so neighbouring blocks lie in different zones. With nz =
        // 10, block 9 gets zone 10 and block 10 gets zone 1; the result stays within 1 to nz.
        for (kx::i64 n = 1; n <= NB; ++n)
            for (kx::i64 c : {3, 4, 7}) ci.transport(n, c) = n % nz + 1;
        kx::chem_setup::ChemInp rd(r);
        rd.in.open_old();
        rd.out.open_new();
        rd.log.open_new();
        st.ResumeTiming();
        kx::chem_setup::MineralZoneLists lists;
        // The three readers share one open input, so they are called in the order in which the
        // sections were written.
        kx::chem_setup::read_mineral_zones(rd, lists);
        kx::chem_setup::read_gas_zones(rd);
        kx::chem_setup::read_perm_zones(rd);
        benchmark::DoNotOptimize(r.chs.vmineral.amount(NB, 1));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Zones400k)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
