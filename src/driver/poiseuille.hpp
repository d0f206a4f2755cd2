#pragma once
#include "common/run.hpp"

namespace kx::driver {

// Poiseuille weight 6 c (1 - c) of a point (x, y) in a channel given by two
// points of its wall line (x1, y1), (x2, y2) and its width w; c is the
// distance from the wall as a fraction of the width. Never below 1.0e-20 in
// magnitude.
double poiseuille_weight(double x1, double y1, double x2, double y2, double w, double x, double y);

// Stores the weight of element n (coordinates x, y, z; z unused) in channel k.
void poiseuille(Run& r, double x, double y, double z, i64 k, i64 n);

}  // namespace kx::driver
