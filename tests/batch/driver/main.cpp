// The command line alone, as the program runs it with arguments: for the
// tests that run it as a process. PLplot finds its fonts through PLPLOT_LIB,
// set first as the program sets it.
#include <cstdlib>

#include "batch/batch.hpp"
#include "formatted_io/formatted_io.hpp"

int main(int argc, char** argv) {
  ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
  varnelo::fio::guard_standard_streams();
  const int status = varnelo::run_command_line(argc, argv, varnelo::fio::console(), varnelo::fio::error_stream());
  varnelo::fio::flush_console();
  return status;
}
