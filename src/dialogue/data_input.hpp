// The data-input dialogue: the format menu, the layout's questions, its
// reader and report, the series selection and the listing of the chosen
// series.
#pragma once

#include <string_view>

#include "dialogue/layout_dialogue.hpp"
#include "formatted_io/formatted_io.hpp"
#include "input/layouts.hpp"
#include "input/read_report.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Asks on `console` for the layout of `fileName` (as typed, whole; trailing
// blanks are not part of it), reads it on a file unit
// numbered `unit` into the series store `store` (with the readers' tables),
// lets the user choose one series and fills `series` with it. With
// `reselect` = 1 the file is not read again: the dialogue starts at the
// series selection. `reselect` is 0 on return.
void setup(fio::ConsoleUnit& console, int unit, std::string_view fileName, int capacity, TimeSeries& series,
           int& reselect, SeriesStore& store, ReaderTables& tables);

// One reading of the dialogue: the questions of the layout on `console`,
// its reader on the open `file`, and the report told on the console (a
// reading that stops ends the program there). `dialogue` and `layout` are
// the two tables' entries of the same layout. Returns the report.
ReadReport read_with_dialogue(fio::Unit& console, const LayoutDialogue& dialogue, const Layout& layout,
                              fio::FileUnit& file, SeriesStore& store, ReaderTables& tables);

}  // namespace varnelo
