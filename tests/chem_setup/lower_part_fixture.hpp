#pragma once
// Reading the lower part of chemical.inp on a hand-built system: the text
// goes to chemical.inp, a reader is opened on it and `read` is called.
#include <fstream>
#include <string>

#include "chem_setup/chem_inp.hpp"
#include "common/run.hpp"

namespace kx::chem_setup::test {

template <class F>
void read_text(Run& r, const std::string& text, F read) {
    std::ofstream(r.files.dir() + "/chemical.inp") << text;
    ChemInp rd(r);
    rd.in.open_old();
    rd.out.open_new();
    rd.log.open_new();
    read(rd);
}

inline bool listed(Run& r, const std::string& file, const std::string& s) {
    for (const auto& l : r.files.get(file).lines())
        if (l.find(s) != std::string::npos) return true;
    return false;
}

}  // namespace kx::chem_setup::test
