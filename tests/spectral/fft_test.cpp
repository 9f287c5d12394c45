// The transform's contract: the +i exponent, no scaling, in place, against
// closed forms and a direct sum.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "spectral/fft.hpp"

namespace varnelo {
namespace {

using Complex = std::complex<double>;

// A transform buffer of the session's size, off the stack; its plans go
// with it.
struct FftFixture : ::testing::Test {
  std::unique_ptr<FourierWork> work = std::make_unique_for_overwrite<FourierWork>();

  void load(const std::vector<Complex>& x) {
    for (std::size_t j = 1; j <= x.size(); ++j) {
      work->re(j) = x[j - 1].real();
      work->im(j) = x[j - 1].imag();
    }
  }
  Complex at(std::size_t k) const { return {work->re(k + 1), work->im(k + 1)}; }
};

// exp(sign 2 pi i m k0 / n).
Complex phasor(double sign, std::int64_t m, std::int64_t k0, std::int64_t n) {
  const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((m * k0) % n) / static_cast<double>(n);
  return {std::cos(angle), std::sin(angle)};
}

TEST_F(FftFixture, UnitImpulseGivesOnesAndLengthOneIsIdentity) {
  for (std::int32_t n : {1, 2, 1024, 32768}) {
    SCOPED_TRACE(n);
    std::vector<Complex> x(static_cast<std::size_t>(n));
    x[0] = n == 1 ? Complex(0.75, -2.5) : Complex(1.0, 0.0);
    load(x);
    ASSERT_TRUE(fft2(*work, n));
    for (std::int32_t k = 0; k < n; ++k) {
      const Complex want = n == 1 ? x[0] : Complex(1.0, 0.0);
      ASSERT_EQ(at(static_cast<std::size_t>(k)), want) << "k = " << k;
    }
  }
}

// x(m) = exp(-2 pi i m k0/n) peaks at k0 with height n (no scaling);
// exp(+2 pi i m k0/n) peaks at n - k0: the exponent is +i.
TEST_F(FftFixture, SignOfTheExponentAndNoScaling) {
  struct Case {
    std::int32_t n, k0;
    double sign;
    std::int32_t peak;
  };
  const Case cases[] = {
      {1024, 100, -1.0, 100}, {1024, 100, +1.0, 924}, {4096, 1, +1.0, 4095}, {2048, 0, +1.0, 0}, {8, 3, +1.0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " k0 " << c.k0 << " sign " << c.sign);
    std::vector<Complex> x(static_cast<std::size_t>(c.n));
    for (std::int32_t m = 0; m < c.n; ++m) x[static_cast<std::size_t>(m)] = phasor(c.sign, m, c.k0, c.n);
    load(x);
    ASSERT_TRUE(fft2(*work, c.n));
    const double tol = 1e-12 * c.n;  // rounding of n log n butterflies of unit-size values
    for (std::int32_t k = 0; k < c.n; ++k) {
      const Complex want = k == c.peak ? Complex(c.n, 0.0) : Complex(0.0, 0.0);
      ASSERT_NEAR(std::abs(at(static_cast<std::size_t>(k)) - want), 0.0, tol) << "k = " << k;
    }
  }
}

// A real sequence: X(n - k) = conj X(k), X(0) and X(n/2) real; and every
// bin matches the direct sum of the definition.
TEST_F(FftFixture, RealInputIsConjugateSymmetricAndMatchesTheDirectSum) {
  const std::int32_t n = 512;
  std::vector<Complex> x(n);
  for (std::int32_t m = 0; m < n; ++m) {
    // A fixed, irregular real sequence.
    x[static_cast<std::size_t>(m)] = Complex(std::sin(0.37 * m * m + 1.0) + 0.25 * std::cos(3.1 * m), 0.0);
  }
  load(x);
  ASSERT_TRUE(fft2(*work, n));
  const double tol = 1e-11;  // |X| <= n, rounding ~ n log n eps
  for (std::int32_t k = 0; k < n; ++k) {
    Complex direct = 0.0;
    for (std::int32_t m = 0; m < n; ++m) direct += x[static_cast<std::size_t>(m)] * phasor(+1.0, m, k, n);
    const Complex got = at(static_cast<std::size_t>(k));
    ASSERT_NEAR(std::abs(got - direct), 0.0, tol) << "k = " << k;
    const Complex mirror = at(static_cast<std::size_t>((n - k) % n));
    ASSERT_NEAR(std::abs(mirror - std::conj(got)), 0.0, tol) << "k = " << k;
  }
  EXPECT_NEAR(at(0).imag(), 0.0, tol);
  EXPECT_NEAR(at(n / 2).imag(), 0.0, tol);
}

TEST_F(FftFixture, PlansAreMadeOncePerLengthAndBadLengthsAreRefused) {
  EXPECT_FALSE(fft2(*work, 0));
  EXPECT_FALSE(fft2(*work, 1000));
  EXPECT_FALSE(fft2(*work, 65536));
  EXPECT_FALSE(fft2(*work, -1024));
  for (const ReleasedHandle& plan : work->plans) EXPECT_EQ(plan.get(), nullptr);

  work->buffer.fill(0.0);
  work->re(1) = 1.0;
  ASSERT_TRUE(fft2(*work, 1024));
  void* const plan = work->plans[10].get();
  ASSERT_NE(plan, nullptr);
  // The same plan again, on new data: x(m) = delta(m - 1) gives exp(+2 pi i k/n).
  work->buffer.fill(0.0);
  work->re(2) = 1.0;
  ASSERT_TRUE(fft2(*work, 1024));
  EXPECT_EQ(work->plans[10].get(), plan);
  EXPECT_NEAR(std::abs(at(256) - Complex(0.0, 1.0)), 0.0, 1e-15);

  destroy_fft_plans(*work);
  for (const ReleasedHandle& p : work->plans) EXPECT_EQ(p.get(), nullptr);
  // Released plans are made again on the next use.
  ASSERT_TRUE(fft2(*work, 1024));
  EXPECT_NE(work->plans[10].get(), nullptr);
}

}  // namespace
}  // namespace varnelo
