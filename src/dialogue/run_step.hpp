// The run step of the main menu (option 0, and the end of the signal
// selection): a spectral run when the spectrum is out of date, otherwise a
// reconstruction run once the signal selection has been entered.
#pragma once

#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "plot/plot_device.hpp"
#include "records/session.hpp"

namespace varnelo {

// The state after the settings change (options 1 to 4, or clearing the list).
RunState after_settings_change(RunState state);
// The state after the signal-selection dialogue has been entered.
RunState after_selection_entered(RunState state);
// The state after a completed spectral run.
RunState after_spectral_run(RunState state);
// True when the next run step computes the spectrum.
bool spectrum_due(RunState state);

// One run step on the session's series and settings, drawing its plots on
// `plotDevice` with the plot options menu on `console`.
void run_step(Session& session, fio::Unit& console, PlotDevice& plotDevice);

}  // namespace varnelo
