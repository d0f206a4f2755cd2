#pragma once
// Storage blocks of the chemical system that the thermodynamic-database
// readers fill: species constants, reaction tables, log K coefficients and
// grids, mineral and gas properties, Pitzer parameters. The counts and names
// of the chemical system are set by the chemical set-up before a reader runs.
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "common/array.hpp"
#include "common/block_table.hpp"

namespace kx::chem_input {

// Limits of the chemical system.
inline constexpr i64 MAX_PRI = 45;      // primary species (aqueous and surface)
inline constexpr i64 MAX_AQX = 225;     // aqueous complexes
inline constexpr i64 MAX_MIN = 60;      // minerals
inline constexpr i64 MAX_GAS = 10;      // gases
inline constexpr i64 MAX_ADS = 45;      // surface complexes
inline constexpr i64 MAX_AQ = 270;      // aqueous species (primaries and complexes)
inline constexpr i64 MAX_COMP = 45;     // components of one reaction
inline constexpr i64 MAX_TEMP = 36;     // temperatures of a log K grid
inline constexpr i64 MAX_PRESS = 37;    // pressures of a log K grid
inline constexpr i64 MAX_PITZ = 5000;   // entries of a Pitzer parameter list
inline constexpr i64 N_NAMES = 670;

// Offsets into `names`.
inline constexpr i64 NAMES_AQX = 45;    // complex k at 45 + k
inline constexpr i64 NAMES_AQ = 270;    // aqueous species j at 270 + j
inline constexpr i64 NAMES_MIN = 540;   // mineral m at 540 + m
inline constexpr i64 NAMES_GAS = 600;   // gas g at 600 + g
inline constexpr i64 NAMES_ADS = 625;   // surface complex s at 625 + s

// Per-species constants; aqueous species index j (primary i, complex npri + k).
struct Chemcons {
    Arr<double> a0;      // ion-size parameter by j (270)
    Arr<double> z;       // charge by j (270)
    Arr<double> zads;    // charge column (315): surface complex s at s (1..45), z^2 of j at 45 + j (Pitzer)
    Arr<double> re;      // effective radius by j (270)
    Arr<double> zsum;    // sum of nu*z over the aqueous primary components of surface complex s (315)
    Arr<double> valence_ratio = Arr<double>(15);  // z of exchanged species x over z of the reference cation

