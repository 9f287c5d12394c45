// Benchmarks of the spectral core: the tapers, the whole spectral run, the
// spectrum estimate without the tapers against the K bare complex
// transforms it contains, and the real-input transform as a candidate for
// the eigencoefficients (its speed and whether its bins round to the same
// 32-bit values).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/fft.hpp"
#include "spectral/spec.hpp"
#include "spectral/tapers.hpp"

namespace {

using namespace varnelo;

// The records of a run over an AR(1) series (rho = 0.6) of n values,
// dt = 1, with the main menu's start values and the band 0..Nyquist.
struct RunCase {
  std::unique_ptr<TimeSeries> series = std::make_unique<TimeSeries>();
  std::unique_ptr<SpectralRecords> rec = std::make_unique<SpectralRecords>();
  std::unique_ptr<BackgroundWork> work = std::make_unique<BackgroundWork>();
  std::unique_ptr<SpectrumResult> result = std::make_unique<SpectrumResult>();
  AnalysisSettings settings;

  RunCase(std::int32_t n, std::int32_t p, std::int32_t k) {
    std::mt19937_64 engine(42);
    std::normal_distribution<double> normal;
    double x = 0.0;
    for (std::size_t t = 1; t <= static_cast<std::size_t>(n); ++t) {
      x = 0.6 * x + normal(engine);
      series->values[t] = static_cast<float>(x);
    }
    series->count = n;
    series->dt = 1.0f;
    settings.resolution = p;
    settings.taperCount = k;
    settings.fmin = 0.0f;
    settings.fmax = 0.5f;
    // fsmooth of the dialogue's start value: a fifth of the band.
    settings.fsmooth = 0.1f;
  }

  // The run's own values, as spec derives them, for the estimate alone.
  SpecRun run_values() const {
    SpecRun run;
    run.n = series->count;
    run.k = settings.taperCount;
    run.nfft = transform_length(run.n);
    run.m = run.nfft / 2;
    run.dt = 1.0f;
    return run;
  }
};

void taper_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"N", "p", "K"});
  for (std::int64_t n : {1000, 8192, 32768}) {
    b->Args({n, 2, 3});
    b->Args({n, 4, 8});
  }
  b->Unit(benchmark::kMillisecond);
}

void BM_Taper2(benchmark::State& state) {
  RunCase c(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
            static_cast<std::int32_t>(state.range(2)));
  const auto p = static_cast<float>(state.range(1));
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto k = static_cast<std::int32_t>(state.range(2));
  const auto uk = static_cast<std::size_t>(k);
  for (auto _ : state) {
    const EigenReport r = taper2(n, k, p, c.rec->eigen, c.rec->tapers.view(), c.rec->taperSum.range(1, uk),
                                 c.rec->lambda.range(1, uk));
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(c.rec->tapers.data());
  }
}
BENCHMARK(BM_Taper2)->Apply(taper_args);

// The whole run with the start values: tapers, adaptive estimate, F-test,
// robust red-noise background and reshaping.
void BM_Spec(benchmark::State& state) {
  RunCase c(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
            static_cast<std::int32_t>(state.range(2)));
  for (auto _ : state) {
    const SpecStatus r = spec(*c.series, c.settings, *c.rec, *c.work, *c.result);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(c.result->specraw0.data());
  }
}
BENCHMARK(BM_Spec)->Apply(taper_args);

// The spectrum estimate without the tapers: the K tapered, padded
// transforms into eigencoefficients, then the adaptive weighting.
void BM_SpectrumEstimate(benchmark::State& state) {
  RunCase c(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
            static_cast<std::int32_t>(state.range(2)));
  if (spec(*c.series, c.settings, *c.rec, *c.work, *c.result).outcome != SpecOutcome::completed) {
    state.SkipWithError("run failed");
    return;
  }
  const SpecRun run = c.run_values();
  double sigma2 = 0.0;
  for (std::size_t t = 1; t <= static_cast<std::size_t>(run.n); ++t) {
    sigma2 += static_cast<double>(c.rec->demeaned[t] * c.rec->demeaned[t]);
  }
  for (auto _ : state) {
    run_eigencoefficients(run, 1.0f, *c.rec);
    adwait(c.rec->yr, c.rec->yi, c.rec->lambda, run.k, run.m, c.result->specraw0, sigma2);
    benchmark::DoNotOptimize(c.result->specraw0.data());
  }
}
BENCHMARK(BM_SpectrumEstimate)->Apply(taper_args);

