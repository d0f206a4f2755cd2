// Every error exit of the chemical set-up: one bad record each in the
// fixture chemical.inp, the exact lines written, and a stop that names
// chemical.inp with a non-zero status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "init_fixture.hpp"

namespace {

using inittest::replaced;

// Every case is the text of this fixture with a change or two made by exact text replacement, so
// the spacing, quoting and line order of chemical.inp matter to the strings below. Respacing a
// record in the fixture means changing the matching search strings here too.
std::string base() { return inittest::data("chemical/chemical.inp"); }

// n records made by `make(k)`, k = 1..n.
template <class F>
std::string many(int n, F make) {
    // make(k) returns a record without its final newline, because the loop adds one; the result
    // can therefore be pasted straight after a line that already ends in a newline. A record may
    // span two lines, as in SevenEndMembers.
    std::string s;
    for (int k = 1; k <= n; ++k) s += make(k) + "\n";
    return s;
}

// The cases fill this struct by position in braces, so the order of the members is part of the
// table's format. Members with a default stand last so that a case can leave them out.
struct Case {
    // This also becomes the last part of the test's name, so it must be unique in the table and
    // hold only letters, digits and underscores. The pointer is not owned; string literals outlive
    // the copies of the case.
    const char* name;
    std::string input;
    // Each entry is compared with a whole line, leading and trailing blanks included. An entry ""
    // asks for an empty line, and an empty list checks nothing.
    std::vector<std::string> chem;    // lines that chemical.out must hold, in this order
    std::vector<std::string> log;     // lines that runlog.out must hold, in this order
    std::string stop_has;             // text of the stop message
    // Checked in both directions: a case that leaves this false fails if the text does appear on
    // the screen.
    bool screen = false;              // "Error in chemical.inp, check chemical.out" on the screen
    std::string database = {};        // replaces the fixture database when set
};

// With this operator GoogleTest prints a failing parameter by its name instead of dumping the
// bytes of the struct.
std::ostream& operator<<(std::ostream& o, const Case& c) { return o << c.name; }

// True when `want` appears in `lines` in order (not necessarily adjacent).
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& want, std::string& missing) {
    // The position only moves forward and is kept from one wanted line to the next, which is what
    // enforces the order. Taking the earliest match each time is enough, since it leaves the most
    // lines for the entries that follow.
    std::size_t at = 0;
    for (const auto& w : want) {
        while (at < lines.size() && lines[at] != w) ++at;
        if (at == lines.size()) {
            // Set only on failure, to the first wanted line that could not be found after the ones
            // before it. That line may still be present earlier in the output, in the wrong order.
            missing = w;
            return false;
        }
        // Step past the matched line so that it cannot serve twice: two "" entries in a row need
        // two separate empty lines.
        ++at;
    }
    return true;
}

// A name in a field of w characters (a 20-character name's left part).
std::string pad(std::string s, std::size_t w) {
    // resize fills with blanks but also cuts a string longer than w. For example, pad("co2(aq)",
    // 15) is the 7 characters of the name followed by 8 blanks.
    s.resize(w, ' ');
    return s;
}

// Line number (1-based) of the first line of `text` that starts with `head`.
int line_of(const std::string& text, const std::string& head) {
    // Only the start of a line is compared, so the first line with that beginning wins. A result
    // of 0 means no match, and callers that add 1 or 2 to it would then expect a wrong line number
    // without noticing, so the head must exist in the text.
    int n = 1;
    for (std::size_t at = 0; at < text.size(); ++n) {
        if (text.compare(at, head.size(), head) == 0) return n;
        const std::size_t e = text.find('\n', at);
        if (e == std::string::npos) break;
        at = e + 1;
    }
    return 0;
}

// Line number (1-based) of the k-th line of `text` that is exactly `line`.
int nth_line(const std::string& text, const std::string& line, int k) {
    int n = 1;
    // The bound is <= so that an empty last line, after a final newline, is still looked at once.
    // The step at = e + 1 then goes beyond the size and ends the loop.
    for (std::size_t at = 0; at <= text.size(); ++n) {
        // On the last line without a newline find returns npos, and the minimum turns that into
        // the end of the text.
        const std::size_t e = std::min(text.find('\n', at), text.size());
        if (text.compare(at, e - at, line) == 0 && e - at == line.size() && --k == 0) return n;
        at = e + 1;
    }
    return 0;
}

// A water or zone record `rec` given twice in `text`: the lines both listings
// hold and the stop, naming the second line and the first.
Case repeated(const char* name, const std::string& text, const std::string& rec, const std::string& item,
              const std::string& what) {
    // The numbers are taken from the changed text, not from the fixture. The record must be a full
    // line, and its first two occurrences must be the clashing pair; a third one further down does
    // no harm.
    const std::string l1 = std::to_string(nth_line(text, rec, 1)), l2 = std::to_string(nth_line(text, rec, 2));
    const std::string line = " Error: " + what + " is given twice, on lines " + l1 + " and " + l2 + " of chemical.inp";
    // The listings name the first line and then the second, while the stop is placed at the second
    // line and mentions the first in brackets. Both outputs must hold the same line after an empty
    // one.
    return {name, text, {"", line}, {"", line},
            "Error in file chemical.inp, line " + l2 + ", field " + item + ": " + what + " is given twice (first on line " +
                l1 + ")",
            true};
}