    double& zsq(i64 j) { return zads(45 + j); }              // squared charge of aqueous species j
    double zsq(i64 j) const { return zads(45 + j); }
    double& dz(i64 s) { return zsum(s); }                   // charge change of surface complex s
    double dz(i64 s) const { return zsum(s); }
};

// Reaction tables: stoichiometry, log K coefficients c1..c6, volume coefficients d1..d5.
struct Chemnode {
    Arr2<double> aq_stq, min_stq, gas_stq;      // (rows, 45)
    Arr2<double> aq_logk, min_logk, gas_logk;   // (rows, 6)
    Arr2<double> aq_vol, min_vol, gas_vol;      // (rows, 5)
};

// Column 1 the number of components, column 1 + c the primary index of slot c.
struct Ichemnode {
    Arr2<i64> aq, min, gas;                     // (rows, 46)
    Arr<i64> eqtwin = Arr<i64>(60);             // by kinetic mineral m: the equilibrium mineral of the same name, 0 none
};

struct Adsnode {
    Arr2<double> stq;    // (45, 45)
    Arr2<double> logk;   // (45, 6)
    Arr<double> site_density = Arr<double>(10);  // by primary surface species j: mol of sites per m2
    Arr<double> capacitance = Arr<double>(5);    // by surface u: F/m2 (0 unless the constant-capacitance model)
};

// Counts and special aqueous-list indices of the chemical system (16 words used).
struct Ichemcons : Arr<i64> {
    i64& naqx() { return (*this)(1); }      // aqueous complexes
    i64& nmequ() { return (*this)(2); }     // equilibrium minerals
    i64& nmin() { return (*this)(3); }      // minerals
    i64& ngas() { return (*this)(4); }      // gases
    i64& ne() { return (*this)(5); }        // "e-"
    i64& nh2o() { return (*this)(6); }      // "h2o"
    i64& nh() { return (*this)(7); }        // "h+"
    i64& noh() { return (*this)(8); }       // "oh-"
    i64& no2() { return (*this)(9); }       // "o2(aq)"
    i64& nxoh() { return (*this)(10); }     // "xoh"
    i64& nads() { return (*this)(11); }     // surface complexes
    i64& nexc() { return (*this)(12); }     // exchanged species
    i64& nexref() { return (*this)(13); }   // the reference exchanged species x
    i64& nexconv() { return (*this)(14); }  // exchange convention of the reference, used for all
    i64& nsxoh() { return (*this)(15); }    // "s_xoh"
    i64& ncoef() { return (*this)(16); }    // log K coefficients in use
    i64 naqx() const { return (*this)(1); }
    i64 nmequ() const { return (*this)(2); }
    i64 nmin() const { return (*this)(3); }
    i64 ngas() const { return (*this)(4); }
    i64 ne() const { return (*this)(5); }
    i64 nh2o() const { return (*this)(6); }
    i64 nh() const { return (*this)(7); }
    i64 noh() const { return (*this)(8); }
    i64 no2() const { return (*this)(9); }
    i64 nxoh() const { return (*this)(10); }
    i64 nads() const { return (*this)(11); }
    i64 nexc() const { return (*this)(12); }
    i64 nexref() const { return (*this)(13); }
    i64 nexconv() const { return (*this)(14); }
    i64 nsxoh() const { return (*this)(15); }
    i64 ncoef() const { return (*this)(16); }
};

// Precipitation and window records (60, 14): columns 1-11 by kinetic mineral m,
// 12-14 by mineral g.
struct Preckin : Arr2<double> {
    double& k25(i64 m) { return (*this)(m, 1); }                // rate constant at 25 C
    double& a(i64 m) { return (*this)(m, 2); }                  // a, b, c of 10^(a + bT + c/T)
    double& b(i64 m) { return (*this)(m, 3); }
    double& c(i64 m) { return (*this)(m, 4); }
    double& activation_energy(i64 m) { return (*this)(m, 5); }  // kJ/mol
    double& eta(i64 m) { return (*this)(m, 6); }                // outer affinity exponent
    double& theta(i64 m) { return (*this)(m, 7); }              // inner affinity exponent
    double& area_vf(i64 m) { return (*this)(m, 8); }            // volume fraction for the area while absent
    double& logomega(i64 m) { return (*this)(m, 9); }           // log10 supersaturation window
    double& sstk1(i64 m) { return (*this)(m, 10); }             // window decay temperatures
    double& sstk2(i64 m) { return (*this)(m, 11); }
    double& logomega_eq(i64 g) { return (*this)(g, 12); }       // window of equilibrium mineral g
    double& sst1(i64 g) { return (*this)(g, 13); }
    double& sst2(i64 g) { return (*this)(g, 14); }
    double k25(i64 m) const { return (*this)(m, 1); }
    double a(i64 m) const { return (*this)(m, 2); }
    double b(i64 m) const { return (*this)(m, 3); }
    double c(i64 m) const { return (*this)(m, 4); }
    double activation_energy(i64 m) const { return (*this)(m, 5); }
    double eta(i64 m) const { return (*this)(m, 6); }
    double theta(i64 m) const { return (*this)(m, 7); }
    double area_vf(i64 m) const { return (*this)(m, 8); }
    double logomega(i64 m) const { return (*this)(m, 9); }
    double sstk1(i64 m) const { return (*this)(m, 10); }
    double sstk2(i64 m) const { return (*this)(m, 11); }
    double logomega_eq(i64 g) const { return (*this)(g, 12); }
    double sst1(i64 g) const { return (*this)(g, 13); }
    double sst2(i64 g) const { return (*this)(g, 14); }
};

// Diffusion data: D0 of primary species p at word p, its activation energy at 45 + p.
struct Aqdiffus : Arr<double> {
    double& d0(i64 p) { return (*this)(p); }
    double& ea(i64 p) { return (*this)(45 + p); }
    double d0(i64 p) const { return (*this)(p); }
    double ea(i64 p) const { return (*this)(45 + p); }
};

// Mineral properties (60, 2): molecular weight and database molar volume (L/mol);
// the current molar volume of each mineral per grid block, sized with the blocks.
struct Minprop : Arr2<double> {
    BlockTable<double> per_block;                                      // (block, mineral g) L/mol
    double& molar_volume(i64 n, i64 g) { return per_block(n, g); }
    double molar_volume(i64 n, i64 g) const { return per_block(n, g); }
};

// Heat-capacity coefficients (60, 4) and the heat capacity of each mineral per block.
struct Coefcpmin : Arr2<double> {
    BlockTable<double> per_block;                                      // (block, mineral g) J/mol/K
    double& heat_capacity(i64 n, i64 g) { return per_block(n, g); }
    double heat_capacity(i64 n, i64 g) const { return per_block(n, g); }
};

// Log K on the pressure-temperature grid: axes and 280 tables (temperature fastest).
struct AlogkGrid {
    Arr<double> taxis;   // 36 temperatures, deg C
    Arr<double> paxis;   // 37 pressures
    Arr<double> tlv;     // 36 liquid-vapour temperatures
    Arr<double> tables;  // 280 x 36 x 37
    Arr<i64> lv;         // 280: 1 when the table runs along the liquid-vapour curve
    double& at(i64 table, i64 it, i64 ip) { return tables((table - 1) * MAX_TEMP * MAX_PRESS + (ip - 1) * MAX_TEMP + it); }
    double at(i64 table, i64 it, i64 ip) const { return tables((table - 1) * MAX_TEMP * MAX_PRESS + (ip - 1) * MAX_TEMP + it); }
    const double* table(i64 k) const { return tables.data() + (k - 1) * MAX_TEMP * MAX_PRESS; }
};
inline constexpr i64 GRID_TABLES = 280;
inline constexpr i64 GRID_MIN0 = 225;   // mineral g uses table 225 + g
inline constexpr i64 GRID_GAS0 = 270;   // gas j uses table 270 + j

// The four activity-parameter grids: A-gamma, B-gamma, BINACL, BIL.
struct HkfparXpt {
    Arr<double> tables;  // 4 x 36 x 37
    double& at(i64 k, i64 it, i64 ip) { return tables((k - 1) * MAX_TEMP * MAX_PRESS + (ip - 1) * MAX_TEMP + it); }
    const double* table(i64 k) const { return tables.data() + (k - 1) * MAX_TEMP * MAX_PRESS; }
};

// Pitzer species lists and pair numbers, built by the species sorter before
// the Pitzer section is read. Positions in the lists map to aqueous index j.
struct Ptzindex1 {
    Arr<i64> cat, ani, neu;          // position -> aqueous species index j
    i64 ncat = 0, nani = 0, nneu = 0;
    Arr2<i64> pair_ca;               // (cation, anion) -> pair number 1..nCA
    Arr2<i64> pair_nc;               // (neutral, cation) -> nCA+1..nCA+nNC
    Arr2<i64> pair_na;               // (neutral, anion) -> nCA+nNC+1..
    i64 nca = 0, nnc = 0;
};

struct Ptzidex2 {
    Arr2<i64> cc, aa;                // (entry, 2)
    Arr2<i64> cca, caa, nca;         // (entry, 3)
    i64 ncc = 0, naa = 0, ncca = 0, ncaa = 0, nnca = 0;
};

// Once-per-run warning marks of the grid lookup, shared by all threads.
struct HighptState {
    std::array<std::atomic<bool>, 4> dh_ok{};
    std::array<std::atomic<bool>, 225> naq_ok{};
    std::array<std::atomic<bool>, 60> min_ok{};
    std::array<std::atomic<bool>, 60> kin_ok{};
    std::array<std::atomic<bool>, 10> igas_ok{};
};

// Auxiliary basis species of the EQ3/6-style reader.
struct Auxil {
    i64 naux = 0;
    Arr<std::string> name;           // 225
    Arr<i64> ncomp;                  // 225
    Arr2<std::string> comp;          // (225, 45)
    Arr2<double> coef;               // (225, 45)
    Arr2<double> logk;               // (225, 36)
    Arr<double> weight, charge;      // 225
    Arr<i64> missing;                // primaries missing from the basis section (45)
    i64 nmissing = 0;
};

struct DbStorage {
    // ---- the chemical system, as set up before a reader runs ------------------
    Arr<std::string> thermodat;      // 2 file names: the database and the second database
    Arr<std::string> names;          // 670 normalised names (no trailing blanks)
    Arr<i64> names_line;             // 670: line of chemical.inp that named each (0: not from chemical.inp)
    i64 thermodat_line = 0;          // line of solute.inp that holds the database name
    Arr<i64> solute11;               // word 1 npri, 2 aqueous primaries, 3 surface primaries
    Ichemcons ichemcons;             // 1 complexes, 2 equilibrium minerals, 3 minerals, 4 gases, 11 surface complexes, 16 NCOEF
    i64 aqxs = 0;                    // 1 when the chemical input lists aqueous complexes
    i64 kincons1 = 0;                // kinetic minerals
    Preckin preckin;                 // (60, 14) precipitation records and windows

