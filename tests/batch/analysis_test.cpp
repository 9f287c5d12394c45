// The whole-file analysis against the dialogue: for the same series and
// settings, the peaks and the levels that `analyse` writes are those of the
// dialogue's data input followed by the run step's spectral run and peak
// detection. Also: a series the run refuses, parallel against sequential
// runs, and a data file the reader cannot read.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "batch_test_support.hpp"
#include "analysis/findpeaks.hpp"
#include "analysis/settings.hpp"
#include "analysis/spectral_run.hpp"
#include "dialogue/options.hpp"
#include "input/data_input.hpp"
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

using testing_support::NormalDeviates;

// The two frequencies of the constructed series, in cycles per sample.
constexpr double kF1 = 0.1;
constexpr double kF2 = 0.27;
constexpr double kF3 = 0.37;
constexpr int kLength = 1024;

// A single-column file holding one series named "AR1,sine" (a comma in the
// name): x(t) = sin(2 pi f1 t) + sin(2 pi f2 t) + r(t), r(t) = 0.5 r(t-1) + e(t),
// e ~ N(0, 1), t = 1..1024, years 1001 onward. Each tapered line adds about
// N/10 to the estimate at its frequency against an AR(1) density of order
// 1 to 4: ratios of tens over the background, beyond the 99 % factor.
// Variants add a weaker line at f3 and scale the AR(1) part.
std::string constructed_file(double thirdAmplitude = 0.0, double noiseScale = 1.0) {
  std::string text = "AR1,sine\n1001\n";
  NormalDeviates normal(20261213);
  double r = 0.0;
  for (int t = 1; t <= kLength; ++t) {
    r = 0.5 * r + normal.next();
    const auto x = static_cast<float>(std::sin(2.0 * std::numbers::pi * kF1 * t) +
                                      std::sin(2.0 * std::numbers::pi * kF2 * t) +
                                      thirdAmplitude * std::sin(2.0 * std::numbers::pi * kF3 * t) + noiseScale * r);
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    text.append(buffer, end);
    text += '\n';
  }
  return text;
}

// The dialogue's way to one series' peaks: data input with the format-menu
// answer and the series chosen, the start settings, the option dialogues
// with their answers typed, then the run step's spectral run and the
// signal list.
struct DialogueRun {
  std::unique_ptr<Session> session = std::make_unique<Session>();
};

std::unique_ptr<DialogueRun> dialogue_run(const std::string& path, int layout, int choice,
                                          const std::string& optionAnswers,
                                          const std::function<void(AnalysisSettings&)>& options) {
  auto run = std::make_unique<DialogueRun>();
  Session& s = *run->session;
  char selection[8];
  std::snprintf(selection, sizeof selection, "%3d", choice);
  testing_support::CapturedConsole console(std::to_string(layout) + "\n" + selection + "\nF\n" + optionAnswers);
  int reselect = 0;
  setup(fio::console(), 17, FileName(path), seriesCapacity, s.series, reselect, s.store, s.readers);
  reset_settings(s.settings, s.series.count, s.series.dt);
  if (options) options(s.settings);
  EXPECT_EQ(console.unread(), "");
  const SpectralRunOutcome outcome = spectral_run(
      s.series, s.settings, SpectralRunRecords{s.spectral, s.background, s.spectrum, s.peaks, s.peakList});
  EXPECT_EQ(outcome.refusal, RunRefusal::none);
  EXPECT_EQ(outcome.status, SpectralRunStatus::completed);
  to_signal_list(s.peakList, s.signals);
  return run;
}

float as_float(const std::string& field) { return std::strtof(field.c_str(), nullptr); }

// The rows of a table that belong to series `k` (first field), as fields.
std::vector<std::vector<std::string>> rows_of_series(const std::string& path, int k) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = lines_of(file_text(path));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> f = csv_fields(lines[i]);
    if (f[0] == std::to_string(k)) rows.push_back(f);
  }
  return rows;
}

