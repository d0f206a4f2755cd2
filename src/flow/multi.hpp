#pragma once
// Flow assembly: residuals of the mass and energy balances of every active
// element and the Jacobian of the Newton system as coordinate triplets.
#include <string>

#include "common/run.hpp"

namespace kx::flow {

void multi(Run& r);
// The assembly of the saturated/unsaturated single-phase fluid module:
// isothermal mass balances, potentials from the capillary-pressure words.
void multi_flml(Run& r);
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
// Whether the reactions' CO2 sources act on the flow: a run with chemistry
// and flow, CO2 a flow component, a CO2 source option.
bool co2_sources_on(const Run& r);
// At the start of a flow step, after its previous-time terms: an element's
// CO2 sink takes at most the CO2 its fluid holds; the rest is not applied
// and is added to the element's `co2_untaken`.
void limit_co2_sinks(Run& r);
// The CO2 sinks the flow could not take, summed over the elements (kg, <= 0).
double co2_untaken_total(const Run& r);
// The line that reports it, in the listing and on the screen.
std::string co2_untaken_line(const Run& r);
// What qloss_rco2 does for the water-NaCl-CO2 module, as a routine of its
// own with its version record; nothing in a run calls it.
void qloss_chem(Run& r);
// Heat exchange with confining beds.
void qloss(Run& r);

// Pieces the two assembly variants share.
namespace detail {
// Geometry and weights of connection i between elements n1 and n2.
struct ConnGeometry {
    i64 i = 0, n1 = 0, n2 = 0, mat1 = 0, mat2 = 0, isot = 0;
    double del1 = 0, del2 = 0, d = 0, w1 = 0, w2 = 0, area = 0, gb = 0, phi1 = 0, phi2 = 0;
    // Distance-weighted harmonic mean, 0 when the denominator is 0.
    double H(double a1, double a2) const {
        const double den = w1 * a1 + w2 * a2;
        return den == 0.0 ? 0.0 : a1 * a2 / den;
    }
};
void connection_geometry(Run& r, i64 i, ConnGeometry& g);
// Absolute permeabilities of the two sides of a connection (by ISOT, the
// wellbore permeabilities, the random-field factors).
void side_permeabilities(Run& r, const ConnGeometry& g, double& k1, double& k2);
// Area factor of the liquid phase with advective flow for a negative ISOT (1 otherwise);
// sets the connection's diffusive and the element's area factors, and may change
// k1, k2, kr1, kr2 for ISOT -13 to -15.
double area_factor(Run& r, const ConnGeometry& g, double dr0, double S1, double S2, double& k1, double& k2, double& kr1,
                   double& kr2);
// The connection header of the MOP(3) >= 4 printout.
void connection_header(Run& r, const ConnGeometry& g, double fac1, double fac2);
// Values each as a blank and ES12.5 (es) or E12.6, eight to a line after head.
void listing_values(Run& r, std::string head, const double* v, i64 n, bool es);
// Sizes the assembly arrays to the problem.
void size_arrays(Run& r);
// Re-evaluation of the properties and capillary scaling by the permeability
// modifiers (all elements on the first call of the assembly, else the active ones).
void refresh_capillary(Run& r, bool first_call);
// Residual entries and Jacobian triplets of a connection from its flow
// states F[k][m] (k = 1..NEQ, m = 1..2 NEQ + 1).
void scatter_connection(Run& r, i64 n1, i64 n2, double fac1, double fac2, const double (*F)[10], i64& nz);
// The same for all connections at once from the flows formed in parallel
// (conn_flows), in parallel, with the triplets and sums of the serial loop.
void scatter_parallel(Run& r, i64& nz);
// Largest scaled residual into contst, with the residual printout.
void residual_maximum(Run& r);
}  // namespace detail

}  // namespace kx::flow
