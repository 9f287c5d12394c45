// The calibration of the command line against simulated noise: the share
// of noise frequencies above each level and the surprise of each peak,
// their columns, the family selection, and runs that repeat exactly.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/calibration.hpp"
#include "analysis/settings.hpp"
#include "analysis/spectral_run.hpp"
#include "batch_test_support.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::csv_fields;
using batch_testing::lines_of;
using batch_testing::run_command;
using batch_testing::TempPath;
using testing_support::data_path;
using testing_support::file_text;
using testing_support::NormalDeviates;
using testing_support::TempFile;

// A single-column file of one series named `name`, years 1001 onward.
std::string single_column(const std::string& name, const std::vector<double>& values) {
  std::string text = name + "\n1001\n";
  for (double v : values) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v));
    text.append(buffer, end);
    text += '\n';
  }
  return text;
}

// The table's rows as fields, the header first.
std::vector<std::vector<std::string>> table_of(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines_of(file_text(path))) rows.push_back(csv_fields(line));
  return rows;
}

// The place of `column` in the header (the header's size when absent).
std::size_t column_of(const std::vector<std::string>& header, const std::string& column) {
  std::size_t c = 0;
  while (c < header.size() && header[c] != column) ++c;
  return c;
}

double as_number(const std::string& text) { return std::stod(text); }

// Pure white noise, N = 4096, 200 surrogates of the default settings:
// the share of noise frequencies above the 99 % curve. The robust
// background lies below the mean of the chi-square spectrum, so its curve
// is passed about twice as often as the nominal 1 %; the raw background
// keeps close to it.
TEST(Calibration, WhiteNoiseExceedsTheLevelCurvesAsOftenAsTheBackgroundImplies) {
  NormalDeviates normal(4096);
  std::vector<double> values(4096);
  for (double& v : values) v = normal.next();
  const TempFile data(single_column("white", values));
  struct Case {
    const char* background;
    double low;
    double high;
  };
  for (const Case& c : {Case{"robust", 0.012, 0.025}, Case{"raw", 0.005, 0.015}}) {
    SCOPED_TRACE(c.background);
    const TempPath summary("white_summary.csv");
    const TempPath peaks("white_peaks.csv");
    ASSERT_EQ(run_command({"analyse", data.path(), "--layout", "3", "--background", c.background, "--calibrate",
                           "200", "--summary", summary.path(), "--peaks", peaks.path()})
                  .status,
              0);
    const auto rows = table_of(summary.path());
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<std::string>& header = rows[0];
    const double exceed99 = as_number(rows[1][column_of(header, "exceed99")]);
    EXPECT_GE(exceed99, c.low);
    EXPECT_LE(exceed99, c.high);
    // The 90, 95 and 99 % curves rise in that order, so each is passed
    // less often than the one below it.
    const double exceed95 = as_number(rows[1][column_of(header, "exceed95")]);
    const double exceed90 = as_number(rows[1][column_of(header, "exceed90")]);
    EXPECT_LT(exceed99, exceed95);
    EXPECT_LT(exceed95, exceed90);
    // Noise alone lists peaks at the 99 % level.
    EXPECT_GT(as_number(rows[1][column_of(header, "falsePeaks99")]), 1.0);
  }
}

