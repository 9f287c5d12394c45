// The seven layouts of data files the program reads, each with its reader.
// The layout's number is the key: the dialogue's table of menu lines, help
// screens and questions (dialogue/layout_dialogue) uses the same numbers.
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
  std::int32_t number;  // the layout's number, 1..7 (its format-menu answer)
  // Reads the whole file open on `file` into the store with the answers;
  // store.nser is the number of series found. Asks and prints nothing.
  ReadReport (*read)(fio::FileUnit& file, const LayoutAnswers& answers, SeriesStore& store,
                     ReaderTables& tables);
};

// The layouts in order of their numbers.
std::span<const Layout> layouts();

// The layout numbered `number`, or nullptr when the number names none.
const Layout* find_layout(std::int32_t number);

// Reads the file at `path` in layout `layout` (1..7) with `answers`: the
// file is opened, read to its end (or to where its reader stops) and
// closed. Sets store.layout; the report's status is cannot_open when the
// file cannot be opened, answers_refused when the layout is not one of the
// seven.
ReadReport read_layout_file(std::int32_t layout, std::string_view path, const LayoutAnswers& answers,
                            SeriesStore& store, ReaderTables& tables);

}  // namespace varnelo
