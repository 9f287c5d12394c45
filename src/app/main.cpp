// VARNELO: multitaper spectral analysis of one time series, at the console.
#include <cstdlib>
#include <memory>

#include "dialogue/main_dialogue.hpp"
#include "records/session.hpp"

int main() {
  // PLplot looks for its fonts in the folder that PLPLOT_LIB names.
  ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
  // Every record of the run, several MB: one owner, on the heap.
  auto session = std::make_unique<varnelo::Session>();
  return varnelo::run_program(*session);
}
