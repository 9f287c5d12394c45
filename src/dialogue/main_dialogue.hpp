// The spine of the program: start-up, banner, file prompt, data input and
// the main menu loop with its dispatch.
#pragma once

#include "formatted_io/formatted_io.hpp"
#include "plot/plot_device.hpp"
#include "records/session.hpp"

namespace varnelo {

// Runs the whole console session on `console`; returns the exit status (0
// on quitting).
int run_program(Session& session, fio::ConsoleUnit& console, PlotDevice& plotDevice);

}  // namespace varnelo
