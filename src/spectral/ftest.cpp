// The harmonic F-test: least-squares line amplitude and variance ratio per
// grid element, from the eigencoefficients and the taper sums.
#include "spectral/ftest.hpp"

namespace varnelo {

void regre(const CoefficientTable& yr, const CoefficientTable& yi,
           const Array1<float, taperCapacity>& u, std::int32_t m, std::int32_t k,
           Array2<float, spectrumCapacity, 3>& out) {
  float q = 0.0f;
  for (std::int32_t j = 1; j <= k; ++j) q += u[j] * u[j];
  const float dof = static_cast<float>(k - 1);
  for (std::int32_t i = 1; i <= m; ++i) {
    float sr = 0.0f;
    float si = 0.0f;
    for (std::int32_t j = 1; j <= k; ++j) {
      sr += yr(i, j) * u[j];
      si += yi(i, j) * u[j];
    }
    const float mur = sr / q;
    const float mui = si / q;
    float r = 0.0f;
    for (std::int32_t j = 1; j <= k; ++j) {
      const float er = yr(i, j) - u[j] * mur;
      const float ei = yi(i, j) - u[j] * mui;
      r += er * er + ei * ei;
    }
    out(i, regreMuReal) = mur;
    out(i, regreMuImag) = mui;
    out(i, regreF) = (mur * mur + mui * mui) * dof * q / r;
  }
}

void harmonic_ftest(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                    SpectrumResult& result) {
  if (run.k < 2) {
    // One taper leaves no residual degrees of freedom: no F-test this run,
    // and nothing from an earlier run may pass for its result.
    for (std::int32_t i = 1; i <= run.m; ++i) result.ftest[i] = 0.0f;
    result.fconf.fill(0.0f);
    return;
  }
  regre(rec.yr, rec.yi, rec.taperSum, run.m, run.k, work.regreOut);
  for (std::int32_t i = 1; i <= run.m; ++i) result.ftest[i] = work.regreOut(i, regreF);
}

}  // namespace varnelo
