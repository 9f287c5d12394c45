// The seven layouts of data files the program reads, listed once: the
// format menu, the format help, the questions and the choice of reader all
// come from this table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/read_report.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

struct Layout {
  std::int32_t answer;                 // the format-menu answer, 1..7
  std::string_view formatMenuLine;     // its line of the format menu
  std::string_view helpMenuLine;       // its line of the help menu
  void (*showHelp)(fio::Unit& console);                  // its help screen, with the pause after it
  // Asks the layout's questions on the console.
  void (*ask)(fio::Unit& console, LayoutAnswers& answers);
  // Reads the whole file open on `file` into the store with the answers;
  // store.nser is the number of series found. Asks and prints nothing.
  ReadReport (*read)(fio::FileUnit& file, const LayoutAnswers& answers, SeriesStore& store,
                     ReaderTables& tables);
  // The ring-width layout says "error reading data" itself when it finds
  // nothing, and lets the user try again without a pause.
  bool ownNoSeriesWarning;
  // The chronology layout reports how many series it read.
  bool reportsSeriesCount;
};

// The layouts in menu order.
std::span<const Layout> layouts();

// The layout of a menu answer, or nullptr when the answer names none.
const Layout* find_layout(std::int32_t answer);

// Reads the file at `path` in layout `layout` (1..7) with `answers`: the
// file is opened, read to its end (or to where its reader stops) and
// closed. Sets store.layout; the report's status is cannot_open when the
// file cannot be opened, answers_refused when the layout is not one of the
// seven.
ReadReport read_layout_file(std::int32_t layout, std::string_view path, const LayoutAnswers& answers,
                            SeriesStore& store, ReaderTables& tables);

}  // namespace varnelo
