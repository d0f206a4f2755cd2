/*
 * Saves the chemical state of every grid block as fixed-width text and restores it for a continued
 * run. Writer and reader both walk the table built by sections(), whose accessors return
 * references into Run, so one entry defines a section's place, format and storage for both
 * directions. The file holds a header with counts, the time, then the sections in table order. The
 * reader compares the counts before it stores a value, and at the end rebuilds the totals and
 * start-of-step copies that the file does not hold.
 */
#include "chem_output/restart.hpp"

#include <array>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_output {
namespace {

using namespace kx::fmt;

constexpr const char* kHeader = "    Geochemical state variables at restart time (s):";
// Total given to water in each block after a read, in place of a sum over species.
constexpr double kWaterTotal = 55.50929781;

// The counts that tie a restart file to the mesh and chemical system that wrote it.
struct FileCounts {
    // Parallel to `names` and to the initializer in run_counts; the header stores the values in
    // this order, so all three must change together.
    std::array<i64, 8> v{};
    static constexpr std::array<const char*, 8> names = {
        "grid blocks", "primary species", "aqueous complexes", "minerals",
        "gases",       "exchanged species", "exchange sites", "kinetic minerals"};
};

FileCounts run_counts(const Run& r) {
    const auto c = chem_setup::chem_counts(r);
    return {{r.chs.nblocks, c.npri, c.naqx, c.nmin, c.ngas, c.nexc, c.nsites, c.nmkin}};
}

// One section of the file: its label, whether it is there, and where each
// value of a block lives.
struct Section {
    // Written after one extra blank. On reading, the label line is consumed without being
    // compared; the text then serves only the error messages.
    std::string label;
    bool present;
    i64 nvals;       // values per block (for a run-on section, per block too)
    int per_line, w, d;
    bool fixed;      // Fw.d, else ESw.d
    // Both indices start at 1. The accessors capture parts of Run by reference, so the table must
    // not outlive the Run it was built from.
    std::function<double&(i64 n, i64 j)> at;
    bool run_on = false;  // one record group for all blocks together
    // Such sections belong at the end of the table, because the reader stops at the first one it
    // does not find.
    bool optional = false;  // a file written before the section existed ends before it
};

// `writing`: the dry-out residues are written from the current step's values
// and read into the previous step's.
std::vector<Section> sections(Run& r, bool writing) {
    auto& s = r.chs;
    const auto c = chem_setup::chem_counts(r);
    const i64 npri = c.npri, ncx = c.naqx, nmin = c.nmin, ngas = c.ngas, nexc = c.nexc, nsites = c.nsites,
              nkin = c.nmkin;
    const i64 eos = r.drv.eos_indicator;
    // The header's counts do not cover the EOS, so a file has to be read under an indicator that
    // gives the same answer here as when it was written.
    const bool co2_solid = eos == 2 || (eos >= 13 && eos <= 16);
    std::vector<Section> v;
    v.push_back({"    Concentration of primary species mol/kgw :", true, npri, 6, 15, 8, false,
                 [&s](i64 n, i64 j) -> double& { return s.chemgrid.conc(n, j); }});
    v.push_back({"    pH :", true, 1, 1, 10, 6, true, [&s](i64 n, i64) -> double& { return s.chemgrid.ph(n); }});
    v.push_back({"    Concentration of secondary species mol/kgw :", ncx > 0, ncx, 6, 15, 8, false,
                 [&s, npri](i64 n, i64 j) -> double& { return s.chemgrid.conc(n, npri + j); }});
    v.push_back({"    Water Activity :", true, 1, 1, 12, 8, true,
                 [&s](i64 n, i64) -> double& { return s.water_activity.aw(n); }});
    // Holds nmin + 1 values per block, one more than the current amounts: with nmin = 4 a block
    // takes two lines, of 4 values and 1.
    v.push_back({"    Initial mineral amount mol/dm^3 :", nmin > 0, nmin + 1, 4, 21, 14, false,
                 [&s](i64 n, i64 j) -> double& { return s.vmineral.initial_section(n, j); }});
    v.push_back({"    Current mineral amount mol/dm^3 :", nmin > 0, nmin, 4, 21, 14, false,
                 [&s](i64 n, i64 j) -> double& { return s.vmineral.amount(n, j); }});
    v.push_back({"     Gas partial pressure :", ngas > 0, ngas, 6, 15, 8, false,
                 [&s](i64 n, i64 j) -> double& { return s.trangas3(n, j); }});
    // The last argument sets run_on, so a block does not start a new line: 4 blocks with 2 sites
    // give lines of 6 and 2 values, not four lines of 2.
    v.push_back({"   CEC of ion exchange :", nexc > 0, nsites, 6, 15, 8, false,
                 [&s](i64 n, i64 j) -> double& { return s.multixsite6(n, j); }, true});
    v.push_back({"    Exchange amount :", nexc > 0, nexc * nsites, 6, 15, 8, false,
                 [&s, nexc](i64 n, i64 j) -> double& {
                     // Unfolds j with the species running fastest within a site: for nexc = 3, j =
                     // 5 gives site 2, species 2.
                     return s.multixsite7(n, (j - 1) / nexc + 1, (j - 1) % nexc + 1);
                 }});
    v.push_back({"  Residual Solute after Dryout moles/dm^3 :", true, npri, 6, 15, 8, false,
                 [&s, writing](i64 n, i64 j) -> double& {
                     return writing ? s.dryout1.cum(n, j) : s.dryout1.cum_old(n, j);
                 }});
    v.push_back({" UT   Concentration of primary species mol/L :", true, npri, 6, 15, 8, false,
                 [&s](i64 n, i64 j) -> double& { return s.chemgrid.ut(n, j); }});
    v.push_back({"  CO2 trapped in the solid phase :", co2_solid, 1, 1, 21, 14, false,
                 [&s](i64 n, i64) -> double& { return s.solidco2(n); }});
    v.push_back({" Number of Grains :", nkin > 0, nkin, 4, 21, 14, false,
                 [&s](i64 n, i64 j) -> double& { return s.kincons2.grain_count(n, j); }});
    v.push_back({" Initial porosity phit0 : ", true, 1, 1, 15, 8, false,
                 [&r](i64 n, i64) -> double& { return r.flw.phirct(n, 2); }});
    // Here the value index comes before the block index, unlike in the other accessors.
    v.push_back({" Initial permeability permt0: ", true, 3, 3, 15, 8, false,
                 [&r](i64 n, i64 j) -> double& { return r.drv.perm(j, n, 3); }});
    // what the last reactive step left pending for the flow: its sources, which
    // act on the flow steps that follow it, and the porosity of the last
    // converged flow state, from which the next step's previous-time terms are
    // formed; a run continued from the file goes on as the uninterrupted run does
    auto& cp = r.cpl;
    auto& pc = r.flw.phi_conv;
    const i64 nb = r.chs.nblocks;
    // Evaluated when reading as well, so the four arrays must already have their size by then;
    // otherwise the section's lines would not be consumed.
    const bool pending = cp.reactco2.size() >= nb && cp.reacth2o.size() >= nb && cp.dhreactsum.size() >= nb &&
                         pc.size() >= nb;
    // The trailing arguments are run_on = false and optional = true: each block has its own line
    // of four values, and a file may end before this section.
    v.push_back({"  Pending for the flow: CO2, H2O (kg/m^3), heat (J), porosity :", pending, 4, 4, 22, 14, false,
                 [&cp, &pc](i64 n, i64 j) -> double& {
                     return j == 1 ? cp.reactco2(n) : j == 2 ? cp.reacth2o(n) : j == 3 ? cp.dhreactsum(n) : pc(n);
                 },
                 false, true});
    // the ionic strength of the last solve: a dry block, or one above the
    // ionic-strength limit, keeps it until it is solved again
    v.push_back({"  Ionic strength of the last solve :", s.ion_str2.size() >= nb, 1, 1, 22, 14, false,
                 [&s](i64 n, i64) -> double& { return s.ion_str2(n); }, false, true});
    return v;
}

std::string field_text(const Section& sec, double x) { return sec.fixed ? F(x, sec.w, sec.d) : ES(x, sec.w, sec.d); }

// Writes `count` values as lines of `per_line` fields.
void write_group(RecordFile& f, const Section& sec, i64 count, const std::function<double(i64)>& val) {
    std::string line;
    for (i64 k = 1; k <= count; ++k) {
        line += field_text(sec, val(k));
        if (k % sec.per_line == 0 || k == count) {
            f.write(line);
            line.clear();
        }
    }
}

// Keeps one current line of a record file it does not own, and mirrors write_group when it takes
// the values back out.
class Reader {
public:
    explicit Reader(RecordFile& f) : f_(f) {}

