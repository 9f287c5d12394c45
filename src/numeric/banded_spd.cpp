// Banded symmetric positive definite factorisation and solves on LAPACK's
// dpbtrf and dpbtrs.
#include "numeric/banded_spd.hpp"

#include <cstddef>

#include "numeric/lapack_errors.hpp"

extern "C" {
// LAPACK, Fortran calling convention (gfortran passes the length of the
// character argument after the others).
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info,
             std::size_t uplo_length);
void dpbtrs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const double* ab, const int* ldab,
             double* b, const int* ldb, int* info, std::size_t uplo_length);
}

namespace varnelo {

namespace {

// The band's length for n columns of kd + 1 numbers.
std::size_t band_size(std::int32_t n, std::int32_t kd) {
  return static_cast<std::size_t>(kd + 1) * static_cast<std::size_t>(n);
}

}  // namespace

std::int32_t banded_spd_factor(std::int32_t n, std::int32_t kd, std::span<double> ab) {
  // The checks LAPACK cannot make, the span's length, reported as the
  // argument number of ab (4th).
  if (n < 0) return -2;
  if (kd < 0) return -3;
  if (ab.size() < band_size(n, kd)) return -4;
  if (n == 0) return 0;
  const int ldab = kd + 1;
  int info = 0;
  dpbtrf_("L", &n, &kd, ab.data(), &ldab, &info, 1);
  return info < 0 ? -lapack_refused_argument(info) : info;
}

std::int32_t banded_spd_solve(std::int32_t n, std::int32_t kd, std::span<const double> ab, std::span<double> b) {
  // As above: ab is dpbtrs's 5th argument, b its 7th.
  if (n < 0) return -2;
  if (kd < 0) return -3;
  if (ab.size() < band_size(n, kd)) return -5;
  if (b.size() < static_cast<std::size_t>(n)) return -7;
  if (n == 0) return 0;
  const int ldab = kd + 1;
  const int nrhs = 1;
  const int ldb = n;
  int info = 0;
  dpbtrs_("L", &n, &kd, &nrhs, ab.data(), &ldab, b.data(), &ldb, &info, 1);
  return info < 0 ? -lapack_refused_argument(info) : info;
}

}  // namespace varnelo
