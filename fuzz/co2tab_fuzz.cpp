// Fuzz harness of the CO2 property table: the input as CO2TAB, loaded as the
// fluid module's start-up loads it, then looked up across and beyond its grid
// and along its saturation line.
#include "fluid/co2_table.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("CO2TAB", data, size);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        r.out().open_new();
        kx::fluid::load_co2tab(r);
        const auto& t = r.fl.co2;
        const double t0 = t.tkv(1), t1 = t.tkv(t.ntk), p0 = t.pkv(1), p1 = t.pkv(t.npk);
        for (double a : {-0.5, 0.0, 0.01, 0.37, 0.5, 0.99, 1.0, 1.5}) {
            const double T = t0 + a * (t1 - t0);
            double ps = 0, d1 = 0, v1 = 0, h1 = 0, d2 = 0, v2 = 0, h2 = 0;
            kx::fluid::psco2(r, T, ps);
            kx::fluid::co2sat(r, T, d1, v1, h1, d2, v2, h2);
            for (double b : {-0.5, 0.0, 0.01, 0.5, 0.99, 1.0, 2.0}) {
                double D = 0, V = 0, H = 0;
                kx::fluid::ncg(r, T, p0 + b * (p1 - p0), D, V, H, 1);
                kx::fluid::ncg(r, T, ps, D, V, H, 1);
            }
        }
    });
    return 0;
}
