/*
 * Reads solute.inp from top to bottom, stores its settings in the run's chemistry state and echoes
 * them to solute.out. One SoluReader holds the current record and its line number, and each
 * section takes its records through it, so the order of the section calls is the order of the
 * records in the input. Later sections lean on earlier ones: the coupling code from the options
 * decides the transport iterations, and the step-control defaults must be in place before the
 * zones may replace them. Errors in a record go through the reader's error path, which writes to
 * both listings and does not return.
 */
#include "chem_input/readsolu.hpp"

#include <cmath>
#include <string>

#include "chem_input/readsolu_reader.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

using fmt::ES;
using fmt::F;
using fmt::I;

namespace {

// Callers cut fixed columns out of the record, up to 40 names of 5 characters, so this width sets
// what they may take without a length check.
constexpr int RECLEN = 200;


}  // namespace

// ---- the record reader ----------------------------------------------------------

SoluReader::SoluReader(Run& run)
    : r(run), in(run.files.get("solute.inp")), out(run.files.get("solute.out")), log(run.files.get("runlog.out")) {}

// The line number is taken right after the read, so rec and line belong to the same record
// whenever an error is reported.
void SoluReader::raw(std::string_view what) {
    if (!in.read(rec)) eof(what);
    line = in.position();
    rec = fmt::A(rec, RECLEN);
}

// The first character can be tested without a length check because raw has already filled the
// record with blanks.
void SoluReader::next(std::string_view what) {
    for (;;) {
        raw(what);
        if (rec[0] != '#' && !blank()) return;
    }
}

ListResult SoluReader::parse(const std::vector<ListTarget>& t, std::string_view field, bool need_all) {
    return parse(rec, t, field, need_all);
}

// A token that does not fit stops the run whatever need_all says. With need_all false, the caller
// has to look at res.filled or preset its targets. A record with 7 values for 9 targets gives
// "record ends after 7 of 9 values".
ListResult SoluReader::parse(std::string_view text, const std::vector<ListTarget>& t, std::string_view field,
                             bool need_all) {
    ListResult res = list_read(text, t);
    if (res.status == ListStatus::bad_token)
        error_path(field, "value '" + res.bad + "' does not fit its target");
    if (need_all && res.status == ListStatus::end_of_file)
        error_path(field, "record ends after " + std::to_string(res.filled) + " of " + std::to_string(t.size()) +
                              " values");
    return res;
}

// The star count comes from the caller and is not worked out from the text, so a changed heading
// does not change its star line.
void SoluReader::header(std::string_view text, int stars) {
    out.write("");
    out.write(cat(" ", text));
    out.write(cat(" ", std::string(static_cast<std::size_t>(stars), '*')));
}

// Both listings must be written before input_error, since control does not come back from it. The
// line reported is that of the last record read by raw.
void SoluReader::error_path(std::string_view field, std::string_view what, std::string_view listing_text) {
    log.write(" error reading solute.inp - see solute.out");
    free(listing_text);
    out.write(cat("  last input record starts with", rec.substr(0, 40)));
    input_error("solute.inp", line, field, what);
}

// The record that is due would follow the last one read, hence the + 1.
void SoluReader::eof(std::string_view what) {
    input_error("solute.inp", in.position() + 1, what, "end of file where a record is due");
}

// ---- options to convergence ----------------------------------------------------

