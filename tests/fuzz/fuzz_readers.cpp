// libFuzzer entry point for the data-file readers: arbitrary file contents
// through every layout's reader, with fixed prompt answers. The harness is
// shared with the regression tests (readers_harness.hpp).
#include <cstddef>
#include <cstdint>

#include "readers_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varnelo::fuzzing::run_reader(data, size);
  return 0;
}
