// Readers of the decade layouts in which tree-ring data are exchanged:
// raw ring widths (`trrw`, with `datar` for blocks that carry their own
// format) and chronology indices with sample depths (`aindx`). Both hand
// over one series per call; the whole-file readers call them until the end
// of the file. They read the file open on `file`, ask nothing and print
// nothing: what they meet goes into the report.
#pragma once

#include <cstdint>
#include <functional>

#include "formatted_io/formatted_io.hpp"
#include "input/read_report.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Reads the next ring-width series from `file`.
//
// `status` is in/out: on return it is above 0 after a delivered series
// (the number of calls since the last end of the file), or -999 at the end
// of the data, when `count` is -999 too. A delivered series has `count`
// values (0 to 50000) in values[1..count], its identifier in `name` and its
// first year in `first`. Values are scaled to units: thousandths for series
// closed by -9999, hundredths for series closed by 999.
//
// Lines that are not data are reported as title lines; more than 25 of
// them in one call stop the reading (the report says so, and `status` and
// `count` are -999). The counts of one call are kept in `tables`.
void trrw(SeriesName& name, std::int32_t& first, std::int32_t& count,
          Array1<float, seriesCapacity>& values, std::int32_t& status, fio::FileUnit& file,
          ReaderTables& tables, ReadReport& report);

// Reads one self-described block from `file`, starting at the next line:
// a describing line "n   <first year> <count> <format>" (first year in
// columns 3-10, count in 13-20, format in 23-30) followed by the values
// under that format. Every line read that does not begin with "n  " is
// copied into `line`, so the caller finds the block's name in the last one.
// `count` is -999 when the end of the file comes before a describing line.
// Values that cannot be read, or a file that ends among them, are reported.
void datar(Text<80>& line, std::int32_t& count, Array1<float, seriesCapacity>& values,
           std::int32_t& first, fio::FileUnit& file, ReadReport& report);

// Sets the first `length` characters of `text` to blanks (clipped to it).
void blank(TextRef text, int length);

// Reads the next chronology from `file` into row store.nser (its sample
// depths into the depth table of `tables`): `headerLines`
// header lines, then decade lines of index/sample-depth pairs up to the
// pair 9990 / 0. Sets names, first and npts of that row and its values.
//
// Returns true when the end of the file was met (the series read so far,
// if any, stays in the store). When `seriesBegun` is given it tells whether
// the call read the first data line of a series, so that the caller can
// count a series cut off by the end of the file.
//
// The lines after the first are read as they come, without looking at
// their identifiers or years: the whole-file readers below check them.
//
// A row beyond the store's 10 is never written: the call then reports the
// end of the data, with a warning and `tables.moreSeries` set when the file
// really holds another series. An undecodable data line stops the reading:
// the call returns true and the report says why.
bool aindx(SeriesStore& store, ReaderTables& tables, fio::FileUnit& file, int headerLines, ReadReport& report,
           bool* seriesBegun = nullptr);

// The sample depths that `aindx` read, parallel to the store's values:
// chronology_depth(k, i) belongs to value i of row k (both from 1); 0
// outside the 10 x 50000 table.
std::int32_t chronology_depth(const ReaderTables& tables, int row, int index);

// Number of values that the first decade line of a series starting in
// `year` holds: up to the end of its decade (1944: 6, -5: 5, -10: 10).
std::int32_t first_line_values(std::int32_t year);

// The format of the first chronology line of a series starting in `year`,
// assembled from "(  x,  (f4.3,i3))": 1944 gives "(38x, 6(f4.3,i3))".
void chronology_line_format(std::int32_t year, Text<17>& format);

// The whole of a decade ring-width file into the store, one `trrw` call a
// series: the series numbered from tables.firstKept on, as many as the store
// holds. Series beyond are read and dropped with one warning (and
// tables.moreSeries set); those before firstKept are read past.
ReadReport read_ring_width_file(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables);

// Where a reading in one pass hands each series as soon as it is complete:
// the store and the row that holds it, valid only during the call.
using SeriesSink = std::function<void(SeriesStore& store, std::int32_t row)>;

// The same readings in one pass over the file, for files of any number of
// series: each series is read into store row 1 and handed to `sink`;
// tables.firstKept is not used, and the report counts the series handed
// on in seriesKept.
ReadReport stream_ring_width_file(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables,
                                  const SeriesSink& sink);
ReadReport stream_chronology_file(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables,
                                  const SeriesSink& sink);

// The whole of a chronology file into the store: three header lines before
// every series. A series cut off by the end of the file counts. Series are
// kept from tables.firstKept on, as for the ring widths.
//
// In both whole-file readings of the decade layouts, a line that does not
// continue its series (its year is not the next one, or it has another
// identifier, letter case aside, where an end marker is missing) ends the
// series before it, with one warning; the line starts the next series,
// named "<identifier>_<part>" after a gap in the same identifier. So every
// value keeps the year of its line. A ring-width series ended that way
// takes the units of the next end marker; when none follows it is missing,
// and said so.
ReadReport read_chronology_file(fio::FileUnit& file, SeriesStore& store, ReaderTables& tables);

}  // namespace varnelo
