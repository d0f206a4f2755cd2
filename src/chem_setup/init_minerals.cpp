// The MINERALS block of chemical.inp: headers, kinetic records and windows,
// then the equilibrium twins, the dry-out salts and the solid solutions.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "chem_input/db_common.hpp"
#include "chem_input/db_storage.hpp"
#include "chem_setup/init.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_setup {

using fmt::A;
using fmt::AR;
using fmt::E;
using fmt::F;
using fmt::I;

namespace {

// Entries with the same index belong together. Both vectors get their final size before the items
// take pointers to their elements; a later resize could leave those pointers dangling.
struct Pairs {
    std::vector<std::string> name;
    std::vector<double> value;
};

// One rate mechanism: rate constant, activation energy, n and n pairs.
// Dissolution mechanisms stand on one line; precipitation mechanisms are
// read free-format from the file. Both are read first for their three
// leading items so that the species count is checked before anything is stored.
void read_mechanism(ChemInp& rd, RateMechanisms& mk, i64 m, i64 q, bool one_line) {
    double k = 0.0, ea = 0.0;
    i64 n = 0;
    // Remembered so that the free-format branch can return to the first line of the mechanism
    // after the trial read.
    const i64 start = rd.in.position();
    const std::vector<Item> lead = {{"mechanism rate constant", &k},
                                    {"mechanism activation energy", &ea},
                                    {"number of mechanism species", &n}};
    if (one_line) {
        rd.next("rate mechanism");
        rd.parse(rd.rec, lead, Exit::minerals);
    } else {
        rd.read_list(lead, Exit::minerals);
    }
    // Checked before any storage is sized from n or written, since n comes straight from the
    // input.
    if (n > MAX_MECH_SPECIES) {
        rd.both(free_line({"number of species in rate product exceeds max of,", MAX_MECH_SPECIES}));
        rd.stop("number of mechanism species", "more than 14 species in one rate mechanism");
    }
    // The second parse starts with the same three targets, so k, ea and n are read again from the
    // same text. With n = 2 the list holds 3 + 4 = 7 items.
    std::vector<Item> items = lead;
    Pairs pr;
    // A negative n is treated as no species. Converted directly to an unsigned size it would ask
    // for an enormous vector.
    pr.name.resize(static_cast<std::size_t>(std::max<i64>(n, 0)));
    pr.value.resize(pr.name.size());
    for (std::size_t i = 0; i < pr.name.size(); ++i) {
        items.push_back({"mechanism species name", &pr.name[i]});
        items.push_back({"mechanism species value", &pr.value[i]});
    }
    if (one_line) {
        // The record is still in hand, so it is simply parsed again. All pairs must stand on this
        // one line, since a text that ends early goes to the read-error exit.
        rd.parse(rd.rec, items, Exit::minerals);
    } else {
        while (rd.in.position() > start) rd.in.backspace();
        // The file is back at the first line of the mechanism, so leading items and pairs are read
        // as one record that may run over several lines.
        rd.read_list(items, Exit::minerals);
    }
    // Nothing is stored until both reads have succeeded.
    mk.k(m, q) = k;
    mk.ea(m, q) = ea;
    mk.nspecies(m, q) = n;
    for (i64 i = 1; i <= n; ++i) {
        mk.name(m, q, i) = name20(pr.name[static_cast<std::size_t>(i - 1)]);
        mk.value(m, q, i) = pr.value[static_cast<std::size_t>(i - 1)];
    }
}

// Reads the count, then that many mechanisms. `one_line` is passed on unchanged and selects how
// each mechanism is laid out; a count of 0 reads none.
void read_mechanisms(ChemInp& rd, RateMechanisms& mk, i64 m, bool one_line) {
    // The count is one record of its own, read free-format.
    i64 nq = 0;
    // This read bypasses the wrappers of `rd`, so the status is checked here and the line number
    // is copied to `rd` by hand, to keep later messages on the right line.
    const auto res = list_read(rd.in, {&nq});
    if (res.status != ListStatus::filled)
        input_error("chemical.inp", rd.in.position(), "number of rate mechanisms", "cannot be read");
    rd.line = res.line;
    // Must precede the loop, whose q indexes storage laid out for at most MAX_MECH mechanisms.
    if (nq > MAX_MECH) {
        rd.both(free_line({"max number of rate mechanisms is exceeded, max=", MAX_MECH}));
        rd.stop("number of rate mechanisms", "more than 5 rate mechanisms");
    }
    mk.count(m) = nq;
    for (i64 q = 1; q <= nq; ++q) read_mechanism(rd, mk, m, q, one_line);
}

void list_mechanisms(ChemInp& rd, const RateMechanisms& mk, i64 m) {
    rd.chem(I(mk.count(m), 10));
    for (i64 q = 1; q <= mk.count(m); ++q) {
        std::string l = std::string(9, ' ') + fmt::E(mk.k(m, q), 14, 4) + F(mk.ea(m, q), 10, 4) +
                        I(mk.nspecies(m, q), 5) + "    ";
        for (i64 i = 1; i <= mk.nspecies(m, q); ++i) {
            // Starts a new line after every five pairs: 7 species give lines of 5 and 2. The test
            // i > 1 is needed because i = 1 also has remainder 0. With exactly 5 species there is
            // no break, and the write after the loop puts out the single line.
            if (i > 1 && (i - 1) % 5 == 0) {
                rd.chem(l);
                l.clear();
            }
            l += "  " + A(mk.name(m, q, i), 15) + F(mk.value(m, q, i), 10, 4);
        }
        rd.chem(l);
    }
}

// The supersaturation window: clamped, and a second temperature that is set
// must lie above the first.
void window(ChemInp& rd, double& w, double& t1, double& t2, const std::string& name, bool kinetic) {
    // `kinetic` changes only the item names and message texts; the values are treated alike for
    // both kinds of mineral.
    rd.read_list({{"supersaturation window", &w}, {kinetic ? "sstk1" : "sst1", &t1}, {kinetic ? "sstk2" : "sst2", &t2}},
                 Exit::minerals);
    if (w < 0.0) w = 0.0;
    if (t1 < 0.0) t1 = 0.0;
    // A second temperature of 0 or less means that none is set and is stored as 0. With t1 = 50, a
    // t2 of 60 or 0 passes, while 50 or 40 stops the run. t1 is clamped first, so the comparison
    // uses the stored value.
    if (t2 <= 0.0) {
        t2 = 0.0;
    } else if (t2 <= t1) {
        rd.chem(free_line({A(name, 20), kinetic ? " ** error - sstk2 is non zero and less or equal to sstk1 "
                                                 : " ** error - sst2 is non zero and less or equal to sst1 "}));
        rd.screen_error();
        rd.stop(kinetic ? "sstk2" : "sst2", "second window temperature not above the first");
    }
}

}  // namespace

