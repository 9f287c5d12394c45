// The HTML report: text from files escaped, the series table and sections
// with their chart data, and the page written whole or not at all by the
// command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>
#include <vector>

#include "batch/report.hpp"
#include "batch_test_support.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

using batch_testing::run_command;
using testing_support::data_path;
using testing_support::file_text;

// The number of times `needle` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

TEST(HtmlEscaped, MarkupCharactersBecomeEntities) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"BCS05B", "BCS05B"},
      {"a<b>c", "a&lt;b&gt;c"},
      {"R&D", "R&amp;D"},
      {"\"q\" 'a'", "&quot;q&quot; &#39;a&#39;"},
      {"&amp;", "&amp;amp;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(batch::html_escaped(c.text), c.escaped) << c.text;
}

// Three series of a file, the second with characters that mean something in HTML.
struct ThreeSeries {
  std::vector<FileSeries> files;
  std::vector<SeriesOutcome> results;
  std::vector<const FileSeries*> series;
  ThreeSeries() : files(3), results(3) {
    const char* names[] = {"A1", "<b>&\"x\"", "C3"};
    for (std::size_t i = 0; i < 3; ++i) {
      files[i].number = static_cast<std::int32_t>(i + 1);
      files[i].name = names[i];
      files[i].first = 1900;
      files[i].last = 1999;
      files[i].count = 100;
      files[i].dt = 1.0f;
      results[i].analysed = i != 2;
      results[i].spectrum.rhoFit = 0.25f * static_cast<float>(i + 1);
      series.push_back(&files[i]);
    }
    results[0].spectrum.rhoFit = 0.123456f;
    results[2].reason = "too short: <10 values";
    results[0].peaks.push_back({0.125f, 99.0f, 4.5f, false, false});
    results[0].peaks.push_back({0.004f, 95.0f, 3.0f, true, false});
  }
};

