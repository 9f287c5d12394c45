// The command line reading monthly blocks: every defect of a block is a
// FILE:LINE warning and exit 1, values keep the year the file gives them,
// and a series is named after its heading; names that are not clean UTF-8
// are written escaped in the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_test_support.hpp"
#include "input/reader_support.hpp"
#include "input/whole_file.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::run_command;
using batch_testing::series_fields;
using testing_support::file_text;
using batch_testing::lines_of;
using testing_support::TempFile;
using batch_testing::TempPath;

// One series as the summary table describes it.
struct Expected {
  // The series' name as field 1 of its summary row: the heading with its outer spaces trimmed and
  // inner runs of spaces joined into one, or "Cell___" and the series number where no title is
  // found.
  std::string name;
  // Compared as decimal text with fields 2 to 4 of the row. n counts the values kept: four full
  // years of three values give 12, and a last row cut to two values adds 2, giving 14.
  int first, last, n;
};

// One run of the command line, with the file it reads and the outcome expected.
struct Case {
  const char* label;
  std::string content;
  std::vector<std::string> options;  // after --layout 6
  // Exit status expected: 0 for a clean file, 1 whenever a warning is given.
  int status;
  // The warnings, in order: their line and a part of their text.
  std::vector<std::pair<int, std::string>> warnings;
  // Summary rows in table order, after the header line.
  std::vector<Expected> series;
};

// Rows of `year` to `last`, three values a row, each value the year's
// offset from 1950 times 3 plus the month.
std::string rows(int year, int last) {
  // For example, rows(1950, 1951) gives "1950 1 2 3\n1951 4 5 6\n": 1951 is one year past 1950, so
  // its values are 3 + 1 to 3 + 3. Each value is unique, so the counts in the table show exactly
  // which ones were kept.
  std::string text;
  for (; year <= last; ++year) {
    text += std::to_string(year);
    for (int m = 1; m <= 3; ++m) {
      text += ' ';
      text += std::to_string((year - 1950) * 3 + m);
    }
    text += "\n";
  }
  return text;
}

// No lines skipped, three values a row, values kept as written.
const std::vector<std::string> kThree = {"--skip", "0", "--columns", "3", "--multiplier", "1"};

// The same answers as kThree, with the given number of lines skipped.
std::vector<std::string> skip(int lines) { return {"--skip", std::to_string(lines), "--columns", "3", "--multiplier", "1"}; }

std::vector<Case> cases() {
  const std::string titled = "  STATION   ALPHA  \n" + rows(1950, 1953);  // lines 2-5
  const std::string sunspotLike = "MEAN NUMBERS\n=====\nYear A B C\n-----\n" + rows(1950, 1953);  // rows on 5-8
  // In the last case the rows of 1950, 1951, 1953 and 1954 give 12 values, yet first and last
  // still span 1950 to 1954.
  return {
      {"a clean block keeps its heading as its name", titled, kThree, 0, {}, {{"STATION ALPHA", 1950, 1953, 12}}},
      {"two blocks, each its own heading", "cell one\n" + rows(1950, 1951) + "cell two\n" + rows(1960, 1961), kThree,
       0, {}, {{"cell one", 1950, 1951, 6}, {"cell two", 1960, 1961, 6}}},
      {"a rule heading: the title above the column labels names it", sunspotLike, skip(3), 0, {},
       {{"MEAN NUMBERS", 1950, 1953, 12}}},
      {"no title anywhere: the numbered name", "-----\n" + rows(1950, 1951), kThree, 0, {},
       {{"Cell___1", 1950, 1951, 6}}},
      {"notes after the data: one warning, no empty series",
       titled + "-----\nNo data for March.\n\nNote: preliminary.\n", kThree, 1,
       {{6, "lines 6 to 9 after the last row of series 1 \"STATION ALPHA\" (\"-----\") hold no row of a year and 3 "
         "values: the reading ends there"}},
       {{"STATION ALPHA", 1950, 1953, 12}}},
      {"trailing blank lines are no defect", titled + "\n\n", kThree, 0, {}, {{"STATION ALPHA", 1950, 1953, 12}}},
      {"a last row cut short keeps its months", titled + "1954 13 14\n-----\n", kThree, 1,
       {{6, "series 1 \"STATION ALPHA\": the row of 1954 holds 2 of its 3 values: they are kept"},
        {7, "line 7 after the last row of series 1 \"STATION ALPHA\" (\"-----\") holds no row"}},
       {{"STATION ALPHA", 1950, 1954, 14}}},
      {"a last row cut short at the end of the file", titled + "1954 13", kThree, 1,
       {{6, "the row of 1954 holds 1 of its 3 values: they are kept"}}, {{"STATION ALPHA", 1950, 1954, 13}}},
      {"--skip one too many: the first row taken as the heading is named", sunspotLike, skip(4), 1,
       {{5, "reads as the row of 1950, the year before its first row: its values are not read"}},
       {{"MEAN NUMBERS", 1951, 1953, 9}}},
      {"--skip one too few: the column labels begin no block", sunspotLike, skip(2), 1,
       {{3, "line 3 before the first row (\"Year A B C\") holds no row of a year and 3 values: passed over"}}, {{"MEAN NUMBERS", 1950, 1953, 12}}},
      {"a comment between blocks is passed over, the next block read",
       "cell one\n" + rows(1950, 1951) + "# moved\n" + "cell two\n" + rows(1960, 1961), kThree, 1,
       {{4, "line 4 after the rows of series 1 \"cell one\" (\"# moved\") holds no row"}},
       {{"cell one", 1950, 1951, 6}, {"cell two", 1960, 1961, 6}}},
      {"a year missing still refuses the series from there", "cell\n" + rows(1950, 1951) + rows(1953, 1954), kThree,
       1, {{4, "goes on with the year 1953 where 1952 was expected"}}, {{"cell", 1950, 1954, 12}}},
  };
}

