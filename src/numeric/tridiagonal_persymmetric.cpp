// The k smallest eigenpairs of a persymmetric tridiagonal matrix, such as the
// Slepian matrix, from its two half-size problems: multisection with several
// Sturm counts per pass, then Rayleigh-quotient inverse iteration on several
// vectors per pass.
//
// A persymmetric matrix (d(i) = d(n+1-i), e(i) = e(n+2-i)) commutes with the
// reversal J, so each eigenvector is symmetric (Jx = x) or antisymmetric
// (Jx = -x). With m = n/2 (n even) the halves u of those vectors solve
//   symmetric:      rows 1..m of T, last diagonal d(m) + e(m+1),
//   antisymmetric:  rows 1..m of T, last diagonal d(m) - e(m+1),
// and with n = 2m+1 (middle row c = m+1, coupled to both halves by e(m+1))
//   symmetric:      rows 1..m+1, last diagonal d(c), last coupling sqrt(2) e(m+1),
//                   x = (u(1..m), sqrt(2) u(m+1), reversed u(1..m)) / sqrt(2),
//   antisymmetric:  rows 1..m, middle component 0.
// The union of the two spectra is the spectrum of T, so the Sturm count of T
// at x (eigenvalues below x) is the sum of the two halves' counts, and both
// come from one pass over the rows they share.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "numeric/tridiagonal.hpp"
#include "numeric/tridiagonal_internal.hpp"

// The two lane kernels are built twice, for AVX2 and for the baseline, and
// the loader picks the one the processor runs (g++ function multiversioning;
// both give the same results to the bit). Clang does not combine
// multiversioning with noinline, so there they are built once.
#if defined(__clang__)
#define VARNELO_LANE_KERNEL [[gnu::noinline]]
#else
#define VARNELO_LANE_KERNEL [[gnu::noinline, gnu::target_clones("avx2", "default")]]
#endif

namespace varnelo {

namespace {

constexpr double ulp = std::numeric_limits<double>::epsilon();
// Smallest pivot the Sturm recurrence lets through: LAPACK's PIVMIN, the
// safe minimum times the largest squared off-diagonal, which is at most 1
// once the matrix is scaled.
constexpr double pivmin = std::numeric_limits<double>::min();
// Widening of the Gershgorin interval by multiples of n ulp ||T|| and of
// pivmin; the factor 2.1 is LAPACK dstebz's FUDGE (it only loosens the
// starting bracket).
constexpr double fudge = 2.1;

// The two lane kernels below (sturm_counts, iterate_vectors) are kept out of
// line, so that the compiler vectorises their lane loops, and are built
// twice: for AVX2 (twice the divisions per instruction) and for the baseline
// instruction set, picked once at load time by the processor. Each lane does
// the same IEEE operations in the same order either way, with no fused
// multiply-add, so the results are identical to the bit on every machine.

// Shifts counted in one pass over the rows: enough independent division
// chains to keep the divider busy.
constexpr int countLanes = 8;
// Most vectors iterated in one pass.
constexpr int maxVectorLanes = 8;
// After an eigenvalue is alone in its bracket, the bracket is halved this
// many more times (width 1/8 of the isolating width) before inverse
// iteration starts from its midpoint.
constexpr int halvingsAfterIsolation = 3;
// Width, relative to ||T||, within which Sturm counts cannot place an
// eigenvalue: a few rounding errors of the recurrence.
constexpr double confirmWidth = 4.0 * ulp;
// Rayleigh-quotient iterations per vector before giving up.
constexpr int maxIterations = 8;
// Largest k the persymmetric solver handles itself (the work space is laid
// out for it); larger k go to the general solver.
constexpr std::int32_t maxPairs = 16;

std::size_t count_of(std::int32_t v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

// Rows of the longer half-problem: ceil(n/2).
std::size_t half_rows(std::int32_t n) { return (count_of(n) + 1) / 2; }

// Lanes of the vector iteration for k pairs: the power of two that holds
// min(k, maxVectorLanes).
int vector_lanes(std::int32_t k) {
  return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::clamp(k, 1, maxVectorLanes))));
}

// The two half-problems, scaled by a power of two so that their largest
// entry lies in [1/2, 1). Rows 1..M-1 are shared (1-based accessors below);
// row M belongs to one half: diagonal last[h] and coupling to row M-1
// lastE[h] (h = 0 symmetric, 1 antisymmetric). For odd n the antisymmetric
// problem has only M-1 rows (antiRows = M-1): its row M is a decoupled pad.
struct HalfPair {
  std::int32_t rows = 0;      // M
  std::int32_t symRows = 0;   // order of the symmetric problem (M)
  std::int32_t antiRows = 0;  // order of the antisymmetric problem (M or M-1)
  const double* d = nullptr;  // d(1..M-1)
  const double* e = nullptr;  // e(2..M-1), e(1) = 0
  const double* e2 = nullptr; // e(i)^2, e2(1) = 0
  double last[2] = {0.0, 0.0};
  double lastE[2] = {0.0, 0.0};
  double lastE2[2] = {0.0, 0.0};
  double scale = 1.0;   // the power of two the matrix was multiplied by
  double norm = 0.0;    // max(|Gershgorin bounds|) of the scaled matrix
  double lower = 0.0;   // widened Gershgorin interval of the scaled matrix
  double upper = 0.0;

