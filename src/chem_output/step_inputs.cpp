#include "chem_output/step_inputs.hpp"

namespace kx::chem_output {

bool dried_out(const Run& r, i64 n) {
    (void)r;
    (void)n;
    return false;
}

double kinetic_value(const Run& r, i64 n, i64 m, i64 slab) {
    (void)r;
    (void)n;
    (void)m;
    (void)slab;
    return 0.0;
}

double gas_injected(const Run& r, i64 s, i64 j) {
    (void)r;
    (void)s;
    (void)j;
    return 0.0;
}

}  // namespace kx::chem_output
