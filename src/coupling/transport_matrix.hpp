#pragma once
// The implicit finite-volume system of one dissolved component: storage,
// upstream-weighted advection, water sinks and injection (assembled once per
// reactive step), then per component diffusion and linear sorption and decay.
// Unknown: the component's total concentration C (mol per litre of liquid).
#include "common/run.hpp"

namespace kx::coupling {

// The chemical state the transport reads and writes.
struct ComponentState {
    Cols utold;    // (n, i) totals at the start of the step
    Cols rhand;    // (n, i) right-hand sides of the component equations
    Cols ut;       // (n, i) transported totals
    Cols inject;   // (w, i) totals of injection water w (mol/kg of water)
    i64 npri = 0;  // components
    i64 nh2o = 0;  // index of water among them (0: none)
};

// Linear sorption and decay of one component: decay constant lambda (1/s; < 0
// selects exp(a - b/T_K)/86400), and per Kd zone z = 1..nzone its Kd (L/kg, or
// a retardation factor when the solid density is 0) and solid density (kg/dm3).
struct KdDecay {
    double lambda = 0.0, a = 0.0, b = 0.0;
    const double* kd = nullptr;
    const double* rhos = nullptr;
    i64 nzone = 0;
};

// Storage, advection, sinks and injection into tl1/tl2/tl3 (count tnz), the
// effective diffusion coefficients deff and the right-hand sides rhand.
void matrixc_implicit(Run& r, const ComponentState& cs);
// Saves the assembled triplets into ll1/ll2/ll3 (nz_saved).
void save_matrix(Run& r);
// Restores the saved values into tl3 and adds the diffusion of component k.
void diffusion_lhs(Run& r, i64 k);
// Restores the saved row and column indices (the solvers reorder them in place).
void restore_indices(Run& r);
// Adds sorption and decay of component k to the diagonal and to the
// right-hand side tp4.
void matrixc_kdd(Run& r, i64 k, const KdDecay& kd, const ComponentState& cs);

// Darcy velocity of phase `phase` across connection c (positive from the
// second element into the first); 0 when the flow has given none.
double darcy_velocity(const Run& r, i64 c, i64 phase);

// Whether block n takes part in transport: it has a volume and enough liquid.
bool transport_block(const Run& r, i64 n);

// Whether block n lies outside the mass balance: a boundary block, whose
// volume (1e20 m3 or more) holds its state, one without volume, or one the
// flow holds fixed (an inactive element, after the first without volume).
bool boundary_block(const Run& r, i64 n);

// What the solved transport of component k (tp4, mol per litre of liquid)
// carried across the connections between boundary blocks and the other
// blocks in the step: into the others (`in`) and out of them (`out`), moles.
void boundary_flux(const Run& r, double& in, double& out);

}  // namespace kx::coupling
