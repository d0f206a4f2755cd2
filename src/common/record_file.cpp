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

namespace {

std::string reason(int err) { return std::strerror(err); }

i64 record_bytes(std::string_view line) { return static_cast<i64>(line.size()) + 1; }

// A record as it reads back from a line of the file.
void strip_cr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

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

// Writes `lead` and records [from, end) to fd in large pieces; false (errno
// set) on a failure. `bytes` receives what was asked to be written.
bool write_records(int fd, const std::vector<std::string>& lines, std::size_t from, std::string_view lead,
                   i64& bytes) {
    std::string buf(lead);
    bytes = 0;
    for (std::size_t k = from; k < lines.size(); ++k) {
        buf += lines[k];
        buf += '\n';
        if (buf.size() > (1u << 20)) {
            if (!write_all(fd, buf.data(), buf.size())) return false;
            bytes += static_cast<i64>(buf.size());
            buf.clear();
        }
    }
    if (!write_all(fd, buf.data(), buf.size())) return false;
    bytes += static_cast<i64>(buf.size());
    return true;
}

}  // namespace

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
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) stop("cannot open file " + path_ + " for reading: " + std::strerror(errno));
    ::close(fd);
    if (std::filesystem::is_directory(path_)) stop("cannot open file " + path_ + ": it is a directory");
    std::vector<std::string>().swap(lines_);
    base_ = pos_ = synced_ = disk_bytes_ = pending_bytes_ = 0;
    loaded_ = false;
    dirty_ = torn_ = unterminated_ = spill_failed_ = false;
    streaming_ = exact_ = true;
    open_ = true;
}

void RecordFile::open_new() {
    if (std::filesystem::is_directory(path_)) stop("cannot create file " + path_ + ": it is a directory");
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) stop("cannot create file " + path_ + ": " + std::strerror(errno));
    ::close(fd);
    std::vector<std::string>().swap(lines_);
    base_ = pos_ = synced_ = disk_bytes_ = pending_bytes_ = 0;
    loaded_ = true;
    dirty_ = torn_ = unterminated_ = spill_failed_ = false;
    streaming_ = exact_ = true;
    open_ = true;
}

void RecordFile::open() {
    if (exists(path_)) open_old();
    else open_new();
}

void RecordFile::close() {
    if (!open_) return;
    flush();
    std::vector<std::string>().swap(lines_);
    base_ = pos_ = synced_ = disk_bytes_ = pending_bytes_ = 0;
    loaded_ = true;
    open_ = false;
}

void RecordFile::load() const {
    if (loaded_) return;
    std::ifstream in(path_, std::ios::binary);
    if (!in) stop("cannot open file " + path_ + " for reading: " + std::strerror(errno));
    lines_.clear();
    std::string line;
    i64 bytes = 0;
    bool newline = true;
    while (std::getline(in, line)) {
        newline = !in.eof();
        bytes += static_cast<i64>(line.size()) + (newline ? 1 : 0);
        strip_cr(line);
        lines_.push_back(std::move(line));
    }
    base_ = 0;
    synced_ = static_cast<i64>(lines_.size());
    disk_bytes_ = bytes;
    unterminated_ = !newline;
    loaded_ = true;
}

// The records before the window come back from the disk, where they stand as
// they were written; the file holds all its records from then on.
void RecordFile::fetch_prefix() const {
    streaming_ = false;
    if (base_ == 0) return;
    std::ifstream in(path_, std::ios::binary);
    if (!in) stop("cannot read back file " + path_ + ": " + std::strerror(errno));
    std::vector<std::string> all;
    all.reserve(static_cast<std::size_t>(base_) + lines_.size());
    std::string line;
    while (static_cast<i64>(all.size()) < base_ && std::getline(in, line)) {
        strip_cr(line);
        all.push_back(std::move(line));
    }
    if (static_cast<i64>(all.size()) < base_)
        stop("cannot read back file " + path_ + ": it holds " + std::to_string(all.size()) + " of the " +
             std::to_string(base_) + " records written to it (it was changed during the run)");
    for (auto& l : lines_) all.push_back(std::move(l));
    lines_.swap(all);
    base_ = 0;
}

i64 RecordFile::records() const {
    load();
    return held_end();
}

const std::vector<std::string>& RecordFile::lines() const {
    load();
    fetch_prefix();
    return lines_;
}

bool RecordFile::read(std::string& line) {
    load();
    if (pos_ >= held_end()) return false;
    if (pos_ < base_) fetch_prefix();
    line = lines_[static_cast<std::size_t>(pos_ - base_)];
    ++pos_;
    return true;
}

void RecordFile::rewind() {
    pos_ = 0;
    streaming_ = false;
}

void RecordFile::backspace() {
    if (pos_ > 0) --pos_;
    streaming_ = false;
}

