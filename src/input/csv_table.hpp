// Spreadsheet tables: a header row of series names, a first column of
// times, one column per series, empty cells or NA where a series has no
// value.
#pragma once

#include "formatted_io/formatted_io.hpp"
#include "input/plain_series.hpp"

namespace varnelo {

// Reads the table open on `file`. Cells are parted by commas, or by
// semicolons when the header row holds more semicolons than commas (a
// decimal comma is then taken in the values); names may be quoted, with
// doubled quotes inside. A series runs from its first to its last filled
// cell; a gap inside the run (empty cells, NA, or rows missing from the
// regular step of the times) splits it into parts named NAME.1, NAME.2, …,
// with one warning naming the years of the gaps. A first column that is
// not a number, or not increasing, stops the reading at its line.
PlainReading read_csv_table(fio::FileUnit& file);

// The cells of one CSV line parted by `separator`, quotes removed.
std::vector<std::string> csv_cells(std::string_view line, char separator);

}  // namespace varnelo
