// Tests of the formatted-record engine: parsing formats, formatted and
// list-directed writing and reading on the console, on files and on internal
// records, line ends, backspacing, and the handling of error and end-of-file
// conditions (including the ones that end the program).
//
// Expected values are the ones the program's dialogue and data files rely
// on, worked out by hand from the editing rules; none is taken from an
// earlier run of the code.
#include "formatted_io/formatted_io.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../fuzz/formatted_io_harness.hpp"
#include "../support/test_support.hpp"

namespace fio = varnelo::fio;
using fio::Handles;
using fio::Outcome;
using namespace varnelo::testing_support;

// Readable names in failure messages.
namespace varnelo::fio {
// gtest finds PrintTo through argument-dependent lookup, so these overloads must sit in the
// namespace of Outcome and Op. Placed anywhere else, failure messages fall back to gtest's default
// printing of the enum.
void PrintTo(Outcome o, std::ostream* os) {
  *os << (o == Outcome::ok ? "ok" : o == Outcome::error ? "error" : "end_of_file");
}
// An Op prints as its underlying integer, so a mismatch reads like "op 5". The number follows the
// order of the enumerators in the header.
void PrintTo(Op op, std::ostream* os) { *os << "op " << static_cast<int>(op); }
}  // namespace varnelo::fio

namespace {

// Used by the NotFinite field cases. They check that the word is written, not asterisks, whenever
// the field has room for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// Helpers

// A console unit that reads `input` and writes into a temporary file.
class ScratchConsole {
 public:
  // Members are initialised in declaration order and in_ and out_ are declared before unit_, so
  // both streams exist when unit_ is built from them. With no input text, the first read meets the
  // end of input.
  explicit ScratchConsole(std::string_view input = {})
      : in_(stream_with(input)), out_(std::tmpfile()), unit_(in_, out_) {}
  // Closes the two streams opened by the constructor. Copying is deleted below so that no second
  // object closes the same FILE pointers again.
  ~ScratchConsole() {
    std::fclose(in_);
    std::fclose(out_);
  }
  ScratchConsole(const ScratchConsole&) = delete;
  ScratchConsole& operator=(const ScratchConsole&) = delete;

  fio::ConsoleUnit& unit() { return unit_; }
  std::FILE* in() { return in_; }
  std::FILE* out() { return out_; }
  // Everything written so far.
  std::string written() {
    // Flushing first puts output that is still in the stream's buffer into the returned text.
    // Without it a test would see only what the buffer had already passed on.
    std::fflush(out_);
    return reached_file(out_);
  }

