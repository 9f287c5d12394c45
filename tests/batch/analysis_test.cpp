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
#include "batch/series_analysis.hpp"
#include "analysis/findpeaks.hpp"
#include "analysis/settings.hpp"
#include "analysis/spectral_run.hpp"
#include "dialogue/data_input.hpp"
#include "dialogue/options.hpp"
#include "records/session.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::csv_fields;
using batch_testing::series_fields;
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
  std::unique_ptr<Session> session = std::make_unique_for_overwrite<Session>();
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
  setup(fio::console(), 17, path, seriesCapacity, s.series, reselect, s.store, s.readers);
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

// The rows of a table of `file` that belong to series `k` (the field after
// the file), as fields after the file.
std::vector<std::vector<std::string>> rows_of_series(const std::string& path, const std::string& file, int k) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = lines_of(file_text(path));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> f = series_fields(lines[i], file);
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
    // --pad 1: the dialogue's grid.
    std::vector<std::string> args = {"analyse", c.file, "--layout", std::to_string(c.layout), "--pad", "1",
                                     "--peaks", peaks.path(), "--summary", summary.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const batch_testing::CommandRun run = run_command(args);
    EXPECT_EQ(run.status, 0) << run.errors;

    const std::unique_ptr<DialogueRun> dialogue = dialogue_run(c.file, c.layout, c.series, c.answers, c.apply);
    const SignalList& signals = dialogue->session->signals;
    const SpectrumResult& spectrum = dialogue->session->spectrum;
    const AnalysisSettings& settings = dialogue->session->settings;

    const auto rows = rows_of_series(peaks.path(), c.file, c.series);
    ASSERT_EQ(static_cast<std::int32_t>(rows.size()), signals.count);
    ASSERT_GT(signals.count, 0);
    for (std::int32_t i = 1; i <= signals.count; ++i) {
      const std::vector<std::string>& f = rows[static_cast<std::size_t>(i - 1)];
      ASSERT_EQ(f.size(), 15u);
      EXPECT_EQ(as_float(f[6]), signals.frequency[i]);
      EXPECT_EQ(f[10], std::to_string(static_cast<int>(signals.significance[i] + 0.5f)));
      // The statistic of the listed element, kept with it through both sorts.
      EXPECT_EQ(as_float(f[11]), dialogue->session->peakList.peaks[i].statistic);
      EXPECT_EQ(dialogue->session->peakList.peaks[i].frequency, signals.frequency[i]);
      const bool trend = signals.frequency[i] < settings.bandwidth;
      EXPECT_EQ(f[13], trend ? "yes" : "no");
      EXPECT_EQ(f[7].empty(), trend);
      // The periods of the band f +- W: 1/(f + W), and 1/(f - W) or inf.
      const float w = 0.5f * settings.bandwidth;
      EXPECT_EQ(as_float(f[8]), 1.0f / (signals.frequency[i] + w));
      if (signals.frequency[i] > w) {
        EXPECT_EQ(as_float(f[9]), 1.0f / (signals.frequency[i] - w));
      } else {
        EXPECT_EQ(f[9], "inf");
      }
      EXPECT_EQ(f[12], settings.signalAssumption == SignalAssumption::harmonic ? "F" : "ratio");
      EXPECT_EQ(f[14], "no");  // nothing rebuilt without --reconstruct
    }
    const auto summaryRows = rows_of_series(summary.path(), c.file, c.series);
    ASSERT_EQ(summaryRows.size(), 1u);
    const std::vector<std::string>& s = summaryRows[0];
    EXPECT_EQ(as_float(s[5]), dialogue->session->series.dt);
    EXPECT_EQ(as_float(s[6]), spectrum.rhoData);
    // Under the red-noise null rho1 is rhoData; it is there under the others.
    if (settings.nullHypothesis == NullHypothesis::red) {
      EXPECT_EQ(as_float(s[7]), spectrum.rhoData);
    } else {
      EXPECT_NE(s[7], "");
    }
    EXPECT_EQ(as_float(s[8]), spectrum.rhoFit);
    // The decorrelation time only where it is defined (rho > 0).
    if (spectrum.rhoFit > 0.0f) {
      EXPECT_EQ(as_float(s[9]), spectrum.tauFit);
    } else {
      EXPECT_EQ(s[9], "");
    }
    EXPECT_EQ(as_float(s[10]), spectrum.meanRawLevel);
    EXPECT_EQ(as_float(s[11]), spectrum.meanFitLevel);
    // Peaks at 99, 95 and 90 %, counted on the dialogue's signal list.
    std::int32_t at[3] = {0, 0, 0};
    for (std::int32_t i = 1; i <= signals.count; ++i) {
      const float level = signals.significance[i];
      at[level == 99.0f ? 0 : level == 95.0f ? 1 : 2] += 1;
    }
    EXPECT_EQ(s[12], std::to_string(at[0]));
    EXPECT_EQ(s[13], std::to_string(at[1]));
    EXPECT_EQ(s[14], std::to_string(at[2]));
    EXPECT_EQ(s[15], "");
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
        run_command({"analyse", constructed.path(), "--layout", "3", "--pad", "1", "--summary", summary.path()});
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
    EXPECT_EQ(header[0], "file");
    EXPECT_EQ(row[0], constructed.path());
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
      const std::vector<std::string> row = series_fields(lines[i], constructed.path());
      EXPECT_EQ(row[1], "AR1,sine");
      if (std::fabs(as_float(row[6]) - f) <= 2.0 / kLength) {
        found = true;
        EXPECT_EQ(row[10], "99");
        EXPECT_NEAR(as_float(row[7]), 1.0 / f, 0.3);  // the period, within the half bandwidth
      }
    }
    EXPECT_TRUE(found);
  }
  // The name holding a comma is quoted.
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines[1].rfind(constructed.path() + ",1,\"AR1,sine\",1001,2024,1024,1,", 0), 0u) << lines[1];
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
  for (std::size_t k = 1; k <= 119; ++k) EXPECT_EQ(series_fields(rows[k], file)[0], std::to_string(k));
  EXPECT_EQ(series_fields(rows[1], file)[1], "BCS05B");
  EXPECT_EQ(series_fields(rows[119], file)[1], "TUB39B");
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
  EXPECT_EQ(series_fields(rows[1], file.path())[15], "");
  EXPECT_EQ(series_fields(rows[2], file.path())[15], "the series has fewer than 3 values");
  EXPECT_EQ(series_fields(rows[3], file.path())[15], "");
}

