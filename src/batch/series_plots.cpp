// Figures and plot-data files of every series: the figures are drawn by a
// file device straight into their final files; the plot data come from the
// run step's displays drawn on a recording device that draws nothing.
#include "batch/series_plots.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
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

}  // namespace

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

namespace {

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

bool prepare_folder(const std::string& dir, std::string& reason) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    reason = ec.message();
    return false;
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    reason = "not a folder";
    return false;
  }
  std::string probe = (std::filesystem::path(dir) / ".varnelo-check-XXXXXX").string();
  errno = 0;
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    reason = std::strerror(errno != 0 ? errno : EACCES);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

const char* figure_device(const std::string& format) {
  if (format == "png") return "pngcairo";
  if (format == "pdf") return "pdfcairo";
  return "svg";
}

std::vector<FigurePeak> figure_peaks(const SeriesResult& result) {
  std::vector<FigurePeak> peaks;
  for (const PeakRow& p : result.peaks) peaks.push_back({p.frequency, p.significance, p.reconstructed});
  return peaks;
}

FigureSource figure_source(const FileSeries& series, const Worker& worker, const SeriesResult& result,
                           bool reconstructed, const std::vector<FigurePeak>& peaks) {
  FigureSource source;
  source.name = series.name;
  source.first = series.first;
  source.last = series.last;
  source.dt = series.dt;
  source.settings = &worker.settings;
  source.spectrum = worker.spectrum.get();
  // The values analysed: the indices when the series was detrended.
  const TimeSeries& analysed = *worker.series;
  const auto n = static_cast<std::size_t>(analysed.count);
  source.values = analysed.values.range(1, n);
  if (reconstructed && worker.reconstruction) {
    source.reconstruction = worker.reconstruction->sum.range(1, n);
  }
  source.peaks = peaks;
  if (result.detrendUsed != DetrendCurve::none) {
    source.detrending = std::string(choice_word(detrendWords, code(result.detrendUsed))) +
                        (result.detrendIndex == IndexKind::ratio ? " ratio indices" : " differences");
  }
  return source;
}

FigureWriter::FigureWriter(const FigureOutput& output, const std::vector<const FileSeries*>& series,
                           const SettingsChoice& choice, const ExportChoice& exports)
    : output_(output),
      choice_(choice),
      exports_{false, exports.reconstructLevel, false},
      deviceLines_(std::make_unique<KeptLines>()),
      worker_(std::make_unique<Worker>()) {
  device_ = open_plot_device(figure_device(output.format), nullptr, *deviceLines_);
  openingProblems_ = deviceLines_->take();
  prepare_worker(*worker_, series, exports_, choice.pad.value_or(1));
}

FigureWriter::~FigureWriter() = default;

std::int32_t FigureWriter::draw(const FileSeries& series, const SeriesResult& result,
                                std::vector<std::string>& problems) {
  for (std::string& p : openingProblems_) problems.push_back(std::move(p));
  openingProblems_.clear();
  if (!result.analysed) return 0;
  SeriesResult again;
  analyse_series(series, choice_, *worker_, again, exports_);
  if (!again.analysed) return 0;
  const std::vector<FigurePeak> peaks = figure_peaks(again);
  const bool rebuilt = exports_.reconstructLevel != 0;
  const FigureSource source = figure_source(series, *worker_, again, rebuilt, peaks);
  const std::string stem = file_stem(series);
  const std::string extension = output_.format;
  std::int32_t written = 0;
  for (FigureKind kind : figure_kinds(worker_->settings, rebuilt)) {
    const std::string path =
        (std::filesystem::path(output_.dir) / series.folder / (stem + "-" + std::string(figure_kind_name(kind)) + "." + extension))
            .string();
    draw_figure(*device_, source, kind, output_.style, path);
    constexpr std::string_view said = "varnelo: drawing written to ";
    for (const std::string& line : deviceLines_->take()) {
      if (line.rfind(said, 0) == 0) {
        ++written;
      } else {
        problems.push_back(line);
      }
    }
  }
  return written;
}

void save_series_plots(const PlotOutput& output, const std::vector<const FileSeries*>& series,
                       const std::vector<SeriesResult>& results, const SettingsChoice& choice, Worker& worker,
                       std::vector<std::string>& problems) {
  if (output.dataDir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(output.dataDir, ec);
  if (ec) problems.push_back("cannot create the folder " + output.dataDir + ": " + ec.message());

  LeaveEveryMenu menu;
  RecordingPlotDevice device;
  auto records = std::make_unique_for_overwrite<PlotRecords>();
  auto reconstruction = std::make_unique_for_overwrite<Reconstruction>();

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
      display(device, menu, *records, kind, spectrum.frequencyCount, spectrum.f0, spectrum.frequencySpacing, a.fmax,
              sources);
      device.clear();
      const std::string target = (std::filesystem::path(output.dataDir) / series[i]->folder / (stem + "-" + std::string(plot_kind_name(kind)) + ".txt")).string();
      std::string reason;
      if (!write_plot_data(target, *records, reason)) {
        problems.push_back("cannot write the plot data " + target + ": " + reason);
      }
    }
  }
}

}  // namespace varnelo::batch
