// The complex power-of-two transform on FFTW: its backward transform has the
// +i exponent and no scaling, which is the program's convention. The
// process's plans live here, made once per length under one lock and run
// with FFTW's new-array execute on each caller's buffer.
#include "spectral/fft.hpp"

#include <fftw3.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <mutex>

namespace varnelo {

namespace {

// Lengths 2^0 .. 2^30: one plan slot each.
constexpr std::int32_t planSlots = 31;
constexpr std::int32_t longestTransform = std::int32_t{1} << (planSlots - 1);
static_assert(transformCapacity <= longestTransform, "a plan slot for every transform of the dialogue");

// Which arrays a plan runs on: those aligned as fftw_malloc aligns
// (fftw_alignment_of 0), or any (made with FFTW_UNALIGNED).
enum class Layout : std::size_t { aligned = 0, unaligned = 1 };

// The process's plans: plans[layout][b] for length 2^b, null until made.
// A slot is written once, under `planning`, and never cleared; readers load
// it without the lock (acquire, pairing with the release store that
// publishes a finished plan). `planning` serialises every call of FFTW's
// planner. Constant-initialised and never destroyed in effect (the mutex
// and the atomics release nothing), so the cache works before and after
// any other static object's life, at exit too.
struct PlanCache {
  std::mutex planning;
  std::array<std::array<std::atomic<fftw_plan>, planSlots>, 2> plans{};
  std::atomic<std::int32_t> made{0};
};

constinit PlanCache cache;

// A plan for length n, in place on an array of `layout`: made on a scratch
// array from fftw_malloc, then released, since it runs only on callers'
// arrays. FFTW_ESTIMATE: chosen without trial runs, so it is made quickly,
// does not touch the array and is the same on every run. The caller holds
// `cache.planning`.
fftw_plan make_plan(std::int32_t n, Layout layout) {
  fftw_complex* scratch = fftw_alloc_complex(static_cast<std::size_t>(n));
  if (scratch == nullptr) return nullptr;
  const unsigned flags = FFTW_ESTIMATE | (layout == Layout::unaligned ? FFTW_UNALIGNED : 0u);
  const fftw_plan plan = fftw_plan_dft_1d(n, scratch, scratch, FFTW_BACKWARD, flags);
  fftw_free(scratch);
  return plan;
}

// The plan of length 2^b for `layout`, made on first use; null when it
// cannot be made.
fftw_plan plan_of(std::int32_t b, Layout layout) {
  std::atomic<fftw_plan>& slot = cache.plans[static_cast<std::size_t>(layout)][static_cast<std::size_t>(b)];
  fftw_plan plan = slot.load(std::memory_order_acquire);
  if (plan != nullptr) return plan;
  const std::lock_guard<std::mutex> hold(cache.planning);
  // Another thread may have made it while this one waited for the lock.
  plan = slot.load(std::memory_order_relaxed);
  if (plan == nullptr) {
    plan = make_plan(std::int32_t{1} << b, layout);
    if (plan != nullptr) {
      slot.store(plan, std::memory_order_release);
      cache.made.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return plan;
}

}  // namespace

std::int32_t transform_exponent(std::int32_t n) {
  if (n < 1 || n > longestTransform) return -1;
  const auto u = static_cast<std::uint32_t>(n);
  return std::has_single_bit(u) ? std::countr_zero(u) : -1;
}

bool fft2(std::span<double> values, std::int32_t n) {
  const std::int32_t b = transform_exponent(n);
  if (b < 0 || values.size() < 2 * static_cast<std::size_t>(n)) return false;
  const Layout layout = fftw_alignment_of(values.data()) == 0 ? Layout::aligned : Layout::unaligned;
  const fftw_plan plan = plan_of(b, layout);
  if (plan == nullptr) return false;
  // fftw_complex is double[2], real then imaginary: the interleaved layout.
  fftw_complex* data = reinterpret_cast<fftw_complex*>(values.data());
  // In place like the plan, on an array of the plan's alignment; FFTW's
  // execute functions are the thread-safe part of the library.
  fftw_execute_dft(plan, data, data);
  return true;
}

bool fft2(FourierWork& work, std::int32_t n) {
  return fft2(std::span<double>(work.buffer.data(), work.buffer.size()), n);
}

bool fft_plan_ready(std::int32_t n) {
  const std::int32_t b = transform_exponent(n);
  if (b < 0) return false;
  return cache.plans[static_cast<std::size_t>(Layout::aligned)][static_cast<std::size_t>(b)].load(
             std::memory_order_acquire) != nullptr;
}

std::int32_t fft_plans_made() { return cache.made.load(std::memory_order_relaxed); }

}  // namespace varnelo
