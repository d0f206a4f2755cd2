/*
 * Carries mineral growth and dissolution over to porosity, permeability, capillary pressure and
 * reactive area. The routines depend on each other's results: phichg writes the porosity g.e4,
 * permchg reads it to write the current permeabilities, and levscale reads both to write pcfactor,
 * so a call out of that order works on stale values. Those three loop over the blocks in parallel,
 * and a block's pass writes that block's own entries. The arithmetic sits in plain functions of
 * one block's values. rsfarea stands apart: it handles a single block and fills the caller's area
 * array.
 */
#include "coupling/feedback.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "chem_setup/storage.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "common/run.hpp"
#include "coupling/transfer.hpp"

namespace kx::coupling {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kThird = 0.333333333333333;

// Matches the prefix in all lower or all upper case, so a mineral named "Swell-1" is not taken as
// swelling.
bool starts_swell(const std::string& s) {
    return s.size() >= 5 && (s.compare(0, 5, "swell") == 0 || s.compare(0, 5, "SWELL") == 0);
}
// An all-blank name returns early because substr would throw on a start position of npos.
std::string trimmed(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    const auto b = s.find_first_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

// Growth of the minerals takes pore space: 0.20 with dv = 0.03 gives 0.17. Growth beyond the pore
// space ends at 1e-30, so porosity stays positive for later divisions and powers.
double porosity_update(double phi, double dv) { return std::max(phi - dv, 1e-30); }

// Laws 1 to 6 scale the initial permeabilities k0, not the current k, so repeated calls do not
// compound the change. An unknown law leaves k as it came in.
void perm_law(i64 law, double phi, double phi0, double a, double b, const double* k0, const double* kref,
              double* k) {
    if (law == 0) {
        for (int d = 1; d <= 3; ++d) k[d] = kref[d];
        return;
    }
    // Apart from law 0, a block whose three components have all reached the minimum stays sealed,
    // even if dissolution later raises its porosity.
    if (!(k[1] > kPermMin || k[2] > kPermMin || k[3] > kPermMin)) return;
    switch (law) {
    case 1:
    case 3: {
        // Here a is a floor on the porosity used. Law 3 keeps the cubic ratio alone, law 1 adds
        // the solid-fraction term: phi0 = 0.2, phi = 0.1 and a = 0 give 0.125 * 0.64 / 0.81, about
        // 0.099 of k0.
        const double pp = std::max(phi, a);
        const double m = phi0 > 0.0 ? std::pow(pp / phi0, 3) : 1.0;
        // an a of 1 or more would put 1 - phi' at or below zero
        const double f = (law == 1 && phi < 1.0 && pp < 1.0) ? (1 - phi0) * (1 - phi0) / ((1 - pp) * (1 - pp)) : 1.0;
        for (int d = 1; d <= 3; ++d)
            if (k0[d] > 0.0) k[d] = std::max(k0[d] * m * f, kPermMin);
        return;
    }
    case 2: {
        const double ck = kPi * a * b / 128.0, bb = std::pow(b, 1.5);
        if (!(phi0 > 0.0) || !(ck > 0.0) || !(bb > 0.0)) return;   // the model needs a, b > 0
        for (int d = 1; d <= 3; ++d) {
            if (!(k0[d] > kPermMin)) continue;
            // Permeability is ck * r^4 for throats of radius r, so the fourth root recovers the
            // initial radius from k0.
            const double r0 = std::pow(k0[d] / ck, 0.25), h = r0 / 2;
            // grain radius: no grains left when the throats fill the pore space
            const double base = std::max((phi0 - 3 * kPi * b * h * h) * 3 / (4 * kPi * bb), 0.0);
            const double rg = std::pow(base, kThird);
            // den is the pore volume gained per unit of radius, which makes dr a first-order step
            // from the initial state. With den at or below zero the radius stays at r0 and the
            // result is k0 again.
            const double den = 3 * kPi * b * r0 + 4 * kPi * bb * rg * rg - 6 * kPi * bb * h * h;
            const double dr = den > 0.0 ? (phi - phi0) / den : 0.0;
            const double rr = r0 + dr;
            // The sign test is needed because an even power would turn a negative radius, a closed
            // throat, into a positive permeability.
            k[d] = rr > 0.0 ? std::max(ck * rr * rr * rr * rr, kPermMin) : kPermMin;
        }
        return;
    }
    case 4: {
        if (!(phi0 > 0.0) || !(b > 0.0)) return;
        // Cubic law: the cube root of 12 * b * k0 is the initial aperture, and c opens or closes
        // it by a times the relative porosity change. An aperture that falls to zero or below
        // gives the minimum.
        const double c = a * (phi - phi0) / phi0;
        for (int d = 1; d <= 3; ++d) {
            if (!(k0[d] > 0.0)) continue;
            const double e = std::pow(12 * b * k0[d], kThird) + c;
            k[d] = e > 0.0 ? std::max(e * e * e / (12 * b), kPermMin) : kPermMin;
        }
        return;
    }
    case 5: {
        const double phic = a * phi0;
        // phic is the porosity at which flow stops. Testing it first keeps the base of the power
        // positive. With a = 0.8, phi0 = 0.1, phi = 0.09 and b = 2 the ratio is (0.01 / 0.02)^2 =
        // 0.25.
        if (!(phi > phic)) {
            k[1] = k[2] = k[3] = kPermMin;
            return;
        }
        if (!(phi0 > phic)) return;   // a >= 1: no reference span, permeability unchanged
        const double ratio = std::pow((phi - phic) / (phi0 - phic), b);
        for (int d = 1; d <= 3; ++d) k[d] = std::max(k0[d] * ratio, kPermMin);
        return;
    }
    case 6: {
        if (phi0 == 0.0) return;
        // The current porosity, not the initial one, picks the exponent.
        const double n = phi <= 0.1 ? a : b;
        const double ratio = std::pow(phi / phi0, n);
        for (int d = 1; d <= 3; ++d) k[d] = std::max(k0[d] * ratio, kPermMin);
        return;
    }
    default:
        return;
    }
}

double leverett_factor(i64 mopr6, double phi, double por, const double* k, const double* per) {
    // Leverett scaling: capillary pressure varies with the root of porosity over permeability.
    // Halved porosity with permeability at one eighth gives q = 4, so option 1 returns 2.
    const double rphi = por > 0.0 ? phi / por : 0.0;
    double prod = 1.0;
    int count = 0;
    for (int d = 1; d <= 3; ++d)
        if (per[d] > 0.0) {
            prod *= k[d] / per[d];
            ++count;
        }
    // Geometric mean over the directions in which the material has permeability; a direction with
    // zero would make the ratio undefined.
    const double rk = count > 0 ? std::pow(prod, 1.0 / count) : 1.0;
    if (!(rphi > 0.0 && rk > 0.0)) return 1.0;
    const double q = rphi / rk;
    switch (mopr6) {
    case 1: return std::sqrt(q);
    case 2: return std::pow(q, 0.33333333);
    // The exponent slides from 1/2 at zero porosity to 1/3 at a porosity of 1.
    case 3: return std::pow(q, 0.5 * (1 - phi) + 0.33333333 * phi);
    default: return 1.0;
    }
}

double mineral_area(double vfrac, double amount, double vmin, double a, i64 flag, double as_, double radius,
                    double radius3, double& ngrain, double ca) {
    const double vfloor = vmin != 0.0 ? vmin : 1e-15;
    // The floor leaves an absent mineral a small volume, and so an area on which it can start to
    // precipitate.
    const double v = std::max({vfrac, vfloor, a * vmin});
    double w = 0.0;
    if (radius > 0.0 && ngrain > 1.0) {
        // Grains are spheres in cubes of edge 2r, so v / 8 per grain is r cubed and area per
        // volume is (pi / 2) / r. While the mineral is absent the count is reset from the given
        // radius; once present, the count holds and the radius follows the volume. For v = 0.008
        // and r = 0.001 the count is 1e6 and w about 1571.
        const double bvol = 0.125 * v;
        if (amount <= 0.0) {
            // a radius cubed left at 0 is taken from the radius
            const double r3 = radius3 > 0.0 ? radius3 : radius * radius * radius;
            ngrain = bvol / r3;
        }
        w = 1.5707963268 / std::cbrt(bvol / ngrain);
    }
    // Under flag 3, as_ is an area independent of the mineral's volume; otherwise it is an area
    // per volume and scales with v.
    return flag == 3 ? (v * w + as_) * ca : v * ca * (w + as_);
}

bool swell_block(double i, double i0, double cmax, double& iprev, double& c) {
    if (!(i0 > i)) return false;
    // Only the part of the drop below i0 counts: i0 = 1, iprev = 2, i = 0.5 and cmax = 0.4 give
    // 0.2. A rise that stays below i0 makes dc negative and shrinks c.
    const double dc = (std::min(i0, iprev) - i) * cmax / i0;
    c = std::min(cmax, c + dc);
    iprev = i;
    return true;
}

// Swelling comes first because it changes the molar volumes that the porosity sum then uses.
void phichg(Run& r, Arr2<double>& swell, Arr<double>& ionstr0, double i0, double cmax) {
    r.vers.call("phichg", "phichg   2.4     21 August  2015", "Calculate porosity changes from mineral",
                "precipitation/dissolution");
    auto& cs = r.chs;
    auto& g = r.drv;
    const auto cnt = chem_setup::chem_counts(r);
    const i64 nel = cs.nblocks, nmin = cnt.nmin;
    bool swelling = false;
    for (i64 m = 1; m <= g.solid.nm && m < 102; ++m) {
        const std::string nm = trimmed(g.soch[static_cast<std::size_t>(m)]);
        if (nm == "SWELL" || nm == "swell") swelling = true;
    }
    if (swelling) {
        // a maximum fraction of 1 or more would leave no solid in the clay's volume
        if (!(cmax < 1.0) || cmax < 0.0)
            stop("The maximum swelling fraction (porosity of rock type SWELL) must lie in [0, 1); it is " +
                 std::to_string(cmax));
        std::vector<i64> sw;
        for (i64 j = 1; j <= nmin; ++j)
            if (starts_swell(r.chin.names(chem_input::NAMES_MIN + j))) sw.push_back(j);
        parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
            const double ion = cs.ion_str2(n);
            if (!(i0 > ion)) return;
            for (i64 j : sw) {
                // Each swelling mineral gets its own copy of the starting ionic strength.
                // swell_block overwrites it, so passing ionstr0(n) itself would leave the second
                // mineral no change to react to; the stored value moves on after the loop.
                double ip = ionstr0(n);
                swell_block(ion, i0, cmax, ip, swell(n, j));
                // Derived from the base molar volume in column 2, so steps do not compound: a
                // fraction of 0.2 gives 1.25 times the base. The limit on cmax keeps the
                // denominator positive.
                r.chin.minprop.molar_volume(n, j) = r.chin.minprop(j, 2) / (1.0 - swell(n, j));
            }
            ionstr0(n) = ion;
        });
    }
    // Salt is counted once. A flow with a solid-salt phase holds the salt's
    // volume in its solid saturation (a fraction of this porosity), so the
    // chemistry's halite stays out of the porosity, whatever the permeability
    // option of the salt (IE(11)) is.
    const bool flow_salt = flow_holds_solid_salt(r);
    std::vector<i64> mins;
    for (i64 j = 1; j <= nmin; ++j)
        if (!(flow_salt && trimmed(r.chin.names(chem_input::NAMES_MIN + j)) == "halite")) mins.push_back(j);
    parallel_for(1, nel, kForkMinCheap, Schedule::static_, [&](i64 n) {
        const i64 mat = g.e2(n);
        // Blocks of rock type NoPor keep their porosity; the range test guards the name lookup.
        if (mat >= 1 && mat < 102 && trimmed(g.soch[static_cast<std::size_t>(mat)]) == "NoPor") return;
        double dv = 0.0;
        for (i64 j : mins)
            dv += (cs.vmineral.amount(n, j) - cs.vmineral.step_amount(n, j)) * r.chin.minprop.molar_volume(n, j);
        g.e4(n) = porosity_update(g.e4(n), dv);
    });
}

