// Readers of files made of blocks, each a header line followed by rows that
// begin with a year: monthly climate blocks (`rdmet`) and row-wise blocks
// read with a format the user types (`rdrows`). Both ask their questions on
// the console, read the data file open on `unit`, fill the store and always
// return normally.
#pragma once

#include <cstdint>
#include <string_view>

#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Every block becomes one series of `nvar` values per row ("Cell___1", ...),
// scaled by the multiplier the user gives. Sets names, first, last, npts,
// nser and nvar of the store.
void rdmet(int unit, SeriesStore& store, ReaderTables& tables);

// The user's format picks `ncol` columns (0 to 10) out of every row; all
// blocks join into one series per column ("Col____1", ...), numbered from 1.
void rdrows(int unit, SeriesStore& store, ReaderTables& tables);

// A series name from an 8-character template whose last characters are
// replaced by `number` (1 to 999): ("Cell____", 12) gives "Cell__12".
SeriesName numbered_name(std::string_view templ, std::int32_t number);

}  // namespace varnelo
