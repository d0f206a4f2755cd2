/*
 * Checks rows of log K against temperature, fits them by least squares with up to five functions
 * of T, and tests the fitted curve for oscillation. evaluate_logk completes or rejects a row in
 * place, regression_logk turns a row into coefficients, and evaluate_regression and fak2 work from
 * those coefficients. The numerical routines report through return values, while the wrappers
 * around them write to the run log and stop the run. The fit, the evaluation and the derivatives
 * share one order of the five terms, so a change to one must be made in the others.
 */
#include "chem_input/db_logk.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "chem_input/db_common.hpp"
#include "chem_input/db_lapack.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

namespace {

constexpr double T0 = 273.15;

double basis(int j, double tk) {
    switch (j) {
        case 1: return std::log(tk);
        case 2: return 1.0;
        case 3: return tk;
        case 4: return 1.0 / tk;
        default: return 1.0 / (tk * tk);
    }
}

// Values written ten wide with four decimals, eight per line, each line
// after `lead` (the first line after `first`).
void write_rows(Run& r, const std::string& first, const std::string& lead, std::span<const double> v) {
    std::string line = first;
    int on_line = 0;
    for (double x : v) {
        if (on_line == 8) {
            to_log(r, line);
            line = lead;
            on_line = 0;
        }
        line += fmt::F(x, 10, 4);
        ++on_line;
    }
    to_log(r, line);
}

}  // namespace

// Reads five coefficients, so a shorter fit must be padded with zeros, as regression_logk does. tk
// must be above zero for the logarithm and the quotients.
double logk5(std::span<const double> c, double tk) {
    return c[0] * std::log(tk) + c[1] + c[2] * tk + c[3] / tk + c[4] / (tk * tk);
}

double clamp_t(double t, double tmin, double tmax) { return t > tmax ? tmax : std::max(tmin, t); }

// Solves the normal equations of the valid points, with temperatures turned into kelvin. Failure
// is reported through nvalid, info and the two flags, so callers must check nvalid and info before
// they use coef.
FitResult fit_logk(std::span<const double> temps, std::span<const double> row, int ntemp, int nfit,
                   std::span<double> coef) {
    FitResult res;
    // Clearing first leaves zeros in the terms that a constant row or a shortened fit does not
    // set.
    for (int j = 0; j < nfit; ++j) coef[static_cast<std::size_t>(j)] = 0.0;
    std::vector<double> tv, yv;
    for (int i = 0; i < ntemp; ++i) {
        if (logk_missing(row[static_cast<std::size_t>(i)])) continue;
        tv.push_back(temps[static_cast<std::size_t>(i)] + T0);
        yv.push_back(row[static_cast<std::size_t>(i)]);
    }
    res.nvalid = static_cast<int>(tv.size());
    if (res.nvalid == 0) return res;
    // Every value the same: a constant.
    int same = 1;
    // The count runs over the raw row, missing markers included. The row 2, 2, 500, 2 gives same =
    // 2 against ntemp = 4, so it is not taken as constant and goes on to the fit with three
    // values.
    for (int i = 1; i < ntemp; ++i)
        if (row[static_cast<std::size_t>(i)] == row[static_cast<std::size_t>(i - 1)]) ++same;
    if (same == ntemp || res.nvalid == 1) {
        res.kind = same == ntemp ? FitKind::constant : FitKind::single;
        // The second basis function is 1, so the constant belongs in coef[1].
        if (nfit >= 2) coef[1] = yv[0];
        return res;
    }
    // There can be no more terms than points: three valid values with nfit = 5 are fitted with ln
    // T, 1 and T alone.
    const int m = std::min(nfit, res.nvalid);
    res.nterms = m;
    // Fewer distinct temperatures than terms: the normal matrix is singular
    // (rounding may hide that from the factorisation).
    std::vector<double> distinct = tv;
    std::sort(distinct.begin(), distinct.end());
    if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < m) {
        res.info = m;
        res.equal_temperatures = true;
        return res;
    }
    // Normal equations N c = b of the first m basis functions.
    std::vector<double> a(static_cast<std::size_t>(m) * tv.size());
    for (std::size_t k = 0; k < tv.size(); ++k)
        for (int j = 0; j < m; ++j) a[k * static_cast<std::size_t>(m) + static_cast<std::size_t>(j)] = basis(j + 1, tv[k]);
    std::vector<double> n(static_cast<std::size_t>(m * m), 0.0), b(static_cast<std::size_t>(m), 0.0);
    for (int i = 0; i < m; ++i) {
        for (int j = i; j < m; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < tv.size(); ++k)
                s += a[k * static_cast<std::size_t>(m) + static_cast<std::size_t>(i)] *
                     a[k * static_cast<std::size_t>(m) + static_cast<std::size_t>(j)];
            // Both triangles are filled because dgetrf factors a general matrix. The symmetry also
            // makes row and column order the same to LAPACK.
            n[static_cast<std::size_t>(j * m + i)] = s;
            n[static_cast<std::size_t>(i * m + j)] = s;
        }
        double s = 0.0;
        for (std::size_t k = 0; k < tv.size(); ++k) s += a[k * static_cast<std::size_t>(m) + static_cast<std::size_t>(i)] * yv[k];
        b[static_cast<std::size_t>(i)] = s;
    }
    std::vector<int> ipiv(static_cast<std::size_t>(m));
    int info = 0;
    dgetrf_(&m, &m, n.data(), &m, ipiv.data(), &info);
    if (info == 0) {
        const char trans = 'N';
        const int one = 1;
        // The solution overwrites b. The trailing 1 is the hidden Fortran length of the character
        // argument.
        dgetrs_(&trans, &m, &one, n.data(), &m, ipiv.data(), b.data(), &m, &info, 1);
    }
    res.info = info;
    if (info != 0) return res;
    for (int j = 0; j < m; ++j) {
        const double c = b[static_cast<std::size_t>(j)];
        // Very large input can overflow without LAPACK reporting it. The coefficients already
        // copied are cleared, so no partial fit is left behind.
        if (!std::isfinite(c)) {
            res.info = j + 1;
            res.not_finite = true;
            for (int k = 0; k < nfit; ++k) coef[static_cast<std::size_t>(k)] = 0.0;
            return res;
        }
        coef[static_cast<std::size_t>(j)] = c;
    }
    return res;
}