  double D(std::int32_t i) const { return d[i - 1]; }
  double E(std::int32_t i) const { return e[i - 1]; }
  double E2(std::int32_t i) const { return e2[i - 1]; }
};

// Whether d, e describe a persymmetric matrix exactly.
bool is_persymmetric(std::int32_t n, std::span<const double> d, std::span<const double> e) {
  auto D = [&](std::int32_t i) { return d[static_cast<std::size_t>(i - 1)]; };
  auto E = [&](std::int32_t i) { return e[static_cast<std::size_t>(i - 1)]; };
  for (std::int32_t i = 1; i <= n / 2; ++i) {
    if (D(i) != D(n + 1 - i)) return false;
  }
  for (std::int32_t i = 2; i <= n / 2 + 1; ++i) {
    if (E(i) != E(n + 2 - i)) return false;
  }
  return true;
}

// Builds the half-problems of T (order n >= 1) into work: d, e, e2 of
// M entries each.
HalfPair build_halves(std::int32_t n, std::span<const double> d, std::span<const double> e, double* work) {
  auto D = [&](std::int32_t i) { return d[static_cast<std::size_t>(i - 1)]; };
  auto E = [&](std::int32_t i) { return i == 1 ? 0.0 : e[static_cast<std::size_t>(i - 1)]; };
  HalfPair h;
  const std::int32_t m = n / 2;
  h.rows = static_cast<std::int32_t>(half_rows(n));
  h.symRows = h.rows;
  h.antiRows = h.rows;

  // Scale: the power of two that brings max |d(i)|, |e(i)| into [1/2, 1).
  // Multiplying by a power of two is exact, so the scaled problem has the
  // same eigenvectors and eigenvalues scaled exactly.
  double largest = 0.0;
  double gl = std::numeric_limits<double>::infinity();
  double gu = -gl;
  for (std::int32_t i = 1; i <= n; ++i) {
    largest = std::max({largest, std::abs(D(i)), std::abs(E(i))});
    const double radius = std::abs(E(i)) + (i < n ? std::abs(E(i + 1)) : 0.0);
    gl = std::min(gl, D(i) - radius);
    gu = std::max(gu, D(i) + radius);
  }
  int exponent = 0;
  if (largest > 0.0 && std::isfinite(largest)) std::frexp(largest, &exponent);
  h.scale = std::ldexp(1.0, -exponent);

  double* hd = work;
  double* he = work + h.rows;
  double* he2 = work + 2 * h.rows;
  auto at = [](double* a, std::int32_t i) -> double& { return a[i - 1]; };
  for (std::int32_t i = 1; i < h.rows; ++i) {
    at(hd, i) = h.scale * D(i);
    at(he, i) = h.scale * E(i);
    at(he2, i) = at(he, i) * at(he, i);
  }
  if (n % 2 == 0) {
    // Row m of both halves: d(m) +- e(m+1), coupled to row m-1 by e(m).
    const double dm = h.scale * D(m);
    const double em1 = h.scale * E(m + 1);
    const double em = m >= 2 ? h.scale * E(m) : 0.0;
    h.last[0] = dm + em1;
    h.last[1] = dm - em1;
    h.lastE[0] = h.lastE[1] = em;
  } else {
    // Middle row c = m+1 of the symmetric half, coupled by sqrt(2) e(m+1);
    // the antisymmetric half ends at row m (row M is a decoupled pad).
    const double em1 = m >= 1 ? h.scale * E(m + 1) : 0.0;
    h.last[0] = h.scale * D(m + 1);
    h.lastE[0] = std::numbers::sqrt2 * em1;
    h.last[1] = 1.0;
    h.lastE[1] = 0.0;
    h.antiRows = m;
  }
  for (int s = 0; s < 2; ++s) h.lastE2[s] = h.lastE[s] * h.lastE[s];
  if (n % 2 == 1 && m >= 1) {
    // 2 e(m+1)^2 directly, rather than the square of the rounded sqrt(2) e(m+1).
    const double em1 = h.scale * E(m + 1);
    h.lastE2[0] = 2.0 * (em1 * em1);
  }
  h.d = hd;
  h.e = he;
  h.e2 = he2;

  gl *= h.scale;
  gu *= h.scale;
  h.norm = std::max(std::abs(gl), std::abs(gu));
  const double widen = fudge * h.norm * ulp * n + fudge * 2.0 * pivmin;
  h.lower = gl - widen;
  h.upper = gu + widen;
  return h;
}

