// Decade-format tree-ring readers. Every line goes through the formatted
// record engine; nothing here ever writes past the 50000 values of a series
// or the 10 rows of the store, and every condition a read meets is handled
// here and reported.
#include "input/tree_ring.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// An undecodable chronology line stops the reading.
void chronology_failure(ReadReport& report, const fio::FileUnit& file, Outcome outcome) {
  const bool atEnd = outcome == Outcome::end_of_file;
  std::string message = atEnd ? "the file ends inside a chronology line" : "error reading a chronology line";
  if (!atEnd && !file.condition_problem().empty()) message += ": " + file.condition_problem();
  stop_reading(report, Problem::chronology_unreadable, file.line(), atEnd ? 0 : condition_column(file),
               std::move(message));
}

// The number of the series being read: one after those read to their end.
std::int32_t series_being_read(const ReadReport& report) {
  return report.seriesInFile < std::numeric_limits<std::int32_t>::max() ? report.seriesInFile + 1
                                                                         : report.seriesInFile;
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
           std::int32_t& first, fio::FileUnit& file, ReadReport& report) {
  static const fio::Format lineFormat("(a) ");
  static const fio::Format describing("(2(2x,i8),t23,a)");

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
    if (n > seriesCapacity) warn_series_too_long(report, file.line(), series_being_read(report));
    count = std::clamp(n, 0, seriesCapacity);

    fio::Format valueFormat;
    valueFormat.parse(formatText.view());
    const std::int32_t describedOn = file.line();
    Outcome outcome = Outcome::error;
    std::string problem = "format error: " + valueFormat.error();
    std::int32_t column = 0;
    if (valueFormat.ok()) {
      const In target = In::floats(values.range(1, static_cast<std::size_t>(count)));
      const fio::InList targets = count > 0 ? fio::InList(&target, 1) : fio::InList();
      outcome = fio::read_formatted(file, valueFormat, targets, Handles::both);
      problem = file.condition_problem();
      column = condition_column(file);
    }
    const std::string block = "the self-described block of line " + std::to_string(describedOn);
    // The series comes back with its count, although not all of its
    // values were read: it cannot be analysed as it stands.
    ReadDiagnostic* d = nullptr;
    if (outcome == Outcome::error) {
      d = &add_diagnostic(report, Problem::block_values_unreadable, Severity::warning, file.line(), column,
                          "error reading the values of " + block + ": " + problem);
    } else if (outcome == Outcome::end_of_file) {
      d = &add_diagnostic(report, Problem::block_values_cut_short, Severity::warning, file.line(), 0,
                          "the file ends among the values of " + block);
    }
    if (d != nullptr) {
      d->series = series_being_read(report);
      d->seriesUnusable = true;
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

// One decade line of ring widths, decoded. `after` is the field after the
// ten values (columns 73-78), 0 when blank or not a number. Extension: some
// measuring programs put the end marker there.
struct DecadeLine {
  SeriesName identifier;
  std::int32_t year = 0;
  std::array<std::int32_t, 10> fields{};
  std::int32_t after = 0;
  std::array<bool, 10> blank{};  // the value field holds nothing but blanks
};

// The first column (from 1) at which field `from`..`from + width - 1` of
// `text` (columns, from 1) stops being a plain number: blanks, a sign,
// digits (with one decimal point when `point`), blanks. 0 when it is one or
// all blank. Anything else (a comma, which ends a field early and shifts
// the fields after it; a blank between digits, which the reading drops) is
// a value the reader would have to guess.
std::size_t unplain_column(std::string_view text, std::size_t from, std::size_t width, bool point) {
  enum class At { lead, sign, digits, trail } at = At::lead;
  bool pointSeen = false;
  for (std::size_t c = from; c < from + width; ++c) {
    const char ch = c <= text.size() ? text[c - 1] : ' ';
    const bool digit = ch >= '0' && ch <= '9';
    bool fits = false;
    if (ch == ' ') {
      fits = at == At::lead || at == At::digits || at == At::trail;
      if (at == At::digits) at = At::trail;
    } else if (digit || (point && ch == '.' && !pointSeen)) {
      fits = at != At::trail;
      pointSeen = pointSeen || ch == '.';
      at = At::digits;
    } else if (ch == '+' || ch == '-') {
      fits = at == At::lead;
      at = At::sign;
    }
    if (!fits) return c;
  }
  return at == At::sign ? from + width - 1 : 0;
}

// The width of a decade line's identifier: 8 columns unless the minus sign
// of a long negative year reaches into column 8 or 7.
std::size_t identifier_width(const Text<80>& line) {
  return line.at(8) == '-' ? 7 : line.at(7) == '-' ? 6 : 8;
}

// Why a line is not a decade line: the column of the field that failed
// (0 when not known) and the engine's account.
struct DecodeFailure {
  std::int32_t column = 0;
  std::string problem;
};

// False when the year or a value of a decade line that decodes is not a
// plain number in its columns: the failure says where, as a failed read would.
bool fields_plain(const Text<80>& line, DecodeFailure& failure) {
  const std::string_view text = line.view();
  const std::size_t yearFrom = identifier_width(line) + 1;
  std::size_t column = unplain_column(text, yearFrom, 13 - yearFrom, false);
  for (std::size_t j = 0; j < 10 && column == 0; ++j) column = unplain_column(text, 13 + 6 * j, 6, false);
  if (column == 0) return true;
  const std::size_t fieldStart = column < 13 ? yearFrom : 13 + 6 * ((column - 13) / 6);
  const std::size_t fieldWidth = column < 13 ? 13 - yearFrom : 6;
  failure.column = static_cast<std::int32_t>(column);
  failure.problem = "the field \"" + printable(text.substr(fieldStart - 1, fieldWidth)) + "\" (columns " +
                    std::to_string(fieldStart) + " to " + std::to_string(fieldStart + fieldWidth - 1) +
                    ") is not a plain integer";
  return false;
}

// Decodes a decade line; false when it is not one, with why in `failure`.
// A line whose fields decode only by the reading's leniency (a comma that
// ends a field early, a blank between digits) is not one either.
bool decode_decade_line(const Text<80>& line, DecadeLine& decoded, DecodeFailure& failure) {
  fio::InternalUnit record(line.view());
  const std::array<In, 3> targets{In(decoded.identifier), In(decoded.year), In::ints(decoded.fields)};
  if (fio::read_formatted(record, decade_line_format(line), targets, Handles::both) == Outcome::ok) {
    if (!fields_plain(line, failure)) return false;
    static const fio::Format afterFormat("(72x,i6)");
    fio::InternalUnit rest(line.view());
    if (fio::read_formatted(rest, afterFormat, {In(decoded.after)}, Handles::both) != Outcome::ok) decoded.after = 0;
    for (std::size_t j = 0; j < 10; ++j) {
      decoded.blank[j] = line.view().substr(12 + 6 * j, 6).find_first_not_of(' ') == std::string_view::npos;
    }
    return true;
  }
  failure.column = condition_column(record);
  failure.problem = record.condition_problem();
  return false;
}

// The identifier and year of a line that did not decode as a whole: true
// when they read, so the line is a decade line with a value that does not.
bool decode_line_start(const Text<80>& line, DecadeLine& decoded) {
  static const fio::Format splitAfter7("(a7,i5)");
  static const fio::Format splitAfter6("(a6,i6)");
  static const fio::Format splitAfter8("(a8,i4)");
  const fio::Format& start = line.at(8) == '-' ? splitAfter7 : line.at(7) == '-' ? splitAfter6 : splitAfter8;
  fio::InternalUnit record(line.view());
  return fio::read_formatted(record, start, {In(decoded.identifier), In(decoded.year)}, Handles::both) ==
         Outcome::ok;
}

// `text` without the blanks around it.
std::string trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return std::string(fio::trim_right(text.substr(start)));
}

// The identifier at the start of a decade line that did not decode: the
// columns the line's split gives it, up to a tab, without blanks around.
std::string line_identifier(const Text<80>& line) {
  const std::size_t width = line.at(8) == '-' ? 7 : line.at(7) == '-' ? 6 : 8;
  std::string_view id = line.view().substr(0, width);
  return trimmed(id.substr(0, id.find('\t')));
}

// True when the ten value fields of a line (columns 13-72) hold something
// and read as integers: a decade line whose year is what does not read.
bool values_decode(const Text<80>& line) {
  static const fio::Format valueFields("(12x,10i6)");
  const std::string_view fields = line.view().substr(12, 60);
  if (fields.find_first_not_of(' ') == std::string_view::npos) return false;
  std::array<std::int32_t, 10> ignored{};
  fio::InternalUnit record(line.view());
  return fio::read_formatted(record, valueFields, {In::ints(ignored)}, Handles::both) == Outcome::ok;
}

// A tab among the fixed columns of a line (identifier, year and values):
// the columns can no longer be told apart.
bool holds_tab(const Text<80>& line) { return line.view().substr(0, 72).find('\t') != std::string_view::npos; }

// What one call of trrw has met, beyond the counters kept between calls.
struct CallState {
  // Damaged decade lines met before the call's first data line, by
  // identifier: a series none of whose lines could be read.
  struct Damaged {
    std::string identifier;
    std::int32_t firstLine = 0;
    std::int32_t lastLine = 0;
  };
  std::vector<Damaged> damaged;
  // The year of the next value if the series goes on without a gap, and
  // the year of the last value taken.
  std::int32_t nextYear = 0;
  std::int32_t lastYear = 0;
  std::int32_t firstDataLine = 0;
  // The identifier of the series' first line (its name may be a part's).
  SeriesName identifier;
};

// Series whose damaged lines are all that the file holds of them are
// reported missing; those of `keep` (the series being read) are not.
void report_lost_series(CallState& call, std::string_view keep, ReadReport& report) {
  for (const CallState::Damaged& d : call.damaged) {
    if (d.identifier == keep) continue;
    ReadDiagnostic& w = add_diagnostic(
        report, Problem::series_lost, Severity::warning, d.firstLine, 0,
        "no decade line of " + quoted_name(d.identifier) + " (lines " + std::to_string(d.firstLine) + " to " +
            std::to_string(d.lastLine) + ") could be read: the series is missing");
    w.name = d.identifier;
  }
  call.damaged.clear();
}

// A line that is not data is reported as a title line; more than 25 of them
// in one call stop the reading. False when the reading stops.
//
// Some of these lines are decade lines that cannot be read: a ring width or
// the year does not read, or the fixed columns hold a tab. Those are
// passed over with a warning, as is any line that interrupts a series
// already begun; the dialogue shows them all as title lines.
bool report_text_line(const Text<80>& line, const DecodeFailure& failure, TrrwState& state, CallState& call,
                      const fio::FileUnit& file, ReadReport& report) {
  state.textLines += 1;
  if (state.textLines > 25) {
    stop_reading(report, Problem::too_many_text_lines, file.line(), 0,
                 "more than 25 lines that are not data in series " + std::to_string(series_being_read(report)));
    return false;
  }
  const std::string identifier = line_identifier(line);
  const std::string passed = "; the line is passed over";
  DecadeLine start;
  ReadDiagnostic* d = nullptr;
  if (holds_tab(line)) {
    d = &add_diagnostic(report, Problem::unreadable_values, Severity::warning, file.line(), 0,
                        "the decade line of " + quoted_name(identifier) +
                            " holds a tab, and its fixed columns cannot be read from it (expand the tabs to "
                            "blanks)" + passed);
  } else if (failure.column > 12 && decode_line_start(line, start)) {
    // The identifier and year read (the first 12 columns): a value does not.
    d = &add_diagnostic(report, Problem::unreadable_values, Severity::warning, file.line(), failure.column,
                        "error reading a ring width of " + quoted_name(start.identifier.view()) +
                            " in the line of " + std::to_string(start.year) + ": " + failure.problem + passed);
  } else if (failure.column <= 12 && values_decode(line)) {
    d = &add_diagnostic(report, Problem::unreadable_values, Severity::warning, file.line(), failure.column,
                        "error reading the year of a decade line of " + quoted_name(identifier) + ": " +
                            failure.problem + passed);
  }
  if (d != nullptr) {
    d->name = identifier;
    if (state.dataLines == 0) {
      // Before any line of the series read: either its first lines, or
      // a series of which nothing reads.
      if (call.damaged.empty() || call.damaged.back().identifier != identifier) {
        call.damaged.push_back({identifier, file.line(), file.line()});
      }
      call.damaged.back().lastLine = file.line();
    }
  } else if (state.dataLines > 0) {
    d = &add_diagnostic(report, Problem::text_line, Severity::warning, file.line(), 0,
                        "a line that is not ring widths interrupts series " +
                            std::to_string(series_being_read(report)) + ": " + quoted_name(line.view()) + passed);
  } else {
    d = &add_diagnostic(report, Problem::text_line, Severity::note, file.line(), 0,
                        "not a line of ring widths: " + quoted_name(line.view()));
  }
  d->text = line.view();
  d->count = state.textLines;
  d->series = series_being_read(report);
  return true;
}

// A series' first line holds the values of its year to the end of its
// decade; values in the fields after those cannot be dated (the year or
// the values are wrong). They are passed over with a warning, and the
// series, whose dating is not certain, is not analysed.
void warn_values_beyond_decade(const DecadeLine& line, std::int32_t taken, const SeriesName& name,
                               std::int32_t lineNumber, ReadReport& report) {
  std::int32_t extra = 0;
  for (std::int32_t j = taken; j < 10; ++j) extra += line.blank[static_cast<std::size_t>(j)] ? 0 : 1;
  if (extra == 0) return;
  const std::int32_t series = series_being_read(report);
  ReadDiagnostic& d = add_diagnostic(
      report, Problem::values_passed_over, Severity::warning, lineNumber, 0,
      "series " + std::to_string(series) + " " + quoted_name(name.view()) + ": the line of " +
          std::to_string(line.year) + " holds " + std::to_string(extra) + (extra == 1 ? " value" : " values") +
          " after the " + std::to_string(taken) + " its year leaves room for (" + std::to_string(line.year) + " to " +
          std::to_string(line.year + taken - 1) + "); they are passed over, and the dating of the series is not " +
          "certain: the series is not analysed");
  d.series = series;
  d.name = name.view();
  d.seriesUnusable = true;
}

// An end marker: -9999 closes a series in thousandths, 999 one in
// hundredths.
bool is_ring_end_marker(std::int32_t v) { return v == -9999 || v == 999; }

// Takes the first `taken` values of a decade line as hundredths. Returns
// true when the line closes the series with an end marker among them or
// right after them (the field after the last value taken, or after the
// tenth); a -9999 means the values were thousandths, so those of the
// series are scaled down and state.thousandths is set. The year of each
// value taken goes to call.lastYear.
//
// An end marker with values after it in its line is not taken as the end:
// `inside` is then set to its field (from 0), and false returned.
bool take_decade_values(const DecadeLine& line, std::int32_t taken, Array1<float, seriesCapacity>& values,
                        std::int32_t& count, bool& capacityWarned, std::int32_t lineNumber, CallState& call,
                        TrrwState& state, ReadReport& report, std::int32_t& inside) {
  inside = -1;
  const auto close = [&](std::int32_t marker) {
    state.thousandths = marker == -9999;
    if (state.thousandths) {
      for (std::int32_t i = 1; i <= count; ++i) values[i] *= 0.1f;
    }
    return true;
  };
  for (std::int32_t j = 0; j < taken; ++j) {
    const std::int32_t v = line.fields[static_cast<std::size_t>(j)];
    if (is_ring_end_marker(v)) {
      const auto from = line.blank.begin() + j + 1;
      if (std::find(from, line.blank.begin() + taken, false) == line.blank.begin() + taken) return close(v);
      inside = j;
      return false;
    }
    if (count < seriesCapacity) {
      count += 1;
      values[count] = static_cast<float>(v) * 0.01f;
      call.lastYear = line.year + j;
    } else if (!capacityWarned) {
      warn_series_too_long(report, lineNumber, series_being_read(report));
      capacityWarned = true;
    }
  }
  const std::int32_t next = taken < 10 ? line.fields[static_cast<std::size_t>(taken)] : line.after;
  if (is_ring_end_marker(next)) return close(next);
  return false;
}

// `a` and `b` name the same series: equal without the blanks around them,
// letter case aside.
bool same_identifier(std::string_view a, std::string_view b) {
  const std::string x = trimmed(a);
  const std::string y = trimmed(b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
  });
}

