#pragma once
// Version records: a routine writes its record to VERS on its first call.
// Counters are per run and safe to bump from inside parallel loops; after a
// routine's first call its counter is found without taking the lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kx {

class RecordFile;

class VersionLog {
public:
    VersionLog();
    VersionLog(const VersionLog&) = delete;
    VersionLog& operator=(const VersionLog&) = delete;

    void attach(RecordFile* vers) { vers_ = vers; }
    // Counts a call of routine `key`; on its first call writes
    // "      " + id + "      " + purpose (and the optional second line).
    // Returns the call count after this call.
    std::int64_t call(std::string_view key, std::string_view id, std::string_view purpose,
                      std::string_view second = {});
    std::int64_t count(std::string_view key) const;

private:
    std::int64_t slow_call(std::string_view key, std::string_view id, std::string_view purpose,
                           std::string_view second);
    const std::uint64_t serial_;   // tells the logs of different runs apart in the lookup cache
    mutable std::mutex mu_;
    std::map<std::string, std::unique_ptr<std::atomic<std::int64_t>>, std::less<>> calls_;
    RecordFile* vers_ = nullptr;
};

}  // namespace kx
