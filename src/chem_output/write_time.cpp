/*
 * Appends one row per selected grid block to the time-series file at each call, with block
 * properties, concentrations, minerals, gases and charge balance. write_time_series picks one of
 * two writers by the equation-of-state number. Both repeat the titles when header_due says so,
 * build the leading columns as text and let RowLayout format the rest, which is joined to that
 * text. The order of further_titles must match the order in which the writers push values. Both
 * share one call counter in Run, and write_time_flumq can also add grid-wide CO2 sums to a second
 * file.
 */
#include "chem_output/write_time.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "chem_output/block_values.hpp"
#include "chem_output/plot_lines.hpp"
#include "common/fixed_format.hpp"

namespace kx::chem_output {

namespace {

using fmt::AR;
using fmt::ES;
using fmt::F;

// Seconds in a year of about 365.24 days, used to print the time in years.
const double YEAR = 3.15569e7;

// Cutting comes before trimming, so a blank that the cut leaves at the end goes too: "ab cd" cut
// to 3 gives "ab". An all-blank name gives an empty string.
std::string cut(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, std::min(n, s.size()));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

RecordFile& open_file(Run& r, const std::string& name) {
    RecordFile& f = r.files.get(name);
    if (!f.is_open()) f.open();
    return f;
}

struct Fixed {
    const char* title;
    // Spaces before the opening quote. They place each title by hand over its column in the row
    // text, so a changed field width there needs a new count here.
    int blanks;
};

// The column titles after the fixed ones: totals, species, surface complexes,
// exchanged species site by site, minerals, gases and the charge balance.
std::vector<std::string> further_titles(const Run& r, std::size_t prefixed_len, std::size_t other_len) {
    const Counts c = counts(r);
    const auto& w = r.chin.wricon;
    const auto& nm = r.chin.names;
    std::vector<std::string> t;
    // The callers choose the two lengths so that quotes and prefix fit: write_time passes w - 4
    // for prefixed names (two quotes, two prefix characters) and w - 2 for the others.
    for (i64 k = 1; k <= w(3); ++k) t.push_back("\"t_" + cut(nm(w(208 + k)), prefixed_len) + "\"");
    for (i64 k = 1; k <= w(5); ++k) t.push_back("\"" + cut(nm(270 + w(493 + k)), other_len) + "\"");
    for (i64 k = 1; k <= w(6); ++k) t.push_back("\"" + cut(nm(625 + w(718 + k)), other_len) + "\"");
    // All exchanged species of one site come before the next site, as in the rows; the titles
    // repeat from site to site without a number.
    for (i64 s = 1; s <= c.nsites; ++s)
        for (i64 k = 1; k <= w(7); ++k) t.push_back("\"X_" + cut(nm(610 + w(763 + k)), prefixed_len) + "\"");
    for (i64 k = 1; k <= w(4); ++k) t.push_back("\"" + cut(nm(540 + w(433 + k)), other_len) + "\"");
    for (i64 g = 1; g <= c.ngas; ++g) t.push_back("\"" + cut(nm(600 + g), other_len) + "\"");
    // Last in every row as well, after the gases.
    t.push_back("\"chgbal_eqv\"");
    return t;
}

std::string title_line(const std::vector<Fixed>& fixed, const std::vector<std::string>& further, int w) {
    std::string l;
    for (const Fixed& f : fixed) l += std::string(static_cast<std::size_t>(f.blanks), ' ') + "\"" + f.title + "\"";
    // a title wider than its field is cut inside its quotes, so that they still pair
    const auto uw = static_cast<std::size_t>(w);
    // With one digit the field is 10 wide, and the 12 characters of "chgbal_eqv" with its quotes
    // do not fit: the first 8 letters are kept and a new closing quote is added.
    for (const auto& t : further) l += " " + AR(t.size() > uw ? "\"" + t.substr(1, uw - 2) + "\"" : t, w);
    return l;
}

// Concentration columns of block n: totals, species, surface complexes and
// exchanged amounts, by the concentration option, as the row writes them.
struct Conc {
    std::vector<double> v;
    double chg = 0.0;
};

// Present over initial permeability in the third direction. An initial value that is not positive
// gives 1, read as unchanged, and avoids a division by zero.
double permeability_ratio(const Run& r, i64 n) {
    const double k0 = r.drv.perm(3, n, 3);
    return k0 > 0.0 ? r.drv.perm(3, n, 1) / k0 : 1.0;
}

// Uses the second column of heattran where it is sized for block n, and otherwise converts the
// block temperature from Celsius.
double temperature_k(const Run& r, i64 n) {
    const auto& ht = r.flw.heattran;
    return ht.dim1() >= n && ht.dim2() >= 2 ? ht(n, 2) : r.drv.e6(n) + 273.15;
}

// Appends to v in the order of further_titles, minerals before gases. Gas values are partial
// pressures in bar; as a mole fraction, 2 bar at 1.0e7 Pa becomes 0.02, and zero block pressure
// gives 0.
void minerals_and_gases(const Run& r, i64 n, bool mole_fraction, std::vector<double>& v) {
    const auto& w = r.chin.wricon;
    const Counts c = counts(r);
    for (i64 k = 1; k <= w(4); ++k) v.push_back(mineral_value(r, n, w(433 + k), r.chin.prtflags(2)));
    const double p = r.drv.e5(n);
    for (i64 g = 1; g <= c.ngas; ++g) {
        const double pp = r.chs.trangas3(n, g);
        v.push_back(mole_fraction ? (p != 0.0 ? 1.0e5 * pp / p : 0.0) : pp);
    }
}

// Decimals of the value fields by the digit option MOPR(7): 0 (and any value
// below 1) as 4, above 8 as 8.
int series_digits(const Run& r) {
    // An option of 0 gives 4 decimals, 6 gives 6 and 12 gives 8.
    const i64 m7 = r.drv.mop_react.mopr[7];
    return m7 < 1 ? 4 : static_cast<int>(std::min<i64>(m7, 8));
}

// Expects the counter after it was raised for this call. Time 0 also asks for titles, so they are
// repeated if a later call is still at time 0.
bool header_due(Run& r, i64 calls) { return calls == 1 || r.chin.kk1(6) == 0.0; }

}  // namespace

void write_time(Run& r) {
    auto& st = r.cho;
    if (++st.time_calls == 1) r.vers.call("WRITE_TIME", "WRITE_TIME   2.5    9 Nov 2018", "");
    RecordFile& f = open_file(r, r.chin.ts_file());
    const i64 m7 = r.drv.mop_react.mopr[7];
    const int d = series_digits(r), w = d + 9;
    const Counts c = counts(r);
    // A reference, not a copy: the list lengths read after default_selection are the ones it
    // leaves behind.
    auto& wr = r.chin.wricon;
    const std::string unit = r.chin.print_unit_name.substr(0, 10);
    // With equation of state 9 the gases are printed as partial pressures whatever the print flag
    // says; the unit line and the values both use this result.
    const bool mole = r.chin.prtflags(3) == 1 && r.drv.eos_indicator != 9;
    if (header_due(r, st.time_calls)) {
        // Has to run before the unit lines, which test the list lengths, and before the titles,
        // which are built from the lists.
        default_selection(r);
        f.write("Title=\"KALVENTRIX V4.13omp : WRITE_TIME: Time evolution of concentrations at specified elements\"");
        f.write("");
        f.write("   Units: ");
        f.write("    - Aqueous species: Total concencentrations in " + unit);
        if (wr(5) >= 1) f.write("    - Aqueous species: Individual concentrations in " + unit);
        if (wr(6) >= 1) f.write("    - Surface species: Concentrations in " + unit);
        if (wr(7) >= 1) f.write("    - Exchanged species: Concentrations in " + unit);
        f.write("    - Component in dry nodes in mol/L medium");
        if (wr(4) >= 1) f.write("    - Minerals: " + r.chin.print_unit_name.substr(10, 45));
        if (c.ngas > 0) f.write(mole ? "    - Gas: mole fraction" : "    - Gas: partial pressure (bar)");
        f.write("");
        const std::vector<Fixed> fixed = {
            {"ELEM", 0},       {"Time(sec)", 3},  {"Time(yr)", 5},       {"P(MPa)", 5},     {"T(C)", 4},
            {"SatGas", 4},     {"SatWat", 4},     {"pH", 4},             {"I_STR", 4},      {"aH2O", 3},
            {"osmo_P", 3},     {"EC(uS_cm)", 3},  {"Porosity", 1},       {"Delta_Por", 1},  {"PermX(m^2)", 2},
            {"PermY(m^2)", m7 == 7 ? 2 : 1},      {"PermZ(m^2)", 1},     {"kz/kz0", 2}};
        f.write(title_line(fixed, further_titles(r, static_cast<std::size_t>(w - 4), static_cast<std::size_t>(w - 2)), w));
    }
    const double t = r.chin.kk1(6);
    const i64 icon = r.chin.prtflags(1);
    const auto& cg = r.chs.chemgrid;
    const auto& nm = r.chin.names;
    // Word 2 holds the number of blocks to print, and their numbers start at word 9.
    for (i64 b = 1; b <= wr(2); ++b) {
        const i64 n = wr(8 + b);
        const auto& dv = r.drv;
        const double rho = r.cpl.wdensity(n, 1);
        const PorPerm pp = por_perm(r, n);
        const double aw = r.chs.water_activity.aw(n);
        // The logarithm of an activity below 1 is negative, and the negative divisor makes the
        // result positive: an activity of 0.98 at 298.15 K gives about 27.8. An activity of 0 or
        // less prints 0 and keeps log within its range.
        const double osmo = aw > 0.0 ? std::log(aw) * temperature_k(r, n) * 0.083144 / -0.018 : 0.0;
        std::string line = fmt::A(dv.e1(n), 5) + " " + ES(t, 14, 7) + " " + ES(t / YEAR, 14, 7) + " " +
                           ES(dv.e5(n) / 1.0e6, 13, 6) + F(dv.e6(n), 9, 3) + ES(r.cpl.solute9(n), 13, 5) +
                           ES(r.cpl.solute8(n), 13, 5) + F(cg.ph(n), 8, 4) + F(r.chs.ion_str2(n), 9, 5) +
                           F(aw, 9, 5) + ES(osmo, 13, 5) + ES(r.cpl.electcond(n), 13, 5) + ES(pp.phi, 13, 5) +
                           ES(dv.e4(n) - r.flw.phirct(n, 2), 13, 5) + ES(pp.k1, 13, 5) + ES(pp.k2, 13, 5) +
                           ES(pp.k3, 13, 5);
        // The ratio belongs to the last fixed title, kz/kz0, but is printed with the repeated
        // format, so it must stay first in v.
        std::vector<double> v = {permeability_ratio(r, n)};
        for (i64 k = 1; k <= wr(3); ++k) {
            const i64 i = wr(208 + k);
            const double M = 1000.0 * r.chin.molweight(i);
            // ttot stands for options without a branch below. Option 1 takes ut, option 2 takes ut
            // as mass except for the tracer, and option 3 takes ttot as mass.
            double x = cg.ttot(n, i);
            if (icon == 1) x = cg.ut(n, i);
            if (icon == 2) x = nm(i) == "tracer" ? cg.ut(n, i) : cg.ut(n, i) * M;
            if (icon == 3) x = cg.ttot(n, i) * M;
            v.push_back(x);
        }
        // Options 1 and 2 print per litre, so species, surface complexes and exchanged amounts per
        // kg of water are multiplied by the density.
        const double lit = icon == 1 || icon == 2 ? rho : 1.0;
        for (i64 k = 1; k <= wr(5); ++k) {
            const i64 j = wr(493 + k);
            v.push_back(cg.conc(n, j) * lit * (icon == 3 ? 1000.0 * r.chin.molweight(j) : 1.0));
        }
        for (i64 k = 1; k <= wr(6); ++k) v.push_back(cg.surfc(n, wr(718 + k)) * lit);
        for (i64 s = 1; s <= c.nsites; ++s)
            for (i64 k = 1; k <= wr(7); ++k) v.push_back(r.chs.multixsite7(n, s, wr(763 + k)) * lit);
        minerals_and_gases(r, n, mole, v);
        double chg = 0.0;
        // Sums the totals times their charges, from ttot whatever the print option: 0.10 with
        // charge 1 and 0.09 with charge -1 leave 0.01. The smaller of the two counts bounds the
        // loop.
        for (i64 j = 1; j <= std::min(c.npri, c.npaq); ++j) chg += cg.ttot(n, j) * r.chin.chemcons.z(j);
        v.push_back(chg);
        RowLayout L;
        L.rep = es(w, d, " ");
        L.per_line = 300;
        L.restart_all = false;
        auto lines = L.lines(v);
        // The text part goes in front of the first line alone; a row that continues has no block
        // name on its further lines. v holds at least the ratio and the charge balance, so there
        // are values to lay out.
        lines[0] = line + lines[0];
        for (const auto& l : lines) f.write(l);
    }
}

void write_time_flumq(Run& r) {
    auto& st = r.cho;
    if (++st.time_calls == 1)
        r.vers.call("WRITE_TIME_FLUMQ", "WRITE_TIME_FLUMQ 2.1 17 September 2013",
                    "Write variables vs. time for species, minerals and gases");
    RecordFile& f = open_file(r, r.chin.ts_file());
    const int d = series_digits(r), w = d + 8;
    const Counts c = counts(r);
    auto& wr = r.chin.wricon;
    const std::string unit = r.chin.print_unit_name.substr(0, 10);
    const bool mole = r.chin.prtflags(3) == 1;
    // Turns on the CO2 totals file. The same flag guards its title and its rows, so neither is
    // written without the other.
    const bool trap = r.drv.mop_react.mopr[8] >= 1;
    if (header_due(r, st.time_calls)) {
        f.write("          ----Time evolution at specified elements----");
        f.write("    - Aqueous species: Total and species concentrations in " + unit);
        if (wr(6) >= 1) f.write("    - Surface species: Concentrations in " + unit);
        if (wr(7) >= 1) f.write("    - Exchanged species: Concentrations in " + unit);
        f.write("    - Component in dry nodes in mol/L medium");
        default_selection(r);
        if (wr(4) >= 1) {
            f.write("    - SMco2: Total CO2 sequestered in mineral phases in  kg/m**3 medium");
            f.write("    - Permeability in  m**2");
            f.write("    - Minerals: " + r.chin.print_unit_name.substr(10, 45));
        }
        if (c.ngas > 0) f.write(mole ? "    - Gas: mole fraction" : "    - Gas: partial pressure (bar)");
        f.write("");
        const std::vector<Fixed> fixed = {
            {"ELEM", 0},      {"Time(sec)", 3}, {"Time(yr)", 5},  {"P(MPa)", 5},     {"T(C)", 4},
            {"SatGas", 4},    {"SatLiq", 4},    {"Ssalt", 4},     {"pH", 5},         {"I_STR", 6},
            {"aH2O", 3},      {"EC(uS_cm)", 3}, {"SMco2", 3},     {"Porosity", 3},   {"Delta_Por", 1},
            {"PermX(m^2)", 2}, {"PermY(m^2)", 1}, {"PermZ(m^2)", 1}, {"kz/kz0", 2}};
        f.write(title_line(fixed, further_titles(r, 11, 11), 15));
        if (trap) open_file(r, "CO2trap_tim.out").write("    Time(yr)   SMco2_tot(kg)   AQco2_tot(kg)");
    }
    const double t = r.chin.kk1(6);
    const i64 icon = r.chin.prtflags(1);
    const auto& cg = r.chs.chemgrid;
    const auto& nm = r.chin.names;
    for (i64 b = 1; b <= wr(2); ++b) {
        const i64 n = wr(8 + b);
        const auto& dv = r.drv;
        const double rho = r.cpl.wdensity(n, 1);
        // Zero density marks a block without liquid. Its pH, totals, species, surface complexes,
        // exchanged amounts and charge balance are printed as 0, while minerals and gases keep
        // their values.
        const bool wet = rho != 0.0;
        const PorPerm pp = por_perm(r, n);
        const double sg = r.cpl.solute9(n), sl = r.cpl.solute8(n);
        // The third saturation is what gas and liquid leave over: 0.3 and 0.5 give 0.2 under
        // Ssalt.
        std::string line = fmt::A(dv.e1(n), 5) + " " + ES(t, 14, 7) + " " + ES(t / YEAR, 14, 7) +
                           ES(dv.e5(n) / 1.0e6, 13, 6) + F(dv.e6(n), 9, 3) + ES(sg, 11, 4) + ES(sl, 11, 4) +
                           ES(1.0 - sg - sl, 11, 4) + F(wet ? cg.ph(n) : 0.0, 9, 4) + F(r.chs.ion_str2(n), 8, 4);
        // These nine values stand under the last nine fixed titles, from aH2O to kz/kz0; the text
        // above covers the first ten.
        std::vector<double> v = {r.chs.water_activity.aw(n), r.cpl.electcond(n), r.chs.solidco2(n), pp.phi,
                                 dv.e4(n) - r.flw.phirct(n, 2), pp.k1, pp.k2, pp.k3, permeability_ratio(r, n)};
        // totals after transport (per litre) except with ICONFLAG 0; the charge
        // balance uses them before any conversion to mass
        const bool litre = icon >= 1 && icon <= 3;
        const double lit = litre ? rho : 1.0;
        double chg = 0.0;
        for (i64 j = 1; j <= std::min(c.npri, c.npaq); ++j)
            chg += (litre ? cg.ut(n, j) : cg.ttot(n, j)) * r.chin.chemcons.z(j);
        for (i64 k = 1; k <= wr(3); ++k) {
            const i64 i = wr(208 + k);
            double x = litre ? cg.ut(n, i) : cg.ttot(n, i);
            // Both mass options start from ut here, whereas write_time takes ttot for option 3.
            if ((icon == 2 || icon == 3) && nm(i) != "tracer") x *= 1000.0 * r.chin.molweight(i);
            v.push_back(wet ? x : 0.0);
        }
        for (i64 k = 1; k <= wr(5); ++k) v.push_back(wet ? cg.conc(n, wr(493 + k)) * lit : 0.0);
        for (i64 k = 1; k <= wr(6); ++k) v.push_back(wet ? cg.surfc(n, wr(718 + k)) * lit : 0.0);
        for (i64 s = 1; s <= c.nsites; ++s)
            for (i64 k = 1; k <= wr(7); ++k) v.push_back(wet ? r.chs.multixsite7(n, s, wr(763 + k)) * lit : 0.0);
        minerals_and_gases(r, n, mole, v);
        v.push_back(wet ? chg : 0.0);
        RowLayout L;
        L.rep = es(w, d);
        L.per_line = 200;
        L.restart_all = false;
        auto lines = L.lines(v);
        lines[0] = line + lines[0];
        for (const auto& l : lines) f.write(l);
    }
    if (trap) {
        // The sums run over every block of the grid, not just the blocks selected for the time
        // series.
        double sm = 0.0, aq = 0.0;
        // Index of the component that carries the CO2. Without one the number is not positive, and
        // the dissolved sum stays 0.
        const i64 carrier = r.chs.co2_gene;
        for (i64 n = 1; n <= r.flw.transpor1; ++n) {
            const double V = r.drv.e3(n);
            sm += r.chs.solidco2(n) * V;
            // mol/L times 44 g/mol is kg per m^3 of liquid, and volume times phisat is the liquid
            // volume: 10 m^3, 0.1 and 0.5 mol/L give 22 kg. Blocks at or below 0.05 mol/L are left
            // out of the sum.
            if (carrier > 0 && cg.ut(n, carrier) > 0.05) aq += V * 44.0 * r.cpl.phisat(n, 1) * cg.ut(n, carrier);
        }
        open_file(r, "CO2trap_tim.out").write(ES(t / YEAR, 12, 6) + ES(sm, 14, 6) + ES(aq, 14, 6));
    }
}

void write_time_series(Run& r) {
    if (r.chin.ts_file().empty()) return;   // a run without the chemistry's control input
    // Numbers 13 to 16 go to the writer with the salt saturation and CO2 columns. Only one writer
    // runs per call, so the shared counter rises by one each time.
    const i64 eos = r.drv.eos_indicator;
    if (eos >= 13 && eos <= 16)
        write_time_flumq(r);
    else
        write_time(r);
}

}  // namespace kx::chem_output
