// A closed column with CO2 and heat injection and water production at a
// prescribed enthalpy: the change of every component mass and of the energy in
// place over the run equals what the sources put in, to 1e-10 of the amount in
// place. The amounts in place are summed from the final state of the run in
// this process (volume x porosity x saturation x density x mass fraction, and
// internal energy of fluids and rock), in full precision.
#include <omp.h>

#include <cmath>

#include "common/run.hpp"
#include "driver/driver.hpp"
#include "run_support.hpp"

using namespace kxrun;

namespace {

constexpr int kN = 12;
constexpr double kQco2 = 1e-3, kHco2 = 4.5e5, kHeat = 50.0, kQw = -1e-4, kHw = 2e5;

std::string closed_input(int mcyc) {
    std::string s = "Closed column with injection and production\n";
    s += "ROCKS\n" + lj("ROCK1", 5) + ri(1, 5) + rr(2600) + rr(0.2) + rr(1e-13) + rr(1e-13) + rr(1e-13) + rr(2.5) + rr(1000) +
         "\n" + rr(1e-8) + "\n\n";
    s += "MULTI\n    3    4    3    6\n";
    Param p;
    p.mop[15] = '4';
    p.mcyc = mcyc;
    p.timax = 1e7;
    p.delten = 1e3;
    p.deltmx = 1e4;
    p.re1 = 1e-11;   // the residuals reach 2e-12 at the round-off floor
    p.dep = {1.0e7, 0.1, 10.2, 50.0};   // two-phase from the start, gas saturation 0.2
    s += p.text();
    s += times_block({1e7});
    s += "ELEME\n";
    for (int i = 0; i < kN; ++i)
        s += "A" + ri(i + 1, 4) + std::string(10, ' ') + "ROCK1" + rr(1.0) + std::string(20, ' ') + rr(i + 0.5) + rr(0) +
             rr(0) + "\n";
    s += "\nCONNE\n";
    for (int i = 1; i < kN; ++i)
        s += "A" + ri(i, 4) + "A" + ri(i + 1, 4) + std::string(15, ' ') + ri(1, 5) + rr(0.5) + rr(0.5) + rr(1) + rr(0) + "\n";
    s += "\nGENER\n";
    s += "A   1inj 1" + std::string(25, ' ') + "COM3 " + rr(kQco2) + rr(kHco2) + "\n";
    s += "A   6hot 1" + std::string(25, ' ') + "HEAT " + rr(kHeat) + "\n";
    // water removed at a tabulated (constant) rate and enthalpy
    s += "A  12pro 1" + std::string(15, ' ') + ri(2, 5) + std::string(5, ' ') + "COM1E\n";
    char b[200];
    std::snprintf(b, sizeof b, "%14.7e%14.7e\n%14.7e%14.7e\n%14.7e%14.7e\n", 0.0, 1e9, kQw, kQw, kHw, kHw);
    s += b;
    s += "\nSTART\nENDCY\n";
    return s;
}

struct InPlace {
    double m[4] = {0, 0, 0, 0};   // water, salt, CO2
    double e = 0;
    double time = 0;
};

InPlace run_in_process(const fs::path& dir) {
    kx::Run r(dir.string());
    std::ostringstream scr;
    r.screen = &scr;
    kx::driver::kalventrix_omp(r);
    r.files.flush_all();
    InPlace a;
    a.time = r.drv.cyc.sumtim;
    const auto& nn = r.drv.nn;
    for (kx::i64 n = 1; n <= nn.nel; ++n) {
        const double V = r.drv.e3(n), phi = r.drv.e4(n);
        const double P = r.drv.p1((n - 1) * nn.nk1 + 1), T = r.fl.sec(n, 1, nn.nsec - 1);
        for (kx::i64 p = 1; p <= nn.nph; ++p) {
            const double S = r.fl.phase(n, 1, p, 1, nn.phase_words);
            if (S == 0) continue;
            const double rho = r.fl.phase(n, 1, p, 4, nn.phase_words), h = r.fl.phase(n, 1, p, 5, nn.phase_words);
            for (kx::i64 k = 1; k <= 3; ++k) a.m[k] += V * phi * S * rho * r.fl.phase(n, 1, p, nn.nb + k, nn.phase_words);
            a.e += V * phi * S * (rho * h - P);
        }
        const auto m = static_cast<std::size_t>(r.drv.e2(n));
        a.e += V * (1 - phi) * r.drv.solid.drok[m] * r.drv.coefcprk_elem(n) * T;
    }
    return a;
}

}  // namespace

TEST(Conservation, ClosedColumnWithSourcesKeepsMassAndEnergy) {
    omp_set_num_threads(2);
    const auto d1 = scratch("_a"), d2 = scratch("_b");
    write_file(d1 / "flow.inp", closed_input(1));
    write_file(d2 / "flow.inp", closed_input(40));
    const InPlace a = run_in_process(d1), b = run_in_process(d2);
    const double dt = b.time - a.time;
    ASSERT_GT(dt, 2e5);
    // two phases formed: CO2 beyond the solubility of the brine
    const Saved sv = read_save(d2 / "SAVE");
    ASSERT_EQ(sv.el.size(), static_cast<std::size_t>(kN));
    EXPECT_GT(sv.el[0].x[2], 10.0);
    const double total = a.m[1] + a.m[2] + a.m[3];
    EXPECT_NEAR((b.m[1] - a.m[1]) / total, kQw * dt / total, 1e-10);
    EXPECT_NEAR((b.m[2] - a.m[2]) / total, 0.0, 1e-10);
    EXPECT_NEAR((b.m[3] - a.m[3]) / total, kQco2 * dt / total, 1e-10);
    const double de = (kQco2 * kHco2 + kHeat + kQw * kHw) * dt;
    EXPECT_NEAR((b.e - a.e) / a.e, de / a.e, 1e-10);
    // the changes are large against the tolerance
    EXPECT_GT(kQco2 * dt / total, 1e-3);
}
