// The delete-one-taper jackknife limits of a multitaper spectrum and the
// Student t quantile they are scaled by.
#include "spectral/jackknife.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "spectral/adaptive_weights.hpp"

namespace varnelo {

namespace {

constexpr double limitProbability = 0.975;  // two-sided 95 % limits
constexpr std::int32_t bisectionSteps = 200;  // more than the 64 halvings to the last bit

std::size_t idx(std::int32_t i) { return static_cast<std::size_t>(i); }

// A = P(|T| < sqrt(nu) tan theta) by Abramowitz & Stegun 26.7.3 (nu odd)
// and 26.7.4 (nu even), the series' terms formed by their ratios.
double t_central_probability(double theta, std::int32_t nu) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double c2 = c * c;
  if (nu % 2 == 1) {
    double sum = 0.0;
    if (nu > 1) {
      double term = c;  // cos theta
      sum = term;
      for (std::int32_t i = 1; 2 * i + 1 <= nu - 2; ++i) {
        term *= c2 * static_cast<double>(2 * i) / static_cast<double>(2 * i + 1);
        sum += term;
      }
    }
    return 2.0 / std::numbers::pi * (theta + s * sum);
  }
  double term = 1.0;
  double sum = 1.0;
  for (std::int32_t i = 1; 2 * i <= nu - 2; ++i) {
    term *= c2 * static_cast<double>(2 * i - 1) / static_cast<double>(2 * i);
    sum += term;
  }
  return s * sum;
}

// The logs of the delete-one estimates of one bin are kept per lane.
using LaneLogs = double[taperCapacity][adaptiveLanes];

// The limits of the bins first..first+used-1 from the logs L_j of their
// delete-one estimates (`valid` false where one was not positive and finite).
void write_limits(const LaneLogs& logs, const bool* valid, std::size_t first, std::size_t used, std::int32_t k,
                  double t, const Array1<float, spectrumCapacity>& estimate, Array1<float, spectrumCapacity>& lower,
                  Array1<float, spectrumCapacity>& upper) {
  const double kd = static_cast<double>(k);
  for (std::size_t l = 0; l < used; ++l) {
    const std::size_t i = first + l;
    const float s = estimate[i];
    if (!valid[l]) {
      lower[i] = std::isnan(s) ? s : 0.0f;
      upper[i] = std::isnan(s) ? s : std::numeric_limits<float>::infinity();
      continue;
    }
    double mean = 0.0;
    for (std::size_t j = 0; j < idx(k); ++j) mean += logs[j][l];
    mean /= kd;
    double squares = 0.0;
    for (std::size_t j = 0; j < idx(k); ++j) squares += (logs[j][l] - mean) * (logs[j][l] - mean);
    const double spread = t * std::sqrt((kd - 1.0) / kd * squares);
    // exp(-spread) <= 1 <= exp(spread), and rounding keeps the order.
    lower[i] = static_cast<float>(static_cast<double>(s) * std::exp(-spread));
    upper[i] = static_cast<float>(static_cast<double>(s) * std::exp(spread));
  }
}

}  // namespace

double student_t_quantile(double p, std::int32_t nu) {
  if (nu < 1 || !(p >= 0.5 && p < 1.0)) return 0.0;
  const double target = 2.0 * p - 1.0;
  double lo = 0.0;
  double hi = std::numbers::pi / 2.0;
  for (std::int32_t step = 0; step < bisectionSteps; ++step) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;
    if (t_central_probability(mid, nu) < target) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return std::sqrt(static_cast<double>(nu)) * std::tan(0.5 * (lo + hi));
}

bool jackknife_limits(const JackknifeInput& in, const Array1<float, spectrumCapacity>& estimate,
                      Array1<float, spectrumCapacity>& lower, Array1<float, spectrumCapacity>& upper) {
  const std::int32_t k = in.k;
  if (k < 2 || k > taperCapacity) return false;
  const std::size_t uk = idx(k);
  const std::size_t um = idx(std::max(in.m, 0));
  const double t = student_t_quantile(limitProbability, k - 1);

  // Taper numbers without taper j, and for the high-resolution estimate the
  // weights 1/((K - 1) lambda_k) of the K - 1 that remain.
  std::int32_t kept[taperCapacity][taperCapacity - 1];
  for (std::size_t j = 0; j < uk; ++j) {
    std::size_t n = 0;
    for (std::int32_t other = 1; other <= k; ++other) {
      if (idx(other) != j + 1) kept[j][n++] = other;
    }
  }
  AdaptiveTapers tapers[taperCapacity];
  double weight[taperCapacity] = {};
  if (in.kind == EstimateKind::adaptive) {
    for (std::size_t j = 0; j < uk; ++j) tapers[j] = adaptive_tapers(in.lambda, kept[j], uk - 1);
  } else {
    for (std::size_t j = 0; j < uk; ++j) weight[j] = 1.0 / ((static_cast<double>(k) - 1.0) * in.lambda[j + 1]);
  }

  double power[taperCapacity][adaptiveLanes];  // |y_k|^2 (over sigma2 when adaptive)
  LaneLogs logs;
  AdaptiveLaneBins bins;
  for (std::size_t first = 1; first <= um; first += adaptiveLanes) {
    const std::size_t used = std::min(adaptiveLanes, um - first + 1);
    bool valid[adaptiveLanes];
    for (std::size_t l = 0; l < used; ++l) {
      const std::size_t i = first + l;
      for (std::size_t j = 1; j <= uk; ++j) {
        const float p = in.yr(i, j) * in.yr(i, j) + in.yi(i, j) * in.yi(i, j);
        power[j - 1][l] = in.kind == EstimateKind::adaptive ? static_cast<double>(p) / in.sigma2
                                                            : static_cast<double>(p);
      }
      valid[l] = true;
    }
    for (std::size_t j = 0; j < uk; ++j) {
      if (in.kind == EstimateKind::adaptive) {
        bins.used = used;
        for (std::size_t r = 0; r + 1 < uk; ++r) {
          for (std::size_t l = 0; l < used; ++l) bins.power[r][l] = power[kept[j][r] - 1][l];
        }
        adaptive_iterate(tapers[j], bins);
      } else {
        for (std::size_t l = 0; l < used; ++l) {
          double sum = 0.0;
          for (std::size_t r = 0; r + 1 < uk; ++r) {
            const std::size_t other = idx(kept[j][r]) - 1;
            sum += weight[other] * power[other][l];
          }
          bins.estimate[l] = sum;
        }
      }
      for (std::size_t l = 0; l < used; ++l) {
        const double e = bins.estimate[l];
        valid[l] = valid[l] && e > 0.0 && std::isfinite(e);
        logs[j][l] = valid[l] ? std::log(e) : 0.0;
      }
    }
    write_limits(logs, valid, first, used, k, t, estimate, lower, upper);
  }
  return true;
}

}  // namespace varnelo