 private:
  // in_ supplies the typed lines; out_ collects the output in an unnamed temporary file.
  std::FILE* in_;
  std::FILE* out_;
  // Built from in_ and out_, so it is only usable while this object holds them open.
  fio::ConsoleUnit unit_;
};

// A private folder for the file tests, removed at the end.
class TempDir {
 public:
  // mkdtemp overwrites the trailing XXXXXX in place and creates the folder, so pattern must be a
  // writable buffer. The resulting unique name becomes path_.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fio-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // The error_code overload of remove_all reports failure instead of throwing, so the destructor
  // never throws.
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Creates `name` with exactly these bytes and returns its path.
  std::string file(const std::string& name, std::string_view bytes) const {
    // The file is placed inside the private folder, so tests that reuse a name such as "d.txt"
    // cannot meet files from another test.
    const std::string p = (path_ / name).string();
    // Binary mode keeps every byte as given, so "\r\n" and a lone "\r" reach the file unchanged
    // for the line-end tests. The stream is a temporary, closed at the end of this statement, so
    // the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  // Only builds the path and creates nothing. It serves output files and files that are meant to
  // be missing.
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Output of one formatted write statement on a fresh console.
std::string formatted(std::string_view format, const std::vector<fio::Out>& items) {
  // A fresh console per call means no line left open by an earlier `$` and no earlier output can
  // enter the result.
  ScratchConsole console;
  fio::write_formatted(console.unit(), format, fio::OutList(items));
  return console.written();
}

// Output of one list-directed write statement on a fresh console.
std::string listed(const std::vector<fio::Out>& items) {
  // Same as formatted(): each list-directed write starts on an empty console with no open line.
  ScratchConsole console;
  fio::write_list(console.unit(), fio::OutList(items));
  return console.written();
}

// Values of input targets. A std::string stands for a text variable of
// exactly its length, holding exactly those characters.
using Value = std::variant<std::int32_t, float, double, bool, std::string>;

// Wraps a string as the text alternative, so the case tables state text targets explicitly.
Value text(std::string s) { return Value(std::move(s)); }

// The case numbers follow the order of Value's alternatives: int32, float, double, bool, string.
// Adding or reordering alternatives must be matched here, in sentinel_for and in expect_values.
std::string describe(const Value& v) {
  switch (v.index()) {
    case 0: return "int " + std::to_string(std::get<0>(v));
    case 1: return "float " + std::to_string(std::get<1>(v));
    case 2: return "double " + std::to_string(std::get<2>(v));
    case 3: return std::get<3>(v) ? "true" : "false";
    default: return "text \"" + std::get<4>(v) + "\"";
  }
}

// Starting values of targets: different from every expected value, so that
// an untouched target shows.
Value sentinel_for(const Value& want) {
  switch (want.index()) {
    case 0: return std::int32_t{-77};
    case 1: return -7.5f;
    case 2: return -7.5;
    case 3: return !std::get<3>(want);
    default: return text(std::string(std::get<4>(want).size(), '?'));
  }
}

// Input targets built from values; the In list points into them.
class Targets {
 public:
  // The text entries point into the strings held by values_, and every result is read back through
  // values_. values_ must therefore never be resized after the loop below has built ins_.
  explicit Targets(std::vector<Value> initial) : values_(std::move(initial)) {
    for (Value& v : values_) {
      // One In per value, of the matching kind and in the same order, so target i of the statement
      // is values_[i].
      if (auto* i = std::get_if<std::int32_t>(&v)) {
        ins_.emplace_back(*i);
      } else if (auto* f = std::get_if<float>(&v)) {
        ins_.emplace_back(*f);
      } else if (auto* d = std::get_if<double>(&v)) {
        ins_.emplace_back(*d);
      } else if (auto* b = std::get_if<bool>(&v)) {
        ins_.emplace_back(*b);
      } else {
        std::string& s = std::get<std::string>(v);
        // The TextRef spans the whole string, so the target's length is exactly the string's
        // length, as Value's comment requires.
        ins_.emplace_back(fio::TextRef{s.data(), s.size()});
      }
    }
  }
  // Built from ins_ for each statement. Its text entries point into this object's strings, so the
  // Targets must outlive the read.
  fio::InList list() const { return ins_; }
  const std::vector<Value>& values() const { return values_; }

 private:
  std::vector<Value> values_;
  std::vector<fio::In> ins_;
};

// Compares the first want.size() targets with the expected values.
void expect_values(const std::vector<Value>& got, const std::vector<Value>& want) {
  // want may be shorter than got. Extra targets, supplied through ReadCase::before, exist only to
  // be read and are not checked.
  ASSERT_LE(want.size(), got.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("target " + std::to_string(i + 1) + ", expected " + describe(want[i]));
    // The alternative index is asserted before std::get, so a target of the wrong kind stops the
    // check instead of throwing bad_variant_access.
    ASSERT_EQ(got[i].index(), want[i].index());
    switch (want[i].index()) {
      // Floats and doubles use gtest's ULP-based comparison, so a value such as 0.356f parsed from
      // text still matches. Integers, logicals and texts must be exactly equal.
      case 1: EXPECT_FLOAT_EQ(std::get<1>(got[i]), std::get<1>(want[i])); break;
      case 2: EXPECT_DOUBLE_EQ(std::get<2>(got[i]), std::get<2>(want[i])); break;
      default: EXPECT_EQ(got[i], want[i]) << describe(got[i]);
    }
  }
}

// One read statement: `format` empty means list-directed.
struct ReadCase {
  // An empty format selects list-directed reading in run_read.
  std::string format;
  std::string input;
  std::vector<Value> want;          // expected values of the first targets
  // Expected return of the statement; ok unless a case says otherwise.
  Outcome outcome = Outcome::ok;
  std::vector<Value> before = {};   // starting values (default: sentinels)
  // Which conditions the statement handles; both by default.
  Handles handles = Handles::both;
};

// Shown when a parameterized case fails, so the failing format and input are named.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << (c.format.empty() ? std::string("list-directed") : "format \"" + c.format + "\"")
      << " reading \"" << c.input << "\"";
}

// A non-empty `before` wins and may hold more targets than want checks. For example, the error
// cases give one zero target and expect nothing. Otherwise each expected value gets one sentinel.
std::vector<Value> starting_values(const ReadCase& c) {
  if (!c.before.empty()) return c.before;
  std::vector<Value> v;
  for (const Value& w : c.want) v.push_back(sentinel_for(w));
  return v;
}

// Both paths receive the same targets and Handles, so a ReadCase differs between the two entry
// points only in its format.
Outcome run_read(fio::Unit& unit, const ReadCase& c, const Targets& t) {
  if (c.format.empty()) return fio::read_list(unit, t.list(), c.handles);
  return fio::read_formatted(unit, std::string_view(c.format), t.list(), c.handles);
}

// ===========================================================================
// Fixed-length texts

TEST(RecordText, AssignmentPadsOrCuts) {
  // "HBM01A" has six characters and is padded with two blanks to eight. trimmed() drops those
  // blanks again.
  fio::Text<8> name("HBM01A");
  EXPECT_EQ(name.view(), "HBM01A  ");
  EXPECT_EQ(name.trimmed(), "HBM01A");
  // A longer value is cut to the declared length, keeping the leftmost characters.
  fio::Text<3> shortText("abcdef");
  EXPECT_EQ(shortText.view(), "abc");
  // Assigning a shorter value blanks every position it does not cover.
  name = "x";
  EXPECT_EQ(name.view(), "x       ");
  EXPECT_EQ(fio::Text<4>().view(), "    ");
}

TEST(RecordText, EqualityIgnoresTrailingBlanks) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // Only trailing blanks are ignored: a trailing tab or a leading blank makes the texts differ,
  // and the empty text equals any all-blank text.
  const Case cases[] = {
      {"ab", "ab  ", true}, {"ab  ", "ab", true}, {"", "   ", true}, {"ab", "abc", false},
      {" ab", "ab", false}, {"ab", "ab\t", false}, {"", "", true}, {"a", "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fio::texts_equal(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
  // Comparing a Text with a plain string follows the same rule, so the padded "ab" equals both
  // "ab" and "ab      ".
  EXPECT_TRUE(fio::Text<8>("ab") == "ab");
  EXPECT_TRUE(fio::Text<8>("ab") == "ab      ");
  EXPECT_FALSE(fio::Text<8>("ab") == "abc");
}

TEST(RecordText, TrimAndSubstrings) {
  // Only trailing blanks go; leading and inner blanks stay.
  EXPECT_EQ(fio::trim_right("ab  "), "ab");
  EXPECT_EQ(fio::trim_right("   "), "");
  EXPECT_EQ(fio::trim_right(" a b "), " a b");
  // sub(i, j) uses 1-based inclusive positions, so sub(6, 8) of "abcdefgh" is the sixth to eighth
  // characters, "fgh".
  fio::Text<8> t("abcdefgh");
  EXPECT_EQ(t.sub(6, 8).view(), "fgh");
  EXPECT_EQ(t.sub(7, 20).view(), "gh");  // clipped to the text
  EXPECT_EQ(t.sub(1, 1).view(), "a");
  EXPECT_EQ(t.at(1), 'a');
  EXPECT_EQ(t.at(8), 'h');
  // Assigning to a substring pads with blanks or cuts to the substring's length and leaves the
  // rest of the text alone. sub(2,4) receives "XY ", and sub(2,3) receives "12" of "12345".
  t.sub(2, 4).assign("XY");
  EXPECT_EQ(t.view(), "aXY efgh");
  t.sub(2, 3).assign("12345");
  EXPECT_EQ(t.view(), "a12 efgh");
}

// ===========================================================================
// Parsing formats

// Formats of the program's own dialogue and readers, plus the run-time
// forms users type: all must parse.
class FormatParsesTest : public testing::TestWithParam<const char*> {};

// A successful parse also leaves error() empty and yields at least one node.
TEST_P(FormatParsesTest, Accepts) {
  fio::Format f;
  EXPECT_TRUE(f.parse(GetParam())) << f.error();
  EXPECT_TRUE(f.ok());
  EXPECT_TRUE(f.error().empty());
  EXPECT_FALSE(f.nodes().empty());
}

// The list includes spellings the parser must accept: blanks inside descriptors, a leading label
// "100 ", words after the closing parenthesis, a surplus ")" after the balanced one, H literals
// holding commas and blanks, quotes doubled inside literals, and a 40-character run-time text
// padded with blanks.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatParsesTest,
    testing::Values(
        "(1x,i3,' series read successfully')", "(/1x,'WARNING: ',i3,' is not a valid selection')",
        "(1x,5(1x,i3,')',1x,a))", "(1x,'[T]rue or [F]alse : ',$)", "(a8,i4,10i6)",
        "(a6,i4,T81,a8)", "(31x, 7(f4.3,i3))", "(38x, 6(f4.3,i3))", "(10x,10(f4.3,i3))",
        "(f7.4,1x,2(a,f8.6))", "(f7.4,5(a,f8.6))", "(f7.4,5(a,f9.3))", "(f7.4,1x,f8.6)",
        "(/t10,'title of data:  ',a/)", "(/1x,'  x       y       dt = ',f8.4)",
        "(2(2x,i8),t23,a)", "(2a)", "(a2)", "(a80)", "(a) ", "(i1)",
        "(a1,i2,a2,f9.4,i9,a1,i6)", "(a1,i2,a11,i9,a1,i6)", "(a1,i2,a22)",
        "(1x,'***** the value of the argument is ',/,1x,e15.8,1x,'*****')",
        "(1x,'***** fatal error--the first',/,1x,'input argument to the chsppf subroutine',/,"
        "1x,'is outside the allowable (0,1) interval *****)')",
        "(1h ,48h*****error in internal operations in the chsppf , "
        "45hsubroutine--the number of iterations exceeds ,i7)",
        "(//15x,'|************* plot options menu **************|')",
        "(/13x,'Enter plot_data file name : ',$)", "(1x,'option (continue=0) :>> ',$)",
        "(4x,'enter Response :>> ',$)", "(1x,'~~~~ Jan.19,2015 ~~~~'/)",
        "(/1x,'WARNING: File > ',a30,'<does not exist',/)", "(1x,i4,7x,f7.2)",
        "(1x,i4,7x,f7.2)                         ",  // a 40-character run-time text
        "(1x,i4,12f5.2)", "(I3,T6,I2)", "( 1 X , I 3 )", "100 (1x,i3)", "(i3) trailing words",
        "(i3))", "(bn,i4)", "(bz,f5.2)", "(sp,i3,ss,i3,s,i3)", "(1p,e10.3)", "(-1p,e10.3)",
        "(2p,f8.3)", "(i4.2)", "(e12.4e3)", "(g10.3)", "(l3)", "(1x,'prompt'$)",
        "(1x,'a'/1x,'b')", "(1x,i3:' tail')", "(t10,tl3,tr2,a)", "(10(i4,i3))",
        "(2(1x,2(i1)))", "(1x,'it''s')", "(\"say \"\"hi\"\"\")", "(4HWxYz)", "(1x,'a''')"));

// Formats that cannot be parsed: unbalanced parentheses or quotes, repeat
// counts on descriptors that take none, unknown descriptors, missing widths.
class FormatRejectedTest : public testing::TestWithParam<const char*> {};

// A refused format leaves ok() false and a non-empty error() giving the reason.
TEST_P(FormatRejectedTest, RefusesWithReason) {
  fio::Format f;
  EXPECT_FALSE(f.parse(GetParam()));
  EXPECT_FALSE(f.ok());
  EXPECT_FALSE(f.error().empty());
}

// "(1x,'a'')" fails because the doubled quote stands for one quote character, which leaves the
// literal open. "(3t10)" and "(2'ab')" put repeat counts where none are allowed. The empty and
// all-blank texts contain no format at all.
INSTANTIATE_TEST_SUITE_P(
    Malformed, FormatRejectedTest,
    testing::Values("(i3", "i3)", "((i3)", "(2(i3)", "(1x,'abc)", "(1x,\"abc)", "(1x,'abc'",
                    "(1x,'a'')", "(q5)", "(i3,j4)", "(i3,%)", "(i)", "(f.2)", "(e)", "(l)",
                    "(t)", "(2'ab')", "(3t10)", "(2tl4)", "(5hab)", "(3)", "", "   ",
                    "no parentheses"));

// The data and position descriptors a format parses into, in order.
struct NodeCase {
  const char* format;
  std::vector<fio::FormatNode> nodes;  // op, repeat, w, d, e, hasD compared
};

void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.format; }

// Defaults describe a descriptor with no decimals, exponent digits or explicit minimum; a case
// sets only what it compares.
fio::FormatNode node(fio::Op op, std::int32_t repeat, std::int32_t w, std::int32_t d = 0,
                     std::int32_t e = 0, bool hasD = false) {
  fio::FormatNode n;
  n.op = op;
  n.repeat = repeat;
  n.w = w;
  n.d = d;
  n.e = e;
  n.hasD = hasD;
  return n;
}

// Slash, dollar, colon and the blank and sign modes carry no number, so their w is not compared.
// The descriptors listed here keep a count, position or factor in w, and data descriptors keep
// their width there.
bool takes_number(fio::Op op) {
  switch (op) {
    case fio::Op::skip:
    case fio::Op::tab:
    case fio::Op::tabLeft:
    case fio::Op::tabRight:
    case fio::Op::scale:
      return true;
    default:
      return varnelo::fuzzing::is_data(op);
  }
}

class FormatNodesTest : public testing::TestWithParam<NodeCase> {};

TEST_P(FormatNodesTest, Descriptors) {
  const NodeCase& c = GetParam();
  // The constructor parses at once; ok() reports whether it succeeded.
  const fio::Format f(c.format);
  ASSERT_TRUE(f.ok()) << f.error();
  std::vector<fio::FormatNode> got;
  for (const fio::FormatNode& n : f.nodes()) {
    if (n.op != fio::Op::groupBegin && n.op != fio::Op::groupEnd && n.op != fio::Op::literal)
      got.push_back(n);
  }
  // Counts must match first, so the loop below never indexes past c.nodes.
  ASSERT_EQ(got.size(), c.nodes.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("descriptor " + std::to_string(i + 1));
    const fio::FormatNode& want = c.nodes[i];
    EXPECT_EQ(got[i].op, want.op);
    // Widths, positions, counts and scale factors; the other control
    // descriptors carry no number.
    if (takes_number(want.op)) {
      EXPECT_EQ(got[i].w, want.w);
    }
    // Repeat counts and decimals only mean something on data descriptors.
    if (varnelo::fuzzing::is_data(want.op)) {
      EXPECT_EQ(got[i].repeat, want.repeat);
      // d is compared for F, E and G, where it is always part of the descriptor, and for any case
      // that sets hasD.
      if (want.op == fio::Op::edF || want.op == fio::Op::edE || want.op == fio::Op::edG ||
          want.hasD) {
        EXPECT_EQ(got[i].d, want.d);
      }
      // For I, hasD tells "i4.2" apart from "i4", since the minimum digit count exists only when
      // written.
      if (want.op == fio::Op::edI) {
        EXPECT_EQ(got[i].hasD, want.hasD);
      }
      // Zero means the case gives no exponent width, so whatever default the parser stores for e
      // is not pinned.
      if (want.e != 0) {
        EXPECT_EQ(got[i].e, want.e);
      }
    }
  }
}

using fio::Op;
// "( 1 2 F 7 . 2 )" reads as 12f7.2 because blanks inside a format are ignored. "(2a)" gives width
// 0, an A without width. "s" gives the same signDefault as "ss". "-2p" keeps its sign in w.
INSTANTIATE_TEST_SUITE_P(
    Parsed, FormatNodesTest,
    testing::Values(
        NodeCase{"(a8,i4,10i6)", {node(Op::edA, 1, 8), node(Op::edI, 1, 4), node(Op::edI, 10, 6)}},
        NodeCase{"(2a)", {node(Op::edA, 2, 0)}},
        NodeCase{"(12f7.2)", {node(Op::edF, 12, 7, 2)}},
        NodeCase{"( 1 2 F 7 . 2 )", {node(Op::edF, 12, 7, 2)}},
        NodeCase{"(e15.8,g10.3,l1)",
                 {node(Op::edE, 1, 15, 8), node(Op::edG, 1, 10, 3), node(Op::edL, 1, 1)}},
        NodeCase{"(i4.2,e12.4e3)", {node(Op::edI, 1, 4, 2, 0, true), node(Op::edE, 1, 12, 4, 3)}},
        NodeCase{"(T81,t10,tl3,TR2,5x)",
                 {node(Op::tab, 1, 81), node(Op::tab, 1, 10), node(Op::tabLeft, 1, 3),
                  node(Op::tabRight, 1, 2), node(Op::skip, 1, 5)}},
        NodeCase{"(a6,i4,T81,a8)",
                 {node(Op::edA, 1, 6), node(Op::edI, 1, 4), node(Op::tab, 1, 81),
                  node(Op::edA, 1, 8)}},
        NodeCase{"(1x,'a'/,$)", {node(Op::skip, 1, 1), node(Op::slash, 1, 0), node(Op::dollar, 1, 0)}},
        NodeCase{"(i1:i2)", {node(Op::edI, 1, 1), node(Op::colon, 1, 0), node(Op::edI, 1, 2)}},
        NodeCase{"(bn,bz,sp,ss,s)",
                 {node(Op::blankNull, 1, 0), node(Op::blankZero, 1, 0), node(Op::signPlus, 1, 0),
                  node(Op::signDefault, 1, 0), node(Op::signDefault, 1, 0)}},
        NodeCase{"(1p,e10.3,-2p,f8.3)",
                 {node(Op::scale, 1, 1), node(Op::edE, 1, 10, 3), node(Op::scale, 1, -2),
                  node(Op::edF, 1, 8, 3)}},
        NodeCase{"(31x, 7(f4.3,i3))",
                 {node(Op::skip, 1, 31), node(Op::edF, 1, 4, 3), node(Op::edI, 1, 3)}}));

TEST(FormatParse, LiteralsKeepTheirCharacters) {
  struct Case {
    const char* format;
    std::string_view literal;  // as written in the source
    char quote;
  };
  // literal(n) returns the text as written in the format, with doubled quotes still doubled, and
  // quote is 0 for an H literal. "5hab,cd" takes exactly five characters, comma included, and a
  // parenthesis inside quotes does not close the format.
  const Case cases[] = {
      {"(1x,'it''s')", "it''s", '\''},
      {"(\"a\"\"b\")", "a\"\"b", '"'},
      {"('say \"hi\"')", "say \"hi\"", '\''},
      {"(3habc)", "abc", 0},
      {"(1h )", " ", 0},
      {"(5hab,cd)", "ab,cd", 0},
      {"(1x,'(0,1) *****)')", "(0,1) *****)", '\''},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const fio::Format f(c.format);
    ASSERT_TRUE(f.ok()) << f.error();
    // Every format here holds exactly one literal, so a literal split in two or missed altogether
    // fails the count.
    int literals = 0;
    for (const fio::FormatNode& n : f.nodes()) {
      if (n.op != Op::literal) continue;
      ++literals;
      EXPECT_EQ(f.literal(n), c.literal);
      EXPECT_EQ(n.quote, c.quote);
    }
    EXPECT_EQ(literals, 1);
  }
}

TEST(FormatParse, ReversionPointIsTheLastTopLevelGroup) {
  struct Case {
    const char* format;
    std::int32_t repeat;           // repeat count of that group; 0: whole format
    Op firstData;                  // first data descriptor inside it
  };
  // reversion() is the index of the groupBegin of the last group at the top level, or 0 when there
  // is none. In "(i1,2(f4.1),'|',i2)" it is still 2(f4.1), although i2 follows. In
  // "(i1,2(f4.1),'|',3(a,4(l1)))" it is 3(...), whose first data descriptor is A.
  const Case cases[] = {
      {"(f7.4,1x,2(a,f8.6))", 2, Op::edA},
      {"(1x,5(1x,i3,')',1x,a))", 5, Op::edI},
      {"(3(1x,2(i1)))", 3, Op::edI},
      {"(i1,2(f4.1),'|',3(a,4(l1)))", 3, Op::edA},
      {"(i1,2(f4.1),'|',i2)", 2, Op::edF},
      {"(a8,i4,10i6)", 0, Op::edA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const fio::Format f(c.format);
    ASSERT_TRUE(f.ok()) << f.error();
    const auto nodes = f.nodes();
    // Asserted first so that nodes[f.reversion()] below stays in range.
    ASSERT_LT(f.reversion(), nodes.size());
    if (c.repeat == 0) {
      EXPECT_EQ(f.reversion(), 0u);
      continue;
    }
    const fio::FormatNode& start = nodes[f.reversion()];
    EXPECT_EQ(start.op, Op::groupBegin);
    EXPECT_EQ(start.repeat, c.repeat);
    // Starts on the groupBegin itself and steps over it and over any nested group or control nodes
    // to reach the first data descriptor.
    std::size_t i = f.reversion();
    while (i < nodes.size() && !varnelo::fuzzing::is_data(nodes[i].op)) ++i;
    ASSERT_LT(i, nodes.size());
    EXPECT_EQ(nodes[i].op, c.firstData);
  }
}

TEST(FormatParse, ReparsingReplacesTheOldFormat) {
  // A second parse on the same object replaces the first. A failed parse sets an error and a later
  // good one clears it. Afterwards only the single F remains, nothing of a8, i4 or 10i6.
  fio::Format f("(a8,i4,10i6)");
  ASSERT_TRUE(f.ok());
  EXPECT_FALSE(f.parse("(i3"));
  EXPECT_FALSE(f.error().empty());
  EXPECT_TRUE(f.parse("(f4.1)"));
  EXPECT_TRUE(f.error().empty());
  std::size_t data = 0;
  for (const fio::FormatNode& n : f.nodes()) data += varnelo::fuzzing::is_data(n.op) ? 1 : 0;
  EXPECT_EQ(data, 1u);
}

// ===========================================================================
// Formatted output

struct WriteCase {
  std::string format;
  std::vector<fio::Out> items;
  std::string expected;  // everything written, line ends included
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << "format \"" << c.format << "\""; }

class FormattedWriteTest : public testing::TestWithParam<WriteCase> {};

// Compares every byte written, line ends included, so a missing or extra "\n" fails the case.
TEST_P(FormattedWriteTest, WritesExactly) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(formatted(c.format, c.items), c.expected);
}

// The two H literals of the chsppf message, 48 and 45 characters long, each ending in a blank.
const std::string kChsppf48 = "*****error in internal operations in the chsppf ";
const std::string kChsppf45 = "subroutine--the number of iterations exceeds ";

// A leading '/' writes an empty record first. A trailing '/' ends the current record and then the
// empty one, giving "\n\n". A `$` suppresses the line end, so prompts end without "\n". A narrower
// than its text writes the leftmost characters, so a1 of "   (" writes one blank. For
// "(1x,i3,...)" with 4, 1x gives a blank and i3 gives "  4".
INSTANTIATE_TEST_SUITE_P(
    Dialogue, FormattedWriteTest,
    testing::Values(
        WriteCase{"(1x,i3,' series read successfully')", {4}, "   4 series read successfully\n"},
        WriteCase{"(/1x,'WARNING: ',i3,' is not a valid selection')",
                  {12},
                  "\n WARNING:  12 is not a valid selection\n"},
        // Stops at the third i3: the list is exhausted; the 1x before it
        // leaves no trailing blank.
        WriteCase{"(1x,5(1x,i3,')',1x,a))",
                  {1, "abscdef ", 2, "bbscdef "},
                  "    1) abscdef    2) bbscdef \n"},
        WriteCase{"(1x,'[T]rue or [F]alse : ',$)", {}, " [T]rue or [F]alse : "},
        WriteCase{"(1x,'prompt'$)", {}, " prompt"},
        WriteCase{"(/t10,'title of data:  ',a/)",
                  {"TST1A   "},
                  "\n         title of data:  TST1A   \n\n"},
        WriteCase{"(/1x,'  x       y       dt = ',f8.4)",
                  {0.99f},
                  "\n   x       y       dt =   0.9900\n"},
        WriteCase{"(1x,'Input data read successfully')", {}, " Input data read successfully\n"},
        // An empty list writes the literals up to the first data descriptor.
        WriteCase{"(1x,'n =',i3,' of',i3)", {}, " n =\n"},
        WriteCase{"(1x,i3,:,' tail')", {5}, "   5\n"},
        WriteCase{"(1x,i3,' tail')", {5}, "   5 tail\n"},
        WriteCase{"(1x,'a'/1x,'b')", {}, " a\n b\n"},
        WriteCase{"(1x,'a',/)", {}, " a\n\n"},
        WriteCase{"(1x,'a'//1x,'b')", {}, " a\n\n b\n"},
        WriteCase{"(//15x,'|** menu **|')", {}, "\n\n               |** menu **|\n"},
        WriteCase{"(1x,'~~ Jan.19,2015 ~~'/)", {}, " ~~ Jan.19,2015 ~~\n\n"},
        WriteCase{"(1x,'***** fatal error--the first',/,1x,'input argument to the chsppf "
                  "subroutine',/,1x,'is outside the allowable (0,1) interval *****)')",
                  {},
                  " ***** fatal error--the first\n input argument to the chsppf subroutine\n"
                  " is outside the allowable (0,1) interval *****)\n"},
        WriteCase{"(1x,'***** the value of the argument is ',/,1x,e15.8,1x,'*****')",
                  {1.5f},
                  " ***** the value of the argument is \n  0.15000000E+01 *****\n"},
        WriteCase{"(1h ,48h*****error in internal operations in the chsppf , "
                  "45hsubroutine--the number of iterations exceeds ,i7)",
                  {10000},
                  " " + kChsppf48 + kChsppf45 + "  10000\n"},
        WriteCase{"(a1,i2,a2,f9.4,i9,a1,i6)",
                  {"   (", 3, ") ", 0.1234f, 95, "%", 1},
                  std::string(" ") + " 3" + ") " + "   0.1234" + "       95" + "%" + "     1\n"},
        WriteCase{"(a1,i2,a11,i9,a1,i6)",
                  {"   (", 12, ")   TREND  ", 99, "%", 0},
                  std::string(" ") + "12" + ")   TREND  " + "       99" + "%" + "     0\n"},
        WriteCase{"(a1,i2,a22)",
                  {"   (", 7, ")    ADD NEW frequency"},
                  "  7)    ADD NEW frequency\n"},
        WriteCase{"(f7.4,5(a,f8.6))",
                  {0.0125f, "\t", 0.5f, "\t", 0.25f},
                  " 0.0125\t0.500000\t0.250000\n"},
        WriteCase{"(8x,'Series: ',a,' Number: ',i5)",
                  {"Ti1 (%) ", 2},
                  "        Series: Ti1 (%)  Number:     2\n"}));

// First case traced: f7.4 writes " 1.5000", 1x writes a blank, and the group runs twice, over
// ("a", 0.25) and ("b", 0.5). With "c" and 0.75 left, a new record starts at 2(a,f8.6) and stops
// at the next A, which has no item. Items before the group are not repeated. t1 after t5
// overwrites column 1 without cutting the line, tl past column 1 stops at column 1, and a trailing
// 5x writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Control, FormattedWriteTest,
    testing::Values(
        // Reversion: a new record at the last top-level group.
        WriteCase{"(f7.4,1x,2(a,f8.6))",
                  {1.5, "a", 0.25, "b", 0.5, "c", 0.75},
                  " 1.5000 a0.250000b0.500000\nc0.750000\n"},
        WriteCase{"(1x,i3)", {1, 2, 3}, "   1\n   2\n   3\n"},
        WriteCase{"(2i3)", {1, 2, 3}, "  1  2\n  3\n"},
        WriteCase{"(1x,'h',2(i2))", {1, 2, 3, 4, 5}, " h 1 2\n 3 4\n 5\n"},
        WriteCase{"(2(1x,2(i1)))", {1, 2, 3, 4}, " 12 34\n"},
        WriteCase{"(2(1x,2(i1)))", {1, 2, 3, 4, 5}, " 12 34\n 5\n"},
        // Positions.
        WriteCase{"(t5,'ab')", {}, "    ab\n"},
        WriteCase{"(t5,'ab',t1,'c')", {}, "c   ab\n"},
        WriteCase{"('abcdef',tl3,'X')", {}, "abcXef\n"},
        WriteCase{"('abcdef',tl4,'XY','Z')", {}, "abXYZf\n"},
        WriteCase{"('ab',tr3,'c')", {}, "ab   c\n"},
        WriteCase{"('abc',tl10,'X')", {}, "Xbc\n"},
        WriteCase{"(t10,'a',t3,'b')", {}, "  b      a\n"},
        WriteCase{"('abcdef',t3,'XY')", {}, "abXYef\n"},
        WriteCase{"(2x,'a')", {}, "  a\n"},
        WriteCase{"('a',5x)", {}, "a\n"},
        WriteCase{"(T3,'x',t1,'y')", {}, "y x\n"},
        // Literals.
        WriteCase{"(3habc)", {}, "abc\n"},
        WriteCase{"(1x,5hab,cd)", {}, " ab,cd\n"},
        WriteCase{"(4HWxYz)", {}, "WxYz\n"},
        WriteCase{"(1h ,i2)", {7}, "  7\n"},
        WriteCase{"(1x,'it''s')", {}, " it's\n"},
        WriteCase{"(\"a\"\"b\")", {}, "a\"b\n"},
        WriteCase{"('say \"hi\"')", {}, "say \"hi\"\n"},
        WriteCase{"(\"it's\")", {}, "it's\n"},
        WriteCase{"(1x,'a''')", {}, " a'\n"},
        // Spelling of the format itself.
        WriteCase{"( 1X , I 3 )", {5}, "   5\n"},
        WriteCase{"100 (1x,i3)", {5}, "   5\n"},
        WriteCase{"(1x,i3) trailing words", {5}, "   5\n"},
        WriteCase{"(1x,i4,7x,f7.2)                         ",
                  {1901, 12.5f},
                  " 1901         12.50\n"},
        // Texts and logicals.
        WriteCase{"(a8)", {"HBM01A"}, "  HBM01A\n"},
        WriteCase{"(a3)", {"HBM01A"}, "HBM\n"},
        WriteCase{"(a)", {"ab      "}, "ab      \n"},
        WriteCase{"(2a)", {"ab", "cd"}, "abcd\n"},
        WriteCase{"(l3)", {true}, "  T\n"},
        WriteCase{"(l1,l2)", {false, true}, "F T\n"}));

