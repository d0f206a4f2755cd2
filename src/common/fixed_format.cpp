/*
 * Writes and reads numbers in fixed-width text columns, in the style of Fortran edit descriptors.
 * The numeric writers build their text first and hand it to right, which pads it or replaces it
 * with asterisks when it is too wide. E, ES and G take their rounded digits from sig_digits, while
 * the readers return an empty optional for text they cannot parse. closest joins both directions
 * by printing candidates and reading them back.
 */
#include "common/fixed_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kx::fmt {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right(const std::string& s, int w) {
    // Tested before the subtraction below, which is unsigned and would wrap for a text longer than
    // w.
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Decimal digits of |v| rounded to `nd` significant digits: returns the digit
// string and the decimal exponent e such that |v| = 0.d1d2...dn * 10^e.
void sig_digits(double v, int nd, std::string& digits, int& e) {
    if (v == 0.0) {
        digits.assign(static_cast<std::size_t>(nd), '0');
        e = 0;
        return;
    }
    // to_chars gives printf's %.*e digits (exactly rounded), without its cost
    char buf[400];
    // One digit stands before the point, hence nd - 1 decimals. to_chars writes no terminator, so
    // one byte is kept free for it.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, nd - 1);
    if (res.ec == std::errc()) *res.ptr = '\0';
    else std::snprintf(buf, sizeof buf, "%.*e", nd - 1, std::fabs(v));
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    // The + 1 moves from d.dd to 0.ddd form: 1234.5 with nd = 3 prints as 1.23e+03 and gives "123"
    // with e = 4. A rounding carry is already in the exponent, so 9.996 gives "100" with e = 2.
    e = std::atoi(p + 1) + 1;
}

// The exponent part: E+xx for |e| <= 99, +xxx for |e| <= 999, empty when it does not fit.
std::string exponent(int e) {
    const int a = std::abs(e);
    const char sign = e < 0 ? '-' : '+';
    auto digit = [](int d) { return static_cast<char>('0' + d); };
    if (a <= 99) return {'E', sign, digit(a / 10), digit(a % 10)};
    // Dropping the letter keeps the exponent four characters wide; read_real accepts a bare sign
    // as its start.
    if (a <= 999) return {sign, digit(a / 100), digit(a / 10 % 10), digit(a % 10)};
    return {};
}

}  // namespace

std::string I(i64 v, int w) { return right(std::to_string(v), w); }

