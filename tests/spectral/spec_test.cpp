// The spectral run: transform length, frequency grid, eigencoefficients
// against a direct transform, both estimators against their closed forms,
// the normalisations, a pure sinusoid, white noise, and refused runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>

#include "spectral/spec.hpp"
#include "spectral/spectral_fixture.hpp"

namespace varnelo {
namespace {

struct SpecTest : spectral_testing::SpectralFixture {
  AnalysisSettings settings;
  SpecStatus status;

  // Start values of a run over n values with spacing dt: the band 0..Nyquist.
  void prepare(std::int32_t n, float dt) {
    series->count = n;
    series->dt = dt;
    settings = AnalysisSettings{};
    settings.fmin = 0.0f;
    settings.fmax = 0.5f / dt;
  }
  void white_noise(double sigma, unsigned seed) {
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    for (std::size_t t = 1; t <= static_cast<std::size_t>(series->count); ++t) {
      series->values[t] = static_cast<float>(normal(engine));
    }
  }
  SpecOutcome run() {
    status = spec(*series, settings, *rec, *work, *result);
    return status.outcome;
  }
  // A run with 1 <= K <= 8 has every percent point it needs.
  void expect_confidence_ok() const {
    for (std::size_t j = 1; j <= 4; ++j) EXPECT_EQ(status.confidence.level[j].status, PercentPointStatus::ok) << j;
  }
  std::size_t m() const { return static_cast<std::size_t>(result->frequencyCount - 1); }
  double mean_raw() const {
    double s = 0.0;
    for (std::size_t i = 1; i <= m(); ++i) s += result->specraw0[i];
    return s / static_cast<double>(m());
  }
};

TEST(TransformLength, PowerOfTwoAtLeastNAndAtLeast1024) {
  EXPECT_EQ(transform_length(3), 1024);
  EXPECT_EQ(transform_length(100), 1024);
  EXPECT_EQ(transform_length(1000), 1024);
  EXPECT_EQ(transform_length(1024), 1024);
  EXPECT_EQ(transform_length(1025), 2048);
  EXPECT_EQ(transform_length(8192), 8192);
  EXPECT_EQ(transform_length(32768), 32768);
}

// Padding multiplies the length; the largest factor that fits 32768 values.
TEST(TransformLength, PaddedByEachFactorWithinTheCapacity) {
  EXPECT_EQ(transform_length(600, 1), 1024);
  EXPECT_EQ(transform_length(600, 8), 8192);
  EXPECT_EQ(transform_length(1025, 2), 4096);
  EXPECT_EQ(transform_length(20000, 4), 131072);
  for (std::int32_t f : {1, 2, 4, 8}) EXPECT_TRUE(pad_factor_valid(f)) << f;
  for (std::int32_t f : {0, 3, 16, -2}) EXPECT_FALSE(pad_factor_valid(f)) << f;
  struct Case {
    std::int32_t n, largest;
  };
  const Case cases[] = {{3, 8}, {4096, 8}, {4097, 4}, {8192, 4}, {8193, 2}, {16385, 1}, {32768, 1}, {32769, 0}};
  for (const Case& c : cases) EXPECT_EQ(largest_pad_factor(c.n), c.largest) << c.n;
}

// A series shorter than the shortest transform is padded too: 300 values
// make 1024 points, by 2 make 2048, and the run's grid has df = 1/(2048 dt)
// and nfft/2 + 1 = 1025 frequencies.
TEST_F(SpecTest, AShortSeriesIsPaddedToo) {
  EXPECT_EQ(transform_length(300, 1), 1024);
  EXPECT_EQ(transform_length(300, 2), 2048);
  prepare(300, 1.0f);
  white_noise(1.0, 5);
  settings.padFactor = 2;
  ASSERT_EQ(run(), SpecOutcome::completed);
  EXPECT_EQ(result->frequencyCount, 1025);
  EXPECT_FLOAT_EQ(result->frequencySpacing, 1.0f / 2048.0f);
}

// A padding factor that is not 1, 2, 4 or 8, or a padded transform beyond
// the capacity, is refused before anything changes.
TEST_F(SpecTest, PaddingBeyondTheCapacityIsRefused) {
  prepare(20000, 1.0f);
  white_noise(1.0, 3);
  settings.padFactor = 2;
  EXPECT_EQ(run(), SpecOutcome::refused);
  EXPECT_EQ(result->frequencyCount, 0);
  prepare(1000, 1.0f);
  settings.padFactor = 3;
  EXPECT_EQ(run(), SpecOutcome::refused);
  settings.padFactor = 8;
  EXPECT_EQ(run(), SpecOutcome::completed);
  EXPECT_EQ(result->frequencyCount, 4097);
}

// N = 1000, dt = 1, defaults: df = 1/1024, M = 512 (bins 0..511),
// one bin per Rayleigh frequency, bandwidth 2p/N = 4 bins.
TEST_F(SpecTest, GridOfAThousandValues) {
  prepare(1000, 1.0f);
  white_noise(1.0, 1);
  ASSERT_EQ(run(), SpecOutcome::completed);
  EXPECT_EQ(result->frequencySpacing, 1.0f / 1024.0f);
  EXPECT_EQ(result->frequencyCount, 513);
  EXPECT_EQ(result->f0, 0.0f);
  EXPECT_EQ(result->bandwidthBins, 4);
  for (std::size_t i = 1; i <= 512; ++i) ASSERT_GT(result->specraw0[i], 0.0f) << i;
  // Confidence factors of K = 3 (6 degrees of freedom).
  EXPECT_NEAR(result->conf[4], 2.8020f, 1e-4f);
  expect_confidence_ok();
}

// Each eigencoefficient is the +i transform of taper times demeaned series
// at its bin, divided by g; with fmin above zero element i is bin imin + i - 1.
TEST_F(SpecTest, EigencoefficientsAreTheTransformOfTheTaperedSeriesFromBinImin) {
  prepare(600, 0.5f);
  for (std::size_t t = 1; t <= 600; ++t) series->values[t] = static_cast<float>(std::sin(0.05 * static_cast<double>(t * t)) + 3.0);
  settings.fmin = 20.0f / (1024 * 0.5f);  // bin 20
  settings.normalization = static_cast<Normalisation>(1);             // g = N
  ASSERT_EQ(run(), SpecOutcome::completed);
  const std::int32_t imin = 20;
  EXPECT_EQ(result->frequencyCount, 512 - imin + 1);
  EXPECT_FLOAT_EQ(result->f0, imin / (1024 * 0.5f));
  for (std::size_t k = 1; k <= 3; ++k) {
    for (std::size_t i : {std::size_t{1}, std::size_t{2}, std::size_t{100}, std::size_t{492}}) {
      const double bin = static_cast<double>(imin) + static_cast<double>(i) - 1.0;
      std::complex<double> direct = 0.0;
      double scale = 0.0;
      for (std::size_t t = 1; t <= 600; ++t) {
        const double x = static_cast<double>(rec->tapers(t, k) * rec->demeaned[t]);
        const double angle = 2.0 * std::numbers::pi * bin * static_cast<double>(t - 1) / 1024.0;  // +i exponent
        direct += x * std::complex<double>(std::cos(angle), std::sin(angle));
        scale += std::fabs(x);
      }
      direct /= 600.0;
      const double tol = 1e-6 * scale / 600.0;
      EXPECT_NEAR(rec->yr(i, k), direct.real(), tol) << "taper " << k << " element " << i;
      EXPECT_NEAR(rec->yi(i, k), direct.imag(), tol) << "taper " << k << " element " << i;
    }
  }
  // The mean is removed: the demeaned series sums to about 0.
  double s = 0.0;
  for (std::size_t t = 1; t <= 600; ++t) s += rec->demeaned[t];
  EXPECT_NEAR(s / 600.0, 0.0, 1e-5);
}

// With one taper the adaptive weighting has nothing to weigh: S = |y_1|^2;
// the high-resolution estimate is |y_1|^2 / lambda_1.
TEST_F(SpecTest, OneTaperEstimatesAreTheEigenspectrum) {
  prepare(1000, 1.0f);
  white_noise(2.0, 7);
  settings.taperCount = 1;
  for (std::int32_t kind : {1, 0}) {
    SCOPED_TRACE(kind);
    settings.estimateKind = static_cast<EstimateKind>(kind);
    ASSERT_EQ(run(), SpecOutcome::completed);
    for (std::size_t i = 1; i <= m(); ++i) {
      const float power = rec->yr(i, 1) * rec->yr(i, 1) + rec->yi(i, 1) * rec->yi(i, 1);
      if (kind == 1) {
        ASSERT_EQ(result->specraw0[i], power) << i;
      } else {
        const float want = static_cast<float>(power / rec->lambda[1]);
        ASSERT_NEAR(result->specraw0[i], want, 4e-7f * want) << i;
      }
    }
  }
}

// The adaptive weighting against its definition, bin by bin: start from
// (s_1 + s_2)/2, iterate d_k = sqrt(l_k) S/(l_k S + 1 - l_k) and
// S' = sum d_k^2 s_k / sum d_k^2 until |S' - S|/S < 0.0003 (keep S) or 20
// passes (take S'). Bins of very unequal eigenspectra take many passes.
TEST_F(SpecTest, AdaptiveWeightingFollowsItsDefinitionInEveryBin) {
  std::mt19937_64 engine(99);
  std::exponential_distribution<double> spread(1.0);
  std::normal_distribution<float> normal;
  const std::int32_t m = 103;
  for (std::int32_t k : {1, 2, 3, 8}) {
    SCOPED_TRACE(k);
    for (std::size_t j = 1; j <= static_cast<std::size_t>(k); ++j) {
      rec->lambda[j] = 1.0 - 0.08 * static_cast<double>(j * j) / 64.0 - 1e-4;
      for (std::size_t i = 1; i <= static_cast<std::size_t>(m); ++i) {
        const float scale = static_cast<float>(std::exp(4.0 * spread(engine)));
        rec->yr(i, j) = scale * normal(engine);
        rec->yi(i, j) = scale * normal(engine);
      }
    }
    const double sigma2 = 3.5;
    adwait(rec->yr, rec->yi, rec->lambda, k, m, result->specraw0, sigma2);
    for (std::size_t i = 1; i <= static_cast<std::size_t>(m); ++i) {
      double sk[8];
      for (std::size_t j = 1; j <= static_cast<std::size_t>(k); ++j) {
        sk[j - 1] = static_cast<double>(rec->yr(i, j) * rec->yr(i, j) + rec->yi(i, j) * rec->yi(i, j)) / sigma2;
      }
      double est = k >= 2 ? (sk[0] + sk[1]) / 2.0 : sk[0];
      for (int pass = 1; pass <= 20; ++pass) {
        double num = 0.0, den = 0.0;
        for (std::size_t j = 1; j <= static_cast<std::size_t>(k); ++j) {
          const double l = rec->lambda[j];
          const double d = std::sqrt(l) * est / (l * est + (1.0 - l));
          num += d * d * sk[j - 1];
          den += d * d;
        }
        const double next = num / den;
        if (std::fabs(next - est) / est < 0.0003) break;
        est = next;
      }
      ASSERT_EQ(result->specraw0[i], static_cast<float>(sigma2 * est)) << "bin " << i;
    }
  }
}

// Bins whose weighting does not settle within the pass limit. With
// lambda = (0.99999, 0.77) and s_2 = 1, the map S -> S' has a fixed point
// where its slope is close to 1 for s_1 near 0.02..0.03, so the relative
// change stays above 0.0003 for far more than 20 passes; such a bin must
// end with the estimate of exactly the 20th pass. Bins that settle at once
// (s_1 = s_2) sit between them, so the four bins of one pass of adwait end
// at different passes.
TEST_F(SpecTest, AdaptiveWeightingStopsAfterTwentyPasses) {
  constexpr int passLimit = 20;
  const double sigma2 = 2.0;
  const double lambda[2] = {0.99999, 0.77};
  const double firstPower[] = {0.025413430367026365, 1.0, 0.030270016537634618, 1.0, 0.01};  // s_1 per bin
  const std::int32_t m = 5;
  const std::int32_t k = 2;
  rec->lambda[1] = lambda[0];
  rec->lambda[2] = lambda[1];
  for (std::int32_t i = 1; i <= m; ++i) {
    rec->yr(i, 1) = static_cast<float>(std::sqrt(firstPower[i - 1] * sigma2));
    rec->yi(i, 1) = 0.0f;
    rec->yr(i, 2) = 0.0f;
    rec->yi(i, 2) = static_cast<float>(std::sqrt(sigma2));
  }
  adwait(rec->yr, rec->yi, rec->lambda, k, m, result->specraw0, sigma2);

  std::int32_t unsettled = 0;
  for (std::int32_t i = 1; i <= m; ++i) {
    double sk[2];
    for (std::int32_t j = 1; j <= k; ++j) {
      sk[j - 1] = static_cast<double>(rec->yr(i, j) * rec->yr(i, j) + rec->yi(i, j) * rec->yi(i, j)) / sigma2;
    }
    // S' = sum d_k^2 s_k / sum d_k^2, d_k = sqrt(l_k) S/(l_k S + 1 - l_k);
    // `settled` is the pass at which |S' - S|/S < 0.0003 kept S, 0 if none.
    auto step = [&](double est) {
      double num = 0.0, den = 0.0;
      for (std::int32_t j = 0; j < k; ++j) {
        const double d = std::sqrt(lambda[j]) * est / (lambda[j] * est + (1.0 - lambda[j]));
        num += d * d * sk[j];
        den += d * d;
      }
      return num / den;
    };
    double est = (sk[0] + sk[1]) / 2.0;
    int settled = 0;
    for (int pass = 1; pass <= passLimit && settled == 0; ++pass) {
      const double next = step(est);
      if (std::fabs(next - est) / est < 0.0003) {
        settled = pass;
      } else {
        est = next;
      }
    }
    if (settled == 0) {
      ++unsettled;
      // One pass more would still move the estimate by more than the
      // tolerance, so a limit of 21 gives another value.
      EXPECT_GT(std::fabs(step(est) - est) / est, 0.0003) << "bin " << i;
    }
    EXPECT_EQ(result->specraw0[i], static_cast<float>(sigma2 * est)) << "bin " << i << ", settled at " << settled;
  }
  EXPECT_EQ(unsettled, 3);  // bins 1, 3 and 5
}

// Normalisation by N divides every value by N^2, by 1/dt multiplies it by
// dt^2, and the density multiplies it by 2 dt/N, for both estimators.
TEST_F(SpecTest, NormalisationByNAndByTheSamplingRate) {
  const float dt = 0.25f;
  prepare(900, dt);
  white_noise(1.0, 11);
  for (std::int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    settings.estimateKind = static_cast<EstimateKind>(kind);
    settings.normalization = static_cast<Normalisation>(0);
    ASSERT_EQ(run(), SpecOutcome::completed);
    std::vector<float> plain(result->specraw0.data(), result->specraw0.data() + m());
    settings.normalization = static_cast<Normalisation>(1);
    ASSERT_EQ(run(), SpecOutcome::completed);
    std::vector<float> byN(result->specraw0.data(), result->specraw0.data() + m());
    settings.normalization = static_cast<Normalisation>(2);
    ASSERT_EQ(run(), SpecOutcome::completed);
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const double n2 = 900.0 * 900.0;
      ASSERT_NEAR(byN[i] * n2, plain[i], 2e-6 * plain[i]) << i;
      ASSERT_NEAR(result->specraw0.data()[i] / (dt * dt), plain[i], 2e-6 * plain[i]) << i;
    }
    // The density: 2 dt/N times the unnormalised spectrum.
    settings.normalization = Normalisation::density;
    ASSERT_EQ(run(), SpecOutcome::completed);
    for (std::size_t i = 0; i < plain.size(); ++i) {
      ASSERT_NEAR(result->specraw0.data()[i] * 900.0 / (2.0 * dt), plain[i], 2e-6 * plain[i]) << i;
    }
  }
}

// cos(2 pi (100/1024) t) in N = 1000: the largest value is at bin 100,
// element 101, for both estimators.
TEST_F(SpecTest, SinusoidPeaksAtItsBin) {
  prepare(1000, 1.0f);
  for (std::size_t t = 1; t <= 1000; ++t) {
    series->values[t] = static_cast<float>(std::cos(2.0 * std::numbers::pi * 100.0 / 1024.0 * static_cast<double>(t)));
  }
  for (std::int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    settings.estimateKind = static_cast<EstimateKind>(kind);
    ASSERT_EQ(run(), SpecOutcome::completed);
    const float* s = result->specraw0.data();
    EXPECT_EQ(std::max_element(s, s + m()) - s + 1, 101);
  }
}

// White noise of variance sigma^2: E|y_k|^2 = sigma^2 sum v^2 = N sigma^2, so
// the average over 0..Nyquist is N sigma^2, sigma^2/N normalised by N
// (|y/N|^2), N dt^2 sigma^2 normalised by 1/dt, and 2 dt sigma^2 as a
// one-sided density (sigma^2 spread evenly over 0..1/(2 dt)).
TEST_F(SpecTest, WhiteNoiseLevelUnderEachNormalisation) {
  const std::int32_t n = 8192;
  const float dt = 0.5f;
  const double sigma = 1.5;
  const double var = sigma * sigma;
  prepare(n, dt);
  white_noise(sigma, 2024);
  struct Case {
    std::int32_t normalization;
    double level;
  };
  const Case cases[] = {{0, n * var}, {1, var / n}, {2, n * 0.25 * var}, {3, 2.0 * 0.5 * var}};
  for (std::int32_t kind : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "estimate " << kind << " normalisation " << c.normalization);
      settings.estimateKind = static_cast<EstimateKind>(kind);
      settings.normalization = static_cast<Normalisation>(c.normalization);
      ASSERT_EQ(run(), SpecOutcome::completed);
      EXPECT_NEAR(mean_raw() / c.level, 1.0, 0.04);
      EXPECT_NEAR(result->meanRawLevel / c.level, 1.0, 0.04);
    }
  }
}

