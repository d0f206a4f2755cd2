/*
 * Appends one snapshot of the block chemistry to the aqueous, mineral and gas files, and to up to
 * five more files that MOPR(8) and MOPR(12) switch on. write_plot fills a Call with the options,
 * formats and file pointers, then hands it to the header functions and, block by block, to the row
 * functions. Titles and values meet only through matching loops over the same selection lists, so
 * a column added to a header needs the same place in its row. A Call lives for one snapshot; the
 * open files, the selection lists and the call counter stay in Run between calls.
 */
#include "chem_output/write_plot.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "chem_output/block_values.hpp"
#include "chem_output/plot_lines.hpp"
#include "chem_output/step_inputs.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "coupling/transfer.hpp"

namespace kx::chem_output {

namespace {

using fmt::AR;
using fmt::ES;
using fmt::I;

// The widths passed to AR in the title lines are counted with these 20 characters, trailing blank
// included. In the gas title, Title=" takes 7, this text 20 and the colon 1, which makes the 28
// given there. A text of another length needs those widths changed as well.
const std::string PROG = "KALVENTRIX V4.13omp ";

// For an all-blank text find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
// string is erased and an empty one comes back.
std::string rtrim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// One 1-based table holds the names of all kinds, and the caller adds the offset of the kind: 0
// for components, 270 aqueous species, 540 minerals, 600 gases, 610 exchanged species, 625 surface
// complexes. Gas 2, for example, is entry 602.
const std::string& name(const Run& r, i64 k) { return r.chin.names(k); }

void write_lines(RecordFile& f, const std::vector<std::string>& v) {
    for (const auto& l : v) f.write(l);
}

// The keyword that opens the variable list is part of the first item, so these three must stay at
// the front of every title list. The first width in xyz_fields, 17, is exactly the length of that
// item.
std::vector<std::string> xyz_items() { return {"Variables= \"X(m)\"", "\"Y(m)\"", "\"Z(m)\""}; }
std::vector<TextItem> xyz_fields() { return {{"", 17}, {" ", 8}, {" ", 8}}; }

// The count must equal the number of fixed titles pushed after the coordinates, such as 9 in the
// aqueous header and 8 in the mineral header.
void add_fields(std::vector<TextItem>& f, i64 n, int w) {
    for (i64 k = 0; k < n; ++k) f.push_back({" ", w});
}

// The I, J and K counts are printed as the plotting input gives them; check_plot_order compares
// them with the node order table for plot format 1 alone.
std::string zone_line(const Run& r, double time) {
    const auto& p = r.drv.plotting;
    return "Zone T= \"" + ES(time, 14, 8) + " sec\" I=" + I(p.nx, 8) + " J=" + I(p.ny, 8) + " K=" + I(p.nz, 8) +
           " F=Point";
}

// Values that the selection lists pick, and the context shared by the rows of one call.
struct Call {
    // The counts are taken once here and shared by headers and rows, so both loop over the same
    // numbers of minerals, gases and sites. The Run is held by reference and must outlive the
    // Call.
    explicit Call(Run& run) : r(run), c(counts(run)) {}
    Run& r;
    Counts c;
    double time = 0.0;
    bool csv = false;     // comma-separated style
    bool csv_rows = false;  // comma-separated rows (MOPR(7) 0 or 4 in that style)
    // Set by snapshot_value_field and used when csv_rows is false. The gas rows share aq_val with
    // the aqueous rows; min_val serves the mineral rows.
    Field aq_val, min_val;
    double scale = 1.0;   // coordinates printed in micrometres when the whole grid lies within 1 mm
    i64 mopr8 = 0, mopr9 = 0, mopr12 = 0;
    bool si = false, rate = false, area = false, thermal = false, heat = false;
    // Not owned: the files belong to r.files. A pointer stays null while its option is off, so the
    // flag has to be tested before the pointer is used.
    RecordFile *aq = nullptr, *mn = nullptr, *gs = nullptr, *fsi = nullptr, *frate = nullptr, *farea = nullptr,
               *fth = nullptr, *fheat = nullptr;

