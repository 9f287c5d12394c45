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

// One significant peak: its frequency, the level it passed (99, 95 or 90 %)
// and the statistic that passed it (spectrum over background, or F).
struct Peak {
  float frequency = 0.0f;
  float level = 0.0f;
  float statistic = 0.0f;
};

// The peaks of one spectral run, by increasing frequency.
struct PeakList {
  Array1<Peak, peakListLimit> peaks;
  std::int32_t count = 0;
};

// Working storage of `findpeaks`, owned by the caller and reused by every
// call (its contents mean nothing between calls).
struct FindpeaksWork {
  // 1 for spectrum elements already claimed by a recorded peak.
  Array1<std::int32_t, spectrumCapacity> taken;
  // The recorded peaks.
  Array1<Peak, peakCandidateCapacity> candidates;
};

}  // namespace varnelo