// The years a line that does not continue its series leaves out, in words.
std::string gap_words(std::int32_t expected, std::int32_t found) {
  if (found > expected) {
    return found - 1 == expected ? "the year " + std::to_string(expected) + " is missing"
                                 : "the years " + std::to_string(expected) + " to " + std::to_string(found - 1) +
                                       " are missing";
  }
  return "the years go back from " + std::to_string(expected) + " to " + std::to_string(found);
}

// Ends the series being read before decade line `line`, which does not
// continue it: said in one warning, placed after the series in a listing.
// The series stays open (its units come with the next end marker), and
// after a gap the next call names its part after it.
void end_at_line(const SeriesName& name, std::int32_t first, std::int32_t count, const DecadeLine& line,
                 bool otherIdentifier, const CallState& call, TrrwState& state, const fio::FileUnit& file,
                 ReadReport& report) {
  const std::int32_t number = series_being_read(report);
  std::string series = "series " + std::to_string(number) + " " + quoted_name(name.view());
  if (count > 0) series += " (" + std::to_string(first) + " to " + std::to_string(call.lastYear) + ")";
  std::string message;
  if (otherIdentifier) {
    message = series + " has no end marker (999 or -9999) before this line, where " +
              quoted_name(line.identifier.view()) +
              " begins: it ends there, and its values take the units of the next end marker";
  } else {
    state.continues = true;
    state.parts += 1;
    state.nextName = part_name(line.identifier.view(), state.parts);
    message = series + ": " + gap_words(call.nextYear, line.year) + " here; the values from " +
              std::to_string(line.year) + " on are series " + std::to_string(number + 1) + " " +
              quoted_name(state.nextName.view());
  }
  state.open = true;
  ReadDiagnostic& d = add_diagnostic(report, Problem::series_split, Severity::warning, file.line(), 0, message);
  d.series = number;
  d.name = name.view();
  d.seriesBefore = number;
}

