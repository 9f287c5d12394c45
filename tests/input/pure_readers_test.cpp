// The readers without the dialogue: each layout's reader on a small file
// with its answers given as values, the series it keeps, and the line and
// column its report gives for data it cannot read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/layouts.hpp"
#include "input/read_report.hpp"
#include "input/reader_support.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using testing_support::TempFile;

struct ExpectedSeries {
  std::size_t row;  // store row of the values (the value column for pairs)
  std::string name;
  std::int32_t first;
  std::vector<float> values;
};

struct ExpectedProblem {
  Problem problem;
  ReadStatus status;
  std::int32_t line;
  std::int32_t column;
  // A decade line that does not read is passed over with a warning; the
  // other layouts stop.
  Severity severity = Severity::error;
};

struct ReaderCase {
  const char* label;
  std::int32_t layout;
  LayoutAnswers answers;
  std::string content;
  std::int32_t nser;
  std::vector<ExpectedSeries> series;
  std::string badContent;  // empty: the layout has no value it could not read
  ExpectedProblem bad;
};

LayoutAnswers two_column() {
  LayoutAnswers a;
  a.twoColumn.linesToSkip = 1;
  return a;
}

LayoutAnswers multi_column() {
  LayoutAnswers a;
  a.multiColumn.columns = 3;
  a.multiColumn.filler = "-9.9";
  return a;
}

LayoutAnswers monthly() {
  LayoutAnswers a;
  a.monthly.variablesPerLine = 2;
  a.monthly.multiplier = 0.5f;
  return a;
}

LayoutAnswers rows() {
  LayoutAnswers a;
  a.rows.format = "(i4,1x,f4.1)";
  a.rows.columns = 1;
  return a;
}

// The decade lines: a series in thousandths (closed by -9999), 10 values
// in 1950 and two in 1960; in the bad file the second value of 1960 holds
// a letter (columns 19-24).
const std::string kDecade =
    "AAA     1950   100   200   300   400   500   600   700   800   900  1000\n"
    "AAA     1960   110   120 -9999\n";
const std::string kDecadeBad =
    "AAA     1950   100   200   300   400   500   600   700   800   900  1000\n"
    "AAA     1960   110   1x0   130\n"
    "AAA     1960   110   120 -9999\n";

// Chronology: three header lines, the 1950 line of ten index/depth pairs,
// then the 1960 line closed by 9990 / 0.
std::string chronology(const std::string& secondPair) {
  std::string text = "header 1\nheader 2\nheader 3\nABC1231950";
  for (int i = 0; i < 10; ++i) text += "1000  3";
  return text + "\nABC1231960" + secondPair + "9990  0\n";
}

std::vector<ReaderCase> cases() {
  return {
      {"ring widths", 1, {}, kDecade, 1,
       {{1, "AAA     ", 1950, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.11f, 0.12f}}},
       kDecadeBad, {Problem::unreadable_values, ReadStatus::read, 2, 19, Severity::warning}},
      {"chronologies", 2, {}, chronology("1100  2"), 1,
       {{1, "ABC123  ", 1950, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1.1f}}},
       chronology("1x00  2"), {Problem::chronology_unreadable, ReadStatus::stopped, 5, 11}},
      {"single column", 3, {}, "AAA\n1900\n1.5\n2.5\nBBB\n1901\n3\n", 2,
       {{1, "AAA     ", 1900, {1.5f, 2.5f}}, {2, "BBB     ", 1901, {3.0f}}},
       "AAA\n1900\n1.5\nBBB\n  19x1\n3\n", {Problem::first_year_unreadable, ReadStatus::stopped, 5, 3}},
      {"two columns", 4, two_column(), "to skip\ntime    value   \n1 10\n2 20\n", 1,
       {{2, "value   ", 1, {10.0f, 20.0f}}}, "", {}},
      {"multiple columns", 5, multi_column(), "YEAR A B\n1950 1.0 -9.9\n1951 2.0 3.0\n", 3,
       {{1, "A       ", 1950, {1.0f, 2.0f}}, {2, "B       ", 1951, {3.0f}}},
       "YEAR A B\n1950 1.0 -9.9\n1951 2.0 x3\n", {Problem::value_token_unreadable, ReadStatus::stopped, 3, 0}},
      {"monthly blocks", 6, monthly(), "Block one\n1950 2 4\n1951 6 8\n", 1,
       {{1, "Cell___1", 1950, {1.0f, 2.0f, 3.0f, 4.0f}}}, "", {}},
      {"rows", 7, rows(), "header\n1950  1.5\n1951  2.5\n", 1, {{1, "Col____1", 1, {1.5f, 2.5f}}}, "", {}},
  };
}