namespace {

// All nine values must be present. Codes are corrected before most of the echo, so the listing
// shows the values in force rather than those typed.
void options(SoluReader& rd, Run& r) {
    auto& c = r.chin;
    rd.header("Options for controlling chemical calculations:", 43);
    rd.next("options record");
    rd.parse({&c.control2(1), &c.control2(2), &r.flw.ammisc2, &c.icontrol(2), &c.trangas9, &c.icontrol(1),
              &c.control2(3), &c.ico2(1), &c.tds_react1},
             "options record");
    // With mopr[1] at 4 only code 2, monitoring, is kept; a 1 or a 3 on the record becomes 0.
    if (r.drv.mop_react.mopr[1] == 4 && c.control2(3) != 2) c.control2(3) = 0;
    // A code outside 0 to 3 falls back to the non-iterative approach, which later also fixes the
    // transport iterations at one.
    if (c.control2(1) < 0 || c.control2(1) > 3) c.control2(1) = 2;
    // Codes 0 and below name no solver either: they take the default as code 1 does.
    if (r.flw.ammisc2 <= 1 || r.flw.ammisc2 > 6) r.flw.ammisc2 = 5;
    if (c.trangas9 < 0) c.trangas9 = 0;

    switch (c.control2(1)) {
        case 0:
            rd.echo("Using full sequential iterative approach");
            rd.out.write("    between transport and chemistry (not flow)");
            break;
        case 1:
            rd.echo("Using sequential partly-iterative approach");
            rd.out.write("    between transport and chemistry (not flow)");
            break;
        case 2: rd.echo("Using sequential non-iterative approach"); break;
        // Only code 3 gets here, as the range check above has replaced the others.
        default:
            rd.echo("Using full sequential iterative approach");
            rd.out.write("    between transport, chemistry, and flow");
            break;
    }
    if (r.flw.ammisc2 == 5)
        rd.echo("BiConjugate Gradient Squared Solver (5 = default)");
    else
        rd.echo("Transport Solver = " + I(r.flw.ammisc2, 2) + " See DRAVO2 V2 Manual");
    // The text has to be chosen before the next statement, which turns a 0 into 1 and so hides
    // that the default was asked for.
    rd.echo(c.icontrol(2) == 0 ? "Default 1 Iteration: DH and Chemical Solver" : "Iterations: DH and Chemical Solver");
    if (c.icontrol(2) < 1) c.icontrol(2) = 1;
    rd.echo("Flag for gas species transport (0=off/1=on)=" + I(c.trangas9, 3));
    if (c.icontrol(1) == 0)
        rd.echo("Print chemical speciation results at each grid block and each time step:  No");
    else if (c.icontrol(1) == 1)
        rd.echo("Print chemical speciation results at each grid block and each time step:  Yes");
    else
        rd.echo("Print chemical speciation results at specified grid blocks and specified times");
    switch (c.control2(3)) {
        case 0: rd.echo("Not calculating porosity and permeability changes due to mineral dis/pre"); break;
        case 1: rd.echo("Calculate porosity and permeability changes and affect fluid flow "); break;
        case 2: rd.echo("Monitor porosity and permeability changes but do not affect fluid flow "); break;
        case 3:
            rd.echo("Calculate porosity and permeability changes and update liquid saturation due to porosity changes ");
            break;
        default: break;
    }
    switch (c.ico2(1)) {
        case 0: rd.echo("CO2 and H2O reaction sources are not considered in flow "); break;
        case 1: rd.echo("CO2 reaction sources included in flow (FLMB, FLUMY, or FLUMQ modules)"); break;
        case 2:
            rd.echo("CO2 and H2O reaction sources included in flow (H2O for all EOS; FLMB, FLUMY, or FLUMQ modules)");
            break;
        case 3:
            rd.echo("Mineral CO2 and H2O reaction sources included in flow (H2O for all EOS; FLMB, FLUMY, or FLUMQ "
                    "modules)");
            break;
        default: break;
    }
    if (c.tds_react1 == 2)
        rd.echo("Consider aqueous density changes due to  reactions (only for FLUMQ module now");
    else
        rd.echo("Do not consider aqueous density changes due to  reactions");
}

// Four values are required. A fifth is looked for only when mopr[26] is above 0, and it may be
// left out even then.
void constraints(SoluReader& rd, Run& r) {
    auto& c = r.chin;
    rd.header("Constraints for chemistry solver:", 33);
    rd.next("constraints record");
    // The fourth value must stand on the record, but nothing uses it; it only keeps the later
    // value in its place.
    double unused = 0.0;
    rd.parse({&c.constraints(1), &r.drv.rcontrol, &c.constraints(2), &unused}, "constraints record");
    // The same record is parsed again with one more target. list_read is called directly because
    // parse, with its default, would reject a record of four values.
    if (r.drv.mop_react.mopr[26] > 0) {
        double fifth = c.constraints(4);
        const ListResult res = list_read(rd.rec, {&c.constraints(1), &r.drv.rcontrol, &c.constraints(2), &unused, &fifth});
        // The first four values have already passed the parse above, so a bad token here can only
        // be the fifth.
        if (res.status == ListStatus::bad_token)
            input_error("solute.inp", rd.line, "constraints value 5", "'" + res.bad + "' is not a number");
        if (res.filled >= 5) c.constraints(4) = fifth;
    }
    // Written as a negated comparison so that NaN is rejected too. The logarithm below needs a
    // positive argument; a limit of 10 is stored as 1.
    if (!(c.constraints(2) > 0.0))
        rd.error_path("maximum ionic strength", "the maximum stoichiometric ionic strength must be positive",
                      "maximum stoichiometric ionic strength must be positive");
    c.constraints(3) = std::log10(c.constraints(2));

    rd.echo("Minimum liquid saturation = " + ES(c.constraints(1), 11, 4));
    // The sign picks what is limited and the size is the factor: -0.5 limits aqueous species at
    // 0.50, while 0.5 limits the gas as well.
    const double rc = r.drv.rcontrol;
    if (rc == 0.0)
        rd.echo("No Courant number limitation on transport time steps");
    else if (rc < 0.0)
        rd.echo("Transport time steps for aq. species limited by " + F(-rc, 5, 2) + " x  Courant number");
    else
        rd.echo("Transport time steps for aq. species and gaslimited by " + F(rc, 5, 2) + " x  Courant number");
    rd.echo("Maximum stoichiometric ionic strength = " + ES(c.constraints(2), 11, 4));
}

void file_names(SoluReader& rd, Run& r) {
    auto& c = r.chin;
    rd.header("Input and output file names:", 27);
    // Both defaults are set before any record is read, because the output names below are compared
    // with them.
    c.thermodat(1) = fmt::A("thermok.dat", 20);
    c.thermodat(2) = fmt::A("data0.ypf", 20);
    rd.next("database name record");
    // Kept now because the next read moves rd.line on to another record.
    c.thermodat_line = rd.line;
    std::string name = c.thermodat(1);
    const ListResult res = rd.parse({&name}, "database name", false);
    // A record that yields no value leaves the default database name in place.
    if (res.filled > 0) {
        name = fmt::A(name, 20);
        if (name.find_first_not_of(' ') == std::string::npos)
            rd.error_path("database name", "blank database file name", "blank database file name");
        c.thermodat(1) = name;
    }
    rd.echo("Thermo. database: " + c.thermodat(1));

    struct Out {
        const char* label;
        std::size_t at;
        const char* what;
    };
    // The entries follow the order of the records, not that of the offsets: the time-series name
    // is read last but is stored at 40, between the aqueous and mineral names. Moving an entry
    // changes which record it takes.
    static constexpr Out outs[5] = {
        {"Iteration info:   ", 0, "iteration file name"},
        {"Plot aqueous:     ", 20, "aqueous plot file name"},
        {"Plot minerals:    ", 60, "mineral plot file name"},
        {"Plot gas:         ", 80, "gas plot file name"},
        {"Plot time series: ", 40, "time-series file name"},
    };
    for (const Out& o : outs) {
        rd.next(o.what);
        const std::string field = rd.rec.substr(0, 20);
        std::string path = field;
        // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole string is erased and the test below sees an empty path.
        path.erase(path.find_last_not_of(' ') + 1);
        if (path.empty())
            rd.error_path(o.what, "columns 1-20 are blank", "blank output file name in columns 1-20");
        // A name the run already has open (the input itself, the listings, an
        // earlier output file) or an input read later would be overwritten.
        auto trim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
        if ((r.files.has(path) && r.files.get(path).is_open()) || path == trim(c.thermodat(1)) ||
            path == trim(c.thermodat(2)) || path == "chemical.inp")
            rd.error_path(o.what, "'" + path + "' is already in use by this run",
                          "output file name already in use: " + path);
        // The blank-filled field goes in, not the trimmed path: 20 characters replace 20, so the
        // names behind it do not shift.
        c.chfiles.replace(o.at, 20, field);
        rd.echo(std::string(o.label) + field);
        // Opening at once, inside the loop, is what lets the check above catch the same name on a
        // later record.
        r.files.get(path).open_new();
    }
    const i64 mopr8 = r.drv.mop_react.mopr[8];
    // The levels add up: 1 opens min_SI.tec, 2 also rctn_rate.tec, and 3 or more all three.
    if (mopr8 > 0) {
        r.files.get("min_SI.tec").open_new();
        if (r.drv.eos_indicator >= 13 && r.drv.eos_indicator <= 16) r.files.get("CO2trap_tim.out").open_new();
    }
    if (mopr8 > 1) r.files.get("rctn_rate.tec").open_new();
    if (mopr8 > 2) r.files.get("rct_sfarea.tec").open_new();
}

void weighting(SoluReader& rd, Run& r) {
    auto& c = r.chin;
    rd.header("Time/space weighting factors and diffusion coefficients:", 55);
    // These presets must come before the parse, which accepts a record that ends early.
    c.aqdiffus_last(1) = 0.0;
    c.aqdiffus_last(2) = 0.0;
    c.aqdiffus_last(3) = 1.0;
    rd.next("weighting and diffusion record");
    // Text from "!" on is a remark. Without one, find gives npos and substr takes the whole
    // record.
    std::string text = rd.rec.substr(0, rd.rec.find('!'));
    rd.parse(text,
             {&c.kk1(2), &c.kk1(3), &c.kk1(4), &c.trangas8.last, &c.aqdiffus_last(1), &c.aqdiffus_last(2),
              &c.aqdiffus_last(3)},
             "weighting and diffusion record", false);
    if (c.kk1(2) < 0.0 || c.kk1(2) > 1.0) c.kk1(2) = 1.0;
    if (c.kk1(3) < 0.0 || c.kk1(3) > 1.0) c.kk1(3) = 1.0;
    // The sign of the fourth factor is a switch and must be read before fabs removes it: -1e-9
    // gives kk1(5) = 10000 and kk1(4) = 1e-9.
    c.kk1(5) = c.kk1(4) < 0.0 ? 10000.0 : 0.0;
    c.kk1(4) = std::fabs(c.kk1(4));
    rd.echo("     WTIME      WUPC    DIFUN     DIFUNG ");
    rd.echo(F(c.kk1(2), 10, 2) + F(c.kk1(3), 10, 2) + ES(c.kk1(4), 11, 3) + ES(c.trangas8.last, 11, 3));
}

void convergence(SoluReader& rd, Run& r) {
    auto& c = r.chin;
    rd.header("Convergence tolerance data:", 26);
    rd.next("convergence record");
    rd.parse({&c.iconvergence(2), &c.convergence(2), &c.iconvergence(3), &c.convergence(3), &c.convergence(5),
              &c.tol_steady(1), &c.tol_steady(2)},
             "convergence record");
    if (c.convergence(5) <= 0.0) c.convergence(5) = 1e-8;
    // The non-iterative approach makes one transport pass whatever the record says. This relies on
    // options having run first.
    if (c.control2(1) == 2) c.iconvergence(2) = 1;
    rd.echo("Maximum iterations for solving transport    =" + I(c.iconvergence(2), 5));
    rd.echo("Relative tolerance for solving transport    =" + ES(c.convergence(2), 10, 3));
    rd.echo("Maximum iterations for whole chemical system=" + I(c.iconvergence(3), 5));
    rd.echo("Relative tolerance for whole chemical system=" + ES(c.convergence(3), 10, 3));
    rd.echo("(absolute mass action tolerance set at min. 1.E-6)");
    rd.echo("Absolute mass balance tolerance   =" + ES(c.convergence(5), 10, 3));
    rd.echo("Rel. conc change tolerance for steady-state =" + ES(c.tol_steady(1), 10, 3));
    rd.echo("Rel. diss/ppt rate change tolerance for steady-state =" + ES(c.tol_steady(2), 10, 3));

    // Default step factors and iteration counts. The step-control block of the zones section may
    // overwrite them, so they have to be set before it is read.
    const double f[6] = {2.0, 1.5, 1.0, 0.8, 0.6, 0.5};
    const i64 m[4] = {30, 50, 75, 100};
    for (i64 k = 1; k <= 6; ++k) c.fchemconv(k) = f[k - 1];
    for (i64 k = 1; k <= 4; ++k) c.mchemconv(k) = m[k - 1];
}

}  // namespace

