#pragma once
#include <string>

#include "common/run.hpp"

namespace kx::chem_output {

// One row of the iteration record (the header on the first call and at step 0).
void write_iter(Run& r, RecordFile& f, i64 kcyc, double time, i64& mxitch, double avitch, const std::string& id);

}  // namespace kx::chem_output