// The adaptive weighting alone.
void BM_Adwait(benchmark::State& state) {
  RunCase c(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
            static_cast<std::int32_t>(state.range(2)));
  if (spec(*c.series, c.settings, *c.rec, *c.work, *c.result).outcome != SpecOutcome::completed) {
    state.SkipWithError("run failed");
    return;
  }
  const SpecRun run = c.run_values();
  for (auto _ : state) {
    adwait(c.rec->yr, c.rec->yi, c.rec->lambda, run.k, run.m, c.result->specraw0, 1.0);
    benchmark::DoNotOptimize(c.result->specraw0.data());
  }
}
BENCHMARK(BM_Adwait)->Apply(taper_args);

// The program's transform alone: fft2 of one length on the session's
// buffer, after its first call made the plan, each time on the same input
// (copied in first, so the values do not grow from one transform to the
// next; the copy is part of the time).
void BM_Fft2(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  auto work = std::make_unique<FourierWork>();
  auto input = std::make_unique<FourierWork>();
  for (std::size_t j = 1; j <= static_cast<std::size_t>(n); ++j) {
    input->re(j) = std::sin(0.1 * static_cast<double>(j));
    input->im(j) = 0.0;
  }
  const std::size_t bytes = 2 * static_cast<std::size_t>(n) * sizeof(double);
  std::memcpy(work->buffer.data(), input->buffer.data(), bytes);
  if (!fft2(*work, n)) {
    state.SkipWithError("no transform");
    return;
  }
  for (auto _ : state) {
    std::memcpy(work->buffer.data(), input->buffer.data(), bytes);
    fft2(*work, n);
    benchmark::DoNotOptimize(work->buffer.data());
  }
}
BENCHMARK(BM_Fft2)->ArgName("n")->Arg(64)->Arg(1024)->Arg(8192)->Arg(32768);

// FFTW's buffers and plan, released at the end.
struct Transform {
  std::int32_t n;
  fftw_complex* in;
  fftw_complex* out;
  fftw_plan plan;
  explicit Transform(std::int32_t length)
      : n(length),
        in(fftw_alloc_complex(static_cast<std::size_t>(length))),
        out(fftw_alloc_complex(static_cast<std::size_t>(length))),
        plan(fftw_plan_dft_1d(length, in, out, FFTW_BACKWARD, FFTW_ESTIMATE)) {
    for (std::int32_t j = 0; j < n; ++j) {
      in[j][0] = std::sin(0.1 * j);
      in[j][1] = 0.0;
    }
  }
  ~Transform() {
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
  }
};

// K bare complex transforms of the run's length (the input kept, so every
// transform does the same work).
void BM_BareTransforms(benchmark::State& state) {
  const std::int32_t nfft = transform_length(static_cast<std::int32_t>(state.range(0)));
  const auto k = state.range(2);
  Transform f(nfft);
  for (auto _ : state) {
    for (std::int64_t j = 0; j < k; ++j) fftw_execute(f.plan);
    benchmark::DoNotOptimize(f.out);
  }
}
BENCHMARK(BM_BareTransforms)->Apply(taper_args);

