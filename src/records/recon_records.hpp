// The working records of the signal reconstruction and the envelope inversion, kept for the whole run by the session.
#pragma once

#include <complex>
#include <cstdint>

#include "records/array1.hpp"
#include "records/shared_records.hpp"

namespace varnelo {

// Capacities of the reconstruction. Series of up to 8192 values are rebuilt
// on an 8192-point grid; longer ones, up to the spectral limit of 32768, on
// the next power of two at or above their length.
inline constexpr std::int32_t reconSeriesLimit = 32768;   // values a reconstruction takes
inline constexpr std::int32_t reconBaseGrid = 8192;       // grid of every series up to 8192 values
inline constexpr std::int32_t reconTaperCapacity = 16;    // taper columns of the tables
inline constexpr std::int32_t reconBinCapacity = 16400;   // eigencoefficient bins: nfft/2 = 16384 and spare
inline constexpr std::int32_t knotCapacity = 500;         // envelope knots
inline constexpr std::int32_t passCapacity = 3;           // constraint passes of one signal
// Scratch of the complex QR for nd <= 500 rows and K <= 16 columns: LAPACK's
// blocked paths ask for at most 64 columns of nd numbers plus a 65 x 64
// block of reflector factors (checked against its own query in the tests).
inline constexpr std::int32_t qrWorkCapacity = 64 * knotCapacity + 65 * 64;

// PLTOPT: the grid of one reconstruction, shared by the driver and the
// envelope inversion.
struct ReconstructionGrid {
  std::int32_t nfft = 0;   // transform length: 8192, or the next power of two >= N above that
  std::int32_t nd = 0;     // number of envelope knots
  float fmin = 0.0f;       // frequency of bin 1 (0)
  float df = 0.0f;         // bin spacing 1/(nfft dt)
  float knotStep = 0.0f;   // time between knots, m dt
  std::int32_t k = 0;      // number of tapers
  std::int32_t m = 0;      // samples per knot interval
};

struct ReconstructionWork {
  ReconstructionGrid grid;

  // The demeaned series y(1..N).
  Array1<float, reconSeriesLimit> y;
  // Taper k in column k (values 1..N, sum of squares N); after the knots
  // are chosen, rows 1..nd hold the tapers decimated to the knots.
  Array2<float, reconSeriesLimit, reconTaperCapacity> v;
  // Eigencoefficients Y_k(i) = er(i, k) + i ei(i, k), bins 1..nfft/2; bin i
  // is frequency (i - 1) df.
  Array2<float, reconBinCapacity, reconTaperCapacity> er;
  Array2<float, reconBinCapacity, reconTaperCapacity> ei;
  // The eigen-solve behind the tapers works in SpectralRecords::eigen.

  // The envelope inversion of one frequency and constraint.
  std::int32_t bin = 0;                               // nearest filled bin i
  float delta = 0.0f;                                 // bin frequency minus signal frequency
  Array1<double, knotCapacity> phaseC;                // phase ramp C(j) + i S(j) at the knots
  Array1<double, knotCapacity> phaseS;
  Array1<double, knotCapacity> rowWeight;             // w(j)
  Array1<std::complex<double>, reconTaperCapacity> data;      // y(k), then y(k) - c u(k)
  Array1<std::complex<double>, reconTaperCapacity> response;  // u(k)
  Array1<std::complex<double>, reconTaperCapacity> solve1;    // (R^H R)^-1 y
  Array1<std::complex<double>, reconTaperCapacity> solve2;    // (R^H R)^-1 u
  Array1<std::complex<double>, reconTaperCapacity> tau;       // reflector factors of Q
  Array1<std::complex<double>, knotCapacity * reconTaperCapacity> x;  // X(j, k), leading dimension nd
  Array1<std::complex<double>, qrWorkCapacity> qrWork;
  Array1<std::complex<double>, knotCapacity> b;               // B(1..nd)
  std::complex<double> level;                                 // c
  Array1<std::complex<double>, knotCapacity> envelope;        // A(1..nd)

  // The knot envelopes of the passes, rounded to 32 bits, with room for
  // the extrapolated value A(nd + 1).
  Array2<std::complex<float>, knotCapacity + 1, passCapacity> passEnvelope;
  // The carrier C(t) + i S(t), t = 1..N.
  Array1<double, reconSeriesLimit> carrierC;
  Array1<double, reconSeriesLimit> carrierS;
  // The reconstruction R_q(t) of each pass q, t = 1..N.
  Array2<float, reconSeriesLimit, passCapacity> pass;
  // The blend weights (w1, w2, w3) chosen under minimum misfit, and their misfit.
  Array1<float, passCapacity> weights;
  float misfit = 0.0f;
  // The candidate weight pairs of the blend search in the order they are
  // examined, and their misfits (at most 51 x 51).
  Array1<float, 51 * 51> candidateW1;
  Array1<float, 51 * 51> candidateW2;
  Array1<float, 51 * 51> candidateW3;
  Array1<float, 51 * 51> candidateMisfit;
};

}  // namespace varnelo
