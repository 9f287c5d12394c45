// Tests of the banded positive definite solve: known solutions of
// pentadiagonal and tridiagonal systems, and the failure values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "numeric/banded_spd.hpp"

namespace varnelo {
namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

// The band of a symmetric Toeplitz matrix with diagonals c[0..kd], in the
// lower layout: A(j+d, j) = c[d].
std::vector<double> toeplitz_band(std::int32_t n, const std::vector<double>& c) {
  const auto kd = static_cast<std::int32_t>(c.size()) - 1;
  std::vector<double> ab(static_cast<std::size_t>((kd + 1) * n), 0.0);
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t d = 0; d <= kd && j + d < n; ++d) ab[static_cast<std::size_t>(d + j * (kd + 1))] = c[d];
  }
  return ab;
}

// b = A x for that Toeplitz matrix, by the plain sum over the band.
std::vector<double> toeplitz_times(const std::vector<double>& c, const std::vector<double>& x) {
  const auto n = static_cast<std::int32_t>(x.size());
  const auto kd = static_cast<std::int32_t>(c.size()) - 1;
  std::vector<double> b(x.size(), 0.0);
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = std::max(0, i - kd); j <= std::min(n - 1, i + kd); ++j) {
      b[static_cast<std::size_t>(i)] += c[static_cast<std::size_t>(std::abs(i - j))] * x[static_cast<std::size_t>(j)];
    }
  }
  return b;
}

// Systems built from a chosen x: b = A x, then the solve must give x back
// to c n eps cond(A) (cond from the Toeplitz symbols' extremes).
TEST(BandedSpd, SolvesKnownSystems) {
  struct Case {
    const char* name;
    std::int32_t n;
    std::vector<double> diagonals;
    double cond;  // bound of the condition number from the symbol
  };
  const Case cases[] = {
      // 1-2-1 second difference: eigenvalues 2 - 2 cos(k pi/(n+1)).
      {"tridiagonal 1-2-1, n = 1", 1, {2.0, -1.0}, 1.0},
      {"tridiagonal 1-2-1, n = 50", 50, {2.0, -1.0}, 1100.0},
      // The smoothing spline's matrix 2/3 + 6 L, 1/6 - 4 L, L at L = 10:
      // symbol (2 + cos w)/3 + L (2 - 2 cos w)^2 between 1/3 and 1/3 + 16 L.
      {"pentadiagonal spline, n = 2", 2, {2.0 / 3.0 + 60.0, 1.0 / 6.0 - 40.0, 10.0}, 500.0},
      {"pentadiagonal spline, n = 300", 300, {2.0 / 3.0 + 60.0, 1.0 / 6.0 - 40.0, 10.0}, 500.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> x(static_cast<std::size_t>(c.n));
    for (std::int32_t i = 0; i < c.n; ++i) x[static_cast<std::size_t>(i)] = std::sin(0.37 * i) + 0.01 * i;
    std::vector<double> b = toeplitz_times(c.diagonals, x);
    std::vector<double> ab = toeplitz_band(c.n, c.diagonals);
    const auto kd = static_cast<std::int32_t>(c.diagonals.size()) - 1;
    ASSERT_EQ(banded_spd_factor(c.n, kd, ab), 0);
    ASSERT_EQ(banded_spd_solve(c.n, kd, ab, b), 0);
    double err = 0.0;
    double scale = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      err = std::max(err, std::abs(b[i] - x[i]));
      scale = std::max(scale, std::abs(x[i]));
    }
    EXPECT_LE(err, 10.0 * c.n * eps * c.cond * scale);
  }
}

// A matrix that is not positive definite reports the order of the first
// failing leading minor; spans too short and a negative size are refused
// with the number of the LAPACK routine's argument.
TEST(BandedSpd, ReportsFailures) {
  // diag 1, off-diagonal 2: the minor of order 2 is 1 - 4 < 0.
  std::vector<double> indefinite = toeplitz_band(3, {1.0, 2.0});
  EXPECT_EQ(banded_spd_factor(3, 1, indefinite), 2);
  std::vector<double> ab = toeplitz_band(3, {2.0, -1.0});
  EXPECT_EQ(banded_spd_factor(-1, 1, ab), -2);
  EXPECT_EQ(banded_spd_factor(3, -1, ab), -3);
  EXPECT_EQ(banded_spd_factor(3, 2, ab), -4);  // needs 9 numbers, holds 6
  EXPECT_EQ(banded_spd_factor(0, 1, ab), 0);
  ASSERT_EQ(banded_spd_factor(3, 1, ab), 0);
  std::vector<double> b(3, 1.0);
  EXPECT_EQ(banded_spd_solve(3, 2, ab, b), -5);
  std::vector<double> shortB(2, 1.0);
  EXPECT_EQ(banded_spd_solve(3, 1, ab, shortB), -7);
  // The 1-2-1 matrix of order 3 times (3, 4, 3)/2 is (1, 1, 1).
  ASSERT_EQ(banded_spd_solve(3, 1, ab, b), 0);
  EXPECT_NEAR(b[0], 1.5, 4 * eps);
  EXPECT_NEAR(b[1], 2.0, 4 * eps);
  EXPECT_NEAR(b[2], 1.5, 4 * eps);
}

}  // namespace
}  // namespace varnelo
