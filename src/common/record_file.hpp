#pragma once
// Text files with sequential-file behaviour: open old or new, read or write
// one record at a time, rewind, step back one record, end the file at the
// current record. A write after a rewind or backspace drops what followed.
//
// Memory holds a window of the records: a file only appended to since it was
// opened hands its new records to the OS in pieces of a few hundred kB as they
// are written and keeps none of them, so a listing costs no memory however
// long it grows. A file that is rewound or stepped back keeps every record
// from then on, and a record dropped from the window is read back from the
// disk when the file moves back to it. A file opened old is read when a record
// of it is first needed (a file rewritten from its start is never read).
//
// Content rewritten from an earlier record replaces the file atomically on
// flush/close; a file rewound keeps what it writes in memory until then, so
// that the disk holds its old version or its complete new one. A failed write
// stops the run (on flush/close) naming the file; records that could not be
// handed on while being written are kept and tried again at the next flush.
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

    void open_old();        // the file must be readable; stops the run when it is not
    void open_new();        // create the file empty (an existing one is replaced)
    void open();            // old if it exists, else new
    void close();           // flush and forget the content
    bool is_open() const { return open_; }

    // Next record into `line`; false at the end of the file (position unchanged).
    bool read(std::string& line);
    // Write a record at the current position; everything after it is dropped.
    void write(std::string_view line);
    void rewind();
    void backspace();
    void endfile();         // drop every record from the current position on
    void flush();

    i64 position() const { return pos_; }          // records before the current position
    i64 records() const;
    bool at_end() const { return pos_ >= records(); }
    const std::string& path() const { return path_; }
    // Every record (read back from the disk where the window had let them go);
    // the file keeps them all in memory from then on.
    const std::vector<std::string>& lines() const;

    // Bytes of the pending records at which a file only appended to hands
    // them to the OS while it is written.
    static constexpr i64 kSpillBytes = 256 * 1024;

private:
    void load() const;            // a file opened old: read its content
    void fetch_prefix() const;    // read back the records before the window
    void truncate_at(i64 p);      // drop the records from p on
    void spill() noexcept;        // hand the pending records on while writing
    bool write_out(std::string& err);
    bool replace_whole(std::string& err);
    bool append_new(std::string& err);
    void drop_written();
    i64 held_end() const { return base_ + static_cast<i64>(lines_.size()); }

    std::string path_;
    mutable std::vector<std::string> lines_;   // records [base_, base_ + size)
    mutable i64 base_ = 0;          // records before base_ are on disk only
    i64 pos_ = 0;
    mutable i64 synced_ = 0;        // records [0, synced_) are on disk unchanged
    mutable i64 disk_bytes_ = 0;    // the bytes they take there
    i64 pending_bytes_ = 0;         // bytes of the records [synced_, end), newlines included
    bool open_ = false;
    mutable bool loaded_ = true;    // false: opened old, content not read yet
    bool dirty_ = false;            // content changed before `synced_`: written whole next time
    bool torn_ = false;             // a failed append may have left part of a piece on disk
    mutable bool unterminated_ = false;   // the file's last line on disk has no newline
    mutable bool streaming_ = true; // only appended to since opened: written records may leave memory
    bool exact_ = true;             // every record reads back from the disk as it was written
    bool spill_failed_ = false;     // a write-out while writing failed: hold on until flush
};

}  // namespace kx
