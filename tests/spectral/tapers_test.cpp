// The Slepian tapers: concentrations from the asymptotic formulas and exact
// ones, unit energy per sample, even/odd symmetry, agreement with an
// independent implementation, and the eigen-equation of the Slepian matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "spectral/spectral_fixture.hpp"
#include "spectral/tapers.hpp"

namespace varnelo {
namespace {

// taper2 into the spectral records' tables.
EigenReport make_tapers(std::int32_t n, float p, std::int32_t k, SpectralRecords& rec) {
  const auto uk = static_cast<std::size_t>(std::max(k, 0));
  return taper2(n, k, p, rec.eigen, rec.tapers.view(), rec.taperSum.range(1, std::min<std::size_t>(uk, 8)),
                rec.lambda.range(1, std::min<std::size_t>(uk, 8)));
}

struct TaperTest : spectral_testing::SpectralFixture {
  // taper2 for (n, p, k); false (with the solver's report) on a failure.
  ::testing::AssertionResult make(std::int32_t n, double p, std::int32_t k) {
    const EigenReport report = make_tapers(n, static_cast<float>(p), k, *rec);
    if (report.status == EigenStatus::ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "solver status " << static_cast<int>(report.status) << " detail "
                                         << report.detail;
  }
};

// The second concentration formula, written out here:
// b_j = 1 / (1 + exp(-2 pi^2 (p - j/2 - 1/4) / (ln(8 N sin(2 pi p/N)) + 0.5772156649))).
double concentration_b(std::int32_t n, double p, std::int32_t j) {
  const double pi = std::numbers::pi;
  const double log_term = std::log(8.0 * n * std::sin(2.0 * pi * p / n)) + 0.5772156649;
  return 1.0 / (1.0 + std::exp(-2.0 * pi * pi * (p - j / 2.0 - 0.25) / log_term));
}

// Published values of the concentration formulas (the first ones from
// 1 - phi_j, the last one of each set from b_j).
TEST_F(TaperTest, ConcentrationsOfTheDefaultAndAWiderSet) {
  ASSERT_TRUE(make(1000, 2, 3));
  EXPECT_NEAR(rec->lambda[1], 0.999938, 0.5e-6);
  EXPECT_NEAR(rec->lambda[2], 0.996885, 0.5e-6);
  EXPECT_NEAR(rec->lambda[3], 0.945514, 0.5e-6);
  EXPECT_NEAR(rec->lambda[3], concentration_b(1000, 2.0, 2), 1e-14);  // b_2 is the larger there
  EXPECT_GT(rec->lambda[1], concentration_b(1000, 2.0, 0) + 1e-6);

  ASSERT_TRUE(make(1000, 3, 5));
  EXPECT_NEAR(rec->lambda[5], 0.933820, 0.5e-6);
  EXPECT_NEAR(rec->lambda[5], concentration_b(1000, 3.0, 4), 1e-14);
  for (std::size_t j = 1; j < 5; ++j) EXPECT_GE(rec->lambda[j], rec->lambda[j + 1]) << j;
}

// The first formula, written out here: a_j = 1 - phi_j with
// phi_0 = 4 sqrt(pi C) exp(-2C), phi_(j+1) = phi_j 8C/(j+1), C = pi p.
double concentration_a(double p, std::int32_t j) {
  const double c = std::numbers::pi * p;
  double phi = 4.0 * std::sqrt(std::numbers::pi * c) * std::exp(-2.0 * c);
  for (std::int32_t i = 0; i < j; ++i) phi *= 8.0 * c / (i + 1.0);
  return 1.0 - phi;
}

::testing::AssertionResult exact(std::int32_t n, double p, std::int32_t k, SpectralRecords& rec);

// A p between whole numbers enters both formulas as it is (not rounded),
// and the formulas stay within 0.02 of the exact concentrations (checked
// against the peer below) for the tapers concentrated in the band.
TEST_F(TaperTest, AsymptoticConcentrationsOfARealTimeBandwidth) {
  for (const double p : {2.5, 3.5, 5.5}) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(make(1000, p, 8));
    std::vector<double> formula(8);
    for (std::int32_t j = 0; j < 8; ++j) {
      const auto u = static_cast<std::size_t>(j);
      formula[u] = rec->lambda[u + 1];
      EXPECT_NEAR(formula[u], std::max(concentration_a(p, j), concentration_b(1000, p, j)), 1e-14) << "taper " << j;
    }
    ASSERT_TRUE(exact(1000, p, 8, *rec));
    for (std::size_t j = 1; j <= 8; ++j) {
      if (rec->lambda[j] > 0.5) {
        EXPECT_NEAR(formula[j - 1], rec->lambda[j], 0.02) << "taper " << j;
      }
    }
  }
}

// High-order tapers: phi_j passes 1, a_j turns negative, b_j is taken, and
// no concentration exceeds 1.
TEST_F(TaperTest, ConcentrationsStayWithinZeroAndOne) {
  ASSERT_TRUE(make(64, 1, 8));
  for (std::size_t j = 1; j <= 8; ++j) {
    EXPECT_GT(rec->lambda[j], 0.0) << j;
    EXPECT_LE(rec->lambda[j], 1.0) << j;
  }
  EXPECT_NEAR(rec->lambda[8], concentration_b(64, 1.0, 7), 1e-14);
}

// sum v^2 = N for every taper, whatever N, to the rounding of the 32-bit
// sum of squares that normalises it (N terms: about sqrt(N) eps32).
TEST_F(TaperTest, EveryTaperHasEnergyN) {
  struct Case {
    std::int32_t n, p, k;
  };
  const Case cases[] = {{3, 1, 3}, {64, 2, 3}, {1000, 2, 3}, {1025, 3, 5}, {8192, 4, 8}, {32768, 4, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "N " << c.n << " p " << c.p << " K " << c.k);
    ASSERT_TRUE(make(c.n, c.p, c.k));
    for (std::size_t j = 1; j <= static_cast<std::size_t>(c.k); ++j) {
      double energy = 0.0;
      for (std::size_t t = 1; t <= static_cast<std::size_t>(c.n); ++t) {
        energy += static_cast<double>(rec->tapers(t, j)) * rec->tapers(t, j);
      }
      const double eps32 = std::numeric_limits<float>::epsilon();
      EXPECT_NEAR(energy / c.n, 1.0, 1e-6 + 4.0 * std::sqrt(static_cast<double>(c.n)) * eps32) << "taper " << j;
    }
  }
}

// Odd-numbered tapers are even about the centre (N + 1)/2, even-numbered
// ones odd, so U_2 (and every even-numbered sum) is about 0 while U_1 and
// U_3 are large. Checked for an even and an odd N.
TEST_F(TaperTest, ParityOfTheTapersAndTheirSums) {
  for (std::int32_t n : {1000, 1001}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(make(n, 2, 3));
    const auto un = static_cast<std::size_t>(n);
    for (std::size_t j = 1; j <= 3; ++j) {
      const float sign = j % 2 == 1 ? 1.0f : -1.0f;
      for (std::size_t t = 1; t <= un; ++t) {
        ASSERT_NEAR(rec->tapers(un + 1 - t, j), sign * rec->tapers(t, j), 1e-5f) << "taper " << j << " t " << t;
      }
    }
    EXPECT_GT(std::fabs(rec->taperSum[1]), 0.1f * static_cast<float>(n));
    EXPECT_GT(std::fabs(rec->taperSum[3]), 0.1f * static_cast<float>(n));
    EXPECT_LT(std::fabs(rec->taperSum[2]), 1e-3f * std::fabs(rec->taperSum[1]));
  }
}

// The exact concentrations of taper2's eigenvectors: exact_concentrations
// after the solve, on the transform length of the spectral run.
::testing::AssertionResult exact(std::int32_t n, double p, std::int32_t k, SpectralRecords& rec) {
  const auto un = static_cast<std::size_t>(n);
  const auto uk = static_cast<std::size_t>(k);
  const EigenReport report = make_tapers(n, static_cast<float>(p), k, rec);
  if (report.status != EigenStatus::ok) return ::testing::AssertionFailure() << "no tapers";
  std::int32_t length = 1;
  while (length < n) length *= 2;
  // W = p/N with p as the tapers take it, a 32-bit value.
  const double w = static_cast<double>(static_cast<float>(p)) / n;
  if (!exact_concentrations(n, k, w, rec.eigen.eigenvectors.range(1, uk * un), length, rec.fourier,
                            rec.eigen.work.range(1, un), rec.lambda.range(1, uk))) {
    return ::testing::AssertionFailure() << "no concentrations";
  }
  return ::testing::AssertionSuccess();
}

// Concentrations from Debian's scipy 1.10.1 (numpy 1.24.2):
// scipy.signal.windows.dpss(1000, NW, Kmax=8, return_ratios=True)[1], each
// window's autocorrelation dotted with the sinc kernel.
TEST_F(TaperTest, ExactConcentrationsAgreeWithScipy) {
  struct Case {
    double nw;
    double lambda[8];
  };
  const Case cases[] = {
      {2, {0.99994275723588855, 0.99756180652681592, 0.95939109647570797, 0.72175266392014648, 0.27466511017037265,
           0.043013784047269639, 0.0034780673886203968, 0.00018701141673500959}},
      {4, {0.99999999970556541, 0.99999997232928273, 0.99999879028045668, 0.99996756301457423,
           0.99941018547531124, 0.99250534433161008, 0.9366555624531514, 0.69883906154077369}},
      // Time-bandwidth products between whole numbers.
      {2.5, {0.9999971843098049, 0.9998430138319, 0.996215618428183, 0.9521259088784834, 0.7138865237965238,
             0.2832363664686703, 0.04964538054966835, 0.004725332568028207}},
      {3.5, {0.9999999936612693, 0.9999994846172638, 0.9999807687977981, 0.9995685749155145, 0.993677026028875,
             0.9410600464763824, 0.7029172643943707, 0.29503205915656083}},
      {5.5, {0.9999999999999708, 0.9999999999962914, 0.9999999997671938, 0.999999990770883, 0.9999997415474995,
             0.9999945876571654, 0.9999126358906154, 0.9989004153075907}},
  };
  for (const Case& c : cases) {
    for (std::int32_t k = 1; k <= 8; ++k) {
      SCOPED_TRACE(::testing::Message() << "NW " << c.nw << " K " << k);
      ASSERT_TRUE(exact(1000, c.nw, k, *rec));
      for (std::size_t j = 1; j <= static_cast<std::size_t>(k); ++j) {
        EXPECT_NEAR(rec->lambda[j], c.lambda[j - 1], 1e-8) << "taper " << j;
        // The agreement reached: the rounding of the sums, well inside 1e-8.
        EXPECT_NEAR(rec->lambda[j], c.lambda[j - 1], 1e-13) << "taper " << j;
      }
    }
  }
}

// The quadratic form v'Av written out in the test (O(N^2), summed in long
// double) for odd and even N on either side of a power of two, where the
// split into halves and the transform length change: agreement within
// 1e-14, the rounding of sums of N terms of size 1/N. The formula tapers
// of N = 1000 (p = 2) leak more than the exact ones, as the peer's values
// show (factors of about 1.04 to 2.2 at p = 4).
TEST_F(TaperTest, ExactConcentrationsAreTheQuadraticFormOfTheTaper) {
  struct Case {
    std::int32_t n;
    double p;
    std::int32_t k;
  };
  const Case cases[] = {{2, 0.4, 1}, {3, 1, 2}, {7, 1.5, 3}, {64, 2, 4}, {65, 3, 8}, {511, 2, 8}, {1023, 4, 8},
                        {1025, 4, 8}};
  const long double pi = std::numbers::pi_v<long double>;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "N " << c.n << " p " << c.p);
    ASSERT_TRUE(exact(c.n, c.p, c.k, *rec));
    const long double w = static_cast<long double>(static_cast<float>(c.p)) / c.n;
    std::vector<long double> kernel(static_cast<std::size_t>(c.n));  // kernel[|t - s|]
    kernel[0] = 2.0L * w;
    for (std::int32_t d = 1; d < c.n; ++d) kernel[static_cast<std::size_t>(d)] = std::sin(2.0L * pi * w * d) / (pi * d);
    const auto un = static_cast<std::size_t>(c.n);
    for (std::size_t j = 1; j <= static_cast<std::size_t>(c.k); ++j) {
      auto v = [&](std::int32_t t) { return static_cast<long double>(rec->eigen.eigenvectors[(j - 1) * un + 1 + static_cast<std::size_t>(t)]); };
      long double form = 0.0L;
      for (std::int32_t t = 0; t < c.n; ++t) {
        for (std::int32_t s = 0; s < c.n; ++s) form += v(t) * v(s) * kernel[static_cast<std::size_t>(std::abs(t - s))];
      }
      EXPECT_NEAR(rec->lambda[j], static_cast<double>(form), 1e-14) << "taper " << j;
      EXPECT_GE(rec->lambda[j], 0.0);
      EXPECT_LE(rec->lambda[j], 1.0);
    }
  }
  // The same tapers under the formulas: the leakage 1 - lambda of each of
  // the first tapers is larger than the exact one.
  ASSERT_TRUE(make(1000, 4, 5));
  Array1<double, 8> formula = rec->lambda;
  ASSERT_TRUE(exact(1000, 4.0, 5, *rec));
  for (std::size_t j = 1; j <= 5; ++j) EXPECT_GT(1.0 - formula[j], 1.0 - rec->lambda[j]) << "taper " << j;
}