// A sinusoid of amplitude 1 at 0.1234 cycles per unit in AR(1) noise
// (rho = 0.5, unit innovations, N = 1024): noise never gives its ratio of
// tens anywhere in the band, while the other listed peaks are the chance
// maxima that noise gives.
TEST(Calibration, ASinusoidInRedNoiseIsSurprisingAcrossTheBandAndSurvivesTheFamilySelection) {
  constexpr double kLine = 0.1234;
  NormalDeviates normal(1234);
  std::vector<double> values(1024);
  double r = 0.0;
  for (std::size_t t = 1; t <= values.size(); ++t) {
    r = 0.5 * r + normal.next();
    values[t - 1] = std::sin(2.0 * std::numbers::pi * kLine * static_cast<double>(t)) + r;
  }
  const TempFile data(single_column("line", values));
  const TempPath nominal("line_nominal.csv");
  const TempPath family("line_family.csv");
  ASSERT_EQ(run_command({"analyse", data.path(), "--layout", "3", "--calibrate", "200", "--peaks", nominal.path()})
                .status,
            0);
  ASSERT_EQ(run_command({"analyse", data.path(), "--layout", "3", "--calibrate", "200", "--select", "family:0.05",
                         "--peaks", family.path()})
                .status,
            0);

  const auto rows = table_of(nominal.path());
  ASSERT_GT(rows.size(), 2u);
  const std::size_t frequency = column_of(rows[0], "frequency");
  const std::size_t pLocal = column_of(rows[0], "pLocal");
  const std::size_t pFamily = column_of(rows[0], "pFamily");
  ASSERT_LT(pFamily, rows[0].size());
  std::size_t lines = 0;
  std::size_t others = 0;
  std::size_t unsurprising = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double p = as_number(rows[i][pFamily]);
    // (1 + count)/(1 + R) lies in 1/201 .. 1, and no share across the band
    // is smaller than the share at one frequency.
    EXPECT_GE(p, 1.0 / 201.0 - 1e-7);
    EXPECT_LE(p, 1.0);
    EXPECT_GE(p, as_number(rows[i][pLocal]) - 1e-7);
    if (std::fabs(as_number(rows[i][frequency]) - kLine) <= 2.0 / 1024.0) {
      ++lines;
      EXPECT_LE(p, 0.01);
    } else {
      ++others;
      if (p > 0.05) ++unsurprising;
    }
  }
  EXPECT_EQ(lines, 1u);
  EXPECT_GT(2 * unsurprising, others);

  const auto kept = table_of(family.path());
  ASSERT_GE(kept.size(), 2u);
  bool lineKept = false;
  for (std::size_t i = 1; i < kept.size(); ++i) {
    EXPECT_LE(as_number(kept[i][pFamily]), 0.05);
    if (std::fabs(as_number(kept[i][frequency]) - kLine) <= 2.0 / 1024.0) lineKept = true;
  }
  EXPECT_TRUE(lineKept);
  EXPECT_LT(kept.size(), rows.size());
}

// familyPeaks counts each series' listed peaks whose pFamily is within the
// family-wise level: 0.05 with every nominal peak listed, ALPHA with the
// family selection (which lists only those).
TEST(Calibration, FamilyPeaksCountThePeaksWithinTheFamilyLevel) {
  const std::string file = data_path("nm580.rwl");
  struct Case {
    std::vector<std::string> select;
    double alpha;
  };
  for (const Case& c : {Case{{}, 0.05}, Case{{"--select", "family:0.3"}, 0.3}}) {
    SCOPED_TRACE(c.alpha);
    const TempPath s("family_summary.csv");
    const TempPath p("family_peaks.csv");
    std::vector<std::string> args = {"analyse", file, "--layout", "1", "--series", "1-4", "--calibrate", "30",
                                     "--summary", s.path(), "--peaks", p.path()};
    args.insert(args.end(), c.select.begin(), c.select.end());
    ASSERT_EQ(run_command(args).status, 0);
    const auto summary = table_of(s.path());
    const auto peaks = table_of(p.path());
    ASSERT_EQ(summary.size(), 5u);
    std::map<std::string, std::int32_t> within;
    const std::size_t pFamily = column_of(peaks[0], "pFamily");
    for (std::size_t i = 1; i < peaks.size(); ++i) {
      if (as_number(peaks[i][pFamily]) <= c.alpha) ++within[peaks[i][column_of(peaks[0], "series")]];
    }
    std::int32_t total = 0;
    for (std::size_t i = 1; i < summary.size(); ++i) {
      const std::string& count = summary[i][column_of(summary[0], "familyPeaks")];
      EXPECT_EQ(count, std::to_string(within[summary[i][column_of(summary[0], "series")]]));
      total += within[summary[i][column_of(summary[0], "series")]];
    }
    // Some peaks pass and some do not (with the selection, all listed pass).
    EXPECT_GT(total, 0);
    if (c.select.empty()) {
      EXPECT_LT(static_cast<std::size_t>(total), peaks.size() - 1);
    } else {
      EXPECT_EQ(static_cast<std::size_t>(total), peaks.size() - 1);
    }
  }
}

