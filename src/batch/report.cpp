// The HTML report of a whole-file analysis, written by hand: plain HTML,
// the charting library's script and style sheet (embedded in the program),
// each series' numbers as JSON and the page's own script, all inline,
// nothing fetched.
#include "batch/report.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_tables.hpp"
#include "batch/report_data.hpp"
#include "input/reader_support.hpp"
#include "report_assets.hpp"

namespace varnelo::batch {
namespace {

// The page's own style sheet, placed after uPlot's so that its rules win where both set the same
// property with equal specificity. The sort arrows appear only through the aria-sort attribute the
// script sets on a header. tr.family is the highlight for peaks that pass the family-wise level.
// content-visibility on section.series lets the browser skip laying out series far from view.
constexpr std::string_view kStyle = R"(<style>
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;margin:0 auto;max-width:1200px;padding:1em 2em;color:#1b1b1b;background:#fff;line-height:1.4}
h1{font-size:1.6em;margin-bottom:.2em}h2{font-size:1.25em;margin:0 0 .2em}h3{font-size:1.05em;margin:.8em 0 .3em}
dl.run{display:grid;grid-template-columns:max-content auto;gap:.15em 1em;margin:1em 0}
dl.run dt{font-weight:600}dl.run dd{margin:0}
code{font-family:ui-monospace,Menlo,Consolas,monospace;font-size:.9em;word-break:break-all}
table{border-collapse:collapse;font-size:.88em;font-variant-numeric:tabular-nums}
th,td{padding:.2em .55em;border-bottom:1px solid #ddd;text-align:right;white-space:nowrap}
th{background:#f1f3f5;position:sticky;top:0;z-index:1}
td.text,th.text{text-align:left}
table.sortable th{cursor:pointer;user-select:none}
table.sortable th:hover{background:#e2e6ea}
table.sortable th::after{content:" \25B2";visibility:hidden}
table.sortable th[aria-sort=ascending]::after{visibility:visible}
table.sortable th[aria-sort=descending]::after{content:" \25BC";visibility:visible}
table.sortable tbody tr:hover{background:#f8f9fa}
tr.family td{background:#fff3bf;font-weight:600}
.table-box{max-height:70vh;max-width:100%;overflow:auto;border:1px solid #ddd;contain:content}
.table-box.peaks{max-height:40vh;display:inline-block}
section.series{border-top:2px solid #adb5bd;margin-top:2em;padding-top:.8em;content-visibility:auto;contain-intrinsic-size:auto 1200px}
p.facts{margin:.2em 0 .8em;color:#495057}
p.family{margin:.2em 0 .8em}
p.family span{background:#fff3bf;font-weight:600;padding:0 .3em}
.controls label{margin-right:1.5em}
.charts{display:flex;flex-wrap:wrap;gap:1em}
figure{margin:0;flex:1 1 520px;max-width:100%}
.chart{min-height:330px;border:1px solid #e9ecef}
figcaption{font-size:.85em;color:#495057;margin-top:.2em}
p.reason{color:#a61e1e}
a{color:#1c5fa8}
</style>
)";

// The page's own script: every table sorted by the column whose header is
// clicked, and each chart drawn with uPlot from its series' JSON when it
// comes into view.
constexpr std::string_view kScript = R"(<script>
(function () {
  'use strict';
  // Tables: a click on a header sorts by its column (numbers by value, text
  // by text; again: reversed; empty cells last). The keys are read once per
  // column, an index array is sorted, and the body is rebuilt once.
  function sortable(table) {
    table.setAttribute('data-sorting', '');
    var heads = table.tHead.rows[0].cells, rows = null, keys = [];
    function key(cell, numeric) {
      var v = cell.hasAttribute('data-v') ? cell.getAttribute('data-v') : cell.textContent;
      return numeric ? (v === '' ? NaN : Number(v)) : v;
    }
    // The columns keep the widths they were laid out with, so that a new
    // order of the rows needs no new table layout.
    function freeze() {
      var widths = Array.prototype.map.call(heads, function (th) { return th.getBoundingClientRect().width; });
      var width = table.getBoundingClientRect().width, cols = document.createElement('colgroup');
      widths.forEach(function (w) {
        var c = document.createElement('col');
        c.style.width = w + 'px';
        cols.appendChild(c);
      });
      table.insertBefore(cols, table.firstChild);
      table.style.width = width + 'px';
      table.style.tableLayout = 'fixed';
    }
    function sortBy(col) {
      var th = heads[col], numeric = th.getAttribute('data-type') === 'number';
      if (!rows) {
        freeze();
        rows = Array.prototype.slice.call(table.tBodies[0].rows);
      }
      if (!keys[col]) keys[col] = rows.map(function (r) { return key(r.cells[col], numeric); });
      var k = keys[col], ascending = th.getAttribute('aria-sort') !== 'ascending', way = ascending ? 1 : -1;
      for (var h = 0; h < heads.length; ++h) heads[h].removeAttribute('aria-sort');
      th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
      var order = k.map(function (_, i) { return i; });
      order.sort(function (a, b) {
        var x = k[a], y = k[b];
        var xe = numeric ? isNaN(x) : x === '', ye = numeric ? isNaN(y) : y === '';
        if (xe || ye) return xe === ye ? a - b : (xe ? 1 : -1);
        var c = numeric ? (x > y) - (x < y) : (x < y ? -1 : (x > y ? 1 : 0));
        return c !== 0 ? way * c : a - b;
      });
      var body = table.tBodies[0], fresh = body.cloneNode(false);
      for (var i = 0; i < order.length; ++i) fresh.appendChild(rows[order[i]]);
      table.replaceChild(fresh, body);
    }
    Array.prototype.forEach.call(heads, function (th, col) {
      th.addEventListener('click', function () { sortBy(col); });
      th.addEventListener('keydown', function (e) {
        if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); sortBy(col); }
      });
    });
  }
  document.querySelectorAll('table.sortable').forEach(sortable);
  // A series' tables of peaks wait in templates (parsed, but neither laid
  // out nor styled) until the series comes into view, or the page is printed.
  function unpack(section) {
    section.querySelectorAll('template.later').forEach(function (t) {
      var content = t.content.cloneNode(true);
      t.replaceWith(content);
    });
    section.querySelectorAll('table.sortable:not([data-sorting])').forEach(sortable);
  }
  var tables = new IntersectionObserver(function (entries) {
    entries.forEach(function (e) {
      if (!e.isIntersecting) return;
      tables.unobserve(e.target);
      unpack(e.target);
    });
  }, {rootMargin: '400px 0px'});
  document.querySelectorAll('section.series').forEach(function (s) { tables.observe(s); });
  window.addEventListener('beforeprint', function () { document.querySelectorAll('section.series').forEach(unpack); });

  // Charts.
  var logFrequency = false, logPower = document.body.getAttribute('data-power') !== 'linear';
  var parsed = {};
  function dataOf(id) {
    if (!parsed[id]) parsed[id] = JSON.parse(document.getElementById(id).textContent);
    return parsed[id];
  }
  function filled(n, v) { var a = new Array(n); for (var i = 0; i < n; ++i) a[i] = v; return a; }
  // Frequency i (from 0) as the tables form it, in 32-bit: f0 + i df.
  function frequencies(d) {
    var f = new Array(d.n);
    for (var i = 0; i < d.n; ++i) f[i] = Math.fround(d.f0 + Math.fround(i * d.df));
    return f;
  }
  // The raw spectrum with the elements that differ from it set.
  function patched(raw, differences) {
    var a = raw.slice();
    differences.forEach(function (p) { a[p[0]] = p[1]; });
    return a;
  }
  var levelColours = ['#adb5bd', '#f59f00', '#e8590c', '#c92a2a'];
  function line(label, stroke, values, width, dash) {
    return {label: label, stroke: stroke, width: width || 1.5, dash: dash, values: values};
  }
  // Marks of the peaks on `curve`: the nominal ones, and those that pass
  // the family-wise level highlighted.
  function peakMarks(d, curve) {
    var nominal = filled(d.n, null), family = filled(d.n, null);
    d.peaks.forEach(function (p) {
      var i = Math.round((p[0] - d.f0) / d.df);
      if (i >= 0 && i < d.n) (p[3] ? family : nominal)[i] = curve[i];
    });
    var marks = [{label: 'peaks', stroke: '#0b7285', fill: '#fff', size: 7, values: nominal, marks: true}];
    if (d.alpha !== undefined) {
      marks.push({label: 'pFamily \u2264 ' + d.alpha, stroke: '#c92a2a', fill: '#c92a2a', size: 11, values: family,
                  marks: true, family: true});
    }
    return marks;
  }
  var kinds = {
    spectrum: function (d) {
      var s = [line('spectrum', '#1c5fa8', d.raw), line('background', '#212529', d.background, 2)];
      if (d.conf) {
        [50, 90, 95, 99].forEach(function (p, j) {
          s.push(line(p + ' %', levelColours[j], d.background.map(function (v) { return v * d.conf[j]; }), 1, [5, 4]));
        });
      }
      if (d.median) s.push(line('median-smoothed', '#2b8a3e', d.median));
      return {series: d.onF ? s : s.concat(peakMarks(d, d.raw)), y: 'power', log: logPower};
    },
    ftest: function (d) {
      var s = [line('F', '#5f3dc4', d.F)];
      [90, 95, 99].forEach(function (p, j) { s.push(line(p + ' %', levelColours[j + 1], filled(d.n, d.fconf[j]), 1, [5, 4])); });
      if (d.onF) return {series: s.concat(peakMarks(d, d.F)), y: 'F', log: false};
      // Under a ratio statistic the listed peaks are not F's: its own
      // maxima above its levels are marked.
      var own = filled(d.n, null);
      (d.fpeaks || []).forEach(function (p) {
        var i = Math.round((p[0] - d.f0) / d.df);
        if (i >= 0 && i < d.n) own[i] = d.F[i];
      });
      s.push({label: 'F maxima', stroke: '#5f3dc4', fill: '#fff', size: 7, values: own, marks: true});
      return {series: s, y: 'F', log: false};
    },
    reshaped: function (d) {
      return {series: [line('reshaped', '#1c5fa8', patched(d.raw, d.reshaped)),
                       line('harmonic lines', '#c92a2a', patched(d.raw, d.harmonic), 1)], y: 'power', log: logPower};
    },
    chronology: function (d) {
      var t = d.values.map(function (_, k) { return d.first + k; });
      return {x: t, xLabel: 'year', series: [line('chronology', '#1c5fa8', d.values, 1.5)], y: 'index', log: false};
    },
    depth: function (d) {
      var t = d.depth.map(function (_, k) { return d.first + k; });
      return {x: t, xLabel: 'year', series: [line('sample depth', '#2b8a3e', d.depth, 2)], y: 'series', log: false};
    },
    reconstruction: function (d) {
      var t = d.values.map(function (_, k) { return Math.fround(d.t0 + k * d.dt); });
      return {x: t, xLabel: 'time', series: [line('series less its mean', '#868e96', d.values, 1),
                                             line('reconstruction', '#c92a2a', d.rebuilt, 2)], y: 'value', log: false};
    }
  };
  function shown(u, v) { return v == null ? '\u2014' : Number(v.toPrecision(5)).toString(); }
  function draw(box) {
    var d = dataOf(box.getAttribute('data-src')), chart = kinds[box.getAttribute('data-kind')](d);
    var x = chart.x || frequencies(d), first = 0, xLog = !chart.x && logFrequency;
    if (xLog) while (first < x.length && !(x[first] > 0)) ++first;
    var data = [x.slice(first)], series = [{label: chart.xLabel || 'frequency', value: shown}];
    chart.series.forEach(function (s) {
      var v = s.values.slice(first);
      if (chart.log) v = v.map(function (y) { return y > 0 ? y : null; });
      data.push(v);
      series.push(s.marks
        ? {label: s.label, stroke: s.stroke, fill: s.fill, value: shown, paths: function () { return null; },
           points: {show: true, space: 0, size: s.size, width: 2, stroke: s.stroke, fill: s.fill}}
        : {label: s.label, stroke: s.stroke, width: s.width, dash: s.dash, value: shown, spanGaps: false,
           points: {show: false}});
    });
    if (box.chart) box.chart.destroy();
    box.textContent = '';
    box.chart = new uPlot({
      width: Math.max(box.clientWidth, 300), height: 300,
      scales: {x: {time: false, distr: xLog ? 3 : 1}, y: {distr: chart.log ? 3 : 1}},
      axes: [{label: chart.xLabel || 'frequency (cycles per time unit)'}, {label: chart.y, size: 64}],
      series: series, cursor: {drag: {x: true, y: false}}, legend: {live: true}
    }, data, box);
  }
  var drawn = [];
  var observer = new IntersectionObserver(function (entries) {
    entries.forEach(function (e) {
      if (!e.isIntersecting) return;
      observer.unobserve(e.target);
      draw(e.target);
      drawn.push(e.target);
    });
  }, {rootMargin: '200px 0px'});
  document.querySelectorAll('.chart').forEach(function (box) { observer.observe(box); });
  function redraw() { drawn.forEach(draw); }
  var logF = document.getElementById('log-frequency'), logP = document.getElementById('log-power');
  if (logF) logF.addEventListener('change', function () { logFrequency = logF.checked; redraw(); });
  if (logP) {
    logP.checked = logPower;
    logP.addEventListener('change', function () { logPower = logP.checked; redraw(); });
  }
  var resizing = 0;
  window.addEventListener('resize', function () {
    clearTimeout(resizing);
    resizing = setTimeout(function () {
      drawn.forEach(function (box) { box.chart.setSize({width: Math.max(box.clientWidth, 300), height: 300}); });
    }, 150);
  });
})();
</script>
)";


// True when `text` is a whole number as the tables write them (or nan, inf).
bool is_number(const std::string& text) {
  // The three non-finite spellings that csv_number writes are accepted before parsing. Any other
  // text must be consumed in full by std::from_chars, so "0.5" passes, while "0.5 " and "12abc"
  // fail and the empty text gives an error.
  if (text == "nan" || text == "inf" || text == "-inf") return true;
  double v = 0.0;
  // from_chars does not depend on the locale, and the end check rejects any trailing characters.
  // For example, "1e5" is accepted, and "0x1" stops after "0" and so fails.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size();
}

// The sort key of a number cell: the table's exact text, empty for nan.
std::string sort_key(const std::string& text) {
  // The page script reads data-v with Number(), and an empty value there becomes NaN, which sorts
  // last. Number() parses "Infinity" and "-Infinity", but not "inf", so the two infinities are
  // respelled here. Every other text is passed through unchanged, so sorting uses the exact value
  // and not the rounded display.
  if (text == "nan") return {};
  if (text == "inf") return "Infinity";
  if (text == "-inf") return "-Infinity";
  return text;
}

// A number cell: in its column's format for reading, exact for sorting.
std::string number_cell(const ColumnFormat& format, const std::string& text) {
  // Both texts are escaped because data-v sits inside a double-quoted attribute and the shown text
  // is element content. The format is shared by the whole column, which comes from column_formats.
  return "<td data-v=\"" + html_escaped(sort_key(text)) + "\">" + html_escaped(formatted(format, text)) + "</td>";
}

// The cells of a table, one row per entry, the first row the header: its
// body (with number columns formatted alike and sortable by exact value)
// written by `cell` for the text columns. `numeric[c]` says whether column c
// holds numbers.
struct TableCells {
  // Column names in order. The rows may be shorter than this; missing cells are read as empty
  // everywhere.
  std::vector<std::string> header;
  // Parallel to header, with one flag per column. It decides between a number cell and a text
  // cell, and the header's data-type.
  std::vector<bool> numeric;
  // Rows as csv_fields splits them, or built cell by cell for the peaks table.
  std::vector<std::vector<std::string>> rows;
};

// Gives one format per column. Text columns keep a default ColumnFormat. Each numeric column
// gathers all its cells, with empty ones where a row is short, so that column_format can pick a
// single form for the whole column.
std::vector<ColumnFormat> column_formats(const TableCells& t) {
  std::vector<ColumnFormat> formats(t.header.size());
  for (std::size_t c = 0; c < t.header.size(); ++c) {
    if (!t.numeric[c]) continue;
    std::vector<std::string> column;
    for (const auto& row : t.rows) column.push_back(c < row.size() ? row[c] : std::string());
    formats[c] = column_format(column);
  }
  return formats;
}

// The tabindex makes each header focusable, so the script's keydown handler can sort on Enter or
// space. data-type="number" makes the script compare the cells as numbers; otherwise they are
// compared as text.
std::string header_row(const TableCells& t) {
  std::string page = "<thead><tr>";
  for (std::size_t c = 0; c < t.header.size(); ++c) {
    page += t.numeric[c] ? "<th tabindex=\"0\" data-type=\"number\">"
                         : "<th tabindex=\"0\" class=\"text\" data-type=\"text\">";
    page += html_escaped(t.header[c]);
    page += "</th>";
  }
  return page + "</tr></thead>\n";
}

// The id is both the anchor that the summary table's name links point to and the stem of the chart
// data ids ("data-" + id). Series 3 of the first file gives "s3", and series 1 of file 2 gives
// "f2s1". Ids are distinct only as long as the (fileNumber, number) pairs are.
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

// A float for reading: four significant digits ("0.8346", "1.235e+04").
std::string float_text(float v) {
  // Non-finite values get the same spellings as csv_number. Otherwise std::to_chars in general
  // format with precision 4 keeps four significant digits, so 0.834567f gives "0.8346". A
  // conversion failure yields an empty text rather than an exception.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 4);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Returns an empty text for a value that matches none of the listed enumerators. The same holds
// for the three functions that follow.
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

// The term goes in as it is and the description must already be escaped, because callers pass
// descriptions with <code> markup of their own. This is why only literal terms are passed.
void add_fact(std::string& page, std::string_view term, const std::string& escapedText) {
  page += "<dt>";
  page += term;
  page += "</dt><dd>";
  page += escapedText;
  page += "</dd>\n";
}

}  // namespace

// Escapes byte by byte. These five characters are enough for element content and for single- or
// double-quoted attribute values. The bytes of multi-byte UTF-8 characters never equal these ASCII
// characters, so they pass through unchanged. The reserve is only a lower bound, since escapes
// lengthen the output.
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

// A relative path, or any path when there is no working folder, is shown as given. An absolute
// path is shown relative to the working folder only when it lies inside it. With folder "/data",
// "/data/run/a.txt" becomes "run/a.txt", but "/other/a.txt" would give "../other/a.txt", which
// starts with "..", so the full path is kept. An empty result (no relative form exists) also keeps
// the path.
std::string shown_file(const std::string& path, const std::string& workingFolder) {
  const std::filesystem::path given(path);
  if (workingFolder.empty() || !given.is_absolute()) return path;
  const std::filesystem::path relative = given.lexically_normal().lexically_relative(workingFolder);
  if (relative.empty() || *relative.begin() == "..") return path;
  return relative.string();
}

// Writes the page from the doctype to the end of the summary table. write_page follows it with
// each series' section and then report_tail. settings is null when no series was analysed, and
// then the analysis facts are left out.
std::string report_head(const ReportRun& run, const AnalysisSettings* settings,
                        const std::vector<const FileSeries*>& series, const std::vector<SeriesOutcome>& results) {
  std::string files;
  // Joins all input files, comma-separated. The list names the page in the title and in the
  // heading.
  for (const ReportInput& in : run.inputs) files += (files.empty() ? "" : ", ") + shown_file(in.file, run.workingFolder);
  const std::string fileName = html_escaped(printable(files));
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<title>" + fileName + " \xE2\x80\x93 varnelo report</title>\n";
  page += "<style>";
  // uPlot's embedded style sheet comes first, followed by kStyle.
  page += assets::uplotStyle;
  page += "</style>\n";
  page += kStyle;
  // The script reads data-power once at start. Any value other than "linear" starts the power axis
  // in log, and the log-power checkbox is then set to match.
  page += std::string("</head>\n<body data-power=\"") + (run.linearPower ? "linear" : "log") +
          "\">\n<header>\n<h1>Spectral analysis of " + fileName + "</h1>\n<dl class=\"run\">\n";
  // Counts the outcomes marked analysed; the rest appear in the table with their reason.
  std::size_t analysed = 0;
  for (const SeriesOutcome& r : results) analysed += r.analysed ? 1 : 0;
  for (const ReportInput& in : run.inputs) {
    add_fact(page, "Data file",
             "<code>" + html_escaped(printable(shown_file(in.file, run.workingFolder))) + "</code>, read as " +
                 html_escaped(printable(in.layout)));
  }
  add_fact(page, "Series", std::to_string(series.size()) + " in this report, " + std::to_string(analysed) +
                               " analysed");
  add_fact(page, "Command", "<code>" + html_escaped(printable(run.command)) + "</code>");
  if (settings != nullptr) {
    const AnalysisSettings& a = *settings;
    add_fact(page, "Resolution p, tapers K",
             time_bandwidth_text(a.timeBandwidth) + ", " + std::to_string(a.taperCount));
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
  // Detrending facts appear only when a curve other than none was chosen for the run.
  if (run.detrend.curve != DetrendCurve::none) {
    const DetrendChoice& d = run.detrend;
    std::string curve(choice_word(detrendWords, code(d.curve)));
    // Without a given spline length, the text states the length-dependent default instead of a
    // number.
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
  // The vector holds null for core series. The fact is written once, for the first real
  // chronology, and the break stops repeats for later files.
  for (const Chronology* c : run.chronologies) {
    if (c == nullptr) continue;
    add_fact(page, "Chronologies",
             "one per file, analysed as one more series named after its file (kind chronology) without a further "
             "detrending: " + html_escaped(c->how) + "; the file's rbar and EPS in the columns rbar and eps");
    break;
  }
  // Calibration facts appear only when surrogates were simulated, and they explain the extra
  // summary columns by name.
  if (run.surrogates > 0) {
    add_fact(page, "Calibration",
             std::to_string(run.surrogates) + " simulated noise series per series, seed " + std::to_string(run.seed) +
                 ". exceed90, exceed95, exceed99: the share of their frequencies above the 90, 95 and 99 % curves "
                 "(nominal 0.1, 0.05, 0.01); seriesExceed99: the share of the series' own frequencies above its 99 % "
                 "curve; falsePeaks90, falsePeaks95, falsePeaks99: the peaks they list at "
                 "each level, on average; pFamily: the share whose largest statistic in the band reaches the "
                 "peak's; familyPeaks: the peaks whose pFamily is within the family-wise level, highlighted");
  }
  // The ids log-power and log-frequency are the ones the page script looks up to toggle the axes.
  // The checked state written here is overwritten by the script from data-power.
  page += "</dl>\n<p class=\"controls\"><label><input type=\"checkbox\" id=\"log-power\" checked> log power axis"
          "</label><label><input type=\"checkbox\" id=\"log-frequency\"> log frequency axis</label></p>\n"
          "<p class=\"facts\">Charts: drag across a chart to zoom in on frequencies, double-click to see them all "
          "again; the legend under a chart gives the values under the pointer.</p>\n";
  page += "</header>\n<main>\n<h2>Series</h2>\n";
  page += "<p class=\"facts\">Click a column header to sort (any table); click again to reverse. A name leads to "
          "the series.</p>\n";

  // The summary table's own columns and values, so that the page and the
  // CSV never disagree; calibrated, the count of family-wise peaks beside.
  const std::vector<std::string> lines =
      summary_table(series, results, run.surrogates > 0, run.detrend.curve != DetrendCurve::none,
                    run.chronologies.empty() ? nullptr : &run.chronologies);
  // The first line of summary_table is the header; each later line is one series, in the same
  // order as series and results.
  TableCells t;
  t.header = csv_fields(lines.front());
  for (std::size_t r = 1; r < lines.size(); ++r) t.rows.push_back(csv_fields(lines[r]));
  // Adds familyPeaks only when summary_table did not already give it. Each row is first cut or
  // padded to the old width, so that the new value lands under the new column even in a short row.
  if (run.surrogates > 0 && std::find(t.header.begin(), t.header.end(), "familyPeaks") == t.header.end()) {
    t.header.push_back("familyPeaks");
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      const OutcomeCalibration& c = results[r].calibration;
      t.rows[r].resize(t.header.size() - 1);
      // An uncalibrated series gets an empty cell, which the script sorts last.
      t.rows[r].push_back(c.made ? std::to_string(c.familyPeaks) : std::string());
    }
  }
  // A column counts as numeric unless it is name, reason or file, or unless some non-empty cell
  // fails is_number. Empty cells never disqualify a column: "0.5", "" and "nan" keep it numeric,
  // while a cell such as "core" makes it text.
  t.numeric.assign(t.header.size(), true);
  for (std::size_t c = 0; c < t.header.size(); ++c) {
    if (t.header[c] == "name" || t.header[c] == "reason" || t.header[c] == "file") t.numeric[c] = false;
    for (std::size_t r = 0; r < t.rows.size() && t.numeric[c]; ++r) {
      if (c < t.rows[r].size() && !t.rows[r][c].empty() && !is_number(t.rows[r][c])) t.numeric[c] = false;
    }
  }
  // The formats are computed only after numeric is settled, since column_formats skips text
  // columns.
  const std::vector<ColumnFormat> formats = column_formats(t);
  page += "<div class=\"table-box\">\n<table id=\"series\" class=\"sortable\">\n" + header_row(t) + "<tbody>\n";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    // Row r belongs to series[r]; this alignment is what makes the name link point to the right
    // section.
    const FileSeries& s = *series[r];
    page += "<tr>";
    for (std::size_t c = 0; c < t.header.size(); ++c) {
      const std::string text = c < t.rows[r].size() ? t.rows[r][c] : std::string();
      if (t.numeric[c]) {
        page += number_cell(formats[c], text);
      } else if (t.header[c] == "name") {
        // The link target is the series' section id, so a click jumps to its section.
        page += "<td class=\"text\"><a href=\"#" + section_id(s) + "\">" + html_escaped(text) + "</a></td>";
      } else if (t.header[c] == "file") {
        // The file's name alone when no two files of the run share it; the
        // path (as in the head of the page) on hover.
        const std::string path = printable(shown_file(text, run.workingFolder));
        const std::string name = std::filesystem::path(text).filename().string();
        // Counts the inputs whose file name equals this one. A count of 0 or 1 lets the bare name
        // stand. With inputs "a/x.csv" and "b/x.csv", the count is 2, so the shown path is used
        // instead.
        const bool unique = std::count_if(run.inputs.begin(), run.inputs.end(), [&](const ReportInput& in) {
                              return std::filesystem::path(in.file).filename() == name;
                            }) <= 1;
        // The title attribute always holds the shown path, so hovering reveals where a bare name
        // comes from.
        page += "<td class=\"text\" title=\"" + html_escaped(path) + "\">" +
                html_escaped(unique && !name.empty() ? printable(name) : path) + "</td>";
      } else {
        // Any other text column, such as reason or kind, is made printable and escaped.
        page += "<td class=\"text\">" + html_escaped(printable(text)) + "</td>";
      }
    }
    page += "</tr>\n";
  }
  page += "</tbody>\n</table>\n</div>\n";
  return page;
}

namespace {

// The place of one chart of a series, with its caption.
void add_chart(std::string& page, const std::string& id, std::string_view kind, std::string_view caption) {
  // data-src names the JSON script element of the series ("data-" + id), and data-kind selects the
  // drawing function in the script's kinds table. The empty div is filled only when it comes into
  // view. The caption is inserted unescaped, so callers pass literal text.
  page += "<figure><div class=\"chart\" data-src=\"data-" + id + "\" data-kind=\"";
  page += kind;
  page += "\"></div><figcaption>";
  page += caption;
  page += "</figcaption></figure>\n";
}

// The table of a series' peaks, sortable, the peaks that pass the
// family-wise level marked.
std::string peaks_table(const SeriesOutcome& r) {
  // This overloads the CSV peaks_table by its single SeriesOutcome. The statistic column is named
  // F or spectrum / background, after the statistic the peaks were found on. The p-value columns
  // are present only when this series was calibrated.
  const bool calibrated = r.calibration.made;
  TableCells t;
  t.header = {"frequency", "period", "level", r.fStatistic ? "F" : "spectrum / background"};
  if (calibrated) {
    t.header.push_back("pLocal");
    t.header.push_back("pFamily");
  }
  t.header.push_back("note");
  // Every column except the final note is numeric.
  t.numeric.assign(t.header.size(), true);
  t.numeric.back() = false;
  for (const OutcomePeak& p : r.peaks) {
    // A trend peak has an empty period, so it sorts last under period. The level is rounded half
    // up by truncating after adding 0.5: 94.6 becomes 95, and 94.4 becomes 94.
    std::vector<std::string> row{csv_number(p.frequency), p.trend ? std::string() : csv_number(1.0f / p.frequency),
                                 std::to_string(static_cast<std::int32_t>(p.level + 0.5f)), csv_number(p.statistic)};
    if (calibrated) {
      row.push_back(csv_number(p.pLocal));
      row.push_back(csv_number(p.pFamily));
    }
    // The parts of the note are joined with "; ". A trend peak that was reconstructed and passes
    // the family-wise level reads "trend (below the bandwidth); reconstructed; passes the
    // family-wise level". A reconstructed non-trend peak reads just "reconstructed".
    std::string note;
    if (p.trend) note = "trend (below the bandwidth)";
    if (p.reconstructed) note += std::string(p.trend ? "; " : "") + "reconstructed";
    if (p.familyPass) note += std::string(note.empty() ? "" : "; ") + "passes the family-wise level";
    row.push_back(note);
    t.rows.push_back(std::move(row));
  }
  const std::vector<ColumnFormat> formats = column_formats(t);
  // The table ends up inside a template, so the script makes it sortable only when the template is
  // unpacked, that is, when it still lacks data-sorting.
  std::string page = "<div class=\"table-box peaks\">\n<table class=\"peaks sortable\">\n" + header_row(t) + "<tbody>\n";
  for (std::size_t k = 0; k < t.rows.size(); ++k) {
    // Row k matches r.peaks[k], since the rows were built from r.peaks in order.
    page += r.peaks[k].familyPass ? "<tr class=\"family\">" : "<tr>";
    // The loop stops before the note column, which is written after it as text. The level column
    // (c == 2) holds digits only, from std::to_string, so it needs no escaping. It sorts by the
    // bare number and shows it with " %".
    for (std::size_t c = 0; c + 1 < t.header.size(); ++c) {
      page += c == 2 ? "<td data-v=\"" + t.rows[k][c] + "\">" + t.rows[k][c] + " %</td>"
                     : number_cell(formats[c], t.rows[k][c]);
    }
    page += "<td class=\"text\">" + html_escaped(t.rows[k].back()) + "</td></tr>\n";
  }
  return page + "</tbody>\n</table>\n</div>\n";
}

}  // namespace

namespace {

// A chronology's numbers in its section: rbar and EPS, the series that
// entered, and the data of its charts of values and sample depth.
std::string chronology_part(const std::string& id, const Chronology& c) {
  // A non-finite rbar, EPS or mean depth is shown as "none" rather than "nan".
  const auto shown = [](double v) { return std::isfinite(v) ? float_text(static_cast<float>(v)) : std::string("none"); };
  // Needs at least one year in c.depth; series_section calls this only for built chronologies. The
  // loop then finds the smallest and largest sample depth for the range in the text.
  std::int32_t least = c.depth.front();
  std::int32_t most = c.depth.front();
  for (std::int32_t d : c.depth) {
    least = std::min(least, d);
    most = std::max(most, d);
  }
  // The rbar and eps spans carry their own classes, separate from the surrounding text.
  std::string page = "<p class=\"chronology\">Site chronology of " + std::to_string(c.seriesUsed) +
                     " series: rbar = <span class=\"rbar\">" + shown(c.rbar) + "</span> (" +
                     std::to_string(c.rbarPairs) + " pairs), EPS = <span class=\"eps\">" + shown(c.eps) +
                     "</span>, sample depth " + std::to_string(least) + "\xE2\x80\x93" + std::to_string(most) +
                     " series (mean " + shown(c.meanDepth) + ").</p>\n<p class=\"facts\">" + html_escaped(c.how) +
                     ".</p>\n";
  page += "<div class=\"charts\">\n";
  // Both charts read the one JSON object "data-<id>-chronology". The chronology kind uses values
  // and the depth kind uses depth, each on years first + k.
  add_chart(page, id + "-chronology", "chronology", "The chronology over the years");
  add_chart(page, id + "-chronology", "depth", "Sample depth: the series averaged in each year");
  std::string json = "{\"first\":" + std::to_string(c.first) + ",\"values\":";
  append_json_array(json, c.values, chartDigits);
  json += ",\"depth\":[";
  // Sample depths are whole counts, so they are written as integers without a digit limit.
  for (std::size_t k = 0; k < c.depth.size(); ++k) {
    if (k > 0) json += ',';
    json += std::to_string(c.depth[k]);
  }
  json += "]}";
  // The element id must equal the data-src written by add_chart above, or the script would find no
  // data.
  page += "</div>\n<script type=\"application/json\" id=\"data-" + id + "-chronology\">" + json + "</script>\n";
  return page;
}

}  // namespace

std::string series_section(const FileSeries& s, const SeriesOutcome& r, const AnalysisSettings* settings,
                           const Chronology* chronology) {
  // The chronology part comes before the analysed check, so a chronology's numbers and charts are
  // shown even when its spectral analysis did not run.
  const std::string id = section_id(s);
  std::string page = "<section class=\"series\" id=\"" + id + "\">\n<h2>" + std::to_string(s.number) + ". " +
                     html_escaped(shown_name(s.name)) + "</h2>\n";
  page += "<p class=\"facts\">Years " + std::to_string(s.first) + "\xE2\x80\x93" + std::to_string(s.last) +
          ", N = " + std::to_string(s.count) + ", dt = " + float_text(s.dt);
  // The band and bandwidth are shown only for an analysed series with its settings.
  if (r.analysed && settings != nullptr) {
    page += "; band " + float_text(settings->fmin) + "\xE2\x80\x93" + float_text(settings->fmax) +
            " cycles per time unit, bandwidth 2W = " + float_text(settings->bandwidth);
  }
  if (r.detrendUsed != DetrendCurve::none) {
    page += "; detrended by its " + std::string(choice_word(detrendWords, code(r.detrendUsed))) + " curve";
  }
  page += " \xC2\xB7 <a href=\"#series\">back to the table</a></p>\n";
  if (chronology != nullptr && chronology->built) page += chronology_part(id, *chronology);
  // An unanalysed series gets only its reason and closes its section early, with no charts, JSON
  // or peaks.
  if (!r.analysed) {
    page += "<p class=\"reason\">Not analysed: " + html_escaped(printable(r.reason)) + "</p>\n</section>\n";
    return page;
  }
  // Messages and warnings share the reason style; warnings are marked by their prefix.
  for (const std::string& m : r.messages) page += "<p class=\"reason\">" + html_escaped(printable(m)) + "</p>\n";
  for (const std::string& m : r.warnings) {
    page += "<p class=\"reason\">warning: " + html_escaped(printable(m)) + "</p>\n";
  }
  // data-family repeats the count of family-wise peaks in machine-readable form next to the
  // visible text.
  if (r.calibration.made) {
    page += "<p class=\"family\" data-family=\"" + std::to_string(r.calibration.familyPeaks) + "\"><span>" +
            std::to_string(r.calibration.familyPeaks) + " of " + std::to_string(r.peaks.size()) +
            "</span> peaks pass the family-wise level (pFamily \xE2\x89\xA4 " +
            float_text(static_cast<float>(r.calibration.familyAlpha)) + "), highlighted.</p>\n";
  }

  page += "<div class=\"charts\">\n";
  // The spectrum chart is always present. The F-test, reshaped and reconstruction charts are added
  // only when their results exist. All charts of the section read the one JSON element written
  // after them, and the script parses it once and caches it.
  add_chart(page, id, "spectrum", "Spectrum, noise background and its levels");
  if (r.computed.fTest) add_chart(page, id, "ftest", "Harmonic F-test and its 90, 95 and 99 % levels");
  if (r.settings.reshaping) add_chart(page, id, "reshaped", "Reshaped spectrum and the harmonic lines taken out of it");
  if (r.reconstructed) add_chart(page, id, "reconstruction", "The series less its mean and the reconstruction");
  page += "</div>\n<script type=\"application/json\" id=\"data-" + id + "\">" + chart_json(s, r) + "</script>\n";

  if (r.peaks.empty()) {
    page += "<p>No significant peaks at 90 % or above.</p>\n";
  } else {
    // The peaks table is parsed inside a template but not laid out until its section comes near
    // the view, or until the page is printed, when the script unpacks it.
    page += "<h3>Significant peaks</h3>\n<template class=\"later\">" + peaks_table(r) + "</template>\n";
  }
  page += "</section>\n";
  return page;
}

// uPlot's script comes before the page's script so that uPlot is defined when charts are drawn.
// Both come after all the sections, so the page script's queries find every table, section and
// chart.
std::string report_tail() {
  std::string page = "</main>\n<script>";
  page += assets::uplotScript;
  page += "</script>\n";
  page += kScript;
  page += "</body>\n</html>\n";
  return page;
}

// Sections are written to an anonymous temporary file, which std::tmpfile removes when it is
// closed. If no file could be opened, held_ is null and every section is kept in inMemory_
// instead.
ReportBuilder::ReportBuilder() : held_(std::tmpfile()) {}

ReportBuilder::~ReportBuilder() {
  if (held_ != nullptr) std::fclose(held_);
}

// common_ is copied from the first analysed outcome only; later outcomes leave it unchanged, and
// it feeds the analysis facts of the head. heldBytes_ counts only whole sections that were written
// successfully.
void ReportBuilder::add_series(const FileSeries& series, const SeriesOutcome& outcome, const Chronology* chronology) {
  const AnalysisSettings* settings = nullptr;
  if (outcome.analysed) {
    settings = &outcome.settings;
    if (!common_) common_ = std::make_unique<AnalysisSettings>(outcome.settings);
  }
  const std::string section = series_section(series, outcome, settings, chronology);
  if (held_ != nullptr && std::fwrite(section.data(), 1, section.size(), held_) == section.size()) {
    heldBytes_ += section.size();
    return;
  }
  // On a failed or short write, copy_held reads back only heldBytes_ bytes. Whatever part of the
  // failing section did reach the file is therefore not copied, and the whole section is appended
  // to memory below.
  if (held_ != nullptr) {
    // The temporary file failed: the sections it holds come back into
    // memory, and the rest wait there too.
    std::string reason;
    // When the read-back fails, the reason is kept in lost_, and write_page then reports it
    // instead of writing a page with missing sections.
    if (!copy_held([this](std::string_view rows) { inMemory_ += rows; }, reason)) lost_ = reason;
    // With held_ null, later sections go straight to memory. This keeps the order: any held
    // sections are already at the front of inMemory_, and nothing is held any more.
    std::fclose(held_);
    held_ = nullptr;
    heldBytes_ = 0;
  }
  inMemory_ += section;
}

// Passes the held sections to rows in the order they were written. With no file it does nothing
// and reports success.
bool ReportBuilder::copy_held(const std::function<void(std::string_view)>& rows, std::string& reason) {
  if (held_ == nullptr) return true;
  // Whole lines at a time: a page takes rows, each ending in a line end.
  if (std::fflush(held_) != 0 || std::fseek(held_, 0, SEEK_SET) != 0) {
    reason = "the temporary file of the sections cannot be read";
    return false;
  }
  std::string block;
  // The file is read in 64 KiB chunks, never more than the bytes still due.
  std::string read(std::size_t{1} << 16, '\0');
  std::size_t left = heldBytes_;
  while (left > 0) {
    const std::size_t got = std::fread(read.data(), 1, std::min(read.size(), left), held_);
    // A read of zero bytes ends the loop early; the shortfall is then reported through left.
    if (got == 0) break;
    left -= got;
    block.append(read.data(), got);
    // Up to the last line end goes out, and the rest waits for the next chunk. The last chunk goes
    // out whole. With "ab\ncd" read and more due, "ab\n" is passed and "cd" kept. Without any
    // '\n', rfind gives npos, and npos + 1 wraps to 0, so an empty view is passed and the whole
    // block is kept.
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

// Fails before writing anything when sections were lost. Otherwise the order is: head, then held
// sections, then sections in memory, then tail. The head's analysis facts come from common_, which
// is null when no series was analysed.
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
