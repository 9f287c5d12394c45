// The whole-file analysis from the command line, in steps: parse, read the
// files, select the series, open the outputs, analyse every series on the
// workers while each finished one is written out, then the tables.
#include "batch/batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/chronology.hpp"
#include "batch/batch_options.hpp"
#include "batch/csv_tables.hpp"
#include "batch/report.hpp"
#include "batch/series_analysis.hpp"
#include "batch/series_exports.hpp"
#include "batch/series_plots.hpp"
#include "batch/table_stream.hpp"
#include "formatted_io/formatted_io.hpp"
#include "input/reader_support.hpp"
#include "input/whole_file.hpp"
#include "records/plot_records.hpp"
#include "records/reader_tables.hpp"
#include "records/shared_records.hpp"

namespace varnelo {
namespace {

using batch::BatchOptions;

const std::string head = "varnelo analyse: ";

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

// Every file read, its series in `all` in file order.
struct Inputs {
  std::vector<FileSeries> all;
  std::vector<std::size_t> fileStarts;  // where each file's series begin in `all`, then all.size()
  std::vector<std::string> filesRead;
  std::vector<std::string> layoutsRead;  // the layout each file read was read as, in words
  std::vector<std::string> folders;     // each file's folder of figures, with several files
  bool passedOver = false;              // a reader passed over something
  std::int32_t filesFailed = 0;
};

// With several files, each file's figures and plot-data files go to a
// folder of its name (numbered when two files share a name).
std::string file_folder(const BatchOptions& options, const std::string& path, std::size_t place,
                        const std::vector<std::string>& taken) {
  if (options.files.size() <= 1) return {};
  std::string folder = std::filesystem::path(path).filename().string();
  if (std::find(taken.begin(), taken.end(), folder) != taken.end()) folder += '-' + std::to_string(place);
  return folder;
}

// The layout a file was read as, in words: the one given, or the one the
// automatic layout found, as its note says ("...: <file>: read as <kind>").
std::string layout_read(std::int32_t layout, const std::string& path, const std::vector<std::string>& notes) {
  if (layout != 0) return "layout " + layout_name(layout);
  const std::string said = ": " + path + ": read as ";
  for (const std::string& note : notes) {
    const std::size_t at = note.find(said);
    if (at != std::string::npos) return note.substr(at + said.size());
  }
  return "layout " + layout_name(layout);
}

// Reads each file in turn, on this thread; its series keep their numbers
// in their file. False when no file could be read.
bool read_inputs(const BatchOptions& options, const Streams& io, Inputs& in) {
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
      ++in.filesFailed;
      continue;
    }
    // A file read whole has messages only for what the reader passed over.
    in.passedOver = in.passedOver || !readMessages.empty();
    in.fileStarts.push_back(in.all.size());
    in.filesRead.push_back(path);
    in.layoutsRead.push_back(layout_read(options.layout, path, notes));
    const std::string folder = file_folder(options, path, place, in.folders);
    if (!folder.empty()) in.folders.push_back(folder);
    for (FileSeries& s : series) {
      s.fileNumber = static_cast<std::int32_t>(in.filesRead.size());
      s.folder = folder;
      in.all.push_back(std::move(s));
    }
  }
  in.fileStarts.push_back(in.all.size());
  return !in.filesRead.empty();
}

// The series --series chooses, by their numbers in every file; false when
// a number is beyond the only file's series.
bool select_series(const BatchOptions& options, const Streams& io, Inputs& in,
                   std::vector<const FileSeries*>& selected) {
  for (std::size_t f = 0; f < in.filesRead.size(); ++f) {
    const std::size_t begin = in.fileStarts[f];
    const std::size_t end = in.fileStarts[f + 1];
    if (options.series.empty()) {
      for (std::size_t i = begin; i < end; ++i) selected.push_back(&in.all[i]);
      continue;
    }
    const auto count = static_cast<std::int32_t>(end - begin);
    for (std::int32_t k : options.series) {
      if (k > count) {
        io.error_line("varnelo: --series: " + std::to_string(k) + " is beyond the " + std::to_string(count) +
                      " series of " + in.filesRead[f]);
        if (options.files.size() == 1) return false;
        ++in.filesFailed;
        break;
      }
      selected.push_back(&in.all[begin + static_cast<std::size_t>(k - 1)]);
    }
  }
  return true;
}

