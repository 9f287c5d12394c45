// The column layouts on the command line keep each value at the time the
// file gives it: every line they cannot take whole and every year out of
// step is a warning with its line, and the run exits 1; the series come
// out split (multiple columns) or refused (single column, or two columns
// whose times do not increase) rather than re-dated. A file without such
// defects reads without a word and exits 0.
#include <gtest/gtest.h>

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
using testing_support::file_text;
using testing_support::TempFile;

constexpr int kValues = 16;

// Value i (from 0) of an ordinary series: varied, so that it is analysed.
std::string value(int i) { return std::to_string((i * 37) % 11 + 1) + ".5"; }

// A single-column block of kValues values from `first`; `replace` puts a
// line of its own in the place of value `at` (0-based), `insert` adds one
// before it.
std::string single(const std::string& name, const std::string& firstLine, int at = -1,
                   const std::string& replace = "", const std::string& insert = "") {
  std::string text = name + "\n" + firstLine + "\n";
  for (int i = 0; i < kValues; ++i) {
    if (i == at && !insert.empty()) text += insert + "\n";
    text += (i == at && !replace.empty() ? replace : value(i)) + "\n";
  }
  return text;
}

// A two-column block from the time 1901 on, with the same kinds of change
// ("-": the line left out).
std::string pairs(int at = -1, const std::string& replace = "", const std::string& insert = "") {
  std::string text = "time    value\n";
  for (int i = 0; i < kValues; ++i) {
    if (i == at && !insert.empty()) text += insert + "\n";
    if (i == at && replace == "-") continue;
    text += (i == at && !replace.empty() ? replace : std::to_string(1901 + i) + " " + value(i)) + "\n";
  }
  return text;
}

// A multi-column table: A from 1950, B from 1951 (a filler in 1950), 17
// rows; row `at` (0-based) replaced by `replace` ("-": left out) or
// preceded by `insert`.
std::string table(int at = -1, const std::string& replace = "", const std::string& insert = "") {
  std::string text = "YEAR A B\n";
  for (int i = 0; i <= kValues; ++i) {
    if (i == at && !insert.empty()) text += insert + "\n";
    const std::string row = std::to_string(1950 + i) + " " + value(i) + " " + (i == 0 ? "-9.9" : value(i + 3));
    if (i == at && replace == "-") continue;
    text += (i == at && !replace.empty() ? replace : row) + "\n";
  }
  return text;
}

struct Series {
  std::string name;
  int first;
  int count;
  bool refused;  // not analysed for a reason of the reading
};

struct Case {
  const char* label;
  std::vector<std::string> layout;  // the layout options
  std::string text;
  int status;
  std::vector<std::pair<int, std::string>> warnings;  // line and words of each warning
  std::vector<Series> series;
};

const std::vector<std::string> kSingle = {"--layout", "3"};
const std::vector<std::string> kPairs = {"--layout", "4", "--skip", "0"};
const std::vector<std::string> kColumns = {"--layout", "5", "--skip", "0", "--columns", "3", "--filler", "-9.9"};