// The line `line` as read from its field `field` (from 0) on: a line whose
// year is that field's, its values shifted to the front.
DecadeLine line_from_field(const DecadeLine& line, std::int32_t field) {
  DecadeLine shifted = line;
  shifted.year = line.year + field;
  for (std::size_t j = 0; j < 10; ++j) {
    const std::size_t from = j + static_cast<std::size_t>(field);
    shifted.fields[j] = from < 10 ? line.fields[from] : from == 10 ? line.after : 0;
    shifted.blank[j] = from < 10 ? line.blank[from] : true;
  }
  shifted.after = 0;
  return shifted;
}

// An end marker stands in field `inside` of decade line `line`, with values
// after it: it is not the end of the series (most likely a value turned
// into a marker). The series ends before it and stays open for the units of
// the next end marker; the next call starts at the field after it, as the
// next part of the identifier. Said in one warning.
void end_at_marker_inside(const SeriesName& name, std::int32_t first, const DecadeLine& line,
                          std::int32_t inside, std::int32_t shift, const CallState& call, TrrwState& state,
                          const fio::FileUnit& file, ReadReport& report) {
  const std::int32_t number = series_being_read(report);
  const std::int32_t markerYear = line.year + inside;
  state.open = true;
  state.continues = true;
  state.parts += 1;
  state.nextName = part_name(call.identifier.view(), state.parts);
  state.restartField = shift + inside + 1;
  state.restartYear = markerYear + 1;
  const std::string message =
      "series " + std::to_string(number) + " " + quoted_name(name.view()) + " (" + std::to_string(first) + " to " +
      std::to_string(call.lastYear) + "): an end marker (" +
      std::to_string(line.fields[static_cast<std::size_t>(inside)]) + ") stands in the place of the value of " +
      std::to_string(markerYear) + ", with values after it in its line: it is not taken as the end; the series " +
      "ends before it, the values from " + std::to_string(markerYear + 1) + " on are series " +
      std::to_string(number + 1) + " " + quoted_name(state.nextName.view()) +
      ", and both take the units of the next end marker";
  ReadDiagnostic& d = add_diagnostic(report, Problem::series_split, Severity::warning, file.line(), 0, message);
  d.series = number;
  d.name = name.view();
  d.seriesBefore = number;
}

}  // namespace

