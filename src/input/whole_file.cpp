// Reading a whole data file for the front ends beyond the dialogue: the
// layout's reader is called with the answers given, and its report is
// turned into FILE:LINE lines. The decade layouts hand on each series as it is read, in
// one pass; the others are read again for each further group of series
// when the file holds more than the store keeps.
#include "input/whole_file.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/csv_table.hpp"
#include "input/time_values.hpp"
#include "input/detect.hpp"
#include "input/heidelberg.hpp"
#include "input/layouts.hpp"
#include "input/reader_support.hpp"
#include "input/tree_ring.hpp"

namespace varnelo {
namespace {

// One reading: the file, its layout and answers, and the caller's words.
struct Reading {
  std::string file;
  std::int32_t layout = 0;
  ReaderAnswers answers;
  ReadingVoice voice;
};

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

// The longest row format the readers take (their answer field).
constexpr std::size_t kFormatLength = 40;

// The reader's answers that a layout asks for: lines to skip, columns,
// filler, multiplier, format, and the range of the columns.
struct AnswersNeeded {
  bool skip, columns, filler, multiplier, format;
  std::int32_t columnsMin, columnsMax;
  const char* columnsMeaning;
};

AnswersNeeded answers_needed(std::int32_t layout) {
  switch (layout) {
    case 4: return {true, false, false, false, false, 0, 0, ""};
    case 5: return {true, true, true, false, false, 2, tokenColumnCapacity, "the number of columns, the time column included"};
    case 6: return {true, true, false, true, false, 1, 99, "the number of values per line"};
    case 7: return {true, true, false, false, true, 1, storeSeriesCapacity, "the number of columns to read"};
    default: return {false, false, false, false, false, 0, 0, ""};
  }
}

// The layouts by name; a number 1..7 names the format menu's entry.
struct LayoutWord {
  const char* word;
  std::int32_t layout;
};

constexpr LayoutWord kLayoutWords[] = {
    {"auto", 0},          {"ring-widths", 1}, {"chronology", 2}, {"single", 3},
    {"two-columns", 4},   {"columns", 5},     {"monthly", 6},    {"rows", 7},
    {"heidelberg", layoutHeidelberg},         {"csv", layoutCsv},
};

// Reads a Heidelberg file or a CSV table: their readers give every series
// whole, with its years, so no store is needed and a series may be of any
// length (the runs' records are sized to it).
ReadOutcome read_plain_file(const Reading& options, std::vector<FileSeries>& series,
                            std::vector<std::string>& messages) {
  fio::FileUnit file;
  if (!file.open_read(options.file)) {
    messages.push_back(std::string(options.voice.caller) + ": cannot open " + options.file + " for reading");
    return ReadOutcome::cannot_open;
  }
  file.skip_byte_order_mark();
  const PlainReading reading =
      options.layout == layoutHeidelberg ? read_heidelberg(file) : read_csv_table(file);
  if (reading.report.ended_early()) {
    const ReadDiagnostic* reason = reading.report.reason();
    messages.push_back(reason != nullptr ? diagnostic_line(options.file, *reason)
                                         : std::string(options.voice.caller) + ": " + options.file + ": the reader stopped");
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
    const std::size_t limit = static_cast<std::size_t>(runSizedLimits.seriesValues);
    s.count = static_cast<std::int32_t>(std::min(p.values.size(), limit));
    s.last = p.first + s.count - 1;
    if (s.count < static_cast<std::int32_t>(p.values.size())) {
      messages.push_back(options.file + ":" + std::to_string(p.line) + ": warning: series " + printable(p.name) +
                         " has " + std::to_string(p.values.size()) + " values: only its first " +
                         std::to_string(limit) + " (to " + std::to_string(s.last) + ") are analysed");
    } else {
      s.last = p.last;
    }
    s.dt = s.count >= 2 ? p.dt : 0.0f;
    s.values.assign(p.values.begin(), p.values.begin() + s.count);
    series.push_back(std::move(s));
  }
  return series.empty() ? ReadOutcome::no_series : ReadOutcome::read;
}

// Words as a sentence lists them: "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

// Reads a file in one of the seven layouts.
ReadOutcome read_store_file(const Reading& options, SeriesStore& store, ReaderTables& tables,
                            std::vector<FileSeries>& series, std::vector<std::string>& messages);

}  // namespace

std::string layout_name(std::int32_t layout) {
  if (layout == 0) return "auto";
  if (layout == layoutHeidelberg) return "heidelberg";
  if (layout == layoutCsv) return "csv";
  return std::to_string(layout);
}

std::optional<std::int32_t> parse_layout(std::string_view text) {
  std::int32_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec == std::errc() && end == text.data() + text.size() && number >= 1 && number <= 7) return number;
  for (const LayoutWord& w : kLayoutWords) {
    if (text == w.word) return w.layout;
  }
  return std::nullopt;
}

