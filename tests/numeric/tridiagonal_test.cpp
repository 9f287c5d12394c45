// Tests of the tridiagonal eigen-solvers: structured matrices with known
// spectra, the residual and orthonormality invariants, the Slepian matrix
// against an independent peer, the persymmetric solver against the general
// one, and refused arguments.
#include "numeric/tridiagonal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace varnelo {
namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double pi = std::numbers::pi;
// The absolute tolerance the solvers bisect to (1.0e-13 as a 32-bit
// constant, widened): eigenvalues may be off by that much, and residuals
// with them.
constexpr double bisectionTolerance = 9.9999998245167e-14;
// The error bound of a backward-stable solve of order n: an eigenvalue within
// the bisection tolerance plus c n eps ||T|| of the exact one, and a residual
// ||T v - lambda v|| of the same size (c = 4).
double eigen_tolerance(std::int32_t n, double normT, double absolute = bisectionTolerance) {
  return absolute + 4.0 * std::max(n, 1) * eps * normT;
}

// A symmetric tridiagonal matrix held as the solvers take it: d(1..n) in
// d[0..n-1], e(2..n) in e[1..n-1] (e[0] unused).
struct Tridiagonal {
  std::int32_t n = 0;
  std::vector<double> d;
  std::vector<double> e;
  double dd(std::int32_t i) const { return d[static_cast<std::size_t>(i - 1)]; }
  double ee(std::int32_t i) const { return e[static_cast<std::size_t>(i - 1)]; }
};

Tridiagonal make(std::int32_t n, const std::function<double(std::int32_t)>& diag,
                 const std::function<double(std::int32_t)>& sub) {
  Tridiagonal t;
  t.n = n;
  t.d.resize(static_cast<std::size_t>(std::max(n, 1)));
  t.e.resize(static_cast<std::size_t>(std::max(n, 1)));
  for (std::int32_t i = 1; i <= n; ++i) {
    t.d[static_cast<std::size_t>(i - 1)] = diag(i);
    t.e[static_cast<std::size_t>(i - 1)] = i == 1 ? 0.0 : sub(i);
  }
  return t;
}

// 1-2-1 Toeplitz: eigenvalues 2 - 2 cos(j pi/(n+1)), eigenvectors
// sqrt(2/(n+1)) sin(i j pi/(n+1)).
Tridiagonal toeplitz_121(std::int32_t n) {
  return make(n, [](std::int32_t) { return 2.0; }, [](std::int32_t) { return -1.0; });
}
double toeplitz_121_eigenvalue(std::int32_t n, std::int32_t j) { return 2.0 - 2.0 * std::cos(j * pi / (n + 1)); }

// Clement (Kac) matrix: zero diagonal, e(i) = sqrt((i-1)(n-i+1)); its
// eigenvalues are -(n-1), -(n-3), ..., n-1.
Tridiagonal clement(std::int32_t n) {
  return make(n, [](std::int32_t) { return 0.0; },
              [n](std::int32_t i) { return std::sqrt(static_cast<double>(i - 1) * (n - i + 1)); });
}
double clement_eigenvalue(std::int32_t n, std::int32_t j) { return -(n - 1) + 2.0 * (j - 1); }

// Wilkinson's W+ matrix: d(i) = |(n-1)/2 - (i-1)|, unit off-diagonal. Its
// largest eigenvalues come in pairs that agree to many digits.
Tridiagonal wilkinson_plus(std::int32_t n, double sign) {
  return make(n, [n, sign](std::int32_t i) { return sign * std::abs((n - 1) / 2.0 - (i - 1)); },
              [sign](std::int32_t) { return sign; });
}

// Two unreduced blocks with a zero coupling between rows a and a+1: the
// 1-2-1 matrix of order a, then the 1-1-1 matrix of order b (diagonal 1),
// whose eigenvalues 1 - 2 cos(j pi/(b+1)) interleave with the first block's.
Tridiagonal split_121(std::int32_t a, std::int32_t b) {
  return make(a + b, [a](std::int32_t i) { return i <= a ? 2.0 : 1.0; },
              [a](std::int32_t i) { return i == a + 1 ? 0.0 : -1.0; });
}
std::vector<double> split_121_eigenvalues(std::int32_t a, std::int32_t b) {
  std::vector<double> all;
  for (std::int32_t j = 1; j <= a; ++j) all.push_back(toeplitz_121_eigenvalue(a, j));
  for (std::int32_t j = 1; j <= b; ++j) all.push_back(1.0 - 2.0 * std::cos(j * pi / (b + 1)));
  std::sort(all.begin(), all.end());
  return all;
}

