// Readers of the single-column, two-column and multi-column layouts.
//
// Every line comes through the formatted-record statements, so blank and
// comma separators, tabs, repeat counts and the seven-asterisk filler behave
// as in every other list-directed read of the program.
//
// Capacity: the store holds 10 series (5 column pairs) of 50000 values, and
// the multi-column token table 50000 lines. The readers keep what fits, read
// past the rest so that the blocks that follow stay aligned, and report what
// they passed over in one warning line each at the end of the reading.
#include "input/column_readers.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/reader_support.hpp"

namespace varnelo {
namespace {

using fio::Handles;
using fio::In;
using fio::Outcome;

// Prompts and messages, as the dialogue shows them.
constexpr std::string_view kColumnsLine = "(/1x,'Enter the total number of columns in your file')  ";
constexpr std::string_view kColumnsPrompt = "(1x,'[Program assumes Col_1 contains the X values] : ',$)   ";
constexpr std::string_view kFillerLine = "(/1x,'Enter the sentinal value or character used to ')  ";
constexpr std::string_view kFillerPrompt =
    "(1x,'pad the records [can not be spaces, if ******* enter *] : ',$) ";
constexpr std::string_view kSeriesIdError = "(1x,'Rd1col: Error reading series ID')  ";
constexpr std::string_view kFirstYearError = "(1x,'Rd1col: Error reading series IYR value')   ";
constexpr std::string_view kSeriesLine = "(8x,'Series: ',a,' Number: ',i5)";
constexpr std::string_view kExitPause = " Hit return to exit ";
constexpr std::string_view kValueTokenError = "(1x,'Error reading ys values check sentinel if ******* enter *')";
constexpr std::string_view kYearTokenError = "error reading iyr";

// Warning of this file (a list-directed line, so it opens with one blank).
constexpr std::string_view kColumnRange = "WARNING: enter a number of columns between 2 and 11";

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

// The end of rd1col after an unreadable name or first-year line.
[[noreturn]] void stop_on_block(std::string_view message, const SeriesName& name, std::int64_t number) {
  fio::ConsoleUnit& con = fio::console();
  fio::write_formatted(con, message);
  fio::write_formatted(con, kSeriesLine, {name, narrow_count(number)});
  fio::pause_line(kExitPause);
  fio::stop_run(1);
}

}  // namespace

// Single column. Each block is read until the first line that is not a
// number (the next block's name) or the end of the file; the file then steps
// back one line so that line is read again as the next name.
void rd1col(int unit, SeriesStore& store, ReaderTables& tables) {
  fio::FileUnit& file = fio::external(unit);
  SeriesName spareName;
  std::int32_t spareFirst = 0;
  float spareValue = 0.0f;
  std::int64_t skippedSeries = 0;
  std::int64_t skippedValues = 0;
  const std::int64_t before = std::max(tables.firstKept, 1) - 1;  // blocks read past first

  std::int64_t nser = 1;  // number of the block being read
  for (;;) {
    const std::int64_t row = nser - before;
    const bool kept = row >= 1 && row <= storeSeriesCapacity;
    const std::size_t k = kept ? static_cast<std::size_t>(row) : 1;  // store row, when kept
    SeriesName& name = kept ? store.names[k] : spareName;
    std::int32_t& first = kept ? store.first[k] : spareFirst;

    const Outcome idRead = fio::read_formatted(file, "(a) ", {In(name)}, Handles::both);
    if (idRead == Outcome::end_of_file) break;
    if (idRead == Outcome::error) stop_on_block(kSeriesIdError, name, nser);

    // The end of the file is no first year either: only errors are handled,
    // so it arrives as an error.
    if (fio::read_list(file, {In(first)}, Handles::error) != Outcome::ok) {
      stop_on_block(kFirstYearError, name, nser);
    }

    // One value per read: a line with several numbers gives its first only,
    // and empty lines are passed over.
    std::int32_t count = 0;
    for (;;) {
      const bool fits = kept && count < seriesCapacity;
      float& target = fits ? store.y(k)[static_cast<std::size_t>(count) + 1] : spareValue;
      if (fio::read_list(file, {In(target)}, Handles::both) != Outcome::ok) break;
      if (fits) {
        ++count;
      } else if (kept) {
        count_up(skippedValues);
      }
    }
    if (kept) {
      store.npts[k] = count;
      store.last[k] = last_year(first, count);
    } else if (row > storeSeriesCapacity) {
      count_up(skippedSeries);
    }
    fio::backspace_unit(unit);
    count_up(nser);
  }
  store.nser = static_cast<std::int32_t>(std::clamp<std::int64_t>(nser - 1 - before, 0, storeSeriesCapacity));
  tables.moreSeries = skippedSeries > 0;
  if (skippedSeries > 0) warn_too_many_series(storeSeriesCapacity);
  if (skippedValues > 0) warn_series_too_long();
}

// Two columns. A block is a heading line followed by time/value pairs; the
// first line that is not a pair (the next heading, or the end of the file)
// ends it, and the file steps back so that line is read as the next heading.
void rd2col(int unit, SeriesStore& store, ReaderTables& tables) {
  const std::int32_t lskip = ask_lines_to_skip();
  fio::FileUnit& file = fio::external(unit);
  skip_lines(file, lskip);

  SeriesName spareTimeName;
  SeriesName spareValueName;
  float spareTime = 0.0f;
  float spareValue = 0.0f;
  std::int64_t skippedBlocks = 0;
  std::int64_t skippedPairs = 0;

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
    if (fio::read_formatted(file, "(2a)", {In(timeName), In(valueName)}, Handles::end) ==
        Outcome::end_of_file) {
      break;
    }

    std::int32_t count = 0;
    for (;;) {
      const bool fits = kept && count < seriesCapacity;
      const std::size_t a = static_cast<std::size_t>(count) + 1;
      float& time = fits ? store.y(timeRow)[a] : spareTime;
      float& value = fits ? store.y(valueRow)[a] : spareValue;
      if (fio::read_list(file, {In(time), In(value)}, Handles::error) != Outcome::ok) break;
      if (fits) {
        ++count;
        store.last[pj] = whole_part(time);
        if (count == 1) store.first[pj] = store.last[pj];
      } else if (kept) {
        count_up(skippedPairs);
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
    fio::backspace_unit(unit);
  }
  store.nser = j - 1;
  tables.moreSeries = skippedBlocks > 0;
  if (skippedBlocks > 0) warn_too_many_series(storePairCapacity);
  if (skippedPairs > 0) warn_series_too_long();
}

// Multiple columns. The whole file is first split into tokens, one table
// line per list-directed read, then every series column is gathered from the
// table: filler tokens are passed over, and a series starts at the year of its
// first real value.
void rdmcol(int unit, SeriesStore& store, ReaderTables& tables) {
  fio::ConsoleUnit& con = fio::console();
  const std::int32_t lskip = ask_lines_to_skip();
  fio::FileUnit& file = fio::external(unit);
  skip_lines(file, lskip);

  std::int32_t ncol = 0;
  for (;;) {
    fio::write_formatted(con, kColumnsLine);
    fio::write_formatted(con, kColumnsPrompt);
    fio::read_formatted(con, "(i4)", {In(ncol)});
    if (ncol >= kMinColumns && ncol <= kMaxColumns) break;
    fio::write_list(con, {kColumnRange});
  }

  Text<tokenLength> filler;
  fio::write_formatted(con, kFillerLine);
  fio::write_formatted(con, kFillerPrompt);
  fio::read_formatted(con, "(a) ", {In(filler)});
  normalise_filler(filler);

  // Each read takes the first ncol tokens of a line, or continues on the
  // next line when the line holds fewer. A read cut short by the end of the
  // file does not count as a line. Cells are blanked before each read, so a
  // null value or an early slash leaves a blank token, never a stale one.
  const std::size_t width = static_cast<std::size_t>(ncol) * tokenLength;
  std::int32_t lines = 0;
  std::int64_t skippedLines = 0;
  for (;;) {
    TokenLine& line =
        lines < tokenLineCapacity ? tables.tokens[static_cast<std::size_t>(lines)] : tables.spareTokenLine;
    std::fill_n(line.begin(), width, ' ');
    const In cells = In::texts(line.data(), static_cast<std::size_t>(ncol), tokenLength);
    if (fio::read_list(file, {cells}, Handles::end) == Outcome::end_of_file) break;
    if (lines < tokenLineCapacity) {
      ++lines;
    } else {
      count_up(skippedLines);
    }
  }

  store.nser = ncol;
  if (skippedLines > 0) warn_series_too_long();
  if (ncol < kMinColumns) return;  // a year column alone holds no series

  // Token c (1-based) of table line i (1-based).
  auto token = [&tables](std::int32_t i, std::int32_t c) {
    const TokenLine& line = tables.tokens[static_cast<std::size_t>(i) - 1];
    return std::string_view(line.data() + static_cast<std::size_t>(c - 1) * tokenLength, tokenLength);
  };

  for (std::int32_t c = 2; c <= ncol; ++c) store.names[static_cast<std::size_t>(c) - 1] = token(1, c);

  for (std::int32_t c = 2; c <= ncol; ++c) {
    const std::size_t k = static_cast<std::size_t>(c) - 1;
    std::int32_t n = 1;
    for (std::int32_t i = 2; i <= lines; ++i) {
      const std::string_view cell = token(i, c);
      if (fio::texts_equal(cell, filler.view())) continue;
      fio::InternalUnit valueRecord(cell);
      if (fio::read_list(valueRecord, {In(store.y(k)[static_cast<std::size_t>(n)])}, Handles::error) !=
          Outcome::ok) {
        fio::write_formatted(con, kValueTokenError);
        fio::stop_run(1);
      }
      if (n == 1) {
        fio::InternalUnit yearRecord(token(i, 1));
        if (fio::read_list(yearRecord, {In(store.first[k])}, Handles::error) != Outcome::ok) {
          fio::write_list(con, {kYearTokenError});
          fio::stop_run(1);
        }
      }
      ++n;
    }
    store.npts[k] = n - 1;
    store.last[k] = last_year(store.first[k], n - 1);
  }
}

}  // namespace varnelo
