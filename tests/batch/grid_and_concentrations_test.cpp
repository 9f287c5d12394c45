// The command line's padded grid and exact concentrations: their default
// values leave every table as it is without them, the spectra table follows
// the finer grid, a series whose padded transform does not fit gets its
// reason, and parallel runs (with surrogates) equal sequential ones.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "batch_test_support.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::lines_of;
using batch_testing::run_command;
using batch_testing::series_fields;
using batch_testing::TempPath;
using testing_support::data_path;
using testing_support::file_text;
using testing_support::TempFile;

// A single-column file of one series per entry: its name, the first year,
// then n values of sin(2 pi 0.1 t) plus unit noise.
std::string single_column(const std::vector<std::pair<std::string, int>>& series) {
  std::string text;
  testing_support::NormalDeviates normal(7);
  for (const auto& [name, n] : series) {
    text += name + "\n1001\n";
    for (int t = 1; t <= n; ++t) {
      const auto x = static_cast<float>(std::sin(2.0 * std::numbers::pi * 0.1 * t) + normal.next());
      char buffer[32];
      const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
      text.append(buffer, end);
      text += '\n';
    }
  }
  return text;
}

// The peaks, summary and spectra tables of nm580's first six series with
// `extra` options, as text.
std::vector<std::string> tables(const std::vector<std::string>& extra) {
  const TempPath peaks("gc_peaks.csv");
  const TempPath summary("gc_summary.csv");
  const TempPath spectra("gc_spectra.csv");
  std::vector<std::string> args = {"analyse", data_path("nm580.rwl"), "--layout", "1", "--series", "1-6",
                                   "--peaks", peaks.path(), "--summary", summary.path(), "--spectra", spectra.path()};
  args.insert(args.end(), extra.begin(), extra.end());
  EXPECT_EQ(run_command(args).status, 0);
  return {file_text(peaks.path()), file_text(summary.path()), file_text(spectra.path())};
}

TEST(GridAndConcentrations, DefaultValuesLeaveEveryTableByteForByte) {
  const std::vector<std::string> plain = tables({});
  ASSERT_GT(plain[2].size(), 1000u);
  for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
           {"--pad", "1"}, {"--concentrations", "asymptotic"}, {"--pad", "1", "--concentrations", "asymptotic"}}) {
    SCOPED_TRACE(extra.back());
    const std::vector<std::string> same = tables(extra);
    EXPECT_TRUE(same[0] == plain[0]) << "peaks";
    EXPECT_TRUE(same[1] == plain[1]) << "summary";
    EXPECT_TRUE(same[2] == plain[2]) << "spectra";
  }
  // The other values change the spectra.
  EXPECT_FALSE(tables({"--pad", "2"})[2] == plain[2]);
  EXPECT_FALSE(tables({"--concentrations", "exact"})[2] == plain[2]);
}

// 600 values: nfft = 1024, padded by 2 to 2048. The spectra rows run over
// the finer grid: row i at frequency (i - 1)/2048, 1024 rows.
TEST(GridAndConcentrations, SpectraRowsFollowTheFinerGrid) {
  const TempFile file(single_column({{"sine", 600}}));
  for (int pad : {1, 2, 8}) {
    SCOPED_TRACE(pad);
    const TempPath spectra("gc_fine.csv");
    ASSERT_EQ(run_command({"analyse", file.path(), "--layout", "3", "--pad", std::to_string(pad), "--spectra",
                           spectra.path(), "--peaks", "/dev/null"})
                  .status,
              0);
    const std::vector<std::string> rows = lines_of(file_text(spectra.path()));
    const int nfft = 1024 * pad;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(nfft / 2 + 1));
    for (std::size_t i = 1; i < rows.size(); i += 97) {
      const std::vector<std::string> f = series_fields(rows[i], file.path());
      EXPECT_EQ(std::strtof(f[2].c_str(), nullptr), static_cast<float>(i - 1) / static_cast<float>(nfft)) << rows[i];
    }
  }
}

// 20000 values fill the 32768 of a transform: padded by 4 the series is
// refused with its reason in the summary, and the next series is analysed.
TEST(GridAndConcentrations, SeriesBeyondTheCapacityGetsItsReason) {
  const TempFile file(single_column({{"long", 20000}, {"short", 600}}));
  const TempPath summary("gc_refused.csv");
  const batch_testing::CommandRun run = run_command(
      {"analyse", file.path(), "--layout", "3", "--pad", "4", "--summary", summary.path(), "--peaks", "/dev/null"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> rows = lines_of(file_text(summary.path()));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(series_fields(rows[1], file.path())[14],
            "padding by 4 makes a transform of 131072 values, beyond the 32768 a transform takes: the largest "
            "padding factor for 20000 values is 1");
  EXPECT_EQ(series_fields(rows[2], file.path())[14], "");
}

// The padded transforms and the concentrations' transforms, planned by
// whichever worker needs them first: two workers with surrogates give the
// tables of one.
TEST(GridAndConcentrations, ParallelRunsWithSurrogatesEqualSequential) {
  const TempFile file(single_column({{"a", 600}, {"b", 1500}, {"c", 3000}, {"d", 700}}));
  std::vector<std::string> texts;
  for (const char* jobs : {"1", "2"}) {
    const TempPath peaks("gc_par_peaks.csv");
    const TempPath summary("gc_par_summary.csv");
    ASSERT_EQ(run_command({"analyse", file.path(), "--layout", "3", "--pad", "4", "--concentrations", "exact",
                           "--calibrate", "20", "--jobs", jobs, "--peaks", peaks.path(), "--summary",
                           summary.path()})
                  .status,
              0);
    texts.push_back(file_text(peaks.path()) + file_text(summary.path()));
  }
  EXPECT_EQ(texts[0], texts[1]);
}

}  // namespace
}  // namespace varnelo
