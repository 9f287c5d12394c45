// The run records of the module's calls, kept in a pool and lent to one
// call at a time, and one series' run on them into plain values that the
// conversions turn into numpy arrays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/calibration.hpp"
#include "analysis/series_run.hpp"
#include "analysis/settings_choice.hpp"
#include "records/analysis_settings.hpp"
#include "records/shared_records.hpp"

namespace varnelo::python {

// The records one analysis or reconstruction uses (about 13 MB, with 6 MB
// more once a reconstruction is made and 13 MB once a calibration is).
using RunRecords = SeriesRecords;

// What a call needs beyond the spectral run.
struct RecordsNeed {
  bool reconstruction = false;
  bool calibration = false;
};

// Records lent by the pool, given back when this goes.
class LentRecords {
 public:
  LentRecords() = default;
  explicit LentRecords(std::unique_ptr<RunRecords> records) : records_(std::move(records)) {}
  LentRecords(LentRecords&&) = default;
  LentRecords& operator=(LentRecords&&) = delete;
  LentRecords(const LentRecords&) = delete;
  LentRecords& operator=(const LentRecords&) = delete;
  ~LentRecords();
  RunRecords& operator*() const { return *records_; }
  RunRecords* operator->() const { return records_.get(); }

 private:
  std::unique_ptr<RunRecords> records_;
};

// Records with what `need` asks for; lending, giving back and releasing
// records happen under the interpreter lock.
LentRecords lend_records(RecordsNeed need);

// One significant peak as the module lists it.
struct PeakOut {
  float frequency = 0.0f;
  float level = 0.0f;
  float statistic = 0.0f;
  bool trend = false;
  float pLocal = 0.0f;
  float pFamily = 0.0f;
};

// One series' analysis as plain values.
struct AnalysisOut {
  bool analysed = false;
  std::string reason;                 // why not, when not analysed
  std::vector<std::string> messages;  // what the run reported
  bool detrended = false;             // a curve was asked for
  DetrendCurve detrendUsed = DetrendCurve::none;
  GrowthCurve growth;                 // the curve's parameters, when detrended
  std::vector<float> frequency;       // elements 1..M of the spectrum
  std::vector<float> raw, background, median, reshaped, harmonic, ftest;
  bool jackknife = false;                // the jackknife limits were computed
  std::vector<float> lower95, upper95;
  std::array<float, 4> conf{};   // the 50, 90, 95 and 99 % factors of the background
  std::array<float, 3> fconf{};  // the 90, 95 and 99 % thresholds of F
  bool levels = false;           // the level curves were computed
  bool hasMedian = false;
  bool fTest = false;
  bool harmonicTest = false;     // the statistic is F
  float rhoData = 0.0f, rhoFit = 0.0f, tauData = 0.0f, tauFit = 0.0f;
  float meanRawLevel = 0.0f, meanFitLevel = 0.0f, bandwidth = 0.0f;
  std::vector<PeakOut> peaks;
  // With calibrate: whether it was made (otherwise `calibrationReason`).
  bool calibrationAsked = false;
  bool calibrated = false;
  std::string calibrationReason;
  std::array<double, 3> exceed{};
  std::array<double, 3> falsePeaks{};
};

// The calibration asked for: surrogates (0 for none) and the stream's seed
// with the place the series would have in a file.
struct CalibrationAsk {
  std::int32_t surrogates = 0;
  std::uint64_t seed = defaultCalibrationSeed;
  std::int32_t seriesNumber = 1;
};

// The analysis of `values` (`dt` apart) with `choice` on `records`: the
// run of the command line's series, then the calibration when asked.
AnalysisOut analyse_values(std::span<const float> values, float dt, const SettingsChoice& choice,
                           const CalibrationAsk& calibration, RunRecords& records);

// One reconstruction as plain values.
struct ReconstructionOut {
  std::string reason;                  // why nothing was rebuilt (the series refused), or empty
  std::vector<float> sum;              // n values
  std::vector<float> components;       // s rows of n values
  std::vector<bool> rebuilt;           // s flags
  std::vector<std::string> reasons;    // s reasons, empty where rebuilt
};

// The signals `frequencies` of `values` rebuilt under `constraint` (0 the
// minimum-misfit blend, 1..3 one constraint) with the resolution and tapers
// of `choice`.
ReconstructionOut reconstruct_values(std::span<const float> values, float dt, std::span<const float> frequencies,
                                     std::int32_t constraint, const SettingsChoice& choice, RunRecords& records);

}  // namespace varnelo::python
