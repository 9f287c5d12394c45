// The HTML report of a whole-file analysis, written by hand: plain HTML,
// one style sheet and a few lines of script, all inline, nothing fetched.
#include "batch/report.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_tables.hpp"
#include "batch/report_figures.hpp"
#include "input/reader_support.hpp"

namespace varnelo::batch {
namespace {

constexpr std::string_view kStyle = R"(<style>
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;margin:0 auto;max-width:1200px;padding:1em 2em;color:#1b1b1b;background:#fff;line-height:1.4}
h1{font-size:1.6em;margin-bottom:.2em}h2{font-size:1.25em;margin:0 0 .2em}
dl.run{display:grid;grid-template-columns:max-content auto;gap:.15em 1em;margin:1em 0}
dl.run dt{font-weight:600}dl.run dd{margin:0}
code{font-family:ui-monospace,Menlo,Consolas,monospace;font-size:.9em;word-break:break-all}
table{border-collapse:collapse;font-size:.88em;font-variant-numeric:tabular-nums}
th,td{padding:.2em .55em;border-bottom:1px solid #ddd;text-align:right;white-space:nowrap}
th{background:#f1f3f5;position:sticky;top:0}
td.text,th.text{text-align:left}
#series th{cursor:pointer;user-select:none}
#series th:hover{background:#e2e6ea}
#series th[aria-sort=ascending]::after{content:" \25B2"}
#series th[aria-sort=descending]::after{content:" \25BC"}
#series tbody tr:hover{background:#f8f9fa}
.table-box{max-height:70vh;overflow:auto;border:1px solid #ddd}
section.series{border-top:2px solid #adb5bd;margin-top:2em;padding-top:.8em}
p.facts{margin:.2em 0 .8em;color:#495057}
.figures{display:flex;flex-wrap:wrap;gap:1em}
figure{margin:0;flex:1 1 460px;max-width:600px}
figure svg{width:100%;height:auto;border:1px solid #e9ecef;display:block}
figcaption{font-size:.85em;color:#495057;margin-top:.2em}
p.reason{color:#a61e1e}
a{color:#1c5fa8}
</style>
)";

constexpr std::string_view kScript = R"(<script>
// Sorts the table of series by the column whose header is clicked:
// numbers by value, text by text; a second click reverses. Empty cells go last.
(function () {
  var table = document.getElementById('series');
  if (!table) return;
  var heads = table.tHead.rows[0].cells;
  var value = function (row, col) {
    var cell = row.cells[col];
    return cell.hasAttribute('data-v') ? cell.getAttribute('data-v') : cell.textContent;
  };
  Array.prototype.forEach.call(heads, function (th, col) {
    var sort = function () {
      var ascending = th.getAttribute('aria-sort') !== 'ascending';
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
      th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
      var numeric = th.getAttribute('data-type') === 'number';
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = value(a, col), y = value(b, col);
        if (x === '' || y === '') return (x === '') - (y === '');
        var c = numeric ? (Number(x) > Number(y)) - (Number(x) < Number(y)) : x.localeCompare(y);
        return ascending ? c : -c;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    };
    th.addEventListener('click', sort);
    th.addEventListener('keydown', function (e) { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); sort(); } });
  });
})();
</script>
)";


// True when `text` is a whole number as the tables write them (or nan, inf).
bool is_number(const std::string& text) {
  if (text == "nan" || text == "inf" || text == "-inf") return true;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size();
}

// A number for reading: four significant digits ("0.8346", "1.235e+04").
std::string shown(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 4);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// The sort key of a number cell: the table's exact text, empty for nan.
std::string sort_key(const std::string& text) {
  if (text == "nan") return {};
  if (text == "inf") return "Infinity";
  if (text == "-inf") return "-Infinity";
  return text;
}

// A number cell: rounded for reading, exact for sorting.
std::string number_cell(const std::string& text) {
  if (text.empty()) return "<td data-v=\"\"></td>";
  double v = 0.0;
  if (text == "nan") {
    v = std::nan("");
  } else if (text == "inf" || text == "-inf") {
    v = text == "inf" ? HUGE_VAL : -HUGE_VAL;
  } else {
    std::from_chars(text.data(), text.data() + text.size(), v);
  }
  // Whole numbers (counts, years) are shown as written.
  const bool whole = text.find_first_not_of("-0123456789") == std::string::npos;
  return "<td data-v=\"" + html_escaped(sort_key(text)) + "\">" + html_escaped(whole ? text : shown(v)) + "</td>";
}

std::string section_id(const FileSeries& s) {
  // Series of the second and later files of a run: "f2s1", ...
  std::string id;
  if (s.fileNumber > 1) {
    id += 'f';
    id += std::to_string(s.fileNumber);
  }
  id += 's';
  id += std::to_string(s.number);
  return id;
}

// A float for reading.
std::string float_text(float v) { return shown(static_cast<double>(v)); }

std::string null_text(NullHypothesis n) {
  switch (n) {
    case NullHypothesis::red: return "red noise (AR(1))";
    case NullHypothesis::white: return "white noise";
    case NullHypothesis::locally_white: return "locally white noise";
  }
  return {};
}

std::string signals_text(SignalAssumption s) {
  switch (s) {
    case SignalAssumption::harmonic_or_narrowband: return "harmonic or narrowband";
    case SignalAssumption::narrowband: return "narrowband";
    case SignalAssumption::harmonic: return "harmonic";
  }
  return {};
}

std::string normalisation_text(Normalisation n) {
  switch (n) {
    case Normalisation::none: return "none";
    case Normalisation::by_n: return "divided by N squared";
    case Normalisation::by_dt: return "multiplied by dt squared";
    case Normalisation::density: return "one-sided power spectral density";
  }
  return {};
}

std::string level_percent(ReshapingLevel level) {
  switch (level) {
    case ReshapingLevel::p50: return "50 %";
    case ReshapingLevel::p90: return "90 %";
    case ReshapingLevel::p95: return "95 %";
    case ReshapingLevel::p99: return "99 %";
    case ReshapingLevel::p99_5: return "99.5 %";
    case ReshapingLevel::p99_9: return "99.9 %";
  }
  return {};
}

void add_fact(std::string& page, std::string_view term, const std::string& escapedText) {
  page += "<dt>";
  page += term;
  page += "</dt><dd>";
  page += escapedText;
  page += "</dd>\n";
}

// True when the quote at `quote` opens the value of an attribute named
// exactly id (not, say, grid).
bool is_id_attribute(std::string_view svg, std::size_t quote) {
  if (quote < 3 || svg.substr(quote - 3, 3) != "id=") return false;
  return quote == 3 || svg[quote - 4] == ' ' || svg[quote - 4] == '\n' || svg[quote - 4] == '\t' ||
         svg[quote - 4] == '\r';
}

}  // namespace

std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string compact_svg(std::string_view svg) {
  std::string out;
  out.reserve(svg.size());
  const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < svg.size()) {
    const char c = svg[i];
    if (c != '<') {
      // Text: a run of blanks between two tags is dropped.
      std::size_t j = i;
      while (j < svg.size() && space(svg[j])) ++j;
      if (j > i && (j == svg.size() || svg[j] == '<') && (out.empty() || out.back() == '>')) {
        i = j;
        continue;
      }
      out += c;
      ++i;
      continue;
    }
    // A tag: blanks between attributes become one, none before '>' or "/>";
    // in attribute values, trailing zeros of decimals go.
    out += c;
    ++i;
    char quote = 0;
    while (i < svg.size()) {
      const char t = svg[i];
      if (quote != 0) {
        if (t == quote) {
          quote = 0;
          out += t;
          ++i;
        } else if (t == '.' && !out.empty() && digit(out.back()) && i + 1 < svg.size() && digit(svg[i + 1])) {
          std::size_t j = i + 1;
          while (j < svg.size() && digit(svg[j])) ++j;
          std::string_view decimals = svg.substr(i + 1, j - i - 1);
          while (!decimals.empty() && decimals.back() == '0') decimals.remove_suffix(1);
          if (!decimals.empty()) {
            out += '.';
            out += decimals;
          }
          i = j;
        } else {
          out += t;
          ++i;
        }
      } else if (t == '"' || t == '\'') {
        quote = t;
        out += t;
        ++i;
      } else if (space(t)) {
        while (i < svg.size() && space(svg[i])) ++i;
        if (i < svg.size() && svg[i] != '>' && svg[i] != '/' && out.back() != '<') out += ' ';
      } else {
        out += t;
        ++i;
        if (t == '>') break;
      }
    }
  }
  // Opacity 1 is what SVG takes without the attribute.
  for (std::string_view redundant : {std::string_view(" fill-opacity=\"1\""), std::string_view(" stroke-opacity=\"1\"")}) {
    std::size_t at = 0;
    std::string kept;
    kept.reserve(out.size());
    for (std::size_t f = out.find(redundant); f != std::string::npos; f = out.find(redundant, at)) {
      kept.append(out, at, f - at);
      at = f + redundant.size();
    }
    kept.append(out, at, std::string::npos);
    out.swap(kept);
  }
  return out;
}

std::string inline_svg(std::string_view whole, std::string_view prefix) {
  const std::size_t start = whole.find("<svg");
  if (start == std::string_view::npos) return {};
  const std::string compact = compact_svg(whole.substr(start));
  const std::string_view svg = compact;
  std::string out;
  out.reserve(svg.size() + 64);
  std::size_t i = 0;
  while (i < svg.size()) {
    // id="x" becomes id="<prefix>x".
    if (svg[i] == '"' && is_id_attribute(svg, i)) {
      out += '"';
      out += prefix;
      ++i;
      continue;
    }
    // url(#x), href="#x" and xlink:href="#x" follow.
    if (svg.compare(i, 5, "url(#") == 0) {
      out += "url(#";
      out += prefix;
      i += 5;
      continue;
    }
    if (svg.compare(i, 7, "href=\"#") == 0) {
      out += "href=\"#";
      out += prefix;
      i += 7;
      continue;
    }
    out += svg[i];
    ++i;
  }
  return out;
}

std::string report_head(const ReportRun& run, const AnalysisSettings* settings,
                        const std::vector<const FileSeries*>& series, const std::vector<SeriesOutcome>& results) {
  const std::string fileName = html_escaped(printable(run.file));
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<title>" + fileName + " \xE2\x80\x93 varnelo report</title>\n";
  page += kStyle;
  page += "</head>\n<body>\n<header>\n<h1>Spectral analysis of " + fileName + "</h1>\n<dl class=\"run\">\n";
  std::size_t analysed = 0;
  for (const SeriesOutcome& r : results) analysed += r.analysed ? 1 : 0;
  add_fact(page, "Data file", "<code>" + fileName + "</code>");
  add_fact(page, "Layout", layout_name(run.layout));
  add_fact(page, "Series", std::to_string(series.size()) + " in this report, " + std::to_string(analysed) +
                               " analysed");
  add_fact(page, "Command", "<code>" + html_escaped(printable(run.command)) + "</code>");
  if (settings != nullptr) {
    const AnalysisSettings& a = *settings;
    add_fact(page, "Resolution p, tapers K", std::to_string(a.resolution) + ", " + std::to_string(a.taperCount));
    add_fact(page, "Spectrum", a.estimateKind == EstimateKind::adaptive ? "adaptive" : "high resolution");
    add_fact(page, "Normalisation", normalisation_text(a.normalization));
    add_fact(page, "Null hypothesis", null_text(a.nullHypothesis));
    add_fact(page, "Background", std::string(a.backgroundEstimation == BackgroundEstimation::robust
                                                 ? "robust (median-smoothed spectrum)"
                                                 : "raw spectrum") +
                                     ", " + (a.redNoiseFit == FitKind::log ? "log" : "linear") + " misfit");
    add_fact(page, "Signals", signals_text(a.signalAssumption));
    add_fact(page, "Reshaping", a.reshaping ? "at " + level_percent(a.reshapingLevel) : std::string("off"));
  }
  if (run.detrend.curve != DetrendCurve::none) {
    const DetrendChoice& d = run.detrend;
    std::string curve(choice_word(detrendWords, code(d.curve)));
    if (d.curve == DetrendCurve::spline) {
      curve += " of 50 % response at " +
               (d.splineLength ? float_text(static_cast<float>(*d.splineLength)) + " time units"
                               : std::string("two thirds of each series' length"));
    }
    if (d.curve == DetrendCurve::negexp) curve += " (else a falling line, else the mean)";
    add_fact(page, "Detrending",
             curve + "; each series analysed as the " +
                 (d.index == IndexKind::ratio ? "ratio of its values to" : "difference of its values from") +
                 " its curve (the curve used: column detrend)");
  }
  if (run.surrogates > 0) {
    add_fact(page, "Calibration",
             std::to_string(run.surrogates) + " simulated noise series per series, seed " + std::to_string(run.seed) +
                 ". exceed90, exceed95, exceed99: the share of their frequencies above the 90, 95 and 99 % curves "
                 "(nominal 0.1, 0.05, 0.01); seriesExceed99: the share of the series' own frequencies above its 99 % "
                 "curve; falsePeaks90, falsePeaks95, falsePeaks99: the peaks they list at "
                 "each level, on average; pFamily: the share whose largest statistic in the band reaches the "
                 "peak's");
  }
  page += "</dl>\n</header>\n<main>\n<h2>Series</h2>\n";
  page += "<p class=\"facts\">Click a column header to sort; click again to reverse. A name leads to the series.</p>\n";

  // The summary table's own columns and values, so that the page and the
  // CSV never disagree.
  const std::vector<std::string> rows =
      summary_table(series, results, run.surrogates > 0, run.detrend.curve != DetrendCurve::none);
  std::vector<std::vector<std::string>> cells;
  for (const std::string& row : rows) cells.push_back(csv_fields(row));
  const std::vector<std::string>& header = cells.front();
  std::vector<bool> numeric(header.size(), true);
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (header[c] == "name" || header[c] == "reason") numeric[c] = false;
    for (std::size_t r = 1; r < cells.size() && numeric[c]; ++r) {
      if (c < cells[r].size() && !cells[r][c].empty() && !is_number(cells[r][c])) numeric[c] = false;
    }
  }
  page += "<div class=\"table-box\">\n<table id=\"series\">\n<thead><tr>";
  for (std::size_t c = 0; c < header.size(); ++c) {
    page += numeric[c] ? "<th tabindex=\"0\" data-type=\"number\">" : "<th tabindex=\"0\" class=\"text\" data-type=\"text\">";
    page += html_escaped(header[c]);
    page += "</th>";
  }
  page += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 1; r < cells.size(); ++r) {
    const FileSeries& s = *series[r - 1];
    page += "<tr>";
    for (std::size_t c = 0; c < header.size(); ++c) {
      const std::string text = c < cells[r].size() ? cells[r][c] : std::string();
      if (numeric[c]) {
        page += number_cell(text);
      } else if (header[c] == "name") {
        page += "<td class=\"text\"><a href=\"#" + section_id(s) + "\">" + html_escaped(text) + "</a></td>";
      } else {
        page += "<td class=\"text\">" + html_escaped(printable(text)) + "</td>";
      }
    }
    page += "</tr>\n";
  }
  page += "</tbody>\n</table>\n</div>\n";
  return page;
}

std::string series_section(const FileSeries& s, const SeriesOutcome& r, const AnalysisSettings* settings,
                           const std::vector<std::string>& figureCaptions, const std::vector<std::string>& figureSvgs) {
  const std::string id = section_id(s);
  std::string page = "<section class=\"series\" id=\"" + id + "\">\n<h2>" + std::to_string(s.number) + ". " +
                     html_escaped(shown_name(s.name)) + "</h2>\n";
  page += "<p class=\"facts\">Years " + std::to_string(s.first) + "\xE2\x80\x93" + std::to_string(s.last) +
          ", N = " + std::to_string(s.count) + ", dt = " + float_text(s.dt);
  if (r.analysed && settings != nullptr) {
    page += "; band " + float_text(settings->fmin) + "\xE2\x80\x93" + float_text(settings->fmax) +
            " cycles per time unit, bandwidth 2W = " + float_text(settings->bandwidth);
  }
  if (r.detrendUsed != DetrendCurve::none) {
    page += "; detrended by its " + std::string(choice_word(detrendWords, code(r.detrendUsed))) + " curve";
  }
  page += " \xC2\xB7 <a href=\"#series\">back to the table</a></p>\n";
  if (!r.analysed) {
    page += "<p class=\"reason\">Not analysed: " + html_escaped(printable(r.reason)) + "</p>\n</section>\n";
    return page;
  }
  for (const std::string& m : r.messages) page += "<p class=\"reason\">" + html_escaped(printable(m)) + "</p>\n";
  for (const std::string& m : r.warnings) {
    page += "<p class=\"reason\">warning: " + html_escaped(printable(m)) + "</p>\n";
  }

  page += "<div class=\"figures\">\n";
  for (std::size_t f = 0; f < figureSvgs.size(); ++f) {
    const std::string svg = inline_svg(figureSvgs[f], id + "f" + std::to_string(f + 1) + "-");
    if (svg.empty()) continue;
    page += "<figure>\n" + svg + "\n<figcaption>";
    page += f < figureCaptions.size() ? html_escaped(figureCaptions[f]) : std::string();
    page += "</figcaption>\n</figure>\n";
  }
  page += "</div>\n";

  const std::string statistic = r.fStatistic ? "F" : "spectrum / background";
  if (r.peaks.empty()) {
    page += "<p>No significant peaks at 90 % or above.</p>\n";
  } else {
    page += "<h3>Significant peaks</h3>\n<table class=\"peaks\">\n<thead><tr><th>frequency</th><th>period</th>"
            "<th>level</th><th>" +
            html_escaped(statistic) + "</th>" + (r.calibration.made ? "<th>pLocal</th><th>pFamily</th>" : "") +
            "<th class=\"text\">note</th></tr></thead>\n<tbody>\n";
    for (const OutcomePeak& p : r.peaks) {
      page += "<tr><td>" + float_text(p.frequency) + "</td><td>";
      // The trend has no period; 1/f of the lowest frequencies says nothing.
      if (!p.trend) page += float_text(1.0f / p.frequency);
      page += "</td><td>" + std::to_string(static_cast<std::int32_t>(p.level + 0.5f)) + " %</td><td>" +
              float_text(p.statistic) + "</td>";
      if (r.calibration.made) page += "<td>" + float_text(p.pLocal) + "</td><td>" + float_text(p.pFamily) + "</td>";
      page += "<td class=\"text\">";
      if (p.trend) page += "trend (below the bandwidth)";
      if (p.reconstructed) page += std::string(p.trend ? "; " : "") + "reconstructed";
      page += "</td></tr>\n";
    }
    page += "</tbody>\n</table>\n";
  }
  page += "</section>\n";
  return page;
}

std::string report_tail() {
  std::string page = "</main>\n";
  page += kScript;
  page += "</body>\n</html>\n";
  return page;
}

ReportBuilder::ReportBuilder(const FigureStyle& style) : figures_(style), held_(std::tmpfile()) {}

ReportBuilder::~ReportBuilder() {
  if (held_ != nullptr) std::fclose(held_);
}

void ReportBuilder::add_series(const FileSeries& series, const SeriesOutcome& outcome,
                               std::vector<std::string>& problems) {
  std::vector<std::string> captions;
  std::vector<std::string> svgs;
  const AnalysisSettings* settings = nullptr;
  if (outcome.analysed) {
    settings = &outcome.settings;
    if (!common_) common_ = std::make_unique<AnalysisSettings>(outcome.settings);
    for (FigureKind kind : figures_.kinds(outcome.settings)) {
      ReportFigure figure = figures_.draw(kind, series, outcome, problems);
      captions.push_back(std::move(figure.title));
      svgs.push_back(std::move(figure.svg));
    }
  }
  const std::string section = series_section(series, outcome, settings, captions, svgs);
  if (held_ != nullptr && std::fwrite(section.data(), 1, section.size(), held_) == section.size()) {
    heldBytes_ += section.size();
    return;
  }
  if (held_ != nullptr) {
    // The temporary file failed: the sections it holds come back into
    // memory, and the rest wait there too.
    std::string reason;
    if (!copy_held([this](std::string_view rows) { inMemory_ += rows; }, reason)) lost_ = reason;
    std::fclose(held_);
    held_ = nullptr;
    heldBytes_ = 0;
  }
  inMemory_ += section;
}

bool ReportBuilder::copy_held(const std::function<void(std::string_view)>& rows, std::string& reason) {
  if (held_ == nullptr) return true;
  // Whole lines at a time: a page takes rows, each ending in a line end.
  if (std::fflush(held_) != 0 || std::fseek(held_, 0, SEEK_SET) != 0) {
    reason = "the temporary file of the sections cannot be read";
    return false;
  }
  std::string block;
  std::string read(std::size_t{1} << 16, '\0');
  std::size_t left = heldBytes_;
  while (left > 0) {
    const std::size_t got = std::fread(read.data(), 1, std::min(read.size(), left), held_);
    if (got == 0) break;
    left -= got;
    block.append(read.data(), got);
    const std::size_t end = left == 0 ? block.size() : block.rfind('\n') + 1;
    rows(std::string_view(block.data(), end));
    block.erase(0, end);
  }
  if (left > 0) {
    reason = "the temporary file of the sections ends " + std::to_string(left) + " bytes short";
    return false;
  }
  return true;
}

bool ReportBuilder::write_page(TableStream& page, const ReportRun& run, const std::vector<const FileSeries*>& series,
                               const std::vector<SeriesOutcome>& outcomes, std::string& reason) {
  if (!lost_.empty()) {
    reason = lost_;
    return false;
  }
  page.write_rows(report_head(run, common_.get(), series, outcomes));
  if (!copy_held([&page](std::string_view rows) { page.write_rows(rows); }, reason)) return false;
  page.write_rows(inMemory_);
  page.write_rows(report_tail());
  return true;
}

}  // namespace varnelo::batch
