// Reading every series of a file: decade files series by series, the
// other layouts in groups of what the store holds, in file order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/whole_file.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using testing_support::data_path;
using testing_support::TempFile;

struct FileRead {
  ReadOutcome outcome = ReadOutcome::no_series;
  std::vector<FileSeries> series;
  std::vector<std::string> warnings;
};

FileRead read_file(const std::string& path, std::int32_t layout, const ReaderAnswers& answers = {}) {
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  FileRead r;
  r.outcome = read_whole_file(path, layout, answers, *store, *tables, r.series, r.warnings);
  return r;
}

void expect_numbered_in_order(const std::vector<FileSeries>& series) {
  for (std::size_t i = 0; i < series.size(); ++i) EXPECT_EQ(series[i].number, static_cast<std::int32_t>(i) + 1);
}

// The shared ring-width files hold 23, 34 and 119 series; nm580 spans the
// years -136 to 2004 (the data folder's notes on their sources).
TEST(WholeFile, DecadeFilesGiveEverySeries) {
  struct Case {
    const char* file;
    std::size_t series;
  };
  for (const Case& c : {Case{"wa082.rwl", 23}, Case{"ca533.rwl", 34}, Case{"nm580.rwl", 119}}) {
    SCOPED_TRACE(c.file);
    const FileRead r = read_file(data_path(c.file), 1);
    EXPECT_EQ(r.outcome, ReadOutcome::read);
    ASSERT_EQ(r.series.size(), c.series);
    expect_numbered_in_order(r.series);
    for (const FileSeries& s : r.series) {
      EXPECT_EQ(s.last, s.first + s.count - 1);
      EXPECT_EQ(static_cast<std::int32_t>(s.values.size()), s.count);
      EXPECT_EQ(s.dt, 1.0f);
    }
  }
  const FileRead nm = read_file(data_path("nm580.rwl"), 1);
  ASSERT_EQ(nm.series.size(), 119u);
  // The file's first data line: "BCS05B  1370  1373   573 ...", in thousandths.
  EXPECT_EQ(nm.series.front().name, "BCS05B");
  EXPECT_EQ(nm.series.front().first, 1370);
  EXPECT_EQ(nm.series.front().values.front(), 1.373f);
  auto byFirst = [](const FileSeries& a, const FileSeries& b) { return a.first < b.first; };
  auto byLast = [](const FileSeries& a, const FileSeries& b) { return a.last < b.last; };
  EXPECT_EQ(std::min_element(nm.series.begin(), nm.series.end(), byFirst)->first, -136);
  EXPECT_EQ(std::max_element(nm.series.begin(), nm.series.end(), byLast)->last, 2004);
}

// Tucson5.crn holds four chronologies of 1699 to 1992.
TEST(WholeFile, ChronologiesOneByOne) {
  const FileRead r = read_file(data_path("Tucson5.crn"), 2);
  ASSERT_EQ(r.series.size(), 4u);
  expect_numbered_in_order(r.series);
  for (const FileSeries& s : r.series) {
    EXPECT_EQ(s.first, 1699);
    EXPECT_EQ(s.last, 1992);
    EXPECT_EQ(s.count, 294);
  }
}

