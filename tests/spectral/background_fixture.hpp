// Hand-built records for the F-test, background and reshaping tests: a run
// description, the spectral records and the result on the heap, and seeded
// noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec_run.hpp"

namespace varnelo::testing {

// One run's records, large enough (megabytes) to live on the heap.
struct BackgroundCase {
  SpecRun run;
  std::unique_ptr<SpectralRecords> rec = std::make_unique_for_overwrite<SpectralRecords>();
  std::unique_ptr<BackgroundWork> work = std::make_unique_for_overwrite<BackgroundWork>();
  std::unique_ptr<SpectrumResult> result = std::make_unique_for_overwrite<SpectrumResult>();

  // A grid of m elements from frequency 0 with nfft = 2m, dt = 1, so that
  // the elements run from 0 to just below the Nyquist frequency 0.5.
  explicit BackgroundCase(std::int32_t m) {
    run.m = m;
    run.nfft = 2 * m > 1024 ? 2 * m : 1024;
    run.dt = 1.0f;
    run.df = 1.0f / static_cast<float>(run.nfft);
    run.f0 = 0.0f;
    run.fmax = 0.5f;
    run.nyquist = 0.5f;
    result->frequencyCount = m + 1;
    result->frequencySpacing = run.df;
  }
  // specraw0 = specresh0 = harmonic0 = s(1..m), as at the start of a run.
  void set_raw(const std::vector<float>& s) {
    for (std::int32_t i = 1; i <= run.m; ++i) {
      result->specraw0[i] = s[i - 1];
      result->specresh0[i] = s[i - 1];
      result->harmonic0[i] = s[i - 1];
    }
  }
};

// Seeded standard normal values.
inline std::vector<float> normal_values(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = g(gen);
  return v;
}

// Seeded uniform values on [lo, hi).
inline std::vector<float> uniform_values(std::size_t n, float lo, float hi, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  std::vector<float> v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

// The median of in[lo..hi] (1-based, inclusive) by sorting the window: the
// element at position (hi - lo + 2)/2 of the ascending order.
inline float sorted_window_median(const std::vector<float>& in, std::int32_t lo, std::int32_t hi) {
  std::vector<float> w(in.begin() + (lo - 1), in.begin() + hi);
  std::sort(w.begin(), w.end());
  return w[static_cast<std::size_t>((hi - lo + 2) / 2 - 1)];
}

}  // namespace varnelo::testing
