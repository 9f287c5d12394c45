// Compact JSON of a series' charts and the number formats of the report's
// tables.
#include "batch/report_data.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "batch/csv_tables.hpp"
#include "input/reader_support.hpp"
#include "plot/figures.hpp"

namespace varnelo::batch {
namespace {

// "1.2346e-07" as "1.2346e-7", "1e+05" as "1e5": the exponent's sign + and
// leading zeros carry nothing.
void append_short_exponent(std::string& out, const char* begin, const char* end) {
  // Copies the mantissa unchanged and rewrites only the exponent: a minus is kept, a plus dropped,
  // and leading zeros skipped while one digit remains. So "1e+00" becomes "1e0", and text without
  // an e, such as "0.5", passes whole.
  const char* e = std::find(begin, end, 'e');
  out.append(begin, e);
  if (e == end) return;
  out += 'e';
  const char* p = e + 1;
  if (*p == '-') out += '-';
  if (*p == '-' || *p == '+') ++p;
  while (p + 1 < end && *p == '0') ++p;
  out.append(p, end);
}

void add_key(std::string& out, std::string_view key) {
  // Needs `out` to be non-empty and to hold at least the object's opening brace; every key after
  // the first gets a separating comma.
  if (out.back() != '{') out += ',';
  out += '"';
  out += key;
  out += "\":";
}

void add_array(std::string& out, std::string_view key, std::span<const float> values) {
  add_key(out, key);
  append_json_array(out, values, chartDigits);
}

// Elements 1..m of a curve as a span.
std::span<const float> curve(const Vector1<float>& v, std::int32_t m) {
  // A points count of 0 or below gives an empty span, so &v[1] is only taken when there is at
  // least one element.
  if (m <= 0) return {};
  return {&v[1], static_cast<std::size_t>(std::max(m, 0))};
}

// [[i,v],...] for the elements i (from 0) where `v` is not `raw`'s value:
// the reshaped and harmonic spectra are the raw spectrum away from lines.
void add_differences(std::string& out, std::string_view key, const Vector1<float>& v, const Vector1<float>& raw,
                     std::int32_t m) {
  add_key(out, key);
  out += '[';
  bool first = true;
  for (std::int32_t i = 1; i <= m; ++i) {
    // Compared bit for bit rather than with ==, so equal NaNs count as unchanged while +0 and -0
    // count as different. The index written is i-1: if only element 7 differs, the output is
    // [[6,v]], matching the 0-based positions of the raw array.
    if (std::bit_cast<std::uint32_t>(v[i]) == std::bit_cast<std::uint32_t>(raw[i])) continue;
    if (!first) out += ',';
    first = false;
    out += '[' + std::to_string(i - 1) + ',';
    append_json_number(out, v[i], chartDigits);
    out += ']';
  }
  out += ']';
}

// One peak's row: its frequency exactly, its statistic and level.
void append_peak_row(std::string& out, float frequency, float statistic, float level) {
  // The row is left open. add_peaks appends the family and trend flags, giving
  // [f,statistic,level,family,trend], and add_f_maxima closes it after three fields.
  out += '[';
  append_json_exact(out, frequency);
  out += ',';
  append_json_number(out, statistic, chartDigits);
  out += ',';
  append_json_number(out, level, chartDigits);
}

void add_peaks(std::string& out, const SeriesOutcome& r) {
  add_key(out, "peaks");
  out += '[';
  for (std::size_t k = 0; k < r.peaks.size(); ++k) {
    const OutcomePeak& p = r.peaks[k];
    if (k > 0) out += ',';
    append_peak_row(out, p.frequency, p.statistic, p.level);
    out += p.familyPass ? ",1" : ",0";
    out += p.trend ? ",1]" : ",0]";
  }
  out += ']';
}

// The F maxima above their levels, as the F-test figure marks them when the
// listed peaks are ratio peaks: [frequency, F, level] each.
void add_f_maxima(std::string& out, const SeriesOutcome& r) {
  add_key(out, "fpeaks");
  out += '[';
  bool first = true;
  for (const FigurePeak& p : f_test_maxima(r.spectrum, r.settings.bandwidth)) {
    if (!first) out += ',';
    first = false;
    append_peak_row(out, p.frequency, p.statistic, p.significance);
    out += ']';
  }
  out += ']';
}

void add_reconstruction(std::string& out, const FileSeries& s, const SeriesOutcome& r) {
  const float mean = r.values_mean();
  // Both arrays are cut to the shorter length so that values and rebuilt always have the same
  // count n; the values have the series mean taken out.
  const std::size_t n = std::min(r.values.size(), r.reconstruction.size());
  std::vector<float> centred(n);
  for (std::size_t k = 0; k < n; ++k) centred[k] = r.values[k] - mean;
  add_key(out, "t0");
  out += std::to_string(s.first);
  add_key(out, "dt");
  append_json_exact(out, r.dt);
  add_array(out, "values", centred);
  add_array(out, "rebuilt", std::span<const float>(r.reconstruction.data(), n));
}

bool finite_number(const std::string& cell, double& v) {
  // Only a cell that parses whole counts. from_chars skips no blanks and takes no leading +, so "
  // 12", "+3" and "12a" stay text; nan or inf parse but fail the finiteness test.
  if (cell.empty()) return false;
  const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
  return ec == std::errc() && end == cell.data() + cell.size() && std::isfinite(v);
}

}  // namespace

void append_json_number(std::string& out, double v, int digits) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buffer[40];
  // With general format and 5 digits, 0.000000123456 comes out as "1.2346e-07" before its exponent
  // is shortened.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits);
  append_short_exponent(out, buffer, ec == std::errc() ? end : buffer);
}

