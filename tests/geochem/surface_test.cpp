// Surface complexation: the charge-potential relation of each electrostatic
// model against its physical form, multidentate mass action, and every
// derivative block against central differences.
#include <gtest/gtest.h>

#include <cmath>

#include <memory>

#include "chem_input/db_storage.hpp"
#include "common/run.hpp"
#include "geochem/surface.hpp"

using namespace kx;
using namespace kx::geochem;

namespace {

// Primaries: 1 h2o, 2 h+, 3 na+ (aqueous), 4 xoh (surface, flag `flag`).
// Complexes: 1 xoh2+ = xoh + h+; 2 xo- = xoh - h+; 3 xona = xoh + na+ - h+;
// 4 (xoh)2h+ = 2 xoh + h+ + h2o (bidentate, water slot to test its column).
struct Fixture {
    // Must stay declared before r, which is bound to the object it owns; members are initialized
    // in the order of declaration.
    std::unique_ptr<kx::Run> run = std::make_unique<kx::Run>();
    kx::Run& r = *run;
    Arr<double> gamp, cp, logk, area, x, cd, res;
    Arr<i64> active, pos;
    Arr2<double> drdx, dudx, drdc, wdc;
    // Holds pointers to the arrays of this fixture, so the fixture has to stay where it was built.
    SurfaceEval e;

    Fixture(i64 model, i64 flag = 3) {
        // The tables need their sizes before anything below writes into them.
        chem_input::size_db_tables(r.chin);
        auto& ci = r.chin;
        ci.solute11(1) = 4; ci.solute11(2) = 3; ci.solute11(3) = 1;
        ci.ichemcons.nads() = 4;
        ci.ichemcons.nh2o() = 1;
        ci.chemcons.z(2) = 1.0; ci.chemcons.z(3) = 1.0;
        // Stores one complex: the number of species goes in column 1 of iadsnode and the species
        // after it, so species q sits in column 1 + q while its coefficient sits in column q of
        // stq.
        auto set = [&](i64 j, std::initializer_list<std::pair<i64, double>> sl, double z) {
            i64 q = 0;
            double dz = 0.0;
            for (auto [sp, nu] : sl) {
                ++q;
                ci.iadsnode(j, 1 + q) = sp;
                ci.adsnode.stq(j, q) = nu;
                // Only the aqueous species count towards dz, the charge brought to the surface and
                // the factor of X in the mass action. For xona this is 1 - 1 = 0, so its
                // concentration does not depend on the potential.
                if (sp <= 3) dz += nu * ci.chemcons.z(sp);
            }
            ci.iadsnode(j, 1) = q;
            ci.chemcons.zads(j) = z;
            ci.chemcons.dz(j) = dz;
        };
        set(1, {{4, 1.0}, {2, 1.0}}, 1.0);
        set(2, {{4, 1.0}, {2, -1.0}}, -1.0);
        set(3, {{4, 1.0}, {3, 1.0}, {2, -1.0}}, 0.0);
        set(4, {{4, 2.0}, {2, 1.0}, {1, 1.0}}, 1.0);
        r.chs.iadpoint.surf_of_psurf(1) = 1;
        ci.adsnode.site_density(1) = 2e-5;
        r.chs.aqkin16(4) = flag;
        r.chs.iadpoint.model(1) = model;
        ci.adsnode.capacitance(1) = 1.2;
        gamp = Arr<double>(4, 1.0);
        // Values other than 1 make a missing activity coefficient visible in the results.
        gamp(2) = 0.9; gamp(3) = 0.85;
        cp = Arr<double>(4);
        cp(1) = 1.0; cp(2) = 1e-6; cp(3) = 0.1; cp(4) = 1e-4;
        logk = Arr<double>(4);
        // The constants are for the dissociation of the complex: logk = -7 enters the
        // concentration as a factor 10^7.
        logk(1) = -7.0; logk(2) = 8.5; logk(3) = 6.0; logk(4) = -9.0;
        area = Arr<double>(5, 0.0);
        area(1) = 50.0;
        x = Arr<double>(5, 0.0);
        // X is the dimensionless potential -F psi/(R T); at 310 K, -0.8 stands for about +0.021 V.
        x(1) = -0.8;
        cd = Arr<double>(4);
        res = Arr<double>(5);
        active = Arr<i64>(5, 0);
        active(1) = 1;
        pos = Arr<i64>(4, 1);
        drdx.resize(45, 45); dudx.resize(45, 45); drdc.resize(45, 45); wdc.resize(45, 45);
        // w differs from 1 so that a total or derivative lacking the water factor does not pass.
        e.tk = 310.0; e.ionic = 0.1; e.w = 0.97;
        e.gamp = &gamp; e.cp = &cp; e.logk = &logk; e.area = &area; e.x = &x;
        e.nact = 1; e.active = &active; e.pos = &pos;
        e.cd = &cd; e.dr_dx = &drdx; e.du_dx = &dudx; e.dr_dc = &drdc; e.wdc = &wdc; e.res = &res;
    }
    // surface part of the component totals
    double usurf(i64 sp) const {
        // For h+ this gives w (c1 - c2 - c3 + c4), following the signs of the coefficients.
        double u = 0.0;
        for (i64 j = 1; j <= 4; ++j)
            for (i64 q = 1; q <= r.chin.iadsnode(j, 1); ++q)
                if (r.chin.iadsnode(j, 1 + q) == sp) u += e.w * r.chin.adsnode.stq(j, q) * cd(j);
        return u;
    }
    // a charged site adds its own charge and column
    void charge_site() { r.chin.chemcons.z(4) = 0.5; }
};

}  // namespace

