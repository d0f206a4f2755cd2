#pragma once
// Storage of the chemical set-up: the records of the chemical system (kinetic,
// solid-solution, salt, gas, sorption and decay, exchange, surface and
// aqueous-kinetic records) and the chemical state of every grid block.
//
// The records have the fixed extents of the chemical system (a few hundred
// kilobytes) and exist from the start of the run. The per-block state is sized
// by `size_chem_state` once the number of grid blocks and the chemical
// system's counts are known; its values are reached through accessors, which
// keep the column meanings while the layout stays free (block-major: all values
// of one grid block lie together, since the block solver reads them together).
// The names, counts and reaction tables that the chemistry input and the
// database readers fill live in chem_input (`names`, `solute11`, `ichemcons`,
// `chemnode`, `chemcons`, `preckin`, `kincons1`, `aqxs`, ...).
#include <string>

#include "common/array.hpp"
#include "common/block_table.hpp"

namespace kx {
struct Run;
}

namespace kx::chem_setup {

// Fixed extents of the chemical system.
inline constexpr i64 MAX_BLOCKS = 400000;  // grid blocks of the chemistry
inline constexpr i64 MAX_PRI = 45;         // primary species
inline constexpr i64 MAX_AQX = 225;        // aqueous complexes
inline constexpr i64 MAX_AQ = 270;         // aqueous list (primaries and complexes)
inline constexpr i64 MAX_MIN = 60;         // minerals
inline constexpr i64 MAX_GAS = 10;         // gases
inline constexpr i64 MAX_EXC = 15;         // exchanged species
inline constexpr i64 MAX_SITES = 4;        // exchange sites
inline constexpr i64 MAX_ADS = 45;         // surface complexes
inline constexpr i64 MAX_PSURF = 10;       // primary surface species
inline constexpr i64 MAX_SURF = 5;         // surfaces
inline constexpr i64 MAX_KDD = 55;         // species with Kd or decay
inline constexpr i64 MAX_SS = 10;          // solid solutions
inline constexpr i64 MAX_SS_MEMBERS = 6;   // end-members of one solid solution
inline constexpr i64 MAX_MECH = 5;         // extra rate mechanisms per kinetic mineral and direction
inline constexpr i64 MAX_MECH_SPECIES = 14;  // species of one extra mechanism
inline constexpr i64 MAX_IONS = 270;       // ions of the conductivity table
inline constexpr i64 MAX_INJ = 20;         // injection waters
inline constexpr i64 MAX_AQKIN = 40;       // aqueous kinetic reactions
inline constexpr i64 MAX_AQKIN_SPECIES = 20;  // species of one aqueous kinetic reaction
inline constexpr i64 MAX_AQKIN_MECH = 14;  // mechanisms of one aqueous kinetic reaction
inline constexpr i64 MAX_AQKIN_TERMS = 20;  // terms of one term list
inline constexpr i64 AQKIN_LISTS = 5;      // product, Monod, inhibition, two competitive lists

// ---------------------------------------------------------------- minerals

// Dissolution records: kinetic_flag by mineral g, the others by kinetic mineral m.
struct Kincons {
    Arr<i64> kinetic_flag = Arr<i64>(MAX_MIN);          // 0 equilibrium, >= 1 kinetic (rate-law form)
    Arr<i64> dependence_flag = Arr<i64>(MAX_MIN);       // 0 none, 1 pH, >= 2 extra mechanisms
    Arr<double> eta = Arr<double>(MAX_MIN);             // outer exponent of the dissolution affinity term
    Arr<double> theta = Arr<double>(MAX_MIN);           // inner exponent (of Omega)
    Arr<double> k25 = Arr<double>(MAX_MIN);             // dissolution rate constant at 25 C
    Arr<double> activation_energy = Arr<double>(MAX_MIN);  // kJ/mol; 0 no temperature factor
};

// a, b, c of the dissolution factor 10^(a + bT + c/T), by kinetic mineral m; a = 0 is off.
struct Disskin {
    Arr<double> a = Arr<double>(MAX_MIN);
    Arr<double> b = Arr<double>(MAX_MIN);
    Arr<double> c = Arr<double>(MAX_MIN);
};

// pH dependence by kinetic mineral m (bounds as hydrogen-ion activities).
struct Phdep : Arr2<double> {
    Phdep() { resize(MAX_MIN, 8); }
    double& ah1_diss(i64 m) { return (*this)(m, 1); }     // 10^-pH1 of dissolution
    double& ah2_diss(i64 m) { return (*this)(m, 2); }     // 10^-pH2 of dissolution
    double& ah1_prec(i64 m) { return (*this)(m, 3); }     // 10^-pH1 of precipitation
    double& ah2_prec(i64 m) { return (*this)(m, 4); }     // 10^-pH2 of precipitation
    double& slope1_diss(i64 m) { return (*this)(m, 5); }
    double& slope1_prec(i64 m) { return (*this)(m, 6); }
    double& slope2_diss(i64 m) { return (*this)(m, 7); }
    double& slope2_prec(i64 m) { return (*this)(m, 8); }
};

// Extra rate mechanisms of one direction, by kinetic mineral m and mechanism q.
struct RateMechanisms {
    Arr<i64> count = Arr<i64>(MAX_MIN);                          // rksd4: mechanisms of m
    Arr2<i64> nspecies = Arr2<i64>(MAX_MIN, MAX_MECH_SPECIES);   // rksd41: species of mechanism q (columns 1-5 used)
    Arr2<double> k = Arr2<double>(MAX_MIN, MAX_MECH);            // rksd2: rate constant of q
    Arr2<double> ea = Arr2<double>(MAX_MIN, MAX_MECH);           // rksd21: activation energy of q, kJ/mol
    Arr3<double> value = Arr3<double>(MAX_MIN, MAX_MECH, MAX_MECH_SPECIES);  // rksd3: exponent or half-saturation constant
    Arr3<i64> species = Arr3<i64>(MAX_MIN, MAX_MECH, MAX_MECH_SPECIES);      // rksd1: aqueous-list index
    Arr3<std::string> name = Arr3<std::string>(MAX_MIN, MAX_MECH, MAX_MECH_SPECIES);  // species names as read
};

// Solid solutions.
struct Solsol {
    Arr<i64> ssid = Arr<i64>(MAX_MIN);                      // solid-solution number of mineral g, 0 none
    Arr2<i64> endmembers = Arr2<i64>(MAX_SS, MAX_SS_MEMBERS + 1);  // row r: column 1 the count, 2-7 minerals g
    i64 nss = 0;                                             // number of solid solutions
    i64& nmembers(i64 r) { return endmembers(r, 1); }
    i64& member(i64 r, i64 c) { return endmembers(r, 1 + c); }  // c = 1..6
    i64 nmembers(i64 r) const { return endmembers(r, 1); }
    i64 member(i64 r, i64 c) const { return endmembers(r, 1 + c); }
};

// Salts precipitated at dry-out, in this order.
struct DrySalt {
    i64 nsalt = 0;
    Arr<i64> mineral = Arr<i64>(MAX_MIN);   // mineral g of salt n
};

// ---------------------------------------------------------------- gases

struct Gasfix {
    Arr<i64> flag = Arr<i64>(MAX_GAS);   // by gas i: non-zero holds its partial pressure fixed
    Arr<i64> list = Arr<i64>(MAX_GAS);   // the fixed gases in list order
    i64 nfix = 0;
};

struct OtherGases {
    i64 ch4 = 0, h2s = 0, so2 = 0;       // gas i of "ch4(g)", "h2s(g)", "so2(g)", 0 none
};

// ---------------------------------------------------------------- sorption, decay

struct Kddca {
    Arr<std::string> name = Arr<std::string>(MAX_KDD);     // kddca1: primary species or gas with Kd or decay
    Arr<double> decay = Arr<double>(MAX_KDD);               // kddca2: decay constant, 1/s
    Arr2<double> decay_t = Arr2<double>(MAX_KDD, 2);        // kddca21: a, b of the temperature-dependent decay
    Arr<i64> of_species = Arr<i64>(MAX_PRI + MAX_GAS);      // kddca3: primary p at p, gas i at 45 + i -> d, 0 none
    Arr2<double> kd;                                        // kddca4 (Kd zone z, d): Kd in L/kg, or a retardation factor when rhos is 0
    Arr2<double> rhos;                                      // kddca6 (Kd zone z, d): solid density, kg/dm3 (sized with the Kd zones)
    i64 nkdd = 0;                                           // kddca7
};

// ---------------------------------------------------------------- surfaces

struct Iadpoint {
    Arr<i64> surf_of_psurf = Arr<i64>(MAX_PSURF);     // surface u of primary surface species j
    Arr<i64> area_mode = Arr<i64>(MAX_SURF);          // 0 "no_mineral", -1 "surface...", else mineral g
    i64 nsurf = 0;                                    // number of surfaces
    Arr<i64> model = Arr<i64>(MAX_SURF);              // adsorption model of surface u
    Arr<i64> block_flag;                              // per grid block: equilibration flag of its adsorption zone
    Arr<i64> surf_of_complex = Arr<i64>(MAX_ADS);     // surface u of surface complex s
    Arr<i64> psurf_of_complex = Arr<i64>(MAX_ADS);    // primary surface species p in complex s
};

// ---------------------------------------------------------------- conductivity

struct Ionmolcon {
    Arr<std::string> names = Arr<std::string>(MAX_IONS);
    Arr<i64> species = Arr<i64>(MAX_IONS);            // aqueous-list index k of the ion, 0 none
    Arr2<double> coef = Arr2<double>(MAX_IONS, 7);    // the seven coefficients of each ion, file order
    i64 nion = 0;
};

// ---------------------------------------------------------------- aqueous kinetics

// Per reaction p: species, coefficients and the unused option-2 values.
struct Aqkin5 {
    Arr<i64> ncomp = Arr<i64>(MAX_AQKIN);
    Arr2<double> nu = Arr2<double>(MAX_AQKIN, MAX_AQKIN_SPECIES);            // signed coefficient of species i
    Arr2<std::string> name = Arr2<std::string>(MAX_AQKIN, MAX_AQKIN_SPECIES);
    Arr2<double> extra = Arr2<double>(MAX_AQKIN, 5);                          // read with option 2, unused
};

// Per reaction p: rate constants (or temperature-form codes -1, -2) and affinity data.
struct Aqkin3 {
    Arr2<double> k = Arr2<double>(MAX_AQKIN, MAX_AQKIN_MECH);  // k of mechanism m
    Arr<double> logk = Arr<double>(MAX_AQKIN);                 // log K of the reaction
    Arr<double> theta = Arr<double>(MAX_AQKIN);                // exponent of the affinity factor
    Arr<i64> affinity_form = Arr<i64>(MAX_AQKIN);              // 0 none, 1-4
};

// Resolved stoichiometry of reaction p.
struct Aqkin6 {
    Arr2<double> nu = Arr2<double>(MAX_AQKIN, MAX_AQKIN_SPECIES);
    Arr2<i64> primary = Arr2<i64>(MAX_AQKIN, MAX_AQKIN_SPECIES);   // primary index j of species i
};

// One term list of every reaction p and mechanism m.
struct AqkinTerms {
    Arr2<i64> n = Arr2<i64>(MAX_AQKIN, MAX_AQKIN_MECH);     // count (-1 in the Monod list: lists 4, 5 follow)
    Arr3<double> constant = Arr3<double>(MAX_AQKIN, MAX_AQKIN_MECH, MAX_AQKIN_TERMS);
    Arr3<i64> type = Arr3<i64>(MAX_AQKIN, MAX_AQKIN_MECH, MAX_AQKIN_TERMS);  // 1 activity, 2 molality, 3 total
    Arr3<std::string> name = Arr3<std::string>(MAX_AQKIN, MAX_AQKIN_MECH, MAX_AQKIN_TERMS);
};

// Aqueous-list index of term t of list l (1-5) of mechanism m of reaction p.
struct Aqkin33 {
    Arr<i64> v = Arr<i64>(MAX_AQKIN * MAX_AQKIN_MECH * MAX_AQKIN_TERMS * AQKIN_LISTS);
    i64& operator()(i64 p, i64 m, i64 t, i64 l) { return v(at(p, m, t, l)); }
    i64 operator()(i64 p, i64 m, i64 t, i64 l) const { return v(at(p, m, t, l)); }

private:
    static i64 at(i64 p, i64 m, i64 t, i64 l) {
        return (((l - 1) * MAX_AQKIN_TERMS + (t - 1)) * MAX_AQKIN_MECH + (m - 1)) * MAX_AQKIN + p;
    }
};

// ---------------------------------------------------------------- per-block state

// A run of consecutive values inside a block's record.
struct Group {
    i64 off = 0, len = 0;
};

namespace detail {
inline void check_col([[maybe_unused]] i64 c, [[maybe_unused]] const Group& g, [[maybe_unused]] const char* what) {
#ifdef KX_BOUNDS
    if (c < 1 || c > g.len) bounds_failure(what, c, g.len);
#endif
}
}  // namespace detail

#define KX_GROUP(NAME, G)                                                                   \
    double& NAME(i64 n, i64 c) { detail::check_col(c, G, #NAME); return t(n, G.off + c); } \
    double NAME(i64 n, i64 c) const { detail::check_col(c, G, #NAME); return t(n, G.off + c); }

// Species, totals, sources, pH, gases, surfaces of each block; injection waters.
struct Chemgrid {
    BlockTable<double> t;
    Group g_conc, g_utold, g_ut, g_rhand, g_rsource, g_ph, g_gas, g_surfc, g_sarea, g_psi, g_ttot;
    KX_GROUP(conc, g_conc)        // species k (npri primaries, then complexes), mol/kg water; water 55.50929781
    KX_GROUP(utold, g_utold)      // component totals at the start of the step, mol/L liquid
    KX_GROUP(ut, g_ut)            // component totals carried by transport, mol/L liquid
    KX_GROUP(rhand, g_rhand)      // injection and boundary source of each component
    KX_GROUP(rsource, g_rsource)  // reaction source of each component during the step
    KX_GROUP(gas, g_gas)          // gas i: porosity x Sg x p / (R T), mol/L medium
    KX_GROUP(surfc, g_surfc)      // surface complex s
    KX_GROUP(sarea, g_sarea)      // surface area of surface u
    KX_GROUP(psi, g_psi)          // electrostatic potential of surface u
    KX_GROUP(ttot, g_ttot)        // component totals per kg water; the water entry is the water total
    double& ph(i64 n) { return t(n, g_ph.off + 1); }
    double ph(i64 n) const { return t(n, g_ph.off + 1); }
    Arr2<double> inject = Arr2<double>(MAX_INJ, MAX_PRI);  // totals (mol/kg water) of injection water w, primary p
    double sat_switch = 0.0;      // fourth value of the solute input's limits record, 0.0 or 1.0
};

// Mineral amounts, mol/L medium.
struct Vmineral {
    BlockTable<double> t;
    Group g_amount, g_step, g_initial;
    KX_GROUP(amount, g_amount)            // current amount of mineral g
    KX_GROUP(step_amount, g_step)         // amount at the start of the chemistry step
    KX_GROUP(initial_amount, g_initial)   // initial amount
    // Solid not made of listed minerals per volume of medium.
    double& unreactive_fraction(i64 n) { return t(n, g_initial.off + g_initial.len + 1); }
    double unreactive_fraction(i64 n) const { return t(n, g_initial.off + g_initial.len + 1); }
    // The restart's initial section: j = 1..nmin the initial amounts, nmin + 1 the unreactive fraction.
    double& initial_section(i64 n, i64 j) { return t(n, g_initial.off + j); }
};

// Newton start values: species of the last solve and equilibrium-mineral changes.
struct Prevconc {
    BlockTable<double> t;
    Group g_conc, g_dmin;
    KX_GROUP(conc, g_conc)   // species k, primaries then complexes
    KX_GROUP(dmin, g_dmin)   // change of equilibrium mineral m in the last solve
};

// Heat-of-reaction terms.
struct Dhreact {
    BlockTable<double> t;
    Group g_complex, g_mineral, g_gas;
    KX_GROUP(complex, g_complex)   // aqueous complex c
    KX_GROUP(mineral, g_mineral)   // mineral g
    KX_GROUP(gas, g_gas)           // gas i
};

// Kinetic-mineral geometry and last saturation ratio, per block and kinetic mineral m.
struct Kincons2 {
    BlockTable<double> t;
    i64 nmkin = 0;
    double& slab(i64 n, i64 m, i64 s) { return t(n, (m - 1) * 5 + s); }
    double slab(i64 n, i64 m, i64 s) const { return t(n, (m - 1) * 5 + s); }
    double& area(i64 n, i64 m) { return slab(n, m, 1); }         // reactive surface area after unit conversion
    double& radius(i64 n, i64 m) { return slab(n, m, 2); }       // grain radius
    double& grain_count(i64 n, i64 m) { return slab(n, m, 3); }  // number of grains
    double& omega(i64 n, i64 m) { return slab(n, m, 4); }        // saturation ratio of the last solve
    double& radius3(i64 n, i64 m) { return slab(n, m, 5); }      // radius cubed
    double area(i64 n, i64 m) const { return slab(n, m, 1); }
    double radius(i64 n, i64 m) const { return slab(n, m, 2); }
    double grain_count(i64 n, i64 m) const { return slab(n, m, 3); }
    double omega(i64 n, i64 m) const { return slab(n, m, 4); }
    double radius3(i64 n, i64 m) const { return slab(n, m, 5); }
};

struct WaterActivity {
    BlockTable<double> t;   // 3 columns
    double& aw(i64 n) { return t(n, 1); }                // activity of water
    double& solver_gamma(i64 n) { return t(n, 2); }      // the solver's activity-coefficient entry npri + 1
    double aw(i64 n) const { return t(n, 1); }
    double solver_gamma(i64 n) const { return t(n, 2); }
};

struct TotSolidAq {
    BlockTable<i64> type;      // constraint type of primary p in the block's initial water
    BlockTable<double> total;  // for type 5 the given total of solid and aqueous amounts
};

struct Isarea {
    Arr<i64> zone = Arr<i64>(MAX_MIN);   // area-unit flag of kinetic mineral m in the zone being read
    BlockTable<i64> block;               // (block, kinetic mineral m)
};

// Exchanged amount per block, site t and exchanged species x.
struct Multixsite7 {
    BlockTable<double> t;
    i64 nsites = 0;
    double& operator()(i64 n, i64 site, i64 x) { return t(n, (x - 1) * nsites + site); }
    double operator()(i64 n, i64 site, i64 x) const { return t(n, (x - 1) * nsites + site); }
};

// Solute left behind when a block dries out, mol/L medium, per block and primary p.
struct Dryout1 {
    BlockTable<double> cum;       // at the end of the current step
    BlockTable<double> cum_old;   // at the end of the previous step
};

#undef KX_GROUP

// What the set-up hands to the time loop: tallies of the water speciation,
// the constraint types of the last water read, and the reactive surface areas
// and grain radii of the kinetic minerals in the last mineral zone.
struct InitResults {
    i64 water_iter_max = 0;                    // largest iteration count of any water
    i64 water_iter_max2 = 0;                   // its copy
    double water_iter_mean = 0.0;              // mean iterations per water, 0 without waters
    Arr<i64> water_icon = Arr<i64>(MAX_PRI);
    Arr<double> zone_kin_area = Arr<double>(MAX_MIN);
    Arr<double> zone_kin_radius = Arr<double>(MAX_MIN);
};

struct Storage {
    InitResults init_results;

    // ---- chemical-system records --------------------------------------------
    i64 aqkin2 = 0;                            // ntrx, aqueous kinetic reactions
    Arr<i64> aqkin16 = Arr<i64>(MAX_PRI);      // 0 transported, 1 not transported, >= 2 surface site
    i64 co2_gene = 0;                          // primary species carrying CO2, 0 none
    i64 h2_gene = 0;                           // aqueous-list index of "h2(aq)", 0 none

    Arr<i64> dispre = Arr<i64>(MAX_MIN);       // 2 precipitation only, 3 both, else dissolution only
    Kincons kincons;
    Disskin disskin;
    Phdep phdep;
    Arr<i64> iprkin = Arr<i64>(MAX_MIN);       // precipitation dependence flag by kinetic mineral m
    Arr<i64> irtlaw = Arr<i64>(MAX_MIN);       // precipitation rate-law type by m
    RateMechanisms rksd;                       // dissolution mechanisms (rksd4, rksd41, rksd2, rksd21, rksd3, rksd1)
    RateMechanisms rksdp;                      // precipitation mechanisms (the same with suffix p)
    Solsol solsol;
    DrySalt dry_salt;

    Gasfix gasfix;
    i64 co2_gene1 = 0;                         // gas i of "co2(g)"
    i64 h2_gene1 = 0;                          // gas i of "h2(g)"
    OtherGases othergases_ix;
    i64 co2_gene2 = 0;                         // gas-zone entries giving CO2(g) a positive pressure
    i64 h2_gene2 = 0;                          // the same for H2(g)
    Arr2<double> injectgas = Arr2<double>(MAX_INJ, MAX_GAS);  // (injection gas zone, gas i)

    Kddca kddca;

    i64 multixsite1 = 0;                       // nsites
    i64 exchange_sl = 0;                       // water-saturation model of exchange: 1 or 2
    Arr<i64> iexchnode = Arr<i64>(MAX_EXC);    // primary p of exchanged species x
    Arr2<double> exchnode = Arr2<double>(MAX_EXC, MAX_PRI);     // 1.0 at (x, iexchnode(x))
    Arr2<double> multixsite3 = Arr2<double>(MAX_SITES, MAX_EXC);  // selectivity on site t of x

    Arr<std::string> surface1 = Arr<std::string>(MAX_ADS);   // name of surface u
    Iadpoint iadpoint;

    Ionmolcon ionmolcon;

    // aqueous kinetic reactions
    Aqkin5 aqkin5;
    Aqkin3 aqkin3;
    Arr3<double> aqkin4 = Arr3<double>(MAX_AQKIN, MAX_AQKIN_MECH, 4);  // temperature-form parameters
    Arr<i64> aqkin21 = Arr<i64>(MAX_AQKIN);    // reaction option
    Arr<i64> aqkin22 = Arr<i64>(MAX_AQKIN);    // nmech
    Aqkin6 aqkin6;
    AqkinTerms aqkin13, aqkin14, aqkin15, aqkin35, aqkin37;   // the five term lists
    Aqkin33 aqkin33;
    AqkinTerms& aqkin_list(i64 l) {
        AqkinTerms* lists[AQKIN_LISTS] = {&aqkin13, &aqkin14, &aqkin15, &aqkin35, &aqkin37};
        return *lists[l - 1];
    }

    // ---- per-block chemical state (sized by size_chem_state) ---------------
    i64 nblocks = 0;                           // grid blocks the state is sized for
    Chemgrid chemgrid;
    Vmineral vmineral;
    BlockTable<double> min_si;                 // SI of mineral g
    Arr<double> ion_str2;                      // ionic strength, mol/kg water
    WaterActivity water_activity;
    BlockTable<double> trangas3;               // partial pressure of gas i, bar
    Prevconc prevconc;
    TotSolidAq tot_solid_aq;
    Dhreact dhreact;
    BlockTable<i64> imineral;                  // 1 where mineral g may not form
    Isarea isarea;
    Kincons2 kincons2;
    BlockTable<double> multixsite6;            // exchange capacity of site t, meq/100 g solid
    Multixsite7 multixsite7;
    Arr<i64> ipplaw;                           // permeability-porosity law
    BlockTable<double> dpplaw;                 // its parameters a, b (3 columns)
    Dryout1 dryout1;
    Arr<double> solidco2;                      // CO2 held in the solid phase per block
};

// The counts of the chemical system, gathered from the records.
struct Counts {
    i64 npri = 0, npaq = 0, npads = 0, naqx = 0, naq = 0;  // naq = npri + naqx, the aqueous list
    i64 nmin = 0, nmequ = 0, nmkin = 0, ngas = 0, ngfix = 0;
    i64 nads = 0, nsurf = 0, nexc = 0, nsites = 0, ntrx = 0, nkdd = 0;
};
Counts chem_counts(const Run& r);

// Sizes the per-block chemical state for `nblocks` grid blocks from the
// chemical system's counts, all values zero. Counts beyond the fixed extents
// stop the run with a message naming the count.
void size_chem_state(Run& r, i64 nblocks);

// Bytes held by the per-block state.
std::size_t chem_state_bytes(const Run& r);

}  // namespace kx::chem_setup
