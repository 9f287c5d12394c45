// Selected eigenpairs of real symmetric tridiagonal matrices: the solver
// behind the Slepian tapers.
#pragma once

#include <cstdint>
#include <span>

namespace varnelo {

// How an eigen-solve ended.
enum class EigenStatus : std::uint8_t {
  ok,
  badArgument,    // an argument was refused: `detail` is LAPACK dstebz's argument number
                  // (3: n < 0; 7: k outside min(n, 1)..n), or minus this call's argument
                  // position for an array shorter than n and k need (-2 d, -3 e, -5 w,
                  // -6 z, -7 work, -8 iwork)
  notConverged,   // eigenvector `detail` (1-based, ascending order) did not converge
  notSeparated,   // the wanted eigenvalues could not be told apart (dstebz's INFO, or
                  // the count it found when that differs from k, in `detail`)
};

struct EigenReport {
  EigenStatus status = EigenStatus::ok;
  std::int32_t detail = 0;
};

// Doubles of work space that the solvers below need for order n and k pairs.
std::size_t tridiagonal_work_size(std::int32_t n, std::int32_t k);
// 32-bit integers of work space for order n and k pairs.
std::size_t tridiagonal_iwork_size(std::int32_t n, std::int32_t k);

// The k smallest eigenvalues of the symmetric tridiagonal matrix of order n
// with diagonal d(1..n) and subdiagonal e(2..n) (e(i) couples rows i-1 and
// i; e(1) is not read), in ascending order in w(1..k), and their
// eigenvectors of unit Euclidean length, column r of z (stride n) for w(r).
// Arrays are passed as spans of their first element (d[0] is d(1)).
// No allocation: `work` and `iwork` hold at least the sizes above.
// Eigenvalues are bisected to an absolute tolerance of 1.0e-13 (the 32-bit
// constant, widened) with LAPACK dstebz, the vectors come from dstein.
EigenReport smallest_eigenpairs(std::int32_t n, std::span<const double> d, std::span<const double> e,
                                std::int32_t k, std::span<double> w, std::span<double> z,
                                std::span<double> work, std::span<std::int32_t> iwork);

// The same for a persymmetric matrix (d(i) = d(n+1-i), e(i) = e(n+2-i)),
// such as the Slepian matrix: the symmetric and antisymmetric eigenvectors
// come from two half-size problems, by Sturm-count multisection and
// Rayleigh-quotient inverse iteration. Same contract and, to rounding, the
// same results as above (eigenvalues to within the bisection tolerance,
// vectors up to sign; the vectors of a double eigenvalue are one symmetric
// and one antisymmetric). Deterministic to the bit. Handed to the solver
// above when the matrix is not exactly persymmetric, when k > 16, or when
// it cannot vouch for a vector itself (eigenvalues of one half that the
// counts cannot separate, an iteration that does not settle).
EigenReport smallest_eigenpairs_persymmetric(std::int32_t n, std::span<const double> d,
                                             std::span<const double> e, std::int32_t k,
                                             std::span<double> w, std::span<double> z,
                                             std::span<double> work, std::span<std::int32_t> iwork);

}  // namespace varnelo
