// Number editing inside the formatted-record engine: decimal rounding and
// the I, F, E, G and list-directed forms for output, and the conversion of
// input fields to numbers and logicals. Internal to formatted_io and its tests.
#pragma once

#ifndef VARNELO_FORMATTED_IO_INTERNALS
#error "number_edit.hpp is internal to formatted_io: include formatted_io/formatted_io.hpp"
#endif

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

// Text of a diagnostic for a failed conversion of `field`.
std::string field_problem(FieldStatus status, std::string_view field);

// The line that asks for an answer again at a terminal, saying what a
// target of kind `target` expects: ` Please type a whole number, not "abc".`
std::string ask_again_line(FieldStatus status, Kind target, std::string_view field);

// Output editing. Each appends exactly w characters to `out`, or w asterisks
// when the value does not fit. `plus` writes a plus sign on positive values
// (SP); `scale` is the scale factor k of kP.
namespace edit {
// Iw.m (m < 0: no minimum number of digits).
void integer(std::string& out, std::int64_t v, int w, int m, bool plus);
void fixed(std::string& out, double v, int w, int d, int scale, bool plus);
// Ew.d and Ew.dEe (e = 0: two exponent digits, three without the letter E
// beyond 99).
void exponent(std::string& out, double v, int w, int d, int e, int scale, bool plus);
void general(std::string& out, double v, int w, int d, int e, int scale, bool plus);
// List-directed form of a real with `digits` significant digits (6 or 15);
// any length.
void list_real(std::string& out, double v, int digits);
}  // namespace edit

}  // namespace varnelo::fio
