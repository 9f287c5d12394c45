// The AR(1) fit of the noise background. The cosines and the logarithms of
// the data do not depend on rho and are computed once per run. The full
// search sums all 999 candidates' misfits 16 candidates per pass; the
// pruned search bounds spans of candidates from below and sums exactly
// only the candidates that can still be the first minimum. Each
// candidate's sum runs over the frequencies in ascending order either way.
// The vector-logf kernels are written with intrinsics rather than
// `omp simd` lane loops; the top CMakeLists.txt says why.
#include "spectral/background_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

// The libmvec kernels are written for g++; a clang build (the fuzz build)
// takes the portable path, the same arithmetic one candidate at a time.
#if defined(__x86_64__) && !defined(__clang__)
#include <immintrin.h>
#define VARNELO_LIBMVEC 1
// glibc's vector logf (libmvec), in its AVX-512 (16 lanes), AVX2 (8 lanes)
// and SSE2 (4 lanes) calling conventions. Each lane is computed on its
// own, so a value's logarithm does not depend on its neighbours.
#pragma GCC push_options
#pragma GCC target("avx2")
extern "C" __m256 _ZGVdN8v_logf(__m256 x);
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f")
extern "C" __m512 _ZGVeN16v_logf(__m512 x);
#pragma GCC pop_options
extern "C" __m128 _ZGVbN4v_logf(__m128 x);
#endif

