// The checks a run makes before it starts: a series or settings that the
// analysis cannot take are refused with a reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/shared_records.hpp"

namespace varnelo {

enum class RunRefusal : std::uint8_t {
  none,
  too_few_values,         // fewer than 3 values
  too_many_values,        // more than the 32768 a spectral run takes
  time_not_increasing,    // dt not positive and finite
  tapers_out_of_range,    // K outside 1..8, or above N
  jackknife_one_taper,    // jackknife limits asked for with K = 1
  resolution_out_of_range,  // p below 1, or not below N/2
  padding_out_of_range,   // padding factor not 1, 2, 4 or 8, or the padded
                          // transform longer than the 32768 values it takes
  empty_band,             // the band fmin..fmax holds no frequency of the grid
  no_variance,            // every value the same: nothing to analyse
  not_finite,             // the run gave a number that is not finite
};

// The first reason the series and settings cannot be analysed, or none.
RunRefusal check_run(const TimeSeries& series, const AnalysisSettings& settings);

// The reason in words ("the series has fewer than 3 values").
std::string_view refusal_text(RunRefusal r);

// The reason in words for this series and settings: refusal_text, except
// that a padding refusal names the factor asked for and the largest one
// that fits the series.
std::string refusal_reason(RunRefusal r, const TimeSeries& series, const AnalysisSettings& settings);

// The main-menu option that changes what was refused: 7 (another series),
// 1 (resolution and tapers) or 4 (the band); 0 for none (and for padding,
// which no menu option sets).
std::int32_t refusal_option(RunRefusal r);

}  // namespace varnelo
