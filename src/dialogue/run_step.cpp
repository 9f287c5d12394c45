#include "dialogue/run_step.hpp"

#include "formatted_io/formatted_io.hpp"

namespace varnelo {

void run_step(RunContext& ctx) {
  if (ctx.spectrumCurrent == 0) {
    // The spectral analysis, peak detection and plots are not built yet.
    fio::write_list(fio::console(), {"NOTE: the spectral analysis is not available in this build yet"});
    return;
  }
}

void signal_selection(RunContext& ctx) {
  // The selection dialogue itself is still to come; entering it marks that
  // later runs reconstruct.
  ctx.signalsVisited = 1;
}

}  // namespace varnelo
