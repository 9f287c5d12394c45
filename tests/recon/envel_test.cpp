// Tests of the envelope inversion on hand-made tapers and eigencoefficients:
// the level and envelope of a constant signal, the data reproduced, the
// smallest constrained norm, the nearest bin, breakdowns, and cossin.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "numeric/complex_qr.hpp"
#include "numeric/tridiagonal.hpp"
#include "recon/envel.hpp"
#include "records/recon_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {
namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();
// The first-row divisor of the slope and roughness transforms (32-bit 1e-4).
constexpr double divisor = static_cast<double>(1.0e-4f);

double next_uniform(std::uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<double>(s >> 8) / 8388608.0 - 1.0;
}

// A record with the 8192-point grid of dt = 1 (df = 2^-13 exactly), nd
// knots m samples apart and K tapers.
class EnvelTest : public ::testing::Test {
 protected:
  std::unique_ptr<ReconstructionWork> work = std::make_unique_for_overwrite<ReconstructionWork>();
  ReconstructionWork& w = *work;

  void grid(std::int32_t nd, std::int32_t k, std::int32_t m) {
    w.grid.nfft = 8192;
    w.grid.df = 1.0f / 8192.0f;
    w.grid.fmin = 0.0f;
    w.grid.nd = nd;
    w.grid.k = k;
    w.grid.m = m;
    w.grid.knotStep = static_cast<float>(m);
  }
  // Pseudo-random tapers and eigencoefficients in every bin.
  void random_tables(std::uint32_t seed) {
    for (std::size_t k = 1; k <= static_cast<std::size_t>(w.grid.k); ++k) {
      for (std::size_t j = 1; j <= static_cast<std::size_t>(w.grid.nd); ++j)
        w.v(j, k) = static_cast<float>(next_uniform(seed));
      for (std::size_t i = 1; i <= 4096; ++i) {
        w.er(i, k) = static_cast<float>(next_uniform(seed));
        w.ei(i, k) = static_cast<float>(next_uniform(seed));
      }
    }
  }
  // The model operator X(j, k) = w(j) v_k(j) e^{-i 2 pi delta (j - 1) m dt}
  // and data y(k) = 2 Y_k(bin)/m, rebuilt here from the tables and the
  // bin and offset that envel chose (phases by std::polar, not cossin).
  std::vector<Complex> model_x() const {
    const std::size_t nd = static_cast<std::size_t>(w.grid.nd);
    std::vector<Complex> x(nd * static_cast<std::size_t>(w.grid.k));
    for (std::size_t k = 1; k <= static_cast<std::size_t>(w.grid.k); ++k)
      for (std::size_t j = 1; j <= nd; ++j)
        x[(j - 1) + (k - 1) * nd] =
            static_cast<double>(w.v(j, k)) *
            std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(w.delta) * static_cast<double>(j - 1) *
                                static_cast<double>(w.grid.knotStep));
    return x;
  }
  std::vector<Complex> model_y() const {
    std::vector<Complex> y;
    const auto bin = static_cast<std::size_t>(w.bin);
    for (std::size_t k = 1; k <= static_cast<std::size_t>(w.grid.k); ++k)
      y.emplace_back(2.0 * w.er(bin, k) / w.grid.m, 2.0 * w.ei(bin, k) / w.grid.m);
    return y;
  }
  std::vector<Complex> envelope() const {
    std::vector<Complex> a;
    for (std::int32_t j = 1; j <= w.grid.nd; ++j) a.push_back(w.envelope[j]);
    return a;
  }
};

// The constrained norm that envel minimises, of A' = A - c: the inverse of
// its back transform applied o times (B(1) = divisor A(1), B(j) = A(j) -
// A(j - 1)), then sum |B|^2.
double constrained_norm(std::vector<Complex> a, std::int32_t o) {
  for (std::int32_t pass = 0; pass < o; ++pass) {
    for (std::size_t j = a.size() - 1; j >= 1; --j) a[j] -= a[j - 1];
    a[0] *= divisor;
  }
  double s = 0.0;
  for (const Complex& z : a) s += std::norm(z);
  return s;
}

