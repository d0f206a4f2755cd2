/*
 * Appends the present water of each selected grid block to the dump file, one block of component
 * lines each. The number of blocks and their indices come from the output control array, the
 * composition from the chemical state, and temperature and pressure from the flow side. It changes
 * nothing in that state.
 */
#include "chem_output/waterchem.hpp"

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/fixed_format.hpp"

namespace kx::chem_output {

void waterchem(Run& r) {
    using namespace kx::fmt;
    r.vers.call("WATERCHEM", "Waterchem  2.1   10 February   2015", "Write chemical speciation in chemical.inp format");
    RecordFile& f = r.files.get("chdump.out");
    if (!f.is_open()) f.open();
    // Append after what the speciation dump wrote.
    for (std::string skip; f.read(skip);) {
    }
    const auto& ci = r.chin;
    const auto& cg = r.chs.chemgrid;
    const i64 npri = ci.solute11(1);
    const i64 nh2o = ci.ichemcons(6);
    constexpr double kWater = 55.50929781;
    f.write("  Write chemical speciation in chemical.inp format");
    f.write("");
    // Seconds to years: 3.15569e7 s prints as 1 yr.
    f.write("  Time = " + ES(ci.kk1(6) / 3.15569e7, 13, 6) + " yr");
    const i64 nts = ci.wricon(2);
    for (i64 i = 1; i <= nts; ++i) {
        // Entry 2 holds the number of blocks, and their indices start at entry 9.
        const i64 n = ci.wricon(8 + i);
        f.write("");
        f.write("# Grid block: " + A(r.drv.e1(n), 5));
        f.write("# Index  Temp(C)  Press(bar)");
        // The pressure is divided by 1.0e5 to give bar: 2.0e7 prints as 200.0000.
        f.write(I(i, 4) + F(r.drv.e6(n), 10, 3) + "  " + F(r.drv.e5(n) / 1.0e5, 10, 4));
        f.write("# component    icon      guess        ctotal    fix  log(Q/K)");
        for (i64 j = 1; j <= npri; ++j) {
            const bool water = j == nh2o;
            // Water's guess is scaled by its moles per kg, so 55.50929781 becomes 1, and its total
            // is fixed at 1.0; other components keep their stored values.
            const double guess = water ? cg.conc(n, j) / kWater : cg.conc(n, j);
            const double total = water ? 1.0 : cg.ttot(n, j);
            f.write(A(ci.names(j), 16) + " 1 " + ES(guess, 13, 4) + "  " + ES(total, 13, 6) + "   *     0.0");
        }
        f.write("*");
    }
    f.flush();
}

}  // namespace kx::chem_output
