// Assembly of the chemical system after the database has been read: the
// aqueous list, special species, diffusion and conductivity data, name
// resolution of kinetic terms and rate mechanisms, surface links, Pitzer set-up.
#include <cctype>
#include <cmath>

#include "chem_input/db_common.hpp"
#include "chem_input/db_pitzer.hpp"
#include "chem_input/db_storage.hpp"
#include "chem_setup/init.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "geochem/pitzer.hpp"

namespace kx::chem_setup {

using fmt::A;
using fmt::AR;
using fmt::E;
using fmt::I;

namespace {

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reads the three header lines of a data file: one free-format text item each.
void skip_header(RecordFile& f, const std::string& file) {
    for (int k = 0; k < 3; ++k) {
        std::string t;
        const auto res = list_read(f, {&t});
        // Only the end of the file is an error here; what a header line contains does not matter.
        if (res.status == ListStatus::end_of_file)
            input_error(file, f.position() + 1, "header", "end of file inside the three header lines");
    }
}

// Stores D0 and the activation energy of each primary species found in the file and lists the
// diffusion coefficient at ten temperatures. Records of other species are skipped without a
// message, and the two closing counts show how many records matched against the number of primary
// species.
void read_aqdiffusion(Run& r) {
    auto& d = r.chin;
    RecordFile& out = chem_input::chemout(r);
    const i64 npri = d.solute11(1);
    out.write("");
    out.write(free_line({"Aqueous Diffusion Parameters"}));
    out.write(free_line({"                    Diffusion Coefficients (m^2/s)"}));
    out.write(AR("Species        D_5C    D_25C   D_50C   D_100C D_150C  D_200C  D_250C  D_300C  D_350C  D_400C", 97));
    RecordFile& f = r.files.get("aqdiffusion.dat");
    f.open_old();
    skip_header(f, "aqdiffusion.dat");
    i64 matched = 0;
    for (;;) {
        std::string name;
        // Declared inside the loop so that a record ended early by a slash does not take over
        // values from the record before it.
        double d0 = 0.0, ea = 0.0;
        const auto res = list_read(f, {&name, &d0, &ea});
        // The file ends properly only when no item of a new record has been read. If it breaks off
        // after the name, `filled` is 1 and the test below reports D0 as the item at fault.
        if (res.status == ListStatus::end_of_file && res.filled == 0) break;
        if (res.status != ListStatus::filled && res.status != ListStatus::slash)
            input_error("aqdiffusion.dat", res.line > 0 ? res.line : f.position(),
                        res.filled == 0 ? "species name" : (res.filled == 1 ? "D0" : "Ea"), "cannot be read");
        name = chem_input::rtrim(name);
        i64 p = 0;
        // No early exit, so the last primary species of that name is taken, and p stays 0 for a
        // species that is not primary.
        for (i64 k = 1; k <= npri; ++k)
            if (d.names(k) == name) p = k;
        if (p == 0) continue;
        d.aqdiffus.d0(p) = d0;
        d.aqdiffus.ea(p) = ea;
        // Counts records, not species: a species listed twice in the file counts twice, and its
        // later values replace the earlier ones.
        ++matched;
        std::string l = A(name, 16) + "  ";
        // Arrhenius form D = D0 exp(-Ea / (R T)) with R = 8.3144 J/(mol K), so Ea is in J/mol and
        // the Celsius value is shifted to kelvin. For D0 = 1e-6 and Ea = 15000 at 25 C the
        // exponent is about -6.05 and D about 2.4e-9 m^2/s. These values go to the listing only;
        // D0 and Ea are what is stored.
        for (double t : {5.0, 25.0, 50.0, 100.0, 150.0, 200.0, 250.0, 300.0, 350.0, 400.0})
            l += " " + E(d0 * std::exp(-ea / (8.3144 * (t + 273.15))), 8, 1);
        out.write(l);
    }
    f.close();
    out.write("");
    out.write(free_line({"File aqdiffusion.dat read"}));
    out.write(free_line({"  # Diffusing Species= ", matched}));
    out.write(free_line({"  # Primary Species  = ", npri}));
}

// Stores every ion of the file with its seven coefficients, whether or not the system contains it,
// and links the ions to the aqueous list in a second pass. The NAMES_AQ section must be filled
// before the call.
void read_electric_cond(Run& r) {
    auto& d = r.chin;
    auto& ion = r.chs.ionmolcon;
    RecordFile& out = chem_input::chemout(r);
    out.write("");
    out.write(free_line({"Electrical Conductivity Parameters"}));
    RecordFile& f = r.files.get("electric_cond.dat");
    f.open_old();
    skip_header(f, "electric_cond.dat");
    ion.nion = 0;
    for (;;) {
        std::string name;
        double c[7] = {};
        const auto res = list_read(f, {&name, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]});
        if (res.status == ListStatus::end_of_file && res.filled == 0) break;
        if (res.status != ListStatus::filled && res.status != ListStatus::slash)
            input_error("electric_cond.dat", res.line > 0 ? res.line : f.position(),
                        res.filled == 0 ? "ion name" : "coefficient " + std::to_string(res.filled), "cannot be read");
        // Tested before the counter is raised, so the last permitted ion is stored and the next
        // one stops the run before anything is written beyond the arrays.
        if (ion.nion == MAX_IONS)
            input_error("electric_cond.dat", res.line, "ion name", "more than 270 ions");
        const i64 n = ++ion.nion;
        ion.names(n) = chem_input::rtrim(name);
        for (int k = 0; k < 7; ++k) ion.coef(n, k + 1) = c[k];
    }
    f.close();
    out.write(free_line({"File electric_cond.dat read, # Species= ", ion.nion}));
    const i64 naq = d.solute11(1) + d.ichemcons(1);
    for (i64 n = 1; n <= ion.nion; ++n) {
        // Zero marks an ion that is not in the aqueous list; such ions keep their coefficients.
        ion.species(n) = 0;
        for (i64 k = 1; k <= naq; ++k)
            if (d.names(chem_input::NAMES_AQ + k) == ion.names(n)) {
                ion.species(n) = k;
                out.write(free_line({"  Ion ", A(ion.names(n), 20), " matched # ", k}));
            }
    }
}

// The aqueous-list species of every rate mechanism: the first of that name.
void resolve_mechanisms(Run& r, RateMechanisms& mk, const Arr<i64>& flag, bool precipitation) {
    auto& d = r.chin;
    const i64 naq = d.solute11(1) + d.ichemcons(1);
    const i64 nmequ = d.ichemcons(2);
    RecordFile& out = chem_input::chemout(r);
    for (i64 m = 1; m <= d.kincons1; ++m) {
        // A flag below 2 means that the rate of this mineral has no species to look up.
        if (flag(m) < 2) continue;
        for (i64 q = 1; q <= mk.count(m); ++q)
            for (i64 i = 1; i <= mk.nspecies(m, q); ++i) {
                i64 k = 0;
                // Running downwards without an early exit leaves the smallest matching index:
                // matches at 7 and 3 set k to 7 and then to 3. Turning the loop round would pick
                // the last match instead.
                for (i64 j = naq; j >= 1; --j)
                    if (d.names(chem_input::NAMES_AQ + j) == mk.name(m, q, i)) k = j;
                if (k == 0) {
                    // Kinetic minerals follow the equilibrium minerals in the name list, hence the
                    // offset: with nmequ = 4 the second kinetic mineral has the sixth name.
                    const std::string& mn = d.names(chem_input::NAMES_MIN + nmequ + m);
                    if (precipitation) r.say("Error in chemical.inp, check chemical.out");
                    out.write("");
                    out.write("");
                    out.write("Error: The species involved in the  kinetic rate constant for mineral:  " + A(mn, 15));
                    out.write("       is not found in aqueous species list.");
                    stop("Error in chemical.inp, minerals: species '" + mk.name(m, q, i) + "' of a rate mechanism of '" +
                         mn + "' is no aqueous species");
                }
                mk.species(m, q, i) = k;
            }
    }
}

}  // namespace

