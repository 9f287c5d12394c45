// The report's compact JSON and its column formats: numbers rounded to the
// digits asked for and read back within half a unit of the last one,
// non-finite values as null, strings that cannot end the script element
// they sit in, and one format for every cell of a column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "batch/report_data.hpp"

namespace varnelo {
namespace {

std::string number(double v, int digits) {
  std::string out;
  batch::append_json_number(out, v, digits);
  return out;
}

std::string json_string(std::string_view text) {
  std::string out;
  batch::append_json_string(out, text);
  return out;
}

TEST(JsonNumber, ShortestTextOfTheDigitsAsked) {
  const struct {
    double v;
    int digits;
    const char* text;
  } cases[] = {{0.5, 5, "0.5"},          {123456.0, 5, "1.2346e5"},  {1.23456e-7, 5, "1.2346e-7"},
               {-2.0, 5, "-2"},          {0.0, 5, "0"},              {673411.0, 5, "6.7341e5"},
               {99999.5, 5, "1e5"},      {12345.4, 5, "12345"},      {1e300, 5, "1e300"},
               {0.0001234567, 3, "0.000123"}, {3.0e-5, 5, "3e-5"}};
  for (const auto& c : cases) EXPECT_EQ(number(c.v, c.digits), c.text) << c.v;
}

TEST(JsonNumber, NonFiniteValuesAreNull) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(number(v, 5), "null");
  }
  std::string out;
  const float values[] = {1.0f, std::numeric_limits<float>::quiet_NaN(), 2.5f, std::numeric_limits<float>::infinity()};
  batch::append_json_array(out, values, 5);
  EXPECT_EQ(out, "[1,null,2.5,null]");
  out.clear();
  batch::append_json_exact(out, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(out, "null");
}

// Rounded to 5 digits, a value reads back within half a unit in the fifth
// digit, over magnitudes from 1e-30 to 1e30.
TEST(JsonNumber, ReadsBackWithinHalfAUnitOfTheFifthDigit) {
  std::uint32_t state = 12345u;
  for (int k = 0; k < 2000; ++k) {
    state = state * 1664525u + 1013904223u;
    const double mantissa = 1.0 + static_cast<double>(state % 1000000u) / 111111.0;
    const double v = mantissa * std::pow(10.0, (k % 61) - 30);
    const std::string text = number(v, 5);
    const double back = std::strtod(text.c_str(), nullptr);
    const double unit = std::pow(10.0, std::floor(std::log10(v)) - 4);
    EXPECT_LE(std::fabs(back - v), 0.5 * unit * (1 + 1e-9)) << v << " as " << text;
  }
}

// A float written exactly reads back as the same float.
TEST(JsonNumber, ExactFloatsReadBackTheSame) {
  for (float v : {0.0009765625f, 0.1f, 1.0f / 3.0f, 3.4028235e38f, 1.17549435e-38f, -7.25f}) {
    std::string out;
    batch::append_json_exact(out, v);
    EXPECT_EQ(std::strtof(out.c_str(), nullptr), v) << out;
  }
}

TEST(JsonString, EscapedSoThatItCannotEndItsScript) {
  const struct {
    std::string_view text;
    const char* json;
  } cases[] = {{"BCS05B", "\"BCS05B\""},
               {"a\"b\\c", "\"a\\\"b\\\\c\""},
               {"</script>", "\"\\u003c/script\\u003e\""},
               {"x&y", "\"x\\u0026y\""},
               {std::string_view("t\tn\nr\r\x01\x1f\0", 9), "\"t\\tn\\nr\\r\\u0001\\u001f\\u0000\""},
               {"Gr\xC3\xBCn", "\"Gr\xC3\xBCn\""}};
  for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

TEST(ColumnFormat, OneFormatForEveryCellOfAColumn) {
  using Cells = std::vector<std::string>;
  const struct {
    Cells cells;
    Cells shown;
  } cases[] = {
      // Whole numbers as integers, empty and non-finite cells as they are.
      {{"1370", "1990", "", "nan"}, {"1370", "1990", "", "nan"}},
      // A whole number beside a fraction: the same decimals (none here).
      {{"673411", "841600.5"}, {"673411", "841600"}},
      // Past six digits before the point, scientific for all.
      {{"12345678", "0.5"}, {"1.235e+07", "5.000e-01"}},
      // Four digits of the smallest, the same decimals for all.
      {{"0.123456", "0.5", "12.25"}, {"0.1235", "0.5000", "12.2500"}},
      {{"0.004", "0.125", "inf"}, {"0.004000", "0.125000", "inf"}},
      // Too small for six decimals: scientific.
      {{"1.5e-8", "0.25"}, {"1.500e-08", "2.500e-01"}},
      // Zeros do not choose the decimals.
      {{"0", "2.5", "-3.75"}, {"0.000", "2.500", "-3.750"}},
  };
  for (const auto& c : cases) {
    const batch::ColumnFormat format = batch::column_format(c.cells);
    Cells shown;
    for (const std::string& cell : c.cells) shown.push_back(batch::formatted(format, cell));
    EXPECT_EQ(shown, c.shown) << c.cells.front();
  }
}

}  // namespace
}  // namespace varnelo
