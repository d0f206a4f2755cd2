// Gases, surface complexes, species with Kd and decay, and the exchangeable
// cations of chemical.inp.
#include "chem_input/db_storage.hpp"
#include "chem_setup/init.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_setup {

using fmt::A;
using fmt::E;
using fmt::F;
using fmt::I;

namespace chem_names = chem_input;
// Species are numbered from 1, so the first exchanged species goes to entry 611 and entry 610
// itself is not written here.
constexpr i64 NAMES_EXC = 610;   // exchanged species x at 610 + x

// Reads gas records up to the terminator. Gas i gets its name at NAMES_GAS + i in the shared name
// table, and the final count goes to ichemcons(4). read_kd_decay matches its names against both,
// so the gases have to be read first.
void read_gases(ChemInp& rd) {
    Run& r = rd.r;
    auto& d = r.chin;
    auto& gf = r.chs.gasfix;
    rd.chem("GASES");
    rd.skip_comments("gases");
    gf.nfix = 0;
    i64 i = 0;
    while (!rd.terminator()) {
        // The count is raised and tested before anything is stored under index i.
        if (++i > MAX_GAS)
            rd.count_limit(" Error: maximum number of gases (mgas) was", "  exceeded.  Current max= ", MAX_GAS, false,
                           "gas");
        std::string name;
        i64 flag = 0;
        rd.parse({{"gas name", &name}, {"fixed-pressure flag", &flag}}, Exit::gases);
        name = name20(name);
        d.names(chem_names::NAMES_GAS + i) = name;
        d.names_line(chem_names::NAMES_GAS + i) = rd.line;
        rd.chem(free_line({A(name, 20), flag}));
        gf.flag(i) = flag;
        gf.list(i) = 0;
        // Packs the indices of the gases with a non-zero flag at the front of the list. Flags 0,
        // 1, 1 give nfix = 2 and list = 2, 3, 0. Clearing list(i) just above cannot erase a packed
        // entry, because nfix is still below i at that point.
        if (flag != 0) gf.list(++gf.nfix) = i;
        rd.next("gas or the terminator");
    }
    d.ichemcons(4) = i;
    rd.chem("   finished reading gases");
    rd.chem("    ngas  = " + I(i, 3));
    rd.chem("");
}

// Takes the surface complex names through rd.read_names and keeps the returned count in
// ichemcons(11). It needs solute11(3) from read_primary_species, so the primary species come
// first.
void read_surface_complexes(ChemInp& rd) {
    Run& r = rd.r;
    auto& d = r.chin;
    rd.chem("SURFACE COMPLEXES");
    rd.skip_comments("surface complexes");
    const i64 s = rd.read_names(chem_names::NAMES_ADS, MAX_ADS, Exit::surface, "surface complex name",
                                " Error: maximum number of ads. species (mads)", " was exceeded.  Current max= ", false);
    d.ichemcons(11) = s;
    rd.chem("   finished reading surface complexes");
    rd.chem("    nads  = " + I(s, 3));
    rd.chem("");
    // An empty list is reported as automatic selection only when surface primary species exist.
    // Without them no message is written, and in neither case is a flag set here.
    if (s == 0 && d.solute11(3) > 0) {
        rd.chem(" Surface complexes will be automatically selected from the thermodynamic database");
        rd.chem("");
    }
}

