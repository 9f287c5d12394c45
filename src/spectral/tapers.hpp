// The Slepian (discrete prolate spheroidal) tapers of a spectral run or a
// reconstruction, their sums and their spectral concentrations.
#pragma once

#include <cstdint>
#include <span>

#include "numeric/tridiagonal.hpp"
#include "records/array1.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// taper2: the k most concentrated Slepian tapers of length n for the
// time-bandwidth product p (half-bandwidth W = p/n cycles/sample), the one
// taper routine of the spectral run and of the reconstruction.
// In: 2 <= n <= spectralSeriesLimit, 1 <= k <= min(taperSolveCapacity, n),
// with room for n rows and k columns in `tapers` and k values in `sums`
// and `lambda`; otherwise badArgument and nothing is written.
// Out, on success:
//   tapers(t, j), t = 1..n, j = 1..k: taper j, sum of squares n, column 1
//     the most concentrated (no sign convention is imposed);
//   sums[j - 1]: U_j = the sum of taper j's values;
//   lambda[j - 1]: the concentration max(a_j, b_j) (formulas in tapers.cpp);
//   eigen: the 64-bit matrix and eigenpairs behind them (scratch).
// The eigen-solver's report is returned. On any status but ok the tapers
// are not usable (never NaN columns are handed on as tapers).
EigenReport taper2(std::int32_t n, std::int32_t k, float p, TaperEigenWork& eigen, TableView<float> tapers,
                   std::span<float> sums, std::span<double> lambda);

// exact_concentrations: each taper's fraction of energy inside the band
// |f| <= W (Slepian 1978; Percival & Walden 1993, chapter 8), in 64-bit:
//   lambda_j = sum_{t,s} v(t) v(s) A(t - s),
//   A(0) = 2W, A(d) = sin(2 pi W d) / (pi d),
// the quadratic form of the unit eigenvector v = v_j with the sinc kernel,
// which is its eigenvalue of the concentration problem. The form is summed
// over lags: v is split into halves a = v(0..B-1) and b = v(B..N-1),
// B = ceil(N/2), whose autocorrelations and cross-correlation come from two
// transforms of length L (a power of two, L >= N, so L >= 2B - 1 and no lag
// wraps around): one of z = a + i b, whose bins give A(k), B(k) by
// conjugate symmetry, one of |A|^2 + |B|^2 + i A conj(B). With the
// correlations r (of a and of b, summed) and x(d) = sum_m a(m) b(m + d):
//   lambda = A(0) r(0) + 2 sum_{d=1}^{B-1} A(d) r(d)
//            + 2 sum_{d=-(B-1)}^{B-1} A(B + d) x(d).
// Work O(N log N) per taper, error near the rounding of the sums (the
// quadratic form is second order in the eigenvector's own error).
// In: 2 <= n <= spectralSeriesLimit; k vectors one after another in
// `vectors` (stride n, unit norm); w = p/n the half-bandwidth in cycles per
// sample; `length` = L, a power of two >= n and <= transformCapacity;
// `kernel` has room for n values (scratch). Out: lambda[0..k-1], held in 0..1 (a value
// of nearly 1 may round above). The transform buffer is
// overwritten. False when the arguments do not fit or no transform of
// length L can be made; lambda is then not usable.
bool exact_concentrations(std::int32_t n, std::int32_t k, double w, std::span<const double> vectors,
                          std::int32_t length, FourierWork& fourier, std::span<double> kernel,
                          std::span<double> lambda);

}  // namespace varnelo
