// The readers of files that date their own series (Heidelberg files, CSV
// tables) and the detection of a file's layout from its content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/csv_table.hpp"
#include "input/detect.hpp"
#include "input/heidelberg.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using testing_support::data_path;
using testing_support::TempFile;

PlainReading read_with(PlainReading (*reader)(fio::FileUnit&), const std::string& path) {
  fio::FileUnit file;
  EXPECT_TRUE(file.open_read(path)) << path;
  return reader(file);
}

std::vector<std::string> warnings_of(const PlainReading& r) {
  std::vector<std::string> out;
  for (const ReadDiagnostic& d : r.report.diagnostics) {
    if (d.severity == Severity::warning) out.push_back(std::to_string(d.line) + ": " + d.message);
  }
  return out;
}

// DOEL1.fh: the key codes, first years and lengths its headers give
// (DateBegin and Length, whatever their order), and in its data blocks the
// first and last widths of a Single and of a Quadro series.
TEST(Heidelberg, DoelShipTimbersGiveTenSeriesAsTheirHeadersSay) {
  const PlainReading r = read_with(read_heidelberg, data_path("DOEL1.fh"));
  ASSERT_EQ(r.report.status, ReadStatus::read);
  EXPECT_TRUE(warnings_of(r).empty());
  struct Expected {
    const char* keyCode;
    std::int32_t first;
    std::int32_t length;
  };
  const Expected expected[] = {{"K1_091", 1158, 135}, {"S38-BB", 1193, 114}, {"GD3-1BB", 1222, 89},
                               {"GR1mBB", 1220, 91},  {"GQ1mBB", 1150, 165}, {"K1_095", 1207, 114},
                               {"GG1-1BB", 1240, 83}, {"S13mSB", 1164, 159}, {"S13A-BB", 1232, 93},
                               {"S6-SB", 1221, 104}};
  ASSERT_EQ(r.series.size(), std::size(expected));
  for (std::size_t i = 0; i < r.series.size(); ++i) {
    const PlainSeries& s = r.series[i];
    SCOPED_TRACE(expected[i].keyCode);
    EXPECT_EQ(s.name, expected[i].keyCode);
    EXPECT_EQ(s.first, expected[i].first);
    EXPECT_EQ(static_cast<std::int32_t>(s.values.size()), expected[i].length);
    EXPECT_EQ(s.last, expected[i].first + expected[i].length - 1);
    EXPECT_EQ(s.dt, 1.0f);
  }
  // K1_091 (Single): "250 273 227 ..." to "... 67 110" before the padding zeros.
  const std::vector<float>& single = r.series[0].values;
  EXPECT_EQ(std::vector<float>(single.begin(), single.begin() + 3), (std::vector<float>{250, 273, 227}));
  EXPECT_EQ(single.back(), 110.0f);
  // GR1mBB (Quadro): the width of each ring, not its counts, "108 1 0 0
  // 117 1 1 0 92 1 0 1 116 ..." to "... 195 1 1 0 146 1 0 1 0 0 0 0".
  const std::vector<float>& quadro = r.series[3].values;
  EXPECT_EQ(std::vector<float>(quadro.begin(), quadro.begin() + 4), (std::vector<float>{108, 117, 92, 116}));
  EXPECT_EQ(quadro[89], 195.0f);
  EXPECT_EQ(quadro[90], 146.0f);
}

