// The values that one spectral run derives once and that its steps share.
#pragma once

#include <cstdint>

#include "records/analysis_settings.hpp"

namespace varnelo {

struct SpecRun {
  std::int32_t n = 0;      // values of the series
  std::int32_t k = 0;      // tapers
  std::int32_t m = 0;      // grid elements filled: frequencyCount - 1
  std::int32_t nfft = 0;   // transform length
  std::int32_t pad = 1;    // padding factor: nfft over the unpadded length
  std::int32_t nper = 0;   // grid bins per Rayleigh frequency 1/(N dt)
  std::int32_t imin = 0;   // transform bin of element 1
  float dt = 0.0f;
  float df = 0.0f;         // grid spacing 1/(nfft dt)
  float f0 = 0.0f;         // frequency of element 1, imin * df
  float fmax = 0.0f;
  float nyquist = 0.0f;    // 0.5 / dt

  // The settings of the main menu that the steps read.
  NullHypothesis nullHypothesis = NullHypothesis::red;
  BackgroundEstimation backgroundEstimation = BackgroundEstimation::robust;
  FitKind redNoiseFit = FitKind::log;
  float fsmooth = 0.0f;  // median smoothing width (frequency units)
  SignalAssumption signalAssumption = SignalAssumption::harmonic_or_narrowband;
  bool reshaping = true;  // detect lines and reshape
  ReshapingLevel reshapingLevel = ReshapingLevel::p95;

  // Line-detection thresholds: the spectral factor s and the F threshold.
  float spectralThreshold = 0.0f;
  float fThreshold = 0.0f;
};

}  // namespace varnelo