// The surrogates of a series come from its own stream: the number of
// workers changes nothing, the same seed repeats the tables, another seed
// draws other noise.
TEST(Calibration, TablesRepeatForAnyNumberOfWorkersAndChangeWithTheSeed) {
  const std::string file = data_path("nm580.rwl");
  struct Run {
    const char* jobs;
    const char* seed;
  };
  std::vector<std::string> summaries;
  std::vector<std::string> peaks;
  for (const Run& run : {Run{"1", "7"}, Run{"2", "7"}, Run{"2", "7"}, Run{"1", "8"}}) {
    const TempPath s("seed_summary.csv");
    const TempPath p("seed_peaks.csv");
    ASSERT_EQ(run_command({"analyse", file, "--layout", "1", "--series", "1-6", "--calibrate", "20", "--seed",
                           run.seed, "--jobs", run.jobs, "--summary", s.path(), "--peaks", p.path()})
                  .status,
              0);
    summaries.push_back(file_text(s.path()));
    peaks.push_back(file_text(p.path()));
  }
  EXPECT_EQ(summaries[0], summaries[1]);
  EXPECT_EQ(peaks[0], peaks[1]);
  EXPECT_EQ(summaries[1], summaries[2]);
  EXPECT_EQ(peaks[1], peaks[2]);
  EXPECT_NE(summaries[0], summaries[3]);
  EXPECT_NE(peaks[0], peaks[3]);
  EXPECT_EQ(lines_of(summaries[0]).size(), 7u);
}

// Without --calibrate the tables have no calibration columns; with it, the
// summary ends in the seven and the peaks in the two, and the seed is told.
TEST(Calibration, ColumnsAppearOnlyWhenCalibrating) {
  const std::string file = data_path("nm580.rwl");
  const TempPath s("columns_summary.csv");
  const TempPath p("columns_peaks.csv");
  const auto run = run_command({"analyse", file, "--layout", "1", "--series", "1", "--summary", s.path(), "--peaks",
                                p.path()});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(table_of(s.path())[0].back(), "reason");
  EXPECT_EQ(table_of(p.path())[0].back(), "reconstructed");
  EXPECT_EQ(run.errors.find("calibrated"), std::string::npos);

  const auto calibrated = run_command({"analyse", file, "--layout", "1", "--series", "1", "--calibrate", "10",
                                       "--seed", "99", "--summary", s.path(), "--peaks", p.path()});
  ASSERT_EQ(calibrated.status, 0);
  const std::vector<std::string> summaryHeader = table_of(s.path())[0];
  const std::vector<std::string> tail(summaryHeader.end() - 9, summaryHeader.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"reason", "exceed90", "exceed95", "exceed99", "seriesExceed99",
                                            "falsePeaks90", "falsePeaks95", "falsePeaks99", "familyPeaks"}));
  const std::vector<std::string> peaksHeader = table_of(p.path())[0];
  EXPECT_EQ(std::vector<std::string>(peaksHeader.end() - 3, peaksHeader.end()),
            (std::vector<std::string>{"reconstructed", "pLocal", "pFamily"}));
  EXPECT_NE(calibrated.errors.find("calibrated with 10 surrogates, seed 99"), std::string::npos);

  // The report: the seed, the six columns and the count of family-wise
  // peaks in the table of series, and the two in each peaks table.
  const TempPath report("columns_report.html");
  ASSERT_EQ(run_command({"analyse", file, "--layout", "1", "--series", "1", "--calibrate", "10", "--seed", "99",
                         "--peaks", p.path(), "--report", report.path()})
                .status,
            0);
  const std::string page = file_text(report.path());
  EXPECT_NE(page.find("10 simulated noise series per series, seed 99"), std::string::npos);
  EXPECT_NE(page.find(">exceed99</th>"), std::string::npos);
  EXPECT_NE(page.find(">familyPeaks</th>"), std::string::npos);
  EXPECT_NE(page.find("data-type=\"number\">pLocal</th><th tabindex=\"0\" data-type=\"number\">pFamily</th>"),
            std::string::npos);
}

