// The format help: example screens for every input layout, and a preview of
// the first lines of the user's data file under a column ruler.
#pragma once

#include "records/shared_records.hpp"

namespace varnelo {

// Runs the help menu until the user answers 0; `unit` is used to open
// `fileName` for the preview.
void dathlp(int unit, const FileName& fileName);

}  // namespace varnelo
