// The full-precision exports read back with a CSV reader: every column of
// --spectra equals the run's arrays bit for bit, the period is 1/frequency
// and the columns a run does not compute are empty; --signals runs in the
// series' own time units beside the demeaned values, and the peaks table
// marks the signals rebuilt at the level asked for.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/settings.hpp"
#include "analysis/spectral_run.hpp"
#include "batch/batch_options.hpp"
#include "batch/series_exports.hpp"
#include "input/whole_file.hpp"
#include "batch_test_support.hpp"
#include "records/session.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::csv_fields;
using batch_testing::lines_of;
using batch_testing::run_command;
using batch_testing::TempPath;
using testing_support::data_path;
using testing_support::file_text;
using testing_support::TempFile;

// The spectra's columns, in order.
enum Column : std::size_t {
  kFile, kSeries, kName, kFrequency, kPeriod, kRaw, kBackground, kLevel50, kLevel90, kLevel95, kLevel99, kMedian,
  kReshaped, kHarmonic, kF, kF90, kF95, kF99, kColumns
};

// A field that must hold a whole number and nothing else.
float number(const std::string& field) {
  float v = 0.0f;
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, v);
  EXPECT_TRUE(ec == std::errc() && ptr == end && !field.empty()) << "\"" << field << "\"";
  return v;
}

// The field reads back as exactly the float `expected` (bit for bit).
void expect_bits(const std::string& field, float expected, const char* column) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(number(field)), std::bit_cast<std::uint32_t>(expected))
      << column << ": \"" << field << "\" against " << expected;
}

// A single-column series named "ar1,sine" (a comma in the name: quoted)
// from year 1850: two sinusoids (0.11 and 0.3 cycles per sample) in AR(1)
// noise, 700 values.
std::string constructed_file() {
  std::string text = "ar1,sine\n1850\n";
  testing_support::NormalDeviates normal(20260418);
  double r = 0.0;
  for (int t = 1; t <= 700; ++t) {
    r = 0.6 * r + normal.next();
    const auto x = static_cast<float>(2.0 * std::sin(2.0 * std::numbers::pi * 0.11 * t) +
                                      std::cos(2.0 * std::numbers::pi * 0.3 * t) + r);
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    text.append(buffer, end);
    text += '\n';
  }
  return text;
}

// The series `k` of a file as the command line reads it.
FileSeries read_series(const batch::BatchOptions& options, std::size_t k) {
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  std::vector<FileSeries> all;
  std::vector<std::string> messages;
  EXPECT_EQ(read_whole_file(options.file, options.layout, options.answers, *store, *tables, all, messages), ReadOutcome::read);
  EXPECT_GE(all.size(), k);
  return all.size() >= k ? all[k - 1] : FileSeries{};
}

// The spectral run of the run step on `s` with the start settings changed
// by `change`, in records of a session of its own.
std::unique_ptr<Session> spectral_run_of(const FileSeries& s,
                                         const std::function<void(AnalysisSettings&)>& change) {
  auto session = std::make_unique_for_overwrite<Session>();
  Session& r = *session;
  r.series.count = s.count;
  r.series.dt = s.dt;
  for (std::int32_t i = 1; i <= s.count; ++i) r.series.values[i] = s.values[static_cast<std::size_t>(i - 1)];
  reset_settings(r.settings, s.count, s.dt);
  if (change) change(r.settings);
  const SpectralRunOutcome outcome = spectral_run(
      r.series, r.settings, SpectralRunRecords{r.spectral, r.background, r.spectrum, r.peaks, r.peakList});
  EXPECT_EQ(outcome.status, SpectralRunStatus::completed);
  return session;
}

