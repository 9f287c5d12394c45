// The report entries and the line skipping that every data-file reader uses.
#include "input/reader_support.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "records/shared_records.hpp"

namespace varnelo {

using fio::In;

// Each pass reads one record as text into a one-character field and throws it away. Any outcome
// but ok, such as the end of the file, ends the loop quietly. A count of zero or less skips
// nothing.
void skip_lines(fio::FileUnit& file, std::int32_t lines) {
  for (std::int32_t i = 0; i < lines; ++i) {
    Text<1> ignored;
    if (fio::read_formatted(file, "(a)", {In(ignored)}, fio::Handles::both) != fio::Outcome::ok) return;
  }
}

// seriesBefore is the report's seriesInFile at this moment, so a reader must count a finished
// series before it reports what follows it. The returned reference lies inside the vector, so it
// holds only until the next diagnostic is added.
ReadDiagnostic& add_diagnostic(ReadReport& report, Problem problem, Severity severity, std::int32_t line,
                               std::int32_t column, std::string message) {
  ReadDiagnostic& d = report.diagnostics.emplace_back();
  d.problem = problem;
  d.severity = severity;
  d.line = line;
  d.column = column;
  d.message = std::move(message);
  d.seriesBefore = report.seriesInFile;
  return d;
}

ReadDiagnostic& stop_reading(ReadReport& report, Problem problem, std::int32_t line, std::int32_t column,
                             std::string message) {
  report.status = ReadStatus::stopped;
  return add_diagnostic(report, problem, Severity::error, line, column, std::move(message));
}

// The condition "end of file" is put in plain words; any other condition is quoted. In both cases
// the raw condition text goes in detail. The status is unreadable_line, not stopped.
void stop_on_unreadable_line(ReadReport& report, const fio::Unit& unit, std::int32_t line) {
  const std::string& problem = unit.condition_problem();
  ReadDiagnostic& d =
      add_diagnostic(report, Problem::unreadable_line, Severity::error, line, condition_column(unit),
                     problem == "end of file" ? "the file ends unexpectedly" : "cannot read the line: " + problem);
  d.detail = problem;
  report.status = ReadStatus::unreadable_line;
}

// For example, with kept = 500 the message reads "more than 500 series; only the first 500 are
// kept", and the diagnostic's count holds 500.
void warn_too_many_series(ReadReport& report, std::int32_t line, std::int32_t kept) {
  const std::string n = std::to_string(kept);
  add_diagnostic(report, Problem::too_many_series, Severity::warning, line, 0,
                 "the file holds more than " + n + " series; only the first " + n + " are kept")
      .count = kept;
}

void warn_series_too_long(ReadReport& report, std::int32_t line, std::int32_t series) {
  // Series 3 gives "series 3 holds"; series 0 gives "the series hold".
  const std::string which = series > 0 ? "series " + std::to_string(series) + " holds" : "the series hold";
  add_diagnostic(report, Problem::series_too_long, Severity::warning, line, 0,
                 which + " more than " + std::to_string(seriesCapacity) + " values; the values beyond are skipped")
      .series = series;
}

// Both bounds are inclusive; for example, 100 with lo 0 and hi 99 is refused. Line and column are
// 0 because no line of the file is to blame.
bool answer_in_range(ReadReport& report, std::string_view what, std::int32_t answer, std::int32_t lo,
                     std::int32_t hi) {
  if (answer >= lo && answer <= hi) return true;
  report.status = ReadStatus::answers_refused;
  add_diagnostic(report, Problem::answer_refused, Severity::error, 0, 0,
                 std::string(what) + " must be between " + std::to_string(lo) + " and " + std::to_string(hi));
  return false;
}

std::string quoted_name(std::string_view name) {
  std::string_view s = fio::trim_right(name);
  const std::size_t start = s.find_first_not_of(' ');
  // Only leading spaces are stripped. An all-blank name gives a pair of empty quotes.
  s = start == std::string_view::npos ? std::string_view() : s.substr(start);
  return '"' + printable(s) + '"';
}

std::string printable(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Any other byte becomes four characters, with its high nibble first: a tab gives \x09 and
    // byte 0xE9 gives \xE9.
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 0x0F];
    }
  }
  return shown;
}

namespace {

// Whether `text` is valid UTF-8 (no overlong form, surrogate or code point
// above U+10FFFF) holding no control byte.
bool clean_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A control byte or DEL is refused at once, even though it is valid UTF-8.
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // Lead bytes C0 and C1 could only start overlong forms. Continuation bytes 80..BF standing
    // alone and bytes F5..FF start nothing, so all of these fall to the last branch.
    if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
      code = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      code = byte & 0x0Fu;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      code = byte & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Each length has a smallest code it may carry. For example, E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong. F4 90 80 80 decodes above 0x10FFFF and is refused too.
    const std::uint32_t least = length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u;
    if (code < least || code > 0x10FFFFu || (code >= 0xD800u && code <= 0xDFFFu)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string shown_name(std::string_view text) {
  return clean_utf8(text) ? std::string(text) : printable(text);
}

fio::Text<120> failed_line(fio::FileUnit& file) {
  fio::Text<120> line;
  // The read goes back one record and reads it again as text. Its outcome is not checked, and text
  // beyond 120 characters is cut off.
  file.backspace();
  fio::read_formatted(file, "(a)", {In(line)}, fio::Handles::both);
  return line;
}

bool starts_with_year(std::string_view line, std::int64_t nextYear) {
  std::int32_t year = 0;
  fio::InternalUnit record(line);
  // nextYear is 64-bit, so a nextYear outside the 32-bit range never matches a year that reads.
  // For example, "1951 0.8" matches 1951 but not 1952.
  return fio::read_list(record, {In(year)}, fio::Handles::both) == fio::Outcome::ok && year == nextYear;
}

std::int32_t condition_column(const fio::Unit& unit) {
  // The engine's column is clamped to the largest 32-bit value rather than wrapped.
  return static_cast<std::int32_t>(
      std::min<std::size_t>(unit.condition_column(), std::numeric_limits<std::int32_t>::max()));
}

SeriesName part_name(std::string_view name, std::int32_t part) {
  std::string suffix = std::to_string(part);
  suffix.insert(suffix.begin(), '_');
  const std::size_t start = name.find_first_not_of(' ');
  std::string base = start == std::string_view::npos ? std::string() : std::string(fio::trim_right(name.substr(start)));
  // With a name length of 8, "ABCDEFGH" part 2 gives suffix "_2", room 6 and the result
  // "ABCDEF_2"; "AB" part 2 gives "AB_2".
  const std::size_t room = static_cast<std::size_t>(seriesNameLength) - std::min<std::size_t>(suffix.size(), 7);
  if (base.size() > room) base.resize(room);
  SeriesName result;
  result = base + suffix;
  return result;
}

}  // namespace varnelo