// Works in two stages. The loop reads records up to the terminator, storing general data by
// mineral number g and kinetic data by a separate kinetic number m. The checks and tables after it
// need all minerals: twins, salt numbers and solid solutions each compare or group records from
// the whole block.
void read_minerals(ChemInp& rd) {
    Run& r = rd.r;
    auto& d = r.chin;
    auto& s = r.chs;
    rd.chem("MINERALS");
    s.dry_salt.nsalt = 0;
    s.dry_salt.mineral.fill(0);
    d.kincons1 = 0;
    rd.skip_comments("minerals");
    i64 g = 0, nmkin = 0, nsalt = 0;
    // Starts with an unused element so that salt_of[g] can be addressed by the mineral number,
    // which begins at 1.
    std::vector<i64> salt_of(1, 0);
    while (!rd.terminator()) {
        // g is raised before the test, so the first mineral beyond the limit stops the run before
        // any array is written at its index. A block of exactly MAX_MIN minerals passes.
        if (++g > MAX_MIN)
            rd.count_limit(" Error: maximum number of minerals (mmin)", " was exceeded.  Current max= ", MAX_MIN, false,
                           "mineral");
        std::string name;
        i64 kflag = 0, dir = 0, ssid = 0, salt = 0;
        // All five values must stand on the mineral's header line, because a short record goes to
        // the read-error exit.
        rd.parse({{"mineral name", &name}, {"kinetic flag", &kflag}, {"direction", &dir},
                  {"solid-solution number", &ssid}, {"salt number", &salt}},
                 Exit::minerals);
        if (ssid < 0) rd.fail(Exit::minerals, "solid-solution number", "a solid-solution number is 0 or positive");
        name = name20(name);
        d.names(chem_input::NAMES_MIN + g) = name;
        // Kept for check_zone_pairs, which names the lines of both minerals long after this block
        // has been read.
        d.names_line(chem_input::NAMES_MIN + g) = rd.line;
        s.kincons.kinetic_flag(g) = kflag;
        s.dispre(g) = dir;
        s.solsol.ssid(g) = ssid;
        salt_of.push_back(salt);
        if (salt >= 1) ++nsalt;
        rd.chem(A(name, 20) + I(kflag, 3) + I(dir, 3) + I(ssid, 3) + I(salt, 3));

        if (kflag == 0) {
            auto& pk = d.preckin;
            window(rd, pk.logomega_eq(g), pk.sst1(g), pk.sst2(g), name, false);
            rd.chem(F(pk.logomega_eq(g), 10, 3) + F(pk.sst1(g), 10, 3) + F(pk.sst2(g), 10, 3));
        } else if (kflag >= 1) {
            // Kinetic arrays are indexed by m, not g: if minerals 1 to 3 are at equilibrium and
            // mineral 4 is kinetic, its data go to m = 1.
            const i64 m = ++nmkin;
            auto& kc = s.kincons;
            auto& pk = d.preckin;
            // Both sides default to 1, since a mineral may have only a dissolution or only a
            // precipitation record. The side without a record keeps these exponents, as does a
            // record ended early by "/".
            kc.eta(m) = kc.theta(m) = 1.0;
            pk.eta(m) = pk.theta(m) = 1.0;
            // Direction 2 reads precipitation only, 3 reads dissolution and then precipitation,
            // and any other value reads dissolution only. The flag thus decides how many records
            // follow, and a wrong one puts the reader out of step with the file.
            if (dir != 2) {
                rd.read_list({{"dissolution rate constant", &kc.k25(m)},
                              {"dissolution dependence flag", &kc.dependence_flag(m)},
                              {"dissolution eta", &kc.eta(m)},
                              {"dissolution theta", &kc.theta(m)},
                              {"dissolution activation energy", &kc.activation_energy(m)},
                              {"dissolution a", &s.disskin.a(m)},
                              {"dissolution b", &s.disskin.b(m)},
                              {"dissolution c", &s.disskin.c(m)}},
                             Exit::minerals);
                double ph1 = 0.0, sl1 = 0.0, ph2 = 0.0, sl2 = 0.0;
                // The dependence flag announces what follows: 1 means one record with two pH
                // values and slopes, 2 or more means a list of mechanisms, and anything else means
                // no further record.
                if (kc.dependence_flag(m) == 1) {
                    rd.read_list({{"pH1", &ph1}, {"slope 1", &sl1}, {"pH2", &ph2}, {"slope 2", &sl2}}, Exit::minerals);
                    // The pH is stored as the hydrogen-ion activity 10^-pH, so pH 4 becomes 1e-4.
                    // The pH values stay in local variables for the listing below.
                    s.phdep.ah1_diss(m) = std::pow(10.0, -ph1);
                    s.phdep.slope1_diss(m) = sl1;
                    s.phdep.ah2_diss(m) = std::pow(10.0, -ph2);
                    s.phdep.slope2_diss(m) = sl2;
                } else if (kc.dependence_flag(m) >= 2) {
                    // Dissolution mechanisms go to `rksd`, precipitation mechanisms to `rksdp`,
                    // both under the same kinetic number m.
                    read_mechanisms(rd, s.rksd, m, true);
                }
                rd.chem(E(kc.k25(m), 12, 4) + I(kc.dependence_flag(m), 4) + F(kc.eta(m), 9, 3) + F(kc.theta(m), 9, 3) +
                        F(kc.activation_energy(m), 9, 3) + F(s.disskin.a(m), 9, 3) + F(s.disskin.b(m), 9, 3) +
                        F(s.disskin.c(m), 9, 3));
                if (kc.dependence_flag(m) == 1)
                    rd.chem(F(ph1, 10, 4) + F(sl1, 10, 4) + F(ph2, 10, 4) + F(sl2, 10, 4));
                else if (kc.dependence_flag(m) >= 2)
                    list_mechanisms(rd, s.rksd, m);
            }
            if (dir == 2 || dir == 3) {
                rd.read_list({{"precipitation rate constant", &pk.k25(m)},
                              {"precipitation dependence flag", &s.iprkin(m)},
                              {"precipitation eta", &pk.eta(m)},
                              {"precipitation theta", &pk.theta(m)},
                              {"precipitation activation energy", &pk.activation_energy(m)},
                              {"precipitation a", &pk.a(m)},
                              {"precipitation b", &pk.b(m)},
                              {"precipitation c", &pk.c(m)},
                              {"volume fraction for the area", &pk.area_vf(m)},
                              {"rate-law type", &s.irtlaw(m)}},
                             Exit::minerals);
                double ph1 = 0.0, sl1 = 0.0, ph2 = 0.0, sl2 = 0.0;
                // The same meaning of the flag as for dissolution, but a separate flag: the two
                // directions of one mineral may use different dependences.
                if (s.iprkin(m) == 1) {
                    rd.read_list({{"pH1", &ph1}, {"slope 1", &sl1}, {"pH2", &ph2}, {"slope 2", &sl2}}, Exit::minerals);
                    s.phdep.ah1_prec(m) = std::pow(10.0, -ph1);
                    s.phdep.slope1_prec(m) = sl1;
                    s.phdep.ah2_prec(m) = std::pow(10.0, -ph2);
                    s.phdep.slope2_prec(m) = sl2;
                } else if (s.iprkin(m) >= 2) {
                    read_mechanisms(rd, s.rksdp, m, false);
                }
                // The window is the last record of the precipitation data, behind any pH or
                // mechanism records, so this call cannot move above them.
                window(rd, pk.logomega(m), pk.sstk1(m), pk.sstk2(m), name, true);
                rd.chem(E(pk.k25(m), 12, 4) + I(s.iprkin(m), 4) + F(pk.eta(m), 9, 3) + F(pk.theta(m), 9, 3) +
                        F(pk.activation_energy(m), 9, 3) + F(pk.a(m), 9, 3) + F(pk.b(m), 9, 3) + F(pk.c(m), 9, 3) +
                        " " + E(pk.area_vf(m), 12, 4) + I(s.irtlaw(m), 3));
                if (s.iprkin(m) == 1)
                    rd.chem(F(ph1, 10, 4) + F(sl1, 10, 4) + F(ph2, 10, 4) + F(sl2, 10, 4));
                else if (s.iprkin(m) >= 2)
                    list_mechanisms(rd, s.rksdp, m);
                rd.chem(F(pk.logomega(m), 10, 3) + F(pk.sstk1(m), 10, 3) + F(pk.sstk2(m), 10, 3));
            }
        }
        // Takes the next line as it comes. Comments and blank lines are skipped only before the
        // first mineral, so one inside the block would be parsed as a mineral record.
        rd.next("mineral or the terminator");
    }
    // Every mineral not counted as kinetic is counted at equilibrium: 12 minerals with 5 kinetic
    // ones give nmequ = 7.
    const i64 nmin = g, nmequ = g - nmkin;
    d.ichemcons(3) = nmin;
    d.ichemcons(2) = nmequ;
    d.kincons1 = nmkin;
    rd.chem("   finished reading minerals");
    rd.chem("    nmin  = " + I(nmin, 3));
    rd.chem("    nmequ = " + I(nmequ, 3));
    rd.chem("    nmkin = " + I(nmkin, 3));
    rd.chem("    nsalt = " + I(nsalt, 3));
    rd.chem("");

    auto mname = [&](i64 k) -> const std::string& { return d.names(chem_input::NAMES_MIN + k); };
    // Finds the equilibrium mineral of the same name for each kinetic one; 0 means that there is
    // none, and the last match wins. The lookup relies on the equilibrium minerals standing first
    // in the block: with nmequ = 7, kinetic mineral 2 is taken to be mineral 9.
    for (i64 m = 1; m <= nmkin; ++m) {
        i64 twin = 0;
        for (i64 k = 1; k <= nmequ; ++k)
            if (mname(k) == mname(nmequ + m)) twin = k;
        d.ichemnode.eqtwin(m) = twin;
    }

    // Salts, in the order of their numbers.
    rd.chem(free_line({"   Salt Minerals"}));
    // Compares each pair once, so b is the later record and is the one reported as the duplicate.
    // Minerals with salt number 0 are not salts and may repeat it.
    for (i64 a = 1; a <= nmin; ++a)
        for (i64 b = a + 1; b <= nmin; ++b)
            if (salt_of[static_cast<std::size_t>(a)] >= 1 &&
                salt_of[static_cast<std::size_t>(a)] == salt_of[static_cast<std::size_t>(b)]) {
                rd.chem(AR("Duplicate salt mineral ", 36) + mname(b));
                rd.screen_error();
                rd.stop("salt number", "mineral '" + mname(b) + "' has the salt number of '" + mname(a) + "'");
            }
    // With duplicates already ruled out, nsalt distinct positive numbers that do not exceed nsalt
    // must be exactly 1 to nsalt. The numbers 1, 2 and 4 give nsalt = 3, and the 4 stops the run.
    for (i64 k = 1; k <= nmin; ++k)
        if (salt_of[static_cast<std::size_t>(k)] > nsalt) {
            rd.chem(free_line({"Fix salt mineral numbering"}));
            rd.screen_error();
            rd.stop("salt number", "the salt numbers of the minerals are not 1 to " + std::to_string(nsalt));
        }
    s.dry_salt.nsalt = nsalt;
    // The outer loop runs over the salt numbers, so the list is ordered by them rather than by
    // position in the block. The checks above ensure that each number finds exactly one mineral.
    for (i64 n = 1; n <= nsalt; ++n)
        for (i64 k = 1; k <= nmin; ++k)
            if (salt_of[static_cast<std::size_t>(k)] == n) {
                s.dry_salt.mineral(n) = k;
                rd.chem(A(mname(k), 20) + "Salt mineral " + I(n, 4) + "  " + "isalt= " + I(k, 3));
            }

    // Solid solutions: a row per number, in order of first appearance.
    auto& ss = s.solsol;
    rd.chem("");
    rd.chem("  The following minerals form ideal solid solutions:");
    ss.nss = 0;
    // Maps a solid-solution number to its row, 0 meaning no row yet. The extra element lets the
    // number serve directly as the index.
    std::vector<i64> row_of(MAX_SS + 1, 0);
    for (i64 k = 1; k <= nmin; ++k) {
        const i64 id = ss.ssid(k);
        if (id == 0) continue;
        // Must come before row_of is indexed. Negative numbers were already refused when the
        // record was read.
        if (id > MAX_SS) {
            r.say("");
            rd.screen_error();
            rd.both(free_line({" Solid solution ID exceeds maximum number of solid solutions"}));
            rd.stop("solid-solution number", "mineral '" + mname(k) + "' has a solid-solution number above 10");
        }
        // A reference, so that assigning a new row also records it in the map. The numbers 5, 2, 5
        // give rows 1, 2, 1.
        i64& row = row_of[static_cast<std::size_t>(id)];
        if (row == 0) row = ++ss.nss;
        // Tested before the count is raised, so a full row stops the run instead of being written
        // past its last member.
        if (ss.nmembers(row) >= MAX_SS_MEMBERS) {
            rd.screen_error();
            r.say(" Maximum number of ss endmembers exceeded");
            rd.chem("");
            rd.chem("     Maximum number of ss endmembers exceeded");
            rd.chem("     Mineral: " + A(mname(k), 8) + " solid solution index: " + I(id, 3));
            rd.log.write(" Maximum number of ss endmembers exceeded");
            rd.stop("solid-solution number", "more than 6 end-members in solid solution " + std::to_string(id));
        }
        ss.member(row, ++ss.nmembers(row)) = k;
        rd.chem("     Mineral: " + A(mname(k), 12) + "     " + "Solid solution ID:" + I(id, 3) + "   Index:" +
                I(row, 3));
        rd.chem("");
    }
    if (ss.nss > 0)
        rd.chem(free_line({"  Total number of solid solutions:", ss.nss}));
    else
        rd.chem(free_line({"  None"}));
    rd.chem("");
}

