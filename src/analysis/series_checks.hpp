// What a completed run says about its own settings: the concentrations of
// tapers beyond the bandwidth's 2p - 1, the lag-1 autocorrelation of the
// data whatever the null, and how often the series' spectrum passes its
// 99 % curve; with the warnings the front ends give from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/analysis_settings.hpp"
#include "records/shared_records.hpp"
#include "records/spectral_records.hpp"

namespace varnelo {

// The exact concentrations (energy share inside |f| <= W, W = p/N) of the
// tapers 2p..K of the completed run on `rec` (its 64-bit eigenvectors, N
// values, K tapers, resolution p), in taper order; empty when K <= 2p - 1
// (2p - 1 rounded down for a real p).
// rec.fourier and rec.eigen.work are used as scratch. When the run itself
// used exact concentrations they are read from rec.lambda. Empty also when
// they cannot be computed.
std::vector<double> extra_taper_concentrations(const AnalysisSettings& settings, std::int32_t n,
                                               SpectralRecords& rec);

// The warning for tapers beyond 2p - 1, naming each one's concentration
// from `extra` (tapers 2p..K); empty when `extra` is.
std::string taper_count_warning(const AnalysisSettings& settings, const std::vector<double>& extra);

// The warning of a white null over data whose lag-1 autocorrelation `rho1`
// lies beyond +-2/sqrt(N), the approximate 95 % range of white noise's
// (Bartlett 1946); empty for another null or a rho1 within the range.
std::string white_null_warning(const AnalysisSettings& settings, std::int32_t n, float rho1);

// The share of the series' own frequencies (elements 1..M of `result`)
// whose spectrum lies above the 99 % curve specback0 conf(4), or, under
// the harmonic assumption, whose F lies above fconf(4): the count the
// calibration makes of each surrogate, made of the series itself.
double share_above_99(const SpectrumResult& result, bool harmonic);

}  // namespace varnelo