// Small files: which header keys date a series, and the blocks refused.
TEST(Heidelberg, YearsFromWhateverKeysThereAreAndUnknownBlocksRefused) {
  struct Case {
    const char* name;
    std::string text;
    ReadStatus status;
    std::int32_t first;
    std::vector<float> values;
    std::size_t warnings;
    std::int32_t stopLine;
  };
  const Case cases[] = {
      {"DateEnd alone counts back from the last value",
       "HEADER:\nKeyCode=A\nDateEnd=1905\nDATA:Tree\n  1  2  3  4  5  0  0  0  0  0\n", ReadStatus::read, 1901,
       {1, 2, 3, 4, 5}, 0, 0},
      {"Length keeps a zero width inside the series",
       "HEADER:\nLength=4\nDateBegin=-5\nKeyCode=B\nDATA:Single\n 7 0 9 0 0 0 0 0 0 0\n", ReadStatus::read, -5,
       {7, 0, 9, 0}, 0, 0},
      {"Double: two numbers a ring, the value first",
       "HEADER:\nKeyCode=C\nDateBegin=10\nLength=3\nDATA:HalfChrono\n 100 2 110 3 120 3 0 0\n", ReadStatus::read, 10,
       {100, 110, 120}, 0, 0},
      {"DateBegin and DateEnd without Length keep the last ring",
       "HEADER:\nKeyCode=H\nDateBegin=1900\nDateEnd=1904\nDATA:Single\n 3 0 5 6 7 0 0 0 0 0\n", ReadStatus::read,
       1900, {3, 0, 5, 6, 7}, 0, 0},
      {"DateEnd that disagrees is said", "HEADER:\nKeyCode=D\nDateBegin=1\nDateEnd=9\nLength=2\nDATA:Single\n4 5\n",
       ReadStatus::read, 1, {4, 5}, 1, 0},
      {"undated series numbered from 1", "HEADER:\nKeyCode=E\nDATA:Single\n4 5 6\n", ReadStatus::read, 1, {4, 5, 6},
       1, 0},
      {"a block kind not known", "HEADER:\nKeyCode=F\nDATA:Colour\n4 5 6\n", ReadStatus::stopped, 0, {}, 0, 3},
      {"a data line that is not numbers", "HEADER:\nKeyCode=G\nDATA:Single\n4 5 6\n7 x 8\n", ReadStatus::stopped, 0,
       {}, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.text);
    const PlainReading r = read_with(read_heidelberg, file.path());
    EXPECT_EQ(r.report.status, c.status);
    if (c.status != ReadStatus::read) {
      ASSERT_NE(r.report.reason(), nullptr);
      EXPECT_EQ(r.report.reason()->line, c.stopLine);
      continue;
    }
    ASSERT_EQ(r.series.size(), 1u);
    EXPECT_EQ(r.series[0].first, c.first);
    EXPECT_EQ(r.series[0].values, c.values);
    EXPECT_EQ(r.series[0].last, c.first + static_cast<std::int32_t>(c.values.size()) - 1);
    EXPECT_EQ(warnings_of(r).size(), c.warnings);
  }
}

// A table with a quoted name holding a comma, NA and empty cells around
// the runs, and gaps inside them: every value keeps its year, the parts of
// a series cut at a gap are named after it, and one warning names the
// years of its gaps.
TEST(CsvTable, RunsFromFirstToLastValueAndGapsSplitWithTheirYears) {
  const TempFile file(
      "year,\"Oak, north\",Pine,\"Ash \"\"B\"\"\"\n"
      "1700,,1.5,NA\n"
      "1701,2,1.6,3\n"
      "1702,3,NA,4\n"
      "1703,4,,5\n"
      "1704,5,1.9,6\n"
      "1706,6,2.0,7\n"
      "1707,NA,2.1\n");
  const PlainReading r = read_with(read_csv_table, file.path());
  ASSERT_EQ(r.report.status, ReadStatus::read);
  struct Expected {
    const char* name;
    std::int32_t first;
    std::int32_t last;
    std::vector<float> values;
  };
  // 1705 is missing from the rows: a gap in every series that runs over it.
  const Expected expected[] = {
      {"Oak, north.1", 1701, 1704, {2, 3, 4, 5}}, {"Oak, north.2", 1706, 1706, {6}},
      {"Pine.1", 1700, 1701, {1.5f, 1.6f}},       {"Pine.2", 1704, 1704, {1.9f}},
      {"Pine.3", 1706, 1707, {2.0f, 2.1f}},       {"Ash \"B\".1", 1701, 1704, {3, 4, 5, 6}},
      {"Ash \"B\".2", 1706, 1706, {7}},
  };
  ASSERT_EQ(r.series.size(), std::size(expected));
  for (std::size_t i = 0; i < r.series.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(r.series[i].name, expected[i].name);
    EXPECT_EQ(r.series[i].first, expected[i].first);
    EXPECT_EQ(r.series[i].last, expected[i].last);
    EXPECT_EQ(r.series[i].values, expected[i].values);
    EXPECT_EQ(r.series[i].dt, 1.0f);
  }
  const std::vector<std::string> warnings = warnings_of(r);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "7: series Oak, north has no values for 1705: read as Oak, north.1 (1701-1704) and "
                         "Oak, north.2 (1706-1706)");
  EXPECT_EQ(warnings[1], "6: series Pine has no values for 1702-1703, 1705: read as Pine.1 (1700-1701), "
                         "Pine.2 (1704-1704) and Pine.3 (1706-1707)");
  EXPECT_NE(warnings[2].find("1705"), std::string::npos);
}

