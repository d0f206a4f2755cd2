// Block-by-block permeability modifiers: externally supplied, linear or
// logarithmic random modifiers, optionally shifted; and their generator.
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/rfile.hpp"

namespace kx::driver {

namespace {

// Multiplier, increment and modulus of the generator. kRM is the modulus again as a double and has
// to change together with kM.
constexpr i64 kJ = 3612, kK = 5701, kM = 566927;
constexpr double kRM = 566927.0;

std::string rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }
std::string q(const std::string& w) { return "\"" + w + "\""; }

// Prints fixed text and changes no data. pmin calls it before looking for the SEED domain, so it
// appears in either case.
void summary(Run& r) {
    auto& o = r.out();
    const std::string amp = " " + rep('&', 131);
    o.write(std::string(1, r.drv.ff));
    o.write(amp);
    o.write(std::string(" ") + rep('&', 33) + "   Summary of capabilities for random permeability modification   " + rep('&', 32));
    o.write(amp);
    o.write("");
    o.write(" Modification of absolute permeability on a grid block-by-grid block basis will be made when a domain " +
            q("SEED ") + " is present in data");
    o.write(" block " + q("ROCKS") + ", as follows.");
    o.write(rep(' ', 30) + "      k    --->    k' = k*m");
    o.write("");
    o.write(" Here, k is the absolute permeability specified for the reservoir domain to which the grid block "
            "belongs. Parameter m is a");
    o.write(std::string(" ") + q("permeability modifier") +
            " which can be internally generated or externally prescribed by the user on a block-by-block basis.");
    o.write("");
    o.write(" When permeability modification is in effect, the strength of capillary pressure will, following "
            "Leverett (1941), automatically be");
    o.write(" scaled as   Pcap ---> Pcap' = Pcap/SQRT(m).");
    o.write("");
    o.write(" User-supplied permeability modifiers have to be entered as parameter " + q("PMX") +
            " in columns 41-50 of an ELEMEnt record.");
    o.write(" Permeability modification options are selected through parameters in data block " + q("ROCKS") + ".");
    o.write("");
    o.write(amp);
    o.write(" Summary of available permeability modification options");
    o.write("          (with s - random number between 0 and 1; PMX - user-supplied modifiers in data block " +
            q("ELEME") + "):");
    o.write("      (1) externally supplied:        m = PMX - PER(2)");
    o.write("      (2) " + q("linear") + "      (DROK.ne.0):  m = PER(1) * s - PER(2)");
    o.write("      (3) " + q("logarithmic") + " (DROK.eq.0):  m = exp(- PER(1) * s) - PER(2)");
    o.write(amp);
    o.write("");
    o.write(rep(' ', 12) + "&&&& if a domain " + q("SEED ") + " is present, permeability modification will be made");
    o.write(rep(' ', 12) + "&&&& if no domain " + q("SEED ") + " is present, no permeability modification will be made");
}

// The parameter paragraphs; with values when the SEED domain is present.
void parameters(Run& r, bool with, double drok, double por, double per1, double per2) {
    auto& o = r.out();
    // Without a SEED domain this yields an empty string, so the zeros pmin passes in that case
    // never show up as if they were input.
    auto val = [&](double v) { return with ? fmt::ES(v, 12, 5) + " " : std::string(); };
    o.write("");
    o.write(" Data provided in domain " + q("SEED ") + " are used to select the following options.");
    o.write("");
    o.write(" DROK   = " + val(drok) + "*** random number seed for internal generation of " + q("linear") +
            " permeability modifiers.");
    o.write("        = 0: (default) no internal generation of " + q("linear") + " permeability modifiers.");
    o.write("        > 0: perform " + q("linear") +
            " permeability modification; random modifiers are generated internally with DROK as seed.");
    o.write("");
    o.write(" POR    = " + val(por) + "*** random number seed for internal generation of " + q("logarithmic") +
            " permeability modifiers,");
    o.write("        = 0: (default) no internal generation of " + q("logarithmic") + " permeability modifiers.");
    o.write("        > 0: perform " + q("logarithmic") +
            " permeability modification; random modifiers are generated internally with POR as seed.");
    o.write("");
    o.write(rep(' ', 12) + rep('&', 120));
    o.write(rep(' ', 12) + "&&&&& note: if both DROK and POR are specified as non-zero, DROK takes precedence" +
            rep(' ', 34) + rep('&', 5));
    o.write(rep(' ', 12) + rep('&', 5) + rep(' ', 7) +
            "if both DROK and POR are zero, permeability modifiers as supplied through " + q("ELEME") +
            " data will be used    &&&&&");
    o.write(rep(' ', 12) + rep('&', 120));
    o.write("");
    o.write(" PER(1) = " + val(per1) + "*** scale factor (optional) for internally generated  permeability modifiers.");
    o.write("        = 0: (defaults to PER(1) = 1): permeability modifiers are generated as random numbers in the "
            "interval (0, 1).");
    o.write("        > 0: permeability modifiers are generated as random numbers in the interval (0, PER(1)).");
    o.write("");
    o.write(" PER(2) = " + val(per2) + "*** shift (optional) for internal or external permeability modifiers.");
    o.write("        = 0: (default) no shift is applied to permeability modifiers.");
    o.write("        > 0: permeability modifiers are shifted according to m' = m - PER(2). All m' < 0 are set equal "
            "to zero.");
    o.write("");
}

}  // namespace

