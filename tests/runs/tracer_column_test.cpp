// A bromide tracer and a linearly sorbing iodide tracer injected into a
// water-saturated column (flow and transport, no chemistry) against the
// analytic advection-dispersion solution with the flux inlet of an injection
// into the first block. The implicit upstream scheme adds the numerical
// dispersion v dx / 2 + v^2 dt / (2 R) of its truncation error.
#include <cmath>

#include "reactive_case.hpp"
#include "reactive_refs.hpp"

using namespace kxrun;

namespace {

constexpr double kPor = 0.32, kRhoS = 2.6, kKd = 0.180995, kCinj = 1e-3;

std::string tracer_chemistry() {
    return R"(# bromide and iodide tracers in dilute NaCl water
Tracer column: bromide and a linearly sorbing iodide
# primary species
'h2o'  0
'h+'   0
'na+'  0
'cl-'  0
'br-'  0
'i-'   0
*
# aqueous kinetics
*
# aqueous complexes
'oh-'
*
# minerals
*
# gases
*
# surface complexes
*
# species with Kd and decay
'i-'  0.0  0.0  0.0
*
# exchangeable cations
*
# initial and injection waters
1  1
# column water
1  25.0  10.0
'h2o'  1  1.0      1.0      ' '  0.0
'h+'   3  1.0e-7   1.0e-7   ' '  0.0
'na+'  1  1.0e-3   1.0e-3   ' '  0.0
'cl-'  1  1.0e-3   1.0e-3   ' '  0.0
'br-'  1  1.0e-12  1.0e-12  ' '  0.0
'i-'   1  1.0e-12  1.0e-12  ' '  0.0
*
# injected water
1  25.0  10.0
'h2o'  1  1.0      1.0      ' '  0.0
'h+'   3  1.0e-7   1.0e-7   ' '  0.0
'na+'  1  3.0e-3   3.0e-3   ' '  0.0
'cl-'  1  1.0e-3   1.0e-3   ' '  0.0
'br-'  1  1.0e-3   1.0e-3   ' '  0.0
'i-'   1  1.0e-3   1.0e-3   ' '  0.0
*
# mineral zones
*
# gas zones
*
# permeability-porosity zones
*
# adsorption zones
*
# Kd zones
1
1
'i-'  2.6  0.180995
*
# exchange zones
*
)";
}

}  // namespace

TEST(TracerColumn, TracerAndSorbingTracerFollowTheAdvectionDispersionSolution) {
    ReactiveColumn col;
    col.title = "Bromide and sorbing iodide tracers in a sand column";
    col.darcy = 1e-5;
    col.dt = 50.0;
    col.timax = 8000.0;
    col.times = {4000.0, 8000.0};
    col.mopr = "3";
    SoluteInput sol;
    sol.difun = 5e-7;
    sol.primaries = "br-\ni-\n";
    sol.iconflag = 1;   // totals in mol per litre of liquid
    sol.zones = "1  1  0  0  0  0  0  1  0  0\n";
    const auto dir = reactive_dir(col.text(), sol.text(), tracer_chemistry());
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");

    const PlotFile aq = plot_file(dir / "aqu.tec");
    const double dx = col.length / col.n, R = 1.0 + (1.0 - kPor) * kRhoS * kKd / kPor;
    for (double t : col.times) {
        const auto x = snapshot(aq, t, "X(m)"), br = snapshot(aq, t, "t_br-"), io = snapshot(aq, t, "t_i-"),
                   rho = snapshot(aq, t, "Dwat(g_cc)");
        ASSERT_EQ(x.size(), static_cast<std::size_t>(col.n) + 1) << "blocks and the outlet";
        // the injection carries kg of water at the injected molality: per litre of liquid rho times that
        const double q = col.darcy * col.rho_inj / (1000.0 * rho[0]), v = q / kPor, c0 = kCinj * rho[0];
        double err_br = 0, err_io = 0, mass = 0;
        for (int i = 0; i < col.n; ++i) {
            const double D_br = sol.difun + v * dx / 2 + v * v * col.dt / 2;
            const double D_io = sol.difun + v * dx / 2 + v * v * col.dt / (2 * R);
            err_br = std::max(err_br, std::fabs(br[i] / c0 - kxref::flux_inlet(x[i], t, v, D_br)));
            err_io = std::max(err_io, std::fabs(io[i] / c0 - kxref::flux_inlet(x[i], t, v, D_io, R)));
            mass += br[i] * kPor * dx * col.area * 1000.0;
        }
        EXPECT_LT(err_br, 0.012) << "t=" << t;
        EXPECT_LT(err_io, 0.012) << "t=" << t;
        // before breakthrough the column holds every mole injected
        EXPECT_NEAR(mass, col.darcy * col.area * col.rho_inj * kCinj * t, 2e-3 * mass) << "t=" << t;
        // the sorbing front lags: at the bromide midpoint iodide is well below half
        EXPECT_LT(io[static_cast<std::size_t>(v * t / dx)] / c0, 0.2);
    }
}