// The chronologies of the run: per file, the chronology of its selected
// series and the one more series it is analysed as.
struct FileChronology {
  Chronology chronology;
  FileSeries series;
};
struct Chronologies {
  std::vector<std::unique_ptr<FileChronology>> built;
  std::vector<const Chronology*> of;          // per selected series: its chronology, or null for a core
  std::vector<const SettingsChoice*> choiceOf;  // per selected series: the chronology's settings, or null
  SettingsChoice settings;                    // the run's settings without the detrending
  bool someRefused = false;                   // a file's chronology could not be built
};

// The name of a file's chronology: the file's name without its extension.
std::string chronology_name(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  return stem.empty() ? std::string("chronology") : stem;
}

// The chronology of one file's series `cores` (its f-th file read), or
// null after a line on why it cannot be built. Series refused by the
// reading or not one year apart stay out, each named on the error stream.
std::unique_ptr<FileChronology> file_chronology(const BatchOptions& options, const Streams& io, const Inputs& in,
                                                std::size_t f, const std::vector<const FileSeries*>& cores) {
  const std::string& path = in.filesRead[f];
  std::vector<YearSeries> years;
  std::vector<const FileSeries*> used;
  for (const FileSeries* s : cores) {
    std::string out;
    if (!s->refusal.empty()) {
      out = "not read whole";
    } else if (s->dt != 1.0f) {
      out = "its values are not one year apart (dt " + batch::csv_number(s->dt) + ")";
    }
    if (!out.empty()) {
      io.error_line(head + path + ": " + series_label(*s) + " left out of the chronology: " + out);
      continue;
    }
    const std::size_t n = std::min(s->values.size(), static_cast<std::size_t>(std::max(s->count, 0)));
    years.push_back(YearSeries{s->first, std::span<const float>(s->values.data(), n)});
    used.push_back(s);
  }
  auto fc = std::make_unique<FileChronology>();
  fc->chronology = site_chronology(years, options.settings.detrend, options.chronologyChoice);
  const Chronology& c = fc->chronology;
  for (std::size_t k = 0; k < c.leftOut.size(); ++k) {
    io.error_line(head + path + ": " + series_label(*used[c.leftOut[k]]) +
                  " left out of the chronology: " + c.leftOutReasons[k]);
  }
  if (!c.built) {
    io.error_line(head + path + ": no chronology: " + c.reason);
    return nullptr;
  }
  FileSeries& s = fc->series;
  s.file = path;
  s.fileNumber = static_cast<std::int32_t>(f + 1);
  s.folder = in.folders.empty() ? std::string() : in.folders[f];
  s.number = static_cast<std::int32_t>(in.fileStarts[f + 1] - in.fileStarts[f]) + 1;
  s.name = chronology_name(path);
  s.first = c.first;
  s.count = static_cast<std::int32_t>(c.values.size());
  s.last = c.first + s.count - 1;
  s.dt = 1.0f;
  s.values = c.values;
  return fc;
}

// With --chronology: each file's selected series followed by its
// chronology (or the chronology alone with --chronology-only), in file
// order, in place of `selected`.
void add_chronologies(const BatchOptions& options, const Streams& io, const Inputs& in,
                      std::vector<const FileSeries*>& selected, Chronologies& chron) {
  chron.settings = options.settings;
  chron.settings.detrend = DetrendChoice{};
  std::vector<const FileSeries*> all;
  for (std::size_t f = 0; f < in.filesRead.size(); ++f) {
    std::vector<const FileSeries*> cores;
    for (const FileSeries* s : selected) {
      if (s->fileNumber == static_cast<std::int32_t>(f + 1)) cores.push_back(s);
    }
    if (!options.chronologyOnly) {
      for (const FileSeries* s : cores) {
        all.push_back(s);
        chron.of.push_back(nullptr);
        chron.choiceOf.push_back(nullptr);
      }
    }
    std::unique_ptr<FileChronology> fc = file_chronology(options, io, in, f, cores);
    if (!fc) {
      chron.someRefused = true;
      continue;
    }
    all.push_back(&fc->series);
    chron.of.push_back(&fc->chronology);
    chron.choiceOf.push_back(&chron.settings);
    chron.built.push_back(std::move(fc));
  }
  selected = std::move(all);
}

