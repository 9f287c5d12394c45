// The harmonic F-test: a line of exactly each grid frequency fitted to the
// K eigencoefficients, and the variance ratio that measures it.
#pragma once

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec_run.hpp"

namespace varnelo {

// The F-test kernel, in 32-bit arithmetic with every sum over k = 1..K in
// order. Q = sum U_k^2; for each element i = 1..m:
//   mu_r = (sum yr(i,k) U_k)/Q, mu_i = (sum yi(i,k) U_k)/Q   (line amplitude)
//   R = sum [(yr(i,k) - U_k mu_r)^2 + (yi(i,k) - U_k mu_i)^2]  (residual power)
//   F(i) = (mu_r^2 + mu_i^2) (K - 1) Q / R
// in:  yr, yi eigencoefficients (bins 1..m, tapers 1..k), u = taper sums U_k.
// out: out(i, regreMuReal), out(i, regreMuImag), out(i, regreF), i = 1..m.
// Under the null of no line F follows F(2, 2K - 2); R = 0 gives an infinite
// or undefined F, left as the arithmetic makes it.
void regre(const CoefficientTable& yr, const CoefficientTable& yi,
           const Array1<float, taperCapacity>& u, std::int32_t m, std::int32_t k,
           Array2<float, spectrumCapacity, 3>& out);

// The run's F-test step: with run.k >= 2, F(i) for elements 1..run.m into
// result.ftest, from the eigencoefficients and taper sums in `rec`.
// With run.k < 2, ftest(1..m) and fconf are set to 0 (no F-test).
void harmonic_ftest(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                    SpectrumResult& result);

}  // namespace varnelo
