// Sliding-window median of a spectrum, by two heaps that follow the window.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/background_records.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Running median of in(1..m) with half-width h into out(1..m):
//   window of i: lo = max(1, i - h) .. hi = min(m, i + h), cut at both ends;
//   out(i) = element (hi - lo + 2)/2 of the window sorted ascending, that is
//   the middle value of an odd count and the lower middle of an even one.
// The output equals that of sorting every window; the cost is O(m log w)
// with w = 2h + 1, using the heaps in `work`. Values are ordered by their
// IEEE total order (NaN above +inf). h < 0 counts as 0; m <= 0 does nothing.
void sliding_median(const Array1<float, spectrumCapacity>& in, std::int32_t m, std::int32_t h,
                    BackgroundWork& work, Array1<float, spectrumCapacity>& out);

}  // namespace varnelo