namespace varnelo {

namespace {

constexpr std::int32_t lanes = 16;  // candidates per pass

// The constants of one pass of candidates: num = (1 - rho^2) L,
// rr = rho^2, tr = 2 rho, so that v = num / ((1 - tr c) + rr) is the
// model value computed exactly as mse writes it.
struct Pass {
  float num[lanes];
  float rr[lanes];
  float tr[lanes];
};

#if VARNELO_LIBMVEC
__attribute__((target("avx512f"))) void log16_avx512(const float* x, float* y) {
  _mm512_storeu_ps(y, _ZGVeN16v_logf(_mm512_loadu_ps(x)));
}

__attribute__((target("avx2"))) void log8_avx2(const float* x, float* y) {
  _mm256_storeu_ps(y, _ZGVdN8v_logf(_mm256_loadu_ps(x)));
}

// Sums over i = 0..m-1 for the 16 candidates of a pass: data(i) is u(i)
// (linear) or ln max(|u(i)|, 1e-12) (log); out(j) the misfit of candidate j.
template <bool LogFit>
__attribute__((target("avx512f"))) void misfits_avx512(const float* c, const float* data, std::int32_t m,
                                                       const Pass& p, float* out,
    std::int32_t /*count*/) {
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m512 floor = _mm512_set1_ps(logFloor);
  const __m512 num = _mm512_loadu_ps(p.num);
  const __m512 rr = _mm512_loadu_ps(p.rr);
  const __m512 tr = _mm512_loadu_ps(p.tr);
  __m512 acc = _mm512_setzero_ps();
  for (std::int32_t i = 0; i < m; ++i) {
    const __m512 den = _mm512_add_ps(_mm512_sub_ps(one, _mm512_mul_ps(tr, _mm512_set1_ps(c[i]))), rr);
    const __m512 v = _mm512_div_ps(num, den);
    __m512 d;
    if constexpr (LogFit) {
      // max(floor, |v|) is floor where |v| < floor and |v| otherwise (NaN kept).
      const __m512 a = _mm512_maskz_max_ps(0xffff, floor, _mm512_abs_ps(v));
      d = _mm512_sub_ps(_mm512_set1_ps(data[i]), _ZGVeN16v_logf(a));
    } else {
      d = _mm512_sub_ps(_mm512_set1_ps(data[i]), v);
    }
    acc = _mm512_add_ps(acc, _mm512_mul_ps(d, d));
  }
  _mm512_storeu_ps(out, acc);
}

// The same sums as two interleaved 8-lane halves with the AVX2 logf.
template <bool LogFit>
__attribute__((target("avx2"))) void misfits_avx2(const float* c, const float* data, std::int32_t m,
                                                  const Pass& p, float* out,
    std::int32_t /*count*/) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 floor = _mm256_set1_ps(logFloor);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 num0 = _mm256_loadu_ps(p.num);
  const __m256 num1 = _mm256_loadu_ps(p.num + 8);
  const __m256 rr0 = _mm256_loadu_ps(p.rr);
  const __m256 rr1 = _mm256_loadu_ps(p.rr + 8);
  const __m256 tr0 = _mm256_loadu_ps(p.tr);
  const __m256 tr1 = _mm256_loadu_ps(p.tr + 8);
  __m256 acc0 = _mm256_setzero_ps();
  __m256 acc1 = _mm256_setzero_ps();
  for (std::int32_t i = 0; i < m; ++i) {
    const __m256 ci = _mm256_set1_ps(c[i]);
    const __m256 ui = _mm256_set1_ps(data[i]);
    const __m256 v0 = _mm256_div_ps(num0, _mm256_add_ps(_mm256_sub_ps(one, _mm256_mul_ps(tr0, ci)), rr0));
    const __m256 v1 = _mm256_div_ps(num1, _mm256_add_ps(_mm256_sub_ps(one, _mm256_mul_ps(tr1, ci)), rr1));
    __m256 d0;
    __m256 d1;
    if constexpr (LogFit) {
      d0 = _mm256_sub_ps(ui, _ZGVdN8v_logf(_mm256_max_ps(floor, _mm256_and_ps(v0, absMask))));
      d1 = _mm256_sub_ps(ui, _ZGVdN8v_logf(_mm256_max_ps(floor, _mm256_and_ps(v1, absMask))));
    } else {
      d0 = _mm256_sub_ps(ui, v0);
      d1 = _mm256_sub_ps(ui, v1);
    }
    acc0 = _mm256_add_ps(acc0, _mm256_mul_ps(d0, d0));
    acc1 = _mm256_add_ps(acc1, _mm256_mul_ps(d1, d1));
  }
  _mm256_storeu_ps(out, acc0);
  _mm256_storeu_ps(out + 8, acc1);
}

// The same sums with 4-lane SSE2 arithmetic and the 4-lane vector logf,
// for processors without AVX2.
template <bool LogFit>
void misfits_sse2(const float* c, const float* data, std::int32_t m, const Pass& p, float* out,
                  std::int32_t /*count*/) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 floor = _mm_set1_ps(logFloor);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  for (std::int32_t half = 0; half < lanes; half += 4) {
    const __m128 num = _mm_loadu_ps(p.num + half);
    const __m128 rr = _mm_loadu_ps(p.rr + half);
    const __m128 tr = _mm_loadu_ps(p.tr + half);
    __m128 acc = _mm_setzero_ps();
    for (std::int32_t i = 0; i < m; ++i) {
      const __m128 den = _mm_add_ps(_mm_sub_ps(one, _mm_mul_ps(tr, _mm_set1_ps(c[i]))), rr);
      const __m128 v = _mm_div_ps(num, den);
      __m128 d;
      if constexpr (LogFit) {
        const __m128 a = _mm_max_ps(floor, _mm_and_ps(v, absMask));
        d = _mm_sub_ps(_mm_set1_ps(data[i]), _ZGVbN4v_logf(a));
      } else {
        d = _mm_sub_ps(_mm_set1_ps(data[i]), v);
      }
      acc = _mm_add_ps(acc, _mm_mul_ps(d, d));
    }
    _mm_storeu_ps(out + half, acc);
  }
}
#endif

// Portable form of the same sums, one candidate after another (used
// where libmvec is missing).
template <bool LogFit>
void misfits_scalar(const float* c, const float* data, std::int32_t m, const Pass& p, float* out,
                    std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    float acc = 0.0f;
    for (std::int32_t i = 0; i < m; ++i) {
      const float v = p.num[j] / (1.0f - p.tr[j] * c[i] + p.rr[j]);
      float d;
      if constexpr (LogFit) {
        float a = std::fabs(v);
        if (a < logFloor) a = logFloor;
        d = data[i] - std::log(a);  // fit_log's scalar logarithm
      } else {
        d = data[i] - v;
      }
      acc += d * d;
    }
    out[j] = acc;
  }
}