namespace {

// The coefficients of mineral g by primary species, water left out.
std::vector<std::pair<i64, double>> solutes_of(const Run& r, i64 g) {
    // Terms that name the same species are merged by adding their coefficients, so the result
    // holds each species once.
    const auto& ci = r.chin;
    const i64 ih2o = ci.ichemcons.nh2o();
    std::vector<std::pair<i64, double>> v;
    for (i64 q = 1; q <= ci.ichemnode.min(g, 1); ++q) {
        const i64 p = ci.ichemnode.min(g, 1 + q);
        const double nu = ci.chemnode.min_stq(g, q);
        if (p == ih2o || nu == 0.0) continue;
        auto it = std::find_if(v.begin(), v.end(), [&](const auto& e) { return e.first == p; });
        if (it == v.end())
            v.emplace_back(p, nu);
        else
            it->second += nu;
    }
    // Sorting by species number lets proportional() compare two minerals entry by entry, whatever
    // order their reactions were written in.
    std::sort(v.begin(), v.end());
    return v;
}

// True when b's coefficients are a's times one factor (the same species).
bool proportional(const std::vector<std::pair<i64, double>>& a, const std::vector<std::pair<i64, double>>& b) {
    // A mineral without solutes matches nothing. The test also guards the access to the first
    // elements below.
    if (a.empty() || a.size() != b.size()) return false;
    // The factor is fixed by the first entries and must then hold for all others. Coefficients (1,
    // 1) and (2, 2) match with f = 2, while (1, 1) and (1, 2) fail at the second entry.
    const double f = b[0].second / a[0].second;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first) return false;
        // The tolerance is relative to b's coefficient, which allows for rounding in the division
        // and the product.
        if (std::abs(b[i].second - f * a[i].second) > 1e-9 * std::abs(b[i].second)) return false;
    }
    return true;
}

}  // namespace

