// The report's figures drawn by the plot displays on PLplot's svg device:
// the device writes each drawing into the working folder and says so, and
// the file is read back and removed. The working folder is a private
// temporary one while a figure is drawn, so that runs side by side in one
// folder cannot take each other's drawings.
#include "batch/report_figures.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/formatted_io.hpp"
#include "plot/display.hpp"
#include "plot/plot_device.hpp"
#include "records/plot_records.hpp"
#include "records/recon_records.hpp"

namespace varnelo::batch {
namespace {

// A console unit that keeps the lines the plot device writes, trimmed.
class DeviceLines final : public fio::Unit {
 public:
  bool read_record(std::string& record) override {
    record.clear();
    return false;
  }
  bool write_record(std::string_view record, bool keepOpen) override {
    open_ += record;
    if (!keepOpen) flush();
    return true;
  }
  std::string describe() const override { return "plot device messages"; }
  // The non-blank lines written since the last call.
  std::vector<std::string> take() {
    flush();
    std::vector<std::string> lines;
    lines.swap(lines_);
    return lines;
  }

 private:
  void flush() {
    const std::size_t a = open_.find_first_not_of(' ');
    if (a != std::string::npos) lines_.push_back(open_.substr(a, open_.find_last_not_of(' ') - a + 1));
    open_.clear();
  }
  std::string open_;
  std::vector<std::string> lines_;
};

// The console of the plot options menu: every answer leaves it ("c").
class LeaveMenu final : public fio::Unit {
 public:
  bool read_record(std::string& record) override {
    record.assign(1, 'c');
    return true;
  }
  bool write_record(std::string_view /*record*/, bool /*keepOpen*/) override { return true; }
  std::string describe() const override { return "plot menu answers"; }
};

std::string caption_of(std::int32_t kind) {
  switch (kind) {
    case rawSpectrumPlot: return "Spectrum, background and its 50, 90, 95 and 99 % levels";
    case reshapedHarmonicPlot: return "Reshaped spectrum (above) and harmonic spectrum (below)";
    case medianSpectrumPlot: return "Median-smoothed spectrum";
    case fTestPlot: return "Harmonic F-test and its 50, 90, 95 and 99 % levels";
    default: return std::string(plot_kind_name(kind));
  }
}

}  // namespace

struct ReportFigureSource::State {
  DeviceLines deviceLines;
  LeaveMenu menu;
  std::unique_ptr<PlotDevice> device;
  std::unique_ptr<PlotRecords> records = std::make_unique<PlotRecords>();
  std::unique_ptr<Reconstruction> reconstruction = std::make_unique<Reconstruction>();
  std::vector<std::string> openingProblems;
  std::filesystem::path folder;  // the private folder, or empty when none could be made
};

ReportFigureSource::ReportFigureSource() : state_(std::make_unique<State>()) {
  state_->device = open_plot_device("svg", nullptr, state_->deviceLines);
  state_->openingProblems = state_->deviceLines.take();
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "varnelo-figures-XXXXXX").string();
  if (!ec && ::mkdtemp(pattern.data()) != nullptr) state_->folder = pattern;
}

ReportFigureSource::~ReportFigureSource() {
  std::error_code ec;
  if (!state_->folder.empty()) std::filesystem::remove_all(state_->folder, ec);
}

namespace {

// Makes `folder` the working folder until the end of the scope; does
// nothing for an empty folder or one that cannot be entered.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    previous_ = std::filesystem::current_path(ec);
    if (ec) return;
    std::filesystem::current_path(folder, ec);
    if (ec) previous_.clear();
  }
  ~WorkingFolder() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace

std::vector<std::int32_t> ReportFigureSource::kinds(const AnalysisSettings& a) const {
  std::vector<std::int32_t> kinds;
  if (a.showRawSpectrum == 1 && a.showConfidenceLevels == 1) kinds.push_back(rawSpectrumPlot);
  if (a.showReshapedHarmonic == 1) kinds.push_back(reshapedHarmonicPlot);
  if (a.showMedianBackground == 1) kinds.push_back(medianSpectrumPlot);
  if (a.showFTest == 1) kinds.push_back(fTestPlot);
  return kinds;
}

ReportFigure ReportFigureSource::draw(std::int32_t kind, Worker& worker, std::vector<std::string>& problems) {
  ReportFigure figure{std::string(plot_kind_name(kind)), caption_of(kind), {}};
  for (std::string& p : state_->openingProblems) problems.push_back(std::move(p));
  state_->openingProblems.clear();
  // Only this thread runs now: the analysis workers are done.
  const WorkingFolder inFolder(state_->folder);
  const SpectrumResult& spectrum = *worker.spectrum;
  const PlotSources sources{&spectrum, worker.series.get(), state_->reconstruction.get()};
  display(*state_->device, state_->menu, *state_->records, kind, spectrum.frequencyCount, spectrum.f0,
          spectrum.frequencySpacing, worker.settings.fmax, sources);

  constexpr std::string_view said = "varnelo: drawing written to ";
  std::string file;
  for (const std::string& line : state_->deviceLines.take()) {
    if (line.rfind(said, 0) == 0) {
      file = line.substr(said.size());
    } else {
      problems.push_back(line);
    }
  }
  if (file.empty()) return figure;
  {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (in) figure.svg = text.str();
  }
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (figure.svg.empty()) problems.push_back("cannot read the drawing " + file);
  return figure;
}

}  // namespace varnelo::batch
