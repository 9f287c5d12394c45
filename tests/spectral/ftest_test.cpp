// Harmonic F-test: a hand-worked case, a line at a grid element against the
// 99.9 % critical value, and the null distribution F(2, 2K - 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "background_fixture.hpp"
#include "spectral/ftest.hpp"
#include "spectral/spec.hpp"
#include "spectral/spectral_fixture.hpp"

namespace varnelo {
namespace {

using testing::BackgroundCase;
using testing::normal_values;

// 95 % and 99.9 % points of F(2, 2K - 2), c ((1 - P)^(-1/c) - 1) with
// c = K - 1, as the confidence table rounds them.
struct FPoint {
  std::int32_t k;
  float p95;
  float p999;
};
constexpr FPoint fPoints[] = {{2, 19.0f, 999.0f}, {3, 6.94f, 61.25f}, {4, 5.14f, 27.0f},
                              {6, 4.1f, 14.91f}, {8, 3.74f, 11.78f}};

// Fills y_k(i) with independent complex normal noise of standard deviation
// sigma per part, and taper sums u.
void fill_noise(BackgroundCase& c, std::int32_t k, const float* u, float sigma, std::uint32_t seed) {
  const auto re = normal_values(static_cast<std::size_t>(c.run.m * k), seed);
  const auto im = normal_values(static_cast<std::size_t>(c.run.m * k), seed + 1);
  for (std::int32_t j = 1; j <= k; ++j) {
    c.rec->taperSum[j] = u[j - 1];
    for (std::int32_t i = 1; i <= c.run.m; ++i) {
      const std::size_t at = static_cast<std::size_t>((j - 1) * c.run.m + (i - 1));
      c.rec->yr(i, j) = sigma * re[at];
      c.rec->yi(i, j) = sigma * im[at];
    }
  }
}

TEST(Regre, HandWorkedTwoTapers) {
  // U = (1, 1), y = (1, 3) + i (2, 2): Q = 2, mu = 2 + 2i,
  // R = (1 - 2)^2 + (3 - 2)^2 + 0 = 2, F = |mu|^2 (K - 1) Q / R = 8.
  BackgroundCase c(1);
  c.run.k = 2;
  c.rec->taperSum[1] = 1.0f;
  c.rec->taperSum[2] = 1.0f;
  c.rec->yr(1, 1) = 1.0f;
  c.rec->yr(1, 2) = 3.0f;
  c.rec->yi(1, 1) = 2.0f;
  c.rec->yi(1, 2) = 2.0f;
  regre(c.rec->yr, c.rec->yi, c.rec->taperSum, 1, 2, c.work->regreOut);
  EXPECT_FLOAT_EQ(c.work->regreOut(1, regreMuReal), 2.0f);
  EXPECT_FLOAT_EQ(c.work->regreOut(1, regreMuImag), 2.0f);
  EXPECT_FLOAT_EQ(c.work->regreOut(1, regreF), 8.0f);
}

TEST(HarmonicFtest, LineAtGridElementFarAboveTopLevel) {
  // Three tapers with the taper sums of even, odd and even Slepian tapers
  // (the odd one sums to about 0); a line of amplitude mu at element i0
  // adds mu U_k to every y_k(i0).
  constexpr std::int32_t m = 512;
  constexpr std::int32_t i0 = 101;
  const float u[3] = {5.3f, 0.0f, 3.1f};
  BackgroundCase c(m);
  c.run.k = 3;
  fill_noise(c, 3, u, 0.1f, 11);
  const float mur = 0.8f;
  const float mui = -0.6f;
  for (std::int32_t j = 1; j <= 3; ++j) {
    c.rec->yr(i0, j) += mur * u[j - 1];
    c.rec->yi(i0, j) += mui * u[j - 1];
  }
  harmonic_ftest(c.run, *c.rec, *c.work, *c.result);
  EXPECT_GT(c.result->ftest[i0], 10.0f * 61.25f);
  EXPECT_NEAR(c.work->regreOut(i0, regreMuReal), mur, 0.05f);
  EXPECT_NEAR(c.work->regreOut(i0, regreMuImag), mui, 0.05f);
  // The line is the largest value of the whole range.
  for (std::int32_t i = 1; i <= m; ++i) {
    if (i != i0) {
      EXPECT_LT(c.result->ftest[i], c.result->ftest[i0]) << i;
    }
  }
}

TEST(HarmonicFtest, NullFollowsFTwoByTwoKMinusTwo) {
  // Independent complex normal y_k (white noise through orthonormal
  // tapers): F ~ F(2, 2K - 2) whatever the taper sums, so 5 % of the
  // elements lie above the 95 % point and 0.1 % above the 99.9 % point.
  constexpr std::int32_t m = 16384;
  const float u[8] = {4.9f, 0.02f, 3.7f, -0.01f, 2.9f, 0.03f, 2.2f, 0.0f};
  for (const FPoint& fp : fPoints) {
    BackgroundCase c(m);
    c.run.k = fp.k;
    fill_noise(c, fp.k, u, 2.0f, 100u + static_cast<std::uint32_t>(fp.k));
    harmonic_ftest(c.run, *c.rec, *c.work, *c.result);
    std::int32_t above95 = 0;
    std::int32_t above999 = 0;
    for (std::int32_t i = 1; i <= m; ++i) {
      above95 += c.result->ftest[i] > fp.p95 ? 1 : 0;
      above999 += c.result->ftest[i] > fp.p999 ? 1 : 0;
    }
    // Binomial standard deviations: 0.0017 at 5 %, 0.00025 at 0.1 %.
    const double f95 = above95 / static_cast<double>(m);
    const double f999 = above999 / static_cast<double>(m);
    EXPECT_NEAR(f95, 0.05, 0.007) << "K = " << fp.k;
    EXPECT_NEAR(f999, 0.001, 0.001) << "K = " << fp.k;
  }
}

TEST(HarmonicFtest, OneTaperClearsFtestAndLevels) {
  BackgroundCase c(64);
  c.run.k = 1;
  for (std::int32_t i = 1; i <= 64; ++i) c.result->ftest[i] = 7.0f;
  for (std::int32_t j = 1; j <= 6; ++j) c.result->fconf[j] = 3.0f;
  harmonic_ftest(c.run, *c.rec, *c.work, *c.result);
  for (std::int32_t i = 1; i <= 64; ++i) EXPECT_EQ(c.result->ftest[i], 0.0f) << i;
  for (std::int32_t j = 1; j <= 6; ++j) EXPECT_EQ(c.result->fconf[j], 0.0f) << j;
}

TEST(HarmonicFtest, EmptyRangeWritesNothing) {
  BackgroundCase c(0);
  c.run.k = 3;
  c.result->ftest[1] = 5.0f;
  harmonic_ftest(c.run, *c.rec, *c.work, *c.result);
  EXPECT_EQ(c.result->ftest[1], 5.0f);
}

struct FtestRun : spectral_testing::SpectralFixture {
  AnalysisSettings settings;
};

TEST_F(FtestRun, SinusoidAtGridFrequencyInWhiteNoise) {
  // N = 1000, K = 3: cos(2 pi (100/1024) t) plus unit white noise puts F at
  // element 101 far above fconf(6) = 61.25, and makes it the largest F.
  series->count = 1000;
  series->dt = 1.0f;
  settings.fmin = 0.0f;
  settings.fmax = 0.5f;
  settings.fsmooth = 0.05f;
  const auto e = normal_values(1000, 9);
  for (std::int32_t t = 1; t <= 1000; ++t) {
    series->values[t] = static_cast<float>(2.0 * std::cos(2.0 * 3.14159265358979323846 * 100.0 / 1024.0 * t)) +
                        e[static_cast<std::size_t>(t - 1)];
  }
  ASSERT_EQ(spec(*series, settings, *rec, *work, *result).outcome, SpecOutcome::completed);
  ASSERT_EQ(result->frequencyCount, 513);
  EXPECT_EQ(result->fconf[6], 61.25f);
  EXPECT_GT(result->ftest[101], 10.0f * result->fconf[6]);
  const float* f = result->ftest.data();
  EXPECT_EQ(std::max_element(f, f + 512) - f + 1, 101);
}

TEST_F(FtestRun, WhiteNoiseRunsExceedNinetyFivePercentLevelFivePercentOfTheTime) {
  // Four white-noise series of 32768 values with K = 3 (p = 2): F follows
  // F(2, 4) under the null, so about 5 % of the 16384 elements of each run
  // lie above fconf(3) = 6.94.
  series->count = 32768;
  series->dt = 1.0f;
  settings.fmin = 0.0f;
  settings.fmax = 0.5f;
  settings.fsmooth = 0.05f;
  std::int32_t above = 0;
  std::int32_t total = 0;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    const auto e = normal_values(32768, seed);
    for (std::int32_t t = 1; t <= 32768; ++t) series->values[t] = e[static_cast<std::size_t>(t - 1)];
    ASSERT_EQ(spec(*series, settings, *rec, *work, *result).outcome, SpecOutcome::completed);
    ASSERT_FLOAT_EQ(result->fconf[3], 6.94f);
    for (std::int32_t i = 1; i < result->frequencyCount; ++i) above += result->ftest[i] > result->fconf[3] ? 1 : 0;
    total += result->frequencyCount - 1;
  }
  EXPECT_NEAR(above / static_cast<double>(total), 0.05, 0.006);
}

}  // namespace
}  // namespace varnelo
