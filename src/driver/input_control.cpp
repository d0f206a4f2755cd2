// Control blocks of the flow input: PARAM, MULTI, TIMES, SELEC, SOLVR, REACT,
// OUTPT, DIFFU and the time-series selections FOFT, GOFT, COFT.
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/input.hpp"
#include "driver/input_blocks.hpp"

namespace kx::driver::inp {

namespace {

// Twelve records give 96 steps, which fit; a thirteenth would bring the count to 104.
constexpr i64 MAX_STEP_RECORDS = 12;   // 8 steps each; tdlt holds 100
constexpr i64 MAX_PRINT_TIMES = 100;
constexpr i64 MAX_OBSERVATION = 200;
constexpr i64 MAX_FOFT = 100;
constexpr i64 MAX_GOFT = 2000;
constexpr i64 MAX_COFT = 100;
constexpr i64 MAX_SELEC_RECORDS = 64;
constexpr i64 MAX_DIFFU_NK = 5;
constexpr i64 MAX_DIFFU_NPH = 3;

std::string num(i64 v) { return std::to_string(v); }

// After a full list, a further record that is neither blank nor a keyword
// would be a list entry beyond the capacity.
void check_list_end(Reader& rd, std::string_view block, i64 cap, int w, const std::string& what) {
    Rec rec;
    // When the input has no further record, nothing can lie beyond the capacity.
    if (!rd.try_next(rec, block, 0)) return;
    const std::string name = text(rec, 1, w);
    // The record is handed back before it is judged, so a keyword that directly follows a full
    // list is still found by the main loop.
    rd.back();
    // The keyword test uses columns 1-5 whatever the width w is, because COFT entries are 10 wide
    // while keywords are 5.
    if (!blank(name) && keyword_index(text(rec, 1, 5)) == 27)
        over_limit(block, "more than " + num(cap) + " " + what + " (line " + num(rec.line) +
                              "); the list holds at most " + num(cap));
}

}  // namespace

// Zero means "not given", so an explicit 0 in the input is replaced as well: U = 0 becomes 0.1. It
// runs once before any block is read and again at the end of PARAM's third record; a second pass
// over values already filled in changes nothing.
void param_defaults(Run& r) {
    auto& d = r.drv;
    if (d.svz.mop[21] == 0) d.svz.mop[21] = 5;
    if (d.svz.noite == 0) d.svz.noite = 8;
    if (d.dop.kdata == 0) d.dop.kdata = 1;
    if (d.dtdmn.mcypr == 0) d.dtdmn.mcypr = 1;
    if (d.dfm.redlt == 0.0) d.dfm.redlt = 4.0;
    if (d.dx.scale == 0.0) d.dx.scale = 1.0;
    if (d.contst.re1 == 0.0) d.contst.re1 = 1.0e-5;
    if (d.contst.re2 == 0.0) d.contst.re2 = 1.0;
    if (d.dtdm.for_ == 0.0) d.dtdm.for_ = 1.0;
    // Unlike the other values, a negative WUP is also replaced by the default.
    if (d.dg.wup <= 0.0) d.dg.wup = 1.0;
    if (d.dg.wnr == 0.0) d.dg.wnr = 1.0;
    if (d.ammis.u == 0.0) d.ammis.u = 0.1;
    if (d.tim.dt_min == 0.0) d.tim.dt_min = 1.0e-4;
}

// Reads four numbered records, with two optional groups between the second and the third: first
// the observation names when ELST is wdata, then the prescribed time steps when DELTEN is
// negative. The groups must be read in that order, or every later record would be taken for the
// wrong one.
void param(Run& r, Reader& rd) {
    auto& d = r.drv;
    const Rec r1 = rd.next("PARAM record 1");
    d.svz.noite = get_int(r1, 1, 2, "NOITE");
    d.dop.kdata = get_int(r1, 3, 2, "KDATA");
    d.dtdmn.mcyc = get_int(r1, 5, 4, "MCYC");
    d.dtdmn.msec = get_int(r1, 9, 4, "MSEC");
    d.dtdmn.mcypr = get_int(r1, 13, 4, "MCYPR");
    // MOP(k) sits in column 16 + k, so the 24 digits fill columns 17 to 40, right after MCYPR.
    for (int k = 1; k <= 24; ++k) d.svz.mop[static_cast<std::size_t>(k)] = get_int(r1, 16 + k, 1, "MOP(" + num(k) + ")");
    d.bind.diff0 = get_real(r1, 41, 10, 4, "DIFF0");
    d.bind.texp = get_real(r1, 51, 10, 4, "TEXP");
    d.bind.be = get_real(r1, 61, 10, 4, "BE");
    d.rcontrol = get_real(r1, 71, 10, 4, "RCOUR");
    if (d.svz.mop[21] == 0) d.svz.mop[21] = 5;

    const Rec r2 = rd.next("PARAM record 2");
    d.pov6 = get_real(r2, 1, 10, 4, "TSTART");
    d.dfm.timax = get_real(r2, 11, 10, 4, "TIMAX");
    d.dtdm.delten = get_real(r2, 21, 10, 4, "DELTEN");
    d.tim.deltmx = get_real(r2, 31, 10, 4, "DELTMX");
    d.step = text(r2, 41, 5);
    d.tim.dt_min = get_real(r2, 46, 5, 3, "smallest time step");
    d.cyc.gf = get_real(r2, 51, 10, 4, "GF");
    d.dfm.redlt = get_real(r2, 61, 10, 4, "REDLT");
    d.dx.scale = get_real(r2, 71, 10, 4, "SCALE");

    // Entry 201 holds the number of observation elements. It is cleared first so that any other
    // ELST leaves a count of zero.
    d.steprk2[201] = 0;
    // The match is exact, so the text must be in lower case and fill the five columns.
    if (d.step == "wdata") {
        i64 n = 0;
        get_free(rd, {&n}, "PARAM observation count", true);
        if (n < 0) input_error(FLOW_INP, rd.file().position(), "PARAM observation count", "the count is negative");
        if (n > MAX_OBSERVATION)
            over_limit("PARAM", "ELST = wdata asks for " + num(n) + " observation elements; at most " +
                                    num(MAX_OBSERVATION) + " can be given");
        d.steprk2[201] = n;
        for (i64 i = 1; i <= n; ++i)
            d.steprk1[static_cast<std::size_t>(i)] = text(rd.next("PARAM observation element name", 0), 1, 5);
        open_series_file(r, "GASOBS.DAT");
    }

    // DELTEN has two meanings. Zero or more is the step itself; a negative value gives the number
    // of records of prescribed steps that follow.
    if (d.dtdm.delten >= 0.0) {
        d.tdlt.nrec = 0;
    } else {
        // A value such as -0.5 would be cut to zero records, leaving no first step to take below.
        if (d.dtdm.delten > -1.0)
            input_error(FLOW_INP, r2.line, "columns 21-30 (DELTEN)",
                        "a negative DELTEN gives the number of records of prescribed time steps and must be "
                        "-1 or less");
        // The fraction is dropped: -2.7 asks for 2 records, hence 16 steps.
        const double nrec = std::trunc(-d.dtdm.delten);
        // The limit is tested on the real number, before the conversion, because a huge value
        // might not fit an integer.
        if (nrec > static_cast<double>(MAX_STEP_RECORDS))
            over_limit("PARAM", "DELTEN = " + fmt::G(d.dtdm.delten, 12, 5) + " asks for more than " +
                                    num(MAX_STEP_RECORDS) + " records of prescribed time steps (at most 100 steps)");
        d.tdlt.nrec = static_cast<i64>(nrec);
        const auto steps = get_reals(rd, 8 * d.tdlt.nrec, 8, 10, 4, "PARAM prescribed time steps");
        for (std::size_t i = 0; i < steps.size(); ++i) d.tdlt.dlt[i + 1] = steps[i];
        // From here on DELTEN is the length of the first step again; the number of records
        // survives in nrec alone.
        d.dtdm.delten = d.tdlt.dlt[1];
    }

    const Rec r3 = rd.next("PARAM record 3");
    d.contst.re1 = get_real(r3, 1, 10, 4, "RE1");
    d.contst.re2 = get_real(r3, 11, 10, 4, "RE2");
    d.ammis.u = get_real(r3, 21, 10, 4, "U");
    d.dg.wup = get_real(r3, 31, 10, 4, "WUP");
    d.dg.wnr = get_real(r3, 41, 10, 4, "WNR");
    d.contst.dfac = get_real(r3, 51, 10, 4, "DFAC");
    d.dtdm.for_ = get_real(r3, 61, 10, 4, "FOR");

    // Has to follow the third record, because fields left at zero in all three records are filled
    // in here.
    param_defaults(r);
    d.cyc.kcyc = d.cyc.iter = d.cyc.iterc = 0;
    d.cyc.tstart = d.pov6;

    // The count comes from MULTI, or is NK + 1 without one. With NK = 3 it is 4, which fills one
    // record of four 20-column fields. It is tested before reading so that the values cannot run
    // past the space for them.
    const i64 n = d.nnn.nvar_init;
    if (n > MAX_INIT_VARS)
        over_limit("PARAM", "record 4 would hold " + num(n) + " default initial values; at most " +
                                num(MAX_INIT_VARS) + " fit (check MULTI)");
    const auto dep = get_reals(rd, n, 4, 20, 13, "PARAM record 4 (DEP)");
    for (std::size_t i = 0; i < dep.size(); ++i) d.defini[i + 1] = dep[i];
}

// Stores the dimensions without judging them; check_dimensions does that separately. Blocks that
// size their records from NK, NPH or the number of initial values must come after this one.
void multi(Run& r, Reader& rd) {
    auto& d = r.drv;
    const Rec rec = rd.next("MULTI record");
    d.nn.nk = get_int(rec, 1, 5, "NK");
    d.nn.neq = get_int(rec, 6, 5, "NEQ");
    d.nn.nph = get_int(rec, 11, 5, "NPH");
    d.nn.nb = get_int(rec, 16, 5, "NB");
    d.nnn.nk_init = get_int(rec, 21, 5, "initial-condition components");
    // Kept so that check_dimensions can name this record in its message, although it works after
    // the record is gone.
    d.inp.multi_line = rec.line;
    derived_dimensions(r);
    // A zero count means the same components as NK, so with NK = 3 four values per element are
    // expected. NK must be read before this line.
    if (d.nnn.nk_init == 0) d.nnn.nk_init = d.nn.nk;
    d.nnn.nvar_init = d.nnn.nk_init + 1;
}

void times(Run& r, Reader& rd) {
    auto& t = r.drv.tim;
    const Rec rec = rd.next("TIMES record 1");
    const i64 given = get_int(rec, 1, 5, "number of times given");
    const i64 total = get_int(rec, 6, 5, "total number of print times");
    t.dt_after_print = get_real(rec, 11, 10, 4, "largest step after a print time");
    const double incr = get_real(rec, 21, 10, 4, "time increment");
    if (given < 0) input_error(FLOW_INP, rec.line, "columns 1-5 (number of times given)", "the count is negative");
    if (given > MAX_PRINT_TIMES)
        over_limit("TIMES", num(given) + " print times given; at most " + num(MAX_PRINT_TIMES));
    // Times are generated when more are wanted than given and the increment is positive. Otherwise
    // the total is ignored, which is also why it is checked against the limit just in the
    // generating case.
    const bool generate = total > given && incr > 0.0;
    if (generate && total > MAX_PRINT_TIMES)
        over_limit("TIMES", num(total) + " print times wanted; at most " + num(MAX_PRINT_TIMES));
    const auto v = get_reals(rd, given, 8, 10, 4, "TIMES print times");
    for (std::size_t i = 0; i < v.size(); ++i) t.t[i + 1] = v[i];
    t.n_print = given;
    if (generate) {
        // Each new time builds on the one before. Given 100 and 200, a total of 4 and an increment
        // of 50, the list continues with 250 and 300.
        for (i64 i = given + 1; i <= total; ++i)
            t.t[static_cast<std::size_t>(i)] = t.t[static_cast<std::size_t>(i - 1)] + incr;
        t.n_print = total;
    }
}

void selec(Run& r, Reader& rd) {
    auto& e = r.drv.eosel;
    const Rec rec = rd.next("SELEC record 1");
    // Field k starts in column 5k - 4: IE(2) in column 6, IE(16) in column 76.
    for (int k = 1; k <= 16; ++k) e.ie[static_cast<std::size_t>(k)] = get_int(rec, 5 * k - 4, 5, "IE(" + num(k) + ")");
    // IE(1) is the number of records that follow. Zero or a negative value still means one, so a
    // record of FE values has to be present in every SELEC block.
    const i64 n = e.ie[1] < 1 ? 1 : e.ie[1];
    if (n > MAX_SELEC_RECORDS) {
        // The warning goes to the printout as well, before over_limit reports the same excess.
        r.out().write(" WWWWW WARNING WWWWW: IE(1) =" + fmt::I(n, 5) +
                      " IN BLOCK *SELEC* IS TOO LARGE; CAN READ AT MOST 64 RECORDS");
        r.out().write("");
        over_limit("SELEC", "IE(1) = " + num(n) + " records of FE values; at most " + num(MAX_SELEC_RECORDS) +
                                " records (512 values) can be read");
    }
    const auto fe = get_reals(rd, 8 * n, 8, 10, 4, "SELEC FE values");
    for (std::size_t i = 0; i < fe.size(); ++i) e.fe[i + 1] = fe[i];
}

void solvr(Run& r, Reader& rd) {
    auto& d = r.drv;
    d.solvr1.have_solvr = 1;
    const Rec rec = rd.next("SOLVR record");
    d.solvr1.matslv = get_int(rec, 1, 1, "MATSLV");
    const std::string z = text(rec, 4, 2), o = text(rec, 9, 2);
    // Makes sure that positions 2 to 5 exist before they are set; new positions are filled with
    // blanks.
    d.solvr3.resize(11, ' ');
    // The two texts are stored in the reverse of their input order: columns 4-5 go to positions 4
    // and 5, columns 9-10 to positions 2 and 3.
    d.solvr3[4] = z[0];
    d.solvr3[5] = z[1];
    d.solvr3[2] = o[0];
    d.solvr3[3] = o[1];
    d.solvr2.ritmax = get_real(rec, 11, 10, 4, "RITMAX");
    d.solvr2.closur = get_real(rec, 21, 10, 4, "CLOSUR");
}

// All 30 options are replaced, so the starting values of MOPR(1) and MOPR(4) do not survive a
// REACT block that leaves those columns at zero.
void react(Run& r, Reader& rd) {
    const Rec rec = rd.next("REACT record");
    for (int k = 1; k <= 30; ++k)
        r.drv.mop_react.mopr[static_cast<std::size_t>(k)] = get_int(rec, k, 1, "MOPR(" + num(k) + ")");
}

void outpt(Run& r, Reader& rd) {
    auto& p = r.drv.plotting;
    get_free(rd, {&p.format, &p.nx, &p.ny, &p.nz}, "OUTPT record", false);
}

void diffu(Run& r, Reader& rd) {
    auto& d = r.drv;
    // Counts the DIFFU blocks, so anything above zero shows that coefficients were given.
    d.dipa1 += 1;
    // Tested before any value is stored, because the loops below run to NK and NPH and would
    // otherwise leave the table.
    if (d.nn.nk > MAX_DIFFU_NK || d.nn.nph > MAX_DIFFU_NPH)
        over_limit("DIFFU", "NK = " + num(d.nn.nk) + " and NPH = " + num(d.nn.nph) +
                                " (MULTI); diffusion coefficients are held for at most 5 components and 3 phases");
    for (i64 k = 1; k <= d.nn.nk; ++k) {
        d.dx.work = k;
        const Rec rec = rd.next("DIFFU record of component " + num(k));
        // Phase p starts in column 10p - 9, so phase 3 is read from columns 21-30. One record is
        // needed for each component, even if its coefficients are zero.
        for (i64 p = 1; p <= d.nn.nph; ++p)
            d.dipa_at(p, k) = get_real(rec, static_cast<int>(10 * p - 9), 10, 4, "phase " + num(p));
    }
}

void foft(Run& r, Reader& rd) {
    auto& d = r.drv;
    i64 n = 0;
    // The loop ends at a blank name or at a full list. goft and coft read their lists in the same
    // way.
    while (n < MAX_FOFT) {
        const Rec rec = rd.next("FOFT element name", 0);
        const std::string name = text(rec, 1, 5);
        if (blank(name)) break;
        not_a_keyword(rec, "FOFT");
        d.fgt2.foft[static_cast<std::size_t>(++n)] = name;
    }
    // A shorter list has already consumed its closing blank record. A full one has not looked at
    // what follows, so that is checked here.
    if (n == MAX_FOFT) check_list_end(rd, "FOFT", MAX_FOFT, 5, "element names");
    d.fgt1.nfoft = d.fgt1.nfoft_found = n;
    // An empty block opens no file, unlike GOFT, which opens its file in any case.
    if (n != 0) open_series_file(r, "FOFT");
}

void goft(Run& r, Reader& rd) {
    auto& d = r.drv;
    open_series_file(r, "GOFT");
    i64 n = 0;
    while (n < MAX_GOFT) {
        const Rec rec = rd.next("GOFT source name", 0);
        const std::string name = text(rec, 1, 5);
        if (blank(name)) break;
        not_a_keyword(rec, "GOFT");
        d.fgt2.goft[static_cast<std::size_t>(++n)] = name;
    }
    if (n == MAX_GOFT) check_list_end(rd, "GOFT", MAX_GOFT, 5, "source names");
    // An empty list is stored as -1 to tell it from a missing block, which leaves the 0 set at the
    // start of reading.
    d.fgt1.ngoft = d.fgt1.ngoft_found = (n == 0 ? -1 : n);
}

void coft(Run& r, Reader& rd) {
    auto& d = r.drv;
    i64 n = 0;
    while (n < MAX_COFT) {
        const Rec rec = rd.next("COFT connection", 0);
        // A connection is kept as its ten columns together, two element names of five each, and
        // the list ends when all ten are blank.
        const std::string item = text(rec, 1, 10);
        if (blank(item)) break;
        not_a_keyword(rec, "COFT");
        d.fgt2.coft[static_cast<std::size_t>(++n)] = item;
    }
    if (n == MAX_COFT) check_list_end(rd, "COFT", MAX_COFT, 10, "connections");
    d.fgt3.ncoft = d.fgt3.ncoft_found = n;
    if (n != 0) open_series_file(r, "COFT");
}

}  // namespace kx::driver::inp

