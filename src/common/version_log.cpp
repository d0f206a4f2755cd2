#include "common/version_log.hpp"

#include "common/record_file.hpp"

namespace kx {

std::int64_t VersionLog::call(std::string_view key, std::string_view id, std::string_view purpose,
                              std::string_view second) {
    {
        std::shared_lock<std::shared_mutex> lock(mu_);
        auto it = calls_.find(key);
        if (it != calls_.end()) return ++it->second;   // entries appear with their first count
    }
    std::unique_lock<std::shared_mutex> lock(mu_);
    auto it = calls_.find(key);
    if (it == calls_.end()) it = calls_.try_emplace(std::string(key), 0).first;
    const std::int64_t n = ++it->second;
    if (n == 1 && vers_ != nullptr && vers_->is_open()) {
        std::string line = "      ";
        line += id;
        line += "      ";
        line += purpose;
        vers_->write(line);
        if (!second.empty()) vers_->write(second);
    }
    return n;
}

std::int64_t VersionLog::count(std::string_view key) const {
    std::shared_lock<std::shared_mutex> lock(mu_);
    auto it = calls_.find(key);
    return it == calls_.end() ? 0 : it->second.load();
}

bool VersionLog::bump(std::string_view key) {
    std::shared_lock<std::shared_mutex> lock(mu_);
    auto it = calls_.find(key);
    if (it == calls_.end()) return false;
    ++it->second;
    return true;
}

}  // namespace kx
