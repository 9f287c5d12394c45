// Confidence levels of a spectral run: the chi-square percent points behind
// the spectrum's 50, 90, 95 and 99 % levels, and the F critical values of
// the harmonic F-test.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/analysis_settings.hpp"

namespace varnelo {

// How a call of chsppf ended.
enum class PercentPointStatus : std::uint8_t {
  ok,
  probabilityOutOfRange,  // P outside [0, 1)
  nonPositiveDegrees,     // nu < 1
  seriesNotConverged,     // the incomplete-gamma series ran past its term limit
};

// A chsppf result: the percent point (0 on any failure) and, for the
// caller's messages, the status with the arguments P and nu.
struct PercentPoint {
  float value = 0.0f;
  PercentPointStatus status = PercentPointStatus::ok;
  float p = 0.0f;
  std::int32_t nu = 0;
};

// The term limit of the incomplete-gamma series, which the message of a
// series that does not converge names.
inline constexpr std::int32_t chsppfSeriesTermLimit = 10000;

// chsppf: the P-quantile of the chi-square distribution with nu degrees of
// freedom, as a 32-bit float (computed in 64-bit). P must lie in [0, 1) and
// nu >= 1; otherwise, or when the incomplete-gamma series does not converge
// within chsppfSeriesTermLimit terms, the value is 0 and the status says
// why. Prints nothing.
PercentPoint chsppf(float p, std::int32_t nu);

// The percent points behind the four confidence factors, in the order
// computed (the factor of a failed one is 0 and the run goes on).
struct ConfidenceReport {
  Array1<PercentPoint, 4> level;
};

// conf(j) = chi2_nu(P_j)/nu for nu = 2K and P = 0.5, 0.9, 0.95, 0.99: the
// factors that turn a background into its 50, 90, 95 and 99 % levels.
ConfidenceReport spectral_confidence(std::int32_t k, Array1<float, 4>& conf);

// The F(2, 2K - 2) critical values at 50, 90, 95, 99, 99.5 and 99.9 % into
// fconf(1..6), for 2 <= K <= 8. Returns false, writing nothing, otherwise.
bool f_critical_values(std::int32_t k, Array1<float, 6>& fconf);

// The significance-level index 1..6 (50, 90, 95, 99, 99.5, 99.9 %); an
// index outside that range is taken as the nearest end.
std::int32_t clamp_level_index(std::int32_t index);

// The F threshold of line detection: fconf(index), index clamped to 1..6.
float f_threshold(const Array1<float, 6>& fconf, std::int32_t index);

// The spectral threshold factor of line detection: 0 unless reshaping is 1
// and the signal assumption is not 2 (harmonic); then conf(min(index, 4)),
// so 99.5 and 99.9 % use the 99 % factor.
float spectral_threshold_factor(const Array1<float, 4>& conf, bool reshaping, SignalAssumption signalAssumption,
                                std::int32_t index);

}  // namespace varnelo
