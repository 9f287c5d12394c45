// Chi-square percent points, the confidence factors and the F critical
// values against published quantiles and closed forms, and the statuses of
// chsppf's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "spectral/confidence.hpp"

namespace varnelo {
namespace {

// conf(j) = chi2_2K(P_j) / 2K for P = 0.5, 0.9, 0.95, 0.99. For K = 1 the
// quantile is -2 ln(1 - P) (an exponential), so conf = ln 2, ln 10, ln 20,
// ln 100; K = 3 and K = 8 from published chi-square tables (6 and 16
// degrees of freedom: 5.3481, 10.6446, 12.5916, 16.8119 and 15.3382,
// 23.5418, 26.2962, 31.9999).
TEST(ConfidenceFactors, MatchChiSquareQuantilesForOneThreeAndEightTapers) {
  struct Case {
    std::int32_t k;
    float conf[4];
  };
  const Case cases[] = {
      {1, {0.6931f, 2.3026f, 2.9957f, 4.6052f}},
      {3, {0.8914f, 1.7741f, 2.0986f, 2.8020f}},
      {8, {15.3382f / 16, 23.5418f / 16, 26.2962f / 16, 31.9999f / 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    Array1<float, 4> conf;
    const ConfidenceReport report = spectral_confidence(c.k, conf);
    for (std::size_t j = 1; j <= 4; ++j) {
      EXPECT_NEAR(conf[j], c.conf[j - 1], 0.6e-4) << "level " << j;
      EXPECT_EQ(report.level[j].status, PercentPointStatus::ok) << "level " << j;
    }
  }
}

TEST(Chsppf, MedianOfTwoDegreesAndZeroProbability) {
  EXPECT_NEAR(chsppf(0.5f, 2).value, 2.0 * std::log(2.0), 0.5e-4);  // 1.3863
  // Odd degrees of freedom: chi2_1(0.95) = 1.96^2 = 3.8415, chi2_5(0.99) = 15.0863.
  EXPECT_NEAR(chsppf(0.95f, 1).value, 3.8415f, 1e-4);
  EXPECT_NEAR(chsppf(0.99f, 5).value, 15.0863f, 1e-4);
  const PercentPoint zero = chsppf(0.0f, 6);
  EXPECT_EQ(zero.value, 0.0f);
  EXPECT_EQ(zero.status, PercentPointStatus::ok);
}

// Refused arguments, and with 1000 degrees of freedom Gamma(500) overflows
// so that the series cannot settle: each gives 0 with its status and the
// arguments that the caller's message names.
TEST(Chsppf, FailuresGiveZeroWithTheirStatusAndArguments) {
  struct Case {
    const char* name;
    float p;
    std::int32_t nu;
    PercentPointStatus status;
  };
  const Case cases[] = {
      {"P above 1", 1.5f, 4, PercentPointStatus::probabilityOutOfRange},
      {"P negative", -0.25f, 4, PercentPointStatus::probabilityOutOfRange},
      {"P equal to 1", 1.0f, 4, PercentPointStatus::probabilityOutOfRange},
      {"P out of range and nu zero", 2.0f, 0, PercentPointStatus::probabilityOutOfRange},
      {"nu zero", 0.5f, 0, PercentPointStatus::nonPositiveDegrees},
      {"nu negative", 0.9f, -16, PercentPointStatus::nonPositiveDegrees},
      {"series does not settle", 0.5f, 1000, PercentPointStatus::seriesNotConverged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PercentPoint point = chsppf(c.p, c.nu);
    EXPECT_EQ(point.value, 0.0f);
    EXPECT_EQ(point.status, c.status);
    EXPECT_EQ(point.p, c.p);
    EXPECT_EQ(point.nu, c.nu);
  }
}

// Without tapers there are no degrees of freedom: all four factors fail in
// order and are left 0 (0/0 after the division by nu = 0 is NaN).
TEST(ConfidenceFactors, NoTaperReportsEveryLevel) {
  Array1<float, 4> conf;
  const ConfidenceReport report = spectral_confidence(0, conf);
  const float level[4] = {0.5f, 0.9f, 0.95f, 0.99f};
  for (std::size_t j = 1; j <= 4; ++j) {
    EXPECT_EQ(report.level[j].status, PercentPointStatus::nonPositiveDegrees) << j;
    EXPECT_EQ(report.level[j].p, level[j - 1]) << j;
    EXPECT_EQ(report.level[j].nu, 0) << j;
    EXPECT_TRUE(std::isnan(conf[j])) << j;
  }
}

// F(2, 2c) quantiles have the closed form c ((1 - P)^(-1/c) - 1); the table
// holds them rounded to at most four significant digits.
TEST(FCriticalValues, ColumnsFollowTheClosedFormForTwoToEightTapers) {
  const double level[6] = {0.5, 0.9, 0.95, 0.99, 0.995, 0.999};
  for (std::int32_t k = 2; k <= 8; ++k) {
    SCOPED_TRACE(k);
    Array1<float, 6> fconf;
    ASSERT_TRUE(f_critical_values(k, fconf));
    const double c = k - 1;
    for (std::size_t j = 1; j <= 6; ++j) {
      const double exact = c * (std::pow(1.0 - level[j - 1], -1.0 / c) - 1.0);
      EXPECT_NEAR(fconf[j], exact, 0.006) << "level " << level[j - 1];
    }
  }
  Array1<float, 6> fconf;
  fconf.fill(-1.0f);
  EXPECT_FALSE(f_critical_values(1, fconf));
  EXPECT_FALSE(f_critical_values(9, fconf));
  EXPECT_EQ(fconf[1], -1.0f);  // left as it was
}

TEST(FCriticalValues, ThreeTapersGiveTheFourDegreesColumn) {
  Array1<float, 6> fconf;
  ASSERT_TRUE(f_critical_values(3, fconf));
  const float want[6] = {0.828f, 4.32f, 6.94f, 18.0f, 26.28f, 61.25f};
  for (std::size_t j = 1; j <= 6; ++j) EXPECT_EQ(fconf[j], want[j - 1]);
}

TEST(DetectionThresholds, LevelIndexSelectsFactorsAndClamps) {
  Array1<float, 4> conf;
  Array1<float, 6> fconf;
  for (std::size_t j = 1; j <= 4; ++j) conf[j] = 10.0f * static_cast<float>(j);
  for (std::size_t j = 1; j <= 6; ++j) fconf[j] = 100.0f * static_cast<float>(j);
  struct Case {
    std::int32_t index;
    float f;
    float s;
  };
  // 99.5 and 99.9 % use the 99 % spectral factor; outside 1..6 the nearest end.
  const Case cases[] = {{1, 100, 10}, {3, 300, 30}, {4, 400, 40}, {5, 500, 40},
                        {6, 600, 40}, {0, 100, 10}, {9, 600, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(f_threshold(fconf, c.index), c.f);
    EXPECT_EQ(spectral_threshold_factor(conf, true, SignalAssumption::harmonic_or_narrowband, c.index), c.s);
    EXPECT_EQ(spectral_threshold_factor(conf, true, SignalAssumption::narrowband, c.index), c.s);
  }
  EXPECT_EQ(spectral_threshold_factor(conf, true, SignalAssumption::harmonic, 3), 0.0f);  // harmonic assumption
  EXPECT_EQ(spectral_threshold_factor(conf, false, SignalAssumption::harmonic_or_narrowband, 3), 0.0f);  // reshaping off
}

}  // namespace
}  // namespace varnelo
