// Line detection and reshaping: the line and harmonic bands at a line, at
// the first eligible element and at the top of the range, overlapping
// detections, the strict thresholds, and the runs that reshape nothing.
#include <gtest/gtest.h>

#include "background_fixture.hpp"
#include "spectral/reshape.hpp"

namespace varnelo {
namespace {

using testing::BackgroundCase;
using testing::uniform_values;

constexpr std::int32_t m = 300;

// A run with w = 4, nper = 1, K = 3, reshaping on, background B = 1, s = 2,
// F threshold 6.94, raw spectrum in [0.5, 1.5) (below B s everywhere), F = 0.
struct ReshapeCase : BackgroundCase {
  std::vector<float> raw;
  ReshapeCase() : BackgroundCase(m), raw(uniform_values(m, 0.5f, 1.5f, 17)) {
    run.k = 3;
    run.nper = 1;
    run.reshaping = (1) != 0;
    run.fThreshold = 6.94f;
    run.spectralThreshold = 2.0f;
    result->bandwidthBins = 4;
    set_raw(raw);
    for (std::int32_t i = 1; i <= m; ++i) {
      work->detection[i] = 1.0f;
      result->ftest[i] = 0.0f;
    }
    clear_line_marks(run, *work);
  }
  float s(std::int32_t i) const { return raw[static_cast<std::size_t>(i - 1)]; }
  // A line at i that passes both tests.
  void add_line(std::int32_t i, float power = 50.0f) {
    raw[static_cast<std::size_t>(i - 1)] = power;
    result->specraw0[i] = power;
    result->specresh0[i] = power;
    result->harmonic0[i] = power;
    result->ftest[i] = 100.0f;
  }
  void expect_unchanged_except(std::int32_t lo, std::int32_t hi) const {
    for (std::int32_t i = 1; i <= m; ++i) {
      if (i >= lo && i <= hi) continue;
      EXPECT_EQ(result->specresh0[i], s(i)) << i;
      EXPECT_EQ(result->harmonic0[i], s(i)) << i;
    }
  }
};

TEST(Reshape, LineAtElement100) {
  // Line band 98..102 takes (S(97) + S(103))/2; harmonic band 99..101
  // takes the sum of S(98..102) divided by 3.
  ReshapeCase c;
  c.add_line(100);
  detect_and_reshape(c.run, *c.work, *c.result);
  const float a = (c.s(97) + c.s(103)) / 2.0f;
  float p = 0.0f;
  for (std::int32_t j = 98; j <= 102; ++j) p += c.s(j);
  for (std::int32_t j = 98; j <= 102; ++j) EXPECT_EQ(c.result->specresh0[j], a) << j;
  EXPECT_EQ(c.result->harmonic0[98], a);
  EXPECT_EQ(c.result->harmonic0[102], a);
  for (std::int32_t j = 99; j <= 101; ++j) EXPECT_EQ(c.result->harmonic0[j], p / 3.0f) << j;
  c.expect_unchanged_except(98, 102);
  EXPECT_EQ(c.work->lineMark[100], 1);
  EXPECT_EQ(c.work->lineMark[99], 0);
  for (std::int32_t j = 98; j <= 102; ++j) EXPECT_EQ(c.work->doneMark[j], 1) << j;
  EXPECT_EQ(c.work->doneMark[97], 0);
}

TEST(Reshape, LineAtFirstEligibleElement) {
  // i = w = 4: line band max(2, 5)..6 = 5..6, harmonic band 4..5; element 4
  // of specresh0 keeps its raw value.
  ReshapeCase c;
  c.add_line(4);
  detect_and_reshape(c.run, *c.work, *c.result);
  const float a = (c.s(4) + c.s(7)) / 2.0f;
  const float p = c.s(5) + c.s(6);
  EXPECT_EQ(c.result->specresh0[4], c.s(4));
  EXPECT_EQ(c.result->specresh0[5], a);
  EXPECT_EQ(c.result->specresh0[6], a);
  EXPECT_EQ(c.result->harmonic0[4], p / 2.0f);
  EXPECT_EQ(c.result->harmonic0[5], p / 2.0f);
  EXPECT_EQ(c.result->harmonic0[6], a);
  c.expect_unchanged_except(4, 6);
}

TEST(Reshape, LineAtTopOfRange) {
  // i = M: line band M - 2..M - 1 (hi stops below M so that S(hi + 1)
  // exists), harmonic band M - 1..M.
  ReshapeCase c;
  c.add_line(m);
  detect_and_reshape(c.run, *c.work, *c.result);
  const float a = (c.s(m - 3) + c.s(m)) / 2.0f;
  const float p = c.s(m - 2) + c.s(m - 1);
  EXPECT_EQ(c.result->specresh0[m - 2], a);
  EXPECT_EQ(c.result->specresh0[m - 1], a);
  EXPECT_EQ(c.result->specresh0[m], c.s(m));
  EXPECT_EQ(c.result->harmonic0[m - 2], a);
  EXPECT_EQ(c.result->harmonic0[m - 1], p / 2.0f);
  EXPECT_EQ(c.result->harmonic0[m], p / 2.0f);
  c.expect_unchanged_except(m - 2, m);
}

TEST(Reshape, SecondLineInsideFirstBandIsSkipped) {
  // Lines at 100 and 102: 102 lies in the band 98..102 already reshaped.
  ReshapeCase c;
  c.add_line(100);
  c.add_line(102, 40.0f);
  detect_and_reshape(c.run, *c.work, *c.result);
  EXPECT_EQ(c.work->lineMark[102], 1);
  const float a = (c.s(97) + c.s(103)) / 2.0f;
  float p = 0.0f;
  for (std::int32_t j = 98; j <= 102; ++j) p += c.s(j);
  for (std::int32_t j = 98; j <= 102; ++j) EXPECT_EQ(c.result->specresh0[j], a) << j;
  EXPECT_EQ(c.result->harmonic0[102], a);
  for (std::int32_t j = 99; j <= 101; ++j) EXPECT_EQ(c.result->harmonic0[j], p / 3.0f) << j;
  c.expect_unchanged_except(98, 102);
}

TEST(Reshape, BothTestsAreStrict) {
  // F equal to the threshold, or S equal to B s, is no line; one test
  // alone is not enough.
  ReshapeCase c;
  c.add_line(50);
  c.result->ftest[50] = 6.94f;  // F not above the threshold
  c.add_line(150, 2.0f);        // S = B s exactly
  c.result->ftest[200] = 100.0f;  // F passes, S below B s
  detect_and_reshape(c.run, *c.work, *c.result);
  for (std::int32_t i = 1; i <= m; ++i) EXPECT_EQ(c.work->lineMark[i], 0) << i;
  c.expect_unchanged_except(0, -1);
}

TEST(Reshape, HarmonicAssumptionLetsFDecideAlone) {
  // B = 0 and s = 0: any positive S passes the spectral test.
  ReshapeCase c;
  c.run.spectralThreshold = 0.0f;
  for (std::int32_t i = 1; i <= m; ++i) c.work->detection[i] = 0.0f;
  c.result->ftest[200] = 100.0f;
  detect_and_reshape(c.run, *c.work, *c.result);
  EXPECT_EQ(c.work->lineMark[200], 1);
  EXPECT_EQ(c.result->specresh0[200], (c.s(197) + c.s(203)) / 2.0f);
}

TEST(Reshape, RunsThatReshapeNothing) {
  // No line; reshaping off; one taper; bandwidthBins 0 or above M: the
  // reshaped and harmonic spectra stay equal to specraw0.
  struct Off {
    const char* what;
    bool line;
    std::int32_t reshaping;
    std::int32_t k;
    std::int32_t w;
  };
  const Off cases[] = {{"no line", false, 1, 3, 4},
                       {"reshaping off", true, 0, 3, 4},
                       {"one taper", true, 1, 1, 4},
                       {"zero bandwidth", true, 1, 3, 0},
                       {"bandwidth above M", true, 1, 3, m + 1}};
  for (const Off& o : cases) {
    ReshapeCase c;
    if (o.line) c.add_line(100);
    c.run.reshaping = (o.reshaping) != 0;
    c.run.k = o.k;
    c.result->bandwidthBins = o.w;
    detect_and_reshape(c.run, *c.work, *c.result);
    for (std::int32_t i = 1; i <= m; ++i) {
      ASSERT_EQ(c.result->specresh0[i], c.result->specraw0[i]) << o.what << ", " << i;
      ASSERT_EQ(c.result->harmonic0[i], c.result->specraw0[i]) << o.what << ", " << i;
      ASSERT_EQ(c.work->doneMark[i], 0) << o.what;
    }
  }
}

TEST(Reshape, ClearLineMarks) {
  ReshapeCase c;
  c.add_line(100);
  detect_and_reshape(c.run, *c.work, *c.result);
  clear_line_marks(c.run, *c.work);
  for (std::int32_t i = 1; i <= m; ++i) {
    ASSERT_EQ(c.work->lineMark[i], 0);
    ASSERT_EQ(c.work->doneMark[i], 0);
  }
}

}  // namespace
}  // namespace varnelo
