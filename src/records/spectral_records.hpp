// The working records of one spectral run that several routines share:
// the series copy, the taper tables, the eigencoefficients and the
// background's smoothed spectrum. One instance lives in the session.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

inline constexpr std::int32_t taperCapacity = 8;          // tapers of one run
inline constexpr std::int32_t taperLengthCapacity = 32800;  // values of one taper column
inline constexpr std::int32_t coefficientBinCapacity = 16400;  // eigencoefficient bins

// Filled in by the spectral library as it grows.
struct SpectralRecords {};

}  // namespace varnelo
