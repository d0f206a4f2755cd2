/*
 * Builder calls append species to the records of a fresh run: each raises a count, writes the row
 * at that number and, for everything but primaries, queues the log K in a vector. Reactions name
 * their primaries, and those names are looked up when the call is made, so primaries have to be
 * declared before anything that uses them. Once the system is complete, finish() sizes the state
 * and workspace and moves the queued log K values across. Tests then set concentrations and
 * totals, and either call solve() or run single kernels on r and w.
 */
#pragma once
// A hand-built chemical system of one grid block for the solver tests: the
// records are filled directly (names, charges, stoichiometry), log K values
// are put into the workspace, and the block's state is sized for one block.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/run.hpp"
#include "geochem/activity.hpp"
#include "geochem/newtoneq.hpp"
#include "geochem/rate_laws.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem::test {

using Slots = std::vector<std::pair<std::string, double>>;

// A fresh run directory for the run log the solver writes.
inline std::string scratch_dir() {
    // mkdtemp overwrites the trailing X characters in place, so it needs a named, writable string.
    // If it fails, the working directory is used instead.
    std::string t = (std::filesystem::temp_directory_path() / "kx_geochem_XXXXXX").string();
    return mkdtemp(t.data()) != nullptr ? t : std::string(".");
}

// The reference r is bound to the object that run owns, so run has to stay declared before it.
struct ChemSystem {
    std::unique_ptr<kx::Run> run = std::make_unique<kx::Run>(scratch_dir());
    kx::Run& r = *run;
    Workspace w;
    std::vector<double> logk_aq, logk_min, logk_gas, logk_ads, logk_kin;

    ChemSystem() {
        chem_input::size_db_tables(r.chin);
        auto& ci = r.chin;
        ci.constraints(1) = 1e-4;
        ci.constraints(2) = 10.0;
        ci.constraints(3) = 1.0;
        ci.convergence(3) = 1e-9;
        ci.convergence(5) = 1e-11;
        ci.iconvergence(3) = 100;
        ci.icontrol(2) = 3;
        r.drv.dtdm.deltex = 1.0;
    }

