// Pitzer species lists, pair numbers and parameters at temperature.
#include <algorithm>
#include <cmath>

#include "chem_input/db_common.hpp"
#include "chem_input/db_pitzer.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "geochem/logk.hpp"
#include "geochem/pitzer.hpp"

namespace kx::geochem {

namespace ci = kx::chem_input;

// A species keeps its overall number j as the value stored in cat, ani or neu, while its position
// in that list becomes its row or column in the pair tables. The lists first get room for all naq
// species, so ncat, nani and nneu, not the array sizes, tell how much of each is filled.
void pitz_index(Run& r) {
    auto& d = r.chin;
    auto& x = d.ptzindex1;
    const i64 naq = d.solute11(1) + d.ichemcons.naqx();
    x.cat.resize(naq);
    x.ani.resize(naq);
    x.neu.resize(naq);
    x.ncat = x.nani = x.nneu = 0;
    for (i64 j = 1; j <= naq; ++j) {
        const double z = d.chemcons.z(j);
        if (std::fabs(z) < 1e-20) x.neu(++x.nneu) = j;
        else if (z > 0.0) x.cat(++x.ncat) = j;
        else x.ani(++x.nani) = j;
    }
    const i64 nc = x.ncat, na = x.nani, nn = x.nneu;
    x.nca = nc * na;
    x.nnc = nn * nc;
    const i64 total = x.nca + x.nnc + nn * na;
    // Only cation-anion pairs and pairs with a neutral species count towards the limit; two ions
    // of the same sign do not. The check comes before the pair tables are sized.
    if (total > MAX_PITZ_PAIRS) {
        const std::string l1 = "  Possible number of ion pairs, " + fmt::I(total, 5) + ", exceeds maximum of: " +
                               fmt::I(MAX_PITZ_PAIRS, 5);
        const std::string l2 = "  Increase mpair in chempar file";
        for (const auto& l : {std::string(), l1, l2}) {
            r.say(l);
            ci::to_log(r, l);
        }
        stop("Possible number of ion pairs, " + std::to_string(total) + ", exceeds maximum of: " +
             std::to_string(MAX_PITZ_PAIRS));
    }
    // Each table has exactly the rows and columns of its two lists, so no
    // species count can index past it.
    x.pair_ca.resize(nc, na);
    x.pair_nc.resize(nn, nc);
    x.pair_na.resize(nn, na);
    // The numbers run without gaps through three blocks. With 2 cations, 3 anions and 1 neutral
    // species, nca is 6 and nnc is 2, so pair_ca(2,1) is 4, pair_nc(1,2) is 8 and pair_na(1,3) is
    // 11, the total. pitz_tran subtracts the block offsets again, so the numbering and those
    // subtractions must change together.
    for (i64 c = 1; c <= nc; ++c)
        for (i64 a = 1; a <= na; ++a) x.pair_ca(c, a) = (c - 1) * na + a;
    for (i64 n = 1; n <= nn; ++n)
        for (i64 c = 1; c <= nc; ++c) x.pair_nc(n, c) = x.nca + (n - 1) * nc + c;
    for (i64 n = 1; n <= nn; ++n)
        for (i64 a = 1; a <= na; ++a) x.pair_na(n, a) = x.nca + x.nnc + (n - 1) * na + a;
}

namespace {

void size_state(PitzerState& s, const ci::Ptzindex1& x, const ci::Ptzidex2& e) {
    const i64 nca = x.nca, nnc = x.nnc, nna = x.nneu * x.nani;
    // A state that already fits is left alone, so repeated calls on one thread do not allocate.
    // Only sizes are compared; the parameter values are rewritten by pitz_tran on each call
    // anyway.
    if (s.beta0.size() == nca && s.lam_nc.size() == nnc && s.lam_na.size() == nna && s.mc.size() == x.ncat &&
        s.ma.size() == x.nani && s.mn.size() == x.nneu && s.theta_cc.size() == e.ncc && s.theta_aa.size() == e.naa &&
        s.psi_cca.size() == e.ncca && s.psi_caa.size() == e.ncaa && s.zeta.size() == e.nnca)
        return;
    for (auto* a : {&s.beta0, &s.beta1, &s.beta2, &s.c, &s.alpha1, &s.alpha2, &s.bphi, &s.b, &s.bprime})
        a->resize(nca);
    s.lam_nc.resize(nnc);
    s.lam_na.resize(nna);
    for (auto* a : {&s.mc, &s.zc, &s.lnc}) a->resize(x.ncat);
    for (auto* a : {&s.ma, &s.za, &s.lna}) a->resize(x.nani);
    for (auto* a : {&s.mn, &s.lnn}) a->resize(x.nneu);
    for (auto* a : {&s.theta_cc, &s.phi_cc, &s.phip_cc, &s.phiphi_cc}) a->resize(e.ncc);
    for (auto* a : {&s.theta_aa, &s.phi_aa, &s.phip_aa, &s.phiphi_aa}) a->resize(e.naa);
    s.psi_cca.resize(e.ncca);
    s.psi_caa.resize(e.ncaa);
    s.zeta.resize(e.nnca);
}

}  // namespace

void pitz_tran(const Run& r, PitzerState& s, double tc) {
    const auto& d = r.chin;
    const auto& x = d.ptzindex1;
    const auto& e = d.ptzidex2;
    const auto& ft = d.ptzpara_ft;
    // Each parameter group numbers its rows from 1 in the shared table ft, so the largest group
    // sets how many rows must exist. The highest column read is the sixth coefficient of zeta, at
    // PTZ_ZETA_NCA + 5.
    const i64 rows = std::max({x.nca, x.nnc, x.nneu * x.nani, e.ncc, e.naa, e.ncca, e.ncaa, e.nnca});
    if (rows > 0 && (ft.dim1() < rows || ft.dim2() < ci::PTZ_ZETA_NCA + 5 || d.aphi0.size() < 6))
        stop("The Pitzer parameters are evaluated before the Pitzer section of the database was read");
    size_state(s, x, e);

    // P(T) = a0 + a1 (1/T - 1/Tr) + a2 ln(T/Tr) + a3 (T - Tr) + a4 (T^2 - Tr^2) + a5 (1/T^2 - 1/Tr^2),
    // Tr = 298.15 K, so that every parameter equals a0 at the reference.
    const double tr = 298.15;
    const double t = tc + 273.15;
    const double u1 = 1.0 / t - 1.0 / tr, u2 = std::log(t / tr), u3 = t - tr, u4 = t * t - tr * tr,
                 u5 = 1.0 / (t * t) - 1.0 / (tr * tr);
    // Six consecutive columns from slot hold a0 to a5. At tc = 25 all of u1 to u5 are 0 and the
    // result is a0 alone.
    auto at = [&](i64 row, i64 slot) {
        return ft(row, slot) + ft(row, slot + 1) * u1 + ft(row, slot + 2) * u2 + ft(row, slot + 3) * u3 +
               ft(row, slot + 4) * u4 + ft(row, slot + 5) * u5;
    };
    for (i64 c = 1; c <= x.ncat; ++c)
        for (i64 a = 1; a <= x.nani; ++a) {
            const i64 p = x.pair_ca(c, a);
            s.beta0(p) = at(p, ci::PTZ_BETA0);
            s.beta1(p) = at(p, ci::PTZ_BETA1);
            s.beta2(p) = at(p, ci::PTZ_BETA2);
            // The alphas are single values without temperature coefficients, so they bypass at().
            s.alpha1(p) = ft(p, ci::PTZ_ALPHA1);
            s.alpha2(p) = ft(p, ci::PTZ_ALPHA2);
            // For charges +2 and -1, zz is 2 and C-phi is divided by 2 sqrt(2), about 2.83. Both
            // lists hold only charged species, so zz cannot be 0.
            const double zz = std::fabs(d.chemcons.z(x.cat(c)) * d.chemcons.z(x.ani(a)));
            s.c(p) = at(p, ci::PTZ_CPHI) / (2.0 * std::sqrt(zz));
        }
    for (i64 k = 1; k <= e.ncc; ++k) s.theta_cc(k) = at(k, ci::PTZ_THETA_CC);
    for (i64 k = 1; k <= e.naa; ++k) s.theta_aa(k) = at(k, ci::PTZ_THETA_AA);
    for (i64 k = 1; k <= e.ncca; ++k) s.psi_cca(k) = at(k, ci::PTZ_PSI_CCA);
    for (i64 k = 1; k <= e.ncaa; ++k) s.psi_caa(k) = at(k, ci::PTZ_PSI_CAA);
    for (i64 k = 1; k <= e.nnca; ++k) s.zeta(k) = at(k, ci::PTZ_ZETA_NCA);
    for (i64 n = 1; n <= x.nneu; ++n) {
        for (i64 a = 1; a <= x.nani; ++a) {
            // The lambda rows start at 1 within their own block, so the offset of the preceding
            // blocks comes off: pair 11 with nca = 6 and nnc = 2 is row 3. The factor 2 is stored
            // in the parameter, so users of lam_na and lam_nc must not apply it again.
            const i64 row = x.pair_na(n, a) - x.nca - x.nnc;
            s.lam_na(row) = 2.0 * at(row, ci::PTZ_LAMBDA_NA);
        }
        for (i64 c = 1; c <= x.ncat; ++c) {
            const i64 row = x.pair_nc(n, c) - x.nca;
            s.lam_nc(row) = 2.0 * at(row, ci::PTZ_LAMBDA_NC);
        }
    }
    // A-phi in the log K form of the temperature.
    s.aphi = fak(d.aphi0.data(), t, std::log(t), 1.0 / t, 1.0 / (t * t));
    s.tc = tc;
}

}  // namespace kx::geochem
