// The tables and the remembered state of the data-file readers: kept for the
// whole run by the session, handed to the readers by reference.
#pragma once

#include <array>
#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Columns of the multi-column layout: a year column and up to 10 series.
inline constexpr std::int32_t tokenColumnCapacity = storeSeriesCapacity + 1;
inline constexpr std::size_t tokenLength = 8;        // characters of one token
inline constexpr std::int32_t tokenLineCapacity = 50000;  // table lines kept

// What the decade ring-width reader remembers between calls: the counts of
// text lines and data lines met in the current call, and how the series it
// delivered last ended.
struct TrrwState {
  std::int32_t textLines = 0;
  std::int32_t dataLines = 0;
  // The series ended at a line that does not continue it (a gap in its
  // years, or another identifier): that line starts the next call, and the
  // series' values stay in hundredths until an end marker tells the units.
  bool open = false;
  // The series was closed by -9999, so its values are thousandths.
  bool thousandths = false;
  // The next call goes on with the same identifier after a gap: its part
  // is named `nextName`; `parts` counts the parts of that identifier.
  bool continues = false;
  SeriesName nextName;
  std::int32_t parts = 1;
  // The next call starts inside the line that ended this series (after an
  // end marker with values after it): at value `restartField` (from 0) of
  // that line, whose year is `restartYear`. restartField 0: at its start.
  std::int32_t restartField = 0;
  std::int32_t restartYear = 0;
};

struct ReaderTables {
  // The multi-column layout's tokens, one line of up to 11 tokens of 8
  // characters per file line; lines beyond the table are read into the
  // spare line and dropped.
  // The tables are left uninitialised when the record is made by default
  // initialisation: each reader writes the entries it later reads.
  using TokenLine = std::array<char, tokenColumnCapacity * tokenLength>;
  std::array<TokenLine, tokenLineCapacity> tokens;
  TokenLine spareTokenLine;
  // The line of the file each table line ends on, for the reader's report.
  std::array<std::int32_t, tokenLineCapacity> tokenFileLines;

  // Sample depths of the chronologies, parallel to the store's values.
  std::array<std::array<std::int32_t, seriesCapacity>, storeSeriesCapacity> depth;

  TrrwState trrw;

  // The decade reader hands over one series a call into this buffer.
  Array1<float, seriesCapacity> decadeBuffer;

  // Rows of the row-wise layout beyond a series' 50000 values are read here.
  std::array<float, 99> rowScratch;

  // Reading a file in groups of what the store holds: the single-column,
  // two-column and monthly readers keep the series (pairs, blocks) numbered
  // from firstKept on, counted from 1 in the file, read past those before,
  // and set moreSeries when the file holds more than they kept. The
  // dialogue leaves firstKept at 1.
  std::int32_t firstKept = 1;
  bool moreSeries = false;
};

}  // namespace varnelo
