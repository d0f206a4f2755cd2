#include "common/version_log.hpp"

#include <array>
#include <cstring>

#include "common/record_file.hpp"

namespace kx {

namespace {

std::atomic<std::uint64_t> next_serial{1};

// Per-thread cache of this thread's slots: (log, key text) -> slot. The entry
// is picked by the address of the key text (callers pass literals), so a hit
// costs no hashing; the text is still compared.
struct CacheEntry {
    std::uint64_t serial = 0;
    const char* key_at = nullptr;
    std::string_view key;             // points into the log's own map node
    VersionLog::Slot* slot = nullptr;
    std::int64_t base = 0;            // other threads' calls when the slot was made
};
constexpr std::size_t kCacheSize = 256;
thread_local std::array<CacheEntry, kCacheSize> cache;

std::size_t slot_of(std::uint64_t serial, const char* key) {
    const auto a = reinterpret_cast<std::uintptr_t>(key);
    return ((a >> 3) ^ (a >> 11) ^ (serial * 0x9E3779B97F4A7C15ULL)) % kCacheSize;
}

}  // namespace

VersionLog::VersionLog() : serial_(next_serial.fetch_add(1)) {}

std::int64_t VersionLog::call(std::string_view key, std::string_view id, std::string_view purpose,
                              std::string_view second) {
    CacheEntry& e = cache[slot_of(serial_, key.data())];
    if (e.serial == serial_ && e.key_at == key.data() && e.key.size() == key.size() &&
        std::memcmp(e.key.data(), key.data(), key.size()) == 0) {
        // only this thread writes its slot: a plain load and store, no locked add
        const std::int64_t n = e.slot->n.load(std::memory_order_relaxed) + 1;
        e.slot->n.store(n, std::memory_order_relaxed);
        return e.base + n;
    }
    return slow_call(key, id, purpose, second);
}

std::int64_t VersionLog::slow_call(std::string_view key, std::string_view id, std::string_view purpose,
                                   std::string_view second) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = calls_.find(key);
    if (it == calls_.end()) it = calls_.emplace(std::string(key), std::vector<std::unique_ptr<Slot>>{}).first;
    auto& slots = it->second;
    const std::thread::id me = std::this_thread::get_id();
    Slot* mine = nullptr;
    std::int64_t others = 0;
    for (auto& s : slots) {
        if (s->owner == me) mine = s.get();
        else others += s->n.load(std::memory_order_relaxed);
    }
    if (mine == nullptr) {
        slots.push_back(std::make_unique<Slot>());
        mine = slots.back().get();
        mine->owner = me;
    }
    const std::int64_t n = mine->n.load(std::memory_order_relaxed) + 1;
    mine->n.store(n, std::memory_order_relaxed);
    if (others + n == 1 && vers_ != nullptr && vers_->is_open()) {
        std::string line = "      ";
        line += id;
        line += "      ";
        line += purpose;
        vers_->write(line);
        if (!second.empty()) vers_->write(second);
    }
    CacheEntry& e = cache[slot_of(serial_, key.data())];
    e.serial = serial_;
    e.key_at = key.data();
    e.key = it->first;
    e.slot = mine;
    e.base = others;
    return others + n;
}

std::int64_t VersionLog::count(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = calls_.find(key);
    if (it == calls_.end()) return 0;
    std::int64_t n = 0;
    for (const auto& s : it->second) n += s->n.load(std::memory_order_relaxed);
    return n;
}

}  // namespace kx