void readsolu(Run& r) {
    r.vers.call("readsolu", "readsolu   1.0    21 December 2026", "Read transport and chemistry control input");
    SoluReader rd(r);
    rd.in.open_old();
    rd.out.open_new();
    rd.log.open_new();
    r.say("   --> reading solute transport input (solute.inp)");
    for (RecordFile* f : {&rd.out, &rd.log}) {
        f->write(std::string("  KALVENTRIX V4.13omp : ") + (f == &rd.out ? "solute.out" : "runlog.out"));
        f->write("");
        f->write("  ---> start reading solute.inp");
    }
    // These notices were gathered before the run log was opened above, so this is the first point
    // at which they can be written to it.
    for (const auto& notice : r.drv.ignored_sources) rd.log.write(notice);

    rd.next("title");
    const std::string title = rd.rec.substr(0, 82);
    // The title goes behind the five file names of 20 characters, which fill positions 0 to 99.
    r.chin.chfiles.replace(100, 82, title);
    rd.out.write(cat(" ", title));
    rd.out.write("");
    rd.out.write(std::string(17, ' ') + "****** Writing solute transport input ******");
    rd.out.write("");
    // This record is passed over whatever it holds. It is read with raw because next could skip it
    // and take the options record instead.
    rd.raw("record after the title");

    options(rd, r);
    constraints(rd, r);
    file_names(rd, r);
    weighting(rd, r);
    convergence(rd, r);
    readsolu_output_selection(rd);
    // Must stay last, since it closes the input and both listings.
    readsolu_zones(rd);
}

}  // namespace kx::chem_input