// The negated Slepian matrix of order n for time-bandwidth product p
// (W = p/n): d(i) = -cos(2 pi W) ((n-1)/2 - t)^2, e(i) = -t (n-t)/2, t = i-1.
// Its smallest eigenvalues belong to the most concentrated sequences.
Tridiagonal slepian(std::int32_t n, double p) {
  const double c = std::cos(2.0 * pi * p / n);
  return make(n,
              [n, c](std::int32_t i) {
                const double x = (n - 1) / 2.0 - (i - 1);
                return -c * x * x;
              },
              [n](std::int32_t i) {
                const double t = i - 1;
                return -t * (n - t) / 2.0;
              });
}

// Infinity norm: the largest row sum of magnitudes.
double norm_inf(const Tridiagonal& t) {
  double m = 0.0;
  for (std::int32_t i = 1; i <= t.n; ++i) {
    double s = std::abs(t.dd(i));
    if (i > 1) s += std::abs(t.ee(i));
    if (i < t.n) s += std::abs(t.ee(i + 1));
    m = std::max(m, s);
  }
  return m;
}

using Solver = EigenReport (*)(std::int32_t, std::span<const double>, std::span<const double>, std::int32_t,
                               std::span<double>, std::span<double>, std::span<double>, std::span<std::int32_t>);

struct Path {
  const char* name;
  Solver solve;
};
const Path paths[] = {{"bisection + inverse iteration", &smallest_eigenpairs},
                      {"persymmetric", &smallest_eigenpairs_persymmetric}};

struct Solution {
  EigenReport report;
  std::vector<double> w;
  std::vector<double> z;
  double v(std::int32_t n, std::int32_t i, std::int32_t r) const {
    return z[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i - 1)];
  }
};

// Runs a solver with exactly the work space it asks for.
Solution solve(Solver solver, const Tridiagonal& t, std::int32_t k) {
  Solution s;
  s.w.assign(static_cast<std::size_t>(k), 0.0);
  s.z.assign(static_cast<std::size_t>(t.n) * static_cast<std::size_t>(k), 0.0);
  std::vector<double> work(tridiagonal_work_size(t.n, k));
  std::vector<std::int32_t> iwork(tridiagonal_iwork_size(t.n, k));
  s.report = solver(t.n, t.d, t.e, k, s.w, s.z, work, iwork);
  return s;
}

// ||T v_r - w_r v_r||_2 for column r.
double residual(const Tridiagonal& t, const Solution& s, std::int32_t r) {
  double sum = 0.0;
  for (std::int32_t i = 1; i <= t.n; ++i) {
    double tv = t.dd(i) * s.v(t.n, i, r);
    if (i > 1) tv += t.ee(i) * s.v(t.n, i - 1, r);
    if (i < t.n) tv += t.ee(i + 1) * s.v(t.n, i + 1, r);
    const double ri = tv - s.w[static_cast<std::size_t>(r - 1)] * s.v(t.n, i, r);
    sum += ri * ri;
  }
  return std::sqrt(sum);
}

// max |V^T V - I| over the k columns.
double orthonormality_error(std::int32_t n, std::int32_t k, const Solution& s) {
  double worst = 0.0;
  for (std::int32_t r = 1; r <= k; ++r) {
    for (std::int32_t q = r; q <= k; ++q) {
      double dot = 0.0;
      for (std::int32_t i = 1; i <= n; ++i) dot += s.v(n, i, r) * s.v(n, i, q);
      worst = std::max(worst, std::abs(dot - (r == q ? 1.0 : 0.0)));
    }
  }
  return worst;
}

