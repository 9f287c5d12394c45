// Series the analysis cannot give finite numbers for are refused with their
// reason in the summary, the run exits 1, and no table holds nan or inf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_test_support.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::csv_fields;
using batch_testing::lines_of;
using batch_testing::run_command;
using batch_testing::TempPath;
using testing_support::file_text;
using testing_support::TempFile;

// A single-column block: name, first year, the values.
std::string block(const std::string& name, const std::vector<std::string>& values) {
  // The block is the name, then the first year 1901, then one value per line, all read with
  // --layout 3.
  std::string text = name + "\n1901\n";
  for (const std::string& v : values) text += v + "\n";
  return text;
}

TEST(Refusals, SeriesAndBandsWithoutFiniteResultsAreRefusedWithTheirReason) {
  std::vector<std::string> ordinary;
  std::vector<std::string> flat;
  std::vector<std::string> huge;
  for (int i = 1; i <= 64; ++i) {
    // For i = 1 and i = 2 this gives 37 % 11 = 4 and 74 % 11 = 8, so "4.5" and "8.5": ordinary
    // values that vary.
    ordinary.push_back(std::to_string((i * 37) % 11) + ".5");
    flat.push_back("5.25");
    // HUGE matches GOOD except for the 30th value, 1e18, which is what makes its spectrum
    // non-finite.
    huge.push_back(i == 30 ? "1e18" : std::to_string((i * 37) % 11) + ".5");
  }
  const TempFile file(block("GOOD", ordinary) + block("FLAT", flat) + block("HUGE", huge));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> reasons;  // per series, empty when analysed
  };
  // The first case refuses FLAT and HUGE and analyses GOOD. The second case's band is too narrow
  // to hold any grid frequency, so all three series are refused for that one reason.
  const Case cases[] = {
      {"constant and overflowing series", {},
       {"", "the series has no variance: all its values are equal",
        "the spectrum of the series is not finite: its values are too large for the analysis"}},
      {"a band without a frequency of the grid", {"--band", "0.1:0.1000001"},
       {"the frequency band holds no frequency of the spectrum's grid",
        "the frequency band holds no frequency of the spectrum's grid",
        "the frequency band holds no frequency of the spectrum's grid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own output files, so one case's tables cannot be read as the next one's.
    const TempPath peaks("refusal_peaks.csv");
    const TempPath summary("refusal_summary.csv");
    std::vector<std::string> args = {"analyse", file.path(), "--layout", "3", "--peaks", peaks.path(), "--summary",
                                     summary.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const batch_testing::CommandRun run = run_command(args);
    // A run that refuses any series ends with status 1, even when its tables are written.
    EXPECT_EQ(run.status, 1) << run.errors;
    const std::vector<std::string> rows = lines_of(file_text(summary.path()));
    // One header row plus one row for each of the three series.
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::vector<std::string> f = batch_testing::series_fields(rows[k + 1], file.path());
      ASSERT_EQ(f.size(), 16u);
      // The 16th field holds the reason.
      EXPECT_EQ(f[15], c.reasons[k]) << rows[k + 1];
      // Each refusal's reason must also appear in the error text, not only in the summary.
      if (!c.reasons[k].empty()) {
        EXPECT_NE(run.errors.find(c.reasons[k]), std::string::npos) << run.errors;
      }
    }
    // This is a plain substring search, which works because no series name here contains "nan" or
    // "inf".
    for (const std::string& text : {file_text(summary.path()), file_text(peaks.path())}) {
      EXPECT_EQ(text.find("nan"), std::string::npos) << text;
      EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace varnelo