void trrw(SeriesName& name, std::int32_t& first, std::int32_t& count,
          Array1<float, seriesCapacity>& values, std::int32_t& status, fio::FileUnit& file,
          ReaderTables& tables, ReadReport& report) {
  static const fio::Format lineFormat("(a80)");
  TrrwState& state = tables.trrw;

  count = 0;
  state.textLines = 0;
  state.dataLines = 0;
  status = std::max(status, 0) + 1;
  bool capacityWarned = false;
  CallState call;
  const bool continuing = state.continues;
  state.continues = false;
  state.open = false;
  state.thousandths = false;

  for (;;) {
    Text<80> line;
    if (read_one(file, lineFormat, In(line), Handles::both) != Outcome::ok) {
      if (state.dataLines > 0) {
        // A series without its end marker is not delivered: say so.
        ReadDiagnostic& d = add_diagnostic(
            report, Problem::series_lost, Severity::warning, call.firstDataLine, 0,
            "series " + std::to_string(series_being_read(report)) + " " + quoted_name(name.view()) +
                " from line " + std::to_string(call.firstDataLine) +
                " has no end marker (999 or -9999) before the end of the file: the series is missing");
        d.series = series_being_read(report);
        d.name = name.view();
      }
      report_lost_series(call, {}, report);
      count = endOfData;
      status = endOfData;
      return;
    }

    // A block that describes itself: `datar` reads it from this line on.
    if (count == 0 && line.at(80) == '#') {
      file.backspace();
      datar(line, count, values, first, file, report);
      if (count < 0) {
        status = endOfData;
        return;
      }
      name = line.view().substr(0, 8);
      return;
    }

    // No year: not a line of this layout at all (empty lines included).
    // Within a series, a line of ring widths without its year is passed
    // over: said, since its values are missing.
    if (line.view().find_first_not_of(" \t") == std::string_view::npos) continue;
    if (!holds_tab(line) && line.view().substr(8, 4).find_first_not_of(' ') == std::string_view::npos) {
      if (state.dataLines > 0 && values_decode(line)) {
        ReadDiagnostic& d = add_diagnostic(
            report, Problem::row_passed_over, Severity::warning, file.line(), 9,
            "a decade line of " + quoted_name(line_identifier(line)) + " without its year interrupts series " +
                std::to_string(series_being_read(report)) + "; the line is passed over");
        d.series = series_being_read(report);
        d.name = name.view();
      }
      continue;
    }

    DecadeLine decoded;
    DecodeFailure failure;
    if (holds_tab(line) || !decode_decade_line(line, decoded, failure)) {
      if (report_text_line(line, failure, state, call, file, report)) continue;
      count = endOfData;
      status = endOfData;
      return;
    }

    if (state.dataLines > 0) {
      // Deviation: the layout takes ten values from every line after the
      // first, which misdates every value after a lost line. A decade line
      // carries its identifier and year: one of another
      // identifier starts a series of its own (this one's end marker is
      // missing), and a year that is not the next value's (lines lost or
      // out of place) starts a new part of this series. The series ends
      // here, and the line is read again by the next call.
      const bool other = !same_identifier(decoded.identifier.view(), call.identifier.view());
      if (other || (!capacityWarned && decoded.year != call.nextYear)) {
        end_at_line(name, first, count, decoded, other, call, state, file, report);
        file.backspace();
        return;
      }
    }
    // The first line after an end marker inside a line: read from the
    // field after the marker.
    std::int32_t shift = 0;
    if (state.dataLines == 0 && continuing && state.restartField > 0) {
      shift = state.restartField;
      decoded = line_from_field(decoded, shift);
      state.restartField = 0;
    }
    for (;;) {
      state.dataLines += 1;
      std::int32_t taken = 10;
      if (state.dataLines == 1) {
        name = decoded.identifier.view();
        call.identifier = decoded.identifier;
        if (continuing) {
          name = state.nextName;
        } else {
          state.parts = 1;
        }
        first = decoded.year;
        taken = std::min(first_line_values(decoded.year), 10 - shift);
        call.firstDataLine = file.line();
        report_lost_series(call, trimmed(decoded.identifier.view()), report);
      }
      call.nextYear = decoded.year + taken;
      std::int32_t inside = -1;
      if (take_decade_values(decoded, taken, values, count, capacityWarned, file.line(), call, state, report,
                             inside)) {
        return;
      }
      if (inside < 0) {
        warn_values_beyond_decade(decoded, taken, name, file.line(), report);
        break;
      }
      if (count > 0) {
        end_at_marker_inside(name, first, decoded, inside, shift, call, state, file, report);
        file.backspace();
        return;
      }
      // The marker stands at the series' first value: the series starts
      // after it, in the same line.
      ReadDiagnostic& d = add_diagnostic(
          report, Problem::series_split, Severity::warning, file.line(), 0,
          "series " + std::to_string(series_being_read(report)) + " " + quoted_name(name.view()) +
              ": an end marker (" + std::to_string(decoded.fields[static_cast<std::size_t>(inside)]) +
              ") stands in the place of its first value (" + std::to_string(decoded.year + inside) +
              "), with values after it in its line: it is not taken as the end, and the series starts at " +
              std::to_string(decoded.year + inside + 1));
      d.series = series_being_read(report);
      d.name = name.view();
      shift += inside + 1;
      decoded = line_from_field(decoded, inside + 1);
      state.dataLines = 0;
    }
  }
}