    // index of a primary species by name
    i64 p(const std::string& name) const {
        // Indices are one-based, so 0 can stand for a name that is not a primary.
        for (i64 i = 1; i <= r.chin.solute11(1); ++i)
            if (r.chin.names(i) == name) return i;
        return 0;
    }
    // Fills the charge- and size-dependent constants of species j. For H+ with z = 1 and a0 = 9,
    // re = 2 (9 + 1.81) / 2 = 10.81 and c2(j, 4) = 166027 / 9. A species with a0 = 0 gets 0 there,
    // which avoids a division by zero.
    void species_constants(i64 j, double z, double a0) {
        auto& cc = r.chin.chemcons;
        auto& c2 = r.chin.chemcons2;
        cc.z(j) = z;
        cc.a0(j) = a0;
        const double az = std::abs(z);
        cc.re(j) = 2.0 * (a0 + (z >= 0 ? 1.81 : 1.91) * az) / (az + 1.0);
        c2(j, 1) = z * z;
        c2(j, 2) = az;
        c2(j, 3) = std::pow(cc.re(j), 3);
        c2(j, 4) = a0 != 0.0 ? 166027.0 * z * z / a0 : 0.0;
        c2(j, 5) = 0.19 * (az - 1.0);
    }
    // aqueous primary; surface primaries follow all aqueous ones
    i64 primary(const std::string& name, double z, double a0, i64 flag = 0) {
        auto& ci = r.chin;
        const i64 i = ++ci.solute11(1);
        // A flag below 2 counts as aqueous. surface_complex() tells the two kinds apart only by
        // comparing an index with this count, hence the order of declaration.
        if (flag < 2) ++ci.solute11(2);
        else ++ci.solute11(3);
        ci.names(i) = name;
        ci.names(270 + i) = name;
        species_constants(i, z, a0);
        r.chs.aqkin16(i) = flag;
        // Water's flag becomes 1 whatever the caller passed.
        if (name == "h2o") {
            ci.ichemcons.nh2o() = i;
            r.chs.aqkin16(i) = 1;
        }
        if (name == "h+") ci.ichemcons.nh() = i;
        return i;
    }
    // Column 1 of idx holds the number of terms, so the primaries start at column 2 while their
    // coefficients start at column 1 of nu. With h2o as primary 1 and h+ as 2, OH- = h2o - h+
    // gives idx 2, 1, 2 and nu 1, -1.
    template <class N, class I>
    void slots(N& nu, I& idx, i64 row, const Slots& s) {
        idx(row, 1) = static_cast<i64>(s.size());
        for (std::size_t q = 0; q < s.size(); ++q) {
            idx(row, 2 + static_cast<i64>(q)) = p(s[q].first);
            nu(row, 1 + static_cast<i64>(q)) = s[q].second;
        }
    }
    void complex(const std::string& name, double z, double a0, const Slots& s, double logk) {
        auto& ci = r.chin;
        const i64 k = ++ci.ichemcons.naqx();
        ci.names(45 + k) = name;
        // Complexes share the constants table with the primaries and sit behind them: with 4
        // primaries the first complex takes row 5. A primary added later would shift this offset
        // and overwrite that row.
        species_constants(ci.solute11(1) + k, z, a0);
        slots(ci.chemnode.aq_stq, ci.ichemnode.aq, k, s);
        logk_aq.push_back(logk);
    }
    // equilibrium minerals come before kinetic ones
    void mineral(const std::string& name, const Slots& s, double logk) {
        auto& ci = r.chin;
        const i64 g = ++ci.ichemcons.nmin();
        // Both counts rise here, but kinetic() raises only nmin. The position in logk_min
        // therefore equals the mineral number only while no kinetic mineral precedes.
        ++ci.ichemcons.nmequ();
        ci.names(540 + g) = name;
        slots(ci.chemnode.min_stq, ci.ichemnode.min, g, s);
        logk_min.push_back(logk);
    }
    // Returns the number among kinetic minerals, which indexes the rate parameters, not the
    // mineral number g. After one equilibrium mineral the first kinetic one has g = 2 and m = 1.
    i64 kinetic(const std::string& name, const Slots& s, double logk, double k25, double ea) {
        auto& ci = r.chin;
        const i64 g = ++ci.ichemcons.nmin();
        const i64 m = ++ci.kincons1;
        ci.names(540 + g) = name;
        slots(ci.chemnode.min_stq, ci.ichemnode.min, g, s);
        auto& c = r.chs;
        c.kincons.kinetic_flag(g) = 1;
        c.dispre(g) = 3;
        c.kincons.eta(m) = c.kincons.theta(m) = 1.0;
        c.kincons.k25(m) = k25;
        c.kincons.activation_energy(m) = ea;
        ci.preckin.eta(m) = ci.preckin.theta(m) = 1.0;
        ci.preckin.k25(m) = k25;
        ci.preckin.activation_energy(m) = ea;
        logk_kin.push_back(logk);
        return m;
    }
    void gas(const std::string& name, const Slots& s, double logk, bool fixed) {
        auto& ci = r.chin;
        const i64 g = ++ci.ichemcons.ngas();
        ci.names(600 + g) = name;
        slots(ci.chemnode.gas_stq, ci.ichemnode.gas, g, s);
        logk_gas.push_back(logk);
        if (fixed) {
            r.chs.gasfix.flag(g) = 1;
            // The list is packed: entry nfix holds the gas number, so it can differ from its
            // position when other gases are not fixed.
            r.chs.gasfix.list(++r.chs.gasfix.nfix) = g;
        }
    }
    void surface_complex(const std::string& name, double z, const Slots& s, double logk, i64 surf = 1) {
        auto& ci = r.chin;
        const i64 j = ++ci.ichemcons.nads();
        ci.names(625 + j) = name;
        ci.iadsnode(j, 1) = static_cast<i64>(s.size());
        double dz = 0.0;
        for (std::size_t q = 0; q < s.size(); ++q) {
            const i64 sp = p(s[q].first);
            ci.iadsnode(j, 2 + static_cast<i64>(q)) = sp;
            ci.adsnode.stq(j, 1 + static_cast<i64>(q)) = s[q].second;
            // Only aqueous primaries contribute to dz, each with its charge times its coefficient.
            // For xoh + ca+2 - h+ this is 2 - 1 = 1, with the surface primary xoh left out.
            if (sp <= ci.solute11(2)) dz += s[q].second * ci.chemcons.z(sp);
        }
        ci.chemcons.zads(j) = z;
        ci.chemcons.dz(j) = dz;
        r.chs.iadpoint.surf_of_complex(j) = surf;
        logk_ads.push_back(logk);
    }