TEST(ReportPage, OneRowPerSeriesLinkedToItsSectionWithFileTextEscaped) {
  const ThreeSeries s;
  const batch::ReportRun run{{{"dir/<file>.rwl", "decade ring widths (layout 1)"}},
                             "varnelo analyse dir/<file>.rwl --layout 1"};
  const std::string head = batch::report_head(run, nullptr, s.series, s.results);
  EXPECT_EQ(head.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(head.find("<file>"), std::string::npos);
  EXPECT_NE(head.find("<code>dir/&lt;file&gt;.rwl</code>, read as decade ring widths (layout 1)"), std::string::npos);
  EXPECT_EQ(occurrences(head, "<tr>"), 4u);  // header and three series
  for (const char* link : {"href=\"#s1\"", "href=\"#s2\"", "href=\"#s3\""}) {
    EXPECT_EQ(occurrences(head, link), 1u) << link;
  }
  EXPECT_NE(head.find(">&lt;b&gt;&amp;&quot;x&quot;</a>"), std::string::npos);
  EXPECT_EQ(head.find("<b>"), std::string::npos);
  // Names sort as text, numbers by value; the shown number is rounded, in
  // one format for the column, the sort key is the summary table's.
  EXPECT_NE(head.find("class=\"text\" data-type=\"text\">name</th>"), std::string::npos);
  EXPECT_NE(head.find("data-type=\"number\">rhoFit</th>"), std::string::npos);
  EXPECT_NE(head.find("<td data-v=\"0.123456\">0.1235</td>"), std::string::npos);
  EXPECT_NE(head.find("<td data-v=\"0.5\">0.5000</td>"), std::string::npos);
  EXPECT_NE(head.find("too short: &lt;10 values"), std::string::npos);

  const std::string analysed = batch::series_section(s.files[0], s.results[0], nullptr);
  EXPECT_NE(analysed.find("<section class=\"series\" id=\"s1\">"), std::string::npos);
  EXPECT_NE(analysed.find("<div class=\"chart\" data-src=\"data-s1\" data-kind=\"spectrum\">"), std::string::npos)
      << analysed;
  EXPECT_EQ(occurrences(analysed, "<script type=\"application/json\" id=\"data-s1\">{"), 1u);
  // The peak at 1/8 has the period 8; the trend has none. Each column in
  // one format (0.004 needs six decimals for four digits, so 0.125 has six).
  EXPECT_NE(analysed.find("<td data-v=\"0.125\">0.125000</td><td data-v=\"8\">8</td><td data-v=\"99\">99 %</td>"
                          "<td data-v=\"4.5\">4.500</td>"),
            std::string::npos)
      << analysed;
  EXPECT_NE(analysed.find("<td data-v=\"0.004\">0.004000</td><td data-v=\"\"></td><td data-v=\"95\">95 %</td>"
                          "<td data-v=\"3\">3.000</td><td class=\"text\">trend"),
            std::string::npos);
  EXPECT_NE(analysed.find("<table class=\"peaks sortable\">"), std::string::npos);

  const std::string refused = batch::series_section(s.files[2], s.results[2], nullptr);
  EXPECT_NE(refused.find("Not analysed: too short: &lt;10 values"), std::string::npos);
  EXPECT_EQ(refused.find("class=\"chart\""), std::string::npos);
  EXPECT_EQ(refused.find("application/json"), std::string::npos);
  const std::string named = batch::series_section(s.files[1], s.results[1], nullptr);
  EXPECT_NE(named.find("<h2>2. &lt;b&gt;&amp;&quot;x&quot;</h2>"), std::string::npos);
  // In the chart data the name is a JSON string that cannot end the script.
  EXPECT_NE(named.find("\"name\":\"\\u003cb\\u003e\\u0026\\\"x\\\"\""), std::string::npos) << named;

  // The charting library and the page's script are inline, each script
  // element closed once.
  const std::string tail = batch::report_tail();
  EXPECT_NE(tail.find("uPlot"), std::string::npos);
  EXPECT_EQ(occurrences(tail, "<script>"), 2u);
  EXPECT_EQ(occurrences(tail, "</script>"), 2u);
  EXPECT_EQ(tail.substr(tail.size() - 8), "</html>\n");
}

// A series whose name would close the script element that holds its data.
TEST(ReportPage, SeriesNameCannotCloseTheDataScript) {
  ThreeSeries s;
  s.files[0].name = "</script><script>alert(1)</script>";
  const std::string section = batch::series_section(s.files[0], s.results[0], nullptr);
  EXPECT_EQ(occurrences(section, "</script>"), 1u) << section;
}

// Calibrated peaks that pass the family-wise level are marked in the table
// and counted above the charts.
TEST(ReportPage, FamilyWisePeaksMarkedAndCounted) {
  ThreeSeries s;
  SeriesOutcome& r = s.results[0];
  r.calibration.asked = r.calibration.made = true;
  r.calibration.familyPeaks = 1;
  r.peaks[0].pFamily = 0.01f;
  r.peaks[0].familyPass = true;
  r.peaks[1].pFamily = 0.5f;
  const std::string section = batch::series_section(s.files[0], r, nullptr);
  EXPECT_EQ(occurrences(section, "<tr class=\"family\">"), 1u);
  EXPECT_NE(section.find("<tr class=\"family\"><td data-v=\"0.125\">"), std::string::npos) << section;
  EXPECT_NE(section.find("data-family=\"1\"><span>1 of 2</span> peaks pass"), std::string::npos) << section;
  EXPECT_NE(section.find("<th tabindex=\"0\" data-type=\"number\">pFamily</th>"), std::string::npos);
  EXPECT_NE(section.find("\"alpha\":0.05"), std::string::npos);
}

// File names absolute inside the working folder are shown relative to it;
// others as given.
TEST(ReportPage, FileNamesRelativeToTheWorkingFolder) {
  const struct {
    const char* given;
    const char* shown;
  } cases[] = {{"/home/me/data/a.rwl", "data/a.rwl"},
               {"/home/me/./data/../b.rwl", "b.rwl"},
               {"/home/other/c.rwl", "/home/other/c.rwl"},
               {"data/d.rwl", "data/d.rwl"},
               {"/home/meat/e.rwl", "/home/meat/e.rwl"}};
  for (const auto& c : cases) EXPECT_EQ(batch::shown_file(c.given, "/home/me"), c.shown) << c.given;
  EXPECT_EQ(batch::shown_file("/home/me/a.rwl", ""), "/home/me/a.rwl");
}

class ReportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PLPLOT_LIB", VARNELO_PLPLOT_FONT_DIR, 1);
    // The figures pass through the working folder: one folder per test.
    root_ = ::testing::TempDir() + "varnelo_batch_report_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string root_;
  std::filesystem::path previous_;
};

