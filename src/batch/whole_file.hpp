// The command line's reading of a whole data file: the input library's
// reading, with the file, layout and answers that the options give.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_options.hpp"
#include "input/whole_file.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo::batch {

using varnelo::FileSeries;
using varnelo::layout_name;
using varnelo::ReaderAnswers;
using varnelo::ReadOutcome;
using varnelo::read_whole_file;

// Reads `options.file` in `options.layout` with `options.answers`, as
// varnelo::read_whole_file does.
inline ReadOutcome read_whole_file(const BatchOptions& options, SeriesStore& store, ReaderTables& tables,
                                   std::vector<FileSeries>& series, std::vector<std::string>& messages,
                                   std::vector<std::string>* notes = nullptr) {
  return varnelo::read_whole_file(options.file, options.layout, options.answers, store, tables, series, messages,
                                  notes);
}

}  // namespace varnelo::batch
