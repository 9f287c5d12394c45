// libFuzzer entry point for the readers' round trip: known series written
// in a layout, damaged, read back; a reading that raises no word must hold
// exactly what was written (roundtrip_harness.hpp, shared with the
// regression tests).
#include <cstddef>
#include <cstdint>

#include "roundtrip_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varnelo::fuzzing::run_round_trip(data, size);
  return 0;
}
