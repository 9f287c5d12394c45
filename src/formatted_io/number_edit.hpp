// Internal helpers of the formatted-record engine: decimal rounding for
// output and the conversion of input fields to numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formatted_io/formatted_io.hpp"

namespace varnelo::fio {

// |x| ≈ 0.d1 d2 ... dn × 10^exponent, rounded to n digits, ties away from zero.
struct RoundedDecimal {
  std::string digits;
  int exponent = 0;
};
RoundedDecimal round_significant(double x, int significant);
// |x| × 10^places rounded to an integer, ties away from zero ("" for zero).
std::string round_fixed(double x, int places);

enum class FieldStatus { ok, bad_integer, bad_number, bad_logical, out_of_range };

// An integer field: blanks and tabs ignored (read as zeros when `blankZero`),
// an optional sign, then digits; a field of blanks is 0.
FieldStatus parse_integer(std::string_view field, bool blankZero, std::int32_t& out);

// A real field under Fw.d: optional sign, digits with at most one decimal
// point, an optional exponent (E or D and a signed integer, or a sign and
// digits). Without a decimal point the last d digits are the fraction.
// Without an exponent the scale factor k divides the value by 10^k.
// `single`: the target is a 32-bit float and must hold the value.
FieldStatus parse_real(std::string_view field, int d, int scale, bool blankZero, bool single,
                       double& out);

// A logical field: optional blanks and a period, then T or F in either case.
FieldStatus parse_logical(std::string_view field, bool& out);

// Ends a read statement with a condition: returned when the statement
// handles it, fatal otherwise ("end of input" on the console).
Outcome resolve_condition(Unit& unit, Outcome what, Handles handles, const std::string& problem);

// Text of a diagnostic for a failed conversion of `field`.
std::string field_problem(FieldStatus status, std::string_view field);

}  // namespace varnelo::fio
