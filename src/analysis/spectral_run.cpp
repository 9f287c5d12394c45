// The spectral run: checks, spectrum, peaks.
#include "analysis/spectral_run.hpp"

#include "analysis/findpeaks.hpp"
#include "spectral/spec.hpp"

#include <cmath>

namespace varnelo {
namespace {

// True when every number the run leaves for the plots, the tables and the
// peak detection is finite: the spectra over the grid's elements 1..m and
// the levels and fits.
bool finite_result(const SpectrumResult& r) {
  const std::int32_t m = r.frequencyCount - 1;
  for (const Array1<float, spectrumCapacity>* a :
       {&r.specraw0, &r.specmed0, &r.specresh0, &r.harmonic0, &r.specback0, &r.ftest}) {
    for (std::int32_t i = 1; i <= m; ++i) {
      if (!std::isfinite((*a)[i])) return false;
    }
  }
  for (float v : {r.meanRawLevel, r.meanFitLevel, r.rhoData, r.rhoFit}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

SpectralRunOutcome spectral_run(const TimeSeries& series, const AnalysisSettings& settings,
                                const SpectralRunRecords& r, bool tapersReady) {
  SpectralRunOutcome outcome;
  outcome.refusal = check_run(series, settings);
  if (outcome.refusal != RunRefusal::none) return outcome;
  outcome.spec = spec(series, settings, r.spectral, r.background, r.spectrum, tapersReady);
  if (outcome.spec.outcome != SpecOutcome::completed) {
    outcome.status =
        outcome.spec.outcome == SpecOutcome::refused ? SpectralRunStatus::refused : SpectralRunStatus::failed;
    return outcome;
  }
  // The last guard: values too large for the 32-bit sums give infinities
  // or NaNs somewhere in the run.
  if (!finite_result(r.spectrum)) {
    outcome.refusal = RunRefusal::not_finite;
    return outcome;
  }
  // Runs sized to their series (beyond the dialogue's limits) keep the
  // strongest candidates of the whole band.
  const bool runSized = settings.limits.seriesValues > dialogueRunLimits.seriesValues;
  findpeaks(r.spectrum, settings.signalAssumption, settings.taperCount, r.peakWork, r.peaks, runSized);
  outcome.status = SpectralRunStatus::completed;
  return outcome;
}

ComputedResults computed_results(const AnalysisSettings& settings) {
  ComputedResults c;
  c.levels = settings.signalAssumption != SignalAssumption::harmonic;
  c.median = settings.backgroundEstimation == BackgroundEstimation::robust ||
             settings.nullHypothesis == NullHypothesis::locally_white;
  c.fTest = settings.taperCount >= 2;
  return c;
}

}  // namespace varnelo
