// libFuzzer entry point for the analysis: a short series and settings in
// the dialogue's ranges through the spectral run, or with the command
// line's choices through the run of one series (analysis_harness.hpp).
#include <cstddef>
#include <cstdint>

#include "analysis_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varnelo::fuzzing::run_any_analysis(data, size);
  return 0;
}
