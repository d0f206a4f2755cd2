#include "coupling/chemloop.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <queue>
#include <span>
#include <string>

#include "chem_input/db_common.hpp"
#include "chem_input/db_highpt.hpp"
#include "chem_input/db_storage.hpp"
#include "chem_output/chdump.hpp"
#include "chem_setup/storage.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "common/record_file.hpp"
#include "common/run.hpp"
#include "coupling/diffusion.hpp"
#include "coupling/feedback.hpp"
#include "coupling/fugacity.hpp"
#include "coupling/reaction_source.hpp"
#include "fluid/water.hpp"
#include "geochem/logk.hpp"
#include "geochem/newtoneq.hpp"
#include "geochem/rate_laws.hpp"
#include "geochem/surface_sites.hpp"

namespace kx::coupling {

namespace {
constexpr double kWaterMolal = 55.50929781;
constexpr i64 kMaxFailures = 50;
// Work a thread must get before it is worth waking: a fork and the closing
// barrier cost tens of microseconds on a quiet host, and on a busy one a
// descheduled worker holds up the whole team for a time slice of milliseconds.
constexpr double kThreadWork = 2e-3;     // s
constexpr double kFirstBlockCost = 5e-5; // s per block before any block was timed

// One thread's tallies, each on its own cache line.
struct alignas(64) Tally {
    double solved = 0.0, worst = 0.0, busy = 0.0;
    i64 iters = 0, fails = 0;
    WorstFailure worst_fail;
};

bool carbonate(const std::string& s) {
    return s == "hco3-" || s == "HCO3-" || s == "CO2(aq)" || s == "CO3-2" || s == "co2(aq)" || s == "co3-2";
}

// Whether primary species i carries carbon, from the table the loop makes once.
bool carbonate(const Run& r, i64 i) {
    const auto& t = r.cpl.carbonate;
    return i >= 1 && static_cast<std::size_t>(i) < t.size() ? t[static_cast<std::size_t>(i)] != 0
                                                            : carbonate(r.chin.names(i));
}

// The CO2 gas that the flow carries: its pressure is the flow's, not the solve's.
bool flow_co2_gas(const Run& r, i64 g) {
    if (r.cpl.co2m_flumu != 1) return false;
    const std::string& name = r.chin.names(chem_input::NAMES_GAS + g);
    return name == "co2(g)" || name == "CO2(g)";
}

// The carbon (of the carbonate primaries) and the water of a block's fluid,
// solution and gas together, per litre of liquid.
struct FluidTotals {
    double carbon = 0.0, water = 0.0;
};

// Before the solve: the totals the solve starts from, after the gases were
// added and before the exchanger, the surfaces and the minerals are.
FluidTotals fluid_before(const Run& r, const geochem::Workspace& w) {
    const auto& ci = r.chin;
    FluidTotals f;
    const i64 iw = ci.ichemcons.nh2o();
    for (i64 i = 1; i <= ci.solute11(1); ++i)
        if (carbonate(r, i)) f.carbon += w.tt(i);
    if (iw > 0) f.water = w.tt(iw);
    return f;
}

// After the solve: the dissolved totals of the solved speciation (the water
// counted with its share in the complexes, as the solve counts it) and the
// gases when the solve held them in its balance. The difference from
// `fluid_before` is what minerals, surfaces, exchangers and kinetic reactions
// gave to the fluid; the exchange between the dissolved and the gaseous part
// is not in it.
FluidTotals fluid_after(const Run& r, const geochem::Workspace& w, bool gases) {
    const auto& ci = r.chin;
    const i64 npri = ci.solute11(1), naq = ci.solute11(2), naqx = ci.ichemcons.naqx();
    const i64 iw = ci.ichemcons.nh2o();
    const double x = iw > 0 ? w.cp(iw) : 1.0;
    FluidTotals f;
    auto add = [&](i64 s, double v) {
        if (s == iw) f.water += v;
        else if (s <= npri && carbonate(r, s)) f.carbon += v;
    };
    for (i64 i = 1; i <= naq; ++i) add(i, i == iw ? kWaterMolal * x : w.cp(i) * x);
    for (i64 k = 1; k <= naqx; ++k)
        for (i64 q = 1; q <= ci.ichemnode.aq(k, 1); ++q) add(ci.ichemnode.aq(k, 1 + q), ci.chemnode.aq_stq(k, q) * w.cs(k) * x);
    if (gases)
        for (i64 g = 1; g <= ci.ichemcons.ngas(); ++g)
            for (i64 q = 1; q <= ci.ichemnode.gas(g, 1); ++q) add(ci.ichemnode.gas(g, 1 + q), ci.chemnode.gas_stq(g, q) * w.cmg(g));
    return f;
}

// What a speciation report of a block shows, copied from the thread's
// workspace when the block is solved (the workspace goes on to the next block).
struct BlockDump {
    i64 n = 0, seq = 0;   // block, and 0 the dump option, 1 the iteration limit, 2 the abort
    i64 iter = 0;
    double tc = 25.0, p = 1.0, factor = 1.0;
    Arr<double> si, omega, rate, pgas, gas_res, aq_src, gamp, gamc, fugac, cs, U2, cmg, dmin, tt, cads, psi, cp;
    Arr<double> logk_aq, logk_min, logk_gas, logk_ads, logk_kin;