// Arguments beyond the storage or a length that is not a power of two at
// least N are refused.
TEST_F(TaperTest, ExactConcentrationsRefuseWhatDoesNotFit) {
  ASSERT_TRUE(make(100, 2, 3));
  auto vectors = rec->eigen.eigenvectors.range(1, 300);
  auto kernel = rec->eigen.work.range(1, 100);
  auto lambda = rec->lambda.range(1, 3);
  EXPECT_TRUE(exact_concentrations(100, 3, 0.02, vectors, 128, rec->fourier, kernel, lambda));
  EXPECT_FALSE(exact_concentrations(100, 3, 0.02, vectors, 64, rec->fourier, kernel, lambda));   // below N
  EXPECT_FALSE(exact_concentrations(100, 3, 0.02, vectors, 192, rec->fourier, kernel, lambda));  // not 2^b
  EXPECT_FALSE(exact_concentrations(100, 3, 0.02, vectors, 65536, rec->fourier, kernel, lambda));
  EXPECT_FALSE(exact_concentrations(100, 3, 0.02, vectors.first(299), 128, rec->fourier, kernel, lambda));
  EXPECT_FALSE(exact_concentrations(100, 3, 0.02, vectors, 128, rec->fourier, kernel.first(99), lambda));
  EXPECT_FALSE(exact_concentrations(100, 3, 0.02, vectors, 128, rec->fourier, kernel, lambda.first(2)));
}

