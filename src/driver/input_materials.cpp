// Material blocks of the flow input: ROCKS, RPCAP, INDOM and CHEMP.
#include <cstdio>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "driver/input_blocks.hpp"

namespace kx::driver::inp {

namespace {

constexpr i64 MAX_ROCKS = 100;   // the 101st slot takes the block's blank end record

std::size_t z(i64 i) { return static_cast<std::size_t>(i); }

// An integer in columns 1-5 and seven reals 10.4 in columns 11-80.
i64 type_and_seven(const Rec& rec, const std::string& what, std::array<double, 8>& p) {
    const i64 type = get_int(rec, 1, 5, what + " type");
    // Values land in p[1] to p[7] from column 1 + 10k on, so k = 1 reads columns 11-20 and k = 7
    // columns 71-80; p[0] is left alone.
    for (int k = 1; k <= 7; ++k)
        p[z(k)] = get_real(rec, 1 + 10 * k, 10, 4, what + " parameter " + std::to_string(k));
    return type;
}

std::string show(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

// Rock values that no material can have stop the run. SEED carries the seeds,
// scale and shift of the permeability modifiers in these fields, and REFCO a
// reference temperature in POR: those keep whatever they hold.
void check_rock(const Run& r, const Rec& rec, i64 m) {
    const auto& d = r.drv;
    const std::string& name = d.soch[z(m)];
    if (name == "SEED ") return;
    auto bad = [&](int col, const std::string& field, const std::string& what) {
        input_error(FLOW_INP, rec.line, "columns " + std::to_string(col) + "-" + std::to_string(col + 9) + " (" + field + ")",
                    "ROCKS material " + name + ": " + what);
    };
    const double por = d.solid.por[z(m)];
    if (name != "REFCO" && (por < 0.0 || por > 1.0))
        bad(21, "POR", "porosity " + show(por) + " is not a fraction between 0 and 1");
    if (d.solid.drok[z(m)] < 0.0)
        bad(11, "DROK", "grain density " + show(d.solid.drok[z(m)]) + " kg/m3 is negative");
    for (int k = 1; k <= 3; ++k) {
        const double per = d.solid.per[z(k)][z(m)];
        if (per < 0.0)
            bad(21 + 10 * k, "PER(" + std::to_string(k) + ")", "permeability " + show(per) + " m2 is negative");
    }
    if (d.solid.spht[z(m)] < 0.0)
        bad(71, "specific heat", "grain specific heat " + show(d.solid.spht[z(m)]) + " J/kg/C is negative");
}

}  // namespace

// Fills one slot per material from record 1, then reads the further records that the count c asks
// for, until a blank name ends the block. check_rock runs on the stored values, so record 1 must
// be in its slot before the call.
void rocks(Run& r, Reader& rd) {
    auto& d = r.drv;
    i64 m = 1;
    d.solid.nm = m;
    // The heat-capacity coefficients are cleared here for all slots at once, because the
    // per-material reset further down leaves them out.
    for (auto& c : d.coefcprk) c.fill(0.0);
    while (true) {
        const Rec r1 = rd.next("ROCKS record 1");
        const std::string name = text(r1, 1, 5);
        not_a_keyword(r1, "ROCKS");
        // Checked before slot m is written, as index 101 is the last one the arrays have. After
        // 100 materials m is 101, and only a blank name gets past this line.
        if (m > MAX_ROCKS && !blank(name))
            over_limit("ROCKS", "material " + std::to_string(m) + " (" + name + ", line " +
                                    std::to_string(r1.line) + "); at most 100 materials can be defined");
        const std::string mat = "material " + (blank(name) ? std::string("end record") : name);
        d.soch[z(m)] = name;
        const i64 c = get_int(r1, 6, 5, mat + " record count");
        d.solid.drok[z(m)] = get_real(r1, 11, 10, 4, mat + " DROK");
        d.solid.por[z(m)] = get_real(r1, 21, 10, 4, mat + " POR");
        for (int k = 1; k <= 3; ++k)
            d.solid.per[z(k)][z(m)] = get_real(r1, 21 + 10 * k, 10, 4, mat + " PER(" + std::to_string(k) + ")");
        d.solid.cwet[z(m)] = get_real(r1, 61, 10, 4, mat + " CWET");
        d.solid.spht[z(m)] = get_real(r1, 71, 10, 4, mat + " specific heat");
        // For REFCO a positive POR field also becomes the reference temperature; zero or less
        // leaves ref_tc unchanged.
        if (name == "REFCO" && d.solid.por[z(m)] > 0.0) d.ref_tc = d.solid.por[z(m)];
        // The end record has already been parsed into slot m, so nm steps back to leave it out.
        // Three materials and a blank record give m = 4 and nm = 3.
        if (blank(name)) {
            d.solid.nm = m - 1;
            return;
        }
        check_rock(r, r1, m);

        // The values of the optional records are reset first, so a material whose count skips a
        // record does not keep what the slot held before.
        d.soin[z(m)][1] = 0.0;
        d.rpcap.irp[z(m)] = 0;
        d.rpcap.pcap_type[z(m)] = 0;
        d.solii[1][z(m)] = d.solii[2][z(m)] = 0.0;
        d.thermflag_cond[z(m)] = d.thermflag_cap[z(m)] = 0;
        d.soli.compr[z(m)] = d.soli.expan[z(m)] = d.soli.cdry[z(m)] = 0.0;
        d.soli.tortuosity[z(m)] = d.soli.klinkenberg[z(m)] = 0.0;
        for (int k = 1; k <= 3; ++k) d.thermcon[z(k)][z(m)] = 0.0;
        d.torpar_exponent[z(m)] = d.torpar_phic[z(m)] = 0.0;
        d.rcontrol = 0.0;

        if (c >= 1) {
            const Rec r2 = rd.next("ROCKS record 2 of " + name, 90);
            double v[10];
            for (int k = 1; k <= 9; ++k)
                v[k] = get_real(r2, 10 * k - 9, 10, 4, mat + " record 2 value " + std::to_string(k));
            d.soli.compr[z(m)] = v[1];
            d.soli.expan[z(m)] = v[2];
            d.soli.cdry[z(m)] = v[3];
            d.soli.tortuosity[z(m)] = v[4];
            d.soli.klinkenberg[z(m)] = v[5];
            d.solii[1][z(m)] = v[6];
            d.solii[2][z(m)] = v[7];
            d.torpar_exponent[z(m)] = v[8];
            d.torpar_phic[z(m)] = v[9];
        }
        // Material 1 goes to adsorp[3] and material 100 to adsorp[102], clear of the entries 1, 2
        // and 104 that chemp sets.
        d.adsorp[z(m + 2)] = d.solii[1][z(m)];
        // A zero CDRY, read or left by the reset, takes the CWET value, so this has to follow
        // record 2.
        if (d.soli.cdry[z(m)] == 0.0) d.soli.cdry[z(m)] = d.solid.cwet[z(m)];

        if (c >= 4) {
            const Rec rc = rd.next("ROCKS conductivity-model record of " + name);
            d.thermflag_cond[z(m)] = get_int(rc, 1, 5, mat + " conductivity model");
            for (int k = 1; k <= 3; ++k)
                d.thermcon[z(k)][z(m)] = get_real(rc, 1 + 10 * k, 10, 4, mat + " conductivity parameter " + std::to_string(k));
        }
        if (c >= 5) {
            const Rec rh = rd.next("ROCKS heat-capacity-model record of " + name);
            d.thermflag_cap[z(m)] = get_int(rh, 1, 5, mat + " heat-capacity model");
            for (int k = 1; k <= 4; ++k)
                d.coefcprk[z(k)][z(m)] = get_real(rh, 14 * k - 3, 14, 6, mat + " heat-capacity coefficient " + std::to_string(k));
        }
        // The count is not a plain number of records. c = 2 or 3 reads record 2 and these two; c =
        // 4 reads record 2 and the conductivity model; c = 5 adds the heat-capacity model; c = 6
        // or more reads all five.
        if (c == 2 || c == 3 || c >= 6) {
            std::array<double, 8> p{};
            d.rpcap.irp[z(m)] = type_and_seven(rd.next("ROCKS relative-permeability record of " + name), mat + " IRP", p);
            for (int k = 1; k <= 7; ++k) d.rpcap.rp[z(k)][z(m)] = p[z(k)];
            d.rpcap.pcap_type[z(m)] =
                type_and_seven(rd.next("ROCKS capillary-pressure record of " + name), mat + " ICP", p);
            for (int k = 1; k <= 7; ++k) d.rpcap.pcap_params[z(k)][z(m)] = p[z(k)];
        }

        r.out().write("");
        r.out().write(" DOMAIN NO." + fmt::I(m, 3) + "     MATERIAL NAME -- " + name);
        ++m;
        d.solid.nm = m;
    }
}

void rpcap(Run& r, Reader& rd) {
    auto& p = r.drv.rpcap;
    p.def_irp = type_and_seven(rd.next("RPCAP record 1"), "RPCAP IRP", p.def_rp);
    p.def_pcap_type = type_and_seven(rd.next("RPCAP record 2"), "RPCAP ICP", p.def_pcap);
}

void indom(Run& r, Reader& rd) {
    auto& d = r.drv;
    while (true) {
        const Rec rec = rd.next("INDOM material name", 0);
        const std::string name = text(rec, 1, 5);
        if (blank(name)) return;
        not_a_keyword(rec, "INDOM");
        // nvar_init must be settled before this block, since it fixes how many records an entry
        // takes: at four values to a record, six values fill two.
        const i64 n = d.nnn.nvar_init;
        if (n > MAX_INIT_VARS)
            over_limit("INDOM", "each entry would hold " + std::to_string(n) + " initial values; at most " +
                                    std::to_string(MAX_INIT_VARS) + " fit (check MULTI)");
        if (static_cast<i64>(d.inp.indom.size()) >= MAX_INDOM)
            over_limit("INDOM", "more than " + std::to_string(MAX_INDOM) + " entries (material " + name + ", line " +
                                    std::to_string(rec.line) + ")");
        InputState::Indom e;
        e.name = name;
        const auto v = get_reals(rd, n, 4, 20, 13, "INDOM values of " + name);
        for (std::size_t i = 0; i < v.size(); ++i) e.v[i + 1] = v[i];
        d.inp.indom.push_back(e);
    }
}

// Copies the INDOM values to the first material of the same name. It has to run after both blocks
// are read, because rocks sets the first value of each material to zero. An entry that names no
// material changes nothing, and a later entry for the same name overwrites an earlier one.
void resolve_indom(Run& r) {
    auto& d = r.drv;
    const i64 n = d.nnn.nvar_init;
    for (const auto& e : d.inp.indom) {
        for (i64 m = 1; m <= d.solid.nm && m <= MAX_ROCKS; ++m) {
            if (d.soch[z(m)] != e.name) continue;
            for (i64 i = 1; i <= n && i <= MAX_INIT_VARS; ++i) d.soin[z(m)][z(i)] = e.v[z(i)];
            break;
        }
    }
}

void chemp(Run& r, Reader& rd) {
    auto& d = r.drv;
    // Stores from dst[1] on and leaves dst[0], so a target needs count + 1 elements: six for the
    // five-value records, four for a.
    auto row = [&](const char* what, int count, double* dst) {
        const Rec rec = rd.next(what);
        for (int k = 1; k <= count; ++k) dst[k] = get_real(rec, 10 * k - 9, 10, 4, std::string(what) + " value " + std::to_string(k));
    };
    row("CHEMP record 1", 5, d.critp.data());
    row("CHEMP record 2", 5, d.vpoil.data());
    row("CHEMP record 3", 5, d.hcapl.data());
    row("CHEMP record 4", 5, d.denoil.data());
    row("CHEMP record 5", 5, d.visoil.data());
    row("CHEMP record 6", 4, d.hcoil.data());
    double a[4] = {0, 0, 0, 0};
    row("CHEMP record 7", 3, a);
    // These three lie on both sides of the entries 3 to 102 that rocks writes, so neither block
    // overwrites the other.
    d.adsorp[1] = a[1];
    d.adsorp[2] = a[2];
    d.adsorp[104] = a[3];
}

}  // namespace kx::driver::inp
