// The transform's contract: the +i exponent, no scaling, in place, against
// closed forms and a direct sum; its plans, made once per length for the
// process, and transforms on many threads at once.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <latch>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "spectral/fft.hpp"

namespace varnelo {
namespace {

using Complex = std::complex<double>;

// A transform buffer of the session's size, off the stack.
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

// Bad lengths are refused and plan nothing. A length's plan is made by its
// first transform, once for the process, and serves every buffer after.
TEST_F(FftFixture, PlansAreMadeOncePerLengthForTheProcessAndBadLengthsAreRefused) {
  const std::int32_t before = fft_plans_made();
  for (std::int32_t n : {0, 3, 1000, 65536, -1024}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(fft2(*work, n));
    EXPECT_FALSE(fft_plan_ready(n));
  }
  std::vector<double> tooShort(2 * 64 - 1, 0.0);
  EXPECT_FALSE(fft2(std::span<double>(tooShort), 64));
  EXPECT_EQ(fft_plans_made(), before);

  // Under ctest each test runs in a process of its own, where 1024 is new;
  // the whole program run at once may have planned it already.
  const bool planned = fft_plan_ready(1024);
  work->buffer.fill(0.0);
  work->re(1) = 1.0;
  ASSERT_TRUE(fft2(*work, 1024));
  EXPECT_TRUE(fft_plan_ready(1024));
  const std::int32_t made = fft_plans_made();
  EXPECT_EQ(made, before + (planned ? 0 : 1));

  // Another buffer, new data, no new plan: x(m) = delta(m - 1) gives
  // exp(+2 pi i k/n), i at k = n/4.
  auto other = std::make_unique<FourierWork>();
  other->buffer.fill(0.0);
  other->re(2) = 1.0;
  ASSERT_TRUE(fft2(*other, 1024));
  EXPECT_EQ(fft_plans_made(), made);
  EXPECT_NEAR(std::abs(Complex(other->re(257), other->im(257)) - Complex(0.0, 1.0)), 0.0, 1e-15);
  // The first buffer keeps its own transform, the impulse's ones.
  for (std::size_t k : {0u, 1u, 256u, 1023u}) EXPECT_EQ(at(k), Complex(1.0, 0.0)) << "k = " << k;
}

// A fixed, irregular complex sequence of length n.
std::vector<Complex> irregular(std::int32_t n) {
  std::vector<Complex> x(static_cast<std::size_t>(n));
  for (std::int32_t m = 0; m < n; ++m) {
    x[static_cast<std::size_t>(m)] = Complex(std::sin(0.37 * m * m + 1.0), std::cos(1.3 * m) - 0.2);
  }
  return x;
}

// The direct sum X(k) = sum_m x(m) exp(+2 pi i m k / n).
std::vector<Complex> direct_transform(const std::vector<Complex>& x) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<Complex> out(x.size());
  for (std::int64_t k = 0; k < n; ++k) {
    Complex sum = 0.0;
    for (std::int64_t m = 0; m < n; ++m) sum += x[static_cast<std::size_t>(m)] * phasor(+1.0, m, k, n);
    out[static_cast<std::size_t>(k)] = sum;
  }
  return out;
}

// The session's buffer lies on a 64-byte boundary, the alignment the plans
// are made for. A buffer off FFTW's alignment (8 bytes past a 16-byte
// boundary is off for every alignment FFTW uses) runs a plan made for any
// alignment and gives the same transform.
TEST_F(FftFixture, AlignedAndMisalignedBuffersGiveTheDirectSum) {
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(work->buffer.data()) % 64, 0u);
  for (std::int32_t n : {8, 256}) {
    SCOPED_TRACE(n);
    const std::vector<Complex> x = irregular(n);
    const std::vector<Complex> want = direct_transform(x);
    std::vector<double> storage(2 * static_cast<std::size_t>(n) + 2);
    double* base = storage.data();
    while (reinterpret_cast<std::uintptr_t>(base) % 16 != 8) ++base;
    const std::span<double> offset(base, 2 * static_cast<std::size_t>(n));
    for (std::size_t m = 0; m < x.size(); ++m) {
      offset[2 * m] = x[m].real();
      offset[2 * m + 1] = x[m].imag();
    }
    load(x);
    ASSERT_TRUE(fft2(*work, n));
    ASSERT_TRUE(fft2(offset, n));
    const double tol = 1e-11;  // |X| <= 2n, rounding ~ n log n eps
    for (std::size_t k = 0; k < want.size(); ++k) {
      ASSERT_NEAR(std::abs(at(k) - want[k]), 0.0, tol) << "aligned, k = " << k;
      ASSERT_NEAR(std::abs(Complex(offset[2 * k], offset[2 * k + 1]) - want[k]), 0.0, tol) << "offset, k = " << k;
    }
  }
}

