#pragma once
// Run-control storage blocks: options, dimensions, time and iteration control,
// convergence parameters, solver settings and output selections.
#include <array>
#include <string>
#include <vector>

#include "common/array.hpp"

namespace kx::driver {

inline constexpr i64 MNEL = 400000;
inline constexpr i64 MNCON = 1200000;
inline constexpr i64 MNEQ = 4;
inline constexpr i64 MNK = 3;
inline constexpr i64 MNPH = 3;
inline constexpr i64 MNB = 12;
inline constexpr i64 MNOGN = 2000;
inline constexpr i64 MGTAB = 1400000;
inline constexpr i64 MPRIM = 1600000;
inline constexpr i64 MSEC_ARRAY = 94000000;   // length of the secondary-parameter array
inline constexpr i64 MNZ = 44800000;
inline constexpr i64 MSEC_DEFAULT = 94000000; // default wall-clock limit in seconds
inline constexpr i64 MAX_MATERIALS = 101;

// Newton iteration limit and the 24 flow options. mop[k] is MOP(k), k = 1..24.
struct Svz {
    i64 noite = 0;
    std::array<i64, 25> mop{};   // index 0 unused
};

struct MopReact {
    std::array<i64, 31> mopr{};  // MOPR(1..30); index 0 unused
    MopReact() { mopr[1] = 2; mopr[4] = 1; }
};

struct Eosel {
    std::array<i64, 17> ie{};    // IE(1..16)
    std::array<double, 513> fe{};  // FE(1..512)
};

struct Nn {
    i64 nel = 0, ncon = 0, nogn = 0;
    i64 nk = 3, neq = 4, nph = 3, nb = 6;
    i64 nk1 = 0, n_states = 0, phase_words = 0, nsec = 0, neq_x2_plus1 = 0;
};

struct Nnn {
    i64 nk_init = 0;     // mass components assumed by initial-condition records
    i64 nvar_init = 0;   // that number plus 1
};

struct Cyc {
    i64 kcyc = 0, iter = 0, iterc = 0;
    double tstart = 0.0;   // start time (replaced by a restart record's time)
    double sumtim = 0.0;
    double gf = 0.0;
    double tstart_copy = 0.0;
};

struct Tim {
    i64 n_print = 0;                  // word 1
    double dt_after_print = 0.0;      // word 2
    std::array<double, 101> t{};      // t[0] is word 3 (stays 0), t[1..100] words 4..103
    i64 next_print = 0;               // word 104
    i64 at_print = 0;                 // word 105
    double deltmx = 0.0;              // word 106
    double dt_min = 0.0;              // word 107
};

struct Tdlt {
    i64 nrec = 0;                     // records of prescribed steps
    std::array<double, 101> dlt{};    // dlt[1..100]
};

struct Dtdm {
    double delten = 0.0, deltex = 0.0, for_ = 0.0, fordex = 0.0;
};

struct Dtdmn {
    i64 w1 = 0, w2 = 0, mcyc = 0, mcypr = 0, msec = 0;
    double wall_start = 0.0;
};

struct Dfm {
    double timax = 0.0, redlt = 0.0;
};

struct Dg {
    double wup = 0.0, wnr = 0.0;
};

struct Dop {
    i64 w1 = 0, kdata = 0, w3 = 0;
};

struct Contst {
    double re1 = 0.0, re2 = 0.0;
    double rerm = 0.0;   // largest residual of the last assembly
    i64 nerm = 0;        // its element
    i64 kerm = 0;        // its equation
    double dfac = 0.0;
};

struct Ammis {
    i64 ncall = 0, w2 = 0;
    double u = 0.0;
    i64 w4 = 0, nz = 0;
};

struct Bind {
    double diff0 = 0.0, texp = 0.0, be = 0.0;
};

struct Dx {
    i64 work = 0;
    i64 start = 0;       // 1 after the keyword START
    double scale = 0.0;
};

struct Solvr1 {
    i64 matslv = 0, nmaxit = 0, w3 = 0, w4 = 0, have_solvr = 0, w6 = 0;
};

struct Solvr2 {
    double ritmax = 0.0, closur = 0.0;
};

struct Soll {
    i64 lrwork = 0, liwork = 0;
};

struct Lub3 {
    std::array<i64, 7> w{};   // words 1..6
};

struct V {
    i64 vers_switch = 1;
    i64 skip = 0;
};

struct Plotting {
    Arr<i64> row;             // element index of each plot row (sized to NEL by the loader)
    i64 format = 0;           // word 400,001
    i64 nx = 0, ny = 0, nz = 0;
};

struct Fgt1 {
    i64 nfoft = 0, nfoft_found = 0;
    i64 ngoft = 0, ngoft_found = 0;
    std::array<i64, 101> foft_index{};     // words 5..104
    std::array<i64, 2001> goft_index{};    // words 105..2104
};

struct Fgt2 {
    std::array<std::string, 101> foft;     // element names (5)
    std::array<std::string, 2001> goft;    // source names (5)
    std::array<std::string, 101> coft;     // connections (10)
};

struct Fgt3 {
    i64 ncoft = 0, ncoft_found = 0;
    std::array<i64, 101> coft_index{};
};

// Poiseuille channels of the POISE block and the per-element weights.
struct Poiseu {
    std::array<double, 21> par{};   // value j (1..5: x1, y1, x2, y2, W) of channel k at 4(j-1)+k
    Arr<double> weight;             // weight of element n (the loader sizes it and sets 1.0)
    i64 nlines = 0;                 // POISE records read (channel count)
    double& at(i64 j, i64 k) { return par[static_cast<std::size_t>(4 * (j - 1) + k)]; }
    double at(i64 j, i64 k) const { return par[static_cast<std::size_t>(4 * (j - 1) + k)]; }
};

inline constexpr i64 MAX_POISE = 4;          // channels
inline constexpr i64 MAX_COMMENTS = 50;      // unknown-keyword records kept for the listing
inline constexpr i64 MAX_INDOM = 100;        // INDOM entries
inline constexpr i64 MAX_INIT_VARS = 10;     // initial-condition variables per element

// State of the flow-input reader that lives for one reading; the comment
// count is kept for the whole process.
struct InputState {
    struct Indom {
        std::string name;
        std::array<double, 11> v{};   // v[1..10]
    };
    i64 comment_count = 0;
    std::array<std::string, 51> comments;   // [1..50], 80 characters each
    std::vector<Indom> indom;
    i64 elem_records = 0;                   // ELEME records read in this input
    i64 multi_line = 0;                     // line of the last MULTI record (0: none)
};

struct RunControl {
    Svz svz;
    MopReact mop_react;
    Eosel eosel;
    i64 eos_indicator = 14;
    Nn nn;
    Nnn nnn;
    Cyc cyc;
    Tim tim;
    Tdlt tdlt;
    Dtdm dtdm;
    Dtdmn dtdmn;
    Dfm dfm;
    Dg dg;
    Dop dop;
    Contst contst;
    Ammis ammis;
    Bind bind;
    double rcontrol = 0.0;
    Dx dx;
    double pov6 = 0.0;                      // TSTART
    std::string step = "     ";             // ELST
    std::array<double, 11> defini{};        // DEP(1..10)
    std::array<std::string, 201> steprk1;   // observation element names
    std::array<i64, 202> steprk2{};         // [1..200] indices, [201] count
    Solvr1 solvr1;
    Solvr2 solvr2;
    std::string solvr3 = std::string(11, ' ');
    Soll soll;
    Lub3 lub3;
    std::string title;
    char ff = '\f';
    V v;
    Plotting plotting;
    Fgt1 fgt1;
    Fgt2 fgt2;
    Fgt3 fgt3;
    std::array<double, 16> dipa{};          // dipa(p,k) at index p + 3(k-1), 1-based
    i64 dipa1 = 0;
    Poiseu poiseu;
    InputState inp;

    double& dipa_at(i64 p, i64 k) { return dipa[static_cast<std::size_t>(p + 3 * (k - 1))]; }
};

}  // namespace kx::driver
