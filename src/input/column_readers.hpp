// Readers of the three plain-text column layouts: one column of series
// blocks, pairs of time/value columns, and a year column followed by series
// columns padded with a filler token.
//
// Each reader is called with the data file open on `unit` and leaves it open.
// Series, pairs, values or lines beyond what the store holds are read past
// and reported in one console warning line each.
#pragma once

#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Single column: blocks of a name line, a first-year line and one value per
// line. Fills y, names, first, last, npts and nser; no prompts. An unreadable
// name or first-year line stops the program after a message and a pause.
void rd1col(int unit, SeriesStore& store, ReaderTables& tables);

// Two columns: after the lines the user skips, blocks of a heading line and
// time/value pairs. Pair j uses store rows 2j-1 (time) and 2j (value); nser,
// npts, first and last count pairs.
void rd2col(int unit, SeriesStore& store, ReaderTables& tables);

// Multiple columns: a heading line and rows of a year followed by one value
// per series, a filler token marking missing values. Sets nser to the number
// of COLUMNS including the year column; the caller subtracts 1. The file's
// tokens go through the token table in `tables`.
void rdmcol(int unit, SeriesStore& store, ReaderTables& tables);

}  // namespace varnelo