    // Entry k of a list sits at base + k, with k from 1. The value found is an index within its
    // kind, still without the name offset: if word 494 (base 493, k = 1) holds 12, the species is
    // number 12 and its name is entry 282.
    i64 sel(i64 base, i64 k) const { return r.chin.wricon(base + k); }
    // The list lengths are in words 3 to 7: totals, minerals, aqueous species, surface complexes
    // and exchanged species, in that order. A length of 0 drops the columns from header and row
    // alike.
    i64 nsel(i64 count_word) const { return r.chin.wricon(count_word); }
};

// ---------------------------------------------------------------- headers

void aqueous_header(Call& k) {
    Run& r = k.r;
    const auto& c = k.c;
    // The first 10 characters of the unit name are the solution unit and the next 45 the mineral
    // unit. Trimming comes before the comma is added, so that no padding stands between unit and
    // comma.
    const std::string unit = rtrim(r.chin.print_unit_name.substr(0, 10)) + ",";
    if (!k.csv)
        k.aq->write(AR("Title=\"" + PROG + ": Aqueous Total & ", 45) + AR("Species Concentrations in ", 26) +
                    AR(unit, 11) + AR(" Surface & Exchanged Species in ", 32) + AR(unit, 11) +
                    AR(" Dry blocks in mol/L medium\"", 28));
    std::vector<std::string> items = xyz_items();
    for (const char* s : {"P(bar)", "T(C)", "SatGas", "SatLiq", "SatSalt", "pH", "Dwat(g_cc)", "IonStr", "EC(uS_cm)"})
        items.push_back("\"" + std::string(s) + "\"");
    // The name is limited to 12 characters and the prefix adds two, hence 14. The order from here
    // on is totals, species, surface complexes, then exchanged species, as in aqueous_row.
    for (i64 j = 1; j <= k.nsel(3); ++j) items.push_back(quoted_prefixed("t_", name(r, k.sel(208, j)), 12, 14));
    for (i64 j = 1; j <= k.nsel(5); ++j) items.push_back(quoted(name(r, 270 + k.sel(493, j)), 12));
    for (i64 j = 1; j <= k.nsel(6); ++j) items.push_back(quoted(name(r, 625 + k.sel(718, j)), 12));
    // Sites form the outer loop, so all exchanged species of site 1 come before those of site 2.
    // The titles carry no site number, which leaves position as the only way to tell the sites
    // apart.
    for (i64 s = 1; s <= c.nsites; ++s)
        for (i64 j = 1; j <= k.nsel(7); ++j) items.push_back(quoted_prefixed("X_", name(r, 610 + k.sel(763, j)), 12, 14));
    auto fields = xyz_fields();
    add_fields(fields, 9, 12);
    write_lines(*k.aq, text_lines(items, fields, " ", 14, 250));
}

void mineral_header(Call& k) {
    Run& r = k.r;
    // The title line is left out in the comma-separated style. Where it is written, the unit name
    // must have at least 10 characters, since substr throws when its start lies beyond the end.
    if (!k.csv)
        k.mn->write(AR("Title=\"" + PROG + ": Mineral ", 37) +
                    AR("Abundances (Total or Changes) and/or Exchanged Species: ", 56) +
                    AR(rtrim(r.chin.print_unit_name.substr(10, 45)) + "\"", 37));
    std::vector<std::string> items = xyz_items();
    for (const char* s : {"T(C)", "Porosity", "Poros_Chg", "Permx(m^2)", "Kx/Kx0", "Permz(m^2)", "Kz/Kz0", "SmCO2"})
        items.push_back("\"" + std::string(s) + "\"");
    // Only the last digit of the surface number is kept, so the title has a constant length:
    // surface 10 becomes exp(phi0) and surface 11 exp(phi1).
    for (i64 s = 1; s <= k.c.nsurf; ++s) items.push_back("\"exp(phi" + std::to_string(s % 10) + ")\"");
    for (i64 j = 1; j <= k.nsel(4); ++j) items.push_back(quoted(name(r, 540 + k.sel(433, j)), 14));
    auto fields = xyz_fields();
    add_fields(fields, 8, 12);
    write_lines(*k.mn, text_lines(items, fields, " ", 16, 1000));
}

void gas_header(Call& k) {
    Run& r = k.r;
    if (!k.csv) {
        // gas_row makes the same test on this flag to choose the values, so the two must change
        // together.
        const bool mole = r.chin.prtflags(3) == 1;
        k.gs->write(AR("Title=\"" + PROG + ":", 28) +
                    (mole ? AR(" Gas Species Concentrations: Mole fraction\"", 43)
                          : AR(" Gas Species Concentrations: Partial Pressure (bars)\"", 53)));
    }
    std::vector<std::string> items = xyz_items();
    for (const char* s : {"P(bar)", "T(C)", "SatGas", "FugCoef", "Conc"}) items.push_back("\"" + std::string(s) + "\"");
    // Gases have no selection list: every one gets a column, in table order.
    for (i64 g = 1; g <= k.c.ngas; ++g) items.push_back(quoted(name(r, 600 + g), 12));
    auto fields = xyz_fields();
    add_fields(fields, 5, 12);
    write_lines(*k.gs, text_lines(items, fields, " ", 14, 1000));
}

void extra_headers(Call& k) {
    Run& r = k.r;
    const auto& c = k.c;
    // These flags still hold the full option level here. write_plot narrows them by time only
    // after the headers, so a file without rows at time 0 has its titles already.
    if (k.si) {
        k.fsi->write(AR("Title=\"" + PROG + ": Mineral ", 37) + AR("Saturation Index (log[Q/K])\"", 28));
        std::vector<std::string> items = xyz_items();
        items.push_back("\"T(C)\"");
        for (i64 m = 1; m <= c.nmin; ++m) items.push_back(quoted(name(r, 540 + m), 14));
        auto fields = xyz_fields();
        fields.push_back({" ", 12});
        write_lines(*k.fsi, text_lines(items, fields, " ", 16, 100));
    }
    if (k.rate) {
        k.frate->write(AR("Title=\"" + PROG + ": Mineral Reaction", 45) + AR(" Rate (mol/kg H2O/s)\"", 21));
        std::vector<std::string> items = xyz_items();
        items.push_back("\"T(C)\"");
        // The kinetic minerals follow the first nmequ minerals in the name table. With nmequ = 3,
        // kinetic mineral 1 is entry 544. The surface-area header uses the same shift.
        for (i64 m = 1; m <= c.nkin; ++m) items.push_back(quoted(name(r, 540 + c.nmequ + m), 12));
        auto fields = xyz_fields();
        fields.push_back({" ", 12});
        write_lines(*k.frate, text_lines(items, fields, " ", 16, 100));
    }
    if (k.area) {
        k.farea->write(AR("Title=\"" + PROG + ": Mineral Reactive", 45) + AR(" Surface Area (m^2/kg H2O)\"", 27));
        std::vector<std::string> items = xyz_items();
        for (const char* s : {"SatLiq", "A_fracmtx", "A_Factor"}) items.push_back("\"" + std::string(s) + "\"");
        for (i64 m = 1; m <= c.nkin; ++m) items.push_back(quoted(name(r, 540 + c.nmequ + m), 12));
        auto fields = xyz_fields();
        add_fields(fields, 3, 11);
        write_lines(*k.farea, text_lines(items, fields, " ", 16, 100));
    }
}

void thermal_header(Call& k) {
    Run& r = k.r;
    RecordFile& f = *k.fth;
    f.write(AR("Title=\"" + PROG + ": Thermal Properties: Grain ", 55) +
            AR("Density = kg/m^3, Therm Cond = W/m/K, Solid Therm Diff = m^2", 60) +
            AR("/s, Cp Rock = J/kg/K, Cp Coeff (a + bT + c/T^2 + d/sqrt(T),", 59) + AR(" Cp Mineral = J/mol/K\"", 22));
    std::vector<std::string> items = xyz_items();
    auto fields = xyz_fields();
    // Without MOPR(9) the file has only the nine rock columns; from 1 on a heat capacity column
    // per mineral follows. thermal_row tests the same option, which keeps titles and values equal
    // in number.
    if (k.mopr9 <= 0) {
        f.write("");
        for (const char* s :
             {"T(C)", "Dens_Grain", "RkTCond", "RkTDiff", "RkHeatCap", "CpRkCfa", "CpRkCfb", "CpRkCfc", "CpRkCfd"})
            items.push_back("\"" + std::string(s) + "\"");
        add_fields(fields, 9, 12);
    } else {
        for (const char* s :
             {"T(C)", "DensGrain", "RkTCond", "RkTDiff", "RkHeatCap", "CpRkCfa", "CpRkCfb", "CpRkCfc", "CpRkCfd"})
            items.push_back("\"" + std::string(s) + "\"");
        add_fields(fields, 9, 11);
        for (i64 m = 1; m <= k.c.nmin; ++m) items.push_back(quoted(name(r, 540 + m), 12));
    }
    write_lines(f, text_lines(items, fields, " ", 14, 1000));
}

void heat_header(Call& k) {
    Run& r = k.r;
    const auto& c = k.c;
    RecordFile& f = *k.fheat;
    f.write(AR("Title=\"" + PROG + ": Heats of ", 38) +
            AR("Reaction for Minerals & Secondary Species Reactions: Source ", 60) +
            AR(" Term = J, dH_Total = J/kg H2O, dH_Rctn (Minerals, Aq Species,", 62) + AR(" Gases) = J/mol\"", 16));
    std::vector<std::string> items = xyz_items();
    for (const char* s : {"T(C)", "SrcTerm", "dH_Total"}) items.push_back("\"" + std::string(s) + "\"");
    for (i64 m = 1; m <= c.nmin; ++m) items.push_back(quoted(name(r, 540 + m), 12));
    // Secondary species are named after the npri primary ones: with npri = 8 the first is entry
    // 279. Minerals, secondary species and gases must keep this order, which heat_row repeats.
    for (i64 j = 1; j <= c.naqx; ++j) items.push_back(quoted(name(r, 270 + c.npri + j), 12));
    for (i64 g = 1; g <= c.ngas; ++g) items.push_back(quoted(name(r, 600 + g), 12));
    auto fields = xyz_fields();
    add_fields(fields, 3, 11);
    write_lines(f, text_lines(items, fields, " ", 14, 250));
}

// ---------------------------------------------------------------- rows

struct Xyz {
    double x = 0.0, y = 0.0, z = 0.0;
};

// An array too short for block n gives 0 for that coordinate instead of an access out of range.
// k.scale must be final before the first call, or rows of one snapshot would differ in unit.
Xyz coords(const Call& k, i64 n) {
    const auto& d = k.r.drv;
    auto at = [n](const Arr<double>& a) { return n <= a.size() ? a(n) : 0.0; };
    return {at(d.xyz1) * k.scale, at(d.xyz2) * k.scale, at(d.xyz3) * k.scale};
}

// Value n of a per-element array the flow may not have sized in every run mode.
double at_or(const Arr<double>& a, i64 n, double otherwise) { return n <= a.size() ? a(n) : otherwise; }

// In kg per litre: callers multiply by 1000 to get kg per cubic metre. A value of 0 stands for a
// block without liquid, and the callers test for it before dividing.
double liquid_density(const Run& r, i64 n) { return r.cpl.wdensity(n, 1); }

void aqueous_row(Call& k, i64 n, const Xyz& p) {
    Run& r = k.r;
    const auto& c = k.c;
    const auto& cg = r.chs.chemgrid;
    const auto& d = r.drv;
    const i64 icon = r.chin.prtflags(1);
    const double rho = liquid_density(r, n);
    const double sl = r.cpl.solute8(n);
    // the flow's gas and solid-salt saturations: a salt-filled block is not gas
    const auto sat = coupling::flow_saturations(r, n);
    // A block without liquid for the chemistry (dried in this step or before)
    // holds no solution: its totals are its residue per litre of medium, in
    // every snapshot, and it has no pH, ionic strength, conductivity or
    // dissolved species.
    const bool dry = dried_out(r, n) || sl <= r.chin.constraints(1);
    // Twelve leading values in title order, with the pressure turned from Pa into bar. The layouts
    // below name formats for the first ten; ionic strength and conductivity already take the
    // repeated format.
    std::vector<double> v = {p.x, p.y, p.z, d.e5(n) / 100000.0, d.e6(n), sat.gas, sl, sat.salt,
                             rho != 0.0 && !dry ? cg.ph(n) : 0.0, rho, dry ? 0.0 : r.chs.ion_str2(n),
                             dry ? 0.0 : r.cpl.electcond(n)};
    // The print option picks the stored total: ttot for 0, 3 and 4, ut for 1 and 2, and the
    // dry-out residue in place of either for a dry block. Options 2 and 3 also convert to mass, so
    // molweight 0.04 gives the factor 40 and a total of 0.1 prints as 4.
    auto total = [&](i64 i) {
        const double m = 1000.0 * r.chin.molweight(i);
        switch (icon) {
        case 0:
        case 4: return dry ? r.chs.dryout1.cum(n, i) : cg.ttot(n, i);
        case 1: return dry ? r.chs.dryout1.cum(n, i) : cg.ut(n, i);
        case 2: {
            const double u = dry ? r.chs.dryout1.cum(n, i) : cg.ut(n, i);
            // The tracer is left in its own unit under this option, so its molecular weight plays
            // no part.
            return name(r, i) == "tracer" ? u : u * m;
        }
        case 3: return (dry ? r.chs.dryout1.cum(n, i) : cg.ttot(n, i)) * m;
        default: return 0.0;
        }
    };
    // Options 1 and 2 print per litre, so values per kg of water are multiplied by the density:
    // 0.2 at 1.05 kg/L becomes 0.21. The totals need no such factor, since ut is per litre
    // already.
    const double per_litre = icon == 1 || icon == 2 ? rho : 1.0;
    // An option outside 0 to 4 prints 0 in every selected column, the same result as the default
    // branch of total, and the number of columns stays right.
    const bool known = icon >= 0 && icon <= 4;
    for (i64 j = 1; j <= k.nsel(3); ++j) v.push_back(total(k.sel(208, j)));
    for (i64 j = 1; j <= k.nsel(5); ++j) {
        const i64 s = k.sel(493, j);
        double x = cg.conc(n, s) * per_litre;
        if (icon == 3) x *= 1000.0 * r.chin.molweight(s);
        v.push_back(known && !dry ? x : 0.0);
    }
    // The dry test does not blank surface complexes and exchanged species, because they sit on the
    // solid and not in the solution.
    for (i64 j = 1; j <= k.nsel(6); ++j) v.push_back(known ? cg.surfc(n, k.sel(718, j)) * per_litre : 0.0);
    for (i64 s = 1; s <= c.nsites; ++s)
        for (i64 j = 1; j <= k.nsel(7); ++j)
            v.push_back(known ? r.chs.multixsite7(n, s, k.sel(763, j)) * per_litre : 0.0);

    RowLayout L;
    if (k.csv_rows) {
        // Each pair of neighbours gets exactly one comma: up to the pressure it follows the value,
        // the temperature has none, and from the gas saturation on it comes before the value.
        // Changing one format can double or lose a separator.
        L.fixed = {ff(13, 4, "", ","), ff(13, 4, "", ","), ff(13, 4, "", ","), es(13, 5, "", ","), ff(9, 3),
                   es(12, 4, ","), es(12, 4, ","), es(12, 4, ","), ff(8, 4, ","), ff(8, 4, ",")};
        L.rep = es(12, 4, ",");
        L.restart_all = false;
    } else {
        L.fixed = {es(19, 11), es(19, 11), es(19, 11), es(13, 5), ff(9, 3), es(12, 4), es(12, 4), es(12, 4), ff(8, 4),
                   ff(8, 4)};
        L.rep = k.aq_val;
    }
    write_lines(*k.aq, L.lines(v));
}

void mineral_row(Call& k, i64 n, const Xyz& xyz) {
    Run& r = k.r;
    const PorPerm p = por_perm(r, n);
    // Eleven leading values against ten named formats: the last one, solidco2, is printed with the
    // repeated format like the minerals after it.
    std::vector<double> v = {xyz.x, xyz.y, xyz.z, r.drv.e6(n), p.phi, p.dphi, p.k1, p.kx_ratio, p.k3, p.kz_ratio,
                             r.chs.solidco2(n)};
    // psi is stored as an exponent, and the column shows its exponential as the title says; a psi
    // of 0 prints as 1.
    for (i64 s = 1; s <= k.c.nsurf; ++s) v.push_back(std::exp(r.chs.chemgrid.psi(n, s)));
    for (i64 j = 1; j <= k.nsel(4); ++j) v.push_back(mineral_value(r, n, k.sel(433, j), r.chin.prtflags(2)));
    RowLayout L;
    if (k.csv_rows) {
        L.fixed = {ff(13, 4, "", ","), ff(13, 4, "", ","), ff(13, 4, "", ","), ff(9, 3, "", ","), ff(9, 5, "", ","),
                   es(13, 5, "", ","), es(13, 5, "", ","), es(12, 4, "", ","), es(13, 5, "", ","), es(12, 4)};
        L.rep = es(12, 4, ",");
        L.restart_all = false;
    } else {
        L.fixed = {es(19, 11), es(19, 11), es(19, 11), ff(9, 3),   ff(9, 5),
                   es(13, 5),  es(13, 5),  es(12, 4),  es(13, 5), es(12, 4)};
        L.rep = k.min_val;
        L.per_line = 80;
    }
    write_lines(*k.mn, L.lines(v));
}

void thermal_row(Call& k, i64 n, const Xyz& xyz) {
    Run& r = k.r;
    const auto& d = r.drv;
    // The stored density is scaled by 1000 to kg/m^3. Where the flow has not sized the array, 2.65
    // is taken, which prints as 2650.
    const double dens = 1000.0 * at_or(r.flw.rock_density1, n, 2.65);
    const double cond = d.thermcon_elem(n), cap = d.coefcprk_elem(n);
    // Diffusivity is conductivity over density times heat capacity: 2 W/m/K, 2650 kg/m^3 and 1000
    // J/kg/K give about 7.5e-7 m^2/s. A zero density or heat capacity prints 0 instead of
    // dividing.
    const double diff = dens != 0.0 && cap != 0.0 ? cond / (dens * cap) : 0.0;
    // A block without a material entry gets number 0, which the range test in coef turns into zero
    // coefficients, so the table is never indexed outside 1 to 101.
    const i64 mat = d.e2.size() >= n ? d.e2(n) : 0;
    auto coef = [&](std::size_t j) { return mat >= 1 && mat <= 101 ? d.coefcprk[j][static_cast<std::size_t>(mat)] : 0.0; };
    std::string line = es(19, 11)(xyz.x) + es(19, 11)(xyz.y) + es(19, 11)(xyz.z) + fmt::F(d.e6(n), 10, 4) +
                       fmt::F(dens, 10, 2) + fmt::F(cond, 10, 4) + ES(diff, 13, 5) + fmt::F(cap, 11, 4);
    for (std::size_t j = 1; j <= 4; ++j) line += ES(coef(j), 14, 6);
    if (k.mopr9 >= 1)
        for (i64 m = 1; m <= k.c.nmin; ++m) line += ES(r.chin.coefcpmin.heat_capacity(n, m), 13, 5);
    k.fth->write(line);
}

void heat_row(Call& k, i64 n, const Xyz& xyz) {
    Run& r = k.r;
    const auto& c = k.c;
    const auto& dh = r.chs.dhreact;
    const double src = r.cpl.dhreactsum(n);
    const double phisl = r.cpl.phisat(n, 1), rho = liquid_density(r, n);
    // Mass of liquid water in the block: phisat times volume times density in kg/m^3. With 0.1, 2
    // m^3 and 1 kg/L that is 200 kg, so a source of 5000 J prints as 25 J/kg. A block without
    // liquid prints 0.
    const double denom = phisl * 1000.0 * r.drv.e3(n) * rho;
    std::vector<double> v = {xyz.x, xyz.y, xyz.z, r.drv.e6(n), src, denom != 0.0 ? src / denom : 0.0};
    for (i64 m = 1; m <= c.nmin; ++m) v.push_back(dh.mineral(n, m));
    for (i64 j = 1; j <= c.naqx; ++j) v.push_back(dh.complex(n, j));
    for (i64 g = 1; g <= c.ngas; ++g) v.push_back(dh.gas(n, g));
    RowLayout L;
    L.fixed = {es(19, 11), es(19, 11), es(19, 11), ff(11, 5)};
    L.rep = es(13, 5);
    L.per_line = 252;
    write_lines(*k.fheat, L.lines(v));
}

void gas_row(Call& k, i64 n, const Xyz& xyz) {
    Run& r = k.r;
    const auto& d = r.drv;
    const double rho = liquid_density(r, n);
    double conc = 0.0;
    const i64 liq = r.fl.parnp[1];
    // Both tests are needed: the density shows that there is liquid, and secpar must have been
    // sized before its phase entries can be read.
    if (rho != 0.0 && r.fl.secpar.size() > 0) {
        const double xw = r.fl.phase(n, 1, liq, d.nn.nb + 1, d.nn.phase_words);
        const double xc = d.nn.nk >= 3 ? r.fl.phase(n, 1, liq, d.nn.nb + 3, d.nn.phase_words) : 0.0;
        // Converts the mass fraction of component 3 in the liquid to moles per kg of water, at 44
        // g/mol: 0.044 against a water fraction of 0.956 gives about 1.046. With fewer than three
        // components xc is 0, and so is the result.
        if (xw != 0.0) conc = xc * 1000.0 / (44.0 * xw);
    }
    const double fug = at_or(r.fl.fuga_coe, n, 0.0);
    std::vector<double> v = {xyz.x, xyz.y, xyz.z, d.e5(n) / 100000.0, d.e6(n), r.cpl.solute9(n), fug, conc};
    const bool mole = r.chin.prtflags(3) == 1;
    for (i64 g = 1; g <= k.c.ngas; ++g) {
        const double pp = r.chs.trangas3(n, g);
        // Partial pressures are in bar and the block pressure in Pa, hence the factor 100000: 2
        // bar in a block at 1.0e7 Pa is a mole fraction of 0.02. Zero block pressure gives 0.
        v.push_back(mole ? (d.e5(n) != 0.0 ? pp * 100000.0 / d.e5(n) : 0.0) : pp);
    }
    RowLayout L;
    if (k.csv_rows) {
        L.fixed = {ff(13, 4, "", ","), ff(13, 4, "", ","), ff(13, 4, "", ","), es(13, 5, "", ","), ff(9, 3),
                   es(12, 4, ","), es(12, 4, ",")};
        L.rep = es(12, 4, ",");
        L.restart_all = false;
    } else {
        L.fixed = {es(19, 11), es(19, 11), es(19, 11), es(13, 5), ff(9, 3), es(12, 4), es(12, 4)};
        L.rep = k.aq_val;
    }
    write_lines(*k.gs, L.lines(v));
}

// Area factor of the surface-area file: the surface area per kg of water of
// a partly wetted block scaled to the wetted part; 0 where the terms vanish.
double a_factor(const Run& r, i64 n) {
    const double sl = r.cpl.solute8(n), af = at_or(r.flw.afactorr, n, 1.0), phisl = r.cpl.phisat(n, 1);
    const double rho = liquid_density(r, n), phi = r.drv.e4(n);
    // More liquid than the wetted fraction: af 0.5, phisat 0.08 and density 1 kg/L give 0.5 / 80 =
    // 0.00625.
    if (sl > af && phisl > 0.0 && af > 0.0 && rho > 0.0) return af / (phisl * 1000.0 * rho);
    // Full saturation, or a saturation below af, uses the whole porosity: phi 0.1 at 1 kg/L gives
    // 1 / 100 = 0.01. Where afactorr is not sized, af is 1 and this branch serves partly saturated
    // blocks too.
    if (sl == 1.0 || (af > sl && sl != 0.0 && rho > 0.0)) return phi > 0.0 && rho > 0.0 ? 1.0 / (phi * 1000.0 * rho) : 0.0;
    return 0.0;
}

void extra_rows(Call& k, i64 n, const Xyz& xyz) {
    Run& r = k.r;
    const auto& c = k.c;
    const std::string head = es(19, 11)(xyz.x) + es(19, 11)(xyz.y) + es(19, 11)(xyz.z);
    if (k.si) {
        std::string l = head + fmt::F(r.drv.e6(n), 11, 3);
        for (i64 m = 1; m <= c.nmin; ++m) l += ES(r.chs.min_si(n, m), 14, 6);
        k.fsi->write(l);
    }
    if (k.rate) {
        std::string l = head + fmt::F(r.drv.e6(n), 11, 3);
        // m counts kinetic minerals from 1, without the nmequ shift that the titles need. The last
        // argument selects the quantity, 1 for the rate and 2 for the surface area.
        for (i64 m = 1; m <= c.nkin; ++m) l += ES(kinetic_value(r, n, m, 1), 14, 6);
        k.frate->write(l);
    }
    if (k.area) {
        std::string l = head + ES(r.cpl.solute8(n), 12, 5) + ES(at_or(r.flw.afactorr, n, 1.0), 12, 5) + ES(a_factor(r, n), 12, 5);
        for (i64 m = 1; m <= c.nkin; ++m) l += ES(kinetic_value(r, n, m, 2), 12, 4);
        k.farea->write(l);
    }
}

// A structured plot needs a grid block for every one of its NX x NY x NZ rows.
void check_plot_order(const Run& r, i64 nb) {
    const auto& pl = r.drv.plotting;
    // Other formats take the blocks in grid order and never read the node order table.
    if (pl.format != 1) return;
    const i64 nrows = pl.nx * pl.ny * pl.nz;
    if (nrows < 1 || nrows > pl.row.size())
        stop("The structured plot needs NX x NY x NZ = " + std::to_string(pl.nx) + " x " + std::to_string(pl.ny) +
             " x " + std::to_string(pl.nz) + " rows; the node order table holds " + std::to_string(pl.row.size()));
    // Each entry is used as an index into the per-block arrays, so it must lie within 1 to nb. A
    // block that appears in two rows is accepted.
    for (i64 row = 1; row <= nrows; ++row) {
        const i64 n = pl.row(row);
        if (n < 1 || n > nb)
            stop("The node order table of the structured plot gives grid block " + std::to_string(n) +
                 " for row " + std::to_string(row) + "; the grid has " + std::to_string(nb) + " blocks");
    }
}

// A file is opened at its first use and stays open, so later snapshots continue after the earlier
// ones.
RecordFile& open_file(Run& r, const std::string& name) {
    RecordFile& f = r.files.get(name);
    if (!f.is_open()) f.open();
    return f;
}

}  // namespace

void write_plot(Run& r) {
    auto& st = r.cho;
    // The counter is raised before the test, so it reads 1 throughout the first call; the header
    // decision below relies on that.
    if (++st.plot_calls == 1)
        r.vers.call("WRITE_PLOT", "WRITE_PLOT   3.8   23 May 2019",
                    "Write variables vs. block for species, minerals and gases");
    Call k(r);
    const auto& mopr = r.drv.mop_react.mopr;
    k.time = r.chin.kk1(6);
    k.csv = r.drv.plotting.format == 2;
    k.mopr8 = mopr[8];
    k.mopr9 = mopr[9];
    k.mopr12 = mopr[12];
    // The first result decides the row style and the second is ignored, since both calls get the
    // same digit option and style. When the result is false, the rows use their own comma formats
    // in place of the two fields.
    k.csv_rows = !snapshot_value_field(mopr[7], false, k.csv, k.aq_val);
    snapshot_value_field(mopr[7], true, k.csv, k.min_val);
    k.aq = &open_file(r, r.chin.aq_plot_file());
    k.mn = &open_file(r, r.chin.min_plot_file());
    k.gs = &open_file(r, r.chin.gas_plot_file());
    // The levels of MOPR(8) add up: 3 opens the saturation-index, rate and surface-area files, and
    // 5 brings in the thermal file as well.
    k.si = k.mopr8 >= 1;
    k.rate = k.mopr8 >= 2;
    k.area = k.mopr8 >= 3;
    k.thermal = k.mopr8 >= 5;
    k.heat = k.mopr12 >= 1;
    if (k.si) k.fsi = &open_file(r, "min_SI.tec");
    if (k.rate) k.frate = &open_file(r, "rctn_rate.tec");
    if (k.area) k.farea = &open_file(r, "rct_sfarea.tec");

    const i64 nb = r.flw.transpor1;
    // Runs before any title or row is written, so a bad node table stops the plot ahead of its
    // first record.
    check_plot_order(r, nb);
    const bool header = st.plot_calls == 1 || k.time == 0.0;
    if (header) {
        // Must come before the headers, which read the selection lists to build their titles.
        default_selection(r);
        aqueous_header(k);
        mineral_header(k);
        // This block has to come before the open_file calls further down, so that the first
        // opening of the thermal file goes through open_new. The heat file follows the same order.
        if (k.thermal) {
            RecordFile& f = r.files.get("thermalparam.tec");
            if (!f.is_open()) f.open_new();
            k.fth = &f;
            thermal_header(k);
        }
        if (k.heat) {
            RecordFile& f = r.files.get("heatreaction.tec");
            if (!f.is_open()) f.open_new();
            k.fheat = &f;
            heat_header(k);
        }
        gas_header(k);
        extra_headers(k);
    }
    // The Call is new at every snapshot, so these pointers are null whenever the header block was
    // skipped and must be set again here.
    if (k.thermal) k.fth = &open_file(r, "thermalparam.tec");
    if (k.heat) k.fheat = &open_file(r, "heatreaction.tec");

    // files without rows at this call
    const bool later = k.time > 0.0;
    // From here on the flags mean a zone line and rows in this call. Zones and rows test the same
    // narrowed flags, so neither appears without the other. The thermal file is not narrowed and
    // gets rows at time 0 too.
    k.si = k.si && later;
    k.rate = k.rate && later;
    k.area = k.area && later;
    k.heat = k.heat && later;
    const std::string zone = zone_line(r, k.time);
    if (!k.csv) k.aq->write(zone);
    k.mn->write(zone);
    if (k.thermal) k.fth->write(zone);
    if (k.heat) k.fheat->write(zone);
    k.gs->write(zone);
    if (k.si) k.fsi->write(zone);
    if (k.rate) k.frate->write(zone);
    if (k.area) k.farea->write(zone);

    const auto& d = r.drv;
    // Counts the blocks whose three coordinates are all below 1 mm in size. A single block outside
    // that range keeps the whole grid in metres; otherwise 0.0005 m prints as 500.
    i64 tiny = 0;
    for (i64 n = 1; n <= nb; ++n) {
        const auto at = [n](const Arr<double>& a) { return n <= a.size() ? std::fabs(a(n)) : 0.0; };
        if (at(d.xyz1) < 0.001 && at(d.xyz2) < 0.001 && at(d.xyz3) < 0.001) ++tiny;
    }
    k.scale = nb > 0 && tiny == nb ? 1.0e6 : 1.0;

    const auto& pl = d.plotting;
    const bool structured = pl.format == 1;
    const i64 nrows = structured ? pl.nx * pl.ny * pl.nz : nb;
    for (i64 row = 1; row <= nrows; ++row) {
        // In a structured plot the table gives the block for each row, so rows follow the I, J, K
        // order of the zone line and not the block numbering.
        const i64 n = structured ? pl.row(row) : row;
        const Xyz xyz = coords(k, n);
        aqueous_row(k, n, xyz);
        mineral_row(k, n, xyz);
        if (k.thermal) thermal_row(k, n, xyz);
        if (k.heat) heat_row(k, n, xyz);
        gas_row(k, n, xyz);
        extra_rows(k, n, xyz);
    }
}

}  // namespace kx::chem_output