namespace {

// A chronology as aindx reads it: `headerLines` header lines, then decade
// lines of pairs taken as they come, without looking at their identifiers
// or years, up to the end marker.
bool read_chronology(SeriesStore& store, ReaderTables& tables, fio::FileUnit& file, int headerLines,
                     ReadReport& report, bool* seriesBegun) {
  static const fio::Format headerFormat("(a) ");
  static const fio::Format firstLineFormat("(a6,i4,T81,a8)  ");
  static const fio::Format decadeFormat("(10x,10(f4.3,i3))");
  if (seriesBegun != nullptr) *seriesBegun = false;

  for (int h = 0; h < headerLines; ++h) {
    Text<80> header;
    const Outcome got = read_one(file, headerFormat, In(header), Handles::both);
    if (got == Outcome::end_of_file) return true;
    if (got == Outcome::error) {
      stop_on_unreadable_line(report, file, file.line());
      return true;
    }
  }

  Text<6> identifier;
  std::int32_t year = 0;
  Text<8> label;  // columns 81-88: read, not used
  const std::array<In, 3> firstFields{In(identifier), In(year), In(label)};
  const Outcome firstLine = fio::read_formatted(file, firstLineFormat, firstFields, Handles::both);
  if (firstLine == Outcome::end_of_file) return true;
  if (firstLine == Outcome::error) {
    chronology_failure(report, file, firstLine);
    return true;
  }

  const std::int32_t row = store.nser;
  if (row < 1 || row > storeSeriesCapacity) {
    // The file holds a series the store has no room for: the data end here.
    if (row > storeSeriesCapacity) {
      warn_too_many_series(report, file.line(), storeSeriesCapacity);
      tables.moreSeries = true;
    }
    return true;
  }
  if (seriesBegun != nullptr) *seriesBegun = true;
  const auto k = static_cast<std::size_t>(row);
  store.names[k] = identifier.view();
  store.first[k] = year;

  // The first line is read again, now for its pairs.
  file.backspace();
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
    if (outcome == Outcome::error) {
      chronology_failure(report, file, outcome);
      return true;
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(pairs); ++j) {
      if (is_end_marker(index[j], depth[j])) return false;
      std::int32_t& n = store.npts[k];
      if (n < seriesCapacity) {
        n += 1;
        values[n] = index[j];
        depths[static_cast<std::size_t>(n) - 1] = depth[j];
      } else if (!capacityWarned) {
        warn_series_too_long(report, file.line(), series_being_read(report));
        capacityWarned = true;
      }
    }
    pairs = 10;
    format = &decadeFormat;
  }
}

}  // namespace

bool aindx(SeriesStore& store, ReaderTables& tables, fio::FileUnit& file, int headerLines, ReadReport& report,
           bool* seriesBegun) {
  return read_chronology(store, tables, file, headerLines, report, seriesBegun);
}

