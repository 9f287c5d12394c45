// Tests of what a completed run says about its settings: the exact
// concentrations of tapers beyond 2p - 1 against a peer, the lag-1
// autocorrelation of the data whatever the null, the white null's warning
// on correlated data, and the series' own share above its 99 % curve.
#include "analysis/series_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/series_run.hpp"
#include "support/test_support.hpp"

namespace varnelo {
namespace {

// The records of one series' run, off the stack.
struct Records : SeriesRecords {
  SeriesRun run(std::span<const float> values, const SettingsChoice& choice) {
    return run_series(values, 1.0f, "test", choice, run_records());
  }
};

// Gaussian AR(1) values x(t) = rho x(t-1) + e(t), e ~ N(0, 1); rho = 0 is
// white noise.
std::vector<float> ar1(std::int32_t n, double rho, std::uint64_t seed) {
  testing_support::NormalDeviates normal(seed);
  std::vector<float> x(static_cast<std::size_t>(n));
  double v = normal.next() / std::sqrt(1.0 - rho * rho);
  for (float& out : x) {
    out = static_cast<float>(v);
    v = rho * v + normal.next();
  }
  return x;
}

// The concentrations of the tapers beyond 2p - 1, from Debian's scipy
// 1.10.1: scipy.signal.windows.dpss(N, p, Kmax=K, return_ratios=True)[1],
// its elements 2p - 1 onwards (counted from 0).
struct PeerCase {
  std::int32_t n, p, k;
  std::vector<double> extra;
};

const PeerCase kPeerCases[] = {
    {1000, 4, 8, {0.6988390615407737}},
    {1000, 2, 4, {0.7217526639201461}},
    {600, 2, 8, {0.7217546344220549, 0.27466348087529474, 0.043012261801623694, 0.00347776395755386,
                 0.00018698105979011778}},
    {309, 1, 8, {0.7496240698023322, 0.24359015996038094, 0.024644434362255045, 0.001065807396994315,
                 2.740193426929657e-05, 4.798742411873329e-07, 6.125003641693097e-09}},
};

// Whatever concentrations the estimate uses, the warning names the exact
// ones of the extra tapers; K <= 2p - 1 names none.
TEST(SeriesChecks, ExtraTapersConcentrationsAreThePeers) {
  Records r;
  for (const PeerCase& c : kPeerCases) {
    for (Concentrations kind : {Concentrations::asymptotic, Concentrations::exact}) {
      SCOPED_TRACE(::testing::Message() << "N " << c.n << " p " << c.p << " K " << c.k << " kind "
                                        << static_cast<int>(kind));
      SettingsChoice choice;
      choice.resolution = c.p;
      choice.tapers = c.k;
      choice.concentrations = kind;
      const SeriesRun run = r.run(ar1(c.n, 0.0, 5), choice);
      ASSERT_TRUE(run.analysed) << run.reason;
      const std::vector<double> extra = extra_taper_concentrations(r.settings, c.n, *r.spectral);
      ASSERT_EQ(extra.size(), c.extra.size());
      for (std::size_t j = 0; j < extra.size(); ++j) EXPECT_NEAR(extra[j], c.extra[j], 1e-11) << "taper " << 2 * c.p + j;
      ASSERT_EQ(run.warnings.size(), 1u);
      const std::string& w = run.warnings[0];
      EXPECT_NE(w.find("more than the 2p - 1 = " + std::to_string(2 * c.p - 1)), std::string::npos) << w;
      EXPECT_NE(w.find(" for taper " + std::to_string(c.k)), std::string::npos) << w;
      EXPECT_EQ(w.find(" for taper " + std::to_string(2 * c.p - 1) + ","), std::string::npos) << w;
    }
  }
  // The eighth taper at p = 4 keeps 69.88 % of its energy in the band.
  SettingsChoice choice;
  choice.resolution = 4;
  choice.tapers = 8;
  const SeriesRun run = r.run(ar1(1000, 0.0, 5), choice);
  ASSERT_EQ(run.warnings.size(), 1u);
  EXPECT_NE(run.warnings[0].find("69.88 % for taper 8"), std::string::npos) << run.warnings[0];
  for (const auto& [p, k] : std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 3}, {4, 7}, {1, 1}, {2, 1}}) {
    SCOPED_TRACE(::testing::Message() << "p " << p << " K " << k);
    choice.resolution = p;
    choice.tapers = k;
    const SeriesRun fine = r.run(ar1(1000, 0.0, 5), choice);
    ASSERT_TRUE(fine.analysed);
    EXPECT_TRUE(fine.warnings.empty());
    EXPECT_TRUE(extra_taper_concentrations(r.settings, 1000, *r.spectral).empty());
  }
}

