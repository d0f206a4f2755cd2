/*
 * Keeps values in std::vector storage owned by the container, so copying a container copies its
 * values. An access runs check, which does nothing unless KX_BOUNDS is defined, then turns the
 * indices into a zero-based offset. A default-constructed container has no elements and must be
 * sized before it is indexed.
 */
#pragma once
// One-based arrays sized at run time, so formulas read with the same indices
// as the storage they describe. Bounds are checked when KX_BOUNDS is defined.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx {

using i64 = std::int64_t;

// Must not return, because the accessors go straight on to index the vector after check.
[[noreturn]] void bounds_failure(const char* what, i64 index, i64 size);

template <class T>
class Arr {
public:
    Arr() = default;
    explicit Arr(i64 n, const T& init = T{}) : v_(static_cast<std::size_t>(n), init) {}
    // Uses assign, so every element becomes init and old values are lost even when the size stays
    // the same; grow keeps them.
    void resize(i64 n, const T& init = T{}) { v_.assign(static_cast<std::size_t>(n), init); }
    void grow(i64 n, const T& init = T{}) {
        // A smaller or equal n changes nothing. Growth may reallocate, so pointers and iterators
        // taken earlier can become invalid.
        if (n > size()) v_.resize(static_cast<std::size_t>(n), init);
    }
    void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }
    i64 size() const { return static_cast<i64>(v_.size()); }
    bool empty() const { return v_.empty(); }
    T& operator()(i64 i) { check(i); return v_[static_cast<std::size_t>(i - 1)]; }
    const T& operator()(i64 i) const { check(i); return v_[static_cast<std::size_t>(i - 1)]; }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }
    // Callers may change the length through this reference; size() follows, since it asks the
    // vector itself.
    std::vector<T>& vec() { return v_; }
    const std::vector<T>& vec() const { return v_; }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }

private:
    void check([[maybe_unused]] i64 i) const {
#ifdef KX_BOUNDS
        if (i < 1 || i > size()) bounds_failure("Arr", i, size());
#endif
    }
    std::vector<T> v_;
};

// Column-major two-dimensional array with one-based indices: a(i, j).
template <class T>
class Arr2 {
public:
    Arr2() = default;
    Arr2(i64 n1, i64 n2, const T& init = T{}) { resize(n1, n2, init); }
    void resize(i64 n1, i64 n2, const T& init = T{}) {
        n1_ = n1; n2_ = n2;
        v_.assign(static_cast<std::size_t>(n1 * n2), init);
    }
    void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }
    i64 dim1() const { return n1_; }
    i64 dim2() const { return n2_; }
    // Loops with i innermost walk memory in order. With n1_ = 3, a(2, 3) is at offset 2 * 3 + 1 =
    // 7.
    T& operator()(i64 i, i64 j) { check(i, j); return v_[static_cast<std::size_t>((j - 1) * n1_ + (i - 1))]; }
    const T& operator()(i64 i, i64 j) const { check(i, j); return v_[static_cast<std::size_t>((j - 1) * n1_ + (i - 1))]; }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }

private:
    void check([[maybe_unused]] i64 i, [[maybe_unused]] i64 j) const {
#ifdef KX_BOUNDS
        // Each index is tested on its own, because an i past n1_ can still land inside the vector,
        // in the next column.
        if (i < 1 || i > n1_) bounds_failure("Arr2 dim 1", i, n1_);
        if (j < 1 || j > n2_) bounds_failure("Arr2 dim 2", j, n2_);
#endif
    }
    i64 n1_ = 0, n2_ = 0;
    std::vector<T> v_;
};

// Three-dimensional array, first index fastest, one-based: a(i, j, k).
template <class T>
class Arr3 {
public:
    Arr3() = default;
    Arr3(i64 n1, i64 n2, i64 n3, const T& init = T{}) { resize(n1, n2, n3, init); }
    void resize(i64 n1, i64 n2, i64 n3, const T& init = T{}) {
        n1_ = n1; n2_ = n2; n3_ = n3;
        v_.assign(static_cast<std::size_t>(n1 * n2 * n3), init);
    }
    void fill(const T& x) { std::fill(v_.begin(), v_.end(), x); }
    i64 dim1() const { return n1_; }
    i64 dim2() const { return n2_; }
    i64 dim3() const { return n3_; }
    T& operator()(i64 i, i64 j, i64 k) { check(i, j, k); return v_[at(i, j, k)]; }
    const T& operator()(i64 i, i64 j, i64 k) const { check(i, j, k); return v_[at(i, j, k)]; }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }

private:
    std::size_t at(i64 i, i64 j, i64 k) const {
        // With n1_ = 2 and n2_ = 3, a(1, 2, 3) is at (2 * 3 + 1) * 2 + 0 = 14.
        return static_cast<std::size_t>(((k - 1) * n2_ + (j - 1)) * n1_ + (i - 1));
    }
    void check([[maybe_unused]] i64 i, [[maybe_unused]] i64 j, [[maybe_unused]] i64 k) const {
#ifdef KX_BOUNDS
        if (i < 1 || i > n1_) bounds_failure("Arr3 dim 1", i, n1_);
        if (j < 1 || j > n2_) bounds_failure("Arr3 dim 2", j, n2_);
        if (k < 1 || k > n3_) bounds_failure("Arr3 dim 3", k, n3_);
#endif
    }
    i64 n1_ = 0, n2_ = 0, n3_ = 0;
    std::vector<T> v_;
};

}  // namespace kx
