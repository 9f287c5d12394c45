// VARNELO: multitaper spectral analysis of one time series, at the console.
#include <cstdlib>

#include "dialogue/main_dialogue.hpp"

int main() {
  // PLplot looks for its fonts in the folder that PLPLOT_LIB names.
  ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
  return varnelo::run_program();
}
