// Tests of the block readers: monthly climate blocks (rdmet) and row-wise
// blocks read with a typed format (rdrows), with their prompts, the checks
// of the typed answers, and what they leave in the store.
#include "input/row_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "reader_dialogue.hpp"

namespace varnelo {
namespace {

using namespace testing_support;

// The prompts as they stand on the console when the answers are not echoed
// (each `$` prompt leaves its line open for the next output).
const std::string kSkipPrompt = "\n Enter number of lines to skip from top of file : ";
// Unlike the skip prompt, this prompt has no leading newline, so it comes straight after the skip
// prompt's open line; the expected console text joins the prompts with nothing between them.
const std::string kNvarPrompt = " Enter the number of climate variables/line : ";
// This three-line prompt is the last question rdmet asks, so the console text of a normal monthly
// read ends with it.
const std::string kMultiplierPrompt =
    " If your data are in integer format enter a multiplier\n"
    " to rescale their values to the proper units. Otherwise\n"
    " enter a [1.0] : ";
// The format and column prompts each open a new line; skip, format and columns, in that order,
// make up the whole console text of a normal rdrows read.
const std::string kFormatPrompt = "\n Enter format [within ( parentheses )] : ";
const std::string kColumnsPrompt = "\n Enter number of columns to read: ";

// ---------------------------------------------------------------------------

TEST(RowReadersNames, TemplateEndsInTheSeriesNumber) {
  // Each case is an eight-character template, a series number and the expected name.
  struct Case {
    std::string_view templ;
    std::int32_t number;
    std::string_view name;
  };
  // Numbers of one, two and three digits show the rule: the number replaces trailing underscores,
  // right-aligned, and the name stays eight characters, so "Col_____" with 100 gives "Col__100".
  const Case cases[] = {
      {"Cell____", 1, "Cell___1"}, {"Cell____", 2, "Cell___2"},   {"Cell____", 12, "Cell__12"},
      {"Col_____", 1, "Col____1"}, {"Col_____", 10, "Col___10"},  {"Col_____", 100, "Col__100"},
      {"Col_____", 9, "Col____9"}, {"Cell____", 99, "Cell__99"},
  };
  for (const Case& c : cases) {
    // The returned name is compared through view(), and the number is printed if a case fails.
    EXPECT_EQ(numbered_name(c.templ, c.number).view(), c.name) << c.number;
  }
}

// ---------------------------------------------------------------------------
// rdmet

TEST(MonthlyRdmet, HelpExampleGivesTwoCells) {
  // The help example must be found and not empty, or every case below would fail for the wrong
  // reason.
  const std::string lf = file_text(data_path("help_monthly.txt"));
  ASSERT_FALSE(lf.empty());
  struct Case {
    std::string_view label;
    std::string content;
  };
  // The same blocks with CR LF, a bare CR and blanks before each LF must all read to one and the
  // same store.
  const Case cases[] = {
      {"LF", lf},
      {"CR LF", with_line_end(lf, "\r\n")},
      {"CR alone", with_line_end(lf, "\r")},
      {"trailing blanks", with_line_end(lf, "   \n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label));
    // The answers skip 5 lines, take 12 values per row and scale them by 0.01, so the file's
    // integers become hundredths.
    const ReaderRun run = run_reader_on(kRdmet, c.content, "5\n12\n0.01\n");
    const SeriesStore& s = *run.store;
    // Each cell block becomes one series: 4 years (1901 to 1904) of 12 months give 48 values.
    ASSERT_EQ(s.nser, 2);
    EXPECT_EQ(s.nvar, 12);
    const std::string_view names[] = {"Cell___1", "Cell___2"};
    // The store's arrays start at index 1, so series k is checked against names[k - 1].
    for (std::size_t k = 1; k <= 2; ++k) {
      EXPECT_EQ(s.names[k].view(), names[k - 1]);
      EXPECT_EQ(s.first[k], 1901);
      EXPECT_EQ(s.last[k], 1904);
      EXPECT_EQ(s.npts[k], 48);
    }
    // " 1901   50   31   36 ..." times 0.01.
    EXPECT_FLOAT_EQ(s.y(1)[1], 0.5f);
    EXPECT_FLOAT_EQ(s.y(1)[2], 0.31f);
    EXPECT_FLOAT_EQ(s.y(1)[3], 0.36f);
    EXPECT_FLOAT_EQ(s.y(1)[12], 0.72f);
    // Second cell: " 1901  -66  -38 ..." and " 1904 ... 225".
    EXPECT_FLOAT_EQ(s.y(2)[1], -0.66f);
    EXPECT_FLOAT_EQ(s.y(2)[2], -0.38f);
    // Value 48 is December 1904 of the second cell: 225 × 0.01 = 2.25.
    EXPECT_FLOAT_EQ(s.y(2)[48], 2.25f);
    // The answers are not echoed, so each prompt appears exactly once and nothing else is written.
    EXPECT_EQ(run.console, kSkipPrompt + kNvarPrompt + kMultiplierPrompt);
  }
}

// A line that does not read as a row opens a new block, and the final block needs no closing
// header: the end of the file closes it.
TEST(MonthlyRdmet, LastBlockEndsAtTheEndOfTheFile) {
  const ReaderRun run = run_reader_on(kRdmet,
                                "cell one\n"
                                "2001 1 2 3 4\n"
                                "2002 5 6 7 8\n"
                                "cell two\n"
                                "1990 10 20 30 40\n",
                                "0\n4\n1.0\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 2);
  // The first block has two rows of four values, so 8 points from 2001 to 2002, the last being 8;
  // the second has one row, so its first and last years are both 1990.
  EXPECT_EQ(s.npts[1], 8);
  EXPECT_EQ(s.first[1], 2001);
  EXPECT_EQ(s.last[1], 2002);
  EXPECT_FLOAT_EQ(s.y(1)[8], 8.0f);
  EXPECT_EQ(s.npts[2], 4);
  EXPECT_EQ(s.first[2], 1990);
  EXPECT_EQ(s.last[2], 1990);
  EXPECT_FLOAT_EQ(s.y(2)[4], 40.0f);
}

// With 4 values per row and a multiplier of 2, "1950 1 2" is completed by "3 4", so value 4 is 4 ×
// 2 = 8 and value 8 is 8 × 2 = 16.
TEST(MonthlyRdmet, RowsMayRunOverSeveralLines) {
  // A list-directed row takes as many lines as it needs.
  const ReaderRun run = run_reader_on(kRdmet, "header\n1950 1 2\n3 4\n1951 5 6 7 8\n", "0\n4\n2\n");
  ASSERT_EQ(run.store->nser, 1);
  EXPECT_EQ(run.store->npts[1], 8);
  EXPECT_FLOAT_EQ(run.store->y(1)[4], 8.0f);
  EXPECT_FLOAT_EQ(run.store->y(1)[8], 16.0f);
}

// Each case gives one answer out of range before the usable ones; the warning follows the prompt
// it answers, the same prompt is asked again, and the read then matches the help example.
TEST(MonthlyRdmet, AnswersOutOfRangeAreAskedAgain) {
  struct Case {
    std::string_view answers;
    std::string console;
  };
  const std::string skipWarning = " WARNING: the number of lines to skip must be between 0 and 99\n";
  const std::string nvarWarning =
      " WARNING: the number of variables per line must be between 1 and 99\n";
  const Case cases[] = {
      {"-1\n5\n12\n0.01\n", kSkipPrompt + skipWarning + kSkipPrompt + kNvarPrompt + kMultiplierPrompt},
      {"5\n0\n12\n0.01\n", kSkipPrompt + kNvarPrompt + nvarWarning + kNvarPrompt + kMultiplierPrompt},
      {"5\n-3\n12\n0.01\n", kSkipPrompt + kNvarPrompt + nvarWarning + kNvarPrompt + kMultiplierPrompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answers));
    const ReaderRun run = run_reader(kRdmet, data_path("help_monthly.txt"), c.answers);
    EXPECT_EQ(run.console, c.console);
    ASSERT_EQ(run.store->nser, 2);
    EXPECT_EQ(run.store->npts[2], 48);
    EXPECT_FLOAT_EQ(run.store->y(1)[1], 0.5f);
  }
}

// Twelve blocks, each a header and one row of two values dated 1900 + k.
TEST(MonthlyRdmet, MoreThanTenBlocksKeepsTheFirstTen) {
  std::string content;
  for (int k = 1; k <= 12; ++k) {
    content += "block " + std::to_string(k) + "\n" + std::to_string(1900 + k) + " 1 2\n";
  }
  const ReaderRun run = run_reader_on(kRdmet, content, "0\n2\n1\n");
  const SeriesStore& s = *run.store;
  // Only ten series fit: the tenth block, dated 1910, is named with two digits as "Cell__10", the
  // two extra blocks are dropped and a warning says so.
  ASSERT_EQ(s.nser, 10);
  EXPECT_EQ(s.names[10].view(), "Cell__10");
  EXPECT_EQ(s.first[10], 1910);
  EXPECT_EQ(s.npts[10], 2);
  EXPECT_NE(run.console.find(" WARNING: the file holds more than 10 series; only the first 10 are kept\n"),
            std::string::npos);
}

// A series holds at most 50000 values; 50000 / 12 gives 4166 whole rows (49992 values), rows 0 to
// 4165, so the last year is 4165 and the last value 12.
TEST(MonthlyRdmet, BlockLongerThanTheStoreKeepsTheRowsThatFit) {
  // 4200 rows of 12 values: 4166 rows (49992 values) fit.
  std::string content = "one long block\n";
  for (int r = 0; r < 4200; ++r) content += std::to_string(r) + " 1 2 3 4 5 6 7 8 9 10 11 12\n";
  // The block after the truncated one is still read as series 2, so a full series does not stop
  // the reading of the file.
  content += "second block\n1 5 5 5 5 5 5 5 5 5 5 5 5\n";
  const ReaderRun run = run_reader_on(kRdmet, content, "0\n12\n1.0\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 2);
  EXPECT_EQ(s.npts[1], 4166 * 12);
  EXPECT_EQ(s.last[1], 4165);
  EXPECT_FLOAT_EQ(s.y(1)[49992], 12.0f);
  EXPECT_EQ(s.npts[2], 12);
  EXPECT_FLOAT_EQ(s.y(2)[1], 5.0f);
  EXPECT_NE(run.console.find(" WARNING: a series holds more than 50000 values; the values beyond are skipped\n"),
            std::string::npos);
}

// An empty file, even with 3 lines to skip, leaves no series at all.
TEST(MonthlyRdmet, EmptyFileHoldsNoSeries) {
  const ReaderRun run = run_reader_on(kRdmet, "", "3\n12\n1\n");
  EXPECT_EQ(run.store->nser, 0);
}

// The sunspot file is read with two skip counts; skipping one line less adds one more empty block
// before the data, which moves it from block 1 of 5 to block 2 of 6.
TEST(MonthlyRdmet, SunspotFileGivesOneRealBlockAndEmptyOnes) {
  struct Case {
    std::string_view answers;
    std::int32_t series;
    std::size_t real;  // the block with the data
  };
  const Case cases[] = {{"3\n12\n1.0\n", 5, 1}, {"2\n12\n1.0\n", 6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answers));
    const ReaderRun run = run_reader(kRdmet, data_path("sunspots_monthly.dat"), c.answers);
    const SeriesStore& s = *run.store;
    ASSERT_EQ(s.nser, c.series);
    // Every block, empty or not, is named after its position; only the block holding data has
    // points.
    for (std::size_t k = 1; k <= static_cast<std::size_t>(s.nser); ++k) {
      EXPECT_EQ(s.names[k].view(), numbered_name("Cell____", static_cast<std::int32_t>(k)).view());
      if (k != c.real) {
        EXPECT_EQ(s.npts[k], 0) << k;
      }
    }
    EXPECT_EQ(s.first[c.real], 1749);
    EXPECT_EQ(s.last[c.real], 2008);
    // The years 1749 to 2008 are 260 years, and 260 × 12 months gives 3120 values.
    ASSERT_EQ(s.npts[c.real], 3120);
    EXPECT_FLOAT_EQ(s.y(c.real)[1], 58.0f);     // January 1749
    EXPECT_FLOAT_EQ(s.y(c.real)[12], 85.2f);    // December 1749
    EXPECT_FLOAT_EQ(s.y(c.real)[3120], 0.8f);   // December 2008
  }
}

// ---------------------------------------------------------------------------
// rdrows

// The rows of the help example (screen 7), columns 1 to 3, in file order.
const float kRowsColumn1[] = {-1.68f, 3.09f, -1.99f, 2.76f, 3.39f, 2.04f, -2.66f, -3.72f, -2.66f};
// The three arrays hold columns 1 to 3 of the nine rows, indexed from 0 while the store's values
// start at 1.
const float kRowsColumn2[] = {-1.96f, 2.19f, -0.55f, -2.78f, 0.05f, 0.76f, -3.79f, -1.43f, -3.38f};
const float kRowsColumn3[] = {1.30f, -0.48f, -1.91f, -0.03f, 0.74f, 2.71f, -3.86f, -1.83f, 3.57f};

TEST(RowReadersRdrows, HelpExampleReadsTheChosenColumns) {
  struct Case {
    std::string_view answers;
    std::int32_t columns;
    std::vector<const float*> expected;
  };
  // Each format picks columns: 7x steps over one 7-wide field, so "(1x,i4,7x,f7.2)" reads column 2
  // only, "3f7.2" all three, and "f7.2,7x,f7.2" columns 1 and 3; the last answer is the number of
  // series.
  const Case cases[] = {
      {"5\n(1x,i4,7x,f7.2)\n1\n", 1, {kRowsColumn2}},
      {"5\n(1x,i4,3f7.2)\n3\n", 3, {kRowsColumn1, kRowsColumn2, kRowsColumn3}},
      {"5\n(1x,i4,f7.2,7x,f7.2)\n2\n", 2, {kRowsColumn1, kRowsColumn3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answers));
    const ReaderRun run = run_reader(kRdrows, data_path("help_rows.txt"), c.answers);
    const SeriesStore& s = *run.store;
    ASSERT_EQ(s.nser, c.columns);
    for (std::size_t k = 1; k <= static_cast<std::size_t>(c.columns); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(s.names[k].view(), numbered_name("Col_____", static_cast<std::int32_t>(k)).view());
      // For the nine rows, each series runs from 1 to 9 with one point per row.
      EXPECT_EQ(s.first[k], 1);
      EXPECT_EQ(s.npts[k], 9);
      EXPECT_EQ(s.last[k], 9);
      for (std::size_t i = 1; i <= 9; ++i) EXPECT_FLOAT_EQ(s.y(k)[i], c.expected[k - 1][i - 1]) << i;
    }
    EXPECT_EQ(run.console, kSkipPrompt + kFormatPrompt + kColumnsPrompt);
  }
}

TEST(RowReadersRdrows, ThreeColumnsAreNamedInOrder) {
  const ReaderRun run = run_reader(kRdrows, data_path("help_rows.txt"), "5\n(1x,i4,3f7.2)\n3\n");
  ASSERT_EQ(run.store->nser, 3);
  EXPECT_EQ(run.store->names[1].view(), "Col____1");
  EXPECT_EQ(run.store->names[2].view(), "Col____2");
  EXPECT_EQ(run.store->names[3].view(), "Col____3");
}

// Zero columns is an accepted answer (the range is 0 to 10) and leaves the store without series.
TEST(RowReadersRdrows, NoColumnsGiveNoSeries) {
  const ReaderRun run = run_reader(kRdrows, data_path("help_rows.txt"), "5\n(1x,i4,7x,f7.2)\n0\n");
  EXPECT_EQ(run.store->nser, 0);
}

// Each case gives one unusable answer followed by a usable one, so every run ends as a one-column
// read of column 2, whose first value is -1.96.
TEST(RowReadersRdrows, UnusableAnswersAreAskedAgain) {
  struct Case {
    std::string_view label;
    std::string_view answers;
    // Where the reason after "format not accepted: " varies, only that prefix is matched.
    std::vector<std::string> messages;  // in the order they appear
  };
  const Case cases[] = {
      {"lines to skip", "-5\n5\n(1x,i4,7x,f7.2)\n1\n",
       {" WARNING: the number of lines to skip must be between 0 and 99\n"}},
      {"unbalanced format", "5\n(1x,i4,7x,f7.2\n(1x,i4,7x,f7.2)\n1\n",
       {" WARNING: format not accepted: "}},
      {"format without a data descriptor", "5\n(1x)\n(1x,i4,7x,f7.2)\n1\n",
       {" WARNING: format not accepted: it holds no data descriptor\n"}},
      {"empty format", "5\n\n(1x,i4,7x,f7.2)\n1\n", {" WARNING: format not accepted: "}},
      {"too many columns", "5\n(1x,i4,7x,f7.2)\n11\n1\n",
       {" WARNING: the number of columns must be between 0 and 10\n"}},
      {"negative columns", "5\n(1x,i4,7x,f7.2)\n-1\n1\n",
       {" WARNING: the number of columns must be between 0 and 10\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label));
    const ReaderRun run = run_reader(kRdrows, data_path("help_rows.txt"), c.answers);
    ASSERT_EQ(run.store->nser, 1);
    EXPECT_EQ(run.store->npts[1], 9);
    EXPECT_FLOAT_EQ(run.store->y(1)[1], -1.96f);
    for (const std::string& m : c.messages) {
      EXPECT_NE(run.console.find(m), std::string::npos) << run.console;
    }
  }
}

// Each format here fails on the help chronology's rows; the one series asked for is still set up
// and keeps 0 points.
TEST(RowReadersRdrows, FormatsThatFitNoRowEndWithoutRows) {
  // Every row fails, so every line in turn becomes a header: the reading
  // still moves on one line at a time and ends at the end of the file.
  const std::string_view answers[] = {
      "0\n(i2)\n1\n",                 // letters where the year should be
      "0\n(a4,f7.2)\n1\n",            // text descriptor for the year
      "0\n(l4,f7.2)\n1\n",            // logical descriptor for the year
      "0\n(1x,'ab',i4,f7.2)\n1\n",    // a literal in a format for reading
      "0\n(i4,i4)\n1\n",              // integer descriptor for a value
  };
  for (std::string_view a : answers) {
    SCOPED_TRACE(std::string(a));
    const ReaderRun run = run_reader(kRdrows, data_path("help_chron.txt"), a);
    ASSERT_EQ(run.store->nser, 1);
    EXPECT_EQ(run.store->npts[1], 0);
  }
}

// Header lines between blocks do not start new series here: the rows of both blocks go into one
// series in file order, 3 points.
TEST(RowReadersRdrows, RowsRunOnAcrossBlocks) {
  const ReaderRun run = run_reader_on(kRdrows,
                                "first header\n"
                                " 2001   1.50\n"
                                " 2002   2.50\n"
                                "second header\n"
                                " 1990   3.25\n",
                                "0\n(1x,i4,f7.2)\n1\n");
  const SeriesStore& s = *run.store;
  ASSERT_EQ(s.nser, 1);
  ASSERT_EQ(s.npts[1], 3);
  EXPECT_FLOAT_EQ(s.y(1)[1], 1.5f);
  EXPECT_FLOAT_EQ(s.y(1)[2], 2.5f);
  EXPECT_FLOAT_EQ(s.y(1)[3], 3.25f);
}

// 50003 rows of "1 2.5" read as (i1,f4.1) fill the series to seriesCapacity, the 50000th value
// still being 2.5, and the rest are skipped with a warning.
TEST(RowReadersRdrows, MoreRowsThanTheStoreWithColumns) {
  std::string content = "header\n";
  for (int r = 1; r <= 50003; ++r) content += "1 2.5\n";
  const ReaderRun run = run_reader_on(kRdrows, content, "0\n(i1,f4.1)\n1\n");
  ASSERT_EQ(run.store->nser, 1);
  EXPECT_EQ(run.store->npts[1], seriesCapacity);
  EXPECT_FLOAT_EQ(run.store->y(1)[50000], 2.5f);
  EXPECT_NE(run.console.find(" WARNING: a series holds more than 50000 values; the values beyond are skipped\n"),
            std::string::npos);
}

}  // namespace
}  // namespace varnelo
