// Tests of the signal reconstruction on constructed series: knots and grid,
// sinusoids at grid frequencies against bounds from the tapers' leakage,
// the trend rule, the constraint passes and their blend, and the run.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "recon/recon.hpp"
#include "records/recon_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {
namespace {

using Series = Array1<float, seriesCapacity>;

TEST(KnotLayout, SpacingAndCount) {
  // m = (N - 1)/500 + 1, nd = (N + m - 1)/m.
  struct Case {
    std::int32_t n, m, nd;
  };
  for (const Case c : {Case{100, 1, 100}, Case{500, 1, 500}, Case{501, 2, 251}, Case{1000, 2, 500},
                       Case{1001, 3, 334}, Case{8192, 17, 482}, Case{20000, 40, 500}, Case{32768, 66, 497}}) {
    SCOPED_TRACE(c.n);
    const KnotLayout k = knot_layout(c.n);
    EXPECT_EQ(k.m, c.m);
    EXPECT_EQ(k.nd, c.nd);
    EXPECT_LE(k.nd, knotCapacity);
    EXPECT_GE(k.nd * k.m, c.n);
  }
}

TEST(ReconGrid, EightThousandUpToItsLengthThenTheNextPowerOfTwo) {
  struct Case {
    std::int32_t n, nfft;
  };
  for (const Case c : {Case{2, 8192}, Case{100, 8192}, Case{8192, 8192}, Case{8193, 16384}, Case{16384, 16384},
                       Case{20000, 32768}, Case{32768, 32768}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(recon_grid_length(c.n), c.nfft);
  }
}

class ReconTest : public ::testing::Test {
 protected:
  std::unique_ptr<SpectralRecords> spectral = std::make_unique_for_overwrite<SpectralRecords>();
  std::unique_ptr<ReconstructionWork> work = std::make_unique_for_overwrite<ReconstructionWork>();
  std::unique_ptr<Series> values = std::make_unique<Series>();
  std::unique_ptr<Series> signal = std::make_unique<Series>();

  // values(t) = a cos(2 pi f (t - 1) dt + phase), t = 1..n, rest zero.
  void sinusoid(std::int32_t n, double a, double f, double dt, double phase) {
    values->fill(0.0f);
    for (std::int32_t t = 1; t <= n; ++t)
      (*values)[std::size_t(t)] = static_cast<float>(a * std::cos(2.0 * std::numbers::pi * f * (t - 1) * dt + phase));
  }
  ReconOutcome run(std::int32_t n, std::int32_t k, float p, float dt, float bandwidth, float f,
                   std::int32_t constraint) {
    return recon(*values, k, p, dt, n, bandwidth, f, constraint, *spectral, *work, *signal);
  }
  std::vector<float> output(std::int32_t n) const {
    return std::vector<float>(signal->data(), signal->data() + n);
  }
};

// Bounds for a sinusoid of complex level c0 and frequency f, rebuilt from
// the bin of frequency fb = f + delta, with one sample per knot (m = 1).
// The forward operator is X(t, k) = v_k(t) e^{-i 2 pi delta (t - 1) dt},
// so X^H X = N I for tapers with sum of squares N, and the response of a
// constant envelope is u_k = sum_t v_k(t) e^{i 2 pi delta (t - 1) dt}. The
// data vector is y_k = 2 sum_t y(t) v_k(t) e^{i 2 pi fb (t - 1) dt} of the
// demeaned series: y = c0 u + e, with e the leakage of the mirror frequency
// -f and of the removed mean through the tapers' sidelobes. The level is
// c = u^H y / u^H u, so
//   |c - c0| <= ||e|| / ||u||,
// and the envelope less its level, B = X (y - c u)/N, has
//   rms_t |B(t)| = ||y - c u|| / N <= (||e|| + |c - c0| ||u||)/N,
// which bounds the rms difference between the reconstruction and the
// sinusoid. The sums are formed here in 64-bit from the tapers and the series.
struct LeakageBound {
  double level = 0.0;
  double rms = 0.0;
};

LeakageBound leakage_bound(const ReconstructionWork& w, const Series& x, std::int32_t n, std::int32_t k, double fb,
                           double delta, double dt, std::complex<double> c0) {
  double mean = 0.0;
  for (std::int32_t t = 1; t <= n; ++t) mean += x[std::size_t(t)];
  mean /= n;
  double enorm2 = 0.0;
  double unorm2 = 0.0;
  for (std::size_t kk = 1; kk <= std::size_t(k); ++kk) {
    std::complex<double> y{};
    std::complex<double> u{};
    for (std::int32_t t = 1; t <= n; ++t) {
      const double v = w.v(std::size_t(t), kk);
      y += 2.0 * (x[std::size_t(t)] - mean) * v * std::polar(1.0, 2.0 * std::numbers::pi * fb * (t - 1) * dt);
      u += v * std::polar(1.0, 2.0 * std::numbers::pi * delta * (t - 1) * dt);
    }
    enorm2 += std::norm(y - c0 * u);
    unorm2 += std::norm(u);
  }
  LeakageBound b;
  b.level = std::sqrt(enorm2 / unorm2);
  b.rms = b.level + (std::sqrt(enorm2) + b.level * std::sqrt(unorm2)) / n;
  return b;
}

double rms_difference(const std::vector<float>& a, const Series& b) {
  double s = 0.0;
  for (std::size_t t = 0; t < a.size(); ++t) {
    const double d = static_cast<double>(a[t]) - static_cast<double>(b[t + 1]);
    s += d * d;
  }
  return std::sqrt(s / static_cast<double>(a.size()));
}

TEST_F(ReconTest, SinusoidIsRebuiltWithinItsLeakage) {
  // N = 400 (one knot per sample), p = 4, K = 4, minimum norm; the
  // frequencies near 800/8192 lie far outside the half-bandwidth W = 0.01
  // of 0. A cosine a cos(x + phase) has level a e^{-i phase}: a for the
  // cosine, i a for the sine. Off the grid the nearest bin is 801 (0.37 of
  // a bin below the signal) or 802 (0.63 above it, rounded to the next).
  // Float rounding of series, tapers and eigencoefficients adds about 1e-5 a.
  const std::int32_t n = 400;
  const double a = 2.5;
  const double df = 1.0 / 8192.0;
  struct Case {
    const char* name;
    double f;
    double phase;
    std::int32_t bin;
  };
  const Case cases[] = {
      {"cosine on the grid", 800.0 * df, 0.0, 801},
      {"sine on the grid", 800.0 * df, -std::numbers::pi / 2, 801},
      {"off the grid, lower bin", 800.37 * df, 0.4, 801},
      {"off the grid, upper bin", 800.63 * df, -1.1, 802},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sinusoid(n, a, c.f, 1.0, c.phase);
    const float f = static_cast<float>(c.f);
    ASSERT_EQ(run(n, 4, 4, 1.0f, 0.02f, f, 1).status, ReconStatus::ok);
    EXPECT_EQ(work->grid.nfft, 8192);
    EXPECT_EQ(work->bin, c.bin);
    const double fb = (c.bin - 1) * df;
    EXPECT_NEAR(work->delta, fb - static_cast<double>(f), 1e-9);
    const std::complex<double> level = std::polar(a, -c.phase);
    const LeakageBound bound = leakage_bound(*work, *values, n, 4, fb, work->delta, 1.0, level);
    ASSERT_LT(bound.rms, 0.01 * a);  // the bound is tight enough to mean something
    EXPECT_LE(std::abs(work->level - level), bound.level + 1e-5 * a);
    EXPECT_LE(rms_difference(output(n), *values), bound.rms + 1e-5 * a);
  }
}

TEST_F(ReconTest, LongSeriesReconstructsOnTheLargerGrid) {
  // 20000 values: grid 32768 (df = 1/32768), m = 40, nd = 500. With 40
  // samples per knot the knot sums stand for the 40-sample sums of the
  // data vector (rectangle rule on tapers that vary over N/p samples), an
  // error of order p/nd = 0.8 % of the level, which bounds the rest.
  const std::int32_t n = 20000;
  const double a = 1.0;
  const double f = 3000.0 / 32768.0;
  sinusoid(n, a, f, 1.0, 0.3);
  ASSERT_EQ(run(n, 4, 4, 1.0f, 4e-4f, static_cast<float>(f), 1).status, ReconStatus::ok);
  EXPECT_EQ(work->grid.nfft, 32768);
  EXPECT_EQ(work->grid.df, 1.0f / 32768.0f);
  EXPECT_EQ(work->grid.m, 40);
  EXPECT_EQ(work->grid.nd, 500);
  EXPECT_EQ(work->bin, 3001);
  const double pByNd = 4.0 / 500.0;
  // a cos(x + phase) = Re(level) cos x + Im(level) sin x with level = a e^{-i phase}.
  EXPECT_LE(std::abs(work->level - std::polar(a, -0.3)), pByNd * a);
  EXPECT_LE(rms_difference(output(n), *values), pByNd * a);
}

TEST_F(ReconTest, FrequenciesBelowTheBandwidthAreTheTrend) {
  // Below bandwidth (negative frequencies included) the signal is rebuilt
  // at frequency 0, with scale factor 0.5.
  const std::int32_t n = 300;
  const float bandwidth = 8.0f / 300.0f;  // 2p/(N dt), p = 4
  sinusoid(n, 1.0, 0.004, 1.0, 0.0);
  for (std::int32_t t = 1; t <= n; ++t) (*values)[std::size_t(t)] += 0.01f * static_cast<float>(t);
  ASSERT_EQ(run(n, 4, 4, 1.0f, bandwidth, 0.0f, 0).status, ReconStatus::ok);
  const std::vector<float> trend = output(n);
  for (const float f : {0.5f * bandwidth, std::nextafter(bandwidth, 0.0f), -0.2f}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(run(n, 4, 4, 1.0f, bandwidth, f, 0).status, ReconStatus::ok);
    EXPECT_EQ(output(n), trend);
  }
  ASSERT_EQ(run(n, 4, 4, 1.0f, bandwidth, bandwidth, 0).status, ReconStatus::ok);
  EXPECT_NE(output(n), trend);

  // The scale: a series in the span of the tapers, here 3 v_2 + 1.5 (odd
  // taper, so the level is nearly 0), is its own minimum-norm trend:
  // y = 2 V^T x, B = V y/N = 2 x, and the factor 0.5 halves it back.
  const std::vector<float> v2(&work->v(1, 2), &work->v(1, 2) + n);  // m = 1: not decimated
  float peak = 0.0f;
  for (std::int32_t t = 1; t <= n; ++t) {
    (*values)[std::size_t(t)] = 3.0f * v2[std::size_t(t - 1)] + 1.5f;
    peak = std::max(peak, std::abs(3.0f * v2[std::size_t(t - 1)]));
  }
  ASSERT_EQ(run(n, 4, 4, 1.0f, bandwidth, 0.0f, 1).status, ReconStatus::ok);
  EXPECT_EQ(work->bin, 1);
  const std::vector<float> rebuilt = output(n);
  for (std::int32_t t = 1; t <= n; ++t)
    EXPECT_NEAR(rebuilt[std::size_t(t - 1)], 3.0f * v2[std::size_t(t - 1)], 1e-4f * peak) << t;
}

TEST_F(ReconTest, EnvelopeIsLinearBetweenKnotsAndExtrapolatedBeyondTheLast) {
  // The trend (frequency 0: carrier 1) of N = 1001 values has m = 3 and
  // nd = 334 knots at t = 1, 4, ..., 1000, so the reconstruction is the
  // knot envelope itself: on the straight line between the knots around
  // it, and for t = 1001 on the line through the last two knots.
  const std::int32_t n = 1001;
  values->fill(0.0f);
  for (std::int32_t t = 1; t <= n; ++t)
    (*values)[std::size_t(t)] = static_cast<float>(std::sin(0.003 * t) + 0.2 * std::cos(0.05 * t));
  ASSERT_EQ(run(n, 3, 2, 1.0f, 0.004f, 0.0f, 2).status, ReconStatus::ok);
  ASSERT_EQ(work->grid.m, 3);
  ASSERT_EQ(work->grid.nd, 334);
  const std::vector<float> r = output(n);
  float peak = 0.0f;
  for (const float x : r) peak = std::max(peak, std::abs(x));
  ASSERT_GT(peak, 0.1f);
  auto at = [&](std::int32_t t) { return static_cast<double>(r[std::size_t(t - 1)]); };
  for (std::int32_t knot = 1; knot + 3 <= 1000; knot += 3) {
    EXPECT_NEAR(at(knot + 1), (2.0 * at(knot) + at(knot + 3)) / 3.0, 1e-5 * peak) << knot + 1;
    EXPECT_NEAR(at(knot + 2), (at(knot) + 2.0 * at(knot + 3)) / 3.0, 1e-5 * peak) << knot + 2;
  }
  EXPECT_NEAR(at(1001), at(1000) + (at(1000) - at(997)) / 3.0, 1e-5 * peak);
  EXPECT_GT(std::abs(at(1000) - at(997)), 1e-4 * peak);  // the slope there is not 0
}

TEST_F(ReconTest, MinimumMisfitBlendsTheThreeConstraintPasses) {
  // A carrier with a drifting envelope, N = 1000 (m = 2, nd = 500), so that
  // norm, slope and roughness give different envelopes. Constraint 0 must
  // return exactly the blend w3 R_3 + w2 R_2 + w1 R_1 of the single passes
  // of constraints 1, 2, 3, with weights no worse than roughness alone
  // (the first pair examined is (0, 0, 1)).
  const std::int32_t n = 1000;
  const double f = 1000.0 / 8192.0;
  values->fill(0.0f);
  for (std::int32_t t = 1; t <= n; ++t) {
    const double env = 1.0 + 0.6 * std::sin(2.0 * std::numbers::pi * t / 700.0);
    (*values)[std::size_t(t)] = static_cast<float>(env * std::cos(2.0 * std::numbers::pi * f * (t - 1)));
  }
  std::vector<float> single[4];
  for (std::int32_t c = 1; c <= 3; ++c) {
    signal->fill(7.0f);
    ASSERT_EQ(run(n, 3, 2, 1.0f, 0.004f, static_cast<float>(f), c).status, ReconStatus::ok);
    single[c] = output(n);
    EXPECT_EQ((*signal)[std::size_t(n + 1)], 0.0f);  // constraints 1..3 clear the rest
    EXPECT_EQ((*signal)[seriesCapacity], 0.0f);
  }
  EXPECT_NE(single[1], single[2]);
  EXPECT_NE(single[2], single[3]);

  signal->fill(7.0f);
  ASSERT_EQ(run(n, 3, 2, 1.0f, 0.004f, static_cast<float>(f), 0).status, ReconStatus::ok);
  EXPECT_EQ((*signal)[std::size_t(n + 1)], 7.0f);  // constraint 0 leaves the rest
  EXPECT_EQ((*signal)[seriesCapacity], 7.0f);
  const float w1 = work->weights[1];
  const float w2 = work->weights[2];
  const float w3 = work->weights[3];
  EXPECT_GE(w1, 0.0f);
  EXPECT_GE(w2, 0.0f);
  EXPECT_GE(w3, 0.0f);
  EXPECT_NEAR(w1 + w2 + w3, 1.0f, 1e-5f);
  const std::vector<float> blend = output(n);
  double misfitBlend = 0.0;
  double misfitRough = 0.0;
  for (std::size_t t = 0; t < std::size_t(n); ++t) {
    EXPECT_EQ(blend[t], w3 * single[3][t] + w2 * single[2][t] + w1 * single[1][t]) << t + 1;
    const double y = work->y[t + 1];
    misfitBlend += (blend[t] - y) * (blend[t] - y);
    misfitRough += (single[3][t] - y) * (single[3][t] - y);
  }
  EXPECT_LE(misfitBlend, misfitRough * (1.0 + 1e-5));
}

TEST_F(ReconTest, BlendSearchStepsAndTies) {
  const std::int32_t n = 64;
  // All passes and the series zero: every pair has misfit 0, and only the
  // first examined, (w1, w2, w3) = (0, 0, 1), beats the start (1, 0, 0).
  for (std::size_t t = 1; t <= std::size_t(n); ++t) {
    work->y[t] = 0.0f;
    for (std::size_t q = 1; q <= 3; ++q) work->pass(t, q) = 0.0f;
  }
  blend_search(n, *work);
  EXPECT_EQ(work->weights[1], 0.0f);
  EXPECT_EQ(work->weights[2], 0.0f);
  EXPECT_EQ(work->weights[3], 1.0f);
  EXPECT_EQ(work->misfit, 0.0f);

  // Orthogonal passes (disjoint supports) and a series that is their blend
  // at the grid point reached after 15 steps of w1 and 25 of w2, each step
  // adding 0.02 in 32-bit: the search lands on exactly those weights.
  float w1 = 0.0f;
  for (int i = 0; i < 15; ++i) w1 = w1 + 0.02f;
  float w2 = 0.0f;
  for (int i = 0; i < 25; ++i) w2 = w2 + 0.02f;
  const float w3 = (1.0f - w1) - w2;
  for (std::size_t t = 1; t <= std::size_t(n); ++t) {
    const std::size_t q = 1 + (t - 1) % 3;
    for (std::size_t r = 1; r <= 3; ++r) work->pass(t, r) = r == q ? static_cast<float>(1 + t % 5) : 0.0f;
    work->y[t] = w3 * work->pass(t, 3) + w1 * work->pass(t, 1) + w2 * work->pass(t, 2);
  }
  blend_search(n, *work);
  EXPECT_EQ(work->weights[1], w1);
  EXPECT_EQ(work->weights[2], w2);
  EXPECT_EQ(work->weights[3], w3);

  // Every misfit is the one-pair-at-a-time sum: 32-bit, in order of t.
  std::uint32_t seed = 2024u;
  for (std::size_t t = 1; t <= std::size_t(n); ++t) {
    for (std::size_t q = 1; q <= 3; ++q) {
      seed = seed * 1664525u + 1013904223u;
      work->pass(t, q) = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    work->y[t] = 0.3f * work->pass(t, 1) - 0.7f * work->pass(t, 3);
  }
  blend_search(n, *work);
  for (const std::size_t c : {std::size_t(1), std::size_t(17), std::size_t(500), std::size_t(1300)}) {
    float misfit = 0.0f;
    for (std::size_t t = 1; t <= std::size_t(n); ++t) {
      const float e = work->candidateW3[c] * work->pass(t, 3) + work->candidateW1[c] * work->pass(t, 1) +
                      work->candidateW2[c] * work->pass(t, 2) - work->y[t];
      misfit += e * e;
    }
    EXPECT_EQ(work->candidateMisfit[c], misfit) << "pair " << c;
  }
}

// A series that is one constraint pass alone: the best blend gives that
// pass the whole weight, which is the last of the 51 grid values, 0.02
// added fifty times in 32-bit (0.99999958), with w3 = (1 - w1) - w2 the
// small positive remainder. A grid one step short would stop at 0.98.
TEST_F(ReconTest, BlendSearchReachesTheEdgeOfItsGrid) {
  const std::int32_t n = 50;
  float edge = 0.0f;
  for (int i = 0; i < 50; ++i) edge = edge + 0.02f;
  struct Case {
    const char* name;
    std::size_t pass;  // the series equals this pass
    float w1, w2;
  };
  const Case cases[] = {
      {"norm pass alone", 1, edge, 0.0f},
      {"slope pass alone", 2, 0.0f, edge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t seed = 77u;
    for (std::size_t t = 1; t <= std::size_t(n); ++t) {
      for (std::size_t q = 1; q <= 3; ++q) {
        seed = seed * 1664525u + 1013904223u;
        work->pass(t, q) = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      }
      work->y[t] = work->pass(t, c.pass);
    }
    blend_search(n, *work);
    EXPECT_EQ(work->weights[1], c.w1);
    EXPECT_EQ(work->weights[2], c.w2);
    EXPECT_EQ(work->weights[3], (1.0f - c.w1) - c.w2);
    EXPECT_LT(work->misfit, 1.0e-9f);
  }
}

}  // namespace
}  // namespace varnelo
