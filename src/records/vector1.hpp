// Arrays sized to the run and indexed from 1, as the program's formulas
// are written: the growable counterpart of Array1.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnelo {

// v[1] is the first element, v[size()] the last. It takes the program's
// 32-bit counts as indices directly, and std::size_t ones as well.
template <class T>
class Vector1 {
 public:
  Vector1() = default;
  explicit Vector1(std::span<const T> items) : items_(items.begin(), items.end()) {}
  T& operator[](std::int32_t i) {
    assert(i >= 1 && static_cast<std::size_t>(i) <= items_.size());
    return items_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator[](std::int32_t i) const {
    assert(i >= 1 && static_cast<std::size_t>(i) <= items_.size());
    return items_[static_cast<std::size_t>(i - 1)];
  }
  T& operator[](std::size_t i) {
    assert(i >= 1 && i <= items_.size());
    return items_[i - 1];
  }
  const T& operator[](std::size_t i) const {
    assert(i >= 1 && i <= items_.size());
    return items_[i - 1];
  }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  void assign(std::span<const T> items) { items_.assign(items.begin(), items.end()); }
  void clear() { std::vector<T>().swap(items_); }
  std::span<const T> all() const { return items_; }
  // The elements as a plain vector, element 1 first.
  const std::vector<T>& items() const { return items_; }

 private:
  std::vector<T> items_;
};

}  // namespace varnelo
