// The seed files of the readers' fuzz target, run through the same harness:
// each is a valid file of its layout, so every reader must take it without
// stopping and find at least one series. Inputs that once made a reader
// fail are added to the table below.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/readers_harness.hpp"

namespace varnelo {
namespace {

std::vector<std::uint8_t> slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(ReaderFuzzSeeds, EveryLayoutReadsItsSeedWithoutStopping) {
  const auto dir = std::filesystem::path(VARNELO_TEST_DATA).parent_path() / "fuzz" / "corpus-readers";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const auto bytes = slurp(entry.path());
    ASSERT_FALSE(bytes.empty()) << entry.path();
    const unsigned reader = bytes[0] % fuzzing::kReaderCount;
    EXPECT_EQ(fuzzing::run_reader(bytes.data(), bytes.size()), -1) << entry.path();
    if (reader != 0) {  // the decade loop keeps no store of its own
      EXPECT_GE(fuzzing::fuzz_store().nser, 1) << entry.path();
    }
    ++seen;
  }
  EXPECT_GE(seen, 7);
}

// Bad data makes a reader stop after its message, through the stop hook.
TEST(ReaderFuzzSeeds, BadYearLineStopsWithStatusOne) {
  const std::string input = std::string(1, '\x02') + "abscdef\nxyz\n";
  EXPECT_EQ(fuzzing::run_reader(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 1);
}

}  // namespace
}  // namespace varnelo