    bool operator<(const BlockDump& o) const { return n != o.n ? n < o.n : seq < o.seq; }

    void take(i64 block, i64 kind, i64 iterations, const BlockConditions& c, const geochem::Workspace& w) {
        n = block;
        seq = kind;
        iter = iterations;
        tc = c.tc;
        p = c.p;
        factor = w.h2o_kgl;
        si = w.si, omega = w.omega, rate = w.rate, pgas = w.pgas, gas_res = w.gas_res, aq_src = w.aq_src;
        gamp = w.gamp, gamc = w.gamc, fugac = w.fugac, cs = w.cs, U2 = w.U2, cmg = w.cmg, dmin = w.dmin;
        tt = w.tt, cads = w.cads, psi = w.psi, cp = w.cp;
        logk_aq = w.logk_aq, logk_min = w.logk_min, logk_gas = w.logk_gas, logk_ads = w.logk_ads;
        logk_kin = w.logk_kin;
    }
    chem_output::ChdumpInput input(double time) const {
        chem_output::ChdumpInput d;
        d.iterations = iter;
        d.block = n;
        d.time = time;
        d.tc = tc;
        d.p_bar = p;
        d.si = &si;
        d.omega_kin = &omega;
        d.rate_kin = &rate;
        d.pgas = &pgas;
        d.si_gas = &gas_res;
        d.aqkin = &aq_src;
        d.gamp = &gamp;
        d.gamc = &gamc;
        d.fugac = &fugac;
        d.cs = &cs;
        d.tot_aq = &U2;
        d.cmg = &cmg;
        d.min_eq = &dmin;
        d.tot_sys = &tt;
        d.cads = &cads;
        d.psi = &psi;
        d.cp = &cp;
        d.factor = factor;
        d.print_potentials = 1;
        d.logk_aq = &logk_aq;
        d.logk_min = &logk_min;
        d.logk_gas = &logk_gas;
        d.logk_ads = &logk_ads;
        d.logk_kin = &logk_kin;
        return d;
    }
};

// The reports asked for in one pass, written after the loop in block order so
// that chdump.out does not depend on which thread solved which block. Only
// the reports that the run's report limit still lets through keep their
// values (those of the lowest blocks); the others become the limit's notice.
class DumpQueue {
public:
    explicit DumpQueue(i64 room) : room_(std::max<i64>(room, 0)) {}
    // called inside the critical section
    void add(i64 n, i64 kind, i64 iter, const BlockConditions& c, const geochem::Workspace& w) {
        const std::pair<i64, i64> key{n, kind};
        if (static_cast<i64>(full_.size()) == room_) {
            if (room_ == 0 || !(key < top())) {
                notices_.push_back(key);
                return;
            }
            notices_.push_back(top());
            full_.pop();
        }
        BlockDump d;
        d.take(n, kind, iter, c, w);
        full_.push(std::move(d));
    }
    bool empty() const { return full_.empty() && notices_.empty(); }
    // writes the reports (main thread)
    void write(Run& r, double time) {
        std::vector<BlockDump> d;
        d.reserve(full_.size());
        while (!full_.empty()) {
            d.push_back(full_.top());
            full_.pop();
        }
        std::sort(d.begin(), d.end());
        std::sort(notices_.begin(), notices_.end());
        // the kept reports are the lowest ones: they come first and fit the limit
        for (const auto& b : d) chem_output::chdump(r, b.input(time));
        for (const auto& [n, kind] : notices_) {
            chem_output::ChdumpInput notice;
            notice.block = n;
            chem_output::chdump(r, notice);
        }
    }

private:
    std::pair<i64, i64> top() const { return {full_.top().n, full_.top().seq}; }
    i64 room_;
    std::priority_queue<BlockDump> full_;   // the largest key on top
    std::vector<std::pair<i64, i64>> notices_;
};
}  // namespace

bool worse_failure(i64 n, double e, i64 m, double f) {
    if (m == 0) return true;
    const double a = std::isnan(e) ? HUGE_VAL : std::fabs(e);
    const double b = std::isnan(f) ? HUGE_VAL : std::fabs(f);
    return a > b || (a == b && n < m);
}

void ChemWorkspaces::ensure(const Run& r) {
    const auto n = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
    if (ws.size() >= n) return;
    ws.resize(n);
    for (auto& w : ws)
        if (w.nvar_max == 0) geochem::size_workspace(w, r);
}

void block_conditions(const Run& r, i64 n, BlockConditions& c) {
    const auto& cp = r.cpl;
    const auto& d = r.drv;
    const auto& f = r.flw;
    c.tc = f.heattran(n, 1);
    c.tk = f.heattran(n, 2);
    c.p = d.e5(n) / 1e5;
    c.rho = cp.wdensity(n, 1);
    c.xw = cp.xw(n);
    const bool monitored = r.chin.control2(3) == 2 && f.permsav.size() >= n;
    c.phi = monitored ? f.permsav(n) : d.e4(n);
    c.sl = cp.solute8(n);
    c.sg = cp.solute9(n);
    c.sl_prev = cp.solute6(n);
    c.phisl = cp.phisat(n, 1);
    c.gasfac = cp.gasfac(n);
    c.afactor = f.afactorr.size() >= n ? f.afactorr(n) : 0.0;
    c.rock_density = f.rock_density1.size() >= n ? f.rock_density1(n) : 2.65;
    const double v = d.e3(n);
    const bool dry = cp.dryout.blocks() >= n && cp.dryout(n, 1) >= 1.0;   // its solutes are residues
    c.skip = dry || c.sl <= r.chin.constraints(1) || v <= 1e-15 || v >= 1e20 || c.phi < 1e-10 ||
             (r.chin.control2(1) == 1 && cp.resolve(n) == 0);
}

BlockOutcome solve_block(Run& r, i64 n, const BlockConditions& c, geochem::Workspace& w) {
    BlockOutcome out;
    const auto& ci = r.chin;
    auto& cs = r.chs;
    auto& cg = cs.chemgrid;
    const i64 npri = ci.solute11(1), naq = ci.solute11(2), naqx = ci.ichemcons.naqx();
    const i64 nmequ = ci.ichemcons.nmequ(), nkin = ci.kincons1, ngas = ci.ichemcons.ngas();
    const i64 iw = ci.ichemcons.nh2o();
    const i64 nads = ci.ichemcons.nads();
    const double smin = ci.constraints(1);
    const double h2o_kgl = c.rho * c.xw;
    const double dt = r.drv.dtdm.deltex;

    // areas per water: of the wetted part of the pore surface when the
    // element's area factor is below its liquid saturation
    const double ca = (c.afactor > 0.0 && c.afactor < c.sl) ? c.afactor / (1000.0 * c.rho * c.phisl)
                                                            : 1.0 / (1000.0 * c.rho * c.phi);
    // conditions and constants; the sorbing surfaces' sites and start values
    if (nads > 0) {
        geochem::ads_area(r, n, w.area, ca, 1.0 - c.phi);
        geochem::surface_conc(r, n, w, h2o_kgl);
    }
    w.tc = c.tc;
    w.tk = c.tk;
    w.p = c.p;
    double ps = 1.0;
    if (c.tc > 100.0) {
        double pa = 0.0;
        fluid::sat(r, c.tc, pa);
        ps = pa / 1e5;
    }
    if (r.drv.mop_react.mopr[17] == 1) {
        auto span = [](Arr<double>& a) { return std::span<double>(a.data(), static_cast<std::size_t>(a.size())); };
        chem_input::assign_highpt(r, c.tc, c.tk, c.p, w.A, w.B, w.bnacl, w.bnacl_ion, span(w.logk_aq),
                                  span(w.logk_min), span(w.logk_gas), span(w.logk_kin), span(w.siwin),
                                  span(w.siwin_kin));
    } else {
        geochem::assign(r, w, ps);
    }

    // totals and the ionic-strength test
    double ion = 0.0;
    for (i64 i = 1; i <= npri; ++i) {
        w.tt(i) = cg.ut(n, i);
        ion += cg.ut(n, i) * ci.chemcons2(i, 1);
    }
    ion *= 0.5;
    if (iw > 0) w.tt(iw) = kWaterMolal * h2o_kgl;
    if (ion > ci.constraints(2)) {
        // the block keeps its last solved state for this step
        const std::string name = r.drv.e1.size() >= n ? r.drv.e1(n) : std::string();
        critical([&] {
            chem_input::runlog(r).write(fmt::A(name, 5) + "  " + "IS= " + fmt::ES(ion, 10, 3) + "  " +
                                        fmt::AR(" > stimax", 10) + "  t=" + fmt::ES(ci.kk1(6), 12, 5) +
                                        " s  not solved");
        });
        return out;
    }
    // later sequential iterations of an iterative scheme: the totals of
    // transport hold the sources of the last pass, which the solve finds again
    auto& cp = r.cpl;
    const bool iterative = ci.control2(1) != 2;
    const bool later = r.flw.iteration[2] >= 2 && iterative;
    // (the water total comes from the flow, not from transport, so the last
    // pass's water sources were never added to it)
    if (later)
        for (i64 i = 1; i <= npri; ++i)
            if (i != iw) w.tt(i) -= cp.esrc(n, i) + cg.rsource(n, i);
    // A gas whose pressure the solve sets starts a later pass from the last
    // pass's gas, which holds that pass's exchange with the solution: it is
    // taken out again. The flow's CO2 gas starts every pass from the flow's
    // pressure, which holds no such exchange.
    for (i64 g = 1; g <= ngas; ++g) {
        const bool from_flow = flow_co2_gas(r, g);
        for (i64 q = 1; q <= ci.ichemnode.gas(g, 1); ++q) {
            const i64 s = ci.ichemnode.gas(g, 1 + q);
            const double nu = ci.chemnode.gas_stq(g, q);
            if (c.phisl > 0.0) w.tt(s) += nu * cg.gas(n, g) / c.phisl;
            if (later && !from_flow) w.tt(s) -= nu * cp.trangas5(n, g);
        }
    }
    // the carbon and the water of the fluid (solution and gas) before the
    // reactions: what the reactions add to them is what the flow receives
    const FluidTotals fluid_start = fluid_before(r, w);
    const i64 nsites = cs.multixsite1, nexc = ci.ichemcons(12);
    // exchanged amounts are held per litre of pore water: the last step's
    // follow its volume to this step's, through saturation and porosity
    const double water_old = cp.phisatold.dim1() >= n ? cp.phisatold(n, 1) : 0.0;
    const double rs = water_old > 0.0 && c.phisl > 0.0 ? water_old / c.phisl : c.sl > 0.0 ? c.sl_prev / c.sl : 1.0;
    // the exchanger as it stood at the start of the step: a later pass of the
    // sequential iteration re-partitions the same totals and must not add the
    // last pass's exchanged amounts to them a second time
    const auto& xs = r.cpl.exch_step;
    const bool step_copy = xs.dim1() >= n && xs.dim2() == nsites && xs.dim3() == nexc;
    for (i64 t = 1; t <= nsites; ++t)
        for (i64 x = 1; x <= nexc; ++x) {
            const double e = step_copy ? xs(n, t, x) : cs.multixsite7(n, t, x);
            for (i64 i = 1; i <= npri; ++i) w.tt(i) += cs.exchnode(x, i) * e * rs;
        }
    for (i64 i = 1; i <= naq; ++i)
        if (cs.tot_solid_aq.type(n, i) == 5) w.tt(i) = cs.tot_solid_aq.total(n, i);

    // starting values
    if (c.sl_prev > smin) {
        for (i64 i = 1; i <= naq; ++i) w.cp(i) = cg.conc(n, i);
        for (i64 k = 1; k <= naqx; ++k) w.cs(k) = cg.conc(n, npri + k);
    } else {
        for (i64 i = 1; i <= naq; ++i)
            w.cp(i) = std::fabs(w.tt(i)) <= 1e-30
                          ? 1e-30
                          : std::max(cg.ut(n, i), 1e-7 / std::max(ci.chemcons2(i, 2), 1.0)) / c.rho;
        for (i64 k = 1; k <= naqx; ++k) w.cs(k) = 1e-10 / std::max(std::fabs(ci.chemcons.z(npri + k)), 1.0);
    }
    // the start values, against which the change of the solve is measured
    std::array<double, 64> start{};
    for (i64 i = 1; i <= npri && i <= 64; ++i) start[static_cast<std::size_t>(i - 1)] = i <= naq ? w.cp(i) : cg.conc(n, i);
    if (iw > 0) w.cp(iw) = h2o_kgl;
    // what the surfaces held at the start of the step belongs to the totals
    // (transport carries the dissolved part only); every pass of the step
    // starts from it, so a later pass does not count the last pass's
    // sorption a second time
    const auto& sstep = r.cpl.surf_step;
    const bool surf_copy = sstep.dim1() >= n && sstep.dim2() == nads;
    auto surf_start = [&](i64 j) { return surf_copy ? sstep(n, j) : cg.surfc(n, j); };
    for (i64 j = 1; j <= nads; ++j)
        for (i64 q = 1; q <= ci.iadsnode(j, 1); ++q) {
            const i64 sp = ci.iadsnode(j, 1 + q);
            if (sp <= naq) w.tt(sp) += ci.adsnode.stq(j, q) * surf_start(j) * h2o_kgl;
        }
    for (i64 i = 1; i <= npri; ++i) w.U2(i) = cg.ut(n, i);
    if (iw > 0) w.U2(iw) = w.tt(iw);

    // the block's stored values that the set-up and the solver write before
    // convergence is known, kept to be restored when the solve fails
    std::array<double, chem_setup::MAX_MIN + 1> si_keep{}, grains_keep{}, omega_keep{};
    for (i64 g = 1; g <= nmequ + nkin; ++g) si_keep[static_cast<std::size_t>(g)] = cs.min_si(n, g);
    for (i64 m = 1; m <= nkin; ++m) {
        grains_keep[static_cast<std::size_t>(m)] = cs.kincons2.grain_count(n, m);
        omega_keep[static_cast<std::size_t>(m)] = cs.kincons2.omega(n, m);
    }
    // every pass of the step starts from the grain counts of the step's start,
    // so a later pass or a repeated step does not scale them again
    const auto& gstep = r.cpl.grain_step;
    if (gstep.dim1() >= n && gstep.dim2() == nkin)
        for (i64 m = 1; m <= nkin; ++m) cs.kincons2.grain_count(n, m) = gstep(n, m);

    // kinetic minerals
    std::array<double, chem_setup::MAX_MIN + 1> omega_d{};
    if (nkin > 0) {
        for (i64 m = 1; m <= nkin; ++m) omega_d[static_cast<std::size_t>(m)] = std::pow(10.0, cs.min_si(n, nmequ + m));
        const auto& ss = cs.solsol;
        for (i64 s = 1; s <= ss.nss; ++s) {
            double sum = 0.0;
            for (i64 e = 1; e <= ss.nmembers(s); ++e) sum += omega_d[static_cast<std::size_t>(ss.member(s, e) - nmequ)];
            for (i64 e = 1; e <= ss.nmembers(s); ++e) omega_d[static_cast<std::size_t>(ss.member(s, e) - nmequ)] = sum;
        }
        for (i64 m = 1; m <= nkin; ++m) {
            const i64 g = nmequ + m;
            cs.kincons2.omega(n, m) = omega_d[static_cast<std::size_t>(m)];
            if (cs.imineral(n, g) != 0) w.area_kin(m) = 0.0;
            if (cs.isarea.block(n, m) == 4) w.area_kin(m) = 1.0;
            w.kin_start(m) = cs.vmineral.step_amount(n, g);
            w.ss_frac(g) = 1.0;
        }
        for (i64 s = 1; s <= ss.nss; ++s) {
            double tot = 0.0;
            for (i64 e = 1; e <= ss.nmembers(s); ++e) tot += cs.vmineral.step_amount(n, ss.member(s, e));
            for (i64 e = 1; e <= ss.nmembers(s); ++e) {
                const i64 g = ss.member(s, e);
                w.ss_frac(g) = tot > 0.0 ? cs.vmineral.step_amount(n, g) / tot : 1.0 / double(ss.nmembers(s));
                w.kin_start(g - nmequ) = tot;
            }
        }
        rsfarea(r, n, w.area_kin, ca, 1.0 - c.phi);
    }
    for (i64 m = 1; m <= nmequ; ++m) w.dmin(m) = cs.prevconc.dmin(n, m) * 1e-6;
    if (ngas > 0) fugacomp(r, n, c.tk, c.p, w.fugac);
    for (i64 g = 1; g <= ngas; ++g) {
        if (cs.gasfix.flag(g) == 0) {
            w.cmg(g) = c.sl > 0.0 && c.gasfac > 0.0 ? cs.trangas3(n, g) * (c.sg / c.sl) / c.gasfac : 0.0;
        } else {
            w.pgas(g) = cs.trangas3(n, g);
            w.cmg(g) = c.phisl > 0.0 ? cg.gas(n, g) / c.phisl : 0.0;
        }
    }
    for (i64 t = 1; t <= nsites; ++t) {
        w.cec(t) = cs.multixsite6(n, t);
        for (i64 x = 1; x <= nexc; ++x) w.cex(t, x) = cs.multixsite7(n, t, x);
    }
    w.sl = c.sl;
    w.sg2 = c.sg;
    w.CG = c.gasfac;
    w.phi = c.phi;
    w.phisl = c.phisl;
    w.se = smin < 1.0 ? (c.sl - smin) / (1.0 - smin) : 1.0;
    w.solid = c.rock_density * 0.01 * (1.0 - c.phi);
    w.h2o_kgl = h2o_kgl;
    w.dliq = c.rho;
    w.vol_div = c.phisl;
    w.f_t = geochem::arrhenius_f(c.tk);

    if (r.drv.mop_react.mopr[3] > 0)
        critical([&] {
            RecordFile& f = chem_input::runlog(r);
            f.write(" grid block");
            f.write(fmt::I(n, 5));
            f.write("         --- cp ----  ");
            geochem::write_trace_values(f, w.cp, npri);
            f.write("         --- U2 ----  ");
            geochem::write_trace_values(f, w.U2, npri);
            f.write("         --- cs ----  ");
            geochem::write_trace_values(f, w.cs, naqx);
        });

    // solve
    i64 iter = 0, status = 0;
    geochem::newtoneq(r, iter, n, status, c.tc, c.tk, c.rho, w);
    out.solved = true;
    out.iter = iter;
    out.status = status;
    if (status != 0) {
        out.fail_type = w.fail_type;
        out.fail_name = w.fail_name;
        out.fail_err = w.fail_err;
        // an unconverged block keeps the state it had
        for (i64 g = 1; g <= nmequ + nkin; ++g) cs.min_si(n, g) = si_keep[static_cast<std::size_t>(g)];
        for (i64 m = 1; m <= nkin; ++m) {
            cs.kincons2.grain_count(n, m) = grains_keep[static_cast<std::size_t>(m)];
            cs.kincons2.omega(n, m) = omega_keep[static_cast<std::size_t>(m)];
        }
        return out;
    }
    for (i64 i = 1; i <= npri && i <= 64; ++i) cs.prevconc.conc(n, i) = start[static_cast<std::size_t>(i - 1)];
    for (i64 k = 1; k <= naqx && i64(npri + k) <= 64; ++k) cs.prevconc.conc(n, npri + k) = cg.conc(n, npri + k);

    // The solve holds cads x Xh2o of each surface complex per litre of
    // liquid (Xh2o its water amount), and the next step counts the stored
    // value times h2o_kgl: stored per kg of the block's water, the sorbed
    // amounts carry over unchanged, as the dissolved totals W x Xh2o do.
    const i64 ico2 = r.cpl.ico2[1];
    const double xh2o = iw > 0 ? w.cp(iw) : 1.0;
    const double surf_factor = h2o_kgl > 0.0 ? xh2o / h2o_kgl : 1.0;

    // sources of the equilibrium minerals, kinetic minerals, gases and
    // surfaces for the next sequential iteration
    const auto& stq = ci.chemnode.min_stq;
    const auto& slots = ci.ichemnode.min;
    if (iterative && ci.iconvergence(2) > 1) {
        for (i64 i = 1; i <= npri; ++i) {
            cp.esrc(n, i) = 0.0;
            cg.rsource(n, i) = 0.0;
        }
        for (i64 g = 1; g <= ngas; ++g) cp.trangas5(n, g) = 0.0;
        for (i64 m = 1; m <= nmequ; ++m)
            for (i64 j = 1; j <= slots(m, 1); ++j) cp.esrc(n, slots(m, 1 + j)) -= stq(m, j) * w.dmin(m);
        for (i64 m = 1; m <= nkin; ++m) {
            const i64 g = nmequ + m;
            for (i64 j = 1; j <= slots(g, 1); ++j) cg.rsource(n, slots(g, 1 + j)) += stq(g, j) * w.rate(m) * dt * h2o_kgl;
            if (cp.minkin4.dim1() >= n) cp.minkin4(n, m, 1) = w.rate(m);
        }
        for (i64 g = 1; g <= ngas; ++g) {
            const double dg = c.phisl > 0.0 ? w.cmg(g) - cg.gas(n, g) / c.phisl : w.cmg(g);
            cp.trangas5(n, g) += dg;
            for (i64 q = 1; q <= ci.ichemnode.gas(g, 1); ++q)
                cp.esrc(n, ci.ichemnode.gas(g, 1 + q)) -= ci.chemnode.gas_stq(g, q) * dg;
        }
        // the dissolved species the surfaces took up; the sites themselves are
        // not transported and keep their totals
        for (i64 j = 1; j <= nads; ++j) {
            const double dj = (w.cads(j) * surf_factor - surf_start(j)) * h2o_kgl;
            for (i64 q = 1; q <= ci.iadsnode(j, 1); ++q) {
                const i64 sp = ci.iadsnode(j, 1 + q);
                if (sp <= naq) cp.esrc(n, sp) -= ci.adsnode.stq(j, q) * dj;
            }
        }
    }

    // the CO2 and water that the minerals take from or give to the solution,
    // on the basis the solve and the mineral amounts use: the equilibrium
    // changes are per litre of liquid, the kinetic rates per kg of the
    // converged water amount
    const bool co2_flow = r.cpl.co2m_flumu == 1;
    const MineralTables tables{&slots, &stq};
    double co2_min = 0.0, h2o_min = 0.0;
    const bool mineral_terms = (co2_flow && ico2 > 0) || (r.cpl.ico2[2] == 1 && ico2 > 1);
    if (mineral_terms)
        for (i64 m = 1; m <= nmequ; ++m) w.dmin_kgw(m) = xh2o > 0.0 ? w.dmin(m) / xh2o : 0.0;
    const double qw = xh2o * c.phisl;
    if (co2_flow && ico2 > 0)
        gash2o_reactionsource(dt, qw, nmequ, nkin, tables, cs.co2_gene, iw, w.dmin_kgw, w.rate, 44.0, co2_min, h2o_min);
    if (r.cpl.ico2[2] == 1 && ico2 > 1) h2o_reactionsource(dt, qw, nmequ, nkin, tables, iw, w.dmin_kgw, w.rate, h2o_min);
    // what all the block's reactions gave to the fluid
    const FluidTotals fluid_end = fluid_after(r, w, c.sg > smin);
    const double carbon_gain = fluid_end.carbon - fluid_start.carbon;
    const double water_gain = fluid_end.water - fluid_start.water;

    // store the block
    double dmax = 0.0;
    for (i64 i = 1; i <= npri; ++i) {
        // the free sites on the complexes' basis, per kg of the block's water,
        // so that free and complexed sites add up to the site total
        const double old = i <= 64 ? start[static_cast<std::size_t>(i - 1)] : cg.conc(n, i);
        const double now = i > naq ? w.cp(i) * surf_factor : w.cp(i);
        if (i != iw) {
            const double s = 0.5 * std::fabs(now + old);
            if (s > 0.0) dmax = std::max(dmax, std::fabs(now - old) / s);
        }
        cg.conc(n, i) = now;
    }
    if (iw > 0) cg.conc(n, iw) = kWaterMolal;
    const i64 mopr12 = r.drv.mop_react.mopr[12];
    double heat = 0.0;
    for (i64 k = 1; k <= naqx; ++k) {
        const double old = cg.conc(n, npri + k);
        cg.conc(n, npri + k) = w.cs(k);
        if (mopr12 >= 2) {
            cs.dhreact.complex(n, k) = w.dh_aq(k);
            heat += (w.cs(k) - old) * w.dh_aq(k);
        } else {
            cs.dhreact.complex(n, k) = 0.0;
        }
    }
    cg.ph(n) = w.ph;
    cs.ion_str2(n) = w.ionstr;
    if (r.drv.mop_react.mopr[19] > 0) electric_cond(r, n, r.drv.e6(n));
    for (i64 m = 1; m <= nmequ; ++m) {
        cs.prevconc.dmin(n, m) = w.dmin(m);
        cs.vmineral.amount(n, m) = std::max(0.0, cs.vmineral.step_amount(n, m) + c.phisl * w.dmin(m));
        if (mopr12 >= 1) {
            cs.dhreact.mineral(n, m) = w.dh_min(m);
            heat += w.dh_min(m) * w.dmin(m);
        }
    }
    for (i64 m = 1; m <= nkin; ++m) {
        const i64 g = nmequ + m;
        if (mopr12 >= 1) {
            cs.dhreact.mineral(n, g) = w.dh_kin(m);
            heat -= w.dh_kin(m) * dt * w.rate(m);
        }
        if (cp.minkin4.dim1() >= n) {
            cp.minkin4(n, m, 1) = w.rate(m);
            cp.minkin4(n, m, 2) = w.area_kin(m);
        }
        cs.kincons2.omega(n, m) = w.omega_dir(m);
        // the solver's kinetic sources carry its converged water amount, so the
        // solid loses what the solution gains
        cs.vmineral.amount(n, g) =
            std::max(0.0, cs.vmineral.step_amount(n, g) - w.rate(m) * dt * xh2o * c.phisl);
        const i64 e = ci.ichemnode.eqtwin(m);
        if (e > 0) {
            cs.vmineral.amount(n, g) += cs.vmineral.amount(n, e);
            cs.vmineral.amount(n, e) = 0.0;
        }
        if (cs.kincons2.radius(n, m) > 0.0 && cs.kincons2.grain_count(n, m) > 1.0) {
            const double od = w.omega_dir(m);
            const double vmin = std::max(ci.preckin(m, 8), 1e-15) * (od > 0.0 ? w.omega(m) / od : 1.0);
            const double v = std::max(ci.minprop.molar_volume(n, g) * cs.vmineral.amount(n, g), vmin);
            if (cs.vmineral.amount(n, g) == 0.0) {
                const double rad = cs.kincons2.radius(n, m);
                const double r3 = cs.kincons2.radius3(n, m) > 0.0 ? cs.kincons2.radius3(n, m) : rad * rad * rad;
                cs.kincons2.grain_count(n, m) = 0.125 * v / r3;
            }
            if (od > 1.0) cs.kincons2.grain_count(n, m) *= vmin / v;
        }
    }
    for (i64 g = 1; g <= ngas; ++g) {
        const double old = cg.gas(n, g);
        if (cs.gasfix.flag(g) == 0) cg.gas(n, g) = std::max(0.0, c.phisl * w.cmg(g));
        else cg.gas(n, g) = std::max(0.0, old);
        if (mopr12 >= 1) {
            cs.dhreact.gas(n, g) = w.dh_gas(g);
            if (c.phisl > 0.0) heat += w.dh_gas(g) * (w.cmg(g) - old / c.phisl);
        }
        if (!flow_co2_gas(r, g)) cs.trangas3(n, g) = w.pgas(g);
    }
    auto& dh = r.cpl.dhreactsum;
    if (dh.size() >= n) dh(n) = (mopr12 >= 1 && r.drv.e3(n) < 1e20) ? r.drv.e3(n) * 1000.0 * h2o_kgl * c.phisl * heat : 0.0;
    if (ci.solute11(3) > 0) {
        for (i64 j = 1; j <= nads; ++j) cg.surfc(n, j) = w.cads(j) * surf_factor;
        for (i64 k = 1; k <= cs.iadpoint.nsurf; ++k) cg.psi(n, k) = w.psi(k);
    }
    for (i64 t = 1; t <= nsites; ++t)
        for (i64 x = 1; x <= nexc; ++x) cs.multixsite7(n, t, x) = w.cex(t, x);

    // totals per kg of water, then per litre of liquid; a primary surface
    // species keeps its site total
    for (i64 i = 1; i <= naq; ++i) cg.ttot(n, i) = cg.conc(n, i);
    for (i64 k = 1; k <= naqx; ++k)
        for (i64 q = 1; q <= ci.ichemnode.aq(k, 1); ++q)
            cg.ttot(n, ci.ichemnode.aq(k, 1 + q)) += ci.chemnode.aq_stq(k, q) * cg.conc(n, npri + k);
    if (iw > 0) cg.ttot(n, iw) = kWaterMolal;

    auto& rh2o = r.cpl.reacth2o;
    if (rh2o.size() >= n) {
        if (ico2 == 2) {
            // the water the reactions released (+) or took up (-), kg per m3
            const double v = c.phisl * 18.015 * water_gain;
            rh2o(n) = r.drv.mop_react.mopr[25] != 0 ? rh2o(n) + v : v;
        } else if (ico2 == 3) {
            rh2o(n) += h2o_min;
        } else if (ico2 < 2 && r.drv.mop_react.mopr[25] == 0) {
            rh2o(n) = 0.0;
        }
    }
    bool any_carb = false;
    const bool chloride = ci.tds_react1 > 0 && r.cpl.reactchem.dim1() >= n;
    for (i64 i = 1; i <= npri; ++i) {
        const double utn = cg.ttot(n, i) * xh2o;
        const double d = utn - cg.ut(n, i);
        cg.ut(n, i) = utn;
        if (carbonate(r, i)) any_carb = true;
        if (chloride && ci.names(i) == "cl-") r.cpl.reactchem(n, 2) = c.phisl * d * ci.molweight(i);
    }
    // the carbon the reactions took from or gave to the fluid; the CO2 that
    // the solve moves between its gas and its solution (its solubility is not
    // the flow's) stays out of the flow's source
    auto& rco2 = r.cpl.reactco2;
    if (any_carb && ico2 > 0 && co2_flow && rco2.size() >= n)
        rco2(n) = (ico2 == 1 || ico2 == 2) ? c.phisl * 44.0 * carbon_gain : ico2 == 3 ? co2_min : 0.0;
    out.dmax = dmax;
    return out;
}

int chemistry_team(i64 nblocks, double block_seconds, int most) {
    const double work = double(nblocks) * (block_seconds > 0.0 ? block_seconds : kFirstBlockCost);
    const double team = std::floor(work / kThreadWork);
    const double cap = double(std::max<i64>(std::min<i64>(most, nblocks), 1));   // no more threads than blocks
    if (fork_always().load(std::memory_order_relaxed)) return static_cast<int>(cap);
    return static_cast<int>(std::clamp(team, 1.0, cap));
}

ChemLoopTotals chemistry_loop(Run& r, i64 nblocks, ChemWorkspaces& ws,
                              const std::function<void(i64, BlockConditions&)>& conditions,
                              const BlockSolver& solve) {
    ws.ensure(r);
    const i64 npri = r.chin.solute11(1);
    auto& carb = r.cpl.carbonate;
    carb.assign(static_cast<std::size_t>(npri + 1), 0);
    for (i64 i = 1; i <= npri; ++i) carb[static_cast<std::size_t>(i)] = carbonate(r.chin.names(i)) ? 1 : 0;
    const auto nth = ws.ws.size();
    std::vector<Tally> tally(nth);
    std::atomic<i64> failures{0};
    std::atomic<bool> halt{false};
    bool aborted = false;
    std::exception_ptr error;
    const double time = r.chin.kk1(6);
    auto& cp = r.cpl;
    const bool counts = cp.itcount.size() >= nblocks;
    const bool flags = cp.resolve.size() >= nblocks && r.chin.control2(1) != 2 && r.chin.iconvergence(2) > 1;
    const bool gas_exchange = cp.trangas5.dim1() >= nblocks;
    const double tol = r.chin.convergence(2);
    // speciation reports: every block (option 1), or the chosen blocks at the
    // output steps (option 2), and every block that used all its iterations
    const auto& ci = r.chin;
    const i64 option = ci.icontrol(1), itlimit = ci.iconvergence(3);
    std::vector<char> chosen;
    if (option == 2 && ci.wricon(1) > 0 && r.drv.cyc.kcyc % ci.wricon(1) == 0) {
        chosen.assign(static_cast<std::size_t>(nblocks + 1), 0);
        for (i64 k = 1; k <= ci.wricon(2); ++k) {
            const i64 m = ci.wricon(8 + k);
            if (m >= 1 && m <= nblocks) chosen[static_cast<std::size_t>(m)] = 1;
        }
    }
    DumpQueue dumps(chem_output::CHDUMP_LIMIT - r.cho.chdump_calls);
    // each block's arithmetic is the same on any thread: the team size
    // changes the time only
    const int team = chemistry_team(nblocks, ws.block_seconds, static_cast<int>(nth));
    auto body = [&](i64 n) {
        if (counts) cp.itcount(n) = 0;
        if (halt.load(std::memory_order_relaxed)) return;
        const auto t = static_cast<std::size_t>(omp_get_thread_num());
        Tally& my = tally[t];
        try {
            BlockConditions c;
            conditions(n, c);
            if (c.skip) {
                if (gas_exchange)
                    for (i64 g = 1; g <= cp.trangas5.dim2(); ++g) cp.trangas5(n, g) = 0.0;
                return;
            }
            geochem::Workspace& w = ws.ws[t];
            const double t0 = omp_get_wtime();
            const BlockOutcome o = solve(r, n, c, w);
            my.busy += omp_get_wtime() - t0;
            if (!o.solved) return;
            const bool asked = option == 1 || (!chosen.empty() && chosen[static_cast<std::size_t>(n)] != 0);
            const bool at_limit = itlimit > 0 && o.iter >= itlimit;
            if (asked || at_limit)
                critical([&] {
                    if (asked) dumps.add(n, 0, o.iter, c, w);
                    if (at_limit) dumps.add(n, 1, o.iter, c, w);
                });
            my.solved += 1.0;
            my.iters += o.iter;
            if (counts) cp.itcount(n) = o.iter;
            my.worst = std::max(my.worst, o.dmax);
            // a converged block whose primaries no longer change is not solved
            // again in the step; a failed one is
            if (flags && o.status == 0 && o.dmax <= tol) cp.resolve(n) = 0;
            if (o.status == 0) return;
            ++my.fails;
            if (my.worst_fail.worse(n, o.fail_err)) my.worst_fail = {n, o.fail_type, o.fail_name, o.fail_err};
            if (failures.fetch_add(1) + 1 <= kMaxFailures) return;
            critical([&] {
                if (aborted) return;
                aborted = true;
                halt = true;
                dumps.add(n, 2, o.iter, c, w);
            });
        } catch (...) {
            // an exception may not leave the parallel region: keep the first
            critical([&] {
                if (!error) error = std::current_exception();
            });
            halt = true;
        }
    };
#pragma omp parallel for schedule(guided, 1) num_threads(team) if (team > 1)
    for (i64 n = 1; n <= nblocks; ++n) body(n);
    if (error) std::rethrow_exception(error);
    dumps.write(r, time);
    if (aborted) {
        RecordFile& log = chem_input::runlog(r);
        log.write("  Time (seconds) = " + fmt::ES(time, 11, 4));
        log.write("");
        log.write("  More than 50 chemistry convergence failures in one time step");
        log.write("  Abort");
        r.say("  Time (seconds) = " + fmt::ES(time, 11, 4));
        r.say("");
        r.say("  More than 50 chemistry convergence failures in one time step");
        r.say("  Abort: see chdump.out");
        throw RunStop("", 1, false);
    }
    ChemLoopTotals tot;
    double busy = 0.0;
    for (const Tally& t : tally) {
        tot.solved += t.solved;
        tot.iterations += t.iters;
        tot.failures += t.fails;
        tot.worst.take(t.worst_fail);
        tot.dmax = std::max(tot.dmax, t.worst);
        busy += t.busy;
    }
    if (tot.solved > 0.0) ws.block_seconds = busy / tot.solved;
    return tot;
}

}  // namespace kx::coupling
