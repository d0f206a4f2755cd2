#pragma once
// Lines shared by the solvers' warning and error frames in the flow listing.
#include <string>

#include "common/fixed_format.hpp"
#include "common/record_file.hpp"

namespace kx::solvers {

inline std::string errors20() {
    std::string s;
    for (int k = 0; k < 20; ++k) s += "ERROR-";
    return s;
}

inline std::string warnings15() {
    std::string s = " ";
    for (int k = 0; k < 15; ++k) s += "WARNING-";
    return s;
}

// Two empty lines, the error line, two empty lines and the abort title.
inline void abort_header(RecordFile& out) {
    out.write("");
    out.write("");
    out.write(errors20());
    out.write("");
    out.write("");
    out.write(fmt::X(32) + "       S I M U L A T I O N   A B O R T E D");
}

}  // namespace kx::solvers