TEST(Surface, ChargePotentialRelationOfEachModel) {
    // EPS_EPS0_R has the gas constant multiplied in, so it is divided out to get the permittivity.
    const double f = FARADAY, rt = RGAS * 310.0, ee0 = EPS_EPS0_R / RGAS;
    for (i64 model : {1, 2, 3}) {
        SCOPED_TRACE(model);
        Fixture t(model);
        admodel(t.r, t.e);
        // xona is neutral and the free site has no charge here, so neither adds to the sum.
        const double q = t.cd(1) - t.cd(2) + t.cd(4);
        const double sigma = f * q / 50.0;           // C/m2
        const double psi = -t.x(1) * rt / f;         // V
        double expect = 0.0;
        // Constant capacitance: the potential is sigma / C, and the residual is their difference
        // made dimensionless with F/(R T).
        if (model == 1) expect = f / rt * (psi - sigma / 1.2);
        if (model == 2) {
            // The linear diffuse layer acts as a capacitor of ee0 * kappa, kappa being the inverse
            // Debye length. The 2000 is 2 times the 1000 litres in a cubic metre, for an ionic
            // strength of 0.1.
            const double kappa = std::sqrt(2000.0 * f * f * 0.1 / (ee0 * rt));
            expect = f / rt * (psi - sigma / (ee0 * kappa));
        }
        // The full diffuse-layer relation is not linear in psi, so its residual compares sinh(F
        // psi/(2 R T)) with the scaled surface charge.
        if (model == 3) expect = std::sinh(f * psi / (2 * rt)) - sigma / std::sqrt(8000.0 * ee0 * rt * 0.1);
        EXPECT_NEAR(t.res(1), expect, 1e-9 * std::abs(expect));
    }
}

TEST(Surface, MassActionWithElectrostaticAndMultidentateTerms) {
    struct Case {
        i64 flag;
        i64 pos;
        double extra;   // log10 divisor of the bidentate complex besides mass action
    };
    // The site total is 50 * 2e-5 = 1e-3, so its logarithm is -3 and dividing by it raises the
    // bidentate complex a thousandfold. Flag 4 divides by a further 2, flag 2 by nothing, and the
    // last case drops the electrostatic term through a position of 0.
    const Case cases[] = {{3, 1, std::log10(50.0 * 2e-5)}, {4, 1, std::log10(50.0 * 2e-5) + std::log10(2.0)},
                          {2, 1, 0.0}, {3, 0, std::log10(50.0 * 2e-5)}};
    for (const Case& c : cases) {
        Fixture t(1, c.flag);
        t.pos(4) = c.pos;
        t.pos(1) = c.pos;
        cd_cp(t.r, t.e);
        const double efac = c.pos ? std::exp(-0.8) : 1.0;   // exp(dz X), dz = +1
        const double c1 = 0.9e-6 * 1e-4 * 1e7 * efac;
        // The free site enters squared, because the complex takes two. With flag 3 and the
        // potential on: 1e-8 * 0.9e-6 * 1e9 = 9e-6, times 0.449, over 1e-3, is about 4.0e-3.
        const double c4 = std::pow(1e-4, 2) * 0.9e-6 * 1e9 * efac / std::pow(10.0, c.extra);
        EXPECT_NEAR(t.cd(1), c1, 1e-12 * c1) << c.flag << c.pos;
        EXPECT_NEAR(t.cd(4), c4, 1e-12 * c4) << c.flag << c.pos;
    }
}

