// Writes the flow's CO2 solubility on a grid of temperature, pressure and NaCl
// molality: the table to which tools/make_thermodb.py fits the pressure
// correction of CO2(g) in the shipped databases, so that the chemistry
// dissolves as much CO2 as the flow.
//
//     co2_solubility_targets [output file]     (default: standard output)
//
// One line per point, in pure water and in NaCl brines of 0.5 and 1 mol/kg
// water, at 10-150 C by 5 C and 160-300 C by 10 C, 1-300 bar: T (C), P (bar),
// NaCl (mol/kg water), then what the flow's mutual solubility (IE(16) = 0)
// gives there: XL, the CO2 mass fraction of the brine; YG, the H2O mass
// fraction of the CO2-rich phase; the CO2 fugacity
// coefficient that the chemistry receives from the flow; and the water
// saturation pressure (bar), against which the chemistry measures the pressure
// correction of log K above 100 C. Points at which no CO2-rich phase can hold
// a third of CO2 (P < 1.5 Psat) are left out.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "fluid/props_storage.hpp"
#include "fluid/solubility.hpp"
#include "fluid/water.hpp"

int main(int argc, char** argv) {
    using namespace kx::fluid;
    std::ostringstream s;
    s << "# T(C)  P(bar)  NaCl(mol/kg)  XL  YG  phi_CO2  Psat(bar)\n";
    const Co2Table none;   // the table serves IE(16) = 1 only
    const double pressures[] = {1, 2, 5, 10, 20, 30, 40, 50, 60, 75, 90, 100, 125, 150, 175, 200, 225, 250, 275, 300};
    for (double m : {0.0, 0.5, 1.0})
        for (int k = 0; k <= 43; ++k) {
            const double T = k <= 28 ? 10.0 + 5.0 * k : 150.0 + 10.0 * (k - 28);
            double ps = 0.0;
            sat(T, ps);
            const double psat = ps / 1e5;
            for (double P : pressures) {
                if (P < 1.5 * psat) continue;
                SolubilityOut o;
                pvtcx(none, 0, T, P * 1e5, m * 58.448 / (1000.0 + m * 58.448), o);
                char line[200];
                std::snprintf(line, sizeof line, "%6.1f %6.1f %4.1f %.9e %.9e %.9e %.9e\n", T, P, m, o.xl, o.yg, o.fuga,
                              psat);
                s << line;
            }
        }
    if (argc > 1) {
        std::ofstream f(argv[1]);
        f << s.str();
        return f.good() ? 0 : 1;
    }
    std::cout << s.str();
    return std::cout.good() ? 0 : 1;
}
