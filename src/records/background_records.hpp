// The working records of the noise background, the F-test and the line reshaping (line and done marks, the detection background, the sliding-median work), kept for the whole run by the session.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

struct BackgroundWork {};

}  // namespace varnelo