// Sturm counts of both halves at countLanes shifts x: sym[l] and anti[l]
// receive the number of eigenvalues of each half below x[l]. Kahan's
// recurrence q(i) = (d(i) - x) - e(i)^2 / q(i-1), q(0) = 1, counts the
// negative q(i); a |q(i)| below pivmin is replaced by -pivmin (LAPACK
// dlaebz). The shared rows give the same q for both halves.
VARNELO_LANE_KERNEL
void sturm_counts(const HalfPair& h, const double (&x)[countLanes], std::int32_t (&sym)[countLanes],
                  std::int32_t (&anti)[countLanes]) {
  double q[countLanes];
  double negatives[countLanes];
  for (int l = 0; l < countLanes; ++l) {
    q[l] = 1.0;
    negatives[l] = 0.0;
  }
  const std::int32_t shared = h.rows - 1;
  for (std::int32_t i = 1; i <= shared; ++i) {
    const double di = h.D(i);
    const double e2i = h.E2(i);
    #pragma omp simd
    for (int l = 0; l < countLanes; ++l) {
      double t = (di - x[l]) - e2i / q[l];
      t = std::abs(t) < pivmin ? -pivmin : t;
      negatives[l] += t < 0.0 ? 1.0 : 0.0;
      q[l] = t;
    }
  }
  for (int l = 0; l < countLanes; ++l) {
    const std::int32_t common = static_cast<std::int32_t>(negatives[l]);
    double ts = (h.last[0] - x[l]) - h.lastE2[0] / q[l];
    ts = std::abs(ts) < pivmin ? -pivmin : ts;
    sym[l] = common + (ts < 0.0 ? 1 : 0);
    anti[l] = common;
    if (h.antiRows == h.rows) {
      double ta = (h.last[1] - x[l]) - h.lastE2[1] / q[l];
      ta = std::abs(ta) < pivmin ? -pivmin : ta;
      anti[l] += ta < 0.0 ? 1 : 0;
    }
  }
}

// The bracket of the j-th smallest eigenvalue of T: it lies in [lo, hi),
// with `below` eigenvalues of T below lo (symBelow of them symmetric) and
// `upTo` below hi (symUpTo symmetric).
struct Bracket {
  double lo = 0.0;
  double hi = 0.0;
  std::int32_t below = 0;
  std::int32_t symBelow = 0;
  std::int32_t upTo = 0;
  std::int32_t symUpTo = 0;
  double isolatedWidth = 0.0;  // width when it first held one eigenvalue, 0 before
};

// Narrows the brackets of the k smallest eigenvalues (k <= maxPairs) until
// each holds one eigenvalue and has been halved halvingsAfterIsolation more
// times, or is as narrow as the counts can resolve. Each pass counts at
// countLanes points: near the lower Gershgorin bound, where the smallest
// eigenvalues of a matrix usually sit far closer than its whole spread, the
// points are spaced geometrically from that bound; elsewhere evenly.
// Every count narrows every bracket it falls in.
void multisect(const HalfPair& h, std::int32_t k, Bracket* b) {
  const std::int32_t n = h.symRows + h.antiRows;
  for (std::int32_t j = 0; j < k; ++j) b[j] = {h.lower, h.upper, 0, 0, n, h.symRows, 0.0};
  const double floorWidth = 4.0 * ulp * h.norm + 4.0 * pivmin;
  // Exponent range of the geometric points: from the whole interval down to
  // the resolution of the counts.
  const double spanExponents = std::log2(std::max((h.upper - h.lower) / floorWidth, 2.0));

  for (int pass = 0; pass < 4096; ++pass) {
    // Groups of equal brackets that still need narrowing.
    struct Group {
      std::int32_t first;
      double lo;
      double hi;
    };
    Group groups[maxPairs];
    int active = 0;
    for (std::int32_t j = 0; j < k; ++j) {
      if (j > 0 && b[j].lo == b[j - 1].lo && b[j].hi == b[j - 1].hi) continue;
      const double width = b[j].hi - b[j].lo;
      const bool single = b[j].upTo - b[j].below == 1;
      const bool done = width <= floorWidth ||
                        (single && b[j].isolatedWidth > 0.0 &&
                         width <= std::ldexp(b[j].isolatedWidth, -halvingsAfterIsolation));
      if (!done) groups[active++] = {j, b[j].lo, b[j].hi};
    }
    if (active == 0) return;

    double x[countLanes];
    int lane = 0;
    for (int g = 0; g < active && lane < countLanes; ++g) {
      const int share = countLanes / active + (g < countLanes % active ? 1 : 0);
      const int q = std::max(share, 1);
      const double lo = groups[g].lo;
      const double width = groups[g].hi - lo;
      const bool geometric = lo == h.lower && width > std::ldexp(floorWidth, q + 1);
      for (int i = 1; i <= q && lane < countLanes; ++i) {
        if (geometric) {
          const double exponents = std::min(spanExponents, std::log2(width / floorWidth));
          x[lane++] = lo + width * std::exp2(-exponents * (q + 1 - i) / (q + 1));
        } else {
          x[lane++] = lo + width * i / (q + 1);
        }
      }
    }
    for (; lane < countLanes; ++lane) x[lane] = x[0];

    std::int32_t sym[countLanes];
    std::int32_t anti[countLanes];
    sturm_counts(h, x, sym, anti);
    for (int l = 0; l < countLanes; ++l) {
      const std::int32_t c = sym[l] + anti[l];
      for (std::int32_t j = 0; j < k; ++j) {
        // Eigenvalue j+1 lies below x[l] when c >= j+1.
        if (c >= j + 1 && x[l] < b[j].hi) {
          b[j].hi = x[l];
          b[j].upTo = c;
          b[j].symUpTo = sym[l];
        } else if (c < j + 1 && x[l] > b[j].lo) {
          b[j].lo = x[l];
          b[j].below = c;
          b[j].symBelow = sym[l];
        }
      }
    }
    for (std::int32_t j = 0; j < k; ++j) {
      if (b[j].isolatedWidth == 0.0 && b[j].upTo - b[j].below == 1) b[j].isolatedWidth = b[j].hi - b[j].lo;
    }
  }
}

