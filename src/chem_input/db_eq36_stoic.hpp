#pragma once
// Reaction rewriting of the data0 reader: substitution of an auxiliary basis
// species and the change from O2(g) to dissolved oxygen.
#include <span>
#include <string>
#include <vector>

namespace kx::chem_input {

// Replaces the auxiliary species `aux_name` (coefficient c in the reaction)
// by its own reaction (aux_comp, aux_coef, aux_logk). Components whose
// coefficients cancel are dropped; a missing value on either grid gives 500.
void substitute(std::vector<double>& coef, std::vector<std::string>& comp, const std::vector<double>& aux_coef,
                std::vector<std::string> aux_comp, const std::string& aux_name, double c, std::span<double> logk,
                std::span<const double> aux_logk, int ntemp);

// log K of a reaction written with O2(g) expressed in dissolved oxygen:
// value - c * o2 at each temperature where both have values.
void redox_conv(int ntemp, const std::vector<std::string>& comp, std::span<double> logk,
                const std::vector<double>& coef, std::span<const double> o2);

}  // namespace kx::chem_input
