#pragma once
// The LAPACK routines of the log K fit.
#include "common/lapack.hpp"
