// The plots of each analysed series saved as drawing files, and their
// plot-data files, named by series number and name: the displays that the
// run step draws after a spectral run, with every plot options menu left
// at once.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_options.hpp"
#include "batch/whole_file.hpp"
#include "batch/series_analysis.hpp"

namespace varnelo::batch {

// Where the drawings and the plot-data files go; an empty folder name
// leaves them out.
struct PlotOutput {
  std::string plotsDir;
  std::string plotFormat = "svg";  // svg, png or pdf
  std::string dataDir;
};

// The stem of a series' files: its number in three digits and its name
// with every character other than letters, digits, '-', '_' and '.' as
// '_' ("007-BCS05B"; "012-Ti1____" for " Ti1 (%)").
std::string file_stem(const FileSeries& series);

// For every series of `series` whose result says it was analysed, on this
// thread (the plot library is not thread-safe): the spectral run again on
// `worker`, then each display the run step shows after a spectral run,
// drawn into `<plotsDir>/<stem>-<kind>.<ext>` and its numbers written to
// `<dataDir>/<stem>-<kind>.txt`. Problems are appended to `problems`, one
// line each; the other files are still written.
void save_series_plots(const PlotOutput& output, const std::vector<const FileSeries*>& series,
                       const std::vector<SeriesResult>& results, const SettingsChoice& choice, Worker& worker,
                       std::vector<std::string>& problems);

}  // namespace varnelo::batch
