// Tests of the decade tree-ring readers: ring widths (trrw, datar) and
// chronology indices (aindx), on the format-help examples, on small made-up
// files for the corner cases, and on real files from tree-ring archives.
#include "formatted_io/formatted_io.hpp"
#include "input/tree_ring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reader_dialogue.hpp"

namespace varnelo {
namespace {

using namespace testing_support;

// Searching resumes just past the inserted text, so a `to` that contains `from` is not replaced
// again; the tests swap " -9999" for "   999", which keeps the six-column value field.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// `text` padded with blanks to `width` columns.
std::string padded(std::string text, std::size_t width) {
  // Text at or beyond `width` comes back unchanged, not cut; the tests use it to match title
  // lines, which are printed padded to 80 columns.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// ---------------------------------------------------------------------------
// trrw driven the way the data-input dialogue drives it: one call per series
// until the status says the end of the file.

struct Delivered {
  // Copied from the SeriesName view, so the trailing blanks of the eight-column identifier stay,
  // as in "HBM01A  ".
  std::string name;
  std::int32_t first = 0;
  std::int32_t count = 0;
  // The status that call left behind; the example tests expect 1, 2, … for the first, second, …
  // series of a file.
  std::int32_t status = 0;
  // Copied out of the shared static buffer after each call, because the next trrw call overwrites
  // that buffer.
  std::vector<float> values;
  // Counts from 1 like the reader's buffer; `at` throws past `count`, and an index of 0 wraps to a
  // huge value and throws too.
  float value(std::size_t i) const { return values.at(i - 1); }  // from 1
  // For example, first 1940 and count 63 give 2002.
  std::int32_t last() const { return first + count - 1; }
};

// Everything one whole-file read produced, kept so that each test can check the series, the ending
// call and the console separately.
struct DecadeRead {
  std::vector<Delivered> series;
  // Status and count of the call that ended the file; every test that checks them expects -999 for
  // both.
  std::int32_t finalStatus = 0;
  std::int32_t finalCount = 0;
  // All console text from the start of the read through the closing report.
  std::string console;
};

// Tells a report on the console as the data-input dialogue does, without
// the listing of series.
void tell(const fio::FileUnit& file, const ReadReport& report) {
  // Made once and kept for every call; only the reference that show_report takes is needed here,
  // and its contents are not filled in.
  static const auto store = std::make_unique_for_overwrite<SeriesStore>();
  show_report(fio::console(), file, 0, report, *store);
}

// Drives trrw as the data-input dialogue does: one call per series, the same unit and report
// throughout, until the status turns -999. The console capture is built first, so every line trrw
// or the report writes is recorded.
DecadeRead read_decade_file(const std::string& path) {
  static Array1<float, seriesCapacity> buffer;
  DecadeRead result;
  CapturedConsole console;
  DataFile data(path);
  ReadReport report;
  std::int32_t status = 0;
  // The call limit only stops a reader that never reports the end; reaching it leaves finalStatus
  // at 0, and the tests that expect -999 then fail.
  for (int call = 0; call < 100000; ++call) {
    SeriesName name;
    std::int32_t first = 0;
    std::int32_t count = 0;
    trrw(name, first, count, buffer, status, data.unit, test_tables(), report);
    // The ending call delivers no series, so its name and values are not recorded.
    if (status == -999) {
      result.finalStatus = status;
      result.finalCount = count;
      break;
    }
    Delivered d;
    d.name = std::string(name.view());
    d.first = first;
    d.count = count;
    d.status = status;
    // Each delivered count must fit the buffer, from 0 to seriesCapacity.
    EXPECT_GE(count, 0);
    EXPECT_LE(count, seriesCapacity);
    // The buffer is indexed from 1; only the first `count` slots belong to this series.
    for (std::int32_t i = 1; i <= count; ++i) d.values.push_back(buffer[i]);
    result.series.push_back(std::move(d));
  }
  // The report is told after the last call, so its warnings follow everything written during the
  // reading.
  tell(data.unit, report);
  result.console = console.text();
  return result;
}

// The temporary file has to outlive the read; it is removed when this function returns.
DecadeRead read_decade_text(std::string_view content) {
  const TempFile file(content);
  return read_decade_file(file.path());
}

// ---------------------------------------------------------------------------
// Helpers shared by both layouts

TEST(TreeRingDecade, FirstLineHoldsTheRestOfItsDecade) {
  struct Case {
    std::int32_t year;
    std::int32_t values;
  };
  // A first line holds its year up to the end of its decade, with decades floored even below zero:
  // 1944 gives 1944..1949, six values; -136 lies in -140..-131 and gives -136..-131, six; -10
  // gives ten, -1 gives one.
  const Case cases[] = {{1944, 6}, {1940, 10}, {1949, 1}, {1953, 7}, {0, 10},
                        {-5, 5},   {-10, 10},  {-136, 6}, {-1, 1},   {-9, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(first_line_values(c.year), c.values) << "year " << c.year;
  }
}

TEST(TreeRingChronology, FirstLineFormatIsAssembledFromTheYear) {
  struct Case {
    std::int32_t year;
    std::string_view format;
  };
  // The skip is the 10 columns of identifier and year plus one 7-column pair (f4.3 and i3) for
  // each year before `year` in its decade: 1944 skips 10 + 4·7 = 38 and reads 6 pairs, 1999 skips
  // 10 + 9·7 = 73 and reads 1.
  const Case cases[] = {
      {1944, "(38x, 6(f4.3,i3))"},
      {1953, "(31x, 7(f4.3,i3))"},
      {1950, "(10x,10(f4.3,i3))"},
      {1999, "(73x, 1(f4.3,i3))"},
      {1699, "(73x, 1(f4.3,i3))"},
      {1454, "(38x, 6(f4.3,i3))"},
      {-5, "(45x, 5(f4.3,i3))"},
  };
  for (const Case& c : cases) {
    // Seventeen characters is exactly the length of a format such as "(38x, 6(f4.3,i3))".
    fio::Text<17> format;
    chronology_line_format(c.year, format);
    EXPECT_EQ(format.view(), c.format) << "year " << c.year;
  }
}

TEST(TreeRingBlank, BlanksTheLeadingCharactersOnly) {
  struct Case {
    int length;
    std::string_view expected;
  };
  // Only the leading `length` characters are blanked: 0 and negative lengths leave the text alone,
  // and 99 blanks all six.
  const Case cases[] = {{3, "   def"}, {6, "      "}, {0, "abcdef"}, {-4, "abcdef"}, {99, "      "}};
  for (const Case& c : cases) {
    fio::Text<6> text("abcdef");
    blank(text.ref(), c.length);
    EXPECT_EQ(text.view(), c.expected) << "length " << c.length;
  }
}

// ---------------------------------------------------------------------------
// trrw on the ring-width example of the format help

struct ExampleSeries {
  std::string_view name;
  std::int32_t first;
  std::int32_t count;
  float firstValue;
  // With a first line that starts on a decade, value 11 is the first value of the second line, so
  // it shows that the lines were joined.
  float eleventhValue;
  float lastValue;
};

void expect_series(const Delivered& d, const ExampleSeries& e) {
  SCOPED_TRACE(std::string(e.name));
  EXPECT_EQ(d.name, e.name);
  EXPECT_EQ(d.first, e.first);
  // An assertion, since `value` below throws for any index past the count.
  ASSERT_EQ(d.count, e.count);
  EXPECT_EQ(d.last(), e.first + e.count - 1);
  EXPECT_FLOAT_EQ(d.value(1), e.firstValue);
  EXPECT_FLOAT_EQ(d.value(11), e.eleventhValue);
  EXPECT_FLOAT_EQ(d.value(static_cast<std::size_t>(e.count)), e.lastValue);
}

TEST(TreeRingTrrw, HelpExampleInThousandthsAndHundredths) {
  const std::string thousandths = file_text(data_path("help_rrw.txt"));
  ASSERT_FALSE(thousandths.empty());
  struct Case {
    std::string_view label;
    std::string content;
    ExampleSeries a;
    ExampleSeries b;
  };
  // The same integers under the two end markers: -9999 makes them thousandths (176 → 0.176), 999
  // makes them hundredths (176 → 1.76), so the marker alone decides the scale of a whole series.
  const Case cases[] = {
      {"end marker -9999",
       thousandths,
       {"HBM01A  ", 1940, 63, 0.176f, 0.142f, 0.236f},
       {"HBM01B  ", 1740, 51, 0.382f, 0.195f, 0.156f}},
      {"end marker 999",
       replace_all(thousandths, " -9999", "   999"),
       {"HBM01A  ", 1940, 63, 1.76f, 1.42f, 2.36f},
       {"HBM01B  ", 1740, 51, 3.82f, 1.95f, 1.56f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label));
    const DecadeRead read = read_decade_text(c.content);
    ASSERT_EQ(read.series.size(), 2u);
    expect_series(read.series[0], c.a);
    expect_series(read.series[1], c.b);
    // The status counts the calls since the start of the file.
    EXPECT_EQ(read.series[0].status, 1);
    EXPECT_EQ(read.series[1].status, 2);
    // The ending call sets the count to -999 as well as the status.
    EXPECT_EQ(read.finalStatus, -999);
    EXPECT_EQ(read.finalCount, -999);
    EXPECT_EQ(read.console, "");  // no text lines in the example
  }
}

TEST(TreeRingTrrw, EveryLineEndConventionReadsAlike) {
  const std::string lf = file_text(data_path("help_rrw.txt"));
  struct Case {
    std::string_view label;
    std::string content;
  };
  // The help file ends in a line feed; this copy lacks it, so the last line ends only with the end
  // of the file.
  std::string noFinalEnd = lf;
  noFinalEnd.pop_back();
  // Each case rewrites the line feeds of the same file, and every one must give the same two
  // series as plain line feeds do.
  const Case cases[] = {
      {"CR LF", with_line_end(lf, "\r\n")},
      {"CR alone", with_line_end(lf, "\r")},
      {"CR CR LF", with_line_end(lf, "\r\r\n")},
      {"trailing blanks", with_line_end(lf, "      \n")},
      {"no final line end", noFinalEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label));
    const DecadeRead read = read_decade_text(c.content);
    ASSERT_EQ(read.series.size(), 2u);
    expect_series(read.series[0], {"HBM01A  ", 1940, 63, 0.176f, 0.142f, 0.236f});
    expect_series(read.series[1], {"HBM01B  ", 1740, 51, 0.382f, 0.195f, 0.156f});
    EXPECT_EQ(read.console, "");
  }
}

// The 1944 line carries ten fields, but only the six up to 1949 are taken; the 1950 line then adds
// 111 and 222 before the -9999 marker, giving 8 values in thousandths.
TEST(TreeRingTrrw, FirstLineOf1944TakesSixValues) {
  const DecadeRead read = read_decade_text(
      "TEST01  1944   100   200   300   400   500   600   700   800   900   950\n"
      "TEST01  1950   111   222 -9999\n");
  ASSERT_EQ(read.series.size(), 1u);
  const Delivered& d = read.series[0];
  EXPECT_EQ(d.first, 1944);
  ASSERT_EQ(d.count, 8);
  const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.111f, 0.222f};
  for (std::size_t i = 1; i <= 8; ++i) EXPECT_FLOAT_EQ(d.value(i), expected[i - 1]) << i;
}

TEST(TreeRingTrrw, NegativeYearsAndTheirIdentifierSplits) {
  struct Case {
    std::string_view content;
    std::string_view name;
    std::int32_t first;
    std::int32_t count;  // the first line's values; the second line only ends
  };
  // Normally columns 1-8 hold the identifier and 9-12 the year. A year needing more than four
  // columns takes columns from the identifier, which then ends one column before the minus sign
  // and is padded back to eight in the name.
  const Case cases[] = {
      {"NEG01     -5   101   102   103   104   105   106   107   108   109   110\n"
       "NEG01      0 -9999\n",
       "NEG01   ", -5, 5},
      {"CRE148E -136   101   102   103   104   105   106   107   108   109   110\n"
       "CRE148E -130 -9999\n",
       "CRE148E ", -136, 6},
      {"CRE148A  -10   101   102   103   104   105   106   107   108   109   110\n"
       "CRE148A    0 -9999\n",
       "CRE148A ", -10, 10},
      // A minus sign in column 8: the identifier has 7 columns.
      {"ABCDEFG-1005   101   102   103   104   105   106   107   108   109   110\n"
       "ABCDEFG-1000 -9999\n",
       "ABCDEFG ", -1005, 5},
      // A minus sign in column 7: the identifier has 6 columns.
      {"ABCDEF-10000   101   102   103   104   105   106   107   108   109   110\n"
       "ABCDEF -9990 -9999\n",
       "ABCDEF  ", -10000, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const DecadeRead read = read_decade_text(c.content);
    ASSERT_EQ(read.series.size(), 1u);
    const Delivered& d = read.series[0];
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(d.first, c.first);
    ASSERT_EQ(d.count, c.count);
    EXPECT_FLOAT_EQ(d.value(1), 0.101f);
    // Values run from 101 up, so the last is (100 + count) thousandths: 0.106 for a count of 6.
    EXPECT_FLOAT_EQ(d.value(static_cast<std::size_t>(c.count)),
                    static_cast<float>(100 + c.count) * 0.001f);
  }
}

// The 1950 line has only two fields, yet the series counts ten values, because the next line
// continues with 1960: blank fields read as zero values rather than ending the series.
TEST(TreeRingTrrw, BlankValueFieldsAreZeroValues) {
  const DecadeRead read = read_decade_text(
      "SHORT   1950   100   200\n"
      "SHORT   1960 -9999\n");
  ASSERT_EQ(read.series.size(), 1u);
  const Delivered& d = read.series[0];
  ASSERT_EQ(d.count, 10);
  EXPECT_FLOAT_EQ(d.value(1), 0.1f);
  EXPECT_FLOAT_EQ(d.value(2), 0.2f);
  for (std::size_t i = 3; i <= 10; ++i) EXPECT_EQ(d.value(i), 0.0f) << i;
}

// A line that is not a data line is shown after one leading blank, padded to 80 columns, under a
// "title of data" heading; the empty line and the blank-only line show nothing.
TEST(TreeRingTrrw, TextLinesAreShownUnderTheTitleAndEmptyLinesSkipped) {
  const std::string first = "SITE   1 Laagennus, Pyhantunturi N  WIDTH_RING PISY -";
  const std::string second = "SITE   2 Finland   Scots pine";
  const DecadeRead read = read_decade_text(first + "\n\n" + second + "\n   \n" +
                                           "HBM01A  1940   176   198 -9999\n");
  ASSERT_EQ(read.series.size(), 1u);
  EXPECT_EQ(read.series[0].name, "HBM01A  ");
  EXPECT_EQ(read.series[0].count, 2);
  EXPECT_EQ(read.console, "\n title of data:\n " + padded(first, 80) + "\n " + padded(second, 80) + "\n");
}

// The text lines before each series are shown as that series' title, with a fresh heading each
// time.
TEST(TreeRingTrrw, TitleIsShownAgainForEachSeries) {
  const DecadeRead read = read_decade_text(
      "HDR     header of the first series\n"
      "AAA     1950   100 -9999\n"
      "HDR     header of the second series\n"
      "BBB     1950   200 -9999\n");
  ASSERT_EQ(read.series.size(), 2u);
  EXPECT_EQ(read.console, "\n title of data:\n " + padded("HDR     header of the first series", 80) +
                              "\n\n title of data:\n " +
                              padded("HDR     header of the second series", 80) + "\n");
}

TEST(TreeRingTrrw, TwentyFiveTextLinesAreStillAccepted) {
  std::string content;
  for (int i = 1; i <= 25; ++i) content += "NOTE    text line number " + std::to_string(i) + "\n";
  content += "HBM01A  1940   176 -9999\n";
  const DecadeRead read = read_decade_text(content);
  ASSERT_EQ(read.series.size(), 1u);
  EXPECT_FLOAT_EQ(read.series[0].value(1), 0.176f);
}

// One trrw call on the file at `path`, its console lines thrown away.
void first_trrw_call_on(const std::string& path) {
  std::FILE* sink = std::tmpfile();
  fio::console().rebind(stdin, sink);
  static Array1<float, seriesCapacity> buffer;
  SeriesName name;
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t status = 0;
  static DataFile data(path);
  ReadReport report;
  trrw(name, first, count, buffer, status, data.unit, test_tables(), report);
  tell(data.unit, report);
}

// Threadsafe style runs the dying call in a freshly started copy of the test program.
TEST(TreeRingTrrwDeathTest, TwentySixTextLinesStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string content;
  for (int i = 1; i <= 26; ++i) content += "NOTE    text line number " + std::to_string(i) + "\n";
  content += "HBM01A  1940   176 -9999\n";
  const TempFile file(content);
  // The pattern is anchored at both ends, so the error stream must hold exactly this one line
  // before the exit with code 1.
  EXPECT_EXIT(first_trrw_call_on(file.path()), testing::ExitedWithCode(1),
              "^sbr trrw:  over 25 text lines\n$");
}

// CUT01 reaches the end of the file without an end marker, so only HBM01A is delivered before the
// -999 status.
TEST(TreeRingTrrw, SeriesCutOffByTheEndOfTheFileIsNotDelivered) {
  const DecadeRead read = read_decade_text(
      "HBM01A  1940   176   198 -9999\n"
      "CUT01   1950   100   200   300   400   500   600   700   800   900   950\n"
      "CUT01   1960   300\n");
  ASSERT_EQ(read.series.size(), 1u);
  EXPECT_EQ(read.series[0].name, "HBM01A  ");
  EXPECT_EQ(read.finalStatus, -999);
  EXPECT_EQ(read.finalCount, -999);
}

// The very first call on an empty file already reports the end.
TEST(TreeRingTrrw, EmptyFileEndsAtOnce) {
  const DecadeRead read = read_decade_text("");
  EXPECT_TRUE(read.series.empty());
  EXPECT_EQ(read.finalStatus, -999);
  EXPECT_EQ(read.finalCount, -999);
}

// A decade line of `id` from `year`: the value of each year y is the
// integer y - 1700 (so every value tells its year), then `marker` if not 0.
// The line holds the years from `year` up to `lastYear`, at most to the end
// of the decade.
std::string dated_line(std::string_view id, std::int32_t year, std::int32_t lastYear, std::int32_t marker = 0) {
  char start[16];
  // The identifier is left-aligned and cut or padded to 8 columns, followed by a 4-column year;
  // each value field is 6 columns wide.
  std::snprintf(start, sizeof start, "%-8.8s%4d", std::string(id).c_str(), year);
  std::string line = start;
  // Stops at `lastYear` or at the decade's end, whichever comes first: year 1734 with lastYear
  // 1739 writes values 34 through 39.
  const std::int32_t end = std::min(lastYear, year + first_line_values(year) - 1);
  for (std::int32_t y = year; y <= end; ++y) {
    char field[16];
    std::snprintf(field, sizeof field, "%6d", y - 1700);
    line += field;
  }
  // Placed straight after the last value, so a marker may follow fewer than ten values, or ten.
  if (marker != 0) {
    char field[16];
    std::snprintf(field, sizeof field, "%6d", marker);
    line += field;
  }
  return line + "\n";
}

struct ExpectedPart {
  std::string_view name;
  std::int32_t first;
  std::int32_t last;
  // 0.001 when the series closes with -9999 and 0.01 when it closes with 999.
  float unit;  // the value of year y is (y - 1700) * unit
};

// A line that does not continue its series (a missing decade, a year that
// goes back, another identifier where the end marker is missing) ends the
// series there and starts the next: every value keeps the year its line
// gives it, and the dialogue says what was done in one warning after the
// series. An end marker after the tenth value closes the series.
TEST(TreeRingGaps, EveryValueKeepsTheYearOfItsLine) {
  struct Case {
    const char* label;
    std::string content;
    std::vector<ExpectedPart> parts;
    std::vector<std::string> warnings;  // the dialogue's lines, in order
  };
  // The name of a later part is the identifier with "_n" appended, cut so it still fits 8 columns
  // ("LONGNAME" becomes "LONGNA_2"). "abc01" followed by "ABC01" stays one series under the first
  // line's spelling. A series that runs into another identifier takes the units of the next end
  // marker, here -9999, so AAA is read in thousandths.
  const Case cases[] = {
      {"a missing decade",
       dated_line("TEST9A", 1734, 1739) + dated_line("TEST9A", 1750, 1758, -9999),
       {{"TEST9A  ", 1734, 1739, 0.001f}, {"TEST9A_2", 1750, 1758, 0.001f}},
       {" WARNING: series 1 \"TEST9A\" (1734 to 1739): the years 1740 to 1749 are missing here; the values "
        "from 1750 on are series 2 \"TEST9A_2\"\n"}},
      {"a year that goes back, twice",
       dated_line("BACK01", 1940, 1949) + dated_line("BACK01", 1950, 1959) + dated_line("BACK01", 1940, 1949) +
           dated_line("BACK01", 1930, 1934, 999),
       {{"BACK01  ", 1940, 1959, 0.01f}, {"BACK01_2", 1940, 1949, 0.01f}, {"BACK01_3", 1930, 1934, 0.01f}},
       {" WARNING: series 1 \"BACK01\" (1940 to 1959): the years go back from 1960 to 1940 here; the values "
        "from 1940 on are series 2 \"BACK01_2\"\n",
        " WARNING: series 2 \"BACK01_2\" (1940 to 1949): the years go back from 1950 to 1930 here; the "
        "values from 1930 on are series 3 \"BACK01_3\"\n"}},
      {"one missing year in a long name",
       dated_line("LONGNAME", 1940, 1949) + dated_line("LONGNAME", 1951, 1953, -9999),
       {{"LONGNAME", 1940, 1949, 0.001f}, {"LONGNA_2", 1951, 1953, 0.001f}},
       {" WARNING: series 1 \"LONGNAME\" (1940 to 1949): the year 1950 is missing here; the values from 1951 "
        "on are series 2 \"LONGNA_2\"\n"}},
      {"another identifier where the end marker is missing",
       dated_line("AAA", 1950, 1959) + dated_line("BBB", 1960, 1961, -9999),
       {{"AAA     ", 1950, 1959, 0.001f}, {"BBB     ", 1960, 1961, 0.001f}},
       {" WARNING: series 1 \"AAA\" (1950 to 1959) has no end marker (999 or -9999) before this line, where "
        "\"BBB\" begins: it ends there, and its values take the units of the next end marker\n"}},
      {"the same identifier in another letter case",
       dated_line("abc01", 1950, 1959) + dated_line("ABC01", 1960, 1962, 999),
       {{"abc01   ", 1950, 1962, 0.01f}},
       {}},
      {"the end marker after ten values",
       dated_line("MARK01", 1950, 1959, -9999) + dated_line("MARK02", 1955, 1959) +
           dated_line("MARK02", 1960, 1961, 999),
       {{"MARK01  ", 1950, 1959, 0.001f}, {"MARK02  ", 1955, 1961, 0.01f}},
       {}},
      {"the end marker after the values of a first line",
       dated_line("MARK03", 1944, 1949, -9999) + dated_line("MARK04", 1950, 1951, -9999),
       {{"MARK03  ", 1944, 1949, 0.001f}, {"MARK04  ", 1950, 1951, 0.001f}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The whole data-input reading with the ring-width reader, which stores the series and prints
    // the listing and warnings.
    const ReaderRun run = run_reader_on(kRingWidths, c.content);
    EXPECT_EQ(run.report.status, ReadStatus::read);
    const SeriesStore& s = *run.store;
    ASSERT_EQ(s.nser, static_cast<std::int32_t>(c.parts.size()));
    // Each later search starts where the previous name or warning was found, so names and warnings
    // must appear in this order.
    std::size_t shown = 0;
    for (std::size_t k = 1; k <= c.parts.size(); ++k) {
      const ExpectedPart& e = c.parts[k - 1];
      SCOPED_TRACE(std::string(e.name));
      EXPECT_EQ(s.names[k].view(), e.name);
      EXPECT_EQ(s.first[k], e.first);
      EXPECT_EQ(s.last[k], e.last);
      ASSERT_EQ(s.npts[k], e.last - e.first + 1);
      // Every stored value must lie at the year its line gave it: year y holds (y - 1700) · unit.
      for (std::int32_t i = 1; i <= s.npts[k]; ++i) {
        const std::int32_t year = s.first[k] + i - 1;
        EXPECT_NEAR(s.y(k)[i], static_cast<float>(year - 1700) * e.unit, 1e-5f) << "year " << year;
      }
      // The warning about a series comes after its listing line.
      const std::size_t listed = run.console.find(std::string(e.name), shown);
      ASSERT_NE(listed, std::string::npos) << run.console;
      shown = listed;
      // Warning k is the one after series k; parts beyond the listed warnings expect none.
      if (k <= c.warnings.size()) {
        const std::size_t warned = run.console.find(c.warnings[k - 1], shown);
        EXPECT_NE(warned, std::string::npos) << run.console;
        if (warned != std::string::npos) shown = warned;
      }
    }
    // Both directions: no warning anywhere when none is listed, and at least one when some are.
    EXPECT_EQ(run.console.find("WARNING") == std::string::npos, c.warnings.empty()) << run.console;
  }
}

// A series ended where another identifier begins, when no end marker
// follows in the rest of the file, cannot be given its units: it is
// missing, and said so.
TEST(TreeRingGaps, ASeriesNoEndMarkerFollowsIsMissingAndSaidSo) {
  // AAA runs into BBB without an end marker, and BBB has none before the end of the file, so
  // neither can be scaled and nothing is stored.
  const ReaderRun run = run_reader_on(kRingWidths, dated_line("AAA", 1950, 1959) + dated_line("BBB", 1960, 1962));
  EXPECT_EQ(run.store->nser, 0);
  std::vector<std::string> lost;
  for (const ReadDiagnostic& d : run.report.diagnostics) {
    if (d.problem == Problem::series_lost) lost.push_back(std::string(d.name.view()) + ":" + std::to_string(d.line));
  }
  EXPECT_EQ(lost, (std::vector<std::string>{"BBB     :2", "AAA     :2"}));
}

// A block that describes itself: "#" in column 80 of its first line, then
// a line "n  ..." with first year, count and format, then the values.
std::string describing_line(std::int32_t year, std::int32_t count, std::string_view format) {
  char line[64];
  // For example year 1950, count 12 and "(6f8.2)" give "n     1950        12  (6f8.2)".
  std::snprintf(line, sizeof line, "n %8d  %8d  %s", year, count, std::string(format).c_str());
  return line;
}

std::string self_described_block(std::string_view format, std::string_view values) {
  // Padding to 79 columns puts the "#" in column 80, the mark of a block that describes itself.
  return padded("SELF01  block that carries its own format", 79) + "#\n" +
         describing_line(1950, 12, format) + "\n" + std::string(values);
}

// Twelve 8-column fields, six to a line, matching "(6f8.2)"; the last value is 12.50 so that a
// scaled result would stand out.
const std::string kTwelveValues =
    "    1.00    2.00    3.00    4.00    5.00    6.00\n"
    "    7.00    8.00    9.00   10.00   11.00   12.50\n";

// After the described block, decade reading carries on with the ring-width line that follows.
TEST(TreeRingTrrw, SelfDescribedBlockIsReadWithItsOwnFormat) {
  const DecadeRead read = read_decade_text(self_described_block("(6f8.2)", kTwelveValues) +
                                           "HBM01A  1940   176   198 -9999\n");
  ASSERT_EQ(read.series.size(), 2u);
  const Delivered& d = read.series[0];
  EXPECT_EQ(d.name, "SELF01  ");
  EXPECT_EQ(d.first, 1950);
  ASSERT_EQ(d.count, 12);
  for (std::size_t i = 1; i <= 11; ++i) EXPECT_FLOAT_EQ(d.value(i), static_cast<float>(i)) << i;
  EXPECT_FLOAT_EQ(d.value(12), 12.5f);  // unscaled
  EXPECT_EQ(read.series[1].name, "HBM01A  ");
  EXPECT_EQ(read.series[1].count, 2);
  EXPECT_EQ(read.console, "");
}

TEST(TreeRingTrrw, SelfDescribedBlockFailures) {
  struct Case {
    std::string_view label;
    std::string content;
    std::string console;
    std::int32_t count;
  };
  // A block whose values fail to read is still delivered, with its name, first year and count 12,
  // next to a message from datar. A format that does not parse writes nothing, and that call
  // reports the end.
  const Case cases[] = {
      {"values that do not fit the format",
       self_described_block("(6i8)", kTwelveValues),
       ">> sbr datar:  error reading data\n", 12},
      {"values cut off by the end of the file",
       self_described_block("(6f8.2)", "    1.00    2.00    3.00    4.00    5.00    6.00\n"),
       ">> sbr datar:  unexpected end reading data\n", 12},
      {"format that does not parse",
       self_described_block("(6f8.2", kTwelveValues) + "n   (the block is never described)\n",
       "", -999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label));
    const TempFile file(c.content);
    CapturedConsole console;
    static Array1<float, seriesCapacity> buffer;
    SeriesName name;
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::int32_t status = 0;
    DataFile data(file.path());
    ReadReport report;
    trrw(name, first, count, buffer, status, data.unit, test_tables(), report);
    tell(data.unit, report);
    EXPECT_EQ(count, c.count);
    // A delivered block has a positive status and the header's name and year; otherwise the call
    // ends the data.
    if (c.count > 0) {
      EXPECT_GT(status, 0);
      EXPECT_EQ(name.view(), "SELF01  ");
      EXPECT_EQ(first, 1950);
    } else {
      EXPECT_EQ(status, -999);
    }
    EXPECT_EQ(console.text(), c.console);
  }
}

// The "#" announces a block, but the file ends before the line that describes it, so the reading
// ends with no series.
TEST(TreeRingTrrw, EndOfFileBeforeTheDescribingLineEndsTheData) {
  const DecadeRead read =
      read_decade_text(padded("SELF01  block that never says what it holds", 79) + "#\n");
  EXPECT_TRUE(read.series.empty());
  EXPECT_EQ(read.finalStatus, -999);
  EXPECT_EQ(read.finalCount, -999);
}

TEST(TreeRingTrrw, SeriesLongerThanTheStoreKeepsItsFirst50000Values) {
  std::string content;
  // 5002 decades from -49990 on: years below -999 need the six columns
  // that an identifier of six characters leaves.
  for (int decade = 0; decade < 5002; ++decade) {
    // 5002 decades from -49990 reach year 29, so the closing line's year 30 continues the series:
    // 50020 values, 20 more than the store holds.
    const int year = -49990 + 10 * decade;
    char start[16];
    // Years up to -1000 need six columns, written straight after the six-character identifier;
    // later years use the usual eight-plus-four layout.
    std::snprintf(start, sizeof start, year <= -1000 ? "LONG01%6d" : "LONG01  %4d", year);
    content += start;
    for (int j = 0; j < 10; ++j) content += "   123";
    content += "\n";
  }
  content += "LONG01    30 -9999\n";
  const DecadeRead read = read_decade_text(content);
  ASSERT_EQ(read.series.size(), 1u);
  ASSERT_EQ(read.series[0].count, seriesCapacity);
  // The 50000th value is still in thousandths, because the closing -9999 marker scales the kept
  // values.
  EXPECT_FLOAT_EQ(read.series[0].value(50000), 0.123f);
  EXPECT_EQ(read.console, " WARNING: a series holds more than 50000 values; the values beyond are skipped\n");
}

// ---------------------------------------------------------------------------
// aindx

struct ChronologyRead {
  // Not zeroed; the test helper relies on the reader to set what it checks.
  std::unique_ptr<SeriesStore> store = std::make_unique_for_overwrite<SeriesStore>();
  std::string console;
};

// Reads a whole chronology file as the data-input dialogue does.
ChronologyRead load_chronology_file(const std::string& path) {
  // The whole-file chronology reading returns its report, which is told just as the dialogue tells
  // it.
  ChronologyRead r;
  CapturedConsole console;
  DataFile data(path);
  tell(data.unit, read_chronology_file(data.unit, *r.store, test_tables()));
  r.console = console.text();
  return r;
}

ChronologyRead read_chronology_text(std::string_view content) {
  const TempFile file(content);
  return load_chronology_file(file.path());
}

struct ChronologySeries {
  std::string_view name;
  std::int32_t first;
  std::int32_t npts;
  float value1;
  float value2;
  float lastValue;
  // Sample depth of the first value, looked up through chronology_depth.
  std::int32_t depth1;
};

void expect_chronology(const SeriesStore& s, std::size_t k, const ChronologySeries& e) {
  SCOPED_TRACE("series " + std::to_string(k));
  EXPECT_EQ(s.names[k].view(), e.name);
  EXPECT_EQ(s.first[k], e.first);
  ASSERT_EQ(s.npts[k], e.npts);
  EXPECT_EQ(s.last[k], e.first + e.npts - 1);
  EXPECT_FLOAT_EQ(s.y(k)[1], e.value1);
  EXPECT_FLOAT_EQ(s.y(k)[2], e.value2);
  EXPECT_FLOAT_EQ(s.y(k)[e.npts], e.lastValue);
  EXPECT_EQ(chronology_depth(test_tables(), static_cast<int>(k), 1), e.depth1);
}

TEST(TreeRingAindx, HelpExampleHoldsTwoBlocks) {
  const std::string lf = file_text(data_path("help_chron.txt"));
  ASSERT_FALSE(lf.empty());
  struct Case {
    std::string_view label;
    std::string content;
  };
  const Case cases[] = {
      {"LF", lf},
      {"CR LF", with_line_end(lf, "\r\n")},
      {"CR alone", with_line_end(lf, "\r")},
      {"CR CR LF", with_line_end(lf, "\r\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label));
    const ChronologyRead r = read_chronology_text(c.content);
    ASSERT_EQ(r.store->nser, 2);
    // Both blocks of the help file carry the same name and years but different indices; the first
    // block's depth rises from 5 at its first value to 18 at its 53rd.
    expect_chronology(*r.store, 1, {"tst1a.  ", 1950, 53, 0.356f, 0.439f, 0.444f, 5});
    expect_chronology(*r.store, 2, {"tst1a.  ", 1950, 53, 1.12f, 1.264f, 0.744f, 5});
    EXPECT_EQ(chronology_depth(test_tables(), 1, 53), 18);
    EXPECT_EQ(r.console, "");
  }
}

TEST(TreeRingAindx, EachCallReadsOneSeriesAndThenReportsTheEnd) {
  const TempFile file(file_text(data_path("help_chron.txt")));
  // Zeroed: row 3's count must still read 0 after the end is reported.
  auto store = std::make_unique<SeriesStore>();
  DataFile data(file.path());
  ReadReport report;
  struct Step {
    std::int32_t row;
    bool atEnd;
    bool begun;
  };
  const Step steps[] = {{1, false, true}, {2, false, true}, {3, true, false}};
  for (const Step& s : steps) {
    // The row that each call fills is chosen by setting nser beforehand.
    store->nser = s.row;
    // Starts as the opposite of the expected value, so the check below proves aindx wrote the
    // flag.
    bool begun = !s.begun;
    // The third call, after both blocks, returns true for the end and leaves the flag false.
    EXPECT_EQ(aindx(*store, test_tables(), data.unit, 3, report, &begun), s.atEnd) << "row " << s.row;
    EXPECT_EQ(begun, s.begun) << "row " << s.row;
  }
  EXPECT_TRUE(report.diagnostics.empty());
  EXPECT_EQ(store->npts[3], 0);  // untouched
}

// Three header lines, then a chronology whose first line is for `year`.
std::string chronology_from(std::int32_t year, int decades) {
  std::string text = "HDR001 first header line\nHDR001 second header line\nHDR001 third header line\n";
  char head[24];
  char pair[24];
  // The floored decade start, also below zero: for -5, -5 % 10 is -5, (−5 + 10) % 10 is 5, and the
  // decade starts at -10.
  const std::int32_t firstDecade = year - ((year % 10) + 10) % 10;
  int value = 100;
  for (int d = 0; d < decades; ++d) {
    // Only the first line carries `year` itself; later lines carry their decade's first year.
    std::snprintf(head, sizeof head, "ABC123%4d", d == 0 ? year : firstDecade + 10 * d);
    text += head;
    for (int j = 0; j < 10; ++j) {
      // Years before `year` on the first line are filled with the padding pair 9990 and depth 0.
      const bool before = d == 0 && firstDecade + j < year;
      // Real values count up from 100 with depth 7, so value k of the series is (99 + k)
      // thousandths.
      std::snprintf(pair, sizeof pair, "%4d%3d", before ? 9990 : value, before ? 0 : 7);
      if (!before) ++value;
      text += pair;
    }
    text += "\n";
  }
  return text;
}

TEST(TreeRingAindx, FirstLineStartsAtItsYear) {
  struct Case {
    std::int32_t year;
    std::int32_t firstLinePairs;
  };
  const Case cases[] = {{1953, 7}, {1944, 6}, {1950, 10}, {1999, 1}, {-5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("year " + std::to_string(c.year));
    // Two decade lines and an end-marker line.
    std::string content = chronology_from(c.year, 2);
    char last[24];
    // The line after the two decade lines holds only the end pair 9990 with depth 0.
    std::snprintf(last, sizeof last, "ABC123%4d", c.year - ((c.year % 10) + 10) % 10 + 20);
    content += std::string(last) + "9990  0\n";
    const ChronologyRead r = read_chronology_text(content);
    ASSERT_EQ(r.store->nser, 1);
    // The first line's pairs plus the ten of the second line: 7 + 10 = 17 for 1953.
    const std::int32_t n = c.firstLinePairs + 10;
    expect_chronology(*r.store, 1, {"ABC123  ", c.year, n, 0.1f, 0.101f,
                                    static_cast<float>(99 + n) * 0.001f, 7});
  }
}

// No end marker at all, yet the pairs up to the end of the file are kept: 7 + 10 + 10 = 27 values,
// the last being 126 thousandths.
TEST(TreeRingAindx, SeriesCutOffByTheEndOfTheFileKeepsItsPairs) {
  const ChronologyRead r = read_chronology_text(chronology_from(1953, 3));
  ASSERT_EQ(r.store->nser, 1);
  expect_chronology(*r.store, 1, {"ABC123  ", 1953, 27, 0.1f, 0.101f, 0.126f, 7});
}

// Three lines are all taken as headers, so no data line follows.
TEST(TreeRingAindx, HeadersAloneHoldNoSeries) {
  const ChronologyRead r = read_chronology_text("one\ntwo\nthree\n");
  EXPECT_EQ(r.store->nser, 0);
}

// Twelve one-decade chronologies, each with its headers and end line; series k must be the k-th of
// the file, starting at 1900 + 10(k - 1).
TEST(TreeRingAindx, MoreThanTenSeriesKeepsTheFirstTen) {
  std::string content;
  for (int k = 0; k < 12; ++k) {
    content += chronology_from(1900 + 10 * k, 1);
    char end[24];
    std::snprintf(end, sizeof end, "ABC123%4d", 1910 + 10 * k);
    content += std::string(end) + "9990  0\n";
  }
  const ChronologyRead r = read_chronology_text(content);
  ASSERT_EQ(r.store->nser, 10);
  for (std::size_t k = 1; k <= 10; ++k) {
    EXPECT_EQ(r.store->first[k], 1900 + 10 * static_cast<std::int32_t>(k - 1)) << k;
    EXPECT_EQ(r.store->npts[k], 10) << k;
  }
  EXPECT_EQ(r.console, " WARNING: the file holds more than 10 series; only the first 10 are kept\n");
}

TEST(TreeRingAindx, ExactlyTenSeriesGiveNoWarning) {
  std::string content;
  for (int k = 0; k < 10; ++k) {
    // Ten identical chronologies of 1900..1909, each closed on the following line.
    content += chronology_from(1900, 1) + "ABC1231910" + "9990  0\n";
  }
  // The two empty lines after the tenth chronology must not count as an eleventh.
  const ChronologyRead r = read_chronology_text(content + "\n\n");
  EXPECT_EQ(r.store->nser, 10);
  EXPECT_EQ(r.console, "");
}

TEST(TreeRingAindx, SeriesLongerThanTheStoreKeepsItsFirst50000Values) {
  std::string content = "h1\nh2\nh3\n";
  for (int decade = 0; decade < 5002; ++decade) {
    content += "ABC1231000";
    for (int j = 0; j < 10; ++j) content += " 123  7";
    content += "\n";
  }
  content += "ABC1231000" + std::string("9990  0\n");
  // The four columns of a year cannot date 50000 values, so the lines all
  // say 1000: one aindx call, which reads a series' lines without checking
  // their years (the whole-file reading checks them).
  ChronologyRead r;
  {
    const TempFile file(content);
    CapturedConsole console;
    DataFile data(file.path());
    ReadReport report;
    // Row 1 receives the series.
    r.store->nser = 1;
    // False: the call ends on the end pair, not at the end of the file.
    EXPECT_FALSE(aindx(*r.store, test_tables(), data.unit, 3, report));
    tell(data.unit, report);
    r.console = console.text();
  }
  ASSERT_EQ(r.store->nser, 1);
  EXPECT_EQ(r.store->npts[1], seriesCapacity);
  EXPECT_FLOAT_EQ(r.store->y(1)[50000], 0.123f);
  // The depth of the last kept value is stored as well as its index.
  EXPECT_EQ(chronology_depth(test_tables(), 1, seriesCapacity), 7);
  EXPECT_EQ(r.console, " WARNING: a series holds more than 50000 values; the values beyond are skipped\n");
}

// A chronology line of `id` for the decade of `year` (from `year` on): the
// index of year y is (y - 1700) thousandths, its sample depth 5; `endAt`
// puts the end marker in place of year `endAt` when on the line.
std::string chronology_line(std::string_view id, std::int32_t year, std::int32_t endAt = 0) {
  char head[16];
  // A 6-column identifier and a 4-column year, then seven columns per pair.
  std::snprintf(head, sizeof head, "%-6.6s%4d", std::string(id).c_str(), year);
  std::string line = head;
  const std::int32_t decade = year - ((year % 10) + 10) % 10;
  for (std::int32_t y = decade; y < decade + 10; ++y) {
    char pair[16];
    // Years before `year`, and years past `endAt`, get the padding pair 9990 with depth 0; the end
    // pair at `endAt` is written the same way.
    const bool blank = y < year || (endAt != 0 && y > endAt);
    // For example ("CRN001", 1760, 1765) gives values for 1760..1764, the end pair at 1765 and
    // padding through 1769.
    std::snprintf(pair, sizeof pair, "%4d%3d", y == endAt ? 9990 : blank ? 9990 : y - 1700,
                  y == endAt || blank ? 0 : 5);
    line += pair;
  }
  return line + "\n";
}

// Chronologies keep the years of their lines too: a missing decade or a
// year that goes back starts a part of the series, another identifier
// without the end marker before it a series of its own; one warning each.
TEST(TreeRingGaps, ChronologyValuesKeepTheYearsOfTheirLines) {
  const std::string headers = "HDR first header\nHDR second header\nHDR third header\n";
  // Each chronology is preceded by its three header lines. CRN001 skips 1740-1749; BACK01 goes
  // back from 1940 to 1930; NOEND1 has no end pair before OTHER1.
  const std::string content = headers + chronology_line("CRN001", 1734) + chronology_line("CRN001", 1750) +
                              chronology_line("CRN001", 1760, 1765) + headers + chronology_line("BACK01", 1940) +
                              chronology_line("BACK01", 1930, 1935) + headers + chronology_line("NOEND1", 1960) +
                              chronology_line("OTHER1", 1970, 1972);
  const ReaderRun run = run_reader_on(kChronologies, content);
  EXPECT_EQ(run.report.status, ReadStatus::read);
  // The second part of CRN001 joins 1750..1759 with 1760..1764, because those lines follow on
  // without a gap.
  const ExpectedPart parts[] = {{"CRN001  ", 1734, 1739, 0.001f}, {"CRN001_2", 1750, 1764, 0.001f},
                                {"BACK01  ", 1940, 1949, 0.001f}, {"BACK01_2", 1930, 1934, 0.001f},
                                {"NOEND1  ", 1960, 1969, 0.001f}, {"OTHER1  ", 1970, 1971, 0.001f}};
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 6);
  for (std::size_t k = 1; k <= 6; ++k) {
    const ExpectedPart& e = parts[k - 1];
    SCOPED_TRACE(std::string(e.name));
    EXPECT_EQ(s.names[k].view(), e.name);
    EXPECT_EQ(s.first[k], e.first);
    EXPECT_EQ(s.last[k], e.last);
    ASSERT_EQ(s.npts[k], e.last - e.first + 1);
    for (std::int32_t i = 1; i <= s.npts[k]; ++i) {
      const std::int32_t year = s.first[k] + i - 1;
      EXPECT_NEAR(s.y(k)[i], static_cast<float>(year - 1700) * e.unit, 1e-6f) << "year " << year;
      // The depth 5 travels with every value, into the split-off parts too.
      EXPECT_EQ(chronology_depth(*run.tables, static_cast<int>(k), i), 5);
    }
  }
  // Unlike the ring-width warning, the one for a missing end pair says nothing about units.
  EXPECT_EQ(run.console,
            " WARNING: series 1 \"CRN001\" (1734 to 1739): the years 1740 to 1749 are missing here; the values "
            "from 1750 on are series 2 \"CRN001_2\"\n"
            " WARNING: series 3 \"BACK01\" (1940 to 1949): the years go back from 1950 to 1930 here; the values "
            "from 1930 on are series 4 \"BACK01_2\"\n"
            " WARNING: series 5 \"NOEND1\" (1960 to 1969) has no end marker (9990 with sample depth 0) before "
            "this line, where \"OTHER1\" begins: it ends there\n");
}

// The end marker after the tenth pair of a chronology line (columns
// 81-87) closes the chronology: the next one follows its headers.
TEST(TreeRingGaps, ChronologyEndMarkerAfterTenPairs) {
  const std::string headers = "HDR first header\nHDR second header\nHDR third header\n";
  std::string full = chronology_line("MARK01", 1950);
  // Inserted before the line feed, so the end pair follows the tenth pair, at 10 + 10·7 + 1 =
  // column 81.
  full.insert(full.size() - 1, "9990  0");
  const std::string content = headers + chronology_line("MARK01", 1945) + full + headers +
                              chronology_line("MARK02", 1960, 1963);
  const ReaderRun run = run_reader_on(kChronologies, content);
  EXPECT_EQ(run.report.status, ReadStatus::read);
  EXPECT_EQ(run.console, "");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 2);
  EXPECT_EQ(s.names[1].view(), "MARK01  ");
  EXPECT_EQ(s.first[1], 1945);
  EXPECT_EQ(s.last[1], 1959);
  // The 15th value from 1945 belongs to 1959, which is 259 thousandths.
  EXPECT_NEAR(s.y(1)[15], 0.259f, 1e-6f);
  EXPECT_EQ(s.names[2].view(), "MARK02  ");
  EXPECT_EQ(s.first[2], 1960);
  EXPECT_EQ(s.last[2], 1962);
}

// Parts beyond the store's 10 series are dropped with the capacity
// warning of a file of too many series, in both decade layouts.
TEST(TreeRingGaps, PartsBeyondTheStoreAreDroppedWithTheCapacityWarning) {
  // One series of twelve decades, each one a decade after a missing one.
  std::string widths;
  std::string indices = "HDR first header\nHDR second header\nHDR third header\n";
  for (int part = 0; part < 12; ++part) {
    // Twenty years apart, so every part follows a missing decade and starts a new part of one
    // series.
    const int year = 1800 + 20 * part;
    widths += dated_line("SPLIT1", year, year + 9, part == 11 ? 999 : 0);
    // Only the last part is closed: by 999 in the widths, and by the end pair at year + 9 in the
    // indices.
    indices += chronology_line("SPLIT1", year, part == 11 ? year + 9 : 0);
  }
  struct Case {
    const char* label;
    const Reader& reader;
    std::string content;
  };
  const Case cases[] = {{"ring widths", kRingWidths, widths}, {"chronologies", kChronologies, indices}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ReaderRun run = run_reader_on(c.reader, c.content);
    const SeriesStore& s = *run.store;
    ASSERT_EQ(s.nser, 10);
    // The tenth part's "SPLIT1" + "_10" is cut to eight columns; it is the part of 1800 + 20·9 =
    // 1980.
    EXPECT_EQ(s.names[10].view(), "SPLIT_10");
    EXPECT_EQ(s.first[10], 1980);
    EXPECT_EQ(s.last[10], 1989);
    EXPECT_NE(run.console.find(" WARNING: the file holds more than 10 series; only the first 10 are kept\n"),
              std::string::npos)
        << run.console;
  }
}

TEST(TreeRingAindxDeathTest, UndecodableLinesStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string_view label;
    std::string content;
  };
  // A year field of letters on the first data line, and a value field "1x0" on a later line.
  const Case cases[] = {
      {"first data line", "h1\nh2\nh3\nABC123YEAR 100  1\n"},
      {"later data line", chronology_from(1950, 1) + "ABC1231960 1x0  1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label));
    const TempFile file(c.content);
    EXPECT_EXIT(
        {
          // The messages go to the console; show it on the error stream here.
          fio::console().rebind(stdin, stderr);
          auto store = std::make_unique_for_overwrite<SeriesStore>();
          store->nser = 1;
          static DataFile data(file.path());
          ReadReport report;
          for (int call = 0; call < 10; ++call) {
            // At most ten calls, so a reader that never stops or ends still reaches the exit(0)
            // below, and its exit code then fails the test.
            if (aindx(*store, test_tables(), data.unit, 3, report)) break;
          }
          tell(data.unit, report);
          std::exit(0);
        },
        testing::ExitedWithCode(1), "^ Error reading data \n Program terminating \n$");
  }
}

// ---------------------------------------------------------------------------
// Real files from tree-ring archives (see tests/data/README.md)

struct DecadeFile {
  std::string_view file;
  std::size_t series;
  std::int32_t firstYear;
  std::int32_t lastYear;
  // When -1, the value total is not compared.
  std::int32_t totalValues;  // -1: not stated for the file
  std::int32_t shortest;
  std::int32_t longest;
};

TEST(TreeRingRealFiles, DecadeFilesGiveTheirSeriesAndYears) {
  const DecadeFile files[] = {
      {"ThreeSeries.rwl", 3, 1739, 1978, 138 + 240 + 240, 138, 240},
      {"ca533.rwl", 34, 626, 1983, 23276, 229, 1343},
      {"wa082.rwl", 23, 1698, 1983, -1, 95, 286},
      {"nm580.rwl", 119, -136, 2004, 35005, 37, 738},
  };
  for (const DecadeFile& f : files) {
    SCOPED_TRACE(std::string(f.file));
    const DecadeRead read = read_decade_file(data_path(f.file));
    ASSERT_EQ(read.series.size(), f.series);
    // The extremes start from the first series and are then taken over all of them.
    std::int32_t firstYear = read.series[0].first;
    std::int32_t lastYear = read.series[0].last();
    std::int32_t total = 0;
    std::int32_t shortest = read.series[0].count;
    std::int32_t longest = read.series[0].count;
    for (const Delivered& d : read.series) {
      firstYear = std::min(firstYear, d.first);
      lastYear = std::max(lastYear, d.last());
      total += d.count;
      shortest = std::min(shortest, d.count);
      longest = std::max(longest, d.count);
    }
    EXPECT_EQ(firstYear, f.firstYear);
    EXPECT_EQ(lastYear, f.lastYear);
    if (f.totalValues >= 0) {
      EXPECT_EQ(total, f.totalValues);
    }
    EXPECT_EQ(shortest, f.shortest);
    EXPECT_EQ(longest, f.longest);
    EXPECT_EQ(read.finalStatus, -999);
  }
}

TEST(TreeRingRealFiles, ThreeSeriesFile) {
  const DecadeRead read = read_decade_file(data_path("ThreeSeries.rwl"));
  ASSERT_EQ(read.series.size(), 3u);
  struct Expected {
    std::string_view name;
    std::int32_t first;
    std::int32_t last;
    std::int32_t count;
  };
  const Expected expected[] = {
      {"538132  ", 1754, 1891, 138}, {"538141  ", 1739, 1978, 240}, {"538142  ", 1739, 1978, 240}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(read.series[k].name, expected[k].name);
    EXPECT_EQ(read.series[k].first, expected[k].first);
    EXPECT_EQ(read.series[k].last(), expected[k].last);
    EXPECT_EQ(read.series[k].count, expected[k].count);
  }
  // 999 marker: hundredths. The first line reads "538132  1754   394 ...".
  EXPECT_FLOAT_EQ(read.series[0].value(1), 3.94f);
  // The three header lines are shown as the title of the first series.
  EXPECT_EQ(read.console.rfind("\n title of data:\n 538    1 Laagennus", 0), 0u);
}

TEST(TreeRingRealFiles, OddLinesOfRealFiles) {
  const DecadeRead wa = read_decade_file(data_path("wa082.rwl"));
  ASSERT_FALSE(wa.series.empty());
  const Delivered& s712011 = wa.series[0];
  EXPECT_EQ(s712011.name, "712011  ");
  // The missing-value code -999 of 1900 is read as a value.
  ASSERT_GE(s712011.first, 1);
  ASSERT_LE(s712011.first, 1900);
  // The -999 under a 999 end marker is read as hundredths like any other value.
  EXPECT_FLOAT_EQ(s712011.value(static_cast<std::size_t>(1900 - s712011.first + 1)), -9.99f);

  const DecadeRead nm = read_decade_file(data_path("nm580.rwl"));
  ASSERT_EQ(nm.series.size(), 119u);
  EXPECT_EQ(nm.series.back().name, "TUB39B  ");
  EXPECT_EQ(nm.series.back().first, 1834);
  EXPECT_EQ(nm.series.back().last(), 2004);
  const auto cre148e = std::find_if(nm.series.begin(), nm.series.end(),
                                    [](const Delivered& d) { return d.name == "CRE148E "; });
  ASSERT_NE(cre148e, nm.series.end());
  EXPECT_EQ(cre148e->first, -136);
}

TEST(TreeRingRealFiles, FileWithMoreThanTenSeriesFillsTheStoreWithItsFirstTen) {
  // The store keeps the first ten series delivered, as the data-input
  // dialogue does; the rest are read past.
  const DecadeRead read = read_decade_file(data_path("ca533.rwl"));
  ASSERT_EQ(read.series.size(), 34u);
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  store->nser = 0;
  // At most storeSeriesCapacity series are copied; the loop stops once the store is full.
  for (const Delivered& d : read.series) {
    if (store->nser == storeSeriesCapacity) break;
    const auto k = static_cast<std::size_t>(++store->nser);
    store->names[k] = d.name;
    store->first[k] = d.first;
    store->npts[k] = d.count;
  }
  EXPECT_EQ(store->nser, 10);
  // The store begins with the file's first series, whose name starts "CAM".
  EXPECT_EQ(store->names[1].view().substr(0, 3), "CAM");
  EXPECT_EQ(store->names[10].view(), read.series[9].name);
}

struct ChronologyFile {
  std::string_view file;
  std::int32_t series;
  std::int32_t first;
  std::int32_t last;
  std::int32_t npts;
  float lowest;   // 0: not stated
  float highest;
  std::int32_t lowestDepth;  // 0: not stated
  std::int32_t highestDepth;
};

TEST(TreeRingRealFiles, ChronologyFilesGiveTheirSeriesAndYears) {
  const ChronologyFile files[] = {
      {"Tucson2.crn", 1, 1814, 1995, 182, 0.580f, 1.530f, 1, 40},
      {"Tucson3.crn", 1, 1454, 1769, 316, 0.064f, 0.330f, 1, 71},
      {"Tucson5.crn", 4, 1699, 1992, 294, 0.0f, 0.0f, 0, 0},
  };
  for (const ChronologyFile& f : files) {
    SCOPED_TRACE(std::string(f.file));
    const ChronologyRead r = load_chronology_file(data_path(f.file));
    ASSERT_EQ(r.store->nser, f.series);
    for (std::size_t k = 1; k <= static_cast<std::size_t>(f.series); ++k) {
      const SeriesStore& s = *r.store;
      EXPECT_EQ(s.first[k], f.first);
      EXPECT_EQ(s.last[k], f.last);
      ASSERT_EQ(s.npts[k], f.npts);
      // Extremes are checked only for files that state them; the series' years and lengths are
      // checked for all.
      if (f.lowestDepth == 0) continue;
      float lo = s.y(k)[1];
      float hi = lo;
      std::int32_t dlo = chronology_depth(test_tables(), static_cast<int>(k), 1);
      std::int32_t dhi = dlo;
      // Minimum and maximum over every value and its depth, starting from the first value.
      for (std::int32_t i = 1; i <= s.npts[k]; ++i) {
        lo = std::min(lo, s.y(k)[i]);
        hi = std::max(hi, s.y(k)[i]);
        dlo = std::min(dlo, chronology_depth(test_tables(), static_cast<int>(k), i));
        dhi = std::max(dhi, chronology_depth(test_tables(), static_cast<int>(k), i));
      }
      EXPECT_FLOAT_EQ(lo, f.lowest);
      EXPECT_FLOAT_EQ(hi, f.highest);
      EXPECT_EQ(dlo, f.lowestDepth);
      EXPECT_EQ(dhi, f.highestDepth);
    }
  }
}

TEST(TreeRingRealFiles, ChronologyIdentifiersAndFirstValues) {
  struct Case {
    std::string_view file;
    std::string_view name;
    std::vector<float> firstValues;  // one per series
  };
  // Tucson2's first line: four padding pairs, then "1055  1"; Tucson5's
  // blocks start with nine padding pairs, then " 790", "1144", "1063", "1095".
  const Case cases[] = {{"Tucson2.crn", "REAMSS  ", {1.055f}},
                        {"Tucson3.crn", "BOST02  ", {0.267f}},
                        {"Tucson5.crn", "RUSS12  ", {0.790f, 1.144f, 1.063f, 1.095f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file));
    const ChronologyRead r = load_chronology_file(data_path(c.file));
    ASSERT_EQ(static_cast<std::size_t>(r.store->nser), c.firstValues.size());
    for (std::size_t k = 1; k <= c.firstValues.size(); ++k) {
      EXPECT_EQ(r.store->names[k].view(), c.name);
      EXPECT_FLOAT_EQ(r.store->y(k)[1], c.firstValues[k - 1]);
    }
  }
}

TEST(TreeRingExamples, ExampleFilesLoad) {
  // The folder comes from the build as the VARNELO_EXAMPLES macro; the same reading must succeed
  // on the files kept with the examples.
  const std::string folder = VARNELO_EXAMPLES;
  const DecadeRead widths = read_decade_file(folder + "/ThreeSeries.rwl");
  ASSERT_EQ(widths.series.size(), 3u);
  EXPECT_EQ(widths.series[1].first, 1739);
  EXPECT_EQ(widths.series[1].last(), 1978);
  const ChronologyRead chronology = load_chronology_file(folder + "/Tucson2.crn");
  ASSERT_EQ(chronology.store->nser, 1);
  EXPECT_EQ(chronology.store->first[1], 1814);
  EXPECT_EQ(chronology.store->last[1], 1995);
}

}  // namespace
}  // namespace varnelo
