/*
 * Gives the thermodynamic-database blocks their dimensions in two stages. The constructor sizes
 * the name lists and counts that the chemical set-up fills, and size_db_tables adds the reaction,
 * species and property tables. It has to run before a reader writes into those tables; a repeated
 * call does not size them again.
 */
#include "chem_input/db_storage.hpp"

namespace kx::chem_input {

DbStorage::DbStorage() {
    thermodat.resize(2);
    thermodat(1) = "thermok.dat";
    thermodat(2) = "data0.ypf";
    names.resize(N_NAMES);
    names_line.resize(N_NAMES, 0);
    solute11.resize(10);
    ichemcons.resize(30);
}

void size_db_tables(DbStorage& d) {
    d.names.grow(N_NAMES);
    d.names_line.grow(N_NAMES);
    d.solute11.grow(10);
    d.ichemcons.grow(30);
    // Tested on its own because the chemical set-up can have sized and filled these records while
    // the tables below are still empty.
    if (d.preckin.dim1() == 0) d.preckin.resize(MAX_MIN, 14);
    // a0 alone decides for the whole group, so sizing it elsewhere would leave the other tables
    // empty.
    if (d.chemcons.a0.size() == 0) {
        d.chemcons.a0.resize(MAX_AQ);
        d.chemcons.z.resize(MAX_AQ);
        d.chemcons.zads.resize(315);
        d.chemcons.re.resize(MAX_AQ);
        d.chemcons.zsum.resize(315);
        d.chemcons2.resize(MAX_AQ, 5);
        d.molweight.resize(MAX_AQ);
        d.chemnode.aq_stq.resize(MAX_AQX, MAX_COMP);
        d.chemnode.min_stq.resize(MAX_MIN, MAX_COMP);
        d.chemnode.gas_stq.resize(MAX_GAS, MAX_COMP);
        d.chemnode.aq_logk.resize(MAX_AQX, 6);
        d.chemnode.min_logk.resize(MAX_MIN, 6);
        d.chemnode.gas_logk.resize(MAX_GAS, 6);
        d.chemnode.aq_vol.resize(MAX_AQX, 5);
        d.chemnode.min_vol.resize(MAX_MIN, 5);
        d.chemnode.gas_vol.resize(MAX_GAS, 5);
        d.ichemnode.aq.resize(MAX_AQX, MAX_COMP + 1);
        d.ichemnode.min.resize(MAX_MIN, MAX_COMP + 1);
        d.ichemnode.gas.resize(MAX_GAS, MAX_COMP + 1);
        d.adsnode.stq.resize(MAX_ADS, MAX_COMP);
        d.adsnode.logk.resize(MAX_ADS, 6);
        d.iadsnode.resize(MAX_ADS, MAX_COMP + 1);
        d.minprop.resize(MAX_MIN, 2);
        d.coefcpmin.resize(MAX_MIN, 4);
        d.coeftcmin.resize(MAX_MIN, 2);
        d.gasprop.resize(2 * MAX_GAS);
        d.iso_ind.resize(9);
        d.aqdiffus.resize(2 * MAX_PRI);
        d.tempvars.resize(6);
        d.o2.resize(MAX_TEMP, 500.0);
    }
}

}  // namespace kx::chem_input
