// The spectral run: checks, spectrum, peaks.
#include "analysis/spectral_run.hpp"

#include "analysis/findpeaks.hpp"
#include "spectral/spec.hpp"

namespace varnelo {

SpectralRunOutcome spectral_run(const TimeSeries& series, const AnalysisSettings& settings,
                                const SpectralRunRecords& r, fio::Unit& console) {
  SpectralRunOutcome outcome;
  outcome.refusal = check_run(series, settings);
  if (outcome.refusal != RunRefusal::none) return outcome;
  const SpecOutcome spectrum = spec(series, settings, r.spectral, r.background, r.spectrum, console);
  if (spectrum != SpecOutcome::completed) {
    outcome.status = spectrum == SpecOutcome::refused ? SpectralRunStatus::refused : SpectralRunStatus::failed;
    return outcome;
  }
  findpeaks(r.spectrum, settings.signalAssumption, settings.taperCount, r.peakWork, r.peaks);
  outcome.status = SpectralRunStatus::completed;
  return outcome;
}

}  // namespace varnelo