// Decade lines of ring widths in fixed columns: `id`, the series' first
// year, its values in hundredths and the end marker -9999; the first line
// holds the values up to the end of its decade.
std::string decade_lines(const std::string& id, int first, int count, int seed) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(50 + (i * 37 + seed * 11) % 200);
  values.push_back(-9999);
  std::string text;
  std::size_t i = 0;
  int year = first;
  while (i < values.size()) {
    const std::size_t n = i == 0 ? static_cast<std::size_t>(10 - year % 10) : 10;
    char head[32];
    std::snprintf(head, sizeof head, "%-8s%4d", id.c_str(), year);
    text += head;
    for (std::size_t j = 0; j < n && i < values.size(); ++j, ++i) {
      char field[8];
      std::snprintf(field, sizeof field, "%6d", values[i]);
      text += field;
    }
    text += '\n';
    year += static_cast<int>(year == first ? n : 10);
  }
  return text;
}

// The lines of `text` with `change` applied to line `n` (from 1).
std::string with_line(const std::string& text, std::size_t n, const std::function<std::string(std::string)>& change) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(n - 1) = change(lines.at(n - 1));
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Byte `at` (from 0) of a line set to `byte`.
std::function<std::string(std::string)> put_byte(std::size_t at, char byte) {
  return [at, byte](std::string line) {
    line.at(at) = byte;
    return line;
  };
}

// A smooth value for row i of the block-layout fixtures.
std::string value_text(int i) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2f", 10.0 + 3.0 * std::sin(0.7 * i) + 0.1 * i);
  return buffer;
}

// What the summary must say of one series: its place, first and last year
// (or time value), number of values, and whether it was refused.
struct SummaryRow {
  std::string name;
  int first;
  int last;
  int n;
  bool refused;
};