// A block of the peer table: the windows of length m, time-bandwidth nw,
// sampled at some indices, unit length.
struct PeerBlock {
  std::int32_t m = 0, k = 0;
  double nw = 0.0;
  std::vector<std::int32_t> index;
  std::vector<std::vector<double>> value;  // value[row][taper]
};

std::vector<PeerBlock> read_peer_table(const std::string& path) {
  std::vector<PeerBlock> blocks;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream head(line);
    PeerBlock b;
    std::int32_t rows = 0;
    head >> b.m >> b.nw >> b.k >> rows;
    for (std::int32_t r = 0; r < rows && std::getline(in, line); ++r) {
      std::istringstream row(line);
      std::int32_t t = 0;
      row >> t;
      std::vector<double> v(static_cast<std::size_t>(b.k));
      for (double& x : v) row >> x;
      b.index.push_back(t);
      b.value.push_back(v);
    }
    blocks.push_back(b);
  }
  return blocks;
}

// Windows from an independent implementation (Debian's scipy, noted in the
// table's header): ours divided by sqrt(N) agree up to sign, within the
// rounding of a 32-bit value and of the 32-bit normalisation.
TEST_F(TaperTest, AgreeWithAnIndependentImplementationUpToSign) {
  const std::vector<PeerBlock> blocks = read_peer_table(std::string(VARNELO_TEST_DATA) + "/dpss_peer_table.txt");
  ASSERT_GE(blocks.size(), 3u);
  for (const PeerBlock& b : blocks) {
    SCOPED_TRACE(::testing::Message() << "N " << b.m << " NW " << b.nw << " K " << b.k);
    ASSERT_TRUE(make(b.m, b.nw, b.k));
    const double scale = 1.0 / std::sqrt(static_cast<double>(b.m));
    for (std::size_t j = 1; j <= static_cast<std::size_t>(b.k); ++j) {
      double peak = 0.0;
      double dot = 0.0;
      for (std::size_t r = 0; r < b.index.size(); ++r) {
        const double ours = rec->tapers(static_cast<std::size_t>(b.index[r]), j) * scale;
        peak = std::max(peak, std::fabs(b.value[r][j - 1]));
        dot += ours * b.value[r][j - 1];
      }
      const double sign = dot < 0.0 ? -1.0 : 1.0;
      for (std::size_t r = 0; r < b.index.size(); ++r) {
        const double ours = sign * rec->tapers(static_cast<std::size_t>(b.index[r]), j) * scale;
        EXPECT_NEAR(ours, b.value[r][j - 1], 4e-7 * peak + 1e-6 * std::fabs(b.value[r][j - 1]))
            << "taper " << j << " index " << b.index[r];
      }
    }
  }
}

