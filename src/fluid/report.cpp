#include "fluid/report.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

EvalScratch*& eval_scratch() {
    static thread_local EvalScratch* s = nullptr;
    return s;
}

i64& fail_flag(Run& r) {
    EvalScratch* s = eval_scratch();
    return s ? s->fail : r.flw.konit.fail;
}

double& viswat(Run& r) {
    EvalScratch* s = eval_scratch();
    return s ? s->viswat : r.fl.viswat;
}

double& fuga_coe2_ref(Run& r) {
    EvalScratch* s = eval_scratch();
    return s ? s->fuga_coe2 : r.fl.fuga_coe2;
}

void set_fail(Run& r, i64 value) {
    if (EvalScratch* s = eval_scratch()) {
        s->fail = value;
        return;
    }
    std::atomic_ref<i64>(r.flw.konit.fail).store(value, std::memory_order_relaxed);
}

void listing(Run& r, const std::string& line) {
    if (EvalScratch* s = eval_scratch()) {
        s->lines.push_back(line);
        return;
    }
    std::lock_guard<std::mutex> lock(out_mutex());
    r.out().write(line);
}

void screen(Run& r, const std::string& line) {
    if (EvalScratch* s = eval_scratch()) {
        s->screen_lines.push_back(line);
        return;
    }
    std::lock_guard<std::mutex> lock(out_mutex());
    r.say(line);
}

void version(Run& r, std::string_view name, std::string_view ver, std::string_view date,
             std::string_view purpose, std::string_view second) {
    // This runs on every call of the correlations: after this thread's first
    // call only the count moves, and the id is composed (on the stack) only
    // when the record may have to be written.
    if (r.vers.bump(name)) return;
    char id[96];
    std::memset(id, ' ', 18);
    const std::size_t nn = std::min<std::size_t>(name.size(), 9), nv = std::min<std::size_t>(ver.size(), 9);
    std::memcpy(id, name.data(), nn);
    std::memcpy(id + 9, ver.data(), nv);
    const std::size_t nd = std::min<std::size_t>(date.size(), sizeof id - 18);
    std::memcpy(id + 18, date.data(), nd);
    r.vers.call(name, std::string_view(id, 18 + nd), purpose, second);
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
