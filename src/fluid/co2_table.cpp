/*
 * Reads a CO2 property table into the run's storage and interpolates density, viscosity and
 * enthalpy from it. load_co2tab has to run before any lookup, because the lookups assume the
 * ordering and the saturation-node layout that readco2tab checks. A negative grid density marks a
 * node on the saturation line holding liquid values, while the vapour values sit in separate
 * lists. The kernels work on a const table; the forms taking a Run add version records and a
 * status word around them.
 */
#include <atomic>
#include "fluid/co2_table.hpp"

#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/record_file.hpp"
#include "common/run.hpp"
#include "fluid/gas_mixture.hpp"
#include "fluid/report.hpp"

namespace kx::fluid {

namespace {

constexpr const char* kFile = "CO2TAB";
constexpr const char* kShort = " &&&&& ERROR ON FILE *CO2TAB* &&&&& --- STOP";

// Hands out records in file order and counts them, so that an input error can name the record
// where reading stood.
class TableReader {
public:
    TableReader(Run& r, RecordFile& f) : r_(r), f_(f) {}

    std::string record() {
        std::string line;
        if (!f_.read(line)) {
            screen(r_, kShort);
            stop(kShort);
        }
        ++line_;
        return line;
    }

    // k counts five-column fields from zero, so k = 1 reads columns 6 to 10. Dereferencing v
    // relies on input_error ending the run.
    i64 integer(const std::string& rec, int k, const char* name) {
        const auto v = fmt::read_int(fmt::field(rec, 1 + 5 * k, 5));
        if (!v) input_error(kFile, line_, name, "not an integer");
        return *v;
    }

    // n reals, five per record, each list on its own records: 5(1X,ES12.5).
    void reals(i64 n, const char* name, double* out, i64 stride = 1) {
        std::string rec;
        for (i64 i = 0; i < n; ++i) {
            // A new record is fetched for every fifth value, so 7 values take two records and the
            // rest of the second is ignored. Field j = 1 starts at column 15, after its blank.
            const int j = static_cast<int>(i % 5);
            if (j == 0) rec = record();
            const auto v = fmt::read_real(fmt::field(rec, 2 + 13 * j, 12), 5);
            if (!v) input_error(kFile, line_, name, "not a number");
            // The stride lets a list along temperature fill one pressure row of an array whose
            // first index is contiguous.
            out[i * stride] = *v;
        }
    }

    i64 line() const { return line_; }

private:
    Run& r_;
    RecordFile& f_;
    i64 line_ = 0;
};

void check_count(i64 v, i64 lo, i64 hi, i64 line, const char* name) {
    if (v < lo || v > hi)
        input_error(kFile, line, name,
                    std::to_string(v) + " lies outside " + std::to_string(lo) + " to " + std::to_string(hi));
}

// The negated comparison rejects equal neighbours and NaN as well. Equal nodes would give a zero
// interval width, by which the lookups divide.
void check_increasing(const Arr<double>& a, i64 n, i64 line, const char* name) {
    for (i64 i = 2; i <= n; ++i)
        if (!(a(i) > a(i - 1)))
            input_error(kFile, line, name, "values must increase (entry " + std::to_string(i) + ")");
}

// The tolerance is relative only, so a zero matches nothing but zero; 0 C in both lists passes
// because both sides are 0.
bool same(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b)); }

// Bisection for the interval with v(kl) < x <= v(kr), or the end intervals.
void bracket_upper(const Arr<double>& v, i64 n, double x, i64& kl, i64& kr) {
    // Needs n of at least 2, or the loop would not end; the count checks in readco2tab guarantee
    // it. A value on a node goes to the interval ending there: with nodes 0, 1, 2, 3 and x = 2 the
    // result is kl = 2, kr = 3.
    kl = 1;
    kr = n;
    while (kr - kl != 1) {
        const i64 mid = kl + (kr - kl) / 2;
        if (v(mid) < x) kl = mid;
        else kr = mid;
    }
}

}  // namespace

