// The seed files of the readers' fuzz target, run through the same harness:
// each is a valid file of its layout, so every reader must read it to its
// end and find at least one series. Inputs that once made a reader fail
// are added to the table below.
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

TEST(ReaderFuzzSeeds, EveryLayoutReadsItsSeedToTheEnd) {
  const auto dir = std::filesystem::path(VARNELO_TEST_DATA).parent_path() / "fuzz" / "corpus-readers";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const auto bytes = slurp(entry.path());
    ASSERT_FALSE(bytes.empty()) << entry.path();
    const ReadReport report = fuzzing::run_reader(bytes.data(), bytes.size());
    EXPECT_EQ(report.status, ReadStatus::read) << entry.path();
    EXPECT_GE(fuzzing::fuzz_store().nser, 1) << entry.path();
    ++seen;
  }
  EXPECT_GE(seen, 7);
}

// Bad data make a reader stop, with the line that is to blame.
TEST(ReaderFuzzSeeds, BadYearLineStopsTheReading) {
  const std::string input = std::string(1, '\x02') + "abscdef\nxyz\n";
  const ReadReport report = fuzzing::run_reader(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  EXPECT_EQ(report.status, ReadStatus::stopped);
  ASSERT_NE(report.reason(), nullptr);
  EXPECT_EQ(report.reason()->problem, Problem::first_year_unreadable);
  EXPECT_EQ(report.reason()->line, 2);
}

// A decade series ended at a gap waits for the units of the next end
// marker; when the reading stops before one (here on the 26th line that is
// not data), the stop stays the report's last word.
TEST(ReaderFuzzSeeds, AReadingThatStopsEndsWithItsReasonAfterASplitSeries) {
  std::string input(1, '\x00');
  input += "HBM01A  1940   176   198   164   188   214   148   188    66   150    88\n"
           "HBM01B  1740   382   774\n";
  for (int i = 0; i < 26; ++i) input += "not a line of ring widths\n";
  const ReadReport report = fuzzing::run_reader(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  EXPECT_EQ(report.status, ReadStatus::stopped);
  ASSERT_NE(report.reason(), nullptr);
  EXPECT_EQ(report.reason()->problem, Problem::too_many_text_lines);
  EXPECT_EQ(report.reason()->severity, Severity::error);
}

}  // namespace
}  // namespace varnelo
