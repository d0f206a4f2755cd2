#pragma once
// Routines of the time loop.
#include <vector>

#include "common/run.hpp"

namespace kx::flow {

void conver(Run& r);
// The update after convergence without the version record: X = X + DX, pressure,
// temperature and porosity of each element, SUMTIM + DELTEX, the proposed next step.
void conver_update(Run& r);
void tstept(Run& r);
void thyme(Run& r, i64 code, double& elapsed, double& elapsed2);
void evaluate_dold(Run& r);
void prestep_loop(Run& r);
// Volumes, masses and heat in place per phase and component: rows 1 gas,
// 2 aqueous, 3 solid salt, 4 rock, 5 total; columns 1..NK components, NK+1 heat.
struct BalanceTable {
    double vol[4] = {}, mass[4] = {};
    double tab[6][5] = {};
};
// The system totals over the active elements of non-boundary materials, and the
// same per material when `domains` is given.
BalanceTable balance_totals(Run& r, std::vector<BalanceTable>* domains = nullptr);
void balla(Run& r);
void write_heatloss_table(Run& r);
void rkthcond(Run& r);
void rkheatcap(Run& r);
// Conductivity of one grid block from its minerals: the weighted geometric mean of
// 1/(a + b T) over the minerals by volume fraction, scaled for the porosity change;
// kprev when the block holds no minerals. kmin (optional) receives each mineral's value.
double minthcond_block(i64 nmin, const double* x, const double* vm, const double* a, const double* b, double T,
                       double phi, double phi0, double kprev, double* kmin = nullptr);
// Heat capacity (J/kg/K) of one grid block from its minerals, and the coefficients of
// the same law; false (c unchanged) when the block holds no minerals.
bool minheatcap_block(i64 nmin, const double* x, const double* mw, const double* A, const double* B, const double* C,
                      const double* D, double T, double& c, double coef[4], double* cpmin = nullptr);
// Printed output at print times and the time-series files.
void out(Run& r);
void fgtab(Run& r);
// One line per observation element to GASOBS.DAT after a converged step.
void observation_lines(Run& r);

}  // namespace kx::flow
