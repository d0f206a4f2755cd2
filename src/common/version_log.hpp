#pragma once
// Version records: a routine writes its record to VERS on its first call.
// Counters are per run and safe to bump from inside parallel loops: every
// thread counts into its own slot of a routine's counter (found through a
// per-thread cache without a lock or a shared write), and the slots are
// summed when the count is asked for.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
    // Returns the call count after this call (exact on one thread; on several,
    // 1 for the first call of the run only and above 1 for every other).
    std::int64_t call(std::string_view key, std::string_view id, std::string_view purpose,
                      std::string_view second = {});
    std::int64_t count(std::string_view key) const;
    // Counts a call of `key` if this thread has called it before and returns
    // true; returns false, counting nothing, when `call` must do it (a first
    // call, whose record needs the id and purpose).
    bool bump(std::string_view key);

    // One thread's share of a routine's count, on a cache line of its own.
    struct alignas(64) Slot {
        std::atomic<std::int64_t> n{0};
        std::thread::id owner;
    };

    // One call site's slot of the calling thread, kept by the site in a
    // `thread_local` of its own, so that a routine called millions of times
    // counts with a compare and an add instead of a cache lookup.
    struct Site {
        std::uint64_t serial = 0;   // the log the slot belongs to (0: none)
        Slot* slot = nullptr;
    };
    // Counts a call through the site when it holds this log's slot and returns
    // true; false, counting nothing, otherwise.
    bool bump(Site& s) {
        if (s.serial != serial_) return false;
        s.slot->n.store(s.slot->n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return true;
    }
    // Points the site at this thread's slot of `key`, which this thread has
    // counted before (otherwise the site stays as it is).
    void bind(Site& s, std::string_view key);

private:
    std::int64_t slow_call(std::string_view key, std::string_view id, std::string_view purpose,
                           std::string_view second);
    const std::uint64_t serial_;   // tells the logs of different runs apart in the lookup cache
    mutable std::mutex mu_;
    std::map<std::string, std::vector<std::unique_ptr<Slot>>, std::less<>> calls_;
    RecordFile* vers_ = nullptr;
};

}  // namespace kx
