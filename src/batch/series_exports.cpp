// The spectra and reconstruction rows of one series, numbers in their
// shortest round-trip form.
#include "batch/series_exports.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "batch/csv_tables.hpp"
#include "input/reader_support.hpp"

namespace varnelo::batch {
namespace {

// "file,number,name," once per series, for the front of each of its rows.
std::string row_prefix(const FileSeries& series) {
  std::string prefix = csv_field(series.file);
  prefix += ',';
  prefix += std::to_string(series.number);
  prefix += ',';
  prefix += csv_field(shown_name(series.name));
  prefix += ',';
  return prefix;
}

// Appends ",v", or "," alone when the column is not computed.
void add(std::string& rows, bool computed, float v) {
  rows += ',';
  if (computed) append_number(rows, v);
}

}  // namespace

std::string spectra_header(bool jackknife) {
  std::string header(spectraHeader);
  if (jackknife) header += spectraJackknifeColumns;
  return header;
}

std::int32_t spectra_row_count(const SeriesOutcome& outcome) {
  return std::max(outcome.spectrum.frequencyCount - 1, 0);
}

void append_spectra_rows(const FileSeries& series, const SeriesOutcome& outcome, std::string& rows) {
  append_spectra_rows(series, outcome, 1, spectra_row_count(outcome), rows);
}

void append_spectra_rows(const FileSeries& series, const SeriesOutcome& outcome, std::int32_t first,
                         std::int32_t last, std::string& rows) {
  const std::string prefix = row_prefix(series);
  const SpectrumCurves& spectrum = outcome.spectrum;
  const bool jackknife = outcome.settings.jackknife;
  const auto [levels, median, fTest] = outcome.computed;
  // The F thresholds are the same on every row: their text is made once.
  std::string thresholds;
  for (std::size_t j = 2; j <= 4; ++j) add(thresholds, fTest, spectrum.fconf[j]);
  last = std::min(last, spectra_row_count(outcome));
  first = std::max(first, 1);
  std::string rawText;  // at most 15 characters: no allocation
  // About 150 characters a row (30 more with the jackknife's limits).
  rows.reserve(rows.size() +
               static_cast<std::size_t>(std::max(last - first + 1, 0)) * (prefix.size() + (jackknife ? 190 : 160)));
  for (std::int32_t i = first; i <= last; ++i) {
    // The frequency and levels in 32-bit, as the plots form them.
    const float f = spectrum.frequency(i);
    const float background = spectrum.specback0[i];
    rows += prefix;
    append_number(rows, f);
    add(rows, f != 0.0f, 1.0f / f);
    const float raw = spectrum.specraw0[i];
    rawText.clear();
    append_number(rawText, raw);
    rows += ',';
    rows += rawText;
    add(rows, true, background);
    for (std::size_t j = 1; j <= 4; ++j) add(rows, levels, background * spectrum.conf[j]);
    add(rows, median, spectrum.specmed0[i]);
    // Away from the lines the reshaped and harmonic spectra are the raw
    // spectrum itself: its text is copied, not made again.
    for (const float v : {spectrum.specresh0[i], spectrum.harmonic0[i]}) {
      rows += ',';
      if (std::bit_cast<std::uint32_t>(v) == std::bit_cast<std::uint32_t>(raw)) {
        rows += rawText;
      } else {
        append_number(rows, v);
      }
    }
    add(rows, fTest, spectrum.ftest[i]);
    rows += thresholds;
    if (jackknife) {
      add(rows, true, spectrum.lower95[i]);
      add(rows, true, spectrum.upper95[i]);
    }
    rows += '\n';
  }
}

void append_signal_rows(const FileSeries& series, const SeriesOutcome& outcome, std::string& rows) {
  const std::string prefix = row_prefix(series);
  const float mean = outcome.values_mean();
  const std::size_t n = std::min(outcome.values.size(), outcome.reconstruction.size());
  rows.reserve(rows.size() + n * (prefix.size() + 40));
  // Value k (from 0) lies k steps of dt after the first time.
  for (std::size_t k = 0; k < n; ++k) {
    // In 64-bit first, so that a long series keeps its times exact to the
    // float they are written as.
    const auto time = static_cast<float>(static_cast<double>(series.first) +
                                         static_cast<double>(k) * static_cast<double>(outcome.dt));
    rows += prefix;
    append_number(rows, time);
    add(rows, true, outcome.values[k] - mean);
    add(rows, true, outcome.reconstruction[k]);
    rows += '\n';
  }
}

}  // namespace varnelo::batch