using Kernel = void (*)(const float*, const float*, std::int32_t, const Pass&, float*, std::int32_t);

// The kernel of a fit kind at a width; the scalar width (and every width
// without libmvec) takes std::log one value at a time.
Kernel pick_kernel(bool logFit, VectorWidth width) {
#if VARNELO_LIBMVEC
  if (width == VectorWidth::avx512) return logFit ? &misfits_avx512<true> : &misfits_avx512<false>;
  if (width == VectorWidth::avx2) return logFit ? &misfits_avx2<true> : &misfits_avx2<false>;
  if (width == VectorWidth::sse2) return logFit ? &misfits_sse2<true> : &misfits_sse2<false>;
#else
  static_cast<void>(width);
#endif
  return logFit ? &misfits_scalar<true> : &misfits_scalar<false>;
}

// Candidates rho_1 = 0, rho_(j+1) = rho_j + 0.001 by repeated 32-bit
// addition; the slots past the last candidate only fill a pass.
void fill_candidates(BackgroundWork& work) {
  float rho = 0.0f;
  for (std::int32_t j = 1; j <= ar1CandidateSlots; ++j) {
    work.candidate[j] = j <= ar1CandidateCount ? rho : 0.0f;
    rho += 0.001f;
  }
}

// The pass constants of candidate j, in the order mse computes them.
void set_lane(Pass& p, std::int32_t l, float r, float level) {
  p.rr[l] = r * r;
  p.tr[l] = 2.0f * r;
  p.num[l] = (1.0f - p.rr[l]) * level;
}

// ---- Pruned search -------------------------------------------------------
//
// Every operation of the misfit is an IEEE operation rounded to nearest,
// and rounding to nearest is monotone: x <= y gives fl(x) <= fl(y). With
// L > 0 and c in [-1, 1], num = (1 - rho^2) L falls and tr = 2 rho,
// rr = rho^2 rise with the candidate index, so for the candidates of a span
// [a, b] the 32-bit model value v = num / ((1 - tr c) + rr) lies between
// the same 32-bit expression at the span's extreme constants (denominator
// largest with tr_a, rr_b for c >= 0 and tr_b, rr_b for c < 0, smallest
// with tr_b, rr_a or tr_a, rr_a), and so does max(v, 1e-12). From these a
// lower bound t(i) of each 32-bit term d(i)^2 follows (below), and since
// the in-order 32-bit sum s(i) = fl(s(i-1) + t(i)) is monotone in each
// term, the same in-order 32-bit sum of the t(i) is a lower bound of every
// candidate's misfit in the span, exactly, with no rounding margin.
//
// Linear fit: d = fl(u - v) is monotone in v, so |d| >= the distance from
// 0 of [fl(u - vHi), fl(u - vLo)].
// Log fit: d = fl(ln~ u' - ln~ a), u' = max(|u|, 1e-12), a = max(|v|, 1e-12),
// ln~ the logarithm in use, within 8 units in the last place of ln, so
// |ln~ x - ln x| <= 2^-20 G with G >= |ln x| for every x involved. For
// x, y > 0, |ln x - ln y| >= R = 2 |x - y| / (x + y) (ln z >= 2 (z - 1) /
// (z + 1) for z >= 1), R's smallest value over a in [aLo, aHi] taken at the
// nearer end. The 32-bit R_f is within 3 roundings of R, and fl of the
// difference loses a factor 1 - 2^-24, so
//   |d| >= (R_f (1 - 2^-22) - 2^-19 G)(1 - 2^-24) >= R_f (1 - 2^-19) - (G + 1) 2^-19,
// the last form computed in 32-bit (its own roundings absorbed by the
// slack between 2^-22 + 2^-23 and 2^-19).

