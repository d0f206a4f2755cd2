#include "common/version_log.hpp"

#include <array>
#include <cstring>
#include <functional>

#include "common/record_file.hpp"

namespace kx {

namespace {

std::atomic<std::uint64_t> next_serial{1};

// Per-thread cache of counters already created: (log, key text) -> counter.
struct CacheEntry {
    std::uint64_t serial = 0;
    std::string_view key;             // points into the log's own map node
    std::atomic<std::int64_t>* counter = nullptr;
};
constexpr std::size_t kCacheSize = 256;
thread_local std::array<CacheEntry, kCacheSize> cache;

std::size_t slot(std::uint64_t serial, std::string_view key) {
    return (std::hash<std::string_view>{}(key) ^ (serial * 0x9E3779B97F4A7C15ULL)) % kCacheSize;
}

}  // namespace

VersionLog::VersionLog() : serial_(next_serial.fetch_add(1)) {}

std::int64_t VersionLog::call(std::string_view key, std::string_view id, std::string_view purpose,
                              std::string_view second) {
    CacheEntry& e = cache[slot(serial_, key)];
    if (e.serial == serial_ && e.key.size() == key.size() && std::memcmp(e.key.data(), key.data(), key.size()) == 0)
        return e.counter->fetch_add(1, std::memory_order_relaxed) + 1;
    return slow_call(key, id, purpose, second);
}

std::int64_t VersionLog::slow_call(std::string_view key, std::string_view id, std::string_view purpose,
                                   std::string_view second) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = calls_.find(key);
    if (it == calls_.end())
        it = calls_.emplace(std::string(key), std::make_unique<std::atomic<std::int64_t>>(0)).first;
    const std::int64_t n = it->second->fetch_add(1, std::memory_order_relaxed) + 1;
    if (n == 1 && vers_ != nullptr && vers_->is_open()) {
        std::string line = "      ";
        line += id;
        line += "      ";
        line += purpose;
        vers_->write(line);
        if (!second.empty()) vers_->write(second);
    }
    CacheEntry& e = cache[slot(serial_, key)];
    e.serial = serial_;
    e.key = it->first;
    e.counter = it->second.get();
    return n;
}

std::int64_t VersionLog::count(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = calls_.find(key);
    return it == calls_.end() ? 0 : it->second->load(std::memory_order_relaxed);
}

}  // namespace kx
