// Complex Householder QR on LAPACK (zgeqrf, zunmqr) and the triangular
// solves with its R factor.
#include "numeric/complex_qr.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

extern "C" {
// LAPACK, Fortran calling convention (gfortran passes the lengths of
// character arguments after the others).
void zgeqrf_(const int* m, const int* n, std::complex<double>* a, const int* lda, std::complex<double>* tau,
             std::complex<double>* work, const int* lwork, int* info);
void zunmqr_(const char* side, const char* trans, const int* m, const int* n, const int* k,
             const std::complex<double>* a, const int* lda, const std::complex<double>* tau,
             std::complex<double>* c, const int* ldc, std::complex<double>* work, const int* lwork, int* info,
             std::size_t side_length, std::size_t trans_length);
}

namespace varnelo {

namespace {

// The optimal work size that a LAPACK query (lwork = -1) wrote into work(1).
std::size_t queried_size(const Complex& w) { return static_cast<std::size_t>(std::max(1.0, w.real())); }

std::int32_t apply_q(char trans, std::int32_t n, std::int32_t p, std::span<const Complex> x, std::int32_t ldx,
                     std::span<const Complex> tau, std::span<Complex> y, std::span<Complex> work) {
  assert(y.size() >= static_cast<std::size_t>(n));
  const int one = 1;
  const int lwork = static_cast<int>(work.size());
  int info = 0;
  zunmqr_("L", &trans, &n, &one, &p, x.data(), &ldx, tau.data(), y.data(), &n, work.data(), &lwork, &info, 1, 1);
  return info;
}

}  // namespace

std::size_t complex_qr_work_size(std::int32_t n, std::int32_t p) {
  const int one = 1;
  const int query = -1;
  int info = 0;
  Complex a{};
  Complex tau{};
  Complex c{};
  Complex w{};
  zgeqrf_(&n, &p, &a, &n, &tau, &w, &query, &info);
  std::size_t size = queried_size(w);
  w = Complex{};
  zunmqr_("L", "C", &n, &one, &p, &a, &n, &tau, &c, &n, &w, &query, &info, 1, 1);
  size = std::max(size, queried_size(w));
  return std::max(size, static_cast<std::size_t>(std::max(n, p)));
}

std::int32_t complex_qr_factor(std::int32_t n, std::int32_t p, std::span<Complex> x, std::int32_t ldx,
                               std::span<Complex> tau, std::span<Complex> work) {
  assert(tau.size() >= static_cast<std::size_t>(p));
  const int lwork = static_cast<int>(work.size());
  int info = 0;
  zgeqrf_(&n, &p, x.data(), &ldx, tau.data(), work.data(), &lwork, &info);
  return info;
}

std::int32_t complex_qr_apply_q(std::int32_t n, std::int32_t p, std::span<const Complex> x, std::int32_t ldx,
                                std::span<const Complex> tau, std::span<Complex> y, std::span<Complex> work) {
  return apply_q('N', n, p, x, ldx, tau, y, work);
}

std::int32_t complex_qr_apply_q_adjoint(std::int32_t n, std::int32_t p, std::span<const Complex> x,
                                        std::int32_t ldx, std::span<const Complex> tau, std::span<Complex> y,
                                        std::span<Complex> work) {
  return apply_q('C', n, p, x, ldx, tau, y, work);
}

Complex smith_divide(Complex a, Complex b) {
  const double ar = a.real();
  const double ai = a.imag();
  const double br = b.real();
  const double bi = b.imag();
  if (std::abs(br) >= std::abs(bi)) {
    // b = br (1 + i r) with |r| <= 1.
    const double r = bi / br;
    const double den = br + bi * r;
    return {(ar + ai * r) / den, (ai - ar * r) / den};
  }
  // b = bi (r + i) with |r| < 1.
  const double r = br / bi;
  const double den = bi + br * r;
  return {(ar * r + ai) / den, (ai * r - ar) / den};
}

void zbacktr(std::int32_t p, std::int32_t lda, std::span<const Complex> xqr, std::span<const Complex> b,
             std::span<Complex> x, std::int32_t mode) {
  assert(p >= 0 && lda >= p);
  assert(b.size() >= static_cast<std::size_t>(p) && x.size() >= static_cast<std::size_t>(p));
  const auto R = [&](std::int32_t i, std::int32_t j) -> const Complex& {
    return xqr[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(lda)];
  };
  const auto X = [&](std::int32_t i) -> Complex& { return x[static_cast<std::size_t>(i - 1)]; };
  // Plain complex product (no special handling of infinities), so the
  // solves cost a handful of flops per term.
  const auto mul = [](const Complex& u, const Complex& v) {
    return Complex{u.real() * v.real() - u.imag() * v.imag(), u.real() * v.imag() + u.imag() * v.real()};
  };

  for (std::int32_t i = 1; i <= p; ++i) X(i) = b[static_cast<std::size_t>(i - 1)];

  // R^H z = b: row i of R^H is column i of R, conjugated.
  for (std::int32_t i = 1; i <= p; ++i) {
    Complex s = X(i);
    for (std::int32_t j = 1; j < i; ++j) s -= mul(std::conj(R(j, i)), X(j));
    X(i) = smith_divide(s, std::conj(R(i, i)));
  }
  if (mode == 1) return;

  // R x = z.
  for (std::int32_t i = p; i >= 1; --i) {
    Complex s = X(i);
    for (std::int32_t j = i + 1; j <= p; ++j) s -= mul(R(i, j), X(j));
    X(i) = smith_divide(s, R(i, i));
  }
}

}  // namespace varnelo
