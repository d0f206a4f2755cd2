#pragma once
// Reporting helpers shared by the fluid correlations: the failure flag of the
// step state, listing and screen lines, and version-record ids. All of them
// may be called from the parallel chemistry loops.
#include <string>
#include <string_view>
#include <vector>

#include "common/array.hpp"
#include "common/run.hpp"

namespace kx::fluid {

// Per-thread state of one element's evaluation in a parallel pass of the
// property module: the failure flag, the values one correlation leaves for the
// next, and the messages, written out in element order after the pass.
struct EvalScratch {
    i64 fail = 0;
    double viswat = 0.0;
    double fuga_coe2 = 0.0;
    std::vector<std::string> lines;        // for the flow listing
    std::vector<std::string> screen_lines; // for the screen
    // a pressure or temperature held at a bound: the PropertyLimit and the
    // value asked for (0: none), taken in element order after the pass
    i64 limit = 0;
    double limit_asked = 0.0;
};
// The scratch of the calling thread (null outside a parallel pass).
EvalScratch*& eval_scratch();
// The failure flag the calling thread sets and reads: word 3 of konit, or the
// thread's own during a parallel pass.
i64& fail_flag(Run& r);
// Pure-water density left by the last brine-density call, and the CO2 fugacity
// coefficient left by the last solubility call, of the calling thread.
double& viswat(Run& r);
double& fuga_coe2_ref(Run& r);

// Sets the failure flag (word 3 of konit, atomic store; or the thread's own).
void set_fail(Run& r, i64 value);
// One line on the flow listing, serialised across threads.
void listing(Run& r, const std::string& line);
// One line on the screen (standard output of the run), serialised.
void screen(Run& r, const std::string& line);
// Counts a call of a routine and writes its version record on the first one.
// The id is formed as "NAME     VERSION   DATE".
void version(Run& r, std::string_view name, std::string_view ver, std::string_view date,
             std::string_view purpose, std::string_view second = {});

// A routine name given as a template argument ("COBRI").
template <std::size_t N>
struct RoutineName {
    char text[N];
    constexpr RoutineName(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// The same for a routine named at compile time, as the correlations called on
// every element state do: after the calling thread's first call the count
// moves through the thread's slot kept for this name.
template <RoutineName Name>
void version(Run& r, std::string_view ver, std::string_view date, std::string_view purpose,
             std::string_view second = {}) {
    static thread_local VersionLog::Site site;
    if (r.vers.bump(site)) return;
    version(r, Name.view(), ver, date, purpose, second);
    r.vers.bind(site, Name.view());
}
// A counted call of a routine that must know whether it is the run's first
// call (the count of `VersionLog::call`: 1 for the run's first call, above 1
// for every other); after the calling thread's first call only its slot moves.
template <RoutineName Name>
i64 counted_call(Run& r, std::string_view id, std::string_view purpose, std::string_view second = {}) {
    static thread_local VersionLog::Site site;
    if (r.vers.bump(site)) return 2;
    const i64 n = r.vers.call(Name.view(), id, purpose, second);
    r.vers.bind(site, Name.view());
    return n;
}
// List-directed rendering of a real, as the screen records of these routines show it.
std::string list_real(double v);

}  // namespace kx::fluid