    // Sizes the state and the workspace and puts the log K values and block
    // scalars in: 25 C, 1 bar, liquid saturated.
    void finish(double tc = 25.0) {
        // Sizing has to wait until all species are declared, and the copies below need the arrays
        // it creates.
        chem_setup::size_chem_state(r, 1);
        size_workspace(w, r);
        auto put = [](Arr<double>& a, const std::vector<double>& v) {
            for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<i64>(i) + 1) = v[i];
        };
        put(w.logk_aq, logk_aq);
        put(w.logk_min, logk_min);
        put(w.logk_gas, logk_gas);
        put(w.logk_ads, logk_ads);
        put(w.logk_kin, logk_kin);
        w.tc = tc;
        w.tk = tc + 273.15;
        w.f_t = arrhenius_f(w.tk);
        hkfpar(r, w.tc, w.tk, w.A, w.B, w.bnacl, w.bnacl_ion);
        w.sl = 1.0;
        w.phi = 0.3;
        // This is phi times sl, stored separately. A test that changes sl to 0.7 sets 0.21 here
        // itself.
        w.phisl = 0.3;
        w.h2o_kgl = 1.0;
        w.vol_div = 0.3;
        for (i64 g = 1; g <= w.n.ngas; ++g) w.fugac(g) = 1.0;
        for (i64 i = 1; i <= w.n.npri; ++i) w.cp(i) = 1e-6;
        // Water follows the loop because the loop gives every primary the same small starting
        // value. The system needs an h2o primary for this index.
        w.cp(r.chin.ichemcons.nh2o()) = 1.0;
        w.tt(r.chin.ichemcons.nh2o()) = 55.50929781;
    }
    // Puts the log K values into the database tables as constants of the
    // temperature function, for routines that evaluate log K themselves.
    void logk_in_tables() {
        auto& ci = r.chin;
        ci.ichemcons.ncoef() = 6;
        ci.tempvars(1) = 0.0;
        ci.tempvars(2) = 300.0;
        for (std::size_t k = 0; k < logk_aq.size(); ++k) ci.chemnode.aq_logk(static_cast<i64>(k) + 1, 2) = logk_aq[k];
        for (std::size_t j = 0; j < logk_ads.size(); ++j) ci.adsnode.logk(static_cast<i64>(j) + 1, 2) = logk_ads[j];
        for (std::size_t g = 0; g < logk_min.size(); ++g) ci.chemnode.min_logk(static_cast<i64>(g) + 1, 2) = logk_min[g];
    }
    // Call after finish(), which sizes tt and sets the total of water.
    void total(const std::string& name, double t) { w.tt(p(name)) = t; }
    // Solves block 1; returns the status.
    i64 solve(i64& iter) {
        i64 status = 0;
        // The temperatures come from the workspace, so finish() has to run first.
        newtoneq(r, iter, 1, status, w.tc, w.tk, 1.0, w);
        return status;
    }
    i64 solve() {
        i64 iter = 0;
        return solve(iter);
    }
    ~ChemSystem() {
        // The path is copied while the run still exists, since r refers to it. The run is then
        // destroyed before its directory is deleted, and the fallback "." is left alone.
        const std::string dir = r.files.dir();
        run.reset();
        if (dir != ".") std::filesystem::remove_all(dir);
    }
    ChemSystem(const ChemSystem&) = delete;
    ChemSystem& operator=(const ChemSystem&) = delete;
    // the run log written so far
    std::vector<std::string> runlog() { return r.files.has("runlog.out") ? r.files.get("runlog.out").lines() : std::vector<std::string>{}; }
};

}  // namespace kx::geochem::test
