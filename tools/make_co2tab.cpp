// Writes the CO2 property table CO2TAB (default path: the argument, or ./CO2TAB)
// from the reference equation of state and viscosity correlation of CO2.
#include <fstream>
#include <iostream>

#include "fluid/co2_table_gen.hpp"

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "CO2TAB";
    std::ofstream out(path);
    if (!out) {
        std::cerr << "cannot write " << path << "\n";
        return 1;
    }
    for (const std::string& rec : kx::fluid::co2tab_records(kx::fluid::co2tab_default_grid())) out << rec << '\n';
    return out.good() ? 0 : 1;
}
