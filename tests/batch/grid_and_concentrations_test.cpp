// The command line's padded grid and exact concentrations: their default
// values leave every table as it is without them, the spectra table follows
// the finer grid, a series whose padded transform does not fit gets its
// reason, and parallel runs (with surrogates) equal sequential ones.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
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

// The peaks, summary and spectra tables of nm580's series `series` (first
// six by default) with `extra` options, as text.
std::vector<std::string> tables(const std::vector<std::string>& extra, const std::string& series = "1-6") {
  const TempPath peaks("gc_peaks.csv");
  const TempPath summary("gc_summary.csv");
  const TempPath spectra("gc_spectra.csv");
  std::vector<std::string> args = {"analyse", data_path("nm580.rwl"), "--layout", "1", "--series", series,
                                   "--peaks", peaks.path(), "--summary", summary.path(), "--spectra", spectra.path()};
  args.insert(args.end(), extra.begin(), extra.end());
  EXPECT_EQ(run_command(args).status, 0);
  return {file_text(peaks.path()), file_text(summary.path()), file_text(spectra.path())};
}

TEST(GridAndConcentrations, DefaultValuesLeaveEveryTableByteForByte) {
  const std::vector<std::string> plain = tables({});
  ASSERT_GT(plain[2].size(), 1000u);
  const std::vector<std::string> same = tables({"--concentrations", "asymptotic"});
  EXPECT_TRUE(same[0] == plain[0]) << "peaks";
  EXPECT_TRUE(same[1] == plain[1]) << "summary";
  EXPECT_TRUE(same[2] == plain[2]) << "spectra";
  // The other values change the spectra.
  EXPECT_FALSE(tables({"--pad", "1"})[2] == plain[2]);
  EXPECT_FALSE(tables({"--concentrations", "exact"})[2] == plain[2]);
}

// Without --pad each series is padded by the smallest factor whose
// transform (the power of two at or above N, at least 1024, times the
// factor) holds 2N values: its tables are those of that --pad, and where
// the factor is not 1 they differ from the dialogue's grid (--pad 1).
TEST(GridAndConcentrations, DefaultPaddingHoldsTwiceEachSeries) {
  const std::vector<std::string> summary = lines_of(tables({})[1]);
  ASSERT_EQ(summary.size(), 7u);
  int padded = 0;
  for (int k = 1; k <= 6; ++k) {
    const std::string series = std::to_string(k);
    SCOPED_TRACE(series);
    const std::vector<std::string> f = series_fields(summary[static_cast<std::size_t>(k)], data_path("nm580.rwl"));
    const int n = std::atoi(f[4].c_str());
    int length = 1024;
    while (length < n) length *= 2;
    int factor = 1;
    while (length * factor < 2 * n) factor *= 2;
    const std::vector<std::string> byDefault = tables({}, series);
    const std::vector<std::string> chosen = tables({"--pad", std::to_string(factor)}, series);
    EXPECT_TRUE(byDefault == chosen) << "N " << n << ", factor " << factor;
    if (factor != 1) {
      ++padded;
      EXPECT_FALSE(tables({"--pad", "1"}, series)[2] == byDefault[2]);
    }
  }
  EXPECT_GT(padded, 0);
  EXPECT_LT(padded, 6);
}

// A line half a bin of the unpadded grid off it (N = 1024 values, so the
// unpadded transform is N long and the line lies at (200 + 1/2)/1024), of
// amplitude 0.7 in unit white noise, tested by the harmonic F-test: by
// default the transform is padded to 2048, an element lies on the line,
// and the peaks table lists it at 99 % within 1/(4N) of its frequency in
// every one of five noise draws; on the dialogue's grid (--pad 1) F at the
// two neighbouring bins stays below the level, and no draw lists it there.
TEST(GridAndConcentrations, HalfBinLineFoundByDefaultNotOnTheUnpaddedGrid) {
  const double f = 200.5 / 1024.0;
  int byDefault = 0;
  int unpadded = 0;
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    std::string text = "line\n1001\n";
    testing_support::NormalDeviates normal(seed);
    for (int t = 1; t <= 1024; ++t) {
      const auto x = static_cast<float>(0.7 * std::sin(2.0 * std::numbers::pi * f * t + 0.4) + normal.next());
      char buffer[32];
      const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
      text.append(buffer, end);
      text += '\n';
    }
    const TempFile file(text);
    for (const bool pad1 : {false, true}) {
      const TempPath peaks("gc_halfbin.csv");
      std::vector<std::string> args = {"analyse",  file.path(), "--layout", "3", "--signal", "harmonic",
                                       "--peaks", peaks.path()};
      if (pad1) args.insert(args.end(), {"--pad", "1"});
      ASSERT_EQ(run_command(args).status, 0);
      bool found = false;
      const std::vector<std::string> rows = lines_of(file_text(peaks.path()));
      for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> p = series_fields(rows[r], file.path());
        const double at = std::strtod(p[6].c_str(), nullptr);
        found = found || (p[10] == "99" && p[12] == "F" && std::fabs(at - f) <= 0.25 / 1024.0);
      }
      (pad1 ? unpadded : byDefault) += found ? 1 : 0;
    }
  }
  EXPECT_EQ(byDefault, 5);
  EXPECT_EQ(unpadded, 0);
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

// 20000 values padded by 4: a transform of 131072 points, four times the
// dialogue's, made on records sized to it; its grid is 1/131072 apart, and
// the next, shorter series on the same worker is analysed too.
TEST(GridAndConcentrations, SeriesBeyondTheDialoguesTransformIsPadded) {
  const TempFile file(single_column({{"long", 20000}, {"short", 600}}));
  const TempPath summary("gc_padded.csv");
  const TempPath spectra("gc_padded_spectra.csv");
  const batch_testing::CommandRun run =
      run_command({"analyse", file.path(), "--layout", "3", "--pad", "4", "--jobs", "1", "--summary",
                   summary.path(), "--spectra", spectra.path(), "--series", "1", "--peaks", "/dev/null"});
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> rows = lines_of(file_text(summary.path()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(series_fields(rows[1], file.path())[15], "");
  const std::vector<std::string> grid = lines_of(file_text(spectra.path()));
  ASSERT_EQ(grid.size(), static_cast<std::size_t>(131072 / 2 + 1));
  for (std::size_t i = 1; i < grid.size(); i += 9973) {
    EXPECT_EQ(std::strtof(series_fields(grid[i], file.path())[2].c_str(), nullptr),
              static_cast<float>(i - 1) / 131072.0f)
        << grid[i];
  }
  const TempPath both("gc_padded_both.csv");
  EXPECT_EQ(run_command({"analyse", file.path(), "--layout", "3", "--pad", "4", "--jobs", "1", "--summary",
                         both.path(), "--peaks", "/dev/null"})
                .status,
            0);
  EXPECT_EQ(lines_of(file_text(both.path())).size(), 3u);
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
