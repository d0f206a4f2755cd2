#pragma once
// Flow assembly: residuals of the mass and energy balances of every active
// element and the Jacobian of the Newton system as coordinate triplets.
#include "common/run.hpp"

namespace kx::flow {

void multi(Run& r);
// Sink and source terms (called by multi when there are sources).
void qu(Run& r);
// Time factor of an element's conductivity from the table of source j.
void kthermfac(Run& r, i64 j, i64 o, double t, double& K);
// Pipe-flow permeabilities of a wellbore connection.
void wellboresim(Run& r, i64 i, i64 n1, i64 n2, i64 mat1, i64 mat2, double del1, double del2, double d,
                 double& k1, double& k2, double gb, double u, double dpx, i64 m1, i64 m2);
// Reaction sources subtracted from the residuals.
void qloss_rco2(Run& r);
void qloss_rh2o(Run& r);
void qreaction(Run& r);
// Heat exchange with confining beds.
void qloss(Run& r);

}  // namespace kx::flow
