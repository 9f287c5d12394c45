// The command line on Heidelberg files and CSV tables, the layout told
// from each file's content, and several files in one run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch_test_support.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::csv_fields;
using testing_support::file_text;
using batch_testing::lines_of;
using batch_testing::run_command;
using batch_testing::TempPath;
using testing_support::data_path;
using testing_support::TempFile;

// The summary rows of a run as fields: file, series, name, first, last, n.
std::vector<std::vector<std::string>> summary_rows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = lines_of(file_text(path));
  EXPECT_FALSE(lines.empty());
  for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(csv_fields(lines[i]));
  return rows;
}

// Each kind told from the content, without --layout: one line on the
// error stream says what was found, and the series are those the file
// holds.
TEST(AutomaticLayout, EachFileReadAsWhatItIsWithOneLineSayingSo) {
  // A site's table: two series of different spans, no gap inside either
  // (Oak from 1902, Pine to 1919).
  std::string table = "year,\"Oak, north\",Pine\n";
  for (int year = 1901; year <= 1920; ++year) {
    const std::string oak = year == 1901 ? "" : std::to_string(year % 7);
    const std::string pine = year == 1920 ? "NA" : std::to_string(year % 5) + ".5";
    table += std::to_string(year) + "," + oak + "," + pine + "\n";
  }
  const TempFile site(table);
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> layout;  // the --layout words, or none
    const char* said;                 // the line on the error stream
    std::vector<std::vector<std::string>> series;  // number, name, first, last, n of each
  };
  const Case cases[] = {
      {"Heidelberg file", data_path("DOEL1.fh"), {}, "read as Heidelberg",
       {{"1", "K1_091", "1158", "1292", "135"}, {"2", "S38-BB", "1193", "1306", "114"},
        {"3", "GD3-1BB", "1222", "1310", "89"},  {"4", "GR1mBB", "1220", "1310", "91"},
        {"5", "GQ1mBB", "1150", "1314", "165"},  {"6", "K1_095", "1207", "1320", "114"},
        {"7", "GG1-1BB", "1240", "1322", "83"},  {"8", "S13mSB", "1164", "1322", "159"},
        {"9", "S13A-BB", "1232", "1324", "93"},  {"10", "S6-SB", "1221", "1324", "104"}}},
      {"CSV table", site.path(), {}, "read as CSV table",
       {{"1", "Oak, north", "1902", "1920", "19"}, {"2", "Pine", "1901", "1919", "19"}}},
      {"CSV table named", site.path(), {"--layout", "csv"}, nullptr,
       {{"1", "Oak, north", "1902", "1920", "19"}, {"2", "Pine", "1901", "1919", "19"}}},
      {"sunspots table", data_path("sunspots.csv"), {}, "read as CSV table", {{"1", "SUNACTIVITY", "1700", "2008", "309"}}},
      {"ring widths", data_path("ThreeSeries.rwl"), {}, "read as decade ring widths (layout 1)",
       {{"1", "538132", "1754", "1891", "138"}, {"2", "538141", "1739", "1978", "240"},
        {"3", "538142", "1739", "1978", "240"}}},
      {"chronology", data_path("Tucson2.crn"), {}, "read as decade chronology (layout 2)",
       {{"1", "REAMSS", "1814", "1995", "182"}}},
      {"chronology named", data_path("Tucson2.crn"), {"--layout", "chronology"}, nullptr,
       {{"1", "REAMSS", "1814", "1995", "182"}}},
      {"Heidelberg named, the first series", data_path("DOEL1.fh"), {"--layout", "heidelberg", "--series", "1"},
       nullptr, {{"1", "K1_091", "1158", "1292", "135"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempPath summary("auto_summary.csv");
    std::vector<std::string> args = {"analyse", c.file, "--peaks", "/dev/null", "--summary", summary.path()};
    args.insert(args.end(), c.layout.begin(), c.layout.end());
    const batch_testing::CommandRun run = run_command(args);
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> errors = lines_of(run.errors);
    if (c.said != nullptr) {
      ASSERT_EQ(errors.size(), 1u) << run.errors;
      EXPECT_EQ(errors[0], "varnelo analyse: " + c.file + ": " + c.said);
    } else {
      EXPECT_TRUE(errors.empty()) << run.errors;
    }
    const auto rows = summary_rows(summary.path());
    ASSERT_EQ(rows.size(), c.series.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i][0], c.file);
      EXPECT_EQ(std::vector<std::string>(rows[i].begin() + 1, rows[i].begin() + 6), c.series[i]);
    }
  }
}

