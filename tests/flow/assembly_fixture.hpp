#pragma once
// Small meshes for the assembly tests: a Run in a scratch directory with the
// CO2 table, elements, connections, materials and sources set directly, the
// property start-up as the time loop runs it, and a checker that compares the
// assembled Jacobian with central differences of the assembled residual.
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/run.hpp"
#include "flow/multi.hpp"
#include "fluid/eos.hpp"

namespace kx::test {

namespace fsys = std::filesystem;

class Mini {
public:
    // nel elements (nela of them active), ncon connections, nogn sources.
    Mini(i64 nel, i64 ncon, i64 nogn = 0, i64 neq = 4, i64 nb = 6, i64 nela = -1) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fsys::temp_directory_path() /
              ("kx_asm_" + std::to_string(::getpid()) + "_" + std::string(info->test_suite_name()) + "_" + info->name());
        fsys::remove_all(dir);
        fsys::create_directories(dir);
        fsys::copy_file(fsys::path(KX_SOURCE_DIR) / "data" / "CO2TAB", dir / "CO2TAB");
        run = std::make_unique<Run>(dir.string());
        run->screen = &screen;
        run->out().open_new();
        auto& d = run->drv;
        auto& nn = d.nn;
        nn.nel = nel;
        nn.ncon = ncon;
        nn.nogn = nogn;
        nn.nk = 3;
        nn.neq = neq;
        nn.nph = 3;
        nn.nb = nb;
        nn.nk1 = 4;
        nn.n_states = neq + 1;
        nn.phase_words = nb + 3;
        nn.neq_x2_plus1 = 2 * neq + 1;
        nn.nsec = 3 * (nb + 3) + 2;
        d.bc = nela < 0 ? nel : nela;
        for (auto* a : {&d.e3, &d.e4, &d.e5, &d.e6, &d.e7, &d.permwbore7, &d.thermcon_elem, &d.coefcprk_elem})
            a->resize(nel, 0.0);
        d.e1.resize(nel, "     ");
        d.e2.resize(nel, 1);
        d.p1.resize(4 * nel, 0.0);
        run->flw.p2.resize(4 * nel, 0.0);
        run->flw.p5.resize(neq * nel, 0.0);
        run->flw.pcfactor.resize(nel, 1.0);
        d.nel_cap = nel;
        d.permrct.resize(9 * nel, 0.0);
        for (auto* a : {&d.c1, &d.c2, &d.c7}) a->resize(ncon, 0);
        for (auto* a : {&d.c3, &d.c4, &d.c5, &d.c6, &d.c12}) a->resize(ncon, 0.0);
        d.c9.resize(ncon, "     ");
        d.c10.resize(ncon, "     ");
        for (auto* a : {&d.g4, &d.g5}) a->resize(nogn, "     ");
        d.source_type.resize(nogn, "     ");
        for (auto* a : {&d.g9, &d.g12, &d.g6, &d.g11, &d.g28, &d.kthtable}) a->resize(nogn, 0);
        for (auto* a : {&d.g7, &d.g8, &d.g8save, &d.g15, &d.g13, &d.g14}) a->resize(nogn, 0.0);
        d.eos_indicator = 14;
        d.cyc.gf = 9.81;
        d.dg.wup = 1.0;
        d.dg.wnr = 1.0;
        d.contst.re1 = 1e-5;
        d.contst.re2 = 1.0;
        d.contst.dfac = 1.4901161193847656e-8;
        d.dtdm.for_ = 1.0;
        d.dtdm.deltex = 1.0e4;
        d.dtdm.fordex = 1.0e4;
        rock(1, 2600.0, 0.1, 1e-13, 2.5, 920.0);
    }
    ~Mini() {
        run.reset();
        std::error_code ec;
        fsys::remove_all(dir, ec);
    }
    Run& r() { return *run; }

