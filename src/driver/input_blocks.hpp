#pragma once
// Block readers of the flow input, called by `input` right after the keyword record.
#include "common/run.hpp"
#include "driver/input_reader.hpp"

namespace kx::driver::inp {

// The keyword table; index k + 1 is the keyword number stored in dx word 1.
inline constexpr const char* KEYWORDS[26] = {
    "PARAM", "ELEME", "CONNE", "GENER", "INCON", "START", "RESTA", "ENDCY", "ENDFI",
    "ROCKS", "MULTI", "TIMES", "SELEC", "RPCAP", "MESHM", "INDOM", "NOVER", "FOFT ",
    "GOFT ", "DIFFU", "COFT ", "CHEMP", "SOLVR", "REACT", "OUTPT", "POISE"};
// Keyword number of a 5-character text, 27 when it is not in the table.
i64 keyword_index(std::string_view kw);
// Stops when a record of a list block begins with a keyword: the blank
// record that ends the block is then missing, and reading on would take the
// following blocks as list entries.
void not_a_keyword(const Rec& rec, std::string_view block);

// Defaults of the PARAM block, applied to every value still 0.
void param_defaults(Run& r);
// Derived dimensions of nn and nnn from NK, NEQ, NPH, NB.
void derived_dimensions(Run& r);

void param(Run& r, Reader& rd);
void multi(Run& r, Reader& rd);
void times(Run& r, Reader& rd);
void selec(Run& r, Reader& rd);
void solvr(Run& r, Reader& rd);
void react(Run& r, Reader& rd);
void outpt(Run& r, Reader& rd);
void diffu(Run& r, Reader& rd);
void foft(Run& r, Reader& rd);
void goft(Run& r, Reader& rd);
void coft(Run& r, Reader& rd);

void rocks(Run& r, Reader& rd);
void rpcap(Run& r, Reader& rd);
void indom(Run& r, Reader& rd);
void chemp(Run& r, Reader& rd);
void resolve_indom(Run& r);

void eleme(Run& r, Reader& rd);
void conne(Run& r, Reader& rd);
void gener(Run& r, Reader& rd);
void incon(Run& r, Reader& rd);

void poise(Run& r, Reader& rd);

// Opens a series file for writing from its start (created if absent).
void open_series_file(Run& r, const std::string& name);

}  // namespace kx::driver::inp
