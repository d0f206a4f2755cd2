#pragma once
// Storage blocks owned by the chem_output subsystem.
#include <limits>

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
    // chemistry times of the last snapshot and the last time-series record
    // (NaN before the first), so that a state is written once
    double plot_time = std::numeric_limits<double>::quiet_NaN();
    double series_time = std::numeric_limits<double>::quiet_NaN();
    Balan1 balan1;
};

}  // namespace kx::chem_output
