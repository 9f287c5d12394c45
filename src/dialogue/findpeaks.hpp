// Peak detection: the significant peaks of a spectral run, at the 99, 95 and
// 90 % levels, as the signal list that the selection dialogue shows.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/peak_records.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Fills signals.frequency(1..count), signals.significance(1..count) and
// signals.count with the peaks of `spectrum`; the reconstruct flags and the
// entries beyond the count are left as they are.
//
// The statistic of element j (1 <= j <= nf - 1, nf = frequencyCount) is
//   F(j) = ftest(j)                        when signalAssumption >= 2,
//   R(j) = specraw0(j) / specback0(j)      otherwise (32-bit division),
// and its frequency is f0 + (j - 1) df with f0 and df = frequencySpacing of
// the spectrum. Three passes with the thresholds fconf(4), fconf(3),
// fconf(2) (F) or conf(4), conf(3), conf(2) (R), labelled 99, 95 and 90 %,
// scan j upwards; an element above the threshold and not yet taken records
// the maximum of the window j - w .. j + w (w = bandwidthBins), unless that
// maximum is taken, and takes the window around it. The search stops at
// the 301st candidate. The 40 largest statistics are kept, listed by
// increasing frequency.
//
// `taperCount` is the K of the run: with fewer than two tapers there is no
// F statistic, so harmonic-only detection finds nothing. A NaN statistic
// never passes a threshold; +infinity passes every one.
void findpeaks(const SpectrumResult& spectrum, std::int32_t signalAssumption, std::int32_t taperCount,
               FindpeaksWork& work, SignalList& signals);

}  // namespace varnelo