// Keeps the series of the shard asked for: the I-th, (I + N)-th, ... of
// the series chosen, in file order across files.
void keep_shard(const BatchOptions& options, std::vector<const FileSeries*>& selected) {
  if (options.shards <= 1) return;
  std::vector<const FileSeries*> kept;
  const auto step = static_cast<std::size_t>(options.shards);
  for (auto i = static_cast<std::size_t>(options.shard - 1); i < selected.size(); i += step) {
    kept.push_back(selected[i]);
  }
  selected = std::move(kept);
}

// Whether the tables start with their header line: in every run but the
// shards after the first, so that the shards' tables join into the whole
// run's.
bool writes_headers(const BatchOptions& options) { return options.shard == 1; }

FigureStyle figure_style(const BatchOptions& options) {
  FigureStyle style;
  style.width = options.plotWidth;
  style.height = options.plotHeight;
  style.powerAxis = options.linearPowerAxis ? PowerAxis::linear : PowerAxis::log;
  style.frequencyAxis = options.frequencyAxis == "log"      ? FrequencyAxis::log
                        : options.frequencyAxis == "linear" ? FrequencyAxis::linear
                                                            : FrequencyAxis::automatic;
  style.bandLow = options.plotBandLow;
  style.bandHigh = options.plotBandHigh;
  return style;
}

// Everything written as the series come, in file order.
struct Outputs {
  batch::TableStream spectra;
  batch::TableStream signals;
  batch::TableStream report;  // opened first, so that a path that cannot be written ends the run early
  std::unique_ptr<batch::FigureWriter> figures;
  std::unique_ptr<batch::ReportBuilder> reportPage;
  std::unique_ptr<PlotRecords> plotData;  // the curves of one plot-data file at a time
  std::int32_t figuresDrawn = 0;
  std::vector<std::string> notes;     // said on the error stream; the run still succeeds
  std::vector<std::string> problems;  // files not written: the run ends with status 1
};

// Makes the folders of figures and plot-data files (one per file with
// several files) and opens the tables and the report; false after one line
// on what cannot be written.
bool open_outputs(const BatchOptions& options, const Streams& io, const Inputs& in, Outputs& o) {
  for (const std::string& dir : {options.plotsDir, options.dataDir}) {
    if (dir.empty()) continue;
    std::vector<std::string> subs{dir};
    for (const std::string& folder : in.folders) subs.push_back((std::filesystem::path(dir) / folder).string());
    for (const std::string& sub : subs) {
      std::string reason;
      if (!batch::prepare_folder(sub, reason)) {
        io.error_line(head + "cannot write in the folder " + sub + ": " + reason);
        return false;
      }
    }
  }
  const auto start = [&](batch::TableStream& table, const std::string& path, std::string_view header,
                         const char* what) {
    if (path.empty()) return true;
    std::string reason;
    if (!table.open(path, io.out, reason)) {
      io.error_line(head + "cannot write the " + what + " to " + path + ": " + reason);
      return false;
    }
    if (writes_headers(options)) table.write_rows(header);
    return true;
  };
  if (!start(o.spectra, options.spectraPath, batch::spectra_header(options.settings.jackknife), "spectra") ||
      !start(o.signals, options.signalsPath, batch::signalsHeader, "signals") ||
      !start(o.report, options.reportPath, "", "report")) {
    return false;
  }
  if (!options.plotsDir.empty()) {
    batch::FigureOutput output;
    output.dir = options.plotsDir;
    output.format = options.plotFormat;
    output.style = figure_style(options);
    o.figures = std::make_unique<batch::FigureWriter>(output);
  }
  if (o.report.is_open()) o.reportPage = std::make_unique<batch::ReportBuilder>();
  if (!options.dataDir.empty()) o.plotData = std::make_unique_for_overwrite<PlotRecords>();
  return true;
}

