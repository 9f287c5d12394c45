// The AR(1) fit of the noise background. The cosines and the logarithms of
// the data do not depend on rho and are computed once per run; the 999
// candidates' misfits are then summed 16 candidates per pass, each
// candidate's sum still running over the frequencies in ascending order.
// The one kernel written with intrinsics rather than `omp simd` lane loops;
// the top CMakeLists.txt says why.
#include "spectral/background_search.hpp"

#include <cmath>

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
                                                       const Pass& p, float* out) {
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
                                                  const Pass& p, float* out) {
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
void misfits_sse2(const float* c, const float* data, std::int32_t m, const Pass& p, float* out) {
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
void misfits_scalar(const float* c, const float* data, std::int32_t m, const Pass& p, float* out) {
  for (std::int32_t j = 0; j < lanes; ++j) {
    float acc = 0.0f;
    for (std::int32_t i = 0; i < m; ++i) {
      const float v = p.num[j] / (1.0f - p.tr[j] * c[i] + p.rr[j]);
      float d;
      if constexpr (LogFit) {
        float a = std::fabs(v);
        if (a < logFloor) a = logFloor;
        d = data[i] - std::log(a);  // fit_log's logarithm without libmvec
      } else {
        d = data[i] - v;
      }
      acc += d * d;
    }
    out[j] = acc;
  }
}

}  // namespace

VectorWidth widest_vector_width() {
#if VARNELO_LIBMVEC
  if (__builtin_cpu_supports("avx512f") != 0) return VectorWidth::avx512;
  if (__builtin_cpu_supports("avx2") != 0) return VectorWidth::avx2;
#endif
  return VectorWidth::sse2;
}

void fit_log(const float* x, float* y, std::int32_t n, VectorWidth width) {
#if VARNELO_LIBMVEC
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
#else
  static_cast<void>(width);
  for (std::int32_t j = 0; j < n; ++j) y[j] = std::log(x[j]);
#endif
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

void ar1_search(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work, float& rhoFit,
                VectorWidth width) {
  // 0, 0.001, ..., 0.998 by repeated 32-bit addition; the slots past the
  // last candidate only fill the final pass and are never chosen.
  float rho = 0.0f;
  for (std::int32_t j = 1; j <= ar1CandidateSlots; ++j) {
    work.candidate[j] = j <= ar1CandidateCount ? rho : 0.0f;
    rho += 0.001f;
  }

  const bool logFit = run.redNoiseFit != FitKind::linear;
  const float* c = work.cosineFit.data();
  const float* data = logFit ? work.logSmoothed.data() : rec.smoothed.data();
  const std::int32_t m = run.m < 0 ? 0 : run.m;
  using Kernel = void (*)(const float*, const float*, std::int32_t, const Pass&, float*);
  Kernel kernel = logFit ? &misfits_scalar<true> : &misfits_scalar<false>;
#if VARNELO_LIBMVEC
  if (width == VectorWidth::avx512) {
    kernel = logFit ? &misfits_avx512<true> : &misfits_avx512<false>;
  } else if (width == VectorWidth::avx2) {
    kernel = logFit ? &misfits_avx2<true> : &misfits_avx2<false>;
  } else {
    kernel = logFit ? &misfits_sse2<true> : &misfits_sse2<false>;
  }
#else
  static_cast<void>(width);
#endif
  for (std::int32_t first = 1; first <= ar1CandidateCount; first += lanes) {
    Pass p;
    for (std::int32_t l = 0; l < lanes; ++l) {
      const float r = work.candidate[first + l];
      p.rr[l] = r * r;
      p.tr[l] = 2.0f * r;
      p.num[l] = (1.0f - p.rr[l]) * rec.meanLevel;
    }
    kernel(c, data, m, p, &work.misfit[first]);
  }

  float best = 1.0e36f;
  for (std::int32_t j = 1; j <= ar1CandidateCount; ++j) {
    if (work.misfit[j] < best) {
      best = work.misfit[j];
      rhoFit = work.candidate[j];
    }
  }
}

}  // namespace varnelo
