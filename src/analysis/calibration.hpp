// The calibration of a series' levels and peaks against simulated noise:
// surrogate series drawn from the null the settings name, each analysed by
// the same spectral run, and how often they reach the series' results.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "records/analysis_settings.hpp"
#include "records/background_records.hpp"
#include "records/peak_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// The seed the command line uses when none is given.
inline constexpr std::uint64_t defaultCalibrationSeed = 20261212;

// The records of one surrogate's spectral run, kept apart from the series'
// own run so that its spectrum, tapers and peak list stay as they are.
struct SurrogateRecords {
  TimeSeries series{};  // zeroed when made: positions beyond the count stay zero
  SpectralRecords spectral;
  BackgroundWork background;
  SpectrumResult spectrum;
  FindpeaksWork peakWork;
  PeakList peaks;
};

// Why a series' null could not be simulated.
enum class CalibrationRefusal : std::uint8_t {
  none,
  no_variance,        // the series is constant: there is no noise to draw
  not_stationary,     // the red-noise coefficient is not inside (-1, 1)
  flat_background,    // the locally-white spectrum is zero or not finite
  surrogate_failed,   // a surrogate's spectral run did not complete
  cancelled,          // the caller's cancel flag was raised between surrogates
};

std::string_view refusal_text(CalibrationRefusal r);

// What R surrogates gave for one series.
struct Calibration {
  CalibrationRefusal refusal = CalibrationRefusal::none;
  std::int32_t surrogates = 0;
  // Share of the surrogates' frequencies (elements 1..M of every surrogate)
  // whose spectrum lies above the 90, 95 and 99 % level curves,
  // specback0 conf(j) (under the harmonic assumption F above fconf(j)).
  std::array<double, 3> exceed{};
  // Mean number of peaks a surrogate lists at 90, 95 and 99 %.
  std::array<double, 3> falsePeaks{};
  // Per observed peak, in list order: (1 + c)/(1 + R), c the surrogates
  // whose statistic at the peak's element (pLocal), or anywhere in the band
  // (pFamily), is at least the observed statistic.
  std::vector<float> pLocal;
  std::vector<float> pFamily;
};

// The stream of one series: seeded from the run's seed, the file's number
// and the series' number, so that a series draws the same surrogates
// whatever the order or the number of workers.
std::uint64_t series_stream_seed(std::uint64_t seed, std::int32_t fileNumber, std::int32_t seriesNumber);

// Calibrates the completed run `observed` (with its list `peaks`) of
// `series` under `settings` with `count` surrogates drawn from a generator
// seeded with `streamSeed`:
// - red null: Gaussian AR(1), x(t) = rho x(t-1) + e(t), with the series'
//   variance and rho = rhoFit under robust estimation (the only case where
//   a fit is made) and rhoData under raw estimation;
// - white null: Gaussian white noise of the series' variance;
// - locally-white null (and the harmonic assumption): Gaussian noise whose
//   spectrum is the run's median-smoothed spectrum specmed0, made by one
//   inverse transform of complex Gaussian coefficients, scaled to the
//   series' variance.
// Every surrogate has the series' N and dt and is analysed by spectral_run
// with `settings` on `work`. A `cancel` flag, when given, is read before
// each surrogate: once raised, the calibration stops as cancelled. A
// `done` count, when given, is raised by one after each surrogate, for a
// progress display on another thread.
Calibration calibrate(const TimeSeries& series, const AnalysisSettings& settings, const SpectrumResult& observed,
                      const PeakList& peaks, std::int32_t count, std::uint64_t streamSeed, SurrogateRecords& work,
                      const std::atomic<bool>* cancel = nullptr, std::atomic<std::int32_t>* done = nullptr);

}  // namespace varnelo
