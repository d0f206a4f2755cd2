#include "coupling/dryout.hpp"

#include <algorithm>
#include <vector>

namespace kx::coupling {

i64 dry_block_residue(double sl_old, double sl, double threshold, double phi, const double* u, i64 npri,
                      double* residue) {
    for (i64 i = 0; i < npri; ++i) residue[i] = 0.0;
    if (!(sl_old > threshold && sl <= threshold)) return 0;
    for (i64 i = 0; i < npri; ++i) residue[i] += u[i] * (sl_old - sl) * phi;
    return 1;
}

void dry_min_block(bool flagged, const double* residue, const double* cum_old, double* cum, i64 npri,
                   const std::vector<Salt>& order, i64 iw, i64 ih, Arr<double>& salts) {
    std::vector<double> r(residue, residue + npri);
    for (i64 i = 0; i < npri; ++i) cum[i] = cum_old[i] + residue[i];
    salts.fill(0.0);
    if (!flagged) return;
    constexpr double none = 1e10;
    for (const Salt& s : order) {
        double x = none;
        bool skip = false;
        for (const SaltSlot& sl : s.slots) {
            if (sl.comp == iw || sl.comp == ih || sl.nu <= 0.0) continue;
            const double have = r[static_cast<std::size_t>(sl.comp - 1)];
            if (have <= 0.0) { skip = true; break; }
            x = std::min(x, have / sl.nu);
        }
        if (skip || !(x > 0.0 && x < none)) continue;
        salts(s.mineral) += x;
        for (const SaltSlot& sl : s.slots) {
            if (sl.comp == iw || sl.comp == ih) continue;
            r[static_cast<std::size_t>(sl.comp - 1)] -= x * sl.nu;
            cum[sl.comp - 1] -= x * sl.nu;
        }
    }
}

}  // namespace kx::coupling
