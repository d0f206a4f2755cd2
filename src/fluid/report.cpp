#include "fluid/report.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <ostream>

#include "common/run.hpp"

namespace kx::fluid {

namespace {
std::mutex& out_mutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void set_fail(Run& r, i64 value) {
    std::atomic_ref<i64>(r.flw.konit.fail).store(value, std::memory_order_relaxed);
}

void listing(Run& r, const std::string& line) {
    std::lock_guard<std::mutex> lock(out_mutex());
    r.out().write(line);
}

void screen(Run& r, const std::string& line) {
    std::lock_guard<std::mutex> lock(out_mutex());
    r.say(line);
}

void version(Run& r, std::string_view name, std::string_view ver, std::string_view date,
             std::string_view purpose, std::string_view second) {
    std::string id(name);
    id.resize(9, ' ');
    std::string v(ver);
    v.resize(9, ' ');
    id += v;
    id += date;
    r.vers.call(name, id, purpose, second);
}

std::string list_real(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%25.16E", v);
    return buf;
}

}  // namespace kx::fluid
