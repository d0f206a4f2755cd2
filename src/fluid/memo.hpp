#pragma once
// The last few results of a pure property kernel, per thread, keyed by its
// exact arguments. The states of one element share most arguments (the
// temperature of an isothermal run, the saturation pressure at it, the salt
// fraction of all but one state), so a handful of entries serves most calls;
// a hit returns the very values the kernel would compute, so results do not
// change. A key holding a NaN never matches and is always recomputed.
#include <array>
#include <cstddef>

namespace kx::fluid {

template <std::size_t NK, std::size_t NV, std::size_t N = 3>
class Memo {
public:
    using Key = std::array<double, NK>;
    using Val = std::array<double, NV>;
    // The stored values of key k, or nullptr.
    const Val* find(const Key& k) const {
        for (std::size_t i = 0; i < used_; ++i)
            if (keys_[i] == k) return &vals_[i];
        return nullptr;
    }
    // Stores the values of key k in place of the oldest entry.
    void put(const Key& k, const Val& v) {
        keys_[next_] = k;
        vals_[next_] = v;
        next_ = (next_ + 1) % N;
        if (used_ < N) ++used_;
    }

private:
    std::array<Key, N> keys_{};
    std::array<Val, N> vals_{};
    std::size_t next_ = 0, used_ = 0;
};

}  // namespace kx::fluid
