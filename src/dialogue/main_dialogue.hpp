// The spine of the program: start-up, banner, file prompt, data input and
// the main menu loop with its dispatch.
#pragma once

#include "plot/plot_device.hpp"
#include "records/session.hpp"

namespace varnelo {

// Runs the whole console session; returns the exit status (0 on quitting).
int run_program(Session& session, PlotDevice& plotDevice);

}  // namespace varnelo