// One eigenvector to iterate: its place among the k pairs, its half
// (0 symmetric, 1 antisymmetric) and its eigenvalue's bracket.
struct VectorTask {
  std::int32_t pair = 0;   // 0-based index into w and the columns of z
  int half = 0;
  std::int32_t index = 0;  // 1-based place of the eigenvalue in its half's spectrum
  double lo = 0.0;
  double hi = 0.0;
};

// How a vector lane ended: not settled, accepted, or accepted with its
// eigenvalue at the very edge of its bracket, so that which eigenvalue it
// found is to be confirmed by Sturm counts.
enum class LaneEnd : std::uint8_t { open, accepted, confirm };

// The vector iteration below works on L lanes at once, each lane one vector
// on its own half-problem, the lanes interleaved: row i of lane l is
// a[(i-1) L + l] of an M x L block.
template <int L>
[[gnu::always_inline]] inline double* lane_row(double* a, std::int32_t i) {
  return a + static_cast<std::size_t>(i - 1) * L;
}
template <int L>
[[gnu::always_inline]] inline const double* lane_row(const double* a, std::int32_t i) {
  return a + static_cast<std::size_t>(i - 1) * L;
}

// What the L lanes carry from one step of the iteration to the next.
template <int L>
struct VectorLanes {
  double sigma[L];  // shift of the next solve, inside the lane's bracket
  double lastD[L];  // diagonal of row M of the lane's half
  double lastE[L];  // coupling of row M to row M-1 in the lane's half
  bool pad[L];      // row M is the decoupled pad (odd n, antisymmetric half)
  double scale[L];  // 1/||v|| of the iterate the next solve starts from
  double norm2[L];  // ||y||^2 of the last solve's result y
  double yty[L];    // y^T T_h y of the last solve's result

  // Diagonal of row i, and coupling of row i to row i-1 (0 for row 1), of
  // lane l's half: rows 1..M-1 are shared, row M is the lane's own.
  [[gnu::always_inline]] double diag(const HalfPair& h, std::int32_t i, int l) const {
    return i == h.rows ? lastD[l] : h.d[i - 1];
  }
  [[gnu::always_inline]] double above(const HalfPair& h, std::int32_t i, int l) const {
    return i == 1 ? 0.0 : (i == h.rows ? lastE[l] : h.e[i - 1]);
  }
};

// First shifts and lane states. Lane l < used iterates tasks[l]; the lanes
// past `used` repeat the last task and start as accepted, so they are never
// checked. In: tasks[0..used-1]. Out: s.sigma (bracket midpoints), lastD,
// lastE, pad; rho[l] = sigma, radius[l] = 0, end[l] (open, or accepted for
// the spare lanes).
template <int L>
[[gnu::always_inline]] inline void start_lanes(const HalfPair& h, const VectorTask* tasks, int used,
                                               VectorLanes<L>& s, double (&rho)[L], double (&radius)[L],
                                               LaneEnd (&end)[L]) {
  for (int l = 0; l < L; ++l) {
    const VectorTask& t = tasks[std::min(l, used - 1)];
    s.sigma[l] = 0.5 * (t.lo + t.hi);
    s.lastD[l] = h.last[t.half];
    s.lastE[l] = h.lastE[t.half];
    s.pad[l] = t.half == 1 && h.antiRows < h.rows;
    end[l] = l >= used ? LaneEnd::accepted : LaneEnd::open;
    rho[l] = s.sigma[l];
    radius[l] = 0.0;
  }
}

