// Noise background: the sliding median against sorted windows, the lag-1
// autocorrelation, the AR(1) fit and the background curves by null
// hypothesis, estimation kind and signal assumption.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "background_fixture.hpp"
#include "spectral/background.hpp"
#include "spectral/spec.hpp"
#include "spectral/spectral_fixture.hpp"
#include "spectral/background_median.hpp"
#include "spectral/background_search.hpp"

namespace varnelo {
namespace {

using testing::BackgroundCase;
using testing::normal_values;
using testing::sorted_window_median;
using testing::uniform_values;

constexpr double pi = 3.14159265358979323846;

// The AR(1) spectrum of coefficient rho and mean level level at frequency f
// (dt = 1): (1 - rho^2) level / (1 - 2 rho cos(2 pi f) + rho^2).
double ar1_spectrum(double rho, double level, double f) {
  return (1.0 - rho * rho) * level / (1.0 - 2.0 * rho * std::cos(2.0 * pi * f) + rho * rho);
}

// ---- Sliding median ----------------------------------------------------

TEST(SlidingMedian, EqualsSortingEveryWindow) {
  // Random, heavily tied (four values), constant and monotone spectra,
  // for window half-widths from 0 past the whole range.
  const std::int32_t sizes[] = {1, 2, 3, 10, 101, 1000};
  const std::int32_t halves[] = {0, 1, 2, 3, 4, 7, 50, 333, 999, 2000};
  auto work = std::make_unique_for_overwrite<BackgroundWork>();
  auto in = std::make_unique<Array1<float, spectrumCapacity>>();
  auto out = std::make_unique<Array1<float, spectrumCapacity>>();
  for (std::int32_t m : sizes) {
    std::vector<std::vector<float>> spectra;
    spectra.push_back(uniform_values(static_cast<std::size_t>(m), 0.0f, 10.0f, 7u + static_cast<std::uint32_t>(m)));
    auto tied = uniform_values(static_cast<std::size_t>(m), 0.0f, 4.0f, 9u);
    for (auto& x : tied) x = std::floor(x);
    spectra.push_back(tied);
    spectra.emplace_back(static_cast<std::size_t>(m), 2.5f);
    std::vector<float> rising(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < m; ++i) rising[static_cast<std::size_t>(i)] = static_cast<float>(m - i);
    spectra.push_back(rising);
    for (std::size_t s = 0; s < spectra.size(); ++s) {
      for (std::int32_t i = 1; i <= m; ++i) (*in)[i] = spectra[s][static_cast<std::size_t>(i - 1)];
      for (std::int32_t h : halves) {
        sliding_median(*in, m, h, *work, *out);
        for (std::int32_t i = 1; i <= m; ++i) {
          const std::int32_t lo = std::max(1, i - h);
          const std::int32_t hi = std::min(m, i + h);
          ASSERT_EQ((*out)[i], sorted_window_median(spectra[s], lo, hi))
              << "m = " << m << ", spectrum " << s << ", h = " << h << ", i = " << i;
        }
      }
    }
  }
}

TEST(SlidingMedian, CutWindowsOfHalfWidthTwo) {
  // h = 2, M = 10: element 1 takes the 2nd smallest of 1..3, element 2 the
  // 2nd smallest of 1..4 (the lower middle), element 5 the middle of 3..7.
  BackgroundCase c(10);
  c.set_raw({4, 9, 1, 6, 8, 2, 7, 3, 10, 5});
  c.run.backgroundEstimation = static_cast<BackgroundEstimation>(1);
  c.run.nullHypothesis = static_cast<NullHypothesis>(2);
  c.run.fsmooth = 5.5f * c.run.df;  // n = 5, h = 2
  robust_background(c.run, *c.rec, *c.work, *c.result);
  EXPECT_EQ(c.result->specmed0[1], 4.0f);   // {1, 4, 9}
  EXPECT_EQ(c.result->specmed0[2], 4.0f);   // {1, 4, 6, 9}
  EXPECT_EQ(c.result->specmed0[5], 6.0f);   // {1, 2, 6, 7, 8}
  EXPECT_EQ(c.result->specmed0[10], 5.0f);  // {3, 5, 10}
  EXPECT_EQ(c.rec->smoothed[5], 6.0f);
}

TEST(RobustBackground, WidthBelowOneBinCopiesTheSpectrum) {
  BackgroundCase c(300);
  const auto raw = uniform_values(300, 0.1f, 5.0f, 3);
  c.set_raw(raw);
  c.run.backgroundEstimation = static_cast<BackgroundEstimation>(1);
  c.run.nullHypothesis = static_cast<NullHypothesis>(0);
  c.run.fsmooth = 0.9f * c.run.df;
  robust_background(c.run, *c.rec, *c.work, *c.result);
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= 300; ++i) {
    EXPECT_EQ(c.result->specmed0[i], raw[static_cast<std::size_t>(i - 1)]) << i;
    sum += raw[static_cast<std::size_t>(i - 1)];
  }
  EXPECT_FLOAT_EQ(c.rec->meanLevel, sum / 300.0f);
}

TEST(RobustBackground, RawEstimationClearsSmoothedSpectrum) {
  BackgroundCase c(50);
  c.set_raw(uniform_values(50, 1.0f, 2.0f, 4));
  for (std::int32_t i = 1; i <= 50; ++i) c.result->specmed0[i] = 9.0f;
  c.run.backgroundEstimation = static_cast<BackgroundEstimation>(0);
  c.run.nullHypothesis = static_cast<NullHypothesis>(0);
  c.run.fsmooth = 0.05f;
  c.rec->meanLevel = 1.25f;
  c.result->rhoFit = 0.3f;
  robust_background(c.run, *c.rec, *c.work, *c.result);
  for (std::int32_t i = 1; i <= 50; ++i) EXPECT_EQ(c.result->specmed0[i], 0.0f) << i;
  EXPECT_EQ(c.rec->meanLevel, 1.25f);
  EXPECT_EQ(c.result->rhoFit, 0.3f);
}

// ---- Lag-1 autocorrelation ---------------------------------------------

TEST(Lag1Autocorrelation, Ar1SeriesAndNulls) {
  // x(t) = 0.6 x(t - 1) + e(t): c1/c0 estimates 0.6 within a few 1/sqrt(N).
  constexpr std::int32_t n = 32768;
  BackgroundCase c(16384);
  const auto e = normal_values(n, 21);
  float x = 0.0f;
  for (std::int32_t t = 1; t <= n; ++t) {
    x = 0.6f * x + e[static_cast<std::size_t>(t - 1)];
    c.rec->demeaned[t] = x;
  }
  c.run.n = n;
  c.run.nullHypothesis = static_cast<NullHypothesis>(0);
  EXPECT_NEAR(lag1_autocorrelation(c.run, *c.rec), 0.6f, 0.02f);
  c.run.nullHypothesis = static_cast<NullHypothesis>(1);
  EXPECT_EQ(lag1_autocorrelation(c.run, *c.rec), 0.0f);
  c.run.nullHypothesis = static_cast<NullHypothesis>(2);
  EXPECT_EQ(lag1_autocorrelation(c.run, *c.rec), 0.0f);
}

TEST(Lag1Autocorrelation, HandWorkedAndSingleValue) {
  // x' = (1, -1, 1, -1): c0 = 1, c1 = -3/3 = -1.
  BackgroundCase c(8);
  const float xs[] = {1, -1, 1, -1};
  for (std::int32_t t = 1; t <= 4; ++t) c.rec->demeaned[t] = xs[t - 1];
  c.run.n = 4;
  EXPECT_FLOAT_EQ(lag1_autocorrelation(c.run, *c.rec), -1.0f);
  c.run.n = 1;
  c.rec->demeaned[1] = 0.0f;
  EXPECT_TRUE(std::isnan(lag1_autocorrelation(c.run, *c.rec)));
}

// ---- AR(1) fit ---------------------------------------------------------

// Runs the robust step on specraw0 = s with the given fit kind.
void fit(BackgroundCase& c, const std::vector<float>& s, std::int32_t fitKind, float fsmooth) {
  c.set_raw(s);
  c.run.backgroundEstimation = static_cast<BackgroundEstimation>(1);
  c.run.nullHypothesis = static_cast<NullHypothesis>(0);
  c.run.redNoiseFit = static_cast<FitKind>(fitKind);
  c.run.fsmooth = fsmooth;
  c.result->rhoFit = -0.5f;  // rhoData of the run, replaced by the fit
  robust_background(c.run, *c.rec, *c.work, *c.result);
}

TEST(Ar1Fit, FlatSpectrumFitsZeroAndFlatCurve) {
  for (std::int32_t kind : {0, 1}) {
    BackgroundCase c(1000);
    fit(c, std::vector<float>(1000, 3.0f), kind, 0.02f);
    EXPECT_EQ(c.result->rhoFit, 0.0f) << "fit kind " << kind;
    EXPECT_EQ(c.rec->meanLevel, 3.0f);
    EXPECT_EQ(c.work->misfit[1], 0.0f);
    float rhoFull = -1.0f;
    ar1_search_reference(c.run, *c.rec, *c.work, rhoFull);
    EXPECT_EQ(rhoFull, 0.0f);
    EXPECT_EQ(c.work->misfit[1], 0.0f);
    for (std::int32_t j = 2; j <= ar1CandidateCount; ++j) ASSERT_GT(c.work->misfit[j], 0.0f) << j;
    noise_background(c.run, *c.rec, *c.work, *c.result);
    for (std::int32_t i = 1; i <= 1000; ++i) {
      ASSERT_EQ(c.result->specback0[i], 3.0f) << i;
      ASSERT_EQ(c.work->detection[i], 3.0f) << i;
    }
  }
}

TEST(Ar1Fit, FindsCoefficientOfAr1Spectrum) {
  // specraw0 = AR(1) spectrum of rho = 0.6 times chi-square noise of 6
  // degrees of freedom (/6): the median's bias is a constant factor that the
  // level L takes up, so the fitted rho stays near 0.6.
  constexpr std::int32_t m = 8192;
  for (std::int32_t kind : {0, 1}) {
    BackgroundCase c(m);
    const auto g = normal_values(static_cast<std::size_t>(6 * m), 31);
    std::vector<float> s(m);
    for (std::int32_t i = 0; i < m; ++i) {
      float chi = 0.0f;
      for (std::int32_t d = 0; d < 6; ++d) chi += g[static_cast<std::size_t>(6 * i + d)] * g[static_cast<std::size_t>(6 * i + d)];
      const double f = i * static_cast<double>(c.run.df);
      s[static_cast<std::size_t>(i)] = static_cast<float>(ar1_spectrum(0.6, 1.0, f) * chi / 6.0);
    }
    fit(c, s, kind, 0.01f);
    EXPECT_NEAR(c.result->rhoFit, 0.6f, 0.03f) << "fit kind " << kind;
  }
}

// The misfit as written with std::log in double-checked form: the sum over
// i of (ln max(|u|, 1e-12) - ln max(|v|, 1e-12))^2 in 32-bit.
float misfit_std_log(float rho, const BackgroundCase& c) {
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= c.run.m; ++i) {
    const float f = static_cast<float>(i - 1) * c.run.df + c.run.f0;
    const float cs = std::cos(3.1415925f * f / c.run.nyquist);
    const float v = (1.0f - rho * rho) * c.rec->meanLevel / (1.0f - 2.0f * rho * cs + rho * rho);
    const float u = std::max(std::fabs(c.rec->smoothed[i]), 1.0e-12f);
    const float d = std::log(u) - std::log(std::max(std::fabs(v), 1.0e-12f));
    sum += d * d;
  }
  return sum;
}

