/*
 * Supplies the factor between a gas's pressure and its fugacity, from a virial law or from the
 * flow's own value. fugacomp picks the source by the sign of n and calls gas_fuga_coe for n = 0;
 * that function picks a coefficient set and evaluates gasfugfunction. Computed and flow values
 * both pass through check, which stops the run when one is unusable.
 */
#include "coupling/fugacity.hpp"

#include <cmath>

#include "chem_input/db_common.hpp"
#include "chem_setup/storage.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "common/record_file.hpp"
#include "common/run.hpp"

namespace kx::coupling {

namespace {
struct VirialSet {
    double a, b, c, d, e, f;
};
constexpr VirialSet kCO2{3.598, -0.00227376, -1430.87, -0.0104247, 8.46271e-06, 3.47644};
constexpr VirialSet kCH4{1.54946, -0.000927827, -537.779, -0.00370814, 3.33804e-06, 1.20861};
constexpr VirialSet kH2{0.259789, -7.2473e-05, -12.5908, -2.69962e-05, 2.15622e-08, 0.00471947};

// Written as a negated return so that NaN, which fails the comparison, also stops the run. The log
// write is in a critical section so that threads do not interleave.
void check(Run& r, double phi) {
    if (phi > 0.0) return;
    critical([&] { chem_input::runlog(r).write(" There is a problem with fugacity coefficient"); });
    stop("There is a problem with fugacity coefficient");
}
}  // namespace

double gasfugfunction(double p, double tk, double c, double a, double b, double f, double d, double e) {
    const double t2 = tk * tk;
    return std::exp((a / tk + b + c / t2) * p + (d / tk + e + f / t2) * p * p / 2.0);
}

double gas_fuga_coe(Run& r, double p, double tk, i64 g) {
    r.vers.call("gas_fuga_coe", "Gas_fuga_coe 2.1  24 February  2015", "Calculate gas fugacity coefficients ");
    const auto& cs = r.chs;
    const VirialSet* s = nullptr;
    // H2S has no set of its own and uses that of CO2.
    if (g == cs.co2_gene1 || g == cs.othergases_ix.h2s) s = &kCO2;
    else if (g == cs.othergases_ix.ch4) s = &kCH4;
    else if (g == cs.h2_gene1) s = &kH2;
    if (g <= 0 || s == nullptr) return 1.0;
    r.vers.call("gasfugfunction", "GasFugFunction 2.1    08 October 2013", "Calculate gas fugacity coefficients ");
    // The argument order is c, a, b, f, d, e, not the order of the struct; swapping two doubles
    // would still compile.
    const double phi = gasfugfunction(p, tk, s->c, s->a, s->b, s->f, s->d, s->e);
    check(r, phi);
    return phi;
}

void fugacomp(Run& r, i64 n, double tk, double p, Arr<double>& phi) {
    r.vers.call("fugacomp", "fugacomp   2.1    08 October  2013", "Assigns gas fugacity coefficient computation method");
    const i64 ngas = r.chin.ichemcons.ngas();
    const auto& flow_phi = r.fl.fuga_coe;
    for (i64 g = 1; g <= ngas; ++g) {
        if (n == 0) {
            phi(g) = gas_fuga_coe(r, p, tk, g);
        } else if (n < 0) {
            phi(g) = 1.0;
        } else if (g == r.chs.co2_gene1 && flow_phi.size() >= n) {
            // The flow's array must reach block n; if it is shorter, CO2 is treated as ideal too.
            phi(g) = flow_phi(n);
            check(r, phi(g));
        } else {
            phi(g) = 1.0;
        }
    }
}

}  // namespace kx::coupling
