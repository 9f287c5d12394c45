// One series through the analysis as the front ends beyond the dialogue
// run it: its values into the run's records, the chosen settings, the
// run's checks, the spectral run and the peak list, with each refusal or
// failure as one line of reason.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/calibration.hpp"
#include "analysis/detrend.hpp"
#include "analysis/settings_choice.hpp"
#include "analysis/spectral_run.hpp"
#include "records/analysis_settings.hpp"
#include "records/background_records.hpp"
#include "records/peak_records.hpp"
#include "records/recon_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// The records one series' run fills, owned by the caller.
struct SeriesRunRecords {
  TimeSeries& series;
  AnalysisSettings& settings;
  SpectralRunRecords run;
};

// What the records of one run hold: the series' values, the longest
// transform (the spectral run's, the exact concentrations' and the
// reconstruction's grid) and the eigenvectors of one taper solve.
struct RecordSizes {
  std::int32_t values = 0;
  std::int32_t transform = 0;
  std::int32_t solveTapers = 0;
};

// The sizes a run of n values with `choice` needs, with or without a
// reconstruction.
RecordSizes record_sizes(std::int32_t n, const SettingsChoice& choice, bool reconstruction);

// Each size the larger of the two.
RecordSizes widest(const RecordSizes& a, const RecordSizes& b);

// The run-sized arrays of each record made to hold `sizes` (zeroed, their
// old contents dropped; nothing changes where they hold that already).
// False when the memory cannot be had.
bool fit_records(const RecordSizes& sizes, TimeSeries& series);
bool fit_records(const RecordSizes& sizes, SpectralRecords& spectral);
bool fit_records(const RecordSizes& sizes, BackgroundWork& background);
bool fit_records(const RecordSizes& sizes, SpectrumResult& spectrum);
bool fit_records(const RecordSizes& sizes, FindpeaksWork& peakWork);
bool fit_records(const RecordSizes& sizes, ReconstructionWork& work);
bool fit_records(const RecordSizes& sizes, Reconstruction& reconstruction);
bool fit_records(const RecordSizes& sizes, SurrogateRecords& surrogates);

// The records a front end keeps for the runs of its series, one set per
// thread: those a spectral run uses, and those a reconstruction or a
// calibration adds, made only when asked for. They are made with the
// dialogue's capacities (fresh pages, costing nothing until written) and
// sized by `fit` to the series run on them, growing to the longest one,
// so that their memory follows the series (about 380 bytes per value for
// the spectral run with padding by 2, more with a reconstruction or a
// calibration).
struct SeriesRecords {
  std::unique_ptr<TimeSeries> series = std::make_unique<TimeSeries>();
  AnalysisSettings settings;
  std::unique_ptr<SpectralRecords> spectral = std::make_unique_for_overwrite<SpectralRecords>();
  std::unique_ptr<BackgroundWork> background = std::make_unique_for_overwrite<BackgroundWork>();
  std::unique_ptr<SpectrumResult> spectrum = std::make_unique_for_overwrite<SpectrumResult>();
  std::unique_ptr<FindpeaksWork> peakWork = std::make_unique_for_overwrite<FindpeaksWork>();
  std::unique_ptr<PeakList> peaks = std::make_unique_for_overwrite<PeakList>();
  std::unique_ptr<SignalList> signals;
  std::unique_ptr<ReconstructionWork> reconWork;
  std::unique_ptr<Reconstruction> reconstruction;
  std::unique_ptr<SurrogateRecords> surrogates;

  // What the records hold since the last `fit`.
  RecordSizes held;

  // Every record made so far sized to at least `need` and to what it held
  // before; false when the memory cannot be had (the records are then
  // sized again on the next call).
  bool fit(const RecordSizes& need);

  // The views `run_series` fills.
  SeriesRunRecords run_records() {
    return SeriesRunRecords{*series, settings, SpectralRunRecords{*spectral, *background, *spectrum, *peakWork, *peaks}};
  }
};

// How the run of one series ended.
struct SeriesRun {
  bool analysed = false;   // spectrum, levels and peaks are current
  std::string reason;      // why not, when not analysed
  // The curve taken out of the series (none when none was asked for, or
  // the run stopped before it), with its fitted parameters.
  DetrendCurve detrendUsed = DetrendCurve::none;
  GrowthCurve growthCurve;
  // What the spectral run reported (the percent points that failed, a
  // taper or transform that could not be made), one line each.
  std::vector<std::string> messages;
  // What the completed run says about its settings, one line each: tapers
  // beyond 2p - 1, a white null over correlated data (series_checks.hpp).
  std::vector<std::string> warnings;
  // The lag-1 autocorrelation of the analysed values, whatever the null.
  float rho1 = 0.0f;
};

// The run of the series values(0..size-1), `dt` apart, named `title`, with
// the settings `choice` applied to it: the series is loaded into
// records.series (positions beyond its values zero, as after data input),
// the settings into records.settings, then the run's checks; with a
// detrending, the series' indices against its growth curve replace its
// values in records.series (ratio or difference, as `choice.detrend`
// says) and are checked again; then the spectral run and findpeaks, so
// that everything after (calibration, reconstruction, exports) sees the
// indices. A series longer than the series capacity is refused. A
// completed run adds its warnings and the data's lag-1 autocorrelation.
SeriesRun run_series(std::span<const float> values, float dt, std::string_view title, const SettingsChoice& choice,
                     const SeriesRunRecords& records);

// Loads values(0..size-1), `dt` apart, named `title`, into `series`:
// positions beyond them zero, as after data input. The caller keeps to
// the series capacity.
void load_series(std::span<const float> values, float dt, std::string_view title, TimeSeries& series);

// Why `series` cannot be run with `settings`: the run's checks, then
// `bandProblem` (what apply_settings returned); empty when it can.
std::string series_refusal(const TimeSeries& series, const AnalysisSettings& settings,
                           const std::string& bandProblem);

// A number as the shortest text that reads back to it, for messages.
std::string number_text(float v);

// The messages of a spectral run, in the order the dialogue shows them.
std::vector<std::string> spec_messages(const SpecStatus& status);

}  // namespace varnelo
