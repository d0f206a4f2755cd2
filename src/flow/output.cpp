// Printed flow output at print times, the flow plot files, the diffusive
// flow printout and the time-series files.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "flow/cycit_parts.hpp"

namespace kx::flow {

namespace {

using fmt::A;
using fmt::E;
using fmt::ES;
using fmt::F;
using fmt::I;

void lst(Run& r, const std::string& s) { r.out().write(s); }

// Read access to the element and connection arrays for the printers below, with the array sizes
// copied once by the constructor. Indices are 1-based. Phase words are read for state 1, the
// unperturbed one, so printed values are free of the increments behind the numerical derivatives.
// Phase 1 is printed as gas and phase 2 as liquid, while phase 3 supplies the solid salt
// saturation and the permeability reduction factor.
struct View {
    Run& r;
    i64 pw, nb, nk, nph, nsec, nk1;
    explicit View(Run& run) : r(run) {
        const auto& nn = r.drv.nn;
        pw = nn.phase_words;
        nb = nn.nb;
        nk = nn.nk;
        nph = nn.nph;
        nsec = nn.nsec;
        nk1 = nn.nk1;
    }
    double ph(i64 n, i64 p, i64 w) const { return r.fl.phase(n, 1, p, w, pw); }
    double S(i64 n, i64 p) const { return ph(n, p, 1); }
    // Mass fractions follow the nb leading words of a phase block: with nb 8, component 3 is word
    // 11.
    double X(i64 n, i64 p, i64 c) const { return ph(n, p, nb + c); }
    // Temperature is the first word after the blocks of all phases: with nph 3 and pw 12 it is
    // word 37.
    double T(i64 n) const { return r.fl.sec(n, 1, nph * pw + 1); }
    // With kon equal to 2 the primary array is taken as it stands. Otherwise the increment of the
    // running step is still apart in p2 and has to be added to get the present pressure.
    double P(i64 n) const {
        const i64 o = (n - 1) * nk1 + 1;
        return r.flw.konit.kon == 2 ? r.drv.p1(o) : r.drv.p1(o) + r.flw.p2(o);
    }
    // compo holds nph slots for each connection: with nph 3, connection 4 has its gas flow at 10
    // and its liquid flow at 11.
    double fg(i64 l) const { return r.flw.compo((l - 1) * nph + 1); }
    double fl(i64 l) const { return r.flw.compo((l - 1) * nph + 2); }
    // Component flow through connection l, each phase's fraction from its upstream element.
    double comp_flow(i64 l, i64 c) const {
        const i64 n1 = r.drv.c1(l), n2 = r.drv.c2(l);
        const double g = fg(l), q = fl(l);
        // A positive flow runs from the second element to the first, so n2 is then upstream. Gas
        // and liquid are tested apart because they can run against each other: g = -2 and q = 3
        // take the gas fraction from n1 and the liquid fraction from n2. A zero flow picks n1,
        // which does not matter as its product is zero. Callers skip connections with an element
        // number of 0 before they get here.
        const i64 ug = g > 0.0 ? n2 : n1, ul = q > 0.0 ? n2 : n1;
        return g * X(ug, 1, c) + q * X(ul, 2, c);
    }
};

// The separator: a rule of at signs and a line holding one blank.
void sep(Run& r) {
    lst(r, " " + std::string(131, '@'));
    lst(r, " ");
}

void time_block(Run& r) {
    lst(r, std::string(1, r.drv.ff));
    lst(r, std::string(10, ' ') + A(r.drv.title, 80));
    lst(r, "");
    lst(r, std::string(80, ' ') + "KCYC =" + I(r.drv.cyc.kcyc, 5) + "  -  ITER =" + I(r.drv.cyc.iter, 5) +
               "  -  TIME =" + ES(r.drv.cyc.sumtim, 12, 5));
}

void element_header(Run& r) {
    // The last two columns depend on ran2: gas and liquid density when it is 0, otherwise gas
    // density and the permeability modifier. The rows in print_output switch on the same test, so
    // both must change together.
    const bool mod = r.drv.ran2 != 0;
    lst(r, " ELEM.  INDEX   P" + std::string(9, ' ') + "T" + std::string(7, ' ') + "SG" + std::string(10, ' ') + "SS" +
               std::string(9, ' ') + "XNACL" + std::string(7, ' ') + "YH2OG" + std::string(7, ' ') + "XCO2aq" +
               std::string(7, ' ') + "PCAP" + std::string(7, ' ') + "k-red." +
               (mod ? std::string(5, ' ') + "DG" + std::string(4, ' ') + "PER.MOD."
                    : std::string(6, ' ') + "DG" + std::string(7, ' ') + "DL"));
    if (!mod)
        lst(r, std::string(14, ' ') + "(Pa)" + std::string(4, ' ') + "(deg-C)" + std::string(64, ' ') + "(Pa)" +
                   std::string(16, ' ') + "(kg/m3)" + std::string(4, ' ') + "(kg/m3)");
    else
        lst(r, std::string(14, ' ') + "(Pa)" + std::string(4, ' ') + "(deg.C)" + std::string(64, ' ') + "(Pa)" +
                   std::string(15, ' ') + "(kg/m3)");
}

void connection_header(Run& r) {
    lst(r, " ELEM1  ELEM2  INDEX   FLOH" + std::string(6, ' ') + "FLOH/FLOF" + std::string(7, ' ') + "FLOF" +
               std::string(7, ' ') + "FLO(NaCl)" + std::string(4, ' ') + "FLO(CO2)     " +
               "FLO(GAS)     FLO(aq.)     VEL(GAS)    VEL(LIQ.)");
    lst(r, std::string(22, ' ') + "(W)" + std::string(8, ' ') + "(J/kg)" + std::string(8, ' ') + "(kg/s)" +
               std::string(7, ' ') + "(kg/s)" + std::string(7, ' ') + "(kg/s)" + std::string(7, ' ') + "(kg/s)" +
               std::string(7, ' ') + "(kg/s)       (m/s)" + std::string(7, ' ') + "(m/s)");
}

void primary_header(Run& r) {
    lst(r, " ELEM.  INDEX   X2" + std::string(10, ' ') + "X3" + std::string(10, ' ') + "DX1" + std::string(9, ' ') +
               "DX2" + std::string(9, ' ') + "DX3" + std::string(9, ' ') + "DX4" + std::string(8, ' ') +
               "K(GAS)      K(LIQ.)" + std::string(4, ' ') + "VIS(GAS)    VIS(LIQ.)");
    lst(r, std::string(111, ' ') + "(Pa s)      (Pa s)");
}

void source_header(Run& r) {
    lst(r, " ELEMENT SOURCE INDEX      GENERATION RATE     ENTHALPY     FF(NaCl)     FF(CO2)      FF(GAS)      "
           "FF(aq.)       P(WB)");
    lst(r, std::string(29, ' ') + "(kg/s) OR (W)      (J/kg)" + std::string(59, ' ') + "(Pa)");
}

// Right-aligns a quoted name in w characters and puts a blank on either side. For Y(m) and w 10
// that is 4 blanks, 6 characters with the quotes and the 2 outer blanks, 12 in all. A name longer
// than w - 2 gets no padding, since a negative count is raised to 0.
std::string quoted(const std::string& s, int w) { return " " + A(std::string(std::max<int>(0, w - static_cast<int>(s.size()) - 2), ' ') + "\"" + s + "\"", w) + " "; }

// Creates both plot files and writes their title and variable names. print_output calls this once,
// on its first call, and plot_zone then appends one zone per print time. The names must stay in
// the order in which plot_zone writes its columns: three coordinates first, then 28 vector columns
// or 25 data columns.
void plot_heads(Run& r) {
    RecordFile& v = r.files.get("flowvector.tec");
    v.open_new();
    v.write("Title=\"KALVENTRIX V4.13omp : flowvector.tec: Liq & Gas Fluxes (kg/s/m^2), Pore Velocities (m/s), & Heat "
            "Fluxes (J/s/m2)\"");
    RecordFile& dt = r.files.get("flowdata.tec");
    dt.open_new();
    dt.write("Title=\"KALVENTRIX V4.13omp : flowdata.tec: P,T,SAT & Other Variables\"");
    auto head = [&](const std::vector<std::string>& names) {
        std::string l = "Variables= " + A("\"X(m)\"", 6);
        l += quoted("Y(m)", 10) + quoted("Z(m)", 10);
        for (const auto& s : names) l += quoted(s, 12);
        return l;
    };
    v.write(head({"FluxLiq", "FluxLiq_x", "FluxLiq_y", "FluxLiq_z", "PorVelLiq", "PorVelLiqX", "PorVelLiqY",
                  "PorVelLiqZ", "FluxGas", "FluxGas_X", "FluxGas_Y", "FluxGas_Z", "PorVelGas", "PorVelGasX",
                  "PorVelGasY", "PorVelGasZ", "CO2Flux", "CO2Flux_X", "CO2Flux_Y", "CO2Flux_Z", "NaClFlux",
                  "NaClFlux_X", "NaClFlux_Y", "NaClFlux_Z", "HeatFlux", "HeatFlux_X", "HeatFlux_Y", "HeatFlux_Z"}));
    dt.write(head({"P(Pa)", "T(C)", "SatGas", "SatLiq", "SatSalt", "XNaClliq", "XH2OGas", "XCO2Liq", "XH2OLiq",
                   "Pcap(Pa)", "DGas_kg/m3", "DLiq_kg/m3", "Porosity", "Perm_X(m2)", "Perm_Y(m2)", "Perm_Z(m2)",
                   "Krel_Gas", "Krel_Liq", "HGas(J/kg)", "HLiq(J/kg)", "VisGas_Pas", "VisLiq_Pas", "Cp(J/kg/C)",
                   "TC(W/m/C)", "  K-red  "}));
}

// Writes one zone to each plot file, both under the same zone line with the time and the grid
// sizes. Element values go out directly; vectors are first summed over the connections and then
// written element by element.
void plot_zone(Run& r, const View& v) {
    const auto& d = r.drv;
    const auto& f = r.flw;
    const std::string zone = "Zone T= \"" + ES(d.cyc.sumtim, 14, 8) + " sec\" I=" + I(d.plotting.nx, 8) + " J=" +
                             I(d.plotting.ny, 8) + " K=" + I(d.plotting.nz, 8) + " F=Point";
    RecordFile& dt = r.files.get("flowdata.tec");
    dt.write(zone);
    auto xyz = [&](i64 n) {
        return " " + ES(d.xyz1(n), 18, 11) + " " + ES(d.xyz2(n), 18, 11) + " " + ES(d.xyz3(n), 18, 11) + " ";
    };
    auto data_row = [&](i64 n) {
        const double sl = v.S(n, 2);
        // Without liquid the salt fraction is reported as 0 instead of whatever the liquid block
        // holds. The gas and CO2 fractions below need the third component and are 0 in a
        // two-component run.
        const double xnacl = sl > 0.0 ? v.X(n, 2, 2) : 0.0;
        const double xh2og = v.nk == 3 ? v.X(n, 1, 1) : 0.0;
        const double xco2 = v.nk == 3 ? v.X(n, 2, 3) : 0.0;
        // Word 3 of phase 3 carries the permeability reduction factor, not a viscosity. It scales
        // the three permeabilities below and is also written by itself as the last column.
        const double kred = v.ph(n, 3, 3);
        // The order follows the name list in plot_heads. Water in the liquid is what the other two
        // leave: CO2 at 0.05 and salt at 0.15 give 0.80.
        const double vals[25] = {v.P(n), v.T(n), v.S(n, 1), sl, v.S(n, 3), xnacl, xh2og, xco2, 1.0 - xco2 - xnacl,
                                 v.ph(n, 2, 6), v.ph(n, 1, 4), v.ph(n, 2, 4), d.e4(n),
                                 r.drv.perm(1, n, 1) * kred, r.drv.perm(2, n, 1) * kred, r.drv.perm(3, n, 1) * kred,
                                 v.ph(n, 1, 2), v.ph(n, 2, 2), v.ph(n, 1, 5), v.ph(n, 2, 5), v.ph(n, 1, 3),
                                 v.ph(n, 2, 3), d.coefcprk_elem(n), d.thermcon_elem(n), kred};
        std::string l = xyz(n);
        for (double x : vals) l += ES(x, 14, 6);
        dt.write(l);
    };
    if (d.plotting.format == 1) {
        const i64 np = d.plotting.nx * d.plotting.ny * d.plotting.nz;
        // In this format row maps grid positions to element numbers. The loop ends at the shorter
        // of the grid and the map, and entries outside 1 to nel write no row.
        for (i64 k = 1; k <= np && k <= d.plotting.row.size(); ++k) {
            const i64 n = d.plotting.row(k);
            if (n >= 1 && n <= d.nn.nel) data_row(n);
        }
    } else {
        for (i64 n = 1; n <= d.nn.nel; ++n) data_row(n);
    }
    // Vectors of each element: the sum over its connections, in connection order, of each
    // connection's flow times half the unit vector from its second to its first node (over the
    // interface area for the fluxes). A connection counts once for each of its elements.
    const i64 nel = d.nn.nel;
    // Slot 0 is unused so that element numbers index directly. The 21 sums are seven quantities
    // with x, y and z each, stored as 3 * k + c.
    std::vector<std::array<double, 21>> vec(static_cast<std::size_t>(nel + 1), std::array<double, 21>{});
    for (i64 l = 1; l <= d.nn.ncon; ++l) {
        const i64 a = d.c1(l), b = d.c2(l);
        if (a <= 0 || b <= 0) continue;
        const double dx[3] = {d.xyz1(a) - d.xyz1(b), d.xyz2(a) - d.xyz2(b), d.xyz3(a) - d.xyz3(b)};
        // The factor 2 makes dx / len half a unit vector. With nodes 10 m apart along x, an area
        // of 4 and a flow of 8, each of the two elements gets 0.5 / 4 * 8 = 1, so an element with
        // the same flow through two opposite faces sums to 2, the flux 8 / 4. Coincident nodes
        // would divide zero by zero; a length of 1 makes their share 0.
        double len = 2.0 * std::sqrt(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]);
        if (len == 0.0) len = 1.0;
        const double area = d.c5(l);
        // The order matches the vector names in plot_heads. Entries 1 and 3 are pore velocities,
        // which are already per area and therefore take d1 below; the five flows take d2. In a
        // two-component run the CO2 flow is 0.
        const double q[7] = {v.fl(l), f.porvel((l - 1) * v.nph + 2), v.fg(l), f.porvel((l - 1) * v.nph + 1),
                             v.nk == 2 ? 0.0 : v.comp_flow(l, 3), v.comp_flow(l, 2), f.c8(l)};
        for (i64 n : {a, b}) {
            if (n == b && a == b) break;
            auto& w = vec[static_cast<std::size_t>(n)];
            for (int c = 0; c < 3; ++c) {
                // A connection without area adds nothing to the fluxes but still counts for the
                // pore velocities.
                const double d1 = dx[c] / len, d2 = area != 0.0 ? d1 / area : 0.0;
                for (int k = 0; k < 7; ++k)
                    w[static_cast<std::size_t>(3 * k + c)] += q[k] * (k == 1 || k == 3 ? d1 : d2);
            }
        }
    }
    RecordFile& vf = r.files.get("flowvector.tec");
    vf.write(zone);
    for (i64 n = 1; n <= nel; ++n) {
        const auto& w = vec[static_cast<std::size_t>(n)];
        std::string l = xyz(n);
        for (std::size_t k = 0; k < 7; ++k) {
            // The magnitude is taken from the summed vector, so opposing contributions cancel
            // before it is formed: sums of 3, 4 and 0 give 5.
            const double x = w[3 * k], y = w[3 * k + 1], z = w[3 * k + 2];
            l += ES(std::sqrt(x * x + y * y + z * z), 14, 6) + ES(x, 14, 6) + ES(y, 14, 6) + ES(z, 14, 6);
        }
        vf.write(l);
    }
}

// Prints one row per connection with a column for each pair in cols, the same list that drives the
// headings. With mop24 equal to 1 there is a column for each phase and component, 9 for three of
// both. With 0 the phase 2 slots are printed under the label all, one per component. Other values
// leave just the page heading.
void outdf(Run& r) {
    auto& d = r.drv;
    if (++r.flw.outdf_calls == 1)
        r.vers.call("OUTDF", "OUTDF      1.0      21 December  2026", "PRINT DIFFUSIVE MASS FLOWS");
    lst(r, std::string(1, d.ff));
    lst(r, std::string(10, ' ') + A(d.title, 80));
    lst(r, "");
    lst(r, std::string(80, ' ') + "KCYC =" + I(d.cyc.kcyc, 7) + "  - ITER =" + I(d.cyc.iter, 5) + "  -  TIME =" +
               ES(d.cyc.sumtim, 12, 5));
    lst(r, " MASS FLOW RATES (KG/S) FROM DIFFUSION");
    lst(r, "");
    const i64 mop24 = d.svz.mop[24];
    if (mop24 != 0 && mop24 != 1) return;
    const auto& nn = d.nn;
    // Five labels are available, so phase and component numbers used as columns must not exceed 5.
    static const char* sub[5] = {"-1-", "-2-", "-3-", "-4-", "-5-"};
    std::vector<std::pair<i64, i64>> cols;  // (phase, component)
    if (mop24 == 1) {
        for (i64 p = 1; p <= nn.nph; ++p)
            for (i64 k = 1; k <= nn.nk; ++k) cols.push_back({p, k});
    } else {
        for (i64 k = 1; k <= nn.nk; ++k) cols.push_back({2, k});
    }
    auto heads = [&]() {
        std::string a = " ELEM1 ELEM2", b(12, ' ');
        for (std::size_t c = 0; c < cols.size(); ++c) {
            if (c > 0 && c % 10 == 0) {
                lst(r, a);
                a.clear();
            }
            a += "  PHASE COMP";
            const std::string s1 = mop24 == 1 ? sub[cols[c].first - 1] : "all";
            b += "   " + s1 + "  " + std::string(sub[cols[c].second - 1]) + " ";
        }
        lst(r, a);
        lst(r, b);
        lst(r, "");
    };
    heads();
    for (i64 l = 1; l <= nn.ncon; ++l) {
        // The test uses the connection number and comes before the skip below, so pages turn at
        // 53, 110 and so on even if some connections print no row.
        if (l % 57 == 53) {
            lst(r, std::string(1, d.ff));
            heads();
        }
        if (d.c1(l) == 0 || d.c2(l) == 0) continue;
        std::string s = " " + A(d.e1(d.c1(l)), 5) + " " + A(d.e1(d.c2(l)), 5);
        for (std::size_t c = 0; c < cols.size(); ++c) {
            if (c > 0 && c % 10 == 0) {
                lst(r, s);
                s.clear();
            }
            const auto [p, k] = cols[c];
            // The component index runs fastest, then the phase, then the connection. With three
            // phases and three components, connection 2, phase 2, component 1 is at (3 + 2 - 1) *
            // 3 + 1 = 13.
            s += " " + ES(r.flw.fmoldif(((l - 1) * nn.nph + p - 1) * nn.nk + k), 12, 5);
        }
        lst(r, s);
    }
    lst(r, " " + std::string(131, '@'));
}

}  // namespace