TEST(Surface, DerivativeBlocksMatchCentralDifferences) {
    for (i64 model : {1, 2, 3}) {
        SCOPED_TRACE(model);
        Fixture t(model);
        // With a site charge of 0.5 the free site also contributes to the surface charge, so the
        // column of species 4 in dr_dc is tested with that term. Each shifted fixture below needs
        // the same call, or the differences would belong to another system.
        t.charge_site();
        admodel(t.r, t.e);
        const Arr2<double> drdx = t.drdx, dudx = t.dudx, drdc = t.drdc, wdc = t.wdc;
        const double h = 1e-6;
        // potential
        {
            // Each side starts from a fresh fixture, so nothing computed for the base point or the
            // other side carries over.
            Fixture p(model), m(model);
            p.charge_site();
            m.charge_site();
            p.x(1) += h; m.x(1) -= h;
            admodel(p.r, p.e);
            admodel(m.r, m.e);
            EXPECT_NEAR(drdx(1, 1), (p.res(1) - m.res(1)) / (2 * h), 1e-6 * std::abs(drdx(1, 1)));
            for (i64 sp = 1; sp <= 4; ++sp) {
                const double ref = (p.usurf(sp) - m.usurf(sp)) / (2 * h);
                // The absolute part is needed for na+, whose only complex has dz = 0 and so a zero
                // derivative.
                EXPECT_NEAR(dudx(sp, 1), ref, 1e-6 * std::abs(ref) + 1e-14) << sp;
            }
        }
        // relative changes of the primaries (water included)
        for (i64 sp = 1; sp <= 4; ++sp) {
            Fixture p(model), m(model);
            p.charge_site();
            m.charge_site();
            // A factor exp(h) is a step of h in ln(c), so the quotients below are derivatives by
            // relative change, as the blocks store them.
            p.cp(sp) *= std::exp(h);
            m.cp(sp) *= std::exp(-h);
            admodel(p.r, p.e);
            admodel(m.r, m.e);
            const double ref = (p.res(1) - m.res(1)) / (2 * h);
            EXPECT_NEAR(drdc(1, sp), ref, 1e-6 * std::abs(ref) + 1e-12) << sp;
            for (i64 j = 1; j <= 4; ++j) {
                // the water column is w c_j for a complex with a water slot, whatever its coefficient
                const double rj = sp == 1 ? (j == 4 ? t.e.w * t.cd(j) : 0.0) : t.e.w * (p.cd(j) - m.cd(j)) / (2 * h);
                // A coefficient shows up as a multiple of w c_j: for the bidentate complex and the
                // free site the entry is 2 w c_4. Pairs that share no species give 0, which the
                // absolute part covers.
                EXPECT_NEAR(wdc(j, sp), rj, 1e-6 * std::abs(rj) + 1e-20) << j << "," << sp;
            }
        }
    }
}

TEST(Surface, SurfaceWithoutModelKeepsItsPotential) {
    Fixture t(0);
    // A leftover value that admodel has to overwrite; without it the check on the diagonal could
    // not tell a written entry from an old one.
    t.drdx(1, 1) = 12345.0;
    admodel(t.r, t.e);
    EXPECT_EQ(t.res(1), 0.0);
    EXPECT_EQ(t.drdx(1, 1), -1.0);   // a defined diagonal: the Newton step on X is 0
}
