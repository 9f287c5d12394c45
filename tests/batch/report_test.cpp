// The HTML report: text from files escaped, figures made fit to share a
// page, the series table and sections, and the page written whole or not
// at all by the command line.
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

TEST(InlineSvg, PrologGoesIdsArePrefixedAndReferencesFollow) {
  const std::string drawing =
      "<?xml version=\"1.0\" standalone=\"no\"?>\n"
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
      "<!-- made by a plot device -->\n"
      "<svg\n  xmlns=\"http://www.w3.org/2000/svg\"\n  viewBox=\"0 0 720 540\"\n  >\n"
      "  <clipPath id=\"clip0\">\n    <polygon points=\"0,0 0,540.000000 720,540\"/>\n  </clipPath>\n"
      "  <g clip-path=\"url(#clip0)\">\n"
      "    <polyline\n      stroke-width=\"1.000000e+00\"\n      stroke-opacity=\"1.000000\"\n"
      "      fill-opacity=\"0.500000\"\n      points=\"86.40,80.99 100,10.050\"\n      />\n"
      "    <use xlink:href=\"#clip0\" href=\"#clip0\"/>\n"
      "    <text x=\"1.250\" grid=\"1\">a  1.50 b</text>\n"
      "  </g>\n</svg>\n";
  const std::string first = batch::inline_svg(drawing, "s1f1-");
  const std::string second = batch::inline_svg(drawing, "s1f2-");

  EXPECT_EQ(first.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 720 540\">", 0), 0u) << first;
  EXPECT_EQ(first.find("<?xml"), std::string::npos);
  EXPECT_EQ(first.find("DOCTYPE"), std::string::npos);
  EXPECT_EQ(first.find("made by"), std::string::npos);
  // Each figure's ids are its own; every reference names the id of its figure.
  EXPECT_NE(first.find("id=\"s1f1-clip0\""), std::string::npos) << first;
  EXPECT_NE(second.find("id=\"s1f2-clip0\""), std::string::npos);
  EXPECT_EQ(occurrences(first, "url(#s1f1-clip0)"), 1u);
  EXPECT_EQ(occurrences(first, "href=\"#s1f1-clip0\""), 2u);
  EXPECT_EQ(occurrences(first, "clip0"), 4u);
  // Shorter numbers with the same value; text content untouched, as are
  // attributes whose name merely ends in "id" and whole numbers.
  EXPECT_NE(first.find("points=\"0,0 0,540 720,540\""), std::string::npos) << first;
  EXPECT_NE(first.find("points=\"86.4,80.99 100,10.05\""), std::string::npos);
  EXPECT_NE(first.find("stroke-width=\"1e+00\""), std::string::npos);
  EXPECT_EQ(first.find("stroke-opacity"), std::string::npos);
  EXPECT_NE(first.find("fill-opacity=\"0.5\""), std::string::npos);
  EXPECT_NE(first.find("<text x=\"1.25\" grid=\"1\">a  1.50 b</text>"), std::string::npos);
  EXPECT_NE(first.find("</g></svg>"), std::string::npos);

  EXPECT_EQ(batch::inline_svg("<html>no drawing</html>", "p-"), "");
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
  const batch::ReportRun run{"dir/<file>.rwl", 1, "varnelo analyse dir/<file>.rwl --layout 1"};
  const std::string head = batch::report_head(run, nullptr, s.series, s.results);
  EXPECT_EQ(head.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(head.find("<file>"), std::string::npos);
  EXPECT_NE(head.find("dir/&lt;file&gt;.rwl"), std::string::npos);
  EXPECT_EQ(occurrences(head, "<tr>"), 4u);  // header and three series
  for (const char* link : {"href=\"#s1\"", "href=\"#s2\"", "href=\"#s3\""}) {
    EXPECT_EQ(occurrences(head, link), 1u) << link;
  }
  EXPECT_NE(head.find(">&lt;b&gt;&amp;&quot;x&quot;</a>"), std::string::npos);
  EXPECT_EQ(head.find("<b>"), std::string::npos);
  // Names sort as text, numbers by value; the shown number is rounded, the
  // sort key is the summary table's.
  EXPECT_NE(head.find("class=\"text\" data-type=\"text\">name</th>"), std::string::npos);
  EXPECT_NE(head.find("data-type=\"number\">rhoFit</th>"), std::string::npos);
  EXPECT_NE(head.find("<td data-v=\"0.123456\">0.1235</td>"), std::string::npos);
  EXPECT_NE(head.find("<td data-v=\"0.5\">0.5</td>"), std::string::npos);
  EXPECT_NE(head.find("too short: &lt;10 values"), std::string::npos);

  const std::string analysed = batch::series_section(s.files[0], s.results[0], nullptr, {"Spectrum"},
                                                     {"<?xml version=\"1.0\"?>\n<svg id=\"a\"><path d=\"M0 0\"/></svg>"});
  EXPECT_NE(analysed.find("<section class=\"series\" id=\"s1\">"), std::string::npos);
  EXPECT_NE(analysed.find("<svg id=\"s1f1-a\"><path d=\"M0 0\"/></svg>"), std::string::npos) << analysed;
  EXPECT_NE(analysed.find("<figcaption>Spectrum</figcaption>"), std::string::npos);
  // The peak at 1/8 has the period 8; the trend has none.
  EXPECT_NE(analysed.find("<td>0.125</td><td>8</td><td>99 %</td><td>4.5</td>"), std::string::npos) << analysed;
  EXPECT_NE(analysed.find("<td>0.004</td><td></td><td>95 %</td><td>3</td><td class=\"text\">trend"),
            std::string::npos);

  const std::string refused = batch::series_section(s.files[2], s.results[2], nullptr, {}, {});
  EXPECT_NE(refused.find("Not analysed: too short: &lt;10 values"), std::string::npos);
  EXPECT_EQ(refused.find("<svg"), std::string::npos);
  const std::string named = batch::series_section(s.files[1], s.results[1], nullptr, {}, {});
  EXPECT_NE(named.find("<h2>2. &lt;b&gt;&amp;&quot;x&quot;</h2>"), std::string::npos);

  const std::string tail = batch::report_tail();
  EXPECT_NE(tail.find("<script>"), std::string::npos);
  EXPECT_EQ(tail.substr(tail.size() - 8), "</html>\n");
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
  EXPECT_EQ(occurrences(page, "<svg "), 12u);  // four kinds with the start settings
  EXPECT_EQ(occurrences(page, "<?xml"), 0u);
  // Nothing is fetched: no sources, no links out of the page.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("href=\"http"), std::string::npos);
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

// `text` as PLplot's svg device writes it: each character as &#xNN;.
std::string as_drawn(const std::string& text) {
  std::string out;
  char entity[16];
  for (unsigned char c : text) {
    std::snprintf(entity, sizeof entity, "&#x%x;", c);
    out += entity;
  }
  return out;
}

TEST_F(ReportFile, TwoRunsInOneFolderEachGetTheirOwnFigures) {
  const std::string program = VARNELO_BATCH_DRIVER;
  const std::string many = program + " analyse " + data_path("nm580.rwl") + " --layout 1 --report a.html --peaks a.csv";
  const std::string few =
      program + " analyse " + data_path("ThreeSeries.rwl") + " --layout 1 --report b.html --peaks b.csv";
  const int status = std::system(("cd " + root_ + " && { " + many + " & " + few + "; wait; }").c_str());
  ASSERT_EQ(status, 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"a.csv", "a.html", "b.csv", "b.html"}));
  const std::string a = file_text(root_ + "/a.html");
  const std::string b = file_text(root_ + "/b.html");
  // The first figure of a series carries its name in the title.
  for (const char* name : {"538132", "538141", "538142"}) {
    EXPECT_NE(b.find(as_drawn(name)), std::string::npos) << name;
    EXPECT_EQ(a.find(as_drawn(name)), std::string::npos) << name;
  }
  EXPECT_EQ(occurrences(b, "<svg "), 12u);
  EXPECT_EQ(occurrences(a, "<svg "), 476u);
  EXPECT_NE(a.find(as_drawn("BCS05B")), std::string::npos);
  EXPECT_EQ(b.find(as_drawn("BCS05B")), std::string::npos);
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
  const batch::ReportRun run{"three.rwl", 1, "varnelo analyse three.rwl --report page.html"};
  batch::ReportBuilder builder(FigureStyle{});
  std::vector<std::string> problems;
  std::string expected = batch::report_head(run, nullptr, s.series, s.results);
  for (std::size_t i = 0; i < 3; ++i) {
    builder.add_series(s.files[i], s.results[i], problems);
    expected += batch::series_section(s.files[i], s.results[i], nullptr, {}, {});
  }
  expected += batch::report_tail();
  EXPECT_TRUE(problems.empty());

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
