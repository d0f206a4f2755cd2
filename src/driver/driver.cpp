/*
 * Runs a simulation from the start-up lines to the exit status. The outer routine owns the Run
 * object, turns exceptions into a status and flushes the files. The inner one opens the listing
 * and flow.inp, reads the input, loads the prepared files, starts the time stepping and writes the
 * closing summary. The steps share their state through r.drv, where a nonzero v.skip leaves out
 * the work still to come. Their order matters: the listing must be open before anything is written
 * to it, and the input must be read before its defaults are filled in.
 */
#include "driver/driver.hpp"

#include <omp.h>

#include <iostream>
#include <string>
#include <thread>

#include "chem_setup/setup.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "coupling/unconverged.hpp"
#include "driver/banner.hpp"
#include "driver/input.hpp"
#include "driver/rfile.hpp"
#include "flow/cycit.hpp"
#include "flow/cycit_react.hpp"
#include "solvers/sinsub.hpp"

namespace kx::driver {

namespace {

using fmt::A;
using fmt::E;
using fmt::F;
using fmt::I;

// The count must not be negative: the cast would turn it into a huge length and the string
// constructor would throw.
std::string rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

void out(Run& r, const std::string& s) { r.out().write(s); }
// The character comes from r.drv.ff, which kalventrix_omp sets before its first call here.
void ff(Run& r) { r.out().write(std::string(1, r.drv.ff)); }

// The start-up lines shown on the screen and repeated in the listing.
std::vector<std::string> startup_lines(Run& r) {
    // The lines are built once and returned, because the screen gets them before the listing is
    // open and the listing repeats them later.
    std::vector<std::string> l;
    l.push_back("");
    l.push_back(" " + rep(' ', 5) + rep('-', 11) + " KALVENTRIX " + std::string(VERSION_LABEL) + " " + rep('-', 7));
    l.push_back("                       EOS " + I(r.drv.eos_indicator, 2));
    // The date is set flush right at column 31: with its 12 characters, 19 blanks go in front.
    l.push_back(fmt::X(31 - static_cast<int>(RELEASE_DATE.size())) + std::string(RELEASE_DATE));
    l.push_back("");
    l.push_back(" " + std::string("    ***** OpenMP Parallel Code Settings **** "));
    // The first figure is the number of threads a parallel region may use at this moment, the
    // second the number of processors the OpenMP runtime sees.
    l.push_back("    *** maximum number of threads allotted  = " + I(omp_get_max_threads(), 3));
    l.push_back("    *** maximum number of threads available = " + I(omp_get_num_procs(), 3));
    l.push_back("");
    return l;
}

// Shows the built-in limits and not the size of the problem at hand; it runs before the input is
// read, so no count from the input is known yet.
void limits_table(Run& r) {
    const std::string eq = " " + rep('=', 131);
    out(r, "");
    out(r, "");
    out(r, " PARAMETERS FOR FLEXIBLE DIMENSIONING OF MAJOR ARRAYS (MAIN PROGRAM) ARE AS FOLLOWS");
    out(r, "");
    out(r, " MNEL =" + I(MNEL, 7) + "   MNCON =" + I(MNCON, 7) + "   MNEQ =" + I(MNEQ, 3) + "   MNK =" +
               I(MNK, 3) + "   MNPH =" + I(MNPH, 3) + "   MNB =" + I(MNB, 3) + "   MNOGN =" + I(MNOGN, 5) +
               "   MGTAB =" + I(MGTAB, 7));
    out(r, eq);
    out(r, "");
    out(r, " MAXIMUM NUMBER OF VOLUME ELEMENTS (GRID BLOCKS):" + rep(' ', 12) + "MNEL  =" + I(MNEL, 9));
    out(r, " MAXIMUM NUMBER OF CONNECTIONS (INTERFACES):" + rep(' ', 17) + "MNCON =" + I(MNCON, 9));
    out(r, " MAXIMUM LENGTH OF PRIMARY VARIABLE ARRAYS:" + rep(' ', 18) + "MPRIM =" + I(MPRIM, 9));
    out(r, " MAXIMUM NUMBER OF GENERATION ITEMS (SINKS/SOURCES):" + rep(' ', 9) + "MNOGN =" + I(MNOGN, 9));
    out(r, " MAXIMUM NUMBER OF TABULAR (TIME-DEPENDENT) GENERATION DATA: MGTAB =" + I(MGTAB, 9));
    out(r, " LENGTH OF SECONDARY PARAMETER ARRAY:" + rep(' ', 24) + "MSEC  =" + I(MSEC_ARRAY, 10));
    out(r, " MAXIMUM NUMBER OF JACOBIAN MATRIX ELEMENTS:" + rep(' ', 17) + "MNZ   =" + I(MNZ, 10));
    out(r, "");
    // The row index array and the column and value arrays have the same length, so both records
    // print MNZ.
    out(r, " LARGE LINEAR EQUATION ARRAYS: LENGTH OF IRN IS" + rep(' ', 14) + "LIRN  =" + I(MNZ, 10));
    out(r, "                               LENGTH OF ICN AND CO IS" + rep(' ', 7) + "LICN  =" + I(MNZ, 10));
    out(r, "");
    out(r, eq);
    out(r, "");
    out(r, " array dimensioning is made according to the needs of the conjugate gradient solvers");
    out(r, " when using LUBAND, only a smaller-size problem can be accommodated");
    out(r, " restriction with MA28 is: {number of elements} + 2 * {number of connections} < {MNEL + 2* MNCON}/4");
    out(r, "");
    out(r, eq);
}

// Must follow io, which attaches the VERS file that these version records go to.
void main_version(Run& r) {
    r.vers.call("KALVENTRIX", "KALVENTRIX " + std::string(VERSION_LABEL) + " " + std::string(RELEASE_DATE),
                " MAIN PROGRAM");
}

}  // namespace

// Opens the disk files in the order of the table, keeping one that exists and creating one that
// does not, and notes in the listing which of the two happened.
void io(Run& r) {
    struct Entry { const char* name; const char* exists; const char* absent; bool mark_end; bool rewind; };
    static const Entry files[] = {
        {"VERS", " FILE *VERS*  EXISTS --- OPEN AS AN OLD FILE", " FILE *VERS* DOES NOT EXIST --- OPEN AS A NEW FILE", true, true},
        {"MESH", " FILE *MESH*  EXISTS --- OPEN AS AN OLD FILE", " FILE *MESH* DOES NOT EXIST --- OPEN AS A NEW FILE", false, false},
        {"INCON", " FILE *INCON* EXISTS --- OPEN AS AN OLD FILE", " FILE *INCON* DOES NOT EXIST --- OPEN AS A NEW FILE", true, false},
        {"GENER", " FILE *GENER* EXISTS --- OPEN AS AN OLD FILE", " FILE *GENER* DOES NOT EXIST --- OPEN AS A NEW FILE", true, false},
        {"FIXPT", " FILE *FIXPT* EXISTS --- OPEN AS AN OLD FILE", " FILE *FIXPT* DOES NOT EXIST --- OPEN AS A NEW FILE", true, false},
        {"SAVE", " FILE *SAVE*  EXISTS --- OPEN AS AN OLD FILE", " FILE *SAVE* DOES NOT EXIST --- OPEN AS A NEW FILE", false, false},
        {"LINEQ", " FILE *LINEQ* EXISTS --- OPEN AS AN OLD FILE", " FILE *LINEQ* DOES NOT EXIST --- OPEN AS A NEW FILE", false, true},
        {"TABLE", " FILE *TABLE* EXISTS --- OPEN AS AN OLD FILE", " FILE *TABLE* DOES NOT EXIST --- OPEN AS A NEW FILE", true, false},
    };
    out(r, "");
    out(r, "");
    out(r, " SUMMARY OF DISK FILES");
    out(r, "");
    for (const auto& e : files) {
        RecordFile& f = r.files.get(e.name);
        // The test has to come before the opening, since it decides both the message and the way
        // the file is opened.
        if (RecordFile::exists(f.path())) {
            out(r, e.exists);
            f.open_old();
        } else {
            out(r, e.absent);
            f.open_new();
        }
        // Old and new files alike are left at their first record, so that later reading starts
        // from the top.
        f.rewind();
        // VERS stands first in the table. It is attached as soon as it is open, and the record of
        // this routine is the first one registered after that.
        if (std::string(e.name) == "VERS") {
            r.vers.attach(&f);
            r.vers.call("IO", "IO         1.0      21 December  2026",
                        "OPEN FILES *VERS*, *MESH*, *INCON*, *GENER*, *SAVE*, *LINEQ*, AND *TABLE*");
        }
    }
}

// No arithmetic is probed: the 15 digits and the default increment are constants. What the routine
// does for the rest of the run is to settle the value of dfac.
void flop(Run& r) {
    r.vers.call("FLOP", "FLOP       1.0      21 December  2026",
                "CALCULATE NUMBER OF SIGNIFICANT DIGITS FOR FLOATING POINT ARITHMETIC");
    const double dfac_default = 1.4901161193847656e-8;  // 2^-26, sqrt of the machine epsilon
    const std::string ind(24, ' ');
    // The box is 84 columns wide. Each text line pads itself to that width, so a changed wording
    // needs a changed number of blanks: the heading has 1 + 23 + 34 + 25 + 1 = 84.
    const std::string stars = ind + rep('*', 84);
    const std::string empty = ind + "*" + rep(' ', 82) + "*";
    out(r, "");
    out(r, stars);
    out(r, ind + "*" + rep(' ', 23) + "EVALUATE FLOATING POINT ARITHMETIC" + rep(' ', 25) + "*");
    out(r, stars);
    out(r, empty);
    out(r, ind + "* FLOATING POINT PROCESSOR HAS APPROXIMATELY" + I(15, 3) + " SIGNIFICANT DIGITS" + rep(' ', 17) + "*");
    out(r, empty);
    out(r, ind + "* DEFAULT VALUE OF INCREMENT FACTOR FOR NUMERICAL DERIVATIVES IS DFAC = " + E(dfac_default, 10, 4) + " *");
    // Zero means that the input gave no value. The default is then stored as well as printed, so
    // code that uses dfac later finds a nonzero increment. This is why the call comes after the
    // input is read.
    if (r.drv.contst.dfac != 0.0) {
        out(r, ind + "* USER-SPECIFIED VALUE DFAC = " + E(r.drv.contst.dfac, 10, 4) + " WILL BE USED" + rep(' ', 30) + "*");
    } else {
        r.drv.contst.dfac = dfac_default;
        out(r, ind + "* DEFAULT VALUE FOR DFAC WILL BE USED" + rep(' ', 46) + "*");
    }
    out(r, empty);
    out(r, stars);
    out(r, "");
}

// Prints the options as they stand after the input, each with the meaning of its values. Nothing
// is checked or changed here, so an option whose meaning changes elsewhere needs its text changed
// here too.
void option_table(Run& r) {
    const auto& mop = r.drv.svz.mop;
    // The subscript is the option number itself, so v(7) shows the same element that
    // kalventrix_omp tests as mop[7].
    auto v = [&](int k) { return I(mop[static_cast<std::size_t>(k)], 2); };
    const std::string ast = " " + rep('*', 131);
    ff(r);
    out(r, ast);
    out(r, " *          ARRAY *MOP* ALLOWS TO GENERATE MORE PRINTOUT IN VARIOUS SUBROUTINES, AND TO MAKE SOME "
           "CALCULATIONAL CHOICES.           *");
    out(r, ast);
    out(r, "");
    out(r, "   MOP(1)  =" + v(1) + " *** ALLOWS TO GENERATE A SHORT PRINTOUT FOR EACH NEWTON-RAPHSON ITERATION");
    out(r, "           = 0, 1, OR 2: GENERATE 0, 1, OR 2 LINES OF PRINTOUT");
    out(r, "");
    out(r, rep(' ', 12) + "MORE PRINTOUT IS GENERATED FOR MOP(I) > 0 IN THE FOLLOWING SUBROUTINES (THE LARGER MOP IS, "
                          "THE MORE WILL BE PRINTED).");
    out(r, "");
    out(r, "   MOP(2)  =" + v(2) + " *** CYCIT    " + "   MOP(3) =" + v(3) + " *** MULTI    " + "   MOP(4) =" + v(4) +
               " *** QU    " + "   MOP(5) =" + v(5) + " *** EOS    " + "   MOP(6) =" + v(6) + " *** LINEQ    ");
    out(r, "   MOP(8)  =" + v(8) + " *** DISF (D2DM ONLY)");
    out(r, "");
    out(r, "   MOP(7)  =" + v(7) + " *** IF UNEQUAL ZERO, WILL GENERATE A PRINTOUT OF INPUT DATA");
    out(r, "");
    out(r, " " + rep(' ', 8) + "   CALCULATIONAL CHOICES OFFERED BY MOP ARE AS FOLLOWS:");
    out(r, "");
    out(r, "   MOP(9)  =" + v(9) + " *** CHOOSES FLUID COMPOSITION ON WITHDRAWAL (PRODUCTION).");
    out(r, "           = 0: ACCORDING TO RELATIVE MOBILITIES.");
    out(r, "           = 1: ACCORDING TO COMPOSITION IN PRODUCING ELEMENT.");
    out(r, "");
    out(r, "   MOP(10) =" + v(10) + " *** CHOOSES INTERPOLATION FORMULA FOR DEPENDENCE OF THERMAL CONDUCTIVITY ON "
                                   "LIQUID SATURATION (SL).");
    out(r, "           = 0: K = KDRY + SQRT(SL)*(KWET-KDRY)");
    out(r, "           = 1: K = KDRY + SL*(KWET-KDRY)");
    out(r, "");
    out(r, "   MOP(11) =" + v(11) + " *** CHOOSES EVALUATION OF MOBILITY AND ABSOLUTE PERMEABILITY AT INTERFACES.");
    out(r, "           = 0: MOBILITIES ARE UPSTREAM WEIGHTED WITH WUP. (DEFAULT IS WUP = 1.0). PERMEABILITY IS "
           "UPSTREAM WEIGHTED.");
    out(r, "           = 1: MOBILITIES ARE AVERAGED BETWEEN ADJACENT ELEMENTS. PERMEABILITY IS UPSTREAM WEIGHTED.");
    out(r, "           = 2: MOBILITIES ARE UPSTREAM WEIGHTED WITH WUP. (DEFAULT IS WUP = 1.0). PERMEABILITY IS "
           "HARMONIC WEIGHTED.");
    out(r, "           = 3: MOBILITIES ARE AVERAGED BETWEEN ADJACENT ELEMENTS. PERMEABILITY IS HARMONIC WEIGHTED.");
    out(r, "           = 4: MOBILITY * PERMEABILITY PRODUCT IS HARMONIC WEIGHTED.");
    out(r, "");
    out(r, "   MOP(12) =" + v(12) + " *** CHOOSES PROCEDURE FOR INTERPOLATING GENERATION RATES FROM A TIME TABLE.");
    out(r, "           = 0: TRIPLE LINEAR INTERPOLATION.");
    out(r, "           = 1: \"STEP FUNCTION\" OPTION.");
    out(r, "           = 2: \"RIGOROUS STEP FUNCTION\" OPTION.");
    out(r, "");
    out(r, "   MOP(13) =" + v(13) + " *** D2DM ONLY.  SPECIFIES ASSIGNMENT OF COMPONENTS OF BOUNDARY VELOCITY AND "
                                   "CONCENTRATION GRADIENT VECTORS.");
    out(r, "                   AFFECTS ONLY THE INTERPOLATED  COMPONENTS.  DIRECT COMPONENTS ARE USED WHERE AVAILABLE.");
    out(r, "           = 0: VELOCITY AND GRADIENT AT BOUNDARY ARE ZERO.");
    out(r, "           = 1: VELOCITY IS ZERO; GRADIENT AT BOUNDARY IS NEAREST-NEIGHBOR.");
    out(r, "           = 2: VELOCITY IS NEAREST NEIGHBOR; GRADIENT AT BOUNDARY IS ZERO.");
    out(r, "           = 3: VELOCITY AND GRADIENT AT BOUNDARY ARE NEAREST-NEIGHBOR.");
    out(r, "");
    out(r, "   MOP(14) =" + v(14) + " *** SPECIFIES USE OF TEMPERATURE-DEPENDENT ROCK HEAT CAPACITY AND THERMAL "
                                   "CONDUCTIVITY");
    out(r, "           = 0: DO NOT USE TEMPERATURE-DEPENDENT ROCK HEAT CAPACITY AND THERMAL CONDUCTIVITY.");
    out(r, "           = 1: CALCULATE T-DEPENDENT HEAT CAPACITY.");
    out(r, "           = 2: CALCULATE T-DEPENDENT THERMAL CONDUCTIVITY");
    out(r, "           = 3: CALCULATE BOTH T-DEPENDENT Cp & k");
    out(r, "");
    out(r, "   MOP(15) =" + v(15) + " *** ALLOWS TO SELECT A SEMI-ANALYTICAL HEAT EXCHANGE CALCULATION WITH CONFINING BEDS.");
    out(r, "           = 0: NO SEMI-ANALYTICAL HEAT EXCHANGE");
    out(r, "           > 0: SEMI-ANALYTICAL HEAT EXCHANGE ENGAGED (WHEN A SPECIAL SUBROUTINE MODULE *QLOSS* IS PRESENT)");
    out(r, "");
    out(r, "   MOP(16) =" + v(16) + " *** PERMITS TO CHOOSE TIME STEP SELECTION OPTION");
    out(r, "           = 0: USE TIME STEPS EXPLICITLY PROVIDED AS INPUT.");
    out(r, "           > 0: INCREASE TIME STEP BY AT LEAST A FACTOR 2, IF CONVERGENCE OCCURS IN .LE. MOP(16) ITERATIONS.");
    out(r, "");
    out(r, "   MOP(17) =" + v(17) + " *** Wellbore Permeability Model");
    out(r, "           = 0: Wellbore Permeability Model Off");
    out(r, "           = 1: Wellbore Perm Model On (ISOX=5): Mean Wt");
    out(r, "           = 2: Wellbore Perm Model On (ISOX=5): Geom Mean Wt");
    out(r, "");
    out(r, "   MOP(18) =" + v(18) + " *** ALLOWS TO SELECT HANDLING OF INTERFACE DENSITY.");
    out(r, "           = 0: PERFORM UPSTREAM WEIGHTING FOR INTERFACE DENSITY.");
    out(r, "           > 0: COMPUTE INTERFACE DENSITY AS AVERAGE OF THE TWO GRID BLOCK DENSITIES.");
    out(r, "                HOWEVER, WHEN ONE OF THE TWO PHASE SATURATIONS IS ZERO, DO UPSTREAM WEIGHTING.");
    out(r, "");
    out(r, "   MOP(19) =" + v(19) + " *** is used in some EOS-modules for selecting different options");
    out(r, "");
    out(r, "   MOP(20) =" + v(20) + " *** is used in some EOS-modules for selecting different options");
    out(r, "");
    // lineqc gives the numbers 2 to 6 the same solvers for the transport systems, but it reads its
    // choice from r.flw.ammisc2.
    out(r, "   MOP(21) =" + v(21) + " *** PERMITS TO SELECT LINEAR EQUATION SOLVER");
    out(r, "           = 0: DEFAULTS TO MOP(21) = 3");
    out(r, "           = 1: DEFAULTS TO MOP(21) = 3");
    out(r, "           = 2: SUBROUTINE DSLUBC: BI-CONJUGATE GRADIENT SOLVER; PRECONDITIONER: INCOMPLETE LU FACTORIZATION");
    out(r, "           = 3: SUBROUTINE DSLUCS: BI-CONJUGATE GRADIENT SOLVER - LANCZOS TYPE; PRECONDITIONER: "
           "INCOMPLETE LU FACTORIZATION");
    out(r, "           = 4: SUBROUTINE DSLUGM: GENERALIZED MINIMUM RESIDUAL CONJUGATE GRADIENTS; PRECONDITIONER: "
           "INCOMPLETE LU FACTORIZATION");
    out(r, "           = 5: SUBROUTINE DLUSTB: Stabilized bi-conjugate gradient solver; PRECONDITIONER: INCOMPLETE "
           "LU FACTORIZATION");
    out(r, "           = 6: SUBROUTINE LUBAND: Direct solver using LU decomposition");
    out(r, "");
    out(r, "");
    out(r, "   MOP(22) =" + v(22) + " *** D2DM ONLY.  SPECIFIES METHOD OF SUMMATION OF DUPLICATE ELEMENTS IN THE "
                                   "JACOBIAN. ***");
    out(r, "           = 0: USE SUMDUP2.");
    out(r, "           = 1: USE SUMDUP.");
    out(r, "           = 2:" + rep(' ', 40));
    out(r, "");
    out(r, "   MOP(23) =" + v(23) + " *** D2DM ONLY.  HANDLES EFFECTS OF NON-CONNECTED NEIGHBOR GRID BLOCKS ON "
                                   "DISPERSIVE FLUX IN  DISF. ***");
    out(r, "           = 0: INCLUDE INFLUENCE OF NEIGHBOR GRID BLOCKS.  (MORE ACCURATE JACOBIAN, SLOWER LINEAR "
           "EQUATION SOLUTION).");
    out(r, "           = 1: NEGLECT INFLUENCE OF NEIGHBOR GRID BLOCKS.  (LESS ACCURATE JACOBIAN, FASTER LINEAR "
           "EQUATION SOLUTION).");
    out(r, "");
    out(r, "");
    out(r, "   MOP(24) =" + v(24) + " *** PERMITS TO SELECT HANDLING OF MULTIPHASE DIFFUSIVE FLUXES AT INTERFACES");
    out(r, "           = 0: HARMONIC WEIGHTING OF FULLY-COUPLED EFFECTIVE MULTIPHASE DIFFUSIVITY");
    out(r, "           = 1: SEPARATE HARMONIC WEIGHTING OF GAS AND LIQUID PHASE DIFFUSIVITIES.");
    out(r, "");
    out(r, ast);
}

// Closes the listing with the optional table of program units and the times of the run.
// kalventrix_omp reaches it on each path that returns a status; a stop by exception passes it by.
void end_of_run(Run& r, double input_time) {
    // The switch governs only the table of program units; the times below are written in either
    // case.
    if (r.drv.v.vers_switch != 0) {
        const std::string ast = " " + rep('*', 131);
        ff(r);
        out(r, ast);
        out(r, " *" + rep(' ', 120) + "*");
        out(r, " *" + rep(' ', 49) + "SUMMARY OF PROGRAM UNITS USED" + rep(' ', 51) + "*");
        out(r, " *" + rep(' ', 120) + "*");
        out(r, ast);
        out(r, "");
        out(r, "       UNIT    VERSION     DATE                 COMMENTS");
        out(r, " " + rep('_', 131));
        out(r, "");
        RecordFile& vers = r.files.get("VERS");
        if (vers.is_open()) {
            // The end mark is set where writing stopped, before the rewind returns to the first
            // record, so that the loop reads back just the records up to that mark.
            vers.endfile();
            vers.rewind();
            std::string rec;
            while (vers.read(rec)) out(r, A(rec, 130));
        }
    }
    out(r, "");
    out(r, "");
    out(r, " " + rep('*', 131));
    const double elapsed = wall_time() - r.drv.dtdmn.wall_start;
    // Calculation time is what remains after the input: 125 s elapsed with 5 s of input gives 120
    // s. When the run skips the loading, the input time is still zero and both figures are equal.
    const double calc = elapsed - input_time;
    const std::vector<std::string> lines = {
        "",
        "    END OF KALVENTRIX " + std::string(VERSION_LABEL) + " SIMULATION",
        "",
        "    ELAPSED TIME = " + F(elapsed, 10, 3) + " SEC   CALCULATION TIME = " + F(calc, 10, 3) +
            " SEC   DATA INPUT TIME = " + F(input_time, 9, 3) + " SEC",
        std::string(1, r.drv.ff),
    };
    // Screen and listing get the same lines, the closing form feed included.
    for (const auto& l : lines) out(r, l);
    for (const auto& l : lines) r.say(l);
}

// Returns 0 for a normal end, 1 when the loader rejects the files, 2 when the step control gave
// up, and kExitUnconverged when the end was reached with unconverged chemistry. Other failures
// leave by exception and are turned into a status by main_program.
int kalventrix_omp(Run& r) {
    // The clock starts before anything else, since the elapsed time and the input time are both
    // measured from here.
    r.drv.dtdmn.wall_start = wall_time();
    // the chemical set-up of reactive runs (a test may have put its own in place)
    if (!r.cpl.chemical_init) r.cpl.chemical_init = chem_setup::chemical_setup;
    const auto lines = startup_lines(r);
    for (const auto& l : lines) r.say(l);
    // Only one level of parallel regions may be active, so a region inside another runs on a
    // single thread. With dynamic adjustment off, the runtime does not change the number of
    // threads from region to region.
    omp_set_max_active_levels(1);
    omp_set_dynamic(0);

    RecordFile& listing = r.out();
    // The listing is opened before flow.inp is looked for, so that the stop for a missing input
    // file can also be written to it.
    listing.open_new();
    RecordFile& inp = r.files.get("flow.inp");
    if (!RecordFile::exists(inp.path())) stop("the flow input file flow.inp does not exist in the run directory");
    inp.open_old();
    r.say("   --> reading multiphase flow input (flow.inp)");
    for (const auto& l : lines) out(r, l);
    out(r, " ");
    kalventrix_references(listing);

    r.drv.lub3.w[3] = MNZ + 1;
    r.drv.lub3.w[4] = MPRIM + 1;
    r.drv.lub3.w[5] = MNEL + 1;
    r.drv.soll.lrwork = 105601000;
    r.drv.soll.liwork = 52800032;
    // Cleared before the input is read; from here on a nonzero value means that later stages are
    // to be left out.
    r.drv.v.skip = 0;
    // Needed before the first page break just below, and again by option_table and end_of_run.
    r.drv.ff = '\f';

    ff(r);
    for (const auto& l : block_letters()) out(r, rep(' ', 7) + l);
    out(r, "");
    out(r, "");
    out(r, rep(' ', 20) + "KALVENTRIX " + std::string(VERSION_LABEL) +
               " IS A PROGRAM FOR NONISOTHERMAL MULTIPHASE MULTICOMPONENT REACTIVE TRANSPORT IN PERMEABLE ");
    out(r, rep(' ', 17) + " MEDIA");
    const std::string b26(26, ' ');
    out(r, "");
    out(r, b26 + rep('*', 80));
    out(r, b26 + rep('*', 19) + rep(' ', 41) + rep('*', 20));
    out(r, b26 + rep('*', 19) + "   KALVENTRIX " + std::string(VERSION_LABEL) + " " + std::string(RELEASE_DATE) + "  " +
               rep('*', 20));
    out(r, b26 + rep('*', 19) + "          D2CG2 Solver Package           " + rep('*', 20));
    out(r, b26 + rep('*', 19) + rep(' ', 41) + rep('*', 20));
    out(r, b26 + rep('*', 80));
    out(r, "");
    notice(listing);
    r.drv.dtdmn.msec = MSEC_DEFAULT;
    limits_table(r);

    // The files come first, because the version record of the main program needs VERS attached.
    io(r);
    main_version(r);

    std::string title;
    // The title is the first record of flow.inp. It is taken here, so input goes on from the
    // second record.
    if (!inp.read(title)) stop("end of file reading the title record of flow.inp (the file is empty)");
    // Longer titles are cut to 80 characters before they are stored, so the listing and later
    // users see the same text.
    if (title.size() > 80) title.resize(80);
    r.drv.title = title;
    out(r, "");
    out(r, " " + rep('=', 131));
    out(r, "");
    out(r, "     PROBLEM TITLE:  " + title);
    out(r, "");
    out(r, "");

    // The order is needed: the dimension check works on what was read, and flop must see whether
    // the input gave a dfac before it puts in the default.
    input(r);
    check_dimensions(r);
    flop(r);
    // Stays zero unless the loading completes, and end_of_run then counts the whole time as
    // calculation.
    double input_time = 0.0;
    int status = 0;
    // A skip already set at this point is not an error: the run goes straight to its closing
    // summary with status 0. One that rfile sets gives status 1.
    if (r.drv.v.skip == 0) {
        rfile(r);
        if (r.drv.v.skip != 0) status = 1;   // the loader found the files unusable
        if (r.drv.v.skip == 0) {
            const auto& nn = r.drv.nn;
            print_mesh_counts(r);
            auto& pl = r.drv.plotting;
            // One zero count is enough to make the product zero. The plot grid then becomes a
            // single row of all elements: 500 elements with nx = 10, ny = 0 and nz = 5 give 500 x
            // 1 x 1.
            if (pl.nx * pl.ny * pl.nz == 0) {
                pl.nx = nn.nel;
                pl.ny = 1;
                pl.nz = 1;
            }
            solvers::sinsub(r);
            // Echoes the input data when MOP(7) is not zero. It comes before the clock is read, so
            // the printing counts as input time.
            if (r.drv.svz.mop[7] != 0) indata(r);
            input_time = wall_time() - r.drv.dtdmn.wall_start;
            out(r, "");
            out(r, "");
            out(r, " END OF DRAVO2 INPUT JOB --- ELAPSED TIME = " + F(input_time, 8, 4) + " SECONDS");
            out(r, "");
            option_table(r);
            // Tested once more, because the steps since the last test share the same state. A skip
            // found here leaves out the time stepping and keeps status 0.
            if (r.drv.v.skip == 0) {
                // The status is judged once the stepping returns. Giving up early takes
                // precedence, so a run that did so and also kept unconverged chemistry returns 2.
                flow::cycit(r);
                // the step control gave up before the run reached its end
                if (r.flw.stop_after_step) status = 2;
                // the run reached its end, but kept results that did not converge
                else if (coupling::unconverged_results(r)) status = coupling::kExitUnconverged;
            }
        }
    }
    end_of_run(r, input_time);
    return status;
}

// Turns each way a run can end into an exit status and sees to it that the files are flushed in
// all those cases.
int main_program() {
    // The Run object is made outside the try block, so the handlers and the final flush can still
    // use its files after an exception.
    Run r(".");
    int status = 0;
    std::string message;
    try {
        status = kalventrix_omp(r);
    } catch (const RunEnd&) {
        // RunEnd marks an intended early end and counts as success.
        status = 0;
    } catch (const RunStop& s) {
        message = s.what();
        r.say(" " + message);
        // The listing may not exist or not be open when the stop comes, so both are tested before
        // writing; some stops also ask to be kept out of it.
        if (s.to_listing && r.files.has("flow.out") && r.out().is_open()) r.out().write(" " + message);
        // A stop that carries status 0 is reported as 1, so that it cannot pass for a normal end.
        status = s.status == 0 ? 1 : s.status;
        // a stop of status 2 leaves the last converged state, as its restart
        // files hold it: the chemistry's plot files get that state too
        if (s.status == 2) {
            // The output has its own handler: if it fails, the failure is only named on the
            // screen, and the message and status of the stop remain as they were.
            try {
                flow::stop_output(r);
            } catch (const std::exception& e) {
                r.say(" the chemistry's output at the stop failed: " + std::string(e.what()));
            }
        }
        // The run did not reach its end, so the summary closes without naming the unconverged exit
        // status; the status of the stop stands.
        coupling::unconverged_summary(r, false);
    } catch (const std::exception& e) {
        message = std::string("KALVENTRIX stopped on an internal error: ") + e.what();
        r.say(" " + message);
        if (r.files.has("flow.out") && r.out().is_open()) r.out().write(" " + message);
        status = 1;
    }
    // Every file the run wrote must be on disk in full; a file that cannot be
    // written is named on the screen and the run fails.
    for (const auto& m : r.files.flush_all_reporting()) {
        // A write failure may be what stopped the run. Its text is then already on the screen and
        // is not shown twice.
        if (m != message) r.say(" " + m);
        // A write failure outranks success and unconverged results: 0 and 3 become 1, while a stop
        // with status 2 keeps its 2.
        if (status == 0 || status == coupling::kExitUnconverged) status = 1;
    }
    return status;
}

}  // namespace kx::driver
