/*
 * Writes a flow input for a one-dimensional rock column and runs the driver on it in a scratch
 * directory. Column holds the numbers, and its text() lays them out as fixed-width records.
 * ColumnRun saves that text as flow.inp beside a copy of CO2TAB, and go() runs the driver on it.
 * The Column must be filled in before the ColumnRun is built, since the constructor writes the
 * input. The helpers that read output files belong after go(), which flushes them.
 */
#pragma once
// A generated flow input: a 1-D column of rock elements with an optional fixed
// boundary element, written in the fixed columns of the flow input.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "driver/driver.hpp"

namespace kx::test {

struct Column {
    int n = 10;
    double dx = 0.05, area = 1.0;
    double por = 0.0, perm = 1.0e-13, compr = 0.0;
    double p0 = 1.0e6, t0 = 20.0, tb = 80.0;   // initial state and boundary temperature
    bool boundary = true;
    double tstart = 0.0, timax = 1.0e5, delten = 1.0e3, deltmx = 1.0e4, dt_min = 0.0, redlt = 4.0;
    int noite = 8, mcyc = 500, mcypr = 9999, mop16 = 4, kdata = 1, neq = 4;
    double x2 = 0.0;   // initial salt variable
    double re1 = 1.0e-5;
    std::vector<double> times;
    std::string gener;     // records of a GENER block (without its keyword and end record)
    std::string extra;     // more blocks before ENDCY

    std::string text() const {
        using namespace kx::fmt;
        auto r10 = [](double v) { return E(v, 10, 4); };
        std::ostringstream o;
        o << "generated rock column\n";
        o << "ROCKS----1----*----2----*----3----*----4----*----5----*----6----*----7----*----8\n";
        o << "ROCK1    1" << r10(2600.0) << r10(por) << r10(perm) << r10(perm) << r10(perm) << r10(2.5) << r10(1000.0)
          << "\n";
        o << r10(compr) << r10(0.0) << r10(2.5) << "\n\n";
        o << "MULTI\n    3" << I(neq, 5) << "    3    6\n";
        std::string mop(24, '0');
        // The sixteenth digit is a single character, so mop16 has to stay within 0 to 9.
        mop[15] = static_cast<char>('0' + mop16);
        o << "PARAM\n" << I(noite, 2) << I(kdata, 2) << I(mcyc, 4) << "    " << I(mcypr, 4) << mop << "\n";
        o << r10(tstart) << r10(timax) << r10(delten) << r10(deltmx) << "     " << F(dt_min, 5, 3) << r10(0.0) << r10(redlt)
          << r10(1.0) << "\n";
        o << r10(re1) << r10(1.0) << "\n";
        o << E(p0, 20, 13) << E(x2, 20, 13) << E(0.0, 20, 13) << E(t0, 20, 13) << "\n";
        if (!times.empty()) {
            o << "TIMES\n" << I(static_cast<long>(times.size()), 5) << "\n";
            // Eight values fill a record. The line ends after every eighth value and after the
            // last one, so 8 times give one record with no blank line behind it, and 9 give two.
            for (std::size_t k = 0; k < times.size(); ++k) o << r10(times[k]) << ((k % 8 == 7 || k + 1 == times.size()) ? "\n" : "");
        }
        o << "ELEME\n";
        for (int i = 0; i < n; ++i)
            o << "A" << I(i + 1, 4) << "          ROCK1" << r10(dx * area) << std::string(20, ' ') << r10((i + 0.5) * dx)
              << r10(0.0) << r10(0.0) << "\n";
        if (boundary) o << "B   1          ROCK1" << r10(0.0) << std::string(20, ' ') << r10(0.0) << r10(0.0) << r10(0.0) << "\n";
        o << "\nCONNE\n";
        // The boundary lies directly on the face of the first element: its own distance is 0 and
        // the other is dx / 2, 0.025 with the default dx.
        if (boundary) o << "B   1A   1" << std::string(15, ' ') << "    1" << r10(0.0) << r10(dx / 2) << r10(area) << r10(0.0) << "\n";
        for (int i = 0; i + 1 < n; ++i)
            o << "A" << I(i + 1, 4) << "A" << I(i + 2, 4) << std::string(15, ' ') << "    1" << r10(dx / 2) << r10(dx / 2)
              << r10(area) << r10(0.0) << "\n";
        o << "\n";
        if (!gener.empty()) o << "GENER\n" << gener << "\n";
        // The boundary shares the column's pressure and salt variable, so only tb against t0 sets
        // it apart from the initial state.
        if (boundary) o << "INCON\nB   1\n" << E(p0, 20, 13) << E(x2, 20, 13) << E(0.0, 20, 13) << E(tb, 20, 13) << "\n\n";
        o << "START\n" << extra << "ENDCY\n";
        return o.str();
    }
};

struct ColumnRun {
    std::filesystem::path dir;
    std::unique_ptr<Run> run;
    std::ostringstream screen;
    int status = 0;   // the run's exit status, or the status of the stop that ended it
    std::string stop_text;

    ColumnRun(const Column& c, const std::string& tag) {
        // Two runs in one process need different tags, because the next line deletes a directory
        // of the same name.
        dir = std::filesystem::temp_directory_path() / ("kx_col_" + std::to_string(::getpid()) + "_" + tag);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(std::filesystem::path(KX_SOURCE_DIR) / "data" / "CO2TAB", dir / "CO2TAB");
        std::ofstream(dir / "flow.inp") << c.text();
        run = std::make_unique<Run>(dir.string());
        // The run keeps the address of this object's stream, so a ColumnRun must not be moved once
        // built.
        run->screen = &screen;
    }
    void go() {
        try {
            // A RunStop becomes a status and a text, and the flush below still happens; other
            // exceptions leave go() before it.
            status = driver::kalventrix_omp(*run);
        } catch (const RunStop& s) {
            status = s.status;
            stop_text = s.what();
        }
        run->files.flush_all();
    }
    Run& r() { return *run; }
    std::vector<std::string> lines(const std::string& file) {
        std::ifstream in(dir / file);
        std::vector<std::string> v;
        for (std::string s; std::getline(in, s);) v.push_back(s);
        return v;
    }
    // Counts lines, not occurrences: a line holding the text twice adds 1. A file that cannot be
    // opened gives 0.
    int count(const std::string& file, const std::string& text) {
        int k = 0;
        for (const auto& l : lines(file))
            if (l.find(text) != std::string::npos) ++k;
        return k;
    }
};

}  // namespace kx::test
