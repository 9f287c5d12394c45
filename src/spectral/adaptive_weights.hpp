// Thomson's adaptive weighting of the eigenspectra, iterated for a few
// frequency bins side by side: the one iteration that the spectrum estimate
// and its delete-one-taper jackknife both use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/spectral_records.hpp"

namespace varnelo {

// Bins iterated side by side (lanes).
inline constexpr std::size_t adaptiveLanes = 4;

// The tapers that take part in an adaptive estimate: for taper j = 1..count
// (0-based in the arrays) its concentration lambda_j, sqrt(lambda_j) and the
// leakage b_j = 1 - lambda_j, all in 64-bit.
struct AdaptiveTapers {
  std::size_t count = 0;
  double lambda[taperCapacity] = {};
  double root[taperCapacity] = {};
  double leak[taperCapacity] = {};
};

// The tapers `which[0..count-1]` (1-based taper numbers) of `lambda`.
AdaptiveTapers adaptive_tapers(const Array1<double, taperCapacity>& lambda, const std::int32_t* which,
                               std::size_t count);

// The bins of one adaptive iteration: power[j][l] = s_j = |y_j|^2 / sigma2
// of the bin in lane l (taper j in the order of AdaptiveTapers), and on
// return estimate[l], the adaptive estimate over sigma2. Lanes from `used`
// on carry a dummy bin whose estimate is not meaningful.
struct AdaptiveLaneBins {
  std::size_t used = adaptiveLanes;
  double power[taperCapacity][adaptiveLanes] = {};
  double estimate[adaptiveLanes] = {};
};

// adaptive_iterate: the adaptive estimate (Thomson 1982, Proc. IEEE 70,
// 1055, eqs. 5.3 and 5.4) of the bins in `bins` over the tapers `t`.
// Starting from (s_1 + s_2)/2 (s_1 alone for one taper), each pass forms
// the weights d_j = sqrt(lambda_j) S / (lambda_j S + b_j) and S_new =
// sum d_j^2 s_j / sum d_j^2, and a lane stops when |S_new - S|/S < 0.0003
// (keeping S) or after 20 passes (taking S_new). Each lane keeps its own
// order of summation, so a bin's estimate does not depend on its lane.
// A bin whose powers are all 0 gives NaN.
void adaptive_iterate(const AdaptiveTapers& t, AdaptiveLaneBins& bins);

}  // namespace varnelo
