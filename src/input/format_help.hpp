// The format help: example screens for every input layout, and a preview of
// the first lines of the user's data file under a column ruler.
#pragma once

#include "records/shared_records.hpp"

namespace varnelo {

// Runs the help menu until the user answers 0; `unit` is used to open
// `fileName` for the preview.
void dathlp(int unit, const FileName& fileName);

// The example screens of the seven layouts, each followed by its pause.
void help_ring_widths();
void help_chronologies();
void help_single_column();
void help_two_column();
void help_multiple_columns();
void help_monthly_climate();
void help_rows();

}  // namespace varnelo
