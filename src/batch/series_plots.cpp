// Figures and plot-data files of every series from its outcome: the figures
// are drawn by a file device and the plot data written as the plot options
// menu saves them, each under a temporary name in its folder and renamed
// to its own name only when it is complete.
#include "batch/series_plots.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/table_stream.hpp"
#include "formatted_io/formatted_io.hpp"
#include "input/reader_support.hpp"
#include "plot/display.hpp"
#include "plot/plot_data.hpp"
#include "plot/plot_device.hpp"
#include "records/plot_records.hpp"

namespace varnelo::batch {

bool DeviceLines::read_record(std::string& record) {
  record.clear();
  return false;
}

bool DeviceLines::write_record(std::string_view record, bool keepOpen) {
  open_ += record;
  if (!keepOpen) flush();
  return true;
}

std::vector<std::string> DeviceLines::take() {
  flush();
  std::vector<std::string> lines;
  lines.swap(lines_);
  return lines;
}

void DeviceLines::flush() {
  const std::size_t a = open_.find_first_not_of(' ');
  if (a != std::string::npos) lines_.push_back(open_.substr(a, open_.find_last_not_of(' ') - a + 1));
  open_.clear();
}

namespace {

// The longest file name most file systems take (NAME_MAX), and the room a
// file name keeps beside its stem: "-", a kind of up to 24 characters, the
// extension ".svg" and the temporary suffix ".partial-" with a process id
// of up to 7 digits.
constexpr std::size_t nameMax = 255;
constexpr std::size_t stemRoom = nameMax - (1 + 24 + 4 + 16);
// A shortened stem ends in "-" and 16 hex digits of its full text's hash.
constexpr std::size_t hashDigits = 16;

// The 64-bit FNV-1a hash of `text` (Fowler, Noll and Vo): offset basis
// 14695981039346656037, prime 1099511628211.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

// The stem of a series before any shortening.
std::string full_stem(const FileSeries& series) {
  std::string number = std::to_string(series.number);
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  std::string name;
  for (char c : series.name) {
    const bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
    name += kept ? c : '_';
  }
  return number + "-" + name;
}

// Renames the complete file `partial` to `path`; false with the system's
// reason, the temporary file removed.
bool put_in_place(const std::string& partial, const std::string& path, std::string& reason) {
  if (std::rename(partial.c_str(), path.c_str()) == 0) return true;
  reason = std::strerror(errno);
  std::remove(partial.c_str());
  return false;
}

// A line of the plot device about the drawing's temporary file `partial`,
// told of its final name `path`: its failure to create or write the file
// as "cannot write the figure PATH: REASON", any other line with the name
// replaced.
std::string figure_problem(std::string line, const std::string& partial, const std::string& path) {
  const std::size_t at = line.find(partial);
  if (at == std::string::npos) return line;
  const std::size_t from = at + partial.size();
  if (line.compare(from, 2, ": ") != 0) return line.replace(at, partial.size(), path);
  std::string reason = line.substr(from + 2);
  const std::size_t skipped = reason.find("; the drawing is skipped");
  if (skipped != std::string::npos) reason.resize(skipped);
  return "cannot write the figure " + path + ": " + reason;
}

}  // namespace

std::string file_stem(const FileSeries& series) {
  std::string stem = full_stem(series);
  if (stem.size() <= stemRoom) return stem;
  char hash[hashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(stem)));
  stem.resize(stemRoom - hashDigits - 1);
  return stem + "-" + hash;
}

bool stem_shortened(const FileSeries& series) { return full_stem(series).size() > stemRoom; }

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

std::vector<FigurePeak> figure_peaks(const SeriesOutcome& outcome) {
  std::vector<FigurePeak> peaks;
  for (const OutcomePeak& p : outcome.peaks) {
    peaks.push_back({p.frequency, p.level, p.reconstructed, p.statistic, p.trend, p.familyPass});
  }
  return peaks;
}