// Works in three passes: read all records, check that each name is a known primary species or gas,
// then build the reverse index from species to record. The checks use solute11(1) and
// ichemcons(4), so both the primary species and the gases must have been read before.
void read_kd_decay(ChemInp& rd) {
    Run& r = rd.r;
    auto& d = r.chin;
    auto& kd = r.chs.kddca;
    rd.chem("SPECIES AND GASES WITH KD AND DECAY");
    rd.skip_comments("species with Kd and decay");
    rd.chem("Species" + std::string(10, ' ') + "Decay const.(1/s)" + std::string(4, ' ') + "Th. decay a      Th. decay b");
    i64 n = 0;
    while (!rd.terminator()) {
        // The limit has to be tested first because the parse below writes directly into row n of
        // the decay arrays.
        if (++n > MAX_KDD) {
            rd.screen_error();
            rd.chem("");
            rd.chem(" Error: maximum number of species with kd/decay was exceeded.");
            rd.chem(" Current max= " + I(MAX_KDD, 3));
            rd.stop("species with Kd and decay", "more than 55 species with Kd or decay");
        }
        std::string name;
        rd.parse({{"species name", &name}, {"decay constant", &kd.decay(n)}, {"decay coefficient a", &kd.decay_t(n, 1)},
                  {"decay coefficient b", &kd.decay_t(n, 2)}},
                 Exit::kd);
        name = name20(name);
        kd.name(n) = name;
        rd.chem(A(name, 20) + E(kd.decay(n), 12, 5) + "     " + E(kd.decay_t(n, 1), 12, 5) + "     " +
                E(kd.decay_t(n, 2), 12, 5));   // the trailing blanks of the layout are not written
        rd.next("species with Kd and decay or the terminator");
    }
    kd.nkdd = n;
    rd.chem("   finished reading kd/decay species");
    rd.chem("    nkdd  = " + I(n, 3));
    rd.chem("");
    const i64 npri = d.solute11(1), ngas = d.ichemcons(4);
    // A name needs one match in either list. The comparison is exact, on names that went through
    // name20 when they were stored.
    for (i64 k = 1; k <= n; ++k) {
        bool found = false;
        for (i64 p = 1; p <= npri; ++p) found = found || d.names(p) == kd.name(k);
        for (i64 g = 1; g <= ngas; ++g) found = found || d.names(chem_names::NAMES_GAS + g) == kd.name(k);
        if (!found) {
            rd.screen_error();
            rd.chem(" Error: The Kd species name is not found in the primary species or gases list");
            stop("Error in chemical.inp, species with Kd and decay: '" + kd.name(k) +
                 "' is neither a primary species nor a gas");
        }
    }
    // Reverse index: of_species(p) gives the record number for primary species p, and 0 means it
    // has no Kd or decay data. The inner loop does not stop at a match, so for a name listed as
    // records 2 and 5 the later record, 5, is used.
    for (i64 p = 1; p <= npri; ++p) {
        kd.of_species(p) = 0;
        for (i64 k = 1; k <= n; ++k)
            if (kd.name(k) == d.names(p)) kd.of_species(p) = k;
    }
    // Gases follow at the fixed offset MAX_PRI, not npri, so the position of a gas does not depend
    // on how many primary species were read.
    for (i64 g = 1; g <= ngas; ++g) {
        kd.of_species(MAX_PRI + g) = 0;
        for (i64 k = 1; k <= n; ++k)
            if (kd.name(k) == d.names(chem_names::NAMES_GAS + g)) kd.of_species(MAX_PRI + g) = k;
    }
}

