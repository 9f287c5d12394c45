// What the data-file readers are told and what they tell back: the answers
// of each layout's questions, and the report of one reading (how it ended,
// how many series it kept, and every problem met, with its line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/shared_records.hpp"
#include "records/text.hpp"

namespace varnelo {

// Answers of the layouts that ask questions. The ring-width, chronology and
// single-column layouts ask none.
struct TwoColumnAnswers {
  std::int32_t linesToSkip = 0;  // 0..99
};

struct MultiColumnAnswers {
  std::int32_t linesToSkip = 0;  // 0..99
  std::int32_t columns = 2;      // 2..11, the year column included
  Text<8> filler;                // the token of a missing value, as typed
};

struct MonthlyAnswers {
  std::int32_t linesToSkip = 0;       // 0..99
  std::int32_t variablesPerLine = 1;  // 1..99
  float multiplier = 1.0f;            // finite
};

struct RowAnswers {
  std::int32_t linesToSkip = 0;  // 0..99
  Text<40> format;               // the row format, in parentheses
  std::int32_t columns = 0;      // 0..10
};

// How the block layouts (two columns, monthly, rows) treat a row that does
// not read but plainly continues its block: it starts with the year after
// the row before it, or (two columns) is two items, the first a number.
enum class BadRows : std::uint8_t {
  end_block,  // the block ends and the row is read as the next header (the dialogue)
  pass_over,  // the row is passed over with a warning and the block goes on (the command line)
};

// The answers for any layout: only the record of the layout read is used.
struct LayoutAnswers {
  TwoColumnAnswers twoColumn;
  MultiColumnAnswers multiColumn;
  MonthlyAnswers monthly;
  RowAnswers rows;
  BadRows badRows = BadRows::end_block;
  // A UTF-8 byte order mark at the start of the file is passed over (the
  // command line and the module) rather than read as text of the first line.
  bool skipByteOrderMark = false;
};

// How a reading ended.
enum class ReadStatus : std::uint8_t {
  read,             // the file was read to its end
  stopped,          // the reader gave up on data it cannot read (the last diagnostic)
  unreadable_line,  // a line met a condition the layout has no answer for (the last diagnostic)
  cannot_open,      // the file could not be opened
  answers_refused,  // an answer lies outside what the layout takes (the last diagnostic)
};

// Each kind of problem a reader reports.
enum class Problem : std::uint8_t {
  // A line of a decade file that is not data, shown as a title line.
  text_line,
  // A decade line whose name and year read, but not all of its values;
  // shown as a title line too.
  unreadable_values,
  // A row that does not read although it continues its series: passed
  // over (the block layouts with BadRows::pass_over; a decade line without
  // its year inside a series).
  row_passed_over,
  // A series whose values no longer match its years from `line` on (a
  // decade line missing or out of place, a row passed over): the values
  // after it would be misdated.
  dating_lost,
  // A decade line that does not continue its series (a gap in the years,
  // or another identifier where the end marker is missing): the series
  // ends before it and the line begins the next one.
  series_split,
  // Decade lines that could not be read, of an identifier that no line
  // read for: the whole series is missing.
  series_lost,
  // The values of a self-described decade block cannot be read, or the
  // file ends among them.
  block_values_unreadable,
  block_values_cut_short,
  // Capacity: more series than the store keeps (`count` of them), or a
  // series longer than its 50000 values.
  too_many_series,
  series_too_long,
  // Stops.
  too_many_text_lines,      // more than 25 lines that are not data in one series
  series_name_unreadable,   // single column: the name line of a block
  first_year_unreadable,    // single column: the first-year line of a block
  value_token_unreadable,   // multiple columns: a value that is not a number nor the filler
  year_token_unreadable,    // multiple columns: the year of a series' first value
  chronology_unreadable,    // a chronology line that does not decode
  unreadable_line,          // a condition the layout has no answer for
  answer_refused,           // an answer the layout cannot take
  // Chronologies: lines where the header lines of a series are due that
  // read as its data lines, and are read as such.
  header_line_is_data,
  // Values the columns do not give (blank pairs, fields holding a tab, NUL
  // byte or what is not a plain number), or a line without its identifier
  // and year: passed over, the series split or ended there.
  values_passed_over,
  // A chronology that the end of the file ends without its end marker.
  end_marker_missing,
  // Multiple columns read as the layout is described (the dialogue): a
  // series whose rows' years do not follow on, its values being dated by
  // their count from its first year.
  years_closed_up,
};

// How much a problem matters to a reading of the whole file.
enum class Severity : std::uint8_t {
  note,     // nothing is lost (a title line)
  warning,  // data were left out or could not be read; the reading went on
  error,    // the reading stopped, or an answer was refused
};

struct ReadDiagnostic {
  Problem problem = Problem::text_line;
  Severity severity = Severity::note;
  std::int32_t line = 0;    // line of the file, from 1; 0 when none is to blame
  std::int32_t column = 0;  // column of that line, from 1; 0 when not known
  std::string message;      // what was wrong, in plain words
  // Series of the file read to their end before this was found, so that a
  // listing of the series can put the diagnostic in its place.
  std::int32_t seriesBefore = 0;
  // Details for the dialogue's own wording.
  std::int32_t series = 0;  // the series concerned, numbered in the file from 1
  SeriesName name;          // its name as read
  Text<80> text;            // the line shown (title lines)
  std::int32_t count = 0;   // title lines of this series so far; series kept
  std::string detail;       // the engine's account of an unreadable line
  // The series `series` cannot be analysed as read: values of it were lost
  // or are misdated. For dating_lost, `lastYear` is the year (row number)
  // of its last value as the file dates it, which a count of its values no
  // longer gives.
  bool seriesUnusable = false;
  std::int32_t lastYear = 0;
};

struct ReadReport {
  ReadStatus status = ReadStatus::read;
  std::int32_t seriesKept = 0;    // series in the store (store.nser)
  std::int32_t seriesInFile = 0;  // series met in the file, kept or not
  bool moreSeries = false;        // series beyond those kept follow
  std::vector<ReadDiagnostic> diagnostics;
  // Names a reader took from the file for the series it kept, by store row
  // (index 0 for row 1), where they differ from the store's names (which
  // hold 8 characters): the monthly blocks' headings in a whole-file
  // reading. An empty entry, or none, leaves the store's name.
  std::vector<std::string> headingNames;

  bool ended_early() const { return status != ReadStatus::read; }
  // The diagnostic that ended the reading (the last one), when it ended early.
  const ReadDiagnostic* reason() const {
    return ended_early() && !diagnostics.empty() ? &diagnostics.back() : nullptr;
  }
};

}  // namespace varnelo