// A series that is constant after mean removal has no power: the adaptive
// estimate is NaN (0/0) and the run still ends; the high-resolution one is 0.
TEST_F(SpecTest, ConstantSeriesEndsWithNaNAdaptiveSpectrum) {
  prepare(500, 1.0f);
  for (std::size_t t = 1; t <= 500; ++t) series->values[t] = 4.0f;
  ASSERT_EQ(run(), SpecOutcome::completed);
  for (std::size_t i = 1; i <= m(); ++i) ASSERT_TRUE(std::isnan(result->specraw0[i])) << i;
  settings.estimateKind = static_cast<EstimateKind>(0);
  ASSERT_EQ(run(), SpecOutcome::completed);
  for (std::size_t i = 1; i <= m(); ++i) ASSERT_EQ(result->specraw0[i], 0.0f) << i;
}

// fmax above the Nyquist frequency is held to the transformed bins.
TEST_F(SpecTest, BandAboveNyquistIsClamped) {
  prepare(1000, 1.0f);
  white_noise(1.0, 3);
  settings.fmax = 2.0f;
  ASSERT_EQ(run(), SpecOutcome::completed);
  EXPECT_EQ(result->frequencyCount, 513);
}

// fmin = fmax leaves no element: the run ends with frequencyCount 1 and the
// mean levels 0/0.
TEST_F(SpecTest, EmptyBandCompletesWithoutValues) {
  prepare(1000, 1.0f);
  white_noise(1.0, 5);
  settings.fmin = 0.25f;
  settings.fmax = 0.25f;
  ASSERT_EQ(run(), SpecOutcome::completed);
  EXPECT_EQ(result->frequencyCount, 1);
  EXPECT_TRUE(std::isnan(result->meanRawLevel));
}