// The order of the steps matters. The aqueous list is built first because the special species, the
// conductivity ions, the kinetic reactions and the rate mechanisms are all looked up in it. A name
// that a reaction, a rate mechanism or a surface needs and that is not found ends the run.
void assemble_system(Run& r) {
    auto& d = r.chin;
    auto& s = r.chs;
    auto& ic = d.ichemcons;
    const auto& mopr = r.drv.mop_react.mopr;
    const i64 npri = d.solute11(1), npaq = d.solute11(2), naqx = ic(1), naq = npri + naqx;
    const i64 ngas = ic(4), nads = ic(11), nmin = ic(3);
    RecordFile& out = chem_input::chemout(r);
    RecordFile& log = chem_input::runlog(r);

    // Primary species fill positions 1 to npri of the aqueous list and the secondary ones follow,
    // so k <= npri is enough to tell a primary species.
    for (i64 p = 1; p <= npri; ++p) d.names(chem_input::NAMES_AQ + p) = d.names(p);
    for (i64 c = 1; c <= naqx; ++c) d.names(chem_input::NAMES_AQ + npri + c) = d.names(chem_input::NAMES_AQX + c);

    // Special species of the aqueous list; the last match counts.
    auto is = [](const std::string& n, const char* want) { return n == want || n == upper(want); };
    // A name matches in the spelling given here or wholly in capitals, so "h2o" and "H2O" are
    // recognised but "H2o" is not.
    for (i64 k = 1; k <= naq; ++k) {
        const std::string& n = d.names(chem_input::NAMES_AQ + k);
        if (is(n, "s_xoh")) ic(15) = k;
        if (is(n, "h2(aq)")) s.h2_gene = k;
        if (is(n, "xoh")) ic(10) = k;
        if (is(n, "o2(aq)")) ic(9) = k;
        if (is(n, "e-")) ic(5) = k;
        if (is(n, "oh-")) ic(8) = k;
        if (is(n, "h+")) ic(7) = k;
        if (is(n, "h2o")) ic(6) = k;
    }
    // Water is not transported unless the membrane option is on.
    if (ic(6) >= 1 && ic(6) <= npri && mopr[25] == 0) s.aqkin16(ic(6)) = 1;
    // Any of the four carbon species will do; if several are primary, the one latest in the list
    // is kept.
    for (i64 p = 1; p <= npri; ++p) {
        const std::string& n = d.names(p);
        if (is(n, "hco3-") || is(n, "co3-2") || is(n, "co2(aq)") || is(n, "co2")) s.co2_gene = p;
    }
    // The indices kept here count within the gas list, apart from h2_gene and co2_gene above,
    // which refer to aqueous species.
    for (i64 g = 1; g <= ngas; ++g) {
        const std::string& n = d.names(chem_input::NAMES_GAS + g);
        if (is(n, "so2(g)")) s.othergases_ix.so2 = g;
        if (is(n, "ch4(g)")) s.othergases_ix.ch4 = g;
        if (is(n, "h2s(g)")) s.othergases_ix.h2s = g;
        if (is(n, "h2(g)")) s.h2_gene1 = g;
        if (is(n, "co2(g)")) s.co2_gene1 = g;
    }
    // Leaves an empty ion list when the conductivity file is not read.
    s.ionmolcon.nion = 0;

    if (mopr[18] == 2) read_aqdiffusion(r);
    if (mopr[19] >= 1) read_electric_cond(r);
    aqkin_stoichometry(r);

    bool mechanisms = false;
    // One flag of 2 or more in either set is enough to go through both; resolve_mechanisms then
    // skips the minerals whose own flag is lower.
    for (i64 m = 1; m <= d.kincons1; ++m)
        mechanisms = mechanisms || s.kincons.dependence_flag(m) >= 2 || s.iprkin(m) >= 2;
    if (mechanisms) {
        resolve_mechanisms(r, s.rksd, s.kincons.dependence_flag, false);
        resolve_mechanisms(r, s.rksdp, s.iprkin, true);
    }

    if (nads >= 1) {
        auto& ia = s.iadpoint;
        // Codes the kind of surface in area_mode: 0 for "no_mineral", -1 for a name beginning with
        // "surface", otherwise the positive index of the mineral. The prefix test comes before the
        // search, so a mineral whose name begins with "surface" would not be linked.
        for (i64 u = 1; u <= ia.nsurf; ++u) {
            const std::string& n = s.surface1(u);
            if (n == "no_mineral") {
                ia.area_mode(u) = 0;
            } else if (n.rfind("surface", 0) == 0) {
                ia.area_mode(u) = -1;
            } else {
                i64 g = 0;
                for (i64 k = 1; k <= nmin; ++k)
                    if (d.names(chem_input::NAMES_MIN + k) == n) g = k;
                if (g == 0) {
                    r.say("Error in chemical.inp, check chemical.out");
                    out.write("");
                    out.write("     Cannot find the mineral surface: " + n + " in the list of minerals.  Check this name");
                    log.write("     Cannot find the mineral surface" + n + " in the list of minerals.  Check this name");
                    stop("Error in chemical.inp, primary species: surface '" + n + "' is no mineral of the system");
                }
                ia.area_mode(u) = g;
            }
        }
        for (i64 sc = 1; sc <= nads; ++sc) {
            ia.surf_of_complex(sc) = 0;
            ia.psurf_of_complex(sc) = 0;
            // Entry 1 of iadsnode holds the number of species, and the species themselves start at
            // entry 2.
            for (i64 c = 1; c <= d.iadsnode(sc, 1); ++c) {
                const i64 p = d.iadsnode(sc, 1 + c);
                // Primary surface species occupy positions npaq + 1 to npri: with npaq = 8 and
                // npri = 10, p = 9 is surface species 1. If a complex contains several, the last
                // one decides its surface.
                if (p > npaq && p <= npri) {
                    ia.surf_of_complex(sc) = ia.surf_of_psurf(p - npaq);
                    ia.psurf_of_complex(sc) = p;
                }
            }
            // A species found above has an index greater than zero, so zero means that the complex
            // has no surface to belong to.
            if (ia.psurf_of_complex(sc) == 0) {
                const std::string& n = d.names(chem_input::NAMES_ADS + sc);
                r.say("Error in chemical.inp, check chemical.out");
                const std::string l = "     Cannot find a primary surface species in the stoichiometry of " + n;
                out.write(l);
                log.write(l);
                stop("Error in chemical.inp, surface complexes: '" + n + "' holds no primary surface species");
            }
        }
    }

    // Pitzer model: squared charges, the ion-pair lists, then the parameters of
    // the database (1) or of the second file (2 to 4).
    if (mopr[21] >= 1) {
        for (i64 k = 1; k <= naq; ++k) d.chemcons.zsq(k) = d.chemcons.z(k) * d.chemcons.z(k);
        geochem::pitz_index(r);
        // For values above 4 the squared charges and pair lists are still set up, but no
        // parameters are read here.
        if (mopr[21] == 1)
            chem_input::pitz_data(r, d.thermodat(1));
        else if (mopr[21] <= 4)
            chem_input::pitz_data(r, d.thermodat(2));
    }
}

}  // namespace kx::chem_setup
