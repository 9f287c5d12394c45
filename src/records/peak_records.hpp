// The working storage of peak detection, kept for the whole run by the
// session.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Peaks recorded during one search before the search stops.
inline constexpr std::int32_t peakCandidateCapacity = 300;
// Peaks kept in the signal list, the strongest by statistic.
inline constexpr std::int32_t peakListLimit = 40;

// Working storage of `findpeaks`, owned by the caller and reused by every
// call (its contents mean nothing between calls).
struct FindpeaksWork {
  // 1 for spectrum elements already claimed by a recorded peak.
  Array1<std::int32_t, spectrumCapacity> taken;
  // The recorded peaks: frequency, level label (99, 95, 90) and statistic.
  Array1<float, peakCandidateCapacity> frequency;
  Array1<float, peakCandidateCapacity> level;
  Array1<float, peakCandidateCapacity> statistic;
};

}  // namespace varnelo
