// Mean removal and the tapered transforms: the order of the 32-bit mean,
// eigencoefficients against a direct transform with an offset and a
// divisor, tables of both capacities, and refused shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "records/spectral_records.hpp"
#include "spectral/tapered_transform.hpp"

namespace varnelo {
namespace {

TEST(RemoveMean, ExactMeanAndTheOrderOfThe32BitSum) {
  {
    const std::vector<float> x = {1.0f, 2.0f, 3.0f, 4.0f, 10.0f};
    std::vector<float> out(5, -99.0f);
    EXPECT_EQ(remove_mean(x, out), 4.0f);
    const std::vector<float> want = {-3.0f, -2.0f, -1.0f, 0.0f, 6.0f};
    EXPECT_EQ(out, want);
  }
  {
    // Summed in order in 32-bit: 1e8 + 1 rounds to 1e8 (float spacing 8
    // there), so the sum is 0 + 1 = 1 and the mean 0.25, not 0.5.
    const std::vector<float> x = {1.0e8f, 1.0f, -1.0e8f, 1.0f};
    std::vector<float> out(4);
    EXPECT_EQ(remove_mean(x, out), 0.25f);
    EXPECT_EQ(out[1], 0.75f);
  }
}

// Tables of the spectral run's and of the reconstruction's capacities.
using NarrowTapers = Array2<float, taperLengthCapacity, taperCapacity>;
using NarrowBins = Array2<float, coefficientBinCapacity, taperCapacity>;
using WideTapers = Array2<float, 32768, 16>;
using WideBins = Array2<float, 16400, 16>;

struct TransformCase : ::testing::Test {
  std::unique_ptr<FourierWork> fourier = std::make_unique_for_overwrite<FourierWork>();
  std::unique_ptr<NarrowTapers> tapers = std::make_unique_for_overwrite<NarrowTapers>();
  std::unique_ptr<NarrowBins> re = std::make_unique_for_overwrite<NarrowBins>();
  std::unique_ptr<NarrowBins> im = std::make_unique_for_overwrite<NarrowBins>();
  std::vector<float> y;

  // A series of n values and k tapers of plain numbers (the kernel does not
  // care that they are not Slepian tapers).
  void fill(std::size_t n, std::size_t k) {
    y.resize(n);
    for (std::size_t t = 0; t < n; ++t) y[t] = static_cast<float>(std::sin(0.37 * double(t * t)) + 0.1 * double(t));
    for (std::size_t j = 1; j <= k; ++j) {
      for (std::size_t t = 1; t <= n; ++t) (*tapers)(t, j) = static_cast<float>(std::cos(0.05 * double(j * t)));
    }
  }
};

// re + i im (row i, taper j) = sum_t float(v_j(t) y(t)) e^{+2 pi i b t/nfft} / g
// with b = firstBin + i - 1, against the sum done directly in 64-bit; the
// two differ by the transform's rounding (about log2(nfft) eps64 of the
// sum of |terms|) and then by the rounding to 32 bits.
TEST_F(TransformCase, MatchesADirectTransformFromTheFirstBinDividedByG) {
  const std::size_t n = 100;
  fill(n, 3);
  const CoefficientBins bins{256, 5, 60, 3.0};
  ASSERT_TRUE(eigencoefficients(y, 3, tapers->view(), bins, *fourier, re->view(), im->view()));
  for (std::size_t j = 1; j <= 3; ++j) {
    for (std::size_t i = 1; i <= 60; ++i) {
      const double b = 5.0 + double(i) - 1.0;
      std::complex<double> direct = 0.0;
      double scale = 0.0;
      for (std::size_t t = 0; t < n; ++t) {
        const double x = static_cast<double>((*tapers)(t + 1, j) * y[t]);
        const double angle = 2.0 * std::numbers::pi * b * double(t) / 256.0;
        direct += x * std::complex<double>(std::cos(angle), std::sin(angle));
        scale += std::fabs(x);
      }
      direct /= 3.0;
      const double tol = 1e-6 * scale / 3.0;  // 32-bit rounding of the result
      ASSERT_NEAR((*re)(i, j), direct.real(), tol) << "taper " << j << " row " << i;
      ASSERT_NEAR((*im)(i, j), direct.imag(), tol) << "taper " << j << " row " << i;
    }
  }
}

// The reconstruction's wide tables receive the same values as the spectral
// run's, bit for bit.
TEST_F(TransformCase, WideTablesReceiveTheSameValues) {
  const std::size_t n = 300;
  fill(n, 4);
  auto wideTapers = std::make_unique_for_overwrite<WideTapers>();
  auto wideRe = std::make_unique_for_overwrite<WideBins>();
  auto wideIm = std::make_unique_for_overwrite<WideBins>();
  for (std::size_t j = 1; j <= 4; ++j) {
    for (std::size_t t = 1; t <= n; ++t) (*wideTapers)(t, j) = (*tapers)(t, j);
  }
  const CoefficientBins bins{1024, 0, 512, 1.0};
  ASSERT_TRUE(eigencoefficients(y, 4, tapers->view(), bins, *fourier, re->view(), im->view()));
  ASSERT_TRUE(eigencoefficients(y, 4, wideTapers->view(), bins, *fourier, wideRe->view(), wideIm->view()));
  for (std::size_t j = 1; j <= 4; ++j) {
    for (std::size_t i = 1; i <= 512; ++i) {
      ASSERT_EQ((*re)(i, j), (*wideRe)(i, j)) << j << " " << i;
      ASSERT_EQ((*im)(i, j), (*wideIm)(i, j)) << j << " " << i;
    }
  }
}

TEST_F(TransformCase, RefusesShapesThatDoNotFit) {
  fill(100, 8);
  struct Case {
    const char* name;
    std::size_t n;
    std::int32_t k;
    CoefficientBins bins;
  };
  const Case cases[] = {
      {"series longer than the transform", 100, 1, {64, 0, 32, 1.0}},
      {"bins beyond the transform", 100, 1, {128, 100, 29, 1.0}},
      {"more bins than rows", 100, 1, {32768, 0, 16401, 1.0}},
      {"more tapers than columns", 100, 9, {128, 0, 64, 1.0}},
      {"no taper", 100, 0, {128, 0, 64, 1.0}},
      {"length not a power of two", 100, 1, {1000, 0, 64, 1.0}},
      {"negative first bin", 100, 1, {128, -1, 64, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> series(c.n, 1.0f);
    EXPECT_FALSE(eigencoefficients(series, c.k, tapers->view(), c.bins, *fourier, re->view(), im->view()));
  }
}

}  // namespace
}  // namespace varnelo
