// The report's figures: the command line's figures drawn on PLplot's svg
// device into a private temporary folder, read back and removed, so that
// runs side by side never meet in a folder.
#include "batch/report_figures.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/series_plots.hpp"
#include "formatted_io/formatted_io.hpp"
#include "input/reader_support.hpp"
#include "plot/plot_device.hpp"

namespace varnelo::batch {
namespace {

std::string caption_of(FigureKind kind) {
  switch (kind) {
    case FigureKind::spectrum: return "Spectrum, noise background and its 50, 90, 95 and 99 % levels";
    case FigureKind::f_test: return "Harmonic F-test and its 90, 95 and 99 % levels";
    case FigureKind::reshaped_harmonic: return "Reshaped spectrum and the harmonic lines taken out of it";
    case FigureKind::median_spectrum: return "Median-smoothed spectrum over the spectrum";
    case FigureKind::reconstruction: return "The series less its mean and the reconstruction of its signals";
  }
  // A kind not listed above is captioned with its name as used in file names.
  return std::string(figure_kind_name(kind));
}

}  // namespace

// Held across draws so that the device is opened and the folder made once per source.
struct ReportFigureSource::State {
  FigureStyle style;
  DeviceLines deviceLines;
  std::unique_ptr<PlotDevice> device;
  std::vector<std::string> openingProblems;
  std::filesystem::path folder;  // the private folder, or empty when none could be made
};

ReportFigureSource::ReportFigureSource(const FigureStyle& style) : state_(std::make_unique<State>()) {
  state_->style = style;
  state_->device = open_plot_device("svg", nullptr, state_->deviceLines);
  state_->openingProblems = state_->deviceLines.take();
  std::error_code ec;
  // mkdtemp replaces the XXXXXX in place with unique characters and creates the folder, so two
  // runs never share one. If the temporary directory is unknown or creation fails, the folder
  // stays empty and each draw reports it.
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "varnelo-figures-XXXXXX").string();
  if (!ec && ::mkdtemp(pattern.data()) != nullptr) state_->folder = pattern;
}

ReportFigureSource::~ReportFigureSource() {
  std::error_code ec;
  // Removes the folder with whatever it still holds; the error_code form keeps the destructor from
  // throwing.
  if (!state_->folder.empty()) std::filesystem::remove_all(state_->folder, ec);
}

std::vector<FigureKind> ReportFigureSource::kinds(const AnalysisSettings& settings) const {
  return figure_kinds(settings, false);
}

ReportFigure ReportFigureSource::draw(FigureKind kind, const FileSeries& series, const SeriesOutcome& outcome,
                                      std::vector<std::string>& problems) {
  ReportFigure figure{std::string(figure_kind_name(kind)), caption_of(kind), {}};
  // Problems from opening the device go to the first draw only, then are cleared.
  for (std::string& p : state_->openingProblems) problems.push_back(std::move(p));
  state_->openingProblems.clear();
  if (state_->folder.empty()) {
    problems.push_back("no private folder for the report's figures");
    return figure;
  }
  const std::vector<FigurePeak> peaks = figure_peaks(outcome);
  const std::string title = shown_name(series.name);
  FigureSource source = figure_source(series, outcome, false, peaks);
  source.name = title;
  // Each kind has one file name reused for every series. It is removed after being read, so the
  // next series' figure of that kind never meets an old one.
  const std::string path = (state_->folder / ("figure-" + figure.kind + ".svg")).string();
  draw_figure(*state_->device, source, kind, state_->style, path);
  bool written = false;
  constexpr std::string_view said = "varnelo: drawing written to ";
  for (const std::string& line : state_->deviceLines.take()) {
    // rfind at position 0 is a starts-with test. The device's written-to line marks success, and
    // every other line it logged is a problem.
    if (line.rfind(said, 0) == 0) {
      written = true;
    } else {
      problems.push_back(line);
    }
  }
  if (!written) return figure;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The text is kept only when the stream reports no error after the copy; the file is removed
    // either way.
    if (in) figure.svg = text.str();
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (figure.svg.empty()) problems.push_back("cannot read the drawing " + path);
  return figure;
}

}  // namespace varnelo::batch
