// Tests of the growth curves and indices: parameters recovered from
// constructed series, the spline's frequency response against its closed
// form, the negexp fallbacks in their order, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "analysis/detrend.hpp"

namespace varnelo {
namespace {

// Uniform numbers in [-1, 1) from a fixed linear congruential sequence.
struct Noise {
  std::uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

DetrendChoice choice_of(DetrendCurve curve, IndexKind index = IndexKind::ratio) {
  DetrendChoice c;
  c.curve = curve;
  c.index = index;
  return c;
}

// Series built as (a e^(-b t) + k)(1 + e_i), e_i uniform in +-noise, with
// t = (i-1) dt: the fit gives a, b, k back, and the ratio indices average 1.
// With 1 % noise the least-squares errors are of order 1e-3 relative on
// these lengths; the tolerances leave a factor of about ten.
TEST(Detrend, NegexpRecoversItsParameters) {
  struct Case {
    const char* name;
    double a, b, k, dt;
    std::int32_t n;
    double noise;
  };
  const Case cases[] = {
      {"annual rings, 300 years", 2.0, 0.02, 0.5, 1.0, 300, 0.01},
      {"steep juvenile growth", 4.0, 0.08, 1.0, 1.0, 200, 0.01},
      {"half-year steps: b per time unit", 2.0, 0.02, 0.5, 0.5, 600, 0.01},
      {"without noise", 1.5, 0.01, 0.25, 1.0, 500, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Noise noise{12345u};
    std::vector<float> y(static_cast<std::size_t>(c.n));
    for (std::int32_t i = 0; i < c.n; ++i) {
      const double t = i * c.dt;
      y[static_cast<std::size_t>(i)] =
          static_cast<float>((c.a * std::exp(-c.b * t) + c.k) * (1.0 + c.noise * noise.next()));
    }
    std::vector<float> indices(y.size());
    const GrowthCurve g = detrend(y, c.dt, choice_of(DetrendCurve::negexp), indices);
    ASSERT_TRUE(g.fitted) << g.reason;
    EXPECT_EQ(g.used, DetrendCurve::negexp);
    // Without noise only the values' rounding to 32 bits remains.
    const double tol = c.noise > 0.0 ? 0.03 : 1e-4;
    EXPECT_NEAR(g.a, c.a, tol * c.a);
    EXPECT_NEAR(g.b, c.b, tol * c.b);
    EXPECT_NEAR(g.k, c.k, tol * (c.a + c.k));
    double sum = 0.0;
    for (float v : indices) sum += v;
    EXPECT_NEAR(sum / c.n, 1.0, 2e-3);
  }
}

// A first ring three times as wide as its curve: S is least with a decay
// of one e-fold per step that fits that value alone, a spike and no growth
// curve; the fit keeps the minimum inside (the curve the series follows).
TEST(Detrend, NegexpIgnoresTheSpikeOfAWideFirstRing) {
  Noise noise{2024u};
  std::vector<float> y(400);
  for (std::size_t i = 0; i < y.size(); ++i) {
    y[i] = static_cast<float>((1.0 * std::exp(-0.02 * static_cast<double>(i)) + 2.0) * (1.0 + 0.02 * noise.next()));
  }
  y[0] *= 3.0f;
  std::vector<float> out(y.size());
  const GrowthCurve g = detrend(y, 1.0, choice_of(DetrendCurve::negexp), out);
  ASSERT_TRUE(g.fitted);
  EXPECT_EQ(g.used, DetrendCurve::negexp);
  // The wide ring still pulls the decay up (to 0.06 from 0.02), but far
  // from the spike's e-fold per step, and the other rings follow the curve.
  EXPECT_LT(g.b, 0.2);
  EXPECT_NEAR(g.k, 2.0, 0.1);
  double sum = 0.0;
  for (std::size_t i = 1; i < out.size(); ++i) sum += out[i];
  EXPECT_NEAR(sum / static_cast<double>(out.size() - 1), 1.0, 0.005);
}

// The rings 1765-2004 of TUB16A in nm580.rwl (thousandths of a millimetre):
// a slow decline whose residual, over the allowed curves, has a shallow
// minimum near b = 0.5 per year (k about 0.5) and a deeper one near
// b = 0.002 with k = 0, and where the falling line fits better than both.
constexpr std::int32_t kTub16aTail[] = {
    824, 742, 582, 742, 710, 477, 776, 555, 68, 444, 285, 290, 132, 302, 253,
    225, 565, 158, 691, 777, 313, 127, 829, 368, 402, 508, 901, 657, 1145, 429,
    611, 361, 466, 481, 335, 673, 896, 533, 509, 729, 414, 0, 705, 421, 632,
    253, 492, 386, 376, 641, 1002, 1229, 712, 238, 241, 299, 828, 215, 341, 305,
    539, 334, 412, 1156, 302, 969, 920, 679, 833, 901, 852, 524, 837, 977, 1027,
    1406, 1255, 707, 419, 766, 368, 478, 276, 525, 712, 554, 391, 817, 665, 502,
    738, 656, 617, 621, 539, 805, 265, 319, 466, 500, 553, 992, 804, 1472, 1917,
    1091, 405, 946, 191, 1345, 693, 513, 1276, 440, 638, 27, 274, 897, 860, 957,
    898, 452, 921, 835, 606, 425, 983, 596, 367, 89, 841, 300, 668, 875, 0,
    0, 309, 431, 291, 49, 417, 274, 359, 414, 212, 304, 273, 801, 442, 528,
    798, 659, 696, 83, 882, 908, 246, 452, 200, 528, 98, 650, 542, 395, 266,
    868, 555, 593, 415, 132, 807, 420, 532, 144, 493, 446, 618, 507, 304, 214,
    121, 133, 160, 447, 260, 121, 0, 407, 119, 135, 78, 326, 110, 411, 26,
    363, 191, 350, 417, 463, 644, 570, 186, 493, 498, 602, 69, 230, 373, 111,
    430, 346, 122, 333, 425, 539, 250, 505, 601, 781, 657, 566, 750, 688, 177,
    222, 588, 593, 494, 313, 364, 70, 498, 415, 196, 292, 412, 0, 294, 171,
};

// Residual sum of squares of a e^(-b t) + k about y, t = 0, 1, ...
long double curve_rss(const std::vector<double>& y, long double a, long double b, long double k) {
  long double s = 0.0L;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const long double r = y[i] - (a * std::exp(-b * static_cast<long double>(i)) + k);
    s += r * r;
  }
  return s;
}

// The least residual of the curves of decay b with a > 0 and k >= 0: the
// least-squares a and k from the 2 x 2 normal equations, and where k < 0
// the least-squares a with k = 0; infinite where a is not positive.
long double best_rss_at(const std::vector<double>& y, long double b) {
  long double sx = 0.0L, sxx = 0.0L, sy = 0.0L, sxy = 0.0L;
  const auto n = static_cast<long double>(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) {
    const long double x = std::exp(-b * static_cast<long double>(i));
    sx += x;
    sxx += x * x;
    sy += y[i];
    sxy += x * y[i];
  }
  const long double det = n * sxx - sx * sx;
  long double a = (n * sxy - sx * sy) / det;
  long double k = (sxx * sy - sx * sxy) / det;
  if (k < 0.0L) {
    a = sxy / sxx;
    k = 0.0L;
  }
  if (!(a > 0.0L)) return std::numeric_limits<long double>::infinity();
  return curve_rss(y, a, b, k);
}

// The kept negexp (or its fallback) fits the series at least as well as
// every allowed curve on a fine grid of b (10^-6 to 2 per year, 4000 points
// evenly spaced in ln b) and as the falling least-squares line; for these
// rings that is the line itself.
TEST(Detrend, NegexpFitsNoWorseThanAnyAllowedCurveOrTheLine) {
  std::vector<float> y;
  for (std::int32_t v : kTub16aTail) y.push_back(static_cast<float>(v) / 1000.0f);
  const std::vector<double> yd(y.begin(), y.end());
  std::vector<double> curve(y.size());
  const GrowthCurve g = fit_growth_curve(y, 1.0, choice_of(DetrendCurve::negexp), curve);
  ASSERT_TRUE(g.fitted) << g.reason;
  long double kept = 0.0L;
  for (std::size_t i = 0; i < yd.size(); ++i) kept += (yd[i] - curve[i]) * (yd[i] - curve[i]);
  // The least-squares line from the normal equations.
  const auto n = static_cast<long double>(yd.size());
  long double st = 0.0L, stt = 0.0L, sy = 0.0L, sty = 0.0L;
  for (std::size_t i = 0; i < yd.size(); ++i) {
    const auto t = static_cast<long double>(i);
    st += t;
    stt += t * t;
    sy += yd[i];
    sty += t * yd[i];
  }
  const long double slope = (n * sty - st * sy) / (n * stt - st * st);
  const long double intercept = (sy - slope * st) / n;
  ASSERT_LT(slope, 0.0L);
  long double lineRss = 0.0L;
  for (std::size_t i = 0; i < yd.size(); ++i) {
    const long double r = yd[i] - intercept - slope * static_cast<long double>(i);
    lineRss += r * r;
  }
  const long double tolerance = 1e-9L * lineRss;
  EXPECT_LE(kept, lineRss + tolerance);
  long double bestCurve = std::numeric_limits<long double>::infinity();
  constexpr int kPoints = 4000;
  for (int j = 0; j <= kPoints; ++j) {
    const long double b = std::exp(std::log(1e-6L) + (std::log(2.0L) - std::log(1e-6L)) * j / kPoints);
    const long double s = best_rss_at(yd, b);
    bestCurve = std::min(bestCurve, s);
    EXPECT_LE(kept, s + tolerance) << "b = " << static_cast<double>(b);
  }
  // The line is the better of the two here: the fallback is kept.
  EXPECT_LT(lineRss, bestCurve);
  EXPECT_EQ(g.used, DetrendCurve::linear);
}

// The mean and the line against their closed forms, and the difference
// index of a series that is its own curve.
TEST(Detrend, MeanAndLineKnownAnswers) {
  const std::vector<float> y = {1.0f, 2.0f, 3.0f, 6.0f};
  std::vector<float> out(4);
  GrowthCurve g = detrend(y, 1.0, choice_of(DetrendCurve::mean), out);
  ASSERT_TRUE(g.fitted);
  EXPECT_EQ(g.mean, 3.0);
  EXPECT_EQ(out, (std::vector<float>{1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 2.0f}));

  // y = 7 - 0.5 t at dt = 2: the line per step is 7 - 1 s.
  const std::vector<float> line = {7.0f, 6.0f, 5.0f, 4.0f, 3.0f};
  g = detrend(line, 2.0, choice_of(DetrendCurve::linear, IndexKind::difference), out = std::vector<float>(5));
  ASSERT_TRUE(g.fitted);
  EXPECT_NEAR(g.intercept, 7.0, 1e-14);
  EXPECT_NEAR(g.slope, -0.5, 1e-14);
  for (float v : out) EXPECT_NEAR(v, 0.0f, 1e-6f);

  // The curve none hands the values back.
  g = detrend(y, 1.0, choice_of(DetrendCurve::none), out = std::vector<float>(4));
  ASSERT_TRUE(g.fitted);
  EXPECT_EQ(g.used, DetrendCurve::none);
  EXPECT_EQ(out, y);
}

// The amplitude of the sinusoid of angular frequency w per step in
// v(from..to), by least squares on sin and cos (the band is a whole number
// of periods, so the two are orthogonal there).
double amplitude(const std::vector<double>& v, double mean, double w, std::size_t from, std::size_t to) {
  double s = 0.0;
  double c = 0.0;
  double ss = 0.0;
  double cc = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    const double si = std::sin(w * static_cast<double>(i));
    const double ci = std::cos(w * static_cast<double>(i));
    s += (v[i] - mean) * si;
    c += (v[i] - mean) * ci;
    ss += si * si;
    cc += ci * ci;
  }
  return std::hypot(s / ss, c / cc);
}

// The spline of length L keeps half the amplitude of a sinusoid of
// wavelength L, away from the ends (a long series, the middle half), and
// at other wavelengths the gain of its closed form
// H(w) = 1 / (1 + 3 lambda (2 - 2 cos w)^2 / (2 + cos w)).
TEST(Detrend, SplineResponseIsHalfAtItsLength) {
  struct Case {
    const char* name;
    double dt, length, wavelength;
  };
  const Case cases[] = {
      {"L = 100 years at its length", 1.0, 100.0, 100.0},
      {"L = 25 time units, dt = 0.25", 0.25, 25.0, 25.0},
      {"L = 100 on a sinusoid of 300 (mostly kept)", 1.0, 100.0, 300.0},
      {"L = 100 on a sinusoid of 40 (mostly removed)", 1.0, 100.0, 40.0},
      {"L = 10 steps (short)", 1.0, 10.0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Twelve wavelengths on either side of the middle half.
    const auto n = static_cast<std::size_t>(std::lround(48.0 * c.wavelength / c.dt));
    const double w = 2.0 * std::numbers::pi * c.dt / c.wavelength;
    std::vector<float> y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = static_cast<float>(10.0 + std::sin(w * static_cast<double>(i)));
    DetrendChoice choice = choice_of(DetrendCurve::spline);
    choice.splineLength = c.length;
    std::vector<double> curve(n);
    const GrowthCurve g = fit_growth_curve(y, c.dt, choice, curve);
    ASSERT_TRUE(g.fitted) << g.reason;
    EXPECT_EQ(g.splineLength, c.length);
    std::vector<double> input(y.begin(), y.end());
    const double kept = amplitude(curve, 10.0, w, n / 4, 3 * n / 4) / amplitude(input, 10.0, w, n / 4, 3 * n / 4);
    const double expected =
        1.0 / (1.0 + 3.0 * g.splineLambda * std::pow(2.0 - 2.0 * std::cos(w), 2) / (2.0 + std::cos(w)));
    if (c.length == c.wavelength) {
      EXPECT_NEAR(kept, 0.5, 0.005);
    }
    EXPECT_NEAR(kept, expected, 0.005 * expected);
  }
}

// The shortest spline length allowed, two time steps: lambda =
// (2 + cos pi)/(48 sin^4(pi/2)) = 1/48 gives the alternation at the Nyquist
// frequency the gain 1/2, so away from the ends the curve of
// 10 + (-1)^t is 10 + (-1)^t / 2 (dt = 0.5, length 1).
TEST(Detrend, SplineOfTwoTimeStepsHalvesTheAlternation) {
  std::vector<float> y(200);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = i % 2 == 0 ? 11.0f : 9.0f;
  DetrendChoice choice = choice_of(DetrendCurve::spline);
  choice.splineLength = 1.0;
  std::vector<double> curve(y.size());
  const GrowthCurve g = fit_growth_curve(y, 0.5, choice, curve);
  ASSERT_TRUE(g.fitted) << g.reason;
  EXPECT_NEAR(g.splineLambda, 1.0 / 48.0, 1e-12);
  for (std::size_t i = 50; i < 150; ++i) EXPECT_NEAR(curve[i], i % 2 == 0 ? 10.5 : 9.5, 1e-6) << i;
}

// The spline passes a straight line unchanged (its second differences
// vanish, so gamma = 0), and its default length is two thirds of N dt.
TEST(Detrend, SplineKeepsLinesAndDefaultsToTwoThirds) {
  std::vector<float> y(90);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = 3.0f + 0.25f * static_cast<float>(i);
  std::vector<double> curve(y.size());
  const GrowthCurve g = fit_growth_curve(y, 2.0, choice_of(DetrendCurve::spline), curve);
  ASSERT_TRUE(g.fitted);
  EXPECT_DOUBLE_EQ(g.splineLength, 120.0);
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(curve[i], y[i], 1e-9 * y[i]);
}

// The spline of a long series against the same system solved by a banded
// Cholesky factorisation in long double, written out here. The band holds
// entries of order lambda (1.3e12 for N = 10000 at its default length)
// whose sums cancel, so a solve in double alone is off by about lambda eps
// (4e-5 of the curve here); the long double reference is good to about
// lambda 1e-19, so 1e-6 of the curve's size separates the two.
TEST(Detrend, SplineMatchesAnExtendedPrecisionSolve) {
  const std::size_t n = 10000;
  Noise noise{99u};
  std::vector<float> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto t = static_cast<double>(i);
    y[i] = static_cast<float>(2.0 * std::exp(-3e-4 * t) + 0.5 + 0.3 * noise.next() + std::sin(0.05 * t));
  }
  std::vector<double> curve(n);
  const GrowthCurve g = fit_growth_curve(y, 1.0, choice_of(DetrendCurve::spline), curve);
  ASSERT_TRUE(g.fitted);
  // (R + lambda Q^T Q) gamma = Q^T y, lower band d0, d1, d2 by columns,
  // factored as L L^T with L's band l0, l1, l2.
  const std::size_t m = n - 2;
  const long double lambda = g.splineLambda;
  std::vector<long double> l0(m), l1(m), l2(m), z(m), gamma(m);
  for (std::size_t j = 0; j < m; ++j) {
    long double d = 2.0L / 3.0L + 6.0L * lambda;
    if (j >= 1) d -= l1[j - 1] * l1[j - 1];
    if (j >= 2) d -= l2[j - 2] * l2[j - 2];
    l0[j] = std::sqrt(d);
    if (j + 1 < m) l1[j] = (1.0L / 6.0L - 4.0L * lambda - (j >= 1 ? l2[j - 1] * l1[j - 1] : 0.0L)) / l0[j];
    if (j + 2 < m) l2[j] = lambda / l0[j];
  }
  for (std::size_t j = 0; j < m; ++j) {
    long double v = static_cast<long double>(y[j]) - 2.0L * y[j + 1] + y[j + 2];
    if (j >= 1) v -= l1[j - 1] * z[j - 1];
    if (j >= 2) v -= l2[j - 2] * z[j - 2];
    z[j] = v / l0[j];
  }
  for (std::size_t j = m; j-- > 0;) {
    long double v = z[j];
    if (j + 1 < m) v -= l1[j] * gamma[j + 1];
    if (j + 2 < m) v -= l2[j] * gamma[j + 2];
    gamma[j] = v / l0[j];
  }
  auto gam = [&](std::size_t j) { return j < m ? gamma[j] : 0.0L; };
  double worst = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const long double q = gam(i) - 2.0L * (i >= 1 ? gam(i - 1) : 0.0L) + (i >= 2 ? gam(i - 2) : 0.0L);
    worst = std::max(worst, static_cast<double>(std::fabs(y[i] - lambda * q - curve[i])));
  }
  EXPECT_LT(worst, 1e-6 * 3.0);
}

// A negexp that fails, or does not decrease, falls back to the line when
// its slope is negative or zero, else to the mean.
TEST(Detrend, NegexpFallsBackInOrder) {
  struct Case {
    const char* name;
    double (*value)(double t);
    double noise;  // relative, uniform
    DetrendCurve used;
  };
  const Case cases[] = {
      // A decline that steepens with age: an exponential of b > 0 bends the
      // other way, so the least residual lies at the smallest decay (where
      // the exponential flattens into a line) and the fit fails.
      {"steepening decline", [](double t) { return 5.0 - 0.01 * t - 1e-4 * t * t; }, 0.002, DetrendCurve::linear},
      // Decreasing towards an asymptote below zero: k < 0.
      {"negative asymptote", [](double t) { return 3.0 * std::exp(-0.01 * t) - 1.0; }, 0.002, DetrendCurve::linear},
      // Increasing towards its asymptote: a < 0, and the line rises.
      {"rising curve", [](double t) { return 5.0 - 3.0 * std::exp(-0.03 * t); }, 0.002, DetrendCurve::mean},
      {"rising line", [](double t) { return 1.0 + 0.01 * t; }, 0.002, DetrendCurve::mean},
      // A constant: a = 0, and the line's slope is zero.
      {"constant", [](double) { return 2.0; }, 0.0, DetrendCurve::linear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Noise noise{777u};
    std::vector<float> y(100);
    for (std::size_t i = 0; i < y.size(); ++i) {
      y[i] = static_cast<float>(c.value(static_cast<double>(i)) * (1.0 + c.noise * noise.next()));
    }
    std::vector<float> out(y.size());
    const GrowthCurve g = detrend(y, 1.0, choice_of(DetrendCurve::negexp, IndexKind::difference), out);
    ASSERT_TRUE(g.fitted) << g.reason;
    EXPECT_EQ(g.used, c.used);
    if (c.used == DetrendCurve::linear) {
      EXPECT_LE(g.slope, 0.0);
    }
  }
}

// A ratio to a curve that reaches zero is refused with the value where it
// does; the difference index of the same series is made.
TEST(Detrend, RatioRefusedWhereTheCurveReachesZero) {
  // y = 10 - 0.15 t, +-0.01 alternating: the line crosses zero at t = 66.7,
  // so value 68 (t = 67) is the first at or below zero.
  std::vector<float> y(120);
  for (std::size_t i = 0; i < y.size(); ++i) {
    y[i] = static_cast<float>(10.0 - 0.15 * static_cast<double>(i) + (i % 2 == 0 ? 0.01 : -0.01));
  }
  std::vector<float> out(y.size());
  GrowthCurve g = detrend(y, 1.0, choice_of(DetrendCurve::linear), out);
  EXPECT_FALSE(g.fitted);
  EXPECT_EQ(g.reason, "the linear curve reaches zero or below at value 68: the ratio to it is undefined "
                      "(the difference index takes it)");
  g = detrend(y, 1.0, choice_of(DetrendCurve::linear, IndexKind::difference), out);
  ASSERT_TRUE(g.fitted);
  // The line from the normal equations [n, St; St, Stt] (c0, c1) = (Sy, Sty).
  double st = 0.0, stt = 0.0, sy = 0.0, sty = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const auto t = static_cast<double>(i);
    st += t;
    stt += t * t;
    sy += y[i];
    sty += t * y[i];
  }
  const auto n = static_cast<double>(y.size());
  const double c1 = (n * sty - st * sy) / (n * stt - st * st);
  const double c0 = (sy - c1 * st) / n;
  EXPECT_NEAR(g.slope, c1, 1e-12);
  EXPECT_NEAR(g.intercept, c0, 1e-11);
  for (std::size_t i = 0; i < y.size(); ++i) {
    EXPECT_NEAR(out[i], y[i] - (c0 + c1 * static_cast<double>(i)), 1e-6);
  }
}

// Input a curve cannot take is refused with a reason, never a crash.
TEST(Detrend, RefusesBadInput) {
  struct Case {
    const char* name;
    std::vector<float> values;
    double dt;
    DetrendCurve curve;
    std::optional<double> length;
    const char* reason;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> ten(10, 1.0f);
  const Case cases[] = {
      {"a value not finite", {1.0f, nan, 2.0f}, 1.0, DetrendCurve::mean, {}, "value 2 is not a finite number"},
      {"negexp on two values", {2.0f, 1.0f}, 1.0, DetrendCurve::negexp, {}, "the negexp curve needs at least 3 values"},
      {"spline on two values", {2.0f, 1.0f}, 1.0, DetrendCurve::spline, {}, "the spline curve needs at least 3 values"},
      {"line on one value", {2.0f}, 1.0, DetrendCurve::linear, {}, "the linear curve needs at least 2 values"},
      {"time step zero", ten, 0.0, DetrendCurve::mean, {}, "the time step is not a positive number"},
      {"spline length zero", ten, 1.0, DetrendCurve::spline, 0.0,
       "the spline length 0 is shorter than two time steps (2)"},
      {"spline length below 2 dt", ten, 0.5, DetrendCurve::spline, 0.75,
       "the spline length 0.75 is shorter than two time steps (1)"},
      {"spline length not finite", ten, 1.0, DetrendCurve::spline, std::numeric_limits<double>::infinity(),
       "the spline length is not a finite number"},
      {"mean at zero", std::vector<float>{1.0f, -1.0f, 0.0f}, 1.0, DetrendCurve::mean, {},
       "the mean curve reaches zero or below at value 1: the ratio to it is undefined (the difference index takes "
       "it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetrendChoice choice = choice_of(c.curve);
    choice.splineLength = c.length;
    std::vector<float> out(c.values.size());
    const GrowthCurve g = detrend(c.values, c.dt, choice, out);
    EXPECT_FALSE(g.fitted);
    EXPECT_EQ(g.reason, c.reason);
  }
}

}  // namespace
}  // namespace varnelo
