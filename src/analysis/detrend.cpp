// Growth curves fitted in 64-bit and the indices of a series against them.
#include "analysis/detrend.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "numeric/banded_spd.hpp"

namespace varnelo {
namespace {

// The name of a curve, as the front ends spell it.
std::string curve_name(DetrendCurve c) { return std::string(choice_word(detrendWords, code(c))); }

GrowthCurve refused(std::string reason) {
  GrowthCurve g;
  g.reason = std::move(reason);
  return g;
}

// Number text for a reason.
std::string number_text(double v) {
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// mean = sum y_i / n, summed in order.
void fit_mean(std::span<const double> y, GrowthCurve& g, std::span<double> curve) {
  double sum = 0.0;
  for (double v : y) sum += v;
  g.mean = sum / static_cast<double>(y.size());
  g.used = DetrendCurve::mean;
  std::fill(curve.begin(), curve.begin() + static_cast<std::ptrdiff_t>(y.size()), g.mean);
}

// Least-squares line y = c0 + c1 s over the steps s = i - 1, from the
// centred sums: c1 = sum (s - s_bar)(y - y_bar) / sum (s - s_bar)^2,
// c0 = y_bar - c1 s_bar. Needs n >= 2.
void line_in_steps(std::span<const double> y, double& c0, double& c1) {
  const auto n = static_cast<double>(y.size());
  const double sBar = (n - 1.0) / 2.0;
  double yBar = 0.0;
  for (double v : y) yBar += v;
  yBar /= n;
  double sxy = 0.0;
  double sxx = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double ds = static_cast<double>(i) - sBar;
    sxy += ds * (y[i] - yBar);
    sxx += ds * ds;
  }
  c1 = sxy / sxx;
  c0 = yBar - c1 * sBar;
}

void write_line(std::size_t n, double dt, double c0, double c1, GrowthCurve& g, std::span<double> curve) {
  g.used = DetrendCurve::linear;
  g.intercept = c0;
  g.slope = c1 / dt;
  for (std::size_t i = 0; i < n; ++i) curve[i] = c0 + c1 * static_cast<double>(i);
}

// The modified negative exponential y = a e^(-b t) + k of tree-ring
// standardisation (Fritts, Mosimann & Bottorff 1969, Tree-Ring Bulletin
// 29:15-20; Fritts 1976, Tree Rings and Climate, ch. 7; Cook & Kairiukstis
// 1990, Methods of Dendrochronology, sec. 2.3), fitted by least squares
// among the curves that fall towards a level of zero growth or above:
// a > 0, b > 0, k >= 0.
// For a fixed decay per step beta = b dt the model is linear in a and k:
// with x_i = e^(-beta (i-1)), a = sum (x - x_bar)(y - y_bar) / sum (x - x_bar)^2
// and k = y_bar - a x_bar. Where that k is below zero the least-squares
// curve of the allowed ones lies on the boundary k = 0 (the problem in a
// and k is a convex quadratic), a = sum x y / sum x^2. Either way the
// residual sum of squares S(beta) = sum (y_i - a x_i - k)^2 is that of the
// best allowed curve of decay beta, and the fit minimises S over beta alone
// (variable projection: Golub & Pereyra 1973, SIAM J. Numer. Anal.
// 10:413-432): a grid in ln beta brackets the least of S's minima inside
// it, and a golden-section search (Kiefer 1953, Proc. AMS 4:502-506)
// narrows the bracket. The fit fails when S has no minimum inside the grid
// or is not finite.
class NegexpFit {
 public:
  explicit NegexpFit(std::span<const double> y) : y_(y), centred_(y.size()) {
    for (double v : y) yBar_ += v;
    yBar_ /= static_cast<double>(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
      centred_[i] = y[i] - yBar_;
      syy_ += centred_[i] * centred_[i];
    }
  }

