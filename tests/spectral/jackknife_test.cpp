// The delete-one-taper jackknife: the t quantile against closed forms and a
// peer, the limits against a reference made with the estimators themselves
// on K - 1 tapers, and their coverage of the level of white noise.
#include "spectral/jackknife.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "spectral/spec.hpp"
#include "spectral/spectral_fixture.hpp"

namespace varnelo {
namespace {

// Closed forms of the t quantile (Shaw 2006, J. Comput. Finance 9(4)):
//   nu = 1: tan(pi (p - 1/2))
//   nu = 2: (2p - 1) / sqrt(2 p (1 - p))
//   nu = 4: 2 sqrt(q - 1), q = cos(acos(sqrt(a)) / 3) / sqrt(a), a = 4 p (1 - p).
TEST(StudentTQuantile, ClosedFormsForOneTwoAndFourDegrees) {
  for (double p : {0.5, 0.6, 0.75, 0.9, 0.95, 0.975, 0.99, 0.995, 0.9995}) {
    SCOPED_TRACE(p);
    const double t1 = std::tan(std::numbers::pi * (p - 0.5));
    const double t2 = (2.0 * p - 1.0) / std::sqrt(2.0 * p * (1.0 - p));
    const double a = 4.0 * p * (1.0 - p);
    const double q = std::cos(std::acos(std::sqrt(a)) / 3.0) / std::sqrt(a);
    const double t4 = 2.0 * std::sqrt(q - 1.0);
    // The bisection ends at the last bit of theta; t = tan theta magnifies
    // its rounding by 1/(sin theta cos theta), at most ~2000 here.
    EXPECT_NEAR(student_t_quantile(p, 1), t1, 1e-11 * (1.0 + t1 * t1));
    EXPECT_NEAR(student_t_quantile(p, 2), t2, 1e-11 * (1.0 + t2 * t2));
    EXPECT_NEAR(student_t_quantile(p, 4), t4, 1e-11 * (1.0 + t4 * t4));
  }
}

// Reference quantiles for the degrees a run with K = 2..9 tapers uses: the
// root t of I_{nu/(nu + t^2)}(nu/2, 1/2) / 2 = 1 - P (the regularised
// incomplete beta function) found by mpmath 1.2.1 at 30 digits (Debian's
// python3-mpmath). scipy 1.10.1's t.ppf, whose inversion stops near 1e-9,
// is a peer for the 97.5 % points at that tolerance.
TEST(StudentTQuantile, AgreesWithAHighPrecisionRootAndWithScipy) {
  struct Case {
    std::int32_t nu;
    double t975, t995, t60, scipy975;
  };
  const Case cases[] = {
      {1, 12.706204736174693, 63.656741162871524, 0.32491969623290625, 12.706204736432095},
      {2, 4.3026527297494618, 9.9248432009182886, 0.28867513459481282, 4.302652729911275},
      {3, 3.1824463052837084, 5.8409093097333554, 0.27667066233268985, 3.182446305284263},
      {4, 2.7764451051977935, 4.604094871349992, 0.27072229470759736, 2.7764451051977987},
      {5, 2.5705818356363148, 4.0321429835552272, 0.26718086570414507, 2.5705818366147395},
      {6, 2.4469118511449693, 3.7074280213247791, 0.26483453293357347, 2.4469118487916806},
      {7, 2.3646242515927847, 3.4994832973504933, 0.26316686135202275, 2.3646242510102993},
      {8, 2.3060041352041661, 3.3553873313333949, 0.26192109674883231, 2.3060041350333704},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nu);
    // The bisection's last bit of theta, magnified by dt/dtheta (at most
    // ~60 t here), and the series' rounding: a few 1e-14 of t.
    EXPECT_NEAR(student_t_quantile(0.975, c.nu), c.t975, 1e-12 * c.t975);
    EXPECT_NEAR(student_t_quantile(0.995, c.nu), c.t995, 1e-12 * c.t995);
    EXPECT_NEAR(student_t_quantile(0.6, c.nu), c.t60, 1e-13);
    EXPECT_NEAR(student_t_quantile(0.975, c.nu), c.scipy975, 1e-8 * c.scipy975);
  }
}

TEST(StudentTQuantile, OutsideItsDomainIsZero) {
  EXPECT_EQ(student_t_quantile(0.975, 0), 0.0);
  EXPECT_EQ(student_t_quantile(0.4, 3), 0.0);
  EXPECT_EQ(student_t_quantile(1.0, 3), 0.0);
  EXPECT_EQ(student_t_quantile(std::nan(""), 3), 0.0);
}

struct JackknifeTest : spectral_testing::SpectralFixture {
  std::unique_ptr<CoefficientTable> yr = std::make_unique_for_overwrite<CoefficientTable>();
  std::unique_ptr<CoefficientTable> yi = std::make_unique_for_overwrite<CoefficientTable>();
  std::unique_ptr<Array1<float, spectrumCapacity>> lower = std::make_unique<Array1<float, spectrumCapacity>>();
  std::unique_ptr<Array1<float, spectrumCapacity>> upper = std::make_unique<Array1<float, spectrumCapacity>>();
  std::unique_ptr<Array1<float, spectrumCapacity>> estimate = std::make_unique<Array1<float, spectrumCapacity>>();
  std::unique_ptr<Array1<float, spectrumCapacity>> partial = std::make_unique<Array1<float, spectrumCapacity>>();
  Array1<double, taperCapacity> lambda;
  Array1<double, taperCapacity> lambdaLess;

