// Readers of the single-column, two-column and multi-column layouts.
//
// Every line comes through the formatted-record statements, so blank and
// comma separators, tabs, repeat counts and the seven-asterisk filler behave
// as in every other list-directed read of the program.
//
// Capacity: the store holds 10 series (5 column pairs) of 50000 values, and
// the multi-column token table 50000 lines. The readers keep what fits, read
// past the rest so that the blocks that follow stay aligned, and report what
// they passed over in one warning each at the end of the reading.
#include "input/column_readers.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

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

}  // namespace

// Single column. Each block is read until the first line that is not a
// number (the next block's name) or the end of the file; the file then steps
// back one line so that line is read again as the next name.
ReadReport rd1col(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables) {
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
  tables.moreSeries = skippedSeries > 0;
  report.moreSeries = tables.moreSeries;
  report.seriesKept = store.nser;
  if (skippedSeries > 0) warn_too_many_series(report, 0, storeSeriesCapacity);
  if (longSeries > 0) warn_series_too_long(report, longLine, longSeries);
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
      if (got == Outcome::error && badRows == BadRows::pass_over) {
        // A line of two items, the first a number, is a pair with a bad
        // value rather than the next heading: passed over, and the series
        // goes on (each value keeps its own time, so none is misdated).
        const std::string problem = because(file);
        const fio::Text<120> line = failed_line(file);
        if (pair_starting_with_number(line.view())) {
          const std::int32_t series = report.seriesInFile + 1;
          ReadDiagnostic& d = add_diagnostic(
              report, Problem::row_passed_over, Severity::warning, file.line(), 0,
              "error reading a pair of series " + std::to_string(series) + " " + quoted_name(valueName.view()) +
                  problem + "; the line is passed over");
          d.series = series;
          d.name = valueName.view();
          continue;
        }
      }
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
  tables.moreSeries = skippedBlocks > 0;
  report.moreSeries = tables.moreSeries;
  report.seriesKept = store.nser;
  if (skippedBlocks > 0) warn_too_many_series(report, 0, storePairCapacity);
  if (longSeries > 0) warn_series_too_long(report, longLine, longSeries);
  return report;
}

// Multiple columns. The whole file is first split into tokens, one table
// line per list-directed read, then every series column is gathered from the
// table: filler tokens are passed over, and a series starts at the year of its
// first real value.
ReadReport rdmcol(fio::FileUnit& file, const MultiColumnAnswers& answers, SeriesStore& store,
                  ReaderTables& tables) {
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
      }
      ++n;
    }
    store.npts[k] = n - 1;
    store.last[k] = last_year(store.first[k], n - 1);
  }
  return report;
}

}  // namespace varnelo
