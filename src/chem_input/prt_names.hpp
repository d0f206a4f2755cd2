#pragma once
// Resolution of the species, minerals, surface complexes and exchanged
// species selected by name for the plot and time-series files.
#include <span>
#include <string>

#include "common/run.hpp"

namespace kx::chem_input {

// Turns the name lists of the output selection into indices of the chemical
// system; a name the system does not hold stops the run.
void get_prt_dat(Run& r);

// Normalises each of the first `nlist` names of `list` and stores in `index`
// the position (from 1) of the first equal name among the first `ntab`
// entries of `table`; a name with no equal entry is reported in the run log
// and stops the run.
void getind(Run& r, i64 ntab, i64 nlist, std::span<const std::string> table, std::span<std::string> list,
            std::span<i64> index);

}  // namespace kx::chem_input