// Writes everything of one series that goes out as the series come, then
// lets its curves go: only the peaks and scalars stay for the tables.
void deliver_series(const BatchOptions& options, const FileSeries& series, SeriesOutcome& outcome,
                    const Chronology* chronology, Outputs& o) {
  if (o.spectra.is_open() && outcome.analysed) {
    // A block of rows at a time: the text held stays about 1 MB whatever
    // the spectrum's length.
    constexpr std::int32_t block = 8192;
    std::string rows;
    const std::int32_t count = batch::spectra_row_count(outcome);
    for (std::int32_t first = 1; first <= count; first += block) {
      rows.clear();
      batch::append_spectra_rows(series, outcome, first, std::min(first + block - 1, count), rows);
      o.spectra.write_rows(rows);
    }
  }
  if (o.signals.is_open() && outcome.reconstructed) {
    std::string rows;
    batch::append_signal_rows(series, outcome, rows);
    o.signals.write_rows(rows);
  }
  if ((o.figures || o.plotData) && outcome.analysed && batch::stem_shortened(series)) {
    o.notes.push_back(series_label(series) + ": its figures and plot-data files are named " +
                      batch::file_stem(series) + "-KIND, as its name is too long for a file name");
  }
  if (o.figures) o.figuresDrawn += o.figures->draw(series, outcome, o.problems);
  if (o.plotData) batch::write_series_plot_data(options.dataDir, series, outcome, *o.plotData, o.problems);
  if (o.reportPage) o.reportPage->add_series(series, outcome, chronology);
  outcome.release_curves();
}

// At a terminal, one line that counts the series done and the figures drawn.
// While a series is in progress the count has one decimal: the share of
// its steps done (the run, each surrogate, the reconstruction).
batch::ProgressCall progress_line(const Streams& io, std::size_t total, const Outputs& o) {
  if (isatty(STDERR_FILENO) == 0) return {};
  const auto start = std::chrono::steady_clock::now();
  return [&io, &o, total, start](std::size_t done, double within) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char seconds[32];
    const auto [end, ec] = std::to_chars(seconds, seconds + sizeof seconds, elapsed.count(), std::chars_format::fixed, 1);
    std::string count = std::to_string(done);
    if (within > 0.0 && done < total) {
      char share[32];
      const double shown = std::min(static_cast<double>(done) + within, static_cast<double>(total));
      const auto [e, c] = std::to_chars(share, share + sizeof share, shown, std::chars_format::fixed, 1);
      if (c == std::errc()) count.assign(share, e);
    }
    std::string line = "\r  " + count + " of " + std::to_string(total) + " series analysed, ";
    if (o.figures) line += std::to_string(o.figuresDrawn) + " figures drawn, ";
    line.append(seconds, ec == std::errc() ? end : seconds);
    line += " s";
    fio::write_formatted(io.err, "(a,$)", {fio::Out(line)});
  };
}

// The messages of every series, and whether some were not analysed.
bool report_series(const BatchOptions& options, const Streams& io, const std::vector<const FileSeries*>& selected,
                   const std::vector<SeriesOutcome>& outcomes) {
  bool someRefused = false;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    const SeriesOutcome& r = outcomes[i];
    for (const std::string& m : r.messages) io.error_line(head + series_label(*selected[i]) + ": " + m);
    // Warnings leave the exit status as it is: the tables are whole.
    for (const std::string& m : r.warnings) {
      io.error_line(printable(selected[i]->file) + ": warning: " + series_label(*selected[i]) + ": " + m);
    }
    if (!r.analysed) {
      someRefused = true;
      io.error_line(head + series_label(*selected[i]) + " not analysed: " + r.reason);
    } else if (options.exports.surrogates > 0 && !r.calibration.made) {
      io.error_line(head + series_label(*selected[i]) + " not calibrated: " + r.calibration.reason);
    }
  }
  return someRefused;
}

