// Primary species, the frame of the aqueous-kinetics block, and the aqueous
// complexes of chemical.inp.
#include "chem_setup/init.hpp"

#include "chem_input/db_storage.hpp"
#include "common/fixed_format.hpp"

namespace kx::chem_setup {

using fmt::A;
using fmt::E;
using fmt::I;

namespace {

// Limit stop with the texts given: lines to chemical.out, lines to runlog.out.
[[noreturn]] void stop_with(ChemInp& rd, const std::vector<std::string>& chem, const std::vector<std::string>& log,
                             bool screen, std::string_view item, std::string_view what) {
    for (const auto& l : chem) rd.out.write(l);
    for (const auto& l : log) rd.log.write(l);
    if (screen) rd.screen_error();
    // The function is declared noreturn, so rd.stop must not come back; control running past this
    // line would be undefined behaviour.
    rd.stop(item, what);
}

}  // namespace

// Reads aqueous and surface primary species from one list. The flag picks the record layout: below
// 2 a record has a name and a flag, otherwise it also names a surface with its site density and
// adsorption model. The counts left in solute11 are used by the surface complex, Kd and exchange
// readers, so this runs before them.
void read_primary_species(ChemInp& rd) {
    Run& r = rd.r;
    auto& d = r.chin;
    auto& s = r.chs;
    i64 p = 0, npads = 0;
    auto& ia = s.iadpoint;
    // Surfaces are numbered in the order they first appear, and nsurf grows only when a record
    // opens a new one.
    ia.nsurf = 0;
    rd.skip_comments("primary species");
    while (!rd.terminator()) {
        if (++p > MAX_PRI)
            rd.count_limit(" Error: maximum number of component species", " (MPRI) was exceeded.  Current max= ",
                           MAX_PRI, false, "primary species");
        std::string name, surf;
        i64 flag = 0, model = 0;
        double site = 0.0, cap = 0.0;
        // Only the two leading items are read at first, because the flag decides how many more the
        // record must hold. The longer parses below go over the same record again, as rd.next is
        // called only at the end of the loop.
        rd.parse({{"species name", &name}, {"flag", &flag}}, Exit::primary);
        d.names_line(p) = rd.line;
        if (flag < 2) {
            d.names(p) = name20(name);
            s.aqkin16(p) = flag;
        } else {
            rd.parse({{"species name", &name}, {"flag", &flag}, {"surface name", &surf}, {"site density", &site},
                      {"adsorption model", &model}},
                     Exit::primary);
            // Model 1 has a sixth item, the capacitance. The other five are parsed into throwaway
            // variables, since their values are already known.
            if (model == 1) {
                std::string n2, s2;
                i64 f2 = 0, m2 = 0;
                double d2 = 0.0;
                rd.parse({{"species name", &n2}, {"flag", &f2}, {"surface name", &s2}, {"site density", &d2},
                          {"adsorption model", &m2}, {"capacitance", &cap}},
                         Exit::primary);
            }
            name = name20(name);
            surf = name20(surf);
            d.names(p) = name;
            s.aqkin16(p) = flag;
            // cap starts at 0.0 and is filled only for model 1, so the other models keep zero and
            // are not tested.
            if (model == 1 && cap == 0.0) {
                const std::string l = "     Adsorption species: " + A(name, 12) + " Selected " +
                                      "sorption model 1 requires non-zero capacitance";
                stop_with(rd, {l}, {l}, false, "capacitance", "adsorption model 1 needs a non-zero capacitance");
            }
            // Tested before npads is used as an index into the tables of surface primary species.
            if (++npads > MAX_PSURF) {
                const std::vector<std::string> l = {"     ", "Number of primary surface species exceeds"
                                                             " the maximum allowed (" + I(MAX_PSURF, 2) + ")/"};
                stop_with(rd, l, l, false, "primary surface species", "more than 10 primary surface species");
            }
            // The surface: an earlier one of the same name, else a new one.
            i64 u = 0;
            // An empty surface name is never looked up, so each such record opens a surface of its
            // own. The replacement by "no_mineral" further down must stay after this search, or
            // all unnamed records would be joined into one surface.
            if (!surf.empty())
                for (i64 k = 1; k <= ia.nsurf; ++k)
                    if (s.surface1(k) == surf) u = k;
            const bool existed = u > 0;
            if (!existed) {
                // The limit is tested on nsurf + 1, before the new number is taken.
                if (ia.nsurf + 1 > MAX_SURF) {
                    const std::string l = "Number of different surfaces exceeds the maximum allowed (" +
                                          I(MAX_SURF, 2) + ")";
                    stop_with(rd, {"     ", l, ""}, {"     ", l + "/"}, false, "surface name", "more than 5 surfaces");
                }
                u = ++ia.nsurf;
            }
            if (surf.empty()) surf = "no_mineral";
            rd.chem(free_line({A(name, 20), flag}));
            // Compares with the stored model and capacitance before they are overwritten below.
            // The two values belong to the surface, so the last record applies to all species tied
            // to it. The message pair is written once for each earlier species on that surface: a
            // third species that changes the model gives two pairs.
            if (existed && (ia.model(u) != model || d.adsnode.capacitance(u) != cap)) {
                for (i64 j = 1; j < npads; ++j) {
                    if (ia.surf_of_psurf(j) != u) continue;
                    rd.both("     !!!! Species tied to same surface must use same adsorption model/capacitance");
                    rd.both("!!!! Last input values will replace previous inputs");
                }
            }
            s.surface1(u) = surf;
            ia.model(u) = model;
            d.adsnode.capacitance(u) = cap;
            // Links the surface species, counted by npads, to its surface number u. Several
            // species may point to one surface.
            ia.surf_of_psurf(npads) = u;
            d.adsnode.site_density(npads) = site;
            rd.chem("     Surface species linked to: " + surf);
            std::string l = "     " + A("Site density (mol_sites/m2)=", 30) + E(site, 10, 3) + " Adsorption model=" +
                            I(model, 2);
            if (model == 1) l += " Constant capacitance (F/m2)=" + E(cap, 10, 3);
            rd.chem(l);
        }
        rd.next("primary species or the terminator");
    }
    // Total, aqueous and surface counts, in this order. With 8 species of which 2 are on surfaces
    // the entries are 8, 6 and 2.
    d.solute11(1) = p;
    d.solute11(2) = p - npads;
    d.solute11(3) = npads;
    rd.chem("");
    rd.chem("   finished reading all primary species");
    rd.chem("   total primary species     npri = " + I(p, 3));
    rd.chem("     aqueous primary species npaq = " + I(p - npads, 3));
    rd.chem("     surface primary species npads= " + I(npads, 3));
    rd.chem("");
}

// Reads the number of reactions and then hands the reader to read_aqkin once for each reaction,
// numbered from 1. An empty block skips all of this and leaves ntrx at 0.
void read_aqueous_kinetics(ChemInp& rd) {
    Run& r = rd.r;
    i64 ntrx = 0;
    rd.chem("AQUEOUS KINETICS");
    rd.skip_comments("aqueous kinetics");
    if (!rd.terminator()) {
        rd.parse({{"number of aqueous kinetic reactions", &ntrx}}, Exit::aqkin);
        rd.chem(I(ntrx, 3));
        // The limit is checked before the loop, so no reaction beyond MAX_AQKIN is passed on to
        // read_aqkin.
        if (ntrx > MAX_AQKIN) {
            const std::string l = free_line({"number of aqueous kinetic reactions exceeds max of,", MAX_AQKIN});
            rd.log.write(l);
            rd.out.write(l);
            rd.stop("number of aqueous kinetic reactions", "more than 40 aqueous kinetic reactions");
        }
        r.chs.aqkin2 = ntrx;
        for (i64 p = 1; p <= ntrx; ++p) read_aqkin(r, rd, p);
        // Each read_aqkin call must leave the reader where this step reaches the record that
        // closes the block.
        rd.next("closing record of the aqueous kinetics");
        rd.chem("");
    }
    rd.chem("   finished reading aqueous kinetics");
    rd.chem("   ntrx = " + I(ntrx, 3));
    rd.chem("");
    // Needed for the empty block, where the assignment above is not reached; it stores 0.
    r.chs.aqkin2 = ntrx;
}

// Takes the names of the aqueous complexes through rd.read_names, which stores them from NAMES_AQX
// on, and keeps the count in ichemcons(1).
void read_complexes(ChemInp& rd) {
    Run& r = rd.r;
    auto& d = r.chin;
    rd.chem("AQUEOUS COMPLEXES");
    rd.skip_comments("aqueous complexes");
    const i64 c = rd.read_names(chem_input::NAMES_AQX, MAX_AQX, Exit::secondary, "complex name",
                                " Error: maximum number of secondary species", " (MAQX) was exceeded.  Current max= ",
                                true);
    d.ichemcons(1) = c;
    rd.chem("   finished reading secondary species");
    rd.chem("   naqx = " + I(c, 3));
    rd.chem("");
    // aqxs is 1 when the input lists complexes by name and 0 when the list is empty and they are
    // to be selected from the database.
    d.aqxs = 1;
    if (c == 0) {
        rd.chem(" AQUEOUS COMPLEXES will be automatically selected from the thermodynamic database");
        rd.chem("");
        d.aqxs = 0;
    }
}

}  // namespace kx::chem_setup
