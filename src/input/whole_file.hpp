// Every series of a data file, read with the layout's reader in groups of
// what the series store holds, so that a file of any number of series is
// read whole; the layouts by name and the answers each one needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/read_report.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// The answers the data-file readers ask for, as the layout needs them.
struct ReaderAnswers {
  std::optional<std::int32_t> skip;     // lines to skip at the top (layouts 4 to 7)
  std::optional<std::int32_t> columns;  // columns (5), variables per line (6), columns to read (7)
  std::optional<std::string> filler;    // the token of a missing value (5)
  std::optional<float> multiplier;      // the rescaling factor (6)
  std::optional<std::string> format;    // the row format (7)
};

// One series of the file as the series selection would build it.
struct FileSeries {
  std::string file;         // the data file, as the caller names it
  std::int32_t fileNumber = 1;  // the place of that file among the run's files, from 1
  // The subfolder of its figures and plot-data files: empty in a run of
  // one file, otherwise named after its file.
  std::string folder;
  std::int32_t number = 0;  // place in the file, from 1
  std::string name;         // the reader's name, trailing blanks removed
  std::int32_t first = 0;   // first and last year (or time value)
  std::int32_t last = 0;
  std::int32_t count = 0;   // values kept (at most the 50000 of a series)
  float dt = 0.0f;          // mean spacing of the time values, summed in 32-bit
  std::vector<float> values;
  // Why the series is not analysed, when the reading lost or misdated some
  // of its values (empty otherwise); `last` is then the year of its last
  // value as the file dates it.
  std::string refusal;
};

// How a reading ended.
enum class ReadOutcome : std::uint8_t {
  read,         // every series is in (warnings, if any, say what was passed over)
  no_series,    // the layout finds no series in the file
  stopped,      // data the reader cannot read: the file is not analysed
  cannot_open,  // the file cannot be opened
  unplaced,     // the automatic layout finds no layout that fits the file
};

// How a front end names itself and its choices in the lines of a reading:
// "varnelo analyse" and "--layout" on the command line.
struct ReadingVoice {
  std::string_view caller = "varnelo analyse";  // heads the lines that name no place in the file
  std::string_view layoutOption = "--layout";   // how the user gives a layout
  // How the user gives a reader's answer (skip, columns, filler, multiplier,
  // format): the command line's "--" before the word, the module's "=" after.
  std::string_view answerBefore = "--";
  std::string_view answerAfter = "";
};

// A layout as the command line names it: 1..7, heidelberg, csv, or auto (0).
std::string layout_name(std::int32_t layout);

// The layout named `text`: 1..7 or the format menu's entries by word
// (ring-widths, chronology, single, two-columns, columns, monthly, rows),
// heidelberg, csv, or auto (0). Empty when it names none.
std::optional<std::int32_t> parse_layout(std::string_view text);

// The first problem of the answers `given` for `layout` (each answer the
// layout needs must be given, no other, and each within its range), in the
// words of `voice`; empty when there is none.
std::string check_answers(std::int32_t layout, const ReaderAnswers& given, const ReadingVoice& voice = {});

// The reader's answers as the readers take them.
LayoutAnswers layout_answers(const ReaderAnswers& answers);

// A reader's diagnostic as one line of the error stream:
// "FILE:LINE: message", or "FILE: message" when no line is to blame;
// warnings say so after the place.
std::string diagnostic_line(const std::string& file, const ReadDiagnostic& d);

// Reads the whole file `file` in `layout` with `answers` into `series`
// (file order), using the caller's store and reader tables as the readers'
// storage. A row of a block layout that does not read is passed over rather
// than ending its series. The lines to show the user go to `messages`: the
// warnings of a file read (each thing passed over, with its line), or the
// one line that tells why the file was not read. A series whose values were
// lost or misdated gets its `refusal`. Layout 0 is the automatic layout:
// the file's content chooses the reader. Lines that tell without a loss
// (the layout found, a series name used twice) go to `notes` when it is
// given.
ReadOutcome read_whole_file(const std::string& file, std::int32_t layout, const ReaderAnswers& answers,
                            SeriesStore& store, ReaderTables& tables, std::vector<FileSeries>& series,
                            std::vector<std::string>& messages, std::vector<std::string>* notes = nullptr,
                            const ReadingVoice& voice = {});

}  // namespace varnelo