// Choices the options refuse, with their exit status 2.
TEST(Calibration, OptionsRefuseWhatCannotBeRun) {
  const std::string file = data_path("nm580.rwl");
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--select", "family:0.05"}, {"--calibrate", "10", "--select", "family:0"},
        {"--calibrate", "10", "--select", "family:x"}, {"--calibrate", "10", "--select", "all"},
        {"--calibrate", "10", "--seed", "-1"}, {"--calibrate", "-1"}}) {
    std::vector<std::string> args{"analyse", file, "--layout", "1", "--series", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(run_command(args).status, 2) << extra.back();
  }
}

// A constant series has no noise to simulate: its calibration is refused
// before any surrogate is drawn, and the command line leaves its columns
// empty with the reason.
TEST(Calibration, AConstantSeriesIsNotCalibrated) {
  auto series = std::make_unique<TimeSeries>();
  series->count = 64;
  series->dt = 1.0f;
  for (std::int32_t t = 1; t <= 64; ++t) series->values[static_cast<std::size_t>(t)] = 3.5f;
  auto observed = std::make_unique_for_overwrite<SpectrumResult>();
  auto work = std::make_unique_for_overwrite<SurrogateRecords>();
  const PeakList peaks;
  const Calibration c = calibrate(*series, AnalysisSettings{}, *observed, peaks, 10, 1, *work);
  EXPECT_EQ(c.refusal, CalibrationRefusal::no_variance);
  EXPECT_EQ(c.surrogates, 0);
}

// The surrogates' runs reuse the tapers of the first: a run on records that
// hold the tapers of the same N, K and p gives the very numbers of a run
// that makes them.
TEST(Calibration, ReusedTapersGiveTheSameRun) {
  constexpr std::int32_t n = 300;
  auto first = std::make_unique<TimeSeries>();
  auto second = std::make_unique<TimeSeries>();
  NormalDeviates normal(300);
  for (TimeSeries* s : {first.get(), second.get()}) {
    s->count = n;
    s->dt = 1.0f;
    for (std::int32_t t = 1; t <= n; ++t) s->values[static_cast<std::size_t>(t)] = static_cast<float>(normal.next());
  }
  AnalysisSettings settings;
  reset_settings(settings, n, 1.0f);
  set_resolution(settings, 4, 7);
  auto reused = std::make_unique_for_overwrite<SurrogateRecords>();
  auto fresh = std::make_unique_for_overwrite<SurrogateRecords>();
  const auto records = [](SurrogateRecords& w) {
    return SpectralRunRecords{w.spectral, w.background, w.spectrum, w.peakWork, w.peaks};
  };
  ASSERT_EQ(spectral_run(*first, settings, records(*reused)).status, SpectralRunStatus::completed);
  ASSERT_EQ(spectral_run(*second, settings, records(*reused), true).status, SpectralRunStatus::completed);
  ASSERT_EQ(spectral_run(*second, settings, records(*fresh)).status, SpectralRunStatus::completed);
  const SpectrumResult& a = reused->spectrum;
  const SpectrumResult& b = fresh->spectrum;
  ASSERT_EQ(a.frequencyCount, b.frequencyCount);
  for (std::int32_t i = 1; i < a.frequencyCount; ++i) {
    const auto j = static_cast<std::size_t>(i);
    EXPECT_EQ(a.specraw0[j], b.specraw0[j]);
    EXPECT_EQ(a.specback0[j], b.specback0[j]);
    EXPECT_EQ(a.ftest[j], b.ftest[j]);
  }
  EXPECT_EQ(a.rhoFit, b.rhoFit);
  ASSERT_EQ(reused->peaks.count, fresh->peaks.count);
  for (std::int32_t p = 1; p <= fresh->peaks.count; ++p) {
    EXPECT_EQ(reused->peaks.peaks[static_cast<std::size_t>(p)].statistic,
              fresh->peaks.peaks[static_cast<std::size_t>(p)].statistic);
  }
}

// The stream of a series depends on the seed, the file and the series.
TEST(Calibration, EachSeriesHasItsOwnStream) {
  const std::uint64_t base = series_stream_seed(1, 1, 1);
  EXPECT_EQ(base, series_stream_seed(1, 1, 1));
  EXPECT_NE(base, series_stream_seed(2, 1, 1));
  EXPECT_NE(base, series_stream_seed(1, 2, 1));
  EXPECT_NE(base, series_stream_seed(1, 1, 2));
}