// Start vector: u(i), i = 1..M, from a fixed linear congruential sequence
// state' = 6364136223846793005 state + 1442695040888963407 (mod 2^64, Knuth's
// MMIX constants), its top 53 bits mapped to (-1, 1); the same u in every
// lane, with 0 in a pad row. Deterministic, so results and signs repeat.
// Out: v (M x L block), s.scale[l] = 1/||v_l||.
template <int L>
[[gnu::always_inline]] inline void start_vector(std::int32_t M, VectorLanes<L>& s, double* __restrict v) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  double sum[L] = {};
  for (std::int32_t i = 1; i <= M; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double u = static_cast<double>(state >> 11) * 0x1.0p-53 * 2.0 - 1.0;
    double* vi = lane_row<L>(v, i);
    for (int l = 0; l < L; ++l) {
      vi[l] = (i == M && s.pad[l]) ? 0.0 : u;
      sum[l] += vi[l] * vi[l];
    }
  }
  for (int l = 0; l < L; ++l) s.scale[l] = 1.0 / std::sqrt(sum[l]);
}

// Forward sweep of the solve (T_h - sigma I) y = v scale: the factorisation
// T_h - sigma I = L D L^T without pivoting and the solve L z = v scale,
//   D(1) = d(1) - sigma,  l(i) = e(i)/D(i-1),  D(i) = (d(i) - sigma) - l(i) e(i),
//   z(i) = v(i) scale - l(i) z(i-1),
// with pivots smaller than pivotFloor = ulp ||T|| raised to that size with
// their sign (as LAPACK dlagts perturbs them). In: v, s.sigma, s.scale.
// Out: v holds z, r holds 1/D(i) (both M x L blocks).
template <int L>
[[gnu::always_inline]] inline void forward_sweep(const HalfPair& h, const VectorLanes<L>& s, double pivotFloor,
                                                 double* __restrict v, double* __restrict r) {
  const std::int32_t M = h.rows;
  const double* __restrict hd = h.d;
  const double* __restrict he = h.e;
  double piv[L];
  double zp[L];
  for (int l = 0; l < L; ++l) {
    piv[l] = 0.0;
    zp[l] = 0.0;
  }
  for (std::int32_t i = 1; i < M; ++i) {
    const double di = hd[i - 1];
    const double ei = he[i - 1];
    double* __restrict vi = lane_row<L>(v, i);
    double* __restrict ri = lane_row<L>(r, i);
    #pragma omp simd
    for (int l = 0; l < L; ++l) {
      const double li = ei * piv[l];
      double p = (di - s.sigma[l]) - li * ei;
      p = std::abs(p) < pivotFloor ? std::copysign(pivotFloor, p) : p;
      const double zi = vi[l] * s.scale[l] - li * zp[l];
      piv[l] = 1.0 / p;
      ri[l] = piv[l];
      vi[l] = zi;
      zp[l] = zi;
    }
  }
  double* vm = lane_row<L>(v, M);
  double* rm = lane_row<L>(r, M);
  for (int l = 0; l < L; ++l) {
    const double li = s.lastE[l] * piv[l];
    double p = (s.lastD[l] - s.sigma[l]) - li * s.lastE[l];
    p = std::abs(p) < pivotFloor ? std::copysign(pivotFloor, p) : p;
    rm[l] = 1.0 / p;
    vm[l] = vm[l] * s.scale[l] - li * zp[l];
  }
}

