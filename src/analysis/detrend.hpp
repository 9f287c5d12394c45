// The growth curve of a series and its indices: a curve fitted to the
// values (their mean, a straight line, a modified negative exponential or
// a cubic smoothing spline) and the values' ratio to it or difference from
// it, as tree-ring standardisation makes them before a spectral analysis.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "analysis/settings_choice.hpp"
#include "records/analysis_settings.hpp"

namespace varnelo {

// The curve fitted to a series, with its parameters in time units from the
// first value (t = (i-1) dt for value i).
struct GrowthCurve {
  // The curve asked for was fitted (or, for negexp, its fallback): when
  // false, `reason` says why and the curve values are not set.
  bool fitted = false;
  std::string reason;
  DetrendCurve used = DetrendCurve::none;
  double mean = 0.0;                       // mean: y = mean
  double intercept = 0.0, slope = 0.0;     // linear: y = intercept + slope t
  double a = 0.0, b = 0.0, k = 0.0;        // negexp: y = a e^(-b t) + k
  double splineLength = 0.0;               // spline: wavelength of 50 % response (time units)
  double splineLambda = 0.0;               // spline: smoothing parameter, in units of dt^3
  // The curve at each value, in 64-bit: set by detrend once the indices
  // are taken against it; empty otherwise.
  std::vector<double> values;
};

// Fits the curve `choice.curve` to values y(1..n) (values[0..n-1]) spaced
// `dt` apart and writes it at each value into curve[0..n-1] (at least n
// numbers), in 64-bit. A negexp is the least-squares curve among a > 0,
// b > 0, k >= 0; one that fails, or fits no better than its fallback, falls
// back to the least-squares line when the line's slope is negative or zero,
// else to the mean; `used` names the curve written. Refused, with the reason: values
// not finite, dt not positive, fewer values than the curve needs (1 for the
// mean, 2 for the line, 3 for negexp and spline), a spline length not
// finite or below two time steps.
GrowthCurve fit_growth_curve(std::span<const float> values, double dt, const DetrendChoice& choice,
                             std::span<double> curve);

// The indices of values y(1..n) against the curve of `choice`, into
// indices[0..n-1] (at least n numbers): y / curve (ratio) or y - curve
// (difference), formed in 64-bit and rounded to 32 bits. Refused, with the
// reason, where fit_growth_curve refuses, where a ratio's curve reaches
// zero or below, and where an index is not finite as a 32-bit number. The
// curve `none` copies the values.
GrowthCurve detrend(std::span<const float> values, double dt, const DetrendChoice& choice, std::span<float> indices);

}  // namespace varnelo
