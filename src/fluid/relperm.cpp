#include "fluid/relperm.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/report.hpp"

namespace kx::fluid {

void relpsec(i64 irp, const Params7& rp, const Params7& c, Derived12& rd) {
    rd.fill(0.0);
    // Types outside 1..11, and type 10, are evaluated with the linear functions,
    // so they get the linear type's divisors (without them the evaluation would
    // divide by zero).
    const bool linear_type = irp < 1 || irp > 11 || irp == 10;
    switch (linear_type ? 1 : irp) {
    case 1:
        rd[1] = rp[3] - rp[1];
        rd[2] = rp[4] - rp[2];
        break;
    case 3:
    case 4:
        rd[1] = 1.0 - rp[1] - rp[2];
        rd[2] = 1.0 - rp[1];
        break;
    case 6:
        rd[1] = 1.0 - rp[1];
        break;
    case 7: {
        rd[1] = rp[3] - rp[2];
        rd[2] = 1.0 / rp[1];
        rd[3] = (1.0 + c[6]) / 2.0;
        rd[4] = (1.0 - c[6]) / rp[1];
        rd[5] = 1.0 - rp[2] - rp[4];
        const double x = rp[1] / (1.0 - rp[1]);
        rd[6] = (2.0 + x) / x;
        break;
    }
    case 8:
        rd[1] = rp[2] - rp[1];
        break;
    case 11: {
        const double m = c[4] > 1e-20 ? c[4] : 1.0 - 1.0 / c[1];
        const double l = rp[4] != 0.0 ? rp[4] : 0.5;
        const double s0 = 1.0 - rp[5];
        rd[1] = m;
        rd[2] = std::fabs(rp[1]);
        rd[3] = std::max(rp[2], 0.0);
        rd[4] = 1.0 - rd[2] - rd[3];
        rd[5] = s0;
        rd[6] = 1.0 - c[6];
        rd[7] = std::pow(s0, 1.0 - c[6]);
        const double t = 1.0 - std::pow(1.0 - std::pow(rd[7], 1.0 / m), m);
        rd[8] = std::pow(s0, c[6]) * std::pow(rd[7], l) * t * t;
        rd[9] = rp[5] > 0.0 ? (1.0 - rd[8]) / rp[5] : 0.0;
        rd[10] = std::max(rp[1], 0.0);
        rd[11] = std::fabs(rp[2]);
        rd[12] = 1.0 - rd[10] - rd[11];
        break;
    }
    default:
        break;
    }
}

namespace {
void linear(double& sg, double& krl, double& krg, const Params7& rp, const Derived12& rd, i64 k, double* p3,
            double sg0) {
    double sl = 1.0 - sg;
    if (k == 3 && p3 != nullptr && (sl - rp[1]) * (1.0 - rp[1] - sg0) < 0.0) {
        *p3 = -*p3;
        sg = sg0 + *p3;
        sl = 1.0 - sg;
    }
    if (sl <= rp[1]) krl = 0.0;
    else if (sl >= rp[3]) krl = 1.0;
    else krl = (sl - rp[1]) / rd[1];
    if (sg <= rp[2]) krg = 0.0;
    else if (sg >= rp[4]) krg = 1.0;
    else krg = (sg - rp[2]) / rd[2];
}
}  // namespace

bool relp(double& sg, double& krl, double& krg, i64 irp, const Params7& rp, const Params7& c, const Derived12& rd,
          i64 k, double* p3_second, double sg0) {
    const double sl = 1.0 - sg;
    switch (irp) {
    case 2:
        krl = std::pow(sl, rp[1]);
        krg = 1.0;
        return true;
    case 3:
    case 4: {
        const double s = (sl - rp[1]) / rd[1];
        if (sg < rp[2]) {
            krl = 1.0;
            krg = 0.0;
        } else if (sg >= rd[2]) {
            krl = 0.0;
            krg = 1.0;
        } else {
            krl = s * s * s * s;
            krg = irp == 3 ? (1.0 - s * s) * (1.0 - s) * (1.0 - s) : 1.0 - krl;
        }
        return true;
    }
    case 5:
        krl = 1.0;
        krg = 1.0;
        return true;
    case 6: {
        const double s = sl > rp[1] ? (sl - rp[1]) / rd[1] : 0.0;
        krl = s * s * s;
        krg = (1.0 - s) * (1.0 - s) * (1.0 - s);
        return true;
    }
    case 7: {
        if (sl >= rp[3]) {
            krl = 1.0;
            krg = 0.0;
            return true;
        }
        const double s = (sl - rp[2]) / rd[1];
        if (s <= 0.0) {
            krl = 0.0;
        } else if (c[6] <= 0.0) {
            const double t = 1.0 - std::pow(1.0 - std::pow(s, rd[2]), rp[1]);
            krl = std::sqrt(s) * t * t;
        } else {
            const double t = 1.0 - std::pow(1.0 - std::pow(s, rd[4]), rp[1]);
            krl = std::pow(s, rd[3]) * t * t;
        }
        if (rp[4] <= 0.0 && rp[5] <= 0.0) {
            krg = 1.0 - krl;
        } else if (rp[4] > 0.0 && rp[5] <= 0.0) {
            if (sg <= rp[4]) {
                krg = 0.0;
            } else {
                const double sh = std::min(std::max((sl - rp[2]) / rd[5], 0.0), 1.0);
                krg = (1.0 - sh) * (1.0 - sh) * (1.0 - sh * sh);
            }
        } else if (rp[4] <= 0.0 && rp[5] > 0.0) {
            krg = sl <= rp[2] ? 1.0 : (1.0 - s) * (1.0 - s) * (1.0 - std::pow(s, rd[6]));
        } else {
            return false;
        }
        return true;
    }
    case 8: {
        const double s = std::min(std::max((sl - rp[1]) / rd[1], 0.0), 1.0);
        krl = s * s * s;
        krg = std::max(std::min(rp[3] + rp[4] * s + rp[5] * s * s, 1.0), 0.0);
        return true;
    }
    case 9:
        krl = sl;
        krg = 1.0 - sl;
        return true;
    case 11: {
        const double m = rd[1];
        const double l = rp[4] != 0.0 ? rp[4] : 0.5;
        const double s = (sl - rd[2]) / rd[4];
        if (s >= 1.0) {
            krl = 1.0;
        } else if (s <= 0.0) {
            krl = 0.0;
        } else if (s <= rd[5]) {
            const double b = std::pow(s, rd[6]);
            const double t = 1.0 - std::pow(1.0 - std::pow(b, 1.0 / m), m);
            krl = std::pow(s, c[6]) * std::pow(b, l) * t * t;
        } else {
            krl = rd[8] + (s - rd[5]) * rd[9];
        }
        if (rp[3] > 1e-10) {
            krg = 1.0 - krl;
        } else {
            const double sgg = (sl - rd[10]) / rd[12];
            const double g = rp[7] != 0.0 ? rp[7] : 1.0 / 3.0;
            if (sgg > 1.0) krg = 0.0;
            else if (sgg < 0.0) krg = 1.0;
            else krg = std::pow(1.0 - sgg, g) * std::pow(1.0 - std::pow(sgg, 1.0 / m), 2.0 * m);
        }
        return true;
    }
    default:
        // Type 1, any type outside 1..11, and type 10, which has no functions of its
        // own: the linear functions.
        linear(sg, krl, krg, rp, rd, k, p3_second, sg0);
        return true;
    }
}

namespace {
void material(const Run& r, i64 nmat, Params7& rp, Params7& c) {
    const auto& m = r.drv.rpcap;
    for (int k = 1; k <= 7; ++k) {
        rp[k] = m.rp[k][nmat];
        c[k] = m.pcap_params[k][nmat];
    }
}
}  // namespace

void relpsec(Run& r, i64 nmat) {
    Params7 rp{}, c{};
    material(r, nmat, rp, c);
    auto& rd = r.fl.rpcap2.relp_derived[nmat];
    relpsec(r.drv.rpcap.irp[nmat], rp, c, rd);
}

void relp(Run& r, double& sg, double& krl, double& krg, i64 nmat, i64 k, i64 nloc, double sg0, double* p3_second) {
    static const std::string second = std::string(47, ' ') + "for IRP=7, use Corey-krg when RP(4).ne.0, with Sgr = RP(4)";
    counted_call<"RELP">(r, "RELP     1.11      30 November   2015",
                "LIQUID AND GAS PHASE RELATIVE PERMEABILITIES AS FUNCTIONS OF SATURATION", second);
    Params7 rp{}, c{};
    material(r, nmat, rp, c);
    if (!relp(sg, krl, krg, r.drv.rpcap.irp[nmat], rp, c, r.fl.rpcap2.relp_derived[nmat], k, p3_second, sg0))
        stop("check rp(4,nmat) and rp(5,nmat) values ");
}

}  // namespace kx::fluid
