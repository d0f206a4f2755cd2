// The Pitzer model on a seawater-type brine of 40 aqueous species (12 cations,
// 13 anions, 15 neutral species incl. H2O; 156 cation-anion, 180
// neutral-cation and 195 neutral-anion pairs, 20 mixing, 20 triplet and 10
// zeta entries): time of the parameters at temperature (once per block) and of
// one evaluation of the activity coefficients (once per activity pass).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "chem_input/db_pitzer.hpp"
#include "common/run.hpp"
#include "geochem/pitzer.hpp"

namespace {

using kx::i64;
namespace ci = kx::chem_input;
namespace gc = kx::geochem;

// The constructor prepares all the input that pitz_tran and pitz read, so both benchmarks start
// from the same state and neither times the set-up.
struct Brine {
    kx::Run r;
    gc::PitzerState s;
    kx::Arr<double> conc, gamp, gamc, glogp, glogc;
    double summ = 0.0, ionic = 0.0;

    Brine() {
        auto& d = r.chin;
        ci::size_db_tables(d);
        const std::vector<double> z = {0,  1,  1,  2,  2,  1,  -1, -1, -2, -1, -2, 0,  0,  0,  1,  1,  1,  1,  1,  1,
                                       -1, -1, -1, -1, -1, -2, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  -1, -1, 0};
        // The first npri = 12 species and the remaining 28 are counted separately; the same split
        // sizes gamp and gamc below.
        const i64 naq = static_cast<i64>(z.size()), npri = 12;
        d.solute11(1) = d.solute11(2) = npri;
        d.ichemcons(1) = naq - npri;
        d.ichemcons(6) = 1;
        for (i64 j = 1; j <= naq; ++j) d.chemcons.z(j) = z[static_cast<std::size_t>(j - 1)];
        // Needs the charges and species counts stored above, and must run before x is read,
        // because the loops below take their bounds from its class counts.
        gc::pitz_index(r);
        d.ptzpara_ft.resize(ci::MAX_PITZ, 68);
        d.aphi0.resize(6);
        d.aphi0(2) = 0.3915;
        const auto& x = d.ptzindex1;
        // Every pair and entry with parameters and temperature terms.
        for (i64 row = 1; row <= x.nca + x.nnc + x.nneu * x.nani; ++row)
            for (i64 slot = 1; slot <= 68; ++slot)
                d.ptzpara_ft(row, slot) = 1e-3 * std::sin(0.7 * static_cast<double>(row * slot));
        // Cation-anion pairs occupy the first nca = 156 rows. Their alpha slots are set after the
        // sine fill, which writes all 68 slots and would overwrite them.
        for (i64 p = 1; p <= x.nca; ++p) {
            d.ptzpara_ft(p, ci::PTZ_ALPHA1) = 2.0;
            d.ptzpara_ft(p, ci::PTZ_ALPHA2) = 12.0;
        }
        auto& e = d.ptzidex2;
        e.cc.resize(ci::MAX_PITZ, 2);
        e.aa.resize(ci::MAX_PITZ, 2);
        e.cca.resize(ci::MAX_PITZ, 3);
        e.caa.resize(ci::MAX_PITZ, 3);
        e.nca.resize(ci::MAX_PITZ, 3);
        // Neighbours within a class are combined: k = 1 gives cations 1 and 2, k = 10 gives 10 and
        // 11. The modulo keeps an index inside its class if there are fewer members than entries.
        for (i64 k = 1; k <= 10; ++k) {
            e.cc(k, 1) = 1 + (k - 1) % x.ncat;
            e.cc(k, 2) = 1 + k % x.ncat;
            e.aa(k, 1) = 1 + (k - 1) % x.nani;
            e.aa(k, 2) = 1 + k % x.nani;
            e.cca(k, 1) = e.cc(k, 1);
            e.cca(k, 2) = e.cc(k, 2);
            e.cca(k, 3) = 1 + k % x.nani;
            e.caa(k, 1) = 1 + k % x.ncat;
            e.caa(k, 2) = e.aa(k, 1);
            e.caa(k, 3) = e.aa(k, 2);
            e.nca(k, 1) = 1 + k % x.nneu;
            e.nca(k, 2) = 1 + k % x.ncat;
            e.nca(k, 3) = 1 + k % x.nani;
        }
        e.ncc = e.naa = e.ncca = e.ncaa = e.nnca = 10;
        conc.resize(naq);
        gamp.resize(npri + 1, 1.0);
        glogp.resize(npri + 1);
        gamc.resize(naq - npri, 1.0);
        glogc.resize(naq - npri);
        for (i64 j = 1; j <= naq; ++j) {
            // Species 1 is held at 1.0 and left out of both sums. The others lie between 1e-4 and
            // about 0.5, so none is zero.
            const double m = j == 1 ? 1.0 : 0.5 * std::fabs(std::sin(1.3 * static_cast<double>(j))) + 1e-4;
            conc(j) = m;
            if (j == 1) continue;
            summ += m;
            ionic += 0.5 * z[static_cast<std::size_t>(j - 1)] * z[static_cast<std::size_t>(j - 1)] * m;
        }
        // BM_pitz never calls pitz_tran itself, so the state it evaluates comes from this call.
        gc::pitz_tran(r, s, 60.0);
    }
};

void BM_pitz_tran(benchmark::State& st) {
    Brine b;
    double t = 60.0;
    for (auto _ : st) {
        gc::pitz_tran(b.r, b.s, t);
        // Alternating 60, 61, 60 means two successive timed calls never get the same temperature.
        t = t == 60.0 ? 61.0 : 60.0;
        benchmark::DoNotOptimize(b.s.aphi);
    }
}
BENCHMARK(BM_pitz_tran);

void BM_pitz(benchmark::State& st) {
    Brine b;
    for (auto _ : st) {
        gc::pitz(b.r, b.s, b.summ, b.ionic, std::sqrt(b.ionic), b.conc, b.gamp, b.gamc, b.glogp, b.glogc);
        benchmark::DoNotOptimize(b.gamp(1));
    }
}
BENCHMARK(BM_pitz);

}  // namespace
