// Benchmarks of the noise background: the sliding-window median against
// sorting every window, and the AR(1) search (full and pruned), at M = 16384
// with the default smoothing width (3277 bins for nfft = 32768).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/background.hpp"
#include "spectral/background_median.hpp"
#include "spectral/background_search.hpp"
#include "spectral/ftest.hpp"

namespace {

using namespace varnelo;

constexpr std::int32_t benchM = 16384;
constexpr std::int32_t benchHalfWidth = 1638;  // window of 3277 bins

// An AR(1) spectrum of rho = 0.6 with chi-square (6 degrees of freedom)
// scatter, on the grid df = 1/32768, dt = 1.
struct BenchCase {
  SpecRun run;
  std::unique_ptr<SpectralRecords> rec = std::make_unique<SpectralRecords>();
  std::unique_ptr<BackgroundWork> work = std::make_unique<BackgroundWork>();
  std::unique_ptr<SpectrumResult> result = std::make_unique<SpectrumResult>();
  BenchCase() {
    run.m = benchM;
    run.nfft = 2 * benchM;
    run.n = 2 * benchM;
    run.k = 8;
    run.dt = 1.0f;
    run.df = 1.0f / static_cast<float>(run.nfft);
    run.nyquist = 0.5f;
    run.fmax = 0.5f;
    run.fsmooth = static_cast<float>(2 * benchHalfWidth) * run.df + 0.5f * run.df;
    run.backgroundEstimation = static_cast<BackgroundEstimation>(1);
    run.redNoiseFit = static_cast<FitKind>(1);
    std::mt19937 gen(5);
    std::normal_distribution<float> g;
    for (std::int32_t i = 1; i <= benchM; ++i) {
      float chi = 0.0f;
      for (int d = 0; d < 6; ++d) {
        const float z = g(gen);
        chi += z * z;
      }
      const float c = std::cos(2.0f * 3.14159265f * static_cast<float>(i - 1) * run.df);
      result->specraw0[i] = 0.64f / (1.36f - 1.2f * c) * chi / 6.0f;
    }
    for (std::int32_t k = 1; k <= 8; ++k) {
      rec->taperSum[k] = k % 2 == 1 ? 4.0f / static_cast<float>(k) : 0.0f;
      for (std::int32_t i = 1; i <= benchM; ++i) {
        rec->yr(i, k) = g(gen);
        rec->yi(i, k) = g(gen);
      }
    }
  }
};

void BM_SlidingMedian(benchmark::State& state) {
  BenchCase c;
  for (auto _ : state) {
    sliding_median(c.result->specraw0, benchM, benchHalfWidth, *c.work, c.result->specmed0);
    benchmark::DoNotOptimize(c.result->specmed0.data());
  }
}
BENCHMARK(BM_SlidingMedian)->Unit(benchmark::kMillisecond);

// The cost the sliding median avoids: copy and sort each window.
void BM_MedianBySortingEachWindow(benchmark::State& state) {
  BenchCase c;
  std::vector<float> window;
  window.reserve(2 * benchHalfWidth + 1);
  for (auto _ : state) {
    for (std::int32_t i = 1; i <= benchM; ++i) {
      const std::int32_t lo = std::max(1, i - benchHalfWidth);
      const std::int32_t hi = std::min(benchM, i + benchHalfWidth);
      const auto r = c.result->specraw0.range(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi));
      window.assign(r.begin(), r.end());
      std::sort(window.begin(), window.end());
      c.result->specmed0[i] = window[static_cast<std::size_t>((hi - lo + 2) / 2 - 1)];
    }
    benchmark::DoNotOptimize(c.result->specmed0.data());
  }
}
BENCHMARK(BM_MedianBySortingEachWindow)->Unit(benchmark::kMillisecond)->Iterations(2);

// Both medians timed in one pass (CPU time of this thread), the ratio
// reported as the counter sorting_over_sliding; the two outputs must agree.
void BM_MedianSpeedup(benchmark::State& state) {
  BenchCase c;
  auto sorted = std::make_unique<Array1<float, spectrumCapacity>>();
  std::vector<float> window;
  window.reserve(2 * benchHalfWidth + 1);
  using Clock = std::chrono::steady_clock;
  double sliding = 0.0;
  double sorting = 0.0;
  bool same = true;
  for (auto _ : state) {
    constexpr int repeats = 20;
    const auto t0 = Clock::now();
    for (int r = 0; r < repeats; ++r) {
      sliding_median(c.result->specraw0, benchM, benchHalfWidth, *c.work, c.result->specmed0);
      benchmark::ClobberMemory();
    }
    const auto t1 = Clock::now();
    for (std::int32_t i = 1; i <= benchM; ++i) {
      const std::int32_t lo = std::max(1, i - benchHalfWidth);
      const std::int32_t hi = std::min(benchM, i + benchHalfWidth);
      const auto r = c.result->specraw0.range(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi));
      window.assign(r.begin(), r.end());
      std::sort(window.begin(), window.end());
      (*sorted)[i] = window[static_cast<std::size_t>((hi - lo + 2) / 2 - 1)];
    }
    const auto t2 = Clock::now();
    sliding += std::chrono::duration<double>(t1 - t0).count() / repeats;
    sorting += std::chrono::duration<double>(t2 - t1).count();
    for (std::int32_t i = 1; i <= benchM; ++i) same = same && (*sorted)[i] == c.result->specmed0[i];
  }
  state.counters["sorting_over_sliding"] = sorting / sliding;
  state.counters["identical"] = same ? 1.0 : 0.0;
}
BENCHMARK(BM_MedianSpeedup)->Unit(benchmark::kMillisecond)->Iterations(2);

