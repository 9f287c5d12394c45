// What the data-file readers share: skipping the lines at the top of a
// file, and the entries of the reading's report (warnings, stops, lines
// with a condition no reader expects, answers out of range).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/read_report.hpp"

namespace varnelo {

// Passes over `lines` records of `file`; the end of the file simply stops
// the skipping (the reading that follows meets it again).
void skip_lines(fio::FileUnit& file, std::int32_t lines);

// Adds a diagnostic found on `line` (column `column`, 0 if not known) after
// the series the report has counted so far, and returns it for its details.
ReadDiagnostic& add_diagnostic(ReadReport& report, Problem problem, Severity severity, std::int32_t line,
                               std::int32_t column, std::string message);

// The reading stops with `problem`: added as a diagnostic (an error), and
// the report's status says so.
ReadDiagnostic& stop_reading(ReadReport& report, Problem problem, std::int32_t line, std::int32_t column,
                             std::string message);

// The last read on `unit` met a condition the layout has no answer for:
// the reading ends there, and the report keeps the engine's account of it.
void stop_on_unreadable_line(ReadReport& report, const fio::Unit& unit, std::int32_t line);

// The file holds more series than the store keeps (`kept` of them).
void warn_too_many_series(ReadReport& report, std::int32_t line, std::int32_t kept);

// Series `series` of the file (0: every series read) is longer than the
// store's 50000 values.
void warn_series_too_long(ReadReport& report, std::int32_t line, std::int32_t series);

// Checks one answer; false (with the report ended) when it lies outside lo..hi.
bool answer_in_range(ReadReport& report, std::string_view what, std::int32_t answer, std::int32_t lo,
                     std::int32_t hi);

// A name as a message quotes it: without its trailing blanks, in quotes.
std::string quoted_name(std::string_view name);

// The column of the failing value of the last read on `unit`, as a report
// keeps it (0 when not known).
std::int32_t condition_column(const fio::Unit& unit);

// `text` with every byte that is not printable ASCII (control bytes, NUL,
// 0x7F to 0xFF) written as \xNN, so that a message quoting a data file
// shows what the file holds; printable text comes back unchanged.
std::string printable(std::string_view text);

// `text` as the tables, the report and the figure titles write a name:
// unchanged when it is valid UTF-8 without control bytes (NUL, 0x01 to
// 0x1F, 0x7F), otherwise `printable(text)`, as standard error shows it.
std::string shown_name(std::string_view text);

// The line that a failed read on `file` ended on, read again as text (its
// first 120 characters); the file then stands after it, as after the read.
fio::Text<120> failed_line(fio::FileUnit& file);

// Whether a row that does not read still plainly belongs to its block: its
// first item, read list-directed, is the integer `nextYear`.
bool starts_with_year(std::string_view line, std::int64_t nextYear);


// The name of part `part` of a series named `name` (the parts a break in
// its years splits it into): the name, without blanks around it, with
// "_<part>" after it, cut to leave room within the 8 characters of a name.
SeriesName part_name(std::string_view name, std::int32_t part);

}  // namespace varnelo