TEST(SpectraExport, EveryColumnIsTheRunsArrayBitForBit) {
  const TempFile file(constructed_file());
  batch::BatchOptions read;
  read.file = file.path();
  read.layout = 3;
  const FileSeries series = read_series(read, 1);
  ASSERT_EQ(series.count, 700);

  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::function<void(AnalysisSettings&)> change;  // the same choices on the settings
    bool levels, median, fTest;                     // columns the run computes
  };
  const Case cases[] = {
      {"start settings", {}, nullptr, true, true, true},
      {"harmonic F-test with five tapers: no levels",
       {"--tapers", "5", "--signal", "harmonic"},
       [](AnalysisSettings& a) {
         set_resolution(a, a.resolution, 5);
         set_signal_assumption(a, SignalAssumption::harmonic);
       },
       false, true, true},
      {"one taper, white noise, raw background: no median, no F",
       {"--tapers", "1", "--null", "white", "--background", "raw"},
       [](AnalysisSettings& a) {
         set_resolution(a, a.resolution, 1);
         a.nullHypothesis = NullHypothesis::white;
         a.backgroundEstimation = BackgroundEstimation::raw;
       },
       true, false, false},
      {"band from 0.05, normalised by N, high resolution",
       {"--band", "0.05:0.45", "--normalise", "n", "--estimate", "hires"},
       [](AnalysisSettings& a) {
         a.normalization = Normalisation::by_n;
         a.estimateKind = EstimateKind::high_resolution;
         set_band(a, 0.05f, 0.45f);
       },
       true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempPath spectra("spectra.csv");
    // --pad 1: the grid of the reference run.
    std::vector<std::string> args = {"analyse", file.path(), "--layout", "3", "--pad", "1", "--peaks", "/dev/null",
                                     "--spectra", spectra.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const batch_testing::CommandRun run = run_command(args);
    ASSERT_EQ(run.status, 0) << run.errors;

    const std::unique_ptr<Session> reference = spectral_run_of(series, c.change);
    const SpectrumResult& r = reference->spectrum;
    const std::vector<std::string> lines = lines_of(file_text(spectra.path()));
    ASSERT_EQ(lines[0], batch::spectraHeader);
    // One row per point the plots draw: M = frequencyCount - 1.
    ASSERT_GT(r.frequencyCount, 100);
    ASSERT_EQ(static_cast<std::int32_t>(lines.size()), r.frequencyCount);
    for (std::int32_t i = 1; i < r.frequencyCount; ++i) {
      SCOPED_TRACE("element " + std::to_string(i));
      const std::vector<std::string> f = csv_fields(lines[static_cast<std::size_t>(i)]);
      ASSERT_EQ(f.size(), static_cast<std::size_t>(kColumns));
      EXPECT_EQ(f[kFile], file.path());
      EXPECT_EQ(f[kSeries], "1");
      EXPECT_EQ(f[kName], "ar1,sine");
      const float frequency = r.f0 + static_cast<float>(i - 1) * r.frequencySpacing;
      expect_bits(f[kFrequency], frequency, "frequency");
      // The period is 1/f of the frequency as written, and empty at 0.
      if (frequency == 0.0f) {
        EXPECT_EQ(f[kPeriod], "");
      } else {
        expect_bits(f[kPeriod], 1.0f / number(f[kFrequency]), "period");
      }
      expect_bits(f[kRaw], r.specraw0[i], "raw");
      expect_bits(f[kBackground], r.specback0[i], "background");
      const std::size_t levelColumns[] = {kLevel50, kLevel90, kLevel95, kLevel99};
      for (std::size_t j = 1; j <= 4; ++j) {
        if (c.levels) {
          expect_bits(f[levelColumns[j - 1]], r.specback0[i] * r.conf[j], "level");
        } else {
          EXPECT_EQ(f[levelColumns[j - 1]], "");
        }
      }
      if (c.median) {
        expect_bits(f[kMedian], r.specmed0[i], "median");
      } else {
        EXPECT_EQ(f[kMedian], "");
      }
      expect_bits(f[kReshaped], r.specresh0[i], "reshaped");
      expect_bits(f[kHarmonic], r.harmonic0[i], "harmonic");
      if (c.fTest) {
        expect_bits(f[kF], r.ftest[i], "F");
        expect_bits(f[kF90], r.fconf[2], "F90");
        expect_bits(f[kF95], r.fconf[3], "F95");
        expect_bits(f[kF99], r.fconf[4], "F99");
      } else {
        for (std::size_t column : {kF, kF90, kF95, kF99}) EXPECT_EQ(f[column], "");
      }
      if (::testing::Test::HasFailure()) return;  // one element's report is enough
    }
  }
}

// --jackknife appends lower95 and upper95 to the header and to each row,
// which is otherwise the row of a run without it byte for byte; the limits
// are the run's arrays bit for bit, and hold the raw spectrum between them.
TEST(SpectraExport, JackknifeAppendsItsLimitsToEachRow) {
  const TempFile file(constructed_file());
  batch::BatchOptions read;
  read.file = file.path();
  read.layout = 3;
  const FileSeries series = read_series(read, 1);
  for (const char* tapers : {"2", "3", "8"}) {
    SCOPED_TRACE(tapers);
    const TempPath plain("plain.csv");
    const TempPath limits("limits.csv");
    const std::vector<std::string> common = {"analyse", file.path(), "--layout", "3", "--pad", "1", "--peaks",
                                             "/dev/null", "--tapers", tapers, "--resolution", "4", "--spectra"};
    std::vector<std::string> args = common;
    args.push_back(plain.path());
    ASSERT_EQ(run_command(args).status, 0);
    args = common;
    args.push_back(limits.path());
    args.push_back("--jackknife");
    const batch_testing::CommandRun run = run_command(args);
    ASSERT_EQ(run.status, 0) << run.errors;

    const std::int32_t k = tapers[0] - '0';
    const std::unique_ptr<Session> reference = spectral_run_of(series, [k](AnalysisSettings& a) {
      set_resolution(a, 4, k);
      a.jackknife = true;
    });
    const SpectrumResult& r = reference->spectrum;
    const std::vector<std::string> without = lines_of(file_text(plain.path()));
    const std::vector<std::string> with = lines_of(file_text(limits.path()));
    ASSERT_EQ(with.size(), without.size());
    ASSERT_EQ(static_cast<std::int32_t>(with.size()), r.frequencyCount);
    EXPECT_EQ(without[0], batch::spectraHeader);
    EXPECT_EQ(with[0], std::string(batch::spectraHeader) + ",lower95,upper95");
    for (std::int32_t i = 1; i < r.frequencyCount; ++i) {
      SCOPED_TRACE("element " + std::to_string(i));
      const std::string& row = with[static_cast<std::size_t>(i)];
      const std::string& before = without[static_cast<std::size_t>(i)];
      ASSERT_EQ(row.substr(0, before.size() + 1), before + ",");
      const std::vector<std::string> f = csv_fields(row);
      ASSERT_EQ(f.size(), static_cast<std::size_t>(kColumns) + 2);
      expect_bits(f[kColumns], r.lower95[i], "lower95");
      expect_bits(f[kColumns + 1], r.upper95[i], "upper95");
      const float raw = number(f[kRaw]);
      EXPECT_LE(number(f[kColumns]), raw);
      EXPECT_GE(number(f[kColumns + 1]), raw);
      EXPECT_GT(number(f[kColumns]), 0.0f);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The monthly sunspot numbers (layout 6, the shared data file's first
// series): values of up to 10^8 in the raw spectrum, which overflow fixed
// fields, are written whole.
TEST(SpectraExport, MonthlySunspotsHoldNoAsteriskAndEveryFieldReadsBack) {
  const TempPath spectra("sunspot_spectra.csv");
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("sunspots_monthly.dat"), "--layout", "6", "--skip", "3", "--columns", "12",
                   "--multiplier", "1", "--series", "1", "--peaks", "/dev/null", "--spectra", spectra.path()});
  // The file's last row holds January to June 2009 and notes follow the
  // data: each is a warning (exit 1), the six values are kept.
  ASSERT_EQ(run.status, 1) << run.errors;
  const std::string text = file_text(spectra.path());
  EXPECT_EQ(text.find('*'), std::string::npos);
  const std::vector<std::string> lines = lines_of(text);
  // 3126 monthly values: nfft = 4096, less than twice them, padded by 2 to
  // 8192: 4096 elements to the Nyquist frequency.
  ASSERT_EQ(lines.size(), 4097u);
  float largest = 0.0f;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> f = csv_fields(lines[i]);
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kColumns)) << lines[i];
    for (std::size_t column = kFrequency; column < kColumns; ++column) {
      if (column == kPeriod && i == 1) continue;  // frequency 0
      EXPECT_TRUE(std::isfinite(number(f[column]))) << lines[i];
    }
    largest = std::max(largest, number(f[kRaw]));
  }
  EXPECT_GT(largest, 1.0e8f);
}