// Files of more series than the store keeps: series k holds the values
// 100 k + i, i = 1 .. k + 3, so each one is known from its number.
TEST(WholeFile, MoreSeriesThanTheStoreKeepsAreReadInGroups) {
  constexpr int kSeries = 23;
  constexpr int kPairs = 12;
  constexpr int kBlocks = 13;
  auto value = [](int k, int i) { return static_cast<float>(100 * k + i); };
  auto length = [](int k) { return k + 3; };

  std::string single;
  for (int k = 1; k <= kSeries; ++k) {
    single += 'S';
    single += std::to_string(k);
    single += '\n';
    single += std::to_string(1900 + k);
    single += '\n';
    for (int i = 1; i <= length(k); ++i) single += std::to_string(static_cast<int>(value(k, i))) + "\n";
  }
  std::string pairs;
  for (int k = 1; k <= kPairs; ++k) {
    char heading[32];
    std::snprintf(heading, sizeof heading, "time%04dvals%04d\n", k, k);
    pairs += heading;
    for (int i = 1; i <= length(k); ++i) {
      pairs += std::to_string(2000 + i) + ".5 " + std::to_string(static_cast<int>(value(k, i))) + "\n";
    }
  }
  // Monthly blocks of two values a line: a header line, then "year v1 v2".
  std::string monthly;
  for (int k = 1; k <= kBlocks; ++k) {
    monthly += "Block " + std::to_string(k) + "\n";
    for (int row = 1; 2 * row <= 2 * length(k); ++row) {
      monthly += std::to_string(1950 + row) + " " + std::to_string(static_cast<int>(value(k, 2 * row - 1))) + " " +
                 std::to_string(static_cast<int>(value(k, 2 * row))) + "\n";
    }
  }

  struct Case {
    const char* name;
    std::string content;
    std::int32_t layout;
    ReaderAnswers answers;
    int series;
    int values;  // values of series k: k + 3, or twice that for the monthly blocks
    float dt;
  };
  ReaderAnswers skip0;
  skip0.skip = 0;
  ReaderAnswers monthlyAnswers = skip0;
  monthlyAnswers.columns = 2;
  monthlyAnswers.multiplier = 1.0f;
  const Case cases[] = {
      {"single column", single, 3, {}, kSeries, 1, 1.0f},
      {"two columns", pairs, 4, skip0, kPairs, 1, 1.0f},
      {"monthly blocks", monthly, 6, monthlyAnswers, kBlocks, 2, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.content);
    const FileRead r = read_file(file.path(), c.layout, c.answers);
    ASSERT_EQ(static_cast<int>(r.series.size()), c.series);
    expect_numbered_in_order(r.series);
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    for (int k = 1; k <= c.series; ++k) {
      const FileSeries& s = r.series[static_cast<std::size_t>(k - 1)];
      ASSERT_EQ(s.count, c.values * length(k)) << "series " << k;
      for (int i = 1; i <= s.count; ++i) EXPECT_EQ(s.values[static_cast<std::size_t>(i - 1)], value(k, i));
      EXPECT_FLOAT_EQ(s.dt, c.dt);
    }
  }
  // The names: the single-column blocks' own, the two-column value
  // headings, the monthly blocks numbered through the whole file.
  const TempFile singleFile(single);
  EXPECT_EQ(read_file(singleFile.path(), 3).series[22].name, "S23");
  const TempFile pairFile(pairs);
  EXPECT_EQ(read_file(pairFile.path(), 4, skip0).series[11].name, "vals0012");
  const TempFile monthlyFile(monthly);
  EXPECT_EQ(read_file(monthlyFile.path(), 6, monthlyAnswers).series[12].name, "Block 13");
}

// The lines of `id` for the years `first` to `last`, each value the
// integer y - 1700 of its year y, closed by `marker` (0: none).
std::string dated_lines(const std::string& id, int first, int last, int marker) {
  std::string text;
  for (int year = first; year <= last;) {
    char field[32];
    std::snprintf(field, sizeof field, "%-8s%4d", id.c_str(), year);
    text += field;
    const int end = std::min(last, year - ((year % 10) + 10) % 10 + 9);
    for (; year <= end; ++year) {
      std::snprintf(field, sizeof field, "%6d", year - 1700);
      text += field;
    }
    if (year > last && marker != 0) {
      std::snprintf(field, sizeof field, "%6d", marker);
      text += field;
    }
    text += "\n";
  }
  return text;
}

