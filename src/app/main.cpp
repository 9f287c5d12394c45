// VARNELO: multitaper spectral analysis of one time series, at the console.
#include <cstdlib>
#include <memory>

#include "batch/batch.hpp"
#include "dialogue/main_dialogue.hpp"
#include "formatted_io/formatted_io.hpp"
#include "plot/plot_device.hpp"
#include "records/session.hpp"

int main(int argc, char** argv) {
  // PLplot looks for its fonts in the folder that PLPLOT_LIB names.
  ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
  // A file opened later must never take the place of a closed standard
  // stream, and output to a closed one is reported, not lost.
  varnelo::fio::guard_standard_streams();
  // With arguments: the whole-file analysis of the command line.
  if (argc > 1) {
    const int status = varnelo::run_command_line(argc, argv, varnelo::fio::console(), varnelo::fio::error_stream());
    varnelo::fio::flush_console();
    return status;
  }
  // The plot device is chosen and checked once, before any drawing.
  const std::unique_ptr<varnelo::PlotDevice> plotDevice = varnelo::open_plot_device(
      std::getenv("VARNELO_PLOT_DEVICE"), std::getenv("DISPLAY"), varnelo::fio::error_stream());
  // Every record of the run, several MB: one owner, on the heap, made by
  // default initialisation, so that storage the run never writes is never
  // touched (the dialogue writes each array before it reads it).
  const auto session = std::make_unique_for_overwrite<varnelo::Session>();
  return varnelo::run_program(*session, varnelo::fio::console(), *plotDevice);
}
