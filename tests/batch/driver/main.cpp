// The command line alone, as the program runs it with arguments: for the
// tests that run it as a process.
#include "batch/batch.hpp"

int main(int argc, char** argv) { return varnelo::run_command_line(argc, argv); }
