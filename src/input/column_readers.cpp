// Readers of the single-column, two-column and multi-column layouts.
//
// As the dialogue reads them, every line comes through the formatted-record
// statements, so blank and comma separators, tabs, repeat counts and the
// seven-asterisk filler behave as in every other list-directed read of the
// program. The command line and the module read them checked: each line is
// looked at whole first, and what list-directed reading would take without
// a word (items after the value, repeat counts, exponents without their
// letter, empty items, years out of step) is a warning; a line read whole
// gives the same values both ways.
//
// Capacity: the store holds 10 series (5 column pairs) of 50000 values, and
// the multi-column token table 50000 lines. The readers keep what fits, read
// past the rest so that the blocks that follow stay aligned, and report what
// they passed over in one warning each at the end of the reading.
#include "input/column_readers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/reader_support.hpp"

namespace varnelo {
namespace {

using fio::Handles;
using fio::In;
using fio::Outcome;

// Columns of a multi-column file: the year column and one to ten series.
constexpr std::int32_t kMinColumns = 2;
constexpr std::int32_t kMaxColumns = tokenColumnCapacity;
using TokenLine = ReaderTables::TokenLine;

// Counts what did not fit, without overflowing on absurdly long files.
void count_up(std::int64_t& n) {
  if (n < std::numeric_limits<std::int32_t>::max()) ++n;
}

std::int32_t narrow_count(std::int64_t n) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

// first + npts - 1, held within the 32-bit range whatever year the file gave.
std::int32_t last_year(std::int32_t first, std::int32_t npts) {
  const std::int64_t last = std::int64_t{first} + npts - 1;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(last, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The whole-number part of a time value (truncation toward zero), held
// within the 32-bit range; a value that is not a number counts as 0.
std::int32_t whole_part(float t) {
  if (t != t) return 0;
  if (t >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (t < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

// The filler answer as the table's tokens hold it: without leading
// blanks, and a run of asterisks (a value too wide for its field in the
// file) as the one asterisk that list-directed reading makes of it.
void normalise_filler(Text<tokenLength>& filler) {
  const std::string_view typed = fio::trim_right(filler.view());
  const std::size_t start = typed.find_first_not_of(' ');
  if (start == std::string_view::npos) return;
  const std::string_view answer = typed.substr(start);
  if (answer.find_first_not_of('*') == std::string_view::npos) {
    filler = "*";
  } else {
    const std::string kept(answer);
    filler = kept;
  }
}

// The engine's account of the last failed read on `unit`, after a colon.
std::string because(const fio::Unit& unit) {
  const std::string& problem = unit.condition_problem();
  return problem.empty() ? std::string() : ": " + problem;
}

// The end of rd1col on a block whose name or first-year line cannot be read.
void stop_on_block(ReadReport& report, Problem problem, const fio::FileUnit& file, bool atEnd,
                   const SeriesName& name, std::int64_t number) {
  const std::int32_t series = narrow_count(number);
  const std::string which = "series " + std::to_string(series);
  std::string message;
  if (problem == Problem::series_name_unreadable) {
    message = "error reading the name of " + which + because(file);
  } else if (atEnd) {
    message = "the file ends before the first year of " + which + " " + quoted_name(name.view());
  } else {
    message = "error reading the first year of " + which + " " + quoted_name(name.view()) + because(file);
  }
  ReadDiagnostic& d =
      stop_reading(report, problem, file.line(), atEnd ? 0 : condition_column(file), std::move(message));
  d.series = series;
  d.name = name.view();
}

// ---------------------------------------------------------------------------
// The checked reading of the command line and the module: every line is
// looked at whole, so that nothing the file holds is dropped or guessed
// without a warning, and no value is kept at another time than the file's.

// One line of the file and its number.
struct FileLine {
  std::string text;
  std::int32_t line = 0;
};

// The lines of a file read one at a time, with any number of them put back
// to be read again (a look ahead).
class LineSource {
 public:
  explicit LineSource(fio::FileUnit& file) : file_(file) {}

  bool next(FileLine& out) {
    if (!back_.empty()) {
      out = std::move(back_.back());
      back_.pop_back();
      return true;
    }
    if (!file_.read_record(out.text)) return false;
    out.line = file_.line();
    return true;
  }
  // `line` is read again next, before any line put back earlier.
  void put_back(FileLine line) { back_.push_back(std::move(line)); }
  // The last line of the file read so far.
  std::int32_t furthest_line() const { return file_.line(); }

 private:
  fio::FileUnit& file_;
  std::vector<FileLine> back_;  // the last one is read first
};

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The items of a line as list-directed reading parts them (between blanks,
// tabs and commas), and whether a comma leaves an empty item (two commas,
// or a comma opening the line), which list-directed reading takes as a
// value left unchanged.
struct LineItems {
  std::vector<std::string_view> items;
  bool emptyItem = false;
};

LineItems split_items(std::string_view line) {
  LineItems out;
  bool commaPending = true;  // the start of a line counts as after a comma
  bool lineStart = true;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == ',') {
      if (commaPending && !lineStart) out.emptyItem = true;
      if (lineStart) out.emptyItem = true;
      commaPending = true;
      lineStart = false;
      ++i;
    } else {
      const std::size_t start = i;
      while (i < line.size() && !is_separator(line[i])) ++i;
      out.items.push_back(line.substr(start, i - start));
      commaPending = false;
      lineStart = false;
    }
  }
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A whole number as written: a sign, then digits only.
bool plain_integer(std::string_view item) {
  std::size_t i = 0;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
  if (i == item.size()) return false;
  for (; i < item.size(); ++i) {
    if (!is_digit(item[i])) return false;
  }
  return true;
}

// A number as written: a sign, digits with at most one decimal point, and
// an exponent only after its letter (E or D). List-directed reading takes
// more (`1-3` as 1e-3, `3*5` as three fives); those are not plain.
bool plain_number(std::string_view item) {
  std::size_t i = 0;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < item.size(); ++i) {
    if (is_digit(item[i])) {
      digits = true;
    } else if (item[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i == item.size()) return true;
  const char e = item[i];
  if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
  return plain_integer(item.substr(i + 1));
}

// Whether a line opens as a number, or as something list-directed reading
// takes for a value (a comma, an asterisk, a slash): never a name.
bool begins_like_a_value(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  const char c = line[start];
  return is_digit(c) || c == '+' || c == '-' || c == '.' || c == ',' || c == '*' || c == '/';
}

// A line quoted in a message: without its outer blanks, at most 40
// characters, its unprintable bytes as \xNN.
std::string quoted_line(std::string_view line) {
  std::string_view s = line;
  const std::size_t start = s.find_first_not_of(" \t");
  s = start == std::string_view::npos ? std::string_view() : s.substr(start);
  const std::size_t end = s.find_last_not_of(" \t");
  s = end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
  const bool cut = s.size() > 40;
  if (cut) s = s.substr(0, 40);
  return '"' + printable(s) + (cut ? "...\"" : "\"");
}

// What keeps a line from being `due` plain numbers (1: a value; 2: a time
// and a value), in words; empty when it is such a line.
std::string line_problem(std::string_view line, const LineItems& parts, std::size_t due) {
  if (parts.emptyItem) return "holds an empty item between commas";
  for (const std::string_view item : parts.items) {
    const std::size_t star = item.find('*');
    if (star != std::string_view::npos && star > 0 && plain_integer(item.substr(0, star))) {
      return "holds a repeat count (" + quoted_line(item) + ")";
    }
  }
  const std::string what = due == 1 ? "one value" : "a time and a value";
  if (parts.items.size() != due) {
    std::string words = "holds " + std::to_string(parts.items.size()) + (parts.items.size() == 1 ? " item" : " items") +
                        " where " + what + (due == 1 ? " is" : " are") + " due";
    if (line.find(',') != std::string_view::npos) words += " (a comma parts items: a decimal comma is not read)";
    return words;
  }
  for (const std::string_view item : parts.items) {
    if (plain_number(item)) continue;
    float ignored = 0.0f;
    fio::InternalUnit record(item);
    if (fio::read_list(record, {In(ignored)}, Handles::both) == Outcome::ok) {
      return quoted_line(item) + " is not a plain number (an exponent needs its letter, as in 1e-3)";
    }
    return quoted_line(item) + " is not a number";
  }
  return {};
}

// What a line holds that keeps it from being read, quoting the line
// unless the problem quotes its item.
std::string found_on(std::string_view line, const std::string& problem) {
  return problem.starts_with('"') ? problem : quoted_line(line) + " " + problem;
}

// A series whose values after line `line` may be misdated: it is not
// analysed. The diagnostic is kept by its place in the report, so that the
// year of the series' last value is set once the series is read.
class Misdating {
 public:
  void found(ReadReport& report, std::int32_t line, std::int32_t series, const SeriesName& name,
             const std::string& message) {
    if (index_ >= 0) {
      add_diagnostic(report, Problem::row_passed_over, Severity::warning, line, 0, message).series = series;
      return;
    }
    index_ = static_cast<std::int64_t>(report.diagnostics.size());
    ReadDiagnostic& d = add_diagnostic(report, Problem::dating_lost, Severity::warning, line, 0,
                                       message + "; the values after it may be misdated: the series is not analysed");
    d.series = series;
    d.name = name.view();
    d.seriesUnusable = true;
  }
  bool happened() const { return index_ >= 0; }
  void close(ReadReport& report, std::int32_t lastYear) const {
    if (index_ >= 0) report.diagnostics[static_cast<std::size_t>(index_)].lastYear = lastYear;
  }

 private:
  std::int64_t index_ = -1;
};

// The first year of a single-column block: the next line that is not blank
// must read as a whole number; the block's reading stops otherwise, as the
// layout has no year to date its values by. A year line holding more than
// the year is a warning, and the series is not analysed.
bool read_first_year(LineSource& lines, ReadReport& report, const SeriesName& name, std::int64_t number,
                     std::int32_t& first, Misdating& misdating) {
  const std::int32_t series = narrow_count(number);
  const std::string which = "series " + std::to_string(series);
  FileLine year;
  do {
    if (!lines.next(year)) {
      ReadDiagnostic& d = stop_reading(report, Problem::first_year_unreadable, lines.furthest_line(), 0,
                                       "the file ends before the first year of " + which + " " +
                                           quoted_name(name.view()));
      d.series = series;
      d.name = name.view();
      return false;
    }
  } while (is_blank_line(year.text));
  fio::InternalUnit record(year.text);
  if (fio::read_list(record, {In(first)}, Handles::both) != Outcome::ok) {
    ReadDiagnostic& d = stop_reading(report, Problem::first_year_unreadable, year.line, condition_column(record),
                                     "error reading the first year of " + which + " " + quoted_name(name.view()) +
                                         because(record));
    d.series = series;
    d.name = name.view();
    return false;
  }
  const LineItems parts = split_items(year.text);
  if (parts.emptyItem || parts.items.size() != 1 || !plain_integer(parts.items[0])) {
    misdating.found(report, year.line, series, name,
                    "the first-year line of " + which + " " + quoted_name(name.view()) + " is " +
                        quoted_line(year.text) + ", not one year; " + std::to_string(first) + " is taken");
  }
  return true;
}

// Whether the next line that is not blank reads as one whole number (a
// first year); the lines looked at are put back.
bool year_follows(LineSource& lines) {
  std::vector<FileLine> seen;
  FileLine l;
  bool found = false;
  while (lines.next(l)) {
    const bool blank = is_blank_line(l.text);
    const LineItems parts = split_items(l.text);
    found = !blank && !parts.emptyItem && parts.items.size() == 1 && plain_integer(parts.items[0]);
    seen.push_back(std::move(l));
    if (!blank) break;
  }
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) lines.put_back(std::move(*it));
  return found;
}

// The end of a column reading whose series are in the store: whether
// series beyond the `capacity` the store keeps were left, and the warnings
// of those and of series longer than a series holds.
void close_column_report(std::int64_t skipped, std::int32_t capacity, std::int32_t longSeries,
                         std::int32_t longLine, const SeriesStore& store, ReaderTables& tables, ReadReport& report) {
  tables.moreSeries = skipped > 0;
  report.moreSeries = tables.moreSeries;
  report.seriesKept = store.nser;
  if (skipped > 0) warn_too_many_series(report, 0, capacity);
  if (longSeries > 0) warn_series_too_long(report, longLine, longSeries);
}

// Single column, read line by line: a line that is one number is a value;
// a line that does not begin like a number is the next block's name; a
// line that begins like a number but is not one is the next name only
// when a first year follows it (with a warning, since it may be a damaged
// value), otherwise a value that cannot be taken: passed over with a
// warning, and its series, dated by the places of its values, is not
// analysed.
ReadReport read_single_column_checked(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables) {
  ReadReport report;
  LineSource lines(file);
  SeriesName spareName;
  std::int32_t spareFirst = 0;
  float spareValue = 0.0f;
  std::int64_t skippedSeries = 0;
  std::int32_t longSeries = 0;
  std::int32_t longLine = 0;
  const std::int64_t before = std::max(tables.firstKept, 1) - 1;

  std::int64_t nser = 1;
  store.nser = 0;
  FileLine nameLine;
  while (lines.next(nameLine)) {
    const std::int64_t row = nser - before;
    const bool kept = row >= 1 && row <= storeSeriesCapacity;
    const std::size_t k = kept ? static_cast<std::size_t>(row) : 1;
    SeriesName& name = kept ? store.names[k] : spareName;
    std::int32_t& first = kept ? store.first[k] : spareFirst;
    const std::int32_t series = narrow_count(nser);
    const std::string which = "series " + std::to_string(series);

    fio::InternalUnit nameRecord(nameLine.text);
    if (fio::read_formatted(nameRecord, "(a) ", {In(name)}, Handles::both) != Outcome::ok) {
      ReadDiagnostic& d = stop_reading(report, Problem::series_name_unreadable, nameLine.line, 0,
                                       "error reading the name of " + which + because(nameRecord));
      d.series = series;
      d.name = name.view();
      return report;
    }
    Misdating misdating;
    if (!read_first_year(lines, report, name, nser, first, misdating)) return report;

    std::int32_t count = 0;
    std::int32_t passed = 0;  // lines passed over, each in the place of a value
    FileLine l;
    while (lines.next(l)) {
      if (is_blank_line(l.text)) continue;
      const LineItems parts = split_items(l.text);
      const std::string problem = line_problem(l.text, parts, 1);
      if (problem.empty()) {
        const bool fits = kept && count < seriesCapacity;
        float& target = fits ? store.y(k)[count + 1] : spareValue;
        fio::InternalUnit record(parts.items[0]);
        fio::read_list(record, {In(target)}, Handles::both);
        if (fits) {
          ++count;
        } else if (kept && longSeries == 0) {
          longSeries = series;
          longLine = l.line;
        }
        continue;
      }
      if (!begins_like_a_value(l.text)) {
        lines.put_back(std::move(l));
        break;
      }
      const bool nameLike = parts.items.size() == 1 && !parts.emptyItem && problem.ends_with("is not a number");
      if (nameLike && year_follows(lines)) {
        ReadDiagnostic& d = add_diagnostic(
            report, Problem::series_split, Severity::warning, l.line, 0,
            which + " " + quoted_name(name.view()) + " ends before " + quoted_line(l.text) +
                ", which is not a number: it is read as the name of the next series, since a line of one whole "
                "number (a first year) follows it; if it is a damaged value, the series goes on after it");
        d.series = series;
        d.name = name.view();
        lines.put_back(std::move(l));
        break;
      }
      ++passed;
      misdating.found(report, l.line, series, name,
                      "error reading a value of " + which + " " + quoted_name(name.view()) + ": " +
                          found_on(l.text, problem) + "; the line is passed over");
    }
    if (kept) {
      store.npts[k] = count;
      store.last[k] = last_year(first, count);
      store.nser = static_cast<std::int32_t>(row);
      misdating.close(report, last_year(first, count + passed));
    } else if (row > storeSeriesCapacity) {
      count_up(skippedSeries);
    }
    report.seriesInFile = series;
    count_up(nser);
  }
  close_column_report(skippedSeries, storeSeriesCapacity, longSeries, longLine, store, tables, report);
  return report;
}

bool two_column_heading(std::string_view line, const LineItems& parts) {
  if (begins_like_a_value(line)) return false;
  return !(parts.items.size() == 2 && plain_number(parts.items[1]));
}

// The time of a pair, the line it stands on and the time as written.
struct PairTime {
  float time;
  std::int32_t line;
  std::string text;
};

// The series' usual step: the median of its steps between times that
// increase (0 when there are none).
float usual_step(const std::vector<PairTime>& times) {
  std::vector<float> steps;
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (times[i].time > times[i - 1].time) steps.push_back(times[i].time - times[i - 1].time);
  }
  if (steps.empty()) return 0.0f;
  const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return *middle;
}

// A time step as the warnings write it: the shortest text that reads back.
std::string number_words(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// The times of a two-column series are checked once its block is read:
// each must increase on the one before it, and (the values being analysed
// a step apart) follow it by the usual step within half a step, which lets
// decimal times such as 1749.042, 1749.125 round their steps. A time that
// breaks either rule is a warning, and the series is not analysed.
void check_time_steps(const std::vector<PairTime>& times, ReadReport& report, std::int32_t series,
                      const SeriesName& name, const std::string& which, Misdating& misdating) {
  const float usual = usual_step(times);
  for (std::size_t i = 1; i < times.size(); ++i) {
    const PairTime& t = times[i];
    const float step = t.time - times[i - 1].time;
    if (!(step > 0.0f)) {
      misdating.found(report, t.line, series, name,
                      which + ": the time " + quoted_line(t.text) + " does not increase on the time " +
                          "before it; the times of a series must increase");
    } else if (!(std::fabs(step - usual) <= 0.5f * usual)) {
      misdating.found(report, t.line, series, name,
                      which + ": the time " + quoted_line(t.text) + " is " + number_words(step) +
                          " after the time before it, where the series' step is " + number_words(usual));
    }
  }
}

// Two columns, read line by line: a line of two plain numbers is a pair; a
// line that reads as a heading begins the next block; any other line is a
// damaged pair, passed over with a warning (the pairs around it keep their
// own times). A time that does not increase, or that is not one step (the
// first two times' difference) after the one before it, is a warning, and
// its series is not analysed.
ReadReport read_two_columns_checked(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables) {
  ReadReport report;
  LineSource lines(file);
  SeriesName spareTimeName;
  SeriesName spareValueName;
  float spareTime = 0.0f;
  float spareValue = 0.0f;
  std::int64_t skippedBlocks = 0;
  std::int32_t longSeries = 0;
  std::int32_t longLine = 0;

  std::int32_t j = 1;
  std::int64_t before = std::max(tables.firstKept, 1) - 1;
  FileLine headingLine;
  while (lines.next(headingLine)) {
    const bool kept = before == 0 && j <= storePairCapacity;
    const std::size_t timeRow = kept ? static_cast<std::size_t>(2 * j - 1) : 1;
    const std::size_t valueRow = timeRow + 1;
    const std::size_t pj = kept ? static_cast<std::size_t>(j) : 1;
    SeriesName& timeName = kept ? store.names[timeRow] : spareTimeName;
    SeriesName& valueName = kept ? store.names[valueRow] : spareValueName;
    fio::InternalUnit headingRecord(headingLine.text);
    if (fio::read_formatted(headingRecord, "(2a)", {In(timeName), In(valueName)}, Handles::both) != Outcome::ok) {
      stop_on_unreadable_line(report, headingRecord, headingLine.line);
      return report;
    }
    const std::int32_t series = report.seriesInFile + 1;
    const std::string which = "series " + std::to_string(series) + " " + quoted_name(valueName.view());

    Misdating misdating;
    std::int32_t count = 0;
    const std::size_t blockStart = report.diagnostics.size();
    std::vector<PairTime> times;
    FileLine l;
    while (lines.next(l)) {
      if (is_blank_line(l.text)) continue;
      const LineItems parts = split_items(l.text);
      const std::string problem = line_problem(l.text, parts, 2);
      if (!problem.empty()) {
        if (two_column_heading(l.text, parts)) {
          lines.put_back(std::move(l));
          break;
        }
        ReadDiagnostic& d = add_diagnostic(report, Problem::row_passed_over, Severity::warning, l.line, 0,
                                           "error reading a pair of " + which + ": " + found_on(l.text, problem) +
                                               "; the line is passed over");
        d.series = series;
        d.name = valueName.view();
        continue;
      }
      const bool fits = kept && count < seriesCapacity;
      const std::size_t a = static_cast<std::size_t>(count) + 1;
      float& time = fits ? store.y(timeRow)[a] : spareTime;
      float& value = fits ? store.y(valueRow)[a] : spareValue;
      fio::InternalUnit record(l.text);
      fio::read_list(record, {In(time), In(value)}, Handles::both);
      times.push_back({time, l.line, std::string(parts.items[0])});
      if (fits) {
        ++count;
        store.last[pj] = whole_part(time);
        if (count == 1) store.first[pj] = store.last[pj];
      } else if (kept && longSeries == 0) {
        longSeries = series;
        longLine = l.line;
      }
    }
    check_time_steps(times, report, series, valueName, which, misdating);
    if (kept) {
      store.npts[pj] = count;
      misdating.close(report, store.last[pj]);
      ++j;
    } else if (before > 0) {
      --before;
    } else {
      count_up(skippedBlocks);
    }
    // The time checks come after the block's lines: its warnings in line order.
    std::stable_sort(report.diagnostics.begin() + static_cast<std::ptrdiff_t>(blockStart), report.diagnostics.end(),
                     [](const ReadDiagnostic& a, const ReadDiagnostic& b) { return a.line < b.line; });
    if (report.seriesInFile < std::numeric_limits<std::int32_t>::max()) ++report.seriesInFile;
  }
  store.nser = j - 1;
  close_column_report(skippedBlocks, storePairCapacity, longSeries, longLine, store, tables, report);
  return report;
}

// The years a series leaves out between the year of its last value and
// `year`, the year of its next, in words.
std::string year_gap_words(std::int32_t lastYear, std::int32_t year) {
  if (year > lastYear + 1) {
    return year - 1 == lastYear + 1 ? "it has no value for " + std::to_string(lastYear + 1)
                                    : "it has no values for " + std::to_string(lastYear + 1) + " to " +
                                          std::to_string(year - 1);
  }
  if (year == lastYear) return "the year " + std::to_string(year) + " comes again";
  return "the years go back from " + std::to_string(lastYear) + " to " + std::to_string(year);
}

// What keeps a row of the multi-column table from being read whole: its
// `ncol` items must all be there and no more, none empty, and none with an
// asterisk (a repeat count, or what reading would take for one) unless it
// is the filler.
std::string row_problem(const LineItems& parts, std::int32_t ncol, std::string_view filler) {
  if (parts.emptyItem) return "holds an empty item between commas";
  const std::size_t n = std::min(parts.items.size(), static_cast<std::size_t>(ncol));
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view item = parts.items[i];
    const std::size_t star = item.find('*');
    if (star != std::string_view::npos && star > 0 && plain_integer(item.substr(0, star))) {
      return "holds a repeat count (" + quoted_line(item) + ")";
    }
    if (star != std::string_view::npos && item != filler) {
      return "holds " + quoted_line(item) + ", which is neither a number nor the filler";
    }
  }
  if (parts.items.size() < static_cast<std::size_t>(ncol)) {
    return "holds " + std::to_string(parts.items.size()) + " of the " + std::to_string(ncol) + " columns";
  }
  if (parts.items.size() > static_cast<std::size_t>(ncol)) {
    return "holds " + std::to_string(parts.items.size()) + " items where " + std::to_string(ncol) +
           " columns are due";
  }
  return {};
}

// Multiple columns, read line by line: a row is kept only whole, with a
// year that reads; each value keeps the year of its row. A series whose
// years break (a year missing or repeated, a filler or a value left out
// inside it) is split there, and its values from the break on are a series
// of their own, named after it with _2, _3, ... The series and their parts
// are numbered in file order; the store keeps those from tables.firstKept on.
ReadReport read_columns_checked(LineSource& lines, std::int32_t ncol, const Text<tokenLength>& filler,
                                SeriesStore& store, ReaderTables& tables) {
  ReadReport report;
  const std::size_t width = static_cast<std::size_t>(ncol) * tokenLength;
  std::vector<std::int32_t> years;  // of table line i + 1 (line 0 is the heading)
  struct YearBreak {
    std::int32_t line;
    std::int32_t year;
    std::int32_t due;
  };
  std::vector<YearBreak> breaks;
  std::int32_t rows = 0;  // table lines, the heading included
  std::int32_t longLine = 0;
  FileLine l;
  while (lines.next(l)) {
    if (is_blank_line(l.text)) continue;
    const LineItems parts = split_items(l.text);
    const std::string problem = row_problem(parts, ncol, fio::trim_right(filler.view()));
    if (!problem.empty() && rows > 0) {
      add_diagnostic(report, Problem::row_passed_over, Severity::warning, l.line, 0,
                     "error reading a row: " + found_on(l.text, problem) + "; the line is passed over");
      continue;
    }
    const bool fits = rows < tokenLineCapacity;
    TokenLine& line = fits ? tables.tokens[static_cast<std::size_t>(rows)] : tables.spareTokenLine;
    std::fill_n(line.begin(), width, ' ');
    fio::InternalUnit record(l.text);
    const Outcome got =
        fio::read_list(record, {In::texts(line.data(), static_cast<std::size_t>(ncol), tokenLength)}, Handles::both);
    if (got == Outcome::error) {
      stop_on_unreadable_line(report, record, l.line);
      return report;
    }
    if (rows == 0) {
      if (!problem.empty()) {
        add_diagnostic(report, Problem::row_passed_over, Severity::warning, l.line, 0,
                       "the heading line " + found_on(l.text, problem) + "; the series it does not name have no name");
      }
    } else {
      std::int32_t year = 0;
      fio::InternalUnit yearRecord(std::string_view(line.data(), tokenLength));
      if (fio::read_list(yearRecord, {In(year)}, Handles::both) != Outcome::ok) {
        add_diagnostic(report, Problem::row_passed_over, Severity::warning, l.line, 0,
                       "error reading the year of a row: " +
                           quoted_line(std::string_view(line.data(), tokenLength)) +
                           " is not a whole number; the line is passed over");
        continue;
      }
      if (!years.empty() && std::int64_t{year} != std::int64_t{years.back()} + 1) {
        breaks.push_back({l.line, year, years.back() + 1});
      }
      if (fits) years.push_back(year);
    }
    if (fits) {
      tables.tokenFileLines[static_cast<std::size_t>(rows)] = l.line;
      ++rows;
    } else if (longLine == 0) {
      longLine = l.line;
    }
  }
  if (longLine > 0) warn_series_too_long(report, longLine, 1);

  auto token = [&tables](std::int32_t i, std::int32_t c) {
    const TokenLine& line = tables.tokens[static_cast<std::size_t>(i)];
    return std::string_view(line.data() + static_cast<std::size_t>(c - 1) * tokenLength, tokenLength);
  };
  auto file_line = [&tables](std::int32_t i) { return tables.tokenFileLines[static_cast<std::size_t>(i)]; };

  const std::int64_t firstKept = std::max(tables.firstKept, 1);
  std::int64_t part = 0;  // the parts so far, in file order
  std::int32_t kept = 0;
  std::vector<std::int32_t> splitLines;
  SeriesName spareName;
  std::int32_t spareFirst = 0;
  for (std::int32_t c = 2; c <= ncol; ++c) {
    SeriesName columnName;
    columnName = std::string(rows > 0 ? token(0, c) : std::string_view());
    std::int32_t parts = 0;
    std::int32_t lastYear = 0;
    std::size_t k = 1;
    bool inStore = false;
    auto begin_part = [&](std::int32_t year) {
      ++part;
      ++parts;
      inStore = part >= firstKept && part < firstKept + storeSeriesCapacity;
      k = inStore ? static_cast<std::size_t>(part - firstKept + 1) : 1;
      (inStore ? store.names[k] : spareName) = parts == 1 ? columnName : part_name(columnName.view(), parts);
      if (inStore) {
        kept = static_cast<std::int32_t>(k);
        store.npts[k] = 0;
        store.first[k] = year;
      } else {
        spareFirst = year;
      }
    };
    auto end_part = [&]() {
      if (inStore) store.last[k] = last_year(store.first[k], store.npts[k]);
    };
    for (std::int32_t i = 1; i < rows; ++i) {
      const std::string_view cell = token(i, c);
      if (fio::texts_equal(cell, filler.view())) continue;
      float value = 0.0f;
      fio::InternalUnit valueRecord(cell);
      const bool reads = fio::read_list(valueRecord, {In(value)}, Handles::both) == Outcome::ok;
      const SeriesName& current = inStore ? store.names[k] : spareName;
      const std::string series = "series " + std::to_string(parts == 0 ? part + 1 : part) + " " +
                                 quoted_name(parts == 0 ? columnName.view() : current.view());
      if (!reads) {
        ReadDiagnostic& d = stop_reading(report, Problem::value_token_unreadable, file_line(i), 0,
                                         "error reading " + quoted_name(cell) + " as a value of " + series +
                                             ": it is neither a number nor the filler");
        d.series = static_cast<std::int32_t>(std::min<std::int64_t>(part + (parts == 0), 2147483647));
        d.name = parts == 0 ? columnName.view() : current.view();
        return report;
      }
      const std::string_view typed = fio::trim_right(cell.substr(cell.find_first_not_of(' ') == std::string_view::npos
                                                                     ? 0
                                                                     : cell.find_first_not_of(' ')));
      if (!plain_number(typed)) {
        ReadDiagnostic& d = add_diagnostic(report, Problem::row_passed_over, Severity::warning, file_line(i), 0,
                                           "error reading a value of " + series + ": " + quoted_line(typed) +
                                               " is not a plain number (an exponent needs its letter, as in "
                                               "1e-3); the value is left out");
        d.series = static_cast<std::int32_t>(std::min<std::int64_t>(part + (parts == 0), 2147483647));
        continue;
      }
      const std::int32_t year = years[static_cast<std::size_t>(i) - 1];
      if (parts == 0) {
        begin_part(year);
      } else if (year != std::int64_t{lastYear} + 1) {
        const std::int32_t firstYear = inStore ? store.first[k] : spareFirst;
        const SeriesName before = current;
        end_part();
        const std::int64_t number = part;
        begin_part(year);
        const SeriesName& after = inStore ? store.names[k] : spareName;
        ReadDiagnostic& d = add_diagnostic(
            report, Problem::series_split, Severity::warning, file_line(i), 0,
            "series " + std::to_string(number) + " " + quoted_name(before.view()) + " (" + std::to_string(firstYear) +
                " to " + std::to_string(lastYear) + "): " + year_gap_words(lastYear, year) + " here; the values from " +
                std::to_string(year) + " on are series " + std::to_string(part) + " " + quoted_name(after.view()));
        d.series = static_cast<std::int32_t>(std::min<std::int64_t>(number, 2147483647));
        d.name = before.view();
        splitLines.push_back(file_line(i));
      }
      if (inStore) {
        store.npts[k] += 1;
        store.y(k)[store.npts[k]] = value;
      }
      lastYear = year;
    }
    if (parts == 0) {
      // A column of fillers only: a series without values, as the layout
      // has always read it.
      ++part;
      if (part >= firstKept && part < firstKept + storeSeriesCapacity) {
        k = static_cast<std::size_t>(part - firstKept + 1);
        kept = static_cast<std::int32_t>(k);
        store.names[k] = columnName;
        store.npts[k] = 0;
        store.last[k] = last_year(store.first[k], 0);
      }
    } else {
      end_part();
    }
  }

  // A year out of step where no series has values on both sides: no value
  // is misdated, but the file is not what it should be.
  for (const YearBreak& b : breaks) {
    if (std::find(splitLines.begin(), splitLines.end(), b.line) != splitLines.end()) continue;
    add_diagnostic(report, Problem::row_passed_over, Severity::warning, b.line, 0,
                   "the year " + std::to_string(b.year) + " where " + std::to_string(b.due) +
                       " was due; no series has values on both sides of it, so none is split");
  }
  std::stable_sort(report.diagnostics.begin(), report.diagnostics.end(),
                   [](const ReadDiagnostic& a, const ReadDiagnostic& b) { return a.line < b.line; });

  store.nser = kept + 1;
  tables.moreSeries = part >= firstKept + storeSeriesCapacity;
  report.moreSeries = tables.moreSeries;
  report.seriesKept = kept;
  report.seriesInFile = narrow_count(part);
  return report;
}

}  // namespace

// Single column. Each block is read until the first line that is not a
// number (the next block's name) or the end of the file; the file then steps
// back one line so that line is read again as the next name.
ReadReport rd1col(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables, BadRows badRows) {
  if (badRows == BadRows::pass_over) return read_single_column_checked(file, store, tables);
  ReadReport report;
  SeriesName spareName;
  std::int32_t spareFirst = 0;
  float spareValue = 0.0f;
  std::int64_t skippedSeries = 0;
  std::int32_t longSeries = 0;  // the first series cut to fit, and where
  std::int32_t longLine = 0;
  const std::int64_t before = std::max(tables.firstKept, 1) - 1;  // blocks read past first

  std::int64_t nser = 1;  // number of the block being read
  store.nser = 0;
  for (;;) {
    const std::int64_t row = nser - before;
    const bool kept = row >= 1 && row <= storeSeriesCapacity;
    const std::size_t k = kept ? static_cast<std::size_t>(row) : 1;  // store row, when kept
    SeriesName& name = kept ? store.names[k] : spareName;
    std::int32_t& first = kept ? store.first[k] : spareFirst;

    const Outcome idRead = fio::read_formatted(file, "(a) ", {In(name)}, Handles::both);
    if (idRead == Outcome::end_of_file) break;
    if (idRead == Outcome::error) {
      stop_on_block(report, Problem::series_name_unreadable, file, false, name, nser);
      return report;
    }

    // The end of the file is no first year either.
    const Outcome yearRead = fio::read_list(file, {In(first)}, Handles::both);
    if (yearRead != Outcome::ok) {
      stop_on_block(report, Problem::first_year_unreadable, file, yearRead == Outcome::end_of_file, name, nser);
      return report;
    }

    // One value per read: a line with several numbers gives its first only,
    // and empty lines are passed over.
    std::int32_t count = 0;
    for (;;) {
      const bool fits = kept && count < seriesCapacity;
      float& target = fits ? store.y(k)[count + 1] : spareValue;
      if (fio::read_list(file, {In(target)}, Handles::both) != Outcome::ok) break;
      if (fits) {
        ++count;
      } else if (kept && longSeries == 0) {
        longSeries = narrow_count(nser);
        longLine = file.line();
      }
    }
    if (kept) {
      store.npts[k] = count;
      store.last[k] = last_year(first, count);
      store.nser = static_cast<std::int32_t>(row);
    } else if (row > storeSeriesCapacity) {
      count_up(skippedSeries);
    }
    file.backspace();
    report.seriesInFile = narrow_count(nser);
    count_up(nser);
  }
  close_column_report(skippedSeries, storeSeriesCapacity, longSeries, longLine, store, tables, report);
  return report;
}

// Two columns. A block is a heading line followed by time/value pairs; the
// first line that is not a pair (the next heading, or the end of the file)
// ends it, and the file steps back so that line is read as the next heading.
ReadReport rd2col(fio::FileUnit& file, const TwoColumnAnswers& answers, SeriesStore& store,
                  ReaderTables& tables, BadRows badRows) {
  ReadReport report;
  store.nser = 0;
  if (!answer_in_range(report, "the number of lines to skip", answers.linesToSkip, 0, 99)) return report;
  skip_lines(file, answers.linesToSkip);
  if (badRows == BadRows::pass_over) return read_two_columns_checked(file, store, tables);

  SeriesName spareTimeName;
  SeriesName spareValueName;
  float spareTime = 0.0f;
  float spareValue = 0.0f;
  std::int64_t skippedBlocks = 0;
  std::int32_t longSeries = 0;  // the first pair series cut to fit, and where
  std::int32_t longLine = 0;

  std::int32_t j = 1;  // pair number, capped one past the last that fits
  std::int64_t before = std::max(tables.firstKept, 1) - 1;  // pairs still to read past
  for (;;) {
    const bool kept = before == 0 && j <= storePairCapacity;
    const std::size_t timeRow = kept ? static_cast<std::size_t>(2 * j - 1) : 1;
    const std::size_t valueRow = timeRow + 1;
    const std::size_t pj = kept ? static_cast<std::size_t>(j) : 1;

    // Characters 1-8 of the heading name the time column, 9-16 the values.
    SeriesName& timeName = kept ? store.names[timeRow] : spareTimeName;
    SeriesName& valueName = kept ? store.names[valueRow] : spareValueName;
    const Outcome heading = fio::read_formatted(file, "(2a)", {In(timeName), In(valueName)}, Handles::both);
    if (heading == Outcome::end_of_file) break;
    if (heading == Outcome::error) {
      stop_on_unreadable_line(report, file, file.line());
      return report;
    }

    std::int32_t count = 0;
    for (;;) {
      const bool fits = kept && count < seriesCapacity;
      const std::size_t a = static_cast<std::size_t>(count) + 1;
      float& time = fits ? store.y(timeRow)[a] : spareTime;
      float& value = fits ? store.y(valueRow)[a] : spareValue;
      const Outcome got = fio::read_list(file, {In(time), In(value)}, Handles::both);
      if (got != Outcome::ok) break;
      if (fits) {
        ++count;
        store.last[pj] = whole_part(time);
        if (count == 1) store.first[pj] = store.last[pj];
      } else if (kept && longSeries == 0) {
        longSeries = report.seriesInFile + 1;
        longLine = file.line();
      }
    }
    if (kept) {
      store.npts[pj] = count;
      ++j;
    } else if (before > 0) {
      --before;
    } else {
      count_up(skippedBlocks);
    }
    file.backspace();
    if (report.seriesInFile < std::numeric_limits<std::int32_t>::max()) ++report.seriesInFile;
  }
  store.nser = j - 1;
  close_column_report(skippedBlocks, storePairCapacity, longSeries, longLine, store, tables, report);
  return report;
}

// Multiple columns. The whole file is first split into tokens, one table
// line per list-directed read, then every series column is gathered from the
// table: filler tokens are passed over, and a series starts at the year of its
// first real value.
ReadReport rdmcol(fio::FileUnit& file, const MultiColumnAnswers& answers, SeriesStore& store,
                  ReaderTables& tables, BadRows badRows) {
  ReadReport report;
  store.nser = 0;
  if (!answer_in_range(report, "the number of lines to skip", answers.linesToSkip, 0, 99) ||
      !answer_in_range(report, "the number of columns", answers.columns, kMinColumns, kMaxColumns)) {
    return report;
  }
  skip_lines(file, answers.linesToSkip);
  const std::int32_t ncol = answers.columns;
  Text<tokenLength> filler = answers.filler;
  normalise_filler(filler);
  if (badRows == BadRows::pass_over) {
    LineSource lines(file);
    return read_columns_checked(lines, ncol, filler, store, tables);
  }

  // Each read takes the first ncol tokens of a line, or continues on the
  // next line when the line holds fewer. A read cut short by the end of the
  // file does not count as a line. Cells are blanked before each read, so a
  // null value or an early slash leaves a blank token, never a stale one.
  const std::size_t width = static_cast<std::size_t>(ncol) * tokenLength;
  std::int32_t lines = 0;
  std::int32_t longLine = 0;  // the first line beyond the table
  for (;;) {
    const bool fits = lines < tokenLineCapacity;
    TokenLine& line = fits ? tables.tokens[static_cast<std::size_t>(lines)] : tables.spareTokenLine;
    std::fill_n(line.begin(), width, ' ');
    const In cells = In::texts(line.data(), static_cast<std::size_t>(ncol), tokenLength);
    const Outcome got = fio::read_list(file, {cells}, Handles::both);
    if (got == Outcome::end_of_file) break;
    if (got == Outcome::error) {
      stop_on_unreadable_line(report, file, file.line());
      return report;
    }
    if (fits) {
      tables.tokenFileLines[static_cast<std::size_t>(lines)] = file.line();
      ++lines;
    } else if (longLine == 0) {
      longLine = file.line();
    }
  }

  store.nser = ncol;
  report.seriesKept = ncol - 1;
  report.seriesInFile = ncol - 1;
  if (longLine > 0) warn_series_too_long(report, longLine, 1);

  // Token c (1-based) of table line i (1-based), and the file line it is on.
  auto token = [&tables](std::int32_t i, std::int32_t c) {
    const TokenLine& line = tables.tokens[static_cast<std::size_t>(i) - 1];
    return std::string_view(line.data() + static_cast<std::size_t>(c - 1) * tokenLength, tokenLength);
  };
  auto file_line = [&tables](std::int32_t i) { return tables.tokenFileLines[static_cast<std::size_t>(i) - 1]; };

  for (std::int32_t c = 2; c <= ncol; ++c) store.names[c - 1] = token(1, c);

  for (std::int32_t c = 2; c <= ncol; ++c) {
    const std::size_t k = static_cast<std::size_t>(c) - 1;
    const std::string series = "series " + std::to_string(c - 1) + " " + quoted_name(store.names[k].view());
    std::int32_t n = 1;
    std::int64_t previousYear = 0;  // of the row of the value before
    bool yearsWarned = false;
    for (std::int32_t i = 2; i <= lines; ++i) {
      const std::string_view cell = token(i, c);
      if (fio::texts_equal(cell, filler.view())) continue;
      fio::InternalUnit valueRecord(cell);
      if (fio::read_list(valueRecord, {In(store.y(k)[n])}, Handles::both) !=
          Outcome::ok) {
        ReadDiagnostic& d = stop_reading(report, Problem::value_token_unreadable, file_line(i), 0,
                                         "error reading " + quoted_name(cell) + " as a value of " + series +
                                             ": it is neither a number nor the filler");
        d.series = c - 1;
        d.name = store.names[k].view();
        return report;
      }
      if (n == 1) {
        const std::string_view yearCell = token(i, 1);
        fio::InternalUnit yearRecord(yearCell);
        if (fio::read_list(yearRecord, {In(store.first[k])}, Handles::both) != Outcome::ok) {
          ReadDiagnostic& d = stop_reading(report, Problem::year_token_unreadable, file_line(i), 0,
                                           "error reading the year " + quoted_name(yearCell) +
                                               " of the first value of " + series);
          d.series = c - 1;
          d.name = store.names[k].view();
          return report;
        }
        previousYear = store.first[k];
      } else {
        // The values are dated by their count from the first year; a row
        // whose year says otherwise is told once per series.
        std::int32_t rowYear = 0;
        fio::InternalUnit rowYearRecord(token(i, 1));
        const bool yearRead = fio::read_list(rowYearRecord, {In(rowYear)}, Handles::both) == Outcome::ok;
        if (yearRead && !yearsWarned && rowYear != previousYear + 1) {
          ReadDiagnostic& d = add_diagnostic(
              report, Problem::years_closed_up, Severity::warning, file_line(i), 0,
              series + ": line " + std::to_string(file_line(i)) + " gives the year " + std::to_string(rowYear) +
                  " where " + std::to_string(previousYear + 1) + " was due; its values are dated by their count from " +
                  std::to_string(store.first[k]) + ", not by the years of their rows");
          d.series = c - 1;
          d.name = store.names[k].view();
          yearsWarned = true;
        }
        previousYear = yearRead ? rowYear : previousYear + 1;
      }
      ++n;
    }
    store.npts[k] = n - 1;
    store.last[k] = last_year(store.first[k], n - 1);
  }
  return report;
}

}  // namespace varnelo