// Backward sweep: L^T y = D^-1 z,
//   y(M) = z(M)/D(M),  y(i) = (z(i) - e(i+1) y(i+1))/D(i),
// forming (T_h y)(i+1) = e(i+1) y(i) + d(i+1) y(i+1) + e(i+2) y(i+2) as soon
// as y(i) is known, so that ||y||^2 and y^T T_h y come out of the same pass
// (sums from row M down to row 1). In: v = z and r = 1/D from the forward
// sweep. Out: v holds y; s.norm2 = ||y||^2, s.yty = y^T T_h y.
template <int L>
[[gnu::always_inline]] inline void backward_sweep(const HalfPair& h, VectorLanes<L>& s, double* __restrict v,
                                                  const double* __restrict r) {
  const std::int32_t M = h.rows;
  const double* __restrict hd = h.d;
  const double* __restrict he = h.e;
  double y2[L];  // y(i+2)
  double y1[L];  // y(i+1)
  for (int l = 0; l < L; ++l) {
    double* vm = lane_row<L>(v, M);
    y1[l] = vm[l] * lane_row<L>(r, M)[l];
    vm[l] = y1[l];
    y2[l] = 0.0;
    s.norm2[l] = y1[l] * y1[l];
    s.yty[l] = 0.0;
  }
  // Rows i = M-1 and M-2 touch the lane's own row M: done per lane.
  const std::int32_t plainFrom = M - 3;
  for (std::int32_t i = M - 1; i >= std::max(plainFrom + 1, 1); --i) {
    double* vi = lane_row<L>(v, i);
    const double* ri = lane_row<L>(r, i);
    for (int l = 0; l < L; ++l) {
      const double yi = (vi[l] - s.above(h, i + 1, l) * y1[l]) * ri[l];
      vi[l] = yi;
      const double below = i + 2 <= M ? s.above(h, i + 2, l) * y2[l] : 0.0;
      const double ty = s.diag(h, i + 1, l) * y1[l] + s.above(h, i + 1, l) * yi + below;
      s.yty[l] += y1[l] * ty;
      s.norm2[l] += yi * yi;
      y2[l] = y1[l];
      y1[l] = yi;
    }
  }
  for (std::int32_t i = plainFrom; i >= 1; --i) {
    const double en = he[i];       // e(i+1)
    const double enn = he[i + 1];  // e(i+2)
    const double dn = hd[i];       // d(i+1)
    double* __restrict vi = lane_row<L>(v, i);
    const double* __restrict ri = lane_row<L>(r, i);
    #pragma omp simd
    for (int l = 0; l < L; ++l) {
      const double yi = (vi[l] - en * y1[l]) * ri[l];
      vi[l] = yi;
      const double ty = dn * y1[l] + en * yi + enn * y2[l];
      s.yty[l] += y1[l] * ty;
      s.norm2[l] += yi * yi;
      y2[l] = y1[l];
      y1[l] = yi;
    }
  }
  // Row 1 of T_h y.
  for (int l = 0; l < L; ++l) {
    const double ty = s.diag(h, 1, l) * y1[l] + (M >= 2 ? s.above(h, 2, l) * y2[l] : 0.0);
    s.yty[l] += y1[l] * ty;
  }
}

// Residual sums of the check: with q = y^T T_h y / y^T y and
// r = T_h y - q y, summed over rows 1..M,
//   res2 = ||r||^2,  yr = y^T r.
// In: v = y from the backward sweep, s.norm2, s.yty. Out: q, res2, yr.
template <int L>
[[gnu::always_inline]] inline void residual_sums(const HalfPair& h, const VectorLanes<L>& s,
                                                 const double* __restrict v, double (&q)[L], double (&res2)[L],
                                                 double (&yr)[L]) {
  const std::int32_t M = h.rows;
  const double* __restrict hd = h.d;
  const double* __restrict he = h.e;
  for (int l = 0; l < L; ++l) {
    q[l] = s.yty[l] / s.norm2[l];
    res2[l] = 0.0;
    yr[l] = 0.0;
  }
  for (std::int32_t i = 1; i <= M; ++i) {
    const bool edge = i == 1 || i >= M - 1;
    const double* __restrict vi = lane_row<L>(v, i);
    if (!edge) {
      const double di = hd[i - 1];
      const double ei = he[i - 1];
      const double en = he[i];
      const double* __restrict vp = lane_row<L>(v, i - 1);
      const double* __restrict vn = lane_row<L>(v, i + 1);
      #pragma omp simd
      for (int l = 0; l < L; ++l) {
        const double ri = (di * vi[l] + ei * vp[l] + en * vn[l]) - q[l] * vi[l];
        res2[l] += ri * ri;
        yr[l] += vi[l] * ri;
      }
    } else {
      for (int l = 0; l < L; ++l) {
        double ty = s.diag(h, i, l) * vi[l];
        if (i > 1) ty += s.above(h, i, l) * lane_row<L>(v, i - 1)[l];
        if (i < M) ty += s.above(h, i + 1, l) * lane_row<L>(v, i + 1)[l];
        const double ri = ty - q[l] * vi[l];
        res2[l] += ri * ri;
        yr[l] += vi[l] * ri;
      }
    }
  }
}

// Expansion of an accepted half vector u = y_l / ||y_l|| (lane l of v, with
// unit = 1/||y_l||) to the unit eigenvector x of T in column t.pair of z
// (n values per column): for n = 2m,
//   x(i) = u(i)/sqrt(2),  x(n+1-i) = +-u(i)/sqrt(2),  i = 1..m,
// + for the symmetric half, - for the antisymmetric; for n = 2m+1 also the
// middle x(m+1) = u(m+1) (symmetric) or 0 (antisymmetric).
template <int L>
[[gnu::always_inline]] inline void expand_vector(const double* v, int l, double unit, const VectorTask& t, double* z,
                                                 std::int32_t n) {
  double* col = z + static_cast<std::size_t>(t.pair) * static_cast<std::size_t>(n);
  const double sign = t.half == 0 ? 1.0 : -1.0;
  const double half = unit * (0.5 * std::numbers::sqrt2);
  const std::int32_t m = n / 2;
  for (std::int32_t i = 1; i <= m; ++i) {
    const double xi = lane_row<L>(v, i)[l] * half;
    col[i - 1] = xi;
    col[n - i] = sign * xi;
  }
  if (n % 2 == 1) col[m] = t.half == 0 ? lane_row<L>(v, m + 1)[l] * unit : 0.0;
}

