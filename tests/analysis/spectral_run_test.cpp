// The spectral run: series it refuses before and after the spectrum, and a
// run that lists its peaks.
#include "analysis/spectral_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "analysis/settings.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

// The records of one run.
struct RunRecords {
  std::unique_ptr<TimeSeries> series = std::make_unique<TimeSeries>();
  // The make_unique_for_overwrite records are default-initialised, not value-initialised, so the
  // test does not start them from zeroed contents.
  std::unique_ptr<SpectralRecords> spectral = std::make_unique_for_overwrite<SpectralRecords>();
  std::unique_ptr<BackgroundWork> background = std::make_unique_for_overwrite<BackgroundWork>();
  std::unique_ptr<SpectrumResult> spectrum = std::make_unique_for_overwrite<SpectrumResult>();
  std::unique_ptr<FindpeaksWork> work = std::make_unique_for_overwrite<FindpeaksWork>();
  std::unique_ptr<PeakList> peaks = std::make_unique_for_overwrite<PeakList>();
  AnalysisSettings settings;

  // Settings are reset from the series' own count and dt on each call, so run must come after
  // fill.
  SpectralRunOutcome run() {
    reset_settings(settings, series->count, series->dt);
    return spectral_run(*series, settings, SpectralRunRecords{*spectral, *background, *spectrum, *work, *peaks});
  }
};

// 256 yearly values of sin(2 pi 0.1 t) plus AR(1) noise, with `change`
// applied to them.
template <class F>
void fill(TimeSeries& s, F change) {
  // The fixed seed gives the same deviates, and so the same series, on every run.
  testing_support::NormalDeviates normal(20261212);
  s.count = 256;
  s.dt = 1.0f;
  double r = 0.0;
  // Values are stored from index 1 to count.
  for (std::int32_t t = 1; t <= s.count; ++t) {
    // AR(1) noise with coefficient 0.5: r(t) = 0.5 r(t-1) + e(t).
    r = 0.5 * r + normal.next();
    s.values[t] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 0.1 * t) + r);
  }
  // The change is applied after the base series, so it overwrites chosen values of an otherwise
  // ordinary series.
  change(s);
}

TEST(SpectralRun, RefusesWhatWouldGiveNumbersThatAreNotFinite) {
  struct Case {
    const char* name;
    void (*change)(TimeSeries&);
    RunRefusal expected;
  };
  const Case cases[] = {
      {"a constant series", [](TimeSeries& s) { for (std::int32_t t = 1; t <= s.count; ++t) s.values[t] = 7.5f; },
       RunRefusal::no_variance},
      {"one value of 1e18", [](TimeSeries& s) { s.values[100] = 1.0e18f; }, RunRefusal::not_finite},
      {"one value of 1e30", [](TimeSeries& s) { s.values[100] = 1.0e30f; }, RunRefusal::not_finite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecords r;
    fill(*r.series, c.change);
    r.peaks->count = 5;
    const SpectralRunOutcome outcome = r.run();
    EXPECT_EQ(outcome.status, SpectralRunStatus::refused);
    EXPECT_EQ(outcome.refusal, c.expected);
    // Both refusal reasons point back to option 7.
    EXPECT_EQ(refusal_option(outcome.refusal), 7);
    EXPECT_EQ(r.peaks->count, 5) << "a refused run lists no peaks";
  }
}

TEST(SpectralRun, AnOrdinarySeriesListsItsLine) {
  RunRecords r;
  fill(*r.series, [](TimeSeries&) {});
  const SpectralRunOutcome outcome = r.run();
  // ASSERT stops here if the run did not complete, because the peak list is only checked after a
  // completed run.
  ASSERT_EQ(outcome.status, SpectralRunStatus::completed);
  EXPECT_EQ(outcome.refusal, RunRefusal::none);
  // The spectrum's own report, for the front ends' messages: nothing to say.
  EXPECT_EQ(outcome.spec.outcome, SpecOutcome::completed);
  // Confidence levels 1 to 4 must all come out with status ok.
  for (std::size_t j = 1; j <= 4; ++j) EXPECT_EQ(outcome.spec.confidence.level[j].status, PercentPointStatus::ok);
  bool found = false;
  for (std::int32_t i = 1; i <= r.peaks->count; ++i) {
    // The line at 0.1 counts as found when a peak lies within half the bandwidth; with the start p
    // = 2 that is 0.5 x 4/256, about 0.0078.
    if (std::fabs(r.peaks->peaks[i].frequency - 0.1f) <= 0.5f * r.settings.bandwidth) found = true;
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace varnelo
