// Tests of formatted input: fields read under I, F, E, G, A and L with
// implied decimals, blanks, commas that end a field early, positions and
// scale factors; error conditions of a statement that handles them; and
// statements over several records of the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fio_test_support.hpp"

namespace varnelo::fio_test {
namespace {

// ===========================================================================
// Formatted input of one record

class RecordReadTest : public testing::TestWithParam<ReadCase> {};

// Every case is read from an internal record and from the console, where
// the same characters are one typed line.
TEST_P(RecordReadTest, FromInternalRecordAndConsoleLine) { check_one_record(GetParam()); }

// Thirty-one filler characters for the 31x, then three pairs of f4.3 and i3 fields: "1120" and "
// 38" give 1.12 and 38, " 356" and "  5" give 0.356 and 5, "1000" and "  1" give 1.0 and 1; the
// record ends at 52 characters.
const std::string kChronologyLine = std::string(31, 'x') + "1120 38" + " 356  5" + "1000  1";

// Builds the expected values in the order the targets are read, a float then an int for each of
// the seven pairs, so want holds 14 values; the last four pairs lie past the record's end and read
// as zero.
ReadCase chronology_case() {
  ReadCase c{"(31x, 7(f4.3,i3))", kChronologyLine, {}};
  const float values[] = {1.12f, 0.356f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const std::int32_t counts[] = {38, 5, 1, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) {
    c.want.emplace_back(values[i]);
    c.want.emplace_back(counts[i]);
  }
  return c;
}

// The record is 24 characters: a8 keeps "HBM01A  " with its blanks, i4 gives 1940, and two i6
// fields give 176 and 198, so the loop adds zeros for the eight i6 fields beyond the record's end.
ReadCase ring_width_case() {
  ReadCase c{"(a8,i4,10i6)", "HBM01A  1940   176   198", {text("HBM01A  "), 1940, 176, 198}};
  for (int i = 0; i < 8; ++i) c.want.emplace_back(std::int32_t{0});
  return c;
}

// A field reads only its width ("1234" under i3 is 123); under bz, " 1 2" becomes "0102", which is
// 102, while bn drops the blanks and gives 12; T6 moves to column 6, so the I2 reads "67".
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

// Worked numbers: "   50" under f5.2 is 50 with two implied decimals, which is 0.5; bz turns " 1 5
// " into "01050", which is 10.50; "15e1" under f8.2 is 0.15 times 10, which is 1.5; under 2p,
// "150.0" is divided by 100, while "1.5e2" keeps its exponent and ignores the scale; in the last
// case 1x, i4 and 7x leave "  12.50" for the f7.2.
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

// The comma ends a numeric field before its width, and the next field starts after it: ",7" gives
// an empty field, which is 0; "1,2,3" under two fields leaves the 3 unread; under A the comma is
// an ordinary character.
INSTANTIATE_TEST_SUITE_P(
    CommaEndsField, RecordReadTest,
    testing::Values(ReadCase{"(i5,i5)", "12,34", {12, 34}},
                    ReadCase{"(f8.2,f8.2)", "1.5,2.25", {1.5f, 2.25f}},
                    ReadCase{"(3i5)", "1,2,3", {1, 2, 3}}, ReadCase{"(i4,i4)", ",7", {0, 7}},
                    ReadCase{"(i4,i4)", "1,2,3", {1, 2}},
                    ReadCase{"(a4,i2)", "a,bc12", {text("a,bc"), 12}}));

// A text shorter than its target is padded with blanks on the right, and a field wider than its
// target keeps the rightmost characters ("abcdefgh" under a8 into four places gives "efgh"); an A
// with no width takes the target's length, so 80 of the 100 characters are read; T81 lies past the
// record, so the target is blank.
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

// After t3 and i2, the position is column 5; tl4 goes back to column 1 and reads "12"; in the
// fourth case tl5 from column 2 stops at column 1; a field wholly past the record's end reads as
// 0.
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


// ---------------------------------------------------------------------------
// Reads over several records (console lines)

class StreamReadTest : public testing::TestWithParam<ReadCase> {};

// These cases run only on the console, because their input spans several lines.
TEST_P(StreamReadTest, FromConsole) { check_console_lines(GetParam()); }

// A slash or the end of the format starts a new record; when the format ends with items still
// left, the inner group 2(1x,i1) is used again on each new line; when the lines run out, the
// statement reports end_of_file with the earlier target set, or error when only errors are
// handled; the carriage return is not part of what the A field reads.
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
        ReadCase{"(a)", "abc\rdef\n", {text("abc ")}}));

// Statements in sequence on one console.
TEST(StreamRead, InputStatementSkipsTheRestOfItsRecord) {
  // Each statement uses up its whole record: the first reads '1' and drops the '2', so the second
  // starts on "34" and gets 3.
  ScratchConsole console("12\n34\n");
  std::int32_t a = 0, b = 0;
  EXPECT_EQ(fio::read_formatted(console.unit(), "(i1)", {a}, Handles::both), Outcome::ok);
  EXPECT_EQ(fio::read_formatted(console.unit(), "(i1)", {b}, Handles::both), Outcome::ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST(StreamRead, EmptyListSkipsExactlyOneRecord) {
  // With an empty list, "first" is still used up; the second statement reads "second" padded to
  // eight places.
  ScratchConsole console("first\nsecond\nthird\n");
  fio::Text<8> line;
  EXPECT_EQ(fio::read_formatted(console.unit(), "(a)", {}, Handles::both), Outcome::ok);
  EXPECT_EQ(fio::read_formatted(console.unit(), "(a)", {line}, Handles::both), Outcome::ok);
  EXPECT_EQ(line.view(), "second  ");
}

TEST(StreamRead, ArrayTargets) {
  ScratchConsole console("HBM01A  1940   176   198\n0.5 1.5 2.5\nabcdefghijkl\n");
  fio::Text<8> name;
  std::int32_t year = 0;
  std::int32_t widths[10];
  // The -1 fill shows that the eight i6 fields past the record's end write 0 instead of leaving
  // the element unchanged.
  std::fill(std::begin(widths), std::end(widths), -1);
  ASSERT_EQ(fio::read_formatted(console.unit(), "(a8,i4,10i6)",
                                {name, year, fio::In::ints(widths)}, Handles::both),
            Outcome::ok);
  EXPECT_EQ(name.view(), "HBM01A  ");
  EXPECT_EQ(year, 1940);
  const std::int32_t expected[10] = {176, 198, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(widths[i], expected[i]) << "width " << i + 1;

  float values[3] = {};
  // The list-directed read continues on the console's next line, after the formatted read has used
  // up the first.
  ASSERT_EQ(fio::read_list(console.unit(), {fio::In::floats(values)}, Handles::both), Outcome::ok);
  EXPECT_FLOAT_EQ(values[0], 0.5f);
  EXPECT_FLOAT_EQ(values[1], 1.5f);
  EXPECT_FLOAT_EQ(values[2], 2.5f);

  char names[3 * 4];
  // The three four-character elements sit end to end in one flat array with no terminator, so the
  // check compares exactly 12 characters.
  ASSERT_EQ(fio::read_formatted(console.unit(), "(3a4)", {fio::In::texts(names, 3, 4)},
                                Handles::both),
            Outcome::ok);
  EXPECT_EQ(std::string_view(names, 12), "abcdefghijkl");
}

TEST(StreamRead, TextSubstringTarget) {
  fio::Text<8> t("abcdefgh");
  fio::InternalUnit unit(std::string_view("XY"));
  // sub(3, 5) covers positions 3 to 5, which is three places; the A without a width takes three,
  // and the two-character record "XY" is padded with a blank, so the result is "abXY fgh".
  EXPECT_EQ(fio::read_formatted(unit, "(a)", {t.sub(3, 5)}, Handles::both), Outcome::ok);
  EXPECT_EQ(t.view(), "abXY fgh");
}

TEST(StreamRead, PreparsedFormat) {
  // The parsed format and the target array are reused by every statement; each statement reads the
  // next line, and the third finds no line and reports end_of_file.
  const fio::Format f("(a6,i4)");
  ScratchConsole console("HBM01A1940\nHBM01B1790\n");
  fio::Text<6> name;
  std::int32_t year = 0;
  const fio::In targets[] = {name, year};
  EXPECT_EQ(fio::read_formatted(console.unit(), f, targets, Handles::both), Outcome::ok);
  EXPECT_EQ(name.view(), "HBM01A");
  EXPECT_EQ(year, 1940);
  EXPECT_EQ(fio::read_formatted(console.unit(), f, targets, Handles::both), Outcome::ok);
  EXPECT_EQ(name.view(), "HBM01B");
  EXPECT_EQ(year, 1790);
  EXPECT_EQ(fio::read_formatted(console.unit(), f, targets, Handles::both), Outcome::end_of_file);
}

}  // namespace
}  // namespace varnelo::fio_test
