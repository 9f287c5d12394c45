// The k smallest eigenpairs of a symmetric tridiagonal matrix by LAPACK's
// bisection (dstebz) and inverse iteration (dstein), and the work-space sizes
// of both solvers.
#include "numeric/tridiagonal.hpp"

#include <algorithm>
#include <cstddef>

#include "numeric/lapack_errors.hpp"
#include "numeric/tridiagonal_internal.hpp"

extern "C" {
// LAPACK DSTEBZ: selected eigenvalues of a symmetric tridiagonal matrix by
// bisection (Kahan's Sturm count). The two trailing lengths are the hidden
// lengths of the character arguments RANGE and ORDER.
void dstebz_(const char* range, const char* order, const int* n, const double* vl, const double* vu,
             const int* il, const int* iu, const double* abstol, const double* d, const double* e, int* m,
             int* nsplit, double* w, int* iblock, int* isplit, double* work, int* iwork, int* info,
             std::size_t range_len, std::size_t order_len);
// LAPACK DSTEIN: eigenvectors of a symmetric tridiagonal matrix for given
// eigenvalues by inverse iteration, with the block numbers and split points
// that DSTEBZ returns.
void dstein_(const int* n, const double* d, const double* e, const int* m, const double* w, const int* iblock,
             const int* isplit, double* z, const int* ldz, double* work, int* iwork, int* ifail, int* info);
}

