// Detrending on the command line: the words of --detrend and --index and
// their usage errors, --detrend none leaving every table as it is without
// the option, the summary naming the curve used, the signals showing the
// indices analysed, and a ratio refused where its curve reaches zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/detrend.hpp"
#include "batch/batch_options.hpp"
#include "input/whole_file.hpp"
#include "batch_test_support.hpp"
#include "records/reader_tables.hpp"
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

// The rows of a CSV table, each as its fields.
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

TEST(DetrendOptions, UsageErrorsAreOneLineWithStatusTwo) {
  const std::string rwl = data_path("ThreeSeries.rwl");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* message;  // the line's text after the program's prefix
  };
  const Case cases[] = {
      {"unknown curve", {"--detrend", "quadratic"},
       "--detrend: quadratic is not none, mean, linear, negexp nor spline[:LENGTH]"},
      {"case matters", {"--detrend", "Spline"}, "--detrend: Spline is not none, mean, linear, negexp nor spline[:LENGTH]"},
      {"spline length zero", {"--detrend", "spline:0"}, "--detrend: the spline length in spline:0 is not a number above 0"},
      {"spline length negative", {"--detrend", "spline:-30"},
       "--detrend: the spline length in spline:-30 is not a number above 0"},
      {"spline length not a number", {"--detrend", "spline:thirty"},
       "--detrend: the spline length in spline:thirty is not a number above 0"},
      {"spline length empty", {"--detrend", "spline:"}, "--detrend: the spline length in spline: is not a number above 0"},
      {"spline length infinite", {"--detrend", "spline:inf"},
       "--detrend: the spline length in spline:inf is not a number above 0"},
      {"length on another curve", {"--detrend", "negexp:30"}, "--detrend: only the spline takes a length: negexp:30"},
      {"index without a curve", {"--index", "difference"}, "--index needs --detrend mean|linear|negexp|spline"},
      {"index with the curve none", {"--detrend", "none", "--index", "ratio"},
       "--index needs --detrend mean|linear|negexp|spline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"analyse", rwl, "--layout", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const batch_testing::CommandRun run = run_command(args);
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> lines = lines_of(run.errors);
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    const std::string& line = lines[0];
    const std::string expected = c.message;
    ASSERT_GE(line.size(), expected.size());
    EXPECT_EQ(line.substr(line.size() - expected.size()), expected) << line;
  }
  // A word --index does not know is CLI11's to refuse, naming the option.
  const batch_testing::CommandRun run =
      run_command({"analyse", rwl, "--layout", "1", "--detrend", "mean", "--index", "percent"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("--index"), std::string::npos) << run.errors;
}

TEST(DetrendOptions, WordsBecomeTheChoice) {
  const std::string rwl = data_path("ThreeSeries.rwl");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    DetrendCurve curve;
    std::optional<double> length;
    IndexKind index;
  };
  const Case cases[] = {
      {"default", {}, DetrendCurve::none, {}, IndexKind::ratio},
      {"none", {"--detrend", "none"}, DetrendCurve::none, {}, IndexKind::ratio},
      {"mean", {"--detrend", "mean"}, DetrendCurve::mean, {}, IndexKind::ratio},
      {"linear differences", {"--detrend", "linear", "--index", "difference"}, DetrendCurve::linear, {},
       IndexKind::difference},
      {"negexp ratios", {"--detrend", "negexp", "--index", "ratio"}, DetrendCurve::negexp, {}, IndexKind::ratio},
      {"spline of the default length", {"--detrend", "spline"}, DetrendCurve::spline, {}, IndexKind::ratio},
      {"spline of 32.5 years", {"--detrend", "spline:32.5"}, DetrendCurve::spline, 32.5, IndexKind::ratio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {"varnelo", "analyse", rwl, "--layout", "1"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    testing_support::CapturedConsole console;
    batch::BatchOptions options;
    std::string message;
    ASSERT_EQ(batch::parse_command_line(fio::console(), static_cast<int>(argv.size()), argv.data(), options, message),
              batch::CommandKind::analyse)
        << message;
    EXPECT_EQ(options.settings.detrend.curve, c.curve);
    EXPECT_EQ(options.settings.detrend.splineLength, c.length);
    EXPECT_EQ(options.settings.detrend.index, c.index);
  }
  testing_support::CapturedConsole console;
  EXPECT_EQ(run_command({"analyse", "--help"}).status, 0);
  for (const char* shown : {"--detrend", "none|mean|linear|negexp|spline[:LENGTH]", "--index", "ratio|difference"}) {
    EXPECT_NE(console.text().find(shown), std::string::npos) << shown;
  }
}

// The modified negative exponential of nm580 series against a peer:
// scipy 1.10.1 optimize.curve_fit of a e^(-b t) + k, t = 0, 1, ..., started
// at (y(1) - min y, 0.01, min y), on the widths in millimetres. The peer
// stops at its own tolerance (about 1e-4 relative here), so the parameters
// agree to 1e-3 and our residual sum of squares is at most the peer's.
// Series 5's peer curve has k = -86 and b = 2e-6, a line: ours falls back
// to the line.
TEST(DetrendPeer, NegexpAgreesWithScipyCurveFitOnRingWidths) {
  batch::BatchOptions options;
  options.file = data_path("nm580.rwl");
  options.layout = 1;
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  std::vector<FileSeries> all;
  std::vector<std::string> messages;
  ASSERT_EQ(read_whole_file(options.file, options.layout, options.answers, *store, *tables, all, messages), ReadOutcome::read);
  struct Case {
    std::size_t number;
    const char* name;
    DetrendCurve used;
    double a, b, k;  // the peer's
  };
  const Case cases[] = {
      {1, "BCS05B", DetrendCurve::negexp, 0.524958767, 0.0363697985, 0.39405638},
      {2, "BCS06A", DetrendCurve::negexp, 0.0272933665, 0.0211430475, 0.237213056},
      {4, "BCS07B", DetrendCurve::negexp, 0.345589931, 0.0158255582, 0.267826266},
      {5, "BCS07C", DetrendCurve::linear, 86.704859, 1.8330121e-06, -86.3544694},
      {6, "BCS08A", DetrendCurve::negexp, 1.09434131, 0.0125291545, 0.311286472},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(all.size(), c.number);
    const FileSeries& s = all[c.number - 1];
    ASSERT_EQ(s.name, c.name);
    DetrendChoice choice;
    choice.curve = DetrendCurve::negexp;
    std::vector<double> curve(s.values.size());
    const GrowthCurve g = fit_growth_curve(s.values, s.dt, choice, curve);
    ASSERT_TRUE(g.fitted) << g.reason;
    EXPECT_EQ(g.used, c.used);
    if (c.used != DetrendCurve::negexp) continue;
    EXPECT_NEAR(g.a, c.a, 1e-3 * c.a);
    EXPECT_NEAR(g.b, c.b, 1e-3 * c.b);
    EXPECT_NEAR(g.k, c.k, 1e-3 * c.k);
    double ours = 0.0;
    double peer = 0.0;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      const double y = s.values[i];
      ours += (y - curve[i]) * (y - curve[i]);
      const double p = c.a * std::exp(-c.b * static_cast<double>(i)) + c.k;
      peer += (y - p) * (y - p);
    }
    EXPECT_LE(ours, peer * (1.0 + 1e-9));
  }
}

// The tables of three nm580 series: peaks, summary and spectra, in files
// named after `tag`.
struct Tables {
  explicit Tables(const std::string& tag)
      : peaks("detrend_peaks_" + tag + ".csv"),
        summary("detrend_summary_" + tag + ".csv"),
        spectra("detrend_spectra_" + tag + ".csv") {}
  TempPath peaks;
  TempPath summary;
  TempPath spectra;
};

batch_testing::CommandRun run_tables(const Tables& t, const std::vector<std::string>& options) {
  std::vector<std::string> args = {"analyse", data_path("nm580.rwl"), "--layout", "1", "--series", "1-3",
                                   "--peaks", t.peaks.path(), "--summary", t.summary.path(), "--spectra",
                                   t.spectra.path()};
  args.insert(args.end(), options.begin(), options.end());
  return run_command(args);
}

// --detrend none is the run without the option, byte for byte; a curve
// changes the spectra and adds the column detrend, naming for each series
// a curve its request may end in.
TEST(DetrendRun, NoneChangesNothingAndTheSummaryNamesTheCurve) {
  const Tables plain("plain");
  ASSERT_EQ(run_tables(plain, {}).status, 0);
  const Tables none("none");
  ASSERT_EQ(run_tables(none, {"--detrend", "none"}).status, 0);
  EXPECT_EQ(file_text(none.peaks.path()), file_text(plain.peaks.path()));
  EXPECT_EQ(file_text(none.summary.path()), file_text(plain.summary.path()));
  EXPECT_TRUE(file_text(none.spectra.path()) == file_text(plain.spectra.path()));
  EXPECT_GT(file_text(plain.spectra.path()).size(), 10000u);
  EXPECT_EQ(table_of(plain.summary.path())[0].back(), "reason");

  struct Case {
    const char* curve;
    std::vector<std::string> used;  // the curves each series may end in
  };
  const Case cases[] = {
      {"mean", {"mean"}},
      {"linear", {"linear"}},
      {"negexp", {"negexp", "linear", "mean"}},
      {"spline:50", {"spline"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    const Tables detrended("curve");
    const batch_testing::CommandRun run = run_tables(detrended, {"--detrend", c.curve});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto rows = table_of(detrended.summary.path());
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::string> plainHeader = table_of(plain.summary.path())[0];
    std::vector<std::string> expectedHeader = plainHeader;
    expectedHeader.push_back("detrend");
    EXPECT_EQ(rows[0], expectedHeader);
    for (std::size_t r = 1; r < rows.size(); ++r) {
      EXPECT_NE(std::find(c.used.begin(), c.used.end(), rows[r].back()), c.used.end()) << rows[r].back();
    }
    EXPECT_TRUE(file_text(detrended.spectra.path()) != file_text(plain.spectra.path()));
  }
}

// The series column of --signals holds the values analysed: against the
// mean, the ratio indices are the values over their mean, so each demeaned
// index is the demeaned value divided by that one number.
TEST(DetrendRun, SignalsShowTheIndicesAnalysed) {
  const TempPath plainSignals("detrend_signals_plain.csv");
  const TempPath ratioSignals("detrend_signals_ratio.csv");
  const TempPath peaks("detrend_signals_peaks.csv");
  for (const TempPath* signals : {&plainSignals, &ratioSignals}) {
    std::vector<std::string> args = {"analyse", data_path("nm580.rwl"), "--layout", "1", "--series", "2",
                                     "--reconstruct", "90", "--signals", signals->path(), "--peaks", peaks.path()};
    if (signals == &ratioSignals) args.insert(args.end(), {"--detrend", "mean"});
    ASSERT_EQ(run_command(args).status, 0);
  }
  const auto plain = table_of(plainSignals.path());
  const auto ratio = table_of(ratioSignals.path());
  ASSERT_EQ(plain.size(), ratio.size());
  ASSERT_GT(plain.size(), 100u);
  const std::size_t value = column_of(plain[0], "value");
  ASSERT_LT(value, plain[0].size());
  // The mean width: the ratio of the largest demeaned values.
  std::size_t largest = 1;
  for (std::size_t r = 1; r < plain.size(); ++r) {
    if (std::fabs(std::stod(plain[r][value])) > std::fabs(std::stod(plain[largest][value]))) largest = r;
  }
  const double mean = std::stod(plain[largest][value]) / std::stod(ratio[largest][value]);
  EXPECT_GT(mean, 0.1);  // ring widths in millimetres
  for (std::size_t r = 1; r < plain.size(); ++r) {
    // Both columns are 32-bit numbers demeaned in 32 bits.
    EXPECT_NEAR(std::stod(ratio[r][value]) * mean, std::stod(plain[r][value]), 1e-5 * mean)
        << "row " << r;
  }
}

// Widths falling to almost nothing: their straight line goes below zero
// before the end, so the ratio is refused for this series with its reason
// (status 1), while the difference is analysed.
TEST(DetrendRun, RatioRefusedWhereTheCurveReachesZero) {
  std::string text = "falling\n1900\n";
  for (int i = 0; i < 100; ++i) text += std::to_string(10.0 - 0.1 * i + (i % 3) * 0.05) + "\n";
  for (int i = 0; i < 40; ++i) text += "0.05\n";
  const TempFile file(text);
  const TempPath summary("detrend_refused.csv");
  const TempPath peaks("detrend_refused_peaks.csv");
  batch_testing::CommandRun run = run_command({"analyse", file.path(), "--layout", "3", "--detrend", "linear",
                                               "--summary", summary.path(), "--peaks", peaks.path()});
  EXPECT_EQ(run.status, 1);
  auto rows = table_of(summary.path());
  ASSERT_EQ(rows.size(), 2u);
  const std::string reason = rows[1][column_of(rows[0], "reason")];
  EXPECT_EQ(reason.rfind("the linear curve reaches zero or below at value ", 0), 0u) << reason;
  EXPECT_NE(reason.find("the difference index"), std::string::npos) << reason;
  EXPECT_NE(run.errors.find(reason), std::string::npos) << run.errors;
  EXPECT_EQ(rows[1].back(), "linear");

  run = run_command({"analyse", file.path(), "--layout", "3", "--detrend", "linear", "--index", "difference",
                     "--summary", summary.path(), "--peaks", peaks.path()});
  EXPECT_EQ(run.status, 0) << run.errors;
  rows = table_of(summary.path());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][column_of(rows[0], "reason")], "");
  EXPECT_EQ(rows[1].back(), "linear");
}

// Everything after the curve sees the indices, the calibration's
// simulated noise included: series 1 of nm580 under --detrend negexp gives
// the summary (calibration columns too) and peaks of its indices written
// to a file of their own and analysed without a curve.
TEST(DetrendRun, TheRunAndItsCalibrationAreThoseOfTheIndices) {
  batch::BatchOptions options;
  options.file = data_path("nm580.rwl");
  options.layout = 1;
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  std::vector<FileSeries> all;
  std::vector<std::string> messages;
  ASSERT_EQ(read_whole_file(options.file, options.layout, options.answers, *store, *tables, all, messages), ReadOutcome::read);
  const FileSeries& s = all.front();
  DetrendChoice choice;
  choice.curve = DetrendCurve::negexp;
  std::vector<float> indices(s.values.size());
  ASSERT_TRUE(detrend(s.values, s.dt, choice, indices).fitted);
  std::string text = s.name + "\n" + std::to_string(s.first) + "\n";
  for (float v : indices) text += batch::csv_number(v) + "\n";
  const TempFile file(text);

  const TempPath detrendedSummary("detrend_calibrated_summary.csv");
  const TempPath detrendedPeaks("detrend_calibrated_peaks.csv");
  const TempPath indexSummary("index_calibrated_summary.csv");
  const TempPath indexPeaks("index_calibrated_peaks.csv");
  ASSERT_EQ(run_command({"analyse", options.file, "--layout", "1", "--series", "1", "--detrend", "negexp",
                         "--calibrate", "20", "--summary", detrendedSummary.path(), "--peaks", detrendedPeaks.path()})
                .status,
            0);
  ASSERT_EQ(run_command({"analyse", file.path(), "--layout", "3", "--calibrate", "20", "--summary",
                         indexSummary.path(), "--peaks", indexPeaks.path()})
                .status,
            0);
  // Past the file column, and without the column detrend.
  const auto past_file = [](std::vector<std::string> row) {
    row.erase(row.begin());
    return row;
  };
  const auto detrended = table_of(detrendedSummary.path());
  const auto plain = table_of(indexSummary.path());
  ASSERT_EQ(detrended.size(), 2u);
  ASSERT_EQ(plain.size(), 2u);
  std::vector<std::string> row = past_file(detrended[1]);
  EXPECT_EQ(row.back(), "negexp");
  row.pop_back();
  EXPECT_EQ(row, past_file(plain[1]));
  EXPECT_NE(column_of(plain[0], "exceed99"), plain[0].size());
  const auto detrendedRows = table_of(detrendedPeaks.path());
  const auto plainRows = table_of(indexPeaks.path());
  ASSERT_EQ(detrendedRows.size(), plainRows.size());
  ASSERT_GT(plainRows.size(), 2u);
  for (std::size_t r = 1; r < plainRows.size(); ++r) EXPECT_EQ(past_file(detrendedRows[r]), past_file(plainRows[r]));
}

// The report says how the series were detrended, names the curve in each
// series' heading and carries the column detrend.
TEST(DetrendRun, ReportTellsTheDetrending) {
  const TempPath report("detrend_report.html");
  const TempPath peaks("detrend_report_peaks.csv");
  ASSERT_EQ(run_command({"analyse", data_path("nm580.rwl"), "--layout", "1", "--series", "1", "--detrend",
                         "spline:40", "--index", "difference", "--report", report.path(), "--peaks", peaks.path()})
                .status,
            0);
  const std::string page = file_text(report.path());
  EXPECT_NE(page.find("spline of 50 % response at 40 time units; each series analysed as the difference of its "
                      "values from its curve"),
            std::string::npos);
  EXPECT_NE(page.find("detrended by its spline curve"), std::string::npos);
  EXPECT_NE(page.find(">detrend</th>"), std::string::npos);
}

}  // namespace
}  // namespace varnelo
