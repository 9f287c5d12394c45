// The noise background of a spectral run: the lag-1 autocorrelation, the
// median-smoothed spectrum, the AR(1) fit and the background curves.
#pragma once

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"
#include "spectral/spec_run.hpp"

namespace varnelo {

// The lag-1 autocorrelation c1/c0 of the demeaned series
// rec.demeaned(1..n), whatever the null, with c0 = (sum x'(t)^2)/N and
// c1 = (sum x'(t) x'(t+1))/(N - 1) in 32-bit. N = 1 gives 0/0, not a
// number.
float demeaned_lag1(const SpectralRecords& rec, std::int32_t n);

// rhoData: demeaned_lag1 of the run's series under the red-noise null,
// else 0.
float lag1_autocorrelation(const SpecRun& run, const SpectralRecords& rec);

// The robust step of the run, after result.meanRawLevel, rec.meanLevel and
// result.rhoFit have their raw values. Under robust estimation, and under
// the locally-white null whatever the estimation: the running median of
// specraw0 (half-width h = (integer part of fsmooth/df)/2, windows cut at
// both ends, lower middle of an even count) into result.specmed0 and
// rec.smoothed, and their mean L into rec.meanLevel (NaN for m = 0). Under
// robust estimation with the red or white null: the 999-candidate AR(1)
// fit into result.rhoFit (on a grid padded by run.pad > 1, fitted at every
// pad-th element from the first, the unpadded grid's frequencies). A run that smooths nothing sets specmed0(1..m)
// to 0 and leaves rec.smoothed, L and rhoFit as they were.
void robust_background(const SpecRun& run, SpectralRecords& rec, BackgroundWork& work,
                       SpectrumResult& result);

// The background curves: result.specback0 and the detection background
// work.detection by null hypothesis, estimation kind and signal assumption.
// Red or white null: the AR(1) spectrum (1 - rho^2) level / (1 - 2 rho c +
// rho^2) with c = cos(pi f / fN), fN = run.nyquist (so c = cos(2 pi f dt)
// whatever the band), from (rhoFit, L) under robust estimation and
// (rhoData, meanRawLevel) under raw. Locally-white null: conf(1) times the
// smoothed spectrum. Harmonic signal assumption: detection 0 and specback0
// left for the reshaped spectrum.
void noise_background(const SpecRun& run, const SpectralRecords& rec, BackgroundWork& work,
                      SpectrumResult& result);

}  // namespace varnelo