namespace varnelo {

namespace {

// Absolute tolerance of the bisection: the 32-bit constant 1.0e-13 widened
// to 64 bits, the value the taper computation has always used.
constexpr double bisectionTolerance = 9.9999998245167e-14;

std::size_t count_of(std::int32_t v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

}  // namespace

namespace tridiagonal_detail {

// Doubles and integers of the bisection + inverse iteration path: all n
// eigenvalue slots of dstebz (it may report more than k when eigenvalues
// tie), dstein's 5n work; dstebz's block numbers, split points and 3n
// integers, dstein's failure list (k) and the sort permutation (k).
std::size_t lapack_work_size(std::int32_t n, std::int32_t /*k*/) { return 6 * count_of(n); }
std::size_t lapack_iwork_size(std::int32_t n, std::int32_t k) { return 5 * count_of(n) + 2 * count_of(k); }

std::int32_t refused_order_or_count(std::int32_t n, std::int32_t k) {
  // dstebz's own checks for RANGE = 'I', IL = 1, IU = k: N (argument 3) must
  // not be negative, and IU (argument 7) must lie in min(N, 1) .. N.
  if (n < 0) return 3;
  if (k < std::min(n, 1) || k > n) return 7;
  return 0;
}

EigenReport check_spans(std::int32_t n, std::span<const double> d, std::span<const double> e, std::int32_t k,
                        std::span<double> w, std::span<double> z, std::span<double> work,
                        std::span<std::int32_t> iwork) {
  const std::size_t nn = count_of(n);
  const std::size_t kk = count_of(k);
  if (d.size() < nn) return {EigenStatus::badArgument, -2};
  if (e.size() < nn) return {EigenStatus::badArgument, -3};
  if (w.size() < kk) return {EigenStatus::badArgument, -5};
  if (z.size() < nn * kk) return {EigenStatus::badArgument, -6};
  if (work.size() < tridiagonal_work_size(n, k)) return {EigenStatus::badArgument, -7};
  if (iwork.size() < tridiagonal_iwork_size(n, k)) return {EigenStatus::badArgument, -8};
  return {};
}

void sort_pairs(std::int32_t n, std::int32_t k, std::span<double> w, std::span<double> z,
                std::span<std::int32_t> perm) {
  // Insertion sort of w(1..k) ascending, carrying the columns of z along
  // (swapped in place) and the original positions in perm.
  const std::size_t nn = count_of(n);
  auto col = [&](std::size_t r) { return z.subspan((r - 1) * nn, nn); };
  for (std::size_t r = 1; r <= count_of(k); ++r) perm[r - 1] = static_cast<std::int32_t>(r);
  for (std::size_t r = 2; r <= count_of(k); ++r) {
    for (std::size_t s = r; s >= 2 && w[s - 1] < w[s - 2]; --s) {
      std::swap(w[s - 1], w[s - 2]);
      std::swap(perm[s - 1], perm[s - 2]);
      std::swap_ranges(col(s).begin(), col(s).end(), col(s - 1).begin());
    }
  }
}

}  // namespace tridiagonal_detail

std::size_t tridiagonal_work_size(std::int32_t n, std::int32_t k) {
  return std::max(tridiagonal_detail::lapack_work_size(n, k), tridiagonal_detail::persymmetric_work_size(n, k));
}

std::size_t tridiagonal_iwork_size(std::int32_t n, std::int32_t k) {
  return std::max(tridiagonal_detail::lapack_iwork_size(n, k), tridiagonal_detail::persymmetric_iwork_size(n, k));
}

EigenReport smallest_eigenpairs(std::int32_t n, std::span<const double> d, std::span<const double> e,
                                std::int32_t k, std::span<double> w, std::span<double> z,
                                std::span<double> work, std::span<std::int32_t> iwork) {
  using namespace tridiagonal_detail;
  // Sizes are checked only for an order and count that dstebz accepts; the
  // others go to dstebz unread, and it refuses them through INFO.
  if (refused_order_or_count(n, k) == 0) {
    const EigenReport spans = check_spans(n, d, e, k, w, z, work, iwork);
    if (spans.status != EigenStatus::ok) return spans;
  }
  const std::size_t nn = count_of(n);
  const std::size_t kk = count_of(k);
  // Work layout: doubles wall(n) | dstein work(5n); integers iblock(n) |
  // isplit(n) | dstebz iwork(3n) | ifail(k) | perm(k).
  double* wall = work.data();
  double* lapack_work = work.data() + nn;
  int* iblock = iwork.data();
  int* isplit = iwork.data() + nn;
  int* stebz_iwork = iwork.data() + 2 * nn;
  int* ifail = iwork.data() + 5 * nn;
  const std::span<std::int32_t> perm = iwork.subspan(std::min(iwork.size(), 5 * nn + kk));

  const char range = 'I';
  const char order = 'B';  // by block: the order dstein expects
  const double vl = 0.0;
  const double vu = 0.0;
  const int il = 1;
  const int iu = k;
  const double abstol = bisectionTolerance;
  // e(2..n) is LAPACK's off-diagonal E(1..n-1).
  const double* off = nn > 0 ? e.data() + 1 : e.data();
  int m = 0;
  int nsplit = 0;
  int info = 0;
  dstebz_(&range, &order, &n, &vl, &vu, &il, &iu, &abstol, d.data(), off, &m, &nsplit, wall, iblock, isplit,
          lapack_work, stebz_iwork, &info, 1, 1);
  if (info < 0) return {EigenStatus::badArgument, lapack_refused_argument(info)};
  if (info > 0) return {EigenStatus::notSeparated, info};
  if (m != k) return {EigenStatus::notSeparated, m};
  if (kk == 0) return {};

  const int ldz = n;
  dstein_(&n, d.data(), off, &m, wall, iblock, isplit, z.data(), &ldz, lapack_work, stebz_iwork, ifail, &info);
  if (info < 0) return {EigenStatus::badArgument, lapack_refused_argument(info)};

  std::copy(wall, wall + kk, w.begin());
  sort_pairs(n, k, w, z, perm);
  if (info > 0) {
    // ifail(1..info) lists the unconverged vectors in dstebz's order; report
    // the first of them in ascending order.
    std::int32_t first = k + 1;
    for (std::size_t r = 1; r <= kk; ++r) {
      for (int f = 0; f < info; ++f) {
        if (perm[r - 1] == ifail[f]) first = std::min(first, static_cast<std::int32_t>(r));
      }
    }
    return {EigenStatus::notConverged, first};
  }
  return {};
}

}  // namespace varnelo
