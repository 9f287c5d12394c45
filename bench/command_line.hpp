// Runs `varnelo ARGS...` in the benchmark's own process, as the program does
// with arguments: the tables and messages go to the process's streams.
#pragma once

#include <string>
#include <vector>

#include "batch/batch.hpp"

namespace varnelo_bench {

// The exit status of the command line given `words` (without the program's
// name).
inline int run_varnelo(std::vector<std::string> words) {
  words.insert(words.begin(), "varnelo");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return varnelo::run_command_line(static_cast<int>(words.size()), argv.data(), varnelo::fio::console(),
                                   varnelo::fio::error_stream());
}

}  // namespace varnelo_bench
