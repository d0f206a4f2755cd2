// Capillary-pressure variant with a three-phase entry.
#include "fluid/pcap_variant.hpp"

#include <algorithm>
#include <cmath>

#include "common/run.hpp"

namespace kx::fluid {

namespace {

// Both entry points use this key for the call count: pcapflmj registers a call, while pcap_flmj
// only reads the count.
constexpr const char* kKey = "PCAPFLMJ";

std::array<double, 8> params(const Run& r, i64 nmat) {
    std::array<double, 8> c{};
    for (std::size_t k = 1; k <= 7; ++k) c[k] = r.drv.rpcap.pcap_params[k][static_cast<std::size_t>(nmat)];
    return c;
}

i64 type_of(const Run& r, i64 nmat) {
    const i64 t = r.drv.rpcap.pcap_type[static_cast<std::size_t>(nmat)];
    // A type outside 1 to 12 falls back to function type 1 instead of being rejected.
    return (t < 1 || t > 12) ? 1 : t;
}

// Tangent-line continuation below s = 0.1: f(0.1) + (0.1 - s) C D / (n - 1).
double head_extended(double n, double s) {
    if (s > 0.1) return pcap_variant_vg_head(n, s);
    const double C = std::pow(std::pow(0.1, -n / (n - 1.0)) - 1.0, -(n - 1.0) / n);
    const double D = std::pow(0.1, -(2.0 * n - 1.0) / (n - 1.0));
    // Value and slope match the head function at 0.1, so the curve is smooth there. The line stays
    // finite at s = 0, where the power itself would diverge. n must exceed 1.
    return pcap_variant_vg_head(n, 0.1) + (0.1 - s) / (n - 1.0) * C * D;
}

// Zero at or below the residual saturation sr, 1 at full saturation; s = 0.6 with sr = 0.2 gives
// 0.5. sr must be less than 1.
double effective(double s, double sr) { return std::max(0.0, s - sr) / (1.0 - sr); }

double two_phase(Run& r, double sl, double t, i64 nmat, const PcapStandardFamily& fam) {
    // Types 9 and 12 are computed here; the rest go to the standard family.
    const i64 type = type_of(r, nmat);
    if (type == 9) {
        const auto c = params(r, nmat);
        return pcap_variant_power(c[1], c[2], sl);
    }
    if (type == 12) return pcap_variant_type12(params(r, nmat), r.drv.cyc.gf, sl);
    return fam.pc(r, sl, t, nmat);
}

}  // namespace

double pcap_variant_power(double c1, double c2, double sl) { return -c1 * std::pow(1.0 - sl, c2); }

double pcap_variant_vg_head(double n, double s) { return std::pow(std::pow(s, -n / (n - 1.0)) - 1.0, 1.0 / n); }

double pcap_variant_type12(const std::array<double, 8>& c, double gf, double sl) {
    const double s = effective(sl, c[1]);
    // The two-phase form uses a fixed density of 1000 and sums both inverse scales, whereas the
    // three-phase form takes rho from its caller.
    return -1000.0 * std::abs(gf) * (1.0 / c[3] + 1.0 / c[4]) * head_extended(c[2], s);
}

void pcap_variant_type12_3ph(const std::array<double, 8>& c, double gf, double rho, double s2, double s3,
                             std::array<double, 3>& pcs) {
    const double rg = std::abs(gf) * rho;
    const double n = c[2];
    const double sw = effective(s2, c[1]);
    // Total liquid uses the same residual as the aqueous phase, so st is never below sw for a
    // non-negative s3.
    const double st = effective(s2 + s3, c[1]);
    pcs[2] = -(rg / c[3]) * head_extended(n, st);
    if (sw > 0.1) pcs[1] = -(rg / c[4]) * head_extended(n, sw);
    else pcs[1] = pcs[2] - (rg / c[4]) * head_extended(n, sw);
}

void pcapflmj(Run& r, double sl, double t, double& pc, i64 nmat, const PcapStandardFamily& fam) {
    const i64 n = r.vers.call(kKey, "PCAP     1.2      24 March     2016",
                              "CAPILLARY PRESSURE AS FUNCTION OF SATURATION");
    if (n == 1) fam.junctions(r);
    pc = two_phase(r, sl, t, nmat, fam);
}

void pcap_flmj(Run& r, const std::array<double, 4>& s, double t, double rho, std::array<double, 3>& pcs,
               i64 nmat, const PcapStandardFamily& fam) {
    if (r.vers.count(kKey) == 1) fam.junctions(r);
    if (type_of(r, nmat) == 12) {
        pcap_variant_type12_3ph(params(r, nmat), r.drv.cyc.gf, rho, s[2], s[3], pcs);
        return;
    }
    // Types other than 12 have no separate non-aqueous curve: both liquids count as one, and
    // pcs[2] is zero.
    pcs[2] = 0.0;
    pcs[1] = two_phase(r, s[2] + s[3], t, nmat, fam);
}

}  // namespace kx::fluid