// A file that is none of the kinds told apart is refused with status 2 and
// a line naming what was tried; a layout given by name is used as given.
TEST(AutomaticLayout, ProseIsRefusedNamingWhatWasTried) {
  const TempFile prose("Notes on the site, 2019.\nData: none yet; see the field book.\n");
  const batch_testing::CommandRun run = run_command({"analyse", prose.path(), "--peaks", "/dev/null"});
  EXPECT_EQ(run.status, 2);
  const std::vector<std::string> errors = lines_of(run.errors);
  ASSERT_EQ(errors.size(), 1u) << run.errors;
  EXPECT_EQ(errors[0], "varnelo analyse: " + prose.path() +
                           ": layout not recognised (tried Heidelberg, CSV table, decade ring widths, decade "
                           "chronology, single column, two columns); give it with --layout");

  const batch_testing::CommandRun given =
      run_command({"analyse", data_path("DOEL1.fh"), "--layout", "csv", "--peaks", "/dev/null"});
  EXPECT_EQ(given.status, 2);
  EXPECT_NE(given.errors.find("DOEL1.fh:1: no header row"), std::string::npos) << given.errors;
}

// A name used by several series of a file: all are analysed, and the
// name is said once.
TEST(AutomaticLayout, ANameUsedTwiceIsSaidOnceAndEverySeriesAnalysed) {
  const std::string crn = data_path("Tucson5.crn");
  const TempPath summary("twice_summary.csv");
  const batch_testing::CommandRun run =
      run_command({"analyse", crn, "--layout", "2", "--peaks", "/dev/null", "--summary", summary.path()});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(lines_of(run.errors),
            (std::vector<std::string>{"varnelo analyse: " + crn +
                                      ": the name RUSS12 is used by series 1, 2, 3, 4: each is analysed"}));
  EXPECT_EQ(summary_rows(summary.path()).size(), 4u);
}

// A CSV series with a gap: both parts analysed under their own years, the
// warning on the error stream, and status 1 as for anything said.
TEST(AutomaticLayout, ACsvGapGivesTwoPartsAndItsWarning) {
  std::string text = "t,x\n";
  for (int year = 1800; year < 1900; ++year) {
    if (year == 1850) continue;
    text += std::to_string(year) + "," + std::to_string((year * 37) % 11) + "\n";
  }
  const TempFile table(text);
  const TempPath summary("gap_summary.csv");
  const batch_testing::CommandRun run =
      run_command({"analyse", table.path(), "--peaks", "/dev/null", "--summary", summary.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find(table.path() + ":52: warning: series x has no values for 1850: read as x.1 (1800-1849) "
                                           "and x.2 (1851-1899)"),
            std::string::npos)
      << run.errors;
  const auto rows = summary_rows(summary.path());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 2, rows[0].begin() + 6),
            (std::vector<std::string>{"x.1", "1800", "1849", "50"}));
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 2, rows[1].begin() + 6),
            (std::vector<std::string>{"x.2", "1851", "1899", "49"}));
}

