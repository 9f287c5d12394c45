// The numbers of the report's page: compact JSON for the charts drawn in
// the page, and one number format per table column.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/series_outcome.hpp"
#include "input/whole_file.hpp"

namespace varnelo::batch {

// The significant digits of the charts' numbers: more than a screen shows
// (a chart 2000 pixels high resolves 1 part in 2000).
inline constexpr int chartDigits = 5;

// Appends `v` as a JSON number of at most `digits` significant digits in
// its shortest form ("0.5", "12346", "1.2346e-7"), or null when `v` is
// not finite (JSON has no nan or infinity).
void append_json_number(std::string& out, double v, int digits);

// Appends `v` as a JSON number that reads back as the same float.
void append_json_exact(std::string& out, float v);

// Appends `text` as a JSON string: quote, backslash and control characters
// escaped, and <, > and & as \u003c, \u003e and \u0026, so that the text
// can sit inside an HTML script element.
void append_json_string(std::string& out, std::string_view text);

// Appends [v1,v2,...] with append_json_number.
void append_json_array(std::string& out, std::span<const float> values, int digits);

// The data of a series' charts, one JSON object: the frequency grid (f0, df,
// points M, exact), the curves over it (chartDigits), the levels'
// factors, the peaks with their statistic and whether they pass the
// family-wise level, and the series with its reconstruction when rebuilt.
std::string chart_json(const FileSeries& series, const SeriesOutcome& outcome);

// How a table column shows its numbers: every cell alike. Whole numbers
// as integers; otherwise fixed decimals when the column's magnitudes fit
// (four significant digits for the smallest), else scientific with four
// significant digits for every cell. Non-finite values as nan, inf, -inf;
// empty cells stay empty.
struct ColumnFormat {
  enum class Kind { whole, fixed, scientific } kind = Kind::whole;
  int decimals = 0;
};
ColumnFormat column_format(const std::vector<std::string>& cells);
std::string formatted(const ColumnFormat& format, const std::string& cell);

}  // namespace varnelo::batch
