// Block readers for monthly climate files and for row-wise files read with
// a user-typed format. Answers are checked and asked again when out of
// range; the data never reach past the store's 10 rows of 50000 values.
#include "input/row_readers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "formatted_io/formatted_io.hpp"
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

void rdmet(int unit, SeriesStore& store, ReaderTables& tables) {
  static const fio::Format headerFormat("(a) ");
  // Rows beyond the 50000 values of a series are read into the scratch
  // line and dropped, so that the block still ends where the data end.
  std::array<float, 99>& scratch = tables.rowScratch;
  fio::FileUnit& file = fio::external(unit);

  const std::int32_t lskip = ask_lines_to_skip();
  const std::int32_t nvar = ask_integer(
      "(1x,'Enter the number of climate variables/line : ',$)  ", "(i2)", 1, 99,
      "WARNING: the number of variables per line must be between 1 and 99");
  store.nvar = nvar;

  float multiplier = 1.0f;
  for (;;) {
    fio::write_formatted(fio::console(), "(1x,'If your data are in integer format enter a multiplier')");
    fio::write_formatted(fio::console(),
                         "(1x,'to rescale their values to the proper units. Otherwise')   ");
    fio::write_formatted(fio::console(), "(1x,'enter a [1.0] : ',$)   ");
    fio::read_list(fio::console(), {In(multiplier)});
    if (std::isfinite(multiplier)) break;
    say("WARNING: the multiplier must be a finite number");
  }

  skip_lines(file, lskip);

  bool lengthWarned = false;
  std::int32_t before = std::max(tables.firstKept, 1) - 1;  // blocks still to read past
  std::int32_t numberedBefore = 0;                          // blocks read past so far
  tables.moreSeries = false;
  store.nser = 1;
  for (;;) {
    fio::Text<120> header;
    if (read_one(file, headerFormat, In(header), Handles::end) == Outcome::end_of_file) {
      store.nser -= 1;
      return;
    }
    if (store.nser > storeSeriesCapacity) {
      warn_too_many_series(storeSeriesCapacity);
      store.nser = storeSeriesCapacity;
      tables.moreSeries = true;
      return;
    }

    const bool kept = before == 0;
    const auto k = static_cast<std::size_t>(store.nser);
    Array1<float, seriesCapacity>& y = store.y(k);
    std::int32_t rows = 0;
    store.first[k] = 0;
    for (;;) {
      std::int32_t year = 0;
      const bool fits = kept && (rows + 1) * nvar <= seriesCapacity;
      const std::span<float> line =
          fits ? y.range(static_cast<std::size_t>(rows * nvar + 1),
                         static_cast<std::size_t>((rows + 1) * nvar))
               : std::span<float>(scratch.data(), static_cast<std::size_t>(nvar));
      const std::array<In, 2> targets{In(year), In::floats(line)};
      if (fio::read_list(file, targets, Handles::error) != Outcome::ok) break;
      if (!fits) {
        if (kept && !lengthWarned) {
          warn_series_too_long();
          lengthWarned = true;
        }
        continue;
      }
      rows += 1;
      if (rows == 1) store.first[k] = year;
    }
    if (!kept) {
      // A block before the kept ones: read past, its header numbered too.
      --before;
      ++numberedBefore;
      fio::backspace_unit(unit);
      continue;
    }

    store.names[k] = numbered_name("Cell____", store.nser + numberedBefore);
    store.last[k] = store.first[k] + rows - 1;
    store.npts[k] = nvar * rows;
    for (std::int32_t i = 1; i <= store.npts[k]; ++i) y[static_cast<std::size_t>(i)] *= multiplier;

    store.nser += 1;
    // The line that ended the block is the next block's header.
    fio::backspace_unit(unit);
  }
}

void rdrows(int unit, SeriesStore& store, ReaderTables& /*tables: none needed*/) {
  static const fio::Format headerFormat("(a) ");
  fio::FileUnit& file = fio::external(unit);

  const std::int32_t lskip = ask_lines_to_skip();

  // The row format is checked when typed: a format that does not parse, or
  // has nothing to read a value with, could never read a row.
  fio::Text<40> formatText;
  fio::Format rowFormat;
  for (;;) {
    fio::write_formatted(fio::console(), "(/1x,'Enter format [within ( parentheses )] : ',$)  ");
    fio::read_formatted(fio::console(), "(a) ", {In(formatText)});
    // The answer as typed: the blanks that pad its 40-character field are
    // not part of it, so positions in a message count from its first
    // character.
    if (!rowFormat.parse(formatText.trimmed())) {
      say("WARNING: format not accepted: " + rowFormat.error());
    } else if (!rowFormat.has_data_descriptor()) {
      say("WARNING: format not accepted: it holds no data descriptor");
    } else {
      break;
    }
  }

  const std::int32_t ncol =
      ask_integer("(/1x,'Enter number of columns to read: ',$) ", "(i4)", 0, storeSeriesCapacity,
                  "WARNING: the number of columns must be between 0 and 10");
  store.nser = ncol;

  skip_lines(file, lskip);

  std::int32_t row = 1;
  bool lengthWarned = false;
  for (;;) {
    fio::Text<120> header;
    if (read_one(file, headerFormat, In(header), Handles::end) == Outcome::end_of_file) break;
    for (;;) {
      std::int32_t year = 0;
      std::array<float, storeSeriesCapacity> values{};
      const std::array<In, 2> targets{
          In(year), In::floats(std::span<float>(values.data(), static_cast<std::size_t>(ncol)))};
      const fio::InList items(targets.data(), ncol > 0 ? 2 : 1);
      if (fio::read_formatted(file, rowFormat, items, Handles::error) != Outcome::ok) break;
      if (row > seriesCapacity) {
        if (!lengthWarned) {
          warn_series_too_long();
          lengthWarned = true;
        }
        continue;
      }
      for (std::int32_t c = 1; c <= ncol; ++c) {
        store.y(static_cast<std::size_t>(c))[static_cast<std::size_t>(row)] =
            values[static_cast<std::size_t>(c - 1)];
      }
      row += 1;
    }
    // The line that ended the block is the next block's header.
    fio::backspace_unit(unit);
  }

  const std::int32_t rows = row - 1;
  for (std::int32_t c = 1; c <= ncol; ++c) {
    const auto k = static_cast<std::size_t>(c);
    store.first[k] = 1;
    store.npts[k] = rows;
    store.last[k] = rows;
    store.names[k] = numbered_name("Col_____", c);
  }
}

}  // namespace varnelo