// The AR(1) search alone (tables built once outside the loop); the first
// argument is the fit kind (0 linear, 1 logarithmic), the second the
// search: 0 the
// full search over 999 candidates with the widest vector logf (the search
// as it was), 1 the pruned search with the scalar logarithm the program
// uses, 2 the full search with that scalar logarithm. The counter
// "identical" is 1 when the search picks the full search's candidate at
// the same logarithm.
void BM_Ar1Search(benchmark::State& state) {
  BenchCase c;
  c.run.redNoiseFit = static_cast<FitKind>(state.range(0));
  const std::int64_t search = state.range(1);
  sliding_median(c.result->specraw0, benchM, benchHalfWidth, *c.work, c.result->specmed0);
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= benchM; ++i) {
    c.rec->smoothed[i] = c.result->specmed0[i];
    sum += c.rec->smoothed[i];
  }
  c.rec->meanLevel = sum / static_cast<float>(benchM);
  const VectorWidth width = search == 0 ? widest_vector_width() : fit_log_width();
  prepare_ar1_tables(c.run, *c.rec, *c.work, width);
  float rho = 0.0f;
  for (auto _ : state) {
    if (search == 1) {
      ar1_search(c.run, *c.rec, *c.work, rho, width);
    } else {
      ar1_search_reference(c.run, *c.rec, *c.work, rho, width);
    }
    benchmark::DoNotOptimize(rho);
  }
  float full = -1.0f;
  ar1_search_reference(c.run, *c.rec, *c.work, full, width);
  state.counters["rhoFit"] = rho;
  state.counters["identical"] = rho == full ? 1.0 : 0.0;
}
BENCHMARK(BM_Ar1Search)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ar1Search)->Args({0, 2})->Args({1, 2})->Unit(benchmark::kMillisecond)->Iterations(3);

// The same search by calling the scalar mse once per candidate.
void BM_Ar1SearchByMse(benchmark::State& state) {
  BenchCase c;
  sliding_median(c.result->specraw0, benchM, benchHalfWidth, *c.work, c.result->specmed0);
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= benchM; ++i) {
    c.rec->smoothed[i] = c.result->specmed0[i];
    sum += c.rec->smoothed[i];
  }
  c.rec->meanLevel = sum / static_cast<float>(benchM);
  prepare_ar1_tables(c.run, *c.rec, *c.work);
  for (auto _ : state) {
    float best = 1.0e36f;
    float rho = 0.0f;
    float fit = 0.0f;
    for (std::int32_t j = 1; j <= ar1CandidateCount; ++j) {
      const float m = mse(rho, c.run, *c.rec, *c.work);
      if (m < best) {
        best = m;
        fit = rho;
      }
      rho += 0.001f;
    }
    benchmark::DoNotOptimize(fit);
  }
}
BENCHMARK(BM_Ar1SearchByMse)->Unit(benchmark::kMillisecond)->Iterations(2);

// The whole robust step (median, level, tables, search) and the curves.
void BM_RobustBackground(benchmark::State& state) {
  BenchCase c;
  for (auto _ : state) {
    robust_background(c.run, *c.rec, *c.work, *c.result);
    noise_background(c.run, *c.rec, *c.work, *c.result);
    benchmark::DoNotOptimize(c.result->specback0.data());
  }
}
BENCHMARK(BM_RobustBackground)->Unit(benchmark::kMillisecond);

// The F-test over 16384 elements with 8 tapers.
void BM_HarmonicFtest(benchmark::State& state) {
  BenchCase c;
  for (auto _ : state) {
    harmonic_ftest(c.run, *c.rec, *c.work, *c.result);
    benchmark::DoNotOptimize(c.result->ftest.data());
  }
}
BENCHMARK(BM_HarmonicFtest)->Unit(benchmark::kMicrosecond);

}  // namespace
