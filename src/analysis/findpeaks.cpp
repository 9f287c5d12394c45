// Peak detection over the spectrum of the last spectral run.
#include "analysis/findpeaks.hpp"

#include <algorithm>
#include <utility>

namespace varnelo {
namespace {

// Level labels of the three passes, in percent.
constexpr float kPassLevel[3] = {99.0f, 95.0f, 90.0f};

}  // namespace

void findpeaks(const SpectrumResult& spectrum, SignalAssumption signalAssumption, std::int32_t taperCount,
               FindpeaksWork& work, PeakList& found, bool keepStrongest) {
  const bool harmonic = signalAssumption == SignalAssumption::harmonic;
  // Elements 1..last are examined; the grid never holds more than the
  // records' spectral arrays.
  const std::int32_t nf = std::min(spectrum.frequencyCount, static_cast<std::int32_t>(work.taken.size()));
  const std::int32_t last = nf - 1;
  const std::int32_t w = spectrum.bandwidthBins;
  const float f0 = spectrum.f0;
  const float df = spectrum.frequencySpacing;

  // With a single taper there is no F-test (and no F levels) to compare.
  if (last < 1 || (harmonic && taperCount < 2)) {
    found.count = 0;
    return;
  }

  auto statistic = [&](std::int32_t j) -> float {
    return harmonic ? spectrum.ftest[j] : spectrum.specraw0[j] / spectrum.specback0[j];
  };
  auto frequency_of = [&](std::int32_t j) -> float { return f0 + static_cast<float>(j - 1) * df; };
  auto clamp = [&](std::int32_t j) -> std::int32_t { return std::clamp(j, 1, last); };

  for (std::int32_t j = 1; j <= nf; ++j) work.taken[j] = 0;
  std::int32_t c = 0;

  // Passes at 99, 95 and 90 %: level number 5 - p of fconf or conf.
  bool full = false;
  for (std::int32_t p = 1; p <= 3 && !full; ++p) {
    const float threshold = harmonic ? spectrum.fconf[5 - p] : spectrum.conf[5 - p];
    const float label = kPassLevel[p - 1];
    for (std::int32_t j = 1; j <= last; ++j) {
      const float sj = statistic(j);
      // A NaN statistic fails this comparison and is never recorded.
      if (!(sj > threshold) || work.taken[j] != 0) continue;
      if (c + 1 > peakCandidateCapacity && !keepStrongest) {
        full = true;
        break;
      }
      // The window maximum; an equal statistic never replaces the best.
      std::int32_t best = j;
      float bestStat = sj;
      for (std::int32_t k = clamp(j - w); k <= clamp(j + w); ++k) {
        const float sk = statistic(k);
        if (sk > bestStat) {
          best = k;
          bestStat = sk;
        }
      }
      if (work.taken[best] != 0) continue;
      std::int32_t slot = c + 1;
      if (slot > peakCandidateCapacity) {
        // The store is full (keepStrongest): the weakest candidate gives way
        // to a stronger one; the first of equal weakest goes.
        slot = 1;
        for (std::int32_t m = 2; m <= c; ++m) {
          if (work.candidates[m].statistic < work.candidates[slot].statistic) slot = m;
        }
        if (!(bestStat > work.candidates[slot].statistic)) continue;
      } else {
        ++c;
      }
      work.candidates[slot] = Peak{frequency_of(best), label, bestStat};
      for (std::int32_t k = clamp(best - w); k <= clamp(best + w); ++k) work.taken[k] = 1;
    }
  }

  // Strongest first, by exchanging m with every later, larger candidate.
  for (std::int32_t m = 1; m <= c; ++m) {
    for (std::int32_t k = m + 1; k <= c; ++k) {
      if (work.candidates[k].statistic > work.candidates[m].statistic) {
        std::swap(work.candidates[m], work.candidates[k]);
      }
    }
  }
  const std::int32_t count = std::min(c, peakListLimit);

  // The kept peaks by increasing frequency, with the same exchange scheme;
  // each keeps its level and statistic.
  for (std::int32_t m = 1; m <= count; ++m) {
    for (std::int32_t k = m + 1; k <= count; ++k) {
      if (work.candidates[m].frequency > work.candidates[k].frequency) {
        std::swap(work.candidates[m], work.candidates[k]);
      }
    }
  }

  for (std::int32_t i = 1; i <= count; ++i) found.peaks[i] = work.candidates[i];
  found.count = count;
}

void to_signal_list(const PeakList& found, SignalList& signals) {
  for (std::int32_t i = 1; i <= found.count; ++i) {
    signals.frequency[i] = found.peaks[i].frequency;
    signals.significance[i] = found.peaks[i].level;
  }
  signals.count = found.count;
}

}  // namespace varnelo
