#include "common/record_file.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "common/messages.hpp"

namespace kx {

RecordFile::RecordFile(std::string path) : path_(std::move(path)) {}

RecordFile::~RecordFile() {
    try {
        if (open_) flush();
    } catch (...) {
    }
}

bool RecordFile::exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void RecordFile::open_old() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) stop("cannot open file " + path_ + " for reading");
    if (std::filesystem::is_directory(path_)) stop("cannot open file " + path_ + ": it is a directory");
    lines_.clear();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
    }
    pos_ = 0;
    synced_ = records();
    dirty_ = false;
    open_ = true;
}

void RecordFile::open_new() {
    if (std::filesystem::is_directory(path_)) stop("cannot create file " + path_ + ": it is a directory");
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (!out) stop("cannot create file " + path_);
    lines_.clear();
    pos_ = 0;
    synced_ = 0;
    dirty_ = false;
    open_ = true;
}

void RecordFile::open() {
    if (exists(path_)) open_old();
    else open_new();
}

void RecordFile::close() {
    if (!open_) return;
    flush();
    lines_.clear();
    pos_ = synced_ = 0;
    open_ = false;
}

bool RecordFile::read(std::string& line) {
    if (pos_ >= records()) return false;
    line = lines_[static_cast<std::size_t>(pos_++)];
    return true;
}

void RecordFile::write(std::string_view line) {
    if (pos_ < records()) {
        lines_.resize(static_cast<std::size_t>(pos_));
        if (synced_ > pos_) {
            synced_ = pos_;
            dirty_ = true;
        }
    }
    lines_.emplace_back(line);
    ++pos_;
}

void RecordFile::endfile() {
    if (pos_ < records()) {
        lines_.resize(static_cast<std::size_t>(pos_));
        if (synced_ > pos_) {
            synced_ = pos_;
            dirty_ = true;
        }
    }
}

void RecordFile::flush() {
    if (!open_) return;
    if (!dirty_ && synced_ == records()) return;
    std::ofstream out;
    std::size_t from = 0;
    if (dirty_) {
        out.open(path_, std::ios::binary | std::ios::trunc);
    } else {
        out.open(path_, std::ios::binary | std::ios::app);
        from = static_cast<std::size_t>(synced_);
    }
    if (!out) stop("cannot write file " + path_);
    std::string buf;
    for (std::size_t k = from; k < lines_.size(); ++k) {
        buf += lines_[k];
        buf += '\n';
        if (buf.size() > (1u << 20)) {
            out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
            buf.clear();
        }
    }
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (!out) stop("cannot write file " + path_);
    synced_ = records();
    dirty_ = false;
}

}  // namespace kx