TEST(MonthlyReading, DefectsAreWarnedAndValuesKeepTheirYears) {
  for (const Case& c : cases()) {
    // Failures name the case they come from.
    SCOPED_TRACE(c.label);
    const TempFile file(c.content);
    const TempPath summary("monthly_summary.csv");
    std::vector<std::string> args = {"analyse", file.path(), "--layout", "6"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Peaks go to /dev/null, so no peaks table is left behind.
    args.insert(args.end(), {"--summary", summary.path(), "--peaks", "/dev/null"});
    const batch_testing::CommandRun run = run_command(args);
    // The standard error is printed with any failure.
    EXPECT_EQ(run.status, c.status) << run.errors;

    batch_testing::expect_file_warnings(run.errors, file.path(), c.warnings);
    // A fatal failure in the warning check ends the test before the summary is read.
    if (::testing::Test::HasFatalFailure()) return;

    const std::vector<std::string> table = lines_of(file_text(summary.path()));
    // One header line and then one row per series, so any extra or missing series fails here.
    ASSERT_EQ(table.size(), c.series.size() + 1) << file_text(summary.path());
    for (std::size_t k = 0; k < c.series.size(); ++k) {
      const std::vector<std::string> f = series_fields(table[k + 1], file.path());
      // Fields 1 to 4 are read below, so a short row stops the case first.
      ASSERT_GE(f.size(), 5u) << table[k + 1];
      EXPECT_EQ(f[1], c.series[k].name);
      EXPECT_EQ(f[2], std::to_string(c.series[k].first));
      EXPECT_EQ(f[3], std::to_string(c.series[k].last));
      EXPECT_EQ(f[4], std::to_string(c.series[k].n));
    }
  }
}

// The values of a row cut short are the file's own, at the months it
// gives: January and February of 1954.
TEST(MonthlyReading, ARowCutShortKeepsItsValuesAtTheirMonths) {
  // A full row for 1953 and a row for 1954 holding only two of its three values.
  const TempFile file("cell\n1953 1 2 3\n1954 4 5\n");
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  auto tables = std::make_unique_for_overwrite<ReaderTables>();
  std::vector<FileSeries> series;
  std::vector<std::string> messages;
  ReaderAnswers answers;
  answers.skip = 0;
  answers.columns = 3;
  // A multiplier of 2 doubles each value read, so the file's 1 to 5 become 2 to 10.
  answers.multiplier = 2.0f;
  ASSERT_EQ(read_whole_file(file.path(), 6, answers, *store, *tables, series, messages), ReadOutcome::read);
  ASSERT_EQ(series.size(), 1u);
  // Five values: the three of 1953 and the two given for 1954; the missing third month is not
  // filled.
  EXPECT_EQ(series[0].values, (std::vector<float>{2, 4, 6, 8, 10}));
  EXPECT_EQ(series[0].first, 1953);
  EXPECT_EQ(series[0].last, 1954);
  EXPECT_NEAR(series[0].dt, 1.0 / 3.0, 1e-4);  // steps summed in 32-bit
  // The single message is the warning for the row cut short.
  ASSERT_EQ(messages.size(), 1u);
}

// Every answer the layout needs and lacks, and every one it does not use,
// named in one message.
TEST(MonthlyReading, MissingAnswersAreNamedTogether) {
  // A layout, the answers given, and the exact text check_answers must return.
  struct Row {
    std::int32_t layout;
    ReaderAnswers given;
    std::string message;
  };
  // Only skip is set; the other answers keep their defaults.
  ReaderAnswers skipOnly;
  skipOnly.skip = 3;
  ReaderAnswers withFiller = skipOnly;
  withFiller.filler = "*";
  // Missing answers are joined with commas and "and"; unused ones follow after "; ", as in the
  // third row.
  const Row table[] = {
      {6, {}, "--skip, --columns and --multiplier are required by layout 6"},
      {6, skipOnly, "--columns and --multiplier are required by layout 6"},
      {6, withFiller, "--columns and --multiplier are required by layout 6; --filler does not apply to layout 6"},
      {4, {}, "--skip is required by layout 4"},
      {1, withFiller, "--skip and --filler do not apply to layout 1"},
  };
  // check_answers is tested directly, with no file read.
  for (const Row& r : table) EXPECT_EQ(check_answers(r.layout, r.given), r.message);
  // The same lack on the command line ends with status 2, the status for usage errors, and the
  // same words in the error text.
  const batch_testing::CommandRun run =
      run_command({"analyse", testing_support::data_path("sunspots_monthly.dat"), "--layout", "6", "--skip", "3"});
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_NE(run.errors.find("--columns and --multiplier are required by layout 6"), std::string::npos) << run.errors;
}

// Names as the tables write them: clean UTF-8 as it is, anything else as
// standard error shows it.
TEST(MonthlyReading, NamesThatAreNotCleanUtf8AreEscapedInTheTables) {
  struct Row {
    std::string name, shown;
  };
  // Valid multi-byte text and plain text such as "-1.5" pass through unchanged. A control byte, a
  // stray byte, a cut sequence, an overlong form and a surrogate are each written as \x and two
  // uppercase hex digits for every byte.
  const Row table[] = {
      {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},
      {"tab\there", "tab\\x09here"},
      {"bad \xFF byte", "bad \\xFF byte"},
      {"cut \xC3", "cut \\xC3"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"-1.5", "-1.5"},
  };
  for (const Row& r : table) EXPECT_EQ(shown_name(r.name), r.shown) << r.shown;

  // A heading holding a stray byte and a control byte, above two full rows.
  const TempFile file("bad \xFF heading\x01\n1950 1 2 3\n1951 4 5 6\n");
  const TempPath summary("escaped_summary.csv");
  const TempPath spectra("escaped_spectra.csv");
  const batch_testing::CommandRun run =
      run_command({"analyse", file.path(), "--layout", "6", "--skip", "0", "--columns", "3", "--multiplier", "1",
                   "--summary", summary.path(), "--spectra", spectra.path(), "--peaks", "/dev/null"});
  const std::vector<std::string> rows = lines_of(file_text(summary.path()));
  ASSERT_EQ(rows.size(), 2u) << run.errors;
  // The name is escaped in the summary table.
  EXPECT_EQ(series_fields(rows[1], file.path())[1], "bad \\xFF heading\\x01");
  const std::vector<std::string> spectrum = lines_of(file_text(spectra.path()));
  ASSERT_GE(spectrum.size(), 2u) << run.errors;
  // The spectra table writes the same escaped name.
  EXPECT_EQ(series_fields(spectrum[1], file.path())[1], "bad \\xFF heading\\x01");
}

}  // namespace
}  // namespace varnelo