// The command line reads a decade file whose years break (a missing
// decade, a year that goes back, an identifier without its end marker
// before it) as series that keep their years, each break in one warning;
// an end marker after the tenth value of a line (MARK01) closes its series.
TEST(WholeFile, DecadeSeriesSplitAtTheirGapsKeepTheirYears) {
  const std::string content = dated_lines("TEST9A", 1734, 1739, 0) + dated_lines("TEST9A", 1750, 1758, -9999) +
                              dated_lines("BACK", 1940, 1959, 0) + dated_lines("BACK", 1950, 1962, 999) +
                              dated_lines("NOEND", 1960, 1969, 0) + dated_lines("AFTER", 1970, 1972, -9999) +
                              dated_lines("MARK01", 1980, 1989, 999) + dated_lines("MARK02", 1990, 1991, 999);
  const TempFile file(content);
  const FileRead r = read_file(file.path(), 1);
  EXPECT_EQ(r.outcome, ReadOutcome::read);
  struct Part {
    const char* name;
    int first;
    int last;
    float unit;
  };
  const Part parts[] = {{"TEST9A", 1734, 1739, 0.001f}, {"TEST9A_2", 1750, 1758, 0.001f},
                        {"BACK", 1940, 1959, 0.01f},    {"BACK_2", 1950, 1962, 0.01f},
                        {"NOEND", 1960, 1969, 0.001f},  {"AFTER", 1970, 1972, 0.001f},
                        {"MARK01", 1980, 1989, 0.01f},  {"MARK02", 1990, 1991, 0.01f}};
  ASSERT_EQ(r.series.size(), std::size(parts));
  expect_numbered_in_order(r.series);
  for (std::size_t k = 0; k < std::size(parts); ++k) {
    const FileSeries& s = r.series[k];
    SCOPED_TRACE(parts[k].name);
    EXPECT_EQ(s.name, parts[k].name);
    EXPECT_EQ(s.first, parts[k].first);
    EXPECT_EQ(s.last, parts[k].last);
    ASSERT_EQ(s.count, parts[k].last - parts[k].first + 1);
    EXPECT_TRUE(s.refusal.empty()) << s.refusal;
    for (int i = 0; i < s.count; ++i) {
      EXPECT_NEAR(s.values[static_cast<std::size_t>(i)], static_cast<float>(s.first + i - 1700) * parts[k].unit,
                  1e-5f);
    }
  }
  const std::string at = file.path() + ":";
  const std::vector<std::string> expected = {
      at + "2: warning: series 1 \"TEST9A\" (1734 to 1739): the years 1740 to 1749 are missing here; the values "
           "from 1750 on are series 2 \"TEST9A_2\"",
      at + "5: warning: series 3 \"BACK\" (1940 to 1959): the years go back from 1960 to 1950 here; the values "
           "from 1950 on are series 4 \"BACK_2\"",
      at + "8: warning: series 5 \"NOEND\" (1960 to 1969) has no end marker (999 or -9999) before this line, "
           "where \"AFTER\" begins: it ends there, and its values take the units of the next end marker"};
  EXPECT_EQ(r.warnings, expected);
}

// The same for chronologies: a decade missing from one, and one without
// its end marker before the next identifier.
TEST(WholeFile, ChronologiesSplitAtTheirGapsKeepTheirYears) {
  const std::string headers = "HDR first header\nHDR second header\nHDR third header\n";
  std::string content = headers;
  // CRN001 1734-1739, then 1750-1764: index (y - 1700) thousandths, depth 3.
  const auto line = [](const char* id, int decade, int from, int to) {
    char text[128];
    int n = std::snprintf(text, sizeof text, "%-6s%4d", id, std::max(decade, from));
    for (int y = decade; y < decade + 10; ++y) {
      const bool value = y >= from && y <= to;
      n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%4d%3d", value ? y - 1700 : 9990,
                         value ? 3 : 0);
    }
    return std::string(text) + "\n";
  };
  content += line("CRN001", 1730, 1734, 1739) + line("CRN001", 1750, 1750, 1759) + line("CRN001", 1760, 1760, 1764);
  content += headers + line("NOEND1", 1960, 1960, 1969) + line("OTHER1", 1970, 1970, 1971);
  const TempFile file(content);
  const FileRead r = read_file(file.path(), 2);
  EXPECT_EQ(r.outcome, ReadOutcome::read);
  struct Part {
    const char* name;
    int first;
    int last;
  };
  const Part parts[] = {{"CRN001", 1734, 1739}, {"CRN001_2", 1750, 1764}, {"NOEND1", 1960, 1969}, {"OTHER1", 1970, 1971}};
  ASSERT_EQ(r.series.size(), std::size(parts));
  for (std::size_t k = 0; k < std::size(parts); ++k) {
    const FileSeries& s = r.series[k];
    SCOPED_TRACE(parts[k].name);
    EXPECT_EQ(s.name, parts[k].name);
    EXPECT_EQ(s.first, parts[k].first);
    EXPECT_EQ(s.last, parts[k].last);
    ASSERT_EQ(s.count, parts[k].last - parts[k].first + 1);
    for (int i = 0; i < s.count; ++i) {
      EXPECT_NEAR(s.values[static_cast<std::size_t>(i)], static_cast<float>(s.first + i - 1700) * 0.001f, 1e-6f);
    }
  }
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0].rfind(file.path() + ":5: warning: series 1 \"CRN001\" (1734 to 1739): the years 1740 to "
                                               "1749 are missing here",
                                0),
            0u)
      << r.warnings[0];
  EXPECT_EQ(r.warnings[1].rfind(file.path() + ":11: warning: series 3 \"NOEND1\" (1960 to 1969) has no end marker",
                                0),
            0u)
      << r.warnings[1];
}

TEST(WholeFile, ALayoutThatFindsNothing) {
  const TempFile file("");
  ReaderAnswers a;
  a.skip = 0;
  EXPECT_EQ(read_file(file.path(), 4, a).outcome, ReadOutcome::no_series);
}

}  // namespace
}  // namespace varnelo