// The signals of the monthly sunspot series: times 1749 + (t - 1) dt in
// years, values less the mean of the series, and in the peaks table the
// signals at or above the level marked as rebuilt.
TEST(SignalsExport, TimesInTheSeriesUnitsValuesDemeanedMarksAtTheLevel) {
  batch::BatchOptions read;
  read.file = data_path("sunspots_monthly.dat");
  read.layout = 6;
  read.answers.skip = 3;
  read.answers.columns = 12;
  read.answers.multiplier = 1.0f;
  const FileSeries series = read_series(read, 1);
  ASSERT_EQ(series.count, 3126);
  ASSERT_EQ(series.first, 1749);
  // The mean as the dialogue forms it: a 32-bit sum in order, over N.
  float sum = 0.0f;
  for (float v : series.values) sum += v;
  const float mean = sum / static_cast<float>(series.count);

  for (const char* level : {"99", "90"}) {
    SCOPED_TRACE(level);
    const TempPath signals("sunspot_signals.csv");
    const TempPath peaks("sunspot_peaks.csv");
    const batch_testing::CommandRun run = run_command(
        {"analyse", read.file, "--layout", "6", "--skip", "3", "--columns", "12", "--multiplier", "1", "--series",
         "1", "--reconstruct", level, "--signals", signals.path(), "--peaks", peaks.path()});
    ASSERT_EQ(run.status, 1) << run.errors;  // the short last row and the notes

    const std::vector<std::string> rows = lines_of(file_text(signals.path()));
    ASSERT_EQ(rows[0], batch::signalsHeader);
    ASSERT_EQ(rows.size(), 3127u);
    float largest = 0.0f;
    for (std::size_t t = 1; t <= 3126; ++t) {
      const std::vector<std::string> f = batch_testing::series_fields(rows[t], read.file);
      ASSERT_EQ(f.size(), 5u);
      EXPECT_EQ(f[0], "1");
      EXPECT_EQ(f[1], "MONTHLY MEAN SUNSPOT NUMBERS");
      // Months: 1/12 of a year apart from January 1749, within the
      // rounding of the mean step dt and of the float written.
      const float time = number(f[2]);
      expect_bits(f[2], static_cast<float>(1749.0 + static_cast<double>(t - 1) * series.dt), "time");
      EXPECT_NEAR(time, 1749.0 + static_cast<double>(t - 1) / 12.0, 2.0e-3);
      expect_bits(f[3], series.values[t - 1] - mean, "value");
      largest = std::max(largest, std::fabs(number(f[4])));
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(number(batch_testing::series_fields(rows[1], read.file)[2]), 1749.0f);
    // The 11-year cycle alone has an amplitude of tens of sunspots.
    EXPECT_GT(largest, 10.0f);

    const std::vector<std::string> table = lines_of(file_text(peaks.path()));
    ASSERT_GT(table.size(), 2u);
    const std::vector<std::string> header = csv_fields(table[0]);
    ASSERT_EQ(header.back(), "reconstructed");
    std::size_t marked = 0;
    for (std::size_t i = 1; i < table.size(); ++i) {
      const std::vector<std::string> f = batch_testing::series_fields(table[i], read.file);
      const bool atLevel = std::stoi(f[10]) >= std::stoi(level);
      EXPECT_EQ(f.back(), atLevel ? "yes" : "no") << table[i];
      marked += atLevel ? 1 : 0;
    }
    EXPECT_GT(marked, 0u);
  }
}

}  // namespace
}  // namespace varnelo
