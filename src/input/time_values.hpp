// The time values of a series in the store, as the series selection and the
// whole-file reading build them from the layout and the series' first year.
#pragma once

#include <cstdint>

#include "records/shared_records.hpp"

namespace varnelo {

// Fills the store's time values x(1..count) of series `k` (a pair number for
// the two-column layout) and returns the mean spacing
// dt = sum of (x_i - x_(i-1)) / (count - 1), summed in 32-bit floats; 0 for
// fewer than two values.
float build_time_values(SeriesStore& s, std::int32_t k, std::int32_t count);

}  // namespace varnelo
