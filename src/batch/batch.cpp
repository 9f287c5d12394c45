// The whole-file analysis from the command line: parse, read the file, run
// the analysis of every selected series on the workers, write the tables.
#include "batch/batch.hpp"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_options.hpp"
#include "batch/csv_tables.hpp"
#include "batch/series_analysis.hpp"
#include "batch/series_plots.hpp"
#include "batch/whole_file.hpp"
#include "formatted_io/formatted_io.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {
namespace {

using batch::FileSeries;
using batch::SeriesResult;

// Units of the two tables while they are written.
constexpr int kPeaksUnit = 18;
constexpr int kSummaryUnit = 19;

void error_line(const std::string& text) {
  fio::write_formatted(fio::error_stream(), "(a)", {fio::Out(text)});
}

// Writes `rows` on `unit`, connected to the file `name`.
bool write_rows(const std::string& name, int unit, const std::vector<std::string>& rows) {
  if (!fio::open_new(unit, name)) return false;
  const fio::Format line("(a)");
  fio::FileUnit& file = fio::external(unit);
  for (const std::string& row : rows) fio::write_formatted(file, line, {fio::Out(row)});
  fio::close_unit(unit);
  return true;
}

// Writes `rows` to `path` under a temporary name, then renames it, so that
// a table is either complete or not there. A path that names something
// other than a regular file (a device, a pipe, a symbolic link such as
// /dev/stdout) is written directly: renaming would replace it, not fill it.
// False when the table cannot be written.
bool write_table(const std::string& path, int unit, const std::vector<std::string>& rows) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return write_rows(path, unit, rows);
  }
  const std::string partial = path + ".partial-" + std::to_string(getpid());
  if (!write_rows(partial, unit, rows)) return false;
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

std::string series_label(const FileSeries& s) { return "series " + std::to_string(s.number) + " (" + s.name + ")"; }

}  // namespace

int run_command_line(int argc, char** argv) {
  batch::BatchOptions options;
  std::string message;
  switch (batch::parse_command_line(argc, argv, options, message)) {
    case batch::CommandKind::interactive:
    case batch::CommandKind::done:
      return 0;
    case batch::CommandKind::usage_error:
      error_line("varnelo: " + message);
      return 2;
    case batch::CommandKind::analyse:
      break;
  }
  const std::string head = "varnelo analyse: ";

  // Reading happens here, on this thread; the workers start only when it
  // is done.
  std::vector<FileSeries> all;
  std::vector<std::string> readMessages;
  {
    // The readers' storage of a session: its series store and tables.
    auto store = std::make_unique<SeriesStore>();
    auto tables = std::make_unique<ReaderTables>();
    const batch::ReadOutcome read = batch::read_whole_file(options, *store, *tables, all, readMessages);
    for (const std::string& m : readMessages) error_line(m);
    if (read == batch::ReadOutcome::stopped || read == batch::ReadOutcome::cannot_open) return 2;
    if (read == batch::ReadOutcome::no_series) {
      error_line(head + "no series found in " + options.file + " read as layout " + std::to_string(options.layout));
      return 2;
    }
  }

  std::vector<const FileSeries*> selected;
  if (options.series.empty()) {
    for (const FileSeries& s : all) selected.push_back(&s);
  } else {
    for (std::int32_t k : options.series) {
      if (k > static_cast<std::int32_t>(all.size())) {
        error_line("varnelo: --series: " + std::to_string(k) + " is beyond the " + std::to_string(all.size()) +
                   " series of " + options.file);
        return 2;
      }
      selected.push_back(&all[static_cast<std::size_t>(k - 1)]);
    }
  }

  std::int32_t jobs = options.jobs;
  if (jobs <= 0) jobs = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));

  // At a terminal, one line that counts the series done.
  const bool showProgress = isatty(STDERR_FILENO) != 0;
  const auto start = std::chrono::steady_clock::now();
  std::function<void(std::size_t)> progress;
  if (showProgress) {
    progress = [&](std::size_t done) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      char seconds[32];
      const auto [end, ec] =
          std::to_chars(seconds, seconds + sizeof seconds, elapsed.count(), std::chars_format::fixed, 1);
      std::string line = "\r  " + std::to_string(done);
      line += " of ";
      line += std::to_string(selected.size());
      line += " series analysed, ";
      line.append(seconds, ec == std::errc() ? end : seconds);
      line += " s";
      fio::write_formatted(fio::error_stream(), "(a,$)", {fio::Out(line)});
    };
  }
  std::vector<SeriesResult> results;
  batch::analyse_all(selected, options.settings, jobs, results, progress);
  if (showProgress) error_line("");

  bool someRefused = false;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    for (const std::string& m : results[i].messages) error_line(head + series_label(*selected[i]) + ": " + m);
    if (!results[i].analysed) {
      someRefused = true;
      error_line(head + series_label(*selected[i]) + " not analysed: " + results[i].reason);
    }
  }

  // The drawings and plot-data files, on this thread.
  if (!options.plotsDir.empty() || !options.dataDir.empty()) {
    const batch::PlotOutput plots{options.plotsDir, options.plotFormat, options.dataDir};
    auto worker = std::make_unique<batch::Worker>();
    std::vector<std::string> problems;
    batch::save_series_plots(plots, selected, results, options.settings, *worker, problems);
    for (const std::string& p : problems) error_line(head + p);
  }

  const std::vector<std::string> peaks = batch::peaks_table(selected, results);
  if (!options.summaryPath.empty() &&
      !write_table(options.summaryPath, kSummaryUnit, batch::summary_table(selected, results))) {
    error_line(head + "cannot write the summary to " + options.summaryPath);
    return 2;
  }
  if (options.peaksPath.empty()) {
    const fio::Format line("(a)");
    for (const std::string& row : peaks) fio::write_formatted(fio::console(), line, {fio::Out(row)});
  } else if (!write_table(options.peaksPath, kPeaksUnit, peaks)) {
    error_line(head + "cannot write the peaks to " + options.peaksPath);
    return 2;
  }
  return someRefused ? 1 : 0;
}

}  // namespace varnelo
