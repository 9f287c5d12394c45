// Mean removal and the eigencoefficients: each taper times the demeaned
// series, zero-padded and transformed with fft2, the kept bins rounded to
// 32 bits.
#include "spectral/tapered_transform.hpp"

#include <cstddef>

#include "spectral/fft.hpp"

namespace varnelo {

float remove_mean(std::span<const float> x, std::span<float> out) {
  float sum = 0.0f;
  for (const float v : x) sum += v;
  const float mean = sum / static_cast<float>(x.size());
  for (std::size_t t = 0; t < x.size(); ++t) out[t] = x[t] - mean;
  return mean;
}

// The input is real, yet the complex transform is kept: FFTW's real-input
// transform rounds differently (about half of the bins differ from the
// complex transform's in the last places of 64-bit), so the 32-bit
// eigencoefficients could change.
bool eigencoefficients(std::span<const float> y, std::int32_t k, TableView<const float> tapers,
                       const CoefficientBins& bins, FourierWork& fourier, TableView<float> re, TableView<float> im) {
  const std::size_t n = y.size();
  const auto uk = static_cast<std::size_t>(k);
  if (k < 1 || bins.nfft < 1 || bins.firstBin < 0 || bins.count < 0) return false;
  const auto nfft = static_cast<std::size_t>(bins.nfft);
  const auto count = static_cast<std::size_t>(bins.count);
  const auto offset = static_cast<std::size_t>(bins.firstBin);
  if (n > nfft || n > tapers.rows() || offset + count > nfft || count > re.rows() || count > im.rows() ||
      uk > tapers.cols() || uk > re.cols() || uk > im.cols()) {
    return false;
  }
  const double g = bins.g;
  for (std::size_t j = 1; j <= uk; ++j) {
    const float* v = tapers.column(j);
    for (std::size_t t = 1; t <= n; ++t) {
      fourier.re(t) = static_cast<double>(v[t - 1] * y[t - 1]);
      fourier.im(t) = 0.0;
    }
    for (std::size_t t = n + 1; t <= nfft; ++t) {
      fourier.re(t) = 0.0;
      fourier.im(t) = 0.0;
    }
    if (!fft2(fourier, bins.nfft)) return false;
    // Row i holds bin firstBin + i - 1, which is buffer value offset + i.
    // Division by 1 is exact, so g = 1 skips it.
    if (g == 1.0) {
      for (std::size_t i = 1; i <= count; ++i) {
        re(i, j) = static_cast<float>(fourier.re(offset + i));
        im(i, j) = static_cast<float>(fourier.im(offset + i));
      }
    } else {
      for (std::size_t i = 1; i <= count; ++i) {
        re(i, j) = static_cast<float>(fourier.re(offset + i) / g);
        im(i, j) = static_cast<float>(fourier.im(offset + i) / g);
      }
    }
  }
  return true;
}

}  // namespace varnelo
