/*
 * Computes a CO2 property table from the reference equations and formats it as text records.
 * co2tab_default_grid supplies the axes; co2tab_records rounds them, solves the saturation line,
 * inserts its pressures between the low and high ones, and then evaluates every node. The record
 * order and column widths must match what readco2tab expects. Failures are thrown before any
 * record is built.
 */
#include "fluid/co2_table_gen.hpp"

#include <cmath>
#include <stdexcept>

#include "common/fixed_format.hpp"
#include "fluid/co2_reference.hpp"

namespace kx::fluid {

namespace {

// Values as the file holds them (ES12.5), so that the saturation temperatures and
// pressures equal the grid nodes exactly after reading.
double rounded(double v) {
    const auto x = fmt::read_real(fmt::ES(v, 12, 5), 5);
    return x ? *x : v;
}

// The last value always closes its record, so the next list starts on a fresh one: 7 values give
// records of 5 and 2. An empty list writes nothing.
void put_list(std::vector<std::string>& out, const std::vector<double>& v) {
    std::string rec;
    for (std::size_t i = 0; i < v.size(); ++i) {
        rec += ' ';
        rec += fmt::ES(v[i], 12, 5);
        if (i % 5 == 4 || i + 1 == v.size()) {
            out.push_back(rec);
            rec.clear();
        }
    }
}

struct Node {
    double d, v, h;
};

Node node(double TK, double rho) {
    return {rho, co2ref::viscosity(TK, rho), co2ref::at(TK, rho).h + kCo2TabEnthalpyShift};
}

}  // namespace

// The default axes have 32 saturation temperatures, 17 low pressures and 101 high ones, which
// makes 150 pressures by 84 temperatures. The low list ends at 3.25 MPa, below the saturation
// pressure at 0 C, and the high list starts at 7.4 MPa, just above critical.
Co2TabGrid co2tab_default_grid() {
    Co2TabGrid g;
    for (int t = 0; t <= 30; ++t) g.t_sat.push_back(t);
    g.t_sat.push_back(co2ref::Tc - 273.15);
    for (double p : {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.75}) g.p_low.push_back(p * 1e6);
    for (int i = 0; i <= 9; ++i) g.p_low.push_back((1.0 + 0.25 * i) * 1e6);
    for (int i = 74; i <= 120; ++i) g.p_high.push_back(i * 1e5);
    for (int i = 25; i <= 40; ++i) g.p_high.push_back(i * 5e5);
    for (int i = 21; i <= 40; ++i) g.p_high.push_back(i * 1e6);
    for (int i = 42; i <= 60; i += 2) g.p_high.push_back(i * 1e6);
    for (int i = 65; i <= 100; i += 5) g.p_high.push_back(i * 1e6);
    for (int t = 32; t <= 40; ++t) g.t_high.push_back(t);
    for (int t = 42; t <= 60; t += 2) g.t_high.push_back(t);
    for (int t = 65; t <= 150; t += 5) g.t_high.push_back(t);
    for (int t = 160; t <= 300; t += 10) g.t_high.push_back(t);
    return g;
}

std::vector<std::string> co2tab_records(const Co2TabGrid& g) {
    const std::size_t nsa = g.t_sat.size();
    std::vector<double> tkv, pkv, psat(nsa), rl(nsa), rv(nsa);
    for (double t : g.t_sat) tkv.push_back(rounded(t));
    for (double t : g.t_high) tkv.push_back(rounded(t));
    for (double p : g.p_low) pkv.push_back(rounded(p));
    const std::size_t isa = pkv.size();
    for (std::size_t k = 0; k < nsa; ++k) {
        // Saturation is solved at the rounded temperature, so the pressure belongs to the node a
        // reader will see.
        const double TK = tkv[k] + 273.15;
        if (k + 1 == nsa) {
            // The solver covers only temperatures below critical, so the last point takes the
            // critical constants, with one density for both phases.
            psat[k] = rounded(co2ref::pc);
            rl[k] = rv[k] = co2ref::rhoc;
        } else {
            double ps = 0;
            if (!co2ref::saturation(TK, rl[k], rv[k], ps))
                throw std::runtime_error("CO2 saturation did not converge at " + std::to_string(tkv[k]) + " C");
            psat[k] = rounded(ps);
        }
        pkv.push_back(psat[k]);
    }
    for (double p : g.p_high) pkv.push_back(rounded(p));
    // Rounding to six digits can merge close values, and a custom grid can overlap the saturation
    // pressures; either would break the bracketing in the lookups.
    for (std::size_t i = 1; i < pkv.size(); ++i)
        if (!(pkv[i] > pkv[i - 1])) throw std::runtime_error("CO2 table pressures do not increase");
    for (std::size_t i = 1; i < tkv.size(); ++i)
        if (!(tkv[i] > tkv[i - 1])) throw std::runtime_error("CO2 table temperatures do not increase");

    const std::size_t npk = pkv.size(), ntk = tkv.size();
    std::vector<std::string> out;
    out.push_back("CO2TAB Span-Wagner/Fenghour; h(ideal gas, 25 C, 1 atm) = 809.5 kJ/kg");
    // The reader keeps 80 characters of title, so the record is padded to that width.
    out.back().resize(80, ' ');
    out.push_back(fmt::I(static_cast<long>(npk), 5) + fmt::I(static_cast<long>(ntk), 5));
    put_list(out, pkv);
    put_list(out, tkv);
    for (std::size_t i = 0; i < npk; ++i) {
        std::vector<double> d(ntk), v(ntk), h(ntk);
        for (std::size_t k = 0; k < ntk; ++k) {
            // The critical column is evaluated at the critical temperature itself, where
            // the pressure rises monotonically with density.
            const double TK = (k + 1 == nsa) ? co2ref::Tc : tkv[k] + 273.15;
            // Saturation nodes form a diagonal: with isa = 17, temperature index 3 meets its own
            // pressure at row 20, counting from zero. The known liquid density is used there
            // because a density search at exactly the vapour pressure could settle on either
            // phase.
            const bool liquid_sat = k < nsa && i == isa + k;
            // A saturation node carries the liquid side, marked by a negative density.
            const Node n = liquid_sat ? node(TK, rl[k]) : node(TK, co2ref::density(TK, pkv[i]));
            d[k] = liquid_sat ? -n.d : n.d;
            v[k] = n.v;
            h[k] = n.h;
        }
        put_list(out, d);
        put_list(out, v);
        put_list(out, h);
    }
    // ISA counts the pressures below the first saturation pressure, which is the offset readco2tab
    // uses to pair saturation point k with pressure k + ISA.
    out.push_back(fmt::I(static_cast<long>(isa), 5) + fmt::I(static_cast<long>(nsa), 5) + fmt::I(0, 5));
    std::vector<double> dsa(nsa), vsa(nsa), hsa(nsa);
    for (std::size_t k = 0; k < nsa; ++k) {
        // These lists carry the vapour side, completing the liquid values on the grid diagonal.
        // Their densities stay positive, since only grid nodes are marked.
        const Node n = node(k + 1 == nsa ? co2ref::Tc : tkv[k] + 273.15, rv[k]);
        dsa[k] = n.d;
        vsa[k] = n.v;
        hsa[k] = n.h;
    }
    // The first nsa grid temperatures are reused, and psat holds the same rounded values as the
    // pressure axis, so the reader's node comparison succeeds.
    put_list(out, std::vector<double>(tkv.begin(), tkv.begin() + static_cast<long>(nsa)));
    put_list(out, psat);
    put_list(out, dsa);
    put_list(out, vsa);
    put_list(out, hsa);
    return out;
}

}  // namespace kx::fluid
