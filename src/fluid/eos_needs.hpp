#pragma once
// Correlations the property module calls (Run forms: version records, failure flag).
#include "common/run.hpp"

namespace kx::fluid {
void halite(Run& r, double T, double& XEQ);
void pvtcx(Run& r, double T, double P, double XS, double& XL, double& YG, i64 n);
void satb(Run& r, double T, double XS, double& PSAT);
void sat(Run& r, double T, double& PSATW);
void cobri(Run& r, double T, double P, double PSAT, double PSATW, double XS, double& DB, double& HB);
void visb(Run& r, double T, double P, double PSAT, double PSATW, double XS, double& VL);
void solut(Run& r, double T, double& HSOL, double XS);
void movo(Run& r, double T, double& VOMO, double& DCO2);
double akrel(Run& r, double x);
double dhal(Run& r, double T, double P);
double hhal(Run& r, double T);
void supst(Run& r, double T, double P, double& rho, double& u);
void ncg(Run& r, double T, double P, double& D, double& V, double& H, i64 n);
void gasmixprop(Run& r, double P, double T, double x, double& D, double& V, double& H, i64 n);
void psco2(Run& r, double T, double& PS);
void co2sat(Run& r, double T, double& D1, double& V1, double& H1, double& D2, double& V2, double& H2);
void pcap(Run& r, double SL, double T, double& PC, i64 nmat);
void relp(Run& r, double& SG, double& krl, double& krg, i64 nmat, i64 k, i64 nloc, double sg0);
void pcapsec(Run& r, i64 nmat);
void relpsec(Run& r, i64 nmat);
void co2tab_load(Run& r);          // existence test, reading, critical point, box
void setmaxt(Run& r, double ttop, i64 ieopt);
double maxtvalue(Run& r);
double co2_tc(Run& r);
double co2_top_temperature(Run& r);
double fuga_coe2(Run& r);
std::string list_real(double v);
}  // namespace kx::fluid
