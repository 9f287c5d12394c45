// Peak detection after a full spectral run on a generated series: a
// sinusoid in first-order autoregressive noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "analysis/findpeaks.hpp"
#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using testing_support::NormalDeviates;

TEST(FindpeaksOnSeries, SinusoidInRedNoiseIsListedAt99Percent) {
  // x(t) = sin(2 pi f t) + r(t), r(t) = 0.5 r(t - 1) + e(t), e ~ N(0, 1),
  // t = 1..1024, dt = 1, f = 0.1, with the main menu's start settings
  // (K = 3, red-noise background). The AR(1) density at f is
  // 1 / |1 - 0.5 exp(-2 pi i f)|^2 = 2.27, while the tapered line adds
  // about (1/2)^2 U_k^2 = O(N/10) to the estimate at f: a ratio of tens.
  // Pure noise gives ratios distributed as chi-square(6)/6, beyond ten times
  // the 99 % factor (28) with a chance below 1e-30.
  constexpr std::int32_t n = 1024;
  constexpr double f = 0.1;
  auto series = std::make_unique<TimeSeries>();
  series->count = n;
  series->dt = 1.0f;
  NormalDeviates normal(20261212);
  double r = 0.0;
  for (std::int32_t t = 1; t <= n; ++t) {
    r = 0.5 * r + normal.next();
    series->values[t] = static_cast<float>(std::sin(2.0 * std::numbers::pi * f * t) + r);
  }

  // The start values of the main menu for this series.
  AnalysisSettings settings;
  settings.rayleighFrequency = 1.0f / static_cast<float>(n);
  settings.bandwidth = 4.0f * settings.rayleighFrequency;
  settings.fmin = 0.0f;
  settings.fmax = 0.5f;
  settings.frequencyRange = 0.5f;
  settings.fsmooth = 0.1f;

  auto rec = std::make_unique_for_overwrite<SpectralRecords>();
  auto work = std::make_unique_for_overwrite<BackgroundWork>();
  auto spectrum = std::make_unique_for_overwrite<SpectrumResult>();
  ASSERT_EQ(spec(*series, settings, *rec, *work, *spectrum).outcome, SpecOutcome::completed);

  auto peaks = std::make_unique_for_overwrite<FindpeaksWork>();
  auto list = std::make_unique_for_overwrite<PeakList>();
  findpeaks(*spectrum, settings.signalAssumption, settings.taperCount, *peaks, *list);

  // The window maximum lies within the half bandwidth W = 2/N of f, and
  // its ratio is the line's, not a noise fluctuation's.
  bool found = false;
  for (std::int32_t i = 1; i <= list->count; ++i) {
    const Peak& p = list->peaks[i];
    if (std::fabs(p.frequency - f) <= 0.5 * settings.bandwidth) {
      EXPECT_EQ(p.level, 99.0f);
      const auto j = static_cast<std::int32_t>(std::lround((p.frequency - spectrum->f0) / spectrum->frequencySpacing) + 1);
      EXPECT_EQ(p.statistic, spectrum->specraw0[j] / spectrum->specback0[j]);
      EXPECT_GT(p.statistic, 10.0f * spectrum->conf[4]);
      found = true;
    }
  }
  EXPECT_TRUE(found) << list->count << " peaks listed, none near " << f;
}

}  // namespace
}  // namespace varnelo