// max_i |a_i - sign b_i| with the sign that makes a . b non-negative.
double distance_up_to_sign(std::int32_t n, const Solution& a, std::int32_t ra, const Solution& b,
                           std::int32_t rb) {
  double dot = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) dot += a.v(n, i, ra) * b.v(n, i, rb);
  const double sign = dot < 0.0 ? -1.0 : 1.0;
  double worst = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) worst = std::max(worst, std::abs(a.v(n, i, ra) - sign * b.v(n, i, rb)));
  return worst;
}

// Smallest distance from eigenvalue r to any other of the list.
double gap_of(const std::vector<double>& w, std::size_t r) {
  double g = std::numeric_limits<double>::infinity();
  for (std::size_t q = 0; q < w.size(); ++q) {
    if (q != r) g = std::min(g, std::abs(w[q] - w[r]));
  }
  return g;
}

// The invariants every solution must satisfy, with tolerances of the size
// that a backward-stable solver guarantees: eigenvalues and residuals within
// eigen_tolerance, and orthogonality (for vectors computed independently)
// within that tolerance / gap, the angle by which an eigenvector moves under
// a perturbation of that size.
void expect_valid(const Tridiagonal& t, std::int32_t k, const Solution& s, const std::vector<double>& exact,
                  double absolute = bisectionTolerance) {
  ASSERT_EQ(s.report.status, EigenStatus::ok) << "detail " << s.report.detail;
  const double scale = eigen_tolerance(t.n, norm_inf(t), absolute);
  double min_gap = std::numeric_limits<double>::infinity();
  for (std::size_t r = 0; r < static_cast<std::size_t>(k); ++r) min_gap = std::min(min_gap, gap_of(exact, r));
  for (std::int32_t r = 1; r <= k; ++r) {
    SCOPED_TRACE("eigenpair " + std::to_string(r));
    const std::size_t rr = static_cast<std::size_t>(r - 1);
    if (r > 1) {
      EXPECT_LE(s.w[rr - 1], s.w[rr]);
    }
    EXPECT_NEAR(s.w[rr], exact[rr], scale);
    EXPECT_LE(residual(t, s, r), scale);
  }
  EXPECT_LE(orthonormality_error(t.n, k, s), std::max(scale / min_gap, 4.0 * t.n * eps));
}

struct CatalogueCase {
  const char* name;
  std::function<Tridiagonal(std::int32_t)> matrix;
  std::function<double(std::int32_t, std::int32_t)> eigenvalue;  // (n, j) -> j-th smallest
};

const std::int32_t catalogueSizes[] = {1, 2, 3, 5, 10, 16, 50, 100, 1000};

TEST(TridiagonalEigen, KnownSpectraOfStructuredMatrices) {
  const CatalogueCase cases[] = {
      {"1-2-1 Toeplitz", toeplitz_121, toeplitz_121_eigenvalue},
      {"Clement", clement, clement_eigenvalue},
  };
  for (const Path& path : paths) {
    for (const CatalogueCase& c : cases) {
      for (const std::int32_t n : catalogueSizes) {
        for (const std::int32_t k : {1, std::min(n, 8), std::min(n, 16)}) {
          SCOPED_TRACE(std::string(path.name) + ", " + c.name + ", n = " + std::to_string(n) +
                       ", k = " + std::to_string(k));
          const Tridiagonal t = c.matrix(n);
          std::vector<double> exact;
          for (std::int32_t j = 1; j <= std::min(n, k + 1); ++j) exact.push_back(c.eigenvalue(n, j));
          expect_valid(t, k, solve(path.solve, t, k), exact);
        }
      }
    }
  }
}