TEST_F(EnvelTest, ConstantSignalGivesItsLevelAtEveryKnot) {
  // Data exactly proportional to the response of a constant envelope,
  // y = a u, give c = a, B = 0 and A(j) = a for every constraint. The
  // tapers are small integers and a is dyadic, so y = a u holds exactly
  // in the tables (m = 2 makes Y = a u).
  grid(40, 4, 2);
  const Complex a{0.75, -0.5};
  const float f = 100.0f / 8192.0f;  // bin 101, delta = 0
  for (std::size_t k = 1; k <= 4; ++k) {
    double u = 0.0;
    for (std::size_t j = 1; j <= 40; ++j) {
      w.v(j, k) = static_cast<float>(static_cast<int>((j * (2 * k + 1) + k * k) % 11) - 5);
      u += w.v(j, k);
    }
    w.er(101, k) = static_cast<float>(a.real() * u);
    w.ei(101, k) = static_cast<float>(a.imag() * u);
  }
  for (std::int32_t o = 0; o <= 2; ++o) {
    SCOPED_TRACE(o);
    ASSERT_EQ(envel(f, o, w), EnvelStatus::ok);
    EXPECT_EQ(w.bin, 101);
    EXPECT_EQ(w.delta, 0.0f);
    EXPECT_LE(std::abs(w.level - a), 1e3 * eps);
    for (std::size_t j = 1; j <= 40; ++j) {
      EXPECT_LE(std::abs(w.b[j]), 1e-9) << "knot " << j;
      EXPECT_LE(std::abs(w.envelope[j] - a), 1e-9) << "knot " << j;
    }
  }
}

TEST_F(EnvelTest, EnvelopeReproducesTheDataWithTheSmallestConstrainedNorm) {
  // For every constraint, sum_j conj(X(j, k)) A(j) = y(k) (the envelope
  // explains the eigencoefficients), and no envelope A + z with
  // X^H z = 0 has a smaller constrained norm of A - c.
  const std::int32_t nd = 60;
  const std::int32_t k = 5;
  grid(nd, k, 3);
  random_tables(12345u);
  const float f = 0.1234f;  // off the grid: delta != 0
  for (std::int32_t o = 0; o <= 2; ++o) {
    SCOPED_TRACE(o);
    ASSERT_EQ(envel(f, o, w), EnvelStatus::ok);
    EXPECT_NE(w.delta, 0.0f);
    const std::vector<Complex> x = model_x();
    const std::vector<Complex> y = model_y();
    const std::vector<Complex> a = envelope();
    double ynorm = 0.0;
    for (const Complex& z : y) ynorm += std::abs(z);
    for (std::size_t kk = 0; kk < static_cast<std::size_t>(k); ++kk) {
      Complex s{};
      for (std::size_t j = 0; j < static_cast<std::size_t>(nd); ++j) s += std::conj(x[j + kk * nd]) * a[j];
      EXPECT_LE(std::abs(s - y[kk]), 1e-9 * ynorm) << "taper " << kk + 1;
    }

    // Null vectors of X^H from a Gram-Schmidt basis of the range of X.
    std::vector<std::vector<Complex>> basis;
    for (std::size_t kk = 0; kk < static_cast<std::size_t>(k); ++kk) {
      std::vector<Complex> q(x.begin() + static_cast<long>(kk * nd), x.begin() + static_cast<long>((kk + 1) * nd));
      for (int sweep = 0; sweep < 2; ++sweep)
        for (const auto& e : basis) {
          Complex d{};
          for (std::size_t j = 0; j < q.size(); ++j) d += std::conj(e[j]) * q[j];
          for (std::size_t j = 0; j < q.size(); ++j) q[j] -= d * e[j];
        }
      double s = 0.0;
      for (const Complex& z : q) s += std::norm(z);
      for (Complex& z : q) z /= std::sqrt(s);
      basis.push_back(q);
    }
    std::vector<Complex> level(a.size());
    for (Complex& z : level) z = w.level;
    std::vector<Complex> ap(a.size());
    for (std::size_t j = 0; j < a.size(); ++j) ap[j] = a[j] - w.level;
    const double best = constrained_norm(ap, o);
    std::uint32_t seed = 99u + static_cast<std::uint32_t>(o);
    for (int trial = 0; trial < 5; ++trial) {
      std::vector<Complex> z(a.size());
      for (Complex& c : z) c = {next_uniform(seed), next_uniform(seed)};
      for (int sweep = 0; sweep < 2; ++sweep)
        for (const auto& e : basis) {
          Complex d{};
          for (std::size_t j = 0; j < z.size(); ++j) d += std::conj(e[j]) * z[j];
          for (std::size_t j = 0; j < z.size(); ++j) z[j] -= d * e[j];
        }
      // A small step along a null direction: the norm grows by the step's
      // own norm (the cross term vanishes at the minimum).
      std::vector<Complex> moved(ap);
      for (std::size_t j = 0; j < z.size(); ++j) moved[j] += 1e-3 * std::sqrt(best) * z[j];
      EXPECT_GE(constrained_norm(moved, o), best * (1.0 - 1e-9)) << "trial " << trial;
      EXPECT_GT(constrained_norm(moved, o), best * (1.0 + 1e-12)) << "trial " << trial;
    }
  }
}

