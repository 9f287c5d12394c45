// The Slepian tapers as eigenvectors of the tridiagonal matrix that commutes
// with the time- and band-limiting operator (Slepian 1978, Bell System
// Technical Journal 57, 1371-1430; Percival & Walden 1993, chapter 8),
// negated so that the most concentrated tapers belong to the smallest
// eigenvalues.
#include "spectral/tapers.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "spectral/fft.hpp"

namespace varnelo {

namespace {

// Euler's constant, to the ten decimals of the concentration formula.
constexpr double eulerGamma = 0.5772156649;

// Concentrations of the tapers j = 0..k-1 (in lambda[0..k-1], 64-bit) from
// two asymptotic formulas for the fraction of a taper's energy inside
// |f| <= W, with C = N pi W = pi p:
//   a_j = 1 - phi_j, phi_0 = 4 sqrt(pi C) exp(-2C), phi_(j+1) = phi_j 8C/(j+1)
//     (Slepian's expansion for large C, good for the first tapers);
//   b_j = 1 / (1 + exp(-2 pi^2 (N W - j/2 - 1/4) / (ln(8 N sin(2 pi W)) + gamma)))
//     (valid near the edge of the concentrated set, where a_j fails);
// lambda_j = max(a_j, b_j).
void concentrations(std::int32_t n, std::int32_t k, double w, std::span<double> lambda) {
  const double pi = std::numbers::pi;
  const double nd = static_cast<double>(n);
  const double c = nd * pi * w;
  const double s = std::sin(2.0 * pi * w);
  const double logTerm = std::log(8.0 * nd * s) + eulerGamma;
  double phi = 4.0 * std::sqrt(pi * c) * std::exp(-2.0 * c);
  for (std::int32_t j = 0; j < k; ++j) {
    const double jd = static_cast<double>(j);
    const double a = 1.0 - phi;
    const double b = 1.0 / (1.0 + std::exp(-2.0 * pi * pi * (nd * w - jd / 2.0 - 0.25) / logTerm));
    lambda[static_cast<std::size_t>(j)] = std::max(b, a);
    phi = phi * 8.0 * c / (jd + 1.0);
  }
}

}  // namespace

bool exact_concentrations(std::int32_t n, std::int32_t k, double w, std::span<const double> vectors,
                          std::int32_t length, FourierWork& fourier, std::span<double> kernel,
                          std::span<double> lambda) {
  if (n < 2 || k < 1 || length < n || transform_exponent(length) < 0) return false;
  if (fourier.buffer.size() < 2 * static_cast<std::size_t>(length)) return false;
  const auto un = static_cast<std::size_t>(n);
  const auto uk = static_cast<std::size_t>(k);
  const auto ul = static_cast<std::size_t>(length);
  if (vectors.size() < uk * un || kernel.size() < un || lambda.size() < uk) return false;
  const std::size_t half = (un + 1) / 2;  // B: a holds v(0..B-1), b holds v(B..N-1)
  const double pi = std::numbers::pi;
  kernel[0] = 2.0 * w;
  for (std::size_t d = 1; d < un; ++d) {
    const double dd = static_cast<double>(d);
    kernel[d] = std::sin(2.0 * pi * w * dd) / (pi * dd);
  }
  // Bin b (from 0) of the buffer.
  auto re = [&](std::size_t bin) -> double& { return fourier.re(bin + 1); };
  auto im = [&](std::size_t bin) -> double& { return fourier.im(bin + 1); };
  for (std::size_t j = 0; j < uk; ++j) {
    const std::span<const double> v = vectors.subspan(j * un, un);
    for (std::size_t m = 0; m < ul; ++m) {
      re(m) = m < half ? v[m] : 0.0;
      im(m) = half + m < un ? v[half + m] : 0.0;
    }
    if (!fft2(fourier, length)) return false;
    // Bins k and L - k together: with Z(k) = p + i q and Z(L - k) = p' + i q',
    // A(k) = ((p + p') + i (q - q'))/2 and B(k) = ((q + q') - i (p - p'))/2;
    // G(k) = |A|^2 + |B|^2 + i A conj(B), G(L - k) = |A|^2 + |B|^2 + i conj(A conj(B)).
    for (std::size_t bin = 0; bin <= ul / 2; ++bin) {
      const std::size_t mirror = (ul - bin) % ul;
      const double p = re(bin);
      const double q = im(bin);
      const double pm = re(mirror);
      const double qm = im(mirror);
      const double ar = (p + pm) / 2.0;
      const double ai = (q - qm) / 2.0;
      const double br = (q + qm) / 2.0;
      const double bi = -(p - pm) / 2.0;
      const double power = ar * ar + ai * ai + br * br + bi * bi;
      const double crossRe = ar * br + ai * bi;  // A conj(B)
      const double crossIm = ai * br - ar * bi;
      re(bin) = power - crossIm;
      im(bin) = crossRe;
      re(mirror) = power + crossIm;
      im(mirror) = crossRe;
    }
    if (!fft2(fourier, length)) return false;
    // re(d) = L r(d), im(d mod L) = L x(d).
    double sum = kernel[0] * re(0);
    for (std::size_t d = 1; d < half; ++d) sum += 2.0 * kernel[d] * re(d);
    for (std::size_t e = 1; e < un; ++e) {
      // Lag d = e - B between a and b; its bin is d mod L.
      const std::size_t bin = e >= half ? e - half : ul - (half - e);
      sum += 2.0 * kernel[e] * im(bin);
    }
    // A fraction of energy lies in 0..1; rounding can carry a value of
    // nearly 1 just above it.
    lambda[j] = std::clamp(sum / static_cast<double>(length), 0.0, 1.0);
  }
  return true;
}

EigenReport taper2(std::int32_t n, std::int32_t k, float p, TaperEigenWork& eigen, TableView<float> tapers,
                   std::span<float> sums, std::span<double> lambda) {
  if (n < 2 || k < 1 || k > taperSolveCapacity || k > n) {
    return {EigenStatus::badArgument, 0};
  }
  const auto un = static_cast<std::size_t>(n);
  const auto uk = static_cast<std::size_t>(k);
  if (tapers.rows() < un || tapers.cols() < uk || sums.size() < uk || lambda.size() < uk ||
      eigen.diag.size() < un || eigen.sub.size() < un || eigen.eigenvectors.size() < uk * un) {
    return {EigenStatus::badArgument, 0};
  }
  const double nd = static_cast<double>(n);
  const double w = static_cast<double>(p) / nd;
  const double cosine = std::cos(2.0 * std::numbers::pi * w);

  // The negated Slepian matrix, rows i = 1..n with t = i - 1:
  //   d(i) = -cos(2 pi W) ((N - 1)/2 - t)^2,   e(i) = -t (N - t)/2 (e(1) = 0).
  // (N - 1)/2 is a real division: for even N the centre falls between two
  // samples, and the tapers' even/odd symmetry about it depends on that.
  const double centre = (nd - 1.0) / 2.0;
  for (std::size_t i = 1; i <= un; ++i) {
    const double t = static_cast<double>(i - 1);
    eigen.diag[i] = -cosine * (centre - t) * (centre - t);
    eigen.sub[i] = -t * (nd - t) / 2.0;
  }

  const std::size_t workSize = tridiagonal_work_size(n, k);
  const std::size_t iworkSize = tridiagonal_iwork_size(n, k);
  if (workSize > eigen.work.size() || iworkSize > eigen.iwork.size()) {
    return {EigenStatus::badArgument, 0};
  }
  const EigenReport report = smallest_eigenpairs_persymmetric(
      n, eigen.diag.range(1, un), eigen.sub.range(1, un), k, eigen.eigenvalues.range(1, uk),
      eigen.eigenvectors.range(1, uk * un), eigen.work.range(1, workSize), eigen.iwork.range(1, iworkSize));
  if (report.status != EigenStatus::ok) return report;

  concentrations(n, k, w, lambda);

  // Tapers and sums in 32-bit: x(t) = the eigenvector value as a float,
  // S1 = sum x, S2 = sum x^2 (in order), rms = sqrt(S2/N),
  // U_j = S1/rms, v_j(t) = x(t)/rms, so that sum v^2 = N.
  const float nf = static_cast<float>(n);
  // Eigenvector j, value t, in the solver's packing (stride N).
  auto z = [&](std::size_t t, std::size_t j) { return eigen.eigenvectors[(j - 1) * un + t]; };
  for (std::size_t j = 1; j <= uk; ++j) {
    float s1 = 0.0f;
    float s2 = 0.0f;
    for (std::size_t t = 1; t <= un; ++t) {
      const float x = static_cast<float>(z(t, j));
      tapers(t, j) = x;
      s1 += x;
      s2 += x * x;
    }
    if (!(s2 > 0.0f) || !std::isfinite(s2)) {
      // A zero or broken eigenvector would give non-finite tapers: report it.
      return {EigenStatus::notConverged, static_cast<std::int32_t>(j)};
    }
    const float rms = std::sqrt(s2 / nf);
    sums[j - 1] = s1 / rms;
    for (std::size_t t = 1; t <= un; ++t) tapers(t, j) = tapers(t, j) / rms;
  }
  return {EigenStatus::ok, 0};
}

}  // namespace varnelo