// The previous random number is itself the state: multiplying by the modulus brings back the
// integer. Seed 1 gives n = 566927, a remainder of 5701 and the result 5701.5 / 566927, about
// 0.01006; the next call recovers 5701 and returns 188341.5 / 566927, about 0.3322.
double d2rand_next(double s) {
    const double x = s * kRM;
    // the product INT(s*RM)*J must stay within 64-bit range
    if (!std::isfinite(x) || std::fabs(x) >= 9.0e18 / static_cast<double>(kJ))
        stop(" permeability-modifier seed " + fmt::ES(s, 12, 5) + " is too large for the random-number generator");
    const i64 n = static_cast<i64>(x);   // truncates towards zero
    // The added half keeps the result strictly between 0 and 1 for seeds that are not negative. It
    // also protects the state, since a small rounding error in s * kRM cannot pull the truncated
    // value down to the integer below.
    return (static_cast<double>((n * kJ + kK) % kM) + 0.5) / kRM;
}

// Replaces s with the next number. The caller has to pass the same variable again, unchanged, to
// continue the sequence.
void d2rand(Run& r, double& s) {
    r.vers.call("D2RAND", "D2RAND    1.0      21 December 2026",
                "random numbers (linear congruential generator, multiplier 3612, increment 5701, modulus 566927)");
    s = d2rand_next(s);
}

namespace {

// The modifiers taken as given with the elements: a blank column would leave
// its element without any permeability, so it stops the run; a modifier
// written as zero makes an impermeable element on purpose, which is pointed out.
void given_modifiers(Run& r) {
    auto& d = r.drv;
    const auto& g = d.pmx_gaps;
    // Element number 0 means that no blank field was recorded. This test comes first, so the
    // warning about zeros is given only for a mesh where no modifier is missing.
    if (g.blank_element > 0)
        input_error(g.file, g.blank_line, "PMX (columns 41-50)",
                    "element " + d.e1(g.blank_element) +
                        " has no permeability modifier; the domain \"SEED \" with DROK = 0 and POR = 0 takes "
                        "every element's modifier from its record (give 1.0 where the rock's permeability "
                        "holds, or generate the modifiers with DROK or POR)");
    if (g.zeros > 0) {
        const std::string w = " WWWWW WARNING WWWWW: PERMEABILITY MODIFIER 0 AT" + fmt::I(g.zeros, 7) +
                              " ELEMENT(S), THE FIRST *" + d.e1(g.zero_element) + "* AT LINE" +
                              fmt::I(g.zero_line, 8) + " OF FILE *" + g.file + "*: THEY ARE IMPERMEABLE";
        r.out().write(w);
        r.out().write("");
        // The warning goes to the printed output and also through r.say.
        r.say(w);
    }
}

}  // namespace

