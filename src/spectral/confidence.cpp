// Chi-square percent points by bisection on the regularised lower incomplete
// gamma function, and the table of F(2, 2c) critical values.
#include "spectral/confidence.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnelo {

namespace {

constexpr std::int32_t bracketStepLimit = 30000; // multiples of the start value tried
constexpr std::int32_t halvingLimit = 100;       // bisection steps

// Gamma(a) for a > 0: the argument is raised by Gamma(z + 1) = z Gamma(z)
// until z >= 10, then Stirling's series
//   ln Gamma(z) = (z - 1/2) ln z - z + ln sqrt(2 pi) + sum_k B_2k / (2k (2k-1) z^(2k-1)),
// k = 1..9 (Abramowitz & Stegun 6.1.40), and Gamma(a) = exp(ln Gamma(z)) / product.
double gamma_function(double a) {
  double z = a;
  double product = 1.0;
  while (z < 10.0) {
    product *= z;
    z += 1.0;
  }
  // B_2k / (2k (2k - 1)) for k = 1..9.
  constexpr std::array<double, 9> coefficient = {
      1.0 / 12.0,         -1.0 / 360.0,  1.0 / 1260.0,          -1.0 / 1680.0,       1.0 / 1188.0,
      -691.0 / 360360.0,  1.0 / 156.0,   -3617.0 / 122400.0,    43867.0 / 244188.0};
  constexpr double logSqrtTwoPi = 0.9189385332046728;  // ln sqrt(2 pi)
  const double zSquared = z * z;
  double power = z;  // z^(2k - 1)
  double correction = 0.0;
  for (double c : coefficient) {
    correction += c / power;
    power *= zSquared;
  }
  const double logGamma = (z - 0.5) * std::log(z) - z + logSqrtTwoPi + correction;
  return std::exp(logGamma) / product;
}

// The gamma distribution function of shape a at x (the chi-square
// distribution function of 2a degrees of freedom at 2x):
//   G(x) = x^a exp(-x) S / Gamma(a),  S = sum_j x^j / (a (a+1) ... (a+j)),
// term_0 = 1/a, term_j = term_(j-1) x / (j + a). The series stops after
// term j when term_j x 1e10 / S + (x - a) < j. False when 10000 terms pass.
bool gamma_distribution(double x, double a, double gammaA, double& g) {
  double term = 1.0 / a;
  double sum = term;
  for (std::int32_t j = 1; j <= chsppfSeriesTermLimit; ++j) {
    const double jd = static_cast<double>(j);
    term = term * x / (jd + a);
    sum += term;
    if (term * (x * 1.0e10) / sum + (x - a) < jd) {
      g = std::pow(x, a) * std::exp(-x) * sum / gammaA;
      return true;
    }
  }
  return false;
}

// F(2, 2c) critical values, c = column 1..7 (2..14 denominator degrees of
// freedom), rows 50, 90, 95, 99, 99.5, 99.9 %: c ((1 - P)^(-1/c) - 1),
// rounded to the digits of the program's table.
constexpr std::array<std::array<float, 6>, 7> fTable = {{
    {1.0f, 9.0f, 19.0f, 99.0f, 199.0f, 999.0f},
    {0.828f, 4.32f, 6.94f, 18.0f, 26.28f, 61.25f},
    {0.78f, 3.46f, 5.14f, 10.92f, 14.54f, 27.0f},
    {0.757f, 3.11f, 4.46f, 8.65f, 11.04f, 18.49f},
    {0.743f, 2.92f, 4.1f, 7.56f, 9.43f, 14.91f},
    {0.735f, 2.81f, 3.89f, 6.93f, 8.51f, 12.97f},
    {0.729f, 2.73f, 3.74f, 6.51f, 7.92f, 11.78f},
}};

}  // namespace

PercentPoint chsppf(float p, std::int32_t nu) {
  PercentPoint result;
  result.p = p;
  result.nu = nu;
  if (p < 0.0f || p >= 1.0f) {
    result.status = PercentPointStatus::probabilityOutOfRange;
    return result;
  }
  if (nu < 1) {
    result.status = PercentPointStatus::nonPositiveDegrees;
    return result;
  }
  const double pd = static_cast<double>(p);
  const double a = static_cast<double>(nu) / 2.0;
  const double gammaA = gamma_function(a);

  // Work with x = chi^2 / 2, a gamma variable of shape a. Start value from
  // the leading term of the series, G(x) ~ x^a / (a Gamma(a)).
  const double x0 = std::pow(pd * a * gammaA, 1.0 / a);

  // Bracket: the first multiple i x0 with G(i x0) >= P.
  double lower = x0;
  double upper = x0;
  for (std::int32_t i = 1;; ++i) {
    upper = static_cast<double>(i) * x0;
    double g = 0.0;
    if (!gamma_distribution(upper, a, gammaA, g)) {
      result.status = PercentPointStatus::seriesNotConverged;
      return result;
    }
    if (!(g < pd && i <= bracketStepLimit)) break;
    lower = upper;
  }

  // Bisection until the midpoint moves less than 1e-10 or 100 halvings.
  double mid = (lower + upper) / 2.0;
  for (std::int32_t halving = 1; halving <= halvingLimit; ++halving) {
    double g = 0.0;
    if (!gamma_distribution(mid, a, gammaA, g)) {
      result.status = PercentPointStatus::seriesNotConverged;
      return result;
    }
    if (g == pd) break;
    if (g > pd) {
      upper = mid;
    } else {
      lower = mid;
    }
    mid = (lower + upper) / 2.0;
    if (mid - lower < 1.0e-10) break;
  }
  result.value = static_cast<float>(2.0 * mid);
  return result;
}

ConfidenceReport spectral_confidence(std::int32_t k, Array1<float, 4>& conf) {
  // The levels as 32-bit constants; chsppf widens them.
  constexpr std::array<float, 4> level = {0.5f, 0.9f, 0.95f, 0.99f};
  const std::int32_t nu = 2 * k;
  ConfidenceReport report;
  for (std::size_t j = 1; j <= 4; ++j) {
    report.level[j] = chsppf(level[j - 1], nu);
    conf[j] = report.level[j].value;
    conf[j] = conf[j] / static_cast<float>(nu);
  }
  return report;
}

bool f_critical_values(std::int32_t k, Array1<float, 6>& fconf) {
  if (k < 2 || k > static_cast<std::int32_t>(fTable.size()) + 1) return false;
  const auto& column = fTable[static_cast<std::size_t>(k - 2)];
  for (std::size_t j = 1; j <= 6; ++j) fconf[j] = column[j - 1];
  return true;
}

std::int32_t clamp_level_index(std::int32_t index) { return std::clamp(index, 1, 6); }

float f_threshold(const Array1<float, 6>& fconf, std::int32_t index) {
  return fconf[clamp_level_index(index)];
}

float spectral_threshold_factor(const Array1<float, 4>& conf, bool reshaping, SignalAssumption signalAssumption,
                                std::int32_t index) {
  if (!reshaping || signalAssumption == SignalAssumption::harmonic) return 0.0f;
  return conf[std::clamp(index, 1, 4)];
}

}  // namespace varnelo