// One span of candidates [lo, hi] (1-based) and the lower bound of their
// misfits.
struct Span {
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  float bound = 0.0f;
};

// The data of the pruned search that do not change between passes.
struct PruneData {
  const float* c = nullptr;     // cosineFit(i), i = 1..m at c[0..m-1]
  const float* u = nullptr;     // smoothed u(i), linear fit
  const float* lu = nullptr;    // ln~ u'(i), log fit
  std::int32_t m = 0;
  bool logFit = false;
  float margin = 0.0f;          // (G + 1) 2^-19 of the log fit
};

// The rows i = 0..m-1 of span_bounds for one fit kind: per lane, the
// denominator bounds, the model bounds and the term bound t(i), added in
// order. A span reaching far towards rho = 1 can give dMin <= 0; its model
// values are then bounded above by 3e38 only (every true model value is
// below L / 4e-6 < 2.5e35, and every true denominator is above
// (1 - 0.998)^2 = 4e-6, well clear of the rounding of 1 - tr c + rr).
// 8 lanes of 32-bit values (the 16 lanes of a pass in two halves); each
// lane's arithmetic is its own IEEE operation, as in a plain loop over
// the lanes.
constexpr std::int32_t half = 8;
typedef float Lanes __attribute__((vector_size(4 * half)));

template <bool LogFit>
[[gnu::always_inline]] inline void bound_rows(const PruneData& d, const float* trLoP, const float* trHiP,
                                              const float* rrLoP, const float* rrHiP, const float* numLoP,
                                              const float* numHiP, float* accP, float* highestP) {
  for (std::int32_t h = 0; h < lanes; h += half) {
    Lanes trLo;
    std::memcpy(&trLo, trLoP + h, sizeof trLo);
    Lanes trHi;
    std::memcpy(&trHi, trHiP + h, sizeof trHi);
    Lanes rrLo;
    std::memcpy(&rrLo, rrLoP + h, sizeof rrLo);
    Lanes rrHi;
    std::memcpy(&rrHi, rrHiP + h, sizeof rrHi);
    Lanes numLo;
    std::memcpy(&numLo, numLoP + h, sizeof numLo);
    Lanes numHi;
    std::memcpy(&numHi, numHiP + h, sizeof numHi);
    const Lanes zero = {};
    const Lanes one = zero + 1.0f;
    const Lanes top = zero + 3.0e38f;
    const Lanes floor = zero + logFloor;
    const float slack = 1.0f - 0x1p-19f;
    const float margin = d.margin;
    Lanes acc = zero;
    Lanes highest = one;
    for (std::int32_t i = 0; i < d.m; ++i) {
      const float cs = d.c[i];
    
      float uScalar = std::fabs(d.u[i]);
      if (uScalar < logFloor) uScalar = logFloor;
      const float uPrime = uScalar;
      const float ui = LogFit ? d.lu[i] : d.u[i];
      // With c >= 0 the denominator falls with tr; with c < 0 it rises.
      const Lanes trMin = cs >= 0.0f ? trHi : trLo;
      const Lanes trMax = cs >= 0.0f ? trLo : trHi;
      const Lanes dMin = one - trMin * cs + rrLo;
      const Lanes dMax = one - trMax * cs + rrHi;
      highest = dMax > highest ? dMax : highest;
      const Lanes vLo = numLo / dMax;
      const Lanes q = numHi / dMin;
      const Lanes vHi = dMin > zero ? q : top;
      Lanes dm;
      if constexpr (LogFit) {
        const Lanes aLo = vLo < floor ? floor : vLo;
        const Lanes aHi = vHi < floor ? floor : vHi;
        const Lanes rUp = 2.0f * (aLo - uPrime) / (aLo + uPrime);
        const Lanes rDown = 2.0f * (uPrime - aHi) / (uPrime + aHi);
        const Lanes r = rUp > rDown ? rUp : rDown;
        dm = r * slack - margin;
      } else {
        const Lanes dLo = ui - vHi;
        const Lanes dHi = ui - vLo;
        dm = dLo > -dHi ? dLo : -dHi;
      }
      dm = dm > zero ? dm : zero;
      acc = acc + dm * dm;
    }
    std::memcpy(accP + h, &acc, sizeof acc);
    std::memcpy(highestP + h, &highest, sizeof highest);
  }
}

