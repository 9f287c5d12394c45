// The spine of the program: start-up, banner, file prompt, data input and
// the main menu loop with its dispatch.
#pragma once

#include "records/session.hpp"

namespace varnelo {

// Runs the whole console session; returns the exit status (0 on quitting).
int run_program(Session& session);

}  // namespace varnelo
