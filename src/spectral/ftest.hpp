// The harmonic F-test: a line of exactly each grid frequency fitted to the
// K eigencoefficients, and the variance ratio that measures it.
#pragma once

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec_run.hpp"

namespace varnelo {

// The run's F-test step: with run.k >= 2, F(i) for elements 1..run.m into
// result.ftest, from the eigencoefficients and taper sums in `rec`.
// With run.k < 2, ftest(1..m) and fconf are set to 0 (no F-test).
void harmonic_ftest(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                    SpectrumResult& result);

}  // namespace varnelo
