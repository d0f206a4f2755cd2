/*
 * Supplies the fixed texts of the listing. The block letters are returned as rows for the caller
 * to indent and write, while the other routines write their records straight to the unit they are
 * given, which must already be open for writing.
 */
#include "driver/banner.hpp"

namespace kx::driver {

// The table is indexed by letter and then by row, so the loops run over rows outside and letters
// inside to build each printed line from left to right.
std::vector<std::string> block_letters() {
    // K A L V E N T R I X, five rows, letters five columns wide with two blanks between.
    static const char* glyph[10][5] = {
        {"@   @", "@  @ ", "@@@  ", "@  @ ", "@   @"},
        {" @@@ ", "@   @", "@@@@@", "@   @", "@   @"},
        {"@    ", "@    ", "@    ", "@    ", "@@@@@"},
        {"@   @", "@   @", "@   @", " @ @ ", "  @  "},
        {"@@@@@", "@    ", "@@@@ ", "@    ", "@@@@@"},
        {"@   @", "@@  @", "@ @ @", "@  @@", "@   @"},
        {"@@@@@", "  @  ", "  @  ", "  @  ", "  @  "},
        {"@@@@ ", "@   @", "@@@@ ", "@  @ ", "@   @"},
        {"@@@@@", "  @  ", "  @  ", "  @  ", "@@@@@"},
        {"@   @", " @ @ ", "  @  ", " @ @ ", "@   @"},
    };
    std::vector<std::string> rows(5);
    for (int row = 0; row < 5; ++row) {
        for (int k = 0; k < 10; ++k) {
            if (k > 0) rows[static_cast<std::size_t>(row)] += "  ";
            rows[static_cast<std::size_t>(row)] += glyph[k][row];
        }
        // Trailing blanks are cut. A full row has 10 x 5 + 9 x 2 = 68 columns; the second row ends
        // in one blank of the last letter and comes out 67 long.
        while (!rows[static_cast<std::size_t>(row)].empty() && rows[static_cast<std::size_t>(row)].back() == ' ')
            rows[static_cast<std::size_t>(row)].pop_back();
    }
    return rows;
}

void kalventrix_references(RecordFile& unit) {
    static const char* lines[] = {
        "",
        " RECOMMENDED READING",
        "",
        "   Narasimhan, T.N. and P.A. Witherspoon, An integrated finite difference method for analyzing fluid",
        "     flow in porous media, Water Resources Research, 12(1), 57-64, 1976.",
        "   Pruess, K. and T.N. Narasimhan, A practical method for modeling fluid and heat flow in fractured",
        "     porous media, Society of Petroleum Engineers Journal, 25(1), 14-26, 1985.",
        "   Spycher, N. and K. Pruess, CO2-H2O mixtures in the geological sequestration of CO2. II. Partitioning",
        "     in chloride brines at 12-100 C and up to 600 bar, Geochimica et Cosmochimica Acta, 69, 3309-3320, 2005.",
        "   Steefel, C.I. and A.C. Lasaga, A coupled model for transport of multiple chemical species and kinetic",
        "     precipitation/dissolution reactions, American Journal of Science, 294, 529-592, 1994.",
        "",
    };
    // One array entry makes one record, and the empty entries give the blank lines around the
    // list.
    for (const char* l : lines) unit.write(l);
}

void notice(RecordFile& unit) {
    static const char* lines[] = {
        "",
        " NOTICE: KALVENTRIX is provided as it is, without warranty of any kind. Results of a simulation",
        " depend on the data and the models chosen; check them against the problem at hand before use.",
        "",
    };
    for (const char* l : lines) unit.write(l);
}

// The title follows the constants in banner.hpp, but the history record is literal text: a new
// release needs its own record here as well as new constants.
void dv2title(RecordFile& unit) {
    unit.write("");
    unit.write(" KALVENTRIX " + std::string(VERSION_LABEL) + " " + std::string(RELEASE_DATE));
    unit.write(" VERSION HISTORY");
    unit.write("   V1.0.0    21 Dec. 2026   first release: water-NaCl-CO2 flow, heat and reactive transport");
    unit.write("");
}

}  // namespace kx::driver