TEST_F(ReportFile, WrittenWholeWithEverySeriesAndNothingElseLeft) {
  const auto run = run_command(
      {"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--report", "r.html", "--peaks", "p.csv"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(files(), (std::vector<std::string>{"p.csv", "r.html"}));
  const std::string page = file_text(root_ + "/r.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_EQ(occurrences(page, "<section class=\"series\""), 3u);
  // Three charts a series with the start settings (spectrum, F-test,
  // reshaped), one block of data each.
  EXPECT_EQ(occurrences(page, "<div class=\"chart\""), 9u);
  EXPECT_EQ(occurrences(page, "<script type=\"application/json\""), 3u);
  EXPECT_EQ(occurrences(page, "<svg"), 0u);
  // Nothing is fetched: no sources, no links out of the page, no address.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("href=\"http"), std::string::npos);
  EXPECT_EQ(page.find("fetch("), std::string::npos);
  EXPECT_EQ(page.find("XMLHttpRequest"), std::string::npos);
}

TEST_F(ReportFile, PathThatCannotBeWrittenEndsTheRunBeforeTheAnalysis) {
  const auto run = run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--report",
                                "missing/r.html", "--peaks", "p.csv"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("cannot write the report to missing/r.html"), std::string::npos) << run.errors;
  EXPECT_TRUE(files().empty());  // not even the peaks

  const auto same = run_command({"analyse", data_path("ThreeSeries.rwl"), "--layout", "1", "--report", "t.csv",
                                 "--summary", "t.csv", "--peaks", "p.csv"});
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.errors.find("--summary and --report name the same file"), std::string::npos) << same.errors;
  EXPECT_TRUE(files().empty());
}

TEST_F(ReportFile, TwoRunsInOneFolderEachGetTheirOwnSeries) {
  const std::string program = VARNELO_BATCH_DRIVER;
  const std::string many = program + " analyse " + data_path("nm580.rwl") + " --layout 1 --report a.html --peaks a.csv";
  const std::string few =
      program + " analyse " + data_path("ThreeSeries.rwl") + " --layout 1 --report b.html --peaks b.csv";
  const int status = std::system(("cd " + root_ + " && { " + many + " & " + few + "; wait; }").c_str());
  ASSERT_EQ(status, 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"a.csv", "a.html", "b.csv", "b.html"}));
  const std::string a = file_text(root_ + "/a.html");
  const std::string b = file_text(root_ + "/b.html");
  // The data of a series' charts carry its name.
  for (const char* name : {"538132", "538141", "538142"}) {
    const std::string named = std::string("\"name\":\"") + name + "\"";
    EXPECT_NE(b.find(named), std::string::npos) << name;
    EXPECT_EQ(a.find(named), std::string::npos) << name;
  }
  EXPECT_EQ(occurrences(b, "<script type=\"application/json\""), 3u);
  EXPECT_EQ(occurrences(a, "<script type=\"application/json\""), 119u);
  EXPECT_NE(a.find("\"name\":\"BCS05B\""), std::string::npos);
  EXPECT_EQ(b.find("\"name\":\"BCS05B\""), std::string::npos);
}

}  // namespace
}  // namespace varnelo

namespace varnelo {
namespace {

// The sections held while the series come are written back whole: a page
// made of sections longer than any buffer (reasons of 70 000 characters
// on one line) is the head, every section and the end, byte for byte.
TEST(ReportBuilder, HeldSectionsComeBackWhole) {
  ThreeSeries s;
  for (std::size_t i = 0; i < 3; ++i) {
    s.results[i] = SeriesOutcome{};
    s.results[i].reason = std::string(70000, static_cast<char>('a' + i)) + " " + std::to_string(i);
  }
  const batch::ReportRun run{{{"three.rwl", "layout 1"}}, "varnelo analyse three.rwl --report page.html"};
  batch::ReportBuilder builder;
  std::string expected = batch::report_head(run, nullptr, s.series, s.results);
  for (std::size_t i = 0; i < 3; ++i) {
    builder.add_series(s.files[i], s.results[i]);
    expected += batch::series_section(s.files[i], s.results[i], nullptr);
  }
  expected += batch::report_tail();

  const batch_testing::TempPath page("held_sections.html");
  batch::TableStream stream;
  std::string reason;
  ASSERT_TRUE(stream.open(page.path(), fio::console(), reason)) << reason;
  ASSERT_TRUE(builder.write_page(stream, run, s.series, s.results, reason)) << reason;
  ASSERT_TRUE(stream.finish(reason)) << reason;
  const std::string written = file_text(page.path());
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

}  // namespace
}  // namespace varnelo
