// Drawing files and plot-data files of every series. The displays draw on
// the plot device chosen for the format (or on a recording device that
// draws nothing when only the plot data are asked for); the device writes
// each drawing into the working folder and says so, and the file is then
// moved under the series' name.
#include "batch/series_plots.hpp"

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "formatted_io/formatted_io.hpp"
#include "plot/display.hpp"
#include "plot/plot_data.hpp"
#include "plot/plot_device.hpp"
#include "plot/recording_device.hpp"
#include "records/plot_records.hpp"

namespace varnelo::batch {
namespace {

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// A console unit that keeps the lines the plot device writes in memory.
class KeptLines final : public fio::Unit {
 public:
  bool read_record(std::string& record) override {
    record.clear();
    return false;
  }
  bool write_record(std::string_view record, bool keepOpen) override {
    open_ += record;
    if (!keepOpen) {
      lines_.push_back(trimmed(open_));
      open_.clear();
    }
    return true;
  }
  std::string describe() const override { return "plot device messages"; }
  // The complete lines written since the last call, trimmed of blanks.
  std::vector<std::string> take() {
    if (!open_.empty()) {
      lines_.push_back(trimmed(open_));
      open_.clear();
    }
    std::vector<std::string> lines;
    lines.swap(lines_);
    std::erase_if(lines, [](const std::string& l) { return l.empty(); });
    return lines;
  }

 private:
  std::string open_;
  std::vector<std::string> lines_;
};

// The console of the plot options menu: every answer leaves the menu ("c"),
// and the menu's lines are dropped.
class LeaveEveryMenu final : public fio::Unit {
 public:
  bool read_record(std::string& record) override {
    record.assign(1, 'c');
    return true;
  }
  bool write_record(std::string_view /*record*/, bool /*keepOpen*/) override { return true; }
  std::string describe() const override { return "plot menu answers"; }
};

// The PLplot device of a file format.
const char* device_of(const std::string& format) {
  if (format == "png") return "pngcairo";
  if (format == "pdf") return "pdfcairo";
  return "svg";
}

// The file a drawing was written to, from the device's line
// "varnelo: drawing written to <file>"; empty when there is none.
std::string written_file(const std::vector<std::string>& lines, std::vector<std::string>& problems) {
  constexpr std::string_view said = "varnelo: drawing written to ";
  std::string file;
  for (const std::string& line : lines) {
    if (line.rfind(said, 0) == 0) {
      file = line.substr(said.size());
    } else {
      problems.push_back(line);
    }
  }
  return file;
}

// Moves `from` to `to`, copying across file systems.
bool move_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (!ec) return true;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return false;
  std::filesystem::remove(from, ec);
  return true;
}

}  // namespace

std::string file_stem(const FileSeries& series) {
  std::string number = std::to_string(series.number);
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  std::string name;
  for (char c : series.name) {
    const bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
    name += kept ? c : '_';
  }
  return number + "-" + name;
}

void save_series_plots(const PlotOutput& output, const std::vector<const FileSeries*>& series,
                       const std::vector<SeriesResult>& results, const SettingsChoice& choice, Worker& worker,
                       std::vector<std::string>& problems) {
  const bool drawings = !output.plotsDir.empty();
  const bool data = !output.dataDir.empty();
  if (!drawings && !data) return;
  for (const std::string& dir : {output.plotsDir, output.dataDir}) {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    if (ec) problems.push_back("cannot create the folder " + dir + ": " + ec.message());
  }

  KeptLines deviceLines;
  LeaveEveryMenu menu;
  std::unique_ptr<PlotDevice> device;
  if (drawings) {
    device = open_plot_device(device_of(output.plotFormat), nullptr, deviceLines);
    for (const std::string& line : deviceLines.take()) problems.push_back(line);
  } else {
    device = std::make_unique<RecordingPlotDevice>();
  }
  auto records = std::make_unique<PlotRecords>();
  auto reconstruction = std::make_unique<Reconstruction>();

  for (std::size_t i = 0; i < series.size() && i < results.size(); ++i) {
    if (!results[i].analysed) continue;
    SeriesResult again;
    analyse_series(*series[i], choice, worker, again);
    if (!again.analysed) continue;
    const AnalysisSettings& a = worker.settings;
    const SpectrumResult& spectrum = *worker.spectrum;
    const PlotSources sources{&spectrum, worker.series.get(), reconstruction.get()};
    const std::string stem = file_stem(*series[i]);

    // The kinds the run step shows after a spectral run, in its order.
    std::vector<std::int32_t> kinds;
    if (a.showRawSpectrum == 1 && a.showConfidenceLevels == 1) kinds.push_back(rawSpectrumPlot);
    if (a.showReshapedHarmonic == 1) kinds.push_back(reshapedHarmonicPlot);
    if (a.showMedianBackground == 1) kinds.push_back(medianSpectrumPlot);
    if (a.showFTest == 1) kinds.push_back(fTestPlot);

    for (std::int32_t kind : kinds) {
      const std::string name = stem + "-" + std::string(plot_kind_name(kind));
      display(*device, menu, *records, kind, spectrum.frequencyCount, spectrum.f0, spectrum.frequencySpacing, a.fmax,
              sources);
      if (drawings) {
        const std::string file = written_file(deviceLines.take(), problems);
        if (!file.empty()) {
          const std::string extension = std::filesystem::path(file).extension().string();
          const std::string target = (std::filesystem::path(output.plotsDir) / (name + extension)).string();
          if (!move_file(file, target)) problems.push_back("cannot move the drawing " + file + " to " + target);
        }
      }
      if (data) {
        const std::string target = (std::filesystem::path(output.dataDir) / (name + ".txt")).string();
        std::string reason;
        if (!write_plot_data(target, *records, reason)) {
          problems.push_back("cannot write the plot data " + target + ": " + reason);
        }
      }
    }
  }
}

}  // namespace varnelo::batch
