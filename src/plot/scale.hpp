// Nice axis limits: a range split into a fixed number of intervals of a
// rounded step (1, 1.2, 1.6, 2, 2.5, 3, 4, 5, 6, 8 or 10 times a power of ten).
#pragma once

#include <cstdint>

namespace varnelo {

// scale: limits newLow..newHigh that split the data range low..high into
// marks - 1 intervals of a rounded step, in 32-bit floats.
//   in:  low, high (the data range), marks (the number of tick marks, > 1);
//   out: newLow, step, newHigh; flag 0 when they were computed, 1 when
//        low > high or marks <= 1 (the outputs are then left untouched);
//        also 1 for an infinite or NaN range, which has no rounded step.
// The axis starts at 0 for non-negative data whose top the span covers, and
// ends at 0 for non-positive data whose bottom the span covers. A range that
// is negligible against its top (relative width <= 5e-6) is widened from 0.
// Examples: 0.5..8.9 gives 0..9 in steps of 1; 0.2..7.3 gives 0..7.2 in
// steps of 0.8 (the top is not widened); a constant 0 gives 0..1.08.
void scale(float low, float high, std::int32_t marks, float& newLow, float& step, float& newHigh,
           std::int32_t& flag);

}  // namespace varnelo
