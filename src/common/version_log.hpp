#pragma once
// Version records: a routine writes its record to VERS on its first call.
// Counters are per run and safe to bump from inside parallel loops.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace kx {

class RecordFile;

class VersionLog {
public:
    void attach(RecordFile* vers) { vers_ = vers; }
    // Counts a call of routine `key`; on its first call writes
    // "      " + id + "      " + purpose (and the optional second line).
    // Returns the call count after this call.
    std::int64_t call(std::string_view key, std::string_view id, std::string_view purpose,
                      std::string_view second = {});
    std::int64_t count(std::string_view key) const;
    // Counts a call of a routine that has been called before and returns true;
    // returns false (counting nothing) for a routine not yet called.
    bool bump(std::string_view key);

private:
    // Routines called inside parallel loops count their calls under a shared lock;
    // only the first call of a routine takes the lock exclusively.
    mutable std::shared_mutex mu_;
    std::map<std::string, std::atomic<std::int64_t>, std::less<>> calls_;
    RecordFile* vers_ = nullptr;
};

}  // namespace kx
