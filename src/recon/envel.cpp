// The envelope inversion of one signal frequency: row weights, data vector
// and forward operator, constraint transform, QR factorisation, the
// generalised least-squares level, the minimum-norm solution and the
// inverse transform.
#include "recon/envel.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "numeric/complex_qr.hpp"

namespace varnelo {

namespace {

// The divisor of the first row in the slope and roughness transforms: the
// 32-bit constant 1.0e-4 widened to 64 bits (9.999999747378752e-5). It keeps
// the first value of the transformed variable in play while weighting the
// level of A - c by 1e-8 (slope) or 1e-16 (roughness) in the norm.
constexpr double firstRowDivisor = static_cast<double>(1.0e-4f);

// Complex product by the plain formula (no special treatment of infinities).
Complex mul(const Complex& a, const Complex& b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The views of the record that one inversion works on; X(j, k) has leading
// dimension nd.
struct Inversion {
  ReconstructionWork& w;
  std::int32_t nd;
  std::int32_t k;
  std::int32_t m;

  Complex& X(std::int32_t j, std::int32_t kk) {
    return w.x[static_cast<std::size_t>(j) + static_cast<std::size_t>(kk - 1) * static_cast<std::size_t>(nd)];
  }
  std::span<Complex> x_span() { return w.x.range(1, static_cast<std::size_t>(nd) * static_cast<std::size_t>(k)); }
  std::span<Complex> taper_span(Array1<Complex, reconTaperCapacity>& a) {
    return a.range(1, static_cast<std::size_t>(k));
  }
};

// boost: the row weights w(j) = 1, j = 1..nd.
void boost(Inversion& in) {
  for (std::int32_t j = 1; j <= in.nd; ++j) in.w.rowWeight[j] = 1.0;
}

// The nearest filled bin to f and the offset delta = f_i - f of its
// frequency f_i = (i - 1) df + fmin, in 32-bit arithmetic:
//   i = int((f - fmin)/df + 1); the next bin when 2 (f - f_i) > df, then
//   delta = (df + f_i) - f (so exactly half a bin goes to the lower bin).
// Bins beyond nfft/2 are not filled: such frequencies take bin nfft/2, and
// frequencies below bin 1 take bin 1, with delta measured from that bin.
void nearest_bin(float f, ReconstructionWork& w) {
  const ReconstructionGrid& g = w.grid;
  const std::int32_t last = g.nfft / 2;
  const auto bin_frequency = [&](std::int32_t i) { return static_cast<float>(i - 1) * g.df + g.fmin; };
  const float position = (f - g.fmin) / g.df + 1.0f;
  std::int32_t i = 0;
  float delta = 0.0f;
  if (!(position < static_cast<float>(last + 1))) {
    i = last + 1;  // at or beyond the last bin (or not a number): clamped below
  } else if (position < 0.0f) {
    i = 0;
  } else {
    i = static_cast<std::int32_t>(position);
    const float fi = bin_frequency(i);
    if (2.0f * (f - fi) > g.df) {
      i = i + 1;
      delta = (g.df + fi) - f;
    } else {
      delta = fi - f;
    }
  }
  if (i > last || i < 1) {
    i = i > last ? last : 1;
    delta = bin_frequency(i) - f;
  }
  w.bin = i;
  w.delta = delta;
}

// fillup: the phase ramp C(j) + i S(j) = e^{i 2 pi delta (j - 1) m dt} at the
// knots, the data vector y(k) = 2 Y_k(i)/m and the forward operator
// X(j, k) = w(j) v_k(j) (C(j) - i S(j)).
void fillup(float f, Inversion& in) {
  ReconstructionWork& w = in.w;
  nearest_bin(f, w);
  const auto und = static_cast<std::size_t>(in.nd);
  cossin(in.nd, w.phaseC.range(1, und), w.phaseS.range(1, und), 1.0, 0.0, static_cast<double>(w.delta),
         static_cast<double>(w.grid.knotStep));
  const auto bin = static_cast<std::size_t>(w.bin);
  const double md = static_cast<double>(in.m);
  for (std::int32_t k = 1; k <= in.k; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    w.data[uk] = Complex{2.0 * static_cast<double>(w.er(bin, uk)) / md, 2.0 * static_cast<double>(w.ei(bin, uk)) / md};
    for (std::int32_t j = 1; j <= in.nd; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      const double wv = w.rowWeight[uj] * static_cast<double>(w.v(uj, uk));
      in.X(j, k) = Complex{wv * w.phaseC[uj], wv * -w.phaseS[uj]};
    }
  }
}

// premult: the response of a constant envelope, u(k) = conj(sum_j X(j, k)),
// then the constraint transform, o times: every row replaced by the sum of
// itself and all rows below it (X(j) += X(j + 1), j = nd - 1..1), and the
// first row divided by the divisor above.
void premult(std::int32_t o, Inversion& in) {
  for (std::int32_t k = 1; k <= in.k; ++k) {
    Complex s{};
    for (std::int32_t j = 1; j <= in.nd; ++j) s += in.X(j, k);
    in.w.response[k] = std::conj(s);
  }
  for (std::int32_t pass = 1; pass <= o; ++pass) {
    for (std::int32_t k = 1; k <= in.k; ++k) {
      for (std::int32_t j = in.nd - 1; j >= 1; --j) in.X(j, k) += in.X(j + 1, k);
      in.X(1, k) = Complex{in.X(1, k).real() / firstRowDivisor, in.X(1, k).imag() / firstRowDivisor};
    }
  }
}

// postmult: the inverse transform, o times: B(1) = B(1)/divisor, then running
// sums B(j) = B(j - 1) + B(j); finally A(j) = B(j) + c w(j).
void postmult(std::int32_t o, Inversion& in) {
  ReconstructionWork& w = in.w;
  for (std::int32_t pass = 1; pass <= o; ++pass) {
    w.b[1] = Complex{w.b[1].real() / firstRowDivisor, w.b[1].imag() / firstRowDivisor};
    for (std::int32_t j = 2; j <= in.nd; ++j) w.b[j] = w.b[j - 1] + w.b[j];
  }
  for (std::size_t j = 1; j <= static_cast<std::size_t>(in.nd); ++j) {
    w.envelope[j] = w.b[j] + Complex{w.level.real() * w.rowWeight[j], w.level.imag() * w.rowWeight[j]};
  }
}

}  // namespace

void cossin(std::int32_t n, std::span<double> c, std::span<double> s, double c0, double s0, double g, double h) {
  if (n < 1) return;
  const double theta = 2.0 * std::numbers::pi * g * h;
  const double ct = std::cos(theta);
  const double st = std::sin(theta);
  c[0] = c0;
  s[0] = s0;
  for (std::size_t i = 1; i < static_cast<std::size_t>(n); ++i) {
    c[i] = ct * c[i - 1] - st * s[i - 1];
    s[i] = st * c[i - 1] + ct * s[i - 1];
  }
}

EnvelStatus envel(float f, std::int32_t o, ReconstructionWork& work) {
  Inversion in{work, work.grid.nd, work.grid.k, work.grid.m};
  if (in.nd < in.k || in.k < 1) return EnvelStatus::tooFewKnots;
  const auto uk = static_cast<std::size_t>(in.k);
  const auto und = static_cast<std::size_t>(in.nd);

  boost(in);
  fillup(f, in);
  premult(o, in);

  // X = Q R (Householder, no pivoting).
  std::span<Complex> qrWork = work.qrWork.range(1, qrWorkCapacity);
  complex_qr_factor(in.nd, in.k, in.x_span(), in.nd, in.taper_span(work.tau), qrWork);
  for (std::int32_t k = 1; k <= in.k; ++k) {
    if (in.X(k, k) == Complex{}) return EnvelStatus::singular;
  }

  // The level by generalised least squares: c = u^H (X^H X)^-1 y / u^H (X^H X)^-1 u.
  const std::span<const Complex> xqr = in.x_span();
  zbacktr(in.k, in.nd, xqr, in.taper_span(work.data), in.taper_span(work.solve1), 2);
  zbacktr(in.k, in.nd, xqr, in.taper_span(work.response), in.taper_span(work.solve2), 2);
  Complex c1{};
  Complex c2{};
  for (std::size_t k = 1; k <= uk; ++k) {
    c1 += mul(std::conj(work.response[k]), work.solve1[k]);
    c2 += mul(std::conj(work.response[k]), work.solve2[k]);
  }
  if (c2 == Complex{}) return EnvelStatus::noLevel;
  work.level = smith_divide(c1, c2);

  // The data less the level's response.
  for (std::size_t k = 1; k <= uk; ++k) work.data[k] -= mul(work.level, work.response[k]);

  // The smallest B with X^H B = y: B = Q [R^-H y; 0] = X (X^H X)^-1 y.
  std::fill_n(work.b.data(), und, Complex{});
  zbacktr(in.k, in.nd, xqr, in.taper_span(work.data), work.b.range(1, uk), 1);
  complex_qr_apply_q(in.nd, in.k, xqr, in.nd, in.taper_span(work.tau), work.b.range(1, und), qrWork);

  postmult(o, in);
  return EnvelStatus::ok;
}

}  // namespace varnelo
