// The calibration of one run against its surrogates: the p-values of a line
// no surrogate reaches, and the red-noise coefficient the surrogates are
// drawn with under each background estimation.
#include "analysis/calibration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "analysis/settings.hpp"
#include "analysis/spectral_run.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

// The records of one observed run and of its surrogates.
struct CalibrationRecords {
  std::unique_ptr<TimeSeries> series = std::make_unique<TimeSeries>();
  std::unique_ptr<SpectralRecords> spectral = std::make_unique_for_overwrite<SpectralRecords>();
  std::unique_ptr<BackgroundWork> background = std::make_unique_for_overwrite<BackgroundWork>();
  std::unique_ptr<SpectrumResult> spectrum = std::make_unique_for_overwrite<SpectrumResult>();
  std::unique_ptr<FindpeaksWork> work = std::make_unique_for_overwrite<FindpeaksWork>();
  std::unique_ptr<PeakList> peaks = std::make_unique_for_overwrite<PeakList>();
  std::unique_ptr<SurrogateRecords> surrogates = std::make_unique<SurrogateRecords>();
  AnalysisSettings settings;

  // n yearly values: amplitude x sin(2 pi 0.1 t) plus unit white noise.
  void fill(std::int32_t n, double amplitude) {
    testing_support::NormalDeviates normal(20261213);
    series->count = n;
    series->dt = 1.0f;
    for (std::int32_t t = 1; t <= n; ++t) {
      series->values[t] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 0.1 * t) + normal.next());
    }
    reset_settings(settings, n, 1.0f);
  }
  SpectralRunOutcome run() {
    return spectral_run(*series, settings, SpectralRunRecords{*spectral, *background, *spectrum, *work, *peaks});
  }
  Calibration calibrate_with(std::int32_t count) {
    return calibrate(*series, settings, *spectrum, *peaks, count, 7, *surrogates);
  }
};

// The lag-1 autocorrelation of values 1..n of `s` about their mean.
double lag_one(const TimeSeries& s) {
  double mean = 0.0;
  for (std::int32_t t = 1; t <= s.count; ++t) mean += s.values[t];
  mean /= s.count;
  double c0 = 0.0;
  double c1 = 0.0;
  for (std::int32_t t = 1; t <= s.count; ++t) {
    const double d = s.values[t] - mean;
    c0 += d * d;
    if (t > 1) c1 += d * (s.values[t - 1] - mean);
  }
  return c1 / c0;
}

// A line 40 times the noise's standard deviation: no surrogate reaches its
// statistic at its frequency or anywhere, so c = 0 and both p-values are
// (1 + 0)/(1 + R) = 1/20 for R = 19, the smallest R surrogates can give.
// Every other peak has p-values in [1/(1 + R), 1].
TEST(Calibration, ALineNoSurrogateReachesHasPValuesOfOneOverOnePlusR) {
  CalibrationRecords r;
  r.fill(256, 40.0);
  r.settings.nullHypothesis = NullHypothesis::red;
  ASSERT_EQ(r.run().status, SpectralRunStatus::completed);
  const Calibration c = r.calibrate_with(19);
  ASSERT_EQ(c.refusal, CalibrationRefusal::none);
  ASSERT_EQ(c.pLocal.size(), static_cast<std::size_t>(r.peaks->count));
  std::size_t line = 0;  // the peak of the largest statistic, in list order from 0
  for (std::int32_t p = 1; p <= r.peaks->count; ++p) {
    const auto k = static_cast<std::size_t>(p - 1);
    EXPECT_GE(c.pLocal[k], 1.0f / 20.0f) << k;
    EXPECT_LE(c.pLocal[k], 1.0f) << k;
    if (r.peaks->peaks[static_cast<std::size_t>(p)].statistic > r.peaks->peaks[line + 1].statistic) line = k;
  }
  ASSERT_GT(r.peaks->count, 0);
  // The line lies within the bandwidth W = p/N = 2/256 of 0.1.
  EXPECT_NEAR(r.peaks->peaks[line + 1].frequency, 0.1f, 2.0f / 256.0f);
  EXPECT_FLOAT_EQ(c.pLocal[line], 1.0f / 20.0f);
  EXPECT_FLOAT_EQ(c.pFamily[line], 1.0f / 20.0f);
}

// Red-noise surrogates take rho from the fit under robust estimation and
// from the data's lag-1 autocorrelation under raw estimation. The two are
// set far apart (rhoFit = 0.8, rhoData = 0): a surrogate of 2000 values
// shows which one drew it, its lag-1 autocorrelation within 0.1 (about
// seven standard errors) of that rho.
TEST(Calibration, RedSurrogatesTakeRhoFromTheBackgroundTheRunUsed) {
  struct Case {
    BackgroundEstimation estimation;
    double rho;
  };
  for (const Case& c : {Case{BackgroundEstimation::robust, 0.8}, Case{BackgroundEstimation::raw, 0.0}}) {
    SCOPED_TRACE(c.rho);
    CalibrationRecords r;
    r.fill(2000, 0.0);
    r.settings.nullHypothesis = NullHypothesis::red;
    r.settings.backgroundEstimation = c.estimation;
    ASSERT_EQ(r.run().status, SpectralRunStatus::completed);
    r.spectrum->rhoFit = 0.8f;
    r.spectrum->rhoData = 0.0f;
    const Calibration cal = r.calibrate_with(1);
    ASSERT_EQ(cal.refusal, CalibrationRefusal::none);
    EXPECT_NEAR(lag_one(r.surrogates->series), c.rho, 0.1);
  }
}

}  // namespace
}  // namespace varnelo
