// Tests of the complex Householder QR, the products with Q, the triangular
// solves with R and Smith's complex division.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

#include "numeric/complex_qr.hpp"

namespace varnelo {
namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

// A column-major n x p complex matrix with entries from a fixed linear
// congruential sequence in [-1, 1).
struct Matrix {
  std::int32_t n;
  std::int32_t p;
  std::vector<Complex> a;
  Matrix(std::int32_t rows, std::int32_t cols, std::uint32_t seed) : n(rows), p(cols), a(std::size_t(rows * cols)) {
    for (Complex& z : a) z = {next(seed), next(seed)};
  }
  Complex& operator()(std::int32_t i, std::int32_t j) { return a[std::size_t((i - 1) + (j - 1) * n)]; }
  static double next(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 8) / 8388608.0 - 1.0;
  }
};

std::vector<Complex> random_vector(std::int32_t n, std::uint32_t seed) {
  Matrix m(n, 1, seed);
  return m.a;
}

// (X z)(i) = sum_j X(i, j) z(j).
std::vector<Complex> times(Matrix& x, const std::vector<Complex>& z) {
  std::vector<Complex> r(static_cast<std::size_t>(x.n));
  for (std::int32_t i = 1; i <= x.n; ++i)
    for (std::int32_t j = 1; j <= x.p; ++j) r[std::size_t(i - 1)] += x(i, j) * z[std::size_t(j - 1)];
  return r;
}

// (X^H v)(j) = sum_i conj(X(i, j)) v(i).
std::vector<Complex> adjoint_times(Matrix& x, const std::vector<Complex>& v) {
  std::vector<Complex> r(static_cast<std::size_t>(x.p));
  for (std::int32_t j = 1; j <= x.p; ++j)
    for (std::int32_t i = 1; i <= x.n; ++i) r[std::size_t(j - 1)] += std::conj(x(i, j)) * v[std::size_t(i - 1)];
  return r;
}

double norm(const std::vector<Complex>& v) {
  double s = 0.0;
  for (const Complex& z : v) s += std::norm(z);
  return std::sqrt(s);
}

double distance(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += std::norm(a[i] - b[i]);
  return std::sqrt(s);
}

struct Factored {
  Matrix original;
  Matrix qr;
  std::vector<Complex> tau;
  std::vector<Complex> work;
  Factored(std::int32_t n, std::int32_t p, std::uint32_t seed)
      : original(n, p, seed), qr(original), tau(std::size_t(p)), work(complex_qr_work_size(n, p)) {
    EXPECT_EQ(complex_qr_factor(n, p, qr.a, n, tau, work), 0);
  }
  Complex R(std::int32_t i, std::int32_t j) { return i <= j ? qr(i, j) : Complex{}; }
};

