#pragma once
// Per-grid-block table: `width` values for each of `blocks` grid blocks, the
// values of one block stored together (block-major). The chemistry solves one
// block at a time and reads all of its values at once; the column sweeps of
// the transport are strided but run once per component and pass.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/array.hpp"

namespace kx {

template <class T>
class BlockTable {
public:
    void resize(i64 blocks, i64 width, const T& init = T{}) {
        nb_ = blocks; w_ = width;
        v_.assign(static_cast<std::size_t>(blocks * width), init);
    }
    void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }
    i64 blocks() const { return nb_; }
    i64 width() const { return w_; }
    // Value c (1..width) of block n (1..blocks).
    T& operator()(i64 n, i64 c) { check(n, c); return v_[at(n, c)]; }
    const T& operator()(i64 n, i64 c) const { check(n, c); return v_[at(n, c)]; }
    // The values of block n, contiguous.
    T* row(i64 n) { check_block(n); return v_.data() + (n - 1) * w_; }
    const T* row(i64 n) const { check_block(n); return v_.data() + (n - 1) * w_; }
    std::size_t bytes() const { return v_.capacity() * sizeof(T); }

private:
    std::size_t at(i64 n, i64 c) const { return static_cast<std::size_t>((n - 1) * w_ + (c - 1)); }
    void check([[maybe_unused]] i64 n, [[maybe_unused]] i64 c) const {
#ifdef KX_BOUNDS
        check_block(n);
        if (c < 1 || c > w_) bounds_failure("BlockTable column", c, w_);
#endif
    }
    void check_block([[maybe_unused]] i64 n) const {
#ifdef KX_BOUNDS
        if (n < 1 || n > nb_) bounds_failure("BlockTable block", n, nb_);
#endif
    }
    i64 nb_ = 0, w_ = 0;
    std::vector<T> v_;
};

}  // namespace kx