// Eight threads start together and transform every length 2^0 .. 2^15, in
// orders of their own, three times over, each on its own buffer: pairs of
// threads run the same length at the same moment, the pairs different
// lengths, and most lengths have never been planned in the process (under
// ctest each test runs in a process of its own), so threads ask for a plan
// while others make or run another. Thread t's input of length n,
//   x(m) = u exp(-2 pi i m k1 / n) + v exp(+2 pi i m k2 / n),
// has the closed-form transform u n at k1 plus v n at (n - k2) mod n and 0
// elsewhere; u, v, k1 and k2 depend on t, n and the round, so a transform
// run with another length's plan or on another thread's buffer shows. Each
// plan is made once however many threads ask for it at once.
TEST(FftThreads, ColdLengthsTransformedByManyThreadsAtOnce) {
  constexpr int threadCount = 8;
  constexpr int rounds = 3;
  constexpr std::int32_t lengthCount = 16;
  std::int32_t cold = 0;
  for (std::int32_t b = 0; b < lengthCount; ++b) cold += fft_plan_ready(std::int32_t{1} << b) ? 0 : 1;
  if (cold == 0) GTEST_SKIP() << "every length is planned already in this process";
  const std::int32_t madeBefore = fft_plans_made();

  std::latch start(threadCount);
  std::vector<std::string> failures(threadCount);  // each thread's first failure
  auto run = [&](int t) {
    auto work = std::make_unique<FourierWork>();
    std::string& failure = failures[static_cast<std::size_t>(t)];
    start.arrive_and_wait();
    for (int round = 0; round < rounds && failure.empty(); ++round) {
      for (std::int32_t i = 0; i < lengthCount && failure.empty(); ++i) {
        const std::int32_t b = (i + 4 * (t / 2) + 5 * round) % lengthCount;
        const std::int32_t n = std::int32_t{1} << b;
        const double u = 1.0 + 0.125 * t;
        const double v = 0.5 + 0.25 * round;
        const std::int64_t k1 = (37 * t + 5 * b + round + 1) % n;
        const std::int64_t k2 = (11 * t + 3 * round + 3) % n;
        for (std::int64_t m = 0; m < n; ++m) {
          const Complex x = u * phasor(-1.0, m, k1, n) + v * phasor(+1.0, m, k2, n);
          work->re(static_cast<std::size_t>(m + 1)) = x.real();
          work->im(static_cast<std::size_t>(m + 1)) = x.imag();
        }
        if (!fft2(*work, n)) {
          failure = "no transform of length " + std::to_string(n);
          break;
        }
        const double tol = 1e-12 * n * (u + v);  // rounding of n log n butterflies
        for (std::int64_t k = 0; k < n; ++k) {
          Complex want = 0.0;
          if (k == k1) want += u * static_cast<double>(n);
          if (k == (n - k2) % n) want += v * static_cast<double>(n);
          const auto j = static_cast<std::size_t>(k + 1);
          const double error = std::abs(Complex(work->re(j), work->im(j)) - want);
          if (!(error <= tol)) {
            failure = "thread " + std::to_string(t) + " round " + std::to_string(round) + " n " + std::to_string(n) +
                      " k " + std::to_string(k) + ": error " + std::to_string(error);
            break;
          }
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) threads.emplace_back(run, t);
  for (std::thread& th : threads) th.join();

  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(fft_plans_made() - madeBefore, cold);
  for (std::int32_t b = 0; b < lengthCount; ++b) EXPECT_TRUE(fft_plan_ready(std::int32_t{1} << b)) << "2^" << b;
}

}  // namespace
}  // namespace varnelo