  // S at beta, with a and k, in one pass: x_i = r^(i-1), r = e^-beta, by
  // repeated products (relative error about n eps at the last value);
  // x_bar = (1 - r^n) / (n (1 - r)) from expm1, exact where beta is tiny;
  // S = Syy - Sxy^2 / Sxx over the centred sums. The pass runs in
  // kLanes interleaved lanes (value i in lane i mod kLanes, each lane
  // stepping by r^kLanes with sums of its own, added in lane order at the
  // end), so that the products and sums of one lane do not wait for
  // another's; the order is fixed, the result the same on every machine.
  // On the boundary k = 0 the uncentred sums follow from the centred ones:
  // sum x y = Sxy + n x_bar y_bar, sum x^2 = Sxx + n x_bar^2,
  // sum y^2 = Syy + n y_bar^2, and S = sum y^2 - a sum x y. Where no curve
  // of this decay has a > 0, S is infinite.
  double residual(double beta, double& a, double& k) const {
    constexpr std::size_t kLanes = 4;
    const std::size_t n = y_.size();
    const double r = std::exp(-beta);
    const double xBar = std::expm1(-beta * static_cast<double>(n)) / std::expm1(-beta) / static_cast<double>(n);
    const double step = std::exp(-beta * static_cast<double>(kLanes));
    std::array<double, kLanes> x{};
    std::array<double, kLanes> sxy{};
    std::array<double, kLanes> sxx{};
    x[0] = 1.0;
    for (std::size_t l = 1; l < kLanes; ++l) x[l] = x[l - 1] * r;
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
      for (std::size_t l = 0; l < kLanes; ++l) {
        const double dx = x[l] - xBar;
        sxy[l] += dx * centred_[i + l];
        sxx[l] += dx * dx;
        x[l] *= step;
      }
    }
    for (std::size_t l = 0; i < n; ++i, ++l) {
      const double dx = x[l] - xBar;
      sxy[l] += dx * centred_[i];
      sxx[l] += dx * dx;
    }
    double sumXy = 0.0;
    double sumXx = 0.0;
    for (std::size_t l = 0; l < kLanes; ++l) {
      sumXy += sxy[l];
      sumXx += sxx[l];
    }
    a = sumXy / sumXx;
    k = yBar_ - a * xBar;
    if (a > 0.0 && k >= 0.0) return syy_ - sumXy * a;
    const auto nn = static_cast<double>(n);
    const double xy = sumXy + nn * xBar * yBar_;
    const double xx = sumXx + nn * xBar * xBar;
    a = xy / xx;
    k = 0.0;
    if (!(a > 0.0)) return std::numeric_limits<double>::infinity();
    return syy_ + nn * yBar_ * yBar_ - a * xy;
  }

  // The least-squares beta, a and k; false when the fit fails.
  bool fit(double& beta, double& a, double& k) {
    const auto n = static_cast<double>(y_.size());
    // From an e-fold over a thousand series lengths (a straight line to
    // within 1e-3 of its range) to an e-fold in one step (a single step).
    const double lo = std::log(1e-3 / (n - 1.0));
    const double hi = 0.0;
    // About 15 points per factor e of beta for n = 500: S of a ring-width
    // series can hold two minima a factor of 100 apart (a slow decline and
    // a few wide juvenile rings), each wider than a step of the grid.
    constexpr int kGrid = 192;
    const double h = (hi - lo) / kGrid;
    std::vector<double> grid(kGrid + 1);
    for (int j = 0; j <= kGrid; ++j) {
      double aj = 0.0;
      double kj = 0.0;
      grid[static_cast<std::size_t>(j)] = residual(std::exp(lo + h * j), aj, kj);
    }
    // The least of the minima inside the grid. A smaller S at either end is
    // no growth curve: a flat level (the smallest decay), or a first value
    // fitted on its own (the largest); a fit started from a reasonable
    // curve, as Gauss-Newton would be, stops at an inner minimum too.
    int best = -1;
    for (int j = 1; j < kGrid; ++j) {
      const auto at = [&grid](int i) { return grid[static_cast<std::size_t>(i)]; };
      const bool minimum = std::isfinite(at(j)) && at(j) < at(j - 1) && at(j) <= at(j + 1);
      if (minimum && (best < 0 || at(j) < at(best))) best = j;
    }
    if (best < 0) return false;
    // Golden section on [u1, u2] in u = ln beta, to a bracket of 1e-8
    // (b to about 1e-8 of itself).
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;  // the golden ratio minus 1
    double u1 = lo + h * (best - 1);
    double u2 = lo + h * (best + 1);
    double c = u2 - g * (u2 - u1);
    double d = u1 + g * (u2 - u1);
    double sc = residual(std::exp(c), a, k);
    double sd = residual(std::exp(d), a, k);
    while (u2 - u1 > 1e-8) {
      if (sc <= sd) {
        u2 = d;
        d = c;
        sd = sc;
        c = u2 - g * (u2 - u1);
        sc = residual(std::exp(c), a, k);
      } else {
        u1 = c;
        c = d;
        sc = sd;
        d = u1 + g * (u2 - u1);
        sd = residual(std::exp(d), a, k);
      }
    }
    beta = std::exp((u1 + u2) / 2.0);
    rss_ = residual(beta, a, k);
    // The grid point of the bracket, should the search have ended above it.
    if (!(rss_ <= grid[static_cast<std::size_t>(best)])) {
      beta = std::exp(lo + h * best);
      rss_ = residual(beta, a, k);
    }
    return std::isfinite(rss_) && std::isfinite(a) && std::isfinite(k);
  }

