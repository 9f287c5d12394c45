// Tests of the format help: the menu and its answers, every example screen
// (its fixed lines, its example data, its pauses), the file preview, and the
// examples taken as data files for the readers of their layouts.
#include "formatted_io/formatted_io.hpp"
#include "dialogue/format_help.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reader_dialogue.hpp"
#include "input/column_readers.hpp"
#include "input/row_readers.hpp"
#include "input/tree_ring.hpp"

namespace varnelo {
namespace {

using namespace testing_support;

// Splits on '\n' only, so a '\r' stays in its line; a final newline does not add an empty last
// line, so "a\n\nb\n" gives {"a", "", "b"} and an empty text gives no lines.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A file that does not open is recorded as a failure naming the path, but the test goes on with
// whatever `file_text` returns.
std::vector<std::string> file_lines(const std::string& path) {
  EXPECT_TRUE(std::ifstream(path, std::ios::binary).good()) << path;
  return split_lines(file_text(path));
}

// Ends every line with '\n', so joining the output of `split_lines` gives back the text with a
// newline after the last line whether or not the file had one; {"a", "b"} becomes "a\nb\n".
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The console text the help wrote, and the part of the typed answers it never read.
struct HelpRun {
  std::string output;
  std::string unread;
};

// Runs the help with `answers` on the captured console and `dataFile` as the file it previews,
// returning what it wrote and what it left unread; the check after the run requires the help to
// close the preview unit on every path, including when no preview was asked for.
HelpRun run_help(std::string_view answers, const std::string& dataFile = data_path("help_single.txt")) {
  CapturedConsole con(answers);
  dathlp(fio::console(), kDataUnit, dataFile);
  HelpRun run{con.text(), con.unread()};
  EXPECT_FALSE(fio::external(kDataUnit).is_open()) << "the preview leaves the file open";
  return run;
}

// The console text of the menu, as its formats write it; the prompt keeps
// the line open for the answer, which is not echoed.
const std::string kIntro = "\n Select a file type to see an example.\n";
// The first two item lines end with a trailing blank and the others do not; the last line has no
// newline because the prompt waits on it.
const std::string kMenu =
    "\n"
    " _____   Input Format Help Menu    _____\n"
    " Raw ring-widths (decade)             [1] \n"
    " Chronologies (index)                 [2] \n"
    " Single Column                        [3]\n"
    " Two Column                           [4]\n"
    " Multiple Columns                     [5]\n"
    " Monthly Climate                      [6]\n"
    " Other                                [7]\n"
    " Enter zero when finished             [0]\n"
    " Enter H for further help\n"
    " ________________________________________\n"
    " Enter a value between  [0-7]       : ";
// The closing line that ends every example on every screen; `examples_of` splits screens at it.
const std::string kEtcLine = " und so veite, und so veite, ... ";
const std::string kContinue = " <Hit Return to continue>";
// The '>' stands in the same column as the '>' of each preview line from `shown`, so ruler digit n
// sits above character n of the file line.
const std::string kRuler = " >12345678901234567890123456789012345678901234567890123456789012345678901234567890";

// Removes `prefix` from the front of `text`, failing the test when it is not
// there.
bool take_prefix(std::string& text, std::string_view prefix) {
  // `compare` with a count past the end of `text` compares only what is there, so a short text
  // fails instead of throwing; the failure shows 80 characters more than the prefix for context.
  if (text.compare(0, prefix.size(), prefix) != 0) {
    ADD_FAILURE() << "expected:\n" << prefix << "\nfound:\n" << text.substr(0, prefix.size() + 80);
    return false;
  }
  text.erase(0, prefix.size());
  return true;
}

// ---------------------------------------------------------------------------
// The menu answers

TEST(DathlpMenu, EmptyAnswerLeavesAtOnce) {
  // An empty line is read as 0, so the help leaves after the first menu without showing any
  // screen.
  const HelpRun run = run_help("\n");
  EXPECT_EQ(run.output, kIntro + kMenu);
}

TEST(DathlpMenu, ZeroLeaves) {
  // The help reads one line per answer and stops at 0, so the line after it must stay unread for
  // whoever reads the console next.
  const HelpRun run = run_help("0\nleft for the caller\n");
  EXPECT_EQ(run.output, kIntro + kMenu);
  EXPECT_EQ(run.unread, "left for the caller\n");
}

TEST(DathlpMenu, EightAndNineAreOutOfRange) {
  const std::string message = "\n You must enter a value between 0 and 7\n\n";
  // "9x" and "87" fail as 9 and 8 would, because only the first character is read; each bad answer
  // prints the message and the menu again, then "0" leaves.
  for (const char* answer : {"8\n", "9\n", "9x\n", "87\n"}) {
    SCOPED_TRACE(answer);
    const HelpRun run = run_help(std::string(answer) + "0\n");
    EXPECT_EQ(run.output, kIntro + kMenu + message + kMenu);
  }
}

TEST(DathlpMenu, OnlyTheFirstCharacterCounts) {
  // "12" shows screen 1; "0 and more" leaves; a digit after a blank is not
  // read ("(i1)" sees the blank, which is 0).
  const HelpRun twelve = run_help("12\n\n\n");
  // Both runs need two more lines: one for the screen's single pause and one empty line to leave.
  const HelpRun one = run_help("1\n\n\n");
  EXPECT_EQ(twelve.output, one.output);
  EXPECT_NE(twelve.output.find("\n rrw - decade format\n"), std::string::npos);
  // The blank in " 5" is read as 0, so the help leaves just as for "0 and more".
  EXPECT_EQ(run_help("0 and more\n").output, kIntro + kMenu);
  EXPECT_EQ(run_help(" 5\n").output, kIntro + kMenu);
}

TEST(DathlpMenu, EndOfInputAtTheMenuEndsTheProgram) {
  // Input that ends while the help waits makes the process exit with code 2 and a message
  // containing "end of input"; with "3\n" the input runs out at the screen's pause.
  EXPECT_EXIT(run_help(""), testing::ExitedWithCode(2), "end of input");
  EXPECT_EXIT(run_help("3\n"), testing::ExitedWithCode(2), "end of input");  // at the pause
}

// ---------------------------------------------------------------------------
// The screens

// One screen as the console shows it between the menu that asked and the
// menu shown again: its fixed opening text, its example, and the pauses.
struct ScreenCase {
  // The menu answer that opens the screen.
  const char* answer;
  std::string opening;  // the heading lines up to the example's first line
  // The exact pause prompts in order, one after each example, so the count of pauses is the count
  // of examples.
  std::vector<std::string> pauses;
};

// Built once; the answers run "1" to "7" in menu order, which `EveryScreenLeadsBackToTheMenu`
// relies on when it visits them in sequence.
const std::vector<ScreenCase>& screen_cases() {
  static const std::vector<ScreenCase> cases = {
      {"1", "\n rrw - decade format\n\n Example:\n\n", {kContinue}},
      {"2", "\n chronology - index format\n\n Example:\n\n", {kContinue}},
      {"3", "\n Single Column\n\n Example:\n\n", {kContinue}},
      {"4", "\n Two Column\n Good for un-equal time step data\n\n Example:\n\n", {kContinue}},
      {"5",
       "\n Multiple Columns\n"
       " This format requires you to enter the sentinel used \n"
       " as a spacer to keep the rows correctly aligned by YEAR\n"
       " (e.g., *******)\n"
       "\n Example 1:\n\n",
       {" Input: 2 sentinel = *******  <Hit Return to continue>",
        " Input: 2 sentinel = -9.9  <Hit Return to continue>"}},
      {"6",
       "\n Monthly Climate Time Series Format [TSF]     \n"
       "\n This format requires you to enter:\n"
       " 1. Number of lines to skip from the top to the first data header (e.g., 5)\n"
       " 2. Number of variables/line (e.g., 12)\n"
       " 3. A multiplier (if needed) to return the values to their proper units (e.g., 0.01)\n"
       "\n Example:\n\n",
       {" Input: lskip = 5, nvar = 12, mult = 0.01  <Hit Return to continue>"}},
      {"7",
       "\n Fixed Format- row wise read     \n"
       "\n Reads row-wise column data in TSF format for the user \n"
       " who wants to read in only a specific column from a file\n"
       " of many columns.\n"
       "\n The User must enter the number of lines to skip down from\n"
       " the top AND the number of rows per record.\n"
       "\n The program ASSUMES that there is one (1) header line between\n"
       " each data block.\n"
       "\n The user must enter a fortran read statement (in parentheses) \n"
       " that will properly pick up the values in the desired column \n"
       " e.g (1x,i4,7x,f7.2) to read the second column in the \n"
       " example below\n"
       "\n The program will assign the number, in order of occurance, to \n"
       " each record for an ID field (e.g., 1, 2, 3, ....\n"
       "\n Example:\n\n",
       {" Input: lskip = 5, number of rows = 4, rfmt= (1x,i4,7x,f7.2)  <Hit Return to continue>"}},
  };
  return cases;
}

// The screen text of one answer: what stands between the first menu and the
// menu shown again after the pauses.
std::string screen_text(const ScreenCase& c) {
  // The answer, one empty line per pause, then the empty line read as 0.
  std::string answers = std::string(c.answer) + "\n";
  for (std::size_t i = 0; i < c.pauses.size(); ++i) answers += "\n";
  answers += "\n";  // leaves the help
  const HelpRun run = run_help(answers);
  std::string text = run.output;
  // Removes the intro and first menu; what remains must end with the menu shown again, and only
  // the screen lies between them.
  if (!take_prefix(text, kIntro + kMenu)) return {};
  if (text.size() < kMenu.size() || text.compare(text.size() - kMenu.size(), kMenu.size(), kMenu) != 0) {
    ADD_FAILURE() << "the menu is not shown again after the screen";
    return {};
  }
  text.erase(text.size() - kMenu.size());
  // Every typed line must be read, so a screen that asked for fewer or more pauses than listed
  // shows up here.
  EXPECT_EQ(run.unread, "");
  return text;
}

// Lines that belong to the screen but not to the example data: the empty
// lines, the titles, the dot lines and the closing line.
bool is_data_line(const std::string& line) {
  // `false` means the line is not example data; the checks below also reject lines made only of
  // blanks and dots, such as " ..." and " ..".
  if (line.empty() || line == kEtcLine) return false;
  if (line.find_first_not_of(" .") == std::string::npos) return false;
  return line != " Example:" && line != " Example 1:" && line != " Example 2:";
}

// The example of a screen's text (from its opening up to the closing line)
// as data lines without their one-blank indent.
std::vector<std::string> example_data(const std::string& example) {
  std::vector<std::string> data;
  for (const std::string& line : split_lines(example)) {
    if (!is_data_line(line)) continue;
    // Every data line must start with a blank; `substr(1)` drops exactly one, so " 1771" becomes
    // "1771" and "  YEAR" keeps one blank.
    EXPECT_EQ(line.front(), ' ') << "example line without its indent: " << line;
    data.push_back(line.substr(1));
  }
  return data;
}

// Splits a screen after its opening into its examples: each ends with the
// closing line and the pause that follows it.
std::vector<std::string> examples_of(const ScreenCase& c) {
  // On a failed screen the text is empty, so `take_prefix` also fails and no examples are
  // returned.
  std::string text = screen_text(c);
  std::vector<std::string> examples;
  if (!take_prefix(text, c.opening)) return examples;
  for (const std::string& pause : c.pauses) {
    // Each example ends with the closing line, then the pause prompt; the output continues on a
    // new line because the answer to the pause is not echoed.
    const std::string ending = kEtcLine + "\n" + pause + "\n";
    const std::size_t end = text.find(ending);
    if (end == std::string::npos) {
      ADD_FAILURE() << "no closing line and pause \"" << pause << "\" in:\n" << text;
      return examples;
    }
    examples.push_back(text.substr(0, end));
    // Drops the example and its ending, so the next search starts with the next example, e.g. at
    // "\n Example 2:" on screen 5.
    text.erase(0, end + ending.size());
  }
  // Nothing may follow the last pause before the menu that `screen_text` already removed.
  EXPECT_EQ(text, "") << "text after the last pause";
  return examples;
}

TEST(DathlpScreens, OpeningClosingLineAndPauses) {
  for (const ScreenCase& c : screen_cases()) {
    SCOPED_TRACE(std::string("answer ") + c.answer);
    const std::vector<std::string> examples = examples_of(c);
    // Missing openings or endings are reported inside `examples_of`; this only checks that every
    // pause ended one example.
    EXPECT_EQ(examples.size(), c.pauses.size());
  }
}

TEST(DathlpScreens, ExamplesShowTheDataFiles) {
  struct Case {
    const char* answer;
    std::vector<const char*> files;  // one per example of the screen
  };
  // Screen 7 is absent because its example rows are a schematic pattern rather than a data file;
  // `RowWiseExampleKeepsTheMonthlyHeaderAndSchematicRows` checks it.
  const Case cases[] = {
      {"1", {"help_rrw.txt"}},
      {"2", {"help_chron.txt"}},
      {"3", {"help_single.txt"}},
      {"4", {"age_ti_tab.txt"}},
      {"5", {"hktc_stars.txt", "hktc_minus99.txt"}},
      {"6", {"help_monthly.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer ") + c.answer);
    const ScreenCase* sc = nullptr;
    for (const ScreenCase& s : screen_cases()) {
      // A linear search that keeps the last match; the answers in `screen_cases` are all
      // different, so at most one matches.
      if (std::string_view(s.answer) == c.answer) sc = &s;
    }
    ASSERT_NE(sc, nullptr);
    const std::vector<std::string> examples = examples_of(*sc);
    ASSERT_EQ(examples.size(), c.files.size());
    for (std::size_t i = 0; i < examples.size(); ++i) {
      SCOPED_TRACE(c.files[i]);
      // Comparing the joined texts reports a mismatch as one diff of the whole example instead of
      // one failure per line.
      EXPECT_EQ(join_lines(example_data(examples[i])), join_lines(file_lines(data_path(c.files[i]))));
    }
  }
}

// Each quoted line is searched for anywhere in the screen text; entries that contain "\n" also fix
// what surrounds them, e.g. the empty lines before " Example 2:" and the empty line before the
// title lines of screens 6 and 7.
TEST(DathlpScreens, FirstAndLastExampleLinesAsQuoted) {
  // The example lines the screens quote, each with its one-blank indent.
  struct Case {
    const char* answer;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"1",
       {" HBM01A  1940   176   198   164   188   214   148   188    66   150    88",
        " HBM01A  2000   178    62   236 -9999", " HBM01B  1790   156 -9999"}},
      {"2", {" tst1a.raw -- no data title --                             1st itrdb line missing  raw"}},
      {"3", {" abscdef", " bbscdef", " cbscdef", " 1771", " 1772", " 1773", " 0.1", " ...", " .."}},
      {"4", {" Age      Ti1 (%)", " Age      Ti2 (%)", " 798.60\t0.17667"}},
      {"5",
       {"  YEAR   HKTC01A  HKTC01B  HKTC01C  HKTC01D  HKTC25A  ...",
        "  1944  *******  *******   3.2260   6.0800  *******  ... ", "  1957   4.1840   5.3920  *******   6.0130   2.9060  ... ",
        "\n Example 2:\n\n   year   HKTC01A  HKTC01B  HKTC01C  HKTC01D  HKTC25A  ...",
        "   1941  -9.9     -9.9      2.8200   3.3580  -9.9  ...", "   1953   3.7110"}},
      {"6",
       {"\n\n  Climatic Research Unit file created on 22.04.2005 by Dr. Zorvath \n",
        "  589 164  114.25Lon.   -7.75Lat.  483m.  RFMT=(1x,i4,12f5.2)   pdsi*100  ",
        "  1901   50   31   36   18    3   26   72   93  123   94   85   72"}},
      {"7",
       {"\n\n  Climatic Research Unit file created on 22.04.2005 by Dr. Zorvath \n",
        "RFMT=(1x,i4,12f7.2)",
        "  yr1   y_c1   y_c2   y_c3   y_c4   y_c5   y_c6   y_c7   y_c8   y_c9   y_c10  y_c11  y_c12\n",
        "\n  yr4   y_c1   y_c2   y_c3   y_c4   y_c5   y_c6   y_c7   y_c8   y_c9   y_c10  y_c11  y_c12\n",
        "\n  title line with some silly text [column names, if any, are not read]\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer ") + c.answer);
    // Falls back to a case with no opening and no pauses, so an unknown answer still runs and then
    // fails on the missing lines.
    ScreenCase sc{c.answer, "", {}};
    for (const ScreenCase& s : screen_cases()) {
      if (std::string_view(s.answer) == c.answer) sc = s;
    }
    const std::string text = screen_text(sc);
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST(DathlpScreens, RowWiseExampleKeepsTheMonthlyHeaderAndSchematicRows) {
  const ScreenCase* sc = nullptr;
  for (const ScreenCase& s : screen_cases()) {
    if (std::string_view(s.answer) == "7") sc = &s;
  }
  ASSERT_NE(sc, nullptr);
  const std::vector<std::string> examples = examples_of(*sc);
  ASSERT_EQ(examples.size(), 1u);
  // The five header lines and the cell header come from the row-wise data
  // file (the first five are the monthly file's); the rows themselves are
  // shown as a pattern of column names, four per block.
  std::vector<std::string> expected = file_lines(data_path("help_rows.txt"));
  ASSERT_GE(expected.size(), 6u);
  expected.resize(6);
  const std::vector<std::string> monthly = file_lines(data_path("help_monthly.txt"));
  ASSERT_GE(monthly.size(), 5u);
  // Those five header lines must match the monthly file's first five exactly.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(expected[i], monthly[i]);
  // Built with one leading blank because `example_data` removes only the screen's one-blank indent
  // from "  yr1 ...".
  auto row = [](char year) {
    return std::string(" yr") + year + "   y_c1   y_c2   y_c3   y_c4   y_c5   y_c6   y_c7   y_c8   y_c9   y_c10  y_c11  y_c12";
  };
  const std::string title = " title line with some silly text [column names, if any, are not read]";
  // Four rows, the title, four rows, the title and one more row: eleven lines after the six header
  // lines, seventeen in all.
  for (const std::string& l : {row('1'), row('2'), row('3'), row('4'), title, row('1'), row('2'), row('3'),
                               row('4'), title, row('1')}) {
    expected.push_back(l);
  }
  EXPECT_EQ(join_lines(example_data(examples[0])), join_lines(expected));
}

TEST(DathlpScreens, TwoColumnLinesKeepTheirTab) {
  const ScreenCase* sc = nullptr;
  for (const ScreenCase& s : screen_cases()) {
    if (std::string_view(s.answer) == "4") sc = &s;
  }
  ASSERT_NE(sc, nullptr);
  const std::string text = screen_text(*sc);
  int tabs = 0;
  // Counts every tab in the screen; 16 matches the 8 values per series that `TwoColumns` reads
  // from the same example.
  for (char ch : text) tabs += ch == '\t' ? 1 : 0;
  EXPECT_EQ(tabs, 16);  // two blocks of eight pairs
}

TEST(DathlpScreens, EveryScreenLeadsBackToTheMenu) {
  // All seven screens in one visit, then the empty answer.
  std::string answers;
  std::string expected = kIntro + kMenu;
  // Each screen must print the same text in a sequence as when run alone, since `expected` uses
  // single-screen runs.
  for (const ScreenCase& c : screen_cases()) {
    answers += std::string(c.answer) + "\n";
    for (std::size_t i = 0; i < c.pauses.size(); ++i) answers += "\n";
    expected += screen_text(c) + kMenu;
  }
  // The final empty line is read as 0 and leaves after the seventh screen.
  const HelpRun run = run_help(answers + "\n");
  EXPECT_EQ(run.output, expected);
}

// ---------------------------------------------------------------------------
// The file preview

std::string numbered_lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// A preview line: '>' and the line padded to 100 characters.
std::string shown(std::string_view line) {
  // Cuts at 100 characters, then pads with blanks, so "abc" becomes " >abc" followed by 97 blanks
  // and a newline.
  std::string padded(line.substr(0, 100));
  padded.resize(100, ' ');
  return " >" + padded + "\n";
}

std::string preview_heading(const std::string& path) {
  std::string name = path;
  // `resize` pads with blanks and also truncates, so a path longer than 80 characters is cut to 80
  // in the heading.
  name.resize(80, ' ');
  return "\n  We will now show you the first 10 lines of file: " + name + "\n" + kRuler + "\n";
}

// No newline: the question keeps the line open for the answer.
const std::string kMore = " Need to see more? [t]rue or [f]alse :";

TEST(DathlpPreview, ShortFileShowsEveryLineWithoutTheQuestion) {
  // Fewer than ten lines, so all are shown and the question is never asked; the empty third line
  // shows as 100 blanks.
  const TempFile file("first line\n  second\n\nfourth line is the last\n");
  // "H" opens the preview and the empty line then leaves the menu.
  const HelpRun run = run_help("H\n\n", file.path());
  EXPECT_EQ(run.output, kIntro + kMenu + preview_heading(file.path()) + shown("first line") + shown("  second") +
                            shown("") + shown("fourth line is the last") + kMenu);
}

TEST(DathlpPreview, PagesOfTenLines) {
  const TempFile file(numbered_lines(1, 25));
  std::string page1, page2, page3;
  for (int i = 1; i <= 10; ++i) page1 += shown("line " + std::to_string(i));
  for (int i = 11; i <= 20; ++i) page2 += shown("line " + std::to_string(i));
  for (int i = 21; i <= 25; ++i) page3 += shown("line " + std::to_string(i));
  const std::string heading = kIntro + kMenu + preview_heading(file.path());
  struct Case {
    const char* answers;
    std::string output;
  };
  // "H", "h", "?" and "x" each open the preview here; ".TRUE." and "true" both go on, while "f"
  // and "F" stop; the third page has only five lines, so the file ends before the question would
  // be asked again.
  const Case cases[] = {
      {"H\nf\n\n", heading + page1 + kMore + kMenu},
      {"h\nt\nf\n\n", heading + page1 + kMore + page2 + kMore + kMenu},
      {"?\n.TRUE.\ntrue\n\n", heading + page1 + kMore + page2 + kMore + page3 + kMenu},
      // An empty answer to the question keeps it waiting for a value.
      {"x\n\n\nF\n0\n", heading + page1 + kMore + kMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    EXPECT_EQ(run_help(c.answers, file.path()).output, c.output);
  }
}

TEST(DathlpPreview, TenLineFileStillAsksAndTheEndFollows) {
  // Exactly ten lines: the question still follows the tenth line, and answering t finds the end of
  // the file with nothing more to show.
  const TempFile file(numbered_lines(1, 10));
  std::string page;
  for (int i = 1; i <= 10; ++i) page += shown("line " + std::to_string(i));
  const std::string heading = kIntro + kMenu + preview_heading(file.path());
  EXPECT_EQ(run_help("H\nt\n\n", file.path()).output, heading + page + kMore + kMenu);
}

TEST(DathlpPreview, TabsShowAsOneBlankAndLongLinesAreCut) {
  const std::string longLine(130, 'x');
  // The tab is shown as one blank; the long line ends with "\r\n", but its carriage return lies
  // past the 100-character cut, so only x's are shown.
  const TempFile file("1944\t3.25\t*\n" + longLine + "\r\nend\n");
  const HelpRun run = run_help("H\n\n", file.path());
  EXPECT_EQ(run.output, kIntro + kMenu + preview_heading(file.path()) + shown("1944 3.25 *") +
                            shown(std::string(100, 'x')) + shown("end") + kMenu);
}

TEST(DathlpPreview, EmptyFileShowsTheRulerOnly) {
  // The heading and ruler still appear, followed directly by the menu with no lines and no
  // question.
  const TempFile file("");
  const HelpRun run = run_help("H\n\n", file.path());
  EXPECT_EQ(run.output, kIntro + kMenu + preview_heading(file.path()) + kMenu);
}

TEST(DathlpPreview, PreviewTwiceStartsAtTheTopAgain) {
  const TempFile file(numbered_lines(1, 3));
  const std::string once = preview_heading(file.path()) + shown("line 1") + shown("line 2") + shown("line 3");
  EXPECT_EQ(run_help("H\nH\n\n", file.path()).output, kIntro + kMenu + once + kMenu + once + kMenu);
}

TEST(DathlpPreview, UnreadableAnswerToTheQuestionEndsTheProgram) {
  const TempFile file(numbered_lines(1, 12));
  // "maybe" cannot be read as true or false, and the process exits with code 2 and a message
  // containing "console"; in the second run the input ends at the question after ten of the twelve
  // lines.
  EXPECT_EXIT(run_help("H\nmaybe\n", file.path()), testing::ExitedWithCode(2), "console");
  EXPECT_EXIT(run_help("H\n", file.path()), testing::ExitedWithCode(2), "end of input");
}

// ---------------------------------------------------------------------------
// The examples taken as data: every screen's example, without its indent,
// titles, dot lines and closing line, is a file its reader loads.

std::vector<std::string> screen_examples(const char* answer) {
  for (const ScreenCase& s : screen_cases()) {
    if (std::string_view(s.answer) == answer) return examples_of(s);
  }
  ADD_FAILURE() << "no screen " << answer;
  return {};
}

// Runs `load` with the example as the file open on the unit and `answers`
// typed at the reader's prompts.
template <class Load>
std::unique_ptr<SeriesStore> load_example(const std::string& example, std::string_view answers, Load load) {
  // The order matters: the file is written first, then the console captures `answers` for the
  // reader's prompts, and the file is opened on a unit before `load` runs.
  auto store = std::make_unique_for_overwrite<SeriesStore>();
  // The file holds only the data lines, without indent, titles, dot lines or closing line.
  const TempFile file(join_lines(example_data(example)));
  CapturedConsole con(answers);
  DataFile data(file.path());
  load(*store, data.unit);
  return store;
}

TEST(HelpExamplesAsData, RingWidths) {
  const std::vector<std::string> ex = screen_examples("1");
  ASSERT_EQ(ex.size(), 1u);
  struct Series {
    std::string name;
    std::int32_t first, count;
    float firstValue, lastValue;
  };
  std::vector<Series> got;
  // One buffer reused for every series; indices start at 1, so (*values)[count] is the last value.
  auto values = std::make_unique<Array1<float, seriesCapacity>>();
  load_example(ex[0], "", [&](SeriesStore&, fio::FileUnit& f) {
    std::int32_t status = 0;
    ReadReport report;
    // The call limit stops the loop if the reader never reports the end.
    for (int calls = 0; calls < 10; ++calls) {
      SeriesName name;
      std::int32_t first = 0, count = 0;
      trrw(name, first, count, *values, status, f, test_tables(), report);
      // Status -999 marks the end, and the loop breaks before recording, so the final call adds no
      // series.
      if (status == -999) break;
      got.push_back({std::string(name.view()), first, count, (*values)[1], (*values)[count]});
    }
  });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "HBM01A  ");
  EXPECT_EQ(got[0].first, 1940);
  // 63 values from 1940 end in 2002, which is the 236 on the quoted "HBM01A  2000" line; values
  // are scaled by 0.001, so 176 becomes 0.176.
  EXPECT_EQ(got[0].count, 63);
  EXPECT_FLOAT_EQ(got[0].firstValue, 176 * 0.001f);
  EXPECT_FLOAT_EQ(got[0].lastValue, 236 * 0.001f);
  EXPECT_EQ(got[1].name, "HBM01B  ");
  EXPECT_EQ(got[1].first, 1740);
  // 51 values from 1740 end in 1790, the year of the 156 on the last quoted line.
  EXPECT_EQ(got[1].count, 51);
  EXPECT_FLOAT_EQ(got[1].lastValue, 156 * 0.001f);
}

TEST(HelpExamplesAsData, Chronologies) {
  const std::vector<std::string> ex = screen_examples("2");
  ASSERT_EQ(ex.size(), 1u);
  // No prompts are answered, so this reader must ask nothing for this example.
  const auto s = load_example(ex[0], "", [](SeriesStore& st, fio::FileUnit& f) { read_as_dialogue(kChronologies, f, st, test_tables()); });
  ASSERT_EQ(s->nser, 2);
  for (std::size_t k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s->names[k].view(), "tst1a.  ");
    EXPECT_EQ(s->first[k], 1950);
    // The two series read from this example carry the same name and years.
    EXPECT_EQ(s->npts[k], 53);  // 1950 to 2002
  }
  EXPECT_FLOAT_EQ(s->y(1)[1], 0.356f);
  EXPECT_FLOAT_EQ(s->y(1)[2], 0.439f);
  EXPECT_FLOAT_EQ(s->y(2)[1], 1.12f);
  EXPECT_FLOAT_EQ(s->y(2)[2], 1.264f);
}

TEST(HelpExamplesAsData, SingleColumn) {
  const std::vector<std::string> ex = screen_examples("3");
  ASSERT_EQ(ex.size(), 1u);
  const auto s = load_example(ex[0], "", [](SeriesStore& st, fio::FileUnit& f) { read_as_dialogue(kRd1col, f, st, test_tables()); });
  ASSERT_EQ(s->nser, 3);
  const char* names[] = {"abscdef ", "bbscdef ", "cbscdef "};
  const float firstValues[] = {0.1f, 0.2f, 0.3f};
  for (std::size_t k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s->names[k].view(), names[k - 1]);
    // The first years are 1771, 1772 and 1773 for series 1 to 3, each with four values.
    EXPECT_EQ(s->first[k], 1770 + static_cast<std::int32_t>(k));
    EXPECT_EQ(s->npts[k], 4);
    EXPECT_EQ(s->last[k], s->first[k] + 3);
    EXPECT_FLOAT_EQ(s->y(k)[1], firstValues[k - 1]);
  }
}

TEST(HelpExamplesAsData, TwoColumns) {
  const std::vector<std::string> ex = screen_examples("4");
  ASSERT_EQ(ex.size(), 1u);
  // The single answer "0" is typed at the reader's one prompt.
  const auto s = load_example(ex[0], "0\n", [](SeriesStore& st, fio::FileUnit& f) { read_as_dialogue(kRd2col, f, st, test_tables()); });
  ASSERT_EQ(s->nser, 2);
  EXPECT_EQ(s->names[1].view(), "Age     ");
  EXPECT_EQ(s->names[2].view(), " Ti1 (%)");
  EXPECT_EQ(s->names[3].view(), "Age     ");
  EXPECT_EQ(s->names[4].view(), " Ti2 (%)");
  // The first age, 798.60, gives the first year 798.
  EXPECT_EQ(s->first[1], 798);
  EXPECT_EQ(s->npts[1], 8);
  EXPECT_EQ(s->npts[2], 8);
  EXPECT_FLOAT_EQ(s->y(2)[1], 0.17667f);
}

TEST(HelpExamplesAsData, MultipleColumns) {
  const std::vector<std::string> ex = screen_examples("5");
  ASSERT_EQ(ex.size(), 2u);
  // The answers "0", 6 (the column count, year column included) and the "*" sentinel are typed at
  // the reader's prompts.
  const auto stars = load_example(ex[0], "0\n6\n*\n", [](SeriesStore& st, fio::FileUnit& f) { read_as_dialogue(kRdmcol, f, st, test_tables()); });
  ASSERT_EQ(stars->nser, 6);  // columns, the year column included
  EXPECT_EQ(stars->names[1].view(), "HKTC01A ");
  // HKTC01A starts in 1945 because its 1944 cell holds the sentinel, while HKTC01C has 3.2260 in
  // 1944.
  EXPECT_EQ(stars->first[1], 1945);
  EXPECT_EQ(stars->first[3], 1944);
  EXPECT_EQ(stars->npts[3], 10);
  EXPECT_EQ(stars->first[5], 1953);

  // The second example uses -9.9 as the sentinel; its fifth column ends up with no values.
  const auto minus = load_example(ex[1], "0\n6\n-9.9\n", [](SeriesStore& st, fio::FileUnit& f) { read_as_dialogue(kRdmcol, f, st, test_tables()); });
  ASSERT_EQ(minus->nser, 6);
  EXPECT_EQ(minus->first[1], 1945);
  EXPECT_EQ(minus->npts[5], 0);
}

TEST(HelpExamplesAsData, MonthlyClimate) {
  const std::vector<std::string> ex = screen_examples("6");
  ASSERT_EQ(ex.size(), 1u);
  // The answers are the screen's pause values: lskip 5, nvar 12 and mult 0.01.
  const auto s = load_example(ex[0], "5\n12\n0.01\n", [](SeriesStore& st, fio::FileUnit& f) { read_as_dialogue(kRdmet, f, st, test_tables()); });
  ASSERT_EQ(s->nser, 2);
  EXPECT_EQ(s->names[1].view(), "Cell___1");
  EXPECT_EQ(s->names[2].view(), "Cell___2");
  for (std::size_t k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s->first[k], 1901);
    EXPECT_EQ(s->last[k], 1904);
    // Four years from 1901 to 1904 at twelve values per year give 48.
    EXPECT_EQ(s->npts[k], 48);
  }
  // The quoted 1901 values 50, 31 and 36 times the multiplier 0.01 give 0.5, 0.31 and 0.36.
  EXPECT_FLOAT_EQ(s->y(1)[1], 0.5f);
  EXPECT_FLOAT_EQ(s->y(1)[2], 0.31f);
  EXPECT_FLOAT_EQ(s->y(1)[3], 0.36f);
}

}  // namespace
}  // namespace varnelo
