// Block readers for monthly climate files and for row-wise files read with
// a user-given format. The data never reach past the store's 10 rows of
// 50000 values.
#include "input/row_readers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input/reader_support.hpp"

namespace varnelo {

namespace {

using fio::Handles;
using fio::In;
using fio::Out;
using fio::Outcome;

Outcome read_one(fio::Unit& unit, const fio::Format& format, const In& target, Handles handles) {
  return fio::read_formatted(unit, format, fio::InList(&target, 1), handles);
}

// Where the rows of a block stopped following year after year, if they did.
class SeriesDating {
 public:
  // Row `line` holds `year` where `expected` was due: only the first is kept.
  void broken(std::int32_t line, std::int64_t year, std::int64_t expected) {
    if (line_ != 0) return;
    line_ = line;
    year_ = year;
    expected_ = expected;
  }

  // Reports the series `number` ("series 3 "Cell___3"") as misdated from
  // the first break on, the year (or row number, `unit`) of its last value
  // being `lastYear`.
  void report(const std::string& series, std::int32_t number, std::int64_t lastYear, std::string_view unit,
              ReadReport& report) const {
    if (line_ == 0) return;
    ReadDiagnostic& d = add_diagnostic(report, Problem::dating_lost, Severity::warning, line_, 0,
                                       series + " goes on with the " + std::string(unit) + " " +
                                           std::to_string(year_) + " where " +
                                           std::to_string(expected_) + " was expected: its values from line " +
                                           std::to_string(line_) + " on would be misdated");
    d.series = number;
    d.seriesUnusable = true;
    d.lastYear = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(lastYear, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
  }

 private:
  std::int32_t line_ = 0;
  std::int64_t year_ = 0;
  std::int64_t expected_ = 0;
};

// After a row read that failed on `file`: when the row starts with
// `nextYear` it belongs to the block, so it is passed over with a warning
// naming `series` (number `number`) and true is returned; otherwise the
// file stands as after the failed read.
bool pass_over_row(fio::FileUnit& file, std::int64_t nextYear, const std::string& series, std::int32_t number,
                   ReadReport& report) {
  const std::string problem = file.condition_problem();
  const fio::Text<120> line = failed_line(file);
  if (!starts_with_year(line.view(), nextYear)) return false;
  ReadDiagnostic& d = add_diagnostic(report, Problem::row_passed_over, Severity::warning, file.line(), 0,
                                     "error reading the row of " + std::to_string(nextYear) + " of " + series +
                                         (problem.empty() ? std::string() : ": " + problem) +
                                         "; the line is passed over");
  d.series = number;
  return true;
}

// The items of a line read list-directed: runs of characters between
// blanks, tabs and commas.
std::vector<std::string_view> line_items(std::string_view line) {
  std::vector<std::string_view> items;
  std::size_t i = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
  while (i < line.size()) {
    while (i < line.size() && separator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !separator(line[i])) ++i;
    if (i > start) items.push_back(line.substr(start, i - start));
  }
  return items;
}

// A row of the monthly layout cut short: its year and the values it holds.
struct ShortRow {
  std::int64_t year = 0;
  std::vector<float> values;
};

// `line` as the start of a row of `nvar` values: its year, then fewer
// values than are due, every item a number. Empty when it is not that.
std::optional<ShortRow> short_row(std::string_view line, std::int32_t nvar) {
  const std::vector<std::string_view> items = line_items(line);
  if (items.empty() || items.size() > static_cast<std::size_t>(nvar)) return std::nullopt;
  ShortRow row;
  std::int32_t year = 0;
  fio::InternalUnit yearItem(items[0]);
  if (fio::read_list(yearItem, {In(year)}, Handles::both) != Outcome::ok) return std::nullopt;
  row.year = year;
  for (std::size_t i = 1; i < items.size(); ++i) {
    float value = 0.0f;
    fio::InternalUnit item(items[i]);
    if (fio::read_list(item, {In(value)}, Handles::both) != Outcome::ok) return std::nullopt;
    row.values.push_back(value);
  }
  return row;
}

// Whether `line` reads whole as a row: a year and `nvar` values.
bool reads_as_row(std::string_view line, std::int32_t nvar, std::int32_t& year) {
  std::array<float, 99> values{};
  fio::InternalUnit record(line);
  const std::array<In, 2> targets{In(year), In::floats(std::span<float>(values.data(), static_cast<std::size_t>(nvar)))};
  return fio::read_list(record, targets, Handles::both) == Outcome::ok;
}

// Whether a line names the columns of the rows rather than the data: as
// many words as a row has items (the year's and one per value), each
// starting with a letter ("Year Jan Feb ... Dec").
bool column_labels(std::string_view line, std::int32_t nvar) {
  const std::vector<std::string_view> items = line_items(line);
  if (items.size() != static_cast<std::size_t>(nvar) + 1) return false;
  return std::all_of(items.begin(), items.end(),
                     [](std::string_view w) { return std::isalpha(static_cast<unsigned char>(w[0])) != 0; });
}

// The title a line gives a series: its words joined by single blanks,
// when it holds a letter and does not label the columns; empty otherwise.
std::string title_of(std::string_view line, std::int32_t nvar) {
  const bool letter = std::any_of(line.begin(), line.end(),
                                  [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
  if (!letter || column_labels(line, nvar)) return {};
  std::string title;
  for (const char c : line) {
    const bool blank = c == ' ' || c == '\t' || c == '\r';
    if (blank) {
      if (!title.empty() && title.back() != ' ') title += ' ';
    } else {
      title += c;
    }
  }
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

// Lines of a monthly file that begin no block (the header of a block
// without rows): text before, between or after the blocks. A run of them
// is reported once.
class TextRun {
 public:
  void add(std::int32_t line, std::string_view text) {
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) {
      if (first_ != 0) last_ = line;
      return;
    }
    if (first_ == 0) {
      first_ = line;
      text_ = std::string(fio::trim_right(text));
    }
    last_ = line;
  }

  // Reports the run, if it holds text: `after` is the series its lines
  // follow ("series 1 \"A\"", empty before the first), `atEnd` whether the
  // file ends with them.
  void report(const std::string& after, bool atEnd, std::int32_t nvar, ReadReport& report) {
    if (first_ == 0) return;
    const std::string lines = first_ == last_ ? "line " + std::to_string(first_)
                                              : "lines " + std::to_string(first_) + " to " + std::to_string(last_);
    std::string shown = text_.substr(0, std::min<std::size_t>(text_.size(), 40));
    if (shown.size() < text_.size()) shown += "...";
    const std::string what = " (\"" + shown + "\") " + (first_ == last_ ? "holds" : "hold") +
                             " no row of a year and " + std::to_string(nvar) + (nvar == 1 ? " value" : " values");
    std::string message;
    if (after.empty()) {
      message = lines + " before the first row" + what + ": passed over (are the lines to skip too few?)";
    } else if (atEnd) {
      message = lines + " after the last row of " + after + what + ": the reading ends there";
    } else {
      message = lines + " after the rows of " + after + what + ": passed over";
    }
    add_diagnostic(report, Problem::row_passed_over, Severity::warning, first_, 0, message);
    first_ = 0;
    last_ = 0;
  }

 private:
  std::int32_t first_ = 0;
  std::int32_t last_ = 0;
  std::string text_;
};

}  // namespace

SeriesName numbered_name(std::string_view templ, std::int32_t number) {
  SeriesName name(templ);
  if (number >= 1 && number <= 9) {
    fio::InternalUnit digits(name.sub(8, 8));
    fio::write_formatted(digits, "(i1)", {Out(number)});
  } else if (number >= 10 && number <= 99) {
    fio::InternalUnit digits(name.sub(7, 8));
    fio::write_formatted(digits, "(i2)", {Out(number)});
  } else if (number >= 100 && number <= 999) {
    fio::InternalUnit digits(name.sub(6, 8));
    fio::write_formatted(digits, "(i3)", {Out(number)});
  }
  return name;
}

std::string row_format_problem(const fio::Format& format) {
  if (!format.ok()) return format.error();
  if (!format.has_data_descriptor()) return "it holds no data descriptor";
  return {};
}

ReadReport rdmet(fio::FileUnit& file, const MonthlyAnswers& answers, SeriesStore& store,
                 ReaderTables& tables, BadRows badRows) {
  static const fio::Format headerFormat("(a) ");
  ReadReport report;
  store.nser = 0;
  tables.moreSeries = false;
  if (!answer_in_range(report, "the number of lines to skip", answers.linesToSkip, 0, 99) ||
      !answer_in_range(report, "the number of variables per line", answers.variablesPerLine, 1, 99)) {
    return report;
  }
  if (!std::isfinite(answers.multiplier)) {
    report.status = ReadStatus::answers_refused;
    add_diagnostic(report, Problem::answer_refused, Severity::error, 0, 0, "the multiplier must be a finite number");
    return report;
  }
  // Rows beyond the 50000 values of a series are read into the scratch
  // line and dropped, so that the block still ends where the data end.
  std::array<float, 99>& scratch = tables.rowScratch;
  const std::int32_t nvar = answers.variablesPerLine;
  const float multiplier = answers.multiplier;
  store.nvar = nvar;
  // The whole-file reading (BadRows::pass_over) also names each series
  // after its heading, keeps a row cut short with the values it holds,
  // and reports the lines that begin no block instead of making empty
  // series of them.
  const bool careful = badRows == BadRows::pass_over;
  // The lines above the coming block that are not rows, nearest last: the
  // lines skipped, then those that began no block.
  std::vector<std::string> above;
  if (careful) {
    for (std::int32_t i = 0; i < answers.linesToSkip; ++i) {
      std::string skipped;
      if (!file.read_record(skipped)) break;
      above.push_back(std::move(skipped));
    }
  } else {
    skip_lines(file, answers.linesToSkip);
  }
  TextRun text;
  std::string lastSeries;  // the series the rows read last belong to, as messages name it

  bool lengthWarned = false;
  std::int32_t before = std::max(tables.firstKept, 1) - 1;  // blocks still to read past
  std::int32_t numberedBefore = 0;                          // blocks read past so far
  store.nser = 1;
  for (;;) {
    fio::Text<120> header;
    const Outcome headerRead = read_one(file, headerFormat, In(header), Handles::both);
    if (headerRead == Outcome::end_of_file) break;
    if (headerRead == Outcome::error) {
      stop_on_unreadable_line(report, file, file.line());
      break;
    }
    const std::int32_t headerLine = file.line();
    if (store.nser > storeSeriesCapacity) {
      warn_too_many_series(report, file.line(), storeSeriesCapacity);
      tables.moreSeries = true;
      break;
    }

    const bool kept = before == 0;
    const auto k = static_cast<std::size_t>(store.nser);
    const std::int32_t number = store.nser + numberedBefore;  // the block's place in the file
    Array1<float, seriesCapacity>& y = store.y(k);
    std::int32_t rows = 0;     // rows kept
    std::int32_t rowsMet = 0;  // rows read, kept or not
    std::int32_t shortValues = 0;  // values of a last row cut short, kept after the rows
    store.first[k] = 0;
    // The heading's title, or failing that the nearest title above it.
    std::string title;
    if (careful) {
      title = title_of(header.view(), nvar);
      for (auto line = above.rbegin(); title.empty() && line != above.rend(); ++line) title = title_of(*line, nvar);
    }
    const std::string series = "series " + std::to_string(number) + " " +
                               (title.empty() ? quoted_name(numbered_name("Cell____", number).view())
                                              : quoted_name(title));
    std::int64_t previousYear = 0;  // of the last row read
    SeriesDating dating;
    for (;;) {
      std::int32_t year = 0;
      const bool fits = kept && (rows + 1) * nvar <= seriesCapacity;
      const std::span<float> line =
          fits ? y.range(static_cast<std::size_t>(rows * nvar + 1),
                         static_cast<std::size_t>((rows + 1) * nvar))
               : std::span<float>(scratch.data(), static_cast<std::size_t>(nvar));
      // The first line of the row, kept to tell a row cut short.
      const std::int32_t rowStart = file.line();
      std::string firstLine;
      const bool peeked = careful && rowsMet > 0 && file.read_record(firstLine);
      if (peeked) file.backspace();
      const std::array<In, 2> targets{In(year), In::floats(line)};
      const Outcome got = fio::read_list(file, targets, Handles::both);
      if (got == Outcome::error && badRows == BadRows::pass_over && rows > 0 && kept &&
          pass_over_row(file, previousYear + 1, series, number, report)) {
        continue;
      }
      if (got != Outcome::ok) {
        // The row's first line alone was read before the line that ended
        // the block (or the end of the file): a row cut short.
        const bool oneLine = got == Outcome::error ? file.line() == rowStart + 2 : file.line() == rowStart + 1;
        const std::optional<ShortRow> cut = peeked && oneLine ? short_row(firstLine, nvar) : std::nullopt;
        if (cut && cut->year == previousYear + 1) {
          const auto held = static_cast<std::int32_t>(cut->values.size());
          const bool room = rows * nvar + held <= seriesCapacity;
          if (kept && room) {
            for (std::int32_t i = 0; i < held; ++i) y[rows * nvar + 1 + i] = cut->values[static_cast<std::size_t>(i)];
            shortValues = held;
            previousYear = cut->year;
          }
          if (kept) {
            add_diagnostic(report, Problem::row_passed_over, Severity::warning, rowStart + 1, 0,
                           series + ": the row of " + std::to_string(cut->year) + " holds " + std::to_string(held) +
                               " of its " + std::to_string(nvar) + " values" +
                               (room ? ": they are kept, and the series ends with them"
                                     : ": they are beyond the 50000 values of a series"))
                .series = number;
          }
        } else if (kept && peeked && starts_with_year(firstLine, previousYear + 1)) {
          add_diagnostic(report, Problem::row_passed_over, Severity::warning, rowStart + 1, 0,
                         series + ": the row of " + std::to_string(previousYear + 1) + " (lines " +
                             std::to_string(rowStart + 1) + " to " + std::to_string(file.line()) +
                             ") does not read whole: the series ends before it")
              .series = number;
        }
        break;
      }
      rowsMet += 1;
      if (careful && rowsMet == 1) {
        text.report(lastSeries, false, nvar, report);
        above.clear();
        // A heading that reads as the row of the year before the first:
        // a row taken as the heading.
        std::int32_t headerYear = 0;
        if (kept && reads_as_row(header.view(), nvar, headerYear) && std::int64_t{headerYear} + 1 == year) {
          add_diagnostic(report, Problem::row_passed_over, Severity::warning, headerLine, 0,
                         "the heading of " + series + " reads as the row of " + std::to_string(headerYear) +
                             ", the year before its first row: its values are not read (are the lines to skip "
                             "one too many?)")
              .series = number;
        }
      }
      if (!fits) {
        if (kept && !lengthWarned) {
          warn_series_too_long(report, file.line(), number);
          lengthWarned = true;
        }
        continue;
      }
      rows += 1;
      if (rows == 1) {
        store.first[k] = year;
      } else if (year != previousYear + 1) {
        dating.broken(file.line(), year, previousYear + 1);
      }
      previousYear = year;
    }
    if (careful && rowsMet == 0) {
      // A heading without rows begins no block: no series is made of it.
      text.add(headerLine, header.view());
      above.emplace_back(header.view());
      file.backspace();
      continue;
    }
    if (careful) lastSeries = series;
    if (kept) dating.report(series, number, previousYear, "year", report);
    report.seriesInFile = number;
    // The line that ended the block is the next block's header.
    file.backspace();
    if (!kept) {
      // A block before the kept ones: read past, its header numbered too.
      --before;
      ++numberedBefore;
      continue;
    }

    store.names[k] = numbered_name("Cell____", number);
    if (careful) {
      if (report.headingNames.size() < k) report.headingNames.resize(k);
      report.headingNames[k - 1] = title;
    }
    store.last[k] = store.first[k] + rows - 1 + (shortValues > 0 ? 1 : 0);
    store.npts[k] = nvar * rows + shortValues;
    for (std::int32_t i = 1; i <= store.npts[k]; ++i) y[i] *= multiplier;
    store.nser += 1;
  }
  if (careful && !tables.moreSeries) text.report(lastSeries, true, nvar, report);
  store.nser -= 1;
  report.seriesKept = store.nser;
  report.moreSeries = tables.moreSeries;
  return report;
}

ReadReport rdrows(fio::FileUnit& file, const RowAnswers& answers, SeriesStore& store,
                  ReaderTables& /*tables: none needed*/, BadRows badRows) {
  static const fio::Format headerFormat("(a) ");
  ReadReport report;
  store.nser = 0;
  if (!answer_in_range(report, "the number of lines to skip", answers.linesToSkip, 0, 99) ||
      !answer_in_range(report, "the number of columns", answers.columns, 0, storeSeriesCapacity)) {
    return report;
  }
  // The answer as given: the blanks that pad its field are not part of it.
  const fio::Format rowFormat(answers.format.trimmed());
  if (const std::string problem = row_format_problem(rowFormat); !problem.empty()) {
    report.status = ReadStatus::answers_refused;
    add_diagnostic(report, Problem::answer_refused, Severity::error, 0, 0, "format not accepted: " + problem);
    return report;
  }
  const std::int32_t ncol = answers.columns;
  store.nser = ncol;
  skip_lines(file, answers.linesToSkip);

  std::int32_t row = 1;
  bool lengthWarned = false;
  // Rows passed over, in all and before the last row read; the first row
  // read after one is misnumbered, and so is every row after it.
  std::int32_t passed = 0;
  std::int32_t passedBeforeLast = 0;
  SeriesDating dating;
  for (;;) {
    fio::Text<120> header;
    const Outcome headerRead = read_one(file, headerFormat, In(header), Handles::both);
    if (headerRead == Outcome::end_of_file) break;
    if (headerRead == Outcome::error) {
      stop_on_unreadable_line(report, file, file.line());
      return report;
    }
    bool rowRead = false;
    std::int64_t previousYear = 0;
    for (;;) {
      std::int32_t year = 0;
      std::array<float, storeSeriesCapacity> values{};
      const std::array<In, 2> targets{
          In(year), In::floats(std::span<float>(values.data(), static_cast<std::size_t>(ncol)))};
      const fio::InList items(targets.data(), ncol > 0 ? 2 : 1);
      const Outcome got = fio::read_formatted(file, rowFormat, items, Handles::both);
      if (got == Outcome::error && badRows == BadRows::pass_over && rowRead && ncol > 0 &&
          pass_over_row(file, previousYear + 1, ncol == 1 ? "series 1" : "series 1 to " + std::to_string(ncol),
                        1, report)) {
        ++passed;
        continue;
      }
      if (got != Outcome::ok) break;
      rowRead = true;
      previousYear = year;
      if (passed > passedBeforeLast) {
        dating.broken(file.line(), std::int64_t{row} + passed, row);
        passedBeforeLast = passed;
      }
      if (row > seriesCapacity) {
        if (!lengthWarned) {
          warn_series_too_long(report, file.line(), 0);
          lengthWarned = true;
        }
        continue;
      }
      for (std::int32_t c = 1; c <= ncol; ++c) {
        store.y(static_cast<std::size_t>(c))[row] =
            values[static_cast<std::size_t>(c - 1)];
      }
      row += 1;
    }
    // The line that ended the block is the next block's header.
    file.backspace();
  }

  const std::int32_t rows = row - 1;
  for (std::int32_t c = 1; c <= ncol; ++c) {
    const auto k = static_cast<std::size_t>(c);
    store.first[k] = 1;
    store.npts[k] = rows;
    store.last[k] = rows;
    store.names[k] = numbered_name("Col_____", c);
    // Each series is numbered by rows: one passed over misnumbers them all.
    dating.report("series " + std::to_string(c) + " " + quoted_name(store.names[k].view()), c,
                  std::int64_t{rows} + passedBeforeLast, "row number", report);
  }
  report.seriesKept = ncol;
  report.seriesInFile = ncol;
  return report;
}

}  // namespace varnelo
