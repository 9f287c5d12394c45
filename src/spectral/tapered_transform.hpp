// The tapered transforms of a series: mean removal and the eigencoefficients
// of the series under each taper, for the spectral run and the
// reconstruction alike.
#pragma once

#include <cstdint>
#include <span>

#include "records/array1.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// remove_mean: mean = (x(1) + ... + x(n))/n, summed in order in 32-bit, and
// out(t) = x(t) - mean for t = 1..n, n = x.size() <= out.size(); returns the
// mean (NaN for n = 0). No trend is removed.
float remove_mean(std::span<const float> x, std::span<float> out);

// Which transform bins a set of eigencoefficients keeps, and their divisor.
struct CoefficientBins {
  std::int32_t nfft = 0;      // transform length, a power of two
  std::int32_t firstBin = 0;  // transform bin of row 1
  std::int32_t count = 0;     // rows 1..count hold bins firstBin .. firstBin + count - 1
  double g = 1.0;             // every coefficient is divided by g (64-bit)
};

// eigencoefficients: for each taper j = 1..k, with n = y.size():
//   x(t) = float(v_j(t) y(t)) widened to 64-bit for t = 1..n, x(t) = 0 for
//   t = n + 1..nfft (imaginary parts 0); X = fft2(x) (the +i transform, no
//   scaling); re(i, j) + i im(i, j) = X(firstBin + i - 1)/g, divided in
//   64-bit and rounded to 32 bits, for i = 1..count.
// In: the demeaned series y(1..n), the tapers v_j = tapers(., j). The
// tables need n <= tapers.rows(), k <= the columns of all three tables,
// count <= the rows of re and im, n <= nfft and firstBin + count <= nfft.
// Returns false when they do not or no transform of length nfft can be
// made; the tables are then not usable.
bool eigencoefficients(std::span<const float> y, std::int32_t k, TableView<const float> tapers,
                       const CoefficientBins& bins, FourierWork& fourier, TableView<float> re, TableView<float> im);

}  // namespace varnelo
