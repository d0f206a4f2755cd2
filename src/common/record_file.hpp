#pragma once
// Text files with sequential-file behaviour: open old or new, read or write
// one record at a time, rewind, step back one record, end the file at the
// current record. A write after a rewind or backspace drops what followed.
// The content is held in memory and written back on flush/close; appending
// only writes the new records, and content rewritten from an earlier record
// replaces the file atomically. A failed write stops the run naming the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

using i64 = std::int64_t;

class RecordFile {
public:
    explicit RecordFile(std::string path = {});
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    static bool exists(const std::string& path);

    void open_old();        // read what the file holds; stops the run when it cannot be read
    void open_new();        // create the file empty (an existing one is replaced)
    void open();            // old if it exists, else new
    void close();           // flush and forget the content
    bool is_open() const { return open_; }

    // Next record into `line`; false at the end of the file (position unchanged).
    bool read(std::string& line);
    // Write a record at the current position; everything after it is dropped.
    void write(std::string_view line);
    void rewind() { pos_ = 0; }
    void backspace() { if (pos_ > 0) --pos_; }
    void endfile();         // drop every record from the current position on
    void flush();

    i64 position() const { return pos_; }          // records before the current position
    i64 records() const { return static_cast<i64>(lines_.size()); }
    bool at_end() const { return pos_ >= records(); }
    const std::string& path() const { return path_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    void replace_whole();
    void append_new();

    std::string path_;
    std::vector<std::string> lines_;
    i64 pos_ = 0;
    i64 synced_ = 0;        // records known to be on disk unchanged
    bool open_ = false;
    bool dirty_ = false;    // content changed before `synced_`
};

}  // namespace kx
