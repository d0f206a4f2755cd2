#pragma once
// Column 11 of the zone table: for every injection water w that some grid
// block takes as its IZBW (column 2), the last grid block whose IZBOUT
// (column 10) is w; 0 in the other rows.
#include "common/array.hpp"

namespace kx::chem_input {

// One pass recording the last grid block of each IZBOUT value, one pass over
// the IZBW values. Rows of column 11 past those set are cleared.
void izbout_column(Arr2<i64>& transport, i64 nblocks);

// The same column by a scan of all grid blocks for every grid block with an
// injection water (quadratic; kept as the reference form).
void izbout_column_scan(Arr2<i64>& transport, i64 nblocks);

}  // namespace kx::chem_input
