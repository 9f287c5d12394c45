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

}  // namespace varnelo
