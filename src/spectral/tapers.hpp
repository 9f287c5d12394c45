// The Slepian (discrete prolate spheroidal) tapers of a spectral run, their
// sums and their spectral concentrations.
#pragma once

#include <cstdint>

#include "numeric/tridiagonal.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// taper2: the k most concentrated Slepian tapers of length n for the
// time-bandwidth product p = rec.p (half-bandwidth W = p/n cycles/sample).
// Requires 2 <= n <= spectralSeriesLimit and 1 <= k <= min(taperCapacity, n).
// Out, on success:
//   rec.tapers(t, j), t = 1..n, j = 1..k: taper j, sum of squares n,
//     column 1 the most concentrated (no sign convention is imposed);
//   rec.taperSum(j): U_j = sum of taper j's values;
//   rec.lambda(j): the concentration max(a_j, b_j) (formulas in tapers.cpp);
//   rec.concentrationB(j): b_j;
//   rec.eigenvalues / rec.eigenvectors: the 64-bit eigenpairs behind them.
// The eigen-solver's report is returned. On any status but ok the tapers
// are not written (never NaN columns) and the caller must not use them.
EigenReport taper2(std::int32_t n, std::int32_t k, SpectralRecords& rec);

}  // namespace varnelo
