// The frame of the chemical set-up: files, messages, the title and the order
// of the blocks of chemical.inp around the database read.
#include "chem_setup/init.hpp"

#include "chem_input/db_highpt.hpp"
#include "chem_input/db_readtherm.hpp"
#include "chem_setup/storage.hpp"
#include "chem_setup/waters.hpp"
#include "chem_setup/zones.hpp"
#include "common/fixed_format.hpp"
#include "geochem/workspace.hpp"

namespace kx::chem_setup {

// The workspace passes from read_waters to read_exchange_zones, so the waters must be read first
// and the workspace must live through the zone blocks between them. The calls also follow the
// order of the blocks in the file, since all of them advance the same reader.
void read_waters_and_zones(ChemInp& rd) {
    Run& r = rd.r;
    auto& res = r.chs.init_results;
    geochem::Workspace last_water;
    const WaterTallies t = read_waters(rd, last_water);
    res.water_iter_max = t.max_iter;
    res.water_iter_max2 = t.max_iter2;
    res.water_iter_mean = t.mean_iter;
    // Copies the full length, not just the species in use, so no entry keeps a value from before.
    for (i64 i = 1; i <= MAX_PRI; ++i) res.water_icon(i) = t.icon(i);
    MineralZoneLists lists;
    read_mineral_zones(rd, lists);
    for (i64 m = 1; m <= MAX_MIN; ++m) {
        res.zone_kin_area(m) = lists.area(m);
        res.zone_kin_radius(m) = lists.radius(m);
    }
    read_gas_zones(rd);
    read_perm_zones(rd);
    read_adsorption_zones(rd);
    read_kd_zones(rd);
    read_exchange_zones(rd, last_water);
}

void init(Run& r, LogK25& k25) {
    r.vers.call("init", "init     2.4       8 February  2017", "Read and initialize chemical input data");
    // Has to come before the block readers, which store names and counts in r.chin.
    chem_input::size_db_tables(r.chin);
    auto& ic = r.chin.ichemcons;
    // The equilibrium and total mineral counts, entries 2 and 3, are not reset here because
    // read_minerals sets both.
    for (i64 w : {5, 6, 7, 8, 9, 10, 15}) ic(w) = 0;
    auto& s = r.chs;
    s.co2_gene = s.co2_gene1 = s.h2_gene = s.h2_gene1 = 0;
    s.othergases_ix = OtherGases{};

    ChemInp rd(r);
    rd.in.open_old();
    rd.out.open_new();
    if (!rd.log.is_open()) {
        // Appended to what the solute-input reader wrote.
        rd.log.open();
        // Reading to the end moves the position behind the last existing line, so that the writes
        // below follow it.
        for (std::string l; rd.log.read(l);) {
        }
    }
    r.say("   --> reading chemical input (chemical.inp)");
    rd.log.write("");
    rd.log.write(" --> start reading chemical input data from chemical.inp");
    rd.log.write("");
    rd.chem(free_line({" KALVENTRIX V4.13omp ", ": chemical.out"}));
    rd.chem("");
    rd.chem(" --> start reading chemical input data from chemical.inp");
    rd.chem("");

    // The title is the first record that is neither blank nor a comment, so a title cannot begin
    // with "#".
    rd.skip_comments("title");
    const std::string title = fmt::A(rd.rec, 100);
    rd.chem(title);
    rd.chem(std::string(80, '-'));
    rd.chem("DEFINITION OF THE GEOCHEMICAL SYSTEM");
    rd.chem("PRIMARY AQUEOUS SPECIES");

    read_primary_species(rd);
    read_aqueous_kinetics(rd);
    read_complexes(rd);
    read_minerals(rd);
    read_gases(rd);
    read_surface_complexes(rd);
    read_kd_decay(rd);

    rd.both("");
    rd.both("     Temporarily stop reading chemical.inp to read thermodynamic database....");
    if (r.drv.mop_react.mopr[17] != 0)
        chem_input::readtherm_xpt(r);
    else
        chem_input::readtherm_kx(r);
    rd.both("     ....back to reading chemical.inp");
    rd.chem("");

    // The exchange block is read only after the database, although it follows directly in
    // chemical.inp; `rd` keeps its place in that file meanwhile.
    read_exchange(rd);
    rd.chem("");
    rd.chem(" Finished reading upper part of chemical.inp");
    rd.chem(" SUMMARY OF THERMODYNAMIC DATA FOR THE CHEMICAL SYSTEM");
    rd.chem("");
    echotherm_hfk(r, k25);
    assemble_system(r);
    // Compares finished reactions and leaves out water, so it needs the assembled system. It must
    // also precede the zones, because the pairs it finds are checked against them.
    check_equilibrium_pairs(rd);

    // the per-block state, sized from the counts of the system just built
    size_chem_state(r, r.flw.transpor1);
    read_waters_and_zones(rd);

    r.say("   --> reading of initial input data complete");
    for (RecordFile* f : {&rd.out, &rd.log}) {
        f->write("");
        f->write("");
        f->write(" --> Finished reading chemical.inp file");
        f->write("");
    }
    rd.in.close();
}

}  // namespace kx::chem_setup