std::string F(double v, int w, int d) {
    if (!std::isfinite(v)) return right(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
    char buf[400];
    // The # flag keeps the decimal point when d is 0, so 5 prints as "5.".
    std::snprintf(buf, sizeof buf, "%#.*f", d, std::fabs(v));
    std::string s = buf;
    // signbit also catches negative zero, and a small negative value keeps its sign after
    // rounding: -0.001 with d = 2 gives "-0.00".
    const bool neg = std::signbit(v);
    if (neg) s = "-" + s;
    if (static_cast<int>(s.size()) > w) {
        // Drop the optional zero before the decimal point.
        const std::size_t z = neg ? 1 : 0;
        if (s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.') s.erase(z, 1);
    }
    return right(s, w);
}

std::string E(double v, int w, int d) {
    if (!std::isfinite(v)) return right(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
    std::string digits;
    int e = 0;
    sig_digits(v, d, digits, e);
    if (v == 0.0) e = 0;
    const std::string ex = exponent(e);
    if (ex.empty()) return stars(w);
    const bool neg = std::signbit(v) && v != 0.0;
    std::string s = std::string(neg ? "-" : "") + "0." + digits + ex;
    // Saves one character only; if the text is still too wide, right returns asterisks.
    if (static_cast<int>(s.size()) > w) s.erase(neg ? 1 : 0, 1);  // drop the leading zero
    return right(s, w);
}

std::string ES(double v, int w, int d) {
    if (!std::isfinite(v)) return right(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
    std::string digits;
    int e = 0;
    sig_digits(v, d + 1, digits, e);
    // Makes the exponent e - 1 come out as zero, so 0.0 prints as 0.00E+00 for d = 2.
    if (v == 0.0) e = 1;
    const std::string ex = exponent(e - 1);
    if (ex.empty()) return stars(w);
    const bool neg = std::signbit(v) && v != 0.0;
    std::string s = std::string(neg ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + ex;
    return right(s, w);
}

std::string G(double v, int w, int d) {
    if (!std::isfinite(v)) return right(std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"), w);
    const double a = std::fabs(v);
    if (a == 0.0) {
        // Zero is edited as F(w-4).(d-1) followed by four blanks.
        return F(v, w - 4, d - 1 > 0 ? d - 1 : 0) + "    ";
    }
    // Choose the F form when 0.1 - 0.5e-(d+1) <= |v| < 10^d - 0.5, using the
    // value rounded to d significant digits.
    std::string digits;
    int e = 0;
    sig_digits(v, d, digits, e);
    // Testing the rounded exponent settles values at the edge: for d = 3, 99.96 rounds to 100 with
    // e = 3 and stays in F form, while 999.6 gets e = 4 and goes to E.
    if (e >= 0 && e <= d) {
        // Keeps d significant digits in total: 12.34 with d = 4 has e = 2 and gets two decimals.
        // The four blanks take the place of the exponent.
        const int dec = d - e;
        return F(v, w - 4, dec) + "    ";
    }
    return E(v, w, d);
}

std::string A(std::string_view s, int w) {
    std::string r(s.substr(0, static_cast<std::size_t>(w)));
    r.resize(static_cast<std::size_t>(w), ' ');
    return r;
}

std::string AR(std::string_view s, int w) {
    // An overlong text keeps its first w characters, as in A, even though padding goes on the
    // left.
    if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<std::size_t>(w)));
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
}

std::string X(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }

std::string field(std::string_view rec, int col, int w) {
    std::string r;
    r.reserve(static_cast<std::size_t>(w));
    for (int i = 0; i < w; ++i) {
        const std::size_t k = static_cast<std::size_t>(col - 1 + i);
        // Columns past the end of a short record read as blanks, so the result is w characters
        // long.
        r.push_back(k < rec.size() ? rec[k] : ' ');
    }
    return r;
}

std::optional<i64> read_int(std::string_view f) {
    std::string s;
    // Blanks are dropped wherever they stand, so "1 2" reads as 12, and an all-blank field reads
    // as zero.
    for (char c : f)
        if (c != ' ' && c != '\t') s.push_back(c);
    if (s.empty()) return i64{0};
    std::size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    if (i >= s.size()) return i64{0};   // a lone sign reads as zero
    unsigned long long acc = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        acc = acc * 10 + static_cast<unsigned long long>(s[i] - '0');
        if (acc > 9223372036854775807ULL) return std::nullopt;
    }
    return neg ? -static_cast<i64>(acc) : static_cast<i64>(acc);
}

std::optional<double> read_real(std::string_view f, int d) {
    std::string s;
    for (char c : f)
        if (c != ' ' && c != '\t') s.push_back(c);
    if (s.empty()) return 0.0;
    std::size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    std::string mant;
    bool point = false, any = false;
    int after = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            mant.push_back(c);
            any = true;
            if (point) ++after;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second decimal point also ends the mantissa, and is then rejected because no
            // exponent can start with it.
            break;
        }
    }
    if (!any) {
        if (i == s.size() && !point && mant.empty() && s.size() <= 1) return 0.0;  // lone sign
        return std::nullopt;
    }
    long exp10 = 0;
    if (i < s.size()) {
        char c = s[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
            ++i;
            if (i == s.size()) return std::nullopt;
            c = s[i];
        } else if (c != '+' && c != '-') {
            return std::nullopt;
        }
        bool eneg = false;
        if (s[i] == '+' || s[i] == '-') eneg = s[i++] == '-';
        if (i == s.size()) return std::nullopt;
        long acc = 0;
        for (; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            // Stops growing once it reaches 100000, far outside the range of a double, so a long
            // exponent cannot overflow; its remaining digits are still checked.
            if (acc < 100000) acc = acc * 10 + (s[i] - '0');
        }
        exp10 = eneg ? -acc : acc;
    }
    // A written point overrides d. "1234" with d = 2 gives 1234e-2 = 12.34, while "1.5E3" has one
    // digit after the point and gives 15e2 = 1500.
    const long scale = point ? -after : -d;
    std::string txt = mant + "e" + std::to_string(exp10 + scale);
    double v = std::strtod(txt.c_str(), nullptr);
    return neg ? -v : v;
}

std::string closest(double v, int w) {
    // The fallback when no candidate can be read back, for instance when all of them are
    // asterisks.
    std::string best = ES(v, w, std::max(0, w - 7));
    double err = HUGE_VAL;
    auto consider = [&](const std::string& t) {
        if (t.find('*') != std::string::npos) return;
        const auto x = read_real(t);
        if (!x) return;
        const double e = std::fabs(*x - v);
        // The strict comparison keeps the earlier candidate on a tie, so F form replaces ES form
        // only when it is closer. For 1234.5 and w = 8, ES gives 1.2E+03, off by 34.5, and F then
        // wins with "1234.500".
        if (e < err) {
            err = e;
            best = t;
        }
    };
    // Sign, digit, point and four-character exponent take seven places, which leaves w - 7
    // decimals.
    for (int d = w - 7; d >= 0; --d) consider(ES(v, w, d));
    for (int d = w - 2; d >= 0; --d) consider(F(v, w, d));
    return best;
}

}  // namespace kx::fmt