void permchg(Run& r) {
    r.vers.call("permchg", "permchg  2.3      1 June  2015",
                "Calculate permeability changes due to mineral dis./prec.");
    auto& cs = r.chs;
    auto& g = r.drv;
    parallel_for(1, cs.nblocks, kForkMinCheap, Schedule::static_, [&](i64 n) {
        double k[4], k0[4], kref[4];
        for (int d = 1; d <= 3; ++d) {
            k[d] = g.perm(d, n, 1);
            kref[d] = g.perm(d, n, 2);
            k0[d] = g.perm(d, n, 3);
        }
        // The last index of g.perm selects the current (1), reference (2) or initial (3) set. The
        // local arrays leave index 0 unused, as perm_law counts from 1.
        perm_law(cs.ipplaw(n), g.e4(n), r.flw.phirct(n, 2), cs.dpplaw(n, 1), cs.dpplaw(n, 2), k0, kref, k);
        for (int d = 1; d <= 3; ++d) g.perm(d, n, 1) = k[d];
    });
}

void levscale(Run& r) {
    r.vers.call("levscale", "levscale 2.2      18 December  2013", "Leverett scaling due to permeability changes");
    auto& g = r.drv;
    const i64 mopr6 = g.mop_react.mopr[6];
    parallel_for(1, r.chs.nblocks, kForkMinCheap, Schedule::static_, [&](i64 n) {
        // Clamping keeps the material lookups within 1 to 101 whatever rock number the block
        // carries.
        const auto mat = static_cast<std::size_t>(std::clamp<i64>(g.e2(n), 1, 101));
        double k[4], per[4];
        for (int d = 1; d <= 3; ++d) {
            k[d] = g.perm(d, n, 1);
            per[d] = g.solid.per[static_cast<std::size_t>(d)][mat];
        }
        r.flw.pcfactor(n) = leverett_factor(mopr6, g.e4(n), g.solid.por[mat], k, per);
    });
}

