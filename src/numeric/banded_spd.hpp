// Symmetric positive definite banded systems A x = b, by the banded
// Cholesky factorisation of LAPACK (dpbtrf, dpbtrs).
#pragma once

#include <cstdint>
#include <span>

namespace varnelo {

// A = L L^T for the n x n symmetric positive definite matrix A with kd
// sub-diagonals (and as many super-diagonals), LAPACK dpbtrf, uplo 'L'.
// In/out: ab, (kd+1) n numbers, the lower band column by column:
//   A(j+d, j) = ab[d + (j-1)(kd+1)], d = 0..kd, j = 1..n (entries past row n
//   unused); on return it holds L in the same layout.
// Returns LAPACK's info: 0; i > 0 when the leading minor of order i is not
// positive definite; -i when argument i of dpbtrf is refused (n < 0,
// kd < 0, or ab too short).
std::int32_t banded_spd_factor(std::int32_t n, std::int32_t kd, std::span<double> ab);

// Solves A x = b with the factor L from banded_spd_factor (LAPACK dpbtrs,
// uplo 'L'): b, n numbers, the right-hand side in, x out. Returns LAPACK's
// info: 0, or -i when argument i of dpbtrs is refused (spans too short).
std::int32_t banded_spd_solve(std::int32_t n, std::int32_t kd, std::span<const double> ab, std::span<double> b);

}  // namespace varnelo
