// Nice axis limits: the worked examples of the rounding, its boundaries and
// the ranges it refuses.
#include "plot/scale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace varnelo {
namespace {

struct Case {
  const char* name;
  float low, high;
  float newLow, step, newHigh;
};

// Each expected axis by hand: w = (high - low)/9 rounded up to the step
// table (1, 1.2, 1.6, 2, 2.5, 3, 4, 5, 6, 8, 10) within its decade, then
// nine steps placed on a multiple of the step.
TEST(Scale, WorkedExamples) {
  const Case cases[] = {
      // w = 0.933 -> step 1; non-negative and 9 >= 8.9, so from 0.
      {"0.5..8.9", 0.5f, 8.9f, 0.0f, 1.0f, 9.0f},
      // w = 0.789 -> step 0.8; 7.2 < 7.3, centred: k = 0; the top is left out.
      {"0.2..7.3", 0.2f, 7.3f, 0.0f, 0.8f, 7.2f},
      // w = 0.878 -> step 1; c = -3.25, k = -4.
      {"-3.2..4.7", -3.2f, 4.7f, -4.0f, 1.0f, 5.0f},
      // w = 0.667 -> step 0.8; non-positive and 7 <= 7.2, so ending at 0.
      {"-7..-1", -7.0f, -1.0f, -7.2f, 0.8f, 0.0f},
      // Negligible range: widened from 0 to 5, w = 0.556 -> step 0.6.
      {"constant 5", 5.0f, 5.0f, 0.0f, 0.6f, 5.4f},
      // Constant 0: 0..1, w = 0.111 -> v = 1.11 rounds up to 1.2, not 1.
      {"constant 0", 0.0f, 0.0f, 0.0f, 0.12f, 1.08f},
      // Constant -5: widened up to 0, w = 0.556 -> step 0.6, ending at 0.
      {"constant -5", -5.0f, -5.0f, -5.4f, 0.6f, 0.0f},
      // Exactly a table step: 0..9 gives w = 1 and stays 1.
      {"0..9", 0.0f, 9.0f, 0.0f, 1.0f, 9.0f},
      // Just above a step: 0..9.1 gives w = 1.011, beyond the 1e-4 slack -> 1.2.
      {"0..9.1", 0.0f, 9.1f, 0.0f, 1.2f, 10.8f},
      // A decade down: 0..0.018 gives w = 0.002 -> step 0.002.
      {"0..0.018", 0.0f, 0.018f, 0.0f, 0.002f, 0.018f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float newLow = -99.0f, step = -99.0f, newHigh = -99.0f;
    std::int32_t flag = -1;
    scale(c.low, c.high, 10, newLow, step, newHigh, flag);
    EXPECT_EQ(flag, 0);
    const float tol = 1e-5f * (1.0f + std::abs(c.newHigh) + std::abs(c.newLow));
    EXPECT_NEAR(newLow, c.newLow, tol);
    EXPECT_NEAR(step, c.step, 1e-6f * (1.0f + c.step));
    EXPECT_NEAR(newHigh, c.newHigh, tol);
  }
}

TEST(Scale, RefusedRangesLeaveTheOutputsAlone) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    float low, high;
    std::int32_t marks;
  } cases[] = {
      {"low above high (no points: the reset limits)", 1.0e6f, -1.0e6f, 10},
      {"one mark", 0.0f, 1.0f, 1},
      {"no marks", 0.0f, 1.0f, 0},
      {"infinite top (would never normalise)", 0.0f, inf, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float newLow = -99.0f, step = -99.0f, newHigh = -99.0f;
    std::int32_t flag = -1;
    scale(c.low, c.high, c.marks, newLow, step, newHigh, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(newLow, -99.0f);
    EXPECT_EQ(step, -99.0f);
    EXPECT_EQ(newHigh, -99.0f);
  }
}

TEST(Scale, NineIntervalsOfATableStep) {
  // Over a spread of ranges: exactly marks - 1 intervals, and a step that is
  // an entry of the table times a power of ten.
  const float ranges[][2] = {{0.001f, 0.37f}, {12.0f, 13.5f}, {-250.0f, 3.0f}, {3.0e-4f, 9.0e4f}, {-1.0f, 1.0f}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(r[1]);
    float newLow = 0.0f, step = 0.0f, newHigh = 0.0f;
    std::int32_t flag = 1;
    scale(r[0], r[1], 10, newLow, step, newHigh, flag);
    ASSERT_EQ(flag, 0);
    EXPECT_NEAR((newHigh - newLow) / step, 9.0f, 1e-4f);
    float v = step;
    while (v < 1.0f) v *= 10.0f;
    while (v >= 10.0f) v /= 10.0f;
    bool inTable = false;
    for (const float u : {1.0f, 1.2f, 1.6f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f}) {
      inTable = inTable || std::abs(v - u) < 1e-3f;
    }
    inTable = inTable || std::abs(v - 10.0f) < 1e-3f;  // a power of ten just below the decade
    EXPECT_TRUE(inTable) << "step " << step;
  }
}

}  // namespace
}  // namespace varnelo