FigureSource figure_source(const FileSeries& series, const SeriesOutcome& outcome, bool reconstructed,
                           const std::vector<FigurePeak>& peaks) {
  FigureSource source;
  source.name = series.name;
  source.first = series.first;
  source.last = series.last;
  source.dt = series.dt;
  source.settings = &outcome.settings;
  source.spectrum = &outcome.spectrum;
  // The values analysed: the indices when the series was detrended.
  source.values = outcome.values;
  if (reconstructed && outcome.reconstructed) source.reconstruction = outcome.reconstruction;
  source.peaks = peaks;
  source.peaksAreF = outcome.fStatistic;
  source.calibrated = outcome.calibration.made;
  source.familyAlpha = static_cast<float>(outcome.calibration.familyAlpha);
  if (outcome.detrendUsed != DetrendCurve::none) {
    source.detrending = std::string(choice_word(detrendWords, code(outcome.detrendUsed))) +
                        (outcome.detrendIndex == IndexKind::ratio ? " ratio indices" : " differences");
  }
  return source;
}

FigureWriter::FigureWriter(const FigureOutput& output)
    : output_(output) {
  device_ = open_plot_device(figure_device(output.format), nullptr, deviceLines_);
  openingProblems_ = deviceLines_.take();
}

FigureWriter::~FigureWriter() = default;

std::int32_t FigureWriter::draw(const FileSeries& series, const SeriesOutcome& outcome,
                                std::vector<std::string>& problems) {
  for (std::string& p : openingProblems_) problems.push_back(std::move(p));
  openingProblems_.clear();
  if (!outcome.analysed) return 0;
  const std::vector<FigurePeak> peaks = figure_peaks(outcome);
  const bool rebuilt = outcome.reconstructed;
  // The title shows a name that is not clean UTF-8 as standard error does.
  const std::string title = shown_name(series.name);
  FigureSource source = figure_source(series, outcome, rebuilt, peaks);
  source.name = title;
  const std::string stem = file_stem(series);
  const std::string extension = output_.format;
  std::int32_t written = 0;
  for (FigureKind kind : figure_kinds(outcome.settings, rebuilt)) {
    const std::string path = (std::filesystem::path(output_.dir) / series.folder /
                              (stem + "-" + std::string(figure_kind_name(kind)) + "." + extension))
                                 .string();
    const std::string partial = partial_name(path);
    draw_figure(*device_, source, kind, output_.style, partial);
    constexpr std::string_view said = "varnelo: drawing written to ";
    bool drawn = false;
    for (const std::string& line : deviceLines_.take()) {
      if (line.rfind(said, 0) == 0) {
        drawn = true;
      } else {
        problems.push_back(figure_problem(line, partial, path));
      }
    }
    std::string reason;
    if (!drawn) {
      std::remove(partial.c_str());
    } else if (put_in_place(partial, path, reason)) {
      ++written;
    } else {
      problems.push_back("cannot write the figure " + path + ": " + reason);
    }
  }
  return written;
}

void write_series_plot_data(const std::string& dataDir, const FileSeries& series, const SeriesOutcome& outcome,
                            PlotRecords& scratch, std::vector<std::string>& problems) {
  if (!outcome.analysed) return;
  const AnalysisSettings& a = outcome.settings;
  // The kinds the run step shows after a spectral run, in its order.
  std::vector<std::int32_t> kinds;
  if (a.showRawSpectrum == 1 && a.showConfidenceLevels == 1) kinds.push_back(rawSpectrumPlot);
  if (a.showReshapedHarmonic == 1) kinds.push_back(reshapedHarmonicPlot);
  if (a.showMedianBackground == 1) kinds.push_back(medianSpectrumPlot);
  if (a.showFTest == 1) kinds.push_back(fTestPlot);
  const std::string stem = file_stem(series);
  for (std::int32_t kind : kinds) {
    const std::string target = (std::filesystem::path(dataDir) / series.folder /
                                (stem + "-" + std::string(plot_kind_name(kind)) + ".txt"))
                                   .string();
    const std::string partial = partial_name(target);
    std::string reason;
    if (!write_spectral_plot_data(partial, kind, outcome.spectrum, scratch, reason)) {
      std::remove(partial.c_str());
      problems.push_back("cannot write the plot data " + target + ": " + reason);
    } else if (!put_in_place(partial, target, reason)) {
      problems.push_back("cannot write the plot data " + target + ": " + reason);
    }
  }
}

}  // namespace varnelo::batch