// Rayleigh-quotient inverse iteration on L vectors at once, each on its own
// half-problem (lanes as above): Rayleigh-quotient iteration (Parlett, The
// Symmetric Eigenvalue Problem, ch. 4) with the shift held inside the
// eigenvalue's bracket from multisection. Each step solves
// (T_h - sigma I) y = v / ||v|| (forward_sweep, backward_sweep), and the
// next shift is the Rayleigh quotient q = y^T T_h y / y^T y while it stays
// inside the bracket. From the second step on, the lanes still open are
// checked (residual_sums):
//   rho = q + y^T r / y^T y,   ||T_h y - rho y||^2 = ||r||^2 - (y^T r)^2 / y^T y
// removes the part of r along y that the rounding of the long sums in q
// leaves, and gives the Rayleigh quotient and the residual to the accuracy
// of the single products. A lane is accepted when the residual is below
// 8 ulp ||T|| (a few rounding errors of one row of T_h v) and rho lies
// inside the bracket by more than the residual, so that the vector belongs
// to the bracket's eigenvalue; or, marked for confirmation, when rho lies
// within the counts' resolution of the bracket's edge. An accepted lane is
// expanded to its column of z (expand_vector) and takes no further part.
// In: tasks[0..used-1], used <= L; v, r: M x L work blocks. Out: rho[l]
// (scaled problem), radius[l] (residual plus the counts' resolution),
// end[l] (open: did not settle within maxIterations), columns of z (n
// values each) of the accepted lanes.
template <int L>
VARNELO_LANE_KERNEL
void iterate_vectors(const HalfPair& h, const VectorTask* tasks, int used, double* __restrict v, double* __restrict r,
                     double (&rho)[L], double (&radius)[L], LaneEnd (&end)[L], double* z, std::int32_t n) {
  VectorLanes<L> s;
  start_lanes<L>(h, tasks, used, s, rho, radius, end);
  start_vector<L>(h.rows, s, v);
  const double pivotFloor = ulp * h.norm;
  const double tolerance = 8.0 * ulp * h.norm;

  for (int iteration = 1; iteration <= maxIterations; ++iteration) {
    forward_sweep<L>(h, s, pivotFloor, v, r);
    backward_sweep<L>(h, s, v, r);
    bool check = false;
    for (int l = 0; l < L; ++l) {
      s.scale[l] = 1.0 / std::sqrt(s.norm2[l]);
      const double q = s.yty[l] / s.norm2[l];
      if (q > tasks[std::min(l, used - 1)].lo && q < tasks[std::min(l, used - 1)].hi) s.sigma[l] = q;
      if (end[l] == LaneEnd::open && iteration >= 2) check = true;
    }
    if (!check) continue;

    double q[L];
    double res2[L];
    double yr[L];
    residual_sums<L>(h, s, v, q, res2, yr);
    bool all = true;
    for (int l = 0; l < L; ++l) {
      if (end[l] != LaneEnd::open) continue;
      const VectorTask& t = tasks[l];
      const double delta = yr[l] / s.norm2[l];
      const double rq = q[l] + delta;
      const double residual = std::sqrt(std::max(res2[l] - delta * yr[l], 0.0) / s.norm2[l]);
      const bool inside = rq > t.lo && rq < t.hi;
      // Within the counts' resolution of the bracket: the eigenvalue found
      // lies in the bracket (clear), or at its edge (to be confirmed).
      const double slack = residual + confirmWidth * h.norm;
      const bool clear = inside && rq - t.lo > residual && t.hi - rq > residual;
      const bool near = rq > t.lo - slack && rq < t.hi + slack;
      if (residual <= tolerance && (clear || near)) {
        end[l] = clear ? LaneEnd::accepted : LaneEnd::confirm;
        radius[l] = slack;
        rho[l] = rq;
        expand_vector<L>(v, l, s.scale[l], t, z, n);
        continue;
      }
      if (inside) s.sigma[l] = rq;
      all = false;
    }
    if (all) return;
  }
}