  // S of the fitted curve (after fit).
  double rss() const { return rss_; }

 private:
  std::span<const double> y_;
  std::vector<double> centred_;  // y_i - y_bar
  double yBar_ = 0.0;
  double syy_ = 0.0;
  double rss_ = 0.0;
};

// Residual sum of squares of `curve` about y.
double residual_sum(std::span<const double> y, std::span<const double> curve) {
  double s = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) s += (y[i] - curve[i]) * (y[i] - curve[i]);
  return s;
}

// The negexp curve, or its fallback: the least-squares line when its slope
// is negative or zero, else the mean. Decision: the fallback is taken when
// the fit fails and also when it fits the series no better than the
// fitted curve would. The allowed curves (k >= 0) never reach a falling
// line: a e^(-b t) + k tends to one only as b -> 0 with a -> infinity and
// k -> -infinity, so a series whose residual keeps falling towards that
// limit is one whose line fits better than every allowed curve, and it
// gets the line, never a curve that fits worse.
void fit_negexp(std::span<const double> y, double dt, GrowthCurve& g, std::span<double> curve) {
  const std::size_t n = y.size();
  double c0 = 0.0;
  double c1 = 0.0;
  line_in_steps(y, c0, c1);
  if (c1 <= 0.0) {
    write_line(n, dt, c0, c1, g, curve);
  } else {
    fit_mean(y, g, curve);
  }
  const double fallbackRss = residual_sum(y, curve);
  NegexpFit fit(y);
  double beta = 0.0;
  double a = 0.0;
  double k = 0.0;
  if (!fit.fit(beta, a, k) || !(a > 0.0 && beta > 0.0 && k >= 0.0) || !(fit.rss() < fallbackRss)) return;
  g = GrowthCurve{};
  g.used = DetrendCurve::negexp;
  g.a = a;
  g.b = beta / dt;
  g.k = k;
  for (std::size_t i = 0; i < n; ++i) curve[i] = a * std::exp(-beta * static_cast<double>(i)) + k;
}

