// The working records of one spectral run that several routines share:
// the taper tables, the eigencoefficients, the background's smoothed
// spectrum, and the eigen-solve and transform storage that the
// reconstruction uses too. One instance lives in the session.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

inline constexpr std::int32_t taperCapacity = 8;                // tapers of one run
inline constexpr std::int32_t taperLengthCapacity = 32800;      // values of one taper column
inline constexpr std::int32_t coefficientBinCapacity = 16400;   // eigencoefficient bins
inline constexpr std::int32_t transformCapacity = 32768;        // longest transform
// Tapers one eigen-solve makes: the reconstruction's tables take 16 (the
// spectral run at most taperCapacity).
inline constexpr std::int32_t taperSolveCapacity = 16;

static_assert(dialogueRunLimits.seriesValues == spectralSeriesLimit &&
                  dialogueRunLimits.transformLength == transformCapacity,
              "the dialogue's run limits are its records' capacities");

using TaperTable = Array2<float, taperLengthCapacity, taperCapacity>;
using CoefficientTable = Array2<float, coefficientBinCapacity, taperCapacity>;

// The Fourier transform's buffer: complex values, transformed in place.
// The plans are the spectral library's, one per length for the process,
// made on arrays from FFTW's own allocation; a plan runs on another array
// only of the same alignment modulo FFTW's vector width (16, 32 or 64
// bytes, after the widest vector unit FFTW was built for), which a buffer
// on a 64-byte boundary always has.
// Value m + 1 (1-based) of a transform is x(m) = re(m + 1) + i im(m + 1).
struct FourierWork {
  // Real and imaginary parts interleaved: buffer(2j - 1) + i buffer(2j).
  alignas(64) Array1<double, 2 * transformCapacity> buffer;

  double& re(std::size_t j) { return buffer[2 * j - 1]; }
  double& im(std::size_t j) { return buffer[2 * j]; }
  double re(std::size_t j) const { return buffer[2 * j - 1]; }
  double im(std::size_t j) const { return buffer[2 * j]; }
};

// The eigen-solve behind a set of tapers, in 64-bit: the Slepian matrix's
// diagonal and subdiagonal, the eigenvalues, the eigenvectors (stride N) and
// the solver's work space (at most 16 N doubles and 8 N integers). One copy
// serves the spectral run and the reconstruction, which never solve at once.
struct TaperEigenWork {
  Array1<double, spectralSeriesLimit> diag;
  Array1<double, spectralSeriesLimit> sub;
  Array1<double, taperSolveCapacity> eigenvalues;
  Array1<double, taperSolveCapacity * spectralSeriesLimit> eigenvectors;
  Array1<double, 16 * spectralSeriesLimit> work;
  Array1<std::int32_t, 8 * spectralSeriesLimit> iwork;
};

struct SpectralRecords {
  // BLK1: the mean level L and the median-smoothed spectrum (1..M).
  float meanLevel = 0.0f;
  Array1<float, spectrumCapacity> smoothed;

  // STAP2: taper k in column k, values 1..N, sum of squares N.
  TaperTable tapers;
  // TAPSUM: the taper sums U_k.
  Array1<float, taperCapacity> taperSum;
  // The concentrations lambda_k of the run's tapers.
  Array1<double, taperCapacity> lambda;

  // TAPERZ: eigencoefficients y_k(i) = yr(i, k) + i yi(i, k); element i
  // holds transform bin imin + i - 1 (frequency f0 + (i - 1) df), for
  // i = 1..nfft/2 - imin, like element i of the spectral arrays.
  CoefficientTable yr;
  CoefficientTable yi;

  // The demeaned series x'(1..N).
  Array1<float, spectralSeriesLimit> demeaned;

  // The eigen-solve behind the tapers, shared with the reconstruction.
  TaperEigenWork eigen;

  // The transform buffer, shared with the reconstruction.
  FourierWork fourier;
};

}  // namespace varnelo
