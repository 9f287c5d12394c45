// The whole-file analysis from the command line: parse, read the file, run
// the analysis of every selected series on the workers, write the tables.
#include "batch/batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_options.hpp"
#include "batch/csv_tables.hpp"
#include "batch/report.hpp"
#include "batch/series_analysis.hpp"
#include "batch/series_exports.hpp"
#include "batch/series_plots.hpp"
#include "batch/table_stream.hpp"
#include "input/whole_file.hpp"
#include "formatted_io/formatted_io.hpp"
#include "input/reader_support.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {
namespace {

using batch::SeriesResult;

// The units the command line writes on: standard output and the error
// stream, as main gives them.
struct Streams {
  fio::Unit& out;
  fio::Unit& err;
  void error_line(const std::string& text) const { fio::write_formatted(err, "(a)", {fio::Out(text)}); }
};

std::string series_label(const FileSeries& s) {
  return "series " + std::to_string(s.number) + " (" + printable(s.name) + ")";
}

}  // namespace

int run_command_line(int argc, char** argv, fio::Unit& out, fio::Unit& err) {
  const Streams io{out, err};
  batch::BatchOptions options;
  std::string message;
  switch (batch::parse_command_line(out, argc, argv, options, message)) {
    case batch::CommandKind::interactive:
    case batch::CommandKind::done:
      return 0;
    case batch::CommandKind::usage_error:
      io.error_line("varnelo: " + message);
      return 2;
    case batch::CommandKind::analyse:
      break;
  }
  const std::string head = "varnelo analyse: ";
  // The figures' folder must take files before anything is analysed.
  if (!options.plotsDir.empty()) {
    std::string reason;
    if (!batch::prepare_folder(options.plotsDir, reason)) {
      io.error_line("varnelo: --plots: cannot write in the folder " + options.plotsDir + ": " + reason);
      return 2;
    }
  }

  // Reading happens here, on this thread; the workers start only when it
  // is done. Each file is read in turn; its series keep their numbers in
  // their file, and --series chooses by those numbers in every file.
  std::vector<FileSeries> all;
  std::vector<std::size_t> fileStarts;  // where each file's series begin in `all`
  std::vector<std::string> filesRead;
  bool passedOver = false;
  std::int32_t filesFailed = 0;
  std::vector<std::string> folders;  // each file's folder of figures, with several files
  {
    // The readers' storage of a session: its series store and tables.
    auto store = std::make_unique_for_overwrite<SeriesStore>();
    auto tables = std::make_unique_for_overwrite<ReaderTables>();
    std::size_t place = 0;  // the file's place on the command line, from 1
    for (const std::string& path : options.files) {
      ++place;
      std::vector<FileSeries> series;
      std::vector<std::string> readMessages;
      std::vector<std::string> notes;
      const ReadOutcome read =
          read_whole_file(path, options.layout, options.answers, *store, *tables, series, readMessages, &notes);
      for (const std::string& m : notes) io.error_line(m);
      for (const std::string& m : readMessages) io.error_line(m);
      if (read == ReadOutcome::no_series) {
        io.error_line(head + "no series found in " + path + " read as layout " + layout_name(options.layout));
      }
      if (read != ReadOutcome::read) {
        ++filesFailed;
        continue;
      }
      // A file read whole has messages only for what the reader passed over.
      passedOver = passedOver || !readMessages.empty();
      fileStarts.push_back(all.size());
      filesRead.push_back(path);
      // With several files, each file's figures and plot-data files go to
      // a folder of its name (numbered when two files share a name).
      std::string folder;
      if (options.files.size() > 1) {
        folder = std::filesystem::path(path).filename().string();
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) {
          folder += '-';
          folder += std::to_string(place);
        }
        folders.push_back(folder);
      }
      for (FileSeries& s : series) {
        s.fileNumber = static_cast<std::int32_t>(filesRead.size());
        s.folder = folder;
        all.push_back(std::move(s));
      }
    }
    if (filesRead.empty()) return 2;
  }
  for (const std::string& folder : folders) {
    for (const std::string& dir : {options.plotsDir, options.dataDir}) {
      if (dir.empty()) continue;
      const std::string sub = (std::filesystem::path(dir) / folder).string();
      std::string reason;
      if (!batch::prepare_folder(sub, reason)) {
        io.error_line(head + "cannot write in the folder " + sub + ": " + reason);
        return 2;
      }
    }
  }
  fileStarts.push_back(all.size());

  std::vector<const FileSeries*> selected;
  for (std::size_t f = 0; f < filesRead.size(); ++f) {
    const std::size_t begin = fileStarts[f];
    const auto count = static_cast<std::int32_t>(fileStarts[f + 1] - begin);
    if (options.series.empty()) {
      for (std::size_t i = begin; i < fileStarts[f + 1]; ++i) selected.push_back(&all[i]);
      continue;
    }
    for (std::int32_t k : options.series) {
      if (k > count) {
        io.error_line("varnelo: --series: " + std::to_string(k) + " is beyond the " + std::to_string(count) +
                      " series of " + filesRead[f]);
        if (options.files.size() == 1) return 2;
        ++filesFailed;
        break;
      }
      selected.push_back(&all[begin + static_cast<std::size_t>(k - 1)]);
    }
  }

  std::int32_t jobs = options.jobs;
  if (jobs <= 0) jobs = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));

  // The figures are drawn on this thread in file order as the series come,
  // while the workers analyse the next ones.
  std::unique_ptr<batch::FigureWriter> figures;
  if (!options.plotsDir.empty()) {
    batch::FigureOutput output;
    output.dir = options.plotsDir;
    output.format = options.plotFormat;
    output.style.width = options.plotWidth;
    output.style.height = options.plotHeight;
    output.style.powerAxis = options.linearPowerAxis ? PowerAxis::linear : PowerAxis::log;
    figures = std::make_unique<batch::FigureWriter>(output, selected, options.settings, options.exports);
  }
  std::int32_t figuresDrawn = 0;
  std::size_t seriesDone = 0;
  std::vector<std::string> figureProblems;

  // At a terminal, one line that counts the series done and the figures drawn.
  const bool showProgress = isatty(STDERR_FILENO) != 0;
  const auto start = std::chrono::steady_clock::now();
  std::function<void(std::size_t)> progress;
  if (showProgress) {
    progress = [&](std::size_t done) {
      seriesDone = done;
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      char seconds[32];
      const auto [end, ec] =
          std::to_chars(seconds, seconds + sizeof seconds, elapsed.count(), std::chars_format::fixed, 1);
      std::string line = "\r  " + std::to_string(done);
      line += " of ";
      line += std::to_string(selected.size());
      line += " series analysed, ";
      if (figures) line += std::to_string(figuresDrawn) + " figures drawn, ";
      line.append(seconds, ec == std::errc() ? end : seconds);
      line += " s";
      fio::write_formatted(err, "(a,$)", {fio::Out(line)});
    };
  }
  // The spectra and signals are written as the series come, in file order,
  // and given their names when complete.
  batch::TableStream spectra;
  batch::TableStream signals;
  const auto start_export = [&](batch::TableStream& table, const std::string& path, std::string_view header,
                                const char* what) {
    if (path.empty()) return true;
    std::string reason;
    if (!table.open(path, out, reason)) {
      io.error_line(head + "cannot write the " + what + " to " + path + ": " + reason);
      return false;
    }
    table.write_rows(header);
    return true;
  };
  // The report is opened now, so that a path that cannot be written ends
  // the run before the analysis, and written at the end.
  batch::TableStream report;
  if (!start_export(spectra, options.spectraPath, batch::spectra_header(options.settings.jackknife), "spectra") ||
      !start_export(signals, options.signalsPath, batch::signalsHeader, "signals") ||
      !start_export(report, options.reportPath, "", "report")) {
    return 2;
  }
  std::vector<SeriesResult> results;
  std::function<void(std::size_t)> deliver;
  if (spectra.is_open() || signals.is_open() || figures) {
    deliver = [&](std::size_t i) {
      SeriesResult& r = results[i];
      spectra.write_rows(r.spectraRows);
      signals.write_rows(r.signalRows);
      std::string().swap(r.spectraRows);
      std::string().swap(r.signalRows);
      if (figures) {
        figuresDrawn += figures->draw(*selected[i], r, figureProblems);
        if (progress) progress(seriesDone);
      }
    };
  }
  const bool calibrated = options.exports.surrogates > 0;
  if (calibrated) {
    io.error_line(head + "calibrated with " + std::to_string(options.exports.surrogates) + " surrogates, seed " +
                  std::to_string(options.exports.seed));
  }
  batch::analyse_all(selected, options.settings, jobs, results, progress, options.exports, deliver);
  if (showProgress) io.error_line("");

  bool someRefused = false;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    for (const std::string& m : results[i].messages) io.error_line(head + series_label(*selected[i]) + ": " + m);
    if (!results[i].analysed) {
      someRefused = true;
      io.error_line(head + series_label(*selected[i]) + " not analysed: " + results[i].reason);
    } else if (calibrated && !results[i].calibrated) {
      io.error_line(head + series_label(*selected[i]) + " not calibrated: " + results[i].calibrationReason);
    }
  }

  for (const std::string& p : figureProblems) io.error_line(head + p);
  figures.reset();
  // The plot-data files, on this thread.
  if (!options.dataDir.empty()) {
    const batch::PlotOutput plots{options.dataDir};
    auto worker = std::make_unique<batch::Worker>();
    std::vector<std::string> problems;
    batch::save_series_plots(plots, selected, results, options.settings, *worker, problems);
    for (const std::string& p : problems) io.error_line(head + p);
  }

  // The tables: the exports, then the summary, so that a failure leaves
  // the peaks unwritten rather than a table missing beside them.
  const auto finished = [&](batch::TableStream& table, const std::string& path, const char* what) {
    std::string reason;
    if (table.finish(reason)) return true;
    io.error_line(head + "cannot write the " + what + " to " + path + ": " + reason);
    return false;
  };
  if (!finished(spectra, options.spectraPath, "spectra") || !finished(signals, options.signalsPath, "signals")) {
    return 2;
  }
  const auto put = [&](const std::string& path, const std::vector<std::string>& rows, const char* what) {
    std::string reason;
    if (batch::write_table(path, rows, out, reason)) return true;
    io.error_line(head + "cannot write the " + what + " to " + path + ": " + reason);
    return false;
  };
  if (!options.summaryPath.empty() && !put(options.summaryPath, batch::summary_table(selected, results, calibrated,
                                                                             options.settings.detrend.curve !=
                                                                                 DetrendCurve::none), "summary")) {
    return 2;
  }
  if (!put(options.peaksPath, batch::peaks_table(selected, results, calibrated), "peaks")) return 2;
  if (report.is_open()) {
    std::string command = "varnelo";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    std::string files;
    for (const std::string& f : filesRead) files += (files.empty() ? "" : ", ") + f;
    std::vector<std::string> problems;
    FigureStyle style;
    style.width = options.plotWidth;
    style.height = options.plotHeight;
    style.powerAxis = options.linearPowerAxis ? PowerAxis::linear : PowerAxis::log;
    batch::write_report(report, {files, options.layout, command, options.exports.surrogates, options.exports.seed,
                                 options.settings.detrend}, selected, results, options.settings, style,
                        problems);
    for (const std::string& p : problems) io.error_line(head + p);
    if (!finished(report, options.reportPath, "report")) return 2;
  }
  return someRefused || passedOver || filesFailed > 0 ? 1 : 0;
}

}  // namespace varnelo
