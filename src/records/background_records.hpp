// The working records of the noise background, the F-test and the line reshaping (line and done marks, the detection background, the sliding-median work), kept for the whole run by the session.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Candidates of the AR(1) search: 999 values of rho, 0, 0.001, ..., 0.998.
inline constexpr std::int32_t ar1CandidateCount = 999;
// Room for the candidates rounded up to whole passes of 16 lanes.
inline constexpr std::int32_t ar1CandidateSlots = 1008;

// Columns of the F-test's output table.
inline constexpr std::int32_t regreMuReal = 1;  // real part of the line amplitude
inline constexpr std::int32_t regreMuImag = 2;  // imaginary part
inline constexpr std::int32_t regreF = 3;       // the F statistic

struct BackgroundWork {
  // Line detection: line mark (1 = a significant line at this element) and
  // done mark (1 = the element lies in a band already reshaped).
  Array1<std::int32_t, spectrumCapacity> lineMark;
  Array1<std::int32_t, spectrumCapacity> doneMark;

  // The detection background B(1..M); 0 under the harmonic signal assumption.
  Array1<float, spectrumCapacity> detection;

  // The F-test's output: mu_r, mu_i and F per element, one column each.
  Array2<float, spectrumCapacity, 3> regreOut;

  // Sliding-window median: the two heaps of (order key, element) entries
  // (the lower half a max-heap, the upper half a min-heap) and the slot of
  // each element in its heap (> 0 lower heap, < 0 upper heap).
  Array1<std::uint64_t, spectrumCapacity> lowerHeap;
  Array1<std::uint64_t, spectrumCapacity> upperHeap;
  Array1<std::int32_t, spectrumCapacity> heapSlot;

  // AR(1) search tables, built once per run: cos(pi' f / fN) for the
  // misfit, cos(pi f / fN) for the background curves, ln max(|u|, 1e-12)
  // of the smoothed spectrum, the candidates and their misfits.
  Array1<float, spectrumCapacity> cosineFit;
  Array1<float, spectrumCapacity> cosineCurve;
  Array1<float, spectrumCapacity> logSmoothed;
  Array1<float, ar1CandidateSlots> candidate;
  Array1<float, ar1CandidateSlots> misfit;
};

}  // namespace varnelo
