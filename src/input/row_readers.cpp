// Block readers for monthly climate files and for row-wise files read with
// a user-given format. The data never reach past the store's 10 rows of
// 50000 values.
#include "input/row_readers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>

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
  skip_lines(file, answers.linesToSkip);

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
    if (store.nser > storeSeriesCapacity) {
      warn_too_many_series(report, file.line(), storeSeriesCapacity);
      tables.moreSeries = true;
      break;
    }

    const bool kept = before == 0;
    const auto k = static_cast<std::size_t>(store.nser);
    const std::int32_t number = store.nser + numberedBefore;  // the block's place in the file
    Array1<float, seriesCapacity>& y = store.y(k);
    std::int32_t rows = 0;
    store.first[k] = 0;
    const std::string series = "series " + std::to_string(number) + " " + quoted_name(numbered_name("Cell____", number).view());
    std::int64_t previousYear = 0;  // of the last row read
    SeriesDating dating;
    for (;;) {
      std::int32_t year = 0;
      const bool fits = kept && (rows + 1) * nvar <= seriesCapacity;
      const std::span<float> line =
          fits ? y.range(static_cast<std::size_t>(rows * nvar + 1),
                         static_cast<std::size_t>((rows + 1) * nvar))
               : std::span<float>(scratch.data(), static_cast<std::size_t>(nvar));
      const std::array<In, 2> targets{In(year), In::floats(line)};
      const Outcome got = fio::read_list(file, targets, Handles::both);
      if (got == Outcome::error && badRows == BadRows::pass_over && rows > 0 && kept &&
          pass_over_row(file, previousYear + 1, series, number, report)) {
        continue;
      }
      if (got != Outcome::ok) break;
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
    store.last[k] = store.first[k] + rows - 1;
    store.npts[k] = nvar * rows;
    for (std::int32_t i = 1; i <= store.npts[k]; ++i) y[i] *= multiplier;
    store.nser += 1;
  }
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