// One value under one descriptor: the field as written.
struct FieldCase {
  const char* format;
  fio::Out value;
  std::string field;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.format << " -> \"" << c.field << '"'; }

class NumberFieldTest : public testing::TestWithParam<FieldCase> {};

// The field is followed by "\n" because the one-item format ends its record.
TEST_P(NumberFieldTest, Edits) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(formatted(c.format, {c.value}), c.field + "\n");
}

// i3 of 1000 needs four characters, so the field is all asterisks. i4.3 of -7 is "-007", while
// i3.3 of -7 would need four characters. i11 holds the most negative 32-bit value exactly and i10
// cannot. Under SP the plus sign counts toward the width, so i2 of 10 overflows.
INSTANTIATE_TEST_SUITE_P(
    Integer, NumberFieldTest,
    testing::Values(FieldCase{"(i3)", 1000, "***"}, FieldCase{"(i3)", -99, "-99"},
                    FieldCase{"(i3)", -100, "***"}, FieldCase{"(i3)", 0, "  0"},
                    FieldCase{"(i1)", 0, "0"}, FieldCase{"(i5)", 12345, "12345"},
                    FieldCase{"(i6)", -12345, "-12345"}, FieldCase{"(i4.3)", 7, " 007"},
                    FieldCase{"(i4.3)", -7, "-007"}, FieldCase{"(i3.3)", -7, "***"},
                    FieldCase{"(i4.0)", 0, "    "},
                    FieldCase{"(i11)", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
                    FieldCase{"(i10)", std::numeric_limits<std::int32_t>::min(), "**********"},
                    FieldCase{"(i10)", std::numeric_limits<std::int32_t>::max(), "2147483647"},
                    FieldCase{"(sp,i4)", 5, "  +5"}, FieldCase{"(sp,i2)", 10, "**"},
                    FieldCase{"(sp,i3)", -5, " -5"},
                    // Iw.0 of zero is all blanks whatever the sign mode.
                    FieldCase{"(sp,i3.0)", 0, "   "}, FieldCase{"(sp,i1.0)", 0, " "}));

// f5.1 of 99.96 rounds to 100.0, which fits five characters but not f4.1. f3.2 of 0.99 drops the
// leading zero to make ".99". f3.2 of -0.5 would need "-.50", four characters. 2p multiplies by
// 100 before editing, so 1.5 becomes 150.000. f3.0 of 2.5 rounds to "3.", keeping the point with
// no fraction digits.
INSTANTIATE_TEST_SUITE_P(
    Fixed, NumberFieldTest,
    testing::Values(
        // To nearest, ties away from zero.
        FieldCase{"(f4.2)", 0.125, "0.13"}, FieldCase{"(f4.2)", 0.125f, "0.13"},
        FieldCase{"(f5.2)", -0.125, "-0.13"}, FieldCase{"(f5.2)", 0.375, " 0.38"},
        FieldCase{"(f3.0)", 2.5, " 3."}, FieldCase{"(f4.0)", -2.5, " -3."},
        FieldCase{"(f3.0)", 0.5, " 1."}, FieldCase{"(f4.1)", 0.25, " 0.3"},
        FieldCase{"(f4.1)", -0.25, "-0.3"}, FieldCase{"(f5.1)", -0.05, " -0.1"},
        FieldCase{"(f5.2)", 2.675, " 2.67"},  // 2.675 is stored just below the tie
        FieldCase{"(f4.1)", 0.35, " 0.3"},    // likewise 0.35
        FieldCase{"(f4.1)", 0.35f, " 0.3"},
        // A negative value that rounds to zero has no minus sign.
        FieldCase{"(f5.1)", -0.04, "  0.0"}, FieldCase{"(f5.1)", -0.04f, "  0.0"},
        FieldCase{"(f5.1)", -0.0, "  0.0"}, FieldCase{"(f6.3)", -0.0004, " 0.000"},
        // The zero before the point only when there is room.
        FieldCase{"(f4.2)", 0.99, "0.99"}, FieldCase{"(f3.2)", 0.99, ".99"},
        FieldCase{"(f4.2)", -0.5, "-.50"}, FieldCase{"(f5.2)", -0.5, "-0.50"},
        FieldCase{"(f8.4)", 0.99f, "  0.9900"}, FieldCase{"(f2.0)", 0.4, "0."},
        // Too wide for the field.
        FieldCase{"(f3.2)", -0.5, "***"}, FieldCase{"(f4.1)", 100.0, "****"},
        FieldCase{"(f5.1)", 99.96, "100.0"}, FieldCase{"(f4.1)", 99.96, "****"},
        FieldCase{"(f3.1)", -1.0, "***"}, FieldCase{"(f10.3)", 1e9, "**********"},
        // Wide fields and many decimals.
        FieldCase{"(f25.2)", 1e20, " 100000000000000000000.00"},
        FieldCase{"(f12.9)", 1.0 / 3.0, " 0.333333333"},
        FieldCase{"(f20.15)", 0.1, "   0.100000000000000"},
        FieldCase{"(f7.2)", 1950.0f, "1950.00"}, FieldCase{"(f9.4)", 0.1234f, "   0.1234"},
        FieldCase{"(sp,f5.1)", 1.25, " +1.3"}, FieldCase{"(2p,f8.3)", 1.5, " 150.000"}));

// 1234.5 in e12.4 is the tie 0.12345, rounded away from zero to 0.1235. 9.9996 in e10.3 rounds up
// to the next power, so the exponent becomes +02. A three-digit exponent drops the letter:
// "0.100+101". 1p moves one digit before the point and lowers the exponent by one: "1.235E+03".
// e6.3 would need nine characters and gets six asterisks.
INSTANTIATE_TEST_SUITE_P(
    Exponent, NumberFieldTest,
    testing::Values(
        FieldCase{"(e12.4)", 1234.5, "  0.1235E+04"}, FieldCase{"(e12.4)", 1234.4, "  0.1234E+04"},
        FieldCase{"(e10.3)", 0.0, " 0.000E+00"}, FieldCase{"(e10.3)", -0.5, "-0.500E+00"},
        FieldCase{"(e9.3)", 1.0, "0.100E+01"}, FieldCase{"(e10.3)", 9.9996, " 0.100E+02"},
        FieldCase{"(e10.3)", 1e-5, " 0.100E-04"}, FieldCase{"(e10.3)", -0.0004, "-0.400E-03"},
        FieldCase{"(e10.3)", 1e100, " 0.100+101"}, FieldCase{"(e10.3)", 1e-100, " 0.100E-99"},
        FieldCase{"(e10.3)", 1.5e-101, " 0.150-100"},
        FieldCase{"(e12.4e3)", 1234.5, " 0.1235E+004"}, FieldCase{"(e6.3)", 1.0, "******"},
        FieldCase{"(1p,e10.3)", 1234.5, " 1.235E+03"},
        FieldCase{"(e15.8)", 1.5f, " 0.15000000E+01"},
        FieldCase{"(e12.5)", 0.1f, " 0.10000E+00"}));

INSTANTIATE_TEST_SUITE_P(
    General, NumberFieldTest,
    testing::Values(FieldCase{"(g10.3)", 1.0, "  1.00    "}, FieldCase{"(g10.3)", 123.0, "  123.    "},
                    FieldCase{"(g10.3)", 0.5, " 0.500    "}, FieldCase{"(g10.3)", -1.0, " -1.00    "},
                    FieldCase{"(g12.4)", 3.14159, "   3.142    "},
                    FieldCase{"(g10.3)", 1000.0, " 0.100E+04"},
                    FieldCase{"(g10.3)", 0.05, " 0.500E-01"},
                    // Fields too narrow for the F form and its trailing
                    // blanks: still exactly w characters, and the number
                    // never silently disappears.
                    FieldCase{"(g5.1)", 1.0, "*    "}, FieldCase{"(g4.1)", 0.5, "****"},
                    FieldCase{"(g3.1)", 0.5, "***"}, FieldCase{"(g2.1)", 5.0, "**"},
                    FieldCase{"(g1.1)", 0.0, "*"}, FieldCase{"(g6.1e4)", 6.7, "******"}));

// Not-a-number and infinities: the words when the field has room for them,
// asterisks only when even "NaN" or "Inf" does not fit.
INSTANTIATE_TEST_SUITE_P(
    NotFinite, NumberFieldTest,
    testing::Values(
        FieldCase{"(f8.2)", kNaN, "     NaN"}, FieldCase{"(f3.0)", kNaN, "NaN"},
        FieldCase{"(f2.0)", kNaN, "**"}, FieldCase{"(f8.2)", kInf, "Infinity"},
        FieldCase{"(f7.2)", kInf, "    Inf"}, FieldCase{"(f3.1)", kInf, "Inf"},
        FieldCase{"(f2.1)", kInf, "**"}, FieldCase{"(f4.1)", -kInf, "-Inf"},
        FieldCase{"(f3.1)", -kInf, "***"}, FieldCase{"(f9.1)", -kInf, "-Infinity"},
        FieldCase{"(f10.2)", -kInf, " -Infinity"}, FieldCase{"(f8.1)", -kInf, "    -Inf"},
        FieldCase{"(e12.3)", kNaN, "         NaN"}, FieldCase{"(g10.3)", kInf, "  Infinity"},
        FieldCase{"(e8.1)", -kInf, "    -Inf"},
        FieldCase{"(f6.1)", std::numeric_limits<float>::quiet_NaN(), "   NaN"},
        FieldCase{"(f9.2)", std::numeric_limits<float>::infinity(), " Infinity"}));

// A scale factor that pushes a finite value beyond the double range: the
// field is too narrow for it like any other large value. Run in a child
// process so that a crash fails only this test.
TEST(FormattedWriteDeathTest, ScaledValueBeyondRangeGivesAsterisks) {
  struct Case {
    const char* format;
    double value;
    const char* field;
  };
  // Once scaled, each value leaves the double range: 1.0e307 times 100 and 1.0 times 10**400 are
  // too large and give asterisks. -400p scales 5.0 to zero, so the field holds "   0.0".
  const Case cases[] = {{"(2p,f10.1)", 1.0e307, "**********"},
                        {"(1p,f6.1)", -1.7e308, "******"},
                        {"(400p,f10.1)", 1.0, "**********"},
                        {"(2p,f10.1)", 1.0e300, "**********"},
                        {"(-400p,f6.1)", 5.0, "   0.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // The block runs in a child process and exits 0 only when the output matches. A wrong field
    // and a crash both fail, and SCOPED_TRACE names the format.
    EXPECT_EXIT(
        {
          const std::string got = formatted(c.format, {c.value});
          std::exit(got == std::string(c.field) + "\n" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(FormattedWrite, ArraysAndSubstrings) {
  // An array item stands for one item per element: 3f5.1 takes all three floats, and 10i6 stops
  // after the four ints supplied.
  const float values[] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(formatted("(3f5.1)", {fio::Out::floats(values)}), "  1.0  2.0  3.0\n");
  const std::int32_t counts[] = {176, 198, 164, 188};
  EXPECT_EQ(formatted("(a8,i4,10i6)", {"HBM01A  ", 1940, fio::Out::ints(counts)}),
            "HBM01A  1940   176   198   164   188\n");
  const double pair[] = {0.5, -0.25};
  EXPECT_EQ(formatted("(2f6.2)", {fio::Out::doubles(pair)}), "  0.50 -0.25\n");
  // A substring writes only its own characters: sub(6,8) gives "fgh".
  fio::Text<8> name("abcdefgh");
  EXPECT_EQ(formatted("(a)", {name.sub(6, 8)}), "fgh\n");
  EXPECT_EQ(formatted("(a)", {name}), "abcdefgh\n");
}

TEST(FormattedWrite, PreparsedFormatServesManyStatements) {
  // One parsed Format serves two statements. Each statement starts again at the first descriptor,
  // and in the second i3 of 1000 overflows to "***".
  const fio::Format f("(1x,i3,')',1x,a)");
  ASSERT_TRUE(f.ok());
  ScratchConsole console;
  const std::vector<fio::Out> first{1, "abscdef "};
  const std::vector<fio::Out> second{1000, "x"};
  fio::write_formatted(console.unit(), f, fio::OutList(first));
  fio::write_formatted(console.unit(), f, fio::OutList(second));
  EXPECT_EQ(console.written(), "   1) abscdef \n ***) x\n");
}

// A `$` leaves the line open; the next output to the unit continues it.
TEST(FormattedWrite, DollarKeepsTheLineOpen) {
  // The list write after the second `$` also continues the open line and adds its own leading
  // blank, giving " n =    5".
  ScratchConsole console;
  fio::write_formatted(console.unit(), "(1x,'Enter : ',$)");
  EXPECT_EQ(console.written(), " Enter : ");
  fio::write_formatted(console.unit(), "(i3)", {42});
  EXPECT_EQ(console.written(), " Enter :  42\n");
  fio::write_formatted(console.unit(), "(1x,'n = ',$)");
  fio::write_list(console.unit(), {5});
  EXPECT_EQ(console.written(), " Enter :  42\n n =    5\n");
}

// Internal records: written from position 1 and padded with blanks.
struct InternalWriteCase {
  std::size_t length;
  const char* format;
  std::vector<fio::Out> items;
  std::string expected;
};

void PrintTo(const InternalWriteCase& c, std::ostream* os) { *os << c.format; }

class InternalWriteTest : public testing::TestWithParam<InternalWriteCase> {};

TEST_P(InternalWriteTest, FillsTheWholeText) {
  const InternalWriteCase& c = GetParam();
  // Prefilled with 'x' so that any position the write does not reach would show. Every case
  // expects blanks there instead.
  std::string buffer(c.length, 'x');
  fio::InternalUnit unit(fio::TextRef{buffer.data(), buffer.size()});
  fio::write_formatted(unit, c.format, fio::OutList(c.items));
  EXPECT_EQ(buffer, c.expected);
}

// i4 of 42 fills "  42" and then eight blanks. t5 moves beyond what was written, and both the gap
// and the tail become blanks.
INSTANTIATE_TEST_SUITE_P(
    Records, InternalWriteTest,
    testing::Values(InternalWriteCase{12, "(i4)", {42}, "  42        "},
                    InternalWriteCase{5, "(i5)", {12345}, "12345"},
                    InternalWriteCase{8, "(a2)", {"ab"}, "ab      "},
                    InternalWriteCase{4, "(f4.1)", {1.25}, " 1.3"},
                    InternalWriteCase{6, "('ab',t5,'c')", {}, "ab  c "}));

// The chronology format is built by writing two i2 values into blank parts of a template.
// Positions 2-3 receive the skip count and positions 6-7 the pair count, so 6 becomes " 6". Each
// InternalUnit covers only its two characters, so the rest of the template is kept.
TEST(InternalWrite, AssemblesTheChronologyFormat) {
  struct Case {
    std::int32_t skip, pairs;
    const char* expected;
  };
  const Case cases[] = {{38, 6, "(38x, 6(f4.3,i3))"}, {10, 10, "(10x,10(f4.3,i3))"},
                        {73, 1, "(73x, 1(f4.3,i3))"}};
  for (const Case& c : cases) {
    fio::Text<17> tmpl("(  x,  (f4.3,i3))");
    fio::InternalUnit first(tmpl.sub(2, 3));
    fio::write_formatted(first, "(i2)", {c.skip});
    fio::InternalUnit second(tmpl.sub(6, 7));
    fio::write_formatted(second, "(i2)", {c.pairs});
    EXPECT_EQ(tmpl.view(), c.expected);
  }
}

TEST(InternalWrite, ListDirectedIntoText) {
  // A list-directed write into a record gives the same "   5" as on the console, then blanks to
  // the record's length, with no line end.
  fio::Text<12> t("xxxxxxxxxxxx");
  fio::InternalUnit unit(t.ref());
  fio::write_list(unit, {5});
  EXPECT_EQ(t.view(), "   5        ");
}

// ===========================================================================
// List-directed output

struct ListWriteCase {
  std::vector<fio::Out> items;
  std::string expected;
};

void PrintTo(const ListWriteCase& c, std::ostream* os) { *os << '"' << c.expected << '"'; }

class ListWriteTest : public testing::TestWithParam<ListWriteCase> {};

TEST_P(ListWriteTest, WritesOneRecord) {
  // Each list-directed write is one record ending in "\n".
  const ListWriteCase& c = GetParam();
  EXPECT_EQ(listed(c.items), c.expected);
}

// Every record starts with one blank, and the empty list writes only that blank. Adjacent texts
// are written as given with nothing between them, so "ab","cd" gives " abcd". Numbers and logicals
// are set off by blanks, so {5,"x"} gives "   5 x".
INSTANTIATE_TEST_SUITE_P(
    Spacing, ListWriteTest,
    testing::Values(ListWriteCase{{}, " \n"},
                    ListWriteCase{{"   (", 3, ") "}, std::string(" ") + "   (" + "  3" + " " + ") \n"},
                    ListWriteCase{{"Hello"}, " Hello\n"}, ListWriteCase{{"ab", "cd"}, " abcd\n"},
                    ListWriteCase{{5, "x"}, "   5 x\n"}, ListWriteCase{{"n=", 5}, " n=  5\n"},
                    ListWriteCase{{true}, "  T\n"}, ListWriteCase{{false, true}, "  F T\n"},
                    ListWriteCase{{true, "x"}, "  T x\n"}, ListWriteCase{{"x", true}, " x T\n"},
                    ListWriteCase{{1, -2, 30}, "   1 -2  30\n"}, ListWriteCase{{0}, "   0\n"},
                    ListWriteCase{{std::numeric_limits<std::int32_t>::min()}, "  -2147483648\n"},
                    ListWriteCase{{2.5f, "x", -1}, "   2.50000 x -1\n"}));

// Single precision keeps six significant digits. Zero, and values from 0.1 up to below one million
// after rounding, are written in fixed form; the rest take the E form. 0.09999999f rounds to
// 0.100000 and stays fixed, while 999999.5f rounds to 1000000 and becomes 0.100000E+07.
INSTANTIATE_TEST_SUITE_P(
    Single, ListWriteTest,
    testing::Values(ListWriteCase{{2.5f}, "   2.50000\n"}, ListWriteCase{{1950.0f}, "   1950.00\n"},
                    ListWriteCase{{0.356f}, "   0.356000\n"}, ListWriteCase{{0.5f}, "   0.500000\n"},
                    ListWriteCase{{0.0f}, "   0.000000\n"}, ListWriteCase{{0.1f}, "   0.100000\n"},
                    // Fixed or exponent is decided after rounding to 6 digits.
                    ListWriteCase{{0.09999999f}, "   0.100000\n"},
                    ListWriteCase{{0.01234567f}, "   0.123457E-01\n"},
                    ListWriteCase{{-0.01234567f}, "  -0.123457E-01\n"},
                    ListWriteCase{{-2.5f}, "  -2.50000\n"},
                    ListWriteCase{{100000.0f}, "   100000.\n"},
                    ListWriteCase{{1234567.0f}, "   0.123457E+07\n"},
                    ListWriteCase{{999999.5f}, "   0.100000E+07\n"},
                    ListWriteCase{{1e10f}, "   0.100000E+11\n"}));

INSTANTIATE_TEST_SUITE_P(
    Double, ListWriteTest,
    testing::Values(ListWriteCase{{2.5}, "   2.50000000000000\n"},
                    ListWriteCase{{0.1}, "   0.100000000000000\n"},
                    ListWriteCase{{1950.0}, "   1950.00000000000\n"},
                    ListWriteCase{{-0.5}, "  -0.500000000000000\n"},
                    ListWriteCase{{0.001}, "   0.100000000000000E-02\n"}));

// Each element is written as a separate item, with the same spacing as if listed one by one.
TEST(ListWrite, Arrays) {
  const std::int32_t ints[] = {1, 2, 3};
  EXPECT_EQ(listed({fio::Out::ints(ints)}), "   1  2  3\n");
  const float floats[] = {0.5f, 2.5f};
  EXPECT_EQ(listed({"v", fio::Out::floats(floats)}), " v  0.500000  2.50000\n");
  const double doubles[] = {0.5, 2.5};
  EXPECT_EQ(listed({fio::Out::doubles(doubles)}), "   0.500000000000000  2.50000000000000\n");
}

// ===========================================================================
// Formatted input of one record

class RecordReadTest : public testing::TestWithParam<ReadCase> {};

// Every case is read from an internal record and from the console, where
// the same characters are one typed line.
TEST_P(RecordReadTest, FromInternalRecord) {
  const ReadCase& c = GetParam();
  Targets t(starting_values(c));
  // The input is the whole record as given; no line end is added here.
  fio::InternalUnit unit(std::string_view(c.input));
  EXPECT_EQ(run_read(unit, c, t), c.outcome);
  expect_values(t.values(), c.want);
}

TEST_P(RecordReadTest, FromConsoleLine) {
  const ReadCase& c = GetParam();
  Targets t(starting_values(c));
  // The added "\n" turns the input into one typed line.
  ScratchConsole console(c.input + "\n");
  EXPECT_EQ(run_read(console.unit(), c, t), c.outcome);
  expect_values(t.values(), c.want);
}

// 31x skips columns 1-31. Then come three pairs of f4.3 and i3 fields: "1120" and " 38", " 356"
// and "  5", "1000" and "  1".
const std::string kChronologyLine = std::string(31, 'x') + "1120 38" + " 356  5" + "1000  1";

ReadCase chronology_case() {
  // "1120" under f4.3 has no point, so its last three digits are the fraction, giving 1.120. The
  // four remaining pairs lie beyond the record, read as blanks and give zero.
  ReadCase c{"(31x, 7(f4.3,i3))", kChronologyLine, {}};
  const float values[] = {1.12f, 0.356f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const std::int32_t counts[] = {38, 5, 1, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) {
    c.want.emplace_back(values[i]);
    c.want.emplace_back(counts[i]);
  }
  return c;
}

ReadCase ring_width_case() {
  // a8 takes "HBM01A  ", i4 takes 1940, and the first two i6 fields take "   176" and "   198".
  // The eight remaining i6 fields lie beyond the record and give 0, so a short data line clears
  // the rest of an array.
  ReadCase c{"(a8,i4,10i6)", "HBM01A  1940   176   198", {text("HBM01A  "), 1940, 176, 198}};
  for (int i = 0; i < 8; ++i) c.want.emplace_back(std::int32_t{0});
  return c;
}

// i3 of "1234" reads only "123". " 1 2" gives 12 by default because blanks are ignored, and 102
// under bz, where they count as zeros. "(I3,T6,I2)" reads "123" and then jumps to column 6 for
// "67". An empty record reads as blanks and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Integers, RecordReadTest,
    testing::Values(
        ReadCase{"(i3)", "5", {5}}, ReadCase{"(i3)", "1234", {123}}, ReadCase{"(i3)", "", {0}},
        ReadCase{"(i2)", "12", {12}}, ReadCase{"(i2)", " 7", {7}}, ReadCase{"(i4)", " 1 2", {12}},
        ReadCase{"(i4)", "-  5", {-5}}, ReadCase{"(i3)", "+7", {7}},
        ReadCase{"(bz,i4)", " 1 2", {102}}, ReadCase{"(bn,i4)", " 1 2", {12}},
        ReadCase{"(i12)", "  2147483647", {2147483647}},
        ReadCase{"(i11)", "-2147483648", {std::numeric_limits<std::int32_t>::min()}},
        ReadCase{"(i4.2)", "  12", {12}}, ReadCase{"(I3,T6,I2)", "12345678", {123, 67}},
        ReadCase{"100 (i3)", "42", {42}}, ring_width_case()));

// f5.1 of " 1 5 " drops the blanks to "15", giving 1.5; bz with f5.2 reads "01050" as 10.50.
// "15e1" under f8.2 is 0.15 times 10. In "1.5+2" the sign alone starts the exponent. 2p divides
// only a value typed without an exponent, so "150.0" gives 1.5 but "1.5e2" stays 150. A double
// target takes the 1e39 that a float rejects.
INSTANTIATE_TEST_SUITE_P(
    Reals, RecordReadTest,
    testing::Values(
        // Implied decimals: the last d digits are the fraction.
        ReadCase{"(f4.3)", "1120", {1.12f}}, ReadCase{"(f4.3)", " 356", {0.356f}},
        ReadCase{"(f5.2)", "   50", {0.5f}}, ReadCase{"(f5.2)", "-125", {-1.25f}},
        ReadCase{"(f5.1)", " 1 5 ", {1.5f}}, ReadCase{"(bz,f5.2)", " 1 5 ", {10.5f}},
        ReadCase{"(f8.2)", "15e1", {1.5f}},
        // A decimal point overrides d.
        ReadCase{"(f6.2)", "  1.5 ", {1.5f}}, ReadCase{"(f6.2)", "1.2345", {1.2345f}},
        ReadCase{"(f6.2)", " -1.25", {-1.25f}}, ReadCase{"(f6.3)", "  .5  ", {0.5f}},
        // Exponents.
        ReadCase{"(f8.2)", "1.5E2", {150.0f}}, ReadCase{"(f8.2)", "1.5d2", {150.0f}},
        ReadCase{"(f8.2)", "1.5+2", {150.0f}}, ReadCase{"(f8.2)", "1.5-2", {0.015f}},
        ReadCase{"(f8.2)", "1.5e 2", {150.0f}}, ReadCase{"(f4.0)", "1e+2", {100.0f}},
        ReadCase{"(e10.3)", " 0.123E+02", {12.3f}}, ReadCase{"(e10.3)", "     12345", {12.345f}},
        ReadCase{"(g10.3)", "   1.5E-3 ", {0.0015f}},
        // Blank fields are zero.
        ReadCase{"(f5.2)", "", {0.0f}}, ReadCase{"(f5.2)", "     ", {0.0f}},
        // Range of a 32-bit float; 64-bit targets keep all digits.
        ReadCase{"(f10.0)", "3.4e38", {3.4e38f}}, ReadCase{"(f10.0)", "1e39", {1e39}},
        ReadCase{"(f8.2)", "   12345", {123.45}},
        ReadCase{"(e25.16)", "   0.1234567890123456E+00", {0.1234567890123456}},
        // Scale factor: divides a value typed without exponent.
        ReadCase{"(2p,f8.2)", "150.0", {1.5f}}, ReadCase{"(2p,f8.2)", "1.5e2", {150.0f}},
        chronology_case(),
        ReadCase{"(1x,i4,7x,f7.2)                         ",
                 " 1901  xxxx   12.50",
                 {1901, 12.5f}}));

// A comma ends a numeric field early, and the next field starts after it. "12,34" gives 12 and 34,
// and ",7" leaves an empty first field, read as 0. An A field treats commas as ordinary
// characters.
INSTANTIATE_TEST_SUITE_P(
    CommaEndsField, RecordReadTest,
    testing::Values(ReadCase{"(i5,i5)", "12,34", {12, 34}},
                    ReadCase{"(f8.2,f8.2)", "1.5,2.25", {1.5f, 2.25f}},
                    ReadCase{"(3i5)", "1,2,3", {1, 2, 3}}, ReadCase{"(i4,i4)", ",7", {0, 7}},
                    ReadCase{"(i4,i4)", "1,2,3", {1, 2}},
                    ReadCase{"(a4,i2)", "a,bc12", {text("a,bc"), 12}}));

// An A narrower than its target fills from the left and pads, so a4 gives "abcd    ". An A wider
// than its target keeps the rightmost characters, so a8 into four characters gives "efgh". A plain
// A takes the target's length, so 100 characters fill 80. T81 beyond the record reads blanks. L
// looks at the first letter after an optional point, so "true " and ".FALSE." are accepted.
INSTANTIATE_TEST_SUITE_P(
    TextsAndLogicals, RecordReadTest,
    testing::Values(
        ReadCase{"(a4)", "abcdef", {text("abcd    ")}},
        ReadCase{"(a8)", "abcdefgh", {text("efgh")}},
        ReadCase{"(a)", "ab", {text("ab      ")}},
        ReadCase{"(a8)", "HBM01A", {text("HBM01A  ")}},
        ReadCase{"(a)", std::string(60, 'a') + std::string(40, 'b'),
                 {text(std::string(60, 'a') + std::string(20, 'b'))}},
        ReadCase{"(2a)", "Age      Ti1 (%)", {text("Age     "), text(" Ti1 (%)")}},
        ReadCase{"(a2)", "s", {text("s ")}}, ReadCase{"(a) ", "", {text("        ")}},
        ReadCase{"(a6,i4,T81,a8)", "HBM01A1940" + std::string(65, ' '),
                 {text("HBM01A"), 1940, text("        ")}},
        ReadCase{"(a6,i4,T81,a8)", "HBM01A1940" + std::string(70, ' ') + "ABCDEFGH",
                 {text("HBM01A"), 1940, text("ABCDEFGH")}},
        ReadCase{"(2(2x,i8),t23,a)", "      1850       140  (a8,i4) ",
                 {1850, 140, text("(a8,i4) ")}},
        ReadCase{"(l3)", "  T", {true}}, ReadCase{"(l4)", " .f.", {false}},
        ReadCase{"(l5)", "true ", {true}}, ReadCase{"(l7)", ".FALSE.", {false}},
        ReadCase{"(l2)", "t", {true}}));

// On "1234", t3 reads "34" from columns 3-4, and tl4 then moves from column 5 back to column 1 for
// "12". tl5 after one column stops at column 1. An i3 beyond a one-character record reads blanks
// and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Positions, RecordReadTest,
    testing::Values(ReadCase{"(t3,i2,tl4,i2)", "1234", {34, 12}},
                    ReadCase{"(2x,i2)", "1234", {34}}, ReadCase{"(tr1,i1,t1,i1)", "1234", {2, 1}},
                    ReadCase{"(i1,tl5,i2)", "1234", {1, 12}},
                    ReadCase{"(i3,i3)", "5", {5, 0}}));

// Error conditions in a statement that handles them.
INSTANTIATE_TEST_SUITE_P(
    Errors, RecordReadTest,
    testing::Values(
        ReadCase{"(i3)", "abc", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"(i3)", "1.5", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"(i3)", "1-2", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"(i3)", "--5", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"(i12)", "  2147483648", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"(i12)", " -2147483649", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"(f5.2)", "1.2.3", {}, Outcome::error, {0.0f}},
        ReadCase{"(f6.1)", "abc", {}, Outcome::error, {0.0f}},
        ReadCase{"(f10.0)", "1e39", {}, Outcome::error, {0.0f}},
        ReadCase{"(e10.2)", "-4.0e38", {}, Outcome::error, {0.0f}},
        // Without a point the mantissa has 2 implied decimals: 0.04e38 fits.
        ReadCase{"(e10.2)", "-4e38", {-4e36f}},
        ReadCase{"(l2)", " x", {}, Outcome::error, {false}},
        // Only errors handled: still `error`, with the earlier target kept.
        ReadCase{"(i2,i2)", " 7ab", {7}, Outcome::error, {std::int32_t{0}, std::int32_t{0}},
                 Handles::error},
        // Malformed formats are error conditions of the statement.
        ReadCase{"(i3", "123", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"(q3)", "123", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"(i)", "123", {}, Outcome::error, {std::int32_t{0}}, Handles::error},
        ReadCase{"(1x,'abc)", "123", {}, Outcome::error, {std::int32_t{0}}, Handles::error}));

// ===========================================================================
// List-directed input of one line

INSTANTIATE_TEST_SUITE_P(
    ListValues, RecordReadTest,
    testing::Values(
        ReadCase{"", "1944  *******  *******   3.2260",
                 {text("1944    "), text("*       "), text("*       "), text("3.2260  ")}},
        ReadCase{"", "798.60\t0.17667", {798.6f, 0.17667f}},
        ReadCase{"", "1,2,3", {1, 2, 3}}, ReadCase{"", "1 , 2 ,3", {1, 2, 3}},
        ReadCase{"", "  -17   +5 ", {-17, 5}}, ReadCase{"", "7", {7}},
        ReadCase{"", "2147483647 -2147483648",
                 {2147483647, std::numeric_limits<std::int32_t>::min()}},
        ReadCase{"", "1 0.01 1e-2 1E2 -3.5 +2 1d1 .5 3.",
                 {1.0f, 0.01f, 0.01f, 100.0f, -3.5f, 2.0f, 10.0f, 0.5f, 3.0f}},
        ReadCase{"", "0.1234567890123 1e39", {0.1234567890123, 1e39}},
        ReadCase{"", "t T true .true. True f F .FALSE. false tomato",
                 {true, true, true, true, true, false, false, false, false, true}},
        ReadCase{"", "'it''s here'", {text("it's here ")}},
        ReadCase{"", "\"a b\" \"say \"\"x\"\"\"", {text("a b  "), text("say \"x\"")}},
        ReadCase{"", "abc,def", {text("abc"), text("def")}},
        ReadCase{"", "abcdefghij", {text("abcd")}},
        ReadCase{"", "'a,b' c", {text("a,b"), text("c  ")}}));

// A null (nothing between commas, or a leading comma) and a '/' leave targets as they were, which
// the 99, 11 and 22 starting values show. "r*v" assigns v r times and stops at the last target.
// "r*" alone gives r nulls, so "5 2*" assigns 5 and keeps 11 and 22. Runs of seven or three
// asterisks give "*", two give a null, and "a*b" gives "b".
INSTANTIATE_TEST_SUITE_P(
    ListNullsAndRepeats, RecordReadTest,
    testing::Values(
        ReadCase{"", "1,,3", {1, 99, 3}, Outcome::ok, {0, 99, 0}},
        ReadCase{"", ", 5", {99, 5}, Outcome::ok, {99, 0}},
        ReadCase{"", "1 / 2", {1, 99}, Outcome::ok, {0, 99}},
        ReadCase{"", "/", {11, 22}, Outcome::ok, {11, 22}},
        ReadCase{"", "3*2.5", {2.5f, 2.5f, 2.5f}}, ReadCase{"", "2*7 1", {7, 7, 1}},
        ReadCase{"", "5*1", {1, 1}},
        ReadCase{"", "2*,7", {11, 22, 7}, Outcome::ok, {11, 22, 0}},
        ReadCase{"", "5 2*", {5, 11, 22}, Outcome::ok, {0, 11, 22}},
        ReadCase{"", "2*abc", {text("abc "), text("abc ")}},
        // Asterisks inside undelimited values.
        ReadCase{"", "*******", {text("*       ")}}, ReadCase{"", "***", {text("* ")}},
        // An even count leaves nothing after the last repeat prefix: a null.
        ReadCase{"", "**", {text("xy")}, Outcome::ok, {text("xy")}},
        ReadCase{"", "a*b", {text("b  ")}}, ReadCase{"", "*abc", {text("*abc")}}));

// Any value that fails to convert is an error, including an integer beyond 32 bits and a float
// beyond its range; targets filled before it keep their values, as "4 abc" keeps 4. The end of
// input before the list is complete gives end_of_file, or error when only errors are handled. "1"
// for two targets reads 1 and then meets the end.
INSTANTIATE_TEST_SUITE_P(
    ListConditions, RecordReadTest,
    testing::Values(
        ReadCase{"", "abc", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"", "3.5", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"", "x", {}, Outcome::error, {0.0f}},
        ReadCase{"", "maybe", {}, Outcome::error, {false}},
        ReadCase{"", "2147483648", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"", "-2147483649", {}, Outcome::error, {std::int32_t{0}}},
        ReadCase{"", "1e39", {}, Outcome::error, {0.0f}},
        ReadCase{"", "-1e39", {}, Outcome::error, {0.0f}},
        ReadCase{"", "4 abc", {4}, Outcome::error, {std::int32_t{0}, std::int32_t{0}}},
        // The end of the record before the list is satisfied.
        ReadCase{"", "", {}, Outcome::end_of_file, {std::int32_t{0}}},
        ReadCase{"", "", {}, Outcome::end_of_file, {std::int32_t{0}}, Handles::end},
        ReadCase{"", "", {}, Outcome::error, {std::int32_t{0}}, Handles::error},
        ReadCase{"", "1", {1}, Outcome::end_of_file, {std::int32_t{0}, std::int32_t{0}}}));

// ===========================================================================
// Reads over several records (console lines)

class StreamReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(StreamReadTest, FromConsole) {
  const ReadCase& c = GetParam();
  Targets t(starting_values(c));
  // The input is used as given, possibly several lines, with no line end added.
  ScratchConsole console(c.input);
  EXPECT_EQ(run_read(console.unit(), c, t), c.outcome);
  expect_values(t.values(), c.want);
}

// "(i1,2(1x,i1))" reads 1, 2 and 3 from the first line and then reverts to 2(1x,i1) on each
// following line. A lone "\r" ends a record, so "def" is a record of its own and is never read.
// List-directed reading passes over empty and blank lines. "2 /" ends the read, leaving the third
// target at 99 and "3" unread.
INSTANTIATE_TEST_SUITE_P(
    Records, StreamReadTest,
    testing::Values(
        ReadCase{"(i3/i3)", "1\n2\n", {1, 2}},
        ReadCase{"(2i3)", "  1  2\n  3  4\n", {1, 2, 3, 4}},
        ReadCase{"(i1,2(1x,i1))", "1 2 3\n 4 5\n 6 7\n", {1, 2, 3, 4, 5, 6, 7}},
        ReadCase{"(i3/i3)", "1\n", {1}, Outcome::end_of_file, {std::int32_t{0}, std::int32_t{0}}},
        ReadCase{"(i3/i3)", "1\n", {1}, Outcome::error, {std::int32_t{0}, std::int32_t{0}},
                 Handles::error},
        ReadCase{"(i3)", "", {}, Outcome::end_of_file, {std::int32_t{0}}},
        ReadCase{"(i3)", "5", {5}},  // a last line without line end is a record
        ReadCase{"(a)", "abc\r\n", {text("abc ")}},
        ReadCase{"(a)", "abc\rdef\n", {text("abc ")}},
        ReadCase{"", "1 2\n3\n", {1, 2, 3}},
        ReadCase{"", "\n\n  42\n", {42}},
        ReadCase{"", "\n   \n\t\n7,8\n", {7, 8}},
        ReadCase{"", "1\n\n2 /\n3\n", {1, 2, 99}, Outcome::ok, {0, 0, 99}},
        ReadCase{"", "1\n", {1}, Outcome::end_of_file, {std::int32_t{0}, std::int32_t{0}}},
        ReadCase{"", "1\n", {1}, Outcome::error, {std::int32_t{0}, std::int32_t{0}},
                 Handles::error}));

// Statements in sequence on one console.
TEST(StreamRead, InputStatementSkipsTheRestOfItsRecord) {
  ScratchConsole console("12\n34\n");
  std::int32_t a = 0, b = 0;
  // Each formatted read consumes its whole record, so the second i1 starts on "34" and reads 3,
  // not the 2 left on the first line.
  EXPECT_EQ(fio::read_formatted(console.unit(), "(i1)", {a}, Handles::both), Outcome::ok);
  EXPECT_EQ(fio::read_formatted(console.unit(), "(i1)", {b}, Handles::both), Outcome::ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST(StreamRead, EmptyListSkipsExactlyOneRecord) {
  ScratchConsole console("first\nsecond\nthird\n");
  fio::Text<8> line;
  // With no targets the statement still reads one record, "first", and discards it.
  EXPECT_EQ(fio::read_formatted(console.unit(), "(a)", {}, Handles::both), Outcome::ok);
  EXPECT_EQ(fio::read_formatted(console.unit(), "(a)", {line}, Handles::both), Outcome::ok);
  EXPECT_EQ(line.view(), "second  ");
}

TEST(StreamRead, ListReadSkipsTheRestOfItsLastLine) {
  ScratchConsole console("1 2 3\n4\n");
  std::int32_t a = 0, b = 0, c = 0;
  // a and b are filled from "1 2 3", and the "3" is dropped with the rest of the line, so c comes
  // from the next line.
  EXPECT_EQ(fio::read_list(console.unit(), {a, b}, Handles::both), Outcome::ok);
  EXPECT_EQ(fio::read_list(console.unit(), {c}, Handles::both), Outcome::ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 4);
}

TEST(StreamRead, ArrayTargets) {
  ScratchConsole console("HBM01A  1940   176   198\n0.5 1.5 2.5\nabcdefghijkl\n");
  fio::Text<8> name;
  std::int32_t year = 0;
  std::int32_t widths[10];
  std::fill(std::begin(widths), std::end(widths), -1);
  // Only two numbers follow the year. The eight i6 fields beyond the line's end read blanks and
  // set the rest of widths to 0, overwriting the -1 fill.
  ASSERT_EQ(fio::read_formatted(console.unit(), "(a8,i4,10i6)",
                                {name, year, fio::In::ints(widths)}, Handles::both),
            Outcome::ok);
  EXPECT_EQ(name.view(), "HBM01A  ");
  EXPECT_EQ(year, 1940);
  const std::int32_t expected[10] = {176, 198, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(widths[i], expected[i]) << "width " << i + 1;

  float values[3] = {};
  // One element is assigned per value, and the rest of the line is then dropped.
  ASSERT_EQ(fio::read_list(console.unit(), {fio::In::floats(values)}, Handles::both), Outcome::ok);
  EXPECT_FLOAT_EQ(values[0], 0.5f);
  EXPECT_FLOAT_EQ(values[1], 1.5f);
  EXPECT_FLOAT_EQ(values[2], 2.5f);

  char names[3 * 4];
  // texts(names, 3, 4) presents the buffer as three four-character targets, matching 3a4. names
  // has no terminator, so it is compared by length.
  ASSERT_EQ(fio::read_formatted(console.unit(), "(3a4)", {fio::In::texts(names, 3, 4)},
                                Handles::both),
            Outcome::ok);
  EXPECT_EQ(std::string_view(names, 12), "abcdefghijkl");
}

TEST(StreamRead, TextSubstringTarget) {
  fio::Text<8> t("abcdefgh");
  fio::InternalUnit unit(std::string_view("XY"));
  // sub(3,5) is a three-character target: "XY" from the record is padded to "XY ", and only
  // positions 3-5 change.
  EXPECT_EQ(fio::read_formatted(unit, "(a)", {t.sub(3, 5)}, Handles::both), Outcome::ok);
  EXPECT_EQ(t.view(), "abXY fgh");
}

TEST(StreamRead, PreparsedFormat) {
  const fio::Format f("(a6,i4)");
  ScratchConsole console("HBM01A1940\nHBM01B1790\n");
  fio::Text<6> name;
  std::int32_t year = 0;
  // The targets are built once and reused by all three statements, which write through them into
  // name and year.
  const fio::In targets[] = {name, year};
  EXPECT_EQ(fio::read_formatted(console.unit(), f, targets, Handles::both), Outcome::ok);
  EXPECT_EQ(name.view(), "HBM01A");
  EXPECT_EQ(year, 1940);
  EXPECT_EQ(fio::read_formatted(console.unit(), f, targets, Handles::both), Outcome::ok);
  EXPECT_EQ(name.view(), "HBM01B");
  EXPECT_EQ(year, 1790);
  // The input holds two lines, so the third statement meets the end of input.
  EXPECT_EQ(fio::read_formatted(console.unit(), f, targets, Handles::both), Outcome::end_of_file);
}

// ===========================================================================
// Console dialogue

TEST(ConsoleDialogue, PromptStaysOnTheAnswerLine) {
  // Three answers, one per line, consumed by three reads in turn.
  ScratchConsole console("t\n.true.\nF\n");
  fio::write_formatted(console.unit(), "(1x,'[T]rue or [F]alse : ',$)");
  bool answer = false;
  EXPECT_EQ(fio::read_list(console.unit(), {answer}, Handles::both), Outcome::ok);
  EXPECT_TRUE(answer);
  // The read added no line end after the prompt, so the output still ends right after it.
  EXPECT_EQ(console.written(), " [T]rue or [F]alse : ");
  answer = false;
  EXPECT_EQ(fio::read_list(console.unit(), {answer}, Handles::both), Outcome::ok);
  EXPECT_TRUE(answer);
  EXPECT_EQ(fio::read_list(console.unit(), {answer}, Handles::both), Outcome::ok);
  EXPECT_FALSE(answer);
}

TEST(ConsoleDialogue, OutputReachesTheTerminalBeforeEachRead) {
  // The prompt must reach the output file before the read waits for input; the check below reads
  // the file rather than the stream.
  ScratchConsole console("3\n");
  fio::write_formatted(console.unit(), "(1x,'option (continue=0) :>> ',$)");
  std::int32_t option = -1;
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
  const Case cases[] = {{"5\n", 5}, {"1234\n", 123}, {"\n", 0}, {"  7\n", 7}, {"-1\n", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchConsole console(c.typed);
    std::int32_t v = -99;
    // These reads pass no Handles argument and return ok on well-formed answers. "1234" gives 123
    // because i3 reads three columns, and an empty line gives 0.
    EXPECT_EQ(fio::read_formatted(console.unit(), "(i3)", {v}), Outcome::ok);
    EXPECT_EQ(v, c.value);
  }
}

TEST(ConsoleDialogue, PauseWritesItsLineAndWaitsForReturn) {
  // pause_line writes its text with a line end and consumes one typed line, "anything typed". The
  // following read on the global console therefore gets 7 from the second line.
  CapturedConsole console("anything typed\n7\n");
  fio::pause_line("             Hit RETURN to try again");
  std::int32_t next = 0;
  const Outcome got = fio::read_list(fio::console(), {next}, Handles::both);
  const std::string shown = console.text();
  EXPECT_EQ(shown, "             Hit RETURN to try again\n");
  EXPECT_EQ(got, Outcome::ok);
  EXPECT_EQ(next, 7);
}

// ===========================================================================
// Line ends of external files

struct LineEndCase {
  std::string bytes;
  std::vector<std::string> records;
};

void PrintTo(const LineEndCase& c, std::ostream* os) {
  *os << '"';
  // Shows "\r" and "\n" as escapes, so a failing case name reveals its line ends.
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
  // read_line is exercised directly on a stream holding these bytes, without any unit.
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
  // Unit 31 is opened on a real file, so numbered file units go through the same line-end
  // handling.
  fio::open_old(31, dir.file("data.txt", c.bytes));
  std::vector<std::string> got;
  for (std::size_t i = 0; i <= c.records.size() + 1; ++i) {
    fio::Text<40> line;
    // Handles::end turns the end of the file into end_of_file, which ends the loop.
    if (fio::read_formatted(fio::external(31), "(a)", {line}, Handles::end) != Outcome::ok) break;
    got.emplace_back(line.trimmed());
  }
  fio::close_unit(31);
  std::vector<std::string> want;
  // A Text<40> target pads each record with blanks, so both sides are compared without trailing
  // blanks; leading blanks still count.
  for (const std::string& r : c.records) want.emplace_back(fio::trim_right(r));
  EXPECT_EQ(got, want);
}

// "\n", "\r\n" and a lone "\r" each end a record. A run of "\r" directly followed by "\n" is one
// end, so "a\r\r\nb" is two records. "\r\n" followed by "\r" ends an empty record. A last line
// without an end is still a record, and empty input gives none.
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

// ===========================================================================
// External files: backspace, end of file, writing

class ExternalFileTest : public testing::Test {
 protected:
  // Units are numbered globally, so every test closes 21 and 22, even after a failed assertion.
  // Closing a unit that is not connected does nothing, as a test below shows.
  void TearDown() override {
    fio::close_unit(21);
    fio::close_unit(22);
  }
  // Destroyed after TearDown, so the units are closed before their folder is removed.
  TempDir dir_;
};

TEST_F(ExternalFileTest, BackspaceAfterErrorRereadsTheRecord) {
  fio::open_old(21, dir_.file("d.txt", "12\nabc\n34\n"));
  fio::FileUnit& u = fio::external(21);
  std::int32_t v = 0;
  EXPECT_EQ(fio::read_formatted(u, "(i3)", {v}, Handles::error), Outcome::ok);
  EXPECT_EQ(v, 12);
  // "abc" under i3 is an error. backspace_unit then returns to the start of that record, so a3
  // reads it again and the following i3 gets 34.
  EXPECT_EQ(fio::read_formatted(u, "(i3)", {v}, Handles::error), Outcome::error);
  fio::backspace_unit(21);
  fio::Text<3> t;
  EXPECT_EQ(fio::read_formatted(u, "(a3)", {t}, Handles::error), Outcome::ok);
  EXPECT_EQ(t.view(), "abc");
  EXPECT_EQ(fio::read_formatted(u, "(i3)", {v}, Handles::error), Outcome::ok);
  EXPECT_EQ(v, 34);
}

TEST_F(ExternalFileTest, BackspaceAfterNormalReads) {
  fio::open_old(21, dir_.file("d.txt", "a\nb\nc\n"));
  fio::FileUnit& u = fio::external(21);
  fio::Text<1> t;
  // Two reads leave the unit after "b"; backspace returns to the start of "b", and reading
  // continues with "c".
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
  // The statement read two records, but backspace moves back only one, so c rereads "2".
  fio::backspace_unit(21);
  EXPECT_EQ(fio::read_formatted(fio::external(21), "(i1)", {c}, Handles::both), Outcome::ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 2);
}

TEST_F(ExternalFileTest, BackspaceBeforeAnyReadStaysAtTheStart) {
  fio::open_old(21, dir_.file("d.txt", "first\nsecond\n"));
  // At the very start of the file backspace has nowhere to go and leaves the position unchanged.
  fio::backspace_unit(21);
  fio::Text<6> t;
  EXPECT_EQ(fio::read_formatted(fio::external(21), "(a)", {t}, Handles::both), Outcome::ok);
  EXPECT_EQ(t.view(), "first ");
}

// A read that meets the end of the file in a statement handling only errors
// returns `error`; after backspacing, the same read meets the end again.
TEST_F(ExternalFileTest, BackspaceAtEndOfFileStaysAtTheEnd) {
  struct Case {
    const char* bytes;
  };
  // A final line end, no line end at all, and "\r\n" must all behave alike at the end of the file.
  const Case cases[] = {{"1\n"}, {"1"}, {"1\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    // e.txt is rewritten and unit 21 reopened on each pass. The close at the end of the loop body
    // frees the number for the next open.
    fio::open_old(21, dir_.file("e.txt", c.bytes));
    fio::FileUnit& u = fio::external(21);
    std::int32_t v = 0;
    EXPECT_EQ(fio::read_list(u, {v}, Handles::error), Outcome::ok);
    EXPECT_EQ(v, 1);
    // Meeting the end of the file while only errors are handled is reported as error.
    EXPECT_EQ(fio::read_list(u, {v}, Handles::error), Outcome::error);
    fio::backspace_unit(21);
    EXPECT_EQ(fio::read_list(u, {v}, Handles::error), Outcome::error);
    fio::backspace_unit(21);
    // With Handles::end the same position gives end_of_file, so neither backspace moved back into
    // the data record.
    EXPECT_EQ(fio::read_list(u, {v}, Handles::end), Outcome::end_of_file);
    EXPECT_EQ(fio::read_formatted(u, "(i3)", {v}, Handles::both), Outcome::end_of_file);
    fio::close_unit(21);
  }
}

TEST_F(ExternalFileTest, ListReadCrossesBlankLines) {
  // List reads pass over empty lines to find their values. Each read then drops the rest of its
  // last line, so "7" is lost and c gets 8.
  fio::open_old(21, dir_.file("d.txt", "\n\n 5\n\n 6 7\n8\n"));
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(fio::read_list(fio::external(21), {a, b}, Handles::both), Outcome::ok);
  EXPECT_EQ(fio::read_list(fio::external(21), {c}, Handles::both), Outcome::ok);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(c, 8);
}

TEST_F(ExternalFileTest, NameMayCarryTrailingBlanks) {
  // Text<80> pads the path with blanks to 80 characters, and open_old still finds the file.
  fio::Text<80> name(dir_.file("n.txt", "HBM01A\n"));
  fio::open_old(21, name.view());
  EXPECT_TRUE(fio::external(21).is_open());
  fio::Text<8> t;
  EXPECT_EQ(fio::read_formatted(fio::external(21), "(a)", {t}, Handles::both), Outcome::ok);
  EXPECT_EQ(t.view(), "HBM01A  ");
}

TEST_F(ExternalFileTest, ClosingAnUnconnectedUnitDoesNothing) {
  // Closing a unit that was never opened, even twice, is allowed, and is_open then reports false.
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
  // open_new returns whether the file could be created.
  ASSERT_TRUE(fio::open_new(22, path));
  fio::FileUnit& u = fio::external(22);
  fio::write_formatted(u, "(1x,i3)", {5});
  fio::write_list(u, {2.5f});
  // The `$` leaves " ab" open, so the next write continues the same line with " cd".
  fio::write_formatted(u, "(1x,'ab',$)");
  fio::write_formatted(u, "(1x,'cd')");
  // 0.0625 under f7.4 is " 0.0625". Then 1x writes a blank, followed by "\t", "0.500000", "\t" and
  // "0.250000".
  fio::write_formatted(u, "(f7.4,1x,2(a,f8.6))", {0.0625, "\t", 0.5, "\t", 0.25});
  fio::close_unit(22);
  EXPECT_EQ(file_text(path), "   5\n   2.50000\n ab cd\n 0.0625 \t0.500000\t0.250000\n");
}

TEST_F(ExternalFileTest, OpenNewOverwrites) {
  // The old contents are longer than the new text; the check shows none of their bytes remain.
  const std::string path = dir_.file("old.txt", "old contents that are long\n");
  ASSERT_TRUE(fio::open_new(22, path));
  fio::write_formatted(fio::external(22), "('new')");
  fio::close_unit(22);
  EXPECT_EQ(file_text(path), "new\n");
}

TEST_F(ExternalFileTest, OpenNewInMissingFolderFails) {
  // Returns false rather than ending the program.
  EXPECT_FALSE(fio::open_new(22, dir_.path("no-such-folder/out.txt")));
}

TEST_F(ExternalFileTest, FileUnitOpenedDirectly) {
  // A FileUnit outside the numbered table, opened, read and closed directly. open_read returns
  // false for a missing file instead of ending the program.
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

// ===========================================================================
// Conditions that the statement does not handle end the program: status 2
// and one diagnostic line on the error stream naming operation, unit and
// problem.

struct UnhandledCase {
  const char* name;
  // Runs in the death test's child process and must end the program for its case to pass.
  void (*statement)();
  const char* diagnostic;  // regular expression
};

void PrintTo(const UnhandledCase& c, std::ostream* os) { *os << c.name; }

class UnhandledDeathTest : public testing::TestWithParam<UnhandledCase> {};

TEST_P(UnhandledDeathTest, EndsTheProgram) {
  const UnhandledCase& c = GetParam();
  // The diagnostic is a regular expression matched against what the child wrote to the error
  // stream.
  EXPECT_EXIT(c.statement(), testing::ExitedWithCode(2), c.diagnostic);
}

void console_reads_int(const char* typed, Handles handles) {
  // Each call builds its own console inside the child process.
  ScratchConsole console(typed);
  std::int32_t v = 0;
  fio::read_list(console.unit(), {v}, handles);
}

// The first pattern is anchored at both ends and excludes line ends, so the whole error output
// must be exactly one line. The float case calls read_list without a Handles argument and still
// dies, so that default handles no error. open_old on a missing path also ends the program.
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
                        fio::InternalUnit u(std::string_view("x1"));
                        std::int32_t v = 0;
                        // Handles::end alone does not cover an error, so the bad field ends the
                        // program.
                        fio::read_formatted(u, "(i3)", {v}, Handles::end);
                      },
                      "varnelo: read error on internal record: .*x1"},
        UnhandledCase{"float_out_of_range",
                      [] {
                        ScratchConsole console("1e39\n");
                        float v = 0;
                        fio::read_list(console.unit(), {v});
                      },
                      "varnelo: read error on console: .*1e39"},
        UnhandledCase{"read_with_malformed_format",
                      [] {
                        fio::InternalUnit u(std::string_view("123"));
                        std::int32_t v = 0;
                        // The unparsable format counts as an error of the read statement itself.
                        fio::read_formatted(u, "(i3", {v}, Handles::end);
                      },
                      "varnelo: read error on internal record"},
        UnhandledCase{"write_with_malformed_format",
                      [] {
                        ScratchConsole console;
                        fio::write_formatted(console.unit(), "(q3)", {1});
                      },
                      "varnelo: write error on console"},
        UnhandledCase{"internal_record_too_short",
                      [] {
                        fio::Text<3> small;
                        // A three-character record cannot hold the five-character i5 field.
                        fio::InternalUnit u(small.ref());
                        fio::write_formatted(u, "(i5)", {12345});
                      },
                      "varnelo: write error on internal record"},
        UnhandledCase{"open_missing_file",
                      [] { fio::open_old(23, "/nonexistent-folder/no-such-file.rwl"); },
                      "varnelo: open .*no-such-file"}));

TEST(StopDeathTest, StopRunEndsQuietly) {
  // "^$" requires an empty error stream. Without an argument stop_run exits with status 0; with an
  // argument, with that status.
  EXPECT_EXIT(fio::stop_run(), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(fio::stop_run(1), testing::ExitedWithCode(1), "^$");
}

// ===========================================================================
// Fuzz regressions: the seed corpus and every input the fuzzer has failed
// on, run through the same harness as the fuzz target.

// The exact bytes of a literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  // N counts the terminating NUL of the literal, so N-1 keeps every byte before it, embedded NULs
  // included, which construction from a const char* would stop at.
  return std::string(literal, N - 1);
}

// Inputs that made the fuzz target fail. Byte 0 selects the mode ('6': number
// editing, whose following bytes are descriptor, w, d, e, scale, sign mode
// and the value; '\xea': formatted write).
struct CrashInput {
  const char* what;
  std::string input;
};

void PrintTo(const CrashInput& c, std::ostream* os) { *os << c.what; }

class FuzzCrashDeathTest : public testing::TestWithParam<CrashInput> {};

// Each runs in a child process: a crash or an exit fails only its own case.
TEST_P(FuzzCrashDeathTest, RunsClean) {
  // run_one receives the bytes as unsigned and returns whether the input passed the harness's
  // checks. The child exits 0 only then.
  const std::string& input = GetParam().input;
  EXPECT_EXIT(std::exit(varnelo::fuzzing::run_one(
                            reinterpret_cast<const std::uint8_t*>(input.data()), input.size())
                            ? 0
                            : 1),
              testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Found, FuzzCrashDeathTest,
    testing::Values(
        // G1.1 of 0 came out as four blanks: wider than its field.
        CrashInput{"g_wider_than_field", bytes("60")},
        // I3.0 under SP of 0 came out as "  +".
        CrashInput{"i_sign_on_blank_zero", bytes("6\x00\x02\x00\x01\x00\x01")},
        // F10.1 with scale 2 of 1e307: the scaled value is infinite and the
        // rounding read a missing exponent through a null pointer.
        CrashInput{"f_scaled_to_infinity",
                   bytes("6\x01\x09\x01\x00\x02\x00\x01\x7f\xac\x7b\x1f\x3c\xac\x74\x33")},
        // A write whose nested repeats build a record beyond the writer's
        // limit, which ends the program by design: the harness must not
        // send such formats to a write.
        // 1.004710890702895e-221 written with 15 digits lies a hair over
        // half a unit from the text read back once the reading's own
        // rounding is counted: the harness allowed too little.
        CrashInput{"list_real_tolerance",
                   bytes("\x0d\xdb\x98\x8b\xd3\x64\x34\x31\x12\x0d\x0d\xdb\x98\x8b\xd3\n"
                         "3\r\r\n3\r")},
        CrashInput{"write_record_beyond_limit",
                   bytes("\xea" "1(121(1x,(121(2x,')' ,21(2x,')' ,')')'x)(x/511x')' ,')')'x)///')')'x)"
                         "(x/511x')' ,')')'x)////////;///")}));

TEST(FuzzRegression, SeedCorpus) {
  // VARNELO_TEST_DATA is a path supplied at build time; the corpus lies in "fuzz/corpus" under its
  // parent folder.
  const std::filesystem::path corpus =
      std::filesystem::path(VARNELO_TEST_DATA).parent_path() / "fuzz" / "corpus";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    // Only regular files count as seeds; folders and other entries are skipped.
    if (!entry.is_regular_file()) continue;
    ++seeds;
    const std::string input = file_text(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(varnelo::fuzzing::run_one(reinterpret_cast<const std::uint8_t*>(input.data()),
                                          input.size()));
  }
  // Requires at least one seed, so a wrong or empty folder cannot pass with nothing run.
  EXPECT_GT(seeds, 0);
}

}  // namespace
