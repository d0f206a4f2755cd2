// The thermodynamic summary of the assembled chemical system in chemical.out.
#include <cmath>

#include "chem_input/db_common.hpp"
#include "chem_input/db_storage.hpp"
#include "chem_setup/init.hpp"
#include "common/fixed_format.hpp"

namespace kx::chem_setup {

using fmt::A;
using fmt::ES;
using fmt::F;

namespace {

// Coefficient of each primary species 1..npri in one reaction (0 where absent).
std::string coefficients(i64 npri, i64 n, const auto& index, const auto& nu) {
    // The outer loop runs over the primary species, so the columns keep the order of the table
    // headings whatever the order of the reaction's terms. Terms that name the same species are
    // summed. With npri = 3 and the terms (3, -1.0) and (1, 2.0) the columns read 2.00, 0.00 and
    // -1.00.
    std::string l;
    for (i64 p = 1; p <= npri; ++p) {
        double c = 0.0;
        for (i64 k = 1; k <= n; ++k)
            if (index(k) == p) c += nu(k);
        l += F(c, 7, 2);
    }
    return l;
}

}  // namespace

// Besides writing the listing it fills `k25`, which the reaction tables further down print. It
// needs the counts, names and coefficients of the database read; the chemical input itself is only
// read here, through const references.
void echotherm_hfk(Run& r, LogK25& k25) {
    r.vers.call("echotherm_hfk", "echotherm 2.1     03 December  2013",
                "Echo all data read in chemical thermodynamic database");
    const auto& d = r.chin;
    const auto& ic = d.ichemcons;
    const auto& cn = d.chemnode;
    const i64 npri = d.solute11(1), naqx = ic(1), nmin = ic(3), ngas = ic(4), nads = ic(11);
    // Number of coefficients printed per row, 5 unless a positive count is stored. It governs the
    // listing only: the sum for log K takes six coefficients regardless.
    const i64 ncoef = ic(16) > 0 ? ic(16) : 5;
    const i64 mopr17 = r.drv.mop_react.mopr[17];
    RecordFile& out = chem_input::chemout(r);
    auto name = [&](i64 at) -> const std::string& { return d.names(at); };

    out.write(free_line({"  Components     a0    charge"}));
    for (i64 p = 1; p <= npri; ++p)
        out.write("  " + A(name(p), 10) + "  " + F(d.chemcons.a0(p), 8, 3) + "  " + F(d.chemcons.z(p), 5, 1));

    // Cleared first because not every entry is set below: the P-T grid branch does not evaluate
    // the surface complexes, and an option other than 0 or 1 skips both branches. Such entries are
    // printed as zero.
    k25.aq.fill(0.0);
    k25.min.fill(0.0);
    k25.gas.fill(0.0);
    k25.ads.fill(0.0);
    const std::string range = " valid temperature range (deg.C.): " + F(d.tempvars(1), 5, 1) + " to " +
                              F(d.tempvars(2), 5, 1);
    if (mopr17 == 0) {
        out.write("");
        out.write("");
        out.write(" Log K interpolation coefficients as a function of temperature (K) (a,b,c,d,e)");
        out.write(range);
        out.write(" " + std::string(15, ' ') + "        a*ln(TK)       b          c*TK" + "     d*(TK)**-1  e*(TK)**-2");
        // 25 C in kelvin, with the functions of temperature that all rows share.
        const double tk = 298.15, lt = std::log(tk), it = 1.0 / tk, it2 = 1.0 / (tk * tk);
        // Prints one row and evaluates log K = a ln T + b + c T + d/T + e/T^2 + f T^2 at 298.15 K.
        // With b = -10, c = 0.01 and the others 0 the result is -10 + 2.9815 = -7.0185.
        auto line = [&](const std::string& n, const Arr2<double>& c, i64 row, double& k) {
            std::string l = " " + A(n, 20);
            for (i64 j = 1; j <= ncoef; ++j) l += ES(c(row, j), 12, 4);
            out.write(l);
            k = c(row, 1) * lt + c(row, 2) + c(row, 3) * tk + c(row, 4) * it + c(row, 5) * it2 + c(row, 6) * tk * tk;
        };
        for (i64 c = 1; c <= naqx; ++c) line(name(chem_input::NAMES_AQX + c), cn.aq_logk, c, k25.aq(c));
        for (i64 g = 1; g <= nmin; ++g) line(name(chem_input::NAMES_MIN + g), cn.min_logk, g, k25.min(g));
        for (i64 g = 1; g <= ngas; ++g) line(name(chem_input::NAMES_GAS + g), cn.gas_logk, g, k25.gas(g));
        for (i64 s = 1; s <= nads; ++s) line(name(chem_input::NAMES_ADS + s), d.adsnode.logk, s, k25.ads(s));

        out.write("");
        out.write(" dV interpolation coefficients as a function of temperature (K) (a,b,c,d,e) for log(K) pressure "
                  "dependency ");
        out.write(range);
        out.write(" " + std::string(15, ' ') + "        a              b*TK       c*TK**2" + "     d*(TK)**-1  e*(TK)**-2");
        // A row whose first coefficient is exactly 0 is left out of the listing, even if later
        // ones are set. Nothing is evaluated here, so `k25` holds log K without a pressure
        // correction.
        auto vline = [&](const std::string& n, const Arr2<double>& v, i64 row) {
            if (v(row, 1) == 0.0) return;
            std::string l = " " + A(n, 20);
            for (i64 j = 1; j <= 5; ++j) l += ES(v(row, j), 12, 4);
            out.write(l);
        };
        for (i64 c = 1; c <= naqx; ++c) vline(name(chem_input::NAMES_AQX + c), cn.aq_vol, c);
        for (i64 g = 1; g <= nmin; ++g) vline(name(chem_input::NAMES_MIN + g), cn.min_vol, g);
        for (i64 g = 1; g <= ngas; ++g) vline(name(chem_input::NAMES_GAS + g), cn.gas_vol, g);
    } else if (mopr17 == 1) {
        out.write("");
        out.write("");
        out.write(" Log K will be interpolated from P-T grid at valid P-T ranges given below");
        out.write("                        Tmin (C) Tmax (C)  Pmin (bar) Pmax (bar)    ");
        // Zero-based column of the table row that decides which range applies. If the index array
        // has fewer than three entries, column 0 is tested, the same one that supplies the value
        // at H2O Psat.
        const i64 w = d.ialogk_grid.size() >= 3 ? d.ialogk_grid(3) : 0;
        // A nonzero entry in column w selects the P-T range in tempvars 1 to 4 and the value in
        // column 1; a zero selects the temperature range in tempvars 5 and 6 and the value in
        // column 0. The value is taken straight from the table, without interpolation.
        auto gline = [&](const std::string& n, i64 table, double& k) {
            const double* row = d.alogk_grid.table(table);
            if (row[w] != 0.0) {
                out.write(A(n, 20) + " " + F(d.tempvars(1), 10, 2) + F(d.tempvars(2), 10, 2) + F(d.tempvars(3), 10, 2) +
                          F(d.tempvars(4), 10, 2));
                k = row[1];
            } else {
                out.write(A(n, 20) + " " + F(d.tempvars(5), 10, 2) + F(d.tempvars(6), 10, 2) + "     at H2O Psat");
                k = row[0];
            }
        };
        // Complexes, minerals and gases share one set of tables: complexes are numbered from 1,
        // the other two kinds from their own base offsets.
        for (i64 c = 1; c <= naqx; ++c) gline(name(chem_input::NAMES_AQX + c), c, k25.aq(c));
        for (i64 g = 1; g <= nmin; ++g) gline(name(chem_input::NAMES_MIN + g), chem_input::GRID_MIN0 + g, k25.min(g));
        for (i64 g = 1; g <= ngas; ++g) gline(name(chem_input::NAMES_GAS + g), chem_input::GRID_GAS0 + g, k25.gas(g));
    }

    // Built once and appended to the heading of each reaction table, in the same species order
    // that coefficients() uses.
    std::string heads;
    for (i64 p = 1; p <= npri; ++p) heads += "  " + A(name(p), 7);
    // Each reaction table is written only when its count is above 0, so an absent kind leaves no
    // empty heading.
    if (naqx > 0) {
        out.write("");
        out.write(" Derived Species Reactions");
        out.write("  species" + std::string(8, ' ') + "a0" + std::string(3, ' ') + "charge" + "  " + "logK(" + "25." +
                  " C)" + heads);
        // The a0 and charge of complexes stand behind those of the primary species: with npri =
        // 10, complex 2 uses entry 12. In the index table column 1 holds the number of terms and
        // the species start at column 2, while the coefficients start at column 1; hence 1 + k
        // beside k. The minerals, gases and surface complexes below follow the same layout.
        for (i64 c = 1; c <= naqx; ++c)
            out.write(" " + A(name(chem_input::NAMES_AQX + c), 12) + F(d.chemcons.a0(npri + c), 8, 3) + " " +
                      F(d.chemcons.z(npri + c), 5, 1) + "   " + F(k25.aq(c), 10, 3) +
                      coefficients(
                          npri, d.ichemnode.aq(c, 1), [&](i64 k) { return d.ichemnode.aq(c, 1 + k); },
                          [&](i64 k) { return cn.aq_stq(c, k); }));
    }
    if (nmin > 0) {
        out.write("");
        out.write(" Mineral Reactions");
        out.write("  minerals" + std::string(4, ' ') + "m.vol(L/mol)" + "  " + "logK(" + "25." + " C)" + heads);
        for (i64 g = 1; g <= nmin; ++g)
            out.write(" " + A(name(chem_input::NAMES_MIN + g), 12) + "  " + F(d.minprop(g, 2), 10, 4) + "  " +
                      F(k25.min(g), 10, 3) + " " +
                      coefficients(
                          npri, d.ichemnode.min(g, 1), [&](i64 k) { return d.ichemnode.min(g, 1 + k); },
                          [&](i64 k) { return cn.min_stq(g, k); }));
    }
    if (ngas > 0) {
        out.write("");
        out.write(" Gas Reactions");
        out.write("  gases   " + std::string(18, ' ') + "logK(" + " 25." + "C)" + heads);
        for (i64 g = 1; g <= ngas; ++g)
            out.write(" " + A(name(chem_input::NAMES_GAS + g), 12) + std::string(14, ' ') + F(k25.gas(g), 10, 3) + " " +
                      coefficients(
                          npri, d.ichemnode.gas(g, 1), [&](i64 k) { return d.ichemnode.gas(g, 1 + k); },
                          [&](i64 k) { return cn.gas_stq(g, k); }));
    }
    if (nads > 0) {
        out.write("");
        out.write(" Surface Adsorption Reactions");
        out.write("  surf.cmplex" + std::string(15, ' ') + "logK(" + " 25." + "C)" + heads);
        // The charge of a surface complex comes from its own array zads, numbered from 1 without
        // the npri offset used for aqueous complexes.
        for (i64 s = 1; s <= nads; ++s)
            out.write(" " + A(name(chem_input::NAMES_ADS + s), 12) + std::string(7, ' ') + F(d.chemcons.zads(s), 5, 1) +
                      "   " + F(k25.ads(s), 10, 3) +
                      coefficients(
                          npri, d.iadsnode(s, 1), [&](i64 k) { return d.iadsnode(s, 1 + k); },
                          [&](i64 k) { return d.adsnode.stq(s, k); }));
    }
}

}  // namespace kx::chem_setup