// AR(1) data of rho = 0.7 (N = 1024) against the white null with the raw
// background: the summary's rho1 shows the data's correlation (rhoData is
// 0 under this null), the run warns on standard error and keeps exit
// status 0, and beside exceed99, which the white surrogates hold near its
// nominal 0.01, seriesExceed99 shows the series itself far above its 99 %
// curve (its spectrum over the flat level exceeds chi2(6, 0.99)/6 = 2.80
// below f = 0.058, a share of 0.117 of the band).
TEST(Calibration, WhiteNullOnRedDataWarnsAndShowsTheSeriesShare) {
  NormalDeviates normal(77);
  std::vector<double> values(1024);
  double x = normal.next() / std::sqrt(1.0 - 0.49);
  for (double& v : values) {
    v = x;
    x = 0.7 * x + normal.next();
  }
  const TempFile data(single_column("red", values));
  const TempPath summary("red_summary.csv");
  const auto run = run_command({"analyse", data.path(), "--layout", "3", "--null", "white", "--background", "raw",
                                "--calibrate", "50", "--summary", summary.path(), "--peaks", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string warning = data.path() + ": warning: series 1 (red): the lag-1 autocorrelation ";
  EXPECT_NE(run.errors.find(warning), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("lies beyond +-2/sqrt(N) = +-0.062"), std::string::npos) << run.errors;
  const auto rows = table_of(summary.path());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(as_number(rows[1][column_of(rows[0], "rhoData")]), 0.0);
  EXPECT_NEAR(as_number(rows[1][column_of(rows[0], "rho1")]), 0.7, 0.05);
  EXPECT_LT(as_number(rows[1][column_of(rows[0], "exceed99")]), 0.02);
  EXPECT_GT(as_number(rows[1][column_of(rows[0], "seriesExceed99")]), 0.08);
  // White data under the same settings: no warning, and the series' share
  // near the surrogates'.
  NormalDeviates white(78);
  for (double& v : values) v = white.next();
  const TempFile whiteData(single_column("white", values));
  const auto plain = run_command({"analyse", whiteData.path(), "--layout", "3", "--null", "white", "--background",
                                  "raw", "--calibrate", "50", "--summary", summary.path(), "--peaks", "/dev/null"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.errors.find("warning"), std::string::npos) << plain.errors;
  const auto whiteRows = table_of(summary.path());
  EXPECT_LT(as_number(whiteRows[1][column_of(whiteRows[0], "seriesExceed99")]), 0.03);
}

// More tapers than 2p - 1: a warning naming each extra taper's exact
// concentration (scipy's dpss(309, 1, Kmax=8) gives 0.7496 for the second
// and 6.125e-9 for the eighth), exit status 0; at most 2p - 1, none.
TEST(Calibration, TooManyTapersWarnWithTheirConcentrations) {
  NormalDeviates normal(309);
  std::vector<double> values(309);
  for (double& v : values) v = normal.next();
  const TempFile data(single_column("short", values));
  const auto run = run_command({"analyse", data.path(), "--layout", "3", "--tapers", "8", "--resolution", "1",
                                "--peaks", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> errors = lines_of(run.errors);
  ASSERT_EQ(errors.size(), 1u) << run.errors;
  EXPECT_EQ(errors[0].rfind(data.path() + ": warning: series 1 (short): 8 tapers at resolution 1 are more than the "
                                          "2p - 1 = 1 concentrated in the bandwidth",
                            0),
            0u)
      << errors[0];
  EXPECT_NE(errors[0].find("74.96 % for taper 2, "), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("and 6.125e-07 % for taper 8"), std::string::npos) << errors[0];
  const auto fine = run_command({"analyse", data.path(), "--layout", "3", "--tapers", "7", "--resolution", "4",
                                 "--peaks", "/dev/null"});
  EXPECT_EQ(fine.status, 0);
  EXPECT_EQ(fine.errors, "");
}

}  // namespace
}  // namespace varnelo
