// Decade-format tree-ring readers. Every line goes through the formatted
// record engine; nothing here ever writes past the 50000 values of a series
// or the 10 rows of the store.
#include "input/tree_ring.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "formatted_io/formatted_io.hpp"
#include "input/reader_support.hpp"

namespace varnelo {

namespace {

using fio::Handles;
using fio::In;
using fio::Out;
using fio::Outcome;

constexpr std::int32_t endOfData = -999;

// One read statement with a single target.
Outcome read_one(fio::Unit& unit, const fio::Format& format, const In& target, Handles handles) {
  return fio::read_formatted(unit, format, fio::InList(&target, 1), handles);
}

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

void blank(TextRef text, int length) {
  const std::size_t n = std::min<std::size_t>(length > 0 ? static_cast<std::size_t>(length) : 0,
                                              text.length);
  if (n > 0) std::memset(text.data, ' ', n);
}

std::int32_t first_line_values(std::int32_t year) {
  const std::int32_t n = year >= 0 ? 10 - year % 10 : -(year % 10);
  return n == 0 ? 10 : n;
}

void chronology_line_format(std::int32_t year, Text<17>& format) {
  const std::int32_t pairs = first_line_values(year);
  format = "(  x,  (f4.3,i3))";
  // Skip the identifier and year (10 columns) and the pairs before the
  // series' first year (7 columns each), then read the remaining pairs.
  fio::InternalUnit skip(format.sub(2, 3));
  fio::write_formatted(skip, "(i2)", {Out(10 + 7 * (10 - pairs))});
  fio::InternalUnit repeat(format.sub(6, 7));
  fio::write_formatted(repeat, "(i2)", {Out(pairs)});
}

std::int32_t chronology_depth(const ReaderTables& tables, int row, int index) {
  if (row < 1 || row > storeSeriesCapacity || index < 1 || index > seriesCapacity) return 0;
  return tables.depth[static_cast<std::size_t>(row) - 1][static_cast<std::size_t>(index) - 1];
}

void datar(Text<80>& line, std::int32_t& count, Array1<float, seriesCapacity>& values,
           std::int32_t& first, int unit) {
  static const fio::Format lineFormat("(a) ");
  static const fio::Format describing("(2(2x,i8),t23,a)");
  fio::FileUnit& file = fio::external(unit);

  for (;;) {
    Text<80> text;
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
    Text<8> formatText;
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
    if (n > seriesCapacity) warn_series_too_long();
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

namespace {

// The split of a decade line into identifier, year and ten values. The
// identifier takes 8 columns unless the minus sign of a long negative year
// reaches into column 8 or 7.
const fio::Format& decade_line_format(const Text<80>& line) {
  static const fio::Format splitAfter7("(a7,i5,10i6)");
  static const fio::Format splitAfter6("(a6,i6,10i6)");
  static const fio::Format splitAfter8("(a8,i4,10i6)");
  if (line.at(8) == '-') return splitAfter7;
  if (line.at(7) == '-') return splitAfter6;
  return splitAfter8;
}

// One decade line of ring widths, decoded.
struct DecadeLine {
  SeriesName identifier;
  std::int32_t year = 0;
  std::array<std::int32_t, 10> fields{};
};

bool decode_decade_line(const Text<80>& line, DecadeLine& decoded) {
  fio::InternalUnit record(line.view());
  const std::array<In, 3> targets{In(decoded.identifier), In(decoded.year), In::ints(decoded.fields)};
  return fio::read_formatted(record, decade_line_format(line), targets, Handles::both) == Outcome::ok;
}

// A line that is not data is shown under " title of data:"; more than 25
// of them in one call stop the program.
void show_text_line(const Text<80>& line, TrrwState& state) {
  static const fio::Format firstTitle("(/1x,'title of data:'/1x,a) ");
  static const fio::Format furtherTitle("(1x,a)  ");
  state.textLines += 1;
  if (state.textLines > 25) {
    fio::write_formatted(fio::error_stream(), "(a)", {Out("sbr trrw:  over 25 text lines")});
    fio::stop_run(1);
  }
  const std::array<Out, 1> shown{Out(line)};
  fio::write_formatted(fio::console(), state.textLines == 1 ? firstTitle : furtherTitle, shown);
}

// Takes the first `taken` values of a decade line as hundredths. Returns
// true when the line closes the series: -9999 (the values were thousandths,
// so those taken so far are scaled down) or 999.
bool take_decade_values(const DecadeLine& line, std::int32_t taken, Array1<float, seriesCapacity>& values,
                        std::int32_t& count, bool& capacityWarned) {
  for (std::int32_t j = 0; j < taken; ++j) {
    const std::int32_t v = line.fields[static_cast<std::size_t>(j)];
    if (v == -9999) {
      for (std::int32_t i = 1; i <= count; ++i) values[static_cast<std::size_t>(i)] *= 0.1f;
      return true;
    }
    if (v == 999) return true;
    if (count < seriesCapacity) {
      count += 1;
      values[static_cast<std::size_t>(count)] = static_cast<float>(v) * 0.01f;
    } else if (!capacityWarned) {
      warn_series_too_long();
      capacityWarned = true;
    }
  }
  return false;
}

}  // namespace

void trrw(SeriesName& name, std::int32_t& first, std::int32_t& count,
          Array1<float, seriesCapacity>& values, std::int32_t& status, int unit, ReaderTables& tables) {
  static const fio::Format lineFormat("(a80)");
  fio::FileUnit& file = fio::external(unit);
  TrrwState& state = tables.trrw;

  count = 0;
  state.textLines = 0;
  state.dataLines = 0;
  status = std::max(status, 0) + 1;
  bool capacityWarned = false;

  for (;;) {
    Text<80> line;
    if (read_one(file, lineFormat, In(line), Handles::both) != Outcome::ok) {
      count = endOfData;
      status = endOfData;
      return;
    }

    // A block that describes itself: `datar` reads it from this line on.
    if (count == 0 && line.at(80) == '#') {
      fio::backspace_unit(unit);
      datar(line, count, values, first, unit);
      if (count < 0) {
        status = endOfData;
        return;
      }
      name = line.view().substr(0, 8);
      return;
    }

    // No year: not a line of this layout at all (empty lines included).
    if (line.view().substr(8, 4).find_first_not_of(' ') == std::string_view::npos) continue;

    DecadeLine decoded;
    if (!decode_decade_line(line, decoded)) {
      show_text_line(line, state);
      continue;
    }

    state.dataLines += 1;
    std::int32_t taken = 10;
    if (state.dataLines == 1) {
      name = decoded.identifier.view();
      first = decoded.year;
      taken = first_line_values(decoded.year);
    }
    if (take_decade_values(decoded, taken, values, count, capacityWarned)) return;
  }
}

bool aindx(SeriesStore& store, ReaderTables& tables, int unit, int headerLines, bool* seriesBegun) {
  static const fio::Format headerFormat("(a) ");
  static const fio::Format firstLineFormat("(a6,i4,T81,a8)  ");
  static const fio::Format decadeFormat("(10x,10(f4.3,i3))");
  fio::FileUnit& file = fio::external(unit);
  if (seriesBegun != nullptr) *seriesBegun = false;

  for (int h = 0; h < headerLines; ++h) {
    Text<80> header;
    if (read_one(file, headerFormat, In(header), Handles::end) == Outcome::end_of_file) {
      return true;
    }
  }

  Text<6> identifier;
  std::int32_t year = 0;
  Text<8> label;  // columns 81-88: read, not used
  const std::array<In, 3> firstFields{In(identifier), In(year), In(label)};
  const Outcome firstLine = fio::read_formatted(file, firstLineFormat, firstFields, Handles::both);
  if (firstLine == Outcome::end_of_file) return true;
  if (firstLine == Outcome::error) chronology_failure();

  const std::int32_t row = store.nser;
  if (row < 1 || row > storeSeriesCapacity) {
    // The file holds a series the store has no room for: the data end here.
    if (row > storeSeriesCapacity) warn_too_many_series(storeSeriesCapacity);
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
  Text<17> firstFormatText;
  chronology_line_format(year, firstFormatText);
  const fio::Format firstFormat(firstFormatText.view());
  const fio::Format* format = &firstFormat;

  Array1<float, seriesCapacity>& values = store.y(k);
  std::array<std::int32_t, seriesCapacity>& depths = tables.depth[k - 1];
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
        depths[static_cast<std::size_t>(n) - 1] = depth[j];
      } else if (!capacityWarned) {
        warn_series_too_long();
        capacityWarned = true;
      }
    }
    pairs = 10;
    format = &decadeFormat;
  }
}

void read_ring_width_file(int unit, SeriesStore& store, ReaderTables& tables) {
  store.kind = "mr";
  store.nser = 1;
  std::int32_t status = 0;
  bool tooMany = false;
  for (;;) {
    SeriesName name;
    std::int32_t first = 0;
    std::int32_t count = 0;
    trrw(name, first, count, tables.decadeBuffer, status, unit, tables);
    if (status == endOfData || count < 0) break;  // the end of the file ends the data
    if (status <= 0) continue;
    if (store.nser > storeSeriesCapacity) {
      tooMany = true;
      continue;
    }
    const std::int32_t k = store.nser;
    store.names[k] = name.view();
    store.first[k] = first;
    store.npts[k] = count;
    store.last[k] = first + count - 1;
    fio::write_list(fio::console(), {k, store.names[k], store.first[k], store.last[k], store.npts[k]});
    for (std::int32_t i = 1; i <= count; ++i) store.y(k)[i] = tables.decadeBuffer[i];
    ++store.nser;
  }
  --store.nser;
  if (tooMany) warn_too_many_series(storeSeriesCapacity);
}

void read_chronology_file(int unit, SeriesStore& store, ReaderTables& tables) {
  store.kind = "ir";
  store.nser = 1;
  for (;;) {
    bool begun = false;
    const bool atEnd = aindx(store, tables, unit, 3, &begun);
    if (begun && store.nser <= storeSeriesCapacity) {
      store.last[store.nser] = store.npts[store.nser] + store.first[store.nser] - 1;
      ++store.nser;
    }
    if (atEnd) break;
  }
  --store.nser;
}

}  // namespace varnelo