TEST(TridiagonalEigen, ToeplitzEigenvectorsAreSineSequences) {
  for (const Path& path : paths) {
    for (const std::int32_t n : {1, 2, 3, 5, 10, 16, 50, 100}) {
      SCOPED_TRACE(std::string(path.name) + ", n = " + std::to_string(n));
      const std::int32_t k = std::min(n, 8);
      const Tridiagonal t = toeplitz_121(n);
      const Solution s = solve(path.solve, t, k);
      ASSERT_EQ(s.report.status, EigenStatus::ok);
      Solution exact;
      exact.z.resize(s.z.size());
      std::vector<double> lambda;
      for (std::int32_t j = 1; j <= std::min(n, k + 1); ++j) lambda.push_back(toeplitz_121_eigenvalue(n, j));
      for (std::int32_t r = 1; r <= k; ++r) {
        for (std::int32_t i = 1; i <= n; ++i) {
          exact.z[static_cast<std::size_t>((r - 1) * n + i - 1)] =
              std::sqrt(2.0 / (n + 1)) * std::sin(i * r * pi / (n + 1));
        }
      }
      for (std::int32_t r = 1; r <= k; ++r) {
        const double gap = gap_of(lambda, static_cast<std::size_t>(r - 1));
        EXPECT_LE(distance_up_to_sign(n, s, r, exact, r), eigen_tolerance(n, norm_inf(t)) / gap) << "vector " << r;
      }
    }
  }
}

// The trace and the Frobenius norm: sum of eigenvalues = sum of d(i), sum of
// their squares = sum of d(i)^2 + 2 sum of e(i)^2, when all n are asked for.
TEST(TridiagonalEigen, WholeSpectrumKeepsTraceAndFrobeniusNorm) {
  for (const Path& path : paths) {
    // n = 21 asks for more pairs than the persymmetric solver takes itself.
    for (const std::int32_t n : {1, 2, 3, 5, 10, 16, 21}) {
      for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(std::string(path.name) + ", Wilkinson n = " + std::to_string(n));
        const Tridiagonal t = wilkinson_plus(n, sign);
        const Solution s = solve(path.solve, t, n);
        ASSERT_EQ(s.report.status, EigenStatus::ok);
        double trace = 0.0, frob = 0.0, sum = 0.0, sum2 = 0.0;
        for (std::int32_t i = 1; i <= n; ++i) {
          trace += t.dd(i);
          frob += t.dd(i) * t.dd(i) + (i > 1 ? 2.0 * t.ee(i) * t.ee(i) : 0.0);
          sum += s.w[static_cast<std::size_t>(i - 1)];
          sum2 += s.w[static_cast<std::size_t>(i - 1)] * s.w[static_cast<std::size_t>(i - 1)];
        }
        const double normT = norm_inf(t);
        const double tol = eigen_tolerance(n, normT);
        EXPECT_NEAR(sum, trace, n * tol);
        EXPECT_NEAR(sum2, frob, 2.0 * n * tol * normT);
        for (std::int32_t r = 1; r <= n; ++r) EXPECT_LE(residual(t, s, r), tol);
        EXPECT_LE(orthonormality_error(n, n, s), 1e-8);
      }
    }
  }
}

// Wilkinson's W21+: published eigenvalues. The smallest four, and (from the
// negated matrix) the largest pair, which differs only by 7.1e-14; the
// pair's vectors must still come out orthogonal (one is even, one odd).
TEST(TridiagonalEigen, WilkinsonW21PublishedValuesAndNearPair) {
  const double smallest[] = {-1.125441522119984, 0.253805817096680, 0.947534367529293, 1.789321352695081};
  const double largest[] = {10.746194182903393, 10.746194182903322};
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    const Tridiagonal plus = wilkinson_plus(21, 1.0);
    const Solution s = solve(path.solve, plus, 4);
    ASSERT_EQ(s.report.status, EigenStatus::ok);
    for (std::size_t r = 0; r < 4; ++r) EXPECT_NEAR(s.w[r], smallest[r], eigen_tolerance(21, norm_inf(plus)));

    const Tridiagonal minus = wilkinson_plus(21, -1.0);
    const Solution m = solve(path.solve, minus, 3);
    ASSERT_EQ(m.report.status, EigenStatus::ok);
    const double tol = eigen_tolerance(21, norm_inf(minus));
    EXPECT_NEAR(m.w[0], -largest[0], tol);
    EXPECT_NEAR(m.w[1], -largest[1], tol);
    for (std::int32_t r = 1; r <= 3; ++r) EXPECT_LE(residual(minus, m, r), tol);
    EXPECT_LE(orthonormality_error(21, 3, m), 1e-12);
  }
}

