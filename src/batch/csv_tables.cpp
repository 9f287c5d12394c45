// CSV rows of the peaks and of the per-series summary.
#include "batch/csv_tables.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "analysis/settings_choice.hpp"
#include "input/reader_support.hpp"

namespace varnelo::batch {
namespace {

// The columns that describe the series, first in both tables.
constexpr std::string_view kSeriesColumns = "file,series,name,first,last,n,dt";

// Appends a comma and `field` to `row`.
void add(std::string& row, std::string_view field) {
  // Appends the field exactly as given, with no quoting, so any free text must already have passed
  // through csv_field.
  row += ',';
  row += field;
}

// Builds the seven leading columns in the order kSeriesColumns names them; both tables start each
// row with this, so a change to one needs the same change to the other.
std::string series_columns(const FileSeries& s) {
  std::string row = csv_field(s.file);
  add(row, std::to_string(s.number));
  add(row, csv_field(shown_name(s.name)));
  add(row, std::to_string(s.first));
  add(row, std::to_string(s.last));
  add(row, std::to_string(s.count));
  add(row, csv_number(s.dt));
  return row;
}

// The level as the signal list shows it: signif + 0.5 truncated.
std::string level_text(float significance) {
  // Truncation after adding 0.5 rounds to the nearest whole level for non-negative values: 89.7
  // gives 90.2, written as 90.
  return std::to_string(static_cast<std::int32_t>(significance + 0.5f));
}

}  // namespace

// Quotes the text when it holds a comma, a quote or a line end, or starts or ends with a space;
// inside, each quote is doubled, so a"b,c becomes "a""b,c". Empty text is returned empty and
// unquoted.
std::string csv_field(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_number(float v) {
  std::string text;
  append_number(text, v);
  return text;
}

// Non-finite values get the words nan, inf or -inf; if to_chars reports an error, nothing is
// appended and the field stays empty.
void append_number(std::string& row, float v) {
  if (std::isnan(v)) {
    row += "nan";
  } else if (std::isinf(v)) {
    row += v > 0 ? "inf" : "-inf";
  } else {
    // The shortest round trip of a float takes at most 15 characters
    // (-1.1754944e-38); std::to_chars finds it without iostreams.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (ec == std::errc()) row.append(buffer, end);
  }
}

// One header row, then one row for each peak of each analysed series. Series and results are
// paired by index, and the loop stops at the shorter list.
std::vector<std::string> peaks_table(const std::vector<const FileSeries*>& series,
                                     const std::vector<SeriesOutcome>& results, bool calibrated) {
  std::vector<std::string> rows;
  rows.push_back(std::string(kSeriesColumns) +
                 ",frequency,period,periodMin,periodMax,significance,statistic,test,trend,reconstructed" +
                 (calibrated ? ",pLocal,pFamily" : ""));
  for (std::size_t i = 0; i < series.size() && i < results.size(); ++i) {
    const SeriesOutcome& r = results[i];
    // A series that was not analysed adds no rows here; its reason appears only in the summary.
    if (!r.analysed) continue;
    const std::string head = series_columns(*series[i]);
    for (const OutcomePeak& p : r.peaks) {
      // The trend has no period; 1/f of the lowest frequencies says nothing.
      std::string row = head;
      add(row, csv_number(p.frequency));
      add(row, p.trend ? std::string() : csv_number(1.0f / p.frequency));
      // The period limits use this series' own bandwidth, since each result carries its own
      // settings.
      const PeriodRange range = period_range(p.frequency, r.settings.bandwidth);
      add(row, csv_number(range.shortest));
      add(row, csv_number(range.longest));
      add(row, level_text(p.level));
      add(row, csv_number(p.statistic));
      add(row, r.fStatistic ? "F" : "ratio");
      add(row, p.trend ? "yes" : "no");
      add(row, p.reconstructed ? "yes" : "no");
      if (calibrated) {
        // When a calibration was asked for but not made for this series, both p columns stay
        // empty, so the column count does not change.
        add(row, r.calibration.made ? csv_number(p.pLocal) : std::string());
        add(row, r.calibration.made ? csv_number(p.pFamily) : std::string());
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// One row for every series, analysed or not. The optional column groups follow in a fixed order
// (calibration, detrend, chronology), matching the header built just below.
std::vector<std::string> summary_table(const std::vector<const FileSeries*>& series,
                                       const std::vector<SeriesOutcome>& results, bool calibrated, bool detrended,
                                       const std::vector<const Chronology*>* chronologies) {
  std::vector<std::string> rows;
  rows.push_back(std::string(kSeriesColumns) +
                 ",rhoData,rho1,rhoFit,tauFit,meanRawLevel,meanFitLevel,peaks99,peaks95,peaks90,reason" +
                 (calibrated ? ",exceed90,exceed95,exceed99,seriesExceed99,falsePeaks90,falsePeaks95,falsePeaks99"
                               ",familyPeaks"
                             : "") +
                 (detrended ? ",detrend" : "") + (chronologies != nullptr ? ",kind,rbar,eps" : ""));
  for (std::size_t i = 0; i < series.size() && i < results.size(); ++i) {
    const SeriesOutcome& r = results[i];
    std::string row = series_columns(*series[i]);
    if (!r.analysed) {
      // Nine empty fields fill rhoData through peaks90, so the series' reason lands in the reason
      // column.
      for (int column = 0; column < 9; ++column) add(row, "");
      add(row, csv_field(r.reason));
    } else {
      std::int32_t at99 = 0;
      std::int32_t at95 = 0;
      std::int32_t at90 = 0;
      for (const OutcomePeak& p : r.peaks) {
        // Only levels exactly equal to 99, 95 or 90 are counted, and each peak counts in at most
        // one column.
        if (p.level == 99.0f) ++at99;
        if (p.level == 95.0f) ++at95;
        if (p.level == 90.0f) ++at90;
      }
      add(row, csv_number(r.spectrum.rhoData));
      add(row, csv_number(r.rho1));
      add(row, csv_number(r.spectrum.rhoFit));
      // The decorrelation time -dt/ln(rho) is defined for rho > 0 only.
      add(row, r.spectrum.rhoFit > 0.0f ? csv_number(r.spectrum.tauFit) : std::string());
      add(row, csv_number(r.spectrum.meanRawLevel));
      add(row, csv_number(r.spectrum.meanFitLevel));
      for (std::int32_t n : {at99, at95, at90}) add(row, std::to_string(n));
      // For an analysed series, the reason column carries the calibration's reason, or stays empty
      // without calibration.
      add(row, calibrated ? csv_field(r.calibration.reason) : std::string());
    }
    if (calibrated) {
      const auto share = [&row, &r](double v) {
        add(row, r.calibration.made ? csv_number(static_cast<float>(v)) : std::string());
      };
      // The header names three exceed columns and three falsePeaks columns, so rows line up only
      // while these lists hold three values each.
      for (double v : r.calibration.exceed) share(v);
      // The series' own share above its 99 % curve, beside the surrogates'.
      share(r.seriesExceed99);
      for (double v : r.calibration.falsePeaks) share(v);
      // The listed peaks within the family-wise level.
      add(row, r.calibration.made ? std::to_string(r.calibration.familyPeaks) : std::string());
    }
    if (detrended) {
      add(row, r.detrendUsed == DetrendCurve::none ? std::string()
                                                   : std::string(choice_word(detrendWords, code(r.detrendUsed))));
    }
    if (chronologies != nullptr) {
      // The chronology list may be shorter than the series list; a missing or null entry marks the
      // row as a core.
      const Chronology* c = i < chronologies->size() ? (*chronologies)[i] : nullptr;
      add(row, c != nullptr ? "chronology" : "core");
      add(row, c != nullptr && std::isfinite(c->rbar) ? csv_number(static_cast<float>(c->rbar)) : std::string());
      add(row, c != nullptr && std::isfinite(c->eps) ? csv_number(static_cast<float>(c->eps)) : std::string());
    }
    rows.push_back(row);
  }
  return rows;
}

// Splits one row back into fields, undoing csv_field. A quote switches quoted mode, and a doubled
// quote inside it gives one quote, so a,"b,""c""" yields a and b,"c. An empty row gives one empty
// field.
std::vector<std::string> csv_fields(std::string_view row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace varnelo::batch
