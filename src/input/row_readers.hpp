// Readers of files made of blocks, each a header line followed by rows that
// begin with a year: monthly climate blocks (`rdmet`) and row-wise blocks
// read with a format the user gives (`rdrows`). Both read the data file open
// on `file` with the answers given, fill the store and return their report;
// they ask nothing and print nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/read_report.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Every block becomes one series of `variablesPerLine` values per row
// ("Cell___1", ...), scaled by the multiplier. Sets names, first, last,
// npts, nser and nvar of the store. `badRows` says what a row that starts
// with the next year but does not read does to its block. A row whose year
// is not the one after the row before it is reported: the series' values
// from there on would be misdated.
ReadReport rdmet(fio::FileUnit& file, const MonthlyAnswers& answers, SeriesStore& store,
                 ReaderTables& tables, BadRows badRows = BadRows::end_block);

// The row format picks `columns` columns (0 to 10) out of every row; all
// blocks join into one series per column ("Col____1", ...), numbered from 1.
// `badRows` as for rdmet; a row passed over leaves the rows after it
// misnumbered, which is reported.
ReadReport rdrows(fio::FileUnit& file, const RowAnswers& answers, SeriesStore& store, ReaderTables& tables,
                  BadRows badRows = BadRows::end_block);

// Why a row format cannot read rows (empty when it can): it does not parse,
// or has nothing to read a value with.
std::string row_format_problem(const fio::Format& format);

// A series name from an 8-character template whose last characters are
// replaced by `number` (1 to 999): ("Cell____", 12) gives "Cell__12".
SeriesName numbered_name(std::string_view templ, std::int32_t number);

}  // namespace varnelo