std::vector<Case> cases() {
  const std::string bbb = single("BBB", "1801");
  return {
      // Single column: the line numbers count the name and year lines.
      {"single column without defects", kSingle, single("AAA", "1900") + bbb, 0, {},
       {{"AAA", 1900, kValues, false}, {"BBB", 1801, kValues, false}}},
      {"a byte order mark before the first name", kSingle, "\xEF\xBB\xBF" + single("AAA", "1900") + bbb, 0, {},
       {{"AAA", 1900, kValues, false}, {"BBB", 1801, kValues, false}}},
      {"two numbers on a line", kSingle, single("AAA", "1900", 3, "2 41") + bbb, 1,
       {{6, "\"2 41\" holds 2 items where one value is due; the line is passed over"}},
       {{"AAA", 1900, kValues - 1, true}, {"BBB", 1801, kValues, false}}},
      {"a repeat count", kSingle, single("AAA", "1900", 3, "3*5") + bbb, 1, {{6, "repeat count (\"3*5\")"}},
       {{"AAA", 1900, kValues - 1, true}, {"BBB", 1801, kValues, false}}},
      {"an exponent without its letter", kSingle, single("AAA", "1900", 3, "1-3") + bbb, 1,
       {{6, "\"1-3\" is not a plain number"}}, {{"AAA", 1900, kValues - 1, true}, {"BBB", 1801, kValues, false}}},
      {"a decimal comma", kSingle, single("AAA", "1900", 3, "1,4") + bbb, 1, {{6, "a decimal comma is not read"}},
       {{"AAA", 1900, kValues - 1, true}, {"BBB", 1801, kValues, false}}},
      {"a damaged value", kSingle, single("AAA", "1900", 3, "2x3") + bbb, 1,
       {{6, "\"2x3\" is not a number; the line is passed over"}},
       {{"AAA", 1900, kValues - 1, true}, {"BBB", 1801, kValues, false}}},
      {"a damaged value before a whole number", kSingle, single("AAA", "1900", 8, "", "2x3\n41"), 1,
       {{11, "ends before \"2x3\", which is not a number: it is read as the name of the next series"}},
       {{"AAA", 1900, 8, false}, {"2x3", 41, kValues - 8, false}}},
      {"a first-year line with more than the year", kSingle, single("AAA", "1900 0.5") + bbb, 1,
       {{2, "is \"1900 0.5\", not one year"}}, {{"AAA", 1900, kValues, true}, {"BBB", 1801, kValues, false}}},
      // Two columns: line 1 is the heading.
      {"two columns without defects", kPairs, pairs(), 0, {}, {{"value", 1901, kValues, false}}},
      {"a time repeated", kPairs, pairs(4, "", "1904 7.5"), 1, {{6, "the time \"1904\" does not increase"}},
       {{"value", 1901, kValues + 1, true}}},
      {"a time left out", kPairs, pairs(4, "-"), 1,
       {{6, "the time \"1906\" is 2 after the time before it, where the series' step is 1"}},
       {{"value", 1901, kValues - 1, true}}},
      {"a pair with a value after it", kPairs, pairs(4, "1905 3.5 41"), 1,
       {{6, "\"1905 3.5 41\" holds 3 items where a time and a value are due; the line is passed over"}},
       {{"value", 1901, kValues - 1, true}}},
      {"a pair with a repeat count", kPairs, pairs(4, "1905 3*5"), 1, {{6, "repeat count (\"3*5\")"}},
       {{"value", 1901, kValues - 1, true}}},
      {"a pair on two lines", kPairs, pairs(4, "1905\n3.5"), 1,
       {{6, "\"1905\" holds 1 item"}, {7, "\"3.5\" holds 1 item"}}, {{"value", 1901, kValues - 1, true}}},
      {"a pair whose time is damaged", kPairs, pairs(4, "19x5 3.5"), 1, {{6, "\"19x5\" is not a number"}},
       {{"value", 1901, kValues - 1, true}}},
      // Multiple columns: line 1 is the heading, the row of 1950 + i is line i + 2.
      {"multiple columns without defects", kColumns, table(), 0, {},
       {{"A", 1950, kValues + 1, false}, {"B", 1951, kValues, false}}},
      {"a year repeated", kColumns, table(8, "", "1957 2.5 3.5"), 1,
       {{10, "series 1 \"A\" (1950 to 1957): the year 1957 comes again here; the values from 1957 on are series 2 \"A_2\""},
        {10, "series 3 \"B\" (1951 to 1957): the year 1957 comes again here"}},
       {{"A", 1950, 8, false}, {"A_2", 1957, kValues - 6, false}, {"B", 1951, 7, false},
        {"B_2", 1957, kValues - 6, false}}},
      {"a year missing", kColumns, table(8, "-"), 1,
       {{10, "series 1 \"A\" (1950 to 1957): it has no value for 1958 here; the values from 1959 on are series 2"}},
       {{"A", 1950, 8, false}, {"A_2", 1959, kValues - 8, false}, {"B", 1951, 7, false},
        {"B_2", 1959, kValues - 8, false}}},
      {"a filler inside a series", kColumns, table(8, "1958 2.5 -9.9"), 1,
       {{11, "series 2 \"B\" (1951 to 1957): it has no value for 1958 here; the values from 1959 on are series 3 \"B_2\""}},
       {{"A", 1950, kValues + 1, false}, {"B", 1951, 7, false}, {"B_2", 1959, kValues - 8, false}}},
      {"an asterisk inside a value", kColumns, table(8, "1958 2.*5 3.5"), 1,
       {{10, "\"2.*5\", which is neither a number nor the filler; the line is passed over"}},
       {{"A", 1950, 8, false}, {"A_2", 1959, kValues - 8, false}, {"B", 1951, 7, false},
        {"B_2", 1959, kValues - 8, false}}},
      {"a row with more items than columns", kColumns, table(8, "1958 2.5 3.5 4.5"), 1,
       {{10, "holds 4 items where 3 columns are due; the line is passed over"}},
       {{"A", 1950, 8, false}, {"A_2", 1959, kValues - 8, false}, {"B", 1951, 7, false},
        {"B_2", 1959, kValues - 8, false}}},
      {"a row cut short", kColumns, table(8, "1958 2.5"), 1,
       {{10, "\"1958 2.5\" holds 2 of the 3 columns; the line is passed over"},
        {11, "it has no value for 1958 here"}},
       {{"A", 1950, 8, false}, {"A_2", 1959, kValues - 8, false}, {"B", 1951, 7, false},
        {"B_2", 1959, kValues - 8, false}}},
      {"a value with a repeat count", kColumns, table(8, "1958 2*3.5"), 1, {{10, "repeat count (\"2*3.5\")"}},
       {{"A", 1950, 8, false}, {"A_2", 1959, kValues - 8, false}, {"B", 1951, 7, false},
        {"B_2", 1959, kValues - 8, false}}},
      {"a value without its exponent letter", kColumns, table(8, "1958 1-3 2.5"), 1,
       {{10, "\"1-3\" is not a plain number"}, {11, "series 1 \"A\" (1950 to 1957): it has no value for 1958"}},
       {{"A", 1950, 8, false}, {"A_2", 1959, kValues - 8, false}, {"B", 1951, kValues, false}}},
  };
}

