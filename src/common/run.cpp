/*
 * Keeps a run's record files in a table filled on first request, flushes them together with their
 * failures joined into one stop, and supplies the screen output and the error for 1-based index
 * checks.
 */
#include "common/run.hpp"

#include <iostream>
#include <stdexcept>
#include <string>

#include "common/array.hpp"
#include "common/messages.hpp"

namespace kx {

void bounds_failure(const char* what, i64 index, i64 size) {
    throw std::out_of_range(std::string(what) + ": index " + std::to_string(index) + " outside 1.." +
                            std::to_string(size));
}

std::string Files::path(const std::string& name) const {
    if (dir_.empty() || dir_ == ".") return name;
    return dir_ + "/" + name;
}

RecordFile& Files::get(const std::string& name) {
    auto it = files_.find(name);
    // The key is the name as given, not path(name), so callers must spell a file's name alike to
    // share one object.
    if (it == files_.end()) it = files_.emplace(name, std::make_unique<RecordFile>(path(name))).first;
    return *it->second;
}

std::vector<std::string> Files::flush_all_reporting() {
    std::vector<std::string> failed;
    for (auto& [name, f] : files_) {
        try {
            // Each failure is caught on its own, so one unwritable file does not keep the later
            // ones from being flushed.
            f->flush();
        } catch (const std::exception& e) {
            failed.emplace_back(e.what());
        }
    }
    return failed;
}

void Files::flush_all() {
    const auto failed = flush_all_reporting();
    if (failed.empty()) return;
    std::string msg = failed.front();
    for (std::size_t k = 1; k < failed.size(); ++k) msg += "; " + failed[k];
    throw RunStop(msg, 1);
}

Run::Run(std::string dir) : files(std::move(dir)), screen(&std::cout) {}

void Run::say(const std::string& line) { (*screen) << line << '\n'; }

}  // namespace kx
