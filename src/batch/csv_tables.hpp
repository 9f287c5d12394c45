// The two tables of the whole-file analysis as CSV text: the significant
// peaks of every series, and one summary row per series.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/chronology.hpp"
#include "analysis/series_outcome.hpp"
#include "input/whole_file.hpp"

namespace varnelo::batch {

// A text field as CSV holds it: in double quotes, with its quotes doubled,
// when it holds a comma, a quote, a line end or a blank at either end;
// otherwise as it is.
std::string csv_field(std::string_view text);

// A 32-bit float in the shortest form that reads back as the same float
// ("nan", "inf" and "-inf" for the values that are not finite).
std::string csv_number(float v);

// Appends csv_number(v) to `row` without a text of its own.
void append_number(std::string& row, float v);

// The header and rows of the peaks table: one row per significant peak of
// every analysed series, in series order and by increasing frequency; the
// next column says whether the peak was marked and rebuilt (--reconstruct).
// Calibrated runs add pLocal and pFamily (empty where the series could not
// be calibrated).
std::vector<std::string> peaks_table(const std::vector<const FileSeries*>& series,
                                     const std::vector<SeriesOutcome>& results, bool calibrated = false);

// The header and rows of the summary table: one row per series. Calibrated
// runs add exceed90, exceed95, exceed99, falsePeaks90, falsePeaks95,
// falsePeaks99 and familyPeaks, the listed peaks whose pFamily is within
// the family-wise level (empty, with the reason, where the series could
// not be calibrated). Detrended runs (a curve other than none) end in the column
// detrend: the curve taken out of each series, after any fallback (empty
// where the run stopped before the detrending). Runs with chronologies
// (`chronologies` given: per series its chronology, or null for a core)
// end in kind (core or chronology), rbar and EPS (the chronology's rows
// only; empty where not defined).
std::vector<std::string> summary_table(const std::vector<const FileSeries*>& series,
                                       const std::vector<SeriesOutcome>& results, bool calibrated = false,
                                       bool detrended = false,
                                       const std::vector<const Chronology*>* chronologies = nullptr);

// The fields of one CSV row as csv_field writes them, quotes undone.
std::vector<std::string> csv_fields(std::string_view row);

}  // namespace varnelo::batch