    // the next line, or false at the end of the file
    bool try_next() { return f_.read(line_); }

    // The returned reference is to the reader's own buffer, which the following read overwrites; a
    // caller that needs the text longer has to copy it.
    const std::string& next(const char* what) {
        if (!f_.read(line_))
            stop("inchem: the chemical restart file ends at line " + std::to_string(f_.position()) +
                 " before the " + what);
        return line_;
    }
    i64 line_no() const { return f_.position(); }

    // Fetches a new line whenever the column count returns to 0, which also makes each group start
    // on a fresh line. With per_line 6 and w = 15, value 8 is the second field of the second line
    // and starts at column 16.
    void read_group(const Section& sec, i64 count, const std::function<double&(i64)>& dst) {
        for (i64 k = 1; k <= count; ++k) {
            const i64 col = (k - 1) % sec.per_line;
            if (col == 0) next(sec.label.c_str());
            const auto v = read_real(fmt::field(line_, 1 + static_cast<int>(col) * sec.w, sec.w), sec.d);
            if (!v)
                input_error("inchem", line_no(), "value " + std::to_string(k) + " of section \"" + trim(sec.label) + "\"",
                            "not a number");
            dst(k) = *v;
        }
    }

    static std::string trim(const std::string& s) {
        // The test for npos below covers a blank string, for which substr would throw.
        const auto a = s.find_first_not_of(' ');
        const auto b = s.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    }

private:
    RecordFile& f_;
    std::string line_;
};

// Counts a header line carries after "counts:"; nullopt for a file without them.
std::optional<FileCounts> header_counts(const std::string& line) {
    const auto p = line.find("counts:");
    if (p == std::string::npos) return std::nullopt;
    // 7 is the length of "counts:".
    std::istringstream in(line.substr(p + 7));
    FileCounts fc;
    for (auto& x : fc.v)
        if (!(in >> x)) input_error("inchem", 1, "counts", "the header's counts are unreadable");
    return fc;
}

}  // namespace