// Each line the readers pass over is a warning with its line, the run ends
// with status 1, and no series is merged or re-dated: a decade series whose
// years do not go on (a line lost, missing or out of place) goes on as a
// series of its own from there; a series of the other layouts whose values
// after the loss would be misdated is refused and keeps its years.
// `text` without its line `number` (from 1), or with `line` put after it.
std::string without_line(const std::string& text, std::size_t number) {
  std::string out;
  std::size_t n = 0;
  for (const std::string& l : lines_of(text)) {
    if (++n != number) out += l + "\n";
  }
  return out;
}

std::string with_line_after(const std::string& text, std::size_t number, const std::string& line) {
  std::string out;
  std::size_t n = 0;
  for (const std::string& l : lines_of(text)) {
    out += l + "\n";
    if (++n == number) out += line + "\n";
  }
  return out;
}

TEST(WholeFileRun, EveryLinePassedOverIsWarnedAndNoSeriesIsRedated) {
  // Ring widths: AAA 1940-2019 (lines 1-9), BBB 1950-2009 (lines 10-16).
  const std::string widths = decade_lines("AAA", 1940, 80, 1) + decade_lines("BBB", 1950, 60, 2);
  // A third series CCC 1960-1989 after them (lines 17-20).
  const std::string third = decade_lines("CCC", 1960, 30, 3);
  // BBB with a NUL in the year of each of its lines.
  std::string bbbUnreadable = widths;
  for (std::size_t line = 10; line <= 16; ++line) bbbUnreadable = with_line(bbbUnreadable, line, put_byte(9, '\0'));
  // BBB and CCC with their fields separated by tabs.
  std::string tabbed = decade_lines("AAA", 1940, 80, 1);
  for (const std::string& line : lines_of(decade_lines("BBB", 1950, 60, 2) + third)) {
    std::string t;
    bool gap = false;
    for (char c : line) {
      if (c == ' ') {
        gap = true;
        continue;
      }
      if (gap && !t.empty()) t += '\t';
      gap = false;
      t += c;
    }
    tabbed += t + "\n";
  }
  // Two columns: years 1900-1919 with "nan" in the value of 1905 (line 7),
  // which leaves a gap before 1906 (line 8), then a second pair series.
  std::string pairs = "time    value1  \n";
  for (int i = 0; i < 20; ++i) pairs += std::to_string(1900 + i) + " " + (i == 5 ? "nan" : value_text(i)) + "\n";
  pairs += "time    value2  \n";
  for (int i = 0; i < 20; ++i) pairs += std::to_string(1900 + i) + " " + value_text(i + 3) + "\n";
  // Monthly blocks of two values a year, 1950-1961; "-inf" in 1953 (line 5).
  std::string monthly;
  for (int block = 1; block <= 2; ++block) {
    monthly += "Block " + std::to_string(block) + "\n";
    for (int r = 0; r < 12; ++r) {
      const std::string first = block == 1 && r == 3 ? "-inf" : value_text(2 * r + block);
      monthly += std::to_string(1950 + r) + " " + first + " " + value_text(2 * r + 1 + block) + "\n";
    }
  }
  // Rows read with (1x,i4,7x,f7.2): 1950-1964, then a second block of five;
  // the value of 1954 (line 6) is wider than its field.
  std::string rows = "header\n";
  for (int r = 0; r < 15; ++r) {
    char row[32];
    std::snprintf(row, sizeof row, " %4d       %7s", 1950 + r, value_text(r).c_str());
    rows += r == 4 ? std::string(" 1954   -1.0e+38") : std::string(row);
    rows += "\n";
  }
  rows += " title line\n";
  for (int r = 0; r < 5; ++r) {
    char row[32];
    std::snprintf(row, sizeof row, " %4d       %7s", 1950 + r, value_text(r + 4).c_str());
    rows += std::string(row) + "\n";
  }

  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> options;
    std::vector<std::pair<int, std::string>> warnings;  // line and a piece of its text
    std::vector<SummaryRow> summary;
  };
  const std::vector<std::string> layout1 = {"--layout", "1"};
  const Case cases[] = {
      {"a bad byte in a ring width",
       with_line(widths, 4, put_byte(20, '\xFF')),
       layout1,
       {{4, "error reading a ring width of \"AAA\" in the line of 1970: \"\\xFF"},
        {5, "series 1 \"AAA\" (1940 to 1969): the years 1970 to 1979 are missing here; the values from 1980 on "
            "are series 2 \"AAA_2\""}},
       {{"AAA", 1940, 1969, 30, false}, {"AAA_2", 1980, 2019, 40, false}, {"BBB", 1950, 2009, 60, false}}},
      {"a bad byte in the year of a decade line",
       with_line(widths, 3, put_byte(9, '\xFF')),
       layout1,
       {{3, "error reading the year of a decade line of \"AAA\""},
        {4, "series 1 \"AAA\" (1940 to 1959): the years 1960 to 1969 are missing here; the values from 1970 on "
            "are series 2 \"AAA_2\""}},
       {{"AAA", 1940, 1959, 20, false}, {"AAA_2", 1970, 2019, 50, false}, {"BBB", 1950, 2009, 60, false}}},
      {"a missing decade",
       without_line(widths, 4),
       layout1,
       {{4, "series 1 \"AAA\" (1940 to 1969): the years 1970 to 1979 are missing here; the values from 1980 on "
            "are series 2 \"AAA_2\""}},
       {{"AAA", 1940, 1969, 30, false}, {"AAA_2", 1980, 2019, 40, false}, {"BBB", 1950, 2009, 60, false}}},
      {"a decade that comes again",
       with_line_after(widths, 4, lines_of(widths)[2]),
       layout1,
       {{5, "series 1 \"AAA\" (1940 to 1979): the years go back from 1980 to 1960 here; the values from 1960 "
            "on are series 2 \"AAA_2\""},
        {6, "series 2 \"AAA_2\" (1960 to 1969): the years 1970 to 1979 are missing here; the values from 1980 "
            "on are series 3 \"AAA_3\""}},
       {{"AAA", 1940, 1979, 40, false},
        {"AAA_2", 1960, 1969, 10, false},
        {"AAA_3", 1980, 2019, 40, false},
        {"BBB", 1950, 2009, 60, false}}},
      {"a series none of whose lines reads",
       bbbUnreadable + third,
       layout1,
       {{10, "year of a decade line of \"BBB\""}, {11, "BBB"}, {12, "BBB"}, {13, "BBB"}, {14, "BBB"},
        {15, "BBB"}, {16, "BBB"}, {10, "no decade line of \"BBB\" (lines 10 to 16) could be read"}},
       {{"AAA", 1940, 2019, 80, false}, {"CCC", 1960, 1989, 30, false}}},
      {"tab-separated decade lines",
       tabbed,
       layout1,
       {{10, "holds a tab"}, {11, "tab"}, {12, "tab"}, {13, "tab"}, {14, "tab"}, {15, "tab"}, {16, "tab"},
        {17, "tab"}, {18, "tab"}, {19, "tab"}, {20, "tab"},
        {10, "no decade line of \"BBB\" (lines 10 to 16)"}, {17, "no decade line of \"CCC\" (lines 17 to 20)"}},
       {{"AAA", 1940, 2019, 80, false}}},
      {"nan in a two-column series",
       pairs,
       {"--layout", "4", "--skip", "0"},
       {{7, "error reading a pair of series 1 \"value1\": \"nan\" is not a number; the line is passed over"},
        {8, "series 1 \"value1\": the time \"1906\" is 2 after the time before it, where the series' step is 1"}},
       {{"value1", 1900, 1919, 19, true}, {"value2", 1900, 1919, 20, false}}},
      {"-inf in a monthly year line",
       monthly,
       {"--layout", "6", "--skip", "0", "--columns", "2", "--multiplier", "1"},
       {{5, "error reading the row of 1953 of series 1 \"Block 1\": \"-inf\" is not a number"},
        {6, "series 1 \"Block 1\" goes on with the year 1954 where 1953 was expected"}},
       {{"Block 1", 1950, 1961, 22, true}, {"Block 2", 1950, 1961, 24, false}}},
      {"a value wider than its field in a row",
       rows,
       {"--layout", "7", "--skip", "0", "--columns", "1", "--format", "(1x,i4,7x,f7.2)"},
       {{6, "error reading the row of 1954 of series 1: \"e+38\" is not a number"},
        {7, "series 1 \"Col____1\" goes on with the row number 6 where 5 was expected"}},
       {{"Col____1", 1, 20, 19, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.content);
    const TempPath summary("passed_over.csv");
    std::vector<std::string> args = {"analyse", file.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--summary", summary.path(), "--peaks", "/dev/null"});
    const batch_testing::CommandRun run = run_command(args);
    EXPECT_EQ(run.status, 1) << run.errors;

    // Every line about the file is one of the warnings, in file order of
    // what the reader met; the refused series are named after them.
    batch_testing::expect_file_warnings(run.errors, file.path(), c.warnings);
    if (::testing::Test::HasFatalFailure()) return;

    const std::vector<std::string> table = lines_of(file_text(summary.path()));
    ASSERT_EQ(table.size(), c.summary.size() + 1) << file_text(summary.path());
    for (std::size_t k = 0; k < c.summary.size(); ++k) {
      const SummaryRow& e = c.summary[k];
      const std::vector<std::string> f = series_fields(table[k + 1], file.path());
      SCOPED_TRACE(e.name);
      EXPECT_EQ(f[1], e.name);
      EXPECT_EQ(f[2], std::to_string(e.first));
      EXPECT_EQ(f[3], std::to_string(e.last));
      EXPECT_EQ(f[4], std::to_string(e.n));
      EXPECT_EQ(f[15].empty(), !e.refused) << f[15];
      const bool named = run.errors.find("series " + f[0] + " (" + e.name + ") not analysed") != std::string::npos;
      EXPECT_EQ(named, e.refused) << run.errors;
    }
  }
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

  // Bytes that are not printable are shown as \xNN: a name line holding
  // NUL and 0xFF, and a first-year line that does not read.
  const TempFile unprintable(std::string("ab\0c\xFF\n19x\n1\n", 10));
  EXPECT_EQ(run_process("analyse " + unprintable.path() + " --layout 3", errors.path()), 2);
  const std::vector<std::string> unprintableLines = lines_of(file_text(errors.path()));
  ASSERT_EQ(unprintableLines.size(), 1u) << file_text(errors.path());
  EXPECT_EQ(unprintableLines[0], unprintable.path() +
                                     ":2: error reading the first year of series 1 \"ab\\x00c\\xFF\": \"19x\" is not an integer");

  // A layout that finds no series in the file: one line, status 2.
  const TempFile empty("");
  EXPECT_EQ(run_process("analyse " + empty.path() + " --layout 3", errors.path()), 2);
  EXPECT_EQ(lines_of(file_text(errors.path())).size(), 1u) << file_text(errors.path());
}

}  // namespace
}  // namespace varnelo