// A zero subdiagonal entry splits the matrix: the spectrum is the union of
// the blocks' spectra, and each vector vanishes outside its block. The
// blocks' eigenvalues interleave, so the pairs must be sorted across blocks.
// (The matrix is not persymmetric; the persymmetric solver must still give
// the right answer.)
TEST(TridiagonalEigen, SplitMatrixGivesUnionOfBlockSpectra) {
  for (const Path& path : paths) {
    for (const auto& [a, b] : {std::pair{1, 1}, std::pair{3, 4}, std::pair{10, 7}, std::pair{50, 51}}) {
      SCOPED_TRACE(std::string(path.name) + ", blocks " + std::to_string(a) + " + " + std::to_string(b));
      const Tridiagonal t = split_121(a, b);
      const std::int32_t k = std::min(a + b, 8);
      const Solution s = solve(path.solve, t, k);
      expect_valid(t, k, s, split_121_eigenvalues(a, b));
      for (std::int32_t r = 1; r <= k; ++r) {
        double top = 0.0, bottom = 0.0;
        for (std::int32_t i = 1; i <= a; ++i) top = std::max(top, std::abs(s.v(t.n, i, r)));
        for (std::int32_t i = a + 1; i <= a + b; ++i) bottom = std::max(bottom, std::abs(s.v(t.n, i, r)));
        EXPECT_LE(std::min(top, bottom), 1e-12) << "vector " << r << " lives in both blocks";
      }
    }
  }
}

// The 1-2-1 matrix scaled by 1e150 and 1e-150: squares of the entries
// leave the double range, yet the eigenpairs scale with the matrix. The
// general solver bisects to an absolute 1e-13, far wider than the whole
// spectrum of the tiny matrix, so only the persymmetric one (which refines
// each eigenvalue by its Rayleigh quotient) is asked to solve that one, and
// to the relative tolerance alone; since the general solver fails on it,
// this also shows that the persymmetric solver did not hand either half-
// problem layout (even and odd n) over to it.
TEST(TridiagonalEigen, EigenpairsScaleWithTheMatrix) {
  for (const Path& path : paths) {
    for (const auto& [n, scale] : {std::pair{100, 1e150}, std::pair{100, 1e-150}, std::pair{101, 1e-150}}) {
      if (scale < 1.0 && path.solve == &smallest_eigenpairs) continue;
      SCOPED_TRACE(std::string(path.name) + ", n = " + std::to_string(n) + ", scale " +
                   std::to_string(std::log10(scale)));
      const std::int32_t k = 8;
      Tridiagonal t = toeplitz_121(n);
      for (double& x : t.d) x *= scale;
      for (double& x : t.e) x *= scale;
      std::vector<double> exact;
      for (std::int32_t j = 1; j <= k + 1; ++j) exact.push_back(scale * toeplitz_121_eigenvalue(n, j));
      expect_valid(t, k, solve(path.solve, t, k), exact, scale < 1.0 ? 0.0 : bisectionTolerance);
    }
  }
}

// Two equal 1-2-1 blocks with a zero coupling between them: a persymmetric
// matrix whose eigenvalues 2 - 2 cos(j pi/(a+1)) are all double. Both
// solvers must still return an orthonormal pair for each (the persymmetric
// one finds one member in each half-problem).
TEST(TridiagonalEigen, DoubleEigenvaluesOfTwoEqualBlocks) {
  for (const Path& path : paths) {
    for (const std::int32_t a : {1, 5, 50}) {
      SCOPED_TRACE(std::string(path.name) + ", blocks of " + std::to_string(a));
      const Tridiagonal t = make(2 * a, [](std::int32_t) { return 2.0; },
                                 [a](std::int32_t i) { return i == a + 1 ? 0.0 : -1.0; });
      const std::int32_t k = std::min(2 * a, 8);
      const Solution s = solve(path.solve, t, k);
      ASSERT_EQ(s.report.status, EigenStatus::ok) << "detail " << s.report.detail;
      const double tol = eigen_tolerance(t.n, norm_inf(t));
      for (std::int32_t r = 1; r <= k; ++r) {
        EXPECT_NEAR(s.w[static_cast<std::size_t>(r - 1)], toeplitz_121_eigenvalue(a, (r + 1) / 2), tol) << r;
        EXPECT_LE(residual(t, s, r), tol) << r;
      }
      EXPECT_LE(orthonormality_error(t.n, k, s), 1e-12);
    }
  }
}