// The cubic smoothing spline g minimising
//   sum (y_i - g(t_i))^2 + lambda integral g''(t)^2 dt
// (Reinsch 1967, Numer. Math. 10:177-183), in the matrix form of Green &
// Silverman (1994, Nonparametric Regression and Generalized Linear Models,
// sec. 2.3.3) with the values one step apart (h = 1, lambda in units of
// dt^3): Q is the n x (n-2) second difference, Q(i,i) = Q(i+2,i) = 1,
// Q(i+1,i) = -2; R is (n-2) x (n-2) tridiagonal with 2/3 on the diagonal
// and 1/6 beside it; (R + lambda Q^T Q) gamma = Q^T y, a pentadiagonal
// positive definite system, and g = y - lambda Q gamma.
// Far from the ends a sinusoid of angular frequency w per step passes with
// the gain H(w) = 1 / (1 + lambda (2 - 2 cos w)^2 / ((2 + cos w) / 3)), the
// symbols of Q^T Q and R, so H = 1/2 at the wavelength L (w = 2 pi dt / L)
// when
//   lambda = (2 + cos w) / (12 (1 - cos w)^2) = (2 + cos w) / (48 sin^4(w/2)),
// which is the spline of 50 % frequency response at wavelength L that
// Cook & Peters (1981, Tree-Ring Bulletin 41:45-53) define for ring widths.
void fit_spline(std::span<const double> y, double dt, double length, GrowthCurve& g, std::span<double> curve) {
  const std::size_t n = y.size();
  const std::size_t m = n - 2;
  const double w = 2.0 * std::numbers::pi * dt / length;
  const double s = std::sin(w / 2.0);
  const double lambda = (2.0 + std::cos(w)) / (48.0 * s * s * s * s);
  std::vector<double> ab(3 * m, 0.0);
  std::vector<double> gamma(m);
  std::vector<double> delta(m);
  std::vector<long double> rhs(m);
  std::vector<long double> q(n);
  for (std::size_t j = 0; j < m; ++j) {
    ab[3 * j] = 2.0 / 3.0 + 6.0 * lambda;
    if (j + 1 < m) ab[3 * j + 1] = 1.0 / 6.0 - 4.0 * lambda;
    if (j + 2 < m) ab[3 * j + 2] = lambda;
    rhs[j] = static_cast<long double>(y[j]) - 2.0L * y[j + 1] + y[j + 2];
    gamma[j] = static_cast<double>(rhs[j]);
  }
  std::int32_t info = banded_spd_factor(static_cast<std::int32_t>(m), 2, ab);
  if (info == 0) info = banded_spd_solve(static_cast<std::int32_t>(m), 2, ab, gamma);
  if (info != 0) {
    g.reason = "the spline's system could not be solved (LAPACK info " + std::to_string(info) + ")";
    return;
  }
  // gamma(j+1), zero outside 1..m; and q = Q gamma, counted from 1:
  // q_i = gamma_i - 2 gamma_(i-1) + gamma_(i-2).
  auto gam = [&gamma, m](std::size_t j) { return j < m ? static_cast<long double>(gamma[j]) : 0.0L; };
  auto second_difference = [&] {
    for (std::size_t i = 0; i < n; ++i) {
      q[i] = gam(i) - 2.0L * (i >= 1 ? gam(i - 1) : 0.0L) + (i >= 2 ? gam(i - 2) : 0.0L);
    }
  };
  // Iterative refinement with the residual in extended precision (Wilkinson
  // 1963, Rounding Errors in Algebraic Processes; Higham 2002, Accuracy and
  // Stability of Numerical Algorithms, ch. 12). The band of R + lambda Q^T Q
  // holds entries of order lambda whose weighted sums cancel on smooth
  // vectors (6 - 4 - 4 + 1 + 1 = 0), so the Cholesky solve alone loses
  // about lambda eps of the curve's slow part (3e-3 relative at N = 32768
  // with the default length, where lambda is 1.5e14). The residual
  // r = Q^T y - R gamma - lambda Q^T (Q gamma) formed from the differences
  // themselves in long double keeps that sum exact enough, and each
  // refinement step removes most of the error left (the step's contraction
  // is about lambda eps). Extension: long double is wider than the 64 bits
  // of the rest of the fit on x86-64 and aarch64 Linux.
  constexpr int kRefinementSteps = 8;
  double previous = 0.0;
  for (int step = 0; step < kRefinementSteps; ++step) {
    second_difference();
    for (std::size_t j = 0; j < m; ++j) {
      const long double rGamma =
          2.0L / 3.0L * gam(j) + (1.0L / 6.0L) * ((j >= 1 ? gam(j - 1) : 0.0L) + gam(j + 1));
      const long double qtq = q[j] - 2.0L * q[j + 1] + q[j + 2];
      delta[j] = static_cast<double>(rhs[j] - rGamma - static_cast<long double>(lambda) * qtq);
    }
    banded_spd_solve(static_cast<std::int32_t>(m), 2, ab, delta);
    double change = 0.0;
    double size = 0.0;
    for (std::size_t j = 0; j < m; ++j) {
      gamma[j] += delta[j];
      change = std::max(change, std::abs(delta[j]));
      size = std::max(size, std::abs(gamma[j]));
    }
    // Done when the change is below rounding, or no longer halves (the
    // rounding of the residual itself reached).
    if (change <= std::numeric_limits<double>::epsilon() * size || (step > 0 && change > previous / 2.0)) break;
    previous = change;
  }
  second_difference();
  for (std::size_t i = 0; i < n; ++i) {
    curve[i] = static_cast<double>(static_cast<long double>(y[i]) - static_cast<long double>(lambda) * q[i]);
  }
  g.used = DetrendCurve::spline;
  g.splineLength = length;
  g.splineLambda = lambda;
}