    // Material m: grain density, porosity, isotropic permeability, wet (= dry)
    // conductivity and specific heat; relative permeability of Corey type with
    // Slr 0.3, Sgr 0.05; no capillary pressure.
    void rock(i64 m, double drok, double por, double k, double cond, double cp) {
        auto& d = run->drv;
        const auto s = static_cast<std::size_t>(m);
        d.solid.nm = std::max(d.solid.nm, m);
        d.soch[s] = "ROCK" + std::to_string(m);
        d.solid.drok[s] = drok;
        d.solid.por[s] = por;
        for (std::size_t j = 1; j <= 3; ++j) d.solid.per[j][s] = k;
        d.solid.cwet[s] = cond;
        d.soli.cdry[s] = cond;
        d.solid.spht[s] = cp;
        d.rpcap.irp[s] = 3;
        d.rpcap.rp[1][s] = 0.3;
        d.rpcap.rp[2][s] = 0.05;
        d.rpcap.pcap_type[s] = 1;
        d.rpcap.pcap_params[1][s] = 0.0;
        d.rpcap.pcap_params[2][s] = 0.0;
        d.rpcap.pcap_params[3][s] = 1.0;
    }
    // Linear capillary pressure of material m: -pmax at SL = 0 rising to 0 at SL = 1.
    void linear_pcap(i64 m, double pmax) {
        const auto s = static_cast<std::size_t>(m);
        run->drv.rpcap.pcap_params[1][s] = pmax;
        run->drv.rpcap.pcap_params[2][s] = 0.0;
        run->drv.rpcap.pcap_params[3][s] = 1.0;
    }

    // Element n: name, material, volume, porosity and primary variables
    // (P, salt variable, CO2 variable, T); permeability from its material.
    void element(i64 n, const std::string& name, i64 mat, double vol, double phi, double P, double x2, double x3,
                 double T) {
        auto& d = run->drv;
        d.e1(n) = name;
        d.e2(n) = mat;
        d.e3(n) = vol;
        d.e4(n) = phi;
        d.e7(n) = 1.0;
        const double k = d.solid.per[1][static_cast<std::size_t>(mat)];
        for (i64 j = 1; j <= 3; ++j) d.perm(j, n, 1) = k;
        d.permwbore7(n) = k;
        d.thermcon_elem(n) = d.solid.cwet[static_cast<std::size_t>(mat)];
        d.coefcprk_elem(n) = d.solid.spht[static_cast<std::size_t>(mat)];
        const double x[5] = {0, P, x2, x3, T};
        for (i64 k2 = 1; k2 <= 4; ++k2) d.p1((n - 1) * 4 + k2) = x[k2];
    }
    // Connection i between n1 and n2; beta is the gravity cosine.
    void connection(i64 i, i64 n1, i64 n2, double d1, double d2, double area, double beta, i64 isot = 1,
                    double sigma = 0.0) {
        auto& d = run->drv;
        d.c1(i) = n1;
        d.c2(i) = n2;
        d.c3(i) = d1;
        d.c4(i) = d2;
        d.c5(i) = area;
        d.c6(i) = beta;
        d.c7(i) = isot;
        d.c12(i) = sigma;
        if (n1 > 0) d.c9(i) = d.e1(n1);
        if (n2 > 0) d.c10(i) = d.e1(n2);
    }
    // Source m at element n: type word, rate, enthalpy.
    void source(i64 m, i64 n, const std::string& type, i64 code, double g, double h) {
        auto& d = run->drv;
        d.g4(m) = n > 0 ? d.e1(n) : "XXXXX";
        d.g5(m) = "SRC" + std::to_string(m);
        d.g9(m) = n;
        d.source_type(m) = type;
        d.g12(m) = code;
        d.g7(m) = g;
        d.g8(m) = h;
        d.g8save(m) = h;
    }
    // A time table for source m (times, rates, enthalpies) appended to g1..g3.
    void table(i64 m, const std::vector<double>& t, const std::vector<double>& q, const std::vector<double>& h = {}) {
        auto& d = run->drv;
        const i64 off = d.g1.size();
        const i64 n = static_cast<i64>(t.size());
        d.g1.grow(off + n);
        d.g2.grow(off + n);
        d.g3.grow(off + n);
        for (i64 k = 1; k <= n; ++k) {
            d.g1(off + k) = t[static_cast<std::size_t>(k - 1)];
            d.g2(off + k) = q[static_cast<std::size_t>(k - 1)];
            d.g3(off + k) = h.empty() ? 0.0 : h[static_cast<std::size_t>(k - 1)];
        }
        d.g11(m) = off;
        d.g6(m) = n;
    }