    // ---- filled by the readers -----------------------------------------------
    Chemcons chemcons;
    Arr2<double> chemcons2;          // (270, 5): z^2, |z|, re^3, 166027 z^2/a0, 0.19(|z|-1)
    Arr<double> molweight;           // 270
    Chemnode chemnode;
    Ichemnode ichemnode;
    Adsnode adsnode;
    Arr2<i64> iadsnode;              // (45, 46)
    Minprop minprop;                 // (60, 2): molecular weight, molar volume L/mol; per-block part
    Coefcpmin coefcpmin;             // (60, 4); per-block heat capacities
    Arr2<double> coeftcmin;          // (60, 2)
    Arr<double> gasprop;             // 20: word g weight, 10 + g diameter
    Arr<i64> iso_ind;                // 9: dissolved-gas indices, count in word 9
    Aqdiffus aqdiffus;               // 90: D0 of primary i, Ea at 45 + i
    Arr<double> tempvars;            // 6: T range, P range, L-V T range

    // pressure-temperature grid database
    Arr<i64> ialogk_grid;            // 3: npress, ntemp, ntempLV
    AlogkGrid alogk_grid;
    HkfparXpt hkfpar_xpt;
    std::shared_ptr<HighptState> highpt = std::make_shared<HighptState>();

    // Pitzer section
    Arr<double> aphi0;               // 6
    Arr2<double> ptzpara_ft;         // (entries, 68)
    Ptzindex1 ptzindex1;
    Ptzidex2 ptzidex2;

    // EQ3/6-style reader
    Auxil auxil;
    Arr<double> o2;                  // 36

    DbStorage();
};

// Sizes the chemical-system and species tables once (contents kept when sized).
void size_db_tables(DbStorage& d);

}  // namespace kx::chem_input