// The peer's sign convention, applied to taper j of ours divided by
// sqrt(N): an even-numbered window (from 0) has a positive sum, an
// odd-numbered one a positive first value whose square exceeds
// max(1e-7, 1/N). The sign to multiply ours by.
double peer_sign(const SpectralRecords& rec, std::int32_t n, std::size_t j) {
  const auto un = static_cast<std::size_t>(n);
  const double scale = 1.0 / std::sqrt(static_cast<double>(n));
  if (j % 2 == 1) {
    double sum = 0.0;
    for (std::size_t t = 1; t <= un; ++t) sum += rec.tapers(t, j);
    return sum < 0.0 ? -1.0 : 1.0;
  }
  const double threshold = std::max(1e-7, 1.0 / n);
  for (std::size_t t = 1; t <= un; ++t) {
    const double v = rec.tapers(t, j) * scale;
    if (v * v > threshold) return v < 0.0 ? -1.0 : 1.0;
  }
  return 1.0;
}

// Real time-bandwidth products (2.5, 3.5, 5.5 and the whole ones of the
// table): with the peer's sign convention applied to ours, every sampled
// value agrees within the rounding of a 32-bit value and of the 32-bit
// normalisation, sign included.
TEST_F(TaperTest, FollowThePeerForRealTimeBandwidthProducts) {
  const std::vector<PeerBlock> blocks = read_peer_table(std::string(VARNELO_TEST_DATA) + "/dpss_peer_table.txt");
  std::int32_t between = 0;
  for (const PeerBlock& b : blocks) {
    SCOPED_TRACE(::testing::Message() << "N " << b.m << " NW " << b.nw << " K " << b.k);
    if (b.nw != std::floor(b.nw)) ++between;
    ASSERT_TRUE(make(b.m, b.nw, b.k));
    const double scale = 1.0 / std::sqrt(static_cast<double>(b.m));
    for (std::size_t j = 1; j <= static_cast<std::size_t>(b.k); ++j) {
      const double sign = peer_sign(*rec, b.m, j);
      double peak = 0.0;
      for (const std::vector<double>& row : b.value) peak = std::max(peak, std::fabs(row[j - 1]));
      for (std::size_t r = 0; r < b.index.size(); ++r) {
        const double ours = sign * rec->tapers(static_cast<std::size_t>(b.index[r]), j) * scale;
        EXPECT_NEAR(ours, b.value[r][j - 1], 4e-7 * peak + 1e-6 * std::fabs(b.value[r][j - 1]))
            << "taper " << j << " index " << b.index[r];
      }
    }
  }
  EXPECT_EQ(between, 3) << "the table's blocks of NW 2.5, 3.5 and 5.5";
}

