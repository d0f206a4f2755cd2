/*
 * Computes capillary pressure from liquid saturation through a choice of curve types, and the
 * surface tension of water. pcapsec turns a material's parameters into derived constants that pcap
 * then reads, so both must be given the same type and parameters; type 10 also needs the value and
 * slope from pcap_junction. The Run forms fetch the parameters from the run state and keep
 * constants and junctions there per material, so pcapsec has to run for a material before pcap
 * does.
 */
#include "fluid/capillary.hpp"

#include <algorithm>
#include <cmath>

#include "common/run.hpp"
#include "fluid/report.hpp"

namespace kx::fluid {

// The early return keeps the base of the power from going negative, which would give NaN. At T =
// 274.15, d is 100 and the result about 0.0204 N/m.
double sigma(double T) {
    if (T >= 374.15) return 0.0;
    const double d = 374.15 - T;
    return 0.2358 * (1.0 - 0.625 * d / 647.3) * std::pow(d / 647.3, 1.256);
}

void pcapsec(i64 type, const Params7& c, double rp1, Derived6& pd) {
    pd.fill(0.0);
    // Types outside 1..11 are evaluated as the linear type and need its constant.
    switch (type < 1 || type > 11 ? 1 : type) {
    case 1:
        // With equal limits the slope is zero instead of a division by zero, and pcap returns at a
        // limit test before using it. c[1] = 1e5, c[2] = 0.2, c[3] = 1.0 give -1.25e5, so sl = 0.6
        // yields -5e4 Pa.
        pd[1] = c[3] == c[2] ? 0.0 : -c[1] / (c[3] - c[2]);
        break;
    case 2:
        pd[1] = 1.001 * c[2];
        pd[2] = 0.999 * c[3];
        pd[3] = (c[3] - c[2]) / (c[3] + c[2]);
        pd[4] = 1.0 / c[4];
        break;
    case 3:
        pd[1] = 1.001 * c[2];
        pd[2] = std::fabs(c[5]);
        pd[3] = 1.0 / c[3];
        break;
    case 4:
        pd[1] = 1.001 * c[1];
        break;
    case 5:
    case 6:
        pd[1] = 1.0 - c[2];
        break;
    case 7:
        pd[1] = 1.001 * c[2];
        pd[2] = std::fabs(c[4]);
        pd[3] = c[5] - c[2];
        pd[4] = (c[6] - 1.0) / c[1];
        pd[5] = 1.0 - c[1];
        pd[6] = std::fabs(c[3]);
        break;
    case 10:
        pd[1] = c[4] + c[2];
        pd[2] = 1.0 - c[6];
        pd[3] = std::fabs(c[3]);
        pd[4] = c[5] - c[2];
        pd[5] = 1.0 - c[1];
        break;
    case 11:
        pd[1] = std::fabs(c[2]);
        pd[2] = std::fabs(rp1);
        // Only one of m and n is free: a positive c[4] is m itself, otherwise c[1] is n. Both c[4]
        // = 0.5 and c[1] = 2 with c[4] = 0 give m = 0.5 and n = 2.
        if (c[4] <= 0.0) {
            pd[3] = 1.0 - 1.0 / c[1];
            pd[4] = c[1];
        } else {
            pd[3] = c[4];
            pd[4] = 1.0 / (1.0 - c[4]);
        }
        pd[5] = 1.0 - c[6];
        pd[6] = 1.0 / pd[4];
        break;
    default:
        break;
    }
}

// Evaluates the type 10 curve and its saturation derivative at the effective saturation sj, so
// that the line pcap draws below the junction continues the curve. With c[2] = 0.2, c[4] = 0.1 and
// c[5] = 1.0, sj is 0.125.
void pcap_junction(const Params7& c, double& v, double& g) {
    const double a = c[4] > 0.0 ? c[4] : 1e-5;
    const double sj = a / (c[5] - c[2]);
    if (c[6] > 0.0) {
        const double A = std::pow(sj, (c[6] - 1.0) / c[1]);
        v = std::pow(A - 1.0, 1.0 - c[1]) / c[3];
        g = ((1.0 - c[1]) / (c[3] * c[1])) * (c[6] - 1.0) / (c[5] - c[2]) * std::pow(A - 1.0, -c[1]) *
            std::pow(sj, (c[6] - 1.0 - c[1]) / c[1]);
    } else {
        const double A = std::pow(sj, -1.0 / c[1]);
        v = std::pow(A - 1.0, 1.0 - c[1]) / c[3];
        const double n = 1.0 / (1.0 - c[1]);
        g = -std::pow(A - 1.0, (1.0 - n) / n) * std::pow(sj, -(1.0 + c[1]) / c[1]) / (c[3] * c[1] * n * (c[5] - c[2]));
    }
}

double pcap(double sl, double T, i64 type, const Params7& c, const Derived6& pd, double rp1, double jv, double jg,
            bool* used_sigma) {
    auto st = [&](double t) {
        if (used_sigma) *used_sigma = true;
        return sigma(t);
    };
    double pc = 0.0;
    switch (type) {
    case 2: {
        // A equals B at sx = c[2] and B is zero at sx = c[3]; staying between them keeps the
        // square root real and the division finite.
        const double sx = std::min(pd[2], std::max(sl, pd[1]));
        const double y = sx / c[3];
        const double A = (1.0 + y) * pd[3];
        const double B = 1.0 - y;
        pc = -c[1] * std::pow(std::log(A * (1.0 + std::sqrt(1.0 - B * B / (A * A))) / B), pd[4]);
        if (sl > pd[2]) pc *= (1.0 - sl) / 0.001;
        return pc;
    }
    case 3: {
        if (sl == 1.0) return 0.0;
        const double sx = c[5] == 0.0 ? std::max(sl, pd[1]) : sl;
        pc = sx > c[2] ? -c[4] - c[1] * std::pow((1.0 - sx) / (sx - c[2]), pd[3]) : -pd[2];
        if (c[5] != 0.0) pc = std::max(pc, -pd[2]);
        if (sl > 0.999) pc *= (1.0 - sl) / 0.001;
        return pc;
    }
    case 4: {
        // At an offset of 0.371 the formula below gives 9778.3 * 10^-2 = 97.783, so the two pieces
        // join without a jump. Beyond it the fourth root would have a negative base.
        if (sl - c[1] >= 0.371) return -97.783;
        const double sx = std::max(sl, pd[1]);
        return -9778.3 * std::pow(10.0, 2.26 * std::pow(0.371 / (sx - c[1]) - 1.0, 0.25) - 2.0);
    }
    case 5:
    case 6: {
        const double s = sl > c[2] ? (sl - c[2]) / pd[1] : 0.0;
        const double x = 1.0 - s;
        return -c[1] * st(T) * (1.417 * x - 2.12 * x * x + 1.263 * x * x * x);
    }
    case 7: {
        if (sl >= 1.0 || sl >= c[5]) return 0.0;
        // c[4] selects how the pole at c[2] is handled: zero clamps the saturation just above it,
        // any other value limits the suction to |c[4]|.
        const double sx = c[4] == 0.0 ? std::max(sl, pd[1]) : sl;
        if (sx > c[2]) {
            const double s = (sx - c[2]) / pd[3];
            pc = -(1.0 / pd[6]) * std::pow(std::pow(s, pd[4]) - 1.0, pd[5]);
        } else {
            pc = -pd[2];
        }
        if (c[4] != 0.0) pc = std::max(pc, -pd[2]);
        if (sl > 0.999) pc *= (1.0 - sl) / 0.001;
        return pc;
    }
    case 8:
        return 0.0;
    case 9:
        // No function of its own: the power function of the three-phase variant.
        return -c[1] * std::pow(1.0 - sl, c[2]);
    case 10: {
        if (sl >= c[5]) return 0.0;
        const double sj = pd[1];
        // With jv positive and jg negative this is the value of the linear extension at zero
        // saturation, the strongest suction returned.
        const double bound = -std::fabs(sj * jg - jv);
        if (sl > sj) {
            const double s = (sl - c[2]) / pd[4];
            if (s <= 0.0) return bound;
            pc = -(1.0 / pd[3]) * std::pow(std::pow(s, -pd[2] / c[1]) - 1.0, pd[5]);
        } else {
            pc = -((sl - sj) * jg + jv);
        }
        return std::max(pc, bound);
    }
    case 11: {
        const double sr = c[7] > 0.0 ? c[7] : pd[2];
        const double sh = std::min(c[7], 0.0);
        const double s = (sl - sr + sh) / (1.0 - sr + sh);
        const double p0 = pd[1], m = pd[3], n = pd[4], k = pd[5];
        double sj = 0.0, pmax = 1e50;
        int ext = 0;  // 0 linear, 1 exponential, 2 none
        // c[3] picks the low-saturation behaviour: negative is exponential, 0 up to below 1 is
        // linear, and 1 or more caps the suction at c[3]. In the last case sj is negative for sr
        // below 1, so the curve branch is taken.
        if (c[3] <= 0.0) {
            sj = sr + std::fabs(c[3]);
            ext = c[3] < 0.0 ? 1 : 0;
        } else if (c[3] < 1.0) {
            sj = sr + c[3];
        } else {
            sj = sr - 1.0;
            pmax = c[3];
            ext = 2;
        }
        if (s >= 1.0) return 0.0;
        if (sl > sj) {
            pc = s <= 0.0 ? -pmax : -p0 * std::pow(std::pow(s, -k / m) - 1.0, 1.0 / n);
        } else if (ext == 0) {
            const double sjj = c[3] / (1.0 - sr);
            if (sjj == 0.0) {
                pc = -pmax;
            } else {
                const double aj = std::pow(sjj, -k / m);
                pc = -p0 * std::pow(aj - 1.0, 1.0 / n) +
                     (sl - sj) * p0 * k * std::pow(aj - 1.0, 1.0 / n - 1.0) * std::pow(sjj, -(k + m) / m) /
                         (m * n * (1.0 - sr));
            }
        } else {
            const double ac = std::fabs(c[3]);
            const double sjj = (ac + sh) / (1.0 - sr + sh);
            const double aj = std::pow(sjj, -k / m), ej = std::pow(sjj, k / m);
            // 0.4342944819032518 is log10(e), which turns a natural-logarithm slope into a decimal
            // exponent. At sl = sj the exponent is zero and the curve's own value remains.
            pc = -p0 * std::pow(aj - 1.0, 1.0 / n) *
                 std::pow(10.0, (sl - sj) * (1.0 - m) * k * 0.4342944819032518 / (ac * m * (ej - 1.0)));
        }
        if (c[5] < -1.0) {
            // The reference temperature is stored with its sign flipped: c[5] = -25 means 25. At T
            // = t0 the factor is 1; t0 must stay below 374.15, where the divisor becomes zero.
            const double t0 = -c[5];
            pc *= st(T) / st(t0) - 0.0017 * (T - t0);
        }
        return std::max(pc, -pmax);
    }
    default: {  // type 1 and any type outside 1..11
        if (sl <= c[2]) return -c[1];
        if (sl >= c[3]) return 0.0;
        return (c[3] - sl) * pd[1];
    }
    }
}

namespace {
void params(const Run& r, i64 nmat, Params7& c) {
    for (int k = 1; k <= 7; ++k) c[k] = r.drv.rpcap.pcap_params[k][nmat];
}
void sigma_record(Run& r) {
    r.vers.call("SIGMA", "SIGMA    1.0      19 OCTOBER   1990", "SURFACE TENSION OF WATER AS FUNCTION OF TEMPERATURE");
}
}  // namespace

void sigma(Run& r, double T, double& st) {
    sigma_record(r);
    st = sigma(T);
}

void pcapsec(Run& r, i64 nmat) {
    Params7 c{};
    params(r, nmat, c);
    pcapsec(r.drv.rpcap.pcap_type[nmat], c, r.drv.rpcap.rp[1][nmat], r.fl.rpcap2.pcap_derived[nmat]);
}

void pcap(Run& r, double sl, double T, double& pc, i64 nmat) {
    const i64 n = counted_call<"PCAP">(r, "PCAP     1.1      14 April     2009", "CAPILLARY PRESSURE AS FUNCTION OF SATURATION");
    auto& js = r.fl.pcapslop;
    // Junctions are computed for the type 10 materials on the first call and then kept, so
    // parameters changed later do not reach them.
    if (n == 1) {
        for (i64 m = 1; m <= r.drv.solid.nm; ++m) {
            js.junction_pc[m] = 0.0;
            js.junction_slope[m] = 0.0;
            if (r.drv.rpcap.pcap_type[m] != 10) continue;
            Params7 c{};
            params(r, m, c);
            pcap_junction(c, js.junction_pc[m], js.junction_slope[m]);
        }
    }
    Params7 c{};
    params(r, nmat, c);
    bool used = false;
    pc = pcap(sl, T, r.drv.rpcap.pcap_type[nmat], c, r.fl.rpcap2.pcap_derived[nmat], r.drv.rpcap.rp[1][nmat],
              js.junction_pc[nmat], js.junction_slope[nmat], &used);
    if (used) sigma_record(r);
}

}  // namespace kx::fluid
