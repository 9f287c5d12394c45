// The noise background of a spectral run: the lag-1 autocorrelation, the
// median-smoothed spectrum, the AR(1) fit and the background curves.
#pragma once

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec_run.hpp"

namespace varnelo {

// rhoData: the lag-1 autocorrelation c1/c0 of the demeaned series
// rec.demeaned(1..run.n) under the red-noise null, else 0.
float lag1_autocorrelation(const SpecRun& run, const SpectralRecords& rec);

// The robust step of the run, after result.meanRawLevel, rec.meanLevel and
// result.rhoFit have their raw values: the median smoothing into
// result.specmed0 and rec.smoothed with the mean level L in rec.meanLevel,
// and the AR(1) fit into result.rhoFit, as the estimation kind and the null
// hypothesis ask. A run that smooths nothing sets specmed0(1..m) to 0.
void robust_background(const SpecRun& run, SpectralRecords& rec, BackgroundWork& work,
                       SpectrumResult& result);

// The background curves: result.specback0 and the detection background in
// `work`, by null hypothesis, estimation kind and signal assumption.
void noise_background(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                      SpectrumResult& result);

}  // namespace varnelo