// The fewest values each curve needs.
std::size_t fewest_values(DetrendCurve c) {
  switch (c) {
    case DetrendCurve::none:
    case DetrendCurve::mean: return 1;
    case DetrendCurve::linear: return 2;
    case DetrendCurve::negexp:
    case DetrendCurve::spline: return 3;
  }
  return 3;
}

}  // namespace

GrowthCurve fit_growth_curve(std::span<const float> values, double dt, const DetrendChoice& choice,
                             std::span<double> curve) {
  const std::size_t n = values.size();
  const std::string name = curve_name(choice.curve);
  if (curve.size() < n) return refused("no room for the curve");
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) return refused("value " + std::to_string(i + 1) + " is not a finite number");
  }
  if (!(dt > 0.0) || !std::isfinite(dt)) return refused("the time step is not a positive number");
  if (n < fewest_values(choice.curve)) {
    return refused("the " + name + " curve needs at least " + std::to_string(fewest_values(choice.curve)) +
                   " values");
  }
  std::vector<double> y(values.begin(), values.end());
  GrowthCurve g;
  switch (choice.curve) {
    case DetrendCurve::none:
      std::copy(y.begin(), y.end(), curve.begin());
      break;
    case DetrendCurve::mean:
      fit_mean(y, g, curve);
      break;
    case DetrendCurve::linear: {
      double c0 = 0.0;
      double c1 = 0.0;
      line_in_steps(y, c0, c1);
      write_line(n, dt, c0, c1, g, curve);
      break;
    }
    case DetrendCurve::negexp:
      fit_negexp(y, dt, g, curve);
      break;
    case DetrendCurve::spline: {
      const double length = choice.splineLength.value_or(2.0 / 3.0 * static_cast<double>(n) * dt);
      if (!std::isfinite(length)) return refused("the spline length is not a finite number");
      if (!(length >= 2.0 * dt)) {
        return refused("the spline length " + number_text(length) + " is shorter than two time steps (" +
                       number_text(2.0 * dt) + ")");
      }
      fit_spline(y, dt, length, g, curve);
      if (!g.reason.empty()) return g;
      break;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(curve[i])) {
      return refused("the " + curve_name(g.used) + " curve is not finite at value " + std::to_string(i + 1));
    }
  }
  g.fitted = true;
  return g;
}

GrowthCurve detrend(std::span<const float> values, double dt, const DetrendChoice& choice, std::span<float> indices) {
  const std::size_t n = values.size();
  if (indices.size() < n) return refused("no room for the indices");
  std::vector<double> curve(n);
  GrowthCurve g = fit_growth_curve(values, dt, choice, curve);
  if (!g.fitted) return g;
  if (choice.curve == DetrendCurve::none) {
    std::copy(values.begin(), values.end(), indices.begin());
    return g;
  }
  const bool ratio = choice.index == IndexKind::ratio;
  for (std::size_t i = 0; i < n; ++i) {
    if (ratio && !(curve[i] > 0.0)) {
      g.fitted = false;
      g.reason = "the " + curve_name(g.used) + " curve reaches zero or below at value " + std::to_string(i + 1) +
                 ": the ratio to it is undefined (the difference index takes it)";
      return g;
    }
    const double v = static_cast<double>(values[i]);
    const double index = ratio ? v / curve[i] : v - curve[i];
    indices[i] = static_cast<float>(index);
    if (!std::isfinite(indices[i])) {
      g.fitted = false;
      g.reason = "index " + std::to_string(i + 1) + " is not finite as a 32-bit number";
      return g;
    }
  }
  g.values = std::move(curve);
  return g;
}

}  // namespace varnelo