// Built for AVX2 and the baseline by g++ multiversioning, as the other lane
// kernels are; once under clang.
#if defined(__clang__)
#define VARNELO_BOUND_KERNEL [[gnu::noinline]]
#else
#define VARNELO_BOUND_KERNEL [[gnu::noinline, gnu::target_clones("avx2", "default")]]
#endif

VARNELO_BOUND_KERNEL void bound_rows_linear(const PruneData& d, const float* trLo, const float* trHi,
                                            const float* rrLo, const float* rrHi, const float* numLo,
                                            const float* numHi, float* acc, float* highest) {
  bound_rows<false>(d, trLo, trHi, rrLo, rrHi, numLo, numHi, acc, highest);
}

VARNELO_BOUND_KERNEL void bound_rows_log(const PruneData& d, const float* trLo, const float* trHi,
                                         const float* rrLo, const float* rrHi, const float* numLo,
                                         const float* numHi, float* acc, float* highest) {
  bound_rows<true>(d, trLo, trHi, rrLo, rrHi, numLo, numHi, acc, highest);
}

// Lower bounds of up to 16 spans at once (lanes over spans, each lane's
// sum over i in ascending order). Returns false when some upper
// denominator bound is not finite or some bound is NaN, so that the
// bounds cannot be trusted.
bool span_bounds(const PruneData& d, const BackgroundWork& work, float level, Span* spans,
                 std::int32_t count) {
  float trLo[lanes], trHi[lanes], rrLo[lanes], rrHi[lanes], numLo[lanes], numHi[lanes], acc[lanes];
  float highest[lanes];  // largest denominator bound of each lane
  for (std::int32_t l = 0; l < lanes; ++l) {
    const Span& s = spans[l < count ? l : 0];
    Pass p;
    set_lane(p, 0, work.candidate[s.lo], level);
    set_lane(p, 1, work.candidate[s.hi], level);
    trLo[l] = p.tr[0];
    rrLo[l] = p.rr[0];
    numHi[l] = p.num[0];
    trHi[l] = p.tr[1];
    rrHi[l] = p.rr[1];
    numLo[l] = p.num[1];
    acc[l] = 0.0f;
    highest[l] = 1.0f;
  }
  if (d.logFit) {
    bound_rows_log(d, trLo, trHi, rrLo, rrHi, numLo, numHi, acc, highest);
  } else {
    bound_rows_linear(d, trLo, trHi, rrLo, rrHi, numLo, numHi, acc, highest);
  }
  bool sane = true;
  for (std::int32_t l = 0; l < count; ++l) {
    spans[l].bound = acc[l];
    sane = sane && highest[l] < 3.0e38f && acc[l] == acc[l];
  }
  return sane;
}

// Order of the span heap: smallest bound first, then smallest index.
bool later_span(const Span& x, const Span& y) {
  return x.bound > y.bound || (x.bound == y.bound && x.lo > y.lo);
}

}  // namespace

VectorWidth widest_vector_width() {
#if VARNELO_LIBMVEC
  if (__builtin_cpu_supports("avx512f") != 0) return VectorWidth::avx512;
  if (__builtin_cpu_supports("avx2") != 0) return VectorWidth::avx2;
#endif
  return VectorWidth::sse2;
}

VectorWidth fit_log_width() { return VectorWidth::scalar; }

