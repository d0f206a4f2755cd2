// Output selection of the control input: the printout control record and the
// lists of grid blocks and species written to the plot and time-series files.
#include <string>
#include <unordered_map>

#include "chem_input/readsolu_reader.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"

namespace kx::chem_input {

using fmt::I;

namespace {

// Reads ten integers: seven into wricon, three into prtflags. The counts among them steer the
// lists that follow: a positive count announces entries on one parse, a negative one announces
// names on separate records, and 0 means no list is read.
void printout_control(SoluReader& rd) {
    auto& c = rd.r.chin;
    rd.header("Printout/output control flags:", 29);
    rd.next("printout control record");
    std::vector<ListTarget> t;
    for (i64 w = 1; w <= 7; ++w) t.emplace_back(&c.wricon(w));
    for (i64 k = 1; k <= 3; ++k) t.emplace_back(&c.prtflags(k));
    rd.parse(t, "printout control record");
    // A negative frequency also asks for an iteration record at every step.
    c.wricon(8) = c.wricon(1) < 0 ? 1 : 0;
    // The sign is dropped only after wricon(8) has been set from it: -10 gives wricon(8) = 1 and a
    // frequency of 10.
    if (c.wricon(1) < 0) c.wricon(1) = -c.wricon(1);
    if (c.wricon(1) == 0)
        rd.error_path("writing frequency", "the output frequency in time steps must not be 0",
                      "writing frequency in time must not be 0");
    rd.echo("Writing frequency in time           =" + I(c.wricon(1), 5));
    rd.echo("Number of nodes to output in time file =" + I(c.wricon(2), 5));
    rd.echo("Number of primary species (total amounts) to output in time/plot files =" + I(c.wricon(3), 5));
    rd.echo("Number of minerals to output time/plot files =" + I(c.wricon(4), 5));
    rd.echo("Number of aqueous species to output time/plot files =" + I(c.wricon(5), 5));
    rd.echo("Number of adsorbed species to output time/plot files =" + I(c.wricon(6), 5));
    rd.echo("Number of exchange species to output time/plot files =" + I(c.wricon(7), 5));
    rd.echo("ICONFLAG(0=mol/kg H2O,1=mol/L,2=mg/L,3=mg/kg H2O(~ppm))=" + I(c.prtflags(1), 5));
    rd.echo("MINFLAG(0=change in mol/m3, 1=change in volume fraction,");
    rd.out.write(std::string(10, ' ') +
                 "2=current volume fraction, 3=change in volume% 4=mol/m3 from prior time) 5=current mol/m3)" +
                 I(c.prtflags(2), 5));
    rd.echo("IGASFLAG(0=partial pressure (bars),1=mol fraction) =" + I(c.prtflags(3), 5));

    static const char* const conc[] = {"mol/kg H2O", "mol/L", "mg/L", "ppm"};
    static const char* const minl[] = {"Change in mol/m^3 medium", "Change in volume fraction", "Volume fraction",
                                       "Change in volume %", "mol/m^3 change from prior time", "mol/m^3 total"};
    static const char* const gasl[] = {"Partial Pressure in bars", "Mole fraction"};
    // Fills or cuts each label to its fixed width, so the three labels stay at offsets 0, 10 and
    // 55 of the shared string.
    auto label = [&](std::size_t at, std::size_t w, std::string s) {
        s.resize(w, ' ');
        c.print_unit_name.replace(at, w, s);
    };
    // The range tests keep the flag within the label table; a flag outside it leaves its part of
    // the string as it was.
    if (c.prtflags(1) >= 0 && c.prtflags(1) <= 3) label(0, 10, conc[c.prtflags(1)]);
    if (c.prtflags(2) >= 0 && c.prtflags(2) <= 5) label(10, 45, minl[c.prtflags(2)]);
    if (c.prtflags(3) >= 0 && c.prtflags(3) <= 1) label(55, 45, gasl[c.prtflags(3)]);
}

// Overflow of a list: the run log's notice, the list's text and the record.
[[noreturn]] void overflow(SoluReader& rd, std::string_view field, const std::string& text) {
    rd.error_path(field, text, text);
}

// Collects grid block names in one of two layouts, lists them, then turns each into its element
// index. All names are resolved here, so an unknown one stops the run before any zone is read.
void time_series_nodes(SoluReader& rd) {
    auto& c = rd.r.chin;
    rd.empty();
    rd.free("Elements for which to output time series:");
    if (c.wricon(2) == 0) return;
    rd.next("time-series grid blocks");
    c.wricon1(1) = std::string(5, ' ');
    if (c.wricon(2) > 0) {
        // A record has 200 characters and a name takes 5, so 40 names are the most that one record
        // can hold.
        if (c.wricon(2) > 40)
            rd.error_path("time-series grid blocks",
                          "a count of " + std::to_string(c.wricon(2)) + " names runs past the end of the record");
        // Name k starts at offset 5 * (k - 1); the third one takes offsets 10 to 14.
        for (i64 k = 1; k <= c.wricon(2); ++k) c.wricon1(k) = rd.rec.substr(static_cast<std::size_t>(5 * (k - 1)), 5);
    } else {
        // Only the sign of the given count matters. The count restarts at 0 and ends as the number
        // of names found.
        c.wricon(2) = 0;
        for (;;) {
            // Tested before the name is stored, so the array is not written past its limit.
            if (c.wricon(2) + 1 > MAX_TS_NODES)
                overflow(rd, "time-series grid blocks", "grid blocks to print exceed maximum number of 200");
            ++c.wricon(2);
            c.wricon1(c.wricon(2)) = rd.rec.substr(0, 5);
            // next would skip the blank record that closes the list, so raw is used. Comment
            // records are not skipped here either.
            rd.raw("time-series grid block (the list ends with a blank record)");
            if (rd.blank()) break;
        }
    }
    const i64 n = c.wricon(2);
    // Fifteen names to a line: 32 names give lines of 15, 15 and 2.
    for (i64 k = 1; k <= n; k += 15) {
        std::string l;
        for (i64 j = k; j <= std::min(n, k + 14); ++j) l += cat(" ", c.wricon1(j));
        rd.out.write(l);
    }
    // The last element of a repeated name is the one followed.
    std::unordered_map<std::uint64_t, i64> last;
    const auto& e1 = rd.r.drv.e1;
    const i64 nb = rd.r.flw.transpor1;
    last.reserve(static_cast<std::size_t>(nb));
    // Going upwards lets a later element overwrite an earlier one of the same name. The zone
    // records go downwards instead, and so find the first.
    for (i64 m = 1; m <= nb; ++m) last[name_key(e1(m))] = m;
    for (i64 k = 1; k <= n; ++k) {
        auto it = last.find(name_key(c.wricon1(k)));
        if (it == last.end()) {
            rd.out.write("");
            rd.out.write("Error: Grid block  " + c.wricon1(k) + "  is not found in the MESH");
            stop("Error in file solute.inp: time-series grid block '" + c.wricon1(k) + "' is not in the mesh");
        }
        // The indices start at wricon(9), right behind the eight control words, in the order of
        // the names.
        c.wricon(8 + k) = it->second;
    }
}

struct ListText {
    const char* header;
    const char* all;        // the line for a count of 0, or null
    const char* overflow;
    const char* what;
    // Entries per listing line when the list is given by numbers; names are written one to a line.
    i64 per_line;
};
// Each entry is paired by position with the one in PRT_LISTS, so the two tables must keep the same
// order.
constexpr ListText LIST_TEXTS[5] = {
    {"Aqueous components for which to output data: ", "All species in chemical.inp will be written out",
     "number of primary species to print exceeds maximum", "primary species to print", 15},
    {"Minerals for which to output data: ", "All minerals in chemical.inp will be written out",
     "number of minerals to print exceeds maximum", "minerals to print", 20},
    {"Individual aqueous species for which to output molalities:", nullptr,
     "number of individual species to print exceeds maximum", "aqueous species to print", 20},
    {"Surface complexes for which to output molalities:", nullptr,
     "number of sorption species to print exceeds maximum", "surface complexes to print", 20},
    {"Exchanged species for which to output data: ", nullptr, "number of exchange species to print exceeds maximum",
     "exchanged species to print", 20},
};

// Reads one list, by numbers or by names. The numbers go to consecutive wricon words from slot0,
// the names to wricon2 from name0.
void species_list(SoluReader& rd, const PrtList& L, const ListText& T) {
    auto& c = rd.r.chin;
    // A reference, so counting the names below also updates the stored count that was negative on
    // input.
    i64& count = c.wricon(L.count_word);
    rd.empty();
    rd.free(T.header);
    if (count == 0) {
        if (T.all != nullptr) rd.free(T.all);
        return;
    }
    rd.next(T.what);
    // A blank first name marks a list given by numbers. The numeric branch leaves it blank, and
    // the name branch overwrites it.
    c.wricon2(L.name0) = std::string(20, ' ');
    if (count > 0) {
        // Lists by number and by name have separate limits, L.slots here and L.most below, because
        // they fill different arrays.
        if (count > L.slots) overflow(rd, T.what, T.overflow);
        std::vector<ListTarget> t;
        for (i64 k = 1; k <= count; ++k) t.emplace_back(&c.wricon(L.slot0 + k - 1));
        rd.parse(t, T.what);
        for (i64 k = 1; k <= count; k += T.per_line) {
            std::string l;
            for (i64 j = k; j <= std::min(count, k + T.per_line - 1); ++j) l += I(c.wricon(L.slot0 + j - 1), 5);
            rd.out.write(l);
        }
        return;
    }
    // The size of the negative count is dropped; the number of records up to the blank one
    // decides.
    count = 0;
    for (;;) {
        if (count + 1 > L.most) overflow(rd, T.what, T.overflow);
        ++count;
        c.wricon2(L.name0 + count - 1) = rd.rec.substr(0, 20);
        // A blank first name would mark the list as given by numbers.
        if (count == 1 && rd.blank20())
            rd.error_path(T.what, "the first name is blank in columns 1-20", "first name of the list is blank");
        rd.out.write(cat(" ", rd.rec.substr(0, 20)));
        // Read with raw so that the closing blank record is seen.
        rd.raw(std::string(T.what) + " (the list ends with a blank record)");
        if (rd.blank()) break;
    }
}

}  // namespace

// The control record must come first, since it sets the counts that the lists test.
void readsolu_output_selection(SoluReader& rd) {
    printout_control(rd);
    time_series_nodes(rd);
    for (int k = 0; k < 5; ++k) species_list(rd, PRT_LISTS[k], LIST_TEXTS[k]);
}

}  // namespace kx::chem_input