TEST(AnalyseAgreesWithTheDialogue, PeaksAndLevelsOfTheSameSeries) {
  const TempFile constructed(constructed_file());
  struct Case {
    const char* name;
    std::string file;
    int layout;
    int series;
    std::vector<std::string> options;
    std::string answers;  // typed at the dialogues that `apply` runs
    std::function<void(AnalysisSettings&)> apply;
  };
  const Case cases[] = {
      {"constructed series, start settings", constructed.path(), 3, 1, {}, "", nullptr},
      {"constructed series, harmonic F-test with five tapers",
       constructed.path(), 3, 1, {"--resolution", "3", "--tapers", "5", "--signal", "harmonic"}, "3\n5\n2\n",
       [](AnalysisSettings& a) {
         resolution_dialogue(fio::console(), a, kLength);
         signal_assumption_dialogue(fio::console(), a);
       }},
      {"ring widths, start settings", data_path("ThreeSeries.rwl"), 1, 2, {}, "", nullptr},
      {"ring widths, white noise and raw background", data_path("wa082.rwl"), 1, 5,
       {"--null", "white", "--background", "raw", "--series", "5"}, "1\n0\n",
       [](AnalysisSettings& a) { null_hypothesis_dialogue(fio::console(), a); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempPath peaks("agree_peaks.csv");
    const TempPath summary("agree_summary.csv");
    std::vector<std::string> args = {"analyse", c.file, "--layout", std::to_string(c.layout), "--peaks",
                                     peaks.path(), "--summary", summary.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const batch_testing::CommandRun run = run_command(args);
    EXPECT_EQ(run.status, 0) << run.errors;

    const std::unique_ptr<DialogueRun> dialogue = dialogue_run(c.file, c.layout, c.series, c.answers, c.apply);
    const SignalList& signals = dialogue->session->signals;
    const SpectrumResult& spectrum = dialogue->session->spectrum;
    const AnalysisSettings& settings = dialogue->session->settings;

    const auto rows = rows_of_series(peaks.path(), c.series);
    ASSERT_EQ(static_cast<std::int32_t>(rows.size()), signals.count);
    ASSERT_GT(signals.count, 0);
    for (std::int32_t i = 1; i <= signals.count; ++i) {
      const std::vector<std::string>& f = rows[static_cast<std::size_t>(i - 1)];
      ASSERT_EQ(f.size(), 13u);
      EXPECT_EQ(as_float(f[6]), signals.frequency[i]);
      EXPECT_EQ(f[8], std::to_string(static_cast<int>(signals.significance[i] + 0.5f)));
      // The statistic of the listed element, kept with it through both sorts.
      EXPECT_EQ(as_float(f[9]), dialogue->session->peakList.peaks[i].statistic);
      EXPECT_EQ(dialogue->session->peakList.peaks[i].frequency, signals.frequency[i]);
      const bool trend = signals.frequency[i] < settings.bandwidth;
      EXPECT_EQ(f[11], trend ? "yes" : "no");
      EXPECT_EQ(f[7].empty(), trend);
      EXPECT_EQ(f[10], settings.signalAssumption == SignalAssumption::harmonic ? "F" : "ratio");
      EXPECT_EQ(f[12], "no");  // nothing rebuilt without --reconstruct
    }
    const auto summaryRows = rows_of_series(summary.path(), c.series);
    ASSERT_EQ(summaryRows.size(), 1u);
    const std::vector<std::string>& s = summaryRows[0];
    EXPECT_EQ(as_float(s[5]), dialogue->session->series.dt);
    EXPECT_EQ(as_float(s[6]), spectrum.rhoData);
    EXPECT_EQ(as_float(s[7]), spectrum.rhoFit);
    // The decorrelation time only where it is defined (rho > 0).
    if (spectrum.rhoFit > 0.0f) {
      EXPECT_EQ(as_float(s[8]), spectrum.tauFit);
    } else {
      EXPECT_EQ(s[8], "");
    }
    EXPECT_EQ(as_float(s[9]), spectrum.meanRawLevel);
    EXPECT_EQ(as_float(s[10]), spectrum.meanFitLevel);
    // Peaks at 99, 95 and 90 %, counted on the dialogue's signal list.
    std::int32_t at[3] = {0, 0, 0};
    for (std::int32_t i = 1; i <= signals.count; ++i) {
      const float level = signals.significance[i];
      at[level == 99.0f ? 0 : level == 95.0f ? 1 : 2] += 1;
    }
    EXPECT_EQ(s[11], std::to_string(at[0]));
    EXPECT_EQ(s[12], std::to_string(at[1]));
    EXPECT_EQ(s[13], std::to_string(at[2]));
    EXPECT_EQ(s[14], "");
  }
}

// The summary's peaks99, peaks95 and peaks90 count the dialogue's signals
// of each significance. The constructed series give three different counts
// (in different orders), so two columns written in each other's place
// cannot pass.
TEST(AnalyseAgreesWithTheDialogue, SummaryCountsThePeaksOfEachLevel) {
  struct Case {
    const char* name;
    double thirdAmplitude;
    double noiseScale;
  };
  const Case cases[] = {
      {"two lines in AR(1) noise", 0.0, 1.0},
      {"three lines in weaker noise", 0.3, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile constructed(constructed_file(c.thirdAmplitude, c.noiseScale));
    const TempPath summary("counts_summary.csv");
    const batch_testing::CommandRun run =
        run_command({"analyse", constructed.path(), "--layout", "3", "--summary", summary.path()});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::unique_ptr<DialogueRun> dialogue = dialogue_run(constructed.path(), 3, 1, "", nullptr);
    const SignalList& signals = dialogue->session->signals;
    const float levels[3] = {99.0f, 95.0f, 90.0f};
    int counts[3] = {0, 0, 0};
    for (std::int32_t i = 1; i <= signals.count; ++i) {
      for (int l = 0; l < 3; ++l) counts[l] += signals.significance[i] == levels[l] ? 1 : 0;
    }
    ASSERT_NE(counts[0], counts[1]);
    ASSERT_NE(counts[0], counts[2]);
    ASSERT_NE(counts[1], counts[2]);

    const std::vector<std::string> lines = lines_of(file_text(summary.path()));
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> header = csv_fields(lines[0]);
    const std::vector<std::string> row = csv_fields(lines[1]);
    ASSERT_EQ(header.size(), row.size());
    const char* columns[3] = {"peaks99", "peaks95", "peaks90"};
    for (int l = 0; l < 3; ++l) {
      SCOPED_TRACE(columns[l]);
      std::size_t at = 0;
      while (at < header.size() && header[at] != columns[l]) ++at;
      ASSERT_LT(at, header.size());
      EXPECT_EQ(row[at], std::to_string(counts[l]));
    }
  }
}

TEST(AnalyseAgreesWithTheDialogue, BothSinusoidsOfTheConstructedSeriesAt99Percent) {
  const TempFile constructed(constructed_file());
  const TempPath peaks("sines.csv");
  ASSERT_EQ(run_command({"analyse", constructed.path(), "--layout", "3", "--peaks", peaks.path()}).status, 0);
  const std::vector<std::string> lines = lines_of(file_text(peaks.path()));
  // The window maximum lies within the half bandwidth W = p/N = 2/1024 of
  // each line's frequency.
  for (double f : {kF1, kF2}) {
    SCOPED_TRACE(f);
    bool found = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> row = csv_fields(lines[i]);
      EXPECT_EQ(row[1], "AR1,sine");
      if (std::fabs(as_float(row[6]) - f) <= 2.0 / kLength) {
        found = true;
        EXPECT_EQ(row[8], "99");
        EXPECT_NEAR(as_float(row[7]), 1.0 / f, 0.3);  // the period, within the half bandwidth
      }
    }
    EXPECT_TRUE(found);
  }
  // The name holding a comma is quoted.
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines[1].rfind("1,\"AR1,sine\",1001,2024,1024,1,", 0), 0u) << lines[1];
}

TEST(WholeFileRun, EverySeriesInFileOrderAndParallelEqualsSequential) {
  const TempPath peaks1("p1.csv");
  const TempPath summary1("s1.csv");
  const TempPath peaks2("p2.csv");
  const TempPath summary2("s2.csv");
  const std::string file = data_path("nm580.rwl");
  ASSERT_EQ(run_command({"analyse", file, "--layout", "1", "--jobs", "1", "--peaks", peaks1.path(), "--summary",
                         summary1.path()})
                .status,
            0);
  ASSERT_EQ(run_command({"analyse", file, "--layout", "1", "--jobs", "2", "--peaks", peaks2.path(), "--summary",
                         summary2.path()})
                .status,
            0);
  const std::string summary = file_text(summary1.path());
  EXPECT_EQ(file_text(peaks1.path()), file_text(peaks2.path()));
  EXPECT_EQ(summary, file_text(summary2.path()));

  // 119 series (the data folder's notes), numbered in file order; the
  // first and the last name as the file holds them.
  const std::vector<std::string> rows = lines_of(summary);
  ASSERT_EQ(rows.size(), 120u);
  for (std::size_t k = 1; k <= 119; ++k) EXPECT_EQ(csv_fields(rows[k])[0], std::to_string(k));
  EXPECT_EQ(csv_fields(rows[1])[1], "BCS05B");
  EXPECT_EQ(csv_fields(rows[119])[1], "TUB39B");
}

TEST(WholeFileRun, ARefusedSeriesGetsItsReasonAndTheRunGoesOn) {
  std::string text;
  for (const char* name : {"long1", "short", "long2"}) {
    text += std::string(name) + "\n1900\n";
    const int n = std::string(name) == "short" ? 2 : 64;
    for (int i = 1; i <= n; ++i) text += std::to_string((i * 37) % 11) + "\n";
  }
  const TempFile file(text);
  const TempPath summary("refused.csv");
  const TempPath peaks("refused_peaks.csv");
  const batch_testing::CommandRun run =
      run_command({"analyse", file.path(), "--layout", "3", "--summary", summary.path(), "--peaks", peaks.path()});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> errors = lines_of(run.errors);
  ASSERT_EQ(errors.size(), 1u) << run.errors;
  EXPECT_NE(errors[0].find("series 2 (short)"), std::string::npos) << errors[0];
  const std::vector<std::string> rows = lines_of(file_text(summary.path()));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(csv_fields(rows[1])[14], "");
  EXPECT_EQ(csv_fields(rows[2])[14], "the series has fewer than 3 values");
  EXPECT_EQ(csv_fields(rows[3])[14], "");
}

// Runs the command line as its own process; returns the exit status.
int run_process(const std::string& args, const std::string& errPath) {
  const std::string command = std::string(VARNELO_BATCH_DRIVER) + " " + args + " 2> " + errPath + " > /dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WholeFileRun, UnreadableDataStopsTheFileWithStatusTwoAndWritesNoTable) {
  // A single-column block whose first-year line is not a number.
  const TempFile file("good\n1900\n1\n2\n3\nbad\nyear\n4\n");
  const TempPath peaks("unreadable.csv");
  const TempPath errors("unreadable.err");
  EXPECT_EQ(run_process("analyse " + file.path() + " --layout 3 --peaks " + peaks.path(), errors.path()), 2);
  const std::vector<std::string> lines = lines_of(file_text(errors.path()));
  ASSERT_EQ(lines.size(), 1u) << file_text(errors.path());
  // The year line of the second block is line 7.
  EXPECT_EQ(lines[0], file.path() + ":7: error reading the first year of series 2 \"bad\": \"year\" is not an integer");
  EXPECT_EQ(file_text(peaks.path()), "");

  // A decade file with a letter in a ring width of its second line.
  const TempFile decade(
      "HBM01A  1940   176   198   164   188   214   148   188    66   150    88\n"
      "HBM01A  1950   142    98   1x1   226    72    78   197    84   153   209\n"
      "HBM01A  1960    74   189 -9999\n");
  EXPECT_EQ(run_process("analyse " + decade.path() + " --layout 1 --peaks " + peaks.path(), errors.path()), 2);
  const std::vector<std::string> decadeLines = lines_of(file_text(errors.path()));
  ASSERT_EQ(decadeLines.size(), 1u) << file_text(errors.path());
  EXPECT_EQ(decadeLines[0].rfind(decade.path() + ":2: ", 0), 0u) << decadeLines[0];
  EXPECT_NE(decadeLines[0].find("\"1x1\""), std::string::npos) << decadeLines[0];
  EXPECT_EQ(file_text(peaks.path()), "");

  // A layout that finds no series in the file: one line, status 2.
  const TempFile empty("");
  EXPECT_EQ(run_process("analyse " + empty.path() + " --layout 3", errors.path()), 2);
  EXPECT_EQ(lines_of(file_text(errors.path())).size(), 1u) << file_text(errors.path());
}

}  // namespace
}  // namespace varnelo
