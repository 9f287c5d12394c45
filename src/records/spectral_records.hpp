// The working records of one spectral run that several routines share:
// the series copy, the taper tables, the eigencoefficients and the
// background's smoothed spectrum. One instance lives in the session.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

inline constexpr std::int32_t taperCapacity = 8;                // tapers of one run
inline constexpr std::int32_t taperLengthCapacity = 32800;      // values of one taper column
inline constexpr std::int32_t coefficientBinCapacity = 16400;   // eigencoefficient bins
inline constexpr std::int32_t transformCapacity = 32768;        // longest transform
inline constexpr std::int32_t transformPlanSlots = 16;          // lengths 2^0 .. 2^15

using TaperTable = Array2<float, taperLengthCapacity, taperCapacity>;
using CoefficientTable = Array2<float, coefficientBinCapacity, taperCapacity>;

// The Fourier transform's state: one in-place buffer of complex values and
// the transform plans, made once per length on that buffer and kept for the
// whole run. The plans are opaque handles of the transform library, which
// only the spectral library's transform code knows; records know nothing of
// it. Value m + 1 (1-based) of a transform is x(m) = re(m + 1) + i im(m + 1).
struct FourierWork {
  // Real and imaginary parts interleaved: buffer(2j - 1) + i buffer(2j).
  alignas(64) Array1<double, 2 * transformCapacity> buffer;
  // plans[b]: the plan for length 2^b, or null until that length is used.
  std::array<void*, transformPlanSlots> plans{};

  double& re(std::size_t j) { return buffer[2 * j - 1]; }
  double& im(std::size_t j) { return buffer[2 * j]; }
  double re(std::size_t j) const { return buffer[2 * j - 1]; }
  double im(std::size_t j) const { return buffer[2 * j]; }
};

struct SpectralRecords {
  // DATA: the series array exactly as the run received it (all slots).
  Array1<float, seriesCapacity> data;
  // NPIPROL: the time-bandwidth product p.
  float p = 0.0f;
  // MISC: the transform length of the run.
  std::int32_t nfft = 0;

  // BLK1: the mean level L, the median-smoothed spectrum (1..M), and the
  // grid's fmax, df and f0.
  float meanLevel = 0.0f;
  Array1<float, spectrumCapacity> smoothed;
  float fmax = 0.0f;
  float df = 0.0f;
  float f0 = 0.0f;
  // BLK2: the red-noise fit kind (0 linear, else logarithmic) and the
  // number of grid frequencies.
  std::int32_t fitKind = 0;
  std::int32_t frequencyCount = 0;

  // STAP2: taper k in column k, values 1..N, sum of squares N.
  TaperTable tapers;
  // TAPSUM: the taper sums U_k and the second concentration estimates b_k.
  Array1<float, taperCapacity> taperSum;
  Array1<double, taperCapacity> concentrationB;
  // The concentrations lambda_k of the run's tapers.
  Array1<double, taperCapacity> lambda;

  // TAPERZ: eigencoefficients y_k(i) = yr(i, k) + i yi(i, k); element i
  // holds transform bin imin + i - 1 (frequency f0 + (i - 1) df), for
  // i = 1..nfft/2 - imin, like element i of the spectral arrays.
  CoefficientTable yr;
  CoefficientTable yi;

  // The eigen-solve behind the tapers, in 64-bit: the Slepian matrix's
  // diagonal and subdiagonal, the eigenvalues, the eigenvectors (stride N)
  // and the solver's work space (at most 16 N doubles and 8 N integers).
  Array1<double, spectralSeriesLimit> diag;
  Array1<double, spectralSeriesLimit> sub;
  Array1<double, taperCapacity> eigenvalues;
  Array1<double, taperCapacity * spectralSeriesLimit> eigenvectors;
  Array1<double, 16 * spectralSeriesLimit> eigenWork;
  Array1<std::int32_t, 8 * spectralSeriesLimit> eigenIwork;

  // The demeaned series x'(1..N).
  Array1<float, spectralSeriesLimit> demeaned;

  // The transform buffer and plans (made on first use of each length).
  FourierWork fourier;
};

}  // namespace varnelo