// K real-input transforms of the run's length: the half-work candidate.
void BM_RealTransforms(benchmark::State& state) {
  const std::int32_t nfft = transform_length(static_cast<std::int32_t>(state.range(0)));
  const auto k = state.range(2);
  double* in = fftw_alloc_real(static_cast<std::size_t>(nfft));
  fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(nfft / 2 + 1));
  fftw_plan plan = fftw_plan_dft_r2c_1d(nfft, in, out, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
  for (std::int32_t j = 0; j < nfft; ++j) in[j] = std::sin(0.1 * j);
  for (auto _ : state) {
    for (std::int64_t j = 0; j < k; ++j) fftw_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK(BM_RealTransforms)->Apply(taper_args);

// Whether the real-input transform gives the eigencoefficients of the
// complex one: for every taper of the run, the bins 0..nfft/2 - 1 of both,
// compared in 64-bit (largest difference in units of the last place of the
// bin's magnitude) and after rounding to 32-bit (count of changed values).
// The r2c transform computes e^{-i}; its conjugate is the +i transform.
void BM_RealVsComplexBins(benchmark::State& state) {
  RunCase c(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
            static_cast<std::int32_t>(state.range(2)));
  if (spec(*c.series, c.settings, *c.rec, *c.work, *c.result).outcome != SpecOutcome::completed) {
    state.SkipWithError("run failed");
    return;
  }
  const SpecRun run = c.run_values();
  const std::int32_t nfft = run.nfft;
  double* in = fftw_alloc_real(static_cast<std::size_t>(nfft));
  fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(nfft / 2 + 1));
  fftw_plan plan = fftw_plan_dft_r2c_1d(nfft, in, out, FFTW_ESTIMATE);
  double changed = 0.0;
  double worstUlps = 0.0;
  double differing64 = 0.0;
  for (auto _ : state) {
    changed = 0.0;
    worstUlps = 0.0;
    differing64 = 0.0;
    for (std::size_t k = 1; k <= static_cast<std::size_t>(run.k); ++k) {
      // The complex transform of spec (bins in rec->fourier after this call).
      FourierWork& f = c.rec->fourier;
      for (std::size_t t = 1; t <= static_cast<std::size_t>(nfft); ++t) {
        const double x = t <= static_cast<std::size_t>(run.n)
                             ? static_cast<double>(c.rec->tapers(t, k) * c.rec->demeaned[t])
                             : 0.0;
        f.re(t) = x;
        f.im(t) = 0.0;
        in[t - 1] = x;
      }
      fft2(f, nfft);
      fftw_execute(plan);
      for (std::size_t i = 1; i <= static_cast<std::size_t>(nfft / 2); ++i) {
        const double re = out[i - 1][0];
        const double im = -out[i - 1][1];
        const double ulp = std::nextafter(std::hypot(f.re(i), f.im(i)), INFINITY) - std::hypot(f.re(i), f.im(i));
        const double d = std::fmax(std::fabs(re - f.re(i)), std::fabs(im - f.im(i)));
        if (d > 0.0) differing64 += 1.0;
        if (ulp > 0.0) worstUlps = std::fmax(worstUlps, d / ulp);
        if (static_cast<float>(re) != static_cast<float>(f.re(i))) changed += 1.0;
        if (static_cast<float>(im) != static_cast<float>(f.im(i))) changed += 1.0;
      }
    }
  }
  state.counters["bins_differing_64bit"] = differing64;
  state.counters["worst_ulps"] = worstUlps;
  state.counters["float_values_changed"] = changed;
  state.counters["float_values"] = 2.0 * static_cast<double>(run.k) * (nfft / 2);
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK(BM_RealVsComplexBins)->Apply(taper_args)->Iterations(1);
}  // namespace

namespace {

// The eigencoefficients alone (K tapered, padded transforms and the 32-bit
// tables).
void BM_Eigencoefficients(benchmark::State& state) {
  RunCase c(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
            static_cast<std::int32_t>(state.range(2)));
  if (spec(*c.series, c.settings, *c.rec, *c.work, *c.result).outcome != SpecOutcome::completed) {
    state.SkipWithError("run failed");
    return;
  }
  const SpecRun run = c.run_values();
  for (auto _ : state) {
    run_eigencoefficients(run, 1.0f, *c.rec);
    benchmark::DoNotOptimize(c.rec->yr.data());
  }
}
BENCHMARK(BM_Eigencoefficients)->Apply(taper_args);

}  // namespace
