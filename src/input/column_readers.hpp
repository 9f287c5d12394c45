// Readers of the three plain-text column layouts: one column of series
// blocks, pairs of time/value columns, and a year column followed by series
// columns padded with a filler token.
//
// Each reader reads the file open on `file` with the answers given, leaves
// it open, and returns its report; it asks nothing and prints nothing.
// Series, pairs, values or lines beyond what the store holds are read past
// and reported in one warning each.
#pragma once

#include "formatted_io/formatted_io.hpp"
#include "input/read_report.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Single column: blocks of a name line, a first-year line and one value per
// line. Fills y, names, first, last, npts and nser. An unreadable name or
// first-year line stops the reading. With BadRows::pass_over every line is
// checked whole: a line that is not one number nor the next name is passed
// over with a warning, and its series is not analysed (its values are dated
// by their places).
ReadReport rd1col(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables,
                  BadRows badRows = BadRows::end_block);

// Two columns: after the lines to skip, blocks of a heading line and
// time/value pairs. Pair j uses store rows 2j-1 (time) and 2j (value); nser,
// npts, first and last count pairs. With BadRows::pass_over every line is
// checked whole: a line that is not two plain numbers nor a heading is
// passed over with a warning, and a time that does not increase keeps its
// series from being analysed.
ReadReport rd2col(fio::FileUnit& file, const TwoColumnAnswers& answers, SeriesStore& store,
                  ReaderTables& tables, BadRows badRows = BadRows::end_block);

// Multiple columns: a heading line and rows of a year followed by one value
// per series, a filler token marking missing values. Sets nser to the number
// of COLUMNS including the year column; the caller subtracts 1. The file's
// tokens go through the token table in `tables`. A value that is neither a
// number nor the filler stops the reading. With BadRows::pass_over each
// value keeps the year of its row: a row not read whole is passed over with
// a warning, and a series whose years break is split there into parts
// named _2, _3, ... (numbered in file order, kept from tables.firstKept on).
ReadReport rdmcol(fio::FileUnit& file, const MultiColumnAnswers& answers, SeriesStore& store,
                  ReaderTables& tables, BadRows badRows = BadRows::end_block);

}  // namespace varnelo
