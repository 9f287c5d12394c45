// The AR(1) fit of the noise background: the misfit mse(rho) and the search
// over 999 candidates, with the cosine and logarithm tables built once.
#pragma once

#include <cstdint>

#include "records/background_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec_run.hpp"

namespace varnelo {

// pi' of the misfit: the 32-bit value of 3.1415925, one unit in the last
// place below the 32-bit pi of the background curves.
inline constexpr float piMisfit = 3.1415925f;
inline constexpr float piCurve = 3.14159265358979f;
// Floor of |u| and |v| in the logarithmic misfit.
inline constexpr float logFloor = 1.0e-12f;

// The logarithm of the fit: the scalar std::log on 32-bit values (glibc's
// logf, the same on every processor), or glibc's vector logf (libmvec) at
// 4 lanes (SSE2), 8 (AVX2) or 16 (AVX-512). Without libmvec (not x86-64,
// or a clang build) every width means the scalar std::log.
enum class VectorWidth : std::uint8_t { scalar, sse2, avx2, avx512 };

// The widest vector width that the processor runs.
VectorWidth widest_vector_width();

// The width the program fits with: scalar, so that the fit does not
// depend on the processor.
VectorWidth fit_log_width();

// The natural logarithm that the fit uses for y(j) = ln x(j), j = 0..n-1
// (x and y may be the same array) at the given width.
// The search and mse take every logarithm from this routine at the same
// width, so their sums agree bit for bit. The widths can differ from one
// another in the last bit of some logarithms.
void fit_log(const float* x, float* y, std::int32_t n, VectorWidth width = fit_log_width());

// The tables of one run, for elements i = 1..run.m with
// f = (i - 1) df + f0 and fN = run.nyquist (0.5/dt):
//   cosineFit(i) = cos(pi' f / fN),
//   logSmoothed(i) = ln max(|u(i)|, 1e-12) with u = rec.smoothed.
void prepare_ar1_tables(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                        VectorWidth width = fit_log_width());

// mse(rho): misfit between the AR(1) background of level L = rec.meanLevel,
//   v(i) = (1 - rho^2) L / (1 - 2 rho cosineFit(i) + rho^2),
// and the smoothed spectrum u = rec.smoothed, summed over i = 1..run.m in
// order: (u - v)^2 for the linear fit (run.redNoiseFit = 0), else
// (ln max(|u|, 1e-12) - ln max(|v|, 1e-12))^2. 0 when run.m = 0.
// Needs the tables of prepare_ar1_tables. 32-bit throughout.
float mse(float rho, const SpecRun& run, const SpectralRecords& rec, const BackgroundWork& work,
          VectorWidth width = fit_log_width());

// The full search: candidates rho_1 = 0, rho_(j+1) = rho_j + 0.001 (32-bit
// additions), j = 1..999, into work.candidate with mse(rho_j) in
// work.misfit; rhoFit takes the candidate of the smallest misfit, the first
// one among equals (strict improvement over a start of 1.0e36). When no
// misfit is below 1.0e36 (all NaN, say) rhoFit keeps its value. The
// misfits are those of mse at the same width, computed 16 candidates per
// pass. Needs the tables of prepare_ar1_tables at that width.
void ar1_search_reference(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work, float& rhoFit,
                          VectorWidth width = fit_log_width());

// The same rhoFit as ar1_search_reference, reached by bounding spans of
// candidates from below and summing exactly (as mse does) only those whose
// bound does not exceed the best misfit found. work.misfit holds the exact
// misfits of the candidates summed and NaN for the others (all of them
// exact when the bounds do not apply: L <= 0, m = 0, data beyond 1e30).
void ar1_search(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work, float& rhoFit,
                VectorWidth width = fit_log_width());

}  // namespace varnelo
