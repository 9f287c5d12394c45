// Conversion of input fields to numbers and logicals.
#define VARNELO_FORMATTED_IO_INTERNALS
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "formatted_io/number_edit.hpp"

namespace varnelo::fio {
namespace {

// Tabs count as blanks as well as spaces, in every field kind here.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The field with blanks dropped, or turned into zeros under BZ. Leading
// blanks are dropped either way: they never change a number.
std::string squeeze(std::string_view field, bool blankZero) {
  // Leading blanks are skipped even under BZ because `started` only turns true at the first
  // non-blank; later blanks become zeros under BZ, so " 1 2 " gives "1020" with BZ and "12"
  // without.
  std::string s;
  s.reserve(field.size());
  bool started = false;
  for (char c : field) {
    if (is_blank(c)) {
      if (blankZero && started) s.push_back('0');
    } else {
      started = true;
      s.push_back(c);
    }
  }
  return s;
}

}  // namespace

FieldStatus parse_integer(std::string_view field, bool blankZero, std::int32_t& out) {
  const std::string s = squeeze(field, blankZero);
  // A field that held only blanks (or nothing) squeezes to empty and reads as zero.
  if (s.empty()) {
    out = 0;
    return FieldStatus::ok;
  }
  std::size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  // A lone sign has no digits and is not an integer.
  if (i == s.size()) return FieldStatus::bad_integer;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return FieldStatus::bad_integer;
    value = value * 10 + (s[i] - '0');
    // The cap is one past the int32 maximum so that "-2147483648" can accumulate to 2147483648
    // before negation; stopping as soon as it is passed also keeps long digit strings from
    // overflowing the 64-bit accumulator.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) {
      return FieldStatus::out_of_range;
    }
  }
  if (negative) value = -value;
  // After the sign is applied, "+2147483648" still exceeds the maximum and is rejected here.
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
    return FieldStatus::out_of_range;
  }
  out = static_cast<std::int32_t>(value);
  return FieldStatus::ok;
}

FieldStatus parse_real(std::string_view field, int d, int scale, bool blankZero, bool single,
                       double& out) {
  const std::string s = squeeze(field, blankZero);
  if (s.empty()) {
    out = 0.0;
    return FieldStatus::ok;
  }
  std::size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  std::string mantissa;  // all digits of the mantissa, point removed
  int pointAt = -1;      // digits before the point, -1 when there is none
  // A second decimal point ends the loop, and the exponent check below then rejects the field
  // because '.' is neither a letter nor a sign.
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      mantissa.push_back(s[i]);
    } else if (s[i] == '.' && pointAt < 0) {
      pointAt = static_cast<int>(mantissa.size());
    } else {
      break;
    }
  }
  // A sign or a point with no digits, such as "-." or ".E3", is not a number.
  if (mantissa.empty()) return FieldStatus::bad_number;
  long exponent = 0;
  bool hasExponent = false;
  if (i < s.size()) {
    char c = s[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      ++i;
    } else if (c != '+' && c != '-') {
      return FieldStatus::bad_number;
    }
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    if (i == s.size()) return FieldStatus::bad_number;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return FieldStatus::bad_number;
      // Digits beyond a large exponent stop accumulating, so a long exponent cannot overflow
      // `exponent`; the conversion then returns infinity or zero.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expNegative) exponent = -exponent;
    hasExponent = true;
  }
  // Decimal exponent of the mantissa read as an integer.
  long shift = pointAt >= 0 ? -(static_cast<long>(mantissa.size()) - pointAt) : -static_cast<long>(d);
  // With kP and no exponent, "5.0" under 1P becomes mantissa 50 with shift -1-1, which is 0.5.
  if (!hasExponent) shift -= scale;
  const long total = exponent + shift;
  std::string text;
  if (negative) text.push_back('-');
  text += mantissa;
  text.push_back('e');
  // The digits and the combined exponent go to a single library conversion, so the value is
  // rounded only once.
  text += std::to_string(total);
  errno = 0;
  if (single) {
    const float f = std::strtof(text.c_str(), nullptr);
    // Only an infinite result counts as out of range; a value that underflows is kept as
    // converted.
    if (std::isinf(f)) return FieldStatus::out_of_range;
    out = f;
  } else {
    const double v = std::strtod(text.c_str(), nullptr);
    if (std::isinf(v)) return FieldStatus::out_of_range;
    out = v;
  }
  return FieldStatus::ok;
}

FieldStatus parse_logical(std::string_view field, bool& out) {
  std::size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  // At most one period is skipped, and anything after the T or F is ignored, so ".TRUE." and
  // "false" both read.
  if (i < field.size() && field[i] == '.') ++i;
  // Unlike the numeric fields, an empty or all-blank field is an error here.
  if (i >= field.size()) return FieldStatus::bad_logical;
  const char c = field[i];
  if (c == 't' || c == 'T') {
    out = true;
  } else if (c == 'f' || c == 'F') {
    out = false;
  } else {
    return FieldStatus::bad_logical;
  }
  return FieldStatus::ok;
}

std::string field_problem(FieldStatus status, std::string_view field) {
  std::string quoted(1, '"');
  // Only the first 60 characters of the field are quoted, which keeps the diagnostic short.
  quoted.append(field.substr(0, 60));
  quoted.push_back('"');
  switch (status) {
    case FieldStatus::bad_integer: return quoted + " is not an integer";
    case FieldStatus::bad_number: return quoted + " is not a number";
    case FieldStatus::bad_logical: return quoted + " is not a logical value (T or F)";
    case FieldStatus::out_of_range: return quoted + " is out of range";
    case FieldStatus::ok: break;
  }
  // A status of ok has no problem to report and gives an empty string.
  return {};
}

std::string ask_again_line(FieldStatus status, Kind target, std::string_view field) {
  std::string expected;
  switch (target) {
    case Kind::int32:
      expected = status == FieldStatus::out_of_range ? "a whole number from -2147483648 to 2147483647"
                                                     : "a whole number";
      break;
    case Kind::float32:
    case Kind::float64:
      // Beyond the range of the target: about 3.4E+38 for 32-bit reals.
      expected = status == FieldStatus::out_of_range ? "a smaller number" : "a number";
      break;
    case Kind::logical: expected = "T or F"; break;
    case Kind::text: expected = "a text"; break;
  }
  return " Please type " + expected + ", not \"" + std::string(field.substr(0, 60)) + "\".";
}

}  // namespace varnelo::fio