// The tapers are eigenvectors of the Slepian matrix
//   T(t, t) = ((N - 1)/2 - t)^2 cos(2 pi W), T(t, t+1) = (t + 1)(N - t - 1)/2
// (t from 0): with the Rayleigh quotient mu = v'Tv / v'v, the residual
// |Tv - mu v| / (|T| |v|) is at the level of the 32-bit rounding of v.
// The concentrated tapers belong to its largest eigenvalues, in order.
TEST_F(TaperTest, SatisfyTheEigenEquationOfTheSlepianMatrix) {
  for (std::int32_t n : {100, 1000, 4097}) {
    SCOPED_TRACE(n);
    const std::int32_t k = 5;
    ASSERT_TRUE(make(n, 3, k));
    const double w = 3.0 / n;
    const double c = std::cos(2.0 * std::numbers::pi * w);
    const double centre = (n - 1) / 2.0;
    auto diag = [&](std::int32_t t) { return (centre - t) * (centre - t) * c; };
    auto off = [&](std::int32_t t) { return (t + 1.0) * (n - t - 1.0) / 2.0; };  // couples t and t+1
    double norm = 0.0;  // infinity norm of T (Gershgorin)
    for (std::int32_t t = 0; t < n; ++t) {
      norm = std::max(norm, std::fabs(diag(t)) + (t > 0 ? off(t - 1) : 0.0) + (t + 1 < n ? off(t) : 0.0));
    }
    double previous = std::numeric_limits<double>::infinity();
    for (std::size_t j = 1; j <= static_cast<std::size_t>(k); ++j) {
      auto v = [&](std::int32_t t) { return static_cast<double>(rec->tapers(static_cast<std::size_t>(t + 1), j)); };
      std::vector<double> tv(static_cast<std::size_t>(n));
      double vv = 0.0, vtv = 0.0;
      for (std::int32_t t = 0; t < n; ++t) {
        double s = diag(t) * v(t);
        if (t > 0) s += off(t - 1) * v(t - 1);
        if (t + 1 < n) s += off(t) * v(t + 1);
        tv[static_cast<std::size_t>(t)] = s;
        vv += v(t) * v(t);
        vtv += v(t) * s;
      }
      const double mu = vtv / vv;
      double r2 = 0.0;
      for (std::int32_t t = 0; t < n; ++t) r2 += std::pow(tv[static_cast<std::size_t>(t)] - mu * v(t), 2);
      EXPECT_LT(std::sqrt(r2) / (norm * std::sqrt(vv)), 1e-6) << "taper " << j;
      EXPECT_LT(mu, previous) << "taper " << j;
      previous = mu;
    }
  }
}