  // Eigencoefficients of a coloured spectrum: a level spread widely from
  // bin to bin, the tapers' values Gaussian about it.
  void fill(std::int32_t k, std::int32_t m, unsigned seed) {
    std::mt19937_64 engine(seed);
    std::exponential_distribution<double> spread(1.0);
    std::normal_distribution<float> normal;
    for (std::size_t j = 1; j <= static_cast<std::size_t>(k); ++j) {
      lambda[j] = 1.0 - 0.3 * static_cast<double>(j * j) / 64.0 - 1e-5;
    }
    for (std::size_t i = 1; i <= static_cast<std::size_t>(m); ++i) {
      const auto scale = static_cast<float>(std::exp(3.0 * spread(engine)));
      for (std::size_t j = 1; j <= static_cast<std::size_t>(k); ++j) {
        rec->yr(i, j) = scale * normal(engine);
        rec->yi(i, j) = scale * normal(engine);
      }
    }
  }
  // The estimate of `kind` over the tapers other than `left` (0 for all of
  // them), by the run's own estimators on a table without that column.
  void estimate_without(std::int32_t left, std::int32_t k, std::int32_t m, EstimateKind kind, double sigma2,
                        Array1<float, spectrumCapacity>& out) {
    std::int32_t column = 0;
    for (std::int32_t j = 1; j <= k; ++j) {
      if (j == left) continue;
      ++column;
      lambdaLess[column] = lambda[j];
      for (std::int32_t i = 1; i <= m; ++i) {
        (*yr)(i, column) = rec->yr(i, j);
        (*yi)(i, column) = rec->yi(i, j);
      }
    }
    if (kind == EstimateKind::adaptive) {
      adwait(*yr, *yi, lambdaLess, column, m, out, sigma2);
    } else {
      hires(*yr, *yi, lambdaLess, column, m, out);
      for (std::int32_t i = 1; i <= m; ++i) out[i] = out[i] * out[i];
    }
  }
};

// The limits are S exp(-/+ t_{K-1} sqrt(v)), v the jackknife variance of
// the logs of the K delete-one estimates, each made by adwait or hires
// itself on the K - 1 other tapers (those estimators round to 32-bit, the
// kernel keeps 64-bit: the tolerance is a few float roundings magnified by
// t sqrt(v)).
TEST_F(JackknifeTest, LimitsFollowTheDeleteOneEstimates) {
  const std::int32_t m = 61;
  const double sigma2 = 2.5;
  for (EstimateKind kind : {EstimateKind::adaptive, EstimateKind::high_resolution}) {
    for (std::int32_t k : {2, 3, 5, 8}) {
      SCOPED_TRACE(::testing::Message() << "estimate " << static_cast<int>(kind) << ", K = " << k);
      fill(k, m, static_cast<unsigned>(17 * k));
      estimate_without(0, k, m, kind, sigma2, *estimate);
      ASSERT_TRUE(jackknife_limits({rec->yr, rec->yi, lambda, k, m, kind, sigma2}, *estimate, *lower, *upper));
      std::vector<std::vector<double>> logs(static_cast<std::size_t>(m) + 1);
      for (std::int32_t j = 1; j <= k; ++j) {
        estimate_without(j, k, m, kind, sigma2, *partial);
        for (std::int32_t i = 1; i <= m; ++i) logs[static_cast<std::size_t>(i)].push_back(std::log((*partial)[i]));
      }
      const double t = student_t_quantile(0.975, k - 1);
      for (std::int32_t i = 1; i <= m; ++i) {
        const std::vector<double>& l = logs[static_cast<std::size_t>(i)];
        double mean = 0.0;
        for (double v : l) mean += v / k;
        double squares = 0.0;
        for (double v : l) squares += (v - mean) * (v - mean);
        const double spread = t * std::sqrt((k - 1.0) / k * squares);
        const double s = (*estimate)[i];
        const double tolerance = 1e-5 * (1.0 + spread);
        EXPECT_NEAR(std::log((*lower)[i] / s), -spread, tolerance) << "bin " << i;
        EXPECT_NEAR(std::log((*upper)[i] / s), spread, tolerance) << "bin " << i;
        ASSERT_LE((*lower)[i], (*estimate)[i]);
        ASSERT_GE((*upper)[i], (*estimate)[i]);
      }
    }
  }
}

TEST_F(JackknifeTest, NeedsTwoToEightTapers) {
  fill(8, 5, 3);
  for (std::int32_t k : {0, 1, 9}) {
    SCOPED_TRACE(k);
    (*lower)[1] = -1.0f;
    (*upper)[1] = -1.0f;
    EXPECT_FALSE(jackknife_limits({rec->yr, rec->yi, lambda, k, 5, EstimateKind::adaptive, 1.0}, *estimate, *lower,
                                  *upper));
    EXPECT_EQ((*lower)[1], -1.0f);  // nothing written
    EXPECT_EQ((*upper)[1], -1.0f);
  }
}

// A bin where a delete-one estimate is 0 (both other tapers silent) has no
// finite spread: its limits are 0 and infinity.
TEST_F(JackknifeTest, SilentTapersGiveUnboundedLimits) {
  fill(3, 4, 5);
  for (std::size_t j = 2; j <= 3; ++j) {
    rec->yr(2, j) = 0.0f;
    rec->yi(2, j) = 0.0f;
  }
  estimate_without(0, 3, 4, EstimateKind::high_resolution, 1.0, *estimate);
  ASSERT_TRUE(jackknife_limits({rec->yr, rec->yi, lambda, 3, 4, EstimateKind::high_resolution, 1.0}, *estimate,
                               *lower, *upper));
  EXPECT_EQ((*lower)[2], 0.0f);
  EXPECT_EQ((*upper)[2], std::numeric_limits<float>::infinity());
  for (std::size_t i : {1u, 3u, 4u}) EXPECT_TRUE(std::isfinite((*upper)[i]) && (*lower)[i] > 0.0f) << i;
}

// White noise of unit variance has the flat spectrum E|y_k|^2 = N (tapers
// with sum of squares N). The 95 % limits should hold it at 95 % of the
// frequencies: a simulation of the jackknife on K exponential eigenspectra
// gives 94.7 % for K = 3 and 93.9 % for K = 8 (the log is skewed for few
// degrees of freedom). Neighbouring bins within the bandwidth 2W = 2p/N are
// correlated, so the N = 16384 values give about N/(2p) independent bins:
// the share's standard error is about 0.005 (K = 3, p = 2) and 0.008 (K = 8,
// p = 4); the band 0.90..0.99 lies more than 5 of them from the expected
// share. Bins within 2W of 0 and of the Nyquist frequency, where the mean
// removal and the real transform change the statistics, are left out.
TEST_F(JackknifeTest, WhiteNoiseLevelHeldAtAboutNinetyFivePercent) {
  const std::int32_t n = 16384;
  struct Case {
    std::int32_t k, p;
    EstimateKind kind;
    unsigned seed;
  };
  const Case cases[] = {{3, 2, EstimateKind::adaptive, 101},
                        {3, 2, EstimateKind::high_resolution, 202},
                        {8, 4, EstimateKind::adaptive, 303}};
  series->count = n;
  series->dt = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "K = " << c.k << ", estimate " << static_cast<int>(c.kind));
    std::mt19937_64 engine(c.seed);
    std::normal_distribution<double> normal;
    for (std::int32_t t = 1; t <= n; ++t) series->values[t] = static_cast<float>(normal(engine));
    AnalysisSettings settings;
    settings.taperCount = c.k;
    settings.timeBandwidth = static_cast<float>(c.p);
    settings.estimateKind = c.kind;
    settings.fmin = 0.0f;
    settings.fmax = 0.5f;
    settings.jackknife = true;
    ASSERT_EQ(spec(*series, settings, *rec, *work, *result).outcome, SpecOutcome::completed);
    const std::int32_t m = result->frequencyCount - 1;
    const double level = n;
    const double edge = 2.0 * c.p / n;
    std::int32_t held = 0;
    std::int32_t counted = 0;
    for (std::int32_t i = 1; i <= m; ++i) {
      const double f = result->f0 + (i - 1) * static_cast<double>(result->frequencySpacing);
      ASSERT_LE(result->lower95[i], result->specraw0[i]) << i;
      ASSERT_GE(result->upper95[i], result->specraw0[i]) << i;
      if (f < edge || f > 0.5 - edge) continue;
      ++counted;
      if (result->lower95[i] <= level && level <= result->upper95[i]) ++held;
    }
    const double share = static_cast<double>(held) / counted;
    EXPECT_GT(share, 0.90);
    EXPECT_LT(share, 0.99);
  }
}

