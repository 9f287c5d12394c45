// What the data-file readers share: console lines, checked integer answers,
// skipping the lines at the top of a file, and the capacity warnings.
#pragma once

#include <cstdint>
#include <string_view>

#include "formatted_io/formatted_io.hpp"

namespace varnelo {

// One list-directed console line holding `line`.
void say(std::string_view line);

// Writes the prompt under `promptFormat`, reads an integer under
// `answerFormat`, and asks again after the line `warning` until the answer
// lies in lo..hi.
std::int32_t ask_integer(std::string_view promptFormat, std::string_view answerFormat, std::int32_t lo,
                         std::int32_t hi, std::string_view warning);

// The number of lines to skip at the top of the file, 0..99.
std::int32_t ask_lines_to_skip();

// Passes over `lines` records of `file`; the end of the file simply stops
// the skipping (the reading that follows meets it again).
void skip_lines(fio::Unit& file, std::int32_t lines);

// The file holds more series than the store keeps (`kept` of them).
void warn_too_many_series(std::int32_t kept);

// A series of the file is longer than the store's 50000 values.
void warn_series_too_long();

}  // namespace varnelo
