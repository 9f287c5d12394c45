// The outcome of one series: analysed once, with everything any output
// reads afterwards (tables, figures, plot-data files, the report, the
// Python module), as values that outlive the run's working records.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/calibration.hpp"
#include "analysis/detrend.hpp"
#include "analysis/reconstruction_run.hpp"
#include "analysis/series_run.hpp"
#include "analysis/settings_choice.hpp"
#include "analysis/spectral_run.hpp"
#include "records/analysis_settings.hpp"
#include "records/spectrum_curves.hpp"

namespace varnelo {

// One significant peak of the series' spectrum.
struct OutcomePeak {
  float frequency = 0.0f;     // cycles per time unit
  float level = 0.0f;         // 99, 95 or 90
  float statistic = 0.0f;     // spectrum over background, or F
  bool trend = false;         // below the bandwidth 2W: the trend
  bool reconstructed = false; // marked and rebuilt into the reconstruction
  // With a calibration: the shares of surrogates that reach the statistic
  // at this frequency (pLocal) and anywhere in the band (pFamily).
  float pLocal = 0.0f;
  float pFamily = 0.0f;
  // Calibrated and its pFamily at most the calibration's `familyAlpha`:
  // the peak passes the family-wise level that figures and report show.
  bool familyPass = false;
};

// The periods a peak at `frequency` stands for: those of its resolution
// band, the frequency plus or minus W (half the bandwidth 2W, `bandwidth`),
// from 1/(f + W) to 1/(f - W); the longest is unbounded (infinity) when
// the band reaches 0, f <= W.
struct PeriodRange {
  float shortest = 0.0f;
  float longest = 0.0f;
};
PeriodRange period_range(float frequency, float bandwidth);

// How far the analysis of one series has come, read by a progress display
// on another thread: `done` of its `steps` (the run, each surrogate of a
// calibration, the reconstruction).
struct SeriesProgress {
  std::atomic<std::int32_t> done{0};
  std::atomic<std::int32_t> steps{0};
  // done / steps, 0 before the series starts.
  double share() const;
};

// What a front end asks of a series' run beyond the spectrum and its peaks.
struct OutcomeRequest {
  // Surrogates of the calibration (0 for none), and the stream's seed
  // (series_stream_seed of the run's seed and the series' place).
  std::int32_t surrogates = 0;
  std::uint64_t streamSeed = 0;
  // The family-wise level: with `familySelect` only the peaks whose pFamily
  // is at most `alpha` are kept (none when the calibration could not be
  // made); otherwise every nominal peak stays and those within `alpha` are
  // the ones shown as passing.
  bool familySelect = false;
  double alpha = 0.05;
  // Rebuild the listed signals at or above this level (90, 95 or 99; 0 for
  // none) under the minimum-misfit constraint, and sum them; only those
  // whose frequency lies in reconstructFmin..reconstructFmax (cycles per
  // time unit, limits included).
  std::int32_t reconstructLevel = 0;
  float reconstructFmin = 0.0f;
  float reconstructFmax = std::numeric_limits<float>::infinity();
  // Read between surrogates when given: once raised the calibration stops
  // and says it was cancelled.
  const std::atomic<bool>* cancel = nullptr;
  // Advanced as the analysis goes on, when given.
  SeriesProgress* progress = nullptr;
};

// The calibration of a series against surrogates, when one was asked for.
struct OutcomeCalibration {
  bool asked = false;
  bool made = false;           // otherwise `reason` says why
  std::string reason;
  std::array<double, 3> exceed{};      // shares above the 90, 95, 99 % curves
  std::array<double, 3> falsePeaks{};  // mean peaks a surrogate lists at each
  double familyAlpha = 0.05;           // the family-wise level applied
  std::int32_t familyPeaks = 0;        // listed peaks with pFamily at most familyAlpha
};

struct SeriesOutcome {
  bool analysed = false;
  std::string reason;                 // why not, when not analysed
  std::vector<std::string> messages;  // what the run reported, one line each
  // What the completed run says about its settings (too many tapers, a
  // white null over correlated data): warnings, one line each.
  std::vector<std::string> warnings;
  AnalysisSettings settings;          // as applied to this series
  ComputedResults computed;           // which curves the settings compute
  bool fStatistic = false;            // the statistic is F (harmonic assumption)
  // The growth curve taken out before the analysis (none when none was
  // asked for, or the run stopped before it), and its parameters.
  DetrendCurve detrendAsked = DetrendCurve::none;
  DetrendCurve detrendUsed = DetrendCurve::none;
  IndexKind detrendIndex = IndexKind::ratio;
  GrowthCurve growth;
  // The values analysed, N of them (the indices when detrended), dt apart.
  std::vector<float> values;
  float dt = 0.0f;
  SpectrumCurves spectrum;
  // The lag-1 autocorrelation of the analysed values whatever the null
  // (rhoData is it under the red-noise null only), and the share of the
  // series' own frequencies above its 99 % curve (share_above_99).
  float rho1 = 0.0f;
  double seriesExceed99 = 0.0;
  std::vector<OutcomePeak> peaks;  // increasing frequency, as the signal list
  OutcomeCalibration calibration;
  // With a reconstruction level: the sum of the rebuilt signals, N values
  // (empty otherwise).
  bool reconstructed = false;
  std::vector<float> reconstruction;

  // The mean the dialogue subtracts from the series it draws beside a
  // reconstruction: values summed in order in 32-bit, divided by N.
  float values_mean() const;
  // Drops what only the drawings and exports read (curves, values,
  // reconstruction), keeping the peaks and scalars that the tables list.
  void release_curves();
};

// The series values(0..size-1), `dt` apart, named `title`, through the
// analysis with `choice` on `records`: the run (load, detrend, settings,
// checks, spectrum, peaks), then what `request` asks (calibration, family
// selection, reconstruction), all into one outcome. Prints nothing.
SeriesOutcome analyse_series(std::span<const float> values, float dt, std::string_view title,
                             const SettingsChoice& choice, const OutcomeRequest& request, SeriesRecords& records);

// What a reconstruction run did to each entry of a signal list.
struct RebuiltSignals {
  // Per list entry 1..count (index 0 for entry 1): rebuilt into the sum,
  // or why not (empty where rebuilt or not marked).
  std::vector<bool> rebuilt;
  std::vector<std::string> reasons;
};

// The reconstruction run of the marked signals of `signals` on `records`
// (its series and settings), with `each` as for reconstruction_run; the
// failures are set beside the entries they belong to.
RebuiltSignals rebuild_marked(const SignalList& signals, SeriesRecords& records,
                              const ReconstructedSignal& each = {});

}  // namespace varnelo
