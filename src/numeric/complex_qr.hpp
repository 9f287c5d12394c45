// Complex least squares by Householder QR: the factorisation X = Q R of a
// tall complex matrix, the product Q y, and the triangular solves with R.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varnelo {

using Complex = std::complex<double>;

// Complex numbers of work space that `complex_qr_factor` and
// `complex_qr_apply_q` may use for an n x p matrix (blocked LAPACK paths
// included). Callers keep at least this much in their fixed storage.
std::size_t complex_qr_work_size(std::int32_t n, std::int32_t p);

// Householder QR of the n x p complex matrix x (n >= p >= 1), stored column
// by column with leading dimension ldx: element (i, j) is x[(i-1) + (j-1) ldx].
// LAPACK zgeqrf: on return the upper triangle of x (rows 1..j of column j)
// holds R (p x p, real diagonal), and the part below the diagonal with
// tau(1..p) holds the reflectors that define the unitary Q (n x n), X = Q R.
// No column pivoting. Returns LAPACK's info: 0, or -i for a bad argument i.
// `work` is scratch space of at least complex_qr_work_size(n, p) numbers.
std::int32_t complex_qr_factor(std::int32_t n, std::int32_t p, std::span<Complex> x, std::int32_t ldx,
                               std::span<Complex> tau, std::span<Complex> work);

// y(1..n) = Q y(1..n) in place, with Q from `complex_qr_factor` (x and tau
// unchanged since). LAPACK zunmqr, side L, no transpose. Returns its info.
std::int32_t complex_qr_apply_q(std::int32_t n, std::int32_t p, std::span<const Complex> x, std::int32_t ldx,
                                std::span<const Complex> tau, std::span<Complex> y, std::span<Complex> work);

// y(1..n) = Q^H y(1..n) in place (zunmqr, side L, conjugate transpose).
std::int32_t complex_qr_apply_q_adjoint(std::int32_t n, std::int32_t p, std::span<const Complex> x,
                                        std::int32_t ldx, std::span<const Complex> tau, std::span<Complex> y,
                                        std::span<Complex> work);

// a / b by Smith's method (Smith 1962, CACM 5:435): scale by the ratio of
// the smaller to the larger component of b first, so that |b|^2 is never
// formed and neither overflows nor underflows where the quotient does not.
// b = 0 gives non-finite parts, as the plain quotient would.
Complex smith_divide(Complex a, Complex b);

// Triangular solves with the R of a factorisation of a matrix with leading
// dimension lda (R(i, j) = xqr[(i-1) + (j-1) lda], i <= j <= p):
//   1. x = b (p values);
//   2. forward substitution with R^H:
//        x(i) = (x(i) - sum_{j<i} conj(R(j, i)) x(j)) / conj(R(i, i)), i = 1..p;
//   3. mode 1 stops here (x = R^-H b); otherwise back substitution with R:
//        x(i) = (x(i) - sum_{j>i} R(i, j) x(j)) / R(i, i), i = p..1,
//      so x = (R^H R)^-1 b = (X^H X)^-1 b.
// Every division by Smith's method; a zero diagonal element gives
// non-finite values (callers test the diagonal first). b and x may alias.
void zbacktr(std::int32_t p, std::int32_t lda, std::span<const Complex> xqr, std::span<const Complex> b,
             std::span<Complex> x, std::int32_t mode);

}  // namespace varnelo
