/*
 * Reads values of the reactive step behind upper-bound checks, so that an index beyond an array's
 * present size, as with an empty one, gives false or 0.0 instead of an out-of-range access.
 */
#include "chem_output/step_inputs.hpp"

namespace kx::chem_output {

bool dried_out(const Run& r, i64 n) {
    const auto& d = r.cpl.dryout;
    return n <= d.blocks() && d.width() >= 1 && d(n, 1) >= 1.0;
}

double kinetic_value(const Run& r, i64 n, i64 m, i64 slab) {
    const auto& k = r.cpl.minkin4;
    return n <= k.dim1() && m <= k.dim2() && slab <= k.dim3() ? k(n, m, slab) : 0.0;
}

double gas_injected(const Run& r, i64 s, i64 j) {
    const auto& g = r.cpl.gasinj;
    return s <= g.dim1() && j <= g.dim2() ? g(s, j) : 0.0;
}

}  // namespace kx::chem_output