TEST(SmithDivide, QuotientsWithoutOverflowOrUnderflow) {
  struct Case {
    const char* name;
    Complex a, b, expected;
  };
  // (3 + 4i)/(1 + 2i) = (3 + 4i)(1 - 2i)/5 = (11 - 2i)/5.
  // The scaled cases would overflow (or underflow to 0/0) if |b|^2 were formed.
  const Case cases[] = {
      {"real part larger", {3, 4}, {2, 1}, {2.0, 1.0}},
      {"imaginary part larger", {3, 4}, {1, 2}, {2.2, -0.4}},
      {"purely imaginary divisor", {1, 1}, {0, 2}, {0.5, -0.5}},
      {"real divisor", {-6, 9}, {3, 0}, {-2, 3}},
      {"huge", {1e300, 1e300}, {1e300, 1e300}, {1, 0}},
      {"huge imaginary", {1e300, -1e300}, {-1e300, 3e300}, {-0.4, -0.2}},
      {"tiny", {1e-300, 2e-300}, {2e-300, -1e-300}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Complex q = smith_divide(c.a, c.b);
    EXPECT_NEAR(q.real(), c.expected.real(), 4 * eps * std::abs(c.expected));
    EXPECT_NEAR(q.imag(), c.expected.imag(), 4 * eps * std::abs(c.expected));
  }
  const Complex byZero = smith_divide({1, 1}, {0, 0});
  EXPECT_FALSE(std::isfinite(byZero.real()) && std::isfinite(byZero.imag()));
}

TEST(ComplexQr, OneColumnGivesItsNormOnTheDiagonal) {
  // X = Q R with Q unitary: for one column x, |R(1,1)| = ||x||, up to the
  // rounding of two sums of n squares (c n eps).
  for (const std::int32_t n : {1, 2, 7, 500}) {
    SCOPED_TRACE(n);
    Factored f(n, 1, 17u + std::uint32_t(n));
    EXPECT_NEAR(std::abs(f.R(1, 1)), norm(f.original.a), 2 * n * eps * norm(f.original.a));
  }
}

TEST(ComplexQr, QTimesRzEqualsXz) {
  // Q [R z; 0] = X z for any z: the factors reproduce the matrix.
  struct Case {
    std::int32_t n, p;
  };
  for (const Case c : {Case{9, 4}, Case{16, 16}, Case{500, 8}, Case{120, 16}}) {
    SCOPED_TRACE(c.n * 100 + c.p);
    Factored f(c.n, c.p, 5u);
    const std::vector<Complex> z = random_vector(c.p, 99u);
    std::vector<Complex> y(static_cast<std::size_t>(c.n));
    for (std::int32_t i = 1; i <= c.p; ++i)
      for (std::int32_t j = i; j <= c.p; ++j) y[std::size_t(i - 1)] += f.R(i, j) * z[std::size_t(j - 1)];
    ASSERT_EQ(complex_qr_apply_q(c.n, c.p, f.qr.a, c.n, f.tau, y, f.work), 0);
    const std::vector<Complex> xz = times(f.original, z);
    EXPECT_LE(distance(y, xz), 16 * c.n * eps * norm(xz));
  }
}

TEST(ComplexQr, QIsUnitary) {
  // ||Q v|| = ||v|| and Q^H Q v = v.
  Factored f(40, 6, 3u);
  const std::vector<Complex> v = random_vector(40, 11u);
  std::vector<Complex> w = v;
  ASSERT_EQ(complex_qr_apply_q(40, 6, f.qr.a, 40, f.tau, w, f.work), 0);
  EXPECT_NEAR(norm(w), norm(v), 40 * eps * norm(v));
  EXPECT_GT(distance(w, v), 0.1);  // Q is not the identity
  ASSERT_EQ(complex_qr_apply_q_adjoint(40, 6, f.qr.a, 40, f.tau, w, f.work), 0);
  EXPECT_LE(distance(w, v), 40 * eps * norm(v));
}

TEST(Zbacktr, SolvesWithRHermitianAndWithTheNormalMatrix) {
  const std::int32_t n = 30;
  const std::int32_t p = 7;
  Factored f(n, p, 21u);
  const std::vector<Complex> b = random_vector(p, 8u);
  std::vector<Complex> x(static_cast<std::size_t>(p));

  // Mode 1: R^H x = b.
  zbacktr(p, n, f.qr.a, b, x, 1);
  for (std::int32_t i = 1; i <= p; ++i) {
    Complex s{};
    for (std::int32_t j = 1; j <= i; ++j) s += std::conj(f.R(j, i)) * x[std::size_t(j - 1)];
    EXPECT_LE(std::abs(s - b[std::size_t(i - 1)]), 64 * eps * norm(b)) << "row " << i;
  }

  // Mode 2: (X^H X) x = b, with X^H X formed from the original matrix.
  zbacktr(p, n, f.qr.a, b, x, 2);
  const std::vector<Complex> xhxx = adjoint_times(f.original, times(f.original, x));
  EXPECT_LE(distance(xhxx, b), 256 * n * eps * norm(b));

  // b and x may be the same array.
  std::vector<Complex> same = b;
  zbacktr(p, n, f.qr.a, same, same, 2);
  EXPECT_EQ(distance(same, x), 0.0);
}

TEST(ComplexQr, MinimumNormSolutionOfTheUnderdeterminedSystem) {
  // B = Q [R^-H y; 0] satisfies X^H B = y, and lies in the range of X, so
  // it is orthogonal to every z with X^H z = 0 (hence the smallest solution).
  const std::int32_t n = 50;
  const std::int32_t p = 5;
  Factored f(n, p, 77u);
  const std::vector<Complex> y = random_vector(p, 4u);
  std::vector<Complex> b(static_cast<std::size_t>(n));
  zbacktr(p, n, f.qr.a, y, b, 1);
  ASSERT_EQ(complex_qr_apply_q(n, p, f.qr.a, n, f.tau, b, f.work), 0);
  EXPECT_LE(distance(adjoint_times(f.original, b), y), 256 * n * eps * norm(y));

  // Null vectors of X^H: random vectors less their projection on the
  // range of X, from an orthonormal basis of that range made by modified
  // Gram-Schmidt (independent of the Householder factors).
  std::vector<std::vector<Complex>> basis;
  for (std::int32_t j = 1; j <= p; ++j) {
    std::vector<Complex> q(static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= n; ++i) q[std::size_t(i - 1)] = f.original(i, j);
    for (const auto& e : basis) {
      Complex d{};
      for (std::size_t i = 0; i < q.size(); ++i) d += std::conj(e[i]) * q[i];
      for (std::size_t i = 0; i < q.size(); ++i) q[i] -= d * e[i];
    }
    const double s = norm(q);
    for (Complex& z : q) z /= s;
    basis.push_back(q);
  }
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    std::vector<Complex> z = random_vector(n, seed);
    for (int sweep = 0; sweep < 2; ++sweep) {
      for (const auto& e : basis) {
        Complex d{};
        for (std::size_t i = 0; i < z.size(); ++i) d += std::conj(e[i]) * z[i];
        for (std::size_t i = 0; i < z.size(); ++i) z[i] -= d * e[i];
      }
    }
    ASSERT_LE(norm(adjoint_times(f.original, z)), 1e-12 * norm(z));
    Complex inner{};
    for (std::size_t i = 0; i < z.size(); ++i) inner += std::conj(z[i]) * b[i];
    EXPECT_LE(std::abs(inner), 256 * n * eps * norm(z) * norm(b)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace varnelo
