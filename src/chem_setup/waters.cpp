#include "chem_setup/waters.hpp"

#include <cmath>

#include "common/run.hpp"
#include "fluid/water.hpp"

namespace kx::chem_setup {

double water_pressure(Run& r, double tc, double p, double& psat) {
    if (p <= 0.0) p = 1.0;
    psat = 1.0;
    if (tc > 100.0) {
        double ps = 0.0;
        fluid::sat(r, tc, ps);
        psat = ps / 1.0e5;
        if (psat > p && psat <= 221.0) p = psat;
    }
    return p;
}

bool convert_type0(std::string_view name, double mw, i64& icon, double& guess, double& ctot) {
    if (name == "h+" || name == "H+") {
        ctot = std::pow(10.0, -ctot);
        guess = std::pow(10.0, -guess);
        icon = 3;
        return true;
    }
    if (!(mw > 0.0)) return false;
    ctot *= 0.001 / mw;
    guess *= 0.001 / mw;
    icon = 1;
    return true;
}

}  // namespace kx::chem_setup
