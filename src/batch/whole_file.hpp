// Every series of a data file, read with the layout's reader in groups of
// what the series store holds, so that a file of any number of series is
// read whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_options.hpp"
#include "input/read_report.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo::batch {

// One series of the file as the series selection would build it.
struct FileSeries {
  std::string file;         // the data file, as the command line names it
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

// A layout as the command line names it: 1..7, heidelberg, csv, or auto (0).
std::string layout_name(std::int32_t layout);

// The reader's answers from the command line, as the readers take them.
LayoutAnswers layout_answers(const ReaderAnswers& answers);

// A reader's diagnostic as one line of the error stream:
// "FILE:LINE: message", or "FILE: message" when no line is to blame;
// warnings say so after the place.
std::string diagnostic_line(const std::string& file, const ReadDiagnostic& d);

// Reads the whole file `options.file` in `options.layout` with the answers
// `options.answers` into `series` (file order), using the session's store
// and reader tables as the readers' storage. A row of a block layout that
// does not read is passed over rather than ending its series. The lines to
// show on the error stream go to `messages`: the warnings of a file read
// (each thing passed over, with its line), or the one line that tells why
// the file was not read. A series whose values were lost or misdated gets
// its `refusal`. Layout 0 is the automatic layout: the file's content
// chooses the reader. Lines that tell without a loss (the layout found, a
// series name used twice) go to `notes` when it is given.
ReadOutcome read_whole_file(const BatchOptions& options, SeriesStore& store, ReaderTables& tables,
                            std::vector<FileSeries>& series, std::vector<std::string>& messages,
                            std::vector<std::string>* notes = nullptr);

}  // namespace varnelo::batch
