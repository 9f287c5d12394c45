// Reading a whole data file for the command line: the layout's reader is
// called with the answers given as options, and its report is turned into
// FILE:LINE lines. The decade layouts hand on each series as it is read, in
// one pass; the others are read again for each further group of series
// when the file holds more than the store keeps.
#include "batch/whole_file.hpp"

#include <algorithm>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/csv_table.hpp"
#include "input/data_input.hpp"
#include "input/detect.hpp"
#include "input/heidelberg.hpp"
#include "input/layouts.hpp"
#include "input/reader_support.hpp"
#include "input/tree_ring.hpp"

namespace varnelo::batch {
namespace {

// Series `k` of the store (a pair number in the two-column layout) as the
// series selection builds it: its values, name and mean time step.
FileSeries take_series(SeriesStore& store, std::int32_t k, std::int32_t number) {
  const auto kk = static_cast<std::size_t>(k);
  FileSeries s;
  s.number = number;
  s.count = std::clamp(store.npts[kk], 0, seriesCapacity);
  s.dt = build_time_values(store, k, s.count);
  const std::size_t row = store.layout == 4 ? 2 * kk : kk;
  s.name = std::string(fio::trim_right(store.names[row].view()));
  s.first = store.first[kk];
  s.last = store.last[kk];
  const Array1<float, seriesCapacity>& y = store.y(row);
  s.values.assign(y.data(), y.data() + s.count);
  return s;
}

// Why a series that diagnostic `d` spoiled is not analysed.
std::string refusal_reason(const ReadDiagnostic& d) {
  const std::string where = "line " + std::to_string(d.line);
  if (d.problem == Problem::dating_lost) {
    return "values lost or out of place in the file: its dating is not certain from " + where + " on";
  }
  return "its values could not all be read (" + where + ")";
}

// The series of one reading: those kept by the two-column layout are
// pairs, five to a store.
std::int32_t group_size(std::int32_t layout) { return layout == 4 ? storePairCapacity : storeSeriesCapacity; }

// Reads a Heidelberg file or a CSV table: their readers give every series
// whole, with its years, so no store is needed.
ReadOutcome read_plain_file(const BatchOptions& options, std::vector<FileSeries>& series,
                            std::vector<std::string>& messages) {
  fio::FileUnit file;
  if (!file.open_read(options.file)) {
    messages.push_back("varnelo analyse: cannot open " + options.file + " for reading");
    return ReadOutcome::cannot_open;
  }
  const PlainReading reading =
      options.layout == layoutHeidelberg ? read_heidelberg(file) : read_csv_table(file);
  if (reading.report.ended_early()) {
    const ReadDiagnostic* reason = reading.report.reason();
    messages.push_back(reason != nullptr ? diagnostic_line(options.file, *reason)
                                         : "varnelo analyse: " + options.file + ": the reader stopped");
    return ReadOutcome::stopped;
  }
  for (const ReadDiagnostic& d : reading.report.diagnostics) {
    if (d.severity == Severity::warning) messages.push_back(diagnostic_line(options.file, d));
  }
  for (const PlainSeries& p : reading.series) {
    FileSeries s;
    s.number = static_cast<std::int32_t>(series.size()) + 1;
    s.name = p.name;
    s.first = p.first;
    s.count = static_cast<std::int32_t>(std::min<std::size_t>(p.values.size(), seriesCapacity));
    s.last = p.first + s.count - 1;
    if (s.count < static_cast<std::int32_t>(p.values.size())) {
      messages.push_back(options.file + ":" + std::to_string(p.line) + ": warning: series " + printable(p.name) +
                         " has " + std::to_string(p.values.size()) + " values: only its first " +
                         std::to_string(seriesCapacity) + " (to " + std::to_string(s.last) + ") are analysed");
    } else {
      s.last = p.last;
    }
    s.dt = s.count >= 2 ? p.dt : 0.0f;
    s.values.assign(p.values.begin(), p.values.begin() + s.count);
    series.push_back(std::move(s));
  }
  return series.empty() ? ReadOutcome::no_series : ReadOutcome::read;
}

// Reads a file in one of the seven layouts.
ReadOutcome read_store_file(const BatchOptions& options, SeriesStore& store, ReaderTables& tables,
                            std::vector<FileSeries>& series, std::vector<std::string>& messages);

}  // namespace

std::string layout_name(std::int32_t layout) {
  if (layout == 0) return "auto";
  if (layout == layoutHeidelberg) return "heidelberg";
  if (layout == layoutCsv) return "csv";
  return std::to_string(layout);
}

ReadOutcome read_whole_file(const BatchOptions& options, SeriesStore& store, ReaderTables& tables,
                            std::vector<FileSeries>& series, std::vector<std::string>& messages,
                            std::vector<std::string>* notes) {
  series.clear();
  BatchOptions chosen = options;
  if (options.layout == 0) {
    fio::FileUnit file;
    if (!file.open_read(options.file)) {
      messages.push_back("varnelo analyse: cannot open " + options.file + " for reading");
      return ReadOutcome::cannot_open;
    }
    const Detection found = detect_layout(file);
    if (found.layout == 0) {
      messages.push_back("varnelo analyse: " + options.file + ": layout not recognised (tried " + detectedKinds +
                         "); give it with --layout");
      return ReadOutcome::unplaced;
    }
    if (notes != nullptr) notes->push_back("varnelo analyse: " + options.file + ": read as " + found.description);
    chosen.layout = found.layout;
    chosen.answers = ReaderAnswers{};
    if (found.layout == 4) chosen.answers.skip = found.skip;
  }
  const ReadOutcome outcome = chosen.layout == layoutHeidelberg || chosen.layout == layoutCsv
                                  ? read_plain_file(chosen, series, messages)
                                  : read_store_file(chosen, store, tables, series, messages);
  for (FileSeries& s : series) s.file = options.file;
  // A name used by several series: all of them are analysed, and the name
  // is said once.
  if (notes != nullptr) {
    for (std::size_t i = 0; i < series.size(); ++i) {
      bool earlier = false;
      std::string numbers = std::to_string(series[i].number);
      std::int32_t uses = 1;
      for (std::size_t j = 0; j < series.size(); ++j) {
        if (j == i || series[j].name != series[i].name) continue;
        if (j < i) earlier = true;
        if (j > i) {
          numbers += ", " + std::to_string(series[j].number);
          ++uses;
        }
      }
      if (earlier || uses == 1) continue;
      notes->push_back("varnelo analyse: " + options.file + ": the name " + printable(series[i].name) +
                       " is used by series " + numbers + ": each is analysed");
    }
  }
  return outcome;
}

LayoutAnswers layout_answers(const ReaderAnswers& a) {
  LayoutAnswers answers;
  answers.badRows = BadRows::pass_over;
  const std::int32_t skip = a.skip.value_or(0);
  answers.twoColumn.linesToSkip = skip;
  answers.multiColumn.linesToSkip = skip;
  answers.monthly.linesToSkip = skip;
  answers.rows.linesToSkip = skip;
  if (a.columns) {
    answers.multiColumn.columns = *a.columns;
    answers.monthly.variablesPerLine = *a.columns;
    answers.rows.columns = *a.columns;
  }
  if (a.filler) answers.multiColumn.filler = *a.filler;
  if (a.multiplier) answers.monthly.multiplier = *a.multiplier;
  if (a.format) answers.rows.format = *a.format;
  return answers;
}

std::string diagnostic_line(const std::string& file, const ReadDiagnostic& d) {
  std::string line = file + ":";
  if (d.line > 0) line += std::to_string(d.line) + ":";
  line += d.severity == Severity::warning ? " warning: " : " ";
  return line + printable(d.message);
}

namespace {

ReadOutcome read_store_file(const BatchOptions& options, SeriesStore& store, ReaderTables& tables,
                            std::vector<FileSeries>& series, std::vector<std::string>& messages) {
  const LayoutAnswers answers = layout_answers(options.answers);
  // Each group reads the file again from its start, so the warnings of the
  // series before it come again: each is kept once.
  std::vector<std::string> warnings;
  tables.firstKept = 1;
  ReadOutcome outcome = ReadOutcome::read;
  const bool onePass = options.layout == 1 || options.layout == 2;
  for (;;) {
    tables.moreSeries = false;
    const std::size_t groupStart = series.size();  // the series this reading adds come after
    ReadReport report;
    if (onePass) {
      fio::FileUnit file;
      if (!file.open_read(options.file)) {
        report.status = ReadStatus::cannot_open;
      } else {
        store.layout = options.layout;
        store.nser = 0;
        const SeriesSink keep = [&series](SeriesStore& s, std::int32_t row) {
          series.push_back(take_series(s, row, static_cast<std::int32_t>(series.size()) + 1));
        };
        report = options.layout == 1 ? stream_ring_width_file(file, store, tables, keep)
                                     : stream_chronology_file(file, store, tables, keep);
      }
    } else {
      report = read_layout_file(options.layout, options.file, answers, store, tables);
    }
    if (report.status == ReadStatus::cannot_open) {
      messages.push_back("varnelo analyse: cannot open " + options.file + " for reading");
      outcome = ReadOutcome::cannot_open;
      break;
    }
    // The reader stopped: the file is not analysed.
    if (report.ended_early()) {
      const ReadDiagnostic* reason = report.reason();
      messages.push_back(reason != nullptr ? diagnostic_line(options.file, *reason)
                                           : "varnelo analyse: " + options.file + ": the reader stopped");
      outcome = ReadOutcome::stopped;
      break;
    }
    for (const ReadDiagnostic& d : report.diagnostics) {
      // The store keeping only its first series is no loss here: the
      // next group reads on from there.
      if (d.severity != Severity::warning || d.problem == Problem::too_many_series) continue;
      const std::string w = diagnostic_line(options.file, d);
      if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(w);
    }
    for (std::int32_t k = 1; k <= store.nser; ++k) {
      series.push_back(take_series(store, k, static_cast<std::int32_t>(series.size()) + 1));
    }
    // Series of this group whose values were lost or misdated: the first
    // diagnostic that says so gives the reason.
    for (const ReadDiagnostic& d : report.diagnostics) {
      if (!d.seriesUnusable || d.series <= static_cast<std::int32_t>(groupStart) ||
          d.series > static_cast<std::int32_t>(series.size())) {
        continue;
      }
      FileSeries& s = series[static_cast<std::size_t>(d.series) - 1];
      if (!s.refusal.empty()) continue;
      s.refusal = refusal_reason(d);
      if (d.problem == Problem::dating_lost) s.last = d.lastYear;
    }
    if (onePass || !report.moreSeries || store.nser <= 0) break;
    tables.firstKept += group_size(options.layout);
  }
  tables.firstKept = 1;
  tables.moreSeries = false;
  if (outcome != ReadOutcome::read) {
    series.clear();
    return outcome;
  }
  messages.insert(messages.end(), warnings.begin(), warnings.end());
  return series.empty() ? ReadOutcome::no_series : ReadOutcome::read;
}

}  // namespace
}  // namespace varnelo::batch
