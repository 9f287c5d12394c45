// The working records of the signal reconstruction and the envelope inversion, kept for the whole run by the session.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

struct ReconstructionWork {};

}  // namespace varnelo
