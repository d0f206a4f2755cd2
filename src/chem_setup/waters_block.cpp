// The waters block of chemical.inp: every initial and injection water is
// read, speciated, listed and stored.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "chem_output/chdump.hpp"
#include "chem_setup/chem_inp.hpp"
#include "chem_setup/waters.hpp"
#include "common/fixed_format.hpp"
#include "common/run.hpp"
#include "geochem/workspace.hpp"

namespace kx::chem_setup {

namespace {

// The search covers the first 20 characters and needs the star inside its quotes. On the count
// record a match leaves both counts at 0, so no water is read.
bool has_quoted_star(std::string_view rec) {
    return rec.substr(0, std::min<std::size_t>(rec.size(), 20)).find("'*'") != std::string_view::npos;
}

// The block's read error: its lines, then the stop naming the line and item.
[[noreturn]] void water_read_error(ChemInp& rd, i64 number, std::string_view item, std::string_view what) {
    rd.log.write("error reading initial water zone in chemical.inp");
    rd.out.write("error reading initial water zone=" + fmt::I(number, 5));
    rd.out.write("last input record starts with: " + rd.rec.substr(0, std::min<std::size_t>(rd.rec.size(), 40)));
    rd.stop(item, what);
}

// Parses the record in hand; a bad value, or with need_all a record that
// ends before the last item, is the block's read error.
ListResult parse_water(ChemInp& rd, i64 number, const std::vector<std::pair<const char*, ListTarget>>& items,
                       bool need_all) {
    std::vector<ListTarget> t;
    // The targets keep the order of items, so res.filled, the number already set, is also the
    // index of the first item not read: with three items and two filled, items[2] names the
    // culprit.
    for (const auto& i : items) t.push_back(i.second);
    const ListResult res = list_read(rd.rec, t);
    const auto k = static_cast<std::size_t>(res.filled);
    const char* item = k < items.size() ? items[k].first : "record";
    if (res.status == ListStatus::bad_token) water_read_error(rd, number, item, "value '" + res.bad + "' cannot be read");
    // With need_all false a short record is accepted and the remaining items keep the caller's
    // values. The water header relies on this: a record with the number alone leaves 25 C and 1
    // bar from WaterInput.
    if (need_all && res.status == ListStatus::end_of_file)
        water_read_error(rd, number, item, "the record ends before this item");
    return res;
}

// A fatal error of a water: the screen line, its lines to both listings, the stop.
[[noreturn]] void water_error(ChemInp& rd, const std::vector<std::string>& lines, std::string_view item,
                              std::string_view what) {
    rd.screen_error();
    for (const auto& l : lines) rd.both(l);
    rd.stop(item, what);
}

// Ionic strength of the speciated water before any cap: half the sum of
// z^2 m over the aqueous primaries (not water or the electron) and complexes.
double stoichiometric_ionic_strength(const Run& r, const geochem::Workspace& w) {
    // Column 1 of chemcons2 holds z^2, with the complexes after the npri primaries. Primaries
    // whose aqkin16 is 2 or more are left out too. Example: 0.1 of a charge 2 ion and 0.2 of a
    // charge -1 ion give 0.5 * (4 * 0.1 + 1 * 0.2) = 0.3.
    const auto& ci = r.chin;
    const i64 nh2o = ci.ichemcons.nh2o(), ne = ci.ichemcons.ne();
    double s = 0.0;
    for (i64 i = 1; i <= w.n.npaq; ++i)
        if (i != nh2o && i != ne && r.chs.aqkin16(i) < 2) s += ci.chemcons2(i, 1) * w.cp(i);
    for (i64 k = 1; k <= w.n.naqx; ++k) s += ci.chemcons2(w.n.npri + k, 1) * w.cs(k);
    return 0.5 * s;
}

}  // namespace

WaterTallies read_waters(ChemInp& rd) {
    // This workspace ends with the call; the results survive in the Run and in the returned
    // tallies.
    geochem::Workspace w;
    return read_waters(rd, w);
}

// Each water goes through header, species records, speciation, report and storage before the next
// is read. All of them share w, so a result has to be stored before the next speciation overwrites
// it. Initial waters come first in the input, injection waters after them.
WaterTallies read_waters(ChemInp& rd, geochem::Workspace& w) {
    Run& r = rd.r;
    const auto& ci = r.chin;
    WaterTallies t;
    auto& nwater = t.nwater;
    // The species counts taken from w.n on the next line are set here, so the order matters.
    geochem::size_workspace(w, r);
    const i64 npri = w.n.npri, nmin = w.n.nmin, ngas = w.n.ngas;

    rd.chem("");
    rd.chem(std::string(80, '-'));
    rd.chem("INITIAL AND INJECTION WATER TYPES");
    rd.skip_comments("numbers of initial and injection waters");
    i64 niw = 0, nbw = 0;
    if (!has_quoted_star(rd.rec))
        parse_water(rd, 0, {{"number of initial waters", &niw}, {"number of injection waters", &nbw}}, true);
    // Each count is tested by itself because the loop runs to their sum: 3 and -1 would otherwise
    // pass as two waters.
    if (niw < 0 || nbw < 0) water_read_error(rd, 0, "number of waters", "a count of waters is negative");
    if (nbw > MAX_INJ) {
        rd.screen_error();
        for (RecordFile* f : {&rd.out, &rd.log}) {
            f->write("");
            f->write(" Error: MBOUND(parameter of adjustable array)");
            f->write("   should be greater than____" + fmt::I(nbw, 4));
        }
        rd.stop("number of injection waters", "more than 20 injection waters");
    }
    nwater(3) = niw;
    nwater(4) = nbw;

    i64 sum_iter = 0;
    // Two separate registers, so an initial water 1 and an injection water 1 can stand in the same
    // input.
    SeenNumbers seen_initial("initial water"), seen_injection("injection water");
    for (i64 wn = 1; wn <= niw + nbw; ++wn) {
        nwater(1) = wn;
        // With niw = 2 and nbw = 3, waters 1 and 2 are initial and 3 to 5 are injection waters,
        // stored as 1 to 3 through wn - niw.
        const bool initial = wn <= niw;

        // header
        WaterInput in;
        in.c.resize(npri);
        in.guess.resize(npri, 0.0);
        rd.skip_comments("water header");
        parse_water(rd, nwater(2), {{"water number", &in.number}, {"temperature", &in.t}, {"pressure", &in.p}}, false);
        nwater(2) = in.number;
        // A negative number announces a rock name as fourth item. The record is still in hand, so
        // it is parsed again from its start with the longer item list.
        if (initial && in.number < 0) {
            std::string rock;
            parse_water(rd, nwater(2),
                        {{"water number", &in.number}, {"temperature", &in.t}, {"pressure", &in.p}, {"rock name", &rock}},
                        false);
            in.rock = rock.substr(0, std::min<std::size_t>(rock.size(), 5));
            rd.chem(" Initial Water Type and Rock Name= " + fmt::I(wn, 3) + "  " + fmt::A(in.rock, 5));
            const std::string rk = chem_input::rtrim(in.rock);
            // A named rock is registered by its name and not by its number, so waters of different
            // rocks may share one negative number. A blank name falls back to the number.
            if (rk.empty())
                seen_initial.check(rd, in.number, "water number");
            else
                seen_initial.check(rd, "rock " + rk, "for rock " + rk, "rock name");
        } else if (initial) {
            rd.chem(" Initial Water Type = " + fmt::I(in.number, 3));
            seen_initial.check(rd, in.number, "water number");
        } else {
            rd.chem(" Injection Water Type = " + fmt::I(in.number, 3));
            seen_injection.check(rd, in.number, "water number");
        }
        // Written as a negated comparison so that a temperature that is not a number is stopped as
        // well.
        if (!(in.t > -273.15)) {
            std::ostringstream tc;
            tc << in.t;
            water_error(rd, {"", " Error: water temperature at or below absolute zero: " + fmt::F(in.t, 10, 3) + " C"},
                        "temperature", "water temperature " + tc.str() + " C is at or below absolute zero (-273.15 C)");
        }
        in.p = water_pressure(r, in.t, in.p, in.psat);
        rd.chem(" water temperature (C)= " + fmt::F(in.t, 8, 3));
        rd.chem(" water pressure (bar) = " + fmt::F(in.p, 8, 3));
        rd.chem(std::string(10, ' ') + "icon" + std::string(8, ' ') + "guess" + std::string(12, ' ') + "ctot" +
                std::string(9, ' ') + "fix   log(Q/K)");

        // species records
        std::vector<bool> given(static_cast<std::size_t>(npri + 1), false);
        i64 found = 0;
        rd.skip_comments("water species record");
        while (!rd.terminator()) {
            std::string name, fixname;
            i64 icon = 0;
            double guess = 0.0, ctot = 0.0, value = 0.0;
            parse_water(rd, nwater(2), {{"species name", &name}, {"constraint type", &icon}, {"initial guess", &guess},
                             {"constraint value", &ctot}, {"mineral or gas name", &fixname}, {"log(Q/K)", &value}},
                        true);
            rd.chem(fmt::A(name, 15) + fmt::I(icon, 2) + "    " + fmt::ES(guess, 11, 4) + "    " + fmt::ES(ctot, 11, 4) +
                    "  " + fmt::A(fixname, 20) + " " + fmt::ES(value, 10, 3));
            const std::string nm = name20(name);
            i64 i = 0;
            // The search ends at the first match. A name that matches no primary species leaves i
            // at 0: its record is listed but adds nothing to the water or to found.
            for (i64 j = 1; j <= npri && i == 0; ++j)
                if (chem_input::same_name(ci.names(j), nm)) i = j;
            if (i != 0) {
                if (given[static_cast<std::size_t>(i)])
                    water_error(rd, {"water composition: " + nm + " is given twice"}, "species name",
                                "primary species " + nm + " given twice in one water");
                given[static_cast<std::size_t>(i)] = true;
                ++found;
                // The conversion rewrites icon, guess and ctot in place, so it has to come before
                // they are stored; the line listed above shows them as read.
                if (icon == 0 && !convert_type0(nm, ci.molweight(i), icon, guess, ctot))
                    water_error(rd, {"water composition: " + nm + " has no molecular weight for icon=0"},
                                "constraint type", "type 0 needs the molecular weight of " + nm);
                in.c.icon(i) = icon;
                in.guess(i) = guess;
                in.c.ctot(i) = ctot;
                in.c.mineral(i) = in.c.gas(i) = 0;
                if (icon == 2) {
                    const std::string fx = name20(fixname);
                    // Column 1 of a slots row is the number of primary species in the mineral or
                    // gas, and their indices follow. A row 2, 3, 7 contains species 7, found at q
                    // = 2 in column 3.
                    auto contains = [&](const Arr2<i64>& slots, i64 row) {
                        for (i64 q = 1; q <= slots(row, 1); ++q)
                            if (slots(row, 1 + q) == i) return true;
                        return false;
                    };
                    bool matched = false, holds = true;
                    // The loop does not stop at a match: of several minerals with this name the
                    // last is taken, and holds describes that one. A gas of the same name,
                    // searched next, replaces both.
                    for (i64 g = 1; g <= nmin; ++g)
                        if (chem_input::same_name(ci.names(540 + g), fx)) {
                            in.c.mineral(i) = g;
                            in.c.target(i) = value;
                            matched = true;
                            holds = contains(ci.ichemnode.min, g);
                        }
                    for (i64 g = 1; g <= ngas; ++g)
                        if (chem_input::same_name(ci.names(600 + g), fx)) {
                            in.c.gas(i) = g;
                            in.c.target(i) = value;
                            matched = true;
                            holds = contains(ci.ichemnode.gas, g);
                        }
                    if (!matched)
                        water_error(rd,
                                    {" water composition: " + nm + " icon=2" +
                                     " cannot find mineral or gas specified to fix this species"},
                                    "mineral or gas name", "no mineral or gas named " + fx);
                    if (!holds)
                        water_error(rd,
                                    {" water composition: " + nm + " fixed by " + fx +
                                     " the mineral or gas specified does not contain " + nm},
                                    "mineral or gas name", fx + " does not contain " + nm);
                    if (in.c.gas(i) > 0 && in.c.mineral(i) > 0) in.c.mineral(i) = 0;   // the gas found last holds
                }
            }
            rd.next("water species record");
        }
        if (found != npri)
            water_error(rd, {"error in number of primary species in zone=" + fmt::I(wn, 5)}, "species records",
                        "water " + std::to_string(wn) + " does not give every primary species once");

        i64 iter = 0;
        const bool ok = speciate_water(r, in, w, iter);
        // the speciation report of the water, converged or not
        {
            // The report comes before the convergence test so that a failed water can still be
            // examined in the listing. tot_sys points into w, which must stay unchanged until
            // chdump returns.
            chem_output::ChdumpInput d = chem_output::workspace_report(w);
            d.iterations = iter;
            d.block = 0;
            d.time = 0.0;
            d.tc = in.t;
            d.p_bar = in.p;
            d.tot_sys = &w.U2;
            d.water_running = wn;
            d.water_number = in.number;
            d.initial_waters = niw;
            chem_output::chdump(r, d);
        }
        if (!ok)
            water_error(rd,
                        {"", "  ERROR (convergence problem in initialization of water composition)",
                         "     Please adjust convergence criteria regarding chemical iteration",
                         "   and initial guess of concentration of primary species"},
                        "water", "the speciation of water " + std::to_string(wn) + " did not converge");
        // Tested after convergence, on the sum without a cap, since a capped value could not show
        // that the limit is passed.
        if (stoichiometric_ionic_strength(r, w) > ci.constraints(2)) {
            rd.screen_error();
            rd.log.write(" Maximum ionic strength (stimax) exceeded");
            rd.stop("water", "the ionic strength of water " + std::to_string(wn) + " exceeds the maximum");
        }
        t.max_iter = std::max(t.max_iter, iter);
        t.max_iter2 = t.max_iter;
        sum_iter += iter;
        // Overwritten by each water, so the types of the last one remain. The array has 45 places,
        // which npri must not exceed.
        for (i64 i = 1; i <= npri; ++i) t.icon(i) = in.c.icon(i);

        if (initial)
            store_initial_water(r, wn, in, w);
        else
            store_injection_water(r, wn - niw, w);
    }
    // Ends one past the last water, as a finished loop counter would: 3 initial and 2 injection
    // waters leave 6.
    nwater(1) = niw + nbw + 1;
    // The division is done in floating point and skipped without waters. Iteration counts 12, 9
    // and 16 give 37 / 3 = 12.33.
    t.mean_iter = niw + nbw > 0 ? static_cast<double>(sum_iter) / static_cast<double>(niw + nbw) : 0.0;

    rd.chem("");
    rd.chem("     Number of initial waters:    " + fmt::I(niw, 3));
    rd.chem("     Number of injection waters: " + fmt::I(nbw, 3));
    rd.chem("");
    return t;
}

}  // namespace kx::chem_setup
