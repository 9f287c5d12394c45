// The delete-one-taper jackknife of the log spectrum: 95 % confidence
// limits of a multitaper estimate at each frequency.
#pragma once

#include <cstdint>

#include "records/analysis_settings.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// student_t_quantile: the P-quantile t of Student's t distribution with nu
// degrees of freedom, for 0.5 <= P < 1 and nu >= 1 (0 otherwise), in
// 64-bit. With theta = atan(t / sqrt(nu)), A = 2P - 1 = P(|T| < t) is
// (Abramowitz & Stegun 1964, 26.7.3 and 26.7.4)
//   nu = 1:    2 theta / pi
//   nu odd:    (2/pi) [theta + sin theta (cos theta + 2/3 cos^3 theta + ...
//              + (2.4...(nu-3))/(1.3...(nu-2)) cos^(nu-2) theta)]
//   nu even:   sin theta [1 + 1/2 cos^2 theta + ...
//              + (1.3...(nu-3))/(2.4...(nu-2)) cos^(nu-2) theta],
// increasing in theta on [0, pi/2); theta is found by bisection to the
// last bit and t = sqrt(nu) tan theta.
double student_t_quantile(double p, std::int32_t nu);

// The inputs of the jackknife: the run's eigencoefficients y_k(i) =
// yr(i, k) + i yi(i, k) and concentrations lambda(1..K), the estimator
// and, for the adaptive one, the variance sigma2 that scales it (as for
// adwait).
struct JackknifeInput {
  const CoefficientTable& yr;
  const CoefficientTable& yi;
  const Array1<double, taperCapacity>& lambda;
  std::int32_t k = 0;
  std::int32_t m = 0;
  EstimateKind kind = EstimateKind::adaptive;
  double sigma2 = 1.0;
};

// jackknife_limits: the 95 % limits of the estimate S(1..m) (Thomson &
// Chave 1991, "Jackknifed error estimates for spectra, coherences, and
// transfer functions", in Haykin (ed.), Advances in Spectrum Analysis and
// Array Processing, vol. 1, sect. 2). For each taper j = 1..K, S_-j(i) is
// the estimate made with the other K - 1 tapers by the same estimator (the
// adaptive weights iterated over them, or the high-resolution weights
// 1/((K - 1) lambda_k)), in 64-bit; with L_j = ln S_-j(i) and their mean L,
// the jackknife variance of the log spectrum is
//   v(i) = (K - 1)/K sum_j (L_j - L)^2,
// and the limits are lower(i) = S(i) exp(-t sqrt(v)), upper(i) = S(i)
// exp(t sqrt(v)) with t = t_{K-1}(0.975), so lower <= S <= upper. Where a
// delete-one estimate is not positive and finite the limits are 0 and
// +infinity; where S is NaN they are NaN. Needs 2 <= K <= 8: returns false
// otherwise, writing nothing. Costs at most K adaptive iterations per bin.
bool jackknife_limits(const JackknifeInput& in, const Array1<float, spectrumCapacity>& estimate,
                      Array1<float, spectrumCapacity>& lower, Array1<float, spectrumCapacity>& upper);

}  // namespace varnelo
