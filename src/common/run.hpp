#pragma once
// One run: every storage block, the open files and the version records.
// Routines are free functions taking Run& first.
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/record_file.hpp"
#include "common/version_log.hpp"
#include "driver/storage.hpp"
#include "fluid/storage.hpp"
#include "solvers/storage.hpp"
#include "flow/storage.hpp"
#include "chem_input/storage.hpp"
#include "geochem/storage.hpp"
#include "chem_setup/storage.hpp"
#include "coupling/storage.hpp"
#include "chem_output/storage.hpp"

namespace kx {

// The run's files by name, each opened once and kept open.
class Files {
public:
    explicit Files(std::string dir = ".") : dir_(std::move(dir)) {}
    // The file of this name (relative to the run directory), created on first use (not opened).
    RecordFile& get(const std::string& name);
    bool has(const std::string& name) const { return files_.count(name) != 0; }
    std::string path(const std::string& name) const;
    const std::string& dir() const { return dir_; }
    // Writes every file's pending records to disk; a failure stops the run
    // naming each file that could not be written.
    void flush_all();
    // The same without stopping: the messages of the files that could not be written.
    std::vector<std::string> flush_all_reporting();

private:
    std::string dir_;
    std::map<std::string, std::unique_ptr<RecordFile>> files_;
};

struct Run {
    explicit Run(std::string dir = ".");
    Files files;
    VersionLog vers;
    std::ostream* screen;            // standard output unless a test redirects it

    driver::Storage drv;
    fluid::Storage fl;
    solvers::Storage sol;
    flow::Storage flw;
    chem_input::Storage chin;
    geochem::Storage gch;
    chem_setup::Storage chs;
    coupling::Storage cpl;
    chem_output::Storage cho;

    RecordFile& out() { return files.get("flow.out"); }   // the flow listing
    void say(const std::string& line);                      // one line to the screen
};

}  // namespace kx
