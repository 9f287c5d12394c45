// The program's command line: `varnelo analyse FILE --layout N ...` runs the
// analysis of every series of a data file and writes CSV tables of the
// significant peaks and of each series; `--help` and `--version` print.
#pragma once

#include "formatted_io/formatted_io.hpp"

namespace varnelo {

// Runs the command that argv names and returns the exit status: 0 when
// every selected series was analysed (or help or the version was printed),
// 1 when some were not or a figure or plot-data file could not be written
// (each named on the error stream), 2 for a usage
// error, a data file that cannot be read or yields no series, or a table
// that cannot be written (one line on the error stream). For argc > 1 only:
// without arguments the program is the interactive dialogue. Tables and
// help go to `out` (the console), messages to `err`.
int run_command_line(int argc, char** argv, fio::Unit& out, fio::Unit& err);

}  // namespace varnelo