// Slepian matrices: the residual and orthonormality invariants, and the
// parity of the sequences: the r-th most concentrated one is even in
// t -> n+1-t for odd r and odd for even r.
TEST(TridiagonalEigen, SlepianVectorsAreEigenvectorsWithAlternatingParity) {
  for (const Path& path : paths) {
    for (const std::int32_t n : {5, 10, 16, 50, 100, 1000, 1001}) {
      SCOPED_TRACE(std::string(path.name) + ", n = " + std::to_string(n));
      const Tridiagonal t = slepian(n, 2.0);
      const std::int32_t k = std::min(n, 8);
      const Solution s = solve(path.solve, t, k);
      ASSERT_EQ(s.report.status, EigenStatus::ok);
      const double normT = norm_inf(t);
      for (std::int32_t r = 1; r <= k; ++r) {
        EXPECT_LE(residual(t, s, r), eigen_tolerance(n, normT)) << "vector " << r;
        const double parity = r % 2 == 1 ? 1.0 : -1.0;
        double worst = 0.0;
        for (std::int32_t i = 1; i <= n; ++i) {
          worst = std::max(worst, std::abs(s.v(n, i, r) - parity * s.v(n, n + 1 - i, r)));
        }
        EXPECT_LE(worst, 1e-9) << "parity of vector " << r;
      }
      EXPECT_LE(orthonormality_error(n, k, s), 1e-9);
    }
  }
}

// Slepian sequences against an independent peer's table (see the header
// line of the data file). The peer normalises to unit length with its own
// sign rule; both are unit vectors, so they agree up to sign.
TEST(TridiagonalEigen, SlepianVectorsMatchPeerTable) {
  std::ifstream in(std::string(VARNELO_TEST_DATA) + "/dpss_peer_table.txt");
  ASSERT_TRUE(in) << "missing dpss_peer_table.txt";
  std::string line;
  int blocks = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream head(line);
    std::int32_t n = 0, k = 0, rows = 0;
    double p = 0.0;
    head >> n >> p >> k >> rows;
    ASSERT_TRUE(head) << line;
    std::vector<std::int32_t> index(static_cast<std::size_t>(rows));
    std::vector<std::vector<double>> peer(static_cast<std::size_t>(rows),
                                          std::vector<double>(static_cast<std::size_t>(k)));
    for (std::int32_t row = 0; row < rows; ++row) {
      ASSERT_TRUE(std::getline(in, line));
      std::istringstream values(line);
      values >> index[static_cast<std::size_t>(row)];
      for (double& v : peer[static_cast<std::size_t>(row)]) values >> v;
      ASSERT_TRUE(values) << line;
    }
    ++blocks;
    const Tridiagonal t = slepian(n, p);
    for (const Path& path : paths) {
      SCOPED_TRACE(std::string(path.name) + ", M = " + std::to_string(n) + ", NW = " + std::to_string(p));
      const Solution s = solve(path.solve, t, k);
      ASSERT_EQ(s.report.status, EigenStatus::ok);
      for (std::int32_t r = 1; r <= k; ++r) {
        double dot = 0.0, largest = 0.0;
        for (std::size_t row = 0; row < index.size(); ++row) {
          dot += s.v(n, index[row], r) * peer[row][static_cast<std::size_t>(r - 1)];
          largest = std::max(largest, std::abs(peer[row][static_cast<std::size_t>(r - 1)]));
        }
        const double sign = dot < 0.0 ? -1.0 : 1.0;
        for (std::size_t row = 0; row < index.size(); ++row) {
          EXPECT_NEAR(sign * s.v(n, index[row], r), peer[row][static_cast<std::size_t>(r - 1)], 1e-9 * largest)
              << "sequence " << r << " at " << index[row];
        }
      }
    }
  }
  EXPECT_EQ(blocks, 6);  // NW 2 (twice) and 4; between whole numbers, 2.5, 3.5 and 5.5
}

