// The analysis settings of the main menu as plain values: each closed
// choice is an enum whose numbers are the menu's answers.
#pragma once

#include <cstdint>
#include <string>

namespace varnelo {

// The noise the spectrum is tested against.
enum class NullHypothesis : std::int32_t { red = 0, white = 1, locally_white = 2 };

// How the background is estimated: from the raw spectrum, or robustly from
// its median-smoothed version.
enum class BackgroundEstimation : std::int32_t { raw = 0, robust = 1 };

// The misfit the red-noise fit minimises: linear or logarithmic.
enum class FitKind : std::int32_t { linear = 0, log = 1 };

// The signals looked for.
enum class SignalAssumption : std::int32_t { harmonic_or_narrowband = 0, narrowband = 1, harmonic = 2 };

// The spectrum estimate.
enum class EstimateKind : std::int32_t { high_resolution = 0, adaptive = 1 };

// The scale of the spectrum: none; divided by N^2 (the eigencoefficients
// divided by N); multiplied by dt^2 (the eigencoefficients divided by
// 1/dt); or the one-sided power spectral density, 2 dt/N times the
// unnormalised spectrum, in squared units per cycle per time unit, whose
// integral from 0 to the Nyquist frequency is the variance (command line
// and module only: the dialogue offers the first three).
enum class Normalisation : std::int32_t { none = 0, by_n = 1, by_dt = 2, density = 3 };

// The significance level of line detection and reshaping, numbered 1..6 as
// the level tables are: 50, 90, 95, 99, 99.5 and 99.9 %.
enum class ReshapingLevel : std::int32_t { p50 = 1, p90 = 2, p95 = 3, p99 = 4, p99_5 = 5, p99_9 = 6 };

// The concentrations lambda_k of the tapers: the asymptotic formulas of the
// dialogue, or each taper's energy inside the band [-W, W] computed from its
// 64-bit eigenvector.
enum class Concentrations : std::int32_t { asymptotic = 0, exact = 1 };

// The growth curve fitted to a series and taken out before the analysis
// (command line only): none, the mean, a straight line, a modified negative
// exponential, or a cubic smoothing spline.
enum class DetrendCurve : std::int32_t { none = 0, mean = 1, linear = 2, negexp = 3, spline = 4 };

// How the series is set against its curve: the ratio (indices around 1) or
// the difference (residuals around 0).
enum class IndexKind : std::int32_t { ratio = 0, difference = 1 };

// p as the report, figures and messages write it: the shortest decimal,
// without exponent, that reads back as the same float32 ("2", "2.5", "3.3").
std::string time_bandwidth_text(float p);

// The longest series and transform one run takes.
struct RunLimits {
  std::int32_t seriesValues = 0;
  std::int32_t transformLength = 0;
};
// The dialogue's, set by its records' fixed capacities: 32768 values and
// transforms of 32768 points.
inline constexpr RunLimits dialogueRunLimits{32768, 32768};
// The command line's and the module's, whose records are sized to each
// run: 2^26 values and transforms of 2^28 points, so that the products of
// a length with the tapers (at most 16) or with 2 still fit 32 bits.
inline constexpr RunLimits runSizedLimits{std::int32_t{1} << 26, std::int32_t{1} << 28};

// The number of a choice, as the menus show it and the level tables index it.
template <class E>
constexpr std::int32_t code(E e) {
  return static_cast<std::int32_t>(e);
}

// Every choice of the main menu. The start values are set after every data
// input (constraintOption excepted, which starts at 0 once per program).
struct AnalysisSettings {
  // p, the resolution in multiples of the Rayleigh frequency 1/(N dt),
  // which is the time-bandwidth product N W of the tapers. `resolution` is
  // the main menu's whole number; `timeBandwidth` is p as every analysis
  // reads it: the dialogue sets it to its whole number, the command line
  // and the module to any real p with 1 <= p < N/2 (taken as float32),
  // whose whole part is then kept in `resolution`.
  std::int32_t resolution = 2;
  float timeBandwidth = 2.0f;
  std::int32_t taperCount = 3;   // K
  float rayleighFrequency = 0.0f;  // 1/(N dt)
  float bandwidth = 0.0f;          // 2W = 2 p / (N dt)
  float fmin = 0.0f;
  float fmax = 0.0f;
  float frequencyRange = 0.0f;     // fmax - fmin
  Normalisation normalization = Normalisation::none;
  EstimateKind estimateKind = EstimateKind::adaptive;
  bool reshaping = true;
  ReshapingLevel reshapingLevel = ReshapingLevel::p95;
  NullHypothesis nullHypothesis = NullHypothesis::red;
  BackgroundEstimation backgroundEstimation = BackgroundEstimation::robust;
  float fsmooth = 0.0f;            // median smoothing width, at least the bandwidth
  FitKind redNoiseFit = FitKind::log;
  SignalAssumption signalAssumption = SignalAssumption::harmonic_or_narrowband;
  std::int32_t showRawSpectrum = 1;
  std::int32_t showReshapedHarmonic = 1;
  std::int32_t showMedianBackground = 1;
  std::int32_t showConfidenceLevels = 1;
  std::int32_t showFTest = 1;
  std::int32_t constraintOption = 0;
  // Beyond the main menu (command line and module only; the dialogue
  // keeps these start values): the transform length is padFactor times the
  // dialogue's (1, 2, 4 or 8); the concentrations used in the estimate; and
  // the delete-one-taper jackknife limits of the spectrum.
  std::int32_t padFactor = 1;
  Concentrations concentrations = Concentrations::asymptotic;
  bool jackknife = false;
  // The longest series and transform the run takes: the dialogue's, or
  // for the command line and the module those of records sized to the run.
  RunLimits limits = dialogueRunLimits;
};

}  // namespace varnelo