// Semicolons part the cells, with decimal commas; a series without gaps
// keeps its name; a column without values is said.
TEST(CsvTable, SemicolonsAndDecimalCommas) {
  const TempFile file("Jahr;A;\"B;C\";leer\n1990;1,5;2;\n1991;-0,25;3;NA\n1992;4;5;\n");
  const PlainReading r = read_with(read_csv_table, file.path());
  ASSERT_EQ(r.report.status, ReadStatus::read);
  ASSERT_EQ(r.series.size(), 2u);
  EXPECT_EQ(r.series[0].name, "A");
  EXPECT_EQ(r.series[0].values, (std::vector<float>{1.5f, -0.25f, 4.0f}));
  EXPECT_EQ(r.series[1].name, "B;C");
  EXPECT_EQ(r.series[1].first, 1990);
  EXPECT_EQ(r.series[1].last, 1992);
  const std::vector<std::string> warnings = warnings_of(r);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("leer"), std::string::npos);
}

// Tables refused, each at the line to blame.
TEST(CsvTable, TablesRefusedAtTheirLine) {
  struct Case {
    const char* name;
    const char* text;
    std::int32_t line;
    const char* says;
  };
  const Case cases[] = {
      {"a time going back", "year,a\n1900,1\n1901,2\n\n1900,3\n", 5, "do not increase"},
      {"a time repeated", "year,a\n1900,1\n1900,2\n", 3, "do not increase"},
      {"a time that is not a number", "year,a\n1900,1\nnext,2\n", 3, "not a number"},
      {"a value that is not a number", "year,a\n1900,1\n1901,x\n", 3, "\"x\""},
      {"more cells than names", "year,a\n1900,1,2\n", 2, "cells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.text);
    const PlainReading r = read_with(read_csv_table, file.path());
    EXPECT_EQ(r.report.status, ReadStatus::stopped);
    EXPECT_TRUE(r.series.empty());
    ASSERT_NE(r.report.reason(), nullptr);
    EXPECT_EQ(r.report.reason()->line, c.line);
    EXPECT_NE(r.report.reason()->message.find(c.says), std::string::npos) << r.report.reason()->message;
  }
}

Detection detect_file(const std::string& path) {
  fio::FileUnit file;
  EXPECT_TRUE(file.open_read(path)) << path;
  return detect_layout(file);
}

// Every real file of the test data, by the layout its notes give it; the
// monthly table is none of the kinds told apart (it needs --layout 6).
TEST(Detect, EveryDataFileByItsLayout) {
  struct Case {
    const char* file;
    std::int32_t layout;
  };
  const Case cases[] = {
      {"ThreeSeries.rwl", 1}, {"ca533.rwl", 1},        {"wa082.rwl", 1},     {"nm580.rwl", 1},
      {"Tucson2.crn", 2},     {"Tucson3.crn", 2},      {"Tucson5.crn", 2},   {"DOEL1.fh", layoutHeidelberg},
      {"sunspots.csv", layoutCsv}, {"sunspots_monthly.dat", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Detection d = detect_file(data_path(c.file));
    EXPECT_EQ(d.layout, c.layout) << d.description;
    EXPECT_EQ(d.description.empty(), c.layout == 0);
  }
}

// Small files of each kind, and files that are none of them.
TEST(Detect, SmallFilesOfEachKindAndProseRefused) {
  struct Case {
    const char* name;
    const char* text;
    std::int32_t layout;
    std::int32_t skip;
  };
  const Case cases[] = {
      {"ring widths", "TEST9A  1734   120   130   140   150   160   170\nTEST9A  1740   100   110 -9999\n", 1, 0},
      {"chronology", "SITE  19901000  51010  59990  0\n", 2, 0},
      {"ring widths, each end marker after ten values",
       "TEST9A  1730   120   130   140   150   160   170   180   190   200   210 -9999\n"
       "TEST9B  1730   100   110   120   130   140   150   160   170   180   190 -9999\n",
       1, 0},
      {"ring widths, half the lines titles", "Site: a test\nCollected by hand\n"
       "TEST9A  1734   120   130   140   150   160   170\nTEST9A  1740   100   110 -9999\n", 1, 0},
      {"Heidelberg", "HEADER:\nKeyCode=X\nDATA:Single\n1 2 3\n", layoutHeidelberg, 0},
      {"CSV with semicolons", "year;a;b\n1;2;3\n2;3;4\n", layoutCsv, 0},
      {"single column", "name\n1900\n1.5\n2.5\n3.5\n", 3, 0},
      {"two columns after two lines", "My data\n\nYear Width\n1900 1.5\n1901 2.5\n1902 3.5\n", 4, 2},
      {"two columns, a heading at once", "t v\n1 2\n2 3\n", 4, 0},
      {"prose", "This file holds notes, not data.\nData: none yet; see below.\n\nThe end.\n", 0, 0},
      {"empty", "", 0, 0},
      {"blank lines", "\n\n  \n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.text);
    const Detection d = detect_file(file.path());
    EXPECT_EQ(d.layout, c.layout) << d.description;
    EXPECT_EQ(d.skip, c.skip);
  }
}

}  // namespace
}  // namespace varnelo
