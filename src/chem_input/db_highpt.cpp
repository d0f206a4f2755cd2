/*
 * Looks up log K values and activity parameters at one temperature and pressure in tables that
 * mark missing entries with 99999. assign_highpt walks the complexes, minerals and gases, sends
 * each table to the two-dimensional or the one-dimensional interpolation, and stores the result in
 * the caller's arrays. Each interpolation also sets a flag, and a raised flag leads to one warning
 * per item. The atomic marks in HighptState carry that warned state between calls and threads, so
 * they and the grid must be set up beforehand.
 */
#include "chem_input/db_highpt.hpp"

#include <algorithm>
#include <cmath>

#include "chem_input/db_common.hpp"
#include "common/fixed_format.hpp"
#include "common/parallel.hpp"

namespace kx::chem_input {

namespace {
constexpr double NO_DATA = 99999.0;
constexpr double DELTA = 1e-9;

// Cell index of x on an axis of n points: the lower corner of the cell used,
// 1..n-1 (1 for a one-point axis). Points below the first or above the last
// value use the first or last cell and are extrapolated.
i64 cell(i64 n, const double* axis, double x) {
    const i64 i = binarysearch(n, axis, x);
    return std::clamp<i64>(i, 1, std::max<i64>(n - 1, 1));
}
}  // namespace

// The axis must ascend. Without a hit within DELTA the loop ends with hi just below lo, so hi is
// the last point under x. On the axis 0, 25, 50, 100 with x = 60, mid is 3 (50, too low), then 4
// (100, too high), and hi = 3 is returned.
i64 binarysearch(i64 n, const double* axis, double x) {
    i64 lo = 1, hi = n;
    while (lo <= hi) {
        const i64 mid = (lo + hi + 1) / 2;
        const double a = axis[mid - 1];
        if (std::fabs(a - x) <= DELTA) return mid;
        if (a > x) hi = mid - 1;
        else lo = mid + 1;
    }
    return hi;
}

double interp2d(i64 ntemp, const double* taxis, i64 npress, const double* paxis, const double* table, double t,
                double p, std::string_view name, i64& flag) {
    auto q = [&](i64 i, i64 j) { return table[(j - 1) * MAX_TEMP + (i - 1)]; };
    const i64 it = cell(ntemp, taxis, t);
    const i64 ip = cell(npress, paxis, p);
    const i64 it2 = ntemp > 1 ? it + 1 : it;
    const i64 ip2 = npress > 1 ? ip + 1 : ip;
    double q11 = q(it, ip), q21 = q(it2, ip), q12 = q(it, ip2), q22 = q(it2, ip2);
    // Without the lower corner, or without a value on the warmer side at the highest pressure, no
    // cell is built. The search then goes down in temperature at pressure ip and returns the first
    // usable value, or 0.0 when there is none.
    if (q11 >= NO_DATA || q(it2, npress) >= NO_DATA) {
        flag = 1;
        for (i64 i = it; i >= 1; --i)
            if (q(i, ip) < 9999.0) return q(i, ip);
        return 0.0;
    }
    flag = 0;
    // The test above showed that the warmer side has a value at npress. If both of its corners are
    // missing, the loop therefore finds one at a higher pressure and uses it for both.
    if (q21 >= NO_DATA) {
        if (q22 < NO_DATA) {
            q21 = q22;
        } else {
            for (i64 j = ip + 2; j <= npress; ++j)
                if (q(it2, j) < NO_DATA) {
                    q21 = q22 = q(it2, j);
                    break;
                }
        }
    }
    if (q12 >= NO_DATA) q12 = q11;
    if (q22 >= NO_DATA) q22 = q12;
    // A one-point axis gets weight 0, which avoids a division by zero. For t = 60 between 50 and
    // 100 the weight is 0.2; outside the axis it falls below 0 or above 1 and so extrapolates.
    const double wt = it2 > it ? (t - taxis[it - 1]) / (taxis[it2 - 1] - taxis[it - 1]) : 0.0;
    const double wp = ip2 > ip ? (p - paxis[ip - 1]) / (paxis[ip2 - 1] - paxis[ip - 1]) : 0.0;
    return (q11 * (1.0 - wp) + q12 * wp) * (1.0 - wt) + (q21 * (1.0 - wp) + q22 * wp) * wt;
}

double interp1d(i64 n, const double* xaxis, const double* y, double x, double xmax, std::string_view name,
                i64& flag) {
    if (n < 1) {
        flag = 1;
        return 0.0;
    }
    i64 last = n;
    // The valid stretch ends before the first missing value, so later values are left out even if
    // present: 4, 3, 99999, 2 gives last = 2.
    for (i64 j = 2; j <= n; ++j)
        if (y[j - 1] >= NO_DATA) {
            last = j - 1;
            break;
        }
    if (x > xaxis[last - 1]) {
        flag = 1;
        return y[last - 1];
    }
    flag = 0;
    // Lagrange polynomial through the valid points 1..last.
    double sum = 0.0;
    // Two equal axis values would divide by zero here. An x below the first axis value is
    // extrapolated with flag 0.
    for (i64 j = 1; j <= last; ++j) {
        double term = y[j - 1];
        for (i64 k = 1; k <= last; ++k)
            if (k != j) term *= (x - xaxis[k - 1]) / (xaxis[j - 1] - xaxis[k - 1]);
        sum += term;
    }
    return sum;
}

void warn_outside(Run& r, double t, double p, std::string_view name, double value) {
    std::string line(1, ' ');
    line += fmt::A(name, 20);
    line += " point outside valid thermo P-T range (P=";
    line += fmt::F(p, 8, 3);
    line += " T=";
    line += fmt::F(t, 8, 3);
    line += "); Log(K) is taken at highest T available for the current P";
    line += fmt::F(value, 8, 3);
    to_log(r, line);
    to_chem(r, line);
}

void assign_highpt(Run& r, double t, double tk, double p, double& adh, double& bdh, double& bnacl, double& bion,
                   std::span<double> logk_aq, std::span<double> logk_min, std::span<double> logk_gas,
                   std::span<double> logk_kin, std::span<double> win_min, std::span<double> win_kin) {
    r.vers.call("assign_highpt", "assign_highpt 1.0  21 Dec 2026",
                "Log K and activity parameters from the pressure-temperature grid");
    const auto& d = r.chin;
    HighptState& st = *d.highpt;
    const auto& g = d.alogk_grid;
    const i64 npress = d.ialogk_grid(1), ntemp = d.ialogk_grid(2), ntlv = d.ialogk_grid(3);
    const double* ta = g.taxis.data();
    const double* pa = g.paxis.data();

    // Each item warns once per run, whichever thread meets it first.
    auto warn_once = [&](std::atomic<bool>& seen, i64 flag, std::string_view name, double value) {
        // The cheap load skips items that have already warned. The exchange then lets one thread
        // through, so two threads that pass the load together still write one line.
        if (flag != 1 || seen.load(std::memory_order_relaxed)) return;
        if (seen.exchange(true)) return;
        critical([&] { warn_outside(r, t, p, name, value); });
    };
    auto lookup = [&](i64 k, std::string_view name, i64& flag) {
        if (g.lv(k) == 1) return interp1d(ntlv, g.tlv.data(), g.table(k), t, d.tempvars(6), name, flag);
        return interp2d(ntemp, ta, npress, pa, g.table(k), t, p, name, flag);
    };
    // The factor falls from 1 at s1 to exp(-4.61), about 0.01, at s2. With s1 = 100, s2 = 120 and
    // t = 110 it is about 0.1. A zero s1 or s2 switches the reduction off.
    auto window = [&](double w, double s1, double s2) {
        return (t > s1 && s1 != 0.0 && s2 != 0.0) ? w * std::exp(-4.61 * (t - s1) / (s2 - s1)) : w;
    };

    i64 flag = 0;
    adh = interp2d(ntemp, ta, npress, pa, d.hkfpar_xpt.table(1), t, p, "Debye Huckle A-Gamma", flag);
    warn_once(st.dh_ok[0], flag, "Debye Huckle A-Gamma", adh);
    bdh = interp2d(ntemp, ta, npress, pa, d.hkfpar_xpt.table(2), t, p, "Debye Huckle B-Gamma", flag);
    warn_once(st.dh_ok[1], flag, "Debye Huckle B-Gamma", bdh);
    const double vnacl = interp2d(ntemp, ta, npress, pa, d.hkfpar_xpt.table(3), t, p, "HKF BINACL", flag);
    bnacl = vnacl * 0.001 / (4.57061 * tk);
    warn_once(st.dh_ok[2], flag, "HKF BINACL", vnacl);
    bion = interp2d(ntemp, ta, npress, pa, d.hkfpar_xpt.table(4), t, p, "HKF BIL", flag) * 0.01;
    warn_once(st.dh_ok[3], flag, "HKF BIL", bion);

    const i64 npri = d.solute11(1);
    for (i64 i = 1; i <= d.ichemcons(1); ++i) {
        const auto& nm = d.names(NAMES_AQ + npri + i);
        const double v = lookup(i, nm, flag);
        logk_aq[static_cast<std::size_t>(i - 1)] = v;
        warn_once(st.naq_ok[static_cast<std::size_t>(i - 1)], flag, nm, v);
    }
    const i64 neq = d.ichemcons(2);
    for (i64 m = 1; m <= neq; ++m) {
        const auto& nm = d.names(NAMES_MIN + m);
        const double v = lookup(GRID_MIN0 + m, nm, flag);
        logk_min[static_cast<std::size_t>(m - 1)] = v;
        warn_once(st.min_ok[static_cast<std::size_t>(m - 1)], flag, nm, v);
        win_min[static_cast<std::size_t>(m - 1)] = window(d.preckin(m, 12), d.preckin(m, 13), d.preckin(m, 14));
    }
    // Kinetic minerals follow the neq equilibrium minerals in the names and the grid tables, but
    // their results, marks and preckin rows start again at 1.
    for (i64 k = 1; k <= d.kincons1; ++k) {
        const auto& nm = d.names(NAMES_MIN + neq + k);
        const double v = lookup(GRID_MIN0 + neq + k, nm, flag);
        logk_kin[static_cast<std::size_t>(k - 1)] = v;
        warn_once(st.kin_ok[static_cast<std::size_t>(k - 1)], flag, nm, v);
        win_kin[static_cast<std::size_t>(k - 1)] = window(d.preckin(k, 9), d.preckin(k, 10), d.preckin(k, 11));
    }
    for (i64 j = 1; j <= d.ichemcons(4); ++j) {
        const auto& nm = d.names(NAMES_GAS + j);
        const double v = lookup(GRID_GAS0 + j, nm, flag);
        logk_gas[static_cast<std::size_t>(j - 1)] = v;
        warn_once(st.igas_ok[static_cast<std::size_t>(j - 1)], flag, nm, v);
    }
}

}  // namespace kx::chem_input
