// Benchmarks of the signal reconstruction: one signal at N = 8192 and 32768
// with K = 8 under each constraint, and the cost of a minimum-misfit
// reconstruction against its K transforms of 8192 points plus one taper2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>

#include "recon/recon.hpp"
#include "records/recon_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/fft.hpp"
#include "spectral/tapers.hpp"

namespace {

using namespace varnelo;

constexpr std::int32_t benchK = 8;
constexpr std::int32_t benchP = 4;

// Two sinusoids, one with a drifting amplitude, and a slow trend.
struct ReconCase {
  std::unique_ptr<SpectralRecords> spectral = std::make_unique<SpectralRecords>();
  std::unique_ptr<ReconstructionWork> work = std::make_unique<ReconstructionWork>();
  std::unique_ptr<Array1<float, seriesCapacity>> values = std::make_unique<Array1<float, seriesCapacity>>();
  std::unique_ptr<Array1<float, seriesCapacity>> signal = std::make_unique<Array1<float, seriesCapacity>>();
  std::int32_t n;
  explicit ReconCase(std::int32_t count) : n(count) {
    for (std::int32_t t = 1; t <= n; ++t) {
      const double x = static_cast<double>(t - 1);
      const double env = 1.0 + 0.5 * std::sin(2.0 * std::numbers::pi * x / (0.7 * n));
      (*values)[static_cast<std::size_t>(t)] =
          static_cast<float>(env * std::cos(2.0 * std::numbers::pi * 0.1 * x) +
                             0.3 * std::sin(2.0 * std::numbers::pi * 0.27 * x) + 1e-4 * x);
    }
  }
  ReconOutcome run(std::int32_t constraint) {
    const float bandwidth = 2.0f * benchP / static_cast<float>(n);
    return recon(*values, benchK, benchP, 1.0f, n, bandwidth, 0.1f, constraint, *spectral, *work, *signal);
  }
};

void BM_Recon(benchmark::State& state) {
  ReconCase c(static_cast<std::int32_t>(state.range(0)));
  const auto constraint = static_cast<std::int32_t>(state.range(1));
  if (c.run(constraint).status != ReconStatus::ok) state.SkipWithError("reconstruction failed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.run(constraint));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Recon)
    ->ArgNames({"N", "constraint"})
    ->ArgsProduct({{8192, 32768}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// The minimum-misfit blend search alone (at most 51 x 51 weight pairs over
// N samples), on the three passes of a reconstruction.
void BM_BlendSearch(benchmark::State& state) {
  ReconCase c(static_cast<std::int32_t>(state.range(0)));
  if (c.run(0).status != ReconStatus::ok) state.SkipWithError("reconstruction failed");
  for (auto _ : state) {
    blend_search(c.n, *c.work);
    benchmark::DoNotOptimize(c.work->misfit);
  }
}
BENCHMARK(BM_BlendSearch)->ArgName("N")->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);

// The target: a minimum-misfit reconstruction of one signal (N = 8192)
// within 3x the cost of its K = 8 transforms of 8192 points plus one call
// of taper2, both timed in the same loop by the thread's processor time (so
// that other programs on the machine do not enter the ratio). Counter
// `ratio` is the quotient.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void BM_ReconRatio(benchmark::State& state) {
  ReconCase c(8192);
  if (c.run(0).status != ReconStatus::ok) state.SkipWithError("reconstruction failed");
  double reconSeconds = 0.0;
  double taperSeconds = 0.0;
  double transformSeconds = 0.0;
  Array1<float, benchK> sums;
  Array1<double, benchK> lambda;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    benchmark::DoNotOptimize(c.run(0));
    const double t1 = thread_seconds();
    benchmark::DoNotOptimize(taper2(8192, benchK, static_cast<float>(benchP), c.spectral->eigen, c.work->v.view(),
                                    sums.range(1, benchK), lambda.range(1, benchK)));
    const double t2 = thread_seconds();
    FourierWork& fw = c.spectral->fourier;
    for (std::int32_t k = 1; k <= benchK; ++k) {
      for (std::size_t t = 1; t <= 8192; ++t) {
        fw.re(t) = static_cast<double>((*c.values)[t] * c.work->v(t, static_cast<std::size_t>(k)));
        fw.im(t) = 0.0;
      }
      benchmark::DoNotOptimize(fft2(fw, 8192));
    }
    const double t3 = thread_seconds();
    reconSeconds += t1 - t0;
    taperSeconds += t2 - t1;
    transformSeconds += t3 - t2;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["recon_ms"] = 1e3 * reconSeconds / iterations;
  state.counters["taper2_ms"] = 1e3 * taperSeconds / iterations;
  state.counters["fft8_ms"] = 1e3 * transformSeconds / iterations;
  state.counters["ratio"] = reconSeconds / (taperSeconds + transformSeconds);
}
BENCHMARK(BM_ReconRatio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
