// The values that one spectral run derives once and that its steps share.
#pragma once

#include <cstdint>

namespace varnelo {

struct SpecRun {
  std::int32_t n = 0;      // values of the series
  std::int32_t k = 0;      // tapers
  std::int32_t m = 0;      // grid elements filled: frequencyCount - 1
  std::int32_t nfft = 0;   // transform length
  std::int32_t nper = 0;   // grid bins per Rayleigh frequency 1/(N dt)
  std::int32_t imin = 0;   // transform bin of element 1
  float dt = 0.0f;
  float df = 0.0f;         // grid spacing 1/(nfft dt)
  float f0 = 0.0f;         // frequency of element 1, imin * df
  float fmax = 0.0f;
  float nyquist = 0.0f;    // 0.5 / dt

  // The settings of the main menu that the steps read.
  std::int32_t nullHypothesis = 0;        // 0 red, 1 white, 2 locally-white
  std::int32_t backgroundEstimation = 1;  // 1 robust, else raw
  std::int32_t redNoiseFit = 1;           // 0 linear, else logarithmic
  float fsmooth = 0.0f;                   // median smoothing width (frequency units)
  std::int32_t signalAssumption = 0;      // 2 harmonic
  std::int32_t reshaping = 1;             // 1 detect lines and reshape
  std::int32_t sigLevelIndex = 3;         // 1..6 = 50, 90, 95, 99, 99.5, 99.9 %

  // Line-detection thresholds: the spectral factor s and the F threshold.
  float spectralThreshold = 0.0f;
  float fThreshold = 0.0f;
};

}  // namespace varnelo
