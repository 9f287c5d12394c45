// The seven layouts of data files the program reads, listed once: the
// format menu, the format help and the choice of reader all come from this
// table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

struct Layout {
  std::int32_t answer;                 // the format-menu answer, 1..7
  std::string_view formatMenuLine;     // its line of the format menu
  std::string_view helpMenuLine;       // its line of the help menu
  void (*showHelp)();                  // its help screen, with the pause after it
  // Reads the whole file on `unit` into the store; store.nser is the number
  // of series found.
  void (*read)(int unit, SeriesStore& store, ReaderTables& tables);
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

}  // namespace varnelo