std::string check_answers(std::int32_t layoutNumber, const ReaderAnswers& given, const ReadingVoice& voice) {
  const AnswersNeeded need = answers_needed(layoutNumber);
  const std::string layout = layout_name(layoutNumber);
  auto named = [&voice](const char* word) {
    return std::string(voice.answerBefore) + word + std::string(voice.answerAfter);
  };
  struct Answer {
    const char* word;
    bool needed;
    bool given;
  };
  const std::array<Answer, 5> all = {{{"skip", need.skip, given.skip.has_value()},
                                      {"columns", need.columns, given.columns.has_value()},
                                      {"filler", need.filler, given.filler.has_value()},
                                      {"multiplier", need.multiplier, given.multiplier.has_value()},
                                      {"format", need.format, given.format.has_value()}}};
  // Every answer missing, and every one given in vain, in one message.
  std::vector<std::string> missing;
  std::vector<std::string> unused;
  for (const Answer& a : all) {
    if (a.needed && !a.given) missing.push_back(named(a.word));
    if (!a.needed && a.given) unused.push_back(named(a.word));
  }
  std::string problem;
  if (!missing.empty()) {
    problem = listed(missing) + (missing.size() == 1 ? " is" : " are") + " required by layout " + layout;
  }
  if (!unused.empty()) {
    problem += (problem.empty() ? "" : "; ") + listed(unused) + (unused.size() == 1 ? " does" : " do") +
               " not apply to layout " + layout;
  }
  if (!problem.empty()) return problem;
  if (need.skip && (*given.skip < 0 || *given.skip > 99)) {
    return named("skip") + ": the number of lines to skip must be between 0 and 99";
  }
  if (need.columns && (*given.columns < need.columnsMin || *given.columns > need.columnsMax)) {
    return named("columns") + ": " + need.columnsMeaning + " must be between " + std::to_string(need.columnsMin) +
           " and " + std::to_string(need.columnsMax) + " for layout " + layout;
  }
  if (need.filler) {
    if (given.filler->find_first_not_of(' ') == std::string::npos) return named("filler") + ": the filler cannot be blank";
    if (given.filler->size() > tokenLength) {
      return named("filler") + ": the filler has at most " + std::to_string(tokenLength) + " characters";
    }
  }
  if (need.multiplier && !std::isfinite(*given.multiplier)) {
    return named("multiplier") + ": the multiplier must be a finite number";
  }
  if (need.format) {
    if (given.format->size() > kFormatLength) {
      return named("format") + ": the row format has at most " + std::to_string(kFormatLength) + " characters";
    }
    fio::Format parsed;
    if (!parsed.parse(*given.format)) return named("format") + ": format not accepted: " + parsed.error();
    if (!parsed.has_data_descriptor()) return named("format") + ": format not accepted: it holds no data descriptor";
  }
  return {};
}

