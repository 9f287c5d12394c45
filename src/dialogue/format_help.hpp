// The format help: example screens for every input layout, and a preview of
// the first lines of the user's data file under a column ruler.
#pragma once

#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Runs the help menu until the user answers 0; `unit` is used to open
// `fileName` for the preview.
void dathlp(fio::Unit& console, int unit, std::string_view fileName);

// The example screens of the seven layouts, each followed by its pause.
void help_ring_widths(fio::Unit& console);
void help_chronologies(fio::Unit& console);
void help_single_column(fio::Unit& console);
void help_two_column(fio::Unit& console);
void help_multiple_columns(fio::Unit& console);
void help_monthly_climate(fio::Unit& console);
void help_rows(fio::Unit& console);

}  // namespace varnelo
