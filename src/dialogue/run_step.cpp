// The run step: checks that the series and settings can be analysed, then
// runs the spectral analysis or the reconstruction.
#include "dialogue/run_step.hpp"

#include <cmath>
#include <string_view>

#include "dialogue/findpeaks.hpp"
#include "dialogue/run_messages.hpp"
#include "plot/display.hpp"
#include "recon/recon.hpp"
#include "spectral/spec.hpp"

namespace varnelo {

RunState after_settings_change(RunState state) {
  const bool selected = state == RunState::selectionSpectrumDue || state == RunState::reconstructionDue;
  return selected ? RunState::selectionSpectrumDue : RunState::spectrumDue;
}

RunState after_selection_entered(RunState state) {
  return spectrum_due(state) ? RunState::selectionSpectrumDue : RunState::reconstructionDue;
}

RunState after_spectral_run(RunState state) {
  return state == RunState::selectionSpectrumDue ? RunState::reconstructionDue : RunState::spectrumCurrent;
}

bool spectrum_due(RunState state) {
  return state == RunState::spectrumDue || state == RunState::selectionSpectrumDue;
}

std::string_view analysis_refusal(const TimeSeries& series, const AnalysisSettings& a) {
  const std::int32_t n = series.count;
  if (n < 3) return "WARNING: the series has fewer than 3 values; choose another series with option 7";
  if (n > spectralSeriesLimit) {
    return "WARNING: the series has more than 32768 values; choose another series with option 7";
  }
  if (!(series.dt > 0.0f) || !std::isfinite(series.dt)) {
    return "WARNING: the time values of the series do not increase; choose another series with option 7";
  }
  if (a.taperCount < 1 || a.taperCount > 8 || a.taperCount > n) {
    return "WARNING: the number of tapers must lie between 1 and 8 and not exceed N; change it with option 1";
  }
  if (a.resolution < 1 || 2 * a.resolution >= n) {
    return "WARNING: the resolution must be at least 1 and below N/2; change it with option 1";
  }
  return {};
}

namespace {

// The spectrum with its background and lines; then the peaks and the
// plots of the run.
void spectral_run(Session& s, fio::Unit& console, PlotDevice& plotDevice) {
  const SpecStatus status = spec(s.series, s.settings, s.spectral, s.background, s.spectrum);
  write_spec_messages(console, status);
  if (status.outcome != SpecOutcome::completed) return;
  s.runState = after_spectral_run(s.runState);
  findpeaks(s.spectrum, s.settings.signalAssumption, s.settings.taperCount, s.peaks, s.signals);
  display_spectral_run(plotDevice, console, s.plot, s.settings, s.spectrum, s.series, s.reconstruction);
}

// Every marked signal rebuilt and summed, then the sum drawn against the
// demeaned series.
void reconstruction_run(Session& s, fio::Unit& console, PlotDevice& plotDevice) {
  const ReconRunOutcome outcome =
      reconstruction_run(s.signals, s.series, s.settings, s.spectral, s.reconstructionWork, s.reconstruction);
  write_reconstruction_messages(console, outcome);
  display_reconstruction(plotDevice, console, s.plot, s.series, s.seriesMean, s.reconstruction);
}

}  // namespace

void run_step(Session& s, fio::Unit& console, PlotDevice& plotDevice) {
  if (spectrum_due(s.runState)) {
    const std::string_view refusal = analysis_refusal(s.series, s.settings);
    if (!refusal.empty()) {
      fio::write_list(console, {refusal});
      return;
    }
    spectral_run(s, console, plotDevice);
    return;
  }
  if (s.runState == RunState::reconstructionDue) reconstruction_run(s, console, plotDevice);
}

}  // namespace varnelo