namespace {

// One line of a chronology file: its first 87 columns and its number.
struct ChronologyLine {
  Text<87> text;
  std::int32_t number = 0;
};

// The whole-file reading of chronologies, between its calls: the lines read
// ahead, and where the last series ended at a line that does not continue
// it (the next series starts at that line, without header lines, and after
// a gap in the years it is named as a part of the series before).
struct ChronologySplit {
  std::vector<ChronologyLine> ahead;  // lines read ahead, the next one last
  bool continues = false;             // the next series starts at the line that ended this one
  bool sameSeries = false;            // ... and is a further part of it
  SeriesName nextName;
  std::int32_t parts = 1;             // parts of the identifier read so far
  std::int32_t restartYear = 0;       // the next series starts at the pair of this year (0: the line's own)
};

// The next line of the file (or one read ahead); false at the end of the
// file, or when it cannot be read (the reading then stops).
bool next_chronology_line(fio::FileUnit& file, ChronologySplit& split, ChronologyLine& line, ReadReport& report) {
  if (!split.ahead.empty()) {
    line = split.ahead.back();
    split.ahead.pop_back();
    return true;
  }
  static const fio::Format lineFormat("(a87)");
  const Outcome got = read_one(file, lineFormat, In(line.text), Handles::both);
  line.number = file.line();
  if (got == Outcome::error) stop_on_unreadable_line(report, file, file.line());
  return got == Outcome::ok;
}

// A chronology line decoded from its columns: identifier (1-6), year
// (7-10), ten pairs of index (f4.3) and sample depth (i3) from column 11,
// and the pair after them (81-87), where some programs put the end marker.
struct ChronologyFields {
  Text<6> identifier;
  std::int32_t year = 0;
  bool dated = false;                  // identifier and year read
  std::int32_t slot = 0;               // the first pair read: the series' first year on its first line
  std::array<float, 11> index{};
  std::array<std::int32_t, 11> depth{};
  std::array<bool, 11> blank{};        // the index field holds only blanks
  std::int32_t usable = 10;            // the pairs before the first that cannot be read from its columns
  std::int32_t badColumn = 0;          // the column that ends them (0: none)
  std::string badWhat;                 // what stands there, in words
  bool endsAfter = false;              // the pair after the ten is the end marker
};

// The first column of the identifier and year, or (`slot` >= 0) of the
// pairs from pair `slot` on, that the fixed columns cannot be read from: a
// tab or NUL, or in a number field what the reading would take without a
// word although the field is no plain number; and what it holds. 0: none.
std::int32_t unreadable_column(std::string_view text, std::int32_t slot, std::string& what) {
  // A tab or NUL anywhere among the pairs shifts the columns after it, so
  // those of the first line's unused pairs before `slot` count too.
  const std::size_t from = slot < 0 ? 0 : 10;
  const std::string_view part = slot < 0 ? text.substr(0, 10) : text.substr(from, 80 - from);
  const std::size_t special = part.find_first_of(std::string_view("\t\0", 2));
  std::size_t column = special == std::string_view::npos ? 0 : from + special + 1;
  std::size_t plain = slot < 0 ? unplain_column(text, 7, 4, false) : 0;
  for (std::size_t j = slot < 0 ? 10 : static_cast<std::size_t>(slot); j < 10 && plain == 0; ++j) {
    plain = unplain_column(text, 11 + 7 * j, 4, true);
    if (plain == 0) plain = unplain_column(text, 15 + 7 * j, 3, false);
  }
  // Only what the reading would take silently counts here (a comma ends a
  // field early, blanks between digits are dropped, a sign after digits
  // reads as an exponent); anything else stops the reading when decoded.
  const bool silent = plain != 0 && std::string_view(", +-").find(text[plain - 1]) != std::string_view::npos;
  if (silent && (column == 0 || plain < column)) column = plain;
  if (column == 0) return 0;
  const char c = text[column - 1];
  what = c == '\t' ? "a tab" : c == '\0' ? "a NUL byte" : "\"" + printable(std::string_view(&c, 1)) + "\"";
  return static_cast<std::int32_t>(column);
}

// Decodes `line`, the first line of its series when `firstLine` (its pairs
// from the year `restartYear`, 0: its own year, on). False when a pair that
// its columns allow does not read (the reading stops); `fields.dated` is
// false when the identifier or year does not read, or holds what cannot be
// read from its columns.
bool decode_chronology_line(const ChronologyLine& line, bool firstLine, std::int32_t restartYear,
                            ChronologyFields& fields, ReadReport& report) {
  static const fio::Format startFormat("(a6,i4)");
  static const fio::Format pairFormat("(f4.3,i3)");
  const std::string_view text = line.text.view();
  fields.badColumn = unreadable_column(text, -1, fields.badWhat);
  fio::InternalUnit start(text);
  fields.dated = fields.badColumn == 0 &&
                 fio::read_formatted(start, startFormat, {In(fields.identifier), In(fields.year)}, Handles::both) ==
                     Outcome::ok;
  if (!fields.dated) return true;
  fields.slot = firstLine ? 10 - first_line_values(restartYear != 0 ? restartYear : fields.year) : 0;
  fields.badColumn = unreadable_column(text, fields.slot, fields.badWhat);
  fields.usable = fields.badColumn == 0 ? 10 : std::clamp((fields.badColumn - 11) / 7, 0, 10);
  for (std::size_t j = static_cast<std::size_t>(fields.slot); j < 11; ++j) {
    const std::string_view pair = text.substr(10 + 7 * j, 7);
    fields.blank[j] = pair.substr(0, 4).find_first_not_of(' ') == std::string_view::npos;
    if (j >= static_cast<std::size_t>(fields.usable) && j < 10) continue;
    fio::InternalUnit record(pair);
    const Outcome got =
        fio::read_formatted(record, pairFormat, {In(fields.index[j]), In(fields.depth[j])}, Handles::both);
    if (j == 10) {
      // Columns 81-87 hold the end marker or anything else.
      fields.endsAfter = fields.usable == 10 && got == Outcome::ok && is_end_marker(fields.index[j], fields.depth[j]);
    } else if (got != Outcome::ok) {
      const std::string problem = record.condition_problem();
      stop_reading(report, Problem::chronology_unreadable, line.number, static_cast<std::int32_t>(11 + 7 * j),
                   "error reading a chronology line" + (problem.empty() ? std::string() : ": " + problem));
      return false;
    }
  }
  return true;
}

// A header line that reads as a chronology line of identifier `identifier`
// before `year`: identifier and year read, every pair a plain number, some
// of them given.
bool header_reads_as_data(const ChronologyLine& header, const Text<6>* identifier, std::int32_t year) {
  ChronologyFields fields;
  ReadReport ignored;
  if (!decode_chronology_line(header, true, 0, fields, ignored) || !fields.dated || fields.badColumn != 0) {
    return false;
  }
  if (std::all_of(fields.blank.begin() + fields.slot, fields.blank.begin() + 10, [](bool b) { return b; })) {
    return false;
  }
  return identifier == nullptr || (same_identifier(fields.identifier.view(), identifier->view()) && fields.year < year);
}

// The header lines of the next series (`headers` of them, fewer at the end
// of the file) and its first line. Header lines that read as chronology
// lines of that series, continuing into its first line, are its data:
// said in one warning, and read again as its first lines. False at the end
// of the file or when the reading stops.
bool read_headers(fio::FileUnit& file, ChronologySplit& split, int headers, ChronologyLine& first,
                  ReadReport& report) {
  std::vector<ChronologyLine> lines;
  bool more = true;
  for (int h = 0; h <= headers && more; ++h) {
    ChronologyLine line;
    more = next_chronology_line(file, split, line, report);
    if (more) lines.push_back(line);
  }
  if (report.ended_early()) return false;
  // Walk back from the last header line while each reads as a line of the
  // same identifier before the line after it (at the end of the file: as a
  // chronology line at all).
  const std::size_t headerCount = more ? static_cast<std::size_t>(headers) : lines.size();
  std::size_t firstData = headerCount;
  ChronologyFields after;
  ReadReport ignored;
  bool afterKnown = more && decode_chronology_line(lines.back(), true, 0, after, ignored) && after.dated;
  while (firstData > 0 && (afterKnown || !more)) {
    const ChronologyLine& h = lines[firstData - 1];
    if (!header_reads_as_data(h, afterKnown ? &after.identifier : nullptr, after.year)) break;
    decode_chronology_line(h, true, 0, after, ignored);
    afterKnown = true;
    --firstData;
  }
  if (firstData < headerCount) {
    const ChronologyLine& from = lines[firstData];
    const std::int32_t number = series_being_read(report);
    const std::string which = headerCount - firstData == 1
                                  ? "line " + std::to_string(from.number) + " reads"
                                  : "lines " + std::to_string(from.number) + " to " +
                                        std::to_string(lines[headerCount - 1].number) + " read";
    ReadDiagnostic& d = add_diagnostic(
        report, Problem::header_line_is_data, Severity::warning, from.number, 0,
        "series " + std::to_string(number) + ": " + which + " as data of " +
            quoted_name(after.identifier.view()) + " where its header lines are due (" + std::to_string(headers) +
            " before each series): read as its data");
    d.series = number;
    d.name = after.identifier.view();
  }
  // The lines from the first of the data on come again, in their order.
  for (std::size_t i = lines.size(); i > firstData; --i) split.ahead.push_back(lines[i - 1]);
  return !split.ahead.empty() && next_chronology_line(file, split, first, report);
}

// Chronology `row` of the store, series `number` of the file, in words:
// its number, name and years so far.
std::string chronology_words(const SeriesStore& store, std::int32_t row, std::int32_t number) {
  const auto k = static_cast<std::size_t>(row);
  std::string series = "series " + std::to_string(number) + " " + quoted_name(store.names[k].view());
  if (store.npts[k] > 0) {
    series += " (" + std::to_string(store.first[k]) + " to " + std::to_string(store.first[k] + store.npts[k] - 1) +
              ")";
  }
  return series;
}

// Ends chronology `row` of the store before line `line`, which does not
// continue it: said in one warning, and `split` set for the series that
// line starts.
void end_chronology_at_line(const SeriesStore& store, std::int32_t row, const ChronologyFields& line,
                            std::int32_t lineNumber, std::int32_t expectedYear, bool otherIdentifier,
                            ChronologySplit& split, ReadReport& report) {
  const auto k = static_cast<std::size_t>(row);
  const std::int32_t number = series_being_read(report);
  const std::string series = chronology_words(store, row, number);
  split.continues = true;
  split.sameSeries = !otherIdentifier;
  std::string message;
  if (otherIdentifier) {
    message = series + " has no end marker (9990 with sample depth 0) before this line, where " +
              quoted_name(line.identifier.view()) + " begins: it ends there";
  } else {
    split.parts += 1;
    split.nextName = part_name(line.identifier.view(), split.parts);
    message = series + ": " + gap_words(expectedYear, line.year) + " here; the values from " +
              std::to_string(line.year) + " on are series " + std::to_string(number + 1) + " " +
              quoted_name(split.nextName.view());
  }
  ReadDiagnostic& d = add_diagnostic(report, Problem::series_split, Severity::warning, lineNumber, 0, message);
  d.series = number;
  d.name = store.names[k].view();
  d.seriesBefore = number;
}

// Pairs of a line that are not values: blank, or not to be read from
// their columns. Kept until the next line tells whether the file ends.
struct PairsPassed {
  std::int32_t line = 0;  // 0: none
  std::int32_t from = 0;  // their years
  std::int32_t to = 0;
  std::string why;        // "blank", "not to be read from its columns (...)"
};

// "the pair(s) of <from>[ to <to>] in <where> is/are <why>".
std::string pairs_words(std::int32_t from, std::int32_t to, const std::string& where, const std::string& why) {
  return from == to ? "the pair of " + std::to_string(from) + " in " + where + " is " + why
                    : "the pairs of " + std::to_string(from) + " to " + std::to_string(to) + " in " + where +
                          " are " + why;
}

// A warning on series `row`, placed after it in a listing.
ReadDiagnostic& warn_on_chronology(const SeriesStore& store, std::int32_t row, Problem problem, std::int32_t line,
                                   const std::string& what, ReadReport& report) {
  const auto k = static_cast<std::size_t>(row);
  const std::int32_t number = series_being_read(report);
  const std::string series = chronology_words(store, row, number);
  ReadDiagnostic& d = add_diagnostic(report, problem, Severity::warning, line, 0, series + what);
  d.series = number;
  d.name = store.names[k].view();
  return d;
}

// Reads one chronology for the whole-file readings: every line is read
// whole and checked. A line of another identifier (letter case aside), or
// whose year does not continue the series, ends the series before it with
// one warning, and starts the next series. A value is taken only from a
// pair that its columns give: blank pairs, and pairs from a tab, NUL byte
// or field that is not a plain number on, are not values (said); values
// after them in their line start the next part of the series. Header lines
// that read as data lines of the series are read as such (said).
bool read_checked_chronology(SeriesStore& store, ReaderTables& tables, fio::FileUnit& file, ReadReport& report,
                             bool& seriesBegun, ChronologySplit& split) {
  constexpr int headerLines = 3;
  seriesBegun = false;
  const bool samePart = split.continues && split.sameSeries;
  const std::int32_t restartYear = split.continues ? split.restartYear : 0;
  ChronologyLine line;
  bool got = false;
  if (split.continues) {
    got = next_chronology_line(file, split, line, report);
  } else {
    got = read_headers(file, split, headerLines, line, report);
  }
  split.continues = false;
  split.restartYear = 0;
  ChronologyFields fields;
  // A line whose identifier or year cannot be read is passed over.
  for (;;) {
    if (!got) return true;
    if (!decode_chronology_line(line, true, restartYear, fields, report)) return true;
    if (fields.dated) break;
    if (fields.badColumn == 0) {
      stop_reading(report, Problem::chronology_unreadable, line.number, 0,
                   "error reading a chronology line: its identifier and year (columns 1 to 10) do not read");
      return true;
    }
    add_diagnostic(report, Problem::values_passed_over, Severity::warning, line.number, fields.badColumn,
                   "the identifier or year of a chronology line holds " + fields.badWhat + " (column " +
                       std::to_string(fields.badColumn) + "): the line is passed over")
        .series = series_being_read(report);
    got = next_chronology_line(file, split, line, report);
  }

  const std::int32_t row = store.nser;
  if (row < 1 || row > storeSeriesCapacity) {
    if (row > storeSeriesCapacity) {
      warn_too_many_series(report, line.number, storeSeriesCapacity);
      tables.moreSeries = true;
    }
    return true;
  }
  seriesBegun = true;
  const auto k = static_cast<std::size_t>(row);
  store.names[k] = fields.identifier.view();
  if (samePart) {
    store.names[k] = split.nextName;
  } else {
    split.parts = 1;
  }
  const Text<6> identifier = fields.identifier;
  const std::int32_t year = restartYear != 0 ? restartYear : fields.year;
  store.first[k] = year;
  store.npts[k] = 0;
  Array1<float, seriesCapacity>& values = store.y(k);
  std::array<std::int32_t, seriesCapacity>& depths = tables.depth[k - 1];
  bool capacityWarned = false;
  PairsPassed passed;
  // The first line holds the pairs from the series' first year to the end
  // of its decade; each line after it a whole decade.
  std::int32_t slot = fields.slot;
  std::int32_t slotYear = year;  // the year of pair `slot` of the line
  std::int32_t nextYear = year;

  for (bool firstLine = true;; firstLine = false) {
    if (!firstLine) {
      const bool more = next_chronology_line(file, split, line, report);
      if (report.ended_early()) return true;
      if (!more) {
        if (passed.line != 0) {
          warn_on_chronology(store, row, Problem::values_passed_over, passed.line,
                             " has no end marker (9990 with sample depth 0) before the end of the file, and " +
                                 pairs_words(passed.from, passed.to, "its last line", passed.why) + ": not values",
                             report);
        } else {
          warn_on_chronology(store, row, Problem::end_marker_missing, line.number,
                             " has no end marker (9990 with sample depth 0) before the end of the file", report);
        }
        return true;
      }
      if (passed.line != 0) {
        warn_on_chronology(store, row, Problem::values_passed_over, passed.line,
                           ": " + pairs_words(passed.from, passed.to, "this line", passed.why) + ": not values",
                           report);
        passed.line = 0;
      }
      if (!decode_chronology_line(line, false, 0, fields, report)) return true;
      if (!fields.dated) {
        if (fields.badColumn == 0) {
          // Within a series: the line may be the next one's header, after a
          // missing end marker.
          stop_reading(report, Problem::chronology_unreadable, line.number, 0,
                       "error reading a chronology line: its identifier and year (columns 1 to 10) do not read, "
                       "and " + chronology_words(store, row, series_being_read(report)) +
                           " has had no end marker (9990 with sample depth 0) before it");
          return true;
        }
        warn_on_chronology(store, row, Problem::values_passed_over, line.number,
                           ": the identifier or year of this line holds " + fields.badWhat + " (column " +
                               std::to_string(fields.badColumn) + "): the line is passed over",
                           report);
        continue;
      }
      const bool other = !same_identifier(fields.identifier.view(), identifier.view());
      if (!capacityWarned && (other || fields.year != nextYear)) {
        end_chronology_at_line(store, row, fields, line.number, nextYear, other, split, report);
        split.ahead.push_back(line);
        return false;
      }
      slot = 0;
      slotYear = fields.year;
    }
    for (std::int32_t j = slot; j < 10; ++j) {
      const auto p = static_cast<std::size_t>(j);
      const std::int32_t pairYear = slotYear + (j - slot);
      if (j >= fields.usable || fields.blank[p]) {
        // Not a value: the series goes on at the next pair that is one.
        std::int32_t next = j;
        while (next < fields.usable && fields.blank[static_cast<std::size_t>(next)]) ++next;
        const std::string why = j >= fields.usable ? "not to be read from its columns (column " +
                                                         std::to_string(fields.badColumn) + " holds " +
                                                         fields.badWhat + ")"
                                                   : "blank";
        if (next >= fields.usable || next >= 10) {
          passed = {line.number, pairYear, slotYear + (9 - slot), why};
          nextYear = pairYear;
          break;
        }
        const std::int32_t resumeYear = slotYear + (next - slot);
        const auto q = static_cast<std::size_t>(next);
        if (is_end_marker(fields.index[q], fields.depth[q])) {
          warn_on_chronology(store, row, Problem::values_passed_over, line.number,
                             ": " + pairs_words(pairYear, resumeYear - 1, "this line", why) + ": not values",
                             report);
          return false;
        }
        split.continues = true;
        split.sameSeries = true;
        split.parts += 1;
        split.nextName = part_name(identifier.view(), split.parts);
        split.restartYear = resumeYear;
        warn_on_chronology(store, row, Problem::values_passed_over, line.number,
                           ": " + pairs_words(pairYear, resumeYear - 1, "this line", why) + ": not values; the values from " + std::to_string(resumeYear) +
                               " on are series " + std::to_string(series_being_read(report) + 1) + " " +
                               quoted_name(split.nextName.view()),
                           report);
        split.ahead.push_back(line);
        return false;
      }
      if (is_end_marker(fields.index[p], fields.depth[p])) return false;
      std::int32_t& n = store.npts[k];
      if (n < seriesCapacity) {
        n += 1;
        values[n] = fields.index[p];
        depths[static_cast<std::size_t>(n) - 1] = fields.depth[p];
      } else if (!capacityWarned) {
        warn_series_too_long(report, line.number, series_being_read(report));
        capacityWarned = true;
      }
      nextYear = pairYear + 1;
    }
    if (passed.line == 0 && fields.endsAfter) return false;
  }
}

}  // namespace