// A real p: 2p - 1 rounded down tapers are concentrated; the warning names
// p as given and the peer's concentrations (scipy's dpss(1000, NW, 8,
// return_ratios=True)) of the rest, and advises p = (K + 1)/2.
TEST(SeriesChecks, RealResolutionWarnsBeyondTwoPMinusOne) {
  Records r;
  struct Case {
    float p;
    std::int32_t k;
    std::vector<double> extra;  // the peer's, tapers floor(2p)..K
    const char* opening;
    const char* advice;
  };
  const Case cases[] = {
      {2.5f, 5, {0.7138865237965238}, "5 tapers at resolution 2.5 are more than the 2p - 1 = 4 concentrated",
       "(use at most 4 tapers, or a resolution of 3)"},
      {2.25f, 4, {0.8745905480688165}, "4 tapers at resolution 2.25 are more than the 2p - 1 = 3.5 (rounded down, 3) "
       "concentrated", "(use at most 3 tapers, or a resolution of 2.5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opening);
    SettingsChoice choice;
    choice.resolution = c.p;
    choice.tapers = c.k;
    const SeriesRun run = r.run(ar1(1000, 0.0, 5), choice);
    ASSERT_TRUE(run.analysed) << run.reason;
    const std::vector<double> extra = extra_taper_concentrations(r.settings, 1000, *r.spectral);
    ASSERT_EQ(extra.size(), c.extra.size());
    for (std::size_t j = 0; j < extra.size(); ++j) EXPECT_NEAR(extra[j], c.extra[j], 1e-11);
    ASSERT_EQ(run.warnings.size(), 1u);
    EXPECT_EQ(run.warnings[0].rfind(c.opening, 0), 0u) << run.warnings[0];
    EXPECT_NE(run.warnings[0].find(c.advice), std::string::npos) << run.warnings[0];
  }
  // p = 2.5 with its 4 concentrated tapers: no warning.
  SettingsChoice fine;
  fine.resolution = 2.5f;
  fine.tapers = 4;
  EXPECT_TRUE(r.run(ar1(1000, 0.0, 5), fine).warnings.empty());
}

// c1/c0 of the demeaned values, in 64-bit.
double lag1_of(const std::vector<float>& x) {
  double mean = 0.0;
  for (float v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double c0 = 0.0;
  double c1 = 0.0;
  for (std::size_t t = 0; t < x.size(); ++t) {
    c0 += (x[t] - mean) * (x[t] - mean);
    if (t + 1 < x.size()) c1 += (x[t] - mean) * (x[t + 1] - mean);
  }
  return (c1 / static_cast<double>(x.size() - 1)) / (c0 / static_cast<double>(x.size()));
}

// rho1 is the data's lag-1 autocorrelation under every null (rhoData only
// under the red one); the white null warns when it lies beyond 2/sqrt(N)
// (0.089 for N = 500), and no other null does.
TEST(SeriesChecks, LagOneAutocorrelationWhateverTheNullAndTheWhiteNullsWarning) {
  Records r;
  struct Case {
    double rho;
    NullHypothesis null;
    bool warns;
  };
  const Case cases[] = {
      {0.5, NullHypothesis::white, true},  {-0.5, NullHypothesis::white, true}, {0.0, NullHypothesis::white, false},
      {0.5, NullHypothesis::red, false},   {0.5, NullHypothesis::locally_white, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rho " << c.rho << " null " << static_cast<int>(c.null));
    const std::vector<float> x = ar1(500, c.rho, 17);
    SettingsChoice choice;
    choice.nullHypothesis = c.null;
    const SeriesRun run = r.run(x, choice);
    ASSERT_TRUE(run.analysed) << run.reason;
    EXPECT_NEAR(run.rho1, lag1_of(x), 1e-5);
    EXPECT_NEAR(run.rho1, c.rho, 0.1);
    EXPECT_EQ(r.spectrum->rhoData, c.null == NullHypothesis::red ? run.rho1 : 0.0f);
    ASSERT_EQ(run.warnings.size(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_NE(run.warnings[0].find("+-2/sqrt(N) = +-0.089"), std::string::npos) << run.warnings[0];
    }
  }
}

// The series' own share above its 99 % curve: about 1 % for white noise
// against the white null with the raw background (the exact level of a
// chi-square spectrum), and far above it for AR(1) data of rho = 0.7:
// their spectrum over its mean, (1 - rho^2)/(1 - 2 rho cos w + rho^2),
// exceeds the 99 % factor chi2(6, 0.99)/6 = 2.80 for f below 0.058, a
// share of 0.117 of the band even before the noise.
TEST(SeriesChecks, ShareAboveThe99PercentCurve) {
  Records r;
  SettingsChoice choice;
  choice.nullHypothesis = NullHypothesis::white;
  choice.backgroundEstimation = BackgroundEstimation::raw;
  double white = 0.0;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    ASSERT_TRUE(r.run(ar1(4096, 0.0, seed), choice).analysed);
    white += share_above_99(*r.spectrum, false) / 4.0;
  }
  EXPECT_GT(white, 0.004);
  EXPECT_LT(white, 0.02);
  ASSERT_TRUE(r.run(ar1(4096, 0.7, 1), choice).analysed);
  EXPECT_GT(share_above_99(*r.spectrum, false), 0.08);
}

}  // namespace
}  // namespace varnelo