// Works in two passes. The first scans in steps of 2 degrees for the lowest and highest values,
// which give a mean slope s. The second walks in steps of 5 degrees, looks for sign changes of the
// second derivative, and records the largest change of slope between neighbouring steps after the
// first such change.
std::optional<Oscillation> oscillation(std::span<const double> c, double tmin, double tmax) {
    double vmin = 1e10, tvmin = 1e10, vmax = -1e10, tvmax = -1e10;
    double t = tmin;
    do {
        const double f = logk5(c, clamp_t(t, tmin, tmax) + T0);
        if (f <= vmin) { vmin = f; tvmin = t; }
        if (f >= vmax) { vmax = f; tvmax = t; }
        t += 2.0;
    } while (t < tmax);
    // A flat curve ties at each step, so both extremes land on the same temperature. Leaving here
    // avoids the division by zero in s.
    if (tvmax == tvmin) return std::nullopt;
    const double s = (vmax - vmin) / std::fabs(tvmax - tvmin);
    const double tol = 0.08 * s;
    double tk = tmin + T0;
    double pd1 = 0.0, pd2 = 0.0, maxdev = 0.0, infl = 0.0;
    bool seen = false;
    for (int pt = 1; pt <= 1000; ++pt) {
        tk += 5.0;
        // First and second derivatives of logk5 with respect to T.
        const double d1 = c[0] / tk + c[2] - c[3] / (tk * tk) - 2.0 * c[4] / (tk * tk * tk);
        const double d2 = -c[0] / (tk * tk) + 2.0 * c[3] / (tk * tk * tk) + 6.0 * c[4] / (tk * tk * tk * tk);
        if (pt == 1) {
            pd1 = d1;
            pd2 = d2;
        } else if (pd1 != 0.0 && pd2 != 0.0) {
            // A negative ratio means the curvature changed sign since the last step. That step
            // sets infl and is not itself measured for slope change. A straight line has zero
            // second derivative and does not enter this branch.
            if (d2 / pd2 < 0.0) {
                infl = tk - T0;
                seen = true;
            } else if (seen) {
                maxdev = std::max(maxdev, std::fabs(d1 - pd1));
            }
            pd1 = d1;
            pd2 = d2;
        }
        // In deg C this is tmax - 10: with tmax = 300 the walk ends at the first point above 290.
        if (tk > tmax + 263.15) break;
    }
    // The percentage is relative to s, not to tol. With s = 0.01, tol is 0.0008, and maxdev =
    // 0.001 gives 2 percent.
    if (maxdev > tol) return Oscillation{infl, 100.0 * (maxdev - tol) / s};
    return std::nullopt;
}