// Sections that this run lacks are left out altogether, label included; the reader leaves them out
// by the same test.
void write_restart(Run& r, RecordFile& f) {
    r.vers.call("WRITE_RESTART", "WRITE_RESTART 2.1  17 September 2013",
                "Write restart data for reactive chemical transport");
    const i64 nb = r.chs.nblocks;
    std::string head = kHeader;
    head += "  counts:";
    for (i64 x : run_counts(r).v) head += I(x, 8);
    f.write(head);
    f.write(E(r.drv.cyc.sumtim, 14, 8));
    for (const Section& sec : sections(r, true)) {
        if (!sec.present) continue;
        f.write(" " + sec.label);
        if (sec.run_on) {
            // Splits the running number k into block and value: with nvals = 3, k = 5 is value 2
            // of block 2.
            write_group(f, sec, nb * sec.nvals, [&](i64 k) { return sec.at((k - 1) / sec.nvals + 1, (k - 1) % sec.nvals + 1); });
            continue;
        }
        for (i64 n = 1; n <= nb; ++n) write_group(f, sec, sec.nvals, [&](i64 j) { return sec.at(n, j); });
    }
}

void write_restart(Run& r) {
    RecordFile& f = r.files.get("savechem");
    f.open_new();
    write_restart(r, f);
    f.close();
}

