// The dialogue side of reading a data file: the questions each layout asks
// on the console, and the report of the reading told in the dialogue's
// words, with its pauses and stops.
#pragma once

#include <cstdint>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "input/read_report.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// One list-directed console line holding `line`.
void say(fio::Unit& console, std::string_view line);

// Writes the prompt under `promptFormat`, reads an integer under
// `answerFormat`, and asks again after the line `warning` until the answer
// lies in lo..hi.
std::int32_t ask_integer(fio::Unit& console, std::string_view promptFormat, std::string_view answerFormat,
                         std::int32_t lo, std::int32_t hi, std::string_view warning);

// The number of lines to skip at the top of the file, 0..99.
std::int32_t ask_lines_to_skip(fio::Unit& console);

// The questions of each layout, answered into `answers`.
void ask_nothing(fio::Unit& console, LayoutAnswers& answers);
void ask_two_column(fio::Unit& console, LayoutAnswers& answers);
void ask_multi_column(fio::Unit& console, LayoutAnswers& answers);
void ask_monthly(fio::Unit& console, LayoutAnswers& answers);
void ask_rows(fio::Unit& console, LayoutAnswers& answers);

// Tells the report of a reading of `file` in `layout` on the console, in
// the order the reader met its problems; the ring-width layout also lists
// every series kept in `store` as it came. A reading that stopped on data
// ends the program after its message (exit status 1); a line the layout
// cannot read ends it as an unhandled read condition (exit status 2).
void show_report(fio::Unit& console, const fio::FileUnit& file, std::int32_t layout, const ReadReport& report,
                 const SeriesStore& store);

}  // namespace varnelo
