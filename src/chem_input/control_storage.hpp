#pragma once
// Control blocks filled from the transport and chemistry control input
// (solute.inp) and read by the chemical set-up, the reactive-transport
// coupling and the chemical output. Word-numbered blocks keep their 1-based
// word numbers; per-grid-block arrays are sized to the problem when read.
#include <string>

#include "common/array.hpp"

namespace kx::chem_input {

inline constexpr i64 MAX_INJ_WATERS = 20;   // injection waters of the chemical system
inline constexpr i64 WRICON_WORDS = 778;
inline constexpr i64 MAX_TS_NODES = 200;    // grid blocks of the time-series list
inline constexpr i64 WRICON2_NAMES = 390;

// One species list of the output selection: its count word in `wricon`, the
// first index slot, the number of index slots, the first name in `wricon2`
// and the most names it takes.
struct PrtList {
    i64 count_word, slot0, slots, name0, most;
};
inline constexpr PrtList PRT_LISTS[5] = {
    {3, 209, 225, 1, 45},     // primary species (component totals)
    {4, 434, 60, 46, 60},     // minerals
    {5, 494, 225, 106, 225},  // individual aqueous species
    {6, 719, 45, 331, 45},    // surface complexes
    {7, 764, 15, 376, 15},    // exchanged species
};

// Per-block gas diffusion coefficients (gas fastest, 10 per block, sized by the
// coupling) and, as the block's last word, DIFUNG of the control input.
struct Trangas8 {
    Arr<double> per_block;
    double last = 0.0;
};

// The name table and counts of the chemical system (`names`, `solute11`,
// `ichemcons`) and the database names `thermodat` live with the database tables.
struct ControlStorage {
    Arr<i64> control2 = Arr<i64>(3);       // 1 coupling scheme, 2 surface-area update, 3 porosity coupling
    Arr<i64> icontrol = Arr<i64>(2);       // 1 speciation printout, 2 activity-coefficient iterations
    i64 trangas9 = 0;                      // gas-species transport flag
    Arr<i64> ico2 = Arr<i64>(2);           // 1 reaction sources handed to the flow
    i64 tds_react1 = 0;                    // dissolved solids of the chemistry in the flow
    Arr<double> constraints = Arr<double>(4);  // 1 min. liquid saturation, 2 max. ionic strength, 3 log10 of 2, 4 fifth value
    std::string chfiles = std::string(182, ' ');  // output file names (5 x 20) and the title of solute.inp (82)
    Arr<double> kk1 = Arr<double>(6);      // 2 WTIME, 3 WUPC, 4 DIFUN, 5 its temperature parameter, 6 chemistry time
    Trangas8 trangas8;
    Arr<double> aqdiffus_last = Arr<double>(3, 0.0);  // the three last words of `aqdiffus`
    Arr<i64> iconvergence = Arr<i64>(3);   // 2 transport iterations, 3 chemical-solver iterations
    Arr<double> convergence = Arr<double>(5);  // 2 transport tolerance, 3 chemistry tolerance, 5 mass-balance tolerance
    Arr<double> tol_steady = Arr<double>(2);
    Arr<i64> mchemconv = Arr<i64>(4);      // iteration thresholds of the chemistry step control
    Arr<double> fchemconv = Arr<double>(6);  // step factors of the chemistry step control

    // output selection
    Arr<i64> wricon = Arr<i64>(WRICON_WORDS);
    Arr<std::string> wricon1 = Arr<std::string>(MAX_TS_NODES, std::string(5, ' '));
    Arr<std::string> wricon2 = Arr<std::string>(WRICON2_NAMES, std::string(20, ' '));
    Arr<i64> prtflags = Arr<i64>(3);       // ICONFLAG, MINFLAG, IGASFLAG
    std::string print_unit_name = std::string(100, ' ');

    // chemical zones: transport(row, column), rows = max(grid blocks, injection
    // waters); columns 1-10 per grid block, column 11 per injection water.
    Arr2<i64> transport;
    // sedimentation velocity per grid block; the last word is the default record's
    Arr<double> sedim;
    double& sedim_default() { return sedim(sedim.size()); }
    double sedim_default() const { return sedim(sedim.size()); }

    // the chemistry's output files named in solute.inp (trailing blanks removed)
    std::string iter_file() const { return trimmed(0); }
    std::string aq_plot_file() const { return trimmed(20); }
    std::string ts_file() const { return trimmed(40); }
    std::string min_plot_file() const { return trimmed(60); }
    std::string gas_plot_file() const { return trimmed(80); }

private:
    std::string trimmed(std::size_t at) const {
        std::string s = chfiles.substr(at, 20);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

}  // namespace kx::chem_input
