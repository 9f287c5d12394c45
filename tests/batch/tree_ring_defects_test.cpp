// Decade files with a defect: every value the command line keeps stands at
// the year its line gives it, and every change is said (FILE:LINE warning,
// exit status 1). One row per layout and defect.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch_test_support.hpp"
#include "input/whole_file.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {
namespace {

using batch_testing::run_command;
using testing_support::TempFile;

// Ring widths of `id` for `first`..`last`, the value of year y being
// y - 1900 hundredths, closed by 999.
std::vector<std::string> ring_lines(const char* id, int first, int last) {
  std::vector<std::string> lines;
  // The loop writes one line per pass and has no step of its own: the inner loop on the next line
  // moves y on to the start of the next decade. For 1950 to 1985 this gives four lines, those of
  // 1950, 1960, 1970 and 1980.
  for (int y = first; y <= last;) {
    char text[96];
    // The identifier takes 8 columns and the year 4, so value fields start at column 13. On a line
    // that starts at its decade, the year ending in digit d starts at column 13 + 6 d, so 1964
    // starts at column 37. n counts the columns written so far.
    int n = std::snprintf(text, sizeof text, "%-8s%4d", id, y);
    // end is the last year of the line's decade, or last if that comes sooner, so a line begun at
    // 1957 ends at 1959 with three fields. Each field is 6 columns wide, and the size 8 leaves
    // room for its terminating NUL. The year 1964 is written as 64.
    for (const int end = std::min(last, y - y % 10 + 9); y <= end; ++y) n += std::snprintf(text + n, 8, "%6d", y - 1900);
    // Only after the last year is y past last, so only the closing line gets the end marker: here
    // it is the seventh field of the 1980 line.
    if (y > last) std::snprintf(text + n, 8, "%6d", 999);
    lines.emplace_back(text);
  }
  return lines;
}

// A chronology of `id` for `first`..`last`: three header lines, then
// decade lines of pairs, the index of year y being (y - 1700) thousandths
// with sample depth 3, the unused pairs and the end marker 9990 / 0.
std::vector<std::string> chronology_lines(const char* id, int first, int last, bool marker = true) {
  std::vector<std::string> lines = {"HDR001 1 A site", "HDR001 2 A place", "HDR001 3 Someone"};
  // With the marker, the decades run up to the one holding last + 1. A series ending in 1779
  // therefore gets one more line of nothing but end pairs, while one ending in 1775 has its marker
  // pairs in the 1770 line.
  for (int decade = first - first % 10; decade <= last + (marker ? 1 : 0); decade += 10) {
    char text[96];
    // The identifier fills 6 columns and the year 4, so pairs start at column 11, each 7 wide; the
    // 1752 pair of the 1750 line fills columns 25 to 31. The first line gives the first year,
    // 1734, not its decade.
    int n = std::snprintf(text, sizeof text, "%-6s%4d", id, std::max(decade, first));
    for (int y = decade; y < decade + 10; ++y) {
      // Without the marker the line stops after last, so with last 1775 the 1770 line holds only
      // six pairs.
      if (y > last && !marker) break;
      const bool value = y >= first && y <= last;
      // Years outside first..last get the pair 9990 / 0. A year of the series gets index y - 1700
      // with depth 3, so 1752 is written as "  52  3".
      n += std::snprintf(text + n, 8, "%4d%3d", value ? y - 1700 : 9990, value ? 3 : 0);
    }
    lines.emplace_back(text);
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Line `line` (from 1) with `length` columns from `column` (from 1) set to `with`.
std::vector<std::string> edited(std::vector<std::string> lines, std::size_t line, std::size_t column,
                                const std::string& with, std::size_t length) {
  // Both positions count from 1. Each case replaces exactly length columns with as many
  // characters, so every other field keeps its columns.
  lines[line - 1].replace(column - 1, length, with);
  return lines;
}

std::vector<std::string> without(std::vector<std::string> lines, std::size_t first, std::size_t count) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first - 1),
              lines.begin() + static_cast<std::ptrdiff_t>(first - 1 + count));
  return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Expected {
  const char* name;
  int first;
  int count;
};

// status is the exit status expected when the command line runs on the same text: 0 for a file
// without defect, 1 when a warning is due. series lists the expected series in file order.
struct Case {
  const char* what;
  int layout;
  std::string text;
  int status;
  const char* warning;  // a part of the first warning; nullptr: none
  std::vector<Expected> series;
};

TEST(TreeRingDefects, EveryValueKeepsItsYearAndEveryChangeIsSaid) {
  const std::vector<std::string> rings = ring_lines("TREE01", 1950, 1985);
  const std::vector<std::string> crn = chronology_lines("CRN001", 1734, 1775);
  const std::vector<std::string> crn2 = chronology_lines("CRN002", 1801, 1842);
  std::vector<std::string> blankTab = edited(crn, 6, 31, "\t", 1);
  std::vector<std::string> nul = edited(crn, 6, 31, std::string(1, '\0'), 1);
  // The expected splits follow from the edits. A 999 in the 1964 slot leaves 1950 to 1963 (14
  // values) and 1965 to 1985 (21). A spoiled field in the 1960 line loses that whole line, leaving
  // 1950 to 1959 (10) and 1970 to 1985 (16). A blank 1752 pair leaves 1734 to 1751 (18) and 1753
  // to 1775 (23).
  const Case cases[] = {
      {"ring widths as written", 1, joined(rings), 0, nullptr, {{"TREE01", 1950, 36}}},
      {"end marker in the 1964 slot", 1, joined(edited(rings, 2, 37, "   999", 6)), 1,
       "2: warning: series 1 \"TREE01\" (1950 to 1963): an end marker (999) stands in the place of the value of 1964",
       {{"TREE01", 1950, 14}, {"TREE01_2", 1965, 21}}},
      {"closing line written twice", 1, joined(rings + std::vector<std::string>{rings.back()}), 1,
       "series 2 \"TREE01\" (1980 to 1985) follows series 1 of the same name (1950 to 1985) and goes back over its "
       "years", {{"TREE01", 1950, 36}, {"TREE01", 1980, 6}}},
      {"first year later than its values", 1, joined(edited(rings, 1, 12, "7", 1)), 1,
       "1: warning: series 1 \"TREE01\": the line of 1957 holds 7 values after the 3 its year leaves room for "
       "(1957 to 1959)", {{"TREE01", 1957, 29}}},
      {"end marker at the first value", 1, joined(edited(rings, 1, 13, "   999", 6)), 1,
       "1: warning: series 1 \"TREE01\": an end marker (999) stands in the place of its first value (1950)",
       {{"TREE01", 1951, 35}}},
      {"comma in a value field", 1, joined(edited(rings, 2, 34, ",", 1)), 1,
       "2: warning: error reading a ring width of \"TREE01\" in the line of 1960: the field \"   ,63\"",
       {{"TREE01", 1950, 10}, {"TREE01_2", 1970, 16}}},
      {"blank between digits", 1, joined(edited(rings, 2, 32, "1 ", 2)), 1, "is not a plain integer",
       {{"TREE01", 1950, 10}, {"TREE01_2", 1970, 16}}},
      {"chronology as written", 2, joined(crn), 0, nullptr, {{"CRN001", 1734, 42}}},
      {"short last line without its end marker", 2, joined(chronology_lines("CRN001", 1734, 1775, false)), 1,
       "8: warning: series 1 \"CRN001\" (1734 to 1775) has no end marker (9990 with sample depth 0) before the end of "
       "the file, and the pairs of 1776 to 1779 in its last line are blank",
       {{"CRN001", 1734, 42}}},
      {"full last line without its end marker", 2, joined(chronology_lines("CRN001", 1734, 1779, false)), 1,
       "8: warning: series 1 \"CRN001\" (1734 to 1779) has no end marker", {{"CRN001", 1734, 46}}},
      {"no header lines", 2, joined(without(crn, 1, 3)), 1,
       "1: warning: series 1: lines 1 to 3 read as data of \"CRN001\" where its header lines are due",
       {{"CRN001", 1734, 42}}},
      {"one header line deleted", 2, joined(without(crn, 1, 1)), 1,
       "3: warning: series 1: line 3 reads as data of \"CRN001\"", {{"CRN001", 1734, 42}}},
      {"next series without header lines", 2, joined(crn + without(crn2, 1, 3)), 1,
       "9: warning: series 2: lines 9 to 11 read as data of \"CRN002\"",
       {{"CRN001", 1734, 42}, {"CRN002", 1801, 42}}},
      {"next series with two header lines", 2, joined(crn + without(crn2, 1, 1)), 1,
       "11: warning: series 2: line 11 reads as data of \"CRN002\"", {{"CRN001", 1734, 42}, {"CRN002", 1801, 42}}},
      {"tab in a pair", 2, joined(blankTab), 1,
       "6: warning: series 1 \"CRN001\" (1734 to 1751): the pairs of 1752 to 1759 in this line are not to be read "
       "from its columns (column 31 holds a tab)",
       {{"CRN001", 1734, 18}, {"CRN001_2", 1760, 16}}},
      {"NUL in a pair", 2, joined(nul), 1, "(column 31 holds a NUL byte)", {{"CRN001", 1734, 18}, {"CRN001_2", 1760, 16}}},
      {"tab in the year", 2, joined(edited(crn, 6, 8, "\t", 1)), 1,
       "6: warning: series 1 \"CRN001\" (1734 to 1749): the identifier or year of this line holds a tab",
       {{"CRN001", 1734, 16}, {"CRN001_2", 1760, 16}}},
      {"blank pair inside a line", 2, joined(edited(crn, 6, 25, "       ", 7)), 1,
       "6: warning: series 1 \"CRN001\" (1734 to 1751): the pair of 1752 in this line is blank: not values; the "
       "values from 1753 on are series 2 \"CRN001_2\"",
       {{"CRN001", 1734, 18}, {"CRN001_2", 1753, 23}}},
      {"comma in an index", 2, joined(edited(crn, 6, 12, ",", 1)), 1, "(column 12 holds \",\")",
       {{"CRN001", 1734, 16}, {"CRN001_2", 1760, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFile file(c.text);
    auto store = std::make_unique_for_overwrite<SeriesStore>();
    auto tables = std::make_unique_for_overwrite<ReaderTables>();
    std::vector<FileSeries> series;
    std::vector<std::string> warnings;
    // Every case, defect or not, must still end as read: a defect gives warnings and split or
    // shifted series, not a stopped reading.
    EXPECT_EQ(read_whole_file(file.path(), c.layout, {}, *store, *tables, series, warnings), ReadOutcome::read);
    if (c.warning == nullptr) {
      // The streamed message is only evaluated when the expectation fails, that is when warnings
      // holds an element, so front() is never called on an empty vector.
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_FALSE(warnings.empty());
      EXPECT_NE(warnings.front().find(c.warning), std::string::npos) << warnings.front();
      // rfind with position 0 matches only at the start, so the first warning must begin with the
      // file's path and a colon, as in FILE:LINE.
      EXPECT_EQ(warnings.front().rfind(file.path() + ":", 0), 0u) << warnings.front();
    }
    ASSERT_EQ(series.size(), c.series.size());
    for (std::size_t k = 0; k < series.size(); ++k) {
      const FileSeries& s = series[k];
      EXPECT_EQ(s.name, c.series[k].name);
      EXPECT_EQ(s.first, c.series[k].first);
      ASSERT_EQ(s.count, c.series[k].count);
      // Each value is the one written for its year, unless the series is
      // refused for a dating that is not certain.
      for (int i = 0; i < s.count && s.refusal.empty(); ++i) {
        const int year = s.first + i;
        // Layout 1 holds hundredths and layout 2 thousandths, so 1964 reads back as 0.64 and 1752
        // as 0.052.
        const float written = c.layout == 1 ? static_cast<float>(year - 1900) * 0.01f
                                            : static_cast<float>(year - 1700) * 0.001f;
        EXPECT_NEAR(s.values[static_cast<std::size_t>(i)], written, 1e-5f) << s.name << " " << year;
      }
    }
    const batch_testing::CommandRun run =
        run_command({"analyse", file.path(), "--layout", std::to_string(c.layout), "--peaks", "/dev/null"});
    EXPECT_EQ(run.status, c.status) << run.errors;
  }
}

// A chronology without its end marker, followed by the next one's header
// lines: the reading stops at the first header line and says which series
// had no end marker, rather than reading the headers as values.
TEST(TreeRingDefects, AMissingEndMarkerBeforeTheNextHeadersStopsTheReading) {
  const TempFile file(joined(chronology_lines("CRN001", 1734, 1775, false) + chronology_lines("CRN002", 1801, 1842)));
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  std::vector<FileSeries> series;
  std::vector<std::string> messages;
  EXPECT_EQ(read_whole_file(file.path(), 2, {}, *store, *tables, series, messages), ReadOutcome::stopped);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front().rfind(file.path() + ":9: ", 0), 0u) << messages.front();
  EXPECT_NE(messages.front().find("series 1 \"CRN001\" (1734 to 1775) has had no end marker"), std::string::npos)
      << messages.front();
  const batch_testing::CommandRun run =
      run_command({"analyse", file.path(), "--layout", "2", "--peaks", "/dev/null"});
  EXPECT_NE(run.status, 0) << run.errors;
}

}  // namespace
}  // namespace varnelo