// Reads one header record with the number of sites and the saturation model, then one record for
// each exchanged species. Each name is resolved to a primary species index, which needs the names
// and charges of the primary species to be in place already.
void read_exchange(ChemInp& rd) {
    Run& r = rd.r;
    auto& d = r.chin;
    auto& s = r.chs;
    rd.chem("EXCHANGEABLE CATIONS");
    rd.skip_comments("exchangeable cations");
    i64 nexc = 0;
    // Cleared up front so that a block holding just the terminator leaves a count of zero.
    d.ichemcons(12) = 0;
    if (!rd.terminator()) {
        i64 nsites = 0, mod = 0;
        rd.parse({{"number of sites", &nsites}, {"water-saturation model", &mod}}, Exit::exchange);
        // An out-of-range model is replaced by 1 without a message; the echo below shows the value
        // in use.
        if (mod < 1 || mod > 2) mod = 1;
        rd.chem("     Number of exchangeable sites: " + I(nsites, 3));
        rd.chem("     Model for exchange dependence on water saturation: Mod_Xsl =" + I(mod, 3));
        rd.chem("          =1: Simply divide by water saturation ");
        rd.chem("          =2: Only the wetted proportion ");
        // Exchange limits go to chemical.out and to the screen.
        auto limit = [&](const char* t1, std::string t2, const char* item, const char* what) {
            rd.screen_error();
            for (const std::string& l : {std::string(), std::string(t1), t2}) {
                rd.chem(l);
                r.say(l);
            }
            rd.stop(item, what);
        };
        // nsites sets the length of the selectivity loops and the first index of multixsite3, so
        // it is bounded on both sides before any species is read.
        if (nsites > MAX_SITES)
            limit(" Error: Maximum number of exchanged sites ", " (MXsites) was exceeded.  Current MXsites= " + I(MAX_SITES, 3),
                  "number of sites", "more than 4 exchange sites");
        if (nsites < 1) rd.fail(Exit::exchange, "number of sites", "the number of exchange sites is 1 to 4");
        s.multixsite1 = nsites;
        s.exchange_sl = mod;
        rd.chem(std::string(15, ' ') + "master     convention    selectivity");
        rd.skip_comments("exchanged species");
        // Entry 0 is a dummy, so conv[x] lines up with species numbers that start at 1.
        std::vector<i64> conv(1, 0);
        auto& ic = d.ichemcons;
        ic(13) = 0;
        ic(14) = 0;
        while (!rd.terminator()) {
            if (++nexc > MAX_EXC)
                limit(" Error: maximum number of exchanged species ", " (MEXC) was exceeded.  Current MEXC= " + I(MAX_EXC, 3),
                      "exchanged species", "more than 15 exchanged species");
            const i64 x = nexc;
            std::string name;
            i64 master = 0, cv = 0;
            std::vector<Item> items = {{"exchanged species name", &name}, {"master flag", &master}, {"convention", &cv}};
            // The record length depends on the header: three leading items plus one selectivity
            // for each site, so five items with 2 sites. The values are parsed straight into
            // column x of multixsite3.
            for (i64 t = 1; t <= nsites; ++t) items.push_back({"selectivity", &s.multixsite3(t, x)});
            rd.parse(rd.rec, items, Exit::exchange);
            name = name20(name);
            d.names(NAMES_EXC + x) = name;
            conv.push_back(cv);
            std::string l = " " + A(name, 17) + I(master, 3) + std::string(11, ' ') + I(cv, 3) + std::string(10, ' ');
            for (i64 t = 1; t <= nsites; ++t) l += F(s.multixsite3(t, x), 6, 2);
            rd.chem(l);
            const i64 npri = d.solute11(1);
            i64 p = 0;
            // Running downwards without a break leaves the lowest matching index in p. A name at
            // positions 3 and 7 gives 7 first and then 3. Zero means no match.
            for (i64 k = npri; k >= 1; --k)
                if (d.names(k) == name) p = k;
            if (p == 0) {
                rd.screen_error();
                rd.both("Exchange species not in list of components: " + name);
                rd.stop("exchanged species name", "'" + name + "' is no primary species");
            }
            s.iexchnode(x) = p;
            // Row x becomes a unit vector: 1 in the column of its primary species and 0 in the
            // others up to npri.
            for (i64 k = 1; k <= npri; ++k) s.exchnode(x, k) = 0.0;
            s.exchnode(x, p) = 1.0;
            // A charge of exactly zero is refused as well as a negative one.
            if (d.chemcons.z(p) <= 0.0) {
                rd.screen_error();
                rd.both(free_line({"error selecting a non cation for exchange"}));
                rd.stop("exchanged species name", "'" + name + "' is not a cation");
            }
            // The first record with flag 1 becomes the master and supplies the convention; later
            // flags of 1 are ignored. With flags 0, 1, 0, 1 the master is species 2.
            if (master == 1 && ic(13) == 0) {
                ic(13) = x;
                ic(14) = cv;
            }
            rd.next("exchanged species or the terminator");
        }
        ic(12) = nexc;
        // This also stops a block that gives a number of sites but lists no species.
        if (ic(13) == 0) {
            rd.screen_error();
            rd.chem(free_line({"error not selecting a master exchanged species"}));
            rd.stop("master flag", "no exchanged species is marked as the master (flag 1)");
        }
        // A differing convention is reported, not refused, and the master's value is the one kept.
        // Conventions 1, 1, 2 with species 1 as master write one message, naming 1.
        for (i64 x = 1; x <= nexc; ++x)
            if (conv[static_cast<std::size_t>(x)] != ic(14)) rd.chem(free_line({"convention index assumed= ", ic(14)}));
    }
    rd.chem("   finished reading exchanged species");
    rd.chem("    nexc  = " + I(nexc, 3));
    rd.chem("");
}

}  // namespace kx::chem_setup