    // The property start-up as the time loop runs it, then the state of the
    // first Newton iteration of step 1.
    void start() {
        run->flw.kc = 0;
        fluid::eos(*run);
        run->flw.kc = 1;
        run->drv.cyc.kcyc = 1;
        run->drv.cyc.iter = 1;
        props();
    }
    // Secondary parameters at the current iterate X + DX, with every perturbed
    // state replaced by the unperturbed evaluation at the perturbed variable, so
    // that the states are exactly those of the residual the checker differences.
    static void consistent_eos(Run& r) {
        fluid::eos(r);
        const auto& nn = r.drv.nn;
        const i64 nel = r.drv.bc, nk1 = nn.nk1, nsec = nn.nsec;
        const std::vector<double> p2(r.flw.p2.data(), r.flw.p2.data() + r.flw.p2.size());
        const std::vector<double> p3(r.fl.p3.data(), r.fl.p3.data() + r.fl.p3.size());
        std::vector<double> keep(r.fl.secpar.data(), r.fl.secpar.data() + r.fl.secpar.size());
        for (i64 j = 1; j <= nn.neq; ++j) {
            std::copy(p2.begin(), p2.end(), r.flw.p2.data());
            for (i64 n = 1; n <= nel; ++n) r.flw.p2((n - 1) * nk1 + j) += p3[static_cast<std::size_t>((n - 1) * nk1 + j - 1)];
            fluid::eos(r);
            for (i64 n = 1; n <= nel; ++n)
                for (i64 w = 1; w <= nsec; ++w)
                    keep[static_cast<std::size_t>(((n - 1) * (nn.neq + 1) + j) * nsec + w - 1)] = r.fl.sec(n, 1, w);
        }
        std::copy(p2.begin(), p2.end(), r.flw.p2.data());
        std::copy(p3.begin(), p3.end(), r.fl.p3.data());
        std::copy(keep.begin(), keep.end(), r.fl.secpar.data());
    }
    std::function<void(Run&)> props_fn = consistent_eos;
    std::function<void(Run&)> assemble_fn = [](Run& r) { flow::multi(r); };
    void props() { props_fn(*run); }
    void assemble() { assemble_fn(*run); }

    // Residuals of the active elements at the current X + DX.
    std::vector<double> residual() {
        props();
        assemble();
        const i64 n = run->drv.bc * run->drv.nn.neq;
        return std::vector<double>(run->flw.p4.data(), run->flw.p4.data() + n);
    }
    // The assembled triplets summed into a dense matrix (row-major).
    std::vector<double> dense() {
        const i64 n = run->drv.bc * run->drv.nn.neq;
        std::vector<double> J(static_cast<std::size_t>(n * n), 0.0);
        for (i64 z = 1; z <= run->drv.ammis.nz; ++z)
            J[static_cast<std::size_t>((run->flw.l1(z) - 1) * n + run->flw.l2(z) - 1)] += run->flw.l3(z);
        return J;
    }

