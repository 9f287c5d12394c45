// Number editing for output: I, F, E and G fields, and the list-directed
// form of reals.
//
// Rounding is to nearest with ties away from zero, applied to the exact
// decimal value of the binary number: the digits come from the C library's
// exact conversion (40 digits beyond the rounding place), and a first dropped
// digit of 5 or more rounds the magnitude up.
#define VARNELO_FORMATTED_IO_INTERNALS
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formatted_io/formatted_io.hpp"
#include "formatted_io/number_edit.hpp"

namespace varnelo::fio {

// Decimal digits of |x| rounded to `significant` digits, ties away from zero:
// x ≈ 0.d1 d2 ... dn × 10^exponent with d1 non-zero (for x = 0 the digits
// are all zero and the exponent 0).
RoundedDecimal round_significant(double x, int significant) {
  RoundedDecimal r;
  const double ax = std::fabs(x);
  if (significant < 1) significant = 1;
  if (ax == 0.0 || !std::isfinite(ax)) {  // callers edit NaN and infinities themselves
    r.digits.assign(static_cast<std::size_t>(significant), '0');
    r.exponent = 0;
    return r;
  }
  char buf[1200];
  const int precision = std::min(significant + 40, 1100);
  std::snprintf(buf, sizeof buf, "%.*e", precision, ax);
  // buf: "d.ddddde±XX"
  std::string all;
  const char* p = buf;
  all.push_back(*p++);
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') all.push_back(*p++);
  int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
  r.exponent = exp10 + 1;  // value = 0.d1d2... × 10^(exp10+1)
  if (all.size() <= static_cast<std::size_t>(significant)) {
    all.append(static_cast<std::size_t>(significant) + 1 - all.size(), '0');  // exact beyond this
  }
  r.digits = all.substr(0, static_cast<std::size_t>(significant));
  if (all[static_cast<std::size_t>(significant)] >= '5') {
    int i = significant - 1;
    while (i >= 0 && r.digits[static_cast<std::size_t>(i)] == '9') r.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++r.digits[static_cast<std::size_t>(i)];
    } else {  // 9.99 → 10.0: one more digit in front
      r.digits.insert(r.digits.begin(), '1');
      r.digits.pop_back();
      ++r.exponent;
    }
  }
  return r;
}

// |x| × 10^places rounded to an integer, ties away from zero, as decimal
// digits without leading zeros ("" when it rounds to 0).
std::string round_fixed(double x, int places) {
  const double ax = std::fabs(x);
  if (ax == 0.0 || !std::isfinite(ax)) return {};  // callers edit NaN and infinities themselves
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.40e", ax);
  const int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
  // Digits kept: those of the integer part of ax × 10^places.
  const int keep = exp10 + 1 + places;
  if (keep < 0) return {};
  if (keep == 0) return buf[0] >= '5' ? std::string("1") : std::string();  // 0.5 and up round to 1
  const RoundedDecimal r = round_significant(ax, keep);
  std::string digits = r.digits;
  if (r.exponent > exp10 + 1) digits.push_back('0');  // a carry (9.99 → 10.0) added a digit
  const auto nz = digits.find_first_not_of('0');
  return nz == std::string::npos ? std::string() : digits.substr(nz);
}

