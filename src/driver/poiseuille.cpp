/*
 * Weights elements by a parabolic flow profile across a channel. poise reads the channels from the
 * input into r.drv.poiseu, and poiseuille later looks one up by number and stores the weight for
 * an element, so the input has to be read first. The weight is 0 at the walls, apart from a tiny
 * floor, and 1.5 in the middle.
 */
#include "driver/poiseuille.hpp"

#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/input_blocks.hpp"

namespace kx::driver {

double poiseuille_weight(double x1, double y1, double x2, double y2, double w, double x, double y) {
    double d = 0.0;
    if (y2 == y1) {
        d = y2 - y;
    } else if (x2 == x1) {
        d = x2 - x;
    } else {
        const double m = (y2 - y1) / (x2 - x1);
        // xw is where the wall line passes the height y. For a wall through (0, 0) and (1, 1) and
        // the point (1, 0), xw = 0 and d = sin(45 degrees), about 0.707.
        const double xw = x2 + (y - y2) / m;
        d = (x - xw) * std::sin(std::atan(m));
    }
    const double c = std::fabs(d) / w;
    double wt = 6.0 * c * (1.0 - c);
    if (std::fabs(wt) <= 1.0e-20) wt = 1.0e-20;
    return wt;
}

void poiseuille(Run& r, double x, double y, double z, i64 k, i64 n) {
    (void)z;
    auto& p = r.drv.poiseu;
    // A channel that was never given has no width: the weight would not be a number.
    if (k < 1 || k > p.nlines || k > MAX_POISE)
        stop("element number " + std::to_string(n) + " is tagged with Poiseuille channel " + std::to_string(k) +
             ", but the POISE block of flow.inp gives " + std::to_string(p.nlines < MAX_POISE ? p.nlines : MAX_POISE) +
             " channel(s)");
    if (n < 1) stop("Poiseuille weight asked for element number " + std::to_string(n));
    // The table must reach n before the store; 1.0 is passed as the fill value.
    p.weight.grow(n, 1.0);
    p.weight(n) = poiseuille_weight(p.at(1, k), p.at(2, k), p.at(3, k), p.at(4, k), p.at(5, k), x, y);
}

namespace inp {

void poise(Run& r, Reader& rd) {
    auto& p = r.drv.poiseu;
    p.nlines = 0;
    while (true) {
        Rec rec;
        if (!rd.try_next(rec, "POISE record")) return;
        if (blank(rec.text)) return;
        p.nlines += 1;
        // nlines is then one above the limit, hence the double test and the smaller number in
        // poiseuille.
        if (p.nlines > MAX_POISE) return;
        const i64 k = p.nlines;
        double v[5] = {0, 0, 0, 0, 0};
        // The record was read just to test for a blank one, so it is put back for get_free.
        rd.back();
        get_free(rd, {&v[0], &v[1], &v[2], &v[3], &v[4]}, "POISE record (x1, y1, x2, y2, W)", true);
        // Written as a negation so that NaN is refused as well.
        if (!(v[4] > 0.0))
            input_error(FLOW_INP, rec.line, "POISE record, channel width W",
                        "the width must be positive (" + fmt::G(v[4], 12, 5) + ")");
        for (int j = 1; j <= 5; ++j) p.at(j, k) = v[j - 1];
    }
}

}  // namespace inp
}  // namespace kx::driver
