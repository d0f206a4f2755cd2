#pragma once
// Storage blocks of the time loop and the flow assembly that other
// subsystems read and write: step state, Newton increments, residuals and
// the Jacobian triplets.
#include "common/array.hpp"

namespace kx::flow {

struct Konit {
    i64 kon = 0;       // iteration status: 1 iterate, 2 converged
    double deln = 0.0; // proposed size of the next step
    i64 fail = 0;      // failure flag: 0 good
};

struct Storage {
    Konit konit;
    i64 kc = 0;        // current time step (0 during set-up)
    i64 fail = 0;      // 1 while re-evaluating after a step reduction
    Arr<double> p2;    // Newton increments, NK1 words per element
    Arr<double> p4;    // residuals / right-hand side, NEQ words per active element (+1 spare)
    Arr<double> p5;    // previous-time accumulation terms
    Arr<i64> l1, l2;   // Jacobian triplets: rows, columns (+1 spare)
    Arr<double> l3;    // values (+1 spare)
    Arr<double> l4;    // solution vector
    Arr<double> pcfactor;  // capillary-pressure scaling factor per element
    Arr<double> c11;       // per-connection work array
    i64 ammisc2 = 0;       // solver number of the transport systems
    i64 transpor1 = 0;     // grid blocks handled by the chemistry
};

}  // namespace kx::flow
