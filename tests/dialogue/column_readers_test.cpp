// Tests of the single-, two- and multi-column readers: what they put in the
// store, what they say on the console, and how they end on bad data.
#include "formatted_io/formatted_io.hpp"
#include "input/column_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "reader_dialogue.hpp"

namespace varnelo {
namespace {

using namespace testing_support;



// A text written with LF line ends, without its last line end(s).
std::string without_final_newline(std::string_view lf) {
  // This removes every trailing LF, not just one: "a" followed by two line ends becomes "a", and
  // an empty text stays empty.
  std::string out(lf);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The prompts as they stand in the console output when the answers come from
// a file (the typed answers are not echoed).
const std::string kSkipPromptText = "\n Enter number of lines to skip from top of file : ";
// These are the three prompts in the order the multi-column reader asks them: lines to skip,
// number of columns, then filler. They must match the output character for character, spelling
// included.
const std::string kMultiPromptText =
    kSkipPromptText +
    "\n Enter the total number of columns in your file\n"
    " [Program assumes Col_1 contains the X values] : "
    "\n Enter the sentinal value or character used to \n"
    " pad the records [can not be spaces, if ******* enter *] : ";

// ---------------------------------------------------------------------------
// Expected contents of the example data, shared by several tests.

// The six-column table with "*******" filler, years 1944-1957.
void expect_hktc_stars(const SeriesStore& s) {
  // nser counts the columns, year column included, so 6 means five series, kept at 1 to 5. names,
  // first, npts, last and y all count from 1, and y(k)[npts] is the last value.
  ASSERT_EQ(s.nser, 6);  // columns; the year column is still counted
  const char* names[] = {"HKTC01A ", "HKTC01B ", "HKTC01C ", "HKTC01D ", "HKTC25A "};
  struct Series {
    std::int32_t first, npts, last;
    float firstValue, lastValue;
  };
  // Each last year is first + npts - 1, for example 1945 + 13 - 1 = 1957. Filler years are left
  // out, not stored.
  const Series expected[] = {
      {1945, 13, 1957, 4.1120f, 4.1840f},  // filler in 1944 only
      {1946, 12, 1957, 5.2310f, 5.3920f},  // filler in 1944 and 1945
      {1944, 10, 1953, 3.2260f, 3.1120f},  // filler from 1954 to the end
      {1944, 14, 1957, 6.0800f, 6.0130f},  // no filler
      {1953, 5, 1957, 2.6540f, 2.9060f},   // filler up to 1952
  };
  for (std::size_t k = 1; k <= 5; ++k) {
    SCOPED_TRACE(names[k - 1]);
    const Series& e = expected[k - 1];
    EXPECT_EQ(s.names[k].view(), names[k - 1]);
    EXPECT_EQ(s.first[k], e.first);
    EXPECT_EQ(s.npts[k], e.npts);
    EXPECT_EQ(s.last[k], e.last);
    EXPECT_FLOAT_EQ(s.y(k)[1], e.firstValue);
    EXPECT_FLOAT_EQ(s.y(k)[e.npts], e.lastValue);
  }
}

// The two Age/Ti blocks, eight tab-separated pairs each.
void expect_age_ti(const SeriesStore& s) {
  // Here nser counts blocks, but each block takes two name and value slots: 2 j - 1 for its time
  // column and 2 j for its value column. npts, first and last are indexed by the block j.
  ASSERT_EQ(s.nser, 2);
  EXPECT_EQ(s.names[1].view(), "Age     ");
  EXPECT_EQ(s.names[2].view(), " Ti1 (%)");
  EXPECT_EQ(s.names[3].view(), "Age     ");
  EXPECT_EQ(s.names[4].view(), " Ti2 (%)");
  for (std::size_t j = 1; j <= 2; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(s.npts[j], 8);
    EXPECT_EQ(s.first[j], 798);  // whole part of 798.60
    EXPECT_EQ(s.last[j], 880);   // whole part of 880.45
    EXPECT_FLOAT_EQ(s.y(2 * j - 1)[1], 798.60f);
    EXPECT_FLOAT_EQ(s.y(2 * j - 1)[8], 880.45f);
  }
  // Only the value columns differ between the two blocks; their times are checked in the loop
  // above.
  EXPECT_FLOAT_EQ(s.y(2)[1], 0.17667f);
  EXPECT_FLOAT_EQ(s.y(2)[8], 0.18826f);
  EXPECT_FLOAT_EQ(s.y(4)[1], 0.15412f);
  EXPECT_FLOAT_EQ(s.y(4)[8], 0.16271f);
}

// The single-column file of two short blocks.
const std::string kTwoBlocks = "abscdef\n1771\n0.1\n0.2\n0.3\nbbscdef\n1772\n0.2\n0.2\n";

// Each block's last year is first + npts - 1, so 1771 with three values and 1772 with two both end
// in 1773. Names are padded to 8 characters.
void expect_two_blocks(const SeriesStore& s) {
  ASSERT_EQ(s.nser, 2);
  EXPECT_EQ(s.names[1].view(), "abscdef ");
  EXPECT_EQ(s.first[1], 1771);
  EXPECT_EQ(s.npts[1], 3);
  EXPECT_EQ(s.last[1], 1773);
  EXPECT_FLOAT_EQ(s.y(1)[1], 0.1f);
  EXPECT_FLOAT_EQ(s.y(1)[2], 0.2f);
  EXPECT_FLOAT_EQ(s.y(1)[3], 0.3f);
  EXPECT_EQ(s.names[2].view(), "bbscdef ");
  EXPECT_EQ(s.first[2], 1772);
  EXPECT_EQ(s.npts[2], 2);
  EXPECT_EQ(s.last[2], 1773);
  EXPECT_FLOAT_EQ(s.y(2)[1], 0.2f);
  EXPECT_FLOAT_EQ(s.y(2)[2], 0.2f);
}

// ---------------------------------------------------------------------------
// Single column

TEST(SingleColumnReader, BlocksEndAtTheNextNameAndAtTheEndOfTheFile) {
  const ReaderRun run = run_reader_on(kRd1col, kTwoBlocks);
  expect_two_blocks(*run.store);
  // The single-column reader asks nothing, so a run without trouble writes no console output at
  // all.
  EXPECT_EQ(run.console, "");  // no prompts, nothing to report
}

TEST(SingleColumnReader, EmptyFileHasNoSeries) {
  const ReaderRun run = run_reader_on(kRd1col, "");
  EXPECT_EQ(run.store->nser, 0);
  EXPECT_EQ(run.console, "");
}

TEST(SingleColumnReader, FirstNumberOfALineCountsAndEmptyLinesArePassedOver) {
  // The name keeps its first 8 characters; a value line holding two numbers
  // gives its first, and blank lines inside the block are no values.
  const ReaderRun run = run_reader_on(kRd1col, "long series name\n\n  1850\n1.5 9.5\n\n-2.25\n\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 1);
  // The blank line after the name is passed over before the year, and the name keeps only 8 of its
  // characters. last is 1850 + 2 - 1.
  EXPECT_EQ(s.names[1].view(), "long ser");
  EXPECT_EQ(s.first[1], 1850);
  EXPECT_EQ(s.npts[1], 2);
  EXPECT_EQ(s.last[1], 1851);
  EXPECT_FLOAT_EQ(s.y(1)[1], 1.5f);
  EXPECT_FLOAT_EQ(s.y(1)[2], -2.25f);
}

TEST(SingleColumnReader, BlockWithoutValuesEndsOneYearBeforeItsFirst) {
  const ReaderRun run = run_reader_on(kRd1col, "first\n1900\nsecond\n1950\n7\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 2);
  // A block with no values keeps last = first + npts - 1, which gives 1899, one year before its
  // first. The next name line starts the next block.
  EXPECT_EQ(s.npts[1], 0);
  EXPECT_EQ(s.last[1], 1899);
  EXPECT_EQ(s.names[2].view(), "second  ");
  EXPECT_EQ(s.npts[2], 1);
  EXPECT_FLOAT_EQ(s.y(2)[1], 7.0f);
}

TEST(SingleColumnReader, ExtremeFirstYearDoesNotOverflowTheLastYear) {
  // The first year is the largest int32 value, so first + npts - 1 would leave the range. The test
  // expects last to stop at that value while npts still counts all three values.
  const ReaderRun run = run_reader_on(kRd1col, "edge\n2147483647\n1\n2\n3\n");
  EXPECT_EQ(run.store->npts[1], 3);
  EXPECT_EQ(run.store->last[1], 2147483647);
}

// ---------------------------------------------------------------------------
// Two columns

TEST(TwoColumnReader, TabSeparatedBlocksWithHeadings) {
  // The answer 0 skips no lines. As the answers come from a file and are not echoed, the console
  // holds only the prompt.
  const ReaderRun run = run_reader(kRd2col, data_path("age_ti_tab.txt"), "0\n");
  expect_age_ti(*run.store);
  EXPECT_EQ(run.console, kSkipPromptText);
}

TEST(TwoColumnReader, SmallFiles) {
  struct Case {
    const char* name;
    const char* content;
    const char* answers;
    std::int32_t nser;
    std::vector<std::int32_t> npts, first, last;
  };
  // first and last are the whole parts of the first and last time, truncated toward zero, so -1.5
  // gives -1 and 2.9 gives 2. Skipping 2 lines makes "Age      d18O" the heading, and skipping 50
  // of 2 lines leaves nothing. H1 followed at once by H2 becomes a block without pairs.
  const Case cases[] = {
      {"empty file", "", "0\n", 0, {}, {}, {}},
      {"skipped lines", "junk 1\n3 4\nAge      d18O\n1.5 2.5\n", "2\n", 1, {1}, {1}, {1}},
      {"skip beyond the end", "Age      d18O\n1 2\n", "50\n", 0, {}, {}, {}},
      {"commas and blanks", "t,v\n-1.5, 3\n  2.9 ,4\n", "0\n", 1, {2}, {-1}, {2}},
      {"heading right after a heading", "H1\nH2\n10 20\n", "0\n", 2, {0, 1}, {0, 10}, {0, 10}},
      {"pair over two lines", "Age      Ti\n100.9\n0.5\n101.2 0.6\n", "0\n", 1, {2}, {100}, {101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReaderRun run = run_reader_on(kRd2col, c.content, c.answers);
    const SeriesStore& s = *run.store;
    ASSERT_EQ(s.nser, c.nser);
    for (std::size_t j = 1; j <= static_cast<std::size_t>(c.nser); ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(s.npts[j], c.npts[j - 1]);
      // first and last are compared only for blocks that hold pairs; the zeros given for empty
      // blocks are never checked.
      if (s.npts[j] > 0) {
        EXPECT_EQ(s.first[j], c.first[j - 1]);
        EXPECT_EQ(s.last[j], c.last[j - 1]);
      }
    }
    // Whatever the file holds, the reader writes only its skip prompt.
    EXPECT_EQ(run.console, kSkipPromptText);
  }
}

TEST(TwoColumnReader, PairOverTwoLinesTakesTheNextLinesFirstNumber) {
  const ReaderRun run = run_reader_on(kRd2col, "Age      Ti\n100.9\n0.5\n101.2 0.6\n", "0\n");
  const SeriesStore& s = *run.store;
  EXPECT_FLOAT_EQ(s.y(1)[1], 100.9f);
  EXPECT_FLOAT_EQ(s.y(2)[1], 0.5f);
  EXPECT_FLOAT_EQ(s.y(1)[2], 101.2f);
  EXPECT_FLOAT_EQ(s.y(2)[2], 0.6f);
}

TEST(TwoColumnReader, SkipAnswerOutOfRangeIsAskedAgain) {
  // The answers -1 and -9 are refused, each with a warning and the prompt again; 1 is taken.
  const ReaderRun run = run_reader_on(kRd2col, "x y\n1 2\n", "-1\n-9\n1\n");
  EXPECT_EQ(run.console, kSkipPromptText + " WARNING: the number of lines to skip must be between 0 and 99\n" + kSkipPromptText +
                             " WARNING: the number of lines to skip must be between 0 and 99\n" + kSkipPromptText);
  // One line skipped: the heading, so "1 2" became the heading of a block
  // without pairs.
  ASSERT_EQ(run.store->nser, 1);
  EXPECT_EQ(run.store->npts[1], 0);
  EXPECT_EQ(run.store->names[1].view(), "1 2     ");
}

TEST(TwoColumnReader, WholePartOfAHugeTimeStaysInRange) {
  // The whole parts of -5e30 and 1e30 are held at the int32 limits. The minimum is written
  // -2147483647 - 1 because 2147483648 does not fit in an int literal.
  const ReaderRun run = run_reader_on(kRd2col, "t v\n-5e30 1\n1e30 2\n", "0\n");
  EXPECT_EQ(run.store->first[1], -2147483647 - 1);
  EXPECT_EQ(run.store->last[1], 2147483647);
}

// ---------------------------------------------------------------------------
// Multiple columns

TEST(MultiColumnReader, StarFillerTable) {
  // The answers are: skip no lines, six columns, filler *.
  const ReaderRun run = run_reader(kRdmcol, data_path("hktc_stars.txt"), "0\n6\n*\n");
  expect_hktc_stars(*run.store);
  EXPECT_EQ(run.console, kMultiPromptText);
}

// A run of asterisks is what list-directed reading makes "*" of, and blanks
// before an answer are not part of it: each of these fillers is the file's.
TEST(MultiColumnReader, FillerAnswersTakenAsTheFileHoldsThem) {
  for (const char* answer : {"*******", "  *", "**", "   *******"}) {
    SCOPED_TRACE(answer);
    const ReaderRun run = run_reader(kRdmcol, data_path("hktc_stars.txt"), std::string("0\n6\n") + answer + "\n");
    expect_hktc_stars(*run.store);
    EXPECT_EQ(run.console, kMultiPromptText);
  }
  // A numeric filler with blanks before it is also taken as the file holds it, and six columns
  // still give nser 6.
  const ReaderRun minus = run_reader(kRdmcol, data_path("hktc_minus99.txt"), "0\n6\n  -9.9\n");
  EXPECT_EQ(minus.store->nser, 6);
  EXPECT_EQ(minus.console, kMultiPromptText);
}

TEST(MultiColumnReader, NumericFillerTable) {
  const ReaderRun run = run_reader(kRdmcol, data_path("hktc_minus99.txt"), "0\n6\n-9.9\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 6);
  EXPECT_EQ(s.names[1].view(), "HKTC01A ");
  EXPECT_EQ(s.names[5].view(), "HKTC25A ");
  struct Series {
    std::int32_t first, npts;
    float firstValue;
  };
  // last is 1953 for every series here, so npts = 1953 - first + 1; for example, 1945 gives 9.
  const Series expected[] = {
      {1945, 9, 4.0230f},   // filler 1941-1944
      {1943, 11, 4.9120f},  // filler 1941-1942
      {1941, 13, 2.8200f},
      {1941, 13, 3.3580f},
  };
  for (std::size_t k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.first[k], expected[k - 1].first);
    EXPECT_EQ(s.npts[k], expected[k - 1].npts);
    EXPECT_EQ(s.last[k], 1953);
    EXPECT_FLOAT_EQ(s.y(k)[1], expected[k - 1].firstValue);
  }
  EXPECT_EQ(s.npts[5], 0);  // every year of HKTC25A is filler
}

TEST(MultiColumnReader, SmallTables) {
  struct Case {
    const char* name;
    const char* content;
    const char* answers;
    std::int32_t nser;
    const char* name1;
    std::int32_t first1, npts1;
    std::vector<float> values1;
  };
  // nser is the answered column count, year column included. In "gap closes" the value after the
  // filler is stored under 1901, not 1902, because years follow from first and the count. In
  // "later years unread" 19x1 is never converted. "NA" shows that a filler can be any text.
  const Case cases[] = {
      // A filler inside a series closes up: the values take consecutive years.
      {"gap closes", "YEAR A\n1900 1.0\n1901 *\n1902 3.0\n", "0\n2\n*\n", 2, "A       ", 1900, 2, {1.0f, 3.0f}},
      // The year is converted only for the first value of a series.
      {"later years unread", "YEAR A\n1950 1.0\n19x1 2.0\n", "0\n2\n*\n", 2, "A       ", 1950, 2, {1.0f, 2.0f}},
      // A short line continues on the next one.
      {"short line", "YEAR A B\n1950 1.0\n2.0\n1951 3.0 4.0\n", "0\n3\n*\n", 3, "A       ", 1950, 2, {1.0f, 3.0f}},
      {"lines skipped", "title\nsecond title\nYEAR Temp\n1800 -0.5\n", "2\n2\n*\n", 2, "Temp    ", 1800, 1, {-0.5f}},
      {"comma separated", "YEAR,Rain\n2001,12.5\n2002,NA\n2003,7\n", "0\n2\nNA\n", 2, "Rain    ", 2001, 2,
       {12.5f, 7.0f}},
      {"long names are cut", "YEAR precipitation\n1 2\n", "0\n2\n*\n", 2, "precipit", 1, 1, {2.0f}},
      {"only a heading", "YEAR A\n", "0\n2\n*\n", 2, "A       ", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReaderRun run = run_reader_on(kRdmcol, c.content, c.answers);
    const SeriesStore& s = *run.store;
    ASSERT_EQ(s.nser, c.nser);
    EXPECT_EQ(s.names[1].view(), c.name1);
    ASSERT_EQ(s.npts[1], c.npts1);
    // first and last are compared only for a series with values, and last only as first + npts -
    // 1.
    if (c.npts1 > 0) {
      EXPECT_EQ(s.first[1], c.first1);
      EXPECT_EQ(s.last[1], c.first1 + c.npts1 - 1);
    }
    for (std::size_t i = 1; i <= c.values1.size(); ++i) EXPECT_FLOAT_EQ(s.y(1)[i], c.values1[i - 1]);
  }
}

TEST(MultiColumnReader, ShortLineSecondSeries) {
  // The line "1950 1.0" is short of B's column, so B's 1950 value is the 2.0 on the next line. The
  // 1951 line then gives B its 4.0.
  const ReaderRun run = run_reader_on(kRdmcol, "YEAR A B\n1950 1.0\n2.0\n1951 3.0 4.0\n", "0\n3\n*\n");
  const SeriesStore& s = *run.store;
  EXPECT_EQ(s.names[2].view(), "B       ");
  ASSERT_EQ(s.npts[2], 2);
  EXPECT_EQ(s.first[2], 1950);
  EXPECT_FLOAT_EQ(s.y(2)[1], 2.0f);
  EXPECT_FLOAT_EQ(s.y(2)[2], 4.0f);
}

TEST(MultiColumnReader, EmptyFileGivesSeriesWithoutValues) {
  // nser comes from the answered column count, not from the data: three columns and no lines give
  // three series without values.
  const ReaderRun run = run_reader_on(kRdmcol, "", "0\n3\n*\n");
  EXPECT_EQ(run.store->nser, 3);
  EXPECT_EQ(run.store->npts[1], 0);
  EXPECT_EQ(run.store->npts[2], 0);
}

TEST(MultiColumnReader, ColumnCountOutOfRangeIsAskedAgain) {
  // 1 column would leave no series and 12 would be more than the store holds.
  const ReaderRun run = run_reader(kRdmcol, data_path("hktc_stars.txt"), "0\n1\n12\n0\n6\n*\n");
  const std::string warning = " WARNING: enter a number of columns between 2 and 11\n";
  const std::string ask =
      "\n Enter the total number of columns in your file\n"
      " [Program assumes Col_1 contains the X values] : ";
  // Each refused count (1, 12, 0) brings a warning and the column prompt again. The skip prompt is
  // asked once, and the filler prompt once after 6 is taken.
  EXPECT_EQ(run.console, kSkipPromptText + ask + warning + ask + warning + ask + warning + ask +
                             "\n Enter the sentinal value or character used to \n"
                             " pad the records [can not be spaces, if ******* enter *] : ");
  expect_hktc_stars(*run.store);
}

TEST(MultiColumnReader, ElevenColumnsFillTheStore) {
  // A YEAR column and ten series make 11 columns, the largest count the reader takes, so series 10
  // fills the last slot.
  std::string content = "YEAR";
  for (int c = 1; c <= 10; ++c) content += " S" + std::to_string(c);
  content += "\n2000";
  for (int c = 1; c <= 10; ++c) {
    content += ' ';
    content += std::to_string(c);
    content += ".5";
  }
  content += "\n";
  const ReaderRun run = run_reader_on(kRdmcol, content, "0\n11\n*\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 11);
  EXPECT_EQ(s.names[10].view(), "S10     ");
  EXPECT_EQ(s.npts[10], 1);
  EXPECT_EQ(s.first[10], 2000);
  EXPECT_FLOAT_EQ(s.y(10)[1], 10.5f);
}

// ---------------------------------------------------------------------------
// Line ends: LF, CR LF, CR alone and a last line without terminator read alike.

TEST(ColumnReaderLineEnds, EveryConventionReadsTheSame) {
  // Each variant turns the LF text into another line-end form. Lambdas without captures convert to
  // the function pointer.
  struct Variant {
    const char* name;
    std::string (*convert)(std::string_view);
  };
  const Variant variants[] = {
      {"LF", [](std::string_view s) { return std::string(s); }},
      {"CR LF", [](std::string_view s) { return with_line_end(s, "\r\n"); }},
      {"CR", [](std::string_view s) { return with_line_end(s, "\r"); }},
      {"no final newline", without_final_newline},
      {"CR LF, no final newline",
       [](std::string_view s) { return with_line_end(without_final_newline(s), "\r\n"); }},
  };
  // The same data texts go through every variant, each read by the reader it belongs to, and must
  // give the stores the shared checks expect.
  const std::string stars = file_text(data_path("hktc_stars.txt"));
  const std::string ageTi = file_text(data_path("age_ti_tab.txt"));
  // These stop the test when a data file gave no text, before any variant is built from it.
  ASSERT_FALSE(stars.empty());
  ASSERT_FALSE(ageTi.empty());
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    expect_two_blocks(*run_reader_on(kRd1col, v.convert(kTwoBlocks)).store);
    expect_age_ti(*run_reader_on(kRd2col, v.convert(ageTi), "0\n").store);
    expect_hktc_stars(*run_reader_on(kRdmcol, v.convert(stars), "0\n6\n*\n").store);
  }
}

TEST(ColumnReaderLineEnds, AnswersTypedWithCarriageReturns) {
  // Answers ending in CR LF must give the same reading as with LF: first[1] of 1945 and an empty
  // HKTC25A match the -9.9 filler results above.
  const ReaderRun run = run_reader(kRdmcol, data_path("hktc_minus99.txt"), "0\r\n6\r\n-9.9\r\n");
  EXPECT_EQ(run.store->first[1], 1945);
  EXPECT_EQ(run.store->npts[5], 0);
}

// ---------------------------------------------------------------------------
// More than the store holds: what fits is kept, the rest reported once.

TEST(ColumnReaderCapacity, SingleColumnKeepsTenSeries) {
  std::string content;
  // Twelve blocks of two values each, s1 to s12 with first years 1901 to 1912; only the first ten
  // fit in the store.
  for (int b = 1; b <= 12; ++b) {
    content += 's';
    content += std::to_string(b);
    content += '\n';
    content += std::to_string(1900 + b);
    content += "\n1\n2\n";
  }
  const ReaderRun run = run_reader_on(kRd1col, content);
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 10);
  EXPECT_EQ(s.names[10].view(), "s10     ");
  EXPECT_EQ(s.first[10], 1910);
  EXPECT_EQ(s.npts[10], 2);
  // The warning is written once, though two blocks are dropped.
  EXPECT_EQ(run.console, " WARNING: the file holds more than 10 series; only the first 10 are kept\n");
}

TEST(ColumnReaderCapacity, SingleColumnKeeps50000Values) {
  std::string content = "long\n1\n";
  // This is one block of 50003 values of i mod 1000, then a block named next. The reader keeps
  // 50000 values and must skip the three extra ones to find the next name line.
  for (int i = 1; i <= 50003; ++i) content += std::to_string(i % 1000) + "\n";
  content += "next\n5\n9\n";
  const ReaderRun run = run_reader_on(kRd1col, content);
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 2);
  EXPECT_EQ(s.npts[1], 50000);
  EXPECT_EQ(s.last[1], 50000);
  EXPECT_FLOAT_EQ(s.y(1)[50000], 0.0f);  // 50000 mod 1000
  EXPECT_FLOAT_EQ(s.y(1)[49999], 999.0f);
  // The block after the long one is still read from its own name line.
  EXPECT_EQ(s.names[2].view(), "next    ");
  EXPECT_EQ(s.first[2], 5);
  EXPECT_EQ(s.npts[2], 1);
  // The warning about the extra values is written once.
  EXPECT_EQ(run.console, " WARNING: a series holds more than 50000 values; the values beyond are skipped\n");
}

TEST(ColumnReaderCapacity, TwoColumnsKeepFivePairs) {
  std::string content;
  // These are seven blocks of one pair each. The heading "Age" plus six blanks puts the text from
  // its ninth character on, such as " P5", into the block's second name, which names[10] shows for
  // block 5.
  for (int b = 1; b <= 7; ++b) content += "Age      P" + std::to_string(b) + "\n" + std::to_string(b) + ".5 1\n";
  const ReaderRun run = run_reader_on(kRd2col, content, "0\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 5);
  EXPECT_EQ(s.names[10].view(), " P5     ");
  // first[5] is the whole part of 5.5, the only time in block 5.
  EXPECT_EQ(s.first[5], 5);
  EXPECT_EQ(run.console, kSkipPromptText + " WARNING: the file holds more than 5 series; only the first 5 are kept\n");
}

TEST(ColumnReaderCapacity, TwoColumnsKeep50000Pairs) {
  std::string content = "t v\n";
  // This writes 50002 pairs with times 1 to 50002, then a block of one pair. Only the first 50000
  // pairs of block 1 are kept.
  for (int i = 1; i <= 50002; ++i) content += std::to_string(i) + " 1\n";
  content += "t w\n7 8\n";
  const ReaderRun run = run_reader_on(kRd2col, content, "0\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 2);
  EXPECT_EQ(s.npts[1], 50000);
  EXPECT_EQ(s.first[1], 1);
  EXPECT_EQ(s.last[1], 50000);  // the last pair kept, not the last pair read
  EXPECT_EQ(s.npts[2], 1);
  EXPECT_EQ(s.first[2], 7);
  EXPECT_EQ(run.console, kSkipPromptText + " WARNING: a series holds more than 50000 values; the values beyond are skipped\n");
}

TEST(ColumnReaderCapacity, MultiColumnKeeps50000Lines) {
  std::string content = "YEAR A\n";
  for (int i = 1; i <= 50002; ++i) content += std::to_string(i) + " 2.5\n";
  const ReaderRun run = run_reader_on(kRdmcol, content, "0\n2\n*\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 2);
  EXPECT_EQ(s.npts[1], 49999);  // the heading is one of the 50000 lines
  EXPECT_EQ(s.first[1], 1);
  EXPECT_EQ(s.last[1], 49999);
  EXPECT_EQ(run.console, kMultiPromptText + " WARNING: a series holds more than 50000 values; the values beyond are skipped\n");
}

// ---------------------------------------------------------------------------
// The example files a newcomer starts with.

TEST(ColumnReaderExamples, ExampleFilesRead) {
  // These are the example files read with the usual answers. The two- and multi-column examples
  // must pass the same checks as the test data files.
  const ReaderRun single = run_reader(kRd1col, example_path("single_column.txt"));
  const SeriesStore& s1 = *single.store;
  ASSERT_EQ(s1.nser, 3);
  EXPECT_EQ(s1.names[1].view(), "abscdef ");
  EXPECT_EQ(s1.names[2].view(), "bbscdef ");
  EXPECT_EQ(s1.names[3].view(), "cbscdef ");
  EXPECT_EQ(s1.first[1], 1771);
  EXPECT_EQ(s1.first[2], 1772);
  EXPECT_EQ(s1.first[3], 1773);
  EXPECT_EQ(s1.npts[1], 10);
  EXPECT_EQ(s1.npts[2], 9);
  EXPECT_EQ(s1.npts[3], 8);
  EXPECT_FLOAT_EQ(s1.y(1)[1], 0.1f);

  expect_age_ti(*run_reader(kRd2col, example_path("two_column.txt"), "0\n").store);
  expect_hktc_stars(*run_reader(kRdmcol, example_path("multi_column.txt"), "0\n6\n*\n").store);
}

// ---------------------------------------------------------------------------
// Bad data: the reader writes its message and the program ends with status 1.

// Runs a reader that is expected to end the program; the store is static so
// that nothing it holds is left behind as a leak when the process exits.
void run_until_stop(const Reader& reader, const std::string& path, std::string_view answers,
                    const std::string& consolePath) {
  static SeriesStore store;
  static ReaderTables tables;
  // CapturedConsole supplies the answers and writes the console output into the file at
  // consolePath, which the test reads back after the process has ended.
  CapturedConsole con(answers, consolePath);
  static DataFile file(path);
  // Each case expects this call to end the process with status 1 before it returns.
  read_as_dialogue(reader, file.unit, store, tables);
}

TEST(ColumnReaderDeathTest, StopsWithItsMessage) {
  struct Case {
    const char* name;
    Reader reader;
    std::string content;
    std::string answers;
    std::string console;
  };
  // This is the message the single-column reader writes when a year line cannot be read, followed
  // by the pause before exit. The empty answer line is the return that pause waits for.
  const std::string iyr = " Rd1col: Error reading series IYR value\n";
  const std::string exitPause = " Hit return to exit \n";
  // In "name line then the end" the file ends where the year is due. In "second block" the blank
  // line is passed over and 17.5, not an integer, fails as block 2's year, so the message gives
  // bbscdef and number 2. The multi-column reader fails on 19x4, the year of a series' first
  // value, and writes no pause.
  const Case cases[] = {
      {"second line not a number", kRd1col, "abscdef\nyear 1771\n0.1\n", "\n",
       iyr + "        Series: abscdef  Number:     1\n" + exitPause},
      {"name line then the end", kRd1col, "abscdef\n", "\n", iyr + "        Series: abscdef  Number:     1\n" + exitPause},
      {"second block", kRd1col, "abscdef\n1771\n0.1\nbbscdef\n\n17.5\n", "\n",
       iyr + "        Series: bbscdef  Number:     2\n" + exitPause},
      {"year not a number", kRdmcol, "YEAR A\n19x4 1.5\n", "0\n2\n*\n", kMultiPromptText + " error reading iyr\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile data(c.content);
    // An empty TempFile serves only for its path, where the console output is written.
    const TempFile consoleText;
    // The empty pattern accepts any standard error output, so only the exit code and the console
    // file are checked.
    EXPECT_EXIT(run_until_stop(c.reader, data.path(), c.answers, consoleText.path()), testing::ExitedWithCode(1),
                "");
    EXPECT_EQ(file_text(consoleText.path()), c.console);
  }
}

}  // namespace
}  // namespace varnelo
