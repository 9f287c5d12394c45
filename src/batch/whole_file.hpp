// Every series of a data file, read with the layout's reader: the decade
// layouts one series a call, the others in groups of what the series store
// holds, so that a file of any number of series is read whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_options.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo::batch {

// One series of the file as the series selection would build it.
struct FileSeries {
  std::int32_t number = 0;  // place in the file, from 1
  std::string name;         // the reader's name, trailing blanks removed
  std::int32_t first = 0;   // first and last year (or time value)
  std::int32_t last = 0;
  std::int32_t count = 0;   // values kept (at most the 50000 of a series)
  float dt = 0.0f;          // mean spacing of the time values, summed in 32-bit
  std::vector<float> values;
};

// How a reading ended.
enum class ReadOutcome : std::uint8_t { read, no_series };

// Reads the whole file `options.file` in `options.layout`, answering the
// reader's questions from `options.answers`, into `series` (file order).
// Uses the session's store and reader tables as the readers' storage, and
// the console: the reader's console lines are kept aside, and those that
// warn are returned in `warnings`. A reader that stops on data it cannot
// read ends the program with one line on the error stream and exit status 2.
ReadOutcome read_whole_file(const BatchOptions& options, SeriesStore& store, ReaderTables& tables,
                            std::vector<FileSeries>& series, std::vector<std::string>& warnings);

// The lines a reader is answered with, one answer a line, in the order of
// its questions (lines to skip, then columns or values per line, then the
// filler, the multiplier or the format), with a few empty lines after them
// for any pause.
std::string reader_answer_lines(std::int32_t layout, const ReaderAnswers& answers);

}  // namespace varnelo::batch
