// The data-input dialogue: the format menu, the readers, the series
// selection and the listing of the chosen series.
#pragma once

#include <cstdint>

#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Asks for the layout of `fileName`, reads it on `unit` into the series
// store `store` (with the readers' tables), lets the user choose one series
// and fills `series` with it. With `reselect` = 1 the file is not read
// again: the dialogue starts at the series selection. `reselect` is 0 on
// return.
void setup(int unit, const FileName& fileName, int capacity, TimeSeries& series, int& reselect,
           SeriesStore& store, ReaderTables& tables);

// Fills the store's time values x(1..count) of series `k` (a pair number for
// the two-column layout) and returns the mean spacing
// dt = sum of (x_i - x_(i-1)) / (count - 1), summed in 32-bit floats; 0 for
// fewer than two values.
float build_time_values(SeriesStore& s, std::int32_t k, std::int32_t count);

}  // namespace varnelo
