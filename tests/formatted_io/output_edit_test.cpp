// Tests of formatted output: records built from literals, positions and
// slashes, reversion and list exhaustion, and the I, F, E, G, A and L fields
// with their rounding (to nearest, ties away from zero), overflow into
// asterisks, and the optional zero before the decimal point. Expected fields
// are worked out by hand from the editing rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fio_test_support.hpp"

namespace varnelo::fio_test {
namespace {


// One statement: the format text, its output items in order, and the exact text written. Cases
// with an empty item list show how far the format runs without data.
struct WriteCase {
  std::string format;
  std::vector<fio::Out> items;
  std::string expected;  // everything written, line ends included
};

// googletest prints a failing parameter through this overload, so a failure names the case by its
// format instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << "format \"" << c.format << "\""; }

class FormattedWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(FormattedWriteTest, WritesExactly) {
  const WriteCase& c = GetParam();
  // Each case is one statement. A completed record ends in a newline, so an expected string
  // without a final newline marks a `$` that kept the line open.
  EXPECT_EQ(formatted(c.format, c.items), c.expected);
}

// Exactly 48 characters, trailing blank included, to match the 48h descriptor that writes the same
// text; if this text changes, the count in the format must change with it.
const std::string kChsppf48 = "*****error in internal operations in the chsppf ";
// Exactly 45 characters, trailing blank included, for the 45h descriptor, kept in step with the
// format in the same way.
const std::string kChsppf45 = "subroutine--the number of iterations exceeds ";

// Whole records as interactive programs write them. The A cases show the width rule: a1 of "   ("
// writes only the first character, a blank, and a22 of a 22-character text writes it unchanged.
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

// Reversion traced: "(f7.4,1x,2(a,f8.6))" with seven items uses five in the first record, one F
// plus two A/F pairs. Items remain, so the format reverts to the last top-level group 2(...) and
// starts a new record, where "c" and 0.75 fill one pair before the list runs out. Position cases:
// later text overwrites earlier text, and tl10 after "abc" stops at position 1.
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
  // One descriptor in parentheses, possibly preceded by sp or a scale factor such as 2p.
  const char* format;
  fio::Out value;
  // The field without its newline; the test appends it.
  std::string field;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.format << " -> \"" << c.field << '"'; }

class NumberFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(NumberFieldTest, Edits) {
  const FieldCase& c = GetParam();
  // With a single item the record ends right after the one field, hence the appended newline.
  EXPECT_EQ(formatted(c.format, {c.value}), c.field + "\n");
}

// Widths worked: i3 holds three characters, so 1000 and -100 overflow. i4.3 pads to at least three
// digits, so -7 takes four places ("-007") and i3.3 overflows. The int32 minimum needs eleven
// places, so i10 is all asterisks. Under sp the plus counts toward the width, so 10 overflows i2.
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

// Leading-zero rule worked: f3.2 of 0.99 spends all three places on the point and two digits,
// giving ".99". f4.2 of -0.5 spends its spare place on the sign, giving "-.50". Rounding can widen
// a value: 99.96 to one decimal is 100.0, five places, so f4.1 overflows while f5.1 fits.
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

INSTANTIATE_TEST_SUITE_P(
    Exponent, NumberFieldTest,
    testing::Values(
        FieldCase{"(e12.4)", 1234.5, "  0.1235E+04"}, FieldCase{"(e12.4)", 1234.4, "  0.1234E+04"},
        FieldCase{"(e10.3)", 0.0, " 0.000E+00"}, FieldCase{"(e10.3)", -0.5, "-0.500E+00"},
        // The zero before the point only when the field has room for it.
        FieldCase{"(e8.3)", 1.0, ".100E+01"}, FieldCase{"(e9.3)", 1.0, "0.100E+01"},
        FieldCase{"(e10.3)", 1.0, " 0.100E+01"}, FieldCase{"(e7.3)", 1.0, "*******"},
        FieldCase{"(e9.3)", -1.0, "-.100E+01"}, FieldCase{"(e10.3)", 9.9996, " 0.100E+02"},
        FieldCase{"(e10.3)", 1e-5, " 0.100E-04"}, FieldCase{"(e10.3)", -0.0004, "-0.400E-03"},
        FieldCase{"(e10.3)", 1e100, " 0.100+101"}, FieldCase{"(e10.3)", 1e-100, " 0.100E-99"},
        FieldCase{"(e10.3)", 1.5e-101, " 0.150-100"},
        FieldCase{"(e12.4e3)", 1234.5, " 0.1235E+004"}, FieldCase{"(e6.3)", 1.0, "******"},
        FieldCase{"(1p,e10.3)", 1234.5, " 1.235E+03"},
        FieldCase{"(e15.8)", 1.5f, " 0.15000000E+01"},
        FieldCase{"(e12.5)", 0.1f, " 0.10000E+00"}));

// G picks its form by magnitude. 1.0, 123.0 and 0.5 are written in F form with three significant
// digits in w-4 places, followed by four blanks where an exponent would stand: "  1.00" plus four
// blanks makes ten. 1000.0 and 0.05 fall outside that range and take the E form.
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
  // Worked scaling: 2p turns 1.0e307 into 1e309, above the largest double, and 400p turns 1.0 into
  // 1e400. -400p turns 5.0 into 5e-400, below the smallest double, and the field shows zero, not
  // asterisks. 1.0e300 scaled to 1e302 stays in range but still needs far more than ten places.
  const Case cases[] = {{"(2p,f10.1)", 1.0e307, "**********"},
                        {"(1p,f6.1)", -1.7e308, "******"},
                        {"(400p,f10.1)", 1.0, "**********"},
                        {"(2p,f10.1)", 1.0e300, "**********"},
                        {"(-400p,f6.1)", 5.0, "   0.0"}};
  for (const Case& c : cases) {
    // Labels any failure from this pass with its format.
    SCOPED_TRACE(c.format);
    // The block runs in a child process that exits 0 only when the text matches, so a wrong field
    // and a crash both fail the expectation.
    EXPECT_EXIT(
        {
          const std::string got = formatted(c.format, {c.value});
          std::exit(got == std::string(c.field) + "\n" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// An array item supplies one value per element. Three floats fill 3f5.1 exactly. Four counts use
// four of the ten i6 repeats, and the record ends when the list runs out.
TEST(FormattedWrite, ArraysAndSubstrings) {
  const float values[] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(formatted("(3f5.1)", {fio::Out::floats(values)}), "  1.0  2.0  3.0\n");
  const std::int32_t counts[] = {176, 198, 164, 188};
  EXPECT_EQ(formatted("(a8,i4,10i6)", {"HBM01A  ", 1940, fio::Out::ints(counts)}),
            "HBM01A  1940   176   198   164   188\n");
  const double pair[] = {0.5, -0.25};
  EXPECT_EQ(formatted("(2f6.2)", {fio::Out::doubles(pair)}), "  0.50 -0.25\n");
  fio::Text<8> name("abcdefgh");
  // sub takes first and last positions counted from 1, both included, so positions 6 to 8 of
  // "abcdefgh" are "fgh".
  EXPECT_EQ(formatted("(a)", {name.sub(6, 8)}), "fgh\n");
  EXPECT_EQ(formatted("(a)", {name}), "abcdefgh\n");
}

TEST(FormattedWrite, PreparsedFormatServesManyStatements) {
  // Parsed once and checked before use; both statements below share it, and each starts its own
  // record.
  const fio::Format f("(1x,i3,')',1x,a)");
  ASSERT_TRUE(f.ok());
  ScratchConsole console;
  const std::vector<fio::Out> first{1, "abscdef "};
  const std::vector<fio::Out> second{1000, "x"};
  fio::write_formatted(console.unit(), f, fio::OutList(first));
  fio::write_formatted(console.unit(), f, fio::OutList(second));
  // 1000 does not fit i3, so the second record shows asterisks, and the text item still follows.
  EXPECT_EQ(console.written(), "   1) abscdef \n ***) x\n");
}

// A `$` leaves the line open; the next output to the unit continues it.
TEST(FormattedWrite, DollarKeepsTheLineOpen) {
  // The scratch console keeps everything written, so each expectation checks the whole transcript
  // so far.
  ScratchConsole console;
  fio::write_formatted(console.unit(), "(1x,'Enter : ',$)");
  EXPECT_EQ(console.written(), " Enter : ");
  // Continues the open line: the prompt, then " 42" from i3, then the newline that ends the
  // record.
  fio::write_formatted(console.unit(), "(i3)", {42});
  EXPECT_EQ(console.written(), " Enter :  42\n");
  fio::write_formatted(console.unit(), "(1x,'n = ',$)");
  // A list-directed write also continues a line left open by `$`.
  fio::write_list(console.unit(), {5});
  EXPECT_EQ(console.written(), " Enter :  42\n n =    5\n");
}

// Internal records: written from position 1 and padded with blanks.
struct InternalWriteCase {
  // Size of the target text; expected has exactly this many characters.
  std::size_t length;
  const char* format;
  std::vector<fio::Out> items;
  std::string expected;
};

void PrintTo(const InternalWriteCase& c, std::ostream* os) { *os << c.format; }

class InternalWriteTest : public testing::TestWithParam<InternalWriteCase> {};

TEST_P(InternalWriteTest, FillsTheWholeText) {
  const InternalWriteCase& c = GetParam();
  // Filled with x so that any position the write left untouched would show up in the comparison;
  // each expected text has blanks wherever nothing was written.
  std::string buffer(c.length, 'x');
  // The unit writes into the string's own storage through the pointer and size, which is why the
  // check reads buffer afterwards.
  fio::InternalUnit unit(fio::TextRef{buffer.data(), buffer.size()});
  fio::write_formatted(unit, c.format, fio::OutList(c.items));
  EXPECT_EQ(buffer, c.expected);
}

// "('ab',t5,'c')" in six places: t5 skips positions 3 and 4, which come out blank, 'c' lands at 5,
// and position 6 is padding.
INSTANTIATE_TEST_SUITE_P(
    Records, InternalWriteTest,
    testing::Values(InternalWriteCase{12, "(i4)", {42}, "  42        "},
                    InternalWriteCase{5, "(i5)", {12345}, "12345"},
                    InternalWriteCase{8, "(a2)", {"ab"}, "ab      "},
                    InternalWriteCase{4, "(f4.1)", {1.25}, " 1.3"},
                    InternalWriteCase{6, "('ab',t5,'c')", {}, "ab  c "}));

// Builds a format at run time by writing numbers into slots of a template. Each internal unit
// covers only a two-character slice, so the rest of the template survives.
TEST(InternalWrite, AssemblesTheChronologyFormat) {
  struct Case {
    std::int32_t skip, pairs;
    const char* expected;
  };
  const Case cases[] = {{38, 6, "(38x, 6(f4.3,i3))"}, {10, 10, "(10x,10(f4.3,i3))"},
                        {73, 1, "(73x, 1(f4.3,i3))"}};
  for (const Case& c : cases) {
    // Recreated on each pass because the previous pass overwrote its slots.
    fio::Text<17> tmpl("(  x,  (f4.3,i3))");
    // Positions 2 and 3, the blanks after the opening parenthesis, take the skip count.
    fio::InternalUnit first(tmpl.sub(2, 3));
    fio::write_formatted(first, "(i2)", {c.skip});
    // Positions 6 and 7, the blanks before the inner "(", take the pair count. i2 right-justifies,
    // so 6 becomes " 6" and the expected format keeps that blank.
    fio::InternalUnit second(tmpl.sub(6, 7));
    fio::write_formatted(second, "(i2)", {c.pairs});
    EXPECT_EQ(tmpl.view(), c.expected);
  }
}

TEST(InternalWrite, ListDirectedIntoText) {
  fio::Text<12> t("xxxxxxxxxxxx");
  fio::InternalUnit unit(t.ref());
  // A list-directed write into a 12-character text: the value, then blanks to the end of the text.
  fio::write_list(unit, {5});
  EXPECT_EQ(t.view(), "   5        ");
}


}  // namespace
}  // namespace varnelo::fio_test