namespace kx::driver {

void check_dimensions(Run& r) {
    const auto& d = r.drv;
    const i64 line = d.inp.multi_line;
    // With a known MULTI line the message names the record and the columns; otherwise it gives
    // just the reason. The first mismatch ends the run, so later ones are not listed.
    auto bad = [&](const char* field, const std::string& what) {
        if (line > 0) input_error(inp::FLOW_INP, line, field, what);
        stop("Error in file flow.inp: " + what);
    };
    // The water-NaCl-CO2 module: water, salt and CO2 in a gas, an aqueous and a
    // solid phase; three equations (isothermal) or four; six secondary words per
    // phase, eight with diffusion.
    const auto& nn = d.nn;
    if (nn.nk != 3)
        bad("columns 1-5 (NK)", "NK = " + std::to_string(nn.nk) + " in the MULTI record; the fluid module has 3 mass "
                                "components (water, NaCl, CO2), so NK must be 3");
    if (nn.neq != 3 && nn.neq != 4)
        bad("columns 6-10 (NEQ)", "NEQ = " + std::to_string(nn.neq) + " in the MULTI record; the fluid module solves 3 "
                                  "(isothermal) or 4 (non-isothermal) equations per element");
    if (nn.nph != 3)
        bad("columns 11-15 (NPH)", "NPH = " + std::to_string(nn.nph) + " in the MULTI record; the fluid module has 3 phases "
                                   "(gas, aqueous, solid salt), so NPH must be 3");
    if (nn.nb != 6 && nn.nb != 8)
        bad("columns 16-20 (NB)", "NB = " + std::to_string(nn.nb) + " in the MULTI record; the fluid module keeps 6 secondary "
                                  "parameters per phase, or 8 with diffusion");
    // Initial conditions are stored NK + 1 values per element; another count
    // would shift every element's values into its neighbour's.
    if (d.nnn.nk_init != nn.nk)
        bad("columns 21-25 (initial-condition components)",
            "the initial conditions give " + std::to_string(d.nnn.nk_init) + " mass components in the MULTI record; they "
            "must give the NK = " + std::to_string(nn.nk) + " components of the fluid module (or leave the field blank)");
}

}  // namespace kx::driver
