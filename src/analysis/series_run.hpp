// One series through the analysis as the front ends beyond the dialogue
// run it: its values into the run's records, the chosen settings, the
// run's checks, the spectral run and the peak list, with each refusal or
// failure as one line of reason.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/detrend.hpp"
#include "analysis/settings_choice.hpp"
#include "analysis/spectral_run.hpp"
#include "records/analysis_settings.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// The records one series' run fills, owned by the caller.
struct SeriesRunRecords {
  TimeSeries& series;
  AnalysisSettings& settings;
  SpectralRunRecords run;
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
};

// The run of the series values(0..size-1), `dt` apart, named `title`, with
// the settings `choice` applied to it: the series is loaded into
// records.series (positions beyond its values zero, as after data input),
// the settings into records.settings, then the run's checks; with a
// detrending, the series' indices against its growth curve replace its
// values in records.series (ratio or difference, as `choice.detrend`
// says) and are checked again; then the spectral run and findpeaks, so
// that everything after (calibration, reconstruction, exports) sees the
// indices. A series longer than the series capacity is refused.
SeriesRun run_series(std::span<const float> values, float dt, std::string_view title, const SettingsChoice& choice,
                     const SeriesRunRecords& records);

// The messages of a spectral run, in the order the dialogue shows them.
std::vector<std::string> spec_messages(const SpecStatus& status);

}  // namespace varnelo
