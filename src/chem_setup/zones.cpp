// The chemical zones of chemical.inp, read block by block and spread over
// the grid blocks.
#include "chem_setup/zones.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "chem_input/db_common.hpp"
#include "chem_setup/chem_inp.hpp"
#include "chem_setup/init.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "geochem/activity.hpp"
#include "geochem/exchange.hpp"
#include "geochem/workspace.hpp"

namespace kx::chem_setup {

namespace {

using fmt::A;
using fmt::ES;
using fmt::I;

// A 20-character name in a field of 25: right-aligned, so 5 blanks lead.
std::string A25(std::string_view name) { return std::string(5, ' ') + A(name, 20); }

// Selects the wording of a read error and where its lines go; it has no influence on how a record
// is parsed.
enum class Kind { mineral, gas, perm, adsorption, kd, exchange };

// The read error of a zone block: its lines, then the stop naming the line and item.
[[noreturn]] void zone_read_error(ChemInp& rd, Kind k, i64 number, std::string_view item, std::string_view what) {
    const std::string n = I(number, 5);
    // Set for mineral and gas zones, whose reports also quote the start of the record in hand. The
    // other kinds give their message lines alone.
    bool record = false;
    switch (k) {
        case Kind::mineral:
            rd.log.write("error reading initial mineral zone in chemical.inp");
            rd.out.write("error reading initial mineral zone=" + n);
            record = true;
            break;
        case Kind::gas:
            rd.log.write("error reading initial gas zone in chemical.inp");
            rd.out.write("error reading initial gas zone=" + n);
            record = true;
            break;
        case Kind::perm:
            rd.log.write("error reading permeability-porosity in chemical.inp");
            rd.out.write("error reading permeability-porosity zone=" + n);
            break;
        case Kind::adsorption:
            rd.log.write("error reading initial adsorption zone in chemical.inp");
            rd.out.write("error reading initial adsorption zone=" + n);
            break;
        case Kind::kd:
            rd.log.write("error reading Kd zone in chemical.inp");
            rd.out.write("error reading Kd zone");
            break;
        case Kind::exchange:
            rd.log.write("error reading initial cation exchange zone=" + n);
            rd.out.write("error reading initial cation exchange zone=" + n);
            break;
    }
    if (record) {
        rd.out.write("last input record starts with: " + rd.rec.substr(0, std::min<std::size_t>(rd.rec.size(), 40)));
        rd.out.write("");
    }
    rd.stop(item, what);
}

// Parses the record in hand into the items; a bad value or a record that
// ends before the last item is the block's read error.
void parse_zone(ChemInp& rd, Kind k, const i64& number, const std::vector<std::pair<const char*, ListTarget>>& items) {
    // number is taken by reference because callers often pass the variable that is also the first
    // target. When a later item of the same record is bad, the error then shows the zone number
    // just read and not the value from before the parse.
    std::vector<ListTarget> t;
    for (const auto& i : items) t.push_back(i.second);
    const ListResult res = list_read(rd.rec, t);
    const auto f = static_cast<std::size_t>(res.filled);
    const char* item = f < items.size() ? items[f].first : "record";
    if (res.status == ListStatus::bad_token) zone_read_error(rd, k, number, item, "value '" + res.bad + "' cannot be read");
    if (res.status == ListStatus::end_of_file) zone_read_error(rd, k, number, item, "the record ends before this item");
}

// The count record of a zone block (after comments); a star record is no zones.
i64 read_count(ChemInp& rd, Kind k, const char* what) {
    rd.skip_comments(what);
    // A terminator in place of the count means the block is empty, so the callers skip their zone
    // loops and still write the total line with 0.
    if (rd.terminator()) return 0;
    i64 c = 0;
    parse_zone(rd, k, 0, {{what, &c}});
    return c;
}

void opening(ChemInp& rd, const char* title) {
    rd.chem("");
    rd.chem(std::string(80, '-'));
    rd.chem(title);
}

void count_line(ChemInp& rd, const std::string& text) {
    rd.chem("");
    rd.chem("     " + text);
    rd.chem("");
}

// The lines always go to the output listing; screen adds the screen message and to_log repeats the
// lines in the log. Callers that need the error placed on another line must set rd.line before the
// call.
[[noreturn]] void zone_stop(ChemInp& rd, const std::vector<std::string>& lines, bool screen, bool to_log,
                            std::string_view item, std::string_view what) {
    if (screen) rd.screen_error();
    for (const auto& l : lines) {
        rd.out.write(l);
        if (to_log) rd.log.write(l);
    }
    rd.stop(item, what);
}

std::string rock_of(const Run& r, i64 n) {
    // e2 gives the block's index in the rock name table. Trailing blanks are removed because the
    // zone names are stored without them, and the map lookups need exact equality.
    return chem_input::rtrim(r.drv.soch[static_cast<std::size_t>(r.drv.e2(n))]);
}

// Zone positions (0-based, input order) by zone number.
using ZoneIndex = std::unordered_map<i64, std::vector<std::size_t>>;

// Calls apply(n, pos) for every block n whose index in column `col` of the
// zone table names a zone, for each such zone in input order; `every` lists
// the zones that apply to all blocks, merged in input order.
template <class F>
void spread(Run& r, i64 col, const ZoneIndex& index, const std::vector<std::size_t>& every, F apply) {
    // Blocks whose index names no zone get the zones in every, or nothing when that list is empty.
    // As positions are visited in rising order, an apply that overwrites its values lets the last
    // zone in the input win.
    const i64 nblk = r.flw.transpor1;
    const auto& zt = r.chin.transport;
    // The lists are merged once per zone number instead of once per block. With zone number 1 at
    // positions 0 and 3 and a zone for all blocks at position 2, blocks of index 1 take 0, 2, 3
    // while a block of index 5 takes 2 alone.
    std::unordered_map<i64, std::vector<std::size_t>> merged;
    for (const auto& [num, pos] : index) {
        std::vector<std::size_t> m(pos);
        m.insert(m.end(), every.begin(), every.end());
        std::sort(m.begin(), m.end());
        merged.emplace(num, std::move(m));
    }
    for (i64 n = 1; n <= nblk; ++n) {
        const auto it = merged.find(zt(n, col));
        const std::vector<std::size_t>& list = it != merged.end() ? it->second : every;
        for (std::size_t p : list) apply(n, p);
    }
}

// The grain radius, surface area and area unit flag after a kinetic
// mineral's record, read free-format from the file: they may continue over
// several lines and a "/" ends them early (the rest keep 0).
void read_kinetic_values(ChemInp& rd, i64 number, double& rad, double& area, i64& imflg) {
    const std::vector<std::pair<const char*, ListTarget>> items = {
        {"grain radius", &rad}, {"surface area", &area}, {"area unit flag", &imflg}};
    std::vector<ListTarget> t;
    for (const auto& i : items) t.push_back(i.second);
    // The position is noted before the read because the values may run over several lines; the end
    // of file message needs the line where they began.
    const i64 start = rd.in.position();
    const ListResult res = list_read(rd.in, t);
    // This read goes past the record in hand, so rd.line and rd.rec are moved to the line it
    // reached. A bad value is then reported with the right line and text.
    if (res.line > 0) {
        rd.line = res.line;
        const auto& l = rd.in.lines()[static_cast<std::size_t>(res.line - 1)];
        rd.rec = l.substr(0, std::min<std::size_t>(l.size(), 200));
    }
    const auto f = static_cast<std::size_t>(res.filled);
    const char* item = f < items.size() ? items[f].first : "record";
    if (res.status == ListStatus::end_of_file)
        input_error("chemical.inp", rd.in.position() + 1, item,
                    "end of file where a record is due (the record began on line " + std::to_string(start + 1) + ")");
    if (res.status == ListStatus::bad_token)
        zone_read_error(rd, Kind::mineral, number, item, "value '" + res.bad + "' cannot be read");
}

i64 find_name(const Run& r, i64 first, i64 last, i64 offset, const std::string& nm) {
    // The result counts from the start of the name group, not of the whole name table: with offset
    // 540, a match at names(543) returns 3. The loop runs to the end, so the last of equal names
    // is returned; 0 means no match or an empty range.
    i64 found = 0;
    for (i64 j = first; j <= last; ++j)
        if (chem_input::same_name(r.chin.names(offset + j), nm)) found = j;
    return found;
}

// ------------------------------------------------------------ mineral zones

struct MineralZone {
    i64 number = 0;                 // as read (negative with a rock name)
    i64 key = 0;                    // the index that selects blocks
    std::string rock;               // empty none
    // This vector and the ones below have an unused slot 0, so that mineral numbers starting at 1
    // index them directly.
    std::vector<double> vf;         // stored volume fraction by mineral g (negative: mass fraction converted)
    std::vector<i64> flag;          // by mineral g
    std::vector<double> rad, area;  // by kinetic mineral m
    // Area unit flag by kinetic mineral m; it selects the conversion of area in
    // apply_mineral_zone.
    std::vector<i64> imflg;
    double sum = 0.0;               // sum of the fractions as read
};

// Writes one zone into one block: amounts for all minerals first, then grain data and surface
// areas of the kinetic ones, which need those amounts, and last the unreactive rest. Values are
// assigned, not added, so a second zone on the same block replaces the amounts of the first.
void apply_mineral_zone(Run& r, i64 n, const MineralZone& z) {
    auto& cs = r.chs;
    auto& vm = cs.vmineral;
    const auto& ci = r.chin;
    const i64 nmin = ci.ichemcons.nmin(), nmequ = ci.ichemcons.nmequ(), nmkin = ci.kincons1;
    // Two porosities are in use: phi0 turns fractions of the solid into amounts and sets the
    // unreactive rest, while phi serves the grain counts and the area conversion. They must not be
    // exchanged.
    const double phi0 = r.flw.phirct(n, 2), phi = r.drv.e4(n);
    for (i64 g = 1; g <= nmin; ++g) {
        const double v = z.vf[static_cast<std::size_t>(g)];
        // A negative value is a mass fraction that read_mineral_zones converted for a rock density
        // of 2.65; here it is scaled to the density of the block. A stored -0.106 in a block of
        // density 2.12 becomes 0.106 * 2.12 / 2.65 = 0.0848.
        const double vfn = v >= 0.0 ? v : -v * r.flw.rock_density1(n) / 2.65;
        const double vmol = ci.minprop(g, 2);
        // The test for zero keeps a mineral that is absent and has no molar volume from causing 0
        // / 0. Example: a fraction 0.2, molar volume 0.04 and phi0 0.2 give 0.2 / 0.04 * 0.8 = 4.
        const double amount = vfn != 0.0 ? vfn / vmol * (1.0 - phi0) : 0.0;
        vm.amount(n, g) = vm.step_amount(n, g) = vm.initial_amount(n, g) = amount;
        // The mark is set and not cleared here. read_mineral_zones resets it for all blocks
        // beforehand, so a mark from an earlier zone stays when a later one is applied to the same
        // block.
        if (z.flag[static_cast<std::size_t>(g)] == 2) cs.imineral(n, g) = 1;
        r.chin.minprop.molar_volume(n, g) = vmol;
    }
    for (i64 m = 1; m <= nmkin; ++m) {
        const auto mm = static_cast<std::size_t>(m);
        const i64 g = nmequ + m;
        const double rad = z.rad[mm];
        cs.kincons2.radius(n, m) = rad;
        cs.isarea.block(n, m) = z.imflg[mm];
        cs.kincons2.radius3(n, m) = rad * rad * rad;
        // Both members of a twin pair received the same fraction when the record was read. The
        // equilibrium one is emptied so that the material is present once, as the kinetic mineral.
        if (const i64 e = ci.ichemnode.eqtwin(m); e != 0) vm.amount(n, e) = vm.initial_amount(n, e) = 0.0;
        // The floor of the mineral's volume, from its area_vf and the solid share 1 - phi. It
        // keeps the grain count finite when the mineral is absent.
        const double vmin = ci.preckin.area_vf(m) * (1.0 - phi);
        const double vmol = ci.minprop(g, 2);
        const double v = vmol * vm.amount(n, g);
        if (rad == 0.0) {
            cs.kincons2.grain_count(n, m) = 1.0;
        } else {
            const double w = std::max(vmin, 1e-15);
            // 0.125 / rad^3 is 1 / (2 rad)^3, so the first factor counts cubes of side 2 rad in
            // the floor volume, at least one. The second factor lowers it when v exceeds the
            // floor: w = 1e-6 and rad = 1e-3 give 125, and v = 4e-6 turns that into 31.25.
            cs.kincons2.grain_count(n, m) = std::max(1.0, 0.125 * w / (rad * rad * rad)) * w / std::max({vmin, 1e-15, v});
        }
        const double a = z.area[mm];
        // Flag 0 is an area per gram, converted with molecular weight over molar volume: 10 with
        // 100 and 0.04 gives 0.1 * 10 * 100 / 0.04 = 2500. Flags 1 and 3 keep the value as read
        // and differ through the flag stored above. A flag outside 0 to 4 leaves the block's area
        // as it was.
        switch (z.imflg[mm]) {
            case 0: cs.kincons2.area(n, m) = 0.1 * a * ci.minprop(g, 1) / vmol; break;
            case 1: cs.kincons2.area(n, m) = a; break;
            // Dividing by the solid share turns 3 at porosity 0.25 into 4. A porosity of 1 leaves
            // no solid to divide by, so the area is 0.
            case 2: cs.kincons2.area(n, m) = phi < 1.0 ? a / (1.0 - phi) : 0.0; break;
            case 3: cs.kincons2.area(n, m) = a; break;
            case 4: cs.kincons2.area(n, m) = 1.0; break;
            default: break;
        }
    }
    // Uses the sum of the fractions as read, in which a twin pair counts once. A sum of 0.9 with
    // phi0 = 0.2 leaves 0.1 * 0.8 = 0.08.
    vm.unreactive_fraction(n) = (1.0 - z.sum) * (1.0 - phi0);
}

}  // namespace

// Reads and checks all zones before a block is touched, then works out which zones each block
// takes. The split is needed because a rock name zone can change the zone index of a block, and
// whether its rock occurs at all must be known first.
void read_mineral_zones(ChemInp& rd, MineralZoneLists& lists) {
    Run& r = rd.r;
    auto& cs = r.chs;
    const auto& ci = r.chin;
    const i64 nmin = ci.ichemcons.nmin(), nmequ = ci.ichemcons.nmequ(), nmkin = ci.kincons1;
    const i64 nblk = r.flw.transpor1;
    // The starting state of blocks that no zone selects: no marks, and the whole solid unreactive,
    // 0.8 for a porosity of 0.2.
    for (i64 n = 1; n <= nblk; ++n) {
        for (i64 g = 1; g <= nmin; ++g) cs.imineral(n, g) = 0;
        cs.vmineral.unreactive_fraction(n) = 1.0 - r.flw.phirct(n, 2);
    }
    opening(rd, "INITIAL MINERAL ZONES");
    const i64 nz = read_count(rd, Kind::mineral, "number of mineral zones");

    std::vector<MineralZone> zones;
    // a rock-name zone takes the positive number as its blocks' index
    SeenNumbers seen("mineral zone");
    for (i64 iz = 1; iz <= nz; ++iz) {
        MineralZone z;
        rd.skip_comments("mineral zone number");
        // Kept because the sum of the fractions is tested after all mineral records are read, when
        // the reader already stands further down. The error should name the line of the zone
        // number.
        const i64 zone_line = rd.line;
        parse_zone(rd, Kind::mineral, 0, {{"mineral zone number", &z.number}});
        if (z.number < 0) {
            std::string rock;
            // A negative number announces a rock name, so the record in hand is parsed again with
            // two items. The name is cut to 5 characters before its trailing blanks go, which lets
            // it compare equal to the result of rock_of.
            parse_zone(rd, Kind::mineral, z.number, {{"mineral zone number", &z.number}, {"rock name", &rock}});
            z.rock = chem_input::rtrim(rock.substr(0, std::min<std::size_t>(rock.size(), 5)));
            rd.chem("");
            rd.chem(" MINERAL ZONE & ROCK NAME = " + I(std::abs(z.number), 3) + "  " + A(z.rock, 5));
            if (!z.rock.empty()) seen.check(rd, "rock " + z.rock, "for rock " + z.rock, "rock name");
        } else {
            rd.chem("");
            rd.chem("MINERAL ZONE= " + I(z.number, 3));
        }
        // The sign is dropped because zones 3 and -3 can both select blocks of index 3. Unlike the
        // waters, a zone with a rock name is thus registered by name and by number.
        seen.check(rd, std::abs(z.number), "mineral zone number");
        rd.chem("# mineral         vol.frac.    equil/kinetic");
        z.vf.assign(static_cast<std::size_t>(nmin + 1), 0.0);
        z.flag.assign(static_cast<std::size_t>(nmin + 1), 0);
        z.rad.assign(static_cast<std::size_t>(nmkin + 1), 0.0);
        z.area.assign(static_cast<std::size_t>(nmkin + 1), 0.0);
        z.imflg.assign(static_cast<std::size_t>(nmkin + 1), 0);
        // the fraction as read of each mineral the zone names (a mineral
        // named twice counts with its last record)
        std::vector<double> as_read(static_cast<std::size_t>(nmin + 1), 0.0);

        rd.skip_comments("mineral record");
        while (!rd.terminator()) {
            std::string name;
            double vf = 0.0;
            i64 flag = 0;
            parse_zone(rd, Kind::mineral, z.number, {{"mineral name", &name}, {"volume fraction", &vf}, {"flag", &flag}});
            const std::string nm = name20(name);
            // Equilibrium minerals are 1 to nmequ and kinetic ones follow up to nmin. The two
            // ranges are searched separately because one name may stand in both, and then the
            // record fills both entries.
            const i64 ge = find_name(r, 1, nmequ, 540, nm);
            const i64 gk = find_name(r, nmequ + 1, nmin, 540, nm);
            if (ge == 0 && gk == 0)
                zone_stop(rd, {"", "     Mineral " + A(nm, 12) + " is not included in the list of minerals for the system"},
                          false, false, "mineral name", "mineral " + nm + " is not in the chemical system");
            for (i64 g : {ge, gk}) {
                if (g == 0) continue;
                const auto gg = static_cast<std::size_t>(g);
                double stored = vf;
                // A negative fraction is by mass; the sign is kept so that apply_mineral_zone can
                // tell it from a volume fraction. With molecular weight 100 and molar volume 0.04,
                // -0.1 becomes -0.1 * 2650 * 0.04 / 100 = -0.106.
                if (vf < 0.0) {
                    const double mw = ci.minprop(g, 1), vmol = ci.minprop(g, 2);
                    if (!(mw > 0.0))
                        zone_stop(rd, {"", "     Mineral " + A(nm, 12) + " has no molecular weight for a mass fraction"},
                                  false, false, "volume fraction",
                                  "a mass fraction needs the molecular weight of " + nm);
                    stored = vf * 2650.0 * vmol / mw;
                }
                z.vf[gg] = stored;
                z.flag[gg] = flag;
                // The sum test works on the numbers as entered, so a mass fraction of -0.1 counts
                // as 0.1 and not as its converted value.
                as_read[gg] = std::fabs(vf);
                // apply_mineral_zone divides by the molar volume. The test uses vf and not stored,
                // because a zero molar volume would already have turned a mass fraction into 0.
                if (vf != 0.0 && !(ci.minprop(g, 2) > 0.0))
                    zone_stop(rd, {"", "     Mineral " + A(nm, 12) + " has no molar volume"}, false, false,
                              "volume fraction", "a fraction of " + nm + " needs its molar volume");
            }
            // A kinetic mineral has its radius, area and flag after the mineral record. They have
            // to be consumed before rd.next, or their first value would be taken for a mineral
            // name.
            if (gk != 0) {
                const auto m = static_cast<std::size_t>(gk - nmequ);
                read_kinetic_values(rd, z.number, z.rad[m], z.area[m], z.imflg[m]);
                // Flag 0 divides by the molar volume even when the fraction is 0, a case the test
                // above lets pass.
                if (z.imflg[m] == 0 && !(ci.minprop(gk, 2) > 0.0))
                    zone_stop(rd, {"", "     Mineral " + A(nm, 12) + " has no molar volume"}, false, false,
                              "area unit flag", "an area per gram of " + nm + " needs its molar volume");
            }
            rd.next("mineral record or the terminator");
        }
        // a twin pair (one name, an equilibrium and a kinetic mineral) counts once
        for (i64 g = 1; g <= nmin; ++g) {
            // m is positive for kinetic minerals. One is skipped when its equilibrium twin has a
            // nonzero fraction, so a pair with 0.3 in both entries adds 0.3 and not 0.6.
            const i64 m = g - nmequ;
            if (m >= 1 && ci.ichemnode.eqtwin(m) != 0 && as_read[static_cast<std::size_t>(ci.ichemnode.eqtwin(m))] != 0.0)
                continue;
            z.sum += as_read[static_cast<std::size_t>(g)];
        }
        // The fractions listed are the stored ones without sign: for a mass fraction this is the
        // converted value, which can differ from what the sum line counts.
        for (i64 g = 1; g <= nmequ; ++g)
            rd.chem(A(ci.names(540 + g), 20) + ES(std::fabs(z.vf[static_cast<std::size_t>(g)]), 12, 5) + "    0");
        for (i64 m = 1; m <= nmkin; ++m) {
            const auto mm = static_cast<std::size_t>(m);
            rd.chem(A(ci.names(540 + nmequ + m), 20) + ES(std::fabs(z.vf[static_cast<std::size_t>(nmequ + m)]), 12, 5) +
                    "    1" + ES(z.rad[mm], 11, 4) + ES(z.area[mm], 12, 5) + I(z.imflg[mm], 5));
            // These lists have no zone index, so each zone overwrites them and the values of the
            // last zone in the input remain. The values by block come from apply_mineral_zone.
            lists.area(m) = z.area[mm];
            lists.radius(m) = z.rad[mm];
            cs.isarea.zone(m) = z.imflg[mm];
        }
        rd.chem("*");
        rd.chem("# Sum of mineral volume fractions in zone: " + ES(z.sum, 12, 5));
        // The minerals cannot fill more than the solid: the rest, 1 - S, is
        // the unreactive solid. A sum above 1 by more than the rounding of
        // fractions written with a few digits is an input error.
        if (z.sum > 1.0 + 1e-6) {
            rd.line = zone_line;
            zone_stop(rd,
                      {"", "     Error: the mineral volume fractions of mineral zone " + I(std::abs(z.number), 3) +
                               " sum to more than 1"},
                      true, false, "volume fraction",
                      "the mineral volume fractions of mineral zone " + std::to_string(std::abs(z.number)) +
                          " sum to " + ES(z.sum, 11, 5) + ", more than 1");
        }
        check_zone_pairs(rd, std::abs(z.number), z.vf);
        zones.push_back(std::move(z));
    }

    // Which blocks take which zones, fixed before the blocks are visited: a
    // zone with a rock name selects the blocks of that rock and, when any
    // block has that rock, the blocks whose index is the zone's number.
    std::unordered_map<std::string, bool> rock_present;
    for (const auto& z : zones)
        if (!z.rock.empty()) rock_present.emplace(z.rock, false);
    // The pass over the blocks is skipped when no zone names a rock. The flags must be complete
    // before the keys are formed below.
    if (!rock_present.empty())
        for (i64 n = 1; n <= nblk; ++n)
            if (auto it = rock_present.find(rock_of(r, n)); it != rock_present.end()) it->second = true;
    ZoneIndex by_key;
    std::unordered_map<std::string, std::vector<std::size_t>> by_rock;
    for (std::size_t p = 0; p < zones.size(); ++p) {
        auto& z = zones[p];
        // The negative number stays as key when no block has the rock. Zone -4 with such a rock
        // therefore selects blocks of index -4 and leaves those of index 4 alone.
        z.key = !z.rock.empty() && rock_present[z.rock] ? std::abs(z.number) : z.number;
        by_key[z.key].push_back(p);
        if (!z.rock.empty()) by_rock[z.rock].push_back(p);
    }
    auto& zt = r.chin.transport;
    static const std::vector<std::size_t> none;
    for (i64 n = 1; n <= nblk; ++n) {
        // Looking up the rock is avoided when no zone names one. Otherwise rocks lists the zones
        // for this block's rock in rising input order, as lower_bound requires.
        const auto rk = by_rock.empty() ? by_rock.end() : by_rock.find(rock_of(r, n));
        const std::vector<std::size_t>& rocks = rk != by_rock.end() ? rk->second : none;
        // the zones in input order: those keyed on the block's index at that
        // point, or naming its rock (which sets the index)
        std::size_t from = 0;
        // Each pass applies the nearest zone at or after from. The index is looked up anew because
        // a rock match may have changed it. Take a block of index 2 in rock R: if zone -5 for R
        // comes first, the index becomes 5 and a later zone 2 no longer applies; in the opposite
        // order zone 2 is applied and then replaced by zone 5.
        for (;;) {
            std::size_t best = zones.size();
            if (auto it = by_key.find(zt(n, 3)); it != by_key.end()) {
                auto q = std::lower_bound(it->second.begin(), it->second.end(), from);
                if (q != it->second.end()) best = *q;
            }
            auto q = std::lower_bound(rocks.begin(), rocks.end(), from);
            if (q != rocks.end()) best = std::min(best, *q);
            if (best == zones.size()) break;
            const auto& z = zones[best];
            // The index changes only when the zone was reached through the rock name. Storing it
            // before the next pass makes later lookups use the new number.
            if (!z.rock.empty() && q != rocks.end() && *q == best) zt(n, 3) = std::abs(z.number);
            apply_mineral_zone(r, n, z);
            from = best + 1;
        }
    }
    count_line(rd, "Total number of mineral zones: " + I(nz, 3));
    // Cleared here and counted up by read_gas_zones, so the gas zones must be read after the
    // mineral zones or their counts are lost.
    cs.co2_gene2 = cs.h2_gene2 = 0;
}

// ------------------------------------------------------------ gas zones

void read_gas_zones(ChemInp& rd) {
    Run& r = rd.r;
    auto& cs = r.chs;
    const auto& ci = r.chin;
    const i64 ngas = ci.ichemcons.ngas();
    opening(rd, "INITIAL AND INJECTION GAS ZONES");
    rd.skip_comments("numbers of initial and injection gas zones");
    i64 ngz = 0, nbgz = 0;
    if (!rd.terminator())
        parse_zone(rd, Kind::gas, 0, {{"number of initial gas zones", &ngz}, {"number of injection gas zones", &nbgz}});
    if (nbgz > MAX_INJ_GAS_ZONES)
        zone_stop(rd, {"", " Error: more than " + std::to_string(MAX_INJ_GAS_ZONES) + " injection gas zones:" + I(nbgz, 4)},
                  true, true, "number of injection gas zones", "more than 20 injection gas zones");

    i64 last_initial = 0;
    // the gas records of one zone into p; returns the number of records
    auto read_gases = [&](std::vector<double>& p, bool initial) {
        // Returning the number of records lets the caller tell a zone without gases from one whose
        // gases are all given as 0. A gas named twice keeps the value of its last record.
        i64 count = 0;
        rd.skip_comments("gas record");
        while (!rd.terminator()) {
            std::string name;
            double v = 0.0;
            parse_zone(rd, Kind::gas, last_initial, {{"gas name", &name}, {initial ? "partial pressure" : "mole fraction", &v}});
            const std::string nm = name20(name);
            const i64 g = find_name(r, 1, ngas, 600, nm);
            if (g == 0)
                zone_stop(rd, {"", "     Gas " + A(nm, 12) + " is not included in the list of gases for the system"}, true,
                          false, "gas name", "gas " + nm + " is not in the chemical system");
            p[static_cast<std::size_t>(g)] = v;
            // Counts positive entries for the two gases whose indices are in co2_gene1 and
            // h2_gene1. Injection zones are left out because their values are mole fractions, not
            // pressures present in the blocks.
            if (initial && v > 0.0) {
                if (g == cs.co2_gene1) ++cs.co2_gene2;
                if (g == cs.h2_gene1) ++cs.h2_gene2;
            }
            ++count;
            rd.next("gas record or the terminator");
        }
        for (i64 g = 1; g <= ngas; ++g) rd.chem(A25(ci.names(600 + g)) + ES(p[static_cast<std::size_t>(g)], 12, 5));
        return count;
    };

    std::vector<std::vector<double>> pz;
    ZoneIndex by_number;
    std::vector<std::size_t> every;
    SeenNumbers seen_initial("initial gas zone"), seen_injection("injection gas zone");
    for (i64 iz = 1; iz <= ngz; ++iz) {
        i64 number = 0;
        rd.skip_comments("gas zone number");
        parse_zone(rd, Kind::gas, last_initial, {{"gas zone number", &number}});
        seen_initial.check(rd, number, "gas zone number");
        last_initial = number;
        rd.chem("");
        rd.chem(" GAS ZONE= " + I(number, 3));
        rd.chem("gas      partial pressure");
        std::vector<double> p(static_cast<std::size_t>(ngas + 1), 0.0);
        const i64 count = read_gases(p, true);
        const std::size_t pos = pz.size();
        pz.push_back(std::move(p));
        // A zone without gas records applies to all blocks whatever its number. Its pressures are
        // all 0, so it changes no pressure, but the gas amounts are still computed from those the
        // blocks hold.
        if (count == 0)
            every.push_back(pos);
        else
            by_number[number].push_back(pos);
    }
    const bool heat = r.drv.mop_react.mopr[12] >= 1;
    spread(r, 4, by_number, every, [&](i64 n, std::size_t pos) {
        const auto& p = pz[pos];
        // The ideal gas law with R = 0.083144 l bar / (mol K): at 298.15 K rt is 24.79, so a
        // pressure of 1 with f = 0.15 gives 0.15 / 24.79 = 0.00605.
        const double rt = 0.083144 * r.flw.heattran(n, 2);
        const double f = r.drv.e4(n) * r.cpl.solute7(n);
        for (i64 g = 1; g <= ngas; ++g) {
            const double v = p[static_cast<std::size_t>(g)];
            // A pressure of 0 means not given and keeps what the block has, be it a start value or
            // that of an earlier zone. The amount is computed from the kept pressure, so the order
            // of these two lines matters.
            if (v > 0.0) cs.trangas3(n, g) = v;
            cs.chemgrid.gas(n, g) = cs.trangas3(n, g) * f / rt;
            if (heat) cs.dhreact.gas(n, g) = 0.0;
        }
    });

    for (i64 z = 1; z <= nbgz; ++z) {
        i64 number = 0;
        rd.skip_comments("injection gas zone number");
        parse_zone(rd, Kind::gas, last_initial, {{"injection gas zone number", &number}});
        seen_injection.check(rd, number, "injection gas zone number");
        rd.chem("");
        rd.chem(" INJECTION GAS ZONE= " + I(number, 3));
        rd.chem("gas   mole fraction");
        std::vector<double> p(static_cast<std::size_t>(ngas + 1), 0.0);
        read_gases(p, false);
        // Injection zones are stored by their order in the input, not by number. The places above
        // ngas are set to 0, so no earlier values remain in the row.
        for (i64 g = 1; g <= MAX_GAS; ++g) cs.injectgas(z, g) = g <= ngas ? p[static_cast<std::size_t>(g)] : 0.0;
    }
    rd.chem("");
    rd.chem("     Number of initial gas zones: " + I(ngz, 3));
    rd.chem("     Number of injection gas zones: " + I(nbgz, 3));
    rd.chem("");
}

// ------------------------------------------------------------ permeability-porosity zones

void read_perm_zones(ChemInp& rd) {
    Run& r = rd.r;
    auto& cs = r.chs;
    const i64 nblk = r.flw.transpor1;
    // Law 0 with zero parameters is what blocks keep when their index names no zone, because
    // spread is called below with an empty list for all blocks.
    for (i64 n = 1; n <= nblk; ++n) {
        cs.ipplaw(n) = 0;
        cs.dpplaw(n, 1) = cs.dpplaw(n, 2) = 0.0;
    }
    opening(rd, "INITIAL PERMEABILITY-POROSITY ZONES");
    const i64 nz = read_count(rd, Kind::perm, "number of permeability-porosity zones");
    struct Law {
        i64 law = 0;
        double a = 0.0, b = 0.0;
    };
    std::vector<Law> laws;
    ZoneIndex by_number;
    SeenNumbers seen("permeability-porosity zone");
    for (i64 iz = 1; iz <= nz; ++iz) {
        i64 number = 0;
        rd.skip_comments("permeability-porosity zone number");
        parse_zone(rd, Kind::perm, number, {{"permeability-porosity zone number", &number}});
        seen.check(rd, number, "permeability-porosity zone number");
        rd.chem("");
        rd.chem(" PERMEABILITY ZONE= " + I(number, 3));
        rd.chem("perm law" + std::string(8, ' ') + "a-par" + std::string(17, ' ') + "b-par");
        Law l;
        rd.skip_comments("permeability-porosity law");
        parse_zone(rd, Kind::perm, number, {{"law", &l.law}, {"a", &l.a}, {"b", &l.b}});
        rd.chem(I(l.law, 3) + std::string(10, ' ') + ES(l.a, 11, 4) + std::string(5, ' ') + ES(l.b, 11, 4));
        // The position is taken before the push, so it is the index the law is about to receive.
        by_number[number].push_back(laws.size());
        laws.push_back(l);
    }
    spread(r, 7, by_number, {}, [&](i64 n, std::size_t pos) {
        cs.ipplaw(n) = laws[pos].law;
        cs.dpplaw(n, 1) = laws[pos].a;
        cs.dpplaw(n, 2) = laws[pos].b;
    });
    // The reader moves on here even when the count is 0, so this block ends one record further
    // than the count or the last law.
    rd.next("record after the permeability-porosity zones");
    count_line(rd, "Total number of permeability zones= " + I(nz, 3));
}

// ------------------------------------------------------------ adsorption zones

void read_adsorption_zones(ChemInp& rd) {
    Run& r = rd.r;
    auto& cs = r.chs;
    const auto& ci = r.chin;
    const i64 npri = ci.solute11(1), npaq = ci.solute11(2), npads = ci.solute11(3);
    const i64 nblk = r.flw.transpor1;
    opening(rd, "INITIAL SURFACE ADSORPTION ZONES");
    const i64 nz = read_count(rd, Kind::adsorption, "number of adsorption zones");
    struct Zone {
        i64 iequil = 0;
        // Kept in input order. Several primary surface species may belong to one surface, and then
        // the last area written to the block holds.
        std::vector<std::pair<i64, double>> areas;   // (surface, area)
    };
    std::vector<Zone> zones;
    ZoneIndex by_number;
    SeenNumbers seen("adsorption zone");
    for (i64 iz = 1; iz <= nz; ++iz) {
        for (RecordFile* f : {&rd.log, &rd.out}) {
            f->write("     ");
            f->write("!!!! Note: species tied to same surface must use same surface area value (or last input will prevail)");
        }
        i64 number = 0;
        Zone z;
        rd.skip_comments("adsorption zone number");
        parse_zone(rd, Kind::adsorption, number, {{"adsorption zone number", &number}, {"iequil", &z.iequil}});
        seen.check(rd, number, "adsorption zone number");
        rd.chem(" ADSORPTION ZONE=" + I(number, 3) + " IEQUIL=" + I(z.iequil, 3));
        rd.chem("   Surface name" + std::string(10, ' ') + "Units Flag  Surface Area");
        // The number of records is fixed at npads and there is no terminator. Comments may stand
        // before the first record; the following ones are taken one after the other.
        for (i64 k = 1; k <= npads; ++k) {
            if (k == 1)
                rd.skip_comments("adsorption zone record");
            else
                rd.next("adsorption zone record");
            std::string name;
            i64 flag = 0;
            double area = 0.0;
            parse_zone(rd, Kind::adsorption, number, {{"surface species name", &name}, {"unit flag", &flag}, {"area", &area}});
            const std::string nm = name20(name);
            rd.chem(A25(nm) + std::string(5, ' ') + I(flag, 3) + std::string(5, ' ') + ES(area, 11, 4));
            // Surface primaries occupy npaq + 1 to npri, so an aqueous species with this name is
            // not accepted. Subtracting npaq below gives the index among the surface primaries.
            const i64 j = find_name(r, npaq + 1, npri, 0, nm);
            if (j == 0)
                zone_stop(rd,
                          {"     Cannot find the adsorption zone species" + A(nm, 20) +
                           " in the list of primary species.  Check this name"},
                          true, true, "surface species name", nm + " is no primary surface species");
            const i64 s = cs.iadpoint.surf_of_psurf(j - npaq);
            // A mode of 1 or more is the number of the mineral that carries the surface, and its
            // properties serve the conversion. With a negative mode, or a flag other than 0, the
            // area is kept as read.
            const i64 mode = cs.iadpoint.area_mode(s);
            if (flag == 0) {
                if (mode >= 1) {
                    const double vmol = ci.minprop(mode, 2);
                    if (!(vmol > 0.0))
                        zone_stop(rd, {"", "     Mineral " + A(ci.names(540 + mode), 12) + " has no molar volume"}, false,
                                  false, "unit flag", "the area per gram of a mineral surface needs its molar volume");
                    // The same conversion as area flag 0 of a kinetic mineral: an area of 10 with
                    // molecular weight 100 and molar volume 0.04 becomes 2500.
                    area *= 0.1 * ci.minprop(mode, 1) / vmol;
                } else if (mode == 0) {
                    area = area / 2.65 * 100.0;
                }
            }
            z.areas.emplace_back(s, area);
        }
        rd.next("record after the adsorption zone");
        by_number[number].push_back(zones.size());
        zones.push_back(std::move(z));
    }
    spread(r, 5, by_number, {}, [&](i64 n, std::size_t pos) {
        cs.iadpoint.block_flag(n) = zones[pos].iequil;
        for (const auto& [s, a] : zones[pos].areas) cs.chemgrid.sarea(n, s) = a;
    });
    // Surface complexes and potentials start from 0 in all blocks, including those whose index
    // names no adsorption zone.
    for (i64 n = 1; n <= nblk; ++n) {
        for (i64 j = 1; j <= ci.ichemcons.nads(); ++j) cs.chemgrid.surfc(n, j) = 0.0;
        for (i64 u = 1; u <= cs.iadpoint.nsurf; ++u) cs.chemgrid.psi(n, u) = 0.0;
    }
    count_line(rd, "Total number of adsorption zones= " + I(nz, 3));
}

// ------------------------------------------------------------ Kd zones

void read_kd_zones(ChemInp& rd) {
    Run& r = rd.r;
    auto& kd = r.chs.kddca;
    opening(rd, "INITIAL LINEAR EQUILIBRIUM Kd ZONES");
    const i64 nz = read_count(rd, Kind::kd, "number of Kd zones");
    if (nz > MAX_KD_ZONES) {
        rd.chem(" Kd zone dimension (30) is not enough");
        rd.stop("number of Kd zones", "more than 30 Kd zones");
    }
    struct Entry {
        // Entries are collected first because the number of table rows is known only after the
        // last zone number is read.
        i64 zone, d;
        double kd, sden;
    };
    std::vector<Entry> entries;
    i64 rows = std::max<i64>(nz, 0);
    SeenNumbers seen("Kd zone");
    for (i64 iz = 1; iz <= nz; ++iz) {
        i64 number = 0;
        rd.skip_comments("Kd zone number");
        parse_zone(rd, Kind::kd, number, {{"Kd zone number", &number}});
        // The number is used directly as a table row, so it must lie in the range even when the
        // count of zones does.
        if (number < 1 || number > MAX_KD_ZONES)
            zone_stop(rd, {" Kd zone number" + I(number, 5) + " is outside 1 to 30"}, true, false, "Kd zone number",
                      "a Kd zone number is 1 to 30");
        seen.check(rd, number, "Kd zone number");
        // Two zones numbered 1 and 7 need 7 rows. Rows 2 to 6 then hold no entry and get the
        // factor 1 below.
        rows = std::max(rows, number);
        rd.chem("");
        rd.chem(" Kd ZONE= " + I(number, 3));
        rd.chem(" species   solid-density(Sden,kg/dm**3)  Kd(l/kg=mass/kg solid / mass/l");
        rd.skip_comments("Kd record");
        while (!rd.terminator()) {
            std::string name;
            double sden = 0.0, kdv = 0.0;
            parse_zone(rd, Kind::kd, number, {{"species name", &name}, {"solid density", &sden}, {"Kd", &kdv}});
            const std::string nm = name20(name);
            rd.chem(" " + A(nm, 15) + ES(sden, 11, 4) + std::string(15, ' ') + ES(kdv, 11, 4));
            // A solid density of 0 marks the third value as a retardation factor instead of a Kd.
            // The limit also keeps such an entry from looking like an empty one, since its value
            // cannot be 0.
            if (sden == 0.0 && kdv < 1.0)
                zone_stop(rd, {"Error: Retardation factor must be >=1"}, false, false, "Kd",
                          "a retardation factor (solid density 0) must be at least 1");
            i64 d = 0;
            for (i64 k = 1; k <= kd.nkdd; ++k)
                if (chem_input::same_name(kd.name(k), nm)) d = k;
            if (d == 0)
                zone_stop(rd, {"Error: The Kd species name is not correct"}, true, false, "species name",
                          nm + " is not a species with Kd or decay");
            entries.push_back({number, d, kdv, sden});
            rd.next("Kd record or the terminator");
        }
    }
    // Every zone a block may name has its row (a zone numbered above the
    // count too); a species a zone leaves out has retardation factor 1.
    kd.kd.resize(rows, MAX_KDD, 0.0);
    kd.rhos.resize(rows, MAX_KDD, 0.0);
    // In input order, so a species repeated within a zone keeps its last values.
    for (const Entry& e : entries) {
        kd.kd(e.zone, e.d) = e.kd;
        kd.rhos(e.zone, e.d) = e.sden;
    }
    // Both values 0 can only mean that no record was given, because density 0 demands a value of
    // at least 1. A Kd of 0 with a density above 0 is left alone.
    for (i64 z = 1; z <= rows; ++z)
        for (i64 d = 1; d <= MAX_KDD; ++d)
            if (kd.kd(z, d) == 0.0 && kd.rhos(z, d) == 0.0) kd.kd(z, d) = 1.0;
    count_line(rd, "Total number of Kd zones= " + I(nz, 3));
}

// ------------------------------------------------------------ exchange zones

void exchange_valence_ratios(Run& r) {
    const auto& cs = r.chs;
    auto& ci = r.chin;
    const i64 nexc = ci.ichemcons.nexc(), ref = ci.ichemcons.nexref();
    // Without a valid reference species the ratios stay as they are. Otherwise each is the charge
    // of the exchanged ion over that of the reference: charge 2 against charge 1 gives 2.
    if (ref < 1 || ref > nexc) return;
    const double zr = ci.chemcons.z(cs.iexchnode(ref));
    for (i64 x = 1; x <= nexc; ++x) ci.chemcons.valence_ratio(x) = ci.chemcons.z(cs.iexchnode(x)) / zr;
}

// Needs a workspace that is already sized and blocks that already hold their water, because
// exchanged amounts are computed from the block's own concentrations. w serves as scratch space
// and ends with the values of the last block treated.
void read_exchange_zones(ChemInp& rd, geochem::Workspace& w) {
    Run& r = rd.r;
    auto& cs = r.chs;
    const auto& ci = r.chin;
    const i64 nsites = cs.multixsite1, nexc = ci.ichemcons.nexc();
    const i64 npri = w.n.npri, naqx = w.n.naqx;
    exchange_valence_ratios(r);
    opening(rd, "INITIAL ZONES OF CATION EXCHANGE");
    rd.skip_comments("number of exchange zones");
    i64 nz = 0;
    if (!rd.terminator()) {
        parse_zone(rd, Kind::exchange, 0, {{"number of exchange zones", &nz}});
        rd.chem("zone    ex. capacity(meq/100 g solid or cmol/kg)");
    }
    std::vector<std::vector<double>> caps;
    ZoneIndex by_number;
    SeenNumbers seen("exchange zone");
    for (i64 iz = 1; iz <= nz; ++iz) {
        i64 number = 0;
        std::vector<double> cap(static_cast<std::size_t>(nsites + 1), 0.0);
        // The list depends on nsites: three sites make a record of four items. The targets point
        // into cap, so cap must not change its size between here and the parse.
        std::vector<std::pair<const char*, ListTarget>> items = {{"exchange zone number", &number}};
        for (i64 s = 1; s <= nsites; ++s) items.emplace_back("exchange capacity", &cap[static_cast<std::size_t>(s)]);
        rd.skip_comments("exchange zone record");
        parse_zone(rd, Kind::exchange, number, items);
        seen.check(rd, number, "exchange zone number");
        std::string l = " " + I(number, 3) + std::string(11, ' ');
        for (i64 s = 1; s <= nsites; ++s) {
            // Five capacities fit on a line. With 7 sites the last two go to a second line,
            // indented by the same 15 characters that the zone number takes up on the first.
            if (s > 1 && (s - 1) % 5 == 0) {
                rd.chem(l);
                l = " " + std::string(3, ' ') + std::string(11, ' ');
            }
            l += ES(cap[static_cast<std::size_t>(s)], 11, 4);
        }
        rd.chem(l);
        by_number[number].push_back(caps.size());
        caps.push_back(std::move(cap));
    }

    if (!caps.empty()) {
        const double smin = ci.constraints(1);
        // Allocated once and filled again for each block. x has at least one place even when there
        // are no exchange species.
        Arr<double> gam(npri + naqx), conc(npri + naqx), x(std::max<i64>(nexc, 1));
        spread(r, 6, by_number, {}, [&](i64 n, std::size_t pos) {
            const double phi = r.drv.e4(n);
            // The liquid saturation is what solute9 leaves of 1. With sl = 0.6 and smin = 0.2 the
            // effective value se is 0.4 / 0.8 = 0.5.
            const double sl = 1.0 - r.cpl.solute9(n);
            geochem::ExchangeBlock b;
            b.phi = phi;
            b.sl = sl;
            b.phisl = phi * sl;
            b.se = (sl - smin) / (1.0 - smin);
            b.solid = (1.0 - phi) * 0.01 * r.flw.rock_density1(n);
            // The activity coefficients are computed from w, so the block's species are copied
            // there before dh_hkf81 is called; the entry of water is set to 1. Afterwards
            // primaries and complexes are joined into single arrays, complexes from npri + 1 on.
            for (i64 i = 1; i <= npri; ++i) w.cp(i) = cs.chemgrid.conc(n, i);
            w.cp(ci.ichemcons.nh2o()) = 1.0;
            for (i64 k = 1; k <= naqx; ++k) w.cs(k) = cs.chemgrid.conc(n, npri + k);
            geochem::dh_hkf81(r, w);
            for (i64 i = 1; i <= npri; ++i) {
                gam(i) = w.gamp(i);
                conc(i) = cs.chemgrid.conc(n, i);
            }
            for (i64 k = 1; k <= naqx; ++k) {
                gam(npri + k) = w.gamc(k);
                conc(npri + k) = w.cs(k);
            }
            for (i64 s = 1; s <= nsites; ++s) {
                const double c = caps[pos][static_cast<std::size_t>(s)];
                cs.multixsite6(n, s) = c;
                // Without capacity, or with liquid at or below the minimum saturation, there is
                // nothing to compute and the exchanged amounts become 0. Writing the zeros matters
                // when an earlier zone already filled this block.
                if (c != 0.0 && sl > smin) {
                    b.cap = c;
                    double ct = 0.0;
                    // Solves one site at a time: b.cap is the one part of b that changes between
                    // sites, and x is copied out before the next site overwrites it.
                    geochem::cx_ct(r, x, gam, conc, b, s, ct);
                    for (i64 k = 1; k <= nexc; ++k) cs.multixsite7(n, s, k) = x(k);
                } else {
                    for (i64 k = 1; k <= nexc; ++k) cs.multixsite7(n, s, k) = 0.0;
                }
            }
        });
    }
    count_line(rd, "Total number of exchange zones= " + I(nz, 3));
}

}  // namespace kx::chem_setup