void append_json_exact(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buffer[40];
  // Without a precision, to_chars writes the shortest text that reads back as the same float, e.g.
  // 0.1f as "0.1" rather than its longer double expansion.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  append_short_exponent(out, buffer, ec == std::errc() ? end : buffer);
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || c == '<' || c == '>' || c == '&') {
          out += "\\u00";
          out += hex[u >> 4];
          out += hex[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_json_array(std::string& out, std::span<const float> values, int digits) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    append_json_number(out, values[i], digits);
  }
  out += ']';
}

std::string chart_json(const FileSeries& series, const SeriesOutcome& r) {
  const SpectrumCurves& s = r.spectrum;
  const std::int32_t m = s.points();
  // The object starts with its brace so that add_key's first call finds it and writes no comma.
  std::string out = "{";
  // The grid exactly, so that the page forms each frequency as the tables do.
  add_key(out, "f0");
  append_json_exact(out, s.f0);
  add_key(out, "df");
  append_json_exact(out, s.frequencySpacing);
  add_key(out, "n");
  out += std::to_string(m);
  add_key(out, "name");
  append_json_string(out, shown_name(series.name));
  add_array(out, "raw", curve(s.specraw0, m));
  add_array(out, "background", curve(s.specback0, m));
  if (r.computed.levels) {
    // The levels are the background times these factors (50, 90, 95, 99 %).
    const float conf[] = {s.conf[1], s.conf[2], s.conf[3], s.conf[4]};
    add_key(out, "conf");
    // Nine significant digits let any float read back unchanged, so these factors keep full
    // precision while the curves keep only chartDigits.
    append_json_array(out, conf, 9);
  }
  if (r.computed.median) add_array(out, "median", curve(s.specmed0, m));
  if (r.computed.fTest) {
    add_array(out, "F", curve(s.ftest, m));
    const float fconf[] = {s.fconf[2], s.fconf[3], s.fconf[4]};
    add_key(out, "fconf");
    append_json_array(out, fconf, 9);
  }
  if (r.settings.reshaping) {
    add_differences(out, "reshaped", s.specresh0, s.specraw0, m);
    add_differences(out, "harmonic", s.harmonic0, s.specraw0, m);
  }
  add_key(out, "onF");
  out += r.fStatistic ? "true" : "false";
  add_peaks(out, r);
  // Only when the F-test was run but the listed peaks are not on the F statistic; otherwise the
  // page would have no F maxima to mark.
  if (r.computed.fTest && !r.fStatistic) add_f_maxima(out, r);
  if (r.calibration.made) {
    add_key(out, "alpha");
    append_json_number(out, r.calibration.familyAlpha, 6);
  }
  if (r.reconstructed) add_reconstruction(out, series, r);
  out += '}';
  return out;
}

ColumnFormat column_format(const std::vector<std::string>& cells) {
  ColumnFormat format;
  double largest = 0.0;
  double smallest = HUGE_VAL;  // the smallest magnitude above 0
  for (const std::string& cell : cells) {
    double v = 0.0;
    if (!finite_number(cell, v)) continue;
    // Any non-integer, or any magnitude of 1e15 or more, moves the whole column off the
    // whole-number form.
    if (v != std::nearbyint(v) || std::fabs(v) >= 1e15) format.kind = ColumnFormat::Kind::fixed;
    largest = std::max(largest, std::fabs(v));
    if (v != 0.0) smallest = std::min(smallest, std::fabs(v));
  }
  if (format.kind == ColumnFormat::Kind::whole) return format;
  if (smallest == HUGE_VAL) smallest = largest;
  // Four significant digits of the smallest magnitude, fixed, while the
  // largest needs at most six digits before the point and the smallest at
  // most six decimals; scientific otherwise.
  const int decimals = 3 - static_cast<int>(std::floor(std::log10(smallest)));
  if (largest < 1e6 && decimals <= 6) {
    format.decimals = std::max(decimals, 0);
    return format;
  }
  format.kind = ColumnFormat::Kind::scientific;
  // Three decimals after the leading digit give four significant digits, e.g. 1234567.8 as
  // 1.235e+06.
  format.decimals = 3;
  return format;
}

std::string formatted(const ColumnFormat& format, const std::string& cell) {
  double v = 0.0;
  // Cells that are not finite numbers (empty, text, nan or inf) come back exactly as given.
  if (!finite_number(cell, v)) return cell;
  char buffer[64];
  int written = 0;
  switch (format.kind) {
    case ColumnFormat::Kind::whole: written = std::snprintf(buffer, sizeof buffer, "%.0f", v); break;
    case ColumnFormat::Kind::fixed: written = std::snprintf(buffer, sizeof buffer, "%.*f", format.decimals, v); break;
    case ColumnFormat::Kind::scientific:
      written = std::snprintf(buffer, sizeof buffer, "%.*e", format.decimals, v);
      break;
  }
  // A failed snprintf falls back to the cell's own text.
  return written > 0 ? std::string(buffer, static_cast<std::size_t>(written)) : cell;
}

}  // namespace varnelo::batch
