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

// The records a front end keeps for the runs of its series, one set per
// thread: those a spectral run uses (about 13 MB, left uninitialised when
// made: the run writes each array before it reads it; only the series is
// zeroed, as load_series keeps positions beyond the count zero), and those
// a reconstruction (about 6 MB) or a calibration (about 13 MB) adds, made
// only when asked for.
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
