// Peak detection: the significant peaks of a spectral run, at the 99, 95 and
// 90 % levels, each with the statistic that passed its level.
#pragma once

#include <cstdint>

#include "records/peak_records.hpp"
#include "records/analysis_settings.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Fills `found` with the peaks of `spectrum`.
//
// The statistic of element j (1 <= j <= nf - 1, nf = frequencyCount) is
//   F(j) = ftest(j)                        under the harmonic assumption,
//   R(j) = specraw0(j) / specback0(j)      otherwise (32-bit division),
// and its frequency is f0 + (j - 1) df with f0 and df = frequencySpacing of
// the spectrum. Three passes with the thresholds fconf(4), fconf(3),
// fconf(2) (F) or conf(4), conf(3), conf(2) (R), labelled 99, 95 and 90 %,
// scan j upwards; an element above the threshold and not yet taken records
// the maximum of the window j - w .. j + w (w = bandwidthBins), unless that
// maximum is taken, and takes the window around it. The search stops at
// the 301st candidate. The 40 largest statistics are kept, listed by
// increasing frequency, each with its level and statistic.
//
// `taperCount` is the K of the run: with fewer than two tapers there is no
// F statistic, so harmonic-only detection finds nothing. A NaN statistic
// never passes a threshold; +infinity passes every one.
//
// With `keepStrongest` (runs sized to their series, whose spectra may hold
// far more crossings than the candidate store), the search goes on once
// the store is full: a later window maximum replaces the weakest candidate
// when its statistic is larger, so the store ends with the strongest
// candidates of the whole band rather than the first of it.
void findpeaks(const SpectrumResult& spectrum, SignalAssumption signalAssumption, std::int32_t taperCount,
               FindpeaksWork& work, PeakList& found, bool keepStrongest = false);

// The signal list after a spectral run: entries 1..count take the peaks'
// frequencies and levels; the reconstruct flags and the entries beyond the
// count are left as they are.
void to_signal_list(const PeakList& found, SignalList& signals);

}  // namespace varnelo
