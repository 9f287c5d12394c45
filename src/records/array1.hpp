// Arrays indexed from 1, as the program's formulas are written.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <complex>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace varnelo {

// The N elements of Array1 and Array2. Default initialisation leaves them
// as the allocation holds them, value initialisation zeroes them. Complex
// elements are kept as their real and imaginary parts, interleaved as
// std::complex lays them out, since std::complex's own constructor would
// zero every element of a default-initialised record.
template <class T, std::size_t N>
struct ElementStorage {
  std::array<T, N> items;  // no initialiser
  T* data() { return items.data(); }
  const T* data() const { return items.data(); }
};

template <class R, std::size_t N>
struct ElementStorage<std::complex<R>, N> {
  std::array<R, 2 * N> parts;  // no initialiser
  std::complex<R>* data() { return reinterpret_cast<std::complex<R>*>(parts.data()); }
  const std::complex<R>* data() const { return reinterpret_cast<const std::complex<R>*>(parts.data()); }
};

// An array indexed from 1, as the formulas of the program are written:
// a[1] is the first element, a[N] the last. It takes the program's 32-bit
// counts as indices directly, and std::size_t ones as well. Made by
// default initialisation its elements are left as the storage holds them
// (a record of several MB costs nothing until it is written); value
// initialisation (`Array1<T, N>{}`, std::make_unique) zeroes them.
template <class T, std::size_t N>
class Array1 {
 public:
  static constexpr std::size_t capacity = N;
  T& operator[](std::int32_t i) {
    assert(i >= 1 && static_cast<std::size_t>(i) <= N);
    return items_.data()[static_cast<std::size_t>(i - 1)];
  }
  const T& operator[](std::int32_t i) const {
    assert(i >= 1 && static_cast<std::size_t>(i) <= N);
    return items_.data()[static_cast<std::size_t>(i - 1)];
  }
  T& operator[](std::size_t i) {
    assert(i >= 1 && i <= N);
    return items_.data()[i - 1];
  }
  const T& operator[](std::size_t i) const {
    assert(i >= 1 && i <= N);
    return items_.data()[i - 1];
  }
  void fill(const T& v) { std::fill_n(items_.data(), N, v); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  // Elements first..last (1-based, inclusive) as a span; empty when last < first.
  std::span<T> range(std::size_t first, std::size_t last) {
    assert(first >= 1 && (last < first || last <= N));
    return last < first ? std::span<T>() : std::span<T>(items_.data() + first - 1, last - first + 1);
  }
  std::span<const T> range(std::size_t first, std::size_t last) const {
    assert(first >= 1 && (last < first || last <= N));
    return last < first ? std::span<const T>()
                        : std::span<const T>(items_.data() + first - 1, last - first + 1);
  }

 private:
  ElementStorage<T, N> items_;  // no initialiser: see the class comment
};

// A view of a table indexed from 1 in both directions, stored column by
// column with `rows` values per column: the form in which one kernel serves
// tables of several capacities. It owns nothing.
template <class T>
class TableView {
 public:
  TableView(T* data, std::size_t rows, std::size_t cols) : data_(data), rows_(rows), cols_(cols) {}
  // A view of a writable table serves where a read-only one is asked for.
  template <class U>
    requires std::is_same_v<const U, T> && (!std::is_same_v<U, T>)
  TableView(const TableView<U>& other) : data_(other.data()), rows_(other.rows()), cols_(other.cols()) {}
  // Any pair of integer indices, as for Array2.
  template <std::integral I, std::integral K>
  T& operator()(I i, K k) const {
    assert(i >= 1 && static_cast<std::size_t>(i) <= rows_ && k >= 1 && static_cast<std::size_t>(k) <= cols_);
    return data_[(static_cast<std::size_t>(k) - 1) * rows_ + (static_cast<std::size_t>(i) - 1)];
  }
  T* column(std::size_t k) const {
    assert(k >= 1 && k <= cols_);
    return data_ + (k - 1) * rows_;
  }
  T* data() const { return data_; }
  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }

 private:
  T* data_;
  std::size_t rows_;
  std::size_t cols_;
};

// A table indexed from 1 in both directions, stored column by column:
// a(i, k) is row i of column k, and column(k) points at a(1, k), so each
// column is a contiguous run of Rows values. Initialised as Array1 is.
template <class T, std::size_t Rows, std::size_t Cols>
class Array2 {
 public:
  static constexpr std::size_t rows = Rows;
  static constexpr std::size_t cols = Cols;
  // Any pair of integer indices: the program's 32-bit counts, std::size_t
  // loop variables, or one of each.
  template <std::integral I, std::integral K>
  T& operator()(I i, K k) {
    return items_.data()[offset(i, k)];
  }
  template <std::integral I, std::integral K>
  const T& operator()(I i, K k) const {
    return items_.data()[offset(i, k)];
  }
  T* column(std::size_t k) {
    assert(k >= 1 && k <= Cols);
    return items_.data() + (k - 1) * Rows;
  }
  const T* column(std::size_t k) const {
    assert(k >= 1 && k <= Cols);
    return items_.data() + (k - 1) * Rows;
  }
  void fill(const T& v) { std::fill_n(items_.data(), Rows * Cols, v); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  TableView<T> view() { return {items_.data(), Rows, Cols}; }
  TableView<const T> view() const { return {items_.data(), Rows, Cols}; }

 private:
  template <std::integral I, std::integral K>
  static std::size_t offset(I i, K k) {
    assert(i >= 1 && static_cast<std::size_t>(i) <= Rows && k >= 1 && static_cast<std::size_t>(k) <= Cols);
    return (static_cast<std::size_t>(k) - 1) * Rows + (static_cast<std::size_t>(i) - 1);
  }

  ElementStorage<T, Rows * Cols> items_;  // no initialiser: see Array1
};

}  // namespace varnelo