// Runs the vector iteration for `count` tasks with lane width L, and
// confirms the edge cases: eigenvalue number `index` of the lane's half
// must be the only one of that half within radius of rho.
template <int L>
bool solve_vectors(const HalfPair& h, const VectorTask* tasks, std::int32_t count, double* lanes,
                   std::span<double> w, std::span<double> z, std::int32_t n) {
  const std::size_t M = static_cast<std::size_t>(h.rows);
  double* v = lanes;
  double* r = lanes + M * L;
  for (std::int32_t first = 0; first < count; first += L) {
    const int used = static_cast<int>(std::min<std::int32_t>(L, count - first));
    double rho[L];
    double radius[L];
    LaneEnd end[L];
    iterate_vectors<L>(h, tasks + first, used, v, r, rho, radius, end, z.data(), n);
    for (int l = 0; l < used; ++l) {
      const VectorTask& t = tasks[first + l];
      if (end[l] == LaneEnd::open) return false;
      if (end[l] == LaneEnd::confirm) {
        double x[countLanes];
        for (int c = 0; c < countLanes; ++c) x[c] = c % 2 == 0 ? rho[l] - radius[l] : rho[l] + radius[l];
        std::int32_t sym[countLanes];
        std::int32_t anti[countLanes];
        sturm_counts(h, x, sym, anti);
        const std::int32_t below = t.half == 0 ? sym[0] : anti[0];
        const std::int32_t upTo = t.half == 0 ? sym[1] : anti[1];
        if (below != t.index - 1 || upTo != t.index) return false;
      }
      w[static_cast<std::size_t>(t.pair)] = rho[l] / h.scale;
    }
  }
  return true;
}

}  // namespace

namespace tridiagonal_detail {

// Doubles: the half-problems' d, e, e^2 (3 M), and per vector lane the
// iterate and the reciprocal pivots (2 M each), M = ceil(n/2).
std::size_t persymmetric_work_size(std::int32_t n, std::int32_t k) {
  const std::size_t M = half_rows(n);
  return 3 * M + 2 * M * static_cast<std::size_t>(vector_lanes(k));
}
// Integers: the permutation of the final sort (k).
std::size_t persymmetric_iwork_size(std::int32_t /*n*/, std::int32_t k) { return count_of(k); }

}  // namespace tridiagonal_detail

// Falls back to the general solver (same results to rounding) when the
// matrix is not exactly persymmetric, when k > 16, and when the fast path
// cannot vouch for a vector: two eigenvalues of one half that the counts
// cannot separate, or an iteration that does not settle.
EigenReport smallest_eigenpairs_persymmetric(std::int32_t n, std::span<const double> d, std::span<const double> e,
                                             std::int32_t k, std::span<double> w, std::span<double> z,
                                             std::span<double> work, std::span<std::int32_t> iwork) {
  using namespace tridiagonal_detail;
  if (const std::int32_t refused = refused_order_or_count(n, k); refused != 0) {
    return {EigenStatus::badArgument, refused};
  }
  if (const EigenReport spans = check_spans(n, d, e, k, w, z, work, iwork); spans.status != EigenStatus::ok) {
    return spans;
  }
  if (k == 0) return {};
  if (k > maxPairs || !is_persymmetric(n, d, e)) return smallest_eigenpairs(n, d, e, k, w, z, work, iwork);

  const HalfPair h = build_halves(n, d, e, work.data());
  Bracket brackets[maxPairs];
  multisect(h, k, brackets);

  // Each eigenvalue's half: the half whose count rises across its bracket.
  // Two eigenvalues of one half in one unresolved bracket would need their
  // vectors orthogonalised: left to the general solver.
  VectorTask tasks[maxPairs];
  for (std::int32_t j = 0; j < k; ++j) {
    const Bracket& b = brackets[j];
    const std::int32_t symIn = b.symUpTo - b.symBelow;
    const std::int32_t antiIn = (b.upTo - b.below) - symIn;
    if (symIn > 1 || antiIn > 1 || symIn + antiIn < 1) return smallest_eigenpairs(n, d, e, k, w, z, work, iwork);
    // Within the bracket, eigenvalue below+1 is taken symmetric when the
    // symmetric half has one there, the next antisymmetric.
    const std::int32_t position = j + 1 - b.below;
    const int half = (symIn == 1 && position == 1) ? 0 : 1;
    if (half == 1 && antiIn == 0) return smallest_eigenpairs(n, d, e, k, w, z, work, iwork);
    const std::int32_t index = half == 0 ? b.symBelow + 1 : (b.below - b.symBelow) + 1;
    tasks[j] = {j, half, index, b.lo, b.hi};
  }

  double* lanes = work.data() + 3 * static_cast<std::size_t>(h.rows);
  bool ok = false;
  switch (vector_lanes(k)) {
    case 1: ok = solve_vectors<1>(h, tasks, k, lanes, w, z, n); break;
    case 2: ok = solve_vectors<2>(h, tasks, k, lanes, w, z, n); break;
    case 4: ok = solve_vectors<4>(h, tasks, k, lanes, w, z, n); break;
    default: ok = solve_vectors<8>(h, tasks, k, lanes, w, z, n); break;
  }
  if (!ok) return smallest_eigenpairs(n, d, e, k, w, z, work, iwork);
  // Rounding may order the two members of an unresolved pair either way.
  sort_pairs(n, k, w, z, iwork);
  return {};
}

}  // namespace varnelo
