// The Heidelberg format of tree-ring measuring software: each series a
// HEADER: block of Key=Value lines followed by a DATA: block of its values.
#pragma once

#include "formatted_io/formatted_io.hpp"
#include "input/plain_series.hpp"

namespace varnelo {

// Reads every series of the Heidelberg file open on `file`. The name is
// KeyCode (else KeyNo, else "series N"); the years come from DateBegin, or
// from DateEnd counted back; the number of values from Length, else from
// DateEnd. DATA:Single and DATA:Tree hold one number a ring, DATA:Double
// and DATA:HalfChrono two, DATA:Quadro and DATA:Chrono four: the first of
// each ring's numbers is its value. Values are kept in the file's units.
PlainReading read_heidelberg(fio::FileUnit& file);

}  // namespace varnelo