void fit_log(const float* x, float* y, std::int32_t n, VectorWidth width) {
#if VARNELO_LIBMVEC
  if (width != VectorWidth::scalar) {
    const std::int32_t step = width == VectorWidth::avx512 ? 16 : width == VectorWidth::avx2 ? 8 : 4;
    for (std::int32_t j = 0; j < n; j += step) {
      float in[16];
      float out[16];
      const std::int32_t count = n - j < step ? n - j : step;
      for (std::int32_t l = 0; l < step; ++l) in[l] = l < count ? x[j + l] : 1.0f;
      if (width == VectorWidth::avx512) {
        log16_avx512(in, out);
      } else if (width == VectorWidth::avx2) {
        log8_avx2(in, out);
      } else {
        _mm_storeu_ps(out, _ZGVbN4v_logf(_mm_loadu_ps(in)));
      }
      for (std::int32_t l = 0; l < count; ++l) y[j + l] = out[l];
    }
    return;
  }
#else
  static_cast<void>(width);
#endif
  for (std::int32_t j = 0; j < n; ++j) y[j] = std::log(x[j]);
}

void prepare_ar1_tables(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                        VectorWidth width) {
  const float fn = run.nyquist;
  for (std::int32_t i = 1; i <= run.m; ++i) {
    const float f = static_cast<float>(i - 1) * run.df + run.f0;
    work.cosineFit[i] = std::cos(piMisfit * f / fn);
    float a = std::fabs(rec.smoothed[i]);
    if (a < logFloor) a = logFloor;
    work.logSmoothed[i] = a;
  }
  if (run.m > 0) fit_log(work.logSmoothed.data(), work.logSmoothed.data(), run.m, width);
}

float mse(float rho, const SpecRun& run, const SpectralRecords& rec, const BackgroundWork& work,
          VectorWidth width) {
  const float rr = rho * rho;
  const float tr = 2.0f * rho;
  const float num = (1.0f - rr) * rec.meanLevel;
  const bool logFit = run.redNoiseFit != FitKind::linear;
  float sum = 0.0f;
  for (std::int32_t i = 1; i <= run.m; ++i) {
    const float v = num / (1.0f - tr * work.cosineFit[i] + rr);
    float d;
    if (logFit) {
      float a = std::fabs(v);
      if (a < logFloor) a = logFloor;
      float la;
      fit_log(&a, &la, 1, width);
      d = work.logSmoothed[i] - la;
    } else {
      d = rec.smoothed[i] - v;
    }
    sum += d * d;
  }
  return sum;
}

void ar1_search_reference(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                          float& rhoFit, VectorWidth width) {
  fill_candidates(work);
  const bool logFit = run.redNoiseFit != FitKind::linear;
  const float* c = work.cosineFit.data();
  const float* data = logFit ? work.logSmoothed.data() : rec.smoothed.data();
  const std::int32_t m = run.m < 0 ? 0 : run.m;
  const Kernel kernel = pick_kernel(logFit, width);
  for (std::int32_t first = 1; first <= ar1CandidateCount; first += lanes) {
    Pass p;
    for (std::int32_t l = 0; l < lanes; ++l) set_lane(p, l, work.candidate[first + l], rec.meanLevel);
    kernel(c, data, m, p, &work.misfit[first], lanes);
  }

  float best = 1.0e36f;
  for (std::int32_t j = 1; j <= ar1CandidateCount; ++j) {
    if (work.misfit[j] < best) {
      best = work.misfit[j];
      rhoFit = work.candidate[j];
    }
  }
}

