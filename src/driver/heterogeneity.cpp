// Start-of-run heterogeneity: folding the permeability modifiers into the
// permeabilities or the porosity.
#include <cmath>

#include "driver/rfile.hpp"

namespace kx::driver {

// Option 1 multiplies an element's three permeabilities by its modifier; option 2 scales the
// porosity and derives them from it. The modifier then becomes 1, so it is not applied twice.
void modify_poroperm(Run& r) {
    auto& d = r.drv;
    r.vers.call("MODIFY_POROPERM", "modify_poroperm 1.0  21 December 2026",
                "Modify permeability and porosity according to SEED");
    const i64 opt = d.mop_react.mopr[15];
    if (opt != 1 && opt != 2) return;
    for (i64 n = 1; n <= d.nn.nel; ++n) {
        const double m = d.e7(n);
        if (opt == 1) {
            for (i64 i = 1; i <= 3; ++i) d.perm(i, n, 1) *= m;
        } else {
            const double phi = d.e4(n) * m;
            d.e4(n) = phi;
            // A porosity of 0.25 gives the exponent -0.5 and k of about 3.16E-13.
            const double k = 1.0e-12 * std::pow(10.0, 8.0 * phi - 2.5);
            d.perm(1, n, 1) = k;
            d.perm(2, n, 1) = k;
            d.perm(3, n, 1) = 0.01 * k;
        }
        d.e7(n) = 1.0;
    }
}

}  // namespace kx::driver