    // Compares every entry of the assembled Jacobian (-dR/dx) with central
    // differences of the residual. Entries are compared as changes of the
    // residual per relative change of their variable (scaled by |P|, |T| and 1
    // for the mass-fraction and saturation variables); an entry passes when the
    // two agree within rtol of the larger of its own scaled size and 1e-2 of
    // the largest scaled entry of its row. Returns the worst ratio of error to
    // tolerance (<= 1 passes).
    //
    // forward = true differences with the assembly's own increments (p3): the
    // assembled entries are one-sided differences over exactly these
    // increments, so they must agree to rounding. forward = false takes
    // central differences with independent steps; these also measure the
    // truncation and the evaluation noise of the properties over the
    // assembly's increments.
    double check_jacobian(double rtol = 1e-6, std::string* worst = nullptr, bool forward = false) {
        auto& d = run->drv;
        const i64 neq = d.nn.neq, nk1 = d.nn.nk1, n = d.bc * neq;
        std::vector<double> base(run->flw.p2.data(), run->flw.p2.data() + run->flw.p2.size());
        const std::vector<double> r0 = residual();
        const std::vector<double> J = dense();
        const std::vector<double> p3(run->fl.p3.data(), run->fl.p3.data() + run->fl.p3.size());
        std::vector<double> C(static_cast<std::size_t>(n * n), 0.0), sc(static_cast<std::size_t>(n), 1.0);
        for (i64 e = 1; e <= d.bc; ++e) {
            for (i64 j = 1; j <= neq; ++j) {
                const i64 v = (e - 1) * nk1 + j;
                const double x = d.p1(v) + base[static_cast<std::size_t>(v - 1)];
                // A variable at its lower bound (no dissolved salt) is differenced
                // forward, below the salt content at which a gas element starts to
                // precipitate.
                const bool one_sided = forward || (j == 2 && x < 1e-6);
                const double h = forward ? p3[static_cast<std::size_t>(v - 1)] : one_sided ? 1e-8 : step(j, x);
                auto at = [&](double s) {
                    std::copy(base.begin(), base.end(), run->flw.p2.data());
                    run->flw.p2(v) += s;
                    return residual();
                };
                const std::vector<double> rp = at(h), rm = one_sided ? r0 : at(-h);
                const i64 col = (e - 1) * neq + j;
                sc[static_cast<std::size_t>(col - 1)] = scale(j, x);
                for (i64 row = 1; row <= n; ++row)
                    C[static_cast<std::size_t>((row - 1) * n + col - 1)] =
                        -(rp[static_cast<std::size_t>(row - 1)] - rm[static_cast<std::size_t>(row - 1)]) /
                        (one_sided ? h : 2.0 * h);
            }
        }
        std::copy(base.begin(), base.end(), run->flw.p2.data());
        residual();
        double ratio = 0.0;
        for (i64 row = 1; row <= n; ++row) {
            double rowmax = 0.0;
            for (i64 col = 1; col <= n; ++col) {
                const std::size_t k = static_cast<std::size_t>((row - 1) * n + col - 1);
                rowmax = std::max(rowmax, std::fabs(C[k]) * sc[static_cast<std::size_t>(col - 1)]);
            }
            for (i64 col = 1; col <= n; ++col) {
                const std::size_t k = static_cast<std::size_t>((row - 1) * n + col - 1);
                const double s = sc[static_cast<std::size_t>(col - 1)];
                const double tol = rtol * std::max(std::fabs(C[k]) * s, 1e-2 * rowmax) + 1e-300;
                const double q = std::fabs(J[k] - C[k]) * s / tol;
                if (std::getenv("KX_ASM_DEBUG") && q > 1.0)
                    std::printf("row %lld col %lld asm %.9e cd %.9e q %.3g\n", static_cast<long long>(row),
                                static_cast<long long>(col), J[k], C[k], q);
                if (q > ratio) {
                    ratio = q;
                    if (worst)
                        *worst = "row " + std::to_string(row) + " col " + std::to_string(col) + ": assembled " +
                                 std::to_string(J[k]) + " central " + std::to_string(C[k]);
                }
            }
        }
        return ratio;
    }
    std::function<double(i64, double)> scale = [](i64 j, double x) {
        return (j == 1 || j == 4) ? std::fabs(x) : 1.0;
    };
    // Central-difference step of primary variable j at value x.
    std::function<double(i64, double)> step = [](i64 j, double x) {
        if (j == 1) return 1e-5 * std::fabs(x);    // pressure
        if (j == 4) return 1e-5 * std::fabs(x);    // temperature
        return 1e-7;                               // mass fractions and saturations
    };

    std::ostringstream screen;
    fsys::path dir;
    std::unique_ptr<Run> run;

    std::vector<std::string> listing() { return run->out().lines(); }
};

}  // namespace kx::test