// Picks the kind of modification and leaves it in ran2: 0 none, 1 modifiers given with the
// elements, 2 linear, 3 logarithmic. The modifiers themselves are in e7, one per element. The
// steps are to find the SEED domain, take or generate the modifiers, and shift them last.
void pmin(Run& r) {
    auto& d = r.drv;
    r.vers.call("PMIN", "PMIN      1.0      21 December 2026", "initialize block-by-block permeability modifiers");
    summary(r);
    // Set before the search, because the return without a SEED domain leaves it as it is and
    // print_mesh_counts reports a modification for any other value.
    d.ran2 = 0;
    i64 seed_mat = 0;
    // Domains count from 1, so 0 can mean not found. The search ends at the first match, and a
    // second SEED domain would have no effect.
    for (i64 m = 1; m <= d.solid.nm && seed_mat == 0; ++m)
        if (d.soch[static_cast<std::size_t>(m)] == "SEED ") seed_mat = m;
    auto& o = r.out();
    if (seed_mat == 0) {
        o.write(std::string(" ") + rep('>', 66) + rep('<', 65));
        o.write(std::string(" ") + rep('>', 27) + "  domain = " + q("SEED ") +
                " is not present, no permeability modification will be made  " + rep('<', 26));
        o.write(std::string(" ") + rep('>', 66) + rep('<', 65));
        parameters(r, false, 0, 0, 0, 0);
        return;
    }
    const auto m = static_cast<std::size_t>(seed_mat);
    // The SEED domain carries options in the places of rock data: DROK and POR are the seeds,
    // PER(1) the scale and PER(2) the shift.
    const double drok = d.solid.drok[m], por = d.solid.por[m];
    const double per1 = d.solid.per[1][m], per2 = d.solid.per[2][m];
    o.write(std::string(" ") + rep('>', 65) + rep('<', 66));
    o.write(std::string(" ") + rep('>', 30) + "  domain = " + q("SEED ") + " is present, permeability modification will be made  " +
            rep('<', 30));
    o.write(std::string(" ") + rep('>', 65) + rep('<', 66));
    parameters(r, true, drok, por, per1, per2);
    const i64 nel = d.nn.nel;
    const std::string amp = " " + rep('&', 131);
    // Both seeds have to be exactly zero. In this branch e7 is not filled, so it must already hold
    // the given modifiers when the shift below runs.
    if (drok == 0.0 && por == 0.0) {
        d.ran2 = 1;
        o.write(amp);
        o.write(" &&&" + rep(' ', 25) + "   Option 1: Externally supplied permeability modification is in effect   " +
                rep(' ', 26) + "&&&");
        o.write(amp);
        o.write("");
        given_modifiers(r);
    } else {
        // DROK is tested first and so wins when both seeds are nonzero; POR is then ignored.
        const bool linear = drok != 0.0;
        d.ran2 = linear ? 2 : 3;
        double s = linear ? drok : por;
        // A scale left at zero means 1; used as it stands, it would make all linear modifiers 0
        // and all logarithmic ones 1.
        const double sran = per1 == 0.0 ? 1.0 : per1;
        o.write(amp);
        o.write(" &&&   Generate random permeability modifiers for" + fmt::I(nel, 5) + " grid blocks with seed S = " +
                fmt::ES(s, 12, 5) + ", scale factor SRAN = " + fmt::ES(sran, 12, 5) + "  &&&");
        if (linear)
            o.write(" &&&" + rep(' ', 31) + "   Option 2: " + q("Linear") +
                    " permeability modification is in effect   " + rep(' ', 31) + "&&&");
        else
            o.write(" &&&" + rep(' ', 29) + "   Option 3: " + q("Logarithmic") +
                    " permeability modification is in effect   " + rep(' ', 28) + "&&&");
        o.write(amp);
        o.write("");
        // One number is drawn per element in element order, so the same seed gives the same
        // modifiers as long as the order of the mesh is unchanged. The seed is not used as a
        // modifier, since the draw comes before the assignment.
        for (i64 n = 1; n <= nel; ++n) {
            d2rand(r, s);
            // With sran = 2 and s = 0.5 the linear modifier is 1.0 and the logarithmic one
            // exp(-1), about 0.368. For a positive scale, linear values lie between 0 and sran,
            // logarithmic ones between exp(-sran) and 1.
            d.e7(n) = linear ? sran * s : std::exp(-sran * s);
        }
    }
    // The shift applies to given and generated modifiers alike, which is why it stands after both
    // branches.
    if (per2 != 0.0) {
        i64 im = 0;
        for (i64 n = 1; n <= nel; ++n) {
            const double x = d.e7(n) - per2;
            // A permeability modifier must not be negative, so it is cut off at 0 and counted as
            // impermeable: with PER(2) = 0.3, a modifier of 0.8 becomes 0.5 and one of 0.2 becomes
            // 0.
            if (x < 0.0) {
                d.e7(n) = 0.0;
                ++im;
            } else {
                d.e7(n) = x;
            }
        }
        // The test avoids 0 / 0 for a mesh without elements.
        const double pct = nel > 0 ? 100.0 * static_cast<double>(im) / static_cast<double>(nel) : 0.0;
        o.write(" of NEL = " + fmt::I(nel, 5) + " grid blocks, a total of IM = " + fmt::I(im, 5) + " or " +
                fmt::F(pct, 5, 2) + " % is impermeable");
        o.write("");
    }
}

}  // namespace kx::driver
