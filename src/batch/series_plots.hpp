// The figures of each analysed series drawn into files named by series
// number, name and kind, and the plot-data files of the run step's displays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/whole_file.hpp"
#include "analysis/series_outcome.hpp"
#include "records/plot_records.hpp"
#include "formatted_io/formatted_io.hpp"
#include "plot/figures.hpp"
#include "plot/plot_device.hpp"

namespace varnelo::batch {

// A unit that keeps the lines the plot device writes in memory, trimmed
// of blanks, so that its messages can be told apart and passed on.
class DeviceLines final : public fio::Unit {
 public:
  bool read_record(std::string& record) override;
  bool write_record(std::string_view record, bool keepOpen) override;
  std::string describe() const override { return "plot device messages"; }
  // The non-blank lines written since the last call.
  std::vector<std::string> take();

 private:
  void flush();
  std::string open_;
  std::vector<std::string> lines_;
};

// Where the figures go, in which format and style.
struct FigureOutput {
  std::string dir;
  std::string format = "svg";  // svg, png or pdf
  FigureStyle style;
};

// Makes the folder `dir` (and its parents) and checks that a file can be
// written in it: a file of a unique name (mkstemp) is created there and
// removed at once. False with the reason in `reason`.
bool prepare_folder(const std::string& dir, std::string& reason);

// The PLplot device of a figure format: svg, pngcairo, pdfcairo.
const char* figure_device(const std::string& format);

// The peaks of an outcome as the figures mark them.
std::vector<FigurePeak> figure_peaks(const SeriesOutcome& outcome);

// The figure source of `series` from its outcome (its values, curves,
// settings and, when rebuilt, reconstruction); `outcome` and `peaks` must
// outlive it.
FigureSource figure_source(const FileSeries& series, const SeriesOutcome& outcome, bool reconstructed,
                           const std::vector<FigurePeak>& peaks);

// Draws the figures of series after series on this thread (the plot
// library is not thread-safe), from the series' outcome, each into
// `<dir>/<stem>-<kind>.<ext>`: drawn under its temporary name (partial_name)
// and renamed only when the device wrote it whole, so that a run ended
// midway or another run into the same folder never leaves a partial figure
// at that name.
class FigureWriter {
 public:
  explicit FigureWriter(const FigureOutput& output);
  ~FigureWriter();
  FigureWriter(const FigureWriter&) = delete;
  FigureWriter& operator=(const FigureWriter&) = delete;

  // The figures of `series` when its outcome says it was analysed; returns
  // the number of files written. Problems are appended to `problems`, one
  // line each ("cannot write the figure PATH: REASON" with the system's
  // reason for a file that could not be written).
  std::int32_t draw(const FileSeries& series, const SeriesOutcome& outcome, std::vector<std::string>& problems);

 private:
  FigureOutput output_;
  DeviceLines deviceLines_;
  std::unique_ptr<PlotDevice> device_;
  std::vector<std::string> openingProblems_;
};

// The stem of a series' files: its number in three digits and its name
// with every character other than letters, digits, '-', '_' and '.' as
// '_' ("007-BCS05B"; "012-Ti1____" for " Ti1 (%)"). A stem longer than 210
// bytes, too long for a file name of 255 bytes with its kind, extension and
// temporary suffix, keeps its first 193 bytes followed by "-" and the 16 hex
// digits of the 64-bit FNV-1a hash of the whole stem, so that two long names
// stay apart and a series keeps its names from run to run.
std::string file_stem(const FileSeries& series);

// True when file_stem shortens the stem of `series`.
bool stem_shortened(const FileSeries& series);

// Writes the plot-data files of an analysed series from its outcome: the
// numbers of each display the run step shows after a spectral run, to
// `<dataDir>/<folder>/<stem>-<kind>.txt`, each under its temporary name
// (partial_name) and renamed when complete. `scratch` holds the curves of one
// file at a time. Problems are appended to `problems`, one line each; the
// other files are still written.
void write_series_plot_data(const std::string& dataDir, const FileSeries& series, const SeriesOutcome& outcome,
                            PlotRecords& scratch, std::vector<std::string>& problems);

}  // namespace varnelo::batch
