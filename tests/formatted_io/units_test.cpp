// Tests of the units: fixed-length texts, the console (prompts that stay
// open, output flushed before each read, pauses), line ends of files,
// backspace and end of file, writing files, each console's own state, the
// error-stream unit, and the conditions that end the program.
#define VARNELO_FORMATTED_IO_INTERNALS
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fio_test_support.hpp"
#include "formatted_io/unit_support.hpp"

namespace varnelo::fio_test {
namespace {

// ---------------------------------------------------------------------------
// Fixed-length texts

TEST(RecordText, AssignmentPadsOrCuts) {
  // A Text<N> always holds exactly N characters: the six characters of "HBM01A" gain two trailing
  // blanks in a Text<8>, "abcdef" keeps only "abc" in a Text<3>, and a default Text<4> is four
  // blanks; trimmed() gives the text without that padding.
  fio::Text<8> name("HBM01A");
  EXPECT_EQ(name.view(), "HBM01A  ");
  EXPECT_EQ(name.trimmed(), "HBM01A");
  fio::Text<3> shortText("abcdef");
  EXPECT_EQ(shortText.view(), "abc");
  // Assigning a shorter value pads again, so none of the old "HBM01A" stays behind the "x".
  name = "x";
  EXPECT_EQ(name.view(), "x       ");
  EXPECT_EQ(fio::Text<4>().view(), "    ");
}

TEST(RecordText, EqualityIgnoresTrailingBlanks) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // Only trailing blanks are ignored: a leading blank (" ab") or a trailing tab ("ab\t") still
  // makes the texts differ, while an empty text equals one of only blanks.
  const Case cases[] = {
      {"ab", "ab  ", true}, {"ab  ", "ab", true}, {"", "   ", true}, {"ab", "abc", false},
      {" ab", "ab", false}, {"ab", "ab\t", false}, {"", "", true}, {"a", "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fio::texts_equal(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
  // Comparing a Text with a string follows the same rule as texts_equal, so the padding of the
  // Text<8> never makes it differ from "ab".
  EXPECT_TRUE(fio::Text<8>("ab") == "ab");
  EXPECT_TRUE(fio::Text<8>("ab") == "ab      ");
  EXPECT_FALSE(fio::Text<8>("ab") == "abc");
}

TEST(RecordText, TrimAndSubstrings) {
  // trim_right drops blanks at the end only; leading and inner blanks stay, as " a b " shows.
  EXPECT_EQ(fio::trim_right("ab  "), "ab");
  EXPECT_EQ(fio::trim_right("   "), "");
  EXPECT_EQ(fio::trim_right(" a b "), " a b");
  fio::Text<8> t("abcdefgh");
  // Positions are 1-based and inclusive, as at() shows: sub(6, 8) on "abcdefgh" takes the 6th to
  // 8th characters, "fgh".
  EXPECT_EQ(t.sub(6, 8).view(), "fgh");
  EXPECT_EQ(t.sub(7, 20).view(), "gh");  // clipped to the text
  EXPECT_EQ(t.sub(1, 1).view(), "a");
  EXPECT_EQ(t.at(1), 'a');
  EXPECT_EQ(t.at(8), 'h');
  t.sub(2, 4).assign("XY");
  EXPECT_EQ(t.view(), "aXY efgh");
  t.sub(2, 3).assign("12345");
  EXPECT_EQ(t.view(), "a12 efgh");
}

// ---------------------------------------------------------------------------
// Console dialogue

TEST(ConsoleDialogue, PromptStaysOnTheAnswerLine) {
  ScratchConsole console("t\n.true.\nF\n");
  // The closing $ keeps the record open, so written() holds the prompt with no line end; the 1x
  // gives its leading blank.
  fio::write_formatted(console.unit(), "(1x,'[T]rue or [F]alse : ',$)");
  bool answer = false;
  // Each list read takes the next typed line: "t", then ".true.", both read as true, and "F" reads
  // as false.
  EXPECT_EQ(fio::read_list(console.unit(), {answer}, Handles::both), Outcome::ok);
  EXPECT_TRUE(answer);
  EXPECT_EQ(console.written(), " [T]rue or [F]alse : ");
  answer = false;
  EXPECT_EQ(fio::read_list(console.unit(), {answer}, Handles::both), Outcome::ok);
  EXPECT_TRUE(answer);
  EXPECT_EQ(fio::read_list(console.unit(), {answer}, Handles::both), Outcome::ok);
  EXPECT_FALSE(answer);
}

TEST(ConsoleDialogue, OutputReachesTheTerminalBeforeEachRead) {
  ScratchConsole console("3\n");
  fio::write_formatted(console.unit(), "(1x,'option (continue=0) :>> ',$)");
  std::int32_t option = -1;
  // The read has to push the pending prompt out to the file before it takes input, or the prompt
  // would still sit in the buffer when the terminal waits.
  EXPECT_EQ(fio::read_list(console.unit(), {option}, Handles::both), Outcome::ok);
  EXPECT_EQ(option, 3);
  // Read from the file itself: nothing is left in the stream's buffer.
  EXPECT_EQ(reached_file(console.out()), " option (continue=0) :>> ");
}

TEST(ConsoleDialogue, FormattedAnswers) {
  struct Case {
    std::string typed;
    std::int32_t value;
  };
  // (i3) reads only the first three columns, so "1234" gives 123; an empty line is a blank field
  // and gives 0, the blanks of "  7" lie inside the field, and "-1" keeps its sign.
  const Case cases[] = {{"5\n", 5}, {"1234\n", 123}, {"\n", 0}, {"  7\n", 7}, {"-1\n", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchConsole console(c.typed);
    std::int32_t v = -99;
    EXPECT_EQ(fio::read_formatted(console.unit(), "(i3)", {v}), Outcome::ok);
    EXPECT_EQ(v, c.value);
  }
}

TEST(ConsoleDialogue, PauseWritesItsLineAndWaitsForReturn) {
  // CapturedConsole stands in for fio::console(), giving it this input and keeping what it writes
  // for text().
  CapturedConsole console("anything typed\n7\n");
  // The pause writes its line with a line end and takes the first typed line, whatever it holds,
  // so the list read that follows gets 7.
  fio::pause_line("             Hit RETURN to try again");
  std::int32_t next = 0;
  const Outcome got = fio::read_list(fio::console(), {next}, Handles::both);
  const std::string shown = console.text();
  EXPECT_EQ(shown, "             Hit RETURN to try again\n");
  EXPECT_EQ(got, Outcome::ok);
  EXPECT_EQ(next, 7);
}

// ---------------------------------------------------------------------------
// Line ends of external files

struct LineEndCase {
  // The raw bytes of a file, and the records a reader must split them into.
  std::string bytes;
  std::vector<std::string> records;
};

// Prints \r and \n as escapes, so a failing case shows which line ends it held.
void PrintTo(const LineEndCase& c, std::ostream* os) {
  *os << '"';
  for (char ch : c.bytes) {
    if (ch == '\r') *os << "\\r";
    else if (ch == '\n') *os << "\\n";
    else *os << ch;
  }
  *os << '"';
}

class LineEndTest : public testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndTest, SplitsRecords) {
  const LineEndCase& c = GetParam();
  std::FILE* f = stream_with(c.bytes);
  std::vector<std::string> got;
  std::string record;
  while (got.size() <= c.records.size() + 1 && fio::read_line(f, record)) got.push_back(record);
  std::fclose(f);
  EXPECT_EQ(got, c.records);
}

TEST_P(LineEndTest, FileUnitGivesTheSameRecords) {
  const LineEndCase& c = GetParam();
  TempDir dir;
  // Unit 31 reads the same bytes through the file unit; (a) into a Text<40> pads with blanks, so
  // both sides are compared with trailing blanks dropped ("  spaced  " is expected as "  spaced").
  fio::open_old(31, dir.file("data.txt", c.bytes));
  std::vector<std::string> got;
  for (std::size_t i = 0; i <= c.records.size() + 1; ++i) {
    fio::Text<40> line;
    // With the end handled, the read at the end of the file returns a non-ok outcome instead of
    // ending the program.
    if (fio::read_formatted(fio::external(31), "(a)", {line}, Handles::end) != Outcome::ok) break;
    got.emplace_back(line.trimmed());
  }
  fio::close_unit(31);
  std::vector<std::string> want;
  for (const std::string& r : c.records) want.emplace_back(fio::trim_right(r));
  EXPECT_EQ(got, want);
}

// LF, CRLF and a lone CR each end a record, and a run of CRs closed by an LF ("a\r\r\nb") ends
// just one; CRLF followed by a lone CR gives an empty record between; a last record without an end
// still counts, and an empty file gives none.
INSTANTIATE_TEST_SUITE_P(
    Terminators, LineEndTest,
    testing::Values(LineEndCase{"a\nb\n", {"a", "b"}}, LineEndCase{"a\r\nb\r\n", {"a", "b"}},
                    LineEndCase{"a\rb\r", {"a", "b"}}, LineEndCase{"a\r\r\nb", {"a", "b"}},
                    LineEndCase{"x\r\r\r\ny\n", {"x", "y"}}, LineEndCase{"a\n\nb", {"a", "", "b"}},
                    LineEndCase{"a\r\n\r\nb\r\n", {"a", "", "b"}},
                    LineEndCase{"a\r\n\rb", {"a", "", "b"}}, LineEndCase{"\n", {""}},
                    LineEndCase{"", {}}, LineEndCase{"last", {"last"}},
                    LineEndCase{"  spaced  \n", {"  spaced  "}},
                    LineEndCase{"tab\there\n", {"tab\there"}},
                    LineEndCase{"1944  *******\r\n1945 3.2260\r\n",
                                {"1944  *******", "1945 3.2260"}}));

// ---------------------------------------------------------------------------
// External files: backspace, end of file, writing

class ExternalFileTest : public testing::Test {
 protected:
  // Units 21 and 22 are program-wide, so each test disconnects them; closing a unit that is not
  // connected does nothing.
  void TearDown() override {
    fio::close_unit(21);
    fio::close_unit(22);
  }
  // Each file a test opens lives in this temporary folder.
  TempDir dir_;
};

TEST_F(ExternalFileTest, BackspaceAfterErrorRereadsTheRecord) {
  fio::open_old(21, dir_.file("d.txt", "12\nabc\n34\n"));
  fio::FileUnit& u = fio::external(21);
  std::int32_t v = 0;
  EXPECT_EQ(fio::read_formatted(u, "(i3)", {v}, Handles::error), Outcome::ok);
  EXPECT_EQ(v, 12);
  // "abc" is no integer; with errors handled the read returns error, and the backspace steps back
  // to that same record so (a3) can take it as text.
  EXPECT_EQ(fio::read_formatted(u, "(i3)", {v}, Handles::error), Outcome::error);
  fio::backspace_unit(21);
  fio::Text<3> t;
  EXPECT_EQ(fio::read_formatted(u, "(a3)", {t}, Handles::error), Outcome::ok);
  EXPECT_EQ(t.view(), "abc");
  EXPECT_EQ(fio::read_formatted(u, "(i3)", {v}, Handles::error), Outcome::ok);
  EXPECT_EQ(v, 34);
}

// The line of the record read last: counted by every record, a multi-record
// statement included; a step back un-counts one; the end of the file and a
// step back after it leave the count.
TEST_F(ExternalFileTest, LinesAreCountedAndABackspaceUncountsOne) {
  fio::open_old(21, dir_.file("d.txt", "a\n\n1\n2\n3\n"));
  fio::FileUnit& u = fio::external(21);
  fio::Text<1> t;
  std::int32_t a = 0, b = 0;
  EXPECT_EQ(u.line(), 0);
  fio::read_formatted(u, "(a)", {t}, Handles::both);
  EXPECT_EQ(u.line(), 1);
  EXPECT_EQ(fio::read_list(u, {a}, Handles::both), Outcome::ok);  // passes over the empty line 2
  EXPECT_EQ(u.line(), 3);
  EXPECT_EQ(fio::read_formatted(u, "(i1/i1)", {a, b}, Handles::both), Outcome::ok);
  EXPECT_EQ(u.line(), 5);
  u.backspace();
  EXPECT_EQ(u.line(), 4);
  fio::read_formatted(u, "(a)", {t}, Handles::both);
  EXPECT_EQ(fio::read_formatted(u, "(a)", {t}, Handles::both), Outcome::end_of_file);
  EXPECT_EQ(u.line(), 5);
  u.backspace();
  EXPECT_EQ(u.line(), 5);
  // Connecting unit 21 to another file starts its count again at 0; u still refers to the unit.
  fio::open_old(21, dir_.file("e.txt", "x\n"));
  EXPECT_EQ(u.line(), 0);
}

// A handled condition is kept on the unit: what was wrong and the column
// where the failing value starts (0 at the end of the file).
TEST_F(ExternalFileTest, AHandledConditionKeepsItsProblemAndColumn) {
  // (2i4) cuts "  12  1x" into "  12" and "  1x"; the second field starts at column 5. In " 7,  z9
  // 4" the list read takes 7, passes the comma and fails at "z9" in column 6.
  fio::open_old(21, dir_.file("d.txt", "  12  1x\n 7,  z9 4\n"));
  fio::FileUnit& u = fio::external(21);
  std::int32_t a = 0, b = 0;
  EXPECT_EQ(fio::read_formatted(u, "(2i4)", {a, b}, Handles::both), Outcome::error);
  EXPECT_EQ(u.condition_column(), 5u);
  EXPECT_EQ(u.condition_problem(), "\"1x\" is not an integer");
  EXPECT_EQ(fio::read_list(u, {a, b}, Handles::both), Outcome::error);
  EXPECT_EQ(u.condition_column(), 6u);
  EXPECT_EQ(fio::read_list(u, {a}, Handles::both), Outcome::end_of_file);
  EXPECT_EQ(u.condition_column(), 0u);
  EXPECT_EQ(u.condition_problem(), "end of file");
}

TEST_F(ExternalFileTest, BackspaceAfterNormalReads) {
  fio::open_old(21, dir_.file("d.txt", "a\nb\nc\n"));
  fio::FileUnit& u = fio::external(21);
  fio::Text<1> t;
  fio::read_formatted(u, "(a)", {t}, Handles::both);
  fio::read_formatted(u, "(a)", {t}, Handles::both);
  EXPECT_EQ(t.view(), "b");
  fio::backspace_unit(21);
  EXPECT_EQ(fio::read_formatted(u, "(a)", {t}, Handles::both), Outcome::ok);
  EXPECT_EQ(t.view(), "b");
  EXPECT_EQ(fio::read_formatted(u, "(a)", {t}, Handles::both), Outcome::ok);
  EXPECT_EQ(t.view(), "c");
}

TEST_F(ExternalFileTest, BackspaceAfterMultiRecordStatementStepsBackOneRecord) {
  fio::open_old(21, dir_.file("d.txt", "1\n2\n3\n"));
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(fio::read_formatted(fio::external(21), "(i1/i1)", {a, b}, Handles::both), Outcome::ok);
  fio::backspace_unit(21);
  EXPECT_EQ(fio::read_formatted(fio::external(21), "(i1)", {c}, Handles::both), Outcome::ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 2);
}

TEST_F(ExternalFileTest, BackspaceBeforeAnyReadStaysAtTheStart) {
  fio::open_old(21, dir_.file("d.txt", "first\nsecond\n"));
  fio::backspace_unit(21);
  fio::Text<6> t;
  EXPECT_EQ(fio::read_formatted(fio::external(21), "(a)", {t}, Handles::both), Outcome::ok);
  // The backspace at the start leaves the position alone, and Text<6> pads "first" with one blank.
  EXPECT_EQ(t.view(), "first ");
}

// A read that meets the end of the file in a statement handling only errors
// returns `error`; after backspacing, the same read meets the end again.
TEST_F(ExternalFileTest, BackspaceAtEndOfFileStaysAtTheEnd) {
  struct Case {
    const char* bytes;
  };
  // A final LF, no line end at all, and a final CRLF must all behave alike at the end.
  const Case cases[] = {{"1\n"}, {"1"}, {"1\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    fio::open_old(21, dir_.file("e.txt", c.bytes));
    fio::FileUnit& u = fio::external(21);
    std::int32_t v = 0;
    EXPECT_EQ(fio::read_list(u, {v}, Handles::error), Outcome::ok);
    EXPECT_EQ(v, 1);
    // With only errors handled, the end of the file comes back as error.
    EXPECT_EQ(fio::read_list(u, {v}, Handles::error), Outcome::error);
    fio::backspace_unit(21);
    EXPECT_EQ(fio::read_list(u, {v}, Handles::error), Outcome::error);
    fio::backspace_unit(21);
    // With the end handled, the same position gives end_of_file for a list read and a formatted
    // read alike.
    EXPECT_EQ(fio::read_list(u, {v}, Handles::end), Outcome::end_of_file);
    EXPECT_EQ(fio::read_formatted(u, "(i3)", {v}, Handles::both), Outcome::end_of_file);
    // Closing each time lets the next case open its file on a unit that is not connected.
    fio::close_unit(21);
  }
}

TEST_F(ExternalFileTest, ListReadCrossesBlankLines) {
  fio::open_old(21, dir_.file("d.txt", "\n\n 5\n\n 6 7\n8\n"));
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(fio::read_list(fio::external(21), {a, b}, Handles::both), Outcome::ok);
  EXPECT_EQ(fio::read_list(fio::external(21), {c}, Handles::both), Outcome::ok);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(c, 8);
}

TEST_F(ExternalFileTest, NameMayCarryTrailingBlanks) {
  // The Text<80> pads the path with blanks; open_old still finds the file, so trailing blanks of a
  // name are ignored.
  fio::Text<80> name(dir_.file("n.txt", "HBM01A\n"));
  fio::open_old(21, name.view());
  EXPECT_TRUE(fio::external(21).is_open());
  fio::Text<8> t;
  EXPECT_EQ(fio::read_formatted(fio::external(21), "(a)", {t}, Handles::both), Outcome::ok);
  EXPECT_EQ(t.view(), "HBM01A  ");
}

TEST_F(ExternalFileTest, ClosingAnUnconnectedUnitDoesNothing) {
  fio::close_unit(22);
  fio::close_unit(22);
  EXPECT_FALSE(fio::external(22).is_open());
  fio::open_old(22, dir_.file("c.txt", "x\n"));
  EXPECT_TRUE(fio::external(22).is_open());
  fio::close_unit(22);
  EXPECT_FALSE(fio::external(22).is_open());
}

TEST_F(ExternalFileTest, WritesLineByLine) {
  const std::string path = dir_.path("out.txt");
  // open_new reports failure by returning false; ASSERT keeps the writes from running on a unit
  // that is not open.
  ASSERT_TRUE(fio::open_new(22, path));
  fio::FileUnit& u = fio::external(22);
  fio::write_formatted(u, "(1x,i3)", {5});
  fio::write_list(u, {2.5f});
  // The $ leaves the record open, so the next statement continues the same line: " ab" and " cd"
  // make " ab cd".
  fio::write_formatted(u, "(1x,'ab',$)");
  fio::write_formatted(u, "(1x,'cd')");
  // f7.4 writes 0.0625 as " 0.0625"; 1x adds a blank, and the group 2(a,f8.6) repeats, each time a
  // tab and then an eight-column value such as "0.500000".
  fio::write_formatted(u, "(f7.4,1x,2(a,f8.6))", {0.0625, "\t", 0.5, "\t", 0.25});
  fio::close_unit(22);
  EXPECT_EQ(file_text(path), "   5\n   2.50000\n ab cd\n 0.0625 \t0.500000\t0.250000\n");
}

TEST_F(ExternalFileTest, OpenNewOverwrites) {
  // open_new truncates the existing file, so none of the longer old text is left.
  const std::string path = dir_.file("old.txt", "old contents that are long\n");
  ASSERT_TRUE(fio::open_new(22, path));
  fio::write_formatted(fio::external(22), "('new')");
  fio::close_unit(22);
  EXPECT_EQ(file_text(path), "new\n");
}

TEST_F(ExternalFileTest, OpenNewInMissingFolderFails) {
  // A file that cannot be created gives false; the program goes on.
  EXPECT_FALSE(fio::open_new(22, dir_.path("no-such-folder/out.txt")));
}

TEST_F(ExternalFileTest, FileUnitOpenedDirectly) {
  // A FileUnit can be used on its own, with no unit number; open_read on a missing file returns
  // false instead of ending the program.
  fio::FileUnit u;
  ASSERT_TRUE(u.open_read(dir_.file("f.txt", "  1.5  2.5\n")));
  float a = 0, b = 0;
  EXPECT_EQ(fio::read_list(u, {a, b}, Handles::both), Outcome::ok);
  EXPECT_FLOAT_EQ(a, 1.5f);
  EXPECT_FLOAT_EQ(b, 2.5f);
  EXPECT_EQ(fio::read_list(u, {a}, Handles::both), Outcome::end_of_file);
  u.close();
  EXPECT_FALSE(u.is_open());
  EXPECT_FALSE(u.open_read(dir_.path("missing.txt")));
}

// ---------------------------------------------------------------------------
// Each console keeps its own state

// A pipe whose read end is a stdio stream holding `bytes`: a stream that
// cannot seek, like a terminal or piped input.
class PipeInput {
 public:
  // All bytes are written before any read, and the write end is closed, so the reader meets the
  // end of file right after them.
  explicit PipeInput(std::string_view bytes) {
    int fds[2] = {-1, -1};
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    in_ = fdopen(fds[0], "r");
  }
  // Closing the stdio stream also closes the pipe's read end.
  ~PipeInput() {
    if (in_ != nullptr) std::fclose(in_);
  }
  // Copies are refused so that only one object ever closes the stream.
  PipeInput(const PipeInput&) = delete;
  PipeInput& operator=(const PipeInput&) = delete;
  std::FILE* in() const { return in_; }

 private:
  std::FILE* in_ = nullptr;
};

// On a stream that cannot seek, a run of carriage returns not closed by a
// line feed owes empty records to the next reads of that console, and of
// no other: a second console reading meanwhile gets its own lines.
TEST(ConsoleState, EmptyRecordsOwedBelongToTheirConsole) {
  // Three CRs with no LF after them: the first ends "a", the next two end two empty records, and
  // the LF ends "b".
  PipeInput first("a\r\r\rb\n");
  PipeInput second("x\ny\n");
  // Both consoles write to one scratch file; only their reads are checked here.
  std::FILE* sink = std::tmpfile();
  fio::ConsoleUnit one(first.in(), sink);
  fio::ConsoleUnit two(second.in(), sink);
  std::string record;
  // The reads of one and two take turns, so the empty records owed to one must not reach two,
  // which gets "x" and "y" in between.
  ASSERT_TRUE(one.read_record(record));
  EXPECT_EQ(record, "a");
  ASSERT_TRUE(two.read_record(record));
  EXPECT_EQ(record, "x");
  ASSERT_TRUE(one.read_record(record));
  EXPECT_EQ(record, "");
  ASSERT_TRUE(two.read_record(record));
  EXPECT_EQ(record, "y");
  ASSERT_TRUE(one.read_record(record));
  EXPECT_EQ(record, "");
  ASSERT_TRUE(one.read_record(record));
  EXPECT_EQ(record, "b");
  // Each console reports the end of its own input by returning false.
  EXPECT_FALSE(one.read_record(record));
  EXPECT_FALSE(two.read_record(record));
  std::fclose(sink);
}

// The error-stream unit is one unit of the program, apart from the console,
// and writes to the error stream.
TEST(ErrorStreamDeathTest, IsOneUnitWritingToStandardError) {
  // Each call returns the same object, distinct from the console unit.
  EXPECT_EQ(&fio::error_stream(), &fio::error_stream());
  EXPECT_NE(static_cast<fio::Unit*>(&fio::error_stream()), static_cast<fio::Unit*>(&fio::console()));
  // The child process flushes stderr itself before exit, because the pattern must see both whole
  // lines: the list output with its leading blank, and 1x followed by i3 of 12, giving "  12
  // lines".
  EXPECT_EXIT(
      {
        fio::write_list(fio::error_stream(), {"Program terminating"});
        fio::write_formatted(fio::error_stream(), "(1x,i3,' lines')", {12});
        std::fflush(stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^ Program terminating\n  12 lines\n$");
}

// ---------------------------------------------------------------------------
// Conditions that the statement does not handle end the program: status 2
// and one diagnostic line on the error stream naming operation, unit and
// problem.

struct UnhandledCase {
  // Printed by PrintTo as the name of the case.
  const char* name;
  // A lambda with no captures, run in the child process of the death test.
  void (*statement)();
  const char* diagnostic;  // regular expression
};

// Shows only the case name, not the function pointer.
void PrintTo(const UnhandledCase& c, std::ostream* os) { *os << c.name; }

class UnhandledDeathTest : public testing::TestWithParam<UnhandledCase> {};

TEST_P(UnhandledDeathTest, EndsTheProgram) {
  const UnhandledCase& c = GetParam();
  // The child must end with status 2, and its stderr must match the case's pattern.
  EXPECT_EXIT(c.statement(), testing::ExitedWithCode(2), c.diagnostic);
}

// The ScratchConsole lives only inside this call; with the error or end left unhandled, the
// program ends in read_list.
void console_reads_int(const char* typed, Handles handles) {
  ScratchConsole console(typed);
  std::int32_t v = 0;
  fio::read_list(console.unit(), {v}, handles);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, UnhandledDeathTest,
    testing::Values(
        UnhandledCase{"letters_for_a_menu_number",
                      [] { console_reads_int("abc\n", Handles::none); },
                      "^varnelo: read error on console: [^\n]*abc[^\n]*\n?$"},
        UnhandledCase{"fraction_for_an_integer",
                      [] { console_reads_int("3.5\n", Handles::none); },
                      "varnelo: read error on console: .*3\\.5"},
        UnhandledCase{"error_when_only_end_is_handled",
                      [] { console_reads_int("abc\n", Handles::end); },
                      "varnelo: read error on console: .*abc"},
        UnhandledCase{"end_of_input_unhandled",
                      [] { console_reads_int("", Handles::none); },
                      "varnelo: read .*console.*(end|EOF)"},
        UnhandledCase{"formatted_field_not_a_number",
                      [] {
                        // The internal unit reads from the string "x1"; only the end is handled,
                        // so the bad field ends the program.
                        fio::InternalUnit u(std::string_view("x1"));
                        std::int32_t v = 0;
                        fio::read_formatted(u, "(i3)", {v}, Handles::end);
                      },
                      "varnelo: read error on internal record: .*x1"},
        UnhandledCase{"float_out_of_range",
                      [] {
                        // 1e39 is beyond the float range; with no Handles argument the read is not
                        // handled, as the expected status 2 shows.
                        ScratchConsole console("1e39\n");
                        float v = 0;
                        fio::read_list(console.unit(), {v});
                      },
                      "varnelo: read error on console: .*1e39"},
        UnhandledCase{"read_with_malformed_format",
                      [] {
                        fio::InternalUnit u(std::string_view("123"));
                        std::int32_t v = 0;
                        // The format lacks its closing parenthesis; handling the end does not
                        // cover that.
                        fio::read_formatted(u, "(i3", {v}, Handles::end);
                      },
                      "varnelo: read error on internal record"},
        UnhandledCase{"write_with_malformed_format",
                      [] {
                        ScratchConsole console;
                        // The writer rejects this format, and nothing handles a write condition.
                        fio::write_formatted(console.unit(), "(q3)", {1});
                      },
                      "varnelo: write error on console"},
        UnhandledCase{"internal_record_too_short",
                      [] {
                        fio::Text<3> small;
                        // ref() lets the internal unit write into the Text<3>; i5 needs five
                        // columns, more than the record holds.
                        fio::InternalUnit u(small.ref());
                        fio::write_formatted(u, "(i5)", {12345});
                      },
                      "varnelo: write error on internal record"},
        UnhandledCase{"open_missing_file",
                      [] { fio::open_old(23, "/nonexistent-folder/no-such-file.rwl"); },
                      "varnelo: open .*no-such-file"}));

TEST(StopDeathTest, StopRunEndsQuietly) {
  // stop_run ends with status 0 by default or with the given status, and writes nothing to stderr.
  EXPECT_EXIT(fio::stop_run(), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(fio::stop_run(1), testing::ExitedWithCode(1), "^$");
}

}  // namespace
}  // namespace varnelo::fio_test