void ar1_search(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work, float& rhoFit,
                VectorWidth width) {
  const float level = rec.meanLevel;
  const bool logFit = run.redNoiseFit != FitKind::linear;
  const std::int32_t m = run.m;
  // The bounds need L > 0 and finite data; anything else (and m = 0, where
  // every misfit is 0) takes the full search.
  bool usable = m > 0 && level > 0.0f && level < 1.0e30f;
  double lnMax = 0.0;
  for (std::int32_t i = 1; usable && i <= m; ++i) {
    const float u = std::fabs(rec.smoothed[i]);
    const float cs = work.cosineFit[i];
    usable = u < 1.0e30f && cs >= -1.0f && cs <= 1.0f && std::isfinite(work.logSmoothed[i]);
    if (usable && u > 1.0f) lnMax = std::max(lnMax, std::log(static_cast<double>(u)));
  }
  if (!usable) {
    ar1_search_reference(run, rec, work, rhoFit, width);
    return;
  }
  fill_candidates(work);
  for (std::int32_t j = 1; j <= ar1CandidateSlots; ++j) work.misfit[j] = std::numeric_limits<float>::quiet_NaN();

  // G bounds |ln x| for the data and model values: a <= L / (1 - 0.998)^2
  // up to rounding, so ln a <= ln L + 12.5 (14 with room to spare).
  const double g = std::max({-std::log(static_cast<double>(logFloor)), lnMax,
                             std::log(static_cast<double>(level)) + 14.0}) + 1.0;
  PruneData d;
  d.c = work.cosineFit.data();
  d.u = rec.smoothed.data();
  d.lu = work.logSmoothed.data();
  d.m = m;
  d.logFit = logFit;
  d.margin = static_cast<float>((g + 1.0) * 0x1p-19);

  const Kernel kernel = pick_kernel(logFit, width);
  const float* data = logFit ? work.logSmoothed.data() : rec.smoothed.data();
  // Candidates evaluated exactly per kernel call: the vector kernels cost
  // the same for 1 or 16, the scalar one is paid per candidate.
  const std::int32_t batch = width == VectorWidth::scalar ? 1 : lanes;

  // Spans split 16 ways until they hold single candidates.
  Span heap[ar1CandidateSlots + lanes];
  std::int32_t heapSize = 0;
  const auto push = [&](Span* s, std::int32_t n) {
    for (std::int32_t l = 0; l < n; ++l) {
      heap[heapSize++] = s[l];
      std::push_heap(heap, heap + heapSize, later_span);
    }
  };
  const auto split = [&](const Span& s) {
    Span parts[lanes];
    const std::int32_t size = s.hi - s.lo + 1;
    const std::int32_t width16 = (size + lanes - 1) / lanes;
    std::int32_t n = 0;
    for (std::int32_t lo = s.lo; lo <= s.hi; lo += width16) parts[n++] = Span{lo, std::min(s.hi, lo + width16 - 1), 0.0f};
    if (!span_bounds(d, work, level, parts, n)) return false;
    push(parts, n);
    return true;
  };

  float best = 1.0e36f;
  std::int32_t bestIndex = 0;
  std::int32_t pending[lanes];
  std::int32_t pendingCount = 0;
  const auto evaluate = [&]() {
    Pass p;
    for (std::int32_t l = 0; l < lanes; ++l) {
      set_lane(p, l, work.candidate[pending[l < pendingCount ? l : 0]], level);
    }
    float out[lanes];
    kernel(work.cosineFit.data(), data, m, p, out, pendingCount);
    for (std::int32_t l = 0; l < pendingCount; ++l) {
      const std::int32_t j = pending[l];
      work.misfit[j] = out[l];
      if (out[l] < best || (bestIndex > 0 && out[l] == best && j < bestIndex)) {
        best = out[l];
        bestIndex = j;
      }
    }
    pendingCount = 0;
  };

  bool trusted = split(Span{1, ar1CandidateCount, 0.0f});
  while (trusted && (heapSize > 0 || pendingCount > 0)) {
    if (heapSize == 0 || pendingCount == batch) {
      evaluate();
      continue;
    }
    const Span s = heap[0];
    // No candidate of a span whose bound exceeds the best misfit (or equals
    // it, all its candidates coming later) can be the first minimum.
    if (s.bound > best || (s.bound == best && bestIndex > 0 && s.lo > bestIndex)) {
      if (pendingCount > 0) {
        evaluate();
        continue;
      }
      break;
    }
    std::pop_heap(heap, heap + heapSize, later_span);
    --heapSize;
    if (s.lo == s.hi) {
      pending[pendingCount++] = s.lo;
    } else {
      trusted = split(s);
    }
  }
  if (!trusted) {
    ar1_search_reference(run, rec, work, rhoFit, width);
    return;
  }
  if (bestIndex > 0) rhoFit = work.candidate[bestIndex];
}

}  // namespace varnelo