// The persymmetric solver against the general one on the Slepian matrices
// the tapers use, even and odd orders up to the largest series: the same
// eigenvalues to c n eps ||T||, the same vectors up to sign to
// c n eps ||T|| / gap.
TEST(TridiagonalEigen, PersymmetricSolverAgreesWithGeneralSolver) {
  struct Case {
    std::int32_t n;
    double p;
    std::int32_t k;
  };
  const Case cases[] = {{1, 2.0, 1},    {2, 2.0, 2},    {3, 2.0, 3},     {4, 1.0, 4},     {7, 2.0, 5},
                        {1000, 2.0, 3}, {1001, 3.0, 8}, {8192, 4.0, 8},  {4096, 4.0, 16}, {32768, 4.0, 8},
                        {32767, 4.0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", p = " + std::to_string(c.p) + ", k = " + std::to_string(c.k));
    const Tridiagonal t = slepian(c.n, c.p);
    const std::int32_t kref = std::min(c.n, c.k + 1);
    const Solution ref = solve(&smallest_eigenpairs, t, kref);
    const Solution fast = solve(&smallest_eigenpairs_persymmetric, t, c.k);
    ASSERT_EQ(ref.report.status, EigenStatus::ok);
    ASSERT_EQ(fast.report.status, EigenStatus::ok);
    const double scale = eigen_tolerance(c.n, norm_inf(t));
    for (std::int32_t r = 1; r <= c.k; ++r) {
      const std::size_t rr = static_cast<std::size_t>(r - 1);
      EXPECT_NEAR(fast.w[rr], ref.w[rr], scale) << "eigenvalue " << r;
      EXPECT_LE(distance_up_to_sign(c.n, fast, r, ref, r), scale / gap_of(ref.w, rr)) << "vector " << r;
    }
  }
}

TEST(TridiagonalEigen, RepeatedCallsGiveIdenticalResults) {
  const Tridiagonal t = slepian(1001, 4.0);
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    const Solution a = solve(path.solve, t, 8);
    const Solution b = solve(path.solve, t, 8);
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.z, b.z);
  }
}

TEST(TridiagonalEigen, WorkSpaceFitsTheSessionReserve) {
  for (const std::int32_t n : {1, 2, 3, 17, 1000, 32767, 32768}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::size_t nn = static_cast<std::size_t>(n);
    for (std::int32_t k = 1; k <= std::min(n, 16); ++k) {
      EXPECT_LE(tridiagonal_work_size(n, k), (k <= 8 ? 16 : 24) * nn) << "k = " << k;
      EXPECT_LE(tridiagonal_iwork_size(n, k), 8 * nn) << "k = " << k;
    }
  }
}

// Refused arguments come back as badArgument with the number of the LAPACK
// argument (3: the order, 7: the index of the last wanted eigenvalue), or
// minus our own argument's position for a short array, and the process goes
// on: a valid call afterwards still works.
TEST(TridiagonalEigen, RefusedArgumentsAreReportedNotFatal) {
  const Tridiagonal t = toeplitz_121(5);
  struct Case {
    const char* name;
    std::int32_t n;
    std::int32_t k;
    std::size_t workShort;
    std::int32_t detail;
  };
  const Case cases[] = {
      {"negative order", -1, 1, 0, 3},
      {"more eigenvalues than the order", 5, 6, 0, 7},
      {"no eigenvalue of a non-empty matrix", 5, 0, 0, 7},
      {"work space one short", 5, 2, 1, -7},
  };
  for (const Path& path : paths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ", " + c.name);
      std::vector<double> w(8), z(64);
      std::vector<double> work(tridiagonal_work_size(5, 6) - c.workShort);
      if (c.workShort > 0) {
        work.resize(tridiagonal_work_size(5, 2) - c.workShort);
      }
      std::vector<std::int32_t> iwork(tridiagonal_iwork_size(5, 6));
      const EigenReport report = path.solve(c.n, t.d, t.e, c.k, w, z, work, iwork);
      EXPECT_EQ(report.status, EigenStatus::badArgument);
      EXPECT_EQ(report.detail, c.detail);
    }
    const Solution s = solve(path.solve, t, 2);
    EXPECT_EQ(s.report.status, EigenStatus::ok);
    EXPECT_NEAR(s.w[0], toeplitz_121_eigenvalue(5, 1), 1e-14);
  }
}

}  // namespace
}  // namespace varnelo
