// Printout of the input data as held after loading (MOP(7) not 0).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/fixed_format.hpp"
#include "driver/rfile.hpp"

namespace kx::driver {

namespace {

// Pads a 10-wide field to 15 columns, so values appended one after another stay under headings
// spaced 15 apart.
std::string e10(double v) { return "     " + fmt::E(v, 10, 4); }

}  // namespace

// Prints the held data section by section and changes nothing in the run data except ff. The
// counts nm, nel, ncon and nogn bound the loops, so they must be final before the call. Tables are
// indexed from 1, which is why the loops start there.
void indata(Run& r) {
    auto& d = r.drv;
    auto& o = r.out();
    r.vers.call("INDATA", "INDATA    1.0      21 December 2026",
                "PROVIDE PRINTOUT OF MOST DATA PROVIDED THROUGH FILE *INPUT*");
    d.ff = '\f';
    const std::string stars = "     " + std::string(117, '*');
    // Falls back to NK + 1 when nk1 is not set. The value has two uses below: it is the number of
    // primary variables held per element, and nk1 + 1 is the code that marks a well on
    // deliverability.
    const i64 nk1 = d.nn.nk1 > 0 ? d.nn.nk1 : d.nn.nk + 1;

    o.write(std::string(1, d.ff));
    o.write("     DRAVO2 INPUT DATA");
    o.write("");
    o.write("     PROBLEM TITLE: " + d.title);
    o.write("");
    o.write(stars);
    o.write(stars);

    o.write("");
    o.write("     PROBLEM SPECIFICATIONS");
    o.write("");
    o.write("     NOITE     KDATA      MCYC      MSEC     MCYPR      MOP                   DIFF0          TEXP"
            "            BE     RCOUR");
    std::string line;
    // Each count takes 10 columns (4 blanks, 5 digits, 1 blank). With the six blanks added after
    // the loop, the string of 24 MOP digits starts in column 57.
    for (i64 v : {d.svz.noite, d.dop.kdata, d.dtdmn.mcyc, d.dtdmn.msec, d.dtdmn.mcypr})
        line += "    " + fmt::I(v, 5) + " ";
    line += std::string(6, ' ');
    for (int k = 1; k <= 24; ++k) line += fmt::I(d.svz.mop[static_cast<std::size_t>(k)], 1);
    for (double v : {d.bind.diff0, d.bind.texp, d.bind.be, d.rcontrol}) line += "     " + fmt::ES(v, 10, 3);
    o.write(line);
    o.write("");

    o.write("       TSTART         TIMAX          DELTEN         DELTMX            ELST        GF             REDLT"
            "         SCALE ");
    line.clear();
    for (double v : {d.pov6, d.dfm.timax, d.dtdm.delten, d.tim.deltmx}) line += e10(v);
    line += std::string(10, ' ') + fmt::A(d.step, 5);
    for (double v : {d.cyc.gf, d.dfm.redlt, d.dx.scale}) line += e10(v);
    o.write(line);

    if (d.tdlt.nrec != 0) {
        o.write("");
        o.write("      VARIABLE TIME STEPS ARE PRESCRIBED");
        // nrec counts records of 8 steps, and its sign is ignored. Two records give 16 steps on
        // two lines; 13 records would give 104, which is cut to 100 so that the loop stays inside
        // the table.
        const i64 n = std::min<i64>(8 * std::llabs(d.tdlt.nrec), 100);
        line = "     ";
        for (i64 k = 1; k <= n; ++k) {
            line += e10(d.tdlt.dlt[static_cast<std::size_t>(k)]);
            // The second condition writes out a last row that is not full. When n is a multiple of
            // 8 both conditions hold at the same k, so the row is still written once.
            if (k % 8 == 0 || k == n) {
                o.write(line);
                line = "     ";
            }
        }
    } else {
        o.write("");
        o.write("      A CONSTANT TIME STEP OF DELTEN IS PRESCRIBED");
        o.write("");
    }

    o.write("            RE1            RE2            U              WUP            WNR            DFAC"
            "           FOR");
    line = "     ";
    // The order here has to follow the heading above, since nothing but position ties a number to
    // its name.
    for (double v : {d.contst.re1, d.contst.re2, d.ammis.u, d.dg.wup, d.dg.wnr, d.contst.dfac, d.dtdm.for_})
        line += e10(v);
    o.write(line);

    o.write("");
    o.write("             DEP(1)              DEP(2)              DEP(3)              DEP(4)");
    line = "     ";
    for (std::size_t k = 1; k <= 4; ++k) line += "     " + fmt::E(d.defini[k], 15, 8);
    o.write(line);

    o.write(stars);
    o.write("");
    o.write("     ROCK PROPERTIES");
    o.write("");
    // The headings are repeated for each rock because its data take two lines under different
    // headings: the general properties first, then the permeabilities.
    for (i64 m = 1; m <= d.solid.nm; ++m) {
        const auto k = static_cast<std::size_t>(m);
        o.write("     DOMAIN     MAT        DENSITY        POROSITY     CONDUCTIVITY     HEAT CAP       COMPR"
                "          EXPAN");
        line = "     " + fmt::I(m, 4) + std::string(6, ' ') + fmt::A(d.soch[k], 5);
        for (double v : {d.solid.drok[k], d.solid.por[k], d.solid.cwet[k], d.solid.spht[k], d.soli.compr[k],
                         d.soli.expan[k]})
            line += e10(v);
        o.write(line);
        o.write("");
        o.write("            PERM1          PERM2          PERM3");
        // The first index of per is the direction and the second the rock.
        o.write("     " + e10(d.solid.per[1][k]) + e10(d.solid.per[2][k]) + e10(d.solid.per[3][k]));
        o.write("");
    }

    o.write(stars);
    o.write("");
    o.write("     ELEMENTS");
    o.write("");
    o.write("             ELEMENT       MATERIAL         VOLUME");
    for (i64 n = 1; n <= d.nn.nel; ++n)
        o.write(std::string(14, ' ') + d.e1(n) + std::string(8, ' ') + fmt::I(d.e2(n), 5) + std::string(10, ' ') +
                fmt::E(d.e3(n), 10, 4));

    o.write(stars);
    o.write("");
    o.write("     CONNECTIONS");
    o.write("");
    o.write("               ELEM1          ELEM2           ISOT           DEL1           DEL2           AREA"
            "           BETA");
    o.write("");
    for (i64 i = 1; i <= d.nn.ncon; ++i)
        o.write("     " + std::string(10, ' ') + d.c9(i) + std::string(10, ' ') + d.c10(i) + std::string(9, ' ') +
                fmt::I(d.c7(i), 5) + std::string(6, ' ') + e10(d.c3(i)) + e10(d.c4(i)) + e10(d.c5(i)) +
                e10(d.c6(i)));

    // Without sinks or sources the whole section is left out, heading included.
    if (d.nn.nogn > 0) {
        o.write(stars);
        o.write("");
        o.write("     GENERATION DATA");
        bool delv_head = false;
        for (i64 m = 1; m <= d.nn.nogn; ++m) {
            const std::string names = std::string(10, ' ') + d.g4(m) + std::string(10, ' ') + d.g5(m) + "    ";
            // The code nk1 + 1 selects the deliverability layout: with NK = 3, nk1 is 4 and a g12
            // of 5 marks such a well. Its line shows three values from g13 to g15 in place of the
            // rate and enthalpy.
            if (d.g12(m) == nk1 + 1) {
                // The heading is written for the first such well, so the layer count in it is that
                // well's g6. Later wells add just their own line.
                if (!delv_head) {
                    delv_head = true;
                    o.write("     WELL ON DELIVERABILITY   $$$$$$$$   OPEN IN" + fmt::I(d.g6(m), 3) +
                            "  LAYERS   $$$$$$$$");
                    o.write("");
                    o.write("        ELEMENT         SOURCE           PI             PWB            DEL(Z)");
                    o.write("");
                }
                o.write(names + e10(d.g13(m)) + e10(d.g14(m)) + e10(d.g15(m)));
            } else {
                o.write("        ELEMENT         SOURCE           RATE           ENTHALPY");
                o.write("");
                o.write(names + e10(d.g7(m)) + e10(d.g8(m)));
                // The magnitude of g6 decides, so 0, 1 and -1 all count as a constant rate, while
                // 5 and -5 both mean a table.
                o.write(std::llabs(d.g6(m)) > 1 ? "     VARIABLE RATE IS SPECIFIED" : "     CONSTANT RATE IS SPECIFIED");
                o.write("");
            }
        }
    }

    o.write(stars);
    o.write("");
    o.write("     INITIAL CONDITIONS");
    o.write("");
    o.write("             ELEMENT       POROSITY       X1             X2             X3             X4");
    o.write("");
    for (i64 n = 1; n <= d.nn.nel; ++n) {
        line = std::string(15, ' ') + d.e1(n) + e10(d.e4(n));
        // Starts at 1 because the porosity already takes the first of the five value places. The
        // first line therefore holds four variables and a continuation line up to five: with nk1 =
        // 6, X1 to X4 go beside the porosity and X5 and X6 on the next line.
        i64 on_line = 1;
        for (i64 k = 1; k <= nk1; ++k) {
            if (on_line == 5) {
                o.write(line);
                line.clear();
                on_line = 0;
            }
            // Variables are stored element after element, nk1 at a time. With nk1 = 4, element 2
            // owns entries 5 to 8; a different nk1 would print values of the wrong element.
            line += e10(d.p1((n - 1) * nk1 + k));
            ++on_line;
        }
        // A full line is written just before the next value is added, so at this point there is
        // still one line waiting, even when it is exactly full.
        o.write(line);
    }

    o.write(stars);
    o.write("");
    o.write("     END OF INPUT DATA");
    o.write("");
    o.write(stars);
    o.write(stars);
}

}  // namespace kx::driver
