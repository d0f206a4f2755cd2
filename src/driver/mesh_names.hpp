#pragma once
// Shared pieces of the mesh generators: reading their fixed-column input
// records, writing number fields that must fit, and the printout frames.
#include <string>
#include <string_view>
#include <vector>

#include "common/run.hpp"

namespace kx::driver::mesh {

inline constexpr std::string_view ALPHABET = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Capacity of the name table of the structured printouts: the largest
// generated R-Z or XYZ mesh.
inline constexpr i64 NAME_TABLE = 100000;

// The run file `name`, opened (old if it exists, else new) when not open yet.
RecordFile& opened(Run& r, const std::string& name);

// A record read from a sequential input file, with its file name and line number.
struct Rec {
    std::string text;
    std::string_view file;
    i64 line = 0;
};

// Next record of flow.inp; the end of the file stops the run naming `expected`.
Rec next_input(Run& r, std::string_view expected);
// Next record of `f` (named `file`); false at the end of the file.
bool next_record(RecordFile& f, std::string_view file, Rec& rec);

std::string cols(const Rec& rec, int col, int w);
// Numbers of fixed columns; a field that is not a number stops the run
// naming the file, the line and `what`.
double real_at(const Rec& rec, int col, int w, std::string_view what);
i64 int_at(const Rec& rec, int col, int w, std::string_view what);
// `n` reals of 10 columns, 8 per record, from as many records of flow.inp as
// needed; at least one record is read, also when n <= 0.
std::vector<double> read_values(Run& r, i64 n, std::string_view what);

// A formatted number field for a mesh file: stops the run when the value is
// not finite or does not fit (the field would hold asterisks), since the
// loader could not read it back.
std::string fit(std::string text, double v, std::string_view file, std::string_view what);
std::string fit_i(std::string text, i64 v, std::string_view file, std::string_view what);

// Rows of element names, 20 per line, the first line led by `lead` (12
// columns), continuation lines by 12 blanks.
void name_rows(Run& r, const std::string& lead, const std::vector<const std::string*>& names);

std::string stars_line();   // one blank and 131 asterisks
void print(Run& r, std::string_view line);

}  // namespace kx::driver::mesh