// The tables and the report: the exports finished, then the summary and
// peaks, so that a failure leaves the peaks unwritten rather than a table
// missing beside them. False after one line on what could not be written.
bool write_outputs(const BatchOptions& options, const Streams& io, const Inputs& in, int argc, char** argv,
                   const std::vector<const FileSeries*>& selected, const std::vector<SeriesOutcome>& outcomes,
                   const Chronologies& chron, Outputs& o) {
  const auto finished = [&](batch::TableStream& table, const std::string& path, const char* what) {
    std::string reason;
    if (table.finish(reason)) return true;
    io.error_line(head + "cannot write the " + what + " to " + path + ": " + reason);
    return false;
  };
  if (!finished(o.spectra, options.spectraPath, "spectra") || !finished(o.signals, options.signalsPath, "signals")) {
    return false;
  }
  const auto put = [&](const std::string& path, std::vector<std::string> rows, const char* what) {
    if (!writes_headers(options) && !rows.empty()) rows.erase(rows.begin());
    std::string reason;
    if (batch::write_table(path, rows, io.out, reason)) return true;
    io.error_line(head + "cannot write the " + what + " to " + path + ": " + reason);
    return false;
  };
  const bool calibrated = options.exports.surrogates > 0;
  const bool detrended = options.settings.detrend.curve != DetrendCurve::none;
  if (!options.summaryPath.empty() &&
      !put(options.summaryPath,
           batch::summary_table(selected, outcomes, calibrated, detrended, options.chronology ? &chron.of : nullptr),
           "summary")) {
    return false;
  }
  if (!put(options.peaksPath, batch::peaks_table(selected, outcomes, calibrated), "peaks")) return false;
  if (!o.reportPage) return true;
  std::string command = "varnelo";
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  batch::ReportRun run{{}, command, options.exports.surrogates, options.exports.seed, options.settings.detrend,
                       options.linearPowerAxis, {}, {}};
  if (options.chronology) run.chronologies = chron.of;
  for (std::size_t f = 0; f < in.filesRead.size(); ++f) run.inputs.push_back({in.filesRead[f], in.layoutsRead[f]});
  std::error_code ec;
  run.workingFolder = std::filesystem::current_path(ec).string();
  std::string reason;
  if (!o.reportPage->write_page(o.report, run, selected, outcomes, reason)) {
    o.report.abandon();
    io.error_line(head + "cannot write the report to " + options.reportPath + ": " + reason);
    return false;
  }
  return finished(o.report, options.reportPath, "report");
}

}  // namespace

int run_command_line(int argc, char** argv, fio::Unit& out, fio::Unit& err) {
  const Streams io{out, err};
  BatchOptions options;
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
  // The folders of figures and plot-data files must take files before
  // anything is read.
  const std::pair<const char*, const std::string*> folders[] = {{"--plots", &options.plotsDir},
                                                                {"--data", &options.dataDir}};
  for (const auto& [option, dir] : folders) {
    std::string reason;
    if (!dir->empty() && !batch::prepare_folder(*dir, reason)) {
      io.error_line(std::string("varnelo: ") + option + ": cannot write in the folder " + *dir + ": " + reason);
      return 2;
    }
  }
  Inputs in;
  if (!read_inputs(options, io, in)) return 2;
  std::vector<const FileSeries*> selected;
  if (!select_series(options, io, in, selected)) return 2;
  keep_shard(options, selected);
  Chronologies chron;
  if (options.chronology) add_chronologies(options, io, in, selected, chron);
  Outputs o;
  if (!open_outputs(options, io, in, o)) return 2;

  if (options.exports.surrogates > 0) {
    io.error_line(head + "calibrated with " + std::to_string(options.exports.surrogates) + " surrogates, seed " +
                  std::to_string(options.exports.seed));
  }
  std::int32_t jobs = options.jobs;
  if (jobs <= 0) jobs = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<SeriesOutcome> outcomes;
  const batch::ProgressCall progress = progress_line(io, selected.size(), o);
  // Every series is delivered, so that its curves go once written.
  const auto deliver = [&](std::size_t i) {
    deliver_series(options, *selected[i], outcomes[i], i < chron.of.size() ? chron.of[i] : nullptr, o);
  };
  batch::analyse_all(selected, options.settings, options.exports, jobs, outcomes, progress, deliver, chron.choiceOf);
  if (progress) io.error_line("");

  const bool someRefused = report_series(options, io, selected, outcomes);
  for (const std::string& n : o.notes) io.error_line(head + n);
  for (const std::string& p : o.problems) io.error_line(head + p);
  o.figures.reset();
  if (!write_outputs(options, io, in, argc, argv, selected, outcomes, chron, o)) return 2;
  return someRefused || chron.someRefused || in.passedOver || in.filesFailed > 0 || !o.problems.empty() ? 1 : 0;
}

}  // namespace varnelo
