// Cost of the fluid correlations that run for every two-phase element state in
// every Newton iteration: water and brine properties, mutual solubility, gas
// mixture properties from the CO2 table, relative permeability and capillary
// pressure, each as one call, and the sum as one full state evaluation.
#include <benchmark/benchmark.h>

#include <string>

#include "common/record_file.hpp"
#include "common/run.hpp"
#include "fluid/brine.hpp"
#include "fluid/capillary.hpp"
#include "fluid/co2_table.hpp"
#include "fluid/gas_mixture.hpp"
#include "fluid/relperm.hpp"
#include "fluid/solubility.hpp"
#include "fluid/water.hpp"

using namespace kx::fluid;

namespace {

// Built on the first call and then shared by the benchmarks that need a run. It is held by a plain
// pointer and never deleted, so it lives until the process ends.
kx::Run& run() {
    static kx::Run* r = [] {
        auto* x = new kx::Run;
        // The shipped table, found beside this source file.
        std::string dir = __FILE__;
        // Cuts the file name off the path, so bench/fluid_props.cpp leads to bench/../data/CO2TAB.
        dir = dir.substr(0, dir.find_last_of('/'));
        kx::RecordFile f(dir + "/../data/CO2TAB");
        f.open_old();
        readco2tab(*x, f);
        x->drv.solid.nm = 1;
        x->drv.rpcap.irp[1] = 7;
        // The leading 0 only fills index 0, so that k = 1 to 5 addresses the same parameter on
        // both sides.
        const double rp[6] = {0, 0.457, 0.15, 1.0, 0.05, 0.0};
        for (int k = 1; k <= 5; ++k) x->drv.rpcap.rp[k][1] = rp[k];
        x->drv.rpcap.pcap_type[1] = 7;
        const double c[7] = {0, 0.457, 0.0, 5.1e-5, 1e7, 0.999, 0.0};
        for (int k = 1; k <= 6; ++k) x->drv.rpcap.pcap_params[k][1] = c[k];
        // Both calls are for rock 1 and come after its parameters have been stored.
        pcapsec(*x, 1);
        relpsec(*x, 1);
        return x;
    }();
    return *r;
}

// One two-phase state: 60 C, 12 MPa, 10 % NaCl, gas saturation 0.3.
constexpr double T = 60.0, P = 1.2e7, XS = 0.10, SG = 0.3;

// The order follows the data: sat and satb give the two pressures that cobri and visb take, and
// pvtcx gives the yg that gasmixprop takes. Note that gasmixprop wants pressure before
// temperature, unlike the calls around it.
void state(kx::Run& r) {
    double psw = 0, psb = 0, rho = 0, h = 0, mu = 0, xl = 0, yg = 0, dg = 0, vg = 0, hg = 0, hs = 0;
    sat(r, T, psw);
    satb(r, T, XS, psb);
    cobri(r, T, P, psb, psw, XS, rho, h);
    visb(r, T, P, psb, psw, XS, mu);
    pvtcx(r, T, P, XS, xl, yg, 1);
    gasmixprop(r, P, T, yg, dg, vg, hg, 1);
    solut(r, T, hs, XS);
    double sg = SG, krl = 0, krg = 0, pc = 0;
    relp(r, sg, krl, krg, 1, 0, 0, 0.0);
    // Capillary pressure is asked for at the liquid saturation, 1 - 0.3 = 0.7, while relp above
    // takes the gas saturation.
    pcap(r, 1.0 - SG, T, pc, 1);
    // Adding up the results and using the sum keeps the compiler from dropping a call whose result
    // would otherwise be unused.
    benchmark::DoNotOptimize(rho + h + mu + xl + yg + dg + vg + hg + hs + krl + krg + pc);
}

void BM_TwoPhaseStateEvaluation(benchmark::State& s) {
    kx::Run& r = run();
    for (auto _ : s) state(r);
}
BENCHMARK(BM_TwoPhaseStateEvaluation);

void BM_Sat(benchmark::State& s) {
    kx::Run& r = run();
    double ps = 0;
    for (auto _ : s) {
        sat(r, T, ps);
        benchmark::DoNotOptimize(ps);
    }
}
BENCHMARK(BM_Sat);

// Calls the overload without a run at the same temperature; the gap to BM_Sat is what the overload
// with the run adds.
void BM_SatKernel(benchmark::State& s) {
    double ps = 0;
    for (auto _ : s) {
        kx::fluid::sat(T, ps);
        benchmark::DoNotOptimize(ps);
    }
}
BENCHMARK(BM_SatKernel);

void BM_Cowat(benchmark::State& s) {
    double rho = 0, u = 0;
    for (auto _ : s) {
        kx::fluid::cowat(T, P, rho, u);
        benchmark::DoNotOptimize(rho + u);
    }
}
BENCHMARK(BM_Cowat);

// The two saturation pressures are worked out once before the loop, so the time is that of cobri
// alone.
void BM_Cobri(benchmark::State& s) {
    kx::Run& r = run();
    double psw = 0, psb = 0, rho = 0, h = 0;
    sat(r, T, psw);
    satb(r, T, XS, psb);
    for (auto _ : s) {
        cobri(r, T, P, psb, psw, XS, rho, h);
        benchmark::DoNotOptimize(rho + h);
    }
}
BENCHMARK(BM_Cobri);

// The temperature comes from the benchmark argument, not from T; pressure and salinity stay at P
// and XS.
void BM_Pvtcx(benchmark::State& s) {
    kx::Run& r = run();
    const double t = static_cast<double>(s.range(0));
    double xl = 0, yg = 0;
    for (auto _ : s) {
        pvtcx(r, t, P, XS, xl, yg, 1);
        benchmark::DoNotOptimize(xl + yg);
    }
}
BENCHMARK(BM_Pvtcx)->Arg(60)->Arg(104)->Arg(150);

void BM_Ncg(benchmark::State& s) {
    kx::Run& r = run();
    double d = 0, v = 0, h = 0;
    for (auto _ : s) {
        ncg(r, T, P, d, v, h, 1);
        benchmark::DoNotOptimize(d + v + h);
    }
}
BENCHMARK(BM_Ncg);

// A fixed 0.005 stands where state() passes the yg from pvtcx, which keeps the solubility out of
// this time.
void BM_GasMixProp(benchmark::State& s) {
    kx::Run& r = run();
    double d = 0, v = 0, h = 0;
    for (auto _ : s) {
        gasmixprop(r, P, T, 0.005, d, v, h, 1);
        benchmark::DoNotOptimize(d + v + h);
    }
}
BENCHMARK(BM_GasMixProp);

void BM_RelpPcap(benchmark::State& s) {
    kx::Run& r = run();
    for (auto _ : s) {
        // sg is set again for every call, so a change made to it by relp could not reach the next
        // one.
        double sg = SG, krl = 0, krg = 0, pc = 0;
        relp(r, sg, krl, krg, 1, 0, 0, 0.0);
        pcap(r, 1.0 - SG, T, pc, 1);
        benchmark::DoNotOptimize(krl + krg + pc);
    }
}
BENCHMARK(BM_RelpPcap);

}  // namespace