namespace edit {
namespace {

void put_field(std::string& out, const std::string& body, int w) {
  if (static_cast<int>(body.size()) > w) {
    out.append(static_cast<std::size_t>(std::max(w, 0)), '*');
  } else {
    out.append(static_cast<std::size_t>(w) - body.size(), ' ');
    out += body;
  }
}

// NaN and infinities: "NaN", "Inf"/"-Inf", or "Infinity"/"-Infinity" where
// the field has room; asterisks only when even the short form does not fit.
bool non_finite(std::string& out, double v, int w) {
  if (std::isnan(v)) {
    put_field(out, "NaN", w);
    return true;
  }
  if (std::isinf(v)) {
    const bool neg = v < 0;
    std::string s = neg ? "-Infinity" : "Infinity";
    if (static_cast<int>(s.size()) > w) s = neg ? "-Inf" : "Inf";
    put_field(out, s, w);
    return true;
  }
  return false;
}

std::string sign_of(bool negative, bool plus) {
  if (negative) return "-";
  return plus ? "+" : "";
}

// Exponent part: "E+dd" (or "+ddd" beyond 99) by default, "E+" and e digits
// when e is given. Empty when the exponent does not fit.
bool exponent_text(std::string& s, int exp10, int e) {
  const int ax = std::abs(exp10);
  const char sign = exp10 < 0 ? '-' : '+';
  std::string digits = std::to_string(ax);
  if (e > 0) {
    if (static_cast<int>(digits.size()) > e) return false;
    s += 'E';
    s += sign;
    s.append(static_cast<std::size_t>(e) - digits.size(), '0');
    s += digits;
    return true;
  }
  if (ax <= 99) {
    s += 'E';
    s += sign;
    if (digits.size() < 2) s += '0';
    s += digits;
    return true;
  }
  if (ax <= 999) {
    s += sign;
    s += digits;
    return true;
  }
  return false;
}

}  // namespace

void integer(std::string& out, std::int64_t v, int w, int m, bool plus) {
  const unsigned long long magnitude =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = std::to_string(magnitude);
  if (m >= 0) {
    if (v == 0 && m == 0) {  // Iw.0 writes zero as an empty field, without sign
      out.append(static_cast<std::size_t>(std::max(w, 0)), ' ');
      return;
    }
    if (static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  }
  put_field(out, sign_of(v < 0, plus) + digits, w);
}

void fixed(std::string& out, double v, int w, int d, int scale, bool plus) {
  if (non_finite(out, v, w)) return;
  if (d < 0) d = 0;
  const double scaled = scale == 0 ? v : v * std::pow(10.0, scale);
  if (!std::isfinite(scaled)) {  // the scale factor carried it out of range
    out.append(static_cast<std::size_t>(std::max(w, 0)), '*');
    return;
  }
  const std::string n = round_fixed(scaled, d);  // |v| × 10^d, rounded
  const bool negative = scaled < 0 && !n.empty();  // no minus on a value that rounds to zero
  std::string intPart, frac;
  if (static_cast<int>(n.size()) > d) {
    intPart = n.substr(0, n.size() - static_cast<std::size_t>(d));
    frac = n.substr(n.size() - static_cast<std::size_t>(d));
  } else {
    frac = std::string(static_cast<std::size_t>(d) - n.size(), '0') + n;
  }
  std::string body = sign_of(negative, plus) + intPart + "." + frac;
  // The zero before the decimal point is written when the field has room
  // for it (and always for d = 0, where it is the only digit).
  if (intPart.empty() && (static_cast<int>(body.size()) < w || d == 0)) {
    body = sign_of(negative, plus) + "0." + frac;
  }
  put_field(out, body, w);
}

void exponent(std::string& out, double v, int w, int d, int e, int scale, bool plus) {
  if (non_finite(out, v, w)) return;
  // Scale factor k: k ≤ 0 puts |k| zeros after the point and d + k
  // significant digits; 0 < k < d + 2 puts k digits before the point and
  // d − k + 1 after it.
  const int k = scale;
  const int significant = k <= 0 ? d + k : d + 1;
  if (significant < 1 || (k > 0 && k >= d + 2)) {
    put_field(out, std::string(static_cast<std::size_t>(w + 1), '*'), w);
    return;
  }
  const RoundedDecimal r = round_significant(v, significant);
  const bool zero = (v == 0.0);
  const bool negative = v < 0 && !zero;
  std::string mant;
  int exp10;
  if (k <= 0) {
    mant.assign(1, '.');
    mant.append(static_cast<std::size_t>(-k), '0');
    mant += r.digits;
    exp10 = zero ? 0 : r.exponent - k;
  } else {
    mant = r.digits.substr(0, static_cast<std::size_t>(k)) + "." + r.digits.substr(static_cast<std::size_t>(k));
    exp10 = zero ? 0 : r.exponent - k;
  }
  std::string ex;
  if (!exponent_text(ex, exp10, e)) {
    put_field(out, std::string(static_cast<std::size_t>(w + 1), '*'), w);
    return;
  }
  std::string body = sign_of(negative, plus) + mant + ex;
  if (k <= 0 && static_cast<int>(body.size()) < w) body = sign_of(negative, plus) + "0" + mant + ex;
  put_field(out, body, w);
}

void general(std::string& out, double v, int w, int d, int e, int scale, bool plus) {
  if (non_finite(out, v, w)) return;
  const int n = e > 0 ? e + 2 : 4;  // blanks standing in for the exponent
  // F editing in w − n positions with `decimals` decimals, then n blanks;
  // a field too narrow for that is w asterisks.
  auto fixed_then_blanks = [&](int decimals) {
    if (w - n < 1) {
      out.append(static_cast<std::size_t>(std::max(w, 0)), '*');
      return;
    }
    fixed(out, v, w - n, decimals, 0, plus);
    out.append(static_cast<std::size_t>(n), ' ');
  };
  if (v == 0.0) {
    fixed_then_blanks(std::max(d - 1, 0));
    return;
  }
  // The choice between F and E is made on the value rounded to d digits.
  const RoundedDecimal r = round_significant(v, std::max(d, 1));
  if (r.exponent >= 0 && r.exponent <= d) {  // 0.1 ≤ |v| < 10^d
    fixed_then_blanks(d - r.exponent);
  } else {
    exponent(out, v, w, d, e, scale, plus);
  }
}

void list_real(std::string& out, double v, int digits) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-Infinity" : "Infinity";
    return;
  }
  if (v == 0.0) {
    out += "0.";
    out.append(static_cast<std::size_t>(digits), '0');
    return;
  }
  const RoundedDecimal r = round_significant(v, digits);
  if (v < 0) out += '-';
  if (r.exponent >= 0 && r.exponent <= digits) {
    // Fixed notation: exponent digits before the point, the rest after it.
    if (r.exponent == 0) {
      out += "0.";
      out += r.digits;
    } else {
      out += r.digits.substr(0, static_cast<std::size_t>(r.exponent));
      out += '.';
      out += r.digits.substr(static_cast<std::size_t>(r.exponent));
    }
    return;
  }
  out += "0.";
  out += r.digits;
  exponent_text(out, r.exponent, 0);  // doubles never need more than three digits
}

}  // namespace edit
}  // namespace varnelo::fio