// The limits are an addition: every other number of the run is the same
// with them as without.
TEST_F(JackknifeTest, RunIsUnchangedByTheLimits) {
  series->count = 700;
  series->dt = 1.0f;
  std::mt19937_64 engine(7);
  std::normal_distribution<double> normal;
  double x = 0.0;
  for (std::int32_t t = 1; t <= 700; ++t) {
    x = 0.6 * x + normal(engine);
    series->values[t] = static_cast<float>(x);
  }
  AnalysisSettings settings;
  settings.fmin = 0.0f;
  settings.fmax = 0.5f;
  ASSERT_EQ(spec(*series, settings, *rec, *work, *result).outcome, SpecOutcome::completed);
  auto plain = std::make_unique<SpectrumResult>(*result);
  settings.jackknife = true;
  ASSERT_EQ(spec(*series, settings, *rec, *work, *result).outcome, SpecOutcome::completed);
  const std::int32_t m = result->frequencyCount - 1;
  for (const auto member : {&SpectrumResult::specraw0, &SpectrumResult::specmed0, &SpectrumResult::specresh0,
                            &SpectrumResult::harmonic0, &SpectrumResult::specback0, &SpectrumResult::ftest}) {
    for (std::int32_t i = 1; i <= m; ++i) ASSERT_EQ((*result.*member)[i], (*plain.*member)[i]) << i;
  }
  EXPECT_EQ(result->meanFitLevel, plain->meanFitLevel);
  EXPECT_EQ(result->rhoFit, plain->rhoFit);
}

}  // namespace
}  // namespace varnelo
