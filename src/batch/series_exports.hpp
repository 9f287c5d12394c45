// The full-precision exports of one series as CSV rows: its spectra with
// the levels the plots draw, and the demeaned series beside the sum of its
// rebuilt signals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/series_outcome.hpp"
#include "input/whole_file.hpp"

namespace varnelo::batch {

inline constexpr std::string_view spectraHeader =
    "file,series,name,frequency,period,raw,background,level50,level90,level95,level99,median,reshaped,harmonic,F,F90,"
    "F95,F99";
// The columns that --jackknife appends to the spectra table.
inline constexpr std::string_view spectraJackknifeColumns = ",lower95,upper95";
// The header of the spectra table: spectraHeader, with the jackknife's
// columns when the run makes them.
std::string spectra_header(bool jackknife);
inline constexpr std::string_view signalsHeader = "file,series,name,time,value,reconstruction";

// Appends one row per element i = 1..M (M = frequencyCount - 1, the points
// the plots draw) of the spectrum of `outcome`, each ending in a line end:
// the frequency f0 + (i - 1) df, the period 1/f (empty at 0), specraw0,
// specback0, the four levels specback0 x conf(1..4) of the raw-spectrum
// plot, specmed0, specresh0, harmonic0, the F statistic and the 90, 95 and
// 99 % thresholds fconf(2..4) of the F-test plot, in the units the plots
// show. Columns the run did not compute are empty: the levels under the
// harmonic assumption (its background is the reshaped spectrum, nothing is
// tested against it), the median without robust estimation or the
// locally-white null, the F-test with one taper. With the jackknife the
// rows go on with lower95 and upper95, the 95 % limits of the raw spectrum.
void append_spectra_rows(const FileSeries& series, const SeriesOutcome& outcome, std::string& rows);
// The rows of elements first..last only (1-based, within the rows there
// are), so that a long spectrum is written a block at a time.
void append_spectra_rows(const FileSeries& series, const SeriesOutcome& outcome, std::int32_t first,
                         std::int32_t last, std::string& rows);
// The rows a series' spectrum has: one per element but the last.
std::int32_t spectra_row_count(const SeriesOutcome& outcome);

// Appends one row per value t = 1..N of the values analysed, each ending in
// a line end: the time first + (t - 1) dt in the series' own units (rounded
// to a 32-bit float), the value less their mean, and the reconstruction's
// sum(t).
void append_signal_rows(const FileSeries& series, const SeriesOutcome& outcome, std::string& rows);

}  // namespace varnelo::batch
