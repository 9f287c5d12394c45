// Decade-format tree-ring readers. Every line goes through the formatted
// record engine; nothing here ever writes past the 50000 values of a series
// or the 10 rows of the store.
#include "formatted_io/formatted_io.hpp"
#include "input/tree_ring.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace varnelo {

namespace {

using fio::Handles;
using fio::In;
using fio::Out;
using fio::Outcome;

constexpr std::int32_t endOfData = -999;

// What `trrw` remembers between calls, for the whole run: the number of
// calls since the last end of a file, and per call the counts of text lines
// and data lines met.
struct TrrwState {
  std::int32_t callNumber = 0;
  std::int32_t textLines = 0;
  std::int32_t dataLines = 0;
};
TrrwState trrwState;

// Sample depths of the chronologies, parallel to the store's values.
std::int32_t depthTable[storeSeriesCapacity][seriesCapacity];

// The error stream as a unit, for the readers' stop messages.
fio::ConsoleUnit& error_stream() {
  static fio::ConsoleUnit unit(stdin, stderr);
  return unit;
}

// One read statement with a single target.
Outcome read_one(fio::Unit& unit, const fio::Format& format, const In& target, Handles handles) {
  return fio::read_formatted(unit, format, fio::InList(&target, 1), handles);
}

void warn(std::string_view message) { fio::write_list(fio::console(), {Out(message)}); }

constexpr std::string_view tooManySeries =
    "WARNING: file holds more than 10 series; the first 10 are kept";
constexpr std::string_view seriesTooLong =
    "WARNING: series longer than 50000 values; the values beyond are skipped";

// Alternating index/depth targets for one chronology line of up to 10 pairs.
template <std::size_t... I>
std::array<In, sizeof...(I)> interleave(float* index, std::int32_t* depth,
                                            std::index_sequence<I...> /*unused*/) {
  return {{(I % 2 == 0 ? In(index[I / 2]) : In(depth[I / 2]))...}};
}

// The pair that closes a chronology: index 9.990 with sample depth 0. The
// field holds thousandths, so anything within half a thousandth is 9.990.
bool is_end_marker(float index, std::int32_t depth) {
  return depth == 0 && std::fabs(index - 9.99f) < 0.0005f;
}

[[noreturn]] void chronology_failure() {
  fio::write_list(fio::console(), {Out("Error reading data ")});
  fio::write_list(fio::console(), {Out("Program terminating ")});
  fio::stop_run(1);
}

}  // namespace

void blank(fio::TextRef text, int length) {
  const std::size_t n = std::min<std::size_t>(length > 0 ? static_cast<std::size_t>(length) : 0,
                                              text.length);
  if (n > 0) std::memset(text.data, ' ', n);
}

std::int32_t first_line_values(std::int32_t year) {
  const std::int32_t n = year >= 0 ? 10 - year % 10 : -(year % 10);
  return n == 0 ? 10 : n;
}

void chronology_line_format(std::int32_t year, fio::Text<17>& format) {
  const std::int32_t pairs = first_line_values(year);
  format = "(  x,  (f4.3,i3))";
  // Skip the identifier and year (10 columns) and the pairs before the
  // series' first year (7 columns each), then read the remaining pairs.
  fio::InternalUnit skip(format.sub(2, 3));
  fio::write_formatted(skip, "(i2)", {Out(10 + 7 * (10 - pairs))});
  fio::InternalUnit repeat(format.sub(6, 7));
  fio::write_formatted(repeat, "(i2)", {Out(pairs)});
}

std::int32_t chronology_depth(int row, int index) {
  if (row < 1 || row > storeSeriesCapacity || index < 1 || index > seriesCapacity) return 0;
  return depthTable[row - 1][index - 1];
}

