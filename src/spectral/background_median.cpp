// Sliding-window median by a max-heap of the lower half and a min-heap of
// the upper half of the window, with each element's heap slot recorded so
// that the element leaving the window is taken out in O(log w).
#include "spectral/background_median.hpp"

#include <bit>

namespace varnelo {

namespace {

// A key whose unsigned order is the IEEE total order of the float: negative
// values have all bits flipped, the others only the sign bit.
std::uint32_t order_key(float v) {
  const auto b = std::bit_cast<std::uint32_t>(v);
  return (b & 0x80000000u) != 0 ? ~b : (b | 0x80000000u);
}

// Heap entries pack (key, element) so that entries compare by value first
// and by element second: a strict order even among tied values.
std::uint64_t entry(std::uint32_t key, std::int32_t e) {
  return (std::uint64_t{key} << 32) | static_cast<std::uint32_t>(e);
}
std::int32_t element_of(std::uint64_t x) { return static_cast<std::int32_t>(x & 0xffffffffu); }

// One binary heap over 1-based slots; `Higher` says which entry belongs
// nearer the root. slot[e] records the slot of element e, signed by `sign`
// (+1 lower heap, -1 upper heap).
template <bool MaxHeap>
class SlotHeap {
 public:
  SlotHeap(std::uint64_t* heap, std::int32_t* slot, std::int32_t sign)
      : heap0_(heap), slot0_(slot), sign_(sign) {}

  std::int32_t size() const { return n_; }
  std::uint64_t top() const { return heap(1); }

  void push(std::uint64_t x) {
    ++n_;
    place(n_, x);
    sift_up(n_);
  }
  // Removes the entry at slot s.
  void erase(std::int32_t s) {
    const std::uint64_t last = heap(n_);
    --n_;
    if (s > n_) return;
    place(s, last);
    sift_up(s);
    sift_down(slot(element_of(last)) * sign_);
  }
  std::uint64_t pop() {
    const std::uint64_t x = heap(1);
    erase(1);
    return x;
  }

 private:
  static bool higher(std::uint64_t a, std::uint64_t b) { return MaxHeap ? a > b : a < b; }
  void place(std::int32_t s, std::uint64_t x) {
    heap(s) = x;
    slot(element_of(x)) = sign_ * s;
  }
  void sift_up(std::int32_t s) {
    const std::uint64_t x = heap(s);
    while (s > 1 && higher(x, heap(s / 2))) {
      place(s, heap(s / 2));
      s /= 2;
    }
    place(s, x);
  }
  void sift_down(std::int32_t s) {
    const std::uint64_t x = heap(s);
    for (;;) {
      std::int32_t c = 2 * s;
      if (c > n_) break;
      if (c < n_ && higher(heap(c + 1), heap(c))) ++c;
      if (!higher(heap(c), x)) break;
      place(s, heap(c));
      s = c;
    }
    place(s, x);
  }

  // Slot s of the heap and the slot record of element e, both 1-based.
  std::uint64_t& heap(std::int32_t s) { return heap0_[s - 1]; }
  std::uint64_t heap(std::int32_t s) const { return heap0_[s - 1]; }
  std::int32_t& slot(std::int32_t e) { return slot0_[e - 1]; }

  std::uint64_t* heap0_;
  std::int32_t* slot0_;
  std::int32_t sign_;
  std::int32_t n_ = 0;
};

}  // namespace

void sliding_median(const Array1<float, spectrumCapacity>& in, std::int32_t m, std::int32_t h,
                    BackgroundWork& work, Array1<float, spectrumCapacity>& out) {
  if (m <= 0) return;
  if (h < 0) h = 0;
  if (h > m) h = m;
  // lower: the (count + 1)/2 smallest of the window, largest at the root,
  // so its root is the median; upper: the rest, smallest at the root.
  SlotHeap<true> lower(work.lowerHeap.data(), work.heapSlot.data(), +1);
  SlotHeap<false> upper(work.upperHeap.data(), work.heapSlot.data(), -1);

  auto balance = [&] {
    const std::int32_t want = (lower.size() + upper.size() + 1) / 2;
    while (lower.size() > want) upper.push(lower.pop());
    while (lower.size() < want) lower.push(upper.pop());
  };
  auto insert = [&](std::int32_t e) {
    const std::uint64_t x = entry(order_key(in[e]), e);
    if (lower.size() == 0 || x < lower.top()) {
      lower.push(x);
    } else {
      upper.push(x);
    }
    balance();
  };
  auto remove = [&](std::int32_t e) {
    const std::int32_t s = work.heapSlot[e];
    if (s > 0) {
      lower.erase(s);
    } else {
      upper.erase(-s);
    }
    balance();
  };

  // Window of element 1 is 1..min(m, 1 + h); each step adds element i + h
  // and drops element i - h - 1 when they exist.
  const std::int32_t first = (1 + h < m) ? 1 + h : m;
  for (std::int32_t e = 1; e <= first; ++e) insert(e);
  out[1] = in[element_of(lower.top())];
  for (std::int32_t i = 2; i <= m; ++i) {
    if (i + h <= m) insert(i + h);
    if (i - h - 1 >= 1) remove(i - h - 1);
    out[i] = in[element_of(lower.top())];
  }
}

}  // namespace varnelo
