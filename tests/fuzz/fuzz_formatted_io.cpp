// libFuzzer entry point for the formatted-record engine. The work is done by
// the harness shared with the regression tests (formatted_io_harness.hpp);
// a property that does not hold is reported as a crash.
#include <cstddef>
#include <cstdint>

#include "formatted_io_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!varnelo::fuzzing::run_one(data, size)) __builtin_trap();
  return 0;
}
