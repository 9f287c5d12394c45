// The reconstruction of one signal frequency (tapers, grid, knots,
// eigencoefficients, constraint passes, envelope and carrier, minimum-misfit
// blend) and the reconstruction run over the marked signals.
#include "recon/recon.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "spectral/tapered_transform.hpp"
#include "spectral/tapers.hpp"

namespace varnelo {

namespace {

// Knots are at most 500 apart in count (knotCapacity); the rule
// m = (n - 1)/500 + 1 keeps nd <= 500.
constexpr std::int32_t knotDivisor = knotCapacity;

// The tapers are made on the spectral records' eigen-solve storage.
static_assert(reconTaperCapacity <= taperSolveCapacity && reconSeriesLimit <= spectralSeriesLimit);

// Frequencies below this many bins count as the trend (frequency 0) when
// the scale factor is chosen: 0.1 df, the 32-bit constant.
constexpr float trendBins = 0.1f;
// The trend's scale factor: its data vector counts the zero-frequency
// coefficient twice (y = 2 Y/m is made for a real sinusoid's two halves).
constexpr float trendScale = 0.5f;

// The blend search: 51 weights from 0 in steps of 0.02 for each of w1, w2,
// and the misfit that any examined pair beats.
constexpr std::int32_t blendSteps = 51;
constexpr float blendStep = 0.02f;
constexpr float blendStartMisfit = 1.0e36f;
// Weight pairs whose misfits are accumulated side by side: each lane keeps
// its own sum in order of t, so the result is that of one pair at a time.
constexpr std::size_t blendLanes = 16;

// The misfit kernel of the blend search: for blendLanes weight triples
// (c1, c2, c3)[l] at once, acc[l] = sum_{t=1..n} (c3 R_3(t) + c1 R_1(t)
// + c2 R_2(t) - y(t))^2 with every operation in 32-bit and each lane summed
// in order of t, exactly as one pair at a time would be. The lane loop is
// the program's one vectorisation mechanism (see the top CMakeLists.txt):
// `omp simd` over independent lanes, built for AVX2 and the baseline, no
// fused multiply-add, so every build gives the same bits.
struct MisfitInputs {
  const float* r1;
  const float* r2;
  const float* r3;
  const float* y;
  std::size_t n;
};

// Built for AVX2 and the baseline by g++ multiversioning, as the eigen-
// solver's lane kernels are; clang does not combine multiversioning with
// noinline, so there it is built once.
#if defined(__clang__)
#define VARNELO_BLEND_KERNEL [[gnu::noinline]]
#else
#define VARNELO_BLEND_KERNEL [[gnu::noinline, gnu::target_clones("avx2", "default")]]
#endif

VARNELO_BLEND_KERNEL void lane_misfits(const MisfitInputs& in, const float* c1,
                                                                          const float* c2, const float* c3,
                                                                          float* acc) {
  alignas(64) float w1[blendLanes];
  alignas(64) float w2[blendLanes];
  alignas(64) float w3[blendLanes];
  alignas(64) float sum[blendLanes];
  for (std::size_t l = 0; l < blendLanes; ++l) {
    w1[l] = c1[l];
    w2[l] = c2[l];
    w3[l] = c3[l];
    sum[l] = 0.0f;
  }
  for (std::size_t t = 0; t < in.n; ++t) {
    const float x1 = in.r1[t];
    const float x2 = in.r2[t];
    const float x3 = in.r3[t];
    const float yt = in.y[t];
#pragma omp simd
    for (std::size_t l = 0; l < blendLanes; ++l) {
      const float e = ((w3[l] * x3 + w1[l] * x1) + w2[l] * x2) - yt;
      sum[l] = sum[l] + e * e;
    }
  }
  for (std::size_t l = 0; l < blendLanes; ++l) acc[l] = sum[l];
}

void zero_signal(std::int32_t n, Array1<float, seriesCapacity>& signal) {
  for (std::int32_t t = 1; t <= n; ++t) signal[t] = 0.0f;
}

// Step 10 for pass q: the knot envelope A(1..nd) (32-bit) extended by
// A(nd + 1) = 2 A(nd) - A(nd - 1), interpolated linearly,
//   a(t) = ((m - l) A(s) + l A(s + 1))/m,  t = (s - 1) m + l + 1,
// in 64-bit (l A(nd + 1) formed in 32-bit in the last interval) and rounded
// to 32 bits; R_q(t) = float(Re a(t) C(t) + Im a(t) S(t)) times the scale.
void interpolate_pass(std::int32_t n, std::size_t q, float scale, ReconstructionWork& work) {
  const ReconstructionGrid& g = work.grid;
  const auto nd = static_cast<std::size_t>(g.nd);
  auto A = [&](std::size_t s) -> std::complex<float>& { return work.passEnvelope(s, q); };
  const std::complex<float> last = A(nd);
  const std::complex<float> before = A(nd - 1);
  const std::complex<float> ext{
      static_cast<float>(2.0 * static_cast<double>(last.real()) - static_cast<double>(before.real())),
      static_cast<float>(2.0 * static_cast<double>(last.imag()) - static_cast<double>(before.imag()))};
  A(nd + 1) = ext;

  const double md = static_cast<double>(g.m);
  std::int32_t t = 0;
  for (std::size_t s = 1; s <= nd; ++s) {
    const double a0r = static_cast<double>(A(s).real());
    const double a0i = static_cast<double>(A(s).imag());
    for (std::int32_t l = 0; l < g.m; ++l) {
      t = t + 1;
      if (t > n) return;
      const double wl = static_cast<double>(g.m - l);
      double nextR = 0.0;
      double nextI = 0.0;
      if (s < nd) {
        nextR = static_cast<double>(l) * static_cast<double>(A(s + 1).real());
        nextI = static_cast<double>(l) * static_cast<double>(A(s + 1).imag());
      } else {
        nextR = static_cast<double>(static_cast<float>(l) * ext.real());
        nextI = static_cast<double>(static_cast<float>(l) * ext.imag());
      }
      const float ar = static_cast<float>((wl * a0r + nextR) / md);
      const float ai = static_cast<float>((wl * a0i + nextI) / md);
      const auto ut = static_cast<std::size_t>(t);
      const float v = static_cast<float>(static_cast<double>(ar) * work.carrierC[ut] +
                                         static_cast<double>(ai) * work.carrierS[ut]);
      work.pass(ut, q) = v * scale;
    }
  }
}

}  // namespace

KnotLayout knot_layout(std::int32_t n) {
  KnotLayout k;
  k.m = (n - 1) / knotDivisor + 1;
  k.nd = (n + k.m - 1) / k.m;
  return k;
}

std::int32_t recon_grid_length(std::int32_t n) {
  std::int32_t nfft = reconBaseGrid;
  while (nfft < n) nfft *= 2;
  return nfft;
}

namespace {

// True when the records hold a reconstruction of n values: the series,
// carrier, pass and taper rows n values, the eigencoefficient tables half
// the grid, the signal n values.
bool work_holds(std::int32_t n, const ReconstructionWork& work, const Array1<float, seriesCapacity>& signal) {
  const auto un = static_cast<std::size_t>(n);
  const auto half = static_cast<std::size_t>(recon_grid_length(n) / 2);
  return work.y.size() >= un && work.v.rows() >= un && work.carrierC.size() >= un && work.carrierS.size() >= un &&
         work.pass.rows() >= un && work.er.rows() >= half && work.ei.rows() >= half && signal.size() >= un;
}

}  // namespace

void blend_search(std::int32_t n, ReconstructionWork& work) {
  // The pairs in the order they are examined.
  std::size_t count = 0;
  float w1 = 0.0f;
  for (std::int32_t a = 1; a <= blendSteps; ++a) {
    float w2 = 0.0f;
    for (std::int32_t b = 1; b <= blendSteps; ++b) {
      const float w3 = (1.0f - w1) - w2;
      if (w3 >= 0.0f && w3 <= 1.0f) {
        ++count;
        work.candidateW1[count] = w1;
        work.candidateW2[count] = w2;
        work.candidateW3[count] = w3;
      }
      w2 = w2 + blendStep;
    }
    w1 = w1 + blendStep;
  }

  // Misfits, blendLanes pairs at a time; each lane is the sequential sum
  // of its own pair.
  const MisfitInputs in{work.pass.column(1), work.pass.column(2), work.pass.column(3), work.y.data(),
                        static_cast<std::size_t>(n)};
  for (std::size_t first = 1; first <= count; first += blendLanes) {
    alignas(64) float c1[blendLanes];
    alignas(64) float c2[blendLanes];
    alignas(64) float c3[blendLanes];
    alignas(64) float acc[blendLanes];
    for (std::size_t l = 0; l < blendLanes; ++l) {
      const std::size_t c = std::min(first + l, count);
      c1[l] = work.candidateW1[c];
      c2[l] = work.candidateW2[c];
      c3[l] = work.candidateW3[c];
    }
    lane_misfits(in, c1, c2, c3, acc);
    for (std::size_t l = 0; l < blendLanes && first + l <= count; ++l) work.candidateMisfit[first + l] = acc[l];
  }

  // The best pair: strictly smaller misfits only, in order.
  float best = blendStartMisfit;
  work.weights[1] = 1.0f;
  work.weights[2] = 0.0f;
  work.weights[3] = 0.0f;
  for (std::size_t c = 1; c <= count; ++c) {
    if (work.candidateMisfit[c] < best) {
      best = work.candidateMisfit[c];
      work.weights[1] = work.candidateW1[c];
      work.weights[2] = work.candidateW2[c];
      work.weights[3] = work.candidateW3[c];
    }
  }
  work.misfit = best;
}

ReconOutcome recon(const Array1<float, seriesCapacity>& values, std::int32_t k, float p, float dt,
                   std::int32_t n, float bandwidth, float f, std::int32_t constraint, SpectralRecords& spectral,
                   ReconstructionWork& work, Array1<float, seriesCapacity>& signal) {
  ReconOutcome outcome;
  if (n < 2 || k < 1 || k > reconTaperCapacity || k > n || !work_holds(n, work, signal)) {
    outcome.status = ReconStatus::badArgument;
    return outcome;
  }
  const auto un = static_cast<std::size_t>(n);
  const auto uk = static_cast<std::size_t>(k);
  ReconstructionGrid& g = work.grid;

  // 1. The taper count.
  g.k = k;

  // 2. The grid: df = 1/(dt nfft); fmin = i0 df with i0 = int(0.1 df/df) = 0.
  g.nfft = recon_grid_length(n);
  g.df = 1.0f / (dt * static_cast<float>(g.nfft));
  g.fmin = static_cast<float>(static_cast<std::int32_t>(trendBins * g.df / g.df)) * g.df;

  // 3. The tapers for p = the resolution (their sums and concentrations
  // are not used here).
  Array1<float, reconTaperCapacity> sums;
  Array1<double, reconTaperCapacity> lambda;
  outcome.tapers = taper2(n, k, p, spectral.eigen, work.v.view(), sums.range(1, uk),
                          lambda.range(1, uk));
  if (outcome.tapers.status != EigenStatus::ok) {
    outcome.status = ReconStatus::taperFailure;
    zero_signal(n, signal);
    return outcome;
  }

  // 4. The demeaned series: s summed in order, y(t) = x(t) - s/N.
  remove_mean(values.range(1, un), work.y.range(1, un));

  // 5. The eigencoefficients on the grid: bins 1..nfft/2 from frequency 0,
  // no normalisation.
  const CoefficientBins bins{g.nfft, 0, g.nfft / 2, 1.0};
  if (!eigencoefficients(work.y.range(1, un), k, work.v.view(), bins, spectral.fourier, work.er.view(),
                         work.ei.view())) {
    outcome.status = ReconStatus::transformFailure;
    zero_signal(n, signal);
    return outcome;
  }

  // 6. The knots and the tapers decimated to them (in place, increasing j).
  const KnotLayout knots = knot_layout(n);
  g.m = knots.m;
  g.nd = knots.nd;
  for (std::size_t kk = 1; kk <= static_cast<std::size_t>(k); ++kk) {
    for (std::size_t j = 1; j <= static_cast<std::size_t>(g.nd); ++j) {
      work.v(j, kk) = work.v(1 + (j - 1) * static_cast<std::size_t>(g.m), kk);
    }
  }
  g.knotStep = static_cast<float>(g.m) * dt;

  // 7. The frequency: the trend below the bandwidth, with its scale factor.
  const float fr = bandwidth > f ? 0.0f : f;
  const float scale = fr < trendBins * g.df ? trendScale : 1.0f;

  // 8. The constraint passes; 9. the carrier; 10. each pass in time.
  const std::int32_t passes = constraint == 0 ? passCapacity : 1;
  for (std::int32_t q = 1; q <= passes; ++q) {
    const std::int32_t o = constraint == 0 ? q - 1 : constraint - 1;
    outcome.envelope = envel(fr, o, work);
    if (outcome.envelope != EnvelStatus::ok) {
      outcome.status = ReconStatus::envelopeBreakdown;
      zero_signal(n, signal);
      return outcome;
    }
    for (std::size_t j = 1; j <= static_cast<std::size_t>(g.nd); ++j) {
      const std::complex<double> a = work.envelope[j];
      work.passEnvelope(j, static_cast<std::size_t>(q)) =
          std::complex<float>{static_cast<float>(a.real()), static_cast<float>(a.imag())};
    }
  }
  cossin(n, work.carrierC.range(1, un), work.carrierS.range(1, un), 1.0, 0.0, static_cast<double>(fr),
         static_cast<double>(dt));
  for (std::int32_t q = 1; q <= passes; ++q) interpolate_pass(n, static_cast<std::size_t>(q), scale, work);

  // 11. The output.
  if (constraint == 0) {
    blend_search(n, work);
    const float w1 = work.weights[1];
    const float w2 = work.weights[2];
    const float w3 = work.weights[3];
    for (std::size_t t = 1; t <= un; ++t) {
      signal[t] = w3 * work.pass(t, 3) + w2 * work.pass(t, 2) + w1 * work.pass(t, 1);
    }
  } else {
    for (std::size_t t = 1; t <= un; ++t) signal[t] = work.pass(t, 1);
    for (std::size_t t = un + 1; t <= signal.size(); ++t) signal[t] = 0.0f;
  }
  return outcome;
}

}  // namespace varnelo
