#pragma once
// Version records: a routine writes its record to VERS on its first call.
// Counters are per run and safe to bump from inside parallel loops.
#include <cstdint>
#include <map>
#include <mutex>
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

private:
    mutable std::mutex mu_;
    std::map<std::string, std::int64_t, std::less<>> calls_;
    RecordFile* vers_ = nullptr;
};

}  // namespace kx
