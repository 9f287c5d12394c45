// Arrays indexed from 1, as the program's formulas are written.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <complex>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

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

// Arrays of at least this many elements hold them on the heap, with a
// capacity chosen when the program runs: the dialogue's records are made
// with their fixed capacities, the command line's and the module's are
// sized to the series they run.
inline constexpr std::size_t runSizedThreshold = 16384;

// Elements on the heap, `size` of them, zeroed when allocated and on a
// 64-byte boundary. Blocks of 64 KiB and more are pages mapped from the
// system, zero until written and given back whole when dropped: a record
// of several MB costs nothing until it is written, and records made and
// resized leave no reused, dirtied heap behind. Smaller blocks come from
// calloc. Copies copy the elements; resizing drops them.
template <class T>
class HeapElements {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied and zeroed as bytes");

 public:
  explicit HeapElements(std::size_t size) { allocate(size); }
  HeapElements(const HeapElements& other) : HeapElements(other.size_) {
    if (size_ > 0) std::memcpy(static_cast<void*>(data_), other.data_, size_ * sizeof(T));
  }
  HeapElements(HeapElements&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)), data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)), mapped_(std::exchange(other.mapped_, 0)) {}
  HeapElements& operator=(const HeapElements& other) {
    if (this != &other) {
      if (size_ != other.size_) resize(other.size_);
      if (size_ > 0) std::memcpy(static_cast<void*>(data_), other.data_, size_ * sizeof(T));
    }
    return *this;
  }
  HeapElements& operator=(HeapElements&& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
    return *this;
  }
  ~HeapElements() { release(); }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Room for exactly `size` elements, all zero (the old ones are dropped);
  // nothing changes when the size is already that. False when the memory
  // cannot be had: the array is then empty.
  bool resize(std::size_t size) {
    if (size == size_) return true;
    release();
    return allocate(size);
  }

 private:
  static constexpr std::size_t alignment = 64;
  static constexpr std::size_t mappedFrom = 65536;  // bytes
  void release() {
    if (mapped_ > 0) {
      munmap(block_, mapped_);
    } else {
      std::free(block_);
    }
  }
  bool allocate(std::size_t size) {
    block_ = nullptr;
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
    if (size == 0) return true;
    const std::size_t bytes = size * sizeof(T);
    if (bytes >= mappedFrom) {
      void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (pages == MAP_FAILED) return false;
      block_ = pages;
      data_ = static_cast<T*>(pages);  // on a page boundary
      size_ = size;
      mapped_ = bytes;
      return true;
    }
    block_ = std::calloc(bytes + alignment, 1);
    if (block_ == nullptr) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(block_);
    data_ = reinterpret_cast<T*>((at + alignment - 1) / alignment * alignment);
    size_ = size;
    return true;
  }
  void* block_ = nullptr;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped, 0 for a block from calloc
};

// The storage of Array1 and Array2: inline below the threshold, on the
// heap at and above it (made with the capacity N).
template <class T, std::size_t N>
struct InlineOrHeap {
  ElementStorage<T, N> items;
  T* data() { return items.data(); }
  const T* data() const { return items.data(); }
  static constexpr std::size_t size() { return N; }
};

template <class T, std::size_t N>
  requires(N >= runSizedThreshold)
struct InlineOrHeap<T, N> {
  HeapElements<T> items{N};
  T* data() { return items.data(); }
  const T* data() const { return items.data(); }
  std::size_t size() const { return items.size(); }
  bool resize(std::size_t size) { return items.resize(size); }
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
  // The dialogue's capacity: what a default-made array holds.
  static constexpr std::size_t capacity = N;
  // Whether the elements are on the heap, their number set at run time.
  static constexpr bool runSized = N >= runSizedThreshold;
  T& operator[](std::int32_t i) {
    assert(i >= 1 && static_cast<std::size_t>(i) <= size());
    return items_.data()[static_cast<std::size_t>(i - 1)];
  }
  const T& operator[](std::int32_t i) const {
    assert(i >= 1 && static_cast<std::size_t>(i) <= size());
    return items_.data()[static_cast<std::size_t>(i - 1)];
  }
  T& operator[](std::size_t i) {
    assert(i >= 1 && i <= size());
    return items_.data()[i - 1];
  }
  const T& operator[](std::size_t i) const {
    assert(i >= 1 && i <= size());
    return items_.data()[i - 1];
  }
  // The elements held: N, or for a run-sized array as many as it was given.
  std::size_t size() const { return items_.size(); }
  // A run-sized array holding exactly `size` zeroed elements (the old ones
  // dropped; nothing happens when it holds that many already); false when
  // the memory cannot be had.
  bool resize(std::size_t size)
    requires runSized
  {
    return items_.resize(size);
  }
  void fill(const T& v) { std::fill_n(items_.data(), size(), v); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  // Elements first..last (1-based, inclusive) as a span; empty when last < first.
  std::span<T> range(std::size_t first, std::size_t last) {
    assert(first >= 1 && (last < first || last <= size()));
    return last < first ? std::span<T>() : std::span<T>(items_.data() + first - 1, last - first + 1);
  }
  std::span<const T> range(std::size_t first, std::size_t last) const {
    assert(first >= 1 && (last < first || last <= size()));
    return last < first ? std::span<const T>()
                        : std::span<const T>(items_.data() + first - 1, last - first + 1);
  }

 private:
  InlineOrHeap<T, N> items_;  // inline ones have no initialiser: see the class comment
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
  // The dialogue's rows: what a default-made table holds.
  static constexpr std::size_t capacityRows = Rows;
  static constexpr std::size_t cols = Cols;
  static constexpr bool runSized = Rows * Cols >= runSizedThreshold;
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
  // Rows held: Rows, or for a run-sized table as many as it was given.
  std::size_t rows() const { return items_.size() / Cols; }
  // A run-sized table of exactly `rows` zeroed rows, as Array1::resize.
  bool resize_rows(std::size_t rows)
    requires runSized
  {
    return items_.resize(rows * Cols);
  }
  T* column(std::size_t k) {
    assert(k >= 1 && k <= Cols);
    return items_.data() + (k - 1) * rows();
  }
  const T* column(std::size_t k) const {
    assert(k >= 1 && k <= Cols);
    return items_.data() + (k - 1) * rows();
  }
  void fill(const T& v) { std::fill_n(items_.data(), items_.size(), v); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  TableView<T> view() { return {items_.data(), rows(), Cols}; }
  TableView<const T> view() const { return {items_.data(), rows(), Cols}; }

 private:
  template <std::integral I, std::integral K>
  std::size_t offset(I i, K k) const {
    assert(i >= 1 && static_cast<std::size_t>(i) <= rows() && k >= 1 && static_cast<std::size_t>(k) <= Cols);
    return (static_cast<std::size_t>(k) - 1) * rows() + (static_cast<std::size_t>(i) - 1);
  }

  InlineOrHeap<T, Rows * Cols> items_;  // inline ones have no initialiser: see Array1
};

}  // namespace varnelo