TEST_F(EnvelTest, TwoCallsGiveIdenticalEnvelopes) {
  grid(100, 3, 1);
  random_tables(7u);
  for (std::int32_t o = 0; o <= 2; ++o) {
    SCOPED_TRACE(o);
    ASSERT_EQ(envel(0.03f, o, w), EnvelStatus::ok);
    const std::vector<Complex> first = envelope();
    ASSERT_EQ(envel(0.03f, o, w), EnvelStatus::ok);
    const std::vector<Complex> second = envelope();
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Complex)), 0);
  }
}

TEST_F(EnvelTest, NearestBinAndOffset) {
  // df = 2^-13; bin i is frequency (i - 1) df. Exactly half a bin above
  // bin i stays at bin i with delta = -df/2; the next float above goes to
  // bin i + 1. Bins beyond 4096 (the Nyquist frequency 0.5 and above) are
  // not filled: those frequencies use bin 4096, and negative ones bin 1.
  grid(20, 2, 1);
  random_tables(3u);
  const float df = 1.0f / 8192.0f;
  const float half = 100.5f * df;  // halfway between bins 101 and 102
  struct Case {
    const char* name;
    float f;
    std::int32_t bin;
    float delta;
  };
  const Case cases[] = {
      {"zero", 0.0f, 1, 0.0f},
      {"on bin 101", 100.0f * df, 101, 0.0f},
      {"exactly half a bin", half, 101, -0.5f * df},
      {"just above half a bin", std::nextafter(half, 1.0f), 102, (df + 100.0f * df) - std::nextafter(half, 1.0f)},
      {"a third of a bin", 100.0f * df + df / 3.0f, 101, 100.0f * df - (100.0f * df + df / 3.0f)},
      {"last filled bin", 4095.0f * df, 4096, 0.0f},
      {"within half a bin of Nyquist", 0.5f - 0.4f * df, 4096, 4095.0f * df - (0.5f - 0.4f * df)},
      {"Nyquist", 0.5f, 4096, -df},
      {"above Nyquist", 0.7f, 4096, 4095.0f * df - 0.7f},
      {"negative", -0.3f, 1, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(envel(c.f, 0, w), EnvelStatus::ok);
    EXPECT_EQ(w.bin, c.bin);
    EXPECT_EQ(w.delta, c.delta);
  }
  // f = 0: delta = 0, so the phase ramp is 1 at every knot.
  ASSERT_EQ(envel(0.0f, 1, w), EnvelStatus::ok);
  for (std::size_t j = 1; j <= 20; ++j) {
    EXPECT_EQ(w.phaseC[j], 1.0);
    EXPECT_EQ(w.phaseS[j], 0.0);
  }
}

TEST_F(EnvelTest, BreakdownsAreReported) {
  // Fewer knots than tapers.
  grid(3, 4, 1);
  random_tables(5u);
  EXPECT_EQ(envel(0.01f, 0, w), EnvelStatus::tooFewKnots);

  // A taper that is zero at every knot: R has a zero on its diagonal.
  grid(30, 3, 1);
  random_tables(5u);
  for (std::size_t j = 1; j <= 30; ++j) w.v(j, 2) = 0.0f;
  EXPECT_EQ(envel(0.01f, 0, w), EnvelStatus::singular);

  // Odd integer tapers (v(31 - j) = -v(j)) at frequency 0: the constant
  // response u sums to exactly 0, so the level's denominator
  // u^H (X^H X)^-1 u is 0.
  random_tables(5u);
  for (std::size_t k = 1; k <= 3; ++k) {
    for (std::size_t j = 1; j <= 15; ++j) {
      w.v(j, k) = static_cast<float>(static_cast<int>((j * j + 3 * k * j + k) % 9) - 4);
      w.v(30 + 1 - j, k) = -w.v(j, k);
    }
  }
  EXPECT_EQ(envel(0.0f, 0, w), EnvelStatus::noLevel);
}

TEST(Cossin, RotationRecurrenceFollowsThePhasor) {
  // C(i) + i S(i) = (c0 + i s0) e^{i 2 pi g h (i - 1)}; the recurrence's
  // rounding grows at most linearly with i (c n eps).
  const std::int32_t n = 4000;
  std::vector<double> c(n);
  std::vector<double> s(n);
  struct Case {
    double c0, s0, g, h;
  };
  for (const Case k : {Case{1.0, 0.0, 0.0123, 1.0}, Case{0.6, -0.8, 3.7, 0.25}, Case{2.0, 1.0, -0.2, 0.5}}) {
    SCOPED_TRACE(k.g);
    cossin(n, c, s, k.c0, k.s0, k.g, k.h);
    EXPECT_EQ(c[0], k.c0);
    EXPECT_EQ(s[0], k.s0);
    for (std::int32_t i = 1; i <= n; i += 333) {
      const Complex z = Complex{k.c0, k.s0} * std::polar(1.0, 2.0 * std::numbers::pi * k.g * k.h * (i - 1));
      EXPECT_NEAR(c[std::size_t(i - 1)], z.real(), 8.0 * i * eps * std::abs(z)) << i;
      EXPECT_NEAR(s[std::size_t(i - 1)], z.imag(), 8.0 * i * eps * std::abs(z)) << i;
    }
  }
}

// The QR scratch of the reconstruction, and the taper eigen-solve storage
// that it shares with the spectral run, for the largest solve either makes.
TEST(ReconstructionWork, ScratchCoversTheSolversRequests) {
  EXPECT_LE(complex_qr_work_size(knotCapacity, reconTaperCapacity), static_cast<std::size_t>(qrWorkCapacity));
  EXPECT_LE(tridiagonal_work_size(reconSeriesLimit, reconTaperCapacity), decltype(TaperEigenWork::work)::capacity);
  EXPECT_LE(tridiagonal_iwork_size(reconSeriesLimit, reconTaperCapacity), decltype(TaperEigenWork::iwork)::capacity);
  EXPECT_LE(tridiagonal_work_size(spectralSeriesLimit, taperSolveCapacity), decltype(TaperEigenWork::work)::capacity);
  EXPECT_LE(tridiagonal_iwork_size(spectralSeriesLimit, taperSolveCapacity),
            decltype(TaperEigenWork::iwork)::capacity);
}

}  // namespace
}  // namespace varnelo