void readco2tab(Run& r, RecordFile& f) {
    Co2Table& t = r.fl.co2;
    TableReader in(r, f);
    t.title = in.record().substr(0, 80);
    std::string rec = in.record();
    t.npk = in.integer(rec, 0, "NPK");
    t.ntk = in.integer(rec, 1, "NTK");
    check_count(t.npk, 2, kMaxNPK, in.line(), "NPK");
    check_count(t.ntk, 2, kMaxNTK, in.line(), "NTK");
    t.pkv.resize(t.npk);
    t.tkv.resize(t.ntk);
    in.reals(t.npk, "PKV", t.pkv.data());
    check_increasing(t.pkv, t.npk, in.line(), "PKV");
    in.reals(t.ntk, "TKV", t.tkv.data());
    check_increasing(t.tkv, t.ntk, in.line(), "TKV");
    t.den.resize(t.npk, t.ntk);
    t.vis.resize(t.npk, t.ntk);
    t.ent.resize(t.npk, t.ntk);
    for (i64 i = 1; i <= t.npk; ++i) {
        // One record group per pressure: density, viscosity and enthalpy across all temperatures,
        // written with stride npk into row i.
        in.reals(t.ntk, "DEN", &t.den(i, 1), t.npk);
        in.reals(t.ntk, "VIS", &t.vis(i, 1), t.npk);
        in.reals(t.ntk, "ENT", &t.ent(i, 1), t.npk);
    }
    rec = in.record();
    t.isa = in.integer(rec, 0, "ISA");
    t.nsa = in.integer(rec, 1, "NSA");
    t.third = in.integer(rec, 2, "third integer");
    // NSA is checked before ISA because it sets the upper limit of ISA. Together the limits keep
    // node (k + isa, k) inside the grid for every saturation point k.
    check_count(t.nsa, 2, std::min(kMaxNSA, t.ntk), in.line(), "NSA");
    check_count(t.isa, 0, t.npk - t.nsa, in.line(), "ISA");
    for (Arr<double>* a : {&t.tsa, &t.psa, &t.dsa, &t.vsa, &t.hsa}) a->resize(t.nsa);
    in.reals(t.nsa, "TSA", t.tsa.data());
    in.reals(t.nsa, "PSA", t.psa.data());
    in.reals(t.nsa, "DSA", t.dsa.data());
    in.reals(t.nsa, "VSA", t.vsa.data());
    in.reals(t.nsa, "HSA", t.hsa.data());
    // The lookups rely on the saturation line running through grid nodes.
    for (i64 k = 1; k <= t.nsa; ++k) {
        if (!same(t.tsa(k), t.tkv(k)))
            input_error(kFile, in.line(), "TSA",
                        "saturation temperature " + std::to_string(k) + " is not grid temperature " + std::to_string(k));
        if (!same(t.psa(k), t.pkv(k + t.isa)))
            input_error(kFile, in.line(), "PSA",
                        "saturation pressure " + std::to_string(k) + " is not grid pressure " +
                            std::to_string(k + t.isa));
    }
}

void load_co2tab(Run& r) {
    if (!RecordFile::exists(r.files.path(kFile))) {
        listing(r, " FILE *CO2TAB* DOES NOT EXIST --- STOP EXECUTION");
        stop(" FILE *CO2TAB* DOES NOT EXIST --- STOP EXECUTION");
    }
    listing(r, " FILE *CO2TAB*  EXISTS --- OPEN AS AN OLD FILE");
    RecordFile& f = r.files.get(kFile);
    f.open_old();
    f.rewind();
    readco2tab(r, f);
    f.close();
    const Co2Table& t = r.fl.co2;
    // The last saturation point serves as the critical point for the rest of the run, so the
    // saturation lists must end there.
    r.fl.crida.tc = t.tsa(t.nsa);
    r.fl.crida.pc = t.psa(t.nsa);
    const std::string pad(30, ' ');
    const std::string stars = " " + std::string(49, '*');
    listing(r, pad + stars);
    listing(r, pad + " *     CO2 PROPERTIES READ FROM FILE CO2TAB      *");
    listing(r, pad + " *         NPK=" + fmt::I(t.npk, 3) + ";  NTK=" + fmt::I(t.ntk, 3) + std::string(21, ' ') + "*");
    listing(r, pad + " *  P(1) = " + fmt::ES(t.pkv(1), 12, 5) + ";  P(" + fmt::I(t.npk, 3) + ") = " +
                   fmt::ES(t.pkv(t.npk), 12, 5) + "  *");
    listing(r, pad + " *  T(1) = " + fmt::ES(t.tkv(1), 12, 5) + ";  T(" + fmt::I(t.ntk, 3) + ") = " +
                   fmt::ES(t.tkv(t.ntk), 12, 5) + "  *");
    listing(r, pad + stars);
    setmaxt(r, t.tkv(t.ntk), r.drv.eosel.ie[16]);
}