TEST(Ar1Fit, VectorSearchMatchesMseAndStdLog) {
  // Smoothed spectra of different shapes and lengths (not multiples of 16),
  // searched at every vector width the processor runs.
  struct Shape {
    double rho;
    std::int32_t m;
    std::uint32_t seed;
  };
  const Shape shapes[] = {{0.0, 257, 1}, {0.35, 1001, 2}, {0.8, 3001, 3}, {-0.4, 77, 4}};
  const VectorWidth widths[] = {VectorWidth::scalar, VectorWidth::sse2, VectorWidth::avx2, VectorWidth::avx512};
  for (const Shape& sh : shapes) {
    for (std::int32_t kind : {0, 1}) {
      BackgroundCase c(sh.m);
      const auto noise = uniform_values(static_cast<std::size_t>(sh.m), 0.5f, 1.5f, sh.seed);
      std::vector<float> s(static_cast<std::size_t>(sh.m));
      for (std::int32_t i = 0; i < sh.m; ++i) {
        s[static_cast<std::size_t>(i)] =
            static_cast<float>(ar1_spectrum(sh.rho, 2.0, i * static_cast<double>(c.run.df))) * noise[static_cast<std::size_t>(i)];
      }
      fit(c, s, kind, 0.02f);
      const float rhoRun = c.result->rhoFit;
      if (sh.rho > 0.0) {
        EXPECT_NEAR(rhoRun, sh.rho, 0.1) << "kind " << kind;
      } else {
        EXPECT_LT(rhoRun, 0.1f) << "kind " << kind;
      }
      // The search with std::log in place of the vector logf.
      float rhoStd = -1.0f;
      if (kind != 0) {
        float bestStd = 1.0e36f;
        float rho = 0.0f;
        for (std::int32_t j = 1; j <= ar1CandidateCount; ++j) {
          const float ref = misfit_std_log(rho, c);
          if (ref < bestStd) {
            bestStd = ref;
            rhoStd = rho;
          }
          rho += 0.001f;
        }
      }
      for (VectorWidth width : widths) {
        if (width > widest_vector_width()) continue;
        const int wi = static_cast<int>(width);
        prepare_ar1_tables(c.run, *c.rec, *c.work, width);
        float rhoPruned = -1.0f;
        ar1_search(c.run, *c.rec, *c.work, rhoPruned, width);
        float rhoFast = -1.0f;
        ar1_search_reference(c.run, *c.rec, *c.work, rhoFast, width);
        EXPECT_EQ(rhoPruned, rhoFast) << "width " << wi;
        // The vectorised misfits are mse's at the same width, bit for bit,
        // and the strict search over them picks the same rho.
        float best = 1.0e36f;
        float rhoRef = -1.0f;
        float rho = 0.0f;
        for (std::int32_t j = 1; j <= ar1CandidateCount; ++j) {
          const float ref = mse(rho, c.run, *c.rec, *c.work, width);
          ASSERT_EQ(c.work->candidate[j], rho) << j;
          ASSERT_EQ(c.work->misfit[j], ref)
              << "rho = " << rho << ", kind " << kind << ", m = " << sh.m << ", width " << wi;
          if (ref < best) {
            best = ref;
            rhoRef = rho;
          }
          rho += 0.001f;
        }
        EXPECT_EQ(rhoFast, rhoRef) << "width " << wi;
        if (kind != 0) {
          EXPECT_NEAR(rhoFast, rhoStd, 0.0011f) << "shape rho " << sh.rho << ", width " << wi;
        }
        if (width == fit_log_width()) {
          EXPECT_EQ(rhoFast, rhoRun);
        }
      }
    }
  }
}

