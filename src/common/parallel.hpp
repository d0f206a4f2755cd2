#pragma once
// Loops over grid blocks spread over threads. A loop forks only when it has at
// least `fork_min` iterations; below that it runs on the calling thread.
#include <atomic>
#include <cstdint>
#include <exception>
#include <omp.h>

namespace kx {

enum class Schedule { static_, guided1 };

// Fork threshold of loops whose body is a few arithmetic operations per block.
// Below it a team costs more than the loop: waking the workers, the closing
// barrier (a descheduled worker on a busy machine holds up the whole team), and
// the workers spinning for milliseconds afterwards, taking cores from the main
// thread. The chemistry loop sizes its team by its measured work instead.
constexpr std::int64_t kForkMinCheap = 2000;

// When set, every loop of two or more iterations forks whatever its
// threshold: tests set it so that small grids run the threaded paths (no
// result depends on it).
inline std::atomic<bool>& fork_always() {
    static std::atomic<bool> on{false};
    return on;
}

template <class F>
void parallel_for(std::int64_t first, std::int64_t last, std::int64_t fork_min, Schedule s, F&& f) {
    const std::int64_t n = last - first + 1;
    if (n <= 0) return;
    const bool fork = n >= fork_min || (n >= 2 && fork_always().load(std::memory_order_relaxed));
    if (s == Schedule::static_) {
#pragma omp parallel for schedule(static) if (fork)
        for (std::int64_t i = first; i <= last; ++i) f(i);
    } else {
#pragma omp parallel for schedule(guided, 1) if (fork)
        for (std::int64_t i = first; i <= last; ++i) f(i);
    }
}

// The one unnamed critical section shared by warnings and dumps from parallel
// loops. An exception raised inside leaves it only after the lock is released:
// thrown through the region it would keep the lock and the next entry would hang.
template <class F>
void critical(F&& f) {
    std::exception_ptr error;
#pragma omp critical
    {
        try {
            f();
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

inline double wall_time() { return omp_get_wtime(); }

}  // namespace kx