// Works in K and MPa internally. At 26.85 C and 1e5 Pa, b is about 38.94 and D = 0.1 / (0.056646 -
// 0.000215), about 1.77. A zero or negative result becomes 1, while a small positive one is kept.
void co2_closed(double T, double P, double& D, double& H) {
    const double ta = T + 273.15;
    const double pm = P * 1e-6;
    const double b = std::pow(ta / 100.0, 3.3333333333);
    H = 1e6 * (0.001542 * ta + 1.667 - 41.35 / ta - 0.7948 * std::log10(ta) - 0.3571 * pm * (1.0 + 0.07576 * pm) / b) -
        364.256 + 788490.0;
    D = pm / (0.00018882 * ta - (0.0824 + 0.01249 * pm) * pm / b);
    if (D <= 0.0) D = 1.0;
    D = std::min(D, 1580.0);
}

bool ncg(const Co2Table& t, i64 ie16, double T, double P, double& D, double& V, double& H) {
    if (T < t.tkv(1) || T > t.tkv(t.ntk) || P < t.pkv(1) || P > t.pkv(t.npk)) {
        co2_closed(T, P, D, H);
        // The closed formulas share the table's enthalpy reference, so they take the
        // same shift; without it the enthalpy would jump by 302 kJ/kg at the grid edge.
        if (ie16 != 1) H -= 302192.0;
        V = visgas_kernel(T, P);
        return false;
    }
    i64 kl = 0, kr = 0, ll = 0, lr = 0;
    bracket_upper(t.tkv, t.ntk, T, kl, kr);
    bracket_upper(t.pkv, t.npk, P, ll, lr);
    // Corners run round the cell: 1 is low P and low T, 2 low P and high T, 3 high P and high T, 4
    // high P and low T. Liquid lies towards corner 4 and vapour towards corner 2.
    const i64 ci[5] = {0, ll, ll, lr, lr};
    const i64 ck[5] = {0, kl, kr, kr, kl};
    double fd[5], fv[5], fh[5];
    for (int c = 1; c <= 4; ++c) {
        fd[c] = t.den(ci[c], ck[c]);
        fv[c] = t.vis(ci[c], ck[c]);
        fh[c] = t.ent(ci[c], ck[c]);
    }
    const double rr = (T - t.tkv(kl)) / (t.tkv(kr) - t.tkv(kl));
    const double q = (P - t.pkv(ll)) / (t.pkv(lr) - t.pkv(ll));
    auto bilinear = [&](const double* f) {
        return (f[1] * (1.0 - q) + f[4] * q) * (1.0 - rr) + (f[2] * (1.0 - q) + f[3] * q) * rr;
    };
    auto set_sat = [&](int c, i64 k) {
        fd[c] = t.dsa(k);
        fv[c] = t.vsa(k);
        fh[c] = t.hsa(k);
    };
    bool tri_low = false, tri_high = false;
    // Nothing is replaced at or beyond the critical temperature or pressure. A marked corner 2
    // means the cell lies on the liquid side, where the stored liquid values already fit and only
    // the sign has to go.
    if (T >= t.tsa(t.nsa) || P >= t.psa(t.nsa) || fd[2] < 0.0) {
    } else if (fd[4] < 0.0) {
        // Only corner 4 touches the line, so the cell is vapour and that corner needs the vapour
        // values; otherwise liquid density would leak into the gas.
        set_sat(4, kl);
    } else if (fd[1] < 0.0) {
        // The line crosses this cell from corner 1 to corner 3. The straight chord between them
        // decides the phase, and a pressure equal to psl counts as liquid.
        const double psl = t.psa(kl) + (T - t.tsa(kl)) / (t.tsa(kr) - t.tsa(kl)) * (t.psa(kr) - t.psa(kl));
        if (P < psl) {
            set_sat(1, kl);
            set_sat(3, kr);
            tri_low = true;
        } else {
            fd[1] = -fd[1];
            fd[3] = -fd[3];
            tri_high = true;
        }
    }
    if (tri_low) {
        // Plane through corners 1, 2 and 3, all vapour. It returns x[1] at rr = q = 0, x[2] at rr
        // = 1, q = 0 and x[3] at rr = q = 1, so liquid corner 4 has no influence.
        auto f = [&](const double* x) { return x[1] + (x[2] - x[1]) * rr + (x[3] - x[2]) * q; };
        D = f(fd);
        V = f(fv);
        H = f(fh);
    } else if (tri_high) {
        // Plane through the liquid corners 1, 3 and 4, measured back from corner 3; at rr = 0, q =
        // 1 it gives x[4].
        auto f = [&](const double* x) { return x[3] + (x[4] - x[3]) * (1.0 - rr) + (x[1] - x[4]) * (1.0 - q); };
        D = f(fd);
        V = f(fv);
        H = f(fh);
    } else {
        for (int c = 1; c <= 4; ++c) fd[c] = std::fabs(fd[c]);
        D = bilinear(fd);
        V = bilinear(fv);
        H = bilinear(fh);
    }
    D = std::min(std::max(D, 1.0), 1580.0);
    if (ie16 != 1) H -= 302192.0;
    return true;
}

