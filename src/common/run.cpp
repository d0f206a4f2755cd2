#include "common/run.hpp"

#include <iostream>
#include <stdexcept>
#include <string>

#include "common/array.hpp"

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
    if (it == files_.end()) it = files_.emplace(name, std::make_unique<RecordFile>(path(name))).first;
    return *it->second;
}

void Files::flush_all() {
    for (auto& [name, f] : files_) {
        try {
            f->flush();
        } catch (...) {
        }
    }
}

Run::Run(std::string dir) : files(std::move(dir)), screen(&std::cout) {}

void Run::say(const std::string& line) { (*screen) << line << '\n'; }

}  // namespace kx
