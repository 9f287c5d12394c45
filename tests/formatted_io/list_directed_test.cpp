// Tests of list-directed input and output: values separated by blanks,
// tabs, commas and line ends, null values, slashes and repeat counts, texts
// in quotes (also over a line end), the conditions a value that does not
// suit its target raises, and the spacing and number forms of output
// records.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fio_test_support.hpp"

namespace varnelo::fio_test {
namespace {

// ---------------------------------------------------------------------------
// List-directed output

struct ListWriteCase {
  std::vector<fio::Out> items;
  std::string expected;
};

void PrintTo(const ListWriteCase& c, std::ostream* os) { *os << '"' << c.expected << '"'; }

class ListWriteTest : public testing::TestWithParam<ListWriteCase> {};

TEST_P(ListWriteTest, WritesOneRecord) {
  const ListWriteCase& c = GetParam();
  EXPECT_EQ(listed(c.items), c.expected);
}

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

TEST(ListWrite, Arrays) {
  const std::int32_t ints[] = {1, 2, 3};
  EXPECT_EQ(listed({fio::Out::ints(ints)}), "   1  2  3\n");
  const float floats[] = {0.5f, 2.5f};
  EXPECT_EQ(listed({"v", fio::Out::floats(floats)}), " v  0.500000  2.50000\n");
  const double doubles[] = {0.5, 2.5};
  EXPECT_EQ(listed({fio::Out::doubles(doubles)}), "   0.500000000000000  2.50000000000000\n");
}


// ---------------------------------------------------------------------------
// List-directed input of one line

class ListRecordTest : public testing::TestWithParam<ReadCase> {};

// Every case is read from an internal record and from the console, where
// the same characters are one typed line.
TEST_P(ListRecordTest, FromInternalRecordAndConsoleLine) { check_one_record(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    ListValues, ListRecordTest,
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

INSTANTIATE_TEST_SUITE_P(
    ListNullsAndRepeats, ListRecordTest,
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

INSTANTIATE_TEST_SUITE_P(
    ListConditions, ListRecordTest,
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


// ---------------------------------------------------------------------------
// Reads over several lines

class ListLinesTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ListLinesTest, FromConsole) { check_console_lines(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Lines, ListLinesTest,
    testing::Values(
        ReadCase{"", "1 2\n3\n", {1, 2, 3}},
        ReadCase{"", "\n\n  42\n", {42}},
        ReadCase{"", "\n   \n\t\n7,8\n", {7, 8}},
        ReadCase{"", "1\n\n2 /\n3\n", {1, 2, 99}, Outcome::ok, {0, 0, 99}},
        ReadCase{"", "1\n", {1}, Outcome::end_of_file, {std::int32_t{0}, std::int32_t{0}}},
        ReadCase{"", "1\n", {1}, Outcome::error, {std::int32_t{0}, std::int32_t{0}},
                 Handles::error}));

// A line end separates values like a blank, and blanks around a comma
// belong to it: a comma that opens the next line closes the value before
// the line end and brings no null value. Two commas still give one.
INSTANTIATE_TEST_SUITE_P(
    LineEndIsABlank, ListLinesTest,
    testing::Values(
        ReadCase{"", "1\n,2\n", {1, 2}},
        ReadCase{"", "1 \n , 2\n", {1, 2}},
        ReadCase{"", "1\n\n,2\n", {1, 2}},
        ReadCase{"", "1\n,,3\n", {1, 99, 3}, Outcome::ok, {0, 99, 0}},
        ReadCase{"", "1,\n,3\n", {1, 99, 3}, Outcome::ok, {0, 99, 0}},
        ReadCase{"", "1,\n3\n", {1, 3}},
        ReadCase{"", "2*5\n,7\n", {5, 5, 7}},
        ReadCase{"", "abc\n,def\n", {text("abc"), text("def")}},
        ReadCase{"", "'q'\n,1\n", {text("q"), 1}}));

// A text in quotes that is not closed at the end of a line goes on at the
// start of the next; the line end itself adds no character.
INSTANTIATE_TEST_SUITE_P(
    QuotedOverLineEnd, ListLinesTest,
    testing::Values(
        ReadCase{"", "'ab\ncd' 5\n", {text("abcd"), 5}},
        ReadCase{"", "\"two\n words\"\n", {text("two words")}},
        ReadCase{"", "'a\n\nb',\n7\n", {text("ab "), 7}},
        ReadCase{"", "'it''s\n ok'\n", {text("it's ok")}},
        // Not closed before the end of the input: an error.
        ReadCase{"", "'never closed\n", {}, Outcome::error, {text("xxx")}}));

TEST(ListRead, SkipsTheRestOfItsLastLine) {
  ScratchConsole console("1 2 3\n4\n");
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(fio::read_list(console.unit(), {a, b}, Handles::both), Outcome::ok);
  EXPECT_EQ(fio::read_list(console.unit(), {c}, Handles::both), Outcome::ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 4);
}

}  // namespace
}  // namespace varnelo::fio_test