// Runs outside 3 <= N <= 32768, 1 <= K <= min(8, N), 1 <= p < N/2 and a
// positive finite dt are refused and change nothing.
TEST_F(SpecTest, RefusedRunsChangeNothing) {
  struct Case {
    const char* name;
    std::int32_t n, k;
    float p, dt;
  };
  const Case cases[] = {
      {"two values", 2, 1, 1, 1.0f},       {"too long", 32769, 3, 2, 1.0f},  {"no taper", 100, 0, 2, 1.0f},
      {"nine tapers", 100, 9, 2, 1.0f},    {"more tapers than values", 4, 5, 1, 1.0f},
      {"p zero", 100, 3, 0, 1.0f},         {"p half of N", 100, 3, 50, 1.0f},
      {"p just below 1", 100, 3, 0.999f, 1.0f}, {"p just at N/2", 101, 3, 50.5f, 1.0f},
      {"p NaN", 100, 3, NAN, 1.0f},        {"p infinite", 100, 3, INFINITY, 1.0f},
      {"dt zero", 100, 3, 2, 0.0f},        {"dt negative", 100, 3, 2, -1.0f},
      {"dt infinite", 100, 3, 2, INFINITY}, {"dt NaN", 100, 3, 2, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c.n, 1.0f);
    series->dt = c.dt;
    settings.taperCount = c.k;
    settings.timeBandwidth = c.p;
    result->frequencyCount = -7;
    result->specraw0[1] = -7.0f;
    rec->demeaned[1] = -7.0f;
    EXPECT_EQ(run(), SpecOutcome::refused);
    EXPECT_EQ(result->frequencyCount, -7);
    EXPECT_EQ(result->specraw0[1], -7.0f);
    EXPECT_EQ(rec->demeaned[1], -7.0f);
  }
}

}  // namespace
}  // namespace varnelo
