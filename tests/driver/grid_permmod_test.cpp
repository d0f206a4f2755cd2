// Permeability modifiers (external, linear, logarithmic, shifted), the
// random-number sequence, and the start-of-run folding into rock properties.
#include <cmath>

#include "common/messages.hpp"
#include "driver/mesh_loader.hpp"
#include "grid_fixture.hpp"

namespace kx::test {
namespace {

// Checks permeability modifiers in three stages: the generator that makes each random number from
// the one before, the choice of option while a mesh is loaded, and the folding of modifiers into
// porosity and permeability. The second test writes a two-element MESH, fills in the SEED rock
// values and then calls load_mesh, which settles ran2 and e7, so the rock values must be in place
// first. The third fills the arrays by hand and needs no mesh file.
TEST(GridPermMod, RandomSequenceMatchesTheCongruentialFormula) {
    // (mod(INT(s*566927)*3612 + 5701, 566927) + 0.5) / 566927, computed by hand / independently
    double s = 0.5;
    // From 0.5: INT(283463.5) = 283463, times 3612 plus 5701 is 1023874057, and the remainder by
    // 566927 is 3895.
    const double seq[] = {3895.5 / 566927.0, 0.8258444208866397, 0.9569194975719978, 0.40009648508538137};
    for (double x : seq) {
        s = driver::d2rand_next(s);
        EXPECT_NEAR(s, x, 1e-15);
    }
    EXPECT_NEAR(driver::d2rand_next(0.0), 5701.5 / 566927.0, 1e-15);
    EXPECT_THROW(driver::d2rand_next(1.0e20), RunStop);
}

// Two-element mesh with PMX 0.3 and 0.8, materials ROCK1 and SEED.
struct SeedCase {
    bool seed;
    double drok, por, per1, per2;
    // Expected option: 0 without a SEED domain, 1 for modifiers as read from the mesh, 2 linear, 3
    // logarithmic.
    i64 ran2;
    double m1, m2;
};

TEST(GridPermMod, OptionsChosenFromTheSeedDomain) {
    const double lin1 = 0.6094197312881553, lin2 = 0.2309406678461248;   // sequence from 0.3
    const double log1 = 0.40432277877045897, log2 = 0.42074817392715463; // sequence from 0.7
    // PER(2) is subtracted last and the result is held at zero or above: 0.3 - 0.5 gives 0.0 and
    // 0.8 - 0.5 gives 0.3. In the final row exp(-0.4207) is about 0.657, below 0.66, so that
    // modifier is 0.0 too.
    const SeedCase cases[] = {
        {false, 0, 0, 0, 0, 0, 0.3, 0.8},
        {true, 0, 0, 0, 0, 1, 0.3, 0.8},
        {true, 0, 0, 0, 0.5, 1, 0.0, 0.3},
        {true, 0.3, 0.7, 0, 0, 2, lin1, lin2},   // DROK takes precedence; SRAN 1 when PER(1) is 0
        {true, 0.3, 0, 2.0, 0, 2, 2.0 * lin1, 2.0 * lin2},
        {true, 0, 0.7, 2.0, 0, 3, std::exp(-2.0 * log1), std::exp(-2.0 * log2)},
        {true, 0, 0.7, 0, 0.66, 3, std::exp(-log1) - 0.66, 0.0},
    };
    int k = 0;
    for (const auto& c : cases) {
        // k goes up here, so the checks below count cases from 1 while the run names count from 0.
        GridRun g("", std::to_string(k++));
        g.write("MESH", {"ELEME", "A1  1          ROCK1       1.0       0.0       0.3",
                         "A1  2          ROCK1       1.0       0.0       0.8", ""});
        g.reset();
        auto& d = g.r().drv;
        if (c.seed) {
            d.soch[2] = "SEED ";
            d.solid.drok[2] = c.drok;
            d.solid.por[2] = c.por;
            d.solid.per[1][2] = c.per1;
            d.solid.per[2][2] = c.per2;
        }
        ASSERT_TRUE(driver::load_mesh(g.r()));
        EXPECT_EQ(d.ran2, c.ran2) << k;
        EXPECT_NEAR(d.e7(1), c.m1, 1e-12) << k;
        EXPECT_NEAR(d.e7(2), c.m2, 1e-12) << k;
        // The third case leaves one of the two modifiers at zero, hence 50 %.
        if (k == 3) {
            EXPECT_TRUE(g.out_has(" of NEL =     2 grid blocks, a total of IM =     1 or 50.00 % is impermeable"));
        }
        if (k == 4) {
            EXPECT_TRUE(g.out_has(" &&&   Generate random permeability modifiers for    2 grid blocks with seed S = "
                                  " 3.00000E-01, scale factor SRAN =  1.00000E+00  &&&"));
        }
        if (k == 1) {
            EXPECT_TRUE(g.out_has(" " + std::string(27, '>') + "  domain = \"SEED \" is not present, no permeability "
                                  "modification will be made  " + std::string(26, '<')));
            EXPECT_TRUE(g.out_has(" DROK   = *** random number seed for internal generation of \"linear\" permeability "
                                  "modifiers."));
        }
        if (k == 2) {
            EXPECT_TRUE(g.out_has(" DROK   =  0.00000E+00 *** random number seed for internal generation of \"linear\" "
                                  "permeability modifiers."));
        }
    }
}

TEST(GridPermMod, StartOfRunFoldingIntoRockProperties) {
    struct Case {
        // 1 scales the permeabilities by the modifier, 2 scales the porosity and derives
        // permeability from it, 3 and 0 leave both unchanged.
        i64 mopr15;
        double por0, m, por, k1, k3, m_after;
    };
    // The exponent takes the new porosity, 0.2 * 1.5 = 0.3, so the starting 1.0e-13 has no
    // influence.
    const double k12 = 1.0e-12 * std::pow(10.0, -0.1);   // 1e-12 * 10^(8*0.3 - 2.5)
    const Case cases[] = {
        {1, 0.2, 0.5, 0.2, 0.5e-13, 0.5e-14, 1.0},
        {2, 0.2, 1.5, 0.3, k12, 0.01 * k12, 1.0},
        {3, 0.2, 1.5, 0.2, 1.0e-13, 1.0e-14, 1.5},
        {0, 0.2, 1.5, 0.2, 1.0e-13, 1.0e-14, 1.5},
    };
    for (const auto& c : cases) {
        kx::Run r;
        auto& d = r.drv;
        d.nn.nel = 1;
        d.nel_cap = 1;
        d.permrct.resize(9);
        d.e4.resize(1, c.por0);
        d.e7.resize(1, c.m);
        d.perm(1, 1, 1) = 1.0e-13, d.perm(2, 1, 1) = 1.0e-13, d.perm(3, 1, 1) = 1.0e-14;
        d.mop_react.mopr[15] = c.mopr15;
        driver::modify_poroperm(r);
        EXPECT_NEAR(d.e4(1), c.por, 1e-15) << c.mopr15;
        EXPECT_NEAR(d.perm(1, 1, 1), c.k1, 1e-25) << c.mopr15;
        EXPECT_NEAR(d.perm(2, 1, 1), c.k1, 1e-25) << c.mopr15;
        EXPECT_NEAR(d.perm(3, 1, 1), c.k3, 1e-27) << c.mopr15;
        // A modifier that was folded in goes back to 1, which keeps it from counting twice;
        // otherwise it stays 1.5.
        EXPECT_DOUBLE_EQ(d.e7(1), c.m_after);
    }
    EXPECT_NEAR(k12, 7.943282347242814e-13, 1e-25);
}

}  // namespace
}  // namespace kx::test
