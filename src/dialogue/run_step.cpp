// The run step: checks that the series and settings can be analysed, then
// runs the spectral analysis or the reconstruction.
#include "dialogue/run_step.hpp"

#include <string>
#include <string_view>

#include "analysis/findpeaks.hpp"
#include "analysis/reconstruction_run.hpp"
#include "analysis/spectral_run.hpp"
#include "dialogue/run_messages.hpp"
#include "plot/display.hpp"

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

namespace {

// The refusal as one warning line that names the option which changes it.
void warn_refusal(fio::Unit& console, RunRefusal r) {
  std::string line = "WARNING: ";
  line += refusal_text(r);
  const std::int32_t option = refusal_option(r);
  line += option == 7 ? "; choose another series with option 7" : "; change it with option " + std::to_string(option);
  fio::write_list(console, {std::string_view(line)});
}

// The spectrum with its background and lines and the peaks; then the
// signal list and the plots of the run.
void spectral_run(Session& s, fio::Unit& console, PlotDevice& plotDevice) {
  const SpectralRunOutcome outcome = spectral_run(
      s.series, s.settings, SpectralRunRecords{s.spectral, s.background, s.spectrum, s.peaks, s.peakList});
  write_spec_messages(console, outcome.spec);
  if (outcome.refusal != RunRefusal::none) {
    warn_refusal(console, outcome.refusal);
    return;
  }
  if (outcome.status != SpectralRunStatus::completed) return;
  s.runState = after_spectral_run(s.runState);
  to_signal_list(s.peakList, s.signals);
  s.curves = spectrum_curves(s.spectrum);
  display_spectral_run(plotDevice, console, s.plot, s.settings, s.curves, s.series, s.reconstruction);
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
    spectral_run(s, console, plotDevice);
    return;
  }
  if (s.runState == RunState::reconstructionDue) reconstruction_run(s, console, plotDevice);
}

}  // namespace varnelo
