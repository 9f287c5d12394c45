// Telling the kind of a data file from its content, for the command line's
// automatic layout.
#pragma once

#include <cstdint>
#include <string>

#include "formatted_io/formatted_io.hpp"

namespace varnelo {

// The layouts beyond the seven of the format menu, read by the command line only.
inline constexpr std::int32_t layoutHeidelberg = 8;
inline constexpr std::int32_t layoutCsv = 9;

// What the content of a file looks like.
struct Detection {
  std::int32_t layout = 0;   // 1..4, layoutHeidelberg or layoutCsv; 0 when none fits
  std::int32_t skip = 0;     // two columns: the lines before the heading line
  std::string description;   // the kind found, in words ("decade ring widths (layout 1)")
};

// The kinds detection tells apart, in words, for the line that refuses a file.
inline constexpr const char* detectedKinds =
    "Heidelberg, CSV table, decade ring widths, decade chronology, single column, two columns";

// Looks at the first lines of the file open on `file` (it is read from its
// current place and left there) and says which reader fits: HEADER:/DATA:
// lines make a Heidelberg file; a header row parted by commas or semicolons
// over rows whose first cell is a number, a CSV table; a majority of lines
// with the columns of decade ring widths or of decade chronology pairs, one
// of those; a name line, a year and one number a line, a single column; a
// heading line over pairs of numbers, two columns.
Detection detect_layout(fio::FileUnit& file);

}  // namespace varnelo
