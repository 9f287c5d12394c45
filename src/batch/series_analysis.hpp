// The analysis of each series of a file, the run step's spectral run and
// peak detection, on workers that each own their analysis records, in
// parallel; the results stay in file order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/calibration.hpp"
#include "analysis/series_run.hpp"
#include "batch/batch_options.hpp"
#include "input/whole_file.hpp"
#include "records/background_records.hpp"
#include "records/peak_records.hpp"
#include "records/recon_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo::batch {

// One significant peak of a series' spectrum, as the tables list it.
struct PeakRow {
  float frequency = 0.0f;     // cycles per time unit
  float significance = 0.0f;  // 99, 95 or 90
  float statistic = 0.0f;     // spectrum over background, or F
  bool trend = false;         // below the bandwidth 2W: the trend
  bool reconstructed = false; // marked by --reconstruct and rebuilt
  // With --calibrate: the shares of surrogates that reach the statistic at
  // this frequency (pLocal) and anywhere in the band (pFamily).
  float pLocal = 0.0f;
  float pFamily = 0.0f;
};

// What the analysis of one series gave.
struct SeriesResult {
  bool analysed = false;
  std::string reason;          // why not, when not analysed
  // The growth curve taken out before the analysis (--detrend), or none.
  DetrendCurve detrendUsed = DetrendCurve::none;
  IndexKind detrendIndex = IndexKind::ratio;  // ratio indices or differences to it
  bool fTest = false;          // the statistic is the harmonic F (harmonic assumption)
  float rhoData = 0.0f;
  float rhoFit = 0.0f;
  float tauFit = 0.0f;
  float meanRawLevel = 0.0f;
  float meanFitLevel = 0.0f;
  std::vector<PeakRow> peaks;     // increasing frequency, as the signal list
  std::vector<std::string> messages;  // what the analysis reported, one line each
  // With --calibrate: whether the surrogates were analysed (otherwise
  // `calibrationReason` says why), the share of their frequencies above the
  // 90, 95 and 99 % curves and the mean number of peaks they list at each.
  bool calibrated = false;
  std::string calibrationReason;
  std::array<double, 3> exceed{};
  std::array<double, 3> falsePeaks{};
  // The rows of the exports asked for, each ending in a line end, until
  // they are written (then emptied).
  std::string spectraRows;
  std::string signalRows;
};

// One worker's analysis state: the records of a series' run, its own.
using Worker = SeriesRecords;

// The run step's spectral run on one series with the chosen settings:
// the refusals of the run step, `spec`, then `findpeaks`. The worker's
// series, settings, spectrum and signal list hold this series' run after.
// A series with a refusal from the reading is not run: its reason is that.
// With exports, the rows of the spectra are formatted into the result, and
// with a reconstruction level the listed signals at or above it are marked
// and rebuilt under the constraint 0 (min misfit) as the dialogue's run
// step does after the signal selection (the worker must be prepared for it).
void analyse_series(const FileSeries& series, const SettingsChoice& choice, Worker& worker, SeriesResult& result,
                    const ExportChoice& exports = {});

// Makes the reconstruction's records in `worker` when the exports rebuild
// signals, and the surrogates' when they calibrate. `series` and
// `padFactor` are not used (transforms make their own plans on first use).
void prepare_worker(Worker& worker, const std::vector<const FileSeries*>& series, const ExportChoice& exports = {},
                    std::int32_t padFactor = 1);

// Analyses `series` on `jobs` workers (at least 1), results[i] for
// series[i]. `progress` is called on the calling thread now and then with
// the number of series done, last with all of them; it may be empty.
// `deliver` (may be empty) is called on the calling thread with each index
// in file order as soon as that series and all before it are done, to
// write and drop its export rows; workers run at most a few series ahead of
// the last delivered, so the rows held stay bounded for files of any length.
void analyse_all(const std::vector<const FileSeries*>& series, const SettingsChoice& choice, std::int32_t jobs,
                 std::vector<SeriesResult>& results, const std::function<void(std::size_t)>& progress,
                 const ExportChoice& exports = {}, const std::function<void(std::size_t)>& deliver = {});

}  // namespace varnelo::batch