namespace varnelo {
namespace {

// A long series calibrated against surrogates moves the progress on before
// it ends: some call reports no series done and a share of it between 0
// and 1, and the shares never go back while it runs.
TEST(BatchProgress, AdvancesWithinALongSeries) {
  FileSeries s;
  s.number = 1;
  s.name = "long";
  s.count = 1 << 16;
  s.dt = 1.0f;
  testing_support::NormalDeviates normal(11);
  for (std::int32_t t = 0; t < s.count; ++t) s.values.push_back(static_cast<float>(normal.next()));
  batch::ExportChoice exports;
  exports.surrogates = 60;
  std::vector<SeriesOutcome> outcomes;
  std::vector<double> within;
  std::vector<std::size_t> done;
  batch::analyse_all({&s}, SettingsChoice{}, exports, 1, outcomes,
                     [&](std::size_t d, double w) {
                       done.push_back(d);
                       within.push_back(w);
                     },
                     [](std::size_t) {});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].analysed) << outcomes[0].reason;
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back(), 1u);
  double last = 0.0;
  bool inside = false;
  for (std::size_t i = 0; i < done.size(); ++i) {
    if (done[i] != 0) continue;
    EXPECT_GE(within[i], last);
    EXPECT_LE(within[i], 1.0);
    inside = inside || (within[i] > 0.0 && within[i] < 1.0);
    last = within[i];
  }
  EXPECT_TRUE(inside);
}

}  // namespace
}  // namespace varnelo
