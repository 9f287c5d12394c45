// The figures of each analysed series drawn into files named by series
// number, name and kind, and the plot-data files of the run step's displays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_options.hpp"
#include "input/whole_file.hpp"
#include "batch/series_analysis.hpp"
#include "formatted_io/formatted_io.hpp"
#include "plot/figures.hpp"
#include "plot/plot_device.hpp"

namespace varnelo::batch {

class KeptLines;

// Where the figures go, in which format and style.
struct FigureOutput {
  std::string dir;
  std::string format = "svg";  // svg, png or pdf
  FigureStyle style;
};

// The plot-data files' folder; empty leaves them out.
struct PlotOutput {
  std::string dataDir;
};

// Makes the folder `dir` (and its parents) and checks that a file can be
// written in it: a file of a unique name (mkstemp) is created there and
// removed at once. False with the reason in `reason`.
bool prepare_folder(const std::string& dir, std::string& reason);

// The PLplot device of a figure format: svg, pngcairo, pdfcairo.
const char* figure_device(const std::string& format);

// The peaks of a result as the figures mark them.
std::vector<FigurePeak> figure_peaks(const SeriesResult& result);

// The figure source of a series just analysed on `worker` (its spectrum,
// settings and, when rebuilt, reconstruction) with `result`, its outcome
// (the growth curve taken out); `peaks` must outlive it.
FigureSource figure_source(const FileSeries& series, const Worker& worker, const SeriesResult& result,
                           bool reconstructed, const std::vector<FigurePeak>& peaks);

// Draws the figures of series after series on this thread (the plot
// library is not thread-safe), each straight into its final file
// `<dir>/<stem>-<kind>.<ext>`. Each series is analysed again on a worker
// of its own, so the workers of analyse_all can go on meanwhile.
class FigureWriter {
 public:
  // Makes the device and the worker.
  FigureWriter(const FigureOutput& output, const std::vector<const FileSeries*>& series, const SettingsChoice& choice,
               const ExportChoice& exports);
  ~FigureWriter();
  FigureWriter(const FigureWriter&) = delete;
  FigureWriter& operator=(const FigureWriter&) = delete;

  // The figures of `series` when `result` says it was analysed; returns
  // the number of files written. Problems are appended to `problems`.
  std::int32_t draw(const FileSeries& series, const SeriesResult& result, std::vector<std::string>& problems);

 private:
  FigureOutput output_;
  SettingsChoice choice_;
  ExportChoice exports_;
  std::unique_ptr<KeptLines> deviceLines_;
  std::unique_ptr<PlotDevice> device_;
  std::unique_ptr<Worker> worker_;
  std::vector<std::string> openingProblems_;
};

// The stem of a series' files: its number in three digits and its name
// with every character other than letters, digits, '-', '_' and '.' as
// '_' ("007-BCS05B"; "012-Ti1____" for " Ti1 (%)").
std::string file_stem(const FileSeries& series);

// For every series of `series` whose result says it was analysed: the
// spectral run again on `worker`, then the numbers of each display the run
// step shows after a spectral run written to `<dataDir>/<stem>-<kind>.txt`.
// Problems are appended to `problems`, one line each; the other files are
// still written.
void save_series_plots(const PlotOutput& output, const std::vector<const FileSeries*>& series,
                       const std::vector<SeriesResult>& results, const SettingsChoice& choice, Worker& worker,
                       std::vector<std::string>& problems);

}  // namespace varnelo::batch