// Tests each pair of equilibrium minerals once, with a < b. Anhydrite and gypsum both reduce to
// one calcium and one sulfate when water is left out, so they form a pair. The outer vector has an
// unused element 0 to keep the mineral numbers as indices.
void check_equilibrium_pairs(ChemInp& rd) {
    const Run& r = rd.r;
    const i64 nmequ = r.chin.ichemcons.nmequ();
    std::vector<std::vector<std::pair<i64, double>>> st(static_cast<std::size_t>(nmequ + 1));
    for (i64 g = 1; g <= nmequ; ++g) st[static_cast<std::size_t>(g)] = solutes_of(r, g);
    // Cleared first, so that a repeated call does not list the pairs twice.
    rd.water_pairs.clear();
    for (i64 b = 2; b <= nmequ; ++b)
        for (i64 a = 1; a < b; ++a)
            if (proportional(st[static_cast<std::size_t>(a)], st[static_cast<std::size_t>(b)]))
                rd.water_pairs.emplace_back(a, b);
}

// `vf` is indexed by mineral number from 1, so it needs an element for every equilibrium mineral
// that occurs in a pair. Without pairs the function does nothing; otherwise the first pair with a
// nonzero entry for either mineral stops the run.
void check_zone_pairs(ChemInp& rd, i64 zone, const std::vector<double>& vf) {
    const auto& ci = rd.r.chin;
    for (const auto& [a, b] : rd.water_pairs) {
        // Neither in the rock: at most one of them forms, where the water decides.
        if (vf[static_cast<std::size_t>(a)] == 0.0 && vf[static_cast<std::size_t>(b)] == 0.0) continue;
        const std::string na = chem_input::rtrim(ci.names(540 + a)), nb = chem_input::rtrim(ci.names(540 + b));
        const i64 la = ci.names_line(chem_input::NAMES_MIN + a), lb = ci.names_line(chem_input::NAMES_MIN + b);
        const std::string z = std::to_string(zone);
        rd.screen_error();
        rd.both("");
        rd.both(" Error: the equilibrium minerals " + na + " (line " + std::to_string(la) + ") and " + nb +
                " (line " + std::to_string(lb) + ") differ only in water:");
        rd.both("        both cannot be saturated but at one water activity, and mineral zone " + z +
                " holds one of them.");
        rd.both("        Make one of them kinetic (kinetic flag 1), or leave one out.");
        // Moves the line in hand from the zone record to the record of b, the later of the two
        // minerals, before the stop.
        rd.line = lb;
        rd.stop("mineral name", "equilibrium minerals " + na + " (line " + std::to_string(la) + ") and " + nb +
                                    " differ only in water and cannot both be saturated in mineral zone " + z +
                                    "; make one of them kinetic");
    }
}

}  // namespace kx::chem_setup
