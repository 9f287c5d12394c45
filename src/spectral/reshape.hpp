// Line detection and reshaping: elements that pass the F-test and the
// spectral test are removed from the spectrum, and their power is gathered
// into a band about one Rayleigh frequency wide in the harmonic spectrum.
#pragma once

#include "records/background_records.hpp"
#include "records/shared_records.hpp"
#include "spectral/spec_run.hpp"

namespace varnelo {

// Clears the line and done marks of elements 1..run.m (start of a run).
void clear_line_marks(const SpecRun& run, BackgroundWork& work);

// With reshaping on, K >= 2 and 1 <= bandwidthBins <= m: marks the lines
// and rewrites result.specresh0 and result.harmonic0 (both start as copies
// of specraw0). Otherwise nothing changes.
void detect_and_reshape(const SpecRun& run, BackgroundWork& work, SpectrumResult& result);

}  // namespace varnelo