// At or above the last saturation temperature the critical pressure is returned. Below the first
// one, the first interval is extrapolated. Searching tkv with nsa points works because its first
// nsa entries match tsa.
void psco2(const Co2Table& t, double T, double& ps) {
    if (T >= t.tsa(t.nsa)) {
        ps = t.psa(t.nsa);
        return;
    }
    i64 kl = 0, kr = 0;
    bracket_upper(t.tkv, t.nsa, T, kl, kr);
    ps = t.psa(kl) + (T - t.tsa(kl)) / (t.tsa(kr) - t.tsa(kl)) * (t.psa(kr) - t.psa(kl));
}

void co2sat(const Co2Table& t, double T, double& d1, double& v1, double& h1, double& d2, double& v2, double& h2) {
    // Bracketed on the saturation points only: inside the line this is the same
    // interval as a search over the whole temperature grid, and above the critical
    // point it extrapolates the last interval instead of reading past the line.
    i64 kl = 0, kr = 0;
    bracket_upper(t.tkv, t.nsa, T, kl, kr);
    const double rr = (T - t.tkv(kl)) / (t.tkv(kr) - t.tkv(kl));
    const i64 il = kl + t.isa, ir = kr + t.isa;
    // The first set of results is the liquid side, read from the marked grid nodes, hence the
    // absolute values; the second set is the vapour side from the saturation lists.
    d1 = std::fabs(t.den(il, kl)) + rr * (std::fabs(t.den(ir, kr)) - std::fabs(t.den(il, kl)));
    v1 = t.vis(il, kl) + rr * (t.vis(ir, kr) - t.vis(il, kl));
    h1 = t.ent(il, kl) + rr * (t.ent(ir, kr) - t.ent(il, kl));
    d2 = t.dsa(kl) + rr * (t.dsa(kr) - t.dsa(kl));
    v2 = t.vsa(kl) + rr * (t.vsa(kr) - t.vsa(kl));
    h2 = t.hsa(kl) + rr * (t.hsa(kr) - t.hsa(kl));
}

namespace {
constexpr const char* kDate = "21 December 2026";
}

void ncg(Run& r, double T, double P, double& D, double& V, double& H, i64 n) {
    version<"NCG">(r, "1.0", kDate, "CO2 DENSITY, VISCOSITY AND ENTHALPY FROM THE CO2 PROPERTY TABLE");
    const bool inside = ncg(r.fl.co2, r.drv.eosel.ie[16], T, P, D, V, H);
    // The status word is shared by the whole run, so it is stored atomically for concurrent
    // lookups. Relaxed order suffices because no other data is published through it.
    std::atomic_ref<i64>(r.fl.incre.w2).store(inside ? 2 : 1, std::memory_order_relaxed);
    if (!inside) {
        double mu = 0.0;
        visgas(r, T, P, mu);
        V = mu;
    }
}

void psco2(Run& r, double T, double& ps) {
    version<"PSCO2">(r, "1.0", kDate, "CO2 SATURATION PRESSURE FROM THE CO2 PROPERTY TABLE");
    psco2(r.fl.co2, T, ps);
}

void co2sat(Run& r, double T, double& d1, double& v1, double& h1, double& d2, double& v2, double& h2) {
    version<"CO2SAT">(r, "1.0", kDate, "CO2 PROPERTIES ON BOTH SIDES OF THE SATURATION LINE");
    co2sat(r.fl.co2, T, d1, v1, h1, d2, v2, h2);
}

// load_co2tab passes ie[16], the same switch that makes ncg skip the enthalpy shift when it is 1.
// In that case the limit is 105 C whatever the table reaches.
void setmaxt(Run& r, double ttop, i64 ieopt) {
    if (ieopt == 1) {
        r.fl.maxtvalue = 105.0;
        screen(r, "       Running FLUMQ V2.1, maximum T(C) allowed =" + list_real(105.0));
    } else {
        r.fl.maxtvalue = ttop;
        screen(r, "        Running FLUMQ V2.1, maximum T(C) allowed =" + list_real(ttop));
    }
}

}  // namespace kx::fluid
