// The options of `varnelo analyse`: the data file and its reader's answers,
// the series to analyse, the analysis settings, the output files and the
// number of workers, parsed from the command line and checked.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/calibration.hpp"
#include "analysis/chronology.hpp"
#include "analysis/settings_choice.hpp"
#include "formatted_io/formatted_io.hpp"
#include "input/whole_file.hpp"
#include "records/analysis_settings.hpp"
#include "records/shared_records.hpp"

namespace varnelo::batch {

// The full-precision exports of every series beside the tables.
struct ExportChoice {
  bool spectra = false;               // the spectra and levels of each series
  std::int32_t reconstructLevel = 0;  // 90, 95 or 99: the signals at or above it rebuilt; 0 none
  // The band of the signals rebuilt, cycles per time unit, limits included.
  float reconstructFmin = 0.0f;
  float reconstructFmax = std::numeric_limits<float>::infinity();
  bool signals = false;               // each series beside its reconstruction
  // The calibration against simulated noise: surrogates per series (0:
  // none), the seed of their streams, and the list kept: every nominal peak,
  // or (family) those whose pFamily is at most `alpha`. Without the family
  // selection, `alpha` is the level at which peaks are shown as passing.
  std::int32_t surrogates = 0;
  std::uint64_t seed = 0;
  bool familySelect = false;
  float alpha = 0.05f;
};

// Everything `varnelo analyse` was asked to do.
struct BatchOptions {
  std::vector<std::string> files;  // the data files, in the order given
  std::string file;                // the file being read (the first, until the run reads the others)
  // 1..7 for the format menu's layouts, 8 Heidelberg, 9 CSV table; 0 for
  // the automatic layout, told from each file's content.
  std::int32_t layout = 0;
  ReaderAnswers answers;
  // Series numbers in file order, counted from 1; empty for every series.
  std::vector<std::int32_t> series;
  SettingsChoice settings;
  std::string peaksPath = "-";  // a file, or - for standard output
  std::string summaryPath;      // a file, - for standard output, or empty for none
  std::string spectraPath;      // the same, for the spectra of every series
  std::string signalsPath;      // the same, for the reconstructions of every series
  ExportChoice exports;
  std::string plotsDir;     // empty: no drawings
  std::string plotFormat = "svg";
  std::int32_t plotWidth = 1000;   // pixels
  std::int32_t plotHeight = 650;
  bool linearPowerAxis = false;    // spectra on a linear power axis instead of a log one
  // The frequencies the spectral drawings show (cycles per year), within
  // the analysed band; 0:0 for the whole band. No number changes with it.
  double plotBandLow = 0.0;
  double plotBandHigh = 0.0;
  // The drawings' frequency axis: "auto" (log for values less than a year
  // apart, linear otherwise), "linear" or "log".
  std::string frequencyAxis = "auto";
  std::string dataDir;      // empty: no plot-data files
  std::string reportPath;   // the HTML report: a file, - for standard output, or empty for none
  std::int32_t jobs = 0;    // 0: one worker per core
  // --chronology: per file, the chronology of its selected series (their
  // indices with --detrend), analysed after them as one more series; with
  // `chronologyOnly`, in their place.
  bool chronology = false;
  ChronologyChoice chronologyChoice;
  bool chronologyOnly = false;
  // The shard of the run analysed: every `shards`-th of the series chosen,
  // from the `shard`-th (from 1); only the first shard writes the headers.
  std::int32_t shard = 1;
  std::int32_t shards = 1;
};

// What the command line asks for.
enum class CommandKind : std::uint8_t {
  interactive,  // no arguments
  analyse,      // `analyse FILE ...`, options filled
  done,         // help or version printed: exit status 0
  usage_error,  // one line in `message`: exit status 2
};

// Parses argv. Help and version texts go to `out`; a usage error leaves
// its one line (without a line end) in `message`.
CommandKind parse_command_line(fio::Unit& out, int argc, const char* const* argv, BatchOptions& options,
                               std::string& message);

// The series list "1,3,7-9" (ascending, each number once) or "all" (an empty
// list). False with a reason in `message` when it cannot be read.
bool parse_series_list(const std::string& text, std::vector<std::int32_t>& series, std::string& message);

// The program's version, as the banner shows it.
inline constexpr const char* programVersion = "15b";

}  // namespace varnelo::batch
