// The column readers as the two front ends use them: the dialogue reads a
// file as the layouts are described (a filler inside a series closes the
// gap, with a warning), the command line checks it (each value keeps its row's year, the
// series is split at the gap); both give the same values for a file read
// whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/layouts.hpp"
#include "input/read_report.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using testing_support::TempFile;

struct Part {
  std::size_t row;
  std::string name;
  std::int32_t first;
  std::vector<float> values;
};

void expect_parts(const SeriesStore& store, const std::vector<Part>& parts) {
  for (const Part& p : parts) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(store.names[p.row].view(), p.name);
    EXPECT_EQ(store.first[p.row], p.first);
    ASSERT_EQ(store.npts[p.row], static_cast<std::int32_t>(p.values.size()));
    EXPECT_EQ(store.last[p.row], p.first + static_cast<std::int32_t>(p.values.size()) - 1);
    for (std::size_t i = 0; i < p.values.size(); ++i) EXPECT_FLOAT_EQ(store.y(p.row)[i + 1], p.values[i]) << i;
  }
}

TEST(ColumnReaders, AFillerInsideASeriesClosesTheGapAsDescribedOrSplitsTheSeriesWhenChecked) {
  const TempFile file("YEAR A B\n1950 1 -9.9\n1951 2 20\n1952 3 -9.9\n1953 4 40\n1954 5 50\n");
  LayoutAnswers answers;
  answers.multiColumn.columns = 3;
  answers.multiColumn.filler = "-9.9";
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();

  const ReadReport described = read_layout_file(5, file.path(), answers, *store, *tables);
  EXPECT_EQ(described.status, ReadStatus::read);
  ASSERT_EQ(store->nser, 2);
  expect_parts(*store, {{1, "A       ", 1950, {1, 2, 3, 4, 5}}, {2, "B       ", 1951, {20, 40, 50}}});
  // The dialogue says that 40 is read as 1952's although its row is 1953's.
  ASSERT_EQ(described.diagnostics.size(), 1u);
  EXPECT_EQ(described.diagnostics[0].problem, Problem::years_closed_up);
  EXPECT_EQ(described.diagnostics[0].severity, Severity::warning);
  EXPECT_EQ(described.diagnostics[0].line, 5);
  EXPECT_EQ(described.diagnostics[0].series, 2);

  answers.badRows = BadRows::pass_over;
  tables->firstKept = 1;
  const ReadReport checked = read_layout_file(5, file.path(), answers, *store, *tables);
  EXPECT_EQ(checked.status, ReadStatus::read);
  ASSERT_EQ(store->nser, 3);
  expect_parts(*store, {{1, "A       ", 1950, {1, 2, 3, 4, 5}}, {2, "B       ", 1951, {20}},
                        {3, "B_2     ", 1953, {40, 50}}});
  ASSERT_EQ(checked.diagnostics.size(), 1u);
  EXPECT_EQ(checked.diagnostics[0].problem, Problem::series_split);
  EXPECT_EQ(checked.diagnostics[0].severity, Severity::warning);
  EXPECT_EQ(checked.diagnostics[0].line, 5);
  EXPECT_EQ(checked.diagnostics[0].series, 2);
}

// More parts than the store holds: each reading keeps ten from
// tables.firstKept on and says that more follow.
TEST(ColumnReaders, PartsBeyondTheStoreAreKeptByTheNextReading) {
  std::string text = "YEAR A\n";
  for (int i = 0; i < 12; ++i) text += std::to_string(1900 + 2 * i) + " " + std::to_string(i + 1) + "\n";
  const TempFile file(text);
  LayoutAnswers answers;
  answers.multiColumn.columns = 2;
  answers.multiColumn.filler = "*";
  answers.badRows = BadRows::pass_over;
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  tables->firstKept = 1;
  const ReadReport first = read_layout_file(5, file.path(), answers, *store, *tables);
  EXPECT_TRUE(first.moreSeries);
  EXPECT_EQ(store->nser, 10);
  EXPECT_EQ(first.seriesInFile, 12);
  expect_parts(*store, {{1, "A       ", 1900, {1}}, {10, "A_10    ", 1918, {10}}});

  tables->firstKept = 11;
  const ReadReport second = read_layout_file(5, file.path(), answers, *store, *tables);
  EXPECT_FALSE(second.moreSeries);
  EXPECT_EQ(store->nser, 2);
  expect_parts(*store, {{1, "A_11    ", 1920, {11}}, {2, "A_12    ", 1922, {12}}});
  tables->firstKept = 1;
}

}  // namespace
}  // namespace varnelo