// The two records of one mineral, ending in a newline. A user that passes them through many() has
// to drop that newline first.
const std::string kHdr = "'calcite'  0  0  0  0\n0.5  20.0  60.0\n";

std::vector<Case> cases() {
    // Read once and kept const: every case starts from the unchanged fixture, so changes never add
    // up from one case to the next.
    const std::string b = base();
    std::vector<Case> v;
    // ---- read errors ------------------------------------------------------------
    v.push_back({"PrimaryWithoutFlag", replaced(b, "'H+'     0", "'H+'"),
                 {"error reading primary species", "last input record starts with: 'H+'", ""},
                 {"error reading primary species in chemical.inp"},
                 "chemical.inp, line 6, field flag"});
    v.push_back({"CommentInsideThePrimaryBlock", replaced(b, "'na+'    0\n", "'na+'    0\n# a remark\n"),
                 {"error reading primary species", "last input record starts with: # a remark", ""},
                 {"error reading primary species in chemical.inp"},
                 "line 9, field flag"});
    // The record ends after 2.0e-6, so the adsorption model is the first value missing, and the
    // stop must name that field and not the capacitance behind it.
    v.push_back({"SurfaceSpeciesShort", replaced(b, "'>soh'   2  'calcite'  2.0e-6  1  1.2", "'>soh'   2  'calcite'  2.0e-6"),
                 {"error reading primary species"},
                 {"error reading primary species in chemical.inp"},
                 "field adsorption model"});
    // Here the model is present and only the value after it is gone. Model 1 needs that value; the
    // model 2 records generated for ElevenSurfaceSpecies have none.
    v.push_back({"ModelOneWithoutCapacitance", replaced(b, "2.0e-6  1  1.2", "2.0e-6  1"),
                 {"error reading primary species"},
                 {"error reading primary species in chemical.inp"},
                 "field capacitance"});
    v.push_back({"KineticsCountNotANumber", replaced(b, "# aqueous kinetics\n1\n", "# aqueous kinetics\nx\n"),
                 {"error reading aqueous kinetics"},
                 {"error reading aqueous kinetics in chemical.inp"},
                 "field number of aqueous kinetic reactions"});
    // From here on the failure lies in a reaction's own records, not in the count before them. The
    // expected text then starts with a blank and is the same in both outputs, unlike
    // KineticsCountNotANumber.
    v.push_back({"KineticsOptionRecord", replaced(b, "0  2\n1.0e-8", "zero  2\n1.0e-8"),
                 {" error reading aqueous kinetics of the system"},
                 {" error reading aqueous kinetics of the system"},
                 "field reaction option"});
    // The leading 2 announces two coefficient and name pairs but only one follows, so reading
    // fails at the second coefficient.
    v.push_back({"KineticsStoichiometryShort", replaced(b, "2  -1.0 'na+'  1.0 'ca+2'   1  0.5  1.0", "2  -1.0 'na+'"),
                 {" error reading aqueous kinetics of the system"},
                 {" error reading aqueous kinetics of the system"},
                 "field stoichiometric coefficient"});
    // A term is a species, a concentration type and an exponent. With the last number removed, the
    // count and the type are still read and the exponent is what is missing.
    v.push_back({"ProductTermShort", replaced(b, "1  'h+'  1  1.0", "1  'h+'  1"),
                 {" error reading aqueous kinetics of the system"},
                 {" error reading aqueous kinetics of the system"},
                 "field exponent"});
    // The added newline makes an empty record. The echoed line therefore ends right after "starts
    // with: ", and the blank at its end is part of the comparison.
    v.push_back({"BlankComplexRecord", replaced(b, "'co3-2'\n", "'co3-2'\n\n"),
                 {"error reading secondary species", "last input record starts with: ", ""},
                 {"error reading secondary species in chemical.inp"},
                 "field complex name"});
    // The header needs four integers after the name; with three given, the fourth, the salt
    // number, is the field reported.
    v.push_back({"MineralHeaderShort", replaced(b, "'halite'   1  1  1  1", "'halite'   1  1  1"),
                 {"error reading minerals", "last input record starts with: 'halite'   1  1  1", ""},
                 {"error reading minerals in chemical.inp"},
                 "field salt number"});
    v.push_back({"DissolutionRecordBadValue", replaced(b, "1.0e-10  1  1.0 1.0  40.0 0 0 0", "1.0e-10  one  1.0 1.0  40.0 0 0 0"),
                 {"error reading minerals"},
                 {"error reading minerals in chemical.inp"},
                 "field dissolution dependence flag"});
    v.push_back({"GasWithoutFlag", replaced(b, "'co2(g)' 1", "'co2(g)'"),
                 {"error reading gases", "last input record starts with: 'co2(g)'", ""},
                 {"error reading gases in chemical.inp"},
                 "field fixed-pressure flag"});
    // This record holds one blank instead of being empty, and it must fail in the same way, on the
    // missing name.
    v.push_back({"BlankSurfaceComplex", replaced(b, "'>soh2+'\n", "'>soh2+'\n \n"),
                 {"error reading surface complexes"},
                 {"error reading surface in chemical.inp"},
                 "field surface complex name"});
    v.push_back({"KdRecordShort", replaced(b, "'na+'  1.0e-9  0.0  0.0", "'na+'  1.0e-9"),
                 {"error reading species with Kd and decay", "last input record starts with: 'na+'  1.0e-9", ""},
                 {"error reading species with Kd and decay in chemical.inp"},
                 "field decay coefficient a"});
    v.push_back({"ExchangeWithoutSelectivity", replaced(b, "'ca+2'  0  2  0.4", "'ca+2'  0  2"),
                 {"error reading exchange cations"},
                 {"error reading exchange cations in chemical.inp"},
                 "field selectivity"});
    // The text is cut just before the first gas record, so the input ends where a record is due.
    // Both lists are empty because only the stop is checked. If the marker were gone from the
    // fixture, find would give npos and the whole fixture would be used.
    v.push_back({"EndOfFileInsideABlock", b.substr(0, b.find("'co2(g)' 1")),
                 {}, {}, "end of file where a record is due"});
    // ---- limits ---------------------------------------------------------------
    v.push_back({"FortySixPrimarySpecies",
                 replaced(b, "'so4-2'  1\n", "'so4-2'  1\n" + many(38, [](int k) { return "'x" + std::to_string(k) + "' 0"; })),
                 {"", " Error: maximum number of component species", " (MPRI) was exceeded.  Current max= "},
                 {"", " Error: maximum number of component species", " (MPRI) was exceeded.  Current max=  45"},
                 "field primary species: more than 45 records", true});
    // The record is complete and readable, unlike ModelOneWithoutCapacitance; it is the value 0.0
    // that model 1 refuses.
    v.push_back({"ZeroCapacitance", replaced(b, "2.0e-6  1  1.2", "2.0e-6  1  0.0"),
                 {"     Adsorption species: >soh         Selected sorption model 1 requires non-zero capacitance"},
                 {"     Adsorption species: >soh         Selected sorption model 1 requires non-zero capacitance"},
                 "field capacitance"});
    // The eleven records replace the single fixture record and all sit on 'calcite', so the limit
    // of 10 species is passed while the number of surfaces stays at one.
    v.push_back({"ElevenSurfaceSpecies",
                 replaced(b, "'>soh'   2  'calcite'  2.0e-6  1  1.2\n",
                          many(11, [](int k) { return "'>s" + std::to_string(k) + "' 2 'calcite' 1e-6 2"; })),
                 {"     ", "Number of primary surface species exceeds the maximum allowed (10)/"},
                 {"     ", "Number of primary surface species exceeds the maximum allowed (10)/"},
                 "more than 10 primary surface species"});
    // Six species are within the limit of 10, but each brings a surface of its own, surf1 to
    // surf6, which is one more than the 5 allowed. The two outputs end this line differently, with
    // and without a slash, so the lists are not interchangeable.
    v.push_back({"SixSurfaces",
                 replaced(b, "'>soh'   2  'calcite'  2.0e-6  1  1.2\n",
                          many(6, [](int k) { return "'>s" + std::to_string(k) + "' 2 'surf" + std::to_string(k) + "' 1e-6 2"; })),
                 {"     ", "Number of different surfaces exceeds the maximum allowed ( 5)", ""},
                 {"     ", "Number of different surfaces exceeds the maximum allowed ( 5)/"},
                 "more than 5 surfaces"});
    // Only the count is raised and no records are added. The stop has to come from the count
    // itself, before the reader runs out of reactions.
    v.push_back({"FortyOneKineticReactions", replaced(b, "# aqueous kinetics\n1\n", "# aqueous kinetics\n41\n"),
                 {" number of aqueous kinetic reactions exceeds max of,                   40"},
                 {" number of aqueous kinetic reactions exceeds max of,                   40"},
                 "more than 40 aqueous kinetic reactions"});
    // The count says 21 while two pairs follow, so the limit of 20 must be tested before the pairs
    // are read; otherwise the case would end in a read error.
    v.push_back({"TwentyOneReactionSpecies", replaced(b, "2  -1.0 'na+'  1.0 'ca+2'", "21  -1.0 'na+'  1.0 'ca+2'"),
                 {"", "  Aqueous kinetic reaction no.    7", "  Number of components in reaction exceeds maximum allowed=   20"},
                 {"", "  Aqueous kinetic reaction no.    7", "  Number of components in reaction exceeds maximum allowed=   20"},
                 "more than 20 species"});
    v.push_back({"FifteenMechanisms", replaced(b, "0  2\n1.0e-8", "0  15\n1.0e-8"),
                 {"maximum number of aqueous kinetic mechanisms is exceeded", " max allowed =   14"},
                 {"maximum number of aqueous kinetic mechanisms is exceeded", " max allowed =   14"},
                 "more than 14 mechanisms"});
    // The first expected line is the same as in FifteenMechanisms. Only the maximum, 20 against
    // 14, and the stop text tell the two limits apart.
    v.push_back({"TwentyOneProductTerms", replaced(b, "1  'h+'  1  1.0", "21  'h+'  1  1.0"),
                 {"maximum number of aqueous kinetic mechanisms is exceeded", " max allowed =   20"},
                 {"maximum number of aqueous kinetic mechanisms is exceeded", " max allowed =   20"},
                 "more than 20 product terms"});
    v.push_back({"TwentyOneCompetitiveTerms", replaced(b, "1  'ca+2' 2  1.0e-3", "21  'ca+2' 2  1.0e-3"),
                 {"maximum number of terms in a first competitive list is exceeded", " max allowed =   20"},
                 {"maximum number of terms in a first competitive list is exceeded", " max allowed =   20"},
                 "more than 20 terms in one list"});
    // The line holding 0 is the empty inhibition list, and it is replaced by one that claims 21
    // terms. The stop text is shared with TwentyOneCompetitiveTerms, so the listing lines are what
    // show which list was too long.
    v.push_back({"TwentyOneInhibitionTerms", replaced(b, "-1\n0\n1  'ca+2'", "-1\n21 'h+' 1 1.0\n1  'ca+2'"),
                 {"maximum number of terms in a inhibition list is exceeded", " max allowed =   20"},
                 {"maximum number of terms in a inhibition list is exceeded", " max allowed =   20"},
                 "more than 20 terms in one list"});
    // The limit is 225, so the 222 generated names pass it only together with at least four
    // complexes from the fixture. Removing complexes there can make this case stop for another
    // reason.
    v.push_back({"TwoHundredTwentySixComplexes",
                 replaced(b, "'CaHCO3+'\n", "'CaHCO3+'\n" + many(222, [](int k) { return "'c" + std::to_string(k) + "'"; })),
                 {"", " Error: maximum number of secondary species", " (MAQX) was exceeded.  Current max= 225"},
                 {"", " Error: maximum number of secondary species", " (MAQX) was exceeded.  Current max= 225"},
                 "field complex name: more than 225 records", true});
    // The last newline of kHdr is cut off because many() adds its own; without that, an empty
    // record would follow every mineral. The 57 copies need at least four fixture minerals behind
    // them to pass 60.
    v.push_back({"SixtyOneMinerals", replaced(b, "# minerals\n", "# minerals\n" + many(57, [](int) { return kHdr.substr(0, kHdr.size() - 1); })),
                 {"", " Error: maximum number of minerals (mmin)", " was exceeded.  Current max= "},
                 {"", " Error: maximum number of minerals (mmin)", " was exceeded.  Current max=  60"},
                 "field mineral: more than 60 records", true});
    // The record before the count is part of the search string because a line holding just 2 would
    // not be a reliable place to change. The count goes from 2 to 6, above the maximum of 5.
    v.push_back({"SixRateMechanisms", replaced(b, "1.0e-8  2  1.0 1.0 0.0 0 0 0\n2\n", "1.0e-8  2  1.0 1.0 0.0 0 0 0\n6\n"),
                 {" max number of rate mechanisms is exceeded, max=                    5"},
                 {" max number of rate mechanisms is exceeded, max=                    5"},
                 "more than 5 rate mechanisms"});
    v.push_back({"FifteenMechanismSpecies", replaced(b, "1.0e-9 10.0 1 'co2(aq)' 1.0", "1.0e-9 10.0 15 'co2(aq)' 1.0"),
                 {" number of species in rate product exceeds max of,                   14"},
                 {" number of species in rate product exceeds max of,                   14"},
                 "more than 14 species"});
    // sstk1 = 60 and sstk2 = 40 break the rule that a non-zero sstk2 must be greater than sstk1.
    // The fixture's pair, -10 and 0, passes because sstk2 is zero. The name is printed in 20
    // columns, so "gypsum" is followed by 14 blanks before the message.
    v.push_back({"KineticWindowTemperatures", replaced(b, "1.5 -10.0 0.0", "1.5 60.0 40.0"),
                 {" " + pad("gypsum", 20) + " ** error - sstk2 is non zero and less or equal to sstk1 "}, {},
                 "field sstk2", true});
    // The boundary of the same rule for the equilibrium window: 20 and 20 are equal, and equal
    // already counts as an error.
    v.push_back({"EquilibriumWindowTemperatures", replaced(b, "0.5  20.0  60.0", "0.5  20.0  20.0"),
                 {" " + pad("calcite", 20) + " ** error - sst2 is non zero and less or equal to sst1 "}, {},
                 "field sst2", true});
    // The fourth integer is the salt number. Calcite is given 1, which halite already holds in the
    // fixture.
    v.push_back({"DuplicateSaltNumber", replaced(b, "'calcite' 1 1 0 0", "'calcite' 1 1 0 1"),
                 {"             Duplicate salt mineral calcite"}, {}, "salt number", true});
    // Halite moves from salt number 1 to 2, so no mineral has number 1 and the numbering has a
    // gap.
    v.push_back({"SaltNumberGap", replaced(b, "'halite'   1  1  1  1", "'halite'   1  1  1  2"),
                 {" Fix salt mineral numbering"}, {}, "salt number", true});
    // The third integer is the solid solution index; 11 is the first value above the limit of 10.
    v.push_back({"SolidSolutionIdAboveTen", replaced(b, "'halite'   1  1  1  1", "'halite'   1  1  11  1"),
                 {"  Solid solution ID exceeds maximum number of solid solutions"},
                 {"  Solid solution ID exceeds maximum number of solid solutions"},
                 "above 10", true});
    // All seven minerals carry index 4, so they are end-members of one solid solution. The
    // seventh, m7, is the first beyond the limit of 6 and is the one named in the listing.
    v.push_back({"SevenEndMembers",
                 replaced(b, "# minerals\n", "# minerals\n" + many(7, [](int k) {
                              // Each generated mineral takes two lines, the header and the record
                              // of zeros that follows it.
                              return "'m" + std::to_string(k) + "' 0 0 4 0\n0 0 0";
                          })),
                 {"", "     Maximum number of ss endmembers exceeded", "     Mineral: m7       solid solution index:   4"},
                 {" Maximum number of ss endmembers exceeded"},
                 "more than 6 end-members", true});
    // Ten generated gases and the fixture's 'co2(g)' make eleven, one above the limit.
    v.push_back({"ElevenGases", replaced(b, "'co2(g)' 1\n", "'co2(g)' 1\n" + many(10, [](int k) { return "'g" + std::to_string(k) + "' 0"; })),
                 {"", " Error: maximum number of gases (mgas) was", "  exceeded.  Current max= "},
                 {"", " Error: maximum number of gases (mgas) was", "  exceeded.  Current max=  10"},
                 "field gas: more than 10 records", true});
    v.push_back({"FortySixSurfaceComplexes",
                 replaced(b, "'>so-'\n", "'>so-'\n" + many(44, [](int k) { return "'s" + std::to_string(k) + "'"; })),
                 {"", " Error: maximum number of ads. species (mads)", " was exceeded.  Current max= "},
                 {"", " Error: maximum number of ads. species (mads)", " was exceeded.  Current max=  45"},
                 "field surface complex name: more than 45 records", true});
    // The same species is repeated 56 times in place of the single record. The expected stop is
    // about the number of records, not about the repeated name.
    v.push_back({"FiftySixKdSpecies",
                 replaced(b, "'na+'  1.0e-9  0.0  0.0\n", many(56, [](int) { return std::string("'na+' 1.0e-9 0 0"); })),
                 {"", " Error: maximum number of species with kd/decay was exceeded.", " Current max=  55"}, {},
                 "more than 55 species", true});
    v.push_back({"KdSpeciesUnknown", replaced(b, "'na+'  1.0e-9  0.0  0.0", "'k+'  1.0e-9  0.0  0.0"),
                 {" Error: The Kd species name is not found in the primary species or gases list"}, {},
                 "'k+' is neither a primary species nor a gas", true});
    v.push_back({"FiveExchangeSites", replaced(b, "# exchangeable cations\n1  1", "# exchangeable cations\n5  1"),
                 {"", " Error: Maximum number of exchanged sites ", " (MXsites) was exceeded.  Current MXsites=   4"}, {},
                 "more than 4 exchange sites", true});
    // The fixture's 'na+' and 'ca+2' with 14 more records give 16, one above the limit of 15.
    v.push_back({"SixteenExchangedSpecies",
                 replaced(b, "'ca+2'  0  2  0.4\n", "'ca+2'  0  2  0.4\n" + many(14, [](int) { return std::string("'ca+2' 0 1 0.4"); })),
                 {"", " Error: maximum number of exchanged species ", " (MEXC) was exceeded.  Current MEXC=  15"}, {},
                 "more than 15 exchanged species", true});
    v.push_back({"ExchangedSpeciesNoComponent", replaced(b, "'ca+2'  0  2  0.4", "'k+'  0  2  0.4"),
                 {"Exchange species not in list of components: k+"},
                 {"Exchange species not in list of components: k+"},
                 "'k+' is no primary species", true});
    // 'cl-' is a primary species, so it gets past the check that stops ExchangedSpeciesNoComponent
    // and fails on its charge instead.
    v.push_back({"ExchangedAnion", replaced(b, "'ca+2'  0  2  0.4", "'cl-'  0  2  0.4"),
                 {" error selecting a non cation for exchange"}, {" error selecting a non cation for exchange"},
                 "'cl-' is not a cation", true});
    // The first number after the name is the master flag. Clearing it on 'na+' leaves both
    // exchanged species at 0.
    v.push_back({"NoMasterExchangedSpecies", replaced(b, "'na+'   1  1  1.0", "'na+'   0  1  1.0"),
                 {" error not selecting a master exchanged species"}, {}, "master", true});
    // With both records removed, the terminator follows the sites record directly. An empty list
    // must end in the same message as a list without a master.
    v.push_back({"SitesRecordThenTerminator", replaced(b, "'na+'   1  1  1.0\n'ca+2'  0  2  0.4\n", ""),
                 {" error not selecting a master exchanged species"}, {}, "master", true});
    // ---- input that reads but cannot be ---------------------------------------
    v.push_back({"MineralVolumeFractionsAboveOne", replaced(b, "'calcite'  0.1   0", "'calcite'  1.78   0"),
                 {"# Sum of mineral volume fractions in zone:  1.78000E+00", "",
                  "     Error: the mineral volume fractions of mineral zone   1 sum to more than 1"},
                 {},
                 "chemical.inp, line " + std::to_string(line_of(b, "# mineral zones") + 2) +
                     ", field volume fraction: the mineral volume fractions of mineral zone 1 sum to 1.78000E+00, more "
                     "than 1",
                 true});
    // The amounts are negative, yet the expected sum is 0.7 + 0.4 = 1.1, so their absolute values
    // are added. The inserted "0 10 1" completes calcite, and the fixture's own record of that
    // kind then belongs to halite.
    v.push_back({"MassFractionsAboveOne", replaced(b, "'calcite'  0.1   0", "'calcite'  -0.7   0\n0 10 1\n'halite' -0.4 0"),
                 {"# Sum of mineral volume fractions in zone:  1.10000E+00"}, {},
                 "sum to 1.10000E+00, more than 1", true});
    // The water record is the line right below its heading, hence the + 1. The position can be
    // looked up in the unchanged fixture because the replacement keeps the number of lines. The
    // listings print the temperature with three decimals, the stop without.
    v.push_back({"WaterBelowAbsoluteZero", replaced(b, "# the injection water\n1 25.0 1.0", "# the injection water\n1 -300.0 1.0"),
                 {"", " Error: water temperature at or below absolute zero:   -300.000 C"},
                 {"", " Error: water temperature at or below absolute zero:   -300.000 C"},
                 "chemical.inp, line " + std::to_string(line_of(b, "# the injection water") + 1) +
                     ", field temperature: water temperature -300 C is at or below absolute zero (-273.15 C)",
                 true});
    // Exactly -273.15 must be refused too, so the limit itself counts as an error.
    v.push_back({"WaterAtAbsoluteZero", replaced(b, "# the initial water\n1 25.0 1.0", "# the initial water\n1 -273.15"),
                 {}, {}, "field temperature: water temperature -273.15 C", true});
    // ---- a water or zone number given twice ---------------------------------------
    {
        // Returns the text from the heading `from`, included, up to the heading `to`, left out.
        // The search for `to` starts at the first heading, so an earlier occurrence cannot be
        // picked up.
        const auto block = [&](const std::string& from, const std::string& to) {
            const std::size_t a = b.find(from), e = b.find(to, a);
            return b.substr(a, e - a);
        };
        const std::string iw = block("# the initial water\n", "# the injection water"), bw = block("# the injection water\n", "# mineral zones");
        // The number of initial waters is raised to 2 so that the pasted copy is read as an
        // initial water. The injection water has the same record line, but it comes third, so the
        // first two matches are the intended pair.
        v.push_back(repeated("InitialWaterNumberTwice",
                             replaced(replaced(b, "# initial and injection waters\n1 1", "# initial and injection waters\n2 1"),
                                      "# the injection water\n", iw + "# the injection water\n"),
                             "1 25.0 1.0", "water number", "initial water number 1"));
        v.push_back(repeated("InitialWaterRockTwice",
                             [&] {
                                 // A water given for a rock has a negative number and a rock name.
                                 // The rewritten block is needed twice, once in place of the
                                 // original and once as the copy, which is why it is built inside
                                 // a lambda called on the spot.
                                 const std::string rw = replaced(iw, "1 25.0 1.0", "-1 25.0 1.0 'ROCK1'");
                                 return replaced(replaced(replaced(b, "# initial and injection waters\n1 1",
                                                                   "# initial and injection waters\n2 1"),
                                                          iw, rw),
                                                 "# the injection water\n", rw + "# the injection water\n");
                             }(),
                             "-1 25.0 1.0 'ROCK1'", "rock name", "initial water for rock ROCK1"));
        // (the initial water's header written short, so that the two injection headers are the equal lines)
        v.push_back(repeated("InjectionWaterNumberTwice",
                             replaced(replaced(replaced(b, "# initial and injection waters\n1 1", "# initial and injection waters\n1 2"),
                                               "# mineral zones\n", bw + "# mineral zones\n"),
                                      "# the initial water\n1 25.0 1.0", "# the initial water\n1 25.0"),
                             "1 25.0 1.0", "water number", "injection water number 1"));
        // one block of the fixture rewritten with a number given twice: the
        // block as it stands, as rewritten, the record given twice, the field
        // and what the message says
        struct Twice {
            const char *name, *from, *to, *rec, *item, *what;
        };
        // The repeated records are indented by two blanks on purpose. A plain "1" is also a line
        // elsewhere in the input, and nth_line would then count the wrong lines; "  1" sets the
        // pair apart. In the injection gas case the number is 3, which keeps it clear of initial
        // zone 1.
        const Twice twice[] = {
            {"MineralZoneNumberTwice", "# mineral zones\n1\n1\n'calcite'  0.1   0\n0.0  10.0  1\n",
             "# mineral zones\n2\n  1\n*\n  1\n'calcite'  0.1   0\n0.0  10.0  1\n", "  1", "mineral zone number",
             "mineral zone number 1"},
            {"InitialGasZoneNumberTwice", "# gas zones\n1  0\n1\n'co2(g)'  0.01\n*\n",
             "# gas zones\n2  0\n  1\n'co2(g)'  0.01\n*\n  1\n'co2(g)'  0.02\n*\n", "  1", "gas zone number",
             "initial gas zone number 1"},
            {"InjectionGasZoneNumberTwice", "# gas zones\n1  0\n1\n'co2(g)'  0.01\n*\n",
             "# gas zones\n1  2\n1\n'co2(g)'  0.01\n*\n  3\n'co2(g)'  0.5\n*\n  3\n'co2(g)'  0.4\n*\n", "  3",
             "injection gas zone number", "injection gas zone number 3"},
            {"PermeabilityZoneNumberTwice", "# permeability-porosity zones\n1\n1\n1  0.0  0.0\n",
             "# permeability-porosity zones\n2\n  1\n1  0.0  0.0\n  1\n2  0.1  0.0\n", "  1",
             "permeability-porosity zone number", "permeability-porosity zone number 1"},
            {"AdsorptionZoneNumberTwice", "# adsorption zones\n1\n1  0\n'>soh'  1  1.0\n*\n",
             "# adsorption zones\n2\n  1  0\n'>soh'  1  1.0\n*\n  1  0\n'>soh'  1  2.0\n*\n", "  1  0",
             "adsorption zone number", "adsorption zone number 1"},
            {"KdZoneNumberTwice", "# Kd zones\n1\n1\n'na+'  0.0  1.0\n*\n",
             "# Kd zones\n2\n  1\n'na+'  0.0  1.0\n*\n  1\n'na+'  0.0  2.0\n*\n", "  1", "Kd zone number",
             "Kd zone number 1"},
            {"ExchangeZoneNumberTwice", "# exchange zones\n1\n1  5.0\n", "# exchange zones\n2\n  1  5.0\n  1  5.0\n",
             "  1  5.0", "exchange zone number", "exchange zone number 1"},
        };
        // The array is local, but the case keeps only the pointer to the name, which refers to a
        // string literal and stays valid after the function returns.
        for (const Twice& t : twice) v.push_back(repeated(t.name, replaced(b, t.from, t.to), t.rec, t.item, t.what));
        // a zone named by a rock takes the number's absolute value as its blocks' index
        v.push_back(repeated("RockZoneTakesANumberInUse",
                             replaced(replaced(b, "# mineral zones\n1\n1\n", "# mineral zones\n2\n  1\n"), "*\n# gas zones",
                                      "*\n  -1 'ROCK1'\n*\n# gas zones"),
                             "  1", "mineral zone number", "mineral zone number 1"));
        // The clashing record reads "  -1 'ROCK1'", not "  1", so the second line number worked
        // out by repeated() does not point to it. The stop is therefore checked by a text without
        // line numbers.
        v.back().stop_has = "field mineral zone number: mineral zone number 1 is given twice";
        // The listing lines were built from the same line numbers, so both lists are emptied and
        // not checked here. The screen message is still required.
        v.back().chem = v.back().log = {};
    }
    // ---- names the database does not hold: chemical.inp's line and the name ---
    v.push_back({"MineralNotInTheDatabase", replaced(b, "'halite'   1  1  1  1", "'halitte'   1  1  1  1"),
                 {" Mineral: halitte", " Not found in database - stop"}, {" Mineral: halitte", " Not found in database - stop"},
                 "Error in file chemical.inp, line " + std::to_string(line_of(b, "'halite'   1  1  1  1")) +
                     ", field mineral name: Mineral halitte not found in database thermok.dat"});
    v.push_back({"PrimarySpeciesNotInTheDatabase", replaced(b, "'cl-'    0", "'br-'    0"), {},
                 {"Error: The primary species:    br-    is not found in the thermo database", "Execution aborted - stop   "},
                 "Error in file chemical.inp, line " + std::to_string(line_of(b, "'cl-'    0")) +
                     ", field species name: primary species br- not found in the thermo database thermok.dat"});
    // Both missing names must be listed in runlog.out before the abort line, so the search may not
    // end at the first. The stop gives the position of the first one and the total of 2.
    v.push_back({"TwoPrimarySpeciesNotInTheDatabase", replaced(replaced(b, "'cl-'    0", "'br-'    0"), "'so4-2'  1", "'no3-'  1"),
                 {},
                 {"Error: The primary species:    br-    is not found in the thermo database",
                  "Error: The primary species:    no3-    is not found in the thermo database", "Execution aborted - stop   "},
                 "line " + std::to_string(line_of(b, "'cl-'    0")) +
                     ", field species name: primary species br- not found in the thermo database thermok.dat (2 primary "
                     "species missing, listed in runlog.out)"});
    // The new complex is inserted on the line after 'co3-2', hence the + 1 on a position taken
    // from the unchanged fixture.
    v.push_back({"ComplexNotInTheDatabase", replaced(b, "'co3-2'\n", "'co3-2'\n'naco3-'\n"), {},
                 {"", "Error: The defined secondary species:    naco3-               is not found in the database"},
                 "Error in file chemical.inp, line " + std::to_string(line_of(b, "'co3-2'") + 1) +
                     ", field complex name: the defined secondary species naco3- is not found in the database "
                     "thermok.dat"});
    v.push_back({"GasNotInTheDatabase", replaced(b, "'co2(g)' 1", "'ch4(g)' 1"),
                 {" Gas: ch4(g)", " Not found in database - stop"}, {},
                 "Error in file chemical.inp, line " + std::to_string(line_of(b, "'co2(g)' 1")) +
                     ", field gas name: Gas ch4(g) not found in database thermok.dat"});
    // ---- names that resolve to nothing ------------------------------------------
    v.push_back({"KineticSpeciesIsAComplex", replaced(b, "1.0 'ca+2'   1  0.5", "1.0 'co2(aq)'   1  0.5"),
                 {},
                 {"", "", "  Error: Species for mass balance terms in AQUEOUS KINETICS block: " + pad("co2(aq)", 15),
                  "       was not found in the list of primary species"},
                 "'co2(aq)' of reaction 1 is no primary species"});
    // Such a term may name any aqueous species, complexes included, so the case needs a name that
    // is in neither list; 'fe+2' is one.
    v.push_back({"KineticTermUnknown", replaced(b, "1  'h+'  1  1.0", "1  'fe+2'  1  1.0"),
                 {},
                 {"", "", "  Error: Species for Product/Monod/Inhibition terms at AQUEOUS KINETICS block: " + pad("fe+2", 15),
                  "       was not found in the list of all aqueous species"},
                 "'fe+2' of reaction 1 is no aqueous species"});
    // 'co3-2' is a known complex, so the name itself resolves. It is refused because concentration
    // type 3 means the total concentration, which needs a primary species.
    v.push_back({"TotalConcentrationOfAComplex", replaced(b, "1 'na+' 3 2.0e-2", "1 'co3-2' 3 2.0e-2"),
                 {},
                 {"", "", "  Error: When using the total concentration in AQUEOUS KINETICS block: the species, " + pad("co3-2", 15),
                  "      , must be in the list of primary species"},
                 "concentration type 3"});
    v.push_back({"DissolutionMechanismSpeciesUnknown", replaced(b, "1.0e-9 10.0 1 'co2(aq)' 1.0", "1.0e-9 10.0 1 'fe+2' 1.0"),
                 {"", "", "Error: The species involved in the  kinetic rate constant for mineral:  " + pad("halite", 15),
                  "       is not found in aqueous species list."},
                 {}, "'fe+2' of a rate mechanism of 'halite'"});
    // The listing text is the same as for a dissolution mechanism apart from the mineral, but here
    // the message on the screen is expected as well, while the case before it requires that there
    // is none.
    v.push_back({"PrecipitationMechanismSpeciesUnknown", replaced(b, "2.0e-12 30.0 1 'h+' 1.0", "2.0e-12 30.0 1 'fe+2' 1.0"),
                 {"", "", "Error: The species involved in the  kinetic rate constant for mineral:  " + pad("gypsum", 15),
                  "       is not found in aqueous species list."},
                 {}, "'fe+2' of a rate mechanism of 'gypsum'", true});
    v.push_back({"SurfaceOfNoMineral", replaced(b, "'>soh'   2  'calcite'", "'>soh'   2  'quartz'"),
                 {"", "     Cannot find the mineral surface: quartz in the list of minerals.  Check this name"},
                 {"     Cannot find the mineral surfacequartz in the list of minerals.  Check this name"},
                 "surface 'quartz' is no mineral", true});
    // The complex '>h' must be found in the database to get as far as this check, so the case
    // brings its own. Its record is put in front of 'end', which stays the last entry, and
    // contains only 'h+', so there is no primary surface species in it.
    v.push_back({"SurfaceComplexWithoutSite", replaced(b, "'>so-'\n", "'>so-'\n'>h'\n"),
                 {"     Cannot find a primary surface species in the stoichiometry of >h"},
                 {"     Cannot find a primary surface species in the stoichiometry of >h"},
                 "'>h' holds no primary surface species", true,
                 replaced(inittest::data("thermodb/own_format.dat"), "'end'", "'>h'  1.0  1  1.0 'h+'\n'>h' 1 1 1 1 1 1 1 1\n'>h' 0 1 0 0 0\n'end'")});
    return v;
}