TEST(PureReaders, EachLayoutReadsItsFileWithAnswersAsValues) {
  for (const ReaderCase& c : cases()) {
    SCOPED_TRACE(c.label);
    const TempFile file(c.content);
    auto store = std::make_unique_for_overwrite<SeriesStore>();
    auto tables = std::make_unique_for_overwrite<ReaderTables>();
    const ReadReport report = read_layout_file(c.layout, file.path(), c.answers, *store, *tables);
    EXPECT_EQ(report.status, ReadStatus::read);
    EXPECT_TRUE(report.diagnostics.empty()) << report.diagnostics.front().message;
    // The multi-column reader counts the year column too; its layout does not.
    EXPECT_EQ(store->nser, c.layout == 5 ? c.nser - 1 : c.nser);
    for (const ExpectedSeries& e : c.series) {
      SCOPED_TRACE(e.name);
      // The first year of a pair series is kept by its pair number.
      const std::size_t k = c.layout == 4 ? e.row / 2 : e.row;
      EXPECT_EQ(store->names[e.row].view(), e.name);
      EXPECT_EQ(store->first[k], e.first);
      ASSERT_EQ(store->npts[k], static_cast<std::int32_t>(e.values.size()));
      for (std::size_t i = 1; i <= e.values.size(); ++i) EXPECT_FLOAT_EQ(store->y(e.row)[i], e.values[i - 1]) << i;
    }
  }
}

TEST(PureReaders, AValueThatCannotBeReadIsReportedWithItsLineAndColumn) {
  for (const ReaderCase& c : cases()) {
    if (c.badContent.empty()) continue;
    SCOPED_TRACE(c.label);
    const TempFile file(c.badContent);
    auto store = std::make_unique_for_overwrite<SeriesStore>();
    auto tables = std::make_unique_for_overwrite<ReaderTables>();
    const ReadReport report = read_layout_file(c.layout, file.path(), c.answers, *store, *tables);
    EXPECT_EQ(report.status, c.bad.status);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    const ReadDiagnostic& d = report.diagnostics[0];
    EXPECT_EQ(d.problem, c.bad.problem);
    EXPECT_EQ(d.severity, c.bad.severity);
    EXPECT_EQ(d.line, c.bad.line);
    EXPECT_EQ(d.column, c.bad.column);
    EXPECT_FALSE(d.message.empty());
  }
}

// A bad row of the block layouts ends its block (the line is the next
// header); one past the store's 50000 values is reported where it is.
TEST(PureReaders, CapacityWarningNamesTheLineOfTheFirstValueLeftOut) {
  // 99 values a row: 505 rows fit in 50000 values, the 506th (line 507) not.
  std::string content = "Block\n";
  for (int row = 1; row <= 506; ++row) {
    content += std::to_string(1000 + row);
    for (int v = 0; v < 99; ++v) content += " 1";
    content += "\n";
  }
  const TempFile file(content);
  LayoutAnswers answers;
  answers.monthly.variablesPerLine = 99;
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  const ReadReport report = read_layout_file(6, file.path(), answers, *store, *tables);
  EXPECT_EQ(report.status, ReadStatus::read);
  ASSERT_EQ(report.diagnostics.size(), 1u);
  EXPECT_EQ(report.diagnostics[0].problem, Problem::series_too_long);
  EXPECT_EQ(report.diagnostics[0].severity, Severity::warning);
  EXPECT_EQ(report.diagnostics[0].line, 507);
  EXPECT_EQ(store->npts[1], 505 * 99);
}

