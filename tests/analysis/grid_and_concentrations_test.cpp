// One series' run with the options beyond the main menu: a padded grid
// finds a line that falls between two grid frequencies, a padded transform
// beyond the capacity is refused with the factor that fits, and the exact
// concentrations change the estimate only through the taper weights.
#include "analysis/series_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "spectral/spec.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

// The records of one series' run, off the stack.
struct Records : SeriesRecords {
  SeriesRun run(std::span<const float> values, const SettingsChoice& choice) {
    fit(record_sizes(static_cast<std::int32_t>(values.size()), choice, false));
    return run_series(values, 1.0f, "test", choice, run_records());
  }
};

// x(t) = a sin(2 pi f t + 0.3) + e(t), e ~ N(0, 1), t = 1..n.
std::vector<float> sine_in_noise(std::int32_t n, double f, double a, std::uint64_t seed) {
  testing_support::NormalDeviates normal(seed);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (std::int32_t t = 1; t <= n; ++t) {
    x[static_cast<std::size_t>(t - 1)] =
        static_cast<float>(a * std::sin(2.0 * std::numbers::pi * f * t + 0.3) + normal.next());
  }
  return x;
}

// N = 600 values: nfft = 1024, grid spacing 1/1024. A line at bin 200.5 lies
// half a spacing from both neighbours, where part of its energy goes to the
// odd taper and the F-test's model no longer fits: even without noise F
// stays near 10 there. Padding by 2 puts an element on the line (bin 401 of
// 2048). K = 3 tapers: the 99 % level of F(2, 4) is 18.0. A line of
// amplitude 2 in unit noise, three noise draws. Without a factor chosen
// the run pads to at least twice the series: by 2, the finer grid.
TEST(PaddedGrid, LineBetweenTwoBinsPassesThe99PercentLevelOnlyOnTheFinerGrid) {
  Records r;
  const double f = 200.5 / 1024.0;
  for (std::uint64_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    const std::vector<float> x = sine_in_noise(600, f, 2.0, seed);
    SettingsChoice choice;
    choice.pad = 1;
    ASSERT_TRUE(r.run(x, choice).analysed);
    const float level = r.spectrum->fconf[4];
    EXPECT_NEAR(level, 18.0f, 0.01f);
    EXPECT_EQ(r.spectrum->frequencySpacing, 1.0f / 1024.0f);
    for (std::size_t element : {201u, 202u}) {  // bins 200 and 201
      EXPECT_LT(r.spectrum->ftest[element], level) << "element " << element;
    }
    choice.pad = 2;
    ASSERT_TRUE(r.run(x, choice).analysed);
    EXPECT_EQ(r.spectrum->frequencySpacing, 1.0f / 2048.0f);
    EXPECT_EQ(r.spectrum->frequencyCount, 1025);
    EXPECT_GT(r.spectrum->ftest[402], level);  // bin 401
    // On the line, F grows with the line's power over the noise's: hundreds.
    EXPECT_GT(r.spectrum->ftest[402], 5.0f * level);
    const float padded = r.spectrum->ftest[402];
    ASSERT_TRUE(r.run(x, SettingsChoice{}).analysed);
    EXPECT_EQ(r.settings.padFactor, 2);
    EXPECT_EQ(r.spectrum->ftest[402], padded);
  }
}

// The factor taken when none is chosen: the smallest of 1, 2, 4, 8 whose
// transform (the power of two at or above N, at least 1024, times the
// factor) holds 2N values, else the largest within 32768.
TEST(PaddedGrid, DefaultFactorHoldsTwiceTheSeries) {
  struct Case {
    std::int32_t n;
    std::int32_t factor;
    std::int32_t length;
  };
  const Case cases[] = {
      {3, 1, 1024},        {300, 1, 1024},    {512, 1, 1024},    {513, 2, 2048},     {600, 2, 2048},
      {1024, 2, 2048},     {1025, 2, 4096},   {2048, 2, 4096},   {16384, 2, 32768},  // 2N exactly fits
      {16385, 1, 32768},   {20000, 1, 32768}, {32768, 1, 32768},                      // only unpadded fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(default_pad_factor(c.n), c.factor);
    EXPECT_EQ(transform_length(c.n, default_pad_factor(c.n)), c.length);
    EXPECT_GE(static_cast<std::int64_t>(c.length), std::min<std::int64_t>(2 * c.n, 32768));
  }
  // Applied to a series only when no factor is chosen.
  AnalysisSettings a;
  SettingsChoice choice;
  EXPECT_EQ(apply_settings(choice, 600, 1.0f, a), "");
  EXPECT_EQ(a.padFactor, 2);
  choice.pad = 1;
  EXPECT_EQ(apply_settings(choice, 600, 1.0f, a), "");
  EXPECT_EQ(a.padFactor, 1);
}