namespace {

// A series that `trrw` ended at a line that does not continue it: kept
// back until an end marker tells its units.
struct OpenSeries {
  SeriesName name;
  std::int32_t first = 0;
  std::int32_t number = 0;  // in the file, from 1
  std::int32_t line = 0;    // its first decade line
  std::vector<float> values;
};

// The decade ring-width loop: one `trrw` call a series to the end of the
// data. Without a sink, the series from tables.firstKept on go into the
// store as far as it holds them; with one, each goes into row 1 and on to
// the sink. A series ended at a gap or at another identifier waits for the
// next end marker, whose units it takes; one that no marker follows is
// missing, and said so.
ReadReport ring_width_reading(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables, const SeriesSink* sink) {
  ReadReport report;
  store.kind = "mr";
  store.nser = 1;
  tables.moreSeries = false;
  tables.trrw.continues = false;
  tables.trrw.parts = 1;
  tables.trrw.restartField = 0;
  const std::int32_t firstKept = sink != nullptr ? 1 : std::max(tables.firstKept, 1);
  std::int32_t status = 0;
  std::int32_t handed = 0;
  bool tooMany = false;
  std::vector<OpenSeries> waiting;
  const auto keep = [&](const SeriesName& name, std::int32_t first, std::int32_t number, const float* values,
                        std::int32_t count) {
    if (number < firstKept) return;
    if (store.nser > storeSeriesCapacity) {
      tooMany = true;
      return;
    }
    const std::int32_t k = store.nser;
    store.names[k] = name.view();
    store.first[k] = first;
    store.npts[k] = count;
    store.last[k] = first + count - 1;
    for (std::int32_t i = 1; i <= count; ++i) store.y(k)[i] = values[i - 1];
    if (sink != nullptr) {
      (*sink)(store, k);
      ++handed;
    } else {
      ++store.nser;
    }
  };
  for (;;) {
    SeriesName name;
    std::int32_t first = 0;
    std::int32_t count = 0;
    trrw(name, first, count, tables.decadeBuffer, status, file, tables, report);
    if (report.ended_early()) break;
    if (status == endOfData || count < 0) break;  // the end of the file ends the data
    if (status <= 0) continue;
    report.seriesInFile = series_being_read(report);
    const float* values = tables.decadeBuffer.data();
    if (tables.trrw.open) {
      OpenSeries& w = waiting.emplace_back();
      w.name = name;
      w.first = first;
      w.number = report.seriesInFile;
      w.line = report.diagnostics.empty() ? 0 : report.diagnostics.back().line;
      w.values.assign(values, values + count);
      continue;
    }
    for (OpenSeries& w : waiting) {
      if (tables.trrw.thousandths) {
        for (float& v : w.values) v *= 0.1f;
      }
      keep(w.name, w.first, w.number, w.values.data(), static_cast<std::int32_t>(w.values.size()));
    }
    waiting.clear();
    keep(name, first, report.seriesInFile, values, count);
  }
  // A reading that stopped ends with the reason: nothing is added after it.
  if (report.ended_early()) waiting.clear();
  for (const OpenSeries& w : waiting) {
    ReadDiagnostic& d = add_diagnostic(
        report, Problem::series_lost, Severity::warning, w.line, 0,
        "series " + std::to_string(w.number) + " " + quoted_name(w.name.view()) +
            " has no end marker (999 or -9999) after it before the end of the file, so the units of its values "
            "are not known: the series is missing");
    d.series = w.number;
    d.name = w.name.view();
  }
  if (sink != nullptr) {
    store.nser = 0;
    report.seriesKept = handed;
    return report;
  }
  --store.nser;
  if (tooMany && !report.ended_early()) warn_too_many_series(report, 0, storeSeriesCapacity);
  tables.moreSeries = tooMany;
  report.moreSeries = tooMany;
  report.seriesKept = store.nser;
  return report;
}

// The chronology loop, kept or handed on as the ring-width loop does.
ReadReport chronology_reading(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables, const SeriesSink* sink) {
  ReadReport report;
  store.kind = "ir";
  store.nser = 1;
  tables.moreSeries = false;
  std::int32_t before = sink != nullptr ? 0 : std::max(tables.firstKept, 1) - 1;  // series still to read past
  std::int32_t handed = 0;
  ChronologySplit split;
  for (;;) {
    bool begun = false;
    const bool atEnd = read_checked_chronology(store, tables, file, report, begun, split);
    if (report.ended_early()) break;
    if (begun && store.nser <= storeSeriesCapacity) {
      report.seriesInFile = series_being_read(report);
      if (before > 0) {
        --before;  // its row is read into again
      } else {
        store.last[store.nser] = store.npts[store.nser] + store.first[store.nser] - 1;
        if (sink != nullptr) {
          (*sink)(store, store.nser);
          ++handed;
        } else {
          ++store.nser;
        }
      }
    }
    if (atEnd) break;
  }
  if (sink != nullptr) {
    store.nser = 0;
    report.seriesKept = handed;
    return report;
  }
  --store.nser;
  report.moreSeries = tables.moreSeries;
  report.seriesKept = store.nser;
  return report;
}

}  // namespace

ReadReport read_ring_width_file(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables) {
  return ring_width_reading(file, store, tables, nullptr);
}

ReadReport read_chronology_file(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables) {
  return chronology_reading(file, store, tables, nullptr);
}

ReadReport stream_ring_width_file(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables,
                                  const SeriesSink& sink) {
  return ring_width_reading(file, store, tables, &sink);
}

ReadReport stream_chronology_file(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables,
                                  const SeriesSink& sink) {
  return chronology_reading(file, store, tables, &sink);
}

}  // namespace varnelo
