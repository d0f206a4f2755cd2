#include "common/version_log.hpp"

#include <array>
#include <cstring>

#include "common/record_file.hpp"

namespace kx {

namespace {

std::atomic<std::uint64_t> next_serial{1};

// Per-thread cache of this thread's slots: (log, key text) -> slot. Callers
// name routines by literals, so an entry is picked by the address of the key
// text (no string hashing); the text itself is still compared. An entry is
// looked for in a few neighbouring places, so that two routines called in
// turn never evict each other.
struct CacheEntry {
    std::uint64_t serial = 0;
    const char* at = nullptr;         // the caller's key text
    std::string_view text;            // the key in the log's own map node
    VersionLog::Slot* slot = nullptr;
    std::int64_t base = 0;            // other threads' calls when the slot was made
};
constexpr std::size_t kCacheSize = 256, kWays = 4;
thread_local std::array<CacheEntry, kCacheSize + kWays> cache;

std::size_t home(std::uint64_t serial, const char* key) {
    const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(key) ^ (serial << 48)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> 56);   // 0 .. 255
}

// Equal texts, compared a word at a time (the first and the last word of
// the text, overlapping, for texts of up to 16 bytes).
bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    auto word8 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto word4 = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    const char *x = a.data(), *y = b.data();
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (word8(x + i) != word8(y + i)) return false;
        return word8(x + n - 8) == word8(y + n - 8);
    }
    if (n >= 4) return word4(x) == word4(y) && word4(x + n - 4) == word4(y + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

CacheEntry* find(std::uint64_t serial, std::string_view key) {
    const std::size_t h = home(serial, key.data());
    for (std::size_t w = 0; w < kWays; ++w) {
        CacheEntry& e = cache[h + w];
        if (e.serial == serial && e.at == key.data() && same_text(e.text, key)) return &e;
    }
    return nullptr;
}

}  // namespace

VersionLog::VersionLog() : serial_(next_serial.fetch_add(1)) {}

std::int64_t VersionLog::call(std::string_view key, std::string_view id, std::string_view purpose,
                              std::string_view second) {
    if (CacheEntry* e = find(serial_, key)) {
        // only this thread writes its slot: a plain load and store, no locked add
        const std::int64_t n = e->slot->n.load(std::memory_order_relaxed) + 1;
        e->slot->n.store(n, std::memory_order_relaxed);
        return e->base + n;
    }
    return slow_call(key, id, purpose, second);
}

bool VersionLog::bump(std::string_view key) {
    CacheEntry* e = find(serial_, key);
    if (e == nullptr) return false;
    e->slot->n.store(e->slot->n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

void VersionLog::bind(Site& s, std::string_view key) {
    if (CacheEntry* e = find(serial_, key)) {
        s.slot = e->slot;
        s.serial = serial_;
    }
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
    // an entry of another log or an empty one, else the oldest way in turn
    const std::size_t h = home(serial_, key.data());
    CacheEntry* e = nullptr;
    for (std::size_t w = 0; w < kWays && e == nullptr; ++w)
        if (cache[h + w].serial != serial_) e = &cache[h + w];
    if (e == nullptr) {
        thread_local std::size_t turn = 0;
        e = &cache[h + (turn++ % kWays)];
    }
    e->serial = serial_;
    e->at = key.data();
    e->text = it->first;
    e->slot = mine;
    e->base = others;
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