void RecordFile::truncate_at(i64 p) {
    if (p < synced_) {
        // the copy on disk changes before its end: it will be written whole, from memory
        if (p == 0) {
            lines_.clear();
            base_ = 0;
        } else {
            fetch_prefix();
        }
        synced_ = p;
        dirty_ = true;
    }
    lines_.resize(static_cast<std::size_t>(p - base_));
    if (lines_.capacity() > 4096 && lines_.size() < lines_.capacity() / 4) lines_.shrink_to_fit();
    pending_bytes_ = 0;
    for (std::size_t k = static_cast<std::size_t>(synced_ - base_); k < lines_.size(); ++k)
        pending_bytes_ += record_bytes(lines_[k]);
}

void RecordFile::write(std::string_view line) {
    if (!loaded_) {
        // a file opened old and written from its start: its old content is not needed
        lines_.clear();
        base_ = synced_ = disk_bytes_ = 0;
        unterminated_ = false;
        dirty_ = true;
        loaded_ = true;
    }
    if (pos_ < held_end()) truncate_at(pos_);
    lines_.emplace_back(line);
    ++pos_;
    pending_bytes_ += record_bytes(line);
    if (exact_ && (line.find('\n') != std::string_view::npos || (!line.empty() && line.back() == '\r')))
        exact_ = false;   // would not read back as one record: keep the file in memory
    if (open_ && pending_bytes_ >= kSpillBytes && streaming_ && exact_ && !spill_failed_) spill();
}

void RecordFile::endfile() {
    if (!loaded_) {
        if (pos_ != 0) load();
        else {
            lines_.clear();
            base_ = synced_ = disk_bytes_ = 0;
            unterminated_ = false;
            dirty_ = true;
            loaded_ = true;
            return;
        }
    }
    if (pos_ < held_end()) truncate_at(pos_);
}

// The whole content goes to a file beside this one, which then replaces it in
// one rename: a run killed or a disk filled during the write leaves the old
// file complete.
bool RecordFile::replace_whole(std::string& err) {
    const std::filesystem::path target(path_);
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string tmp = (dir / ("." + target.filename().string() + ".kx-new")).string();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = "cannot write file " + path_ + ": cannot create " + tmp + ": " + reason(errno);
        return false;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);   // keep the file's permissions
    i64 bytes = 0;
    bool ok = write_records(fd, lines_, 0, {}, bytes) && ::fsync(fd) == 0;
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(tmp.c_str(), path_.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        err = "cannot write file " + path_ + ": " + reason(e);
        return false;
    }
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);   // make the rename itself durable; a failure here loses nothing written
        ::close(dfd);
    }
    disk_bytes_ = bytes;
    unterminated_ = false;
    torn_ = false;
    return true;
}

// The records written since the last write-out are appended. A failed append
// may leave part of them on disk: the next one first cuts the file back to
// what was known to be there.
bool RecordFile::append_new(std::string& err) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {   // removed behind our back: write it again whole if we can
            if (base_ == 0) return replace_whole(err);
            err = "cannot write file " + path_ + ": it was removed during the run";
            return false;
        }
        err = "cannot write file " + path_ + ": " + reason(errno);
        return false;
    }
    bool ok = !torn_ || ::ftruncate(fd, static_cast<off_t>(disk_bytes_)) == 0;
    i64 bytes = 0;
    ok = ok && write_records(fd, lines_, static_cast<std::size_t>(synced_ - base_), unterminated_ ? "\n" : "", bytes);
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        torn_ = true;
        err = "cannot write file " + path_ + ": " + reason(e);
        return false;
    }
    disk_bytes_ += bytes;
    unterminated_ = false;
    torn_ = false;
    return true;
}

bool RecordFile::write_out(std::string& err) {
    const bool ok = (dirty_ || synced_ == 0) ? replace_whole(err) : append_new(err);
    if (!ok) return false;
    synced_ = held_end();
    pending_bytes_ = 0;
    dirty_ = false;
    spill_failed_ = false;
    drop_written();
    return true;
}

// A file only appended to lets go of what is on disk.
void RecordFile::drop_written() {
    if (!streaming_ || !exact_) return;
    base_ = synced_;
    if (lines_.capacity() > 16384) std::vector<std::string>().swap(lines_);
    else lines_.clear();
}

// Never throws (records may be written inside parallel loops): a failure keeps
// the records for the next flush, which reports it.
void RecordFile::spill() noexcept {
    try {
        std::string err;
        if (!write_out(err)) spill_failed_ = true;
    } catch (...) {
        spill_failed_ = true;
    }
}

void RecordFile::flush() {
    if (!open_ || !loaded_) return;
    if (!dirty_ && !torn_ && synced_ == held_end()) return;
    std::string err;
    if (!write_out(err)) stop(err);
}

}  // namespace kx