void rsfarea(Run& r, i64 n, Arr<double>& area, double ca, double a) {
    r.vers.call("rsfarea", "rsfarea  2.2      14 January 2014", "Calculate reactive surface area");
    auto& cs = r.chs;
    const auto cnt = chem_setup::chem_counts(r);
    for (i64 m = 1; m <= cnt.nmkin; ++m) {
        // Kinetic minerals follow the equilibrium ones in the global list, hence the offset.
        // mineral_area takes the grain count by reference, so this call can also change the stored
        // count.
        const i64 gm = cnt.nmequ + m;
        if (cs.imineral(n, gm) != 0 || cs.isarea.block(n, m) == 4) continue;
        const double amount = cs.vmineral.amount(n, gm);
        area(m) = mineral_area(r.chin.minprop.molar_volume(n, gm) * amount, amount, r.chin.preckin.area_vf(m), a,
                               cs.isarea.block(n, m), cs.kincons2.area(n, m), cs.kincons2.radius(n, m),
                               cs.kincons2.radius3(n, m), cs.kincons2.grain_count(n, m), ca);
    }
    const auto& ss = cs.solsol;
    for (i64 s = 1; s <= ss.nss; ++s) {
        const i64 nm = ss.nmembers(s);
        if (nm < 1) continue;
        // Members of a solid solution share one area: the sum over those present, or over all
        // kinetic members if none is. Areas 2 and 3 with only the first present give both 2; with
        // neither present, both 5. The sums must finish before the second loop overwrites the
        // areas.
        double tot = 0.0, pres = 0.0;
        for (i64 c = 1; c <= nm; ++c) {
            const i64 gm = ss.member(s, c), m = gm - cnt.nmequ;
            if (m < 1 || m > cnt.nmkin) continue;
            tot += area(m);
            if (cs.vmineral.amount(n, gm) > 0.0) pres += area(m);
        }
        for (i64 c = 1; c <= nm; ++c) {
            const i64 m = ss.member(s, c) - cnt.nmequ;
            if (m >= 1 && m <= cnt.nmkin) area(m) = pres != 0.0 ? pres : tot;
        }
    }
}

}  // namespace kx::coupling