// Several files: the rows of each, numbered within its file; a file that
// cannot be read or placed is named and counted (status 1), the others
// analysed; when none can be read, status 2.
TEST(SeveralFiles, RowsOfEachFileAndTheUnreadableNamedAndCounted) {
  const std::string rwl = data_path("ThreeSeries.rwl");
  const std::string crn = data_path("Tucson2.crn");
  const std::string missing = ::testing::TempDir() + "varnelo_no_such_file_" + std::to_string(::getpid()) + ".rwl";
  const TempFile prose("Nothing here but words.\n");
  {
    const TempPath summary("several_summary.csv");
    const TempPath peaks("several_peaks.csv");
    const batch_testing::CommandRun run = run_command(
        {"analyse", rwl, missing, crn, prose.path(), "--peaks", peaks.path(), "--summary", summary.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("cannot open " + missing), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(prose.path() + ": layout not recognised"), std::string::npos) << run.errors;
    const auto rows = summary_rows(summary.path());
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::vector<std::string>> expected = {
        {rwl, "1", "538132"}, {rwl, "2", "538141"}, {rwl, "3", "538142"}, {crn, "1", "REAMSS"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(std::vector<std::string>(rows[i].begin(), rows[i].begin() + 3), expected[i]);
    }
    // The peaks carry their file too, in the order of the files.
    const std::vector<std::string> peakLines = lines_of(file_text(peaks.path()));
    ASSERT_GT(peakLines.size(), 1u);
    EXPECT_EQ(csv_fields(peakLines[0])[0], "file");
    std::string lastFile = rwl;
    for (std::size_t i = 1; i < peakLines.size(); ++i) {
      const std::string file = csv_fields(peakLines[i])[0];
      EXPECT_TRUE(file == rwl || file == crn) << peakLines[i];
      if (file == crn) lastFile = crn;
      EXPECT_EQ(file, lastFile) << "rows of the files mixed";
    }
  }
  {
    const batch_testing::CommandRun run = run_command({"analyse", missing, prose.path(), "--peaks", "/dev/null"});
    EXPECT_EQ(run.status, 2);
  }
  // --series counts within each file: the chronology has no second series.
  {
    const TempPath summary("several_series.csv");
    const batch_testing::CommandRun run =
        run_command({"analyse", rwl, crn, "--series", "2", "--peaks", "/dev/null", "--summary", summary.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("--series: 2 is beyond the 1 series of " + crn), std::string::npos) << run.errors;
    const auto rows = summary_rows(summary.path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 3),
              (std::vector<std::string>{rwl, "2", "538141"}));
  }
}

// With several files the figures and plot-data files of each go to a
// folder of the file's name, so that series 1 of one file does not
// overwrite series 1 of another.
TEST(SeveralFiles, PlotFilesInAFolderOfEachFile) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("varnelo_several_plots_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const batch_testing::CommandRun run =
      run_command({"analyse", data_path("ThreeSeries.rwl"), data_path("Tucson2.crn"), "--series", "1", "--data",
                   (dir / "data").string(), "--plots", (dir / "figures").string(), "--peaks", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "ThreeSeries.rwl" / "001-538132-raw-spectrum.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "Tucson2.crn" / "001-REAMSS-raw-spectrum.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "figures" / "ThreeSeries.rwl" / "001-538132-spectrum.svg"));
  EXPECT_TRUE(std::filesystem::exists(dir / "figures" / "Tucson2.crn" / "001-REAMSS-spectrum.svg"));
  std::filesystem::remove_all(dir);
}

// The report of several files: every file named with its layout, and each series' section
// found from its row although the numbers repeat from file to file.
TEST(SeveralFiles, TheReportNamesEveryFileAndKeepsTheSectionsApart) {
  const std::string rwl = data_path("ThreeSeries.rwl");
  const std::string crn = data_path("Tucson2.crn");
  const TempPath page("several.html");
  const batch_testing::CommandRun run =
      run_command({"analyse", rwl, crn, "--series", "1", "--report", page.path(), "--peaks", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string html = file_text(page.path());
  EXPECT_NE(html.find(rwl + ", " + crn), std::string::npos);
  // Each file with the layout the automatic layout found for it.
  EXPECT_NE(html.find("<code>" + rwl + "</code>, read as decade ring widths (layout 1)</dd>"), std::string::npos);
  EXPECT_NE(html.find("<code>" + crn + "</code>, read as decade chronology (layout 2)</dd>"), std::string::npos);
  for (const char* id : {"s1", "f2s1"}) {
    SCOPED_TRACE(id);
    EXPECT_NE(html.find("href=\"#" + std::string(id) + "\""), std::string::npos);
    EXPECT_NE(html.find("id=\"" + std::string(id) + "\""), std::string::npos);
  }
}

}  // namespace
}  // namespace varnelo
