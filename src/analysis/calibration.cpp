// Surrogate series from the null hypothesis, their spectral runs, and the
// shares of them that reach the series' levels and peaks.
#include "analysis/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "analysis/spectral_run.hpp"
#include "spectral/fft.hpp"
#include "spectral/spec.hpp"

namespace varnelo {
namespace {

std::size_t idx(std::int32_t i) { return static_cast<std::size_t>(i); }

// Standard normal deviates by the Box-Muller transform (Box & Muller 1958)
// from 53-bit uniforms of std::mt19937_64, whose output the standard fixes,
// so that the surrogates are the same with every standard library:
// z1 = sqrt(-2 ln u1) cos(2 pi u2), z2 = sqrt(-2 ln u1) sin(2 pi u2),
// u1 in (0, 1], u2 in [0, 1).
class NormalStream {
 public:
  explicit NormalStream(std::uint64_t seed) : engine_(seed) {}

  double next() {
    if (spare_) {
      spare_ = false;
      return second_;
    }
    const double u1 = 1.0 - uniform();
    const double u2 = uniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * std::numbers::pi * u2;
    second_ = radius * std::sin(angle);
    spare_ = true;
    return radius * std::cos(angle);
  }

 private:
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  std::mt19937_64 engine_;
  double second_ = 0.0;
  bool spare_ = false;
};

// The statistic a peak is tested with at element j: the spectrum over its
// background, or the harmonic F.
float statistic(const SpectrumResult& r, bool harmonic, std::int32_t j) {
  const std::size_t i = idx(j);
  return harmonic ? r.ftest[i] : r.specraw0[i] / r.specback0[i];
}

// Gaussian AR(1) values of variance `variance`: x(1) ~ N(0, v),
// x(t) = rho x(t-1) + e(t), e ~ N(0, v (1 - rho^2)). rho = 0 is white noise.
void draw_ar1(NormalStream& normal, double rho, double variance, TimeSeries& out) {
  const double sd = std::sqrt(variance);
  const double innovation = sd * std::sqrt(1.0 - rho * rho);
  double x = sd * normal.next();
  out.values[1] = static_cast<float>(x);
  for (std::int32_t t = 2; t <= out.count; ++t) {
    x = rho * x + innovation * normal.next();
    out.values[idx(t)] = static_cast<float>(x);
  }
}

// The amplitude per transform bin b = 0..nfft/2 of noise whose spectrum is
// the run's smoothed spectrum: sqrt(specmed0) of the element at bin b
// (elements lie at bins imin + i - 1; bins outside the band take the
// nearest end's value), scaled so that the noise has variance `variance`:
// with X(b) = A(b) (g1 + i g2)/sqrt(2) for 0 < b < nfft/2, X(nfft/2) =
// A g, X(0) = 0 and X(nfft - b) the conjugate of X(b), the values of the
// transform have variance 2 sum A(b)^2 + A(nfft/2)^2. False when that sum
// is zero or not finite.
bool shaped_amplitudes(const SpectrumResult& observed, std::int32_t nfft, double variance,
                       std::vector<double>& amplitude) {
  const std::int32_t half = nfft / 2;
  const std::int32_t m = observed.frequencyCount - 1;
  const auto imin = static_cast<std::int32_t>(std::lround(observed.f0 / observed.frequencySpacing));
  amplitude.assign(idx(half) + 1, 0.0);
  double total = 0.0;
  for (std::int32_t b = 1; b <= half; ++b) {
    const std::int32_t element = std::clamp(b - imin + 1, 1, m);
    const double s = std::max(0.0, static_cast<double>(observed.specmed0[idx(element)]));
    amplitude[idx(b)] = s;
    total += b == half ? s : 2.0 * s;
  }
  if (!(total > 0.0) || !std::isfinite(total)) return false;
  const double scale = variance / total;
  for (double& a : amplitude) a = std::sqrt(a * scale);
  return true;
}

// One locally-white surrogate: the transform of random coefficients with
// the amplitudes given, its first N values.
bool draw_shaped(NormalStream& normal, const std::vector<double>& amplitude, std::int32_t nfft, FourierWork& fourier,
                 TimeSeries& out) {
  const std::int32_t half = nfft / 2;
  fourier.re(1) = 0.0;
  fourier.im(1) = 0.0;
  for (std::int32_t b = 1; b < half; ++b) {
    const double a = amplitude[idx(b)] * std::numbers::sqrt2 / 2.0;
    const double re = a * normal.next();
    const double im = a * normal.next();
    fourier.re(idx(b) + 1) = re;
    fourier.im(idx(b) + 1) = im;
    fourier.re(idx(nfft - b) + 1) = re;
    fourier.im(idx(nfft - b) + 1) = -im;
  }
  fourier.re(idx(half) + 1) = amplitude[idx(half)] * normal.next();
  fourier.im(idx(half) + 1) = 0.0;
  if (!fft2(fourier, nfft)) return false;
  for (std::int32_t t = 1; t <= out.count; ++t) out.values[idx(t)] = static_cast<float>(fourier.re(idx(t)));
  return true;
}

}  // namespace

std::string_view refusal_text(CalibrationRefusal r) {
  switch (r) {
    case CalibrationRefusal::none: return "";
    case CalibrationRefusal::no_variance: return "the series has no variance: no noise to simulate";
    case CalibrationRefusal::not_stationary:
      return "the red-noise coefficient lies outside -1..1: no noise to simulate";
    case CalibrationRefusal::flat_background:
      return "the smoothed spectrum is zero or not finite: no noise to simulate";
    case CalibrationRefusal::surrogate_failed: return "a simulated series could not be analysed";
    case CalibrationRefusal::cancelled: return "the calibration was cancelled";
  }
  return "";
}

std::uint64_t series_stream_seed(std::uint64_t seed, std::int32_t fileNumber, std::int32_t seriesNumber) {
  // std::seed_seq's mixing is fixed by the standard.
  std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                         static_cast<std::uint32_t>(fileNumber), static_cast<std::uint32_t>(seriesNumber)};
  std::array<std::uint32_t, 2> words{};
  sequence.generate(words.begin(), words.end());
  return (static_cast<std::uint64_t>(words[0]) << 32) | words[1];
}

