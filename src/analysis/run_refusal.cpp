// The checks before a run.
#include "analysis/run_refusal.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/settings.hpp"
#include "spectral/spec.hpp"

namespace varnelo {
namespace {

constexpr std::int32_t kShortestSeries = 3;
constexpr std::int32_t kMaxTapers = 8;

}  // namespace

// Checks run in a fixed order and the first failure is returned: N = 2 with K = 9 gives
// too_few_values, not tapers_out_of_range.
RunRefusal check_run(const TimeSeries& series, const AnalysisSettings& a) {
  const std::int32_t n = series.count;
  if (n < kShortestSeries) return RunRefusal::too_few_values;
  if (n > a.limits.seriesValues) return RunRefusal::too_many_values;
  // The negated comparison also refuses a NaN dt, and isfinite refuses +infinity.
  if (!(series.dt > 0.0f) || !std::isfinite(series.dt)) return RunRefusal::time_not_increasing;
  // K may not exceed N: K = 5 with N = 4 is refused.
  if (a.taperCount < 1 || a.taperCount > kMaxTapers || a.taperCount > n) return RunRefusal::tapers_out_of_range;
  // The jackknife leaves one taper out in turn: one taper leaves none.
  if (a.jackknife && a.taperCount < 2) return RunRefusal::jackknife_one_taper;
  if (check_time_bandwidth(a.timeBandwidth, n) != SettingRefusal::none) return RunRefusal::resolution_out_of_range;
  // The short-circuit keeps transform_length from being called with a factor that pad_factor_valid
  // rejects.
  if (!pad_factor_valid(a.padFactor) || transform_length(n, a.padFactor) > a.limits.transformLength) {
    return RunRefusal::padding_out_of_range;
  }
  if (band_bins(transform_length(n, a.padFactor), series.dt, a.fmin, a.fmax).m < 1) return RunRefusal::empty_band;
  // Equal values have no variance: the spectrum would be 0/0 throughout.
  const float first = series.values[1];
  bool varies = false;
  // The loop stops at the first value that differs from the first; a NaN anywhere compares
  // unequal, so it counts as variance.
  for (std::int32_t t = 2; t <= n && !varies; ++t) varies = series.values[t] != first;
  if (!varies) return RunRefusal::no_variance;
  return RunRefusal::none;
}

// check_run never returns not_finite; its text serves refusals made once a run has given a
// non-finite number.
std::string_view refusal_text(RunRefusal r) {
  switch (r) {
    case RunRefusal::none: return {};
    case RunRefusal::too_few_values: return "the series has fewer than 3 values";
    case RunRefusal::too_many_values: return "the series has more than 32768 values";
    case RunRefusal::time_not_increasing: return "the time values of the series do not increase";
    case RunRefusal::tapers_out_of_range: return "the number of tapers must lie between 1 and 8 and not exceed N";
    case RunRefusal::jackknife_one_taper: return "the jackknife needs at least 2 tapers";
    case RunRefusal::resolution_out_of_range: return "the resolution must be at least 1 and below N/2";
    case RunRefusal::padding_out_of_range:
      return "the padding factor must be 1, 2, 4 or 8 and keep the transform within 32768 values";
    case RunRefusal::empty_band: return "the frequency band holds no frequency of the spectrum's grid";
    case RunRefusal::no_variance: return "the series has no variance: all its values are equal";
    case RunRefusal::not_finite:
      return "the spectrum of the series is not finite: its values are too large for the analysis";
  }
  return {};
}

namespace {

// The largest magnitude of the series' values.
float largest_magnitude(const TimeSeries& series) {
  // A NaN value is passed over here, since std::max keeps the current largest when the comparison
  // with NaN is false.
  float largest = 0.0f;
  for (std::int32_t t = 1; t <= series.count; ++t) largest = std::max(largest, std::fabs(series.values[t]));
  return largest;
}

}  // namespace

// A not_finite refusal over values all below 1 in magnitude gets the rescaling advice; a padding
// refusal is spelt out with numbers; every other refusal uses refusal_text as it stands.
std::string refusal_reason(RunRefusal r, const TimeSeries& series, const AnalysisSettings& settings) {
  // Values below 1 in magnitude that give no finite spectrum are too small:
  // their squares fall below the smallest 32-bit number (about 1.2e-38).
  if (r == RunRefusal::not_finite && largest_magnitude(series) < 1.0f) {
    return "the spectrum of the series is not finite: its values are too small for the analysis (their squares "
           "fall below the smallest 32-bit number): rescale them, for instance to unit standard deviation";
  }
  if (r != RunRefusal::padding_out_of_range) return std::string(refusal_text(r));
  const std::int32_t f = settings.padFactor;
  // An invalid factor is named on its own, without a transform length computed from it.
  if (!pad_factor_valid(f)) return "the padding factor " + std::to_string(f) + " is not 1, 2, 4 or 8";
  const std::int32_t n = series.count;
  // For a valid factor, the text names the padded length, the limit from
  // settings.limits.transformLength, and largest_pad_factor for this N against that same limit.
  return "padding by " + std::to_string(f) + " makes a transform of " + std::to_string(transform_length(n, f)) +
         " values, beyond the " + std::to_string(settings.limits.transformLength) +
         " a transform takes: the largest padding factor for " + std::to_string(n) + " values is " +
         std::to_string(largest_pad_factor(n, settings.limits.transformLength));
}

// Every enumerator has a case here, so the return after the switch is reached only for a value
// outside them.
std::int32_t refusal_option(RunRefusal r) {
  switch (r) {
    case RunRefusal::none:
    case RunRefusal::padding_out_of_range: return 0;
    case RunRefusal::too_few_values:
    case RunRefusal::too_many_values:
    case RunRefusal::time_not_increasing:
    case RunRefusal::no_variance:
    case RunRefusal::not_finite: return 7;
    case RunRefusal::tapers_out_of_range:
    case RunRefusal::jackknife_one_taper:
    case RunRefusal::resolution_out_of_range: return 1;
    case RunRefusal::empty_band: return 4;
  }
  return 0;
}

}  // namespace varnelo
