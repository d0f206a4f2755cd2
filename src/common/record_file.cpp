#include "common/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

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
    if (!in) stop("cannot open file " + path_ + " for reading: " + std::strerror(errno));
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
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) stop("cannot create file " + path_ + ": " + std::strerror(errno));
    ::close(fd);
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

namespace {

std::string reason(int err) { return std::strerror(err); }

// Writes all n bytes; false (errno set) on a failure.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// Writes records [from, end) to fd in large pieces; false (errno set) on a failure.
bool write_records(int fd, const std::vector<std::string>& lines, std::size_t from) {
    std::string buf;
    for (std::size_t k = from; k < lines.size(); ++k) {
        buf += lines[k];
        buf += '\n';
        if (buf.size() > (1u << 20)) {
            if (!write_all(fd, buf.data(), buf.size())) return false;
            buf.clear();
        }
    }
    return write_all(fd, buf.data(), buf.size());
}

}  // namespace

// The whole content goes to a file beside this one, which then replaces it in
// one rename: a run killed or a disk filled during the write leaves the old
// file complete.
void RecordFile::replace_whole() {
    const std::filesystem::path target(path_);
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string tmp = (dir / ("." + target.filename().string() + ".kx-new")).string();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) stop("cannot write file " + path_ + ": cannot create " + tmp + ": " + reason(errno));
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);   // keep the file's permissions
    bool ok = write_records(fd, lines_, 0) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        stop("cannot write file " + path_ + ": " + reason(err));
    }
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);   // make the rename itself durable; a failure here loses nothing written
        ::close(dfd);
    }
}

// Records written since the last flush are appended. A failed append may
// leave part of them on disk, so the next flush rewrites the file whole.
void RecordFile::append_new() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {   // removed behind our back: write it again whole
            replace_whole();
            return;
        }
        stop("cannot write file " + path_ + ": " + reason(errno));
    }
    bool ok = write_records(fd, lines_, static_cast<std::size_t>(synced_));
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        dirty_ = true;
        stop("cannot write file " + path_ + ": " + reason(err));
    }
}

void RecordFile::flush() {
    if (!open_) return;
    if (!dirty_ && synced_ == records()) return;
    if (dirty_ || synced_ == 0) replace_whole();
    else append_new();
    synced_ = records();
    dirty_ = false;
}

}  // namespace kx
