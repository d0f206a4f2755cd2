// Single terms of the transport system on small hand-checked grids, the solver
// interface's preprocessing and failure paths, and the formula routines.
#include <gtest/gtest.h>

#include <cmath>

#include "column_fixture.hpp"
#include "common/messages.hpp"
#include "coupling/diffusion.hpp"
#include "reactive_run_fixture.hpp"

namespace kx::test {
namespace {

// Value of triplet (i, j) of the assembled system (0 when absent).
double entry(const Run& r, i64 i, i64 j) {
    double v = 0.0;
    for (i64 k = 1; k <= r.cpl.tnz; ++k)
        if (r.cpl.tl1(k) == i && r.cpl.tl2(k) == j) v += r.cpl.tl3(k);
    return v;
}

TransportColumn three_blocks() {
    TransportColumn col;
    col.ncol = 1;   // reservoir, one block, reservoir
    return col;
}

TEST(TransportTerms, UpstreamWeightingCarriesTheWeightedConcentration) {
    // Reservoir 1, block 2, outlet 3; flow from 1 to 2 to 3.
    struct Case {
        double wupc;
    } cases[] = {{1.0}, {0.5}, {0.0}};
    for (const auto& c : cases) {
        TransportColumn col = three_blocks();
        col.wupc = c.wupc;
        col.build();
        kx::Run& r = *col.run;
        coupling::matrixc_implicit(r, col.cs);
        const double F = col.q * col.area;   // magnitude of the volume flow
        const double r2 = r.cpl.dtv(2);
        // block 2 receives F (w C1 + (1 - w) C2) from the reservoir and passes on
        // F (w C2 + (1 - w) C3), each term times DELTEX / V of block 2
        EXPECT_NEAR(entry(r, 2, 2), col.phi - F * r2 * (1.0 - c.wupc) + F * r2 * c.wupc, 1e-15) << c.wupc;
        EXPECT_NEAR(entry(r, 2, 1), -F * r2 * c.wupc, 1e-15);
        EXPECT_NEAR(entry(r, 2, 3), F * r2 * (1.0 - c.wupc), 1e-15);
    }
}

TEST(TransportTerms, NoFlowNoAdvectionAndDiffusionIsTheHarmonicMean) {
    TransportColumn col = three_blocks();
    col.q = 0.0;
    col.build();
    kx::Run& r = *col.run;
    r.cpl.aqdiffus_species(1, 2) = 2e-9;
    r.cpl.aqdiffus_species(1, 3) = 0.0;   // the outlet's coefficient 0: no diffusion across connection 2
    r.cpl.aqdiffus_species(1, 1) = 1e-9;
    r.drv.c3(1) = 0.002;                  // reservoir centre 2 mm from the face, block 2 5 mm
    coupling::matrixc_implicit(r, col.cs);
    coupling::save_matrix(r);
    EXPECT_EQ(entry(r, 2, 1), 0.0);
    EXPECT_EQ(entry(r, 2, 2), col.phi);
    coupling::diffusion_lhs(r, 1);
    const double D1 = 1e-9 * col.phi, D2 = 2e-9 * col.phi, d1 = 0.002, d2 = 0.005;
    const double m = (d1 + d2) * D1 * D2 / (d2 * D1 + d1 * D2);
    const double g = col.area * m / (d1 + d2);
    EXPECT_NEAR(entry(r, 2, 1), -r.cpl.dtv(2) * g, 1e-18);
    EXPECT_NEAR(entry(r, 2, 2), col.phi + r.cpl.dtv(2) * g, 1e-15);
    EXPECT_EQ(entry(r, 2, 3), 0.0);
    EXPECT_EQ(entry(r, 3, 2), 0.0);
}

TEST(TransportTerms, DryBlockCopiesItsRightHandSideWhileNeighboursKeepTheirFlux) {
    TransportColumn col;
    col.ncol = 2;
    col.build();
    kx::Run& r = *col.run;
    r.cpl.solute8(3) = r.chin.constraints(1);   // at the threshold: too dry
    coupling::matrixc_implicit(r, col.cs);
    EXPECT_EQ(entry(r, 3, 3), 1.0);
    EXPECT_EQ(entry(r, 3, 2), 0.0);
    EXPECT_EQ(entry(r, 3, 4), 0.0);
    const double F = col.q * col.area;
    EXPECT_NEAR(entry(r, 2, 3), 0.0, 1e-18);                 // fully upstream: block 3 adds nothing to row 2
    EXPECT_NEAR(entry(r, 4, 3), -F * r.cpl.dtv(4), 1e-15);   // block 4 still receives from block 3
}

TEST(TransportTerms, SourcesInjectWithdrawAndSkipHotFluid) {
    struct Case {
        const char* what;
        i64 type;         // 1 mass, 0 deliverability (NK1 + 1)
        double rate, enthalpy;
        double rhs, diag; // expected right-hand side and diagonal change of block 2
    };
    const double dt = 500.0, V = 0.01, Vl = 1000.0 * V, rho = 0.98, cinj = 0.2, u = 0.1, phi = 0.25;
    const Case cases[] = {
        {"injection", 1, 1e-4, 1e5, u * phi + 1e-4 * dt / Vl * cinj, 0.0},
        {"hot injection", 1, 1e-4, 1.8e6, u * phi, 0.0},
        {"mass sink", 1, -1e-4, 1e5, u * phi, 1e-4 * dt / (Vl * rho)},
        {"deliverability", 0, -1e-4, 1e5, u * phi, 0.5 * 1e-4 * dt / (Vl * rho)},
    };
    for (const auto& c : cases) {
        TransportColumn col = three_blocks();
        col.q = 0.0;
        col.dt = dt;
        col.build();
        kx::Run& r = *col.run;
        auto& d = r.drv;
        d.nn.nogn = 1;
        d.nn.nk1 = 4;
        d.g9.resize(1, 2);
        d.g12.resize(1, c.type == 1 ? 1 : d.nn.nk1 + 1);
        d.g7.resize(1, c.rate);
        d.g8.resize(1, c.enthalpy);
        r.flw.g26.resize(3, 1, 0.0);
        r.flw.g26(r.fl.parnp[1], 1) = 0.5;   // half the produced mass is liquid
        r.chin.transport(2, 2) = 1;
        col.inject(1, 1) = cinj;
        col.utold(2, 1) = u;
        r.cpl.wdensity(2, 1) = rho;
        coupling::matrixc_implicit(r, col.cs);
        EXPECT_NEAR(col.rhand(2, 1), c.rhs, 1e-15) << c.what;
        EXPECT_NEAR(entry(r, 2, 2) - phi, c.diag, 1e-15) << c.what;
    }
}

TEST(TransportSolve, ManyZeroDiagonalsSwitchOffTheTransportOrderingOnly) {
    struct Case {
        i64 zeros;   // of 100 diagonal entries
        bool warned;
    } cases[] = {{1, false}, {25, true}};
    for (const auto& c : cases) {
        TransportColumn col;
        col.ncol = 98;
        col.q = 0.0;
        col.D = 1e-8;
        col.build();
        kx::Run& r = *col.run;
        r.drv.solvr3 = "STO1Z1     ";
        coupling::matrixc_implicit(r, col.cs);
        coupling::save_matrix(r);
        coupling::diffusion_lhs(r, 1);
        coupling::restore_indices(r);
        for (i64 n = 2; n < 2 + c.zeros; ++n) r.cpl.tl3(n) = 0.0;
        r.cpl.tp4.grow(col.nel() + 1);
        for (i64 n = 1; n <= col.nel(); ++n) r.cpl.tp4(n) = 0.1;
        coupling::lineqc(r, col.nel());
        bool warned = false;
        for (const auto& l : r.out().lines()) warned |= l.find("% of the elements on the main diagonal") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.zeros;
        EXPECT_EQ(r.cpl.tr_solvr3.substr(2, 2), c.warned ? "O0" : "O1");
        EXPECT_EQ(r.drv.solvr3, "STO1Z1     ") << "the flow solver's options must stay";
    }
}

TEST(TransportSolve, FailedSolveIsNotUsedAsASolution) {
    // every iterative solver code (GMRES ends such a solve with its code 2 and
    // a zero correction, a finite solution that must not be taken either)
    for (i64 code : {2, 3, 4, 5}) {
        TransportColumn col;
        col.ncol = 3;
        col.solver = code;
        col.build();
        kx::Run& r = *col.run;
        col.utold(3, 1) = 0.7;
        col.run->chin.transport(1, 1) = 0;
        // a right-hand side that no solver can turn into a finite solution
        coupling::matrixc_implicit(r, col.cs);
        coupling::save_matrix(r);
        coupling::diffusion_lhs(r, 1);
        coupling::restore_indices(r);
        r.cpl.tp4.grow(col.nel() + 1);
        for (i64 n = 1; n <= col.nel(); ++n) r.cpl.tp4(n) = col.rhand(n, 1);
        r.cpl.tp4(3) = std::nan("");
        EXPECT_FALSE(coupling::lineqc(r, col.nel())) << code;
        EXPECT_EQ(r.cpl.solve_failures, 1) << code;
        EXPECT_TRUE(std::isnan(r.cpl.tp4(3))) << code;   // the right-hand side, not a solution
        bool told = false;
        for (const auto& l : r.out().lines()) told |= l.find("The transport solver failed at KCYC =") != std::string::npos;
        EXPECT_TRUE(told) << code;
    }
}

TEST(TransportSolve, SolverCodesWithoutSolverNeverSolve) {
    for (i64 code : {0, -1, 7}) {
        TransportColumn col;
        col.ncol = 2;
        col.solver = code;
        col.build();
        coupling::matrixc_implicit(*col.run, col.cs);
        col.run->cpl.tp4.grow(col.nel() + 1);
        EXPECT_THROW(coupling::lineqc(*col.run, col.nel()), RunStop) << code;
    }
}

TEST(TransportSolve, DirectSolutionOfUnconnectedBlocks) {
    kx::Run r;
    auto& cp = r.cpl;
    r.drv.nn.nel = 2;
    r.drv.nn.ncon = 0;
    // 2 x 2: [[2, 1], [1, 3]] x = [3, 5] -> x = (0.8, 1.4); a later triplet replaces an earlier one
    cp.tl1 = Arr<i64>(5);
    cp.tl2 = Arr<i64>(5);
    cp.tl3 = Arr<double>(5);
    const i64 ij[5][2] = {{1, 1}, {2, 2}, {1, 2}, {2, 1}, {1, 1}};
    const double v[5] = {7.0, 3.0, 1.0, 1.0, 2.0};
    for (i64 k = 1; k <= 5; ++k) {
        cp.tl1(k) = ij[k - 1][0];
        cp.tl2(k) = ij[k - 1][1];
        cp.tl3(k) = v[k - 1];
    }
    cp.tnz = 5;
    cp.tp4 = Arr<double>(3);
    cp.tp4(1) = 3.0;
    cp.tp4(2) = 5.0;
    coupling::direct_solution(r);
    EXPECT_NEAR(cp.tp4(1), 0.8, 1e-15);
    EXPECT_NEAR(cp.tp4(2), 1.4, 1e-15);
    // three blocks: diagonal; a zero diagonal stops with the message in runlog.out
    r.drv.nn.nel = 3;
    cp.tl3(1) = 4.0;
    cp.tl3(2) = 0.5;
    cp.tl3(3) = 2.0;
    cp.tp4 = Arr<double>(4, 1.0);
    coupling::direct_solution(r);
    EXPECT_DOUBLE_EQ(cp.tp4(1), 0.25);
    EXPECT_DOUBLE_EQ(cp.tp4(2), 2.0);
    cp.tl3(2) = 0.0;
    EXPECT_THROW(coupling::direct_solution(r), RunStop);
    EXPECT_EQ(r.files.get("runlog.out").lines().back(), "  Error: divided by zero in solving solute transport equations");
}

TEST(DiffusionFormulas, AqueousArrheniusAndGasKineticTheory) {
    double D = 0.0;
    coupling::dcfaqtemp(300.0, 2e-9, 0.0, D);
    EXPECT_EQ(D, 2e-9);
    coupling::dcfaqtemp(300.0, 2e-9, 20000.0, D);
    EXPECT_NEAR(D, 2e-9 * std::exp(-20000.0 / (8.3144 * 300.0)), 1e-24);
    // the stored constants against their definitions
    const double kB = 1.380658e-23, R = 8314.51, pi = std::acos(-1.0);
    kx::Run r;
    double g1 = 0.0, g2 = 0.0, g3 = 0.0;
    coupling::gasdiffus(r, 300.0, 1e5, 44.0, 1.1e-19, g1);
    const double ref = kB * 300.0 / (3.0 * std::sqrt(2.0) * pi * 1e5 * 1.1e-19) * std::sqrt(8.0 * R * 300.0 / (pi * 44.0));
    EXPECT_NEAR(g1 / ref, 1.0, 1e-6);   // the stored constant carries 7 significant digits of k_B / (3 sqrt(2) pi)
    coupling::gasdiffus(r, 600.0, 1e5, 44.0, 1.1e-19, g2);
    coupling::gasdiffus(r, 300.0, 2e5, 44.0, 1.1e-19, g3);
    EXPECT_NEAR(g2 / g1, std::pow(2.0, 1.5), 1e-12);
    EXPECT_NEAR(g3 / g1, 0.5, 1e-12);
}

TEST(DiffusionFormulas, ConductivityAtZeroIonicStrengthIsTheLimitingSum) {
    const double c[14] = {1e-3, 2e-2, 3.0, 9.0, 9.0, 9.0, 1.0, 2e-3, 1e-2, 5.0, 9.0, 9.0, 9.0, 1.0};
    const double m[2] = {0.1, 0.2};
    const double T = 25.0;
    EXPECT_NEAR(coupling::electric_cond_value(T, 0.0, 2, c, m),
                (1e-3 * T * T + 2e-2 * T + 3.0) * 0.1 + (2e-3 * T * T + 1e-2 * T + 5.0) * 0.2, 1e-12);
}

TEST(DiffusionFormulas, BlockConductivityCountsMatchedIonsAsListed) {
    kx::Run r;
    r.drv.nn.nel = 1;
    r.chin.transport.resize(20, 11, 0);
    TracerSystem{}(r);
    auto& s = r.chs;
    s.chemgrid.conc(1, 2) = 0.1;
    s.ion_str2(1) = 0.04;
    auto& ion = s.ionmolcon;
    ion.nion = 3;
    ion.species(1) = 2;
    ion.species(2) = 2;   // the same species listed again counts again
    ion.species(3) = 0;   // an ion the system does not hold
    const double c1[7] = {1e-3, 2e-2, 3.0, 1e-4, 1e-3, 0.5, 1.5}, c2[7] = {0.0, 0.0, 1.0, 0.0, 0.0, 0.2, 0.0};
    for (i64 j = 1; j <= 7; ++j) {
        ion.coef(1, j) = c1[j - 1];
        ion.coef(2, j) = c2[j - 1];
        ion.coef(3, j) = 100.0;
    }
    coupling::size_coupling(r, 2, 0);
    const double T = 30.0, sq = 0.2;
    coupling::electric_cond(r, 1, T);
    const double t1 = c1[0] * T * T + c1[1] * T + c1[2] - (c1[3] * T * T + c1[4] * T + c1[5]) * sq / (1.0 + c1[6] * sq);
    const double t2 = 1.0 - 0.2 * sq;
    EXPECT_NEAR(r.cpl.electcond(1), (t1 + t2) * 0.1, 1e-14);
}

TEST(Tortuosity, LawsByMaterialFactor) {
    const double phi = 0.3;
    struct Case {
        double S, tau, phi_ref, nt, phic, expected;
    } cases[] = {
        {1.0, 0.0, 0.3, 0.0, 0.0, std::pow(phi, 0.333333)},
        {0.5, 0.0, 0.3, 0.0, 0.0, std::pow(phi, 0.333333) * std::pow(0.5, 2.333333)},
        {0.0, 0.0, 0.3, 0.0, 0.0, 0.0},
        {1.0000001, 0.0, 0.3, 0.0, 0.0, 0.0},
        {0.7, 0.4, 0.3, 0.0, 0.0, 0.4},
        {0.7, -0.5, 0.4, 2.0, 0.1, 0.5 * std::pow(0.7, 2.333333) * std::pow(0.2 / 0.3, 2.0)},
        {1.0, -0.5, 0.4, 2.0, 0.1, 0.5 * std::pow(0.2 / 0.3, 2.0)},
        {1.0, -0.5, 0.4, 1.5, 0.35, 0.0},   // below the critical porosity: no connected pore space
    };
    for (const auto& c : cases)
        EXPECT_NEAR(coupling::tortuosity(c.S, c.tau, phi, c.phi_ref, c.nt, c.phic), c.expected, 1e-14)
            << c.S << " " << c.tau;
}

}  // namespace
}  // namespace kx::test