TEST_F(TaperTest, RepeatedRunsGiveIdenticalTapers) {
  // Values 1..N of each of the K columns are the run's tapers.
  constexpr std::size_t n = 777;
  ASSERT_TRUE(make(777, 2, 4));
  std::vector<float> first;
  for (std::size_t k = 1; k <= 4; ++k) first.insert(first.end(), rec->tapers.column(k), rec->tapers.column(k) + n);
  rec->tapers.fill(0.0f);
  ASSERT_TRUE(make(777, 2, 4));
  for (std::size_t k = 1; k <= 4; ++k) {
    EXPECT_TRUE(std::equal(first.begin() + static_cast<std::ptrdiff_t>((k - 1) * n),
                           first.begin() + static_cast<std::ptrdiff_t>(k * n), rec->tapers.column(k)))
        << "taper " << k;
  }
}

// A matrix the solver cannot handle (here: not a number) is reported, and
// no non-finite taper is handed on as a result.
TEST_F(TaperTest, BrokenMatrixIsReportedNotTurnedIntoTapers) {
  EXPECT_NE(make_tapers(200, std::numeric_limits<float>::quiet_NaN(), 3, *rec).status, EigenStatus::ok);
}

TEST_F(TaperTest, RefusesSizesOutsideItsStorage) {
  EXPECT_EQ(make_tapers(1, 2.0f, 1, *rec).status, EigenStatus::badArgument);
  EXPECT_EQ(make_tapers(40000, 2.0f, 3, *rec).status, EigenStatus::badArgument);
  EXPECT_EQ(make_tapers(100, 2.0f, 0, *rec).status, EigenStatus::badArgument);
  EXPECT_EQ(make_tapers(100, 2.0f, 9, *rec).status, EigenStatus::badArgument);  // 8 columns
  // Room for fewer sums or concentrations than tapers.
  Array1<float, 8> sums;
  Array1<double, 8> lambda;
  EXPECT_EQ(taper2(100, 3, 2.0f, rec->eigen, rec->tapers.view(), sums.range(1, 2), lambda.range(1, 3)).status,
            EigenStatus::badArgument);
  EXPECT_EQ(taper2(100, 3, 2.0f, rec->eigen, rec->tapers.view(), sums.range(1, 3), lambda.range(1, 2)).status,
            EigenStatus::badArgument);
}

