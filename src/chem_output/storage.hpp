#pragma once
// Storage blocks owned by the chem_output subsystem.
#include "common/array.hpp"

namespace kx::chem_output {

// The running mass account of every primary component (moles), ten arrays.
struct Balan1 {
    Arr2<double> a = Arr2<double>(45, 10);   // (component, array)
};

struct Storage {
    i64 plot_calls = 0;       // calls of the snapshot writer
    i64 time_calls = 0;       // calls of the time-series writer
    i64 mass_calls = 0;       // calls of the mass-balance writer
    i64 chdump_calls = 0;     // speciation dumps (shared by all threads, under the critical section)
    bool mass_started = false;
    Balan1 balan1;
};

}  // namespace kx::chem_output