TEST(ColumnDefects, EachDefectIsAWarningWithItsLineAndNoValueChangesItsTime) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    const TempFile file(c.text);
    const TempPath summary("column_defects_summary.csv");
    std::vector<std::string> args = {"analyse", file.path()};
    args.insert(args.end(), c.layout.begin(), c.layout.end());
    args.insert(args.end(), {"--peaks", "/dev/null", "--summary", summary.path()});
    const batch_testing::CommandRun run = run_command(args);
    EXPECT_EQ(run.status, c.status) << run.errors;

    std::vector<std::string> warnings;
    for (const std::string& line : lines_of(run.errors)) {
      if (line.find(": warning: ") != std::string::npos) warnings.push_back(line);
    }
    if (c.warnings.empty()) {
      EXPECT_TRUE(warnings.empty()) << run.errors;
    }
    for (const auto& [line, words] : c.warnings) {
      const std::string place = file.path() + ":" + std::to_string(line) + ": warning: ";
      bool found = false;
      for (const std::string& w : warnings) found = found || (w.starts_with(place) && w.find(words) != std::string::npos);
      EXPECT_TRUE(found) << "line " << line << ": " << words << "\n" << run.errors;
    }

    const std::vector<std::string> rows = lines_of(file_text(summary.path()));
    ASSERT_EQ(rows.size(), c.series.size() + 1) << file_text(summary.path());
    for (std::size_t k = 0; k < c.series.size(); ++k) {
      const Series& e = c.series[k];
      const std::vector<std::string> f = series_fields(rows[k + 1], file.path());
      SCOPED_TRACE(rows[k + 1]);
      EXPECT_EQ(f[1], e.name);
      EXPECT_EQ(f[2], std::to_string(e.first));
      EXPECT_EQ(f[4], std::to_string(e.count));
      const bool refusedByReading = f.back().find("dating is not certain") != std::string::npos;
      EXPECT_EQ(refusedByReading, e.refused) << f.back();
      if (!e.refused) {
        EXPECT_EQ(f.back(), "");
      }
    }
  }
}

}  // namespace
}  // namespace varnelo