namespace {

// A stop of the log K routines, naming the database and the line of the row when known.
[[noreturn]] void logk_stop(const LogkSource& src, const std::string& msg) {
    if (!src.file.empty()) {
        // For a message of blanks alone find_first_not_of returns npos, and the min keeps substr
        // within range.
        std::string what = rtrim(msg.substr(std::min(msg.size(), msg.find_first_not_of(' '))));
        if (what.rfind("Error: ", 0) == 0) what.erase(0, 7);
        input_error(src.file, src.line, "log K", what);
    }
    stop(msg);
}

}  // namespace

void evaluate_logk(Run& r, std::span<double> row, i64 ntemp, std::string_view name, const LogkSource& src) {
    const auto n = static_cast<std::size_t>(std::max<i64>(ntemp, 0));
    // The echo comes before any filling, so the log shows the row as it was read.
    write_rows(r, "     log(K) " + fmt::A(name, 20), std::string(32, ' '), row.first(n));
    // 999.0 is a no-data marker as well: it must never stand in for a log K.
    std::size_t present = 0, first = n;
    for (std::size_t i = 0; i < n; ++i)
        if (!logk_missing(row[i])) {
            if (present == 0) first = i;
            ++present;
        }
    if (present == 0) {
        const std::string msg = " Stop! Log(K) values are not available: " + rtrim(name);
        r.say(msg);
        to_log(r, msg);
        logk_stop(src, msg);
    }
    if (present == 1) {
        to_log(r, "      * Caution! Constant log(K) is used with temperature: " + rtrim(name));
        // Filling the whole row makes a later fit_logk see equal values and return a constant.
        const double v = row[first];
        for (std::size_t i = 0; i < n; ++i) row[i] = v;
    } else if (present < n) {
        // The markers stay in the row here; fit_logk skips them, and the fitted curve covers the
        // gaps.
        to_log(r, "      * Incomplete log(K) data with temperature is extrapolated by fitting: " + rtrim(name));
    }
}

void regression_logk(Run& r, std::span<const double> temps, std::span<const double> row, i64 nfit, i64 ntemp,
                     std::span<double> coef, std::string_view name, const LogkSource& src) {
    if (nfit < 1 || nfit > 5) stop("regression_logk: number of fitted terms must be 1 to 5");
    const FitResult f = fit_logk(temps, row, static_cast<int>(ntemp), static_cast<int>(nfit), coef);
    if (f.nvalid == 0) {
        r.say("");
        r.say("");
        r.say("     Warning: no log(K) data for: " + rtrim(name));
        logk_stop(src, "Warning: no log(K) data for: " + rtrim(name));
    }
    if (f.info != 0) {
        // Equal grid temperatures make the normal matrix singular; log K
        // values so large that the fit overflows give no finite curve.
        const std::string msg =
            f.not_finite ? " Error: log(K) fit is not finite (log(K) values too large to fit) for: " + rtrim(name)
            : f.equal_temperatures
                ? " Error: singular log(K) fit (two temperatures of the grid are equal) for: " + rtrim(name)
                : " Error: singular log(K) fit for: " + rtrim(name);
        to_log(r, msg);
        r.say(msg);
        logk_stop(src, msg);
    }
    const auto& tv = r.chin.tempvars;
    std::vector<double> c(5, 0.0);
    for (i64 j = 0; j < std::min<i64>(nfit, 5); ++j) c[static_cast<std::size_t>(j)] = coef[static_cast<std::size_t>(j)];
    std::vector<double> fitted;
    // A grid temperature outside the tempvars range shows the value at the nearer limit: with a
    // range of 0 to 300, the entry for 350 is the value at 300.
    for (i64 i = 0; i < ntemp; ++i)
        fitted.push_back(logk5(c, clamp_t(temps[static_cast<std::size_t>(i)], tv(1), tv(2)) + T0));
    const std::string lead = "       fitted data              ";
    write_rows(r, lead, lead, fitted);
}

void evaluate_regression(Run& r, std::span<const double> coef) {
    const auto& tv = r.chin.tempvars;
    if (auto o = oscillation(coef, tv(1), tv(2)))
        to_log(r, "      * Log(K) regression equation may oscillate at:" + fmt::F(o->inflection, 10, 2) +
                      "(C)  % Dev. from tolerance:" + fmt::F(o->percent, 10, 3));
}

double fak2(const Run& r, std::span<const double> coef, double t) {
    return logk5(coef, clamp_t(t, r.chin.tempvars(1), r.chin.tempvars(2)) + T0);
}

}  // namespace kx::chem_input
