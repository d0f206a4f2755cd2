#pragma once
// Small chemical systems for the database-reader harnesses: what the
// chemical set-up has named before a database is read.
#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "chem_input/db_storage.hpp"
#include "common/run.hpp"

namespace kxfuzz {

inline void set_names(kx::Run& r, kx::i64 first, const std::vector<std::string>& ns) {
    for (std::size_t i = 0; i < ns.size(); ++i) r.chin.names(first + 1 + static_cast<kx::i64>(i)) = ns[i];
}

// Six primaries, two minerals, one gas; complexes taken from the database.
inline void base_system(kx::Run& r) {
    namespace ci = kx::chem_input;
    ci::size_db_tables(r.chin);
    auto& d = r.chin;
    set_names(r, 0, {"H2O", "h+", "Ca++", "Na+", "cl-", "HCO3-"});
    d.solute11(1) = 6;
    d.solute11(2) = 6;
    set_names(r, ci::NAMES_MIN, {"Calcite", "halite"});
    d.ichemcons(2) = 2;
    d.ichemcons(3) = 2;
    set_names(r, ci::NAMES_GAS, {"CO2(g)"});
    d.ichemcons(4) = 1;
    d.aqxs = 0;
}

// Aqueous species h2o, na+, ca+2, al+3, cl-, so4-2, co2(aq) with their Pitzer
// index: cations 2-4, anions 5-6, neutral 7.
inline void pitzer_system(kx::Run& r) {
    namespace ci = kx::chem_input;
    ci::size_db_tables(r.chin);
    auto& d = r.chin;
    const std::vector<std::string> aq = {"h2o", "na+", "ca+2", "al+3", "cl-", "so4-2", "co2(aq)"};
    const std::vector<double> z = {0, 1, 2, 3, -1, -2, 0};
    for (kx::i64 j = 1; j <= 7; ++j) {
        d.names(ci::NAMES_AQ + j) = aq[static_cast<std::size_t>(j - 1)];
        d.chemcons.z(j) = z[static_cast<std::size_t>(j - 1)];
    }
    auto& x = d.ptzindex1;
    x.ncat = 3;
    x.nani = 2;
    x.nneu = 1;
    x.cat.resize(3);
    x.ani.resize(2);
    x.neu.resize(1);
    for (kx::i64 c = 1; c <= 3; ++c) x.cat(c) = 1 + c;
    x.ani(1) = 5;
    x.ani(2) = 6;
    x.neu(1) = 7;
    x.pair_ca.resize(3, 2);
    x.pair_nc.resize(1, 3);
    x.pair_na.resize(1, 2);
    for (kx::i64 c = 1; c <= 3; ++c)
        for (kx::i64 a = 1; a <= 2; ++a) x.pair_ca(c, a) = (c - 1) * 2 + a;
    for (kx::i64 c = 1; c <= 3; ++c) x.pair_nc(1, c) = 6 + c;
    for (kx::i64 a = 1; a <= 2; ++a) x.pair_na(1, a) = 9 + a;
    x.nca = 6;
    x.nnc = 3;
}

}  // namespace kxfuzz