// The reconstruction's table of 16 columns takes up to 16 tapers, and for
// the same (N, p, K) it receives the spectral table's values bit for bit.
TEST_F(TaperTest, WideTableTakesSixteenTapersAndTheSameValues) {
  using WideTable = Array2<float, 32768, 16>;
  auto wide = std::make_unique_for_overwrite<WideTable>();
  Array1<float, 16> sums;
  Array1<double, 16> lambda;
  ASSERT_EQ(taper2(777, 8, 7.0f, rec->eigen, wide->view(), sums.range(1, 8), lambda.range(1, 8)).status,
            EigenStatus::ok);
  ASSERT_TRUE(make(777, 7, 8));
  for (std::size_t j = 1; j <= 8; ++j) {
    EXPECT_EQ(rec->taperSum[j], sums[j]) << "taper " << j;
    EXPECT_EQ(rec->lambda[j], lambda[j]) << "taper " << j;
    for (std::size_t t = 1; t <= 777; ++t) ASSERT_EQ(rec->tapers(t, j), (*wide)(t, j)) << "taper " << j << " t " << t;
  }

  ASSERT_EQ(taper2(777, 16, 7.0f, rec->eigen, wide->view(), sums.range(1, 16), lambda.range(1, 16)).status,
            EigenStatus::ok);
  for (std::size_t j = 1; j <= 16; ++j) {
    double energy = 0.0;
    for (std::size_t t = 1; t <= 777; ++t) energy += static_cast<double>((*wide)(t, j)) * (*wide)(t, j);
    EXPECT_NEAR(energy / 777.0, 1.0, 1e-6 + 4.0 * std::sqrt(777.0) * std::numeric_limits<float>::epsilon())
        << "taper " << j;
  }
}

}  // namespace
}  // namespace varnelo