// Every width in bins follows the grid: the bandwidth 2p nfft/N in bins
// doubles with each doubling of the transform. The padded grid holds the
// unpadded one: its element (i - 1) f + 1 is the frequency of element i,
// where the eigencoefficients are the same transform values, so the raw
// spectrum and F agree there to the rounding of 32-bit values (and of the
// adaptive iteration's stopping rule, 3e-4).
TEST(PaddedGrid, WidthsInBinsFollowTheFinerGrid) {
  Records r;
  const std::vector<float> x = sine_in_noise(1000, 0.2, 1.0, 5);
  SettingsChoice unpaddedChoice;
  unpaddedChoice.pad = 1;
  ASSERT_TRUE(r.run(x, unpaddedChoice).analysed);
  const auto unpadded = std::make_unique<SpectrumResult>(*r.spectrum);
  struct Case {
    std::int32_t pad;
    float spacing;
    std::int32_t count;
    std::int32_t bandwidthBins;
  };
  const Case cases[] = {{1, 1.0f / 1024, 513, 4}, {2, 1.0f / 2048, 1025, 8}, {4, 1.0f / 4096, 2049, 16},
                        {8, 1.0f / 8192, 4097, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    SettingsChoice choice;
    choice.pad = c.pad;
    ASSERT_TRUE(r.run(x, choice).analysed);
    EXPECT_EQ(r.settings.padFactor, c.pad);
    EXPECT_EQ(r.spectrum->frequencySpacing, c.spacing);
    EXPECT_EQ(r.spectrum->frequencyCount, c.count);
    EXPECT_EQ(r.spectrum->bandwidthBins, c.bandwidthBins);
    for (std::size_t i = 1; i <= 512; ++i) {
      const std::size_t e = (i - 1) * static_cast<std::size_t>(c.pad) + 1;
      ASSERT_NEAR(r.spectrum->specraw0[e], unpadded->specraw0[i], 1e-3f * unpadded->specraw0[i]) << "element " << i;
      ASSERT_NEAR(r.spectrum->ftest[e], unpadded->ftest[i], 1e-3f * unpadded->ftest[i]) << "element " << i;
    }
  }
}

// The red-noise fit of a padded run is made at the unpadded grid's
// frequencies of the finer smoothed spectrum: for an AR(1) series
// (rho = 0.6) the fitted rho stays within 0.02 of the unpadded run's, and
// the smoothed spectrum the fit borrowed is whole again after it.
TEST(PaddedGrid, RedNoiseFitAtTheUnpaddedFrequencies) {
  Records r;
  testing_support::NormalDeviates normal(31);
  std::vector<float> x(1000);
  double ar = 0.0;
  for (float& v : x) {
    ar = 0.6 * ar + normal.next();
    v = static_cast<float>(ar);
  }
  SettingsChoice unpaddedChoice;
  unpaddedChoice.pad = 1;
  ASSERT_TRUE(r.run(x, unpaddedChoice).analysed);
  const float unpadded = r.spectrum->rhoFit;
  EXPECT_NEAR(unpadded, 0.6f, 0.1f);
  for (std::int32_t pad : {2, 4, 8}) {
    SCOPED_TRACE(pad);
    SettingsChoice choice;
    choice.pad = pad;
    ASSERT_TRUE(r.run(x, choice).analysed);
    EXPECT_NEAR(r.spectrum->rhoFit, unpadded, 0.02f);
    EXPECT_NE(r.spectrum->rhoFit, r.spectrum->rhoData);  // a fit was made
    for (std::size_t i = 1; i < static_cast<std::size_t>(r.spectrum->frequencyCount); ++i) {
      ASSERT_EQ(r.spectral->smoothed[i], r.spectrum->specmed0[i]) << "element " << i;
    }
  }
}

// N = 20000: nfft = 32768, the capacity. Padding by 2 or more is refused
// with the reason and the largest factor (1); N = 5000 takes 4 but not 8.
TEST(PaddedGrid, TransformBeyondTheDialoguesIsMadeAndAFactorNotOfferedRefused) {
  Records r;
  struct Case {
    std::int32_t n;
    std::int32_t pad;
    const char* reason;  // empty when analysed
  };
  const Case cases[] = {
      {20000, 1, ""},
      // Beyond the dialogue's transform of 32768 points: the records are
      // sized to the run.
      {20000, 4, ""},
      {5000, 4, ""},
      {5000, 8, ""},
      {100, 3, "the padding factor 3 is not 1, 2, 4 or 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "N " << c.n << " pad " << c.pad);
    SettingsChoice choice;
    choice.pad = c.pad;
    const SeriesRun run = r.run(sine_in_noise(c.n, 0.1, 1.0, 3), choice);
    EXPECT_EQ(run.analysed, std::string(c.reason).empty());
    EXPECT_EQ(run.reason, c.reason);
  }
}

// The concentrations of taper2 at N = 1000, p = 2 from Debian's scipy 1.10.1:
// scipy.signal.windows.dpss(1000, 2, Kmax=3, return_ratios=True)[1].
constexpr double kPeerLambda[] = {0.99994275723588855, 0.99756180652681592, 0.95939109647570797};

// With exact concentrations the estimates are those of the same
// eigencoefficients under the peer's concentrations: the high-resolution
// sum_k |y_k|^2 / (K lambda_k) and adwait's weights. The asymptotic formula
// of the third taper (0.9455) leaks a third more than the exact value, so
// the two adaptive estimates of white noise differ, most in the bins where
// the third taper's eigenspectrum stands apart from the others.
TEST(ExactConcentrations, EstimatesAreThoseOfThePeersConcentrations) {
  Records r;
  const std::vector<float> x = sine_in_noise(1000, 0.1, 0.0, 21);  // white noise
  SettingsChoice choice;
  choice.concentrations = Concentrations::exact;
  for (EstimateKind kind : {EstimateKind::high_resolution, EstimateKind::adaptive}) {
    SCOPED_TRACE(static_cast<int>(kind));
    choice.estimateKind = kind;
    ASSERT_TRUE(r.run(x, choice).analysed);
    const std::int32_t m = r.spectrum->frequencyCount - 1;
    for (std::size_t j = 1; j <= 3; ++j) EXPECT_NEAR(r.spectral->lambda[j], kPeerLambda[j - 1], 1e-13);
    Array1<double, taperCapacity> peer;
    for (std::size_t j = 1; j <= 3; ++j) peer[j] = kPeerLambda[j - 1];
    auto expected = std::make_unique<Array1<float, spectrumCapacity>>();
    if (kind == EstimateKind::adaptive) {
      double sigma2 = 0.0;
      for (std::size_t t = 1; t <= 1000; ++t) sigma2 += static_cast<double>(r.spectral->demeaned[t] * r.spectral->demeaned[t]);
      adwait(r.spectral->yr, r.spectral->yi, peer, 3, m, *expected, sigma2);
    } else {
      for (std::size_t i = 1; i <= static_cast<std::size_t>(m); ++i) {
        double s = 0.0;
        for (std::size_t k = 1; k <= 3; ++k) {
          const double re = r.spectral->yr(i, k);
          const double im = r.spectral->yi(i, k);
          s += (re * re + im * im) / (3.0 * peer[k]);
        }
        (*expected)[i] = static_cast<float>(s);
      }
    }
    for (std::size_t i = 1; i <= static_cast<std::size_t>(m); ++i) {
      ASSERT_NEAR(r.spectrum->specraw0[i], (*expected)[i], 1e-5f * (*expected)[i]) << "element " << i;
    }
  }
  // The asymptotic run of the same series differs: the check above tells
  // the two kinds apart.
  const auto exactSpectrum = std::make_unique<SpectrumResult>(*r.spectrum);
  choice.concentrations.reset();
  ASSERT_TRUE(r.run(x, choice).analysed);
  double largest = 0.0;
  for (std::size_t i = 1; i < static_cast<std::size_t>(r.spectrum->frequencyCount); ++i) {
    const double a = r.spectrum->specraw0[i];
    const double e = exactSpectrum->specraw0[i];
    largest = std::max(largest, std::fabs(a - e) / e);
  }
  EXPECT_GT(largest, 1e-3);
}

}  // namespace
}  // namespace varnelo