// Needs the chemical system and the state arrays set up beforehand, since the counts, the table
// and the totals are all taken from them.
void read_restart(Run& r, RecordFile& f) {
    r.vers.call("READ_RESTART", "READ_RESTART 2.2   1 July 2015", "Read restart data for reactive chemical transport");
    r.say("    --> reading reactive transport restart file (inchem)");
    Reader in(f);
    const std::string head = in.next("header line");
    // A header without counts skips the comparison, and the file is then read by this run's own
    // layout.
    if (const auto fc = header_counts(head)) {
        const FileCounts mine = run_counts(r);
        for (std::size_t i = 0; i < mine.v.size(); ++i)
            if (fc->v[i] != mine.v[i])
                stop("inchem: the chemical restart file was written for " + std::to_string(fc->v[i]) + " " +
                     FileCounts::names[i] + ", this run has " + std::to_string(mine.v[i]));
    }
    const std::string tline = in.next("restart time");
    const auto t = read_real(Reader::trim(tline), 8);
    if (!t) input_error("inchem", in.line_no(), "restart time", "not a number");
    // A reference into the stored control values: assigning it sets the run's chemistry time to
    // the one in the file.
    auto& timetot = r.chin.kk1(6);
    timetot = *t;
    const double tstart = r.drv.cyc.tstart;
    // A difference is only reported; the run goes on with the chemistry time from the file.
    if (timetot != tstart) {
        r.say(" Restart time in inchem file is not the same as");
        r.say(" starting time in INCON");
        r.say(" timetot= " + ES(timetot, 16, 8) + "  tstart=" + ES(tstart, 16, 8));
        r.say("Continuing Simulation (Check Inputs!)");
    }

    const i64 nb = r.chs.nblocks;
    for (const Section& sec : sections(r, false)) {
        if (!sec.present) continue;
        if (sec.optional) {
            // Reads the label line as well. At the end of the file the loop ends, and the arrays
            // of the remaining sections keep what they held before.
            if (!in.try_next()) break;
        } else {
            in.next(sec.label.c_str());
        }
        if (sec.run_on) {
            in.read_group(sec, nb * sec.nvals,
                          [&](i64 k) -> double& { return sec.at((k - 1) / sec.nvals + 1, (k - 1) % sec.nvals + 1); });
            continue;
        }
        for (i64 n = 1; n <= nb; ++n) in.read_group(sec, sec.nvals, [&](i64 j) -> double& { return sec.at(n, j); });
    }

    // Totals per kg of water from the restored species; the start-of-step
    // copies equal what was read.
    auto& s = r.chs;
    const auto c = chem_setup::chem_counts(r);
    const auto& stq = r.chin.chemnode.aq_stq;
    const auto& idx = r.chin.ichemnode.aq;
    const i64 nh2o = r.chin.ichemcons.nh2o();
    for (i64 n = 1; n <= nb; ++n) {
        auto& cg = s.chemgrid;
        // Each total starts from the primary species' own concentration, which also clears any
        // earlier sum.
        for (i64 j = 1; j <= c.npri; ++j) cg.ttot(n, j) = cg.conc(n, j);
        // idx(k, 1) is the number of primary species in complex k, and the entries after it are
        // their indices. A complex at 0.01 with coefficient 2 for species 3 adds 0.02 to total 3.
        for (i64 k = 1; k <= c.naqx; ++k)
            for (i64 m = 1; m <= idx(k, 1); ++m) cg.ttot(n, idx(k, 1 + m)) += stq(k, m) * cg.conc(n, c.npri + k);
        // Has to follow the sums, because it replaces what they gave for water; the range test
        // skips a system whose water index is not a primary species.
        if (nh2o >= 1 && nh2o <= c.npri) cg.ttot(n, nh2o) = kWaterTotal;
        for (i64 j = 1; j <= c.npri; ++j) {
            // The file's residues were read into cum_old, so the copy goes from old to current
            // here.
            s.dryout1.cum(n, j) = s.dryout1.cum_old(n, j);
            cg.utold(n, j) = cg.ut(n, j);
        }
    }
}

void read_restart(Run& r) {
    RecordFile& f = r.files.get("inchem");
    // Checked before opening, so that the message can say why the run needs the file.
    if (!RecordFile::exists(f.path()))
        stop("inchem: the chemical restart file " + f.path() + " does not exist (a run that continues from a flow "
             "restart reads its chemical state from it)");
    f.open_old();
    read_restart(r, f);
    f.close();
}

}  // namespace kx::chem_output
