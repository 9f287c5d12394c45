// The spectral run: grid, mean removal, confidence levels, tapers,
// eigencoefficients, the spectrum estimate and, in their order, the F-test,
// background and reshaping steps.
#include "spectral/spec.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "spectral/adaptive_weights.hpp"
#include "spectral/background.hpp"
#include "spectral/confidence.hpp"
#include "spectral/ftest.hpp"
#include "spectral/jackknife.hpp"
#include "spectral/reshape.hpp"
#include "spectral/tapered_transform.hpp"
#include "spectral/tapers.hpp"

namespace varnelo {

namespace {

constexpr std::int32_t shortestTransform = 1024;  // transforms are never shorter
constexpr std::int32_t shortestSeries = 3;
constexpr float noDecorrelation = 1.0e16f;    // tau when rho <= 0

std::size_t idx(std::int32_t i) { return static_cast<std::size_t>(i); }

// The checks a run makes before it changes anything.
bool acceptable(const TimeSeries& series, const AnalysisSettings& settings) {
  const std::int32_t n = series.count;
  const std::int32_t k = settings.taperCount;
  const float p = settings.timeBandwidth;
  if (n < shortestSeries || n > settings.limits.seriesValues) return false;
  if (k < 1 || k > taperCapacity || k > n) return false;
  // 1 <= p < N/2 (NaN fails the first test).
  if (!(p >= 1.0f) || !std::isfinite(p) || 2.0 * static_cast<double>(p) >= static_cast<double>(n)) return false;
  if (!pad_factor_valid(settings.padFactor) ||
      transform_length(n, settings.padFactor) > settings.limits.transformLength) {
    return false;
  }
  return std::isfinite(series.dt) && series.dt > 0.0f;
}

// True when the records hold a run of n values on a transform of nfft
// points: the series and the taper columns n values, the spectral arrays
// nfft elements (at most nfft/2 are used), the eigencoefficient tables
// nfft/2 bins, the eigen-solve k vectors, the transform 2 nfft numbers.
bool records_hold(std::int32_t n, std::int32_t k, std::int32_t nfft, const SpectralRecords& rec,
                  const BackgroundWork& work, const SpectrumResult& result) {
  const std::size_t un = idx(n);
  const std::size_t spectral = idx(nfft);
  return rec.demeaned.size() >= un && rec.tapers.rows() >= un && rec.eigen.diag.size() >= un &&
         rec.eigen.eigenvectors.size() >= idx(k) * un && rec.eigen.work.size() >= un &&
         rec.yr.rows() >= spectral / 2 && rec.yi.rows() >= spectral / 2 && rec.smoothed.size() >= spectral &&
         rec.fourier.buffer.size() >= 2 * spectral && result.specraw0.size() >= spectral &&
         result.lower95.size() >= spectral && work.lineMark.size() >= spectral &&
         work.regreOut.rows() >= spectral && work.logSmoothed.size() >= spectral;
}

// The frequency grid, in 32-bit: df = 1/(nfft dt), imin and imax the grid
// bins of fmin and fmax (the 0.1 df guards against a value just below a
// bin), M = imax - imin elements, element i at f0 + (i - 1) df with
// f0 = imin df. Bins beyond nfft/2 - 1 are never transformed, so M is
// limited to nfft/2 - imin. nper and bandwidthBins are the Rayleigh
// frequency 1/(N dt) and the full bandwidth 2p/(N dt) in bins.
void frequency_grid(const TimeSeries& series, const AnalysisSettings& settings, SpecRun& run,
                    SpectrumResult& result) {
  const float dt = series.dt;
  const BandBins band = band_bins(run.nfft, dt, settings.fmin, settings.fmax);
  const float df = band.df;
  const std::int32_t imin = band.imin;
  run.m = band.m;
  run.imin = imin;
  run.dt = dt;
  run.df = df;
  run.f0 = static_cast<float>(imin) * df;
  run.fmax = settings.fmax;
  run.nyquist = 0.5f / dt;
  const float rayleigh = 1.0f / (static_cast<float>(run.n) * dt);
  run.nper = static_cast<std::int32_t>(rayleigh / df);
  result.bandwidthBins = static_cast<std::int32_t>(2.0f * settings.timeBandwidth * rayleigh / df);
  result.frequencyCount = run.m + 1;
  result.frequencySpacing = df;
  result.f0 = run.f0;
}

}  // namespace

BandBins band_bins(std::int32_t nfft, float dt, float fmin, float fmax) {
  BandBins b;
  b.df = 1.0f / (static_cast<float>(nfft) * dt);
  const float guard = 0.1f * b.df;
  const std::int32_t half = nfft / 2;
  // A band limit far beyond the grid (or not a number) is held at its end.
  const auto bin = [&](float f) {
    const float x = (f + guard) / b.df;
    if (!(x < static_cast<float>(half) + 1.0f)) return half + 1;
    return static_cast<std::int32_t>(x);
  };
  b.imin = std::clamp(bin(std::max(fmin, 0.0f)), 0, half);
  const std::int32_t imax = bin(std::max(fmax, 0.0f));
  b.m = std::clamp(imax - b.imin, 0, half - b.imin);
  return b;
}

std::int32_t transform_length(std::int32_t n, std::int32_t padFactor) {
  std::int32_t nfft = 1;
  while (nfft < n) nfft *= 2;
  return std::max(nfft, shortestTransform) * padFactor;
}

bool pad_factor_valid(std::int32_t padFactor) {
  return std::find(std::begin(padFactors), std::end(padFactors), padFactor) != std::end(padFactors);
}

std::int32_t largest_pad_factor(std::int32_t n, std::int32_t transformLimit) {
  std::int32_t largest = 0;
  for (const std::int32_t f : padFactors) {
    if (transform_length(n, f) <= transformLimit) largest = f;
  }
  return largest;
}

std::int32_t default_pad_factor(std::int32_t n, std::int32_t transformLimit) {
  const std::int32_t largest = std::max(largest_pad_factor(n, transformLimit), 1);
  for (const std::int32_t f : padFactors) {
    if (f >= largest || static_cast<std::int64_t>(transform_length(n, f)) >= 2 * static_cast<std::int64_t>(n)) {
      return f;
    }
  }
  return largest;
}

bool run_eigencoefficients(const SpecRun& run, float g, SpectralRecords& rec) {
  const CoefficientBins bins{run.nfft, run.imin, run.nfft / 2 - run.imin, static_cast<double>(g)};
  return eigencoefficients(rec.demeaned.range(1, idx(run.n)), run.k, rec.tapers.view(), bins, rec.fourier,
                           rec.yr.view(), rec.yi.view());
}

void hires(const CoefficientTable& yr, const CoefficientTable& yi, const Array1<double, taperCapacity>& lambda,
           std::int32_t k, std::int32_t m, Array1<float, spectrumCapacity>& out) {
  Array1<float, taperCapacity> w;
  const double kd = static_cast<double>(k);
  for (std::size_t j = 1; j <= idx(k); ++j) w[j] = static_cast<float>(1.0 / (kd * lambda[j]));
  for (std::size_t i = 1; i <= idx(m); ++i) {
    float sum = 0.0f;
    for (std::size_t j = 1; j <= idx(k); ++j) sum += w[j] * (yr(i, j) * yr(i, j) + yi(i, j) * yi(i, j));
    out[i] = std::sqrt(sum);
  }
}

void adwait(const CoefficientTable& yr, const CoefficientTable& yi, const Array1<double, taperCapacity>& lambda,
            std::int32_t k, std::int32_t m, Array1<float, spectrumCapacity>& s, double sigma2) {
  std::int32_t all[taperCapacity];
  for (std::int32_t j = 1; j <= k; ++j) all[j - 1] = j;
  const AdaptiveTapers tapers = adaptive_tapers(lambda, all, idx(k));
  const std::size_t um = idx(m);
  AdaptiveLaneBins bins;
  for (std::size_t first = 1; first <= um; first += adaptiveLanes) {
    bins.used = std::min(adaptiveLanes, um - first + 1);
    for (std::size_t l = 0; l < bins.used; ++l) {
      const std::size_t i = first + l;
      for (std::size_t j = 1; j <= idx(k); ++j) {
        const float power = yr(i, j) * yr(i, j) + yi(i, j) * yi(i, j);
        bins.power[j - 1][l] = static_cast<double>(power) / sigma2;
      }
    }
    adaptive_iterate(tapers, bins);
    for (std::size_t l = 0; l < bins.used; ++l) s[first + l] = static_cast<float>(sigma2 * bins.estimate[l]);
  }
}

SpecStatus spec(const TimeSeries& series, const AnalysisSettings& settings, SpectralRecords& rec,
                BackgroundWork& work, SpectrumResult& result, bool tapersReady) {
  SpecStatus status;
  if (!acceptable(series, settings) ||
      !records_hold(series.count, settings.taperCount, transform_length(series.count, settings.padFactor), rec,
                    work, result)) {
    status.outcome = SpecOutcome::refused;
    return status;
  }

  SpecRun run;
  run.n = series.count;
  run.k = settings.taperCount;
  run.nullHypothesis = settings.nullHypothesis;
  run.backgroundEstimation = settings.backgroundEstimation;
  run.redNoiseFit = settings.redNoiseFit;
  run.fsmooth = settings.fsmooth;
  run.signalAssumption = settings.signalAssumption;
  run.reshaping = settings.reshaping;
  const std::int32_t levelIndex = clamp_level_index(code(settings.reshapingLevel));
  const std::size_t n = idx(run.n);

  // 2. The transform length, padded by the factor chosen (1 in the
  // dialogue): every width in bins below follows the finer grid.
  run.nfft = transform_length(run.n, settings.padFactor);
  run.pad = settings.padFactor;

  // 3. The frequency grid.
  frequency_grid(series, settings, run, result);
  const std::size_t m = idx(run.m);

  // 4. Mean removal: the mean summed in order in 32-bit; no trend removed.
  remove_mean(series.values.range(1, n), rec.demeaned.range(1, n));

  // 5. The lag-1 autocorrelation (red-noise null).
  result.rhoData = lag1_autocorrelation(run, rec);

  // 6.-8. Confidence factors, F critical values and detection thresholds.
  status.confidence = spectral_confidence(run.k, result.conf);
  if (f_critical_values(run.k, result.fconf)) run.fThreshold = f_threshold(result.fconf, levelIndex);
  run.spectralThreshold =
      spectral_threshold_factor(result.conf, run.reshaping, run.signalAssumption, levelIndex);

  // 9. The tapers for p = the resolution and their concentrations of the
  // kind chosen, made on every run unless the caller has them already.
  if (!tapersReady) {
    status.tapers = taper2(run.n, run.k, settings.timeBandwidth, rec.eigen, rec.tapers.view(),
                           rec.taperSum.range(1, idx(run.k)), rec.lambda.range(1, idx(run.k)));
  }
  if (status.tapers.status != EigenStatus::ok) {
    status.outcome = SpecOutcome::taperFailure;
    return status;
  }
  // Exact concentrations replace the formulas' from the 64-bit eigenvectors
  // (the solver's work space, free again, holds the kernel), on the
  // unpadded transform length.
  if (!tapersReady && settings.concentrations == Concentrations::exact) {
    const double w = static_cast<double>(settings.timeBandwidth) / static_cast<double>(run.n);
    if (!exact_concentrations(run.n, run.k, w, rec.eigen.eigenvectors.range(1, idx(run.k) * n),
                              transform_length(run.n), rec.fourier, rec.eigen.work.range(1, n),
                              rec.lambda.range(1, idx(run.k)))) {
      status.outcome = SpecOutcome::transformFailure;
      return status;
    }
  }

  // 10.-11. The normalisation factor g and the eigencoefficients y_k / g.
  // The density takes g = sqrt(N/(2 dt)): |y_k|^2 (about N times the
  // variance for white noise, the tapers having sum of squares N) becomes
  // 2 dt/N |y_k|^2, twice the two-sided density, so that the integral
  // from 0 to 1/(2 dt) of the estimate is the variance.
  float g = 1.0f;
  if (settings.normalization == Normalisation::by_dt) {
    g = 1.0f / run.dt;
  } else if (settings.normalization == Normalisation::by_n) {
    g = static_cast<float>(run.n);
  } else if (settings.normalization == Normalisation::density) {
    g = static_cast<float>(std::sqrt(static_cast<double>(run.n) / (2.0 * static_cast<double>(run.dt))));
  }
  if (!run_eigencoefficients(run, g, rec)) {
    status.outcome = SpecOutcome::transformFailure;
    return status;
  }

  // 12. The spectrum estimate into specraw0: high-resolution (kind 0) or
  // adaptive.
  double sigma2 = 1.0;
  if (settings.estimateKind == EstimateKind::high_resolution) {
    hires(rec.yr, rec.yi, rec.lambda, run.k, run.m, result.specraw0);
    for (std::size_t i = 1; i <= m; ++i) result.specraw0[i] = result.specraw0[i] * result.specraw0[i];
  } else {
    // sigma^2 = sum x'(t)^2 (squares in 32-bit, summed in 64-bit), put on
    // the scale of |y_k|^2: divided by N^2 when normalised by N, times dt^2
    // when normalised by 1/dt, divided by g^2 for the density.
    sigma2 = 0.0;
    for (std::size_t t = 1; t <= n; ++t) sigma2 += static_cast<double>(rec.demeaned[t] * rec.demeaned[t]);
    const double nd = static_cast<double>(run.n);
    const double dtd = static_cast<double>(run.dt);
    if (settings.normalization == Normalisation::by_n) {
      sigma2 = sigma2 / (nd * nd);
    } else if (settings.normalization == Normalisation::by_dt) {
      sigma2 = sigma2 * (dtd * dtd);
    } else if (settings.normalization == Normalisation::density) {
      sigma2 = sigma2 / (static_cast<double>(g) * static_cast<double>(g));
    }
    adwait(rec.yr, rec.yi, rec.lambda, run.k, run.m, result.specraw0, sigma2);
    for (std::size_t i = 1; i <= m; ++i) result.specraw0[i] = std::fabs(result.specraw0[i]);
  }
  // With the jackknife: the 95 % limits of the raw estimate (command line
  // and module only).
  if (settings.jackknife) {
    jackknife_limits({rec.yr, rec.yi, rec.lambda, run.k, run.m, settings.estimateKind, sigma2}, result.specraw0,
                     result.lower95, result.upper95);
  }

  // 13. The reshaped and harmonic spectra start as copies; marks cleared.
  for (std::size_t i = 1; i <= m; ++i) {
    result.specresh0[i] = result.specraw0[i];
    result.harmonic0[i] = result.specraw0[i];
  }
  clear_line_marks(run, work);

  // 14. The harmonic F-test (it clears ftest and fconf when K = 1).
  harmonic_ftest(run, rec, work, result);

  // 15. The mean raw level, which is also the start of the fitted level.
  float level = 0.0f;
  for (std::size_t i = 1; i <= m; ++i) level += result.specraw0[i];
  result.meanRawLevel = level / static_cast<float>(run.m);
  rec.meanLevel = result.meanRawLevel;
  result.rhoFit = result.rhoData;

  // 16. Median smoothing and the AR(1) fit (robust estimation).
  robust_background(run, rec, work, result);

  // 17. Decorrelation times -dt / ln(rho), or 1e16 when rho <= 0.
  const auto tau = [&](float rho) { return rho > 0.0f ? -run.dt / std::log(rho) : noDecorrelation; };
  result.tauFit = tau(result.rhoFit);
  result.tauData = tau(result.rhoData);

  // 18. The noise background and the detection background.
  noise_background(run, rec, work, result);

  // 19. Line detection and reshaping.
  detect_and_reshape(run, work, result);

  // 20. Under the harmonic signal assumption the background is the
  // reshaped spectrum itself.
  if (run.signalAssumption == SignalAssumption::harmonic) {
    for (std::size_t i = 1; i <= m; ++i) result.specback0[i] = result.specresh0[i];
  }

  // 21. The level of the fitted background.
  result.meanFitLevel = rec.meanLevel;
  return status;
}

}  // namespace varnelo
