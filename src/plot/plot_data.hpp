// The plot-data files: the numbers of the plot on screen, written to a text
// file that the user names, one header line and one line per plotted point.
#pragma once

#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "records/plot_records.hpp"
#include "records/spectrum_curves.hpp"

namespace varnelo {

// The save step of the plot options menu: asks for the file name on
// `console` and writes the plot data of `records.kind` from the curves the
// display filled (nothing for a kind without a layout). A file that cannot
// be created or written is reported in one line on the console, naming the
// file and the reason; an existing file of that name is overwritten.
void save_plot_data(fio::Unit& console, const PlotRecords& records);

// Writes the plot data file `name`; false when it could not be created or
// written, with the reason (from the system) in `reason`. A half-written
// regular file is removed.
bool write_plot_data(std::string_view name, const PlotRecords& records, std::string& reason);

// Writes the plot-data file `name` of spectral plot kind `kind` (1, 2, 3 or
// 5) of `spectrum`, as the plot options menu saves that plot after a
// spectral run: its curves filled into `scratch` (which is overwritten),
// then written as write_plot_data does.
bool write_spectral_plot_data(std::string_view name, std::int32_t kind, const SpectrumCurves& spectrum,
                              PlotRecords& scratch, std::string& reason);

}  // namespace varnelo