// A row that does not read but goes on with its block: read as the next
// header, as the layouts are described (the dialogue), or passed over with
// a warning (the command line). Passing over a row misdates the rows after
// it (the values are analysed a step apart), which is reported with the
// year (row number, time) of the last value.
TEST(PureReaders, ABadRowEndsItsBlockOrIsPassedOver) {
  struct Case {
    const char* label;
    std::int32_t layout;
    LayoutAnswers answers;
    std::string content;
    std::int32_t badLine;
    std::int32_t blocksWhenEnded;  // nser when the block ends at the bad row
    std::int32_t valuesPassingOver;
    std::int32_t datingLine;  // 0: the values keep their dating
    std::int32_t lastYear;
  };
  LayoutAnswers pairs = two_column();
  pairs.twoColumn.linesToSkip = 0;
  LayoutAnswers months = monthly();
  months.monthly.variablesPerLine = 1;
  LayoutAnswers rowFormat = rows();
  rowFormat.rows.format = "(1x,i4,7x,f7.2)";
  const Case cases[] = {
      {"two columns", 4, pairs, "time    value\n1 10\n2 20\n3 nan\n4 40\n5 50\n", 4, 2, 4, 5, 5},
      {"monthly blocks", 6, months, "Block\n1950 1\n1951 2\n1952 -inf\n1953 4\n1954 5\n", 4, 2, 4, 5, 1954},
      {"rows", 7, rowFormat,
       "header\n 1950        1.00\n 1951        2.00\n 1952   -1.0e+38\n 1953        4.00\n", 4, 1, 3, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TempFile file(c.content);
    auto store = std::make_unique_for_overwrite<SeriesStore>();
    auto tables = std::make_unique_for_overwrite<ReaderTables>();
    LayoutAnswers answers = c.answers;
    const ReadReport ended = read_layout_file(c.layout, file.path(), answers, *store, *tables);
    EXPECT_EQ(ended.status, ReadStatus::read);
    EXPECT_TRUE(ended.diagnostics.empty()) << ended.diagnostics.front().message;
    EXPECT_EQ(store->nser, c.blocksWhenEnded);

    answers.badRows = BadRows::pass_over;
    const ReadReport passed = read_layout_file(c.layout, file.path(), answers, *store, *tables);
    EXPECT_EQ(passed.status, ReadStatus::read);
    EXPECT_EQ(store->nser, 1);
    EXPECT_EQ(store->npts[1], c.valuesPassingOver);
    ASSERT_EQ(passed.diagnostics.size(), c.datingLine == 0 ? 1u : 2u);
    EXPECT_EQ(passed.diagnostics[0].problem, Problem::row_passed_over);
    EXPECT_EQ(passed.diagnostics[0].severity, Severity::warning);
    EXPECT_EQ(passed.diagnostics[0].line, c.badLine);
    EXPECT_EQ(passed.diagnostics[0].series, 1);
    if (c.datingLine == 0) continue;
    const ReadDiagnostic& dating = passed.diagnostics[1];
    EXPECT_EQ(dating.problem, Problem::dating_lost);
    EXPECT_EQ(dating.line, c.datingLine);
    EXPECT_TRUE(dating.seriesUnusable);
    EXPECT_EQ(dating.lastYear, c.lastYear);
  }
}

// The bytes of a data file that messages quote: printable ones as they
// are, the others as \xNN.
TEST(PureReaders, UnprintableBytesAreShownAsEscapes) {
  EXPECT_EQ(printable("HBM01A 1940 (a,b)"), "HBM01A 1940 (a,b)");
  EXPECT_EQ(printable(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(printable("\t\x1F\x7F\x80\xFF"), "\\x09\\x1F\\x7F\\x80\\xFF");
  EXPECT_EQ(quoted_name(std::string("  n\xE9\0  ", 7)), "\"n\\xE9\\x00\"");
}

TEST(PureReaders, AnswersOutsideTheirRangeAreRefusedAndAFileThatIsNotThereCannotBeOpened) {
  const TempFile file("x\n");
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  LayoutAnswers answers;
  answers.multiColumn.columns = 12;
  EXPECT_EQ(read_layout_file(5, file.path(), answers, *store, *tables).status, ReadStatus::answers_refused);
  answers.rows.format = "(i4";
  EXPECT_EQ(read_layout_file(7, file.path(), answers, *store, *tables).status, ReadStatus::answers_refused);
  EXPECT_EQ(read_layout_file(3, file.path() + ".gone", answers, *store, *tables).status, ReadStatus::cannot_open);
}

}  // namespace
}  // namespace varnelo