Calibration calibrate(const TimeSeries& series, const AnalysisSettings& settings, const SpectrumResult& observed,
                      const PeakList& peaks, std::int32_t count, std::uint64_t streamSeed, SurrogateRecords& work,
                      const std::atomic<bool>* cancel, std::atomic<std::int32_t>* done) {
  Calibration c;
  const std::int32_t n = series.count;
  const std::int32_t m = observed.frequencyCount - 1;
  const bool harmonic = settings.signalAssumption == SignalAssumption::harmonic;

  // The series' variance about its mean, in 64-bit, divided by N.
  double mean = 0.0;
  for (std::int32_t t = 1; t <= n; ++t) mean += static_cast<double>(series.values[idx(t)]);
  mean /= static_cast<double>(n);
  double variance = 0.0;
  for (std::int32_t t = 1; t <= n; ++t) {
    const double d = static_cast<double>(series.values[idx(t)]) - mean;
    variance += d * d;
  }
  variance /= static_cast<double>(n);
  if (!(variance > 0.0) || !std::isfinite(variance)) {
    c.refusal = CalibrationRefusal::no_variance;
    return c;
  }

  const bool shaped = harmonic || settings.nullHypothesis == NullHypothesis::locally_white;
  double rho = 0.0;
  if (!shaped && settings.nullHypothesis == NullHypothesis::red) {
    rho = settings.backgroundEstimation == BackgroundEstimation::robust ? observed.rhoFit : observed.rhoData;
    if (!(std::fabs(rho) < 1.0)) {
      c.refusal = CalibrationRefusal::not_stationary;
      return c;
    }
  }
  // The surrogates are drawn on the grid of the observed spectrum (padded
  // as it is), so that each bin takes the smoothed level of its element.
  const std::int32_t nfft = transform_length(n, settings.padFactor);
  std::vector<double> amplitude;
  if (shaped && !shaped_amplitudes(observed, nfft, variance, amplitude)) {
    c.refusal = CalibrationRefusal::flat_background;
    return c;
  }

  // The observed peaks' elements and statistics.
  const std::int32_t peakCount = peaks.count;
  std::vector<std::int32_t> element(idx(peakCount));
  std::vector<float> observedStatistic(idx(peakCount));
  for (std::int32_t p = 1; p <= peakCount; ++p) {
    const Peak& peak = peaks.peaks[idx(p)];
    const auto offset = std::lround((peak.frequency - observed.f0) / observed.frequencySpacing);
    element[idx(p - 1)] = std::clamp(static_cast<std::int32_t>(offset) + 1, 1, std::max(m, 1));
    observedStatistic[idx(p - 1)] = peak.statistic;
  }
  std::vector<std::int64_t> localCount(idx(peakCount), 0);
  std::vector<std::int64_t> familyCount(idx(peakCount), 0);
  std::array<std::int64_t, 3> above{};
  std::array<std::int64_t, 3> listed{};
  constexpr std::array<std::size_t, 3> levelIndex{2, 3, 4};  // 90, 95, 99 % in conf and fconf
  constexpr std::array<float, 3> levelLabel{90.0f, 95.0f, 99.0f};

  TimeSeries& s = work.series;
  s.count = n;
  s.dt = series.dt;
  NormalStream normal(streamSeed);
  const SpectralRunRecords records{work.spectral, work.background, work.spectrum, work.peakWork, work.peaks};
  // The surrogates need no confidence limits of their own spectra.
  AnalysisSettings surrogateSettings = settings;
  surrogateSettings.jackknife = false;
  for (std::int32_t r = 1; r <= count; ++r) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      c.refusal = CalibrationRefusal::cancelled;
      return c;
    }
    if (shaped) {
      if (!draw_shaped(normal, amplitude, nfft, work.spectral.fourier, s)) {
        c.refusal = CalibrationRefusal::surrogate_failed;
        return c;
      }
    } else {
      draw_ar1(normal, rho, variance, s);
    }
    // Every surrogate has the series' N, K and p: the first makes the
    // tapers, the others reuse them.
    const SpectralRunOutcome outcome = spectral_run(s, surrogateSettings, records, r > 1);
    if (outcome.status != SpectralRunStatus::completed) {
      c.refusal = CalibrationRefusal::surrogate_failed;
      return c;
    }
    const SpectrumResult& sr = work.spectrum;
    const std::int32_t sm = std::min(sr.frequencyCount - 1, m);
    float largest = -INFINITY;
    for (std::int32_t j = 1; j <= sm; ++j) {
      const std::size_t i = idx(j);
      for (std::size_t l = 0; l < 3; ++l) {
        const bool over = harmonic ? sr.ftest[i] > sr.fconf[levelIndex[l]]
                                   : sr.specraw0[i] > sr.specback0[i] * sr.conf[levelIndex[l]];
        if (over) ++above[l];
      }
      largest = std::max(largest, statistic(sr, harmonic, j));
    }
    for (std::int32_t p = 1; p <= work.peaks.count; ++p) {
      for (std::size_t l = 0; l < 3; ++l) {
        if (work.peaks.peaks[idx(p)].level == levelLabel[l]) ++listed[l];
      }
    }
    if (done != nullptr) done->fetch_add(1, std::memory_order_relaxed);
    for (std::size_t p = 0; p < idx(peakCount); ++p) {
      if (statistic(sr, harmonic, element[p]) >= observedStatistic[p]) ++localCount[p];
      if (largest >= observedStatistic[p]) ++familyCount[p];
    }
  }

  c.surrogates = count;
  const double frequencies = static_cast<double>(count) * static_cast<double>(std::max(m, 1));
  for (std::size_t l = 0; l < 3; ++l) {
    c.exceed[l] = static_cast<double>(above[l]) / frequencies;
    c.falsePeaks[l] = static_cast<double>(listed[l]) / static_cast<double>(count);
  }
  const double denominator = 1.0 + static_cast<double>(count);
  for (std::size_t p = 0; p < idx(peakCount); ++p) {
    c.pLocal.push_back(static_cast<float>((1.0 + static_cast<double>(localCount[p])) / denominator));
    c.pFamily.push_back(static_cast<float>((1.0 + static_cast<double>(familyCount[p])) / denominator));
  }
  return c;
}

}  // namespace varnelo