void datar(fio::Text<80>& line, std::int32_t& count, Array1<float, seriesCapacity>& values,
           std::int32_t& first, int unit) {
  static const fio::Format lineFormat("(a) ");
  static const fio::Format describing("(2(2x,i8),t23,a)");
  fio::FileUnit& file = fio::external(unit);

  for (;;) {
    fio::Text<80> text;
    if (read_one(file, lineFormat, In(text), Handles::both) != Outcome::ok) {
      count = endOfData;
      return;
    }
    // A describing line starts with "n" and two blanks; any other line may
    // name the block, so the caller keeps the last one of them.
    const bool describingLine = text.at(1) == 'n' && text.at(2) == ' ' && text.at(3) == ' ';
    if (!describingLine) line = text.view();

    fio::InternalUnit record(text.view());
    std::int32_t year = 0;
    std::int32_t n = 0;
    fio::Text<8> formatText;
    const std::array<In, 3> fields{In(year), In(n), In(formatText)};
    const Outcome decoded = fio::read_formatted(record, describing, fields, Handles::both);
    if (decoded == Outcome::end_of_file) {
      count = endOfData;
      return;
    }
    if (decoded == Outcome::error) continue;
    const std::string_view given = formatText.view();
    if (given.find('(') == std::string_view::npos || given.find(')') == std::string_view::npos) {
      continue;
    }

    first = year;
    // The store holds 0 to 50000 values; a count outside that is cut to fit.
    if (n > seriesCapacity) warn(seriesTooLong);
    count = std::clamp(n, 0, seriesCapacity);

    fio::Format valueFormat;
    valueFormat.parse(formatText.view());
    Outcome outcome = Outcome::error;
    if (valueFormat.ok()) {
      const In target = In::floats(values.range(1, static_cast<std::size_t>(count)));
      const fio::InList targets = count > 0 ? fio::InList(&target, 1) : fio::InList();
      outcome = fio::read_formatted(file, valueFormat, targets, Handles::both);
    }
    if (outcome == Outcome::error) {
      fio::write_formatted(fio::console(), "('>> sbr datar:  error reading data')   ");
    } else if (outcome == Outcome::end_of_file) {
      fio::write_formatted(fio::console(), "('>> sbr datar:  unexpected end reading data')  ");
    }
    return;
  }
}

void trrw(SeriesName& name, std::int32_t& first, std::int32_t& count,
          Array1<float, seriesCapacity>& values, std::int32_t& status, int unit,
          const fio::Text<2>& kind) {
  // Only the decade ring-width layout ("mr") exists; other kinds are read
  // the same way.
  (void)kind;
  static const fio::Format lineFormat("(a80)");
  static const fio::Format splitAfter7("(a7,i5,10i6)");
  static const fio::Format splitAfter6("(a6,i6,10i6)");
  static const fio::Format splitAfter8("(a8,i4,10i6)");
  static const fio::Format firstTitle("(/1x,'title of data:'/1x,a) ");
  static const fio::Format furtherTitle("(1x,a)  ");
  static fio::Text<80> buffer;
  fio::FileUnit& file = fio::external(unit);

  count = 0;
  trrwState.textLines = 0;
  trrwState.dataLines = 0;
  trrwState.callNumber += 1;
  status = std::max(status, 0) + 1;
  bool capacityWarned = false;

  const auto end_of_data = [&] {
    count = endOfData;
    status = endOfData;
    trrwState.callNumber = 0;
  };

  for (;;) {
    blank(buffer.ref(), 80);
    if (read_one(file, lineFormat, In(buffer), Handles::both) != Outcome::ok) {
      end_of_data();
      return;
    }

    // A block that describes itself: `datar` reads it from this line on.
    if (count == 0 && buffer.at(80) == '#') {
      fio::backspace_unit(unit);
      datar(buffer, count, values, first, unit);
      if (count < 0) {
        end_of_data();
        return;
      }
      name = buffer.view().substr(0, 8);
      return;
    }

    // No year: not a line of this layout at all (empty lines included).
    if (buffer.view().substr(8, 4).find_first_not_of(' ') == std::string_view::npos) continue;

    // The identifier takes 8 columns unless a minus sign of a long negative
    // year reaches into column 8 or 7.
    const fio::Format* split = &splitAfter8;
    if (buffer.at(8) == '-') {
      split = &splitAfter7;
    } else if (buffer.at(7) == '-') {
      split = &splitAfter6;
    }
    fio::InternalUnit record(buffer.view());
    SeriesName identifier;
    std::int32_t year = 0;
    std::array<std::int32_t, 10> fields{};
    const std::array<In, 3> targets{In(identifier), In(year), In::ints(fields)};
    if (fio::read_formatted(record, *split, targets, Handles::both) != Outcome::ok) {
      trrwState.textLines += 1;
      if (trrwState.textLines > 25) {
        fio::write_formatted(error_stream(), "(a)", {Out("sbr trrw:  over 25 text lines")});
        fio::stop_run(1);
      }
      const std::array<Out, 1> shown{Out(buffer)};
      fio::write_formatted(fio::console(), trrwState.textLines == 1 ? firstTitle : furtherTitle,
                           shown);
      continue;
    }

    trrwState.dataLines += 1;
    std::int32_t taken = 10;
    if (trrwState.dataLines == 1) {
      name = identifier.view();
      first = year;
      taken = first_line_values(year);
    }
    for (std::int32_t j = 0; j < taken; ++j) {
      const std::int32_t v = fields[static_cast<std::size_t>(j)];
      if (v == -9999) {
        // Thousandths: the values so far were scaled as hundredths.
        for (std::int32_t i = 1; i <= count; ++i) values[static_cast<std::size_t>(i)] *= 0.1f;
        return;
      }
      if (v == 999) return;
      if (count < seriesCapacity) {
        count += 1;
        values[static_cast<std::size_t>(count)] = static_cast<float>(v) * 0.01f;
      } else if (!capacityWarned) {
        warn(seriesTooLong);
        capacityWarned = true;
      }
    }
  }
}

