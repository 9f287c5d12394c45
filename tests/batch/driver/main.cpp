// The command line alone, as the program runs it with arguments: for the
// tests that run it as a process. PLplot finds its fonts through PLPLOT_LIB,
// set first as the program sets it.
#include <cstdlib>

#include "batch/batch.hpp"

int main(int argc, char** argv) {
  ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
  return varnelo::run_command_line(argc, argv);
}
