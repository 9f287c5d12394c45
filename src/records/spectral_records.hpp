// The working records of one spectral run that several routines share:
// the series copy, the taper tables, the eigencoefficients and the
// background's smoothed spectrum. One instance lives in the session.
#pragma once

#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

inline constexpr std::int32_t taperCapacity = 8;                // tapers of one run
inline constexpr std::int32_t taperLengthCapacity = 32800;      // values of one taper column
inline constexpr std::int32_t coefficientBinCapacity = 16400;   // eigencoefficient bins
inline constexpr std::int32_t transformCapacity = 32768;        // longest transform

using TaperTable = Array2<float, taperLengthCapacity, taperCapacity>;
using CoefficientTable = Array2<float, coefficientBinCapacity, taperCapacity>;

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

  // TAPERZ: eigencoefficients y_k(i) = yr(i, k) + i yi(i, k), bins 1..nfft/2.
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
};

}  // namespace varnelo
