// Signal reconstruction: a chosen frequency of the series rebuilt in time as
// a carrier with a slowly varying complex envelope, and the reconstruction
// run that sums the marked signals of the signal list.
#pragma once

#include <cstdint>

#include "numeric/tridiagonal.hpp"
#include "recon/envel.hpp"
#include "records/recon_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// Knot spacing m (samples) and number of knots nd for n values:
// m = (n - 1)/500 + 1, nd = (n + m - 1)/m (integer divisions), so that
// nd <= 500 and nd m >= n.
struct KnotLayout {
  std::int32_t m = 0;
  std::int32_t nd = 0;
};
KnotLayout knot_layout(std::int32_t n);

// The transform length of the reconstruction grid for n values: 8192 up to
// 8192 values, above that the next power of two >= n (at most 32768).
std::int32_t recon_grid_length(std::int32_t n);

// The minimum-misfit blend of the three constraint passes R_1 (norm),
// R_2 (slope), R_3 (roughness) in work.pass(1..n, q) against the demeaned
// series work.y(1..n). Weights w1, w2 = 0, 0.02, ... (51 values each, w1
// outer, each advanced by adding 0.02 in 32-bit), w3 = (1 - w1) - w2; pairs
// with w3 outside [0, 1] are skipped. Misfit = sum_{t=1..n} (w3 R_3(t) +
// w1 R_1(t) + w2 R_2(t) - y(t))^2 accumulated in 32-bit in order of t; the
// best starts at (1, 0, 0) with misfit 1.0e36 and is replaced only by a
// strictly smaller misfit, in the order the pairs are examined.
// Out: work.weights(1..3), work.misfit, and the examined candidates.
void blend_search(std::int32_t n, ReconstructionWork& work);

enum class ReconStatus : std::uint8_t {
  ok,
  badArgument,        // n outside 2..32768 or k outside 1..min(16, n): nothing computed
  taperFailure,       // the eigen-solve behind the tapers failed (see `tapers`)
  transformFailure,   // no transform of the grid length could be made
  envelopeBreakdown,  // the envelope inversion broke down (see `envelope`)
};

struct ReconOutcome {
  ReconStatus status = ReconStatus::ok;
  EigenReport tapers{};
  EnvelStatus envelope = EnvelStatus::ok;
};

// recon: the signal of frequency f rebuilt from the series values(1..n)
// (sampling interval dt) with k tapers of time-bandwidth product p (any
// real p with 1 <= p < n/2):
//   - the grid of work.grid (nfft from recon_grid_length, df = 1/(dt nfft),
//     fmin 0, knots from knot_layout);
//   - the tapers (taper2, on spectral.eigen) and the eigencoefficients of
//     the demeaned series on the grid (on spectral.fourier), tapers
//     decimated to the knots;
//   - f' = f, or 0 (the trend, scale factor 0.5) when bandwidth > f;
//   - constraint 0: envelopes under minimum norm, slope and roughness and
//     their minimum-misfit blend; constraint c = 1..3: the single envelope
//     of constraint c - 1;
//   - the envelope interpolated linearly between knots (extrapolated beyond
//     the last), times the carrier e^{i 2 pi f' (t - 1) dt}, real part.
// Out: signal(1..n). Constraint 0 leaves signal(n + 1..) as it was; the
// others set it to 0. A failed reconstruction sets signal(1..n) to 0,
// except for refused arguments (badArgument), which leave it untouched.
ReconOutcome recon(const Array1<float, seriesCapacity>& values, std::int32_t k, float p, float dt,
                   std::int32_t n, float bandwidth, float f, std::int32_t constraint, SpectralRecords& spectral,
                   ReconstructionWork& work, Array1<float, seriesCapacity>& signal);

}  // namespace varnelo
