#pragma once
// A chain of grid blocks whose chemistry the block solver solves inside the
// reactive step (MOPR(1) = 0): the hand-made flow state of StepGrid with a
// hand-built chemical system in place of the grid's own, its waters
// speciated by a solve of a zero-length step, and the sequential iteration
// run for a fixed number of passes per step.
#include <filesystem>
#include <functional>
#include <memory>

#include "calcite_system.hpp"
#include "step_fixture.hpp"

namespace kx::test {

struct ChemStep {
    StepGrid g;
    std::function<void(Run&, i64 nel)> system;   // fills the chemical system and the blocks' totals
    std::function<void(i64, coupling::BlockConditions&)> speciation = calcite::System::conditions;
    i64 passes = 1;

    Run& r() { return g.r(); }

    void build() {
        g.run = std::make_unique<Run>(calcite::scratch());
        g.mopr1 = 0;
        g.build();
        Run& rr = g.r();
        system(rr, g.nel);
        auto& ci = rr.chin;
        ci.control2(1) = 0;                 // fully iterative
        ci.iconvergence(2) = passes;
        ci.convergence(2) = 0.0;            // never converged: every step makes all its passes
        auto& cs = rr.chs;
        for (i64 n = 1; n <= g.nel; ++n) cs.water_activity.aw(n) = 1.0;
        coupling::size_coupling(rr, ci.solute11(1), ci.ichemcons.ngas());
        // the waters: speciated without time passing, the result the start of the step
        const double dt = rr.drv.dtdm.deltex;
        rr.drv.dtdm.deltex = 0.0;
        coupling::ChemWorkspaces ws;
        coupling::chemistry_loop(rr, g.nel, ws, speciation);
        rr.drv.dtdm.deltex = dt;
        auto& cg = cs.chemgrid;
        for (i64 n = 1; n <= g.nel; ++n)
            for (i64 i = 1; i <= ci.solute11(1); ++i) cg.utold(n, i) = cg.ut(n, i);
        g.start();
    }
    void step() { g.step(); }

    ~ChemStep() {
        if (!g.run) return;
        const std::string dir = g.run->files.dir();
        g.run.reset();
        if (dir != ".") std::filesystem::remove_all(dir);
    }
};

}  // namespace kx::test
