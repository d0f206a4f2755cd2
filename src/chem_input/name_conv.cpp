/*
 * Rewrites a species name in place so that differently typed spellings compare equal as plain
 * strings. The text is shifted left and lowered first, then charge runs are shortened from left to
 * right; a blank name comes back as 80 blanks.
 */
#include "chem_input/name_conv.hpp"

namespace kx::chem_input {

void name_conv(std::string& buf) {
    buf.resize(80, ' ');
    const std::size_t lead = buf.find_first_not_of(' ');
    if (lead == std::string::npos) return;
    buf = buf.substr(lead);
    buf.resize(80, ' ');
    const std::size_t last = buf.find_last_not_of(' ');
    const std::size_t n = last + 1;
    for (std::size_t i = 0; i < n; ++i)
        if (buf[i] >= 'A' && buf[i] <= 'Z') buf[i] = static_cast<char>(buf[i] - 'A' + 'a');
    // The upper bound keeps the six-sign test inside the buffer: with n = 75 the last start is 74,
    // and 74 + 5 = 79.
    if (n < 2 || n > 75) return;
    // Positions are 1-based in the description of the runs: i runs over 2..n.
    auto run = [&](std::size_t i, char sign, std::size_t len) {
        for (std::size_t k = 0; k < len; ++k) {
            const std::size_t p = i + k;
            if (p >= buf.size() || buf[p] != sign) return false;
        }
        return true;
    };
    for (std::size_t i = 1; i < n; ++i) {
        for (char sign : {'+', '-'}) {
            // Longest run first, so fe+++ becomes fe+3; starting with 2 would give fe+2+.
            for (std::size_t len = 6; len >= 2; --len) {
                if (run(i, sign, len)) {
                    buf[i] = sign;
                    buf[i + 1] = static_cast<char>('0' + len);
                    for (std::size_t k = 2; k < len; ++k) buf[i + k] = ' ';
                }
            }
        }
    }
}

std::string normalise_name(std::string_view name) {
    std::string buf(name.substr(0, 20));
    name_conv(buf);
    return buf.substr(0, 20);
}

}  // namespace kx::chem_input
