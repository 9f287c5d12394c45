// Nice axis limits for the plot displays.
#include "plot/scale.hpp"

#include <array>
#include <cmath>

namespace varnelo {

namespace {

// The constants of the rounding, in 32-bit floats.
constexpr float ZERO = 0.0f;
constexpr float ONE = 1.0f;
constexpr float TEN = 10.0f;
constexpr float HALF = 0.5f;
constexpr float TOL = 5.0e-6f;   // relative width below which a range counts as one value
constexpr float BIAS = 1.0e-4f;  // slack when comparing with the step table and truncating
// The rounded steps within one decade, smallest first.
constexpr int NUNIT = 11;
constexpr std::array<float, NUNIT> UNIT = {1.0f, 1.2f, 1.6f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f};

}  // namespace

void scale(float low, float high, std::int32_t marks, float& newLow, float& step, float& newHigh,
           std::int32_t& flag) {
  flag = 1;
  if (low > high || marks <= 1) return;
  flag = 0;

  const float intervals = static_cast<float>(marks - 1);
  float a = high;  // top and bottom of the range to cover
  float b = low;

  // A range negligible against its top is widened from zero.
  const float magnitude = high == ZERO ? ONE : std::fabs(high);
  if ((high - low) / magnitude <= TOL) {
    if (high < ZERO) {
      a = ZERO;
    } else if (high == ZERO) {
      a = ONE;
    } else {
      b = ZERO;
    }
  }

  // The raw step w, normalised to 1 <= v < 10, rounded up to a unit of the
  // table and carried back to w's power of ten.
  const float w = (a - b) / intervals;
  // Guard of our own: an infinite or NaN range (an overflowed spectrum) has
  // no decade to normalise into; it is reported like an empty range instead
  // of looping for ever.
  if (!(w > ZERO) || !std::isfinite(w)) {
    flag = 1;
    return;
  }
  float v = w;
  while (v < ONE) v *= TEN;
  while (v >= TEN) v /= TEN;
  float unit = UNIT[NUNIT - 1];
  for (const float u : UNIT) {
    if (v - BIAS <= u) {
      unit = u;
      break;
    }
  }
  step = w * unit / v;

  // Centre the span of all intervals on the range, on a multiple of step.
  const float span = step * intervals;
  const float c = ((a + b - span) / step + ONE) * HALF;
  float k = std::trunc(c - BIAS);
  if (c < ZERO) k -= ONE;
  newLow = k * step;
  if (b >= ZERO && span >= a) newLow = ZERO;
  newHigh = newLow + span;
  if (a <= ZERO && -b <= span) {
    newLow = -span;
    newHigh = ZERO;
  }
}

}  // namespace varnelo
