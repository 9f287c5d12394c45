// Series beyond the dialogue's capacities: the records of the command line
// and the module follow the longest series run on them, a long series is
// analysed with padding and its line found, and the dialogue's limits stay
// where its records put them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "analysis/run_refusal.hpp"
#include "analysis/series_outcome.hpp"
#include "analysis/settings.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

// n values of a sin(2 pi f t) in unit white noise, t = 0..n-1.
std::vector<float> line_in_noise(std::int32_t n, double f, double a, std::uint64_t seed) {
  testing_support::NormalDeviates normal(seed);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (std::int32_t t = 0; t < n; ++t) {
    x[static_cast<std::size_t>(t)] =
        static_cast<float>(a * std::sin(2.0 * std::numbers::pi * f * t + 0.3) + normal.next());
  }
  return x;
}

TEST(LongSeries, RecordsFollowTheLongestSeriesRunOnThem) {
  SeriesRecords records;
  const SettingsChoice choice;
  // (n, values held after, transform held after): the transform of the
  // default run holds twice the series (at least 1024 points, a power of
  // two); a shorter series leaves the records as they were.
  struct Case {
    std::int32_t n;
    std::int32_t values;
    std::int32_t transform;
  };
  for (const Case c : {Case{500, 500, 1024}, Case{100000, 100000, 262144}, Case{700, 100000, 262144}}) {
    ASSERT_TRUE(records.fit(record_sizes(c.n, choice, false))) << c.n;
    EXPECT_EQ(records.held.values, c.values) << c.n;
    EXPECT_EQ(records.held.transform, c.transform) << c.n;
    EXPECT_EQ(records.series->values.size(), static_cast<std::size_t>(c.values)) << c.n;
    EXPECT_EQ(records.spectrum->specraw0.size(), static_cast<std::size_t>(c.transform)) << c.n;
    EXPECT_EQ(records.spectral->fourier.buffer.size(), 2 * static_cast<std::size_t>(c.transform)) << c.n;
  }
}

// A line half a bin from the unpadded grid, in a series four times the
// dialogue's longest: found at 99 % with padding by two, within a quarter
// of the unpadded bin, and rebuilt by the reconstruction.
TEST(LongSeries, LineOfASeriesBeyondTheDialogueIsFoundAndRebuilt) {
  const std::int32_t n = 1 << 17;
  const double f = (13107.0 + 0.5) / n;
  const std::vector<float> x = line_in_noise(n, f, 0.3, 20261213);
  SeriesRecords records;
  SettingsChoice choice;
  choice.signalAssumption = SignalAssumption::harmonic;
  choice.nullHypothesis = NullHypothesis::locally_white;
  OutcomeRequest request;
  request.reconstructLevel = 99;
  const SeriesOutcome out = analyse_series(x, 1.0f, "long", choice, request, records);
  ASSERT_TRUE(out.analysed) << out.reason;
  EXPECT_EQ(out.settings.padFactor, 2);
  EXPECT_EQ(out.spectrum.specraw0.size(), static_cast<std::size_t>(n));  // 2^18 points, 2^17 bins
  bool found = false;
  for (const OutcomePeak& p : out.peaks) {
    if (p.level == 99.0f && std::fabs(p.frequency - f) <= 0.25 / n) found = p.reconstructed;
  }
  EXPECT_TRUE(found);
  ASSERT_EQ(out.reconstruction.size(), static_cast<std::size_t>(n));
  // The rebuilt line against the true one over the middle half: its
  // amplitude 0.3 in unit noise, rebuilt to within a fifth of it (the
  // envelope's 500 knots let in the noise of about 500 bins around it).
  double misfit = 0.0;
  for (std::int32_t t = n / 4; t < 3 * n / 4; ++t) {
    const double truth = 0.3 * std::sin(2.0 * std::numbers::pi * f * t + 0.3);
    misfit += std::pow(out.reconstruction[static_cast<std::size_t>(t)] - truth, 2.0);
  }
  EXPECT_LT(std::sqrt(misfit / (n / 2)), 0.3 / 5.0);
}

// The dialogue's settings keep its limits: 32768 values and transforms of
// 32768 points; the run-sized settings take a series beyond them.
TEST(LongSeries, DialogueLimitsStayWithItsSettings) {
  TimeSeries s;
  s.dt = 1.0f;
  ASSERT_TRUE(s.values.resize(40000));
  for (std::int32_t t = 1; t <= 40000; ++t) s.values[t] = static_cast<float>(t % 7);
  AnalysisSettings a;
  for (const std::int32_t n : {32768, 32769}) {
    s.count = n;
    reset_settings(a, n, s.dt);
    EXPECT_EQ(a.limits.seriesValues, spectralSeriesLimit);
    EXPECT_EQ(check_run(s, a), n > 32768 ? RunRefusal::too_many_values : RunRefusal::none) << n;
  }
  s.count = 32768;
  a.padFactor = 2;
  EXPECT_EQ(check_run(s, a), RunRefusal::padding_out_of_range);
  a.limits = runSizedLimits;
  EXPECT_EQ(check_run(s, a), RunRefusal::none);
  s.count = 40000;
  EXPECT_EQ(check_run(s, a), RunRefusal::none);
}

}  // namespace
}  // namespace varnelo
