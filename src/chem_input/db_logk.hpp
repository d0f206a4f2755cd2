#pragma once
// log K(T) = c1 ln T + c2 + c3 T + c4/T + c5/T^2 (T in kelvin): the check of a
// tabulated log K row, its least-squares fit and the oscillation check of
// the fitted curve.
#include <optional>
#include <span>
#include <string_view>

#include "common/run.hpp"

namespace kx::chem_input {

inline constexpr double LOGK_MISSING = 500.0;
inline constexpr double LOGK_NODATA = 999.0;
inline bool logk_missing(double v) { return v == LOGK_MISSING || v == LOGK_NODATA; }

// The five-term function at T in kelvin.
double logk5(std::span<const double> c, double tk);
// Temperature t (deg C) clamped to the log K range [tmin, tmax].
double clamp_t(double t, double tmin, double tmax);

enum class FitKind { constant, single, fitted };
struct FitResult {
    FitKind kind = FitKind::fitted;
    int nterms = 0;        // basis functions used
    int info = 0;          // LAPACK status (0 good)
    int nvalid = 0;
    bool equal_temperatures = false;   // fewer distinct temperatures than terms
    bool not_finite = false;           // the fitted coefficients overflowed
};
// Least-squares fit of the first min(nfit, nvalid) basis functions to the
// valid entries of row(1..ntemp) on temps (deg C). coef(1..nfit) written.
// nvalid = 0 and a singular normal matrix are reported in the result.
FitResult fit_logk(std::span<const double> temps, std::span<const double> row, int ntemp, int nfit,
                   std::span<double> coef);

// Oscillation test of a fitted curve over [tmin, tmax]: the last inflection
// temperature and the percentage by which the largest slope change exceeds
// the tolerance, when it does.
struct Oscillation {
    double inflection = 0.0;
    double percent = 0.0;
};
std::optional<Oscillation> oscillation(std::span<const double> c, double tmin, double tmax);

// Where a log K row comes from (a database file and the line of the row),
// for the stops; an empty file name gives stops without a place.
struct LogkSource {
    std::string_view file;
    i64 line = 0;
};

// Checks and completes a row in place (echo to the run log; stops when no value is present).
void evaluate_logk(Run& r, std::span<double> row, i64 ntemp, std::string_view name, const LogkSource& src = {});
// Fits coef(1..nfit) to the row and echoes the fitted values to the run log.
void regression_logk(Run& r, std::span<const double> temps, std::span<const double> row, i64 nfit, i64 ntemp,
                     std::span<double> coef, std::string_view name = {}, const LogkSource& src = {});
// Warns in the run log when the fitted curve may oscillate.
void evaluate_regression(Run& r, std::span<const double> coef);
// The five-term function at t (deg C) clamped to words 1-2 of tempvars.
double fak2(const Run& r, std::span<const double> coef, double t);

}  // namespace kx::chem_input
