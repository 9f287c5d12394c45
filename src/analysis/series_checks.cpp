// The concentrations of surplus tapers, the data's lag-1 autocorrelation
// against the white null, and the series' share above its 99 % curve.
#include "analysis/series_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "spectral/spec.hpp"
#include "spectral/tapers.hpp"

namespace varnelo {
namespace {

std::size_t idx(std::int32_t i) { return static_cast<std::size_t>(i); }

// A share in 0..1 as a percentage of up to four significant digits.
std::string percent_text(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g %%", 100.0 * share);
  return text;
}

// A number of three decimals.
std::string fixed3(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// The most tapers well concentrated in the bandwidth 2W = 2p/N: 2p - 1,
// rounded down for a real p (about 2NW - 1 have concentrations near 1;
// Slepian 1978; Percival & Walden 1993, sec. 8.3).
std::int32_t concentrated_tapers(const AnalysisSettings& s) {
  return static_cast<std::int32_t>(std::floor(2.0 * static_cast<double>(s.timeBandwidth))) - 1;
}

// 2p - 1 as the warning writes it: the whole number, or for a 2p that is
// not whole its value and the count of tapers it stands for.
std::string concentrated_text(const AnalysisSettings& s) {
  const std::int32_t limit = concentrated_tapers(s);
  const float twoP = 2.0f * s.timeBandwidth;  // exact: a doubling
  if (twoP == std::floor(twoP)) return std::to_string(limit);
  return time_bandwidth_text(twoP - 1.0f) + " (rounded down, " + std::to_string(limit) + ")";
}

}  // namespace

std::vector<double> extra_taper_concentrations(const AnalysisSettings& settings, std::int32_t n,
                                               SpectralRecords& rec) {
  const std::int32_t k = settings.taperCount;
  const std::int32_t first = concentrated_tapers(settings) + 1;
  if (k < first || n < 2) return {};
  std::vector<double> lambda(idx(k));
  if (settings.concentrations == Concentrations::exact) {
    for (std::int32_t j = 1; j <= k; ++j) lambda[idx(j - 1)] = rec.lambda[idx(j)];
  } else {
    // W as the run takes it: p in 32-bit over N.
    const double w = static_cast<double>(settings.timeBandwidth) / static_cast<double>(n);
    if (!exact_concentrations(n, k, w, rec.eigen.eigenvectors.range(1, idx(k) * idx(n)), transform_length(n),
                              rec.fourier, rec.eigen.work.range(1, idx(n)), lambda)) {
      return {};
    }
  }
  return std::vector<double>(lambda.begin() + (first - 1), lambda.end());
}

std::string taper_count_warning(const AnalysisSettings& settings, const std::vector<double>& extra) {
  if (extra.empty()) return {};
  const std::int32_t limit = concentrated_tapers(settings);
  const std::int32_t k = settings.taperCount;
  std::string text = std::to_string(k) + " tapers at resolution " + time_bandwidth_text(settings.timeBandwidth) +
                     " are more than the 2p - 1 = " + concentrated_text(settings) +
                     " concentrated in the bandwidth; the share of energy inside it is ";
  for (std::size_t j = 0; j < extra.size(); ++j) {
    if (j > 0) text += j + 1 == extra.size() ? " and " : ", ";
    text += percent_text(std::clamp(extra[j], 0.0, 1.0)) + " for taper " + std::to_string(limit + 1 + static_cast<std::int32_t>(j));
  }
  // All k are concentrated from 2p - 1 = k, p = (k + 1)/2.
  text += ": their leakage biases the spectrum (use at most " + std::to_string(limit) + " tapers, or a resolution of " +
          time_bandwidth_text(static_cast<float>(k + 1) / 2.0f) + ")";
  return text;
}

std::string white_null_warning(const AnalysisSettings& settings, std::int32_t n, float rho1) {
  if (settings.nullHypothesis != NullHypothesis::white || n < 2) return {};
  const double bound = 2.0 / std::sqrt(static_cast<double>(n));
  if (!(std::fabs(static_cast<double>(rho1)) > bound)) return {};
  return "the lag-1 autocorrelation " + fixed3(rho1) + " lies beyond +-2/sqrt(N) = +-" + fixed3(bound) +
         ": the data are not white noise, and against the white null their " +
         (rho1 > 0.0f ? "low" : "high") + " frequencies pass the levels as peaks (the red-noise null tests against them)";
}

double share_above_99(const SpectrumResult& r, bool harmonic) {
  const std::int32_t m = r.frequencyCount - 1;
  if (m < 1) return 0.0;
  std::int64_t above = 0;
  for (std::int32_t j = 1; j <= m; ++j) {
    const std::size_t i = idx(j);
    const bool over = harmonic ? r.ftest[i] > r.fconf[4] : r.specraw0[i] > r.specback0[i] * r.conf[4];
    if (over) ++above;
  }
  return static_cast<double>(above) / static_cast<double>(m);
}

}  // namespace varnelo