bool aindx(SeriesStore& store, int unit, int headerLines, bool* seriesBegun) {
  static const fio::Format headerFormat("(a) ");
  static const fio::Format firstLineFormat("(a6,i4,T81,a8)  ");
  static const fio::Format decadeFormat("(10x,10(f4.3,i3))");
  fio::FileUnit& file = fio::external(unit);
  if (seriesBegun != nullptr) *seriesBegun = false;

  for (int h = 0; h < headerLines; ++h) {
    fio::Text<80> header;
    if (read_one(file, headerFormat, In(header), Handles::end) == Outcome::end_of_file) {
      return true;
    }
  }

  fio::Text<6> identifier;
  std::int32_t year = 0;
  fio::Text<8> label;  // columns 81-88: read, not used
  const std::array<In, 3> firstFields{In(identifier), In(year), In(label)};
  const Outcome firstLine = fio::read_formatted(file, firstLineFormat, firstFields, Handles::both);
  if (firstLine == Outcome::end_of_file) return true;
  if (firstLine == Outcome::error) chronology_failure();

  const std::int32_t row = store.nser;
  if (row < 1 || row > storeSeriesCapacity) {
    // The file holds a series the store has no room for: the data end here.
    if (row > storeSeriesCapacity) warn(tooManySeries);
    return true;
  }
  if (seriesBegun != nullptr) *seriesBegun = true;
  const auto k = static_cast<std::size_t>(row);
  store.names[k] = identifier.view();
  store.first[k] = year;

  // The first line is read again, now for its pairs.
  fio::backspace_unit(unit);
  store.npts[k] = 0;

  std::int32_t pairs = first_line_values(year);
  fio::Text<17> firstFormatText;
  chronology_line_format(year, firstFormatText);
  const fio::Format firstFormat(firstFormatText.view());
  const fio::Format* format = &firstFormat;

  Array1<float, seriesCapacity>& values = store.y(k);
  std::int32_t* depths = depthTable[row - 1];
  bool capacityWarned = false;
  std::array<float, 10> index{};
  std::array<std::int32_t, 10> depth{};
  const auto targets = interleave(index.data(), depth.data(), std::make_index_sequence<20>());

  for (;;) {
    const fio::InList line(targets.data(), static_cast<std::size_t>(2 * pairs));
    const Outcome outcome = fio::read_formatted(file, *format, line, Handles::both);
    if (outcome == Outcome::end_of_file) return true;
    if (outcome == Outcome::error) chronology_failure();
    for (std::size_t j = 0; j < static_cast<std::size_t>(pairs); ++j) {
      if (is_end_marker(index[j], depth[j])) return false;
      std::int32_t& n = store.npts[k];
      if (n < seriesCapacity) {
        n += 1;
        values[static_cast<std::size_t>(n)] = index[j];
        depths[n - 1] = depth[j];
      } else if (!capacityWarned) {
        warn(seriesTooLong);
        capacityWarned = true;
      }
    }
    pairs = 10;
    format = &decadeFormat;
  }
}

}  // namespace varnelo
