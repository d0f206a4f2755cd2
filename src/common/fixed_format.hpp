#pragma once
// Fixed-column records: reading and writing numbers the way the run's input
// and listing files lay them out (In, Fw.d, Ew.d, ESw.d, Gw.d, Aw, nX).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::fmt {

using i64 = std::int64_t;

// ---- writing ----------------------------------------------------------------
// Each returns exactly w characters; a value that does not fit is w asterisks.
std::string I(i64 v, int w);                 // Iw
std::string F(double v, int w, int d);       // Fw.d
std::string E(double v, int w, int d);       // Ew.d   (0.dddE+xx, negative drops the 0)
std::string ES(double v, int w, int d);      // ESw.d  (d.dddE+xx)
std::string G(double v, int w, int d);       // Gw.d
// A character variable of w characters: the left part of s, blank-padded on the right.
std::string A(std::string_view s, int w);
// The Aw edit of a text of its own length: right-adjusted when w exceeds it, else its left part.
std::string AR(std::string_view s, int w);
std::string X(int n);                        // nX
// The general 10-column form used when copying numbers into grid files:
// the Fortran G10.4 edit of v.
inline std::string G10_4(double v) { return G(v, 10, 4); }
// The w-column text (an Fw.d or ESw.d edit) that reads back closest to v:
// a number printed for the user to copy into a field of w columns.
std::string closest(double v, int w);

// ---- reading ----------------------------------------------------------------
// Reading follows formatted-read rules with blanks ignored: a blank field is 0,
// a real without a decimal point takes its last d digits as decimals, and the
// exponent may be written with E, D, or a bare sign ("1.5-3").
// Return nullopt when the field text is not a number.
std::optional<i64> read_int(std::string_view field);
std::optional<double> read_real(std::string_view field, int d = 0);

// Cut columns [col, col+w) (col is 1-based) out of a record, padding with blanks
// past its end.
std::string field(std::string_view rec, int col, int w);

}  // namespace kx::fmt