namespace {

// A decade series that follows one of its own name and begins inside its
// years: a line written twice (the closing line of a series, read again as
// a series of its own), or two series under one name. Both are analysed,
// with a warning.
void warn_years_gone_over(const Reading& options, const std::vector<FileSeries>& series,
                          std::vector<std::string>& messages) {
  for (std::size_t i = 1; i < series.size(); ++i) {
    const FileSeries& before = series[i - 1];
    const FileSeries& s = series[i];
    // Versions of one chronology (standard, residual, ...) share a name and
    // their years; a part that begins inside the years before it does not.
    if (s.name != before.name || s.count == 0 || before.count == 0 || s.first <= before.first ||
        s.first > before.last) {
      continue;
    }
    messages.push_back(options.file + ": warning: series " + std::to_string(s.number) + " " + quoted_name(s.name) +
                       " (" + std::to_string(s.first) + " to " + std::to_string(s.last) + ") follows series " +
                       std::to_string(before.number) + " of the same name (" + std::to_string(before.first) + " to " +
                       std::to_string(before.last) + ") and goes back over its years: a line written twice, or two " +
                       "series under one name; both are analysed");
  }
}

}  // namespace

ReadOutcome read_whole_file(const std::string& path, std::int32_t layout, const ReaderAnswers& given,
                            SeriesStore& store, ReaderTables& tables, std::vector<FileSeries>& series,
                            std::vector<std::string>& messages, std::vector<std::string>* notes,
                            const ReadingVoice& voice) {
  series.clear();
  const Reading options{path, layout, given, voice};
  Reading chosen = options;
  if (options.layout == 0) {
    fio::FileUnit file;
    if (!file.open_read(options.file)) {
      messages.push_back(std::string(options.voice.caller) + ": cannot open " + options.file + " for reading");
      return ReadOutcome::cannot_open;
    }
    file.skip_byte_order_mark();
    const Detection found = detect_layout(file);
    if (found.layout == 0) {
      messages.push_back(std::string(options.voice.caller) + ": " + options.file + ": layout not recognised (tried " + detectedKinds +
                         "); give it with " + std::string(options.voice.layoutOption));
      return ReadOutcome::unplaced;
    }
    if (notes != nullptr) notes->push_back(std::string(options.voice.caller) + ": " + options.file + ": read as " + found.description);
    chosen.layout = found.layout;
    chosen.answers = ReaderAnswers{};
    if (found.layout == 4) chosen.answers.skip = found.skip;
  }
  const ReadOutcome outcome = chosen.layout == layoutHeidelberg || chosen.layout == layoutCsv
                                  ? read_plain_file(chosen, series, messages)
                                  : read_store_file(chosen, store, tables, series, messages);
  for (FileSeries& s : series) s.file = options.file;
  if (chosen.layout == 1 || chosen.layout == 2) warn_years_gone_over(options, series, messages);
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
      notes->push_back(std::string(options.voice.caller) + ": " + options.file + ": the name " + printable(series[i].name) +
                       " is used by series " + numbers + ": each is analysed");
    }
  }
  return outcome;
}

LayoutAnswers layout_answers(const ReaderAnswers& a) {
  LayoutAnswers answers;
  answers.badRows = BadRows::pass_over;
  answers.skipByteOrderMark = true;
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

ReadOutcome read_store_file(const Reading& options, SeriesStore& store, ReaderTables& tables,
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
        file.skip_byte_order_mark();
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
      messages.push_back(std::string(options.voice.caller) + ": cannot open " + options.file + " for reading");
      outcome = ReadOutcome::cannot_open;
      break;
    }
    // The reader stopped: the file is not analysed.
    if (report.ended_early()) {
      const ReadDiagnostic* reason = report.reason();
      messages.push_back(reason != nullptr ? diagnostic_line(options.file, *reason)
                                           : std::string(options.voice.caller) + ": " + options.file + ": the reader stopped");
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
      const auto row = static_cast<std::size_t>(k - 1);
      if (row < report.headingNames.size() && !report.headingNames[row].empty()) {
        series.back().name = report.headingNames[row];
      }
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
}  // namespace varnelo
