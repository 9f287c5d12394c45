// The analysis fuzz harness on fixed inputs in every build: short, empty
// and saturated byte strings, and a sweep of generated ones, none of which
// may crash or leave a number that is not finite in a run not refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fuzz/analysis_harness.hpp"

namespace varnelo {
namespace {

TEST(AnalysisFuzzHarness, FixedAndGeneratedInputs) {
  std::vector<std::vector<std::uint8_t>> inputs = {
      {},
      {0x00},
      std::vector<std::uint8_t>(64, 0xFF),
      std::vector<std::uint8_t>(2500, 0x7F),
      std::vector<std::uint8_t>(2500, 0x00),
  };
  // A linear congruential sweep: lengths 1..2400, contents from the state.
  std::uint32_t state = 12345u;
  for (int k = 0; k < 60; ++k) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(1 + (k * 40)));
    for (std::uint8_t& b : bytes) {
      state = state * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(state >> 24);
    }
    inputs.push_back(bytes);
  }

  std::int32_t analysed = 0;
  for (const std::vector<std::uint8_t>& input : inputs) {
    SCOPED_TRACE(input.size());
    fuzzing::run_analysis(input.data(), input.size());  // aborts on a finding
    if (fuzzing::run_series_choice(input.data(), input.size())) ++analysed;
  }
  // A fair share of the runs with the command line's choices must get
  // through the checks for the sweep to reach the analysis.
  EXPECT_GT(analysed, 10);
}

}  // namespace
}  // namespace varnelo