// Random smoothed spectra of the kinds a run meets: the pruned search must
// pick the same candidate as the full search over all 999 misfits, which
// is the first of the smallest; the misfits it sums are the full search's.
TEST(Ar1Fit, PrunedSearchPicksFullSearchCandidate) {
  enum class Kind { white, red, lines, flat, constant, quantised, zero };
  const Kind kinds[] = {Kind::white, Kind::red, Kind::lines, Kind::flat, Kind::constant, Kind::quantised, Kind::zero};
  std::mt19937 gen(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<float> normal;
  BackgroundCase c(1);  // one set of records, resized per case
  std::vector<float> fullMisfit(ar1CandidateCount + 1);
  std::int32_t ties = 0;
  std::int32_t scalarChecked = 0;
  constexpr std::int32_t cases = 10000;
  for (std::int32_t n = 0; n < cases; ++n) {
    const Kind kind = kinds[n % 7];
    const auto m = static_cast<std::int32_t>(std::lround(std::exp(unit(gen) * std::log(2500.0))));
    c.run.m = m;
    c.run.nfft = 2 * m > 1024 ? 2 * m : 1024;
    c.run.df = 1.0f / static_cast<float>(c.run.nfft);
    c.run.redNoiseFit = static_cast<FitKind>((n / 7) % 2);
    const double rho = -0.9 + 1.89 * unit(gen);
    const double level = std::exp(8.0 * unit(gen) - 4.0);
    float sum = 0.0f;
    for (std::int32_t i = 1; i <= m; ++i) {
      const double f = (i - 1) * static_cast<double>(c.run.df);
      const float z1 = normal(gen);
      const float z2 = normal(gen);
      const float chi = 0.5f * (z1 * z1 + z2 * z2);  // chi-square of 2 degrees / 2
      double u = level;
      switch (kind) {
        case Kind::white: u = level * chi; break;
        case Kind::red: u = ar1_spectrum(rho, level, f) * (0.7 + 0.6 * chi / 2.0); break;
        case Kind::lines: u = ar1_spectrum(rho, level, f) * (i % 97 == 5 ? 50.0 : 1.0); break;
        case Kind::flat: u = level * (1.0 + 1.0e-3 * normal(gen)); break;
        case Kind::constant: break;
        case Kind::quantised: u = std::exp2(std::round(std::log2(ar1_spectrum(rho, level, f) * chi + 1.0e-30))); break;
        case Kind::zero: u = i % 5 == 0 ? level : 0.0; break;
      }
      c.rec->smoothed[i] = static_cast<float>(u);
      sum += c.rec->smoothed[i];
    }
    c.rec->meanLevel = sum / static_cast<float>(m);
    // The vector width on most cases, the program's scalar logarithm on
    // every 20th (the scalar full search costs a std::log per term).
    const VectorWidth width = n % 20 == 0 ? VectorWidth::scalar : widest_vector_width();
    scalarChecked += width == VectorWidth::scalar ? 1 : 0;
    prepare_ar1_tables(c.run, *c.rec, *c.work, width);
    float rhoFull = -2.0f;
    ar1_search_reference(c.run, *c.rec, *c.work, rhoFull, width);
    for (std::int32_t j = 1; j <= ar1CandidateCount; ++j) fullMisfit[static_cast<std::size_t>(j)] = c.work->misfit[j];
    float rhoPruned = -2.0f;
    ar1_search(c.run, *c.rec, *c.work, rhoPruned, width);
    ASSERT_EQ(rhoPruned, rhoFull) << "case " << n << ", m = " << m << ", kind " << static_cast<int>(kind)
                                  << ", fit " << static_cast<int>(c.run.redNoiseFit);
    // rhoFull is the first smallest misfit, and every misfit the pruned
    // search summed is the full search's.
    float best = std::numeric_limits<float>::infinity();
    for (std::int32_t j = 1; j <= ar1CandidateCount; ++j) best = std::min(best, fullMisfit[static_cast<std::size_t>(j)]);
    std::int32_t first = 0;
    std::int32_t equal = 0;
    for (std::int32_t j = 1; j <= ar1CandidateCount; ++j) {
      if (fullMisfit[static_cast<std::size_t>(j)] == best) {
        first = first == 0 ? j : first;
        ++equal;
      }
      if (!std::isnan(c.work->misfit[j])) {
        ASSERT_EQ(c.work->misfit[j], fullMisfit[static_cast<std::size_t>(j)]) << "case " << n << ", j " << j;
      }
    }
    if (first == 0 || !(best < 1.0e36f)) {
      // No misfit below the start of 1e36: rhoFit is kept.
      ASSERT_EQ(rhoFull, -2.0f) << "case " << n;
      continue;
    }
    ASSERT_EQ(rhoFull, c.work->candidate[first]) << "case " << n;
    ties += equal > 1 ? 1 : 0;
  }
  // The cases include ties for the smallest misfit and the scalar logarithm.
  EXPECT_GT(ties, 100);
  EXPECT_GT(scalarChecked, 450);
}

TEST(Ar1Fit, EqualMisfitsKeepSmallestRho) {
  // A zero spectrum has L = 0, so every model value is 0 (floored to
  // 1e-12 in the log fit) and all 999 misfits are equal: the first
  // candidate, 0, wins under strict improvement.
  for (std::int32_t kind : {0, 1}) {
    BackgroundCase c(300);
    fit(c, std::vector<float>(300, 0.0f), kind, 0.02f);
    for (std::int32_t j = 2; j <= ar1CandidateCount; ++j) ASSERT_EQ(c.work->misfit[j], c.work->misfit[1]) << j;
    EXPECT_EQ(c.result->rhoFit, 0.0f) << "fit kind " << kind;
  }
}

TEST(Ar1Fit, LogFitFloorsZeroMedian) {
  // Smoothed values (0, 1, 1, 1): ln 0 is replaced by ln 1e-12, so
  // mse(0) = (ln 1e-12 - ln L)^2 + 3 (ln 1 - ln L)^2 with L = 3/4.
  BackgroundCase c(4);
  const float u[] = {0.0f, 1.0f, 1.0f, 1.0f};
  for (std::int32_t i = 1; i <= 4; ++i) c.rec->smoothed[i] = u[i - 1];
  c.rec->meanLevel = 0.75f;
  c.run.redNoiseFit = static_cast<FitKind>(1);
  prepare_ar1_tables(c.run, *c.rec, *c.work);
  const double lnL = std::log(0.75);
  const double expected = (std::log(1.0e-12) - lnL) * (std::log(1.0e-12) - lnL) + 3.0 * lnL * lnL;
  const float got = mse(0.0f, c.run, *c.rec, *c.work);
  EXPECT_TRUE(std::isfinite(got));
  EXPECT_NEAR(got, expected, 1.0e-4 * expected);
  // A model level of 0 is floored too: every term is (ln u - ln 1e-12)^2.
  c.rec->meanLevel = 0.0f;
  const double l12 = std::log(1.0e-12);
  EXPECT_NEAR(mse(0.5f, c.run, *c.rec, *c.work), 3.0 * l12 * l12, 1.0e-4 * 3.0 * l12 * l12);
}

TEST(Ar1Fit, LinearMisfitHandWorked) {
  // rho = 0.5 at f = 0 (c = 1): v = 0.75 L / 0.25 = 3 L. With L = 1 and
  // u(1) = 1, the one term is (1 - 3)^2 = 4.
  BackgroundCase c(1);
  c.rec->smoothed[1] = 1.0f;
  c.rec->meanLevel = 1.0f;
  c.run.redNoiseFit = static_cast<FitKind>(0);
  prepare_ar1_tables(c.run, *c.rec, *c.work);
  EXPECT_FLOAT_EQ(mse(0.5f, c.run, *c.rec, *c.work), 4.0f);
}

// ---- Background curves and selection -----------------------------------

TEST(NoiseBackground, RedNullRawEstimationIsAr1OfData) {
  // specback0(1) = meanRawLevel (1 + rho) / (1 - rho), the AR(1) value at
  // zero frequency; every element follows the AR(1) spectrum to Nyquist.
  BackgroundCase c(512);
  c.run.nullHypothesis = static_cast<NullHypothesis>(0);
  c.run.backgroundEstimation = static_cast<BackgroundEstimation>(0);
  c.result->rhoData = 0.5f;
  c.result->rhoFit = 0.9f;
  c.result->meanRawLevel = 2.0f;
  c.rec->meanLevel = 7.0f;
  noise_background(c.run, *c.rec, *c.work, *c.result);
  EXPECT_FLOAT_EQ(c.result->specback0[1], 2.0f * 1.5f / 0.5f);
  for (std::int32_t i = 1; i <= 512; ++i) {
    const double f = (i - 1) * static_cast<double>(c.run.df);
    ASSERT_NEAR(c.result->specback0[i], ar1_spectrum(0.5, 2.0, f), 1.0e-5 * ar1_spectrum(0.5, 2.0, f)) << i;
    ASSERT_EQ(c.work->detection[i], c.result->specback0[i]);
  }
}

TEST(NoiseBackground, NarrowBandKeepsNyquistCosine) {
  // With fmax = 0.25 below the Nyquist frequency 0.5, the curve is still
  // the AR(1) spectrum cos(2 pi f dt) (robust estimation: rhoFit and L).
  BackgroundCase c(256);
  c.run.fmax = 0.25f;
  c.run.nullHypothesis = static_cast<NullHypothesis>(1);
  c.run.backgroundEstimation = static_cast<BackgroundEstimation>(1);
  c.result->rhoFit = 0.3f;
  c.rec->meanLevel = 4.0f;
  noise_background(c.run, *c.rec, *c.work, *c.result);
  for (std::int32_t i = 1; i <= 256; ++i) {
    const double f = (i - 1) * static_cast<double>(c.run.df);
    ASSERT_NEAR(c.result->specback0[i], ar1_spectrum(0.3, 4.0, f), 1.0e-5 * ar1_spectrum(0.3, 4.0, f)) << i;
  }
}

TEST(NoiseBackground, WhiteNullRawEstimationIsFlatRawLevel) {
  BackgroundCase c(100);
  c.run.nullHypothesis = static_cast<NullHypothesis>(1);
  c.run.backgroundEstimation = static_cast<BackgroundEstimation>(0);
  c.result->rhoData = 0.0f;
  c.result->meanRawLevel = 1.75f;
  noise_background(c.run, *c.rec, *c.work, *c.result);
  for (std::int32_t i = 1; i <= 100; ++i) ASSERT_EQ(c.result->specback0[i], 1.75f) << i;
}

TEST(NoiseBackground, LocallyWhiteIsHalfLevelTimesSmoothed) {
  // Under either estimation kind the smoothing runs and the background is
  // conf(1) times the median-smoothed spectrum.
  for (std::int32_t estimation : {0, 1}) {
    BackgroundCase c(600);
    c.set_raw(uniform_values(600, 0.5f, 3.0f, 8));
    c.run.nullHypothesis = static_cast<NullHypothesis>(2);
    c.run.backgroundEstimation = static_cast<BackgroundEstimation>(estimation);
    c.run.fsmooth = 0.02f;
    c.result->conf[1] = 0.8914f;
    c.result->rhoFit = 0.25f;
    robust_background(c.run, *c.rec, *c.work, *c.result);
    EXPECT_EQ(c.result->rhoFit, 0.25f);  // no AR(1) fit under this null
    noise_background(c.run, *c.rec, *c.work, *c.result);
    for (std::int32_t i = 1; i <= 600; ++i) {
      ASSERT_GT(c.result->specmed0[i], 0.0f);
      ASSERT_EQ(c.result->specback0[i], 0.8914f * c.result->specmed0[i]) << i;
      ASSERT_EQ(c.work->detection[i], c.result->specback0[i]) << i;
    }
  }
}

TEST(NoiseBackground, HarmonicAssumptionLeavesBackgroundToReshaping) {
  BackgroundCase c(40);
  c.run.signalAssumption = static_cast<SignalAssumption>(2);
  c.run.nullHypothesis = static_cast<NullHypothesis>(0);
  c.result->meanRawLevel = 1.0f;
  for (std::int32_t i = 1; i <= 40; ++i) {
    c.result->specback0[i] = 5.0f;
    c.work->detection[i] = 5.0f;
  }
  noise_background(c.run, *c.rec, *c.work, *c.result);
  for (std::int32_t i = 1; i <= 40; ++i) {
    EXPECT_EQ(c.work->detection[i], 0.0f);
    EXPECT_EQ(c.result->specback0[i], 5.0f);
  }
}

TEST(NoiseBackground, EmptyRangeNeitherCrashesNorLoops) {
  BackgroundCase c(0);
  c.run.backgroundEstimation = static_cast<BackgroundEstimation>(1);
  c.run.nullHypothesis = static_cast<NullHypothesis>(0);
  c.run.redNoiseFit = static_cast<FitKind>(1);
  c.run.fsmooth = 0.05f;
  c.result->rhoFit = 0.2f;
  robust_background(c.run, *c.rec, *c.work, *c.result);
  EXPECT_TRUE(std::isnan(c.rec->meanLevel));
  EXPECT_EQ(c.result->rhoFit, 0.0f);  // every misfit of an empty range is 0
  noise_background(c.run, *c.rec, *c.work, *c.result);
}

// ---- Whole spectral runs -----------------------------------------------

struct BackgroundRun : spectral_testing::SpectralFixture {
  AnalysisSettings settings;

  void prepare(std::int32_t n) {
    series->count = n;
    series->dt = 1.0f;
    settings = AnalysisSettings{};
    settings.fmin = 0.0f;
    settings.fmax = 0.5f;
    settings.fsmooth = 0.05f;
  }
  // x(t) = rho x(t - 1) + e(t) + amplitude cos(2 pi f t), e standard normal.
  void ar1_series(double rho, double amplitude, double f, std::uint32_t seed) {
    const auto e = normal_values(static_cast<std::size_t>(series->count), seed);
    double x = 0.0;
    for (std::int32_t t = 1; t <= series->count; ++t) {
      x = rho * x + e[static_cast<std::size_t>(t - 1)];
      series->values[t] = static_cast<float>(x + amplitude * std::cos(2.0 * pi * f * t));
    }
  }
  std::int32_t m() const { return result->frequencyCount - 1; }
};

TEST_F(BackgroundRun, Ar1SeriesGivesRhoDataAndRhoFitNearItsCoefficient) {
  prepare(16384);
  ar1_series(0.6, 0.0, 0.0, 77);
  for (std::int32_t kind : {0, 1}) {
    settings.redNoiseFit = static_cast<FitKind>(kind);
    ASSERT_EQ(spec(*series, settings, *rec, *work, *result).outcome, SpecOutcome::completed);
    EXPECT_NEAR(result->rhoData, 0.6f, 0.02f);
    EXPECT_NEAR(result->rhoFit, 0.6f, 0.05f) << "fit kind " << kind;
    EXPECT_NEAR(result->tauFit, -1.0 / std::log(static_cast<double>(result->rhoFit)), 1.0e-3);
    // The fitted background is the AR(1) spectrum of rhoFit at level L.
    for (std::int32_t i = 1; i <= m(); i += 97) {
      const double f = (i - 1) * static_cast<double>(result->frequencySpacing);
      const double expect = ar1_spectrum(result->rhoFit, result->meanFitLevel, f);
      ASSERT_NEAR(result->specback0[i], expect, 1.0e-4 * expect) << i;
    }
  }
}

TEST_F(BackgroundRun, EveryCombinationWritesEveryArray) {
  // A line at the grid frequency 410/2048 cycles per sample in red noise, run under every null
  // hypothesis, estimation kind, fit kind, signal assumption and reshaping
  // choice, with 3 tapers and with 1. Every array starts each run filled
  // with a marker that no run writes, so a value left from an earlier run
  // shows.
  prepare(2000);
  ar1_series(0.5, 3.0, 410.0 / 2048.0, 5);
  constexpr float marker = -7.0f;
  for (std::int32_t k : {3, 1}) {
    for (std::int32_t null = 0; null <= 2; ++null) {
      for (std::int32_t estimation : {1, 0}) {
        for (std::int32_t kind : {0, 1}) {
          for (std::int32_t signal = 0; signal <= 2; ++signal) {
            for (std::int32_t reshaping : {1, 0}) {
              SCOPED_TRACE(::testing::Message() << "K " << k << " null " << null << " estimation " << estimation
                                                << " fit " << kind << " signal " << signal << " reshaping "
                                                << reshaping);
              settings.taperCount = k;
              settings.nullHypothesis = static_cast<NullHypothesis>(null);
              settings.backgroundEstimation = static_cast<BackgroundEstimation>(estimation);
              settings.redNoiseFit = static_cast<FitKind>(kind);
              settings.signalAssumption = static_cast<SignalAssumption>(signal);
              settings.reshaping = (reshaping) != 0;
              for (auto* a : {&result->specraw0, &result->specmed0, &result->specresh0, &result->harmonic0,
                              &result->specback0, &result->ftest}) {
                a->fill(marker);
              }
              result->fconf.fill(marker);
              ASSERT_EQ(spec(*series, settings, *rec, *work, *result).outcome, SpecOutcome::completed);
              const std::int32_t mm = m();
              ASSERT_EQ(mm, 1024);
              const bool smoothed = estimation == 1 || null == 2;
              float medianSum = 0.0f;
              std::int32_t reshaped = 0;
              for (std::int32_t i = 1; i <= mm; ++i) {
                for (const auto* a : {&result->specraw0, &result->specmed0, &result->specresh0,
                                      &result->harmonic0, &result->specback0, &result->ftest}) {
                  ASSERT_TRUE(std::isfinite((*a)[i]) && (*a)[i] >= 0.0f) << "element " << i;
                }
                if (smoothed) {
                  ASSERT_GT(result->specmed0[i], 0.0f);
                } else {
                  ASSERT_EQ(result->specmed0[i], 0.0f);
                }
                medianSum += result->specmed0[i];
                if (signal == 2) {
                  ASSERT_EQ(result->specback0[i], result->specresh0[i]);
                } else if (null == 2) {
                  ASSERT_EQ(result->specback0[i], result->conf[1] * result->specmed0[i]);
                } else if (null == 1 && estimation != 1) {
                  ASSERT_EQ(result->specback0[i], result->meanRawLevel);
                }
                if (k == 1) {
                  ASSERT_EQ(result->ftest[i], 0.0f);
                }
                if (k == 1 || reshaping == 0) {
                  ASSERT_EQ(result->specresh0[i], result->specraw0[i]);
                  ASSERT_EQ(result->harmonic0[i], result->specraw0[i]);
                }
                reshaped += result->specresh0[i] != result->specraw0[i] ? 1 : 0;
              }
              for (std::int32_t j = 1; j <= 6; ++j) ASSERT_NE(result->fconf[j], marker);
              if (k == 3 && reshaping == 1) {
                // The line at element 411 is found and removed.
                EXPECT_GT(reshaped, 0);
                EXPECT_LT(result->specresh0[411], 0.01f * result->specraw0[411]);
              }
              EXPECT_FLOAT_EQ(result->meanFitLevel, smoothed ? medianSum / static_cast<float>(mm)
                                                             : result->meanRawLevel);
              if (estimation != 1 || null == 2) {
                EXPECT_EQ(result->rhoFit, result->rhoData);
              }
              if (null != 0) {
                EXPECT_EQ(result->rhoData, 0.0f);
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace varnelo
