// One series' run with a detrending: the run analyses the indices (its
// spectrum is that of the indices run without a curve), names the curve
// used, refuses a ratio where the curve reaches zero, and finds indices
// without variance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "analysis/detrend.hpp"
#include "analysis/series_run.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

// The records of one run.
struct RunRecords : SeriesRecords {
  SeriesRun run(std::span<const float> values, const SettingsChoice& choice) {
    return run_series(values, 1.0f, "grown", choice, run_records());
  }
};

// Ring widths of a tree: a juvenile decline 1.5 e^(-0.02 t) + 0.4 times
// (1 + a 0.1 sinusoid of 11 years + AR(1) noise).
std::vector<float> ring_widths(std::int32_t n) {
  testing_support::NormalDeviates normal(4711);
  std::vector<float> y(static_cast<std::size_t>(n));
  double r = 0.0;
  for (std::int32_t t = 0; t < n; ++t) {
    r = 0.4 * r + 0.05 * normal.next();
    const double growth = 1.5 * std::exp(-0.02 * t) + 0.4;
    y[static_cast<std::size_t>(t)] =
        static_cast<float>(growth * (1.0 + 0.1 * std::sin(2.0 * std::numbers::pi * t / 11.0) + r));
  }
  return y;
}

TEST(SeriesRunDetrend, AnalysesTheIndices) {
  const std::vector<float> y = ring_widths(300);
  for (const DetrendCurve curve : {DetrendCurve::negexp, DetrendCurve::spline, DetrendCurve::linear}) {
    SCOPED_TRACE(static_cast<int>(curve));
    SettingsChoice choice;
    choice.detrend.curve = curve;
    RunRecords detrended;
    const SeriesRun run = detrended.run(y, choice);
    ASSERT_TRUE(run.analysed) << run.reason;
    EXPECT_EQ(run.detrendUsed, curve);
    EXPECT_TRUE(run.growthCurve.fitted);

    std::vector<float> indices(y.size());
    ASSERT_TRUE(detrend(y, 1.0, choice.detrend, indices).fitted);
    RunRecords plain;
    const SeriesRun again = plain.run(indices, SettingsChoice{});
    ASSERT_TRUE(again.analysed);
    EXPECT_EQ(again.detrendUsed, DetrendCurve::none);
    // The series the run left behind is the indices, and so is everything
    // computed from it.
    for (std::size_t i = 0; i < y.size(); ++i) ASSERT_EQ(detrended.series->values[i + 1], indices[i]);
    const SpectrumResult& a = *detrended.spectrum;
    const SpectrumResult& b = *plain.spectrum;
    ASSERT_EQ(a.frequencyCount, b.frequencyCount);
    // A run fills elements 1..M, M = frequencyCount - 1.
    for (std::int32_t k = 1; k < a.frequencyCount; ++k) {
      ASSERT_EQ(a.specraw0[k], b.specraw0[k]) << k;
      ASSERT_EQ(a.specback0[k], b.specback0[k]) << k;
    }
    EXPECT_EQ(detrended.peaks->count, plain.peaks->count);
  }
}

TEST(SeriesRunDetrend, RefusalsCarryTheirReason) {
  // A straight decline, exact in binary, crossing zero at t = 96.5: its
  // line is at or below zero from value 98 (t = 97) on.
  std::vector<float> line(120);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = 6.03125f - 0.0625f * static_cast<float>(i);
  SettingsChoice choice;
  choice.detrend.curve = DetrendCurve::linear;
  RunRecords records;
  SeriesRun run = records.run(line, choice);
  EXPECT_FALSE(run.analysed);
  EXPECT_EQ(run.detrendUsed, DetrendCurve::linear);
  EXPECT_EQ(run.reason, "the linear curve reaches zero or below at value 98: the ratio to it is undefined (the "
                        "difference index takes it)");
  // Its differences from the line are all zero: the indices have no
  // variance, which the run's check finds after the detrending.
  choice.detrend.index = IndexKind::difference;
  run = records.run(line, choice);
  EXPECT_FALSE(run.analysed);
  EXPECT_EQ(run.detrendUsed, DetrendCurve::linear);
  EXPECT_EQ(run.reason, "the series has no variance: all its values are equal");
  // A series too short for the analysis keeps the run's own reason.
  const std::vector<float> two = {1.0f, 2.0f};
  choice.detrend.curve = DetrendCurve::spline;
  run = records.run(two, choice);
  EXPECT_EQ(run.detrendUsed, DetrendCurve::none);
  EXPECT_EQ(run.reason, "the series has fewer than 3 values");
}

}  // namespace
}  // namespace varnelo
