// The working records of the plot displays: the plot style and the state of the plot options menu, kept for the whole run by the session.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

struct PlotRecords {};

}  // namespace varnelo
