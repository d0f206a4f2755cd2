#include "fluid/report.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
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
    if (r.vers.bump(name)) return;   // called before: count only, build no record text
    std::string id(name);
    id.resize(9, ' ');
    std::string v(ver);
    v.resize(9, ' ');
    id += v;
    id += date;
    r.vers.call(name, id, purpose, second);
}

std::string list_real(double v) {
    // A blank separator, the sign column and 17 significant digits: fixed point for
    // 0.1 <= |v| < 1e16 (followed by the five columns an exponent would take),
    // otherwise d.dddE+xxx.
    char buf[64];
    const double a = std::fabs(v);
    std::string s = v < 0 ? "  -" : "   ";
    if (a == 0.0 || (a >= 0.1 && a < 1e16)) {
        int ip = a < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
        if (a == 0.0) ip = 1;
        std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 17 - ip), a);
        s += buf;
        s += "     ";
    } else {
        std::snprintf(buf, sizeof buf, "%.16E", a);
        std::string t = buf;
        const auto e = t.find('E');
        const int ex = std::stoi(t.substr(e + 1));
        std::snprintf(buf, sizeof buf, "E%c%03d", ex < 0 ? '-' : '+', std::abs(ex));
        s += t.substr(0, e) + buf;
    }
    return s;
}

}  // namespace kx::fluid