// Needs no members of its own; it ties the suite's name to the parameter type Case.
class InitErrors : public ::testing::TestWithParam<Case> {};

TEST_P(InitErrors, WritesItsLinesAndStops) {
    const Case& c = GetParam();
    inittest::InitRun t;
    // The replacement must be in place before run() is called. Cases without one keep the database
    // that the fixture supplies.
    if (!c.database.empty()) t.write("thermok.dat", c.database);
    try {
        t.run(c.input);
        // Reached only when run() returns normally. FAIL leaves the test body at once, so the
        // output checks below are skipped in that case.
        FAIL() << "no stop";
    } catch (const kx::RunStop& e) {
        // These checks are EXPECT and not ASSERT so that a wrong status or message does not hide
        // what the output files lack.
        EXPECT_NE(e.status, 0);
        const std::string msg = e.what();
        EXPECT_NE(msg.find("chemical.inp"), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.stop_has), std::string::npos) << msg;
    }
    std::string missing;
    // The message is put together only after in_order has returned false, so `missing` already
    // holds the line that was not found.
    EXPECT_TRUE(in_order(t.chem(), c.chem, missing)) << "chemical.out lacks [" << missing << "]";
    EXPECT_TRUE(in_order(t.log(), c.log, missing)) << "runlog.out lacks [" << missing << "]";
    // Comparing the two truth values catches a missing message and an unwanted one with a single
    // check.
    EXPECT_EQ(t.screen.str().find("Error in chemical.inp, check chemical.out") != std::string::npos, c.screen);
}

// The lambda replaces the default numeric suffix with the case's name, giving for example
// Table/InitErrors.WritesItsLinesAndStops/ZeroCapacitance, so one case can be picked with a filter
// and adding a case does not rename the others.
INSTANTIATE_TEST_SUITE_P(Table, InitErrors, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