namespace {

// Prints according to the last digit of kdata. Below 4 the element table is printed, from 2 on
// also the connections and the diffusive flows, and at 3 also the primary variables. From 4 on the
// plot files take the place of these tables. Sources are printed in either case when there are
// some. A kdata of 13 acts like 3.
void print_output(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    const auto& nn = d.nn;
    View v(r);
    const i64 L = d.dop.kdata % 10;
    if (++f.out_calls == 1) {
        r.vers.call("OUT", "OUT        1.0      21 December  2026", "PRINTED OUTPUT OF ELEMENT, CONNECTION AND GENERATION DATA");
        if (L >= 4) plot_heads(r);
    }
    // Largest absolute increment of each primary variable over the elements, indexed from 1. At
    // most four are tracked, and the summary line shows the first three.
    double dxm[5] = {0, 0, 0, 0, 0};
    for (i64 n = 1; n <= nn.nel; ++n)
        for (i64 k = 1; k <= nn.nk1 && k <= 4; ++k) dxm[k] = std::max(dxm[k], std::fabs(f.p2((n - 1) * nn.nk1 + k)));
    const bool diffusion = nn.nk != 1 && nn.nb >= 8;
    if (L < 4) {
        lst(r, std::string(1, d.ff));
        lst(r, " " + A(d.title, 80));
        lst(r, "");
        lst(r, std::string(10, ' ') + "OUTPUT DATA AFTER (" + I(d.cyc.kcyc, 4) + "," + I(d.cyc.iter, 3) + ")-" +
                   I(f.konit.kon, 1) + "-TIME STEPS" + std::string(52, ' ') + "THE TIME IS " +
                   ES(d.cyc.sumtim / 86400.0, 12, 5) + " DAYS");
        sep(r);
        lst(r, "  TOTAL TIME     KCYC   ITER  ITERC   KON        DX1M" + std::string(9, ' ') + "DX2M" +
                   std::string(9, ' ') + "DX3M" + std::string(10, ' ') + "MAX. RES." + std::string(6, ' ') +
                   "NER    KER        DELTEX");
        lst(r, " " + ES(d.cyc.sumtim, 12, 5) + I(d.cyc.kcyc, 7) + I(d.cyc.iter, 7) + I(d.cyc.iterc, 7) +
                   I(f.konit.kon, 6) + "     " + E(dxm[1], 13, 5) + E(dxm[2], 13, 5) + E(dxm[3], 13, 5) + "  " +
                   E(d.contst.rerm, 13, 5) + "    " + I(d.contst.nerm, 4) + I(d.contst.kerm, 6) + "     " +
                   E(d.dtdm.deltex, 13, 5));
        sep(r);
        element_header(r);
        lst(r, "");
        for (i64 n = 1; n <= nn.nel; ++n) {
            // The first page also holds the summary, so it ends after element 44; later pages take
            // 57 elements each.
            if (n % 57 == 45) {
                lst(r, std::string(1, d.ff));
                element_header(r);
            }
            const double sl = v.S(n, 2);
            std::string l = " " + A(d.e1(n), 5) + I(n, 6) + " " + E(v.P(n), 11, 5) + " " + F(v.T(n), 6, 2) + " " +
                            E(v.S(n, 1), 11, 5) + " " + E(v.S(n, 3), 11, 5) + " " +
                            E(sl > 0.0 ? v.X(n, 2, 2) : 0.0, 11, 5) + " " + E(nn.nk == 3 ? v.X(n, 1, 1) : 0.0, 11, 5) +
                            " " + E(nn.nk == 3 ? v.X(n, 2, 3) : 0.0, 11, 5) + " " + E(v.ph(n, 2, 6), 11, 5);
            if (d.ran2 == 0)
                l += " " + E(v.ph(n, 3, 3), 11, 5) + F(v.ph(n, 1, 4), 8, 2) + "  " + F(v.ph(n, 2, 4), 8, 2);
            else
                l += " " + E(v.ph(n, 3, 3), 10, 4) + F(v.ph(n, 1, 4), 8, 2) + " " + E(d.e7(n), 10, 4);
            lst(r, l);
        }
        sep(r);
        if (L >= 2) {
            time_block(r);
            connection_header(r);
            lst(r, "");
            for (i64 l = 1; l <= nn.ncon; ++l) {
                if (l % 57 == 54) {
                    lst(r, std::string(1, d.ff));
                    connection_header(r);
                }
                // Must come before the row is built, because comp_flow reads the fractions of both
                // elements.
                if (d.c1(l) == 0 || d.c2(l) == 0) continue;
                // Sums all phases but the last, so with nph 3 it is gas plus liquid. Opposite
                // flows of 2 and -2 cancel, and the enthalpy column then shows 0 rather than a
                // division by zero.
                double flof = 0.0;
                for (i64 p = 1; p <= nn.nph - 1; ++p) flof += f.compo((l - 1) * nn.nph + p);
                const double floh = f.c8(l);
                lst(r, fmt::AR(A(d.c9(l), 5), 6) + fmt::AR(A(d.c10(l), 5), 7) + I(l, 6) + " " + ES(floh, 12, 5) + " " +
                           ES(flof == 0.0 ? 0.0 : floh / flof, 12, 5) + " " + ES(flof, 12, 5) + " " +
                           ES(v.comp_flow(l, 2), 12, 5) + " " + ES(nn.nk == 2 ? 0.0 : v.comp_flow(l, 3), 12, 5) + " " +
                           ES(v.fg(l), 12, 5) + " " + ES(v.fl(l), 12, 5) + " " + ES(f.porvel((l - 1) * nn.nph + 1), 12, 5) +
                           " " + ES(f.porvel((l - 1) * nn.nph + 2), 12, 5));
            }
            sep(r);
            if (diffusion) outdf(r);
        }
        if (L == 3) {
            time_block(r);
            primary_header(r);
            for (i64 n = 1; n <= nn.nel; ++n) {
                if (n % 57 == 54) {
                    lst(r, std::string(1, d.ff));
                    primary_header(r);
                }
                // Slots 1 to 3 take primary variables and 4 to 7 the increments; slots that the
                // run does not fill stay 0. Printing starts at slot 2, as the header starts with
                // X2.
                double w[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                for (i64 k = 1; k <= nn.nk && k <= 3; ++k) w[k] = d.p1((n - 1) * nn.nk1 + k);
                for (i64 k = 1; k <= nn.neq && k + 3 <= 7; ++k) w[k + 3] = f.p2((n - 1) * nn.nk1 + k);
                std::string l = " " + A(d.e1(n), 5) + I(n, 6);
                for (int k : {2, 3, 4, 5, 6, 7}) l += " " + ES(w[k], 12, 5);
                l += " " + ES(v.ph(n, 1, 2), 12, 5) + " " + ES(v.ph(n, 2, 2), 12, 5) + " " + ES(v.ph(n, 1, 3), 12, 5) +
                     " " + ES(v.ph(n, 2, 3), 12, 5);
                lst(r, l);
            }
            sep(r);
        }
    } else {
        plot_zone(r, v);
        if (diffusion) outdf(r);
    }
    if (nn.nogn == 0) return;
    time_block(r);
    source_header(r);
    lst(r, "");
    // Running totals for wells made of several layers: the rate, and enthalpy and fractions
    // weighted by rate. They must be cleared after each printed total and at a well with a single
    // layer, or one well would leak into the next.
    double srate = 0.0, sh = 0.0, sna = 0.0, sco = 0.0;
    for (i64 m = 1; m <= nn.nogn; ++m) {
        if (m % 57 == 54) {
            lst(r, std::string(1, d.ff));
            source_header(r);
        }
        const i64 n = d.g9(m);
        if (n == 0) continue;
        const double rate = f.g16(m);
        double ffna = 0.0, ffco = 0.0;
        std::string row;
        const std::string head = "  " + A(d.g4(m), 5) + "   " + A(d.g5(m), 5) + "   " + I(m, 7) + "     " + ES(rate, 12, 5) + "  ";
        // An injected fluid is a single component, so its fraction is 1 for code 2 (NaCl) or code
        // 3 (CO2), and both stay 0 for other codes.
        if (rate > 0.0) {
            if (d.g12(m) == 2) ffna = 1.0;
            if (d.g12(m) == 3) ffco = 1.0;
            row = head + " " + ES(d.g8(m), 12, 5) + " " + ES(ffna, 12, 5) + " " + ES(ffco, 12, 5);
        } else {
            // For production g26 holds the phase shares left by the source routines. With shares
            // 0.25 gas and 0.75 liquid and CO2 fractions 0.96 and 0.04, the stream has 0.24 + 0.03
            // = 0.27. With both shares zero the fractions stay 0.
            const double fg = f.g26(1, m), fa = f.g26(2, m), s = fg + fa;
            if (s != 0.0) {
                ffna = (fg * v.X(n, 1, 2) + fa * v.X(n, 2, 2)) / s;
                if (nn.nk == 3) ffco = (fg * v.X(n, 1, 3) + fa * v.X(n, 2, 3)) / s;
            }
            row = head + " " + ES(d.g8(m), 12, 5) + " " + ES(ffna, 12, 5) + " " + ES(ffco, 12, 5) + " " +
                  ES(fg, 12, 5) + " " + ES(fa, 12, 5);
            // The wellbore pressure means something only for a well on deliverability with a
            // nonzero productivity index, so other rows end earlier.
            if (d.g12(m) == nn.nk1 + 1 && d.g13(m) > 1e-16) row += " " + ES(d.g14(m), 12, 5);
        }
        lst(r, row);
        if (d.g12(m) == nn.nk1 + 1 && nn.nogn > 1) {
            // Layers of one deliverability well carry the same source name; the next source is
            // compared only when there is one.
            const bool same_prev = m > 1 && d.g5(m - 1) == d.g5(m);
            const bool same_next = m < nn.nogn && d.g5(m + 1) == d.g5(m);
            // Layers have to be neighbours in the source list. Rates of -2 and -6 with enthalpies
            // 1.0e6 and 2.0e6 add up to -8 and -14e6, and the last layer prints the average of
            // 1.75e6.
            if (same_prev || same_next) {
                srate += rate;
                sh += rate * d.g8(m);
                sna += rate * ffna;
                sco += rate * ffco;
                if (!same_next) {
                    // A zero total is replaced by 1 as divisor, so the averages stay finite.
                    const double dv = srate == 0.0 ? 1.0 : srate;
                    // A producing well's negative total does not fit ES12.6; one digit fewer keeps the column.
                    const std::string total = srate < 0.0 ? ES(srate, 12, 5) : ES(srate, 12, 6);
                    lst(r, " ***** SOURCE  <" + A(d.g5(m), 5) + ">  ***** " + total + "   " +
                               ES(sh / dv, 12, 6) + " " + ES(sna / dv, 12, 6) + " " + ES(sco / dv, 12, 6));
                    lst(r, "");
                    srate = sh = sna = sco = 0.0;
                }
            } else {
                srate = sh = sna = sco = 0.0;
            }
        }
    }
    if (L <= 3) sep(r);
}

}  // namespace

// print_output returns early in a run without sources, so the flush belongs here, where it is
// reached either way.
void out(Run& r) {
    print_output(r);
    // A long run is followed in its files: every printout reaches the disk.
    r.files.flush_all();
}

// Appends one record for the present time to each of FOFT, COFT and GOFT that has something
// selected. Each block gathers its items first and leaves the layout to write_line.
void fgtab(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    const auto& nn = d.nn;
    View v(r);
    const bool first = ++f.fgtab_calls == 1;
    if (first) {
        r.vers.call("FGTAB_FLUMQ", "FGTAB_FLUMQ 1.0     21 December  2026", "WRITE TIME SERIES OF ELEMENTS, CONNECTIONS AND SOURCES");
        f.nogu = 0;
    }
    struct Item {
        i64 index;
        std::vector<double> vals;
    };
    // Opens the file at its first record, so a series with nothing selected creates no file. A
    // record starts with cycle and time and breaks after 100 items; continuation lines carry items
    // only. 250 items give lines of 100, 100 and 50.
    auto write_line = [&](const char* file, const std::vector<Item>& items) {
        RecordFile& out = r.files.get(file);
        if (!out.is_open()) out.open_new();
        std::string l = I(d.cyc.kcyc, 7) + " , " + ES(d.cyc.sumtim, 13, 6);
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k > 0 && k % 100 == 0) {
                out.write(l);
                l.clear();
            }
            l += " , " + I(items[k].index, 8);
            for (double x : items[k].vals) l += " , " + ES(x, 12, 5);
        }
        out.write(l);
    };
    if (d.fgt1.nfoft_found > 0) {
        std::vector<Item> it;
        for (i64 k = 1; k <= d.fgt1.nfoft; ++k) {
            const i64 n = d.fgt1.foft_index[static_cast<std::size_t>(k)];
            // An index of 0 marks an entry without an element, which is left out. The selection
            // lists are read from index 1.
            if (n == 0) continue;
            const i64 o = (n - 1) * nn.nk1;
            it.push_back({n, {d.p1(o + 1), v.X(n, 2, 3), v.S(n, 1), v.X(n, 2, 2), v.S(n, 3), d.p1(o + nn.nk1)}});
        }
        write_line("FOFT", it);
    }
    if (d.fgt3.ncoft_found > 0) {
        std::vector<Item> it;
        for (i64 k = 1; k <= d.fgt3.ncoft; ++k) {
            const i64 l = d.fgt3.coft_index[static_cast<std::size_t>(k)];
            if (l == 0) continue;
            const i64 n1 = d.c1(l), n2 = d.c2(l);
            const double g = v.fg(l), q = v.fl(l);
            // A zero flow counts as coming from n2 here and from n1 in comp_flow. The results
            // agree, because the fraction is multiplied by zero.
            const i64 ug = g >= 0.0 ? n2 : n1, ul = q >= 0.0 ? n2 : n1;
            it.push_back({l, {g, q, g * v.X(ug, 1, 3) + q * v.X(ul, 2, 3), f.c8(l)}});
        }
        write_line("COFT", it);
    }
    if (nn.nogn > 0) {
        std::vector<Item> it;
        // Collects one source, identified in the record by its element number and not by its
        // source number. The CO2 fraction is weighted by the gas and liquid shares, and is 0 when
        // both are missing.
        auto add = [&](i64 m) {
            const i64 n = d.g9(m);
            if (n == 0) return;
            const double fg = f.g26(1, m), fa = f.g26(2, m);
            const double xc = fg + fa == 0.0 ? 0.0 : (fg * v.X(n, 1, 3) + fa * v.X(n, 2, 3)) / (fg + fa);
            it.push_back({n, {f.g16(m), d.g8(m), xc, fg, d.g14(m)}});
        };
        // An ngoft of -1 selects every source; otherwise the listed ones are used if at least one
        // was found.
        if (d.fgt1.ngoft == -1) {
            for (i64 m = 1; m <= nn.nogn; ++m) add(m);
        } else if (d.fgt1.ngoft_found > 0) {
            for (i64 k = 1; k <= d.fgt1.ngoft; ++k) {
                const i64 m = d.fgt1.goft_index[static_cast<std::size_t>(k)];
                if (m != 0) add(m);
            }
        }
        // The first call fixes how many sources GOFT reports. Later records are cut to that
        // number, and if the first call had none, GOFT is not written at all.
        if (first) f.nogu = static_cast<i64>(it.size());
        if (f.nogu > 0) {
            if (static_cast<i64>(it.size()) > f.nogu) it.resize(static_cast<std::size_t>(f.nogu));
            write_line("GOFT", it);
        }
    }
}

}  // namespace kx::flow
