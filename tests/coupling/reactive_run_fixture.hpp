#pragma once
// A flow column run with a reactive step: the generated flow input with a
// REACT record, a transport control input, and a chemical system of water and
// one tracer filled in place of the chemistry input.
#include <string>

#include "../flow/column_input.hpp"
#include "chem_setup/storage.hpp"
#include "common/fixed_format.hpp"

namespace kx::test {

struct TracerSystem {
    double c_inject = 1e-3;     // tracer of the injection water (mol/kg of water)
    double kd = 0.0, rhos = 0.0, decay = 0.0;   // sorption and decay of the tracer (Kd zone 1)
    bool closed = false;        // no injection: the tracer starts at c0 in the first half of the column
    double c0 = 1e-3;

    // Fills the chemical system: primary species 1 h2o, 2 the tracer.
    void operator()(Run& r) const {
        auto& ci = r.chin;
        ci.solute11 = Arr<i64>(3, 0);
        ci.solute11(1) = 2;
        ci.solute11(2) = 2;
        ci.names = Arr<std::string>(chem_input::N_NAMES, "");
        ci.names(1) = "h2o";
        ci.names(2) = "tracer";
        static_cast<Arr<i64>&>(ci.ichemcons) = Arr<i64>(16, 0);
        ci.ichemcons.nh2o() = 1;
        chem_setup::size_chem_state(r, r.drv.nn.nel);
        auto& s = r.chs;
        if (kd > 0.0 || decay != 0.0) {
            s.kddca.nkdd = 1;
            s.kddca.of_species(2) = 1;
            s.kddca.decay(1) = decay;
            s.kddca.kd = Arr2<double>(1, chem_setup::MAX_KDD, 0.0);
            s.kddca.rhos = Arr2<double>(1, chem_setup::MAX_KDD, 0.0);
            s.kddca.kd(1, 1) = kd;
            s.kddca.rhos(1, 1) = rhos;
            for (i64 n = 1; n <= r.drv.nn.nel; ++n) ci.transport(n, 8) = 1;
        }
        auto& cg = s.chemgrid;
        cg.inject(1, 1) = 55.50929781;
        cg.inject(1, 2) = c_inject;
        const i64 nel = r.drv.nn.nel;
        for (i64 n = 1; n <= nel; ++n) {
            cg.conc(n, 1) = 55.50929781;
            cg.utold(n, 1) = cg.ut(n, 1) = 55.50929781;
            const double c = closed && n <= nel / 2 ? c0 : 0.0;
            cg.utold(n, 2) = cg.ut(n, 2) = c;
            cg.conc(n, 2) = c;
        }
    }
};

// Transport control input: coupling mode, solver code, DIFUN, the number of
// sequential iterations and their tolerance.
inline std::string solute_inp(int mode, int solver, double difun, int itmax = 1, double tol = 1e-4, int freq = 1) {
    using kx::fmt::ES;
    std::string s;
    s += "# tracer column\n#\nTracer column\n# skipped\n";
    s += std::to_string(mode) + "  0  " + std::to_string(solver) + "  1  0  0  0  0  0     : options\n";
    s += "1.0e-4  0.0  6.0  0.0   : sl1min, rcour, stimax, cnfact\n";
    s += "'thermok.dat'\niter.out\naqu.tec\nmin.tec\ngas.tec\ntime.tec\n";
    s += "1.0  1.0  " + ES(difun, 12, 4) + "  0.0\n";
    s += std::to_string(itmax) + "  " + ES(tol, 12, 4) + "  300  1.0e-6  1.0e-10  0.0  0.0\n";
    s += std::to_string(freq) + "  0  0  0  0  0  0  0  0  0\n";
    s += "\n\n\n\n\n\n";
    s += "# default zones\n1  1  1  1  0  0  1  1  0  0\n";
    s += "end\n";
    return s;
}

}  // namespace kx::test
