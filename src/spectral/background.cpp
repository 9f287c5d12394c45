// The noise background of a spectral run: lag-1 autocorrelation, median
// smoothing with the mean level L, the AR(1) fit, and the background curves
// with the selection by null hypothesis, estimation and signal assumption.
#include "spectral/background.hpp"

#include <cmath>

#include "spectral/background_median.hpp"
#include "spectral/background_search.hpp"

namespace varnelo {

namespace {

// Half-width h of the median window: n = integer part of fsmooth/df,
// h = n/2. A width below one bin (or not a number) gives h = 0; a width
// beyond the whole range is held at m, which already spans every element.
std::int32_t median_half_width(float fsmooth, float df, std::int32_t m) {
  const float bins = fsmooth / df;
  if (!(bins >= 1.0f)) return 0;
  const float limit = 2.0f * static_cast<float>(m) + 2.0f;
  const std::int32_t n = bins < limit ? static_cast<std::int32_t>(bins) : static_cast<std::int32_t>(limit);
  return n / 2;
}

// AR(1) spectrum of lag-1 coefficient rho and mean level level at the
// cosine c = cos(pi f / fN): (1 - rho^2) level / (1 - 2 rho c + rho^2).
float ar1_curve(float rho, float level, float c) {
  return (1.0f - rho * rho) * level / (1.0f - 2.0f * rho * c + rho * rho);
}

}  // namespace

// c0 = (sum x'(t)^2)/N, c1 = (sum x'(t) x'(t+1))/(N - 1), rho = c1/c0, each
// sum in 32-bit and in order. N = 1 gives 0/0, not a number.
float demeaned_lag1(const SpectralRecords& rec, std::int32_t n) {
  const auto& x = rec.demeaned;
  float s0 = 0.0f;
  for (std::int32_t t = 1; t <= n; ++t) s0 += x[t] * x[t];
  float s1 = 0.0f;
  for (std::int32_t t = 1; t < n; ++t) s1 += x[t] * x[t + 1];
  const float c0 = s0 / static_cast<float>(n);
  const float c1 = s1 / static_cast<float>(n - 1);
  return c1 / c0;
}

float lag1_autocorrelation(const SpecRun& run, const SpectralRecords& rec) {
  if (run.nullHypothesis != NullHypothesis::red) return 0.0f;
  return demeaned_lag1(rec, run.n);
}

void robust_background(const SpecRun& run, SpectralRecords& rec, BackgroundWork& work,
                       SpectrumResult& result) {
  const std::int32_t m = run.m;
  const bool robust = run.backgroundEstimation == BackgroundEstimation::robust;
  // The locally-white background is the smoothed spectrum itself, so that
  // null smooths under either estimation kind.
  if (!robust && run.nullHypothesis != NullHypothesis::locally_white) {
    for (std::int32_t i = 1; i <= m; ++i) result.specmed0[i] = 0.0f;
    return;
  }

  sliding_median(result.specraw0, m, median_half_width(run.fsmooth, run.df, m), work,
                 result.specmed0);
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= m; ++i) {
    rec.smoothed[i] = result.specmed0[i];
    sum += result.specmed0[i];
  }
  // M = 0 leaves 0/0: the level of an empty range is not a number.
  rec.meanLevel = sum / static_cast<float>(m);

  if (robust && run.nullHypothesis != NullHypothesis::locally_white) {
    if (run.pad <= 1) {
      prepare_ar1_tables(run, rec, work);
      ar1_search(run, rec, work, result.rhoFit);
      return;
    }
    // On a padded grid the curve is fitted at the unpadded grid's
    // frequencies, elements 1, 1 + pad, 1 + 2 pad, ...: the elements
    // between them add no information to the fit of a smooth curve to the
    // smoothed spectrum, and would multiply its cost by the factor. The
    // level L stays the mean over every element. rec.smoothed holds the
    // subsample during the fit and is restored from specmed0 after it.
    SpecRun fit = run;
    fit.m = m > 0 ? (m - 1) / run.pad + 1 : 0;
    fit.df = run.df * static_cast<float>(run.pad);
    for (std::int32_t i = 1; i <= fit.m; ++i) rec.smoothed[i] = result.specmed0[(i - 1) * run.pad + 1];
    prepare_ar1_tables(fit, rec, work);
    ar1_search(fit, rec, work, result.rhoFit);
    for (std::int32_t i = 1; i <= m; ++i) rec.smoothed[i] = result.specmed0[i];
  }
}

void noise_background(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                      SpectrumResult& result) {
  const std::int32_t m = run.m;
  if (run.signalAssumption == SignalAssumption::harmonic) {
    // Lines alone decide; the background is the reshaped spectrum, copied
    // in after reshaping.
    for (std::int32_t i = 1; i <= m; ++i) work.detection[i] = 0.0f;
    return;
  }
  if (run.nullHypothesis == NullHypothesis::locally_white) {
    const float c50 = result.conf[1];
    for (std::int32_t i = 1; i <= m; ++i) {
      work.detection[i] = c50 * rec.smoothed[i];
      result.specback0[i] = work.detection[i];
    }
    return;
  }
  // Red or white null: the fitted curve (rhoFit, L) under robust
  // estimation, the raw curve (rhoData, meanRawLevel) otherwise. The
  // cosine runs to the Nyquist frequency, c = cos(2 pi f dt).
  const bool robust = run.backgroundEstimation == BackgroundEstimation::robust;
  const float rho = robust ? result.rhoFit : result.rhoData;
  const float level = robust ? rec.meanLevel : result.meanRawLevel;
  for (std::int32_t i = 1; i <= m; ++i) {
    const float f = static_cast<float>(i - 1) * run.df + run.f0;
    work.cosineCurve[i] = std::cos(piCurve * f / run.nyquist);
    work.detection[i] = ar1_curve(rho, level, work.cosineCurve[i]);
    result.specback0[i] = work.detection[i];
  }
}

}  // namespace varnelo
