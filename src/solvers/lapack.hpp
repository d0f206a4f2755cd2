#pragma once
// LAPACK routines called by the solvers.
#include "common/lapack.hpp"
